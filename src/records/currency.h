#pragma once
// Currency amounts (charges, prices, totals) between the database, the lists
// and the statements: four decimals in the database, two decimals on screen,
// and a plain decimal number whenever an amount goes into a statement.
// Amounts are exact: a whole number of ten-thousandths, read from the
// digits of a text and written back as digits, never through a floating
// point value, so that 0.1 + 0.2 is 0.3 and a total is the sum of its parts.
//
//   const auto charge = Currency::parse("45.25");     // 452500 ten-thousandths
//   Currency::price(*charge, 90)->text(2);             // "67.87"
//   Currency::toCell("1.2500");                        // "1.25"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace Currency {

class Amount {
public:
    // The currency type's range: about 9.2e14 either way, four decimals.
    static constexpr std::int64_t maxUnits = INT64_MAX;
    static constexpr std::int64_t unitsPerOne = 10000;

    constexpr Amount() = default;
    static constexpr Amount fromUnits(std::int64_t units) { return Amount(units); }

    // Ten-thousandths.
    constexpr std::int64_t units() const { return units_; }
    constexpr int sign() const { return units_ > 0 ? 1 : units_ < 0 ? -1 : 0; }

    // The amount with so many decimals (0..4), the last one rounded half
    // away from zero: 67.505 -> "67.51", -0.004 -> "0.00"; "." as the point.
    std::string text(int decimals) const;
    // The plain decimal number of statements: no trailing zeros ("12.5", "0").
    std::string plain() const;

    // A sum beyond the range is none.
    std::optional<Amount> plus(Amount other) const;
    constexpr Amount negated() const { return Amount(-units_); }

    constexpr auto operator<=>(const Amount&) const = default;

private:
    constexpr explicit Amount(std::int64_t units) : units_(units) {}
    std::int64_t units_ = 0;
};

// The amount a text holds: an optional sign, digits with an optional
// decimal point (".", or the system's separators), an optional exponent;
// digits past the fourth decimal rounded half away from zero. None for an
// empty text, a text that is no number, or an amount beyond the range.
std::optional<Amount> parse(const std::string& text);

// The price of minutes at an hourly charge, truncated towards zero in two
// steps as the currency type computes it: trunc(charge x minutes), then
// trunc(that / 60). None beyond the range.
std::optional<Amount> price(Amount charge, long long minutes);

// An amount from the database as a list shows it: fixed with two decimals
// ("12.5" -> "12.50"); "" stays "", a text that is no number stays as it is.
std::string toCell(const std::string& data);

// An amount typed into a list in the database's form ("12.50" -> "12.5"):
// a plain decimal number without trailing zeros; a text that is no amount
// (letters, out of range, empty) becomes "0".
std::string toData(const std::string& cell);

} // namespace Currency
