/*
 * Builds the pieces of SQL text that differ between SQLite and PostgreSQL. An engine is chosen
 * once, from the name the driver reports, and the functions that differ then branch on it; nothing
 * here runs a statement or holds other state. Values become literals through quote() and
 * dateTime(), on which date(), dateTimeText() and like() build. Expression arguments are inserted
 * as they are, so callers must pass finished SQL there, not user text.
 */
#include "data/dialect.h"

#include "platform/exceptions.h"

#include <cctype>
#include <limits>

namespace {

// The cast to unsigned char matters: std::tolower is undefined for the negative values a plain
// char can hold in UTF-8 text.
std::string lowerCase(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

Dialect Dialect::forDbms(const std::string& dbmsName) {
    const std::string name = lowerCase(dbmsName);
    if (name.find("sqlite") != std::string::npos)
        return Dialect(Engine::SQLite);
    if (name.find("postgres") != std::string::npos)
        return Dialect(Engine::PostgreSQL);
    throw DBException("Unsupported database: " + dbmsName);
}

// Gives a complete literal, so O'Brien becomes 'O''Brien' and an empty text becomes ''.
std::string Dialect::quote(std::string_view text) const {
    std::string out;
    out.reserve(text.size() + 2);
    out += '\'';
    for (char c : text) {
        if (c == '\0')
            continue; // neither engine stores NUL inside a text
        if (c == '\'')
            out += '\'';
        out += c;
    }
    out += '\'';
    return out;
}

std::string Dialect::dateTime(TDateTime value) const {
    // Whole seconds, as the database form has no fractions.
    const std::string text = DateTime::toDbDateTime(value);
    return isSQLite() ? "'" + text + "'" : "TIMESTAMP '" + text + "'";
}

std::string Dialect::date(TDateTime value) const {
    return dateTime(DateTime::datePart(value));
}

// The literal is written anew from the parsed value; the caller's text itself never enters the
// statement.
std::string Dialect::dateTimeText(const std::string& text) const {
    TDateTime value = 0;
    if (!DateTime::tryParseDb(text, value))
        throw PROG_EXCEPTION("Invalid date-time text: " + text);
    return dateTime(value);
}

// SQLite's 'now' is UTC without the 'localtime' modifier. PostgreSQL's LOCALTIMESTAMP is the start
// of the transaction, so it stands still until the transaction ends.
std::string Dialect::now() const {
    return isSQLite() ? "datetime('now','localtime')" : "LOCALTIMESTAMP(0)";
}

// Read it straight after the insert: lastval() reports the session's latest sequence value,
// whichever table it was for, and fails when there is none yet.
std::string Dialect::lastIdSelect() const {
    return isSQLite() ? "select last_insert_rowid() as LAST_ID" : "select lastval() as LAST_ID";
}

std::string Dialect::limit(int rows) const {
    return " limit " + std::to_string(rows);
}

// A NULL in one part makes the whole result NULL on both engines.
std::string Dialect::concat(std::initializer_list<std::string> expressions) const {
    std::string out = "(";
    bool first = true;
    for (const std::string& e : expressions) {
        if (!first)
            out += " || ";
        out += e;
        first = false;
    }
    return out + ")";
}

std::string Dialect::yearMonthToday() const {
    return isSQLite() ? "strftime('%Y-%m','now','localtime')" : "to_char(LOCALTIMESTAMP,'YYYY-MM')";
}

std::string Dialect::yearMonthTodayConcat(const std::string& text) const {
    return concat({yearMonthToday(), quote(text)});
}

std::string Dialect::iif(const std::string& condition, const std::string& whenTrue,
                         const std::string& whenFalse) const {
    return "(CASE WHEN " + condition + " THEN " + whenTrue + " ELSE " + whenFalse + " END)";
}

std::string Dialect::isNull(const std::string& expression) const {
    return "(" + expression + " IS NULL)";
}

// SQLite subtracts days, PostgreSQL seconds: 08:00 to 09:30 is 0.0625 * 1440 = 90, or 5400 / 60 =
// 90. Rounding comes before the cast because julianday() is floating point and a result just under
// 90 would be cut to 89.
std::string Dialect::minutesBetween(const std::string& from, const std::string& until) const {
    if (isSQLite())
        return "CAST(round((julianday(" + until + ")-julianday(" + from + "))*1440) AS INTEGER)";
    return "CAST(round(EXTRACT(EPOCH FROM ((" + until + ")-(" + from + ")))/60) AS INTEGER)";
}

// Value 0 is the base date, so a stored 1899-12-30 01:30:00 gives 90.
std::string Dialect::durationMinutes(const std::string& column) const {
    return minutesBetween(dateTime(0), column);
}

// For example, 50%_! becomes 50!%!_!!.
std::string Dialect::escapeLike(std::string_view userText) {
    std::string out;
    out.reserve(userText.size());
    for (char c : userText) {
        if (c == '%' || c == '_' || c == likeEscape)
            out += likeEscape;
        out += c;
    }
    return out;
}

std::string Dialect::like(const std::string& expression, const std::string& pattern) const {
    const std::string op = isSQLite() ? " LIKE " : " ILIKE ";
    return expression + op + quote(pattern) + " ESCAPE '" + likeEscape + "'";
}

std::string Dialect::caseless(const std::string& expression) const {
    // lower() under the C collation folds ASCII letters only, as NOCASE does.
    return isSQLite() ? expression + " COLLATE NOCASE" : "lower(" + expression + " COLLATE \"C\")";
}

std::string Dialect::ordinal(const std::string& expression) const {
    return isSQLite() ? expression + " COLLATE BINARY" : expression + " COLLATE \"C\"";
}

std::string Dialect::forUpdate() const {
    return isSQLite() ? "" : " for update";
}

std::int64_t Dialect::integerMaximum() const {
    return isSQLite() ? std::numeric_limits<std::int64_t>::max()
                      : std::numeric_limits<std::int32_t>::max();
}

std::string Dialect::columnType(ColumnType type, int size) const {
    switch (type) {
    case ColumnType::Autonumber:
        return isSQLite() ? "INTEGER PRIMARY KEY AUTOINCREMENT" : "SERIAL PRIMARY KEY";
    case ColumnType::Integer:
        return "INTEGER";
    case ColumnType::Text:
        // A size of zero or less means 255. PostgreSQL enforces the length, SQLite does not.
        return "VARCHAR(" + std::to_string(size > 0 ? size : 255) + ")";
    case ColumnType::Memo:
        return "TEXT";
    case ColumnType::Flag:
        return "SMALLINT";
    case ColumnType::Charge:
        return "NUMERIC(19,4)";
    case ColumnType::DateTime:
        return isSQLite() ? "TIMESTAMP" : "TIMESTAMP(0)";
    }
    return {};
}

std::string Dialect::name() const {
    return isSQLite() ? "SQLite" : "PostgreSQL";
}
