#pragma once
// Small pieces shared by the record units: id and column checks before a
// statement is built, and reading the autonumber of the latest insert.
//
// Ids travel as decimal text and go into statements unquoted, so every id is
// checked to be a decimal number first: whatever else arrives (a broken
// document id, a text from a grid) is refused before it can change what a
// statement does.

#include "platform/exceptions.h"

#include <source_location>
#include <string>
#include <string_view>

class Query;

namespace RecordSql {

// A ProgException whose text names the caller's source file and line.
ProgException progError(const std::string& description,
                        std::source_location where = std::source_location::current());

// True for an autonumber id: decimal digits only (at most ten), optional minus.
bool isId(std::string_view id);
// Throws progError(description) at the caller's place unless isId(id).
void requireId(std::string_view id, const std::string& description,
               std::source_location where = std::source_location::current());

// True for a plain column name (letters, digits, _ and a table prefix with .).
bool isColumnName(std::string_view column);
// Throws progError("Invalid column " + column) unless isColumnName.
void requireColumn(const std::string& column,
                   std::source_location where = std::source_location::current());

// True for a decimal number literal in the C locale: -12, 12.5, .5.
bool isDecimal(std::string_view text);

// Runs the engine's last-autonumber select on q and returns LAST_ID;
// "Could not get unique id" when there is no row or it is empty.
std::string readLastId(Query& q, std::source_location where = std::source_location::current());

// text cut to at most characters UTF-8 characters, never inside a sequence.
std::string cutText(const std::string& text, std::size_t characters);

// text cut to the size of a text column of the program's tables. PostgreSQL
// refuses a longer text and SQLite keeps it but reads it back cut, so both
// engines store, and read back, the same text only when it fits.
std::string fitted(const std::string& text, const std::string& table, const std::string& column);

} // namespace RecordSql
