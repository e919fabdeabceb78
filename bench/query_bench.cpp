// Reads 100,000 rows of 10 columns from one SQLite file, once through Query
// (unixODBC, the SQLite3 driver, block fetch of 25 rows, every value as text)
// and once through the SQLite C API directly, and prints the ratio.
//
//   query_bench [rows]

#include "data/odbc.h"
#include "data/query.h"

#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

void exec(sqlite3* db, const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const std::string text = error ? error : "sqlite3_exec failed";
        sqlite3_free(error);
        throw std::runtime_error(text);
    }
}

void createTable(const std::string& path, int rows) {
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
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    exec(db, "commit");
    sqlite3_close(db);
}

const char* selectAll = "select ID,LASTNAME,ADDRESS,CITY,COLOR,MEMBER_ID,CHARGE,CREATED_DATE,"
                        "HIDDEN,MEMOTEXT from bench";

// Every value read as text; returns the total text length so nothing is optimised away.
std::size_t readThroughQuery(const std::string& connection, long& rows) {
    Odbc db;
    db.connect(connection);
    Query q;
    db.link(&q);
    std::size_t total = 0;
    rows = 0;
    const int columns = q.execSQL(selectAll, 25);
    while (q.next()) {
        ++rows;
        for (int c = 1; c <= columns; ++c)
            total += q.asText(q.fieldByColumn(static_cast<unsigned>(c))).size();
    }
    db.unlink(&q);
    return total;
}

std::size_t readThroughSqlite(const std::string& path, long& rows) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db, selectAll, -1, &select, nullptr);
    std::size_t total = 0;
    rows = 0;
    const int columns = sqlite3_column_count(select);
    while (sqlite3_step(select) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < columns; ++c) {
            const unsigned char* text = sqlite3_column_text(select, c);
            total += text ? std::string(reinterpret_cast<const char*>(text)).size() : 0;
        }
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return total;
}

template <typename F> double bestOf(int runs, F&& read) {
    double best = 1e30;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        read();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

} // namespace

int main(int argc, char** argv) {
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/bench.db";
    createTable(path, rows);
    const std::string connection = "Driver=SQLite3;Database=" + path + ";Timeout=1500";

    long queryRows = 0, sqliteRows = 0;
    std::size_t queryBytes = 0, sqliteBytes = 0;
    const double query = bestOf(3, [&] { queryBytes = readThroughQuery(connection, queryRows); });
    const double direct = bestOf(3, [&] { sqliteBytes = readThroughSqlite(path, sqliteRows); });

    std::printf("rows read: Query %ld, SQLite C API %ld (text bytes %zu / %zu)\n", queryRows,
                sqliteRows, queryBytes, sqliteBytes);
    std::printf("Query (ODBC, 25-row blocks, asText): %.3f s\n", query);
    std::printf("SQLite C API (sqlite3_column_text):  %.3f s\n", direct);
    std::printf("ratio Query / SQLite C API: %.2f\n", direct > 0 ? query / direct : 0.0);
    return queryRows == rows && sqliteRows == rows ? 0 : 1;
}
