// Fills a data grid with 10,000 rows of 10 columns from one SQLite file and
// reads the same rows with Query alone (every value as text), and prints the
// ratio: what the grid adds to the read (cells, conversions, the table's
// model reset and repaint). Then prints a 1,000-row list to a PDF file and
// prints the time and the pages per second.
//
//   datarows_bench [rows] [printed rows]

#include "controls/datarows.h"
#include "data/odbc.h"
#include "data/query.h"
#include "platform/printing.h"

#include "benchtable.h"
#include "besttime.h"

#include <QApplication>
#include <QPrinter>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

using BenchTable::createTable;

const std::string selectAll =
    std::string("select ") + BenchTable::columns + " from bench order by ID";

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const int rows = argc > 1 ? std::atoi(argv[1]) : 10000;
    const int printed = argc > 2 ? std::atoi(argv[2]) : 1000;

    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/bench.db";
    createTable(path, rows);
    Odbc db;
    db.connect("Driver=SQLite3;Database=" + path + ";Timeout=1500");
    Query q;
    db.link(&q);

    // The read alone: every value of every row as text.
    long readRows = 0;
    std::size_t bytes = 0;
    const double read = bestOf(5, [&] {
        readRows = 0;
        bytes = 0;
        const int columns = q.execSQL(selectAll, 25);
        while (q.next()) {
            ++readRows;
            for (int c = 1; c <= columns; ++c)
                bytes += q.asText(q.fieldByColumn(static_cast<unsigned>(c))).size();
        }
    });

    // The same read into a shown grid, with a conversion on one column.
    TDataRows grid;
    grid.resize(800, 500);
    grid.SetMetaData(
        "LASTNAME,ADDRESS,CITY,COLOR,MEMBER_ID,CHARGE,CREATED_DATE,HIDDEN,MEMOTEXT,ID");
    grid.SetMetaLabels("NAME,ADDRESS,CITY,COLOR,MEMBER,CHARGE,CREATED,HIDDEN,MEMO");
    grid.SetMetaRowId("ID");
    grid.OnBeforeRefresh = [&](TDataRows&, Query*& rs, std::string&) {
        q.execSQL(selectAll, 25);
        rs = &q;
    };
    grid.OnDataToCell = [](TDataRows&, int meta, std::string& data) {
        if (meta == 5 && !data.empty())
            data += "0";
    };
    grid.show();
    QApplication::processEvents();
    const std::string middle = std::to_string(rows / 2);
    const double refresh = bestOf(5, [&] {
        grid.refresh(middle);
        QApplication::processEvents(); // the table repaints
    });

    std::printf("rows: read %ld, grid %d (%zu text bytes)\n", readRows, grid.RowCount() - 1, bytes);
    std::printf("Query alone (10 columns as text):        %.4f s\n", read);
    std::printf("TDataRows refresh (select by id, repaint): %.4f s\n", refresh);
    std::printf("ratio refresh / read: %.2f\n", read > 0 ? refresh / read : 0.0);

    // Printing a list of printed rows to PDF.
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
    db.unlink(&q);
    return readRows == rows && grid.RowCount() - 1 == std::min(printed, rows) ? 0 : 1;
}
