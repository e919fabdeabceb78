#pragma once
// The statements of the codes list: the list itself, one code's row, the
// rename and re-pricing of a code, its new colour, and the name a new code
// gets from its colour. Values go in safely: names as quoted texts cut to
// their column, charges and colours as numbers produced here.

#include <cstddef>
#include <string>

class Dialect;

namespace CodeList {

// Code names are at most 16 characters; longer ones are cut.
inline constexpr std::size_t nameLength = 16;
std::string fittedName(const std::string& name);

// The provisional name of a new code: its colour (0x00BBGGRR, 24 bits) as
// six upper-case hexadecimal digits; pure red gives "0000FF".
std::string provisionalName(int color);

// "select * from codes", ordered by name without regard to case.
std::string listStatement(const Dialect& d);
// "select * from codes where CODE_NAME=" + the quoted, fitted id.
std::string rowStatement(const Dialect& d, const std::string& id);
// "update codes set CODE_NAME=<name>,APP_CHARGE=<charge> where CODE_NAME=<id>";
// a charge that is no plain number goes in as the amount it holds (or 0).
std::string updateStatement(const Dialect& d, const std::string& id, const std::string& name,
                            const std::string& charge);
// "update codes set CODE_COLOR=<color> where CODE_NAME=<name>".
std::string colorStatement(const Dialect& d, const std::string& name, int color);

} // namespace CodeList
