// Refreshes a shown data grid with 10,000 rows of 10 columns (and ten times
// as many) and prints it against the floor: the same statement read through
// the engine's own library (the SQLite C API, libpq on a kept connection),
// every column of every row as text. Also prints the best raw ODBC read
// (every column bound as SQL_C_CHAR) and Query alone, so that the driver's
// share and the grid's share show apart, and the growth. On SQLite always,
// on PostgreSQL when VELKORA_TEST_PG names a server. Then prints a 1,000-row
// list to a PDF file and prints the time and the pages per second. SQLite is
// set up as the program's first connection sets it up.
//
//   datarows_bench [rows] [printed rows]

#include "controls/datarows.h"
#include "data/odbc.h"
#include "data/query.h"
#include "platform/printing.h"

#include "benchtable.h"
#include "besttime.h"
#include "floors.h"

#include <QApplication>
#include <QPrinter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

namespace {

const std::string selectAll =
    std::string("select ") + BenchTable::columns + " from bench order by ID";

struct Figures {
    double native = 0, odbc = 0, query = 0, refresh = 0, repaint = 0;
    bool complete = false;
};

// The grid as a list page sets it up: the columns, labels, the row id and a
// conversion on one column.
void setUp(TDataRows& grid, Query& q) {
    grid.resize(800, 500);
    grid.SetMetaData(
        "LASTNAME,ADDRESS,CITY,COLOR,MEMBER_ID,CHARGE,CREATED_DATE,HIDDEN,MEMOTEXT,ID");
    grid.SetMetaLabels("NAME,ADDRESS,CITY,COLOR,MEMBER,CHARGE,CREATED,HIDDEN,MEMO");
    grid.SetMetaRowId("ID");
    grid.OnBeforeRefresh = [&q](TDataRows&, Query*& rs, std::string&) {
        q.execSQL(selectAll, 25);
        rs = &q;
    };
    grid.OnDataToCell = [](TDataRows&, int meta, std::string& data) {
        if (meta == 5 && !data.empty())
            data += "0";
    };
}

Figures measure(const std::string& connection, int rows,
                const std::function<long(std::size_t&)>& native) {
    Figures f;
    Odbc db;
    db.connect(connection);
    Query q;
    db.link(&q);
    TDataRows grid;
    setUp(grid, q);
    // The grid is shown and painted once before anything is timed: painting
    // starts Qt's worker threads, and from then on every lock in the driver
    // and in malloc is a real one (about a third more for the driver's read).
    // Every figure below is taken in that state, as in the running program.
    grid.show();
    grid.refresh("");
    QApplication::processEvents();
    long nativeRows = 0, odbcRows = 0, queryRows = 0;
    std::size_t bytes = 0;
    f.native = bestOf(5, [&] { nativeRows = native(bytes); });
    Floors::OdbcConnection odbc(connection);
    f.odbc = bestOf(5, [&] { odbcRows = odbc.read(selectAll, bytes); });
    f.query = bestOf(5, [&] {
        queryRows = 0;
        const int columns = q.execSQL(selectAll, 25);
        while (q.next()) {
            ++queryRows;
            for (int c = 1; c <= columns; ++c)
                bytes += q.asText(q.fieldByColumn(static_cast<unsigned>(c))).size();
        }
    });
    const std::string middle = std::to_string(rows / 2);
    f.repaint = 1e30;
    f.refresh = bestOf(5, [&] {
        grid.refresh(middle);
        // The table repaints (its share printed apart).
        f.repaint = std::min(f.repaint, bestOf(1, [] { QApplication::processEvents(); }));
    });
    f.complete = nativeRows == rows && odbcRows == rows && queryRows == rows &&
                 grid.RowCount() - 1 == rows && grid.getId(grid.Row()) == middle;
    db.unlink(&q);
    return f;
}

void print(const char* engine, const char* nativeName, int rows, const Figures& f) {
    std::printf("%s, %d rows x 10 columns%s\n", engine, rows, f.complete ? "" : "  INCOMPLETE");
    std::printf("  %-40s %8.2f ms\n", (std::string(nativeName) + " (floor):").c_str(),
                f.native * 1000);
    std::printf("  %-40s %8.2f ms\n", "raw ODBC (all SQL_C_CHAR):", f.odbc * 1000);
    std::printf("  %-40s %8.2f ms\n", "Query alone (asText):", f.query * 1000);
    std::printf("  %-40s %8.2f ms\n",
                "TDataRows refresh (select by id, repaint):", f.refresh * 1000);
    std::printf("  %-40s %8.2f ms\n",
                "  of which the repaint of the shown rows:", f.repaint * 1000);
    std::printf(
        "  ratio refresh / floor: %.2f   refresh / raw ODBC: %.2f   refresh / Query: %.2f\n",
        f.native > 0 ? f.refresh / f.native : 0.0, f.odbc > 0 ? f.refresh / f.odbc : 0.0,
        f.query > 0 ? f.refresh / f.query : 0.0);
}

// Both sizes on one engine; false when a read fell short.
bool runBoth(const char* engine, const char* nativeName, int rows,
             const std::function<Figures(int)>& run) {
    const Figures small = run(rows);
    print(engine, nativeName, rows, small);
    const Figures large = run(rows * 10);
    print(engine, nativeName, rows * 10, large);
    std::printf("%s growth (10x rows): %.2f\n\n", engine,
                small.refresh > 0 ? large.refresh / small.refresh : 0.0);
    return small.complete && large.complete;
}

// Printing a list of printed rows to PDF.
bool printList(int rows, int printed) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/print.db";
    BenchTable::createTable(path, rows);
    Odbc db;
    db.connect("Driver=SQLite3;Database=" + path + ";Timeout=1500");
    Query q;
    db.link(&q);
    TDataRows grid;
    setUp(grid, q);
    grid.show();
    grid.refresh("");
    grid.SetRowCount(std::min(printed, rows) + 1);
    grid.selectAll();
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("list.pdf"));
    int pages = 0;
    const double print = bestOf(3, [&] {
        PrintJob job(printer);
        grid.printSelection(job, 1);
        pages = job.pageCount();
    });
    std::printf("printing %d rows to PDF: %.3f s, %d pages, %.1f pages/s\n", grid.RowCount() - 1,
                print, pages, print > 0 ? pages / print : 0.0);
    const bool complete = grid.RowCount() - 1 == std::min(printed, rows);
    db.unlink(&q);
    return complete;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    BenchTable::setUpSqliteAsTheProgramDoes();
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int printed = argc > 2 ? std::atoi(argv[2]) : 1000;

    bool complete = runBoth("SQLite", "SQLite C API", rows, [](int count) {
        QTemporaryDir dir;
        const std::string path = dir.path().toStdString() + "/bench.db";
        BenchTable::createTable(path, count);
        Floors::SqliteConnection native(path);
        return measure("Driver=SQLite3;Database=" + path + ";Timeout=1500", count,
                       [&](std::size_t& bytes) { return native.read(selectAll, bytes); });
    });

    const char* server = std::getenv("VELKORA_TEST_PG");
    if (server && *server) {
        complete = runBoth("PostgreSQL", "libpq", rows,
                           [&](int count) {
                               const std::string connection =
                                   BenchTable::createPostgresTable(server, count);
                               Figures f;
                               {
                                   Floors::LibpqConnection native(connection);
                                   f = measure(connection, count, [&](std::size_t& bytes) {
                                       return native.read(selectAll, bytes);
                                   });
                               }
                               BenchTable::dropPostgresTable(server);
                               return f;
                           }) &&
                   complete;
    } else {
        std::printf("PostgreSQL skipped: set VELKORA_TEST_PG (see scripts/postgres.sh)\n\n");
    }
    complete = printList(rows, printed) && complete;
    return complete ? 0 : 1;
}
