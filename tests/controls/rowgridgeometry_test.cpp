// Geometry, hit-testing and drag arithmetic of the planner grid, without a window.

#include "controls/rowgridgeometry.h"
#include "controls/rowgridgesture.h"

#include <gtest/gtest.h>

#include <tuple>

namespace {

// Leans on the struct's default member values and varies nothing but the orientation, so a changed
// default breaks the pixel numbers spelled out in the tests.
RowGridMetrics defaults(bool vertical = false) {
    RowGridMetrics m; // 36 units of 15, 10 rows of 20 under 10-pixel lines, frame 2
    m.VerticalRows = vertical;
    return m;
}

// A device point from a position along the units and one along the rows.
QPoint device(const RowGridMetrics& m, int alongUnits, int alongRows) {
    // Swapping the two positions here lets one table of expectations serve both orientations.
    return m.VerticalRows ? QPoint(alongRows, alongUnits) : QPoint(alongUnits, alongRows);
}

// First pixel of a unit plus an offset: unit 4 begins at 2 + 4*15 = 62. There is no range check,
// so tests can pass units such as -100 or 200 to place the pointer far off the grid.
int unitX(const RowGridMetrics& m, int unit, int offset = 0) {
    return m.FrameWidth + unit * m.UnitWidth + offset;
}

// Each row lies after its own line, hence the one extra RowLineWidth: the middle of row 1 is 2 +
// 10 + 30 + 10 = 52.
int rowMiddle(const RowGridMetrics& m, int row) {
    return m.FrameWidth + m.RowLineWidth + row * m.pitch() + m.RowHeight / 2;
}

} // namespace

// Exact halves go to the even neighbour, so 15/10 gives 2 and 25/10 also gives 2. A negative
// denominator must work as well: 7/-2 is -3.5 and becomes -4.
TEST(RowGridGeometry, RoundsQuotientsHalfToEven) {
    const std::tuple<long long, long long, int> cases[] = {
        {5, 10, 0},    {15, 10, 2},   {25, 10, 2},   {35, 10, 4},   {-5, 10, 0},   {-15, 10, -2},
        {-25, 10, -2}, {14, 10, 1},   {16, 10, 2},   {-14, 10, -1}, {-16, 10, -2}, {7, -2, -4},
        {0, 15, 0},    {150, 15, 10}, {157, 15, 10}, {158, 15, 11},
    };
    for (const auto& [numerator, denominator, expected] : cases)
        EXPECT_EQ(roundQuotient(numerator, denominator), expected)
            << numerator << "/" << denominator;
}

// Along the units 36*15 + 2*2 = 544. Across the rows 10*30 + 10 + 2*2 = 314, where the single 10
// is the closing line after the last row.
TEST(RowGridGeometry, ControlOfDefaultSizeShowsEveryRowAndUnit) {
    const RowGridMetrics m = defaults();
    EXPECT_EQ(m.naturalClientWidth() + 2 * m.FrameWidth, 544);
    EXPECT_EQ(m.naturalClientHeight() + 2 * m.FrameWidth, 314);
}

TEST(RowGridGeometry, CellAndRowLineRectanglesInBothOrientations) {
    const RowCell cell{2, 3, 4, 0, nullptr};
    const RowGridMetrics horizontal = defaults(false);
    // left 2 + 3*15, top 2 + 10 + 2*30, 4 units wide, one row high
    EXPECT_EQ(cellRect(horizontal, cell), QRect(47, 72, 60, 20));
    EXPECT_EQ(rowLineRect(horizontal, 0), QRect(2, 2, 540, 10));
    // Ten rows have eleven lines, so index 10 is valid here and names the closing line at 2 +
    // 10*30 = 302.
    EXPECT_EQ(rowLineRect(horizontal, 10), QRect(2, 302, 540, 10));
    // A band is the row together with the line before it, so it begins at the line's 32 and is a
    // full pitch of 30 high.
    EXPECT_EQ(rowBandRect(horizontal, 1), QRect(2, 32, 540, 30));

    const RowGridMetrics vertical = defaults(true);
    EXPECT_EQ(cellRect(vertical, cell), QRect(72, 47, 20, 60));
    EXPECT_EQ(rowLineRect(vertical, 10), QRect(302, 2, 10, 540));
    // Flipping is its own inverse; applying it twice must give back position and size unchanged.
    EXPECT_EQ(flipRect(flipRect(QRect(1, 2, 3, 4))), QRect(1, 2, 3, 4));
}

// A cell without units still has a position, 2 + 5*15 = 77, and the full row height; just its
// width drops to 0.
TEST(RowGridGeometry, ZeroLengthCellKeepsItsPlace) {
    const RowGridMetrics m = defaults();
    const QRect rect = cellRect(m, RowCell{0, 5, 0, 0, nullptr});
    EXPECT_EQ(rect.left(), 77);
    EXPECT_EQ(rect.width(), 0);
    EXPECT_EQ(rect.height(), 20);
}

// Cells are half-open ranges of units. Start -4 with 4 units ends at 0 and shows nothing, start -3
// leaves one unit in view, and start 36 is the first place past the end.
TEST(RowGridGeometry, CellsOutsideTheUnitAxisAreNotVisible) {
    const RowGridMetrics m = defaults();
    const QSize size(544, 314);
    const std::tuple<int, int, bool> cases[] = {
        {0, 4, true},   {-4, 4, false}, {-3, 4, true},  {35, 4, true},
        {36, 4, false}, {40, 1, false}, {-1, 1, false},
    };
    for (const auto& [start, units, visible] : cases) {
        const RowCell cell{0, start, units, 0, nullptr};
        EXPECT_EQ(cellVisible(m, cellRect(m, cell), size), visible) << start;
        RowGridMetrics v = m;
        v.VerticalRows = true;
        // The control's size has to be transposed along with the metrics, or the vertical grid
        // would be measured against the wrong side.
        EXPECT_EQ(cellVisible(v, cellRect(v, cell), size.transposed()), visible) << start;
    }
}

// Row 0 covers pixels 12 to 31, and pixel 32 already belongs to the line of row 1. The row number
// is not capped at the last row: 302 gives 10 and 400 gives 13, so callers must look at the return
// value before using it as an index.
TEST(RowGridGeometry, MouseToRowFindsTheCellAreaOfARow) {
    const RowGridMetrics m = defaults();
    const std::tuple<int, bool, int> cases[] = {
        {0, false, 0},    {11, false, 0},   {12, true, 0},   {31, true, 0},
        {32, false, 1},   {41, false, 1},   {42, true, 1},   {301, true, 9},
        {302, false, 10}, {400, false, 13}, {-20, false, 0},
    };
    for (const auto& [y, inside, row] : cases) {
        // An impossible start value proves that the row is written even when the function returns
        // false.
        int found = -99;
        EXPECT_EQ(mouseToRow(m, y, found), inside) << y;
        EXPECT_EQ(found, row) << y;
    }
}

// Grip zones are 8 pixels deep: offsets 0 to 7 from a cell's start and -8 to -1 from its end. In
// the one-unit cell, offset 7 falls in both zones, being 8 pixels from the end, and counts as the
// trailing border.
TEST(RowGridGeometry, MouseToCellTellsBordersAndEmptyPlaces) {
    // Row 1: a wide cell 4..12 and a narrow one of one unit at 20 (narrower than
    // two grip zones, so its trailing border wins).
    std::vector<RowCells> rows(10);
    rows[1] = {RowCell{1, 4, 8, 0, nullptr}, RowCell{1, 20, 1, 0, nullptr}};
    struct Case {
        // Position along the units, not a device x; device() turns it into a point for the
        // orientation under test.
        int x;
        TCellState state;
        // For a hit this is the start of the cell found. For csEmpty it is the nearest unit
        // boundary: 7 pixels into unit 13 stays at 13, 8 pixels gives 14.
        int start;
    };
    const Case cases[] = {
        {unitX(defaults(), 4), csLeftBorder, 4},
        {unitX(defaults(), 4, 7), csLeftBorder, 4},
        {unitX(defaults(), 4, 8), csInside, 4},
        {unitX(defaults(), 12, -9), csInside, 4},
        {unitX(defaults(), 12, -8), csRightBorder, 4},
        {unitX(defaults(), 12, -1), csRightBorder, 4},
        {unitX(defaults(), 12), csEmpty, 12},
        {unitX(defaults(), 13, 7), csEmpty, 13},
        {unitX(defaults(), 13, 8), csEmpty, 14},
        {unitX(defaults(), 20), csLeftBorder, 20},
        {unitX(defaults(), 20, 7), csRightBorder, 20},
        {unitX(defaults(), 20, 14), csRightBorder, 20},
    };
    for (bool vertical : {false, true}) {
        const RowGridMetrics m = defaults(vertical);
        for (const Case& c : cases) {
            const QPoint p = device(m, c.x, rowMiddle(m, 1));
            TCellState state = csNone;
            const RowCell found = mouseToCell(m, rows, p.x(), p.y(), state);
            EXPECT_EQ(state, c.state) << c.x << (vertical ? " vertical" : "");
            EXPECT_EQ(found.Start, c.start) << c.x;
            EXPECT_EQ(found.Row, 1);
        }
        // On a row line nothing is hit, but the row is still told.
        TCellState state = csEmpty;
        // Pixel 2 + 30 + 2 = 34 lies in the line of row 1, which covers 32 to 41. The state starts
        // as csEmpty so that csNone must come from the call.
        const QPoint onLine = device(m, unitX(m, 5), m.FrameWidth + m.pitch() + 2);
        EXPECT_EQ(mouseToCell(m, rows, onLine.x(), onLine.y(), state).Row, 1);
        EXPECT_EQ(state, csNone);
    }
}

TEST(RowGridGeometry, MouseToCellPrefersTheLastCellOfTheRow) {
    std::vector<RowCells> rows(2);
    int lower = 0;
    int upper = 0;
    // Both cells cover units 5 to 9, where the later entry wins; unit 2 belongs to the first
    // alone. The two ints serve merely as distinct addresses to tell the cells apart.
    rows[0] = {RowCell{0, 0, 10, 0, &lower}, RowCell{0, 5, 10, 1, &upper}};
    const RowGridMetrics m = defaults();
    TCellState state = csNone;
    EXPECT_EQ(mouseToCell(m, rows, unitX(m, 7), rowMiddle(m, 0), state).Object, &upper);
    EXPECT_EQ(mouseToCell(m, rows, unitX(m, 2), rowMiddle(m, 0), state).Object, &lower);
}

TEST(RowGridGeometry, EmptyStartRoundsHalfToEven) {
    RowGridMetrics m = defaults();
    // With 15-pixel units no whole pixel falls exactly halfway between two boundaries, so a width
    // of 10 is needed to produce ties such as 15/10 and 25/10.
    m.UnitWidth = 10;
    const std::vector<RowCells> rows(10);
    const std::pair<int, int> cases[] = {{5, 0}, {15, 2}, {25, 2}, {35, 4}, {14, 1}, {16, 2}};
    for (const auto& [offset, start] : cases) {
        TCellState state = csNone;
        const RowCell cell = mouseToCell(m, rows, m.FrameWidth + offset, rowMiddle(m, 0), state);
        EXPECT_EQ(state, csEmpty);
        EXPECT_EQ(cell.Start, start) << offset;
    }
}

// ---- drag arithmetic ----

namespace {

// Builds the context as it stands after a press on the cell's own row. The press position and the
// hit state are given separately and must agree, since nothing here derives one from the other.
// Check and MinVisible keep their defaults unless a test sets them.
DragContext carrying(const RowGridMetrics& m, RowCell cell, TCellState hit, int pressUnit,
                     int pressOffset, TDragState state = dsMove) {
    DragContext drag;
    drag.DragState = state;
    drag.HitState = hit;
    drag.Dragged = cell;
    drag.Press = device(m, unitX(m, pressUnit, pressOffset), rowMiddle(m, cell.Row));
    return drag;
}

} // namespace

// The travel since the press is rounded to whole units and added to the old start, so the cell
// does not jump to the pointer. From start 4, 7 pixels are 0.47 units and change nothing, while 8
// pixels are 0.53 and give 5.
TEST(RowGridGesture, InsideDragMovesByThePointersTravel) {
    for (bool vertical : {false, true}) {
        const RowGridMetrics m = defaults(vertical);
        const std::vector<RowCells> rows(10);
        DragContext drag = carrying(m, RowCell{3, 4, 3, 0, nullptr}, csInside, 5, 7);
        const std::pair<int, int> cases[] = {{0, 4}, {7, 4}, {8, 5}, {30, 6}, {-8, 3}, {-7, 4}};
        for (const auto& [travel, unit] : cases) {
            const QPoint p = device(m, unitX(m, 5, 7) + travel, rowMiddle(m, 3));
            int found = 0;
            const int along = doMouseToShift(m, drag, p.x(), p.y(), found);
            EXPECT_EQ(found, unit) << travel;
            // The point checked lies inside the new outline.
            EXPECT_GE(along, unitX(m, unit));
            EXPECT_LT(along, unitX(m, unit + 3));
            EXPECT_TRUE(mouseToShift(m, rows, drag, p.x(), p.y(), found));
        }
    }
}

TEST(RowGridGesture, ResizeLeavesAtLeastOneUnit) {
    const RowGridMetrics m = defaults();
    const std::vector<RowCells> rows(10);
    const RowCell cell{0, 10, 4, 0, nullptr};
    // Leading border dragged far to the right stops at the last unit of the cell.
    DragContext leading = carrying(m, cell, csLeftBorder, 10, 2);
    int unit = 0;
    mouseToShift(m, rows, leading, unitX(m, 30), rowMiddle(m, 0), unit);
    EXPECT_EQ(unit, 13);
    // Trailing border dragged far to the left keeps the cell one unit long.
    DragContext trailing = carrying(m, cell, csRightBorder, 14, -2);
    mouseToShift(m, rows, trailing, unitX(m, 0), rowMiddle(m, 0), unit);
    // For a trailing border the result is not the new end but a shifted start, and the end is that
    // value plus the old length. Here 7 + 4 = 11, one unit past the start at 10.
    EXPECT_EQ(unit + cell.Units - cell.Start, 1);
}

TEST(RowGridGesture, ResizeStopsAtNeighboursOnlyWithTheCheck) {
    const RowGridMetrics m = defaults();
    std::vector<RowCells> rows(10);
    // The neighbours cover units 2 to 4 and 20 to 21, so the free gap around the cell runs from 5
    // up to 20.
    rows[0] = {RowCell{0, 2, 3, 0, nullptr}, RowCell{0, 20, 2, 0, nullptr}};
    const RowCell cell{0, 10, 4, 0, nullptr}; // taken out of its row while resized
    for (bool check : {true, false}) {
        DragContext leading = carrying(m, cell, csLeftBorder, 10, 2);
        leading.Check = check;
        int unit = 0;
        mouseToShift(m, rows, leading, unitX(m, 1), rowMiddle(m, 0), unit);
        // Without the check the border passes the neighbour and follows the pointer: -137 pixels
        // of travel round to -9 units, and 10 - 9 = 1.
        EXPECT_EQ(unit, check ? 5 : 1);

        DragContext trailing = carrying(m, cell, csRightBorder, 14, -2);
        trailing.Check = check;
        mouseToShift(m, rows, trailing, unitX(m, 60), rowMiddle(m, 0), unit);
        const int end = unit + cell.Units;
        // Even without the check the end stays within the 36 units, though the pointer is at unit
        // 60. The returned value is then 32, as 32 + 4 = 36.
        EXPECT_EQ(end, check ? 20 : 36);
    }
}

// One context is passed through all three calls, and each call may rewrite its HitState by the
// side of the anchor the pointer is on. The range can therefore change direction in mid-drag.
TEST(RowGridGesture, RangeTurnsIntoTheBorderItResizes) {
    const RowGridMetrics m = defaults();
    std::vector<RowCells> rows(10);
    rows[2] = {RowCell{2, 3, 2, 0, nullptr}, RowCell{2, 14, 2, 0, nullptr}};
    DragContext range = carrying(m, RowCell{2, 10, 0, 0, nullptr}, csEmpty, 10, 0, dsRange);
    int unit = 0;
    mouseToShift(m, rows, range, unitX(m, 6), rowMiddle(m, 2), unit);
    EXPECT_EQ(range.HitState, csLeftBorder);
    EXPECT_EQ(unit, 6);
    mouseToShift(m, rows, range, unitX(m, 0), rowMiddle(m, 2), unit);
    EXPECT_EQ(unit, 5); // stops at the end of the cell before
    mouseToShift(m, rows, range, unitX(m, 30), rowMiddle(m, 2), unit);
    EXPECT_EQ(range.HitState, csRightBorder);
    // The anchor cell has no units, so for the trailing border the returned value is the end
    // itself.
    EXPECT_EQ(unit, 14); // stops at the start of the cell after
}

// The start is held between MinVisible - 4 and 36 - MinVisible. A value of 1 allows -3 to 35, 4
// keeps the whole cell inside, and 0 lets it leave the grid entirely.
TEST(RowGridGesture, MinVisibleUnitsStayInsideTheRow) {
    struct Case {
        int minVisible;
        int pointerUnit;
        int start;
    };
    // A cell of 4 units on a grid of 36, taken at its second unit.
    const Case cases[] = {
        {1, -100, -3}, {1, 200, 35}, {2, -100, -2}, {2, 200, 34},
        {4, -100, 0},  {4, 200, 32}, {0, -100, -4}, {0, 200, 36},
    };
    for (bool vertical : {false, true}) {
        const RowGridMetrics m = defaults(vertical);
        const std::vector<RowCells> rows(10);
        for (const Case& c : cases) {
            DragContext drag = carrying(m, RowCell{1, 5, 4, 0, nullptr}, csInside, 6, 7);
            drag.MinVisible = c.minVisible;
            const QPoint p = device(m, unitX(m, c.pointerUnit, 7), rowMiddle(m, 1));
            int unit = 0;
            EXPECT_TRUE(mouseToShift(m, rows, drag, p.x(), p.y(), unit));
            EXPECT_EQ(unit, c.start) << c.minVisible << " " << c.pointerUnit;
        }
    }
}

// The cell in the row covers units 10 to 12. A start of 7 ends exactly at 10 and may touch it, 8
// would share unit 10, and 13 begins right behind it. With Check off the overlaps are accepted.
TEST(RowGridGesture, InsideDropIsRefusedWhereItWouldOverlap) {
    const RowGridMetrics m = defaults();
    std::vector<RowCells> rows(10);
    rows[4] = {RowCell{4, 10, 3, 0, nullptr}};
    struct Case {
        int start; // where the 3-unit carried cell would start
        bool check;
        bool fits;
    };
    const Case cases[] = {
        {6, true, true},   {7, true, true},  {8, true, false}, {10, true, false},
        {12, true, false}, {13, true, true}, {8, false, true}, {11, false, true},
    };
    for (const Case& c : cases) {
        DragContext drag = carrying(m, RowCell{0, 0, 3, 0, nullptr}, csInside, 1, 7);
        drag.Check = c.check;
        // Pointer on row 4 at the unit that puts the cell's start at c.start.
        int unit = 0;
        const bool fits =
            mouseToShift(m, rows, drag, unitX(m, c.start + 1, 7), rowMiddle(m, 4), unit);
        // The unit is reported for a refused drop too.
        EXPECT_EQ(unit, c.start);
        EXPECT_EQ(fits, c.fits) << c.start << (c.check ? " checked" : "");
    }
    // Over a row line there is no row to drop on.
    DragContext drag = carrying(m, RowCell{0, 0, 3, 0, nullptr}, csInside, 1, 7);
    int unit = 0;
    // Pixel 2 + 4*30 + 1 = 123 is in the line of row 4, so the drop is refused although unit 19 is
    // free there.
    EXPECT_FALSE(mouseToShift(m, rows, drag, unitX(m, 20), m.FrameWidth + 4 * m.pitch() + 1, unit));
}

TEST(RowGridGesture, OutlineFollowsTheGesture) {
    for (bool vertical : {false, true}) {
        const RowGridMetrics m = defaults(vertical);
        const RowCell cell{1, 4, 3, 0, nullptr};
        // Inside: the outline moves along the units and across the rows.
        DragContext inside = carrying(m, cell, csInside, 5, 7);
        const QPoint to = device(m, unitX(m, 9, 7), rowMiddle(m, 3));
        // Start 8 with 3 units ends at 11, and 10 pixels either side of the middle make up the row
        // height of 20. The row is the pointer's row 3, not the cell's row 1.
        QRect expected =
            edgeRect(unitX(m, 8), rowMiddle(m, 3) - 10, unitX(m, 11), rowMiddle(m, 3) + 10);
        EXPECT_EQ(dragOutline(m, inside, 8, to.x(), to.y()), toDevice(m, expected));
        // Trailing border: from the cell's start to the new end, on its own row.
        DragContext trailing = carrying(m, cell, csRightBorder, 7, -2);
        // The unit passed is the shifted start, 6, so the new end is 6 + 3 = 9. The pointer is
        // over row 3, yet the outline stays on row 1.
        expected = edgeRect(unitX(m, 4), rowMiddle(m, 1) - 10, unitX(m, 9), rowMiddle(m, 1) + 10);
        EXPECT_EQ(dragOutline(m, trailing, 6, to.x(), to.y()), toDevice(m, expected));
        // Range drawn backwards: from the pointer's unit to the anchor.
        DragContext range =
            carrying(m, RowCell{1, 10, 0, 0, nullptr}, csLeftBorder, 10, 0, dsRange);
        expected = edgeRect(unitX(m, 6), rowMiddle(m, 1) - 10, unitX(m, 10), rowMiddle(m, 1) + 10);
        EXPECT_EQ(dragOutline(m, range, 6, to.x(), to.y()), toDevice(m, expected));
    }
}
