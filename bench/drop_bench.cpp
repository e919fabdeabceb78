// How long one drop of a moved entry takes on a large plan, compared with one
// full refresh of the planner.
//
// The plan of fillgrid_bench: 200 employees, one week, 10,000 entries. A drop
// here is a whole move through the grid's own mouse handling: the entry is
// re-read and compared at the pick-up and deleted, the target is re-read and
// compared at the drop, the entry is written and committed, and the row is
// repainted. The full refresh is refreshGrid (fillGrid, labels) and a paint of
// the whole grid. Prints both times and the ratio.

#include "benchplan.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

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

} // namespace

int main(int argc, char* argv[]) {
    useOffscreen();
    QApplication app(argc, argv);
    const BenchHome home;
    const std::string& file = home.file;
    TFmain1 window(connectionTo(file));
    if (!showPlan(window, file))
        return 1;
    TRowGrid& grid = *window.RowGrid;
    QImage image(grid.size(), QImage::Format_ARGB32_Premultiplied);

    const double full = medianMilliseconds([&] {
        window.refreshGrid();
        QPainter painter(&image);
        grid.render(&painter);
    });

    // The first entry of a row in the middle (Monday 08:00, unit 0) moves to
    // the free half hour beside it and back, one drop per run.
    const int row = 100;
    bool forth = true;
    int failures = 0;
    const double drop = medianMilliseconds([&] {
        const QPoint from = unitPoint(grid, row, forth ? 0 : 1);
        const QPoint to = unitPoint(grid, row, forth ? 1 : 0);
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

    // After an odd number of runs the entry stands in the half hour beside.
    const RowCells& cells = grid.Cells(row);
    const bool beside = std::any_of(cells.begin(), cells.end(),
                                    [&](const RowCell& c) { return c.Start == (forth ? 0 : 1); });
    const bool moved = beside && grid.DragState() == dsIdle && !window.isChanged() && failures == 0;
    std::printf("employees %d, entries %d\n", employeeCount, employeeCount * entriesPerEmployee);
    std::printf("one drop (re-read, compare, write, commit, repaint): %.2f ms (median of %d)\n",
                drop, runs);
    std::printf("full refresh (fillGrid, paint):                      %.2f ms (median of %d)\n",
                full, runs);
    std::printf("ratio drop / full refresh: %.3f\n", full > 0 ? drop / full : 0.0);
    return moved ? 0 : 1;
}
