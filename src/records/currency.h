#pragma once
// Currency amounts (charges, prices) between the database, the lists and the
// statements: four decimals in the database, two decimals on screen, and a
// plain decimal number whenever an amount goes into a statement.

#include <optional>
#include <string>

namespace Currency {

// The amount a text holds (C locale first, then the system's), rounded to
// four decimals; none for an empty text, a text that is no number, or an
// amount beyond the currency type's range (about 9.2e14 either way).
std::optional<double> parse(const std::string& text);

// An amount from the database as a list shows it: fixed with two decimals
// ("12.5" -> "12.50"); "" stays "", a text that is no number stays as it is.
std::string toCell(const std::string& data);

// An amount typed into a list in the database's form ("12.50" -> "12.5"):
// a plain decimal number without trailing zeros; a text that is no amount
// (letters, out of range, empty) becomes "0".
std::string toData(const std::string& cell);

} // namespace Currency
