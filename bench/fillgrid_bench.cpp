// How long the planner takes to fill its grid and paint it once, compared
// with reading the same rows straight through the SQLite C API.
//
// 200 employees, one week of a Monday-Friday schedule in half hours,
// 10,000 entries (half of them appointments). Prints both times and the ratio.

#include "app/configfile.h"
#include "benchplan.h"
#include "planner/cells.h"
#include "planner/fmain.h"
#include "platform/datetime.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

using namespace BenchPlan;

namespace {

// The same rows the planner reads, through the SQLite C API, every column as text.
std::size_t readDirect(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::string who;
    for (int e = 1; e <= employeeCount; ++e)
        who +=
            (who.empty() ? "entries.EMPLOYEE_ID=" : " or entries.EMPLOYEE_ID=") + std::to_string(e);
    const std::string sql = Cells::entrySelect() + " where (" + who + ") and entries.DATE_FROM<'" +
                            at(12, 36) + "' and entries.DATE_UNTIL>'" + at(8, 16) + "'" +
                            Cells::entryOrder();
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    std::size_t rows = 0;
    std::size_t bytes = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            const unsigned char* text = sqlite3_column_text(statement, c);
            if (text)
                bytes += std::string(reinterpret_cast<const char*>(text)).size();
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows + (bytes == 0 ? 1 : 0);
}

} // namespace

int main(int argc, char* argv[]) {
    useOffscreen();
    QApplication app(argc, argv);
    const BenchHome home;
    const std::string& file = home.file;

    std::size_t cellsShown = 0;
    double planner = 0;
    double fillOnly = 0;
    double paintOnly = 0;
    {
        // The planner makes the tables; the rows go in behind its back.
        TFmain1 window(connectionTo(file));
        if (!showPlan(window, file))
            return 1;
        QImage image(window.RowGrid->size(), QImage::Format_ARGB32_Premultiplied);
        planner = medianMilliseconds([&] {
            window.refreshGrid();
            QPainter painter(&image);
            window.RowGrid->render(&painter);
        });
        fillOnly = medianMilliseconds([&] { window.refreshGrid(); });
        paintOnly = medianMilliseconds([&] {
            QPainter painter(&image);
            window.RowGrid->render(&painter);
        });
        for (const auto& row : window.RowGrid->Rows())
            cellsShown += row.size();
    }
    std::size_t rowsRead = 0;
    const double direct = medianMilliseconds([&] { rowsRead = readDirect(file); });

    std::printf("employees %d, entries %zu shown, %zu read directly\n", employeeCount, cellsShown,
                rowsRead);
    std::printf("fillGrid + full paint: %.1f ms (median of %d)\n", planner, runs);
    std::printf("  of which fill %.1f ms, paint %.1f ms\n", fillOnly, paintOnly);
    std::printf("sqlite3 C API read:    %.1f ms (median of %d)\n", direct, runs);
    std::printf("ratio: %.2f\n", direct > 0 ? planner / direct : 0.0);
    return cellsShown == static_cast<std::size_t>(employeeCount * entriesPerEmployee) ? 0 : 1;
}
