#pragma once
// The SQL dialect of the connected engine. Every engine-specific construct a
// statement needs is one function that returns its SQL piece; statements are
// put together from these pieces by the callers, never translated afterwards.
//
// Value forms written into statements:
//   text       quote(text)                      '...' with inner quotes doubled
//   date-time  dateTime(value) / dateTimeText()  typed timestamp literal
//   date       date(value) / dateText()          the same literal at 00:00:00
//   now        now()                             local time, whole seconds
//   flag       1 or 0, ids and numbers in decimal (C locale)

#include "platform/datetime.h"

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

enum class Engine { SQLite, PostgreSQL };

// Column kinds of the schema, see Dialect::columnType.
enum class ColumnType {
    Autonumber, // automatically numbered 32-bit integer primary key
    Integer,    // 32-bit integer
    Text,       // text of at most size characters
    Memo,       // long free text
    Flag,       // small integer holding 0 or 1
    Charge,     // decimal with four decimals (currency)
    DateTime    // date and time of day, whole seconds
};

class Dialect {
public:
    explicit Dialect(Engine engine = Engine::SQLite) : engine_(engine) {}

    // The dialect for the DBMS name a driver reports ("SQLite", "PostgreSQL").
    // Unknown names throw DBException "Unsupported database: " + name.
    static Dialect forDbms(const std::string& dbmsName);

    Engine engine() const { return engine_; }
    bool isSQLite() const { return engine_ == Engine::SQLite; }
    bool isPostgreSQL() const { return engine_ == Engine::PostgreSQL; }

    // 'text' with every inner single quote doubled; NUL characters are dropped.
    // Backslashes stay plain characters on both engines.
    std::string quote(std::string_view text) const;

    // Date-time literal of value (whole seconds; SQLite always the full
    // yyyy-mm-dd hh:mm:ss form so that texts compare in time order).
    std::string dateTime(TDateTime value) const;
    // Date literal: the date part of value at 00:00:00.
    std::string date(TDateTime value) const;
    // The literal of a date text in database form ("yyyy-mm-dd" or
    // "yyyy-mm-dd hh:mm:ss", as asText returns it); any other text throws
    // ProgException, so no text reaches the statement unchecked.
    std::string dateTimeText(const std::string& text) const;
    // The current local date-time, evaluated by the database.
    std::string now() const;

    // The statement that reads the autonumber of the latest insert on this
    // connection as the column LAST_ID.
    std::string lastIdSelect() const;

    // Row limit, appended at the END of a select: " limit n" (Jet: select top n).
    std::string limit(int rows) const;

    // Text concatenation of SQL expressions: (a || b || ...).
    std::string concat(std::initializer_list<std::string> expressions) const;
    // Year and two-digit month of today as text, "2010-08".
    std::string yearMonthToday() const;
    // yearMonthToday() followed by the quoted text (DOC_DATA: "2010-08\12\a.doc").
    std::string yearMonthTodayConcat(const std::string& text) const;

    // IIf(condition, a, b).
    std::string iif(const std::string& condition, const std::string& whenTrue,
                    const std::string& whenFalse) const;
    // ISNULL(x) as a condition.
    std::string isNull(const std::string& expression) const;

    // datediff('n', from, until): whole minutes from one date-time expression
    // to another, as an integer expression.
    std::string minutesBetween(const std::string& from, const std::string& until) const;
    // Minutes of a duration stored as a date-time after 1899-12-30 (DATE_DIFF).
    std::string durationMinutes(const std::string& column) const;

    // The escape character used by like().
    static constexpr char likeEscape = '!';
    // User text made literal inside a like pattern: % _ and the escape
    // character are escaped. Not quoted; add wildcards, then pass to like().
    static std::string escapeLike(std::string_view userText);
    // expression LIKE 'pattern' with the escape character, case-insensitive
    // on both engines (as Jet compared).
    std::string like(const std::string& expression, const std::string& pattern) const;

    // An ordering key that sorts text case-insensitively: use in "order by".
    // Only ASCII letters are folded and the order is that of the bytes, on
    // every engine and whatever collation a PostgreSQL server defaults to.
    std::string caseless(const std::string& expression) const;
    // An ordering key that sorts text byte by byte (ordinal), whatever the
    // server's collation.
    std::string ordinal(const std::string& expression) const;

    // Appended to a select that reads rows to be changed: row locks on
    // PostgreSQL (" for update"); "" on SQLite, where the open write
    // transaction already excludes other writers.
    std::string forUpdate() const;

    // Column type for create table statements; size counts characters (Text).
    std::string columnType(ColumnType type, int size = 0) const;
    // The largest value an Integer column holds: SQLite's INTEGER has 64
    // bits, PostgreSQL's 32.
    std::int64_t integerMaximum() const;

    // Name of the engine, for messages.
    std::string name() const;

private:
    Engine engine_;
};
