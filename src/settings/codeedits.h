#pragma once
// What the codes editor does to the codes table, apart from its window: the
// statements that read, rename, re-price and re-colour a code, the name a new
// code gets from its colour, and the forms of a charge in the database and
// in the grid.

#include <string>

class Dialect;

namespace CodeEdits {

// Code names are at most 16 characters; longer ones are cut.
inline constexpr std::size_t nameLength = 16;
std::string fittedName(const std::string& name);

// The provisional name of a new code: its colour (0x00BBGGRR, 24 bits) as
// six upper-case hexadecimal digits; pure red gives "0000FF".
std::string provisionalName(int color);

// A charge from the database as the grid shows it: fixed with two decimals
// ("12.5" -> "12.50"); "" stays "", a text that is no number stays as it is.
std::string chargeToCell(const std::string& data);
// A charge typed into the grid in the database's form ("12.50" -> "12.5");
// a text that is no currency value (letters, out of range) becomes "0".
std::string chargeToData(const std::string& cell);

// "select * from codes where CODE_NAME=" + the quoted, fitted id.
std::string readStatement(const Dialect& d, const std::string& id);
// "update codes set CODE_NAME=<name>,APP_CHARGE=<charge> where CODE_NAME=<id>".
std::string updateStatement(const Dialect& d, const std::string& id, const std::string& name,
                            const std::string& charge);
// "update codes set CODE_COLOR=<color> where CODE_NAME=<name>".
std::string colorStatement(const Dialect& d, const std::string& name, int color);

} // namespace CodeEdits
