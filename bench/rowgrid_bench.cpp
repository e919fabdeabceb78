// Painting and hit-testing of the planner grid at the size of a large plan:
// 200 rows of 350 units carrying 10,000 cells.

#include "controls/rowgrid.h"

#include "besttime.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QPainter>

#include <cstdio>
#include <memory>
#include <random>

namespace {

constexpr int rows = 200; // the second size of the ratio is ten times as many
constexpr int units = 350;
// At 7 units to a slot the 50 cells fill a row exactly: the last slot starts at unit 343, and a
// cell of length 7 there ends at 350, the value of units. Raising this count alone would put cells
// past the last unit.
constexpr int cellsPerRow = 50;

// A grid filled with 50 cells of 1..7 units per row, without overlaps.
std::unique_ptr<TRowGrid> largeGrid(bool vertical, int rowCount = rows) {
    auto grid = std::make_unique<TRowGrid>();
    grid->ScrollLockState = [] { return false; };
    grid->SetUnits(units);
    grid->SetRowCount(rowCount);
    grid->SetUnitWidth(5);
    grid->SetRowHeight(16);
    grid->SetRowLineWidth(6);
    grid->SetFrameWidth(1);
    // The fixed seed gives grids of the same row count the same cells, so the separate benchmarks
    // work on the same picture.
    std::mt19937 random(42);
    std::uniform_int_distribution<int> length(1, 7);
    for (int row = 0; row < rowCount; ++row)
        for (int i = 0; i < cellsPerRow; ++i) {
            // Cell 3 of a row starts at unit 21 and, being at most 7 long, ends by 28, where cell
            // 4 starts. The alternating 0 and 1 makes the owner-drawn handler use both of its
            // colours.
            RowCell cell{row, i * 7, length(random), i % 2, nullptr};
            grid->InsertRowCell(cell);
        }
    // The size is worked out while the rows still run horizontally and is transposed for vertical
    // rows, so both directions paint the same area. The 2 extra pixels are the frame of 1 on
    // either side.
    const RowGridMetrics m = grid->Metrics();
    QSize size(m.naturalClientWidth() + 2, m.naturalClientHeight() + 2);
    grid->SetVerticalRows(vertical);
    grid->resize(vertical ? size.transposed() : size);
    return grid;
}

// Grid and image are built before the loop, so only render() is timed. The widget is never shown;
// render() paints it straight into the image.
void paintWhole(benchmark::State& state, bool vertical, bool ownerDrawing) {
    auto grid = largeGrid(vertical);
    if (ownerDrawing) {
        // Drawing as the planner does: its own fill, frame and ticks.
        grid->SetDefaultDrawing(false);
        grid->OnDrawRowCell = [](TRowGrid* sender, RowCell cell, QRect rect) {
            sender->Canvas()->fillRect(rect, Qt::black);
            sender->Canvas()->fillRect(rect.adjusted(1, 1, -1, -1),
                                       cell.Level ? Qt::cyan : Qt::darkBlue);
        };
        grid->OnDrawRowLine = [](TRowGrid* sender, int, QRect rect) {
            sender->Canvas()->fillRect(rect, sender->RowLineColor());
        };
    }
    QImage image(grid->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        grid->render(&image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["cells"] = rows * cellsPerRow;
    state.counters["pixels"] = image.width() * image.height();
}

// The floor: the same cells, row lines and ticks drawn straight onto the
// image with a bare QPainter, in as few calls as the picture allows.
class BarePainting {
public:
    // All geometry is computed here, once, so that paint() times little but QPainter calls. The
    // row lines are laid out horizontally, so the grid passed in must not have vertical rows.
    explicit BarePainting(const TRowGrid& grid) : lineColor_(grid.RowLineColor()) {
        const RowGridMetrics m = grid.Metrics();
        for (const RowCells& row : grid.Rows())
            for (const RowCell& cell : row) {
                const QRect r = cellRect(m, cell);
                frames_.push_back(r);
                insides_.push_back(r.adjusted(1, 1, -1, -1));
            }
        const int left = m.FrameWidth;
        const int right = m.FrameWidth + m.Units * m.UnitWidth;
        // There is one row line more than there are rows, because the last row is closed from
        // below too: 200 rows give 201.
        for (int r = 0; r <= m.RowCount; ++r) {
            const int top = m.FrameWidth + r * m.pitch();
            const int w = m.RowLineWidth;
            rowLines_.emplace_back(left, top, right - left, w);
            // A QLine includes both end points, so the line stops at right - 1, while the QRect
            // above takes the full width.
            lines_.emplace_back(left, top + w / 2, right - 1, top + w / 2);
            // Ticks stand between units, so 350 units have 349. With a line width of 6 a tick runs
            // from top + 1 to top + 4; the max keeps its end from rising above its start at width
            // 0.
            for (int u = 1; u < m.Units; ++u)
                lines_.emplace_back(left + u * m.UnitWidth, top + w / 4, left + u * m.UnitWidth,
                                    std::max(top + w / 4, top + w - w / 4 - 1));
        }
    }
    void paint(QImage& image) const {
        QPainter painter(&image);
        painter.fillRect(image.rect(), Qt::white);
        for (std::size_t i = 0; i < frames_.size(); ++i) {
            painter.fillRect(frames_[i], Qt::black);
            painter.fillRect(insides_[i], Qt::cyan);
        }
        for (const QRect& r : rowLines_)
            painter.fillRect(r, lineColor_);
        // Width 0 makes a cosmetic pen, one pixel wide under any transformation.
        painter.setPen(QPen(Qt::black, 0));
        painter.drawLines(lines_.data(), static_cast<int>(lines_.size()));
    }

private:
    QColor lineColor_;
    // frames_[i] and insides_[i] belong to the same cell; paint() walks both with one index, so
    // they must grow together.
    std::vector<QRect> frames_, insides_, rowLines_;
    std::vector<QLine> lines_;
};

void BM_FullPaintBareQPainter(benchmark::State& state) {
    auto grid = largeGrid(false);
    const BarePainting bare(*grid);
    QImage image(grid->size(), QImage::Format_RGB32);
    for (auto _ : state) {
        bare.paint(image);
        benchmark::DoNotOptimize(image.constBits());
    }
    state.counters["cells"] = rows * cellsPerRow;
}

// The grid's full paint (default drawing) against the floor, in ms.
void printRatio(int rowCount, double& gridMs) {
    auto grid = largeGrid(false, rowCount);
    const BarePainting bare(*grid);
    QImage image(grid->size(), QImage::Format_RGB32);
    // The time also goes back to the caller, since main() divides the two sizes' results to get
    // the growth.
    gridMs = 1000 * bestOf(5, [&] { grid->render(&image); });
    const double bareMs = 1000 * bestOf(5, [&] { bare.paint(image); });
    std::printf("%d cells: full paint %.1f ms, bare QPainter %.1f ms, ratio %.2f\n",
                rowCount * cellsPerRow, gridMs, bareMs, bareMs > 0 ? gridMs / bareMs : 0.0);
}

void BM_FullPaint(benchmark::State& state) {
    paintWhole(state, false, false);
}
void BM_FullPaintVertical(benchmark::State& state) {
    paintWhole(state, true, false);
}
void BM_FullPaintOwnerDrawn(benchmark::State& state) {
    paintWhole(state, false, true);
}

// What a drag costs per pointer move: repainting one row band.
void BM_RowRepaint(benchmark::State& state) {
    auto grid = largeGrid(false);
    QImage image(grid->size(), QImage::Format_RGB32);
    // This is a row from the middle of the grid. As render() starts at the target offset, the band
    // lands at the top left of the image; only the amount painted matters here.
    const QRegion band(rowBandRect(grid->Metrics(), rows / 2));
    for (auto _ : state) {
        grid->render(&image, QPoint(), band);
        benchmark::DoNotOptimize(image.constBits());
    }
}

void BM_HitTest(benchmark::State& state) {
    auto grid = largeGrid(false);
    std::mt19937 random(7);
    std::uniform_int_distribution<int> x(0, grid->width() - 1);
    std::uniform_int_distribution<int> y(0, grid->height() - 1);
    // The points are drawn before the loop to keep the random generator out of the timing. The
    // count must stay a power of two: the mask 4095 below wraps index 4096 back to 0.
    std::vector<QPoint> points(4096);
    for (QPoint& p : points)
        p = QPoint(x(random), y(random));
    std::size_t i = 0;
    for (auto _ : state) {
        const QPoint p = points[i++ & 4095];
        TCellState hit = csNone;
        benchmark::DoNotOptimize(grid->MouseToCell(p.x(), p.y(), hit));
        benchmark::DoNotOptimize(hit);
    }
}

// The position check of a carried cell at every pointer move.
void BM_MouseToShift(benchmark::State& state) {
    auto grid = largeGrid(false);
    const RowGridMetrics m = grid->Metrics();
    DragContext drag;
    drag.DragState = dsMove;
    drag.HitState = csInside;
    // The carried cell covers units 20 to 23 and is pressed in unit 21, at x = 1 + 21 * 5 = 106.
    // Vertically the press is 8 pixels into row 10, half the row height of 16.
    drag.Dragged = RowCell{10, 20, 4, 0, nullptr};
    drag.Press = QPoint(1 + 21 * m.UnitWidth, 1 + m.RowLineWidth + 10 * m.pitch() + 8);
    int travel = 0;
    for (auto _ : state) {
        int unit = 0;
        // The pointer moves right one pixel per pass and jumps back after 1000, so x stays between
        // 106 and 1105, inside the grid.
        const int x = drag.Press.x() + (travel++ % 1000);
        benchmark::DoNotOptimize(mouseToShift(m, grid->Rows(), drag, x, drag.Press.y(), unit));
        benchmark::DoNotOptimize(unit);
    }
}

} // namespace

BENCHMARK(BM_FullPaintBareQPainter)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullPaint)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullPaintVertical)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullPaintOwnerDrawn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RowRepaint)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_HitTest)->Unit(benchmark::kNanosecond);
BENCHMARK(BM_MouseToShift)->Unit(benchmark::kNanosecond);

int main(int argc, char** argv) {
    // This must come before QApplication, which picks its platform when constructed. A platform
    // already set by the caller is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    double small = 0, large = 0;
    printRatio(rows, small);
    printRatio(rows * 10, large);
    // Cost in proportion to the cells gives a value near 10.
    std::printf("growth (10x cells): %.2f\n", small > 0 ? large / small : 0.0);
    return 0;
}
