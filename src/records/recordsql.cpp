/*
 * Checks ids, column names and numbers before they are placed unquoted into SQL, shortens texts to
 * their columns, and reads back the id of the latest insert. The is-functions only answer, while
 * the require-functions throw a ProgException. The source location is handed down through the
 * calls, so the message names the place that asked for the check and not a line in here.
 */
#include "records/recordsql.h"

#include "data/query.h"
#include "data/schema.h"

#include <algorithm>
#include <cctype>

namespace RecordSql {

namespace {

// std::isdigit is undefined for negative values other than EOF, so the char is made unsigned
// first.
bool isDigit(char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
}

} // namespace

ProgException progError(const std::string& description, std::source_location where) {
    return ProgException(std::string(where.file_name()) + ":" + std::to_string(where.line()) +
                         ") " + description);
}

bool isId(std::string_view id) {
    // The minus is removed before the length test, so ten digits may follow it. A lone "-" leaves
    // nothing and is refused.
    if (!id.empty() && id.front() == '-')
        id.remove_prefix(1);
    return !id.empty() && id.size() <= 10 && std::all_of(id.begin(), id.end(), isDigit);
}

void requireId(std::string_view id, const std::string& description, std::source_location where) {
    if (!isId(id))
        throw progError(description, where);
}

bool isColumnName(std::string_view column) {
    // "docs.SIGNED" passes, while "1A" and ".A" are refused here by their first character.
    if (column.empty() || isDigit(column.front()) || column.front() == '.')
        return false;
    return std::all_of(column.begin(), column.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '.';
    });
}

void requireColumn(const std::string& column, std::source_location where) {
    if (!isColumnName(column))
        throw progError("Invalid column " + column, where);
}

bool isDecimal(std::string_view text) {
    if (!text.empty() && (text.front() == '-' || text.front() == '+'))
        text.remove_prefix(1);
    // Without a point find returns npos, and substr then takes the whole text. "12." and ".5" pass
    // and "." fails; "1.2.3" fails because its fraction "2.3" holds a point.
    const std::size_t point = text.find('.');
    const std::string_view whole = text.substr(0, point);
    const std::string_view fraction =
        point == std::string_view::npos ? std::string_view{} : text.substr(point + 1);
    return (!whole.empty() || !fraction.empty()) &&
           std::all_of(whole.begin(), whole.end(), isDigit) &&
           std::all_of(fraction.begin(), fraction.end(), isDigit);
}

std::string readLastId(Query& q, std::source_location where) {
    q.execSQL(q.dialect().lastIdSelect(), 25);
    if (!q.next())
        throw progError("Could not get unique id", where);
    // The id is copied out before the query is closed.
    std::string id = q.text("LAST_ID");
    q.closeSQL();
    if (id.empty())
        throw progError("Could not get unique id", where);
    return id;
}

std::string cutText(const std::string& text, std::size_t characters) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // Continuation bytes (10xxxxxx) belong to the character before them.
        if ((static_cast<unsigned char>(text[i]) & 0xC0) == 0x80)
            continue;
        // The test comes when a further character starts, so the last kept one has all its bytes.
        // "añb" cut to 2 stops at "b", byte 3, and returns "añ".
        if (count == characters)
            return text.substr(0, i);
        ++count;
    }
    return text;
}

std::string fitted(const std::string& text, const std::string& table, const std::string& column) {
    const int size = Schema::textSize(table, column);
    // A size of 0 or less means no limit to apply, and the text is returned whole.
    return size > 0 ? cutText(text, static_cast<std::size_t>(size)) : text;
}

} // namespace RecordSql
