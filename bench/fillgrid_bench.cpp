// How long the planner takes to fill its grid and paint it once, compared
// with reading the same rows straight through the SQLite C API.
//
// 200 employees, one week of a Monday-Friday schedule in half hours,
// 10,000 entries (half of them appointments). Prints both times and the ratio.

#include "app/configfile.h"
#include "benchplan.h"
#include "floors.h"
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

// The statement the planner sends for the shown week.
std::string planStatement() {
    std::string who;
    for (int e = 1; e <= employeeCount; ++e) {
        if (!who.empty())
            who += ',';
        who += std::to_string(e);
    }
    return Cells::entrySelect() + " where entries.EMPLOYEE_ID in (" + who +
           ") and entries.DATE_FROM<'" + at(12, 36) + "' and entries.DATE_UNTIL>'" + at(8, 16) +
           "'" + Cells::entryOrder();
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
    std::size_t bytes = 0;
    const std::string sql = planStatement();
    const double direct = medianMilliseconds(
        [&] { rowsRead = static_cast<std::size_t>(Floors::sqliteRead(file, sql, bytes)); });
    const double odbc =
        medianMilliseconds([&] { Floors::odbcRead(connectionTo(file), sql, bytes); });

    std::printf("employees %d, entries %zu shown, %zu read directly\n", employeeCount, cellsShown,
                rowsRead);
    std::printf("fillGrid + full paint: %.1f ms (median of %d)\n", planner, runs);
    std::printf("  of which fill %.1f ms, paint %.1f ms\n", fillOnly, paintOnly);
    std::printf("sqlite3 C API read:    %.1f ms (median of %d)\n", direct, runs);
    std::printf("raw ODBC read:         %.1f ms (median of %d)\n", odbc, runs);
    std::printf("ratio fill + paint / C API read: %.2f\n", direct > 0 ? planner / direct : 0.0);
    std::printf("ratio fill / raw ODBC read:      %.2f\n", odbc > 0 ? fillOnly / odbc : 0.0);
    return cellsShown == static_cast<std::size_t>(employeeCount * entriesPerEmployee) ? 0 : 1;
}
