// Reads 100,000 rows of 10 columns from one SQLite file, once through Query
// (unixODBC, the SQLite3 driver, block fetch of 25 rows, every value as text)
// and once through the SQLite C API directly, and prints the ratio.
//
//   query_bench [rows]

#include "data/odbc.h"
#include "data/query.h"

#include "benchtable.h"
#include "besttime.h"

#include <QTemporaryDir>

#include <sqlite3.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

namespace {

using BenchTable::createTable;

const std::string selectAll = std::string("select ") + BenchTable::columns + " from bench";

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
    sqlite3_prepare_v2(db, selectAll.c_str(), -1, &select, nullptr);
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
