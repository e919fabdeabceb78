#pragma once
// The table the benchmarks read: rows of 10 columns of the kinds the program
// stores (texts, integers, a charge, a date-time, a flag, a memo), written
// straight through the SQLite C API into a new database file.

#include "data/connectionsetting.h"
#include "data/sqlitelibrary.h"

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace BenchTable {

// The program's first connection sets SQLite up before the library starts;
// a bench's own tables would start it first. Called at the start of a bench,
// every figure of it, the floors too, is taken with the program's settings.
inline void setUpSqliteAsTheProgramDoes() {
    if (!SqliteLibrary::keepNoMemoryStatistics())
        std::printf("SQLite started before its settings: it keeps memory statistics\n");
}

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

// The same rows in a new database "velkora_bench_table" on the PostgreSQL
// server named by an ODBC connection string; returns the connection string
// of that database.
inline void postgresExec(PGconn* conn, const std::string& sql) {
    PGresult* result = PQexec(conn, sql.c_str());
    const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
    const std::string error = PQresultErrorMessage(result);
    PQclear(result);
    if (!ok)
        throw std::runtime_error("PostgreSQL: " + error);
}

inline std::string postgresDatabaseConnection(const std::string& server, const std::string& name) {
    return ConnectionSetting::withConnectionValue(server, "Database", name);
}

inline PGconn* postgresConnect(const std::string& odbcConnection);

inline void dropPostgresTable(const std::string& server) {
    PGconn* admin = postgresConnect(server);
    postgresExec(admin, "DROP DATABASE IF EXISTS velkora_bench_table WITH (FORCE)");
    PQfinish(admin);
}

inline std::string createPostgresTable(const std::string& server, int rows) {
    dropPostgresTable(server);
    PGconn* admin = postgresConnect(server);
    postgresExec(admin, "CREATE DATABASE velkora_bench_table");
    PQfinish(admin);
    const std::string connection = postgresDatabaseConnection(server, "velkora_bench_table");
    PGconn* conn = postgresConnect(connection);
    postgresExec(conn, "create table bench (ID SERIAL PRIMARY KEY, LASTNAME VARCHAR(30), "
                       "ADDRESS VARCHAR(60), CITY VARCHAR(30), COLOR INTEGER, MEMBER_ID INTEGER, "
                       "CHARGE NUMERIC(19,4), CREATED_DATE TIMESTAMP, HIDDEN SMALLINT, "
                       "MEMOTEXT TEXT)");
    postgresExec(conn,
                 "insert into bench (LASTNAME,ADDRESS,CITY,COLOR,MEMBER_ID,CHARGE,CREATED_DATE,"
                 "HIDDEN,MEMOTEXT) select 'person ' || i, 'Main Street ' || (i % 500), "
                 "'Springfield', 8453888 + i % 7, i % 1000, (i % 100) * 0.25, "
                 "make_timestamp(2010, i % 12 + 1, i % 28 + 1, i % 24, i % 60, 0), i % 2, "
                 "'a note of some length for row ' || i from generate_series(0, " +
                     std::to_string(rows - 1) + ") as i");
    postgresExec(conn, "analyze bench");
    PQfinish(conn);
    return connection;
}

} // namespace BenchTable

#include "floors.h"

inline PGconn* BenchTable::postgresConnect(const std::string& odbcConnection) {
    PGconn* conn = PQconnectdb(Floors::libpqConnection(odbcConnection).c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string error = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("PostgreSQL: " + error);
    }
    PQsetNoticeProcessor(
        conn, [](void*, const char*) {}, nullptr);
    return conn;
}
