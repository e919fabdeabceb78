// Reads rows of 10 columns through Query (unixODBC, the engine's driver,
// block fetch of 25 rows, every value as text) and through the floors: raw
// ODBC at its best for the driver (every column bound as SQL_C_CHAR, the same
// blocks), and the engine's own C library (the SQLite C API, libpq). Runs on
// SQLite and, when VELKORA_TEST_PG names a server, on PostgreSQL, at two
// sizes, and prints the ratios and the growth.
//
//   query_bench [rows]      (default 100,000; the second size is ten times it)

#include "data/odbc.h"
#include "data/query.h"

#include "benchtable.h"
#include "besttime.h"
#include "floors.h"

#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

const std::string selectAll = std::string("select ") + BenchTable::columns + " from bench";

// Every value read as text; returns the rows, adds the text length to bytes.
long readThroughQuery(const std::string& connection, std::size_t& bytes) {
    Odbc db;
    db.connect(connection);
    Query q;
    db.link(&q);
    long rows = 0;
    const int columns = q.execSQL(selectAll, 25);
    while (q.next()) {
        ++rows;
        for (int c = 1; c <= columns; ++c)
            bytes += q.asText(q.fieldByColumn(static_cast<unsigned>(c))).size();
    }
    db.unlink(&q);
    return rows;
}

struct Figures {
    double query = 0, odbc = 0, native = 0;
    bool complete = false;
};

Figures measure(const std::string& connection, int rows,
                const std::function<long(std::size_t&)>& native) {
    Figures f;
    long queryRows = 0, odbcRows = 0, nativeRows = 0;
    std::size_t bytes = 0;
    f.query = bestOf(3, [&] { queryRows = readThroughQuery(connection, bytes); });
    f.odbc = bestOf(3, [&] { odbcRows = Floors::odbcRead(connection, selectAll, bytes); });
    f.native = bestOf(3, [&] { nativeRows = native(bytes); });
    f.complete = queryRows == rows && odbcRows == rows && nativeRows == rows;
    return f;
}

void print(const char* engine, const char* nativeName, int rows, const Figures& f) {
    std::printf("%s, %d rows x 10 columns\n", engine, rows);
    std::printf("  Query (25-row blocks, asText):        %8.1f ms\n", f.query * 1000);
    std::printf("  raw ODBC floor (all SQL_C_CHAR):      %8.1f ms\n", f.odbc * 1000);
    std::printf("  %-37s %8.1f ms\n", (std::string(nativeName) + ":").c_str(), f.native * 1000);
    std::printf("  ratio Query / ODBC floor: %.2f   Query / %s: %.2f\n",
                f.odbc > 0 ? f.query / f.odbc : 0.0, nativeName,
                f.native > 0 ? f.query / f.native : 0.0);
}

bool runSQLite(int rows, double& seconds) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/bench.db";
    BenchTable::createTable(path, rows);
    const std::string connection = "Driver=SQLite3;Database=" + path + ";Timeout=1500";
    const Figures f = measure(connection, rows, [&](std::size_t& bytes) {
        return Floors::sqliteRead(path, selectAll, bytes);
    });
    print("SQLite", "SQLite C API", rows, f);
    seconds = f.query;
    return f.complete;
}

bool runPostgres(const std::string& server, int rows, double& seconds) {
    const std::string connection = BenchTable::createPostgresTable(server, rows);
    const Figures f = measure(connection, rows, [&](std::size_t& bytes) {
        return Floors::libpqRead(connection, selectAll, bytes);
    });
    print("PostgreSQL", "libpq", rows, f);
    BenchTable::dropPostgresTable(server);
    seconds = f.query;
    return f.complete;
}

} // namespace

int main(int argc, char** argv) {
    BenchTable::setUpSqliteAsTheProgramDoes();
    const int rows = argc > 1 ? std::atoi(argv[1]) : 100000;
    bool complete = true;
    double small = 0, large = 0;
    complete &= runSQLite(rows, small);
    complete &= runSQLite(rows * 10, large);
    std::printf("SQLite growth (10x rows): %.2f\n\n", small > 0 ? large / small : 0.0);
    const char* server = std::getenv("VELKORA_TEST_PG");
    if (server && *server) {
        complete &= runPostgres(server, rows, small);
        complete &= runPostgres(server, rows * 10, large);
        std::printf("PostgreSQL growth (10x rows): %.2f\n", small > 0 ? large / small : 0.0);
    } else {
        std::printf("PostgreSQL skipped: set VELKORA_TEST_PG (see scripts/postgres.sh)\n");
    }
    if (!complete)
        std::printf("FAILED: a reader did not deliver every row\n");
    return complete ? 0 : 1;
}
