/*
 * Builds one table named bench and fills it in a single transaction through one prepared insert.
 * Each value is computed from the row's index, so the same row count gives the same contents on
 * every run. Errors met by exec arrive as exceptions that carry SQLite's own message.
 */
#pragma once
// The table the benchmarks read: rows of 10 columns of the kinds the program
// stores (texts, integers, a charge, a date-time, a flag, a memo), written
// straight through the SQLite C API into a new database file.

#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace BenchTable {

// The ten columns, in their order.
inline constexpr const char* columns =
    "ID,LASTNAME,ADDRESS,CITY,COLOR,MEMBER_ID,CHARGE,CREATED_DATE,HIDDEN,MEMOTEXT";

inline void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        // The text is copied first because SQLite's message is freed before the throw leaves the
        // function.
        const std::string text = error ? error : "sqlite3_exec failed";
        sqlite3_free(error);
        throw std::runtime_error(text);
    }
}

// The file must not hold a table bench yet, or the create statement throws. The rows omit ID, so
// SQLite numbers them 1 to rows; with rows 0 the table stays empty.
inline void createTable(const std::string& path, int rows) {
    sqlite3* db = nullptr;
    if (sqlite3_open(path.c_str(), &db) != SQLITE_OK)
        throw std::runtime_error("cannot create " + path);
    exec(db, "create table bench (ID INTEGER PRIMARY KEY AUTOINCREMENT, LASTNAME VARCHAR(30), "
             "ADDRESS VARCHAR(60), CITY VARCHAR(30), COLOR INTEGER, MEMBER_ID INTEGER, "
             "CHARGE NUMERIC(19,4), CREATED_DATE TIMESTAMP, HIDDEN SMALLINT, MEMOTEXT TEXT)");
    exec(db, "begin");
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "insert into bench (LASTNAME,ADDRESS,CITY,COLOR,MEMBER_ID,CHARGE,"
                       "CREATED_DATE,HIDDEN,MEMOTEXT) values(?,?,?,?,?,?,?,?,?)",
                       -1, &insert, nullptr);
    for (int i = 0; i < rows; ++i) {
        const std::string name = "person " + std::to_string(i);
        const std::string address = "Main Street " + std::to_string(i % 500);
        char when[32];
        // The day stays within 1 to 28, which is valid in every month. Row 30 gives 2010-07-03
        // 06:30:00.
        std::snprintf(when, sizeof when, "2010-%02d-%02d %02d:%02d:00", i % 12 + 1, i % 28 + 1,
                      i % 24, i % 60);
        const std::string memo = "a note of some length for row " + std::to_string(i);
        sqlite3_bind_text(insert, 1, name.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 2, address.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(insert, 3, "Springfield", -1, SQLITE_STATIC);
        sqlite3_bind_int(insert, 4, 8453888 + i % 7);
        sqlite3_bind_int(insert, 5, i % 1000);
        sqlite3_bind_double(insert, 6, (i % 100) * 0.25);
        sqlite3_bind_text(insert, 7, when, -1, SQLITE_TRANSIENT);
        sqlite3_bind_int(insert, 8, i % 2);
        sqlite3_bind_text(insert, 9, memo.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_step(insert);
        // A stepped statement has to be reset before it can be bound again for the next row.
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec(db, "commit");
    sqlite3_close(db);
}

} // namespace BenchTable
