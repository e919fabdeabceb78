// How long one drop of a moved entry takes on a large plan, compared with one
// full refresh of the planner.
//
// The plan of fillgrid_bench: 200 employees, one week, 10,000 entries. A drop
// here is a whole move through the grid's own mouse handling: the entry is
// re-read and compared at the pick-up and deleted, the target is re-read and
// compared at the drop, the entry is written and committed, and the row is
// repainted. The full refresh is the window's Refresh command (F5: the
// employees and the entries read again, the grid filled, the labels) and the
// window's repaint. Prints both times and the ratio.

#include "benchplan.h"

#include <QAction>
#include <QApplication>

#include <sqlite3.h>

#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <algorithm>

using namespace BenchPlan;

namespace {

// The middle of a unit of a row of the planner's grid (horizontal view).
QPoint unitPoint(const TRowGrid& g, int row, int unit) {
    return {g.FrameWidth() + unit * g.UnitWidth() + g.UnitWidth() / 2,
            g.FrameWidth() + g.RowLineWidth() * (row + 1) + g.RowHeight() * row +
                g.RowHeight() / 2};
}

// The band of a row with its row lines.
QRect rowBand(const TRowGrid& g, int row) {
    const int pitch = g.RowHeight() + g.RowLineWidth();
    return {0, g.FrameWidth() + row * pitch, g.width(), pitch + g.RowLineWidth()};
}

// Employee 101 (row 100) gets one entry of three half hours on Monday from
// 08:00, with the next hour free, so that a press in its middle picks it up
// (a one-unit entry is all border and would be resized).
constexpr int row = 100;
constexpr int movedUnits = 3;

void widenMovedEntry(const std::string& file) {
    sqlite3* db = nullptr;
    sqlite3_open(file.c_str(), &db);
    exec(db, "delete from entries where EMPLOYEE_ID=101 and DATE_FROM in ('" + at(8, 18) + "','" +
                 at(8, 20) + "')");
    exec(db, "update entries set DATE_UNTIL='" + at(8, 16 + movedUnits) +
                 "',DATE_DIFF='1899-12-30 01:30:00' where EMPLOYEE_ID=101 and DATE_FROM='" +
                 at(8, 16) + "'");
    sqlite3_close(db);
}

// Where the database holds the moved entry's start, in units of the shown day.
int storedStart(const std::string& file) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(file.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* select = nullptr;
    sqlite3_prepare_v2(db,
                       ("select DATE_FROM from entries where EMPLOYEE_ID=101 "
                        "and DATE_FROM>='" +
                        at(8, 16) + "' and DATE_FROM<='" + at(8, 17) + "' and DATE_DIFF='" +
                        "1899-12-30 01:30:00'")
                           .c_str(),
                       -1, &select, nullptr);
    int start = -1;
    if (sqlite3_step(select) == SQLITE_ROW) {
        const std::string from = reinterpret_cast<const char*>(sqlite3_column_text(select, 0));
        start = from == at(8, 16) ? 0 : from == at(8, 17) ? 1 : -1;
    }
    sqlite3_finalize(select);
    sqlite3_close(db);
    return start;
}

} // namespace

int main(int argc, char* argv[]) {
    useOffscreen();
    QApplication app(argc, argv);
    const BenchHome home;
    const std::string& file = home.file;
    TFmain1 window(connectionTo(file));
    if (!showPlan(window, file))
        return 1;
    widenMovedEntry(file);
    window.refreshGrid();
    TRowGrid& grid = *window.RowGrid;
    QImage image(grid.size(), QImage::Format_ARGB32_Premultiplied);

    const double full = medianMilliseconds([&] {
        window.viewRefresh1->trigger();
        QCoreApplication::sendPostedEvents();
        window.repaint();
    });

    // The wide entry (Monday 08:00, units 0-2) moves one half hour later and
    // back, one drop per run, picked up in its middle unit.
    bool forth = true;
    int failures = 0;
    const double drop = medianMilliseconds([&] {
        const QPoint from = unitPoint(grid, row, forth ? 1 : 2);
        const QPoint to = unitPoint(grid, row, forth ? 2 : 1);
        try {
            grid.MouseDown(Qt::LeftButton, {}, from.x(), from.y());
            grid.MouseMove({}, from.x() + 6, from.y());
            grid.MouseMove({}, to.x(), to.y());
            grid.MouseUp(Qt::LeftButton, {}, to.x(), to.y());
        } catch (const std::exception& e) {
            std::fprintf(stderr, "drop failed: %s\n", e.what());
            ++failures;
        }
        QPainter painter(&image);
        grid.render(&painter, QPoint(), QRegion(rowBand(grid, row)));
        forth = !forth;
    });

    // After an odd number of runs the entry starts half an hour later, in
    // the grid and in the database.
    const int expected = forth ? 0 : 1;
    const RowCells& cells = grid.Cells(row);
    const bool shown = std::any_of(cells.begin(), cells.end(), [&](const RowCell& c) {
        return c.Start == expected && c.Units == movedUnits;
    });
    const bool stored = storedStart(file) == expected;
    const bool moved =
        shown && stored && grid.DragState() == dsIdle && !window.isChanged() && failures == 0;
    if (!moved)
        std::printf("FAILED: the entry was not moved (shown %d, stored %d, failures %d)\n", shown,
                    stored, failures);
    std::printf("employees %d, entries %d\n", employeeCount, employeeCount * entriesPerEmployee);
    std::printf("one drop (re-read, compare, write, commit, repaint): %.2f ms (median of %d)\n",
                drop, runs);
    std::printf("full refresh (F5, window repaint):                   %.2f ms (median of %d)\n",
                full, runs);
    std::printf("ratio drop / full refresh: %.3f\n", full > 0 ? drop / full : 0.0);
    return moved ? 0 : 1;
}
