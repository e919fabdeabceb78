#include "data/changewatch.h"

#include "data/odbc.h"

#include <charconv>

namespace {

// The first column of the first row as a number; none for no row or NULL.
// A statement of its own, without the block buffers and the wait cursor of
// Query: the look costs one round trip and nothing on the screen.
std::optional<std::int64_t> readNumber(Odbc& db, const std::string& sql) {
    OdbcHandle statement(SQL_HANDLE_STMT);
    statement.allocate(db.connectionHandle());
    std::string text = sql;
    db.check(SQLExecDirect(statement.get(), reinterpret_cast<SQLCHAR*>(text.data()),
                           static_cast<SQLINTEGER>(text.size())),
             SQL_HANDLE_STMT, statement.get());
    const SQLRETURN fetched = SQLFetch(statement.get());
    db.check(fetched, SQL_HANDLE_STMT, statement.get());
    std::optional<std::int64_t> value;
    if (fetched != SQL_NO_DATA) {
        char digits[32] = {};
        SQLLEN indicator = 0;
        db.check(SQLGetData(statement.get(), 1, SQL_C_CHAR, digits, sizeof digits, &indicator),
                 SQL_HANDLE_STMT, statement.get());
        std::int64_t number = 0;
        const char* end = digits + std::char_traits<char>::length(digits);
        if (indicator != SQL_NULL_DATA && std::from_chars(digits, end, number).ec == std::errc{})
            value = number;
    }
    statement.free();
    return value;
}

} // namespace

namespace ChangeCount {

std::vector<std::string> createSql() {
    return {std::string("create table ") + table + " (CHANGE_COUNT BIGINT NOT NULL)",
            std::string("insert into ") + table + " (CHANGE_COUNT) values (0)"};
}

std::string countSql() {
    return std::string("update ") + table + " set CHANGE_COUNT=CHANGE_COUNT+1";
}

bool present(Odbc& db) {
    if (!db.connected() || !db.dialect().isPostgreSQL())
        return false;
    return readNumber(db, std::string("select case when to_regclass('") + table +
                              "') is null then 0 else 1 end")
               .value_or(0) != 0;
}

} // namespace ChangeCount

ChangeWatch::ChangeWatch(Odbc& db) : db_(db) {
    counted_ = ChangeCount::present(db_);
    othersChanged();
}

std::optional<std::int64_t> ChangeWatch::mark() {
    if (db_.dialect().isSQLite())
        return readNumber(db_, "PRAGMA data_version");
    if (!counted_)
        return std::nullopt;
    return readNumber(db_, std::string("select CHANGE_COUNT from ") + ChangeCount::table);
}

bool ChangeWatch::othersChanged() {
    if (!db_.connected() || db_.lost())
        return false;
    db_.checkDatabaseFile();
    const std::optional<std::int64_t> now = mark();
    const std::uint64_t own = db_.countedCommits();
    // Own commits move the count too; data_version ignores them.
    const std::int64_t ownSince = static_cast<std::int64_t>(own - ownSeen_);
    const bool changed = seen_ && now && *now != *seen_ + ownSince;
    seen_ = now;
    ownSeen_ = own;
    return changed;
}
