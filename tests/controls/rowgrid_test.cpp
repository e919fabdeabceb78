// The planner grid's rows, properties and painting, on a real widget under the
// offscreen platform.

#include "controls/rowgrid.h"
#include "platform/exceptions.h"
#include "support/widgetsenvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QImage>
#include <QPainter>
#include <QStandardPaths>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// One application for the whole program, gone before the program ends.

[[maybe_unused]] ::testing::Environment* const widgets =
    ::testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

// Holds a grid with its default geometry, on which the coordinates in the tests rest: a frame of
// 2, row lines of 10, rows of 20 and units of 15 pixels. Row r therefore starts at y = 2 + r * 30
// + 10 and unit u at x = 2 + u * 15.
class RowGridTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Replaces the query for the Scroll Lock key, so the results do not depend on the keyboard
        // of the machine running the tests.
        grid.ScrollLockState = [] { return false; };
    }

    // Starts of a row's cells in storage order.
    std::vector<int> starts(int row) const {
        std::vector<int> result;
        for (const RowCell& cell : grid.Cells(row))
            result.push_back(cell.Start);
        return result;
    }

    TRowGrid grid;
};

// Expects the platform's Exception with exactly this text. Another exception type is not caught
// here and fails the test by itself.
void expectThrowsText(const std::function<void()>& call, const std::string& text) {
    try {
        call();
        ADD_FAILURE() << "no exception, expected " << text;
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), text);
    }
}

} // namespace

// ---- construction and properties ----

TEST_F(RowGridTest, ConstructorSetsTheDocumentedDefaults) {
    // 36 units of 15 pixels plus the frame of 2 on both sides give 544. The height is ten rows of
    // 20, eleven row lines of 10 and again the frame, 314 in total.
    EXPECT_EQ(grid.width(), 544);
    EXPECT_EQ(grid.height(), 314);
    EXPECT_EQ(grid.Units(), 36);
    EXPECT_EQ(grid.GetRowCount(), 10);
    EXPECT_EQ(grid.RowHeight(), 20);
    EXPECT_EQ(grid.RowLineWidth(), 10);
    EXPECT_EQ(grid.UnitWidth(), 15);
    EXPECT_EQ(grid.FrameWidth(), 2);
    EXPECT_EQ(grid.CellFrameWidth(), 1);
    EXPECT_EQ(grid.CellBorderWidth(), 8);
    EXPECT_TRUE(grid.DefaultDrawing());
    EXPECT_TRUE(grid.CheckPosition());
    EXPECT_FALSE(grid.VerticalRows());
    EXPECT_FALSE(grid.AltKeyInserts());
    EXPECT_TRUE(grid.ShiftKeyHolds());
    EXPECT_TRUE(grid.ShiftKeySwaps());
    EXPECT_EQ(grid.MinVisible(), 1);
    EXPECT_EQ(grid.RowLineColor(), QColor(0xA6, 0xCA, 0xF0));
    EXPECT_EQ(grid.TickColor(), QColor(Qt::black));
    // Cells nobody coloured take the desktop's colour.
    EXPECT_EQ(grid.CellColor(), QColor(0x3A, 0x6E, 0xA5));
    EXPECT_EQ(grid.DragState(), dsIdle);
    EXPECT_EQ(grid.HitState(), csNone);
    EXPECT_EQ(grid.GetCursor(), crDefault);
    EXPECT_EQ(grid.RestingCursor(), crDefault);
    // A std::function converts to true when it holds a target, so a single preset handler would
    // make the whole expression true.
    EXPECT_FALSE(grid.OnInsertRowCell || grid.OnRemoveRowCell || grid.OnClearRowCell ||
                 grid.OnDragRowCell || grid.OnDrawRowLine || grid.OnDrawRowCell ||
                 grid.OnDrawFocusRect || grid.OnDblClickRowCell || grid.OnPaint);
    EXPECT_EQ(grid.GetClientWidth(), 540);
    EXPECT_EQ(grid.GetClientHeight(), 310);
}

TEST_F(RowGridTest, SettersIgnoreValuesOutOfRange) {
    struct Case {
        const char* name;
        std::function<void()> set;
        std::function<int()> get;
        int kept;
    };
    // Each entry sets a bad value and reads back the property it could have damaged. Units and
    // UnitWidth refuse zero as well, the others are tried with -1. The two client sizes are
    // checked through the outer widget size.
    const std::vector<Case> cases = {
        {"Units 0", [&] { grid.SetUnits(0); }, [&] { return grid.Units(); }, 36},
        {"Units -1", [&] { grid.SetUnits(-1); }, [&] { return grid.Units(); }, 36},
        {"RowHeight -1", [&] { grid.SetRowHeight(-1); }, [&] { return grid.RowHeight(); }, 20},
        {"RowLineWidth -1", [&] { grid.SetRowLineWidth(-1); }, [&] { return grid.RowLineWidth(); },
         10},
        {"UnitWidth 0", [&] { grid.SetUnitWidth(0); }, [&] { return grid.UnitWidth(); }, 15},
        {"FrameWidth -1", [&] { grid.SetFrameWidth(-1); }, [&] { return grid.FrameWidth(); }, 2},
        {"CellFrameWidth -1", [&] { grid.SetCellFrameWidth(-1); },
         [&] { return grid.CellFrameWidth(); }, 1},
        {"CellBorderWidth -1", [&] { grid.SetCellBorderWidth(-1); },
         [&] { return grid.CellBorderWidth(); }, 8},
        {"MinVisible -1", [&] { grid.SetMinVisible(-1); }, [&] { return grid.MinVisible(); }, 1},
        {"RowCount -1", [&] { grid.SetRowCount(-1); }, [&] { return grid.GetRowCount(); }, 10},
        {"ClientWidth -1", [&] { grid.SetClientWidth(-1); }, [&] { return grid.width(); }, 544},
        {"ClientHeight -1", [&] { grid.SetClientHeight(-1); }, [&] { return grid.height(); }, 314},
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(c.get(), c.kept) << c.name;
    }
    // Zero is a valid height, line width and frame.
    grid.SetRowHeight(0);
    grid.SetRowLineWidth(0);
    grid.SetFrameWidth(0);
    // Negative values were refused above, so a sum of zero means that all three are zero.
    EXPECT_EQ(grid.RowHeight() + grid.RowLineWidth() + grid.FrameWidth(), 0);
}

TEST_F(RowGridTest, ClientSizeExcludesTheFrame) {
    // With a frame of 2 on each side the control becomes 100 + 4 by 50 + 4. A thinner frame later
    // enlarges the client area to 102 and leaves the outer size as it is.
    grid.SetClientWidth(100);
    grid.SetClientHeight(50);
    EXPECT_EQ(grid.size(), QSize(104, 54));
    grid.SetFrameWidth(1);
    EXPECT_EQ(grid.GetClientWidth(), 102);
    EXPECT_EQ(grid.size(), QSize(104, 54)); // the control does not resize itself
}

TEST_F(RowGridTest, MinVisibleNeverExceedsUnits) {
    grid.SetUnits(3);
    // The limit works from both sides: 5 is cut to the 3 units present, and reducing the units to
    // 2 pulls the value down again. Adding units later does not bring the old value back.
    grid.SetMinVisible(5);
    EXPECT_EQ(grid.MinVisible(), 3);
    grid.SetUnits(2);
    EXPECT_EQ(grid.MinVisible(), 2);
    grid.SetUnits(10);
    EXPECT_EQ(grid.MinVisible(), 2);
    grid.SetMinVisible(0);
    EXPECT_EQ(grid.MinVisible(), 0);
}

TEST_F(RowGridTest, CursorPropertyRecordsTheRestingCursor) {
    // setCursor and SetCursor are different methods. The first changes just the cursor shown, the
    // second also the resting cursor, which is the one that must remain after the drag state is
    // cleared.
    grid.setCursor(crHandPoint);
    EXPECT_EQ(grid.GetCursor(), crHandPoint);
    EXPECT_EQ(grid.RestingCursor(), crDefault);
    EXPECT_EQ(grid.cursor().shape(), Qt::PointingHandCursor);
    grid.SetCursor(crArrow);
    EXPECT_EQ(grid.GetCursor(), crArrow);
    EXPECT_EQ(grid.RestingCursor(), crArrow);
    grid.doClearDragState();
    EXPECT_EQ(grid.GetCursor(), crArrow);
}

TEST_F(RowGridTest, SixArrowCursorsComeFromTheBundledImages) {
    for (TCursor cursor :
         {crArrowLeft, crArrowRight, crArrowTop, crArrowBottom, crArrowHoriz, crArrowVert}) {
        const QCursor shown = screenCursor(cursor);
        // A cursor built from a pixmap reports the BitmapCursor shape, so a fallback to a standard
        // system shape would be noticed here.
        EXPECT_EQ(shown.shape(), Qt::BitmapCursor) << cursor;
        EXPECT_FALSE(shown.pixmap().isNull()) << cursor;
        grid.setCursor(cursor);
        EXPECT_EQ(grid.cursor().shape(), Qt::BitmapCursor);
    }
    // The grid's cursors have the screen-cursor numbers 1 to 6.
    const std::pair<TCursor, int> numbers[] = {{crArrowLeft, 1},  {crArrowRight, 2},
                                               {crArrowTop, 3},   {crArrowBottom, 4},
                                               {crArrowHoriz, 5}, {crArrowVert, 6}};
    for (const auto& [cursor, number] : numbers)
        EXPECT_EQ(static_cast<int>(cursor), number);
    // The images differ from each other.
    EXPECT_NE(screenCursor(crArrowLeft).pixmap().toImage(),
              screenCursor(crArrowRight).pixmap().toImage());
}

// ---- row contents ----

TEST_F(RowGridTest, SilentInsertAppendsAndNotifyingInsertSorts) {
    // InsertRowCell, with a capital I, appends without asking and leaves the order alone, so the
    // row needs SortRow afterwards. insertRowCell asks the owner and sorts the row itself.
    for (int start : {5, 1, 3}) {
        RowCell cell{2, start, 1, 0, nullptr};
        grid.InsertRowCell(cell);
    }
    EXPECT_EQ(starts(2), (std::vector<int>{5, 1, 3}));
    grid.SortRow(2);
    EXPECT_EQ(starts(2), (std::vector<int>{1, 3, 5}));

    int fired = 0;
    grid.OnInsertRowCell = [&](TRowGrid* sender, RowCell&, bool&) {
        EXPECT_EQ(sender, &grid);
        ++fired;
    };
    grid.insertRowCell(2, 2, 1, 0, nullptr);
    EXPECT_EQ(fired, 1);
    // The new start 2 lands between 1 and 3, although it was added last.
    EXPECT_EQ(starts(2), (std::vector<int>{1, 2, 3, 5}));
    // The silent form never asks.
    RowCell silent{2, 0, 1, 0, nullptr};
    grid.InsertRowCell(silent);
    EXPECT_EQ(fired, 1);
}

TEST_F(RowGridTest, SortOrdersByLevelThenStartThenUnits) {
    // The fields are row, start, units, level and object. The cell starting at 0 has level 2 and
    // so must come after the level 1 cell starting at 9; the two cells starting at 3 are told
    // apart by their units, 2 before 4.
    const RowCell cells[] = {{0, 1, 5, 2, nullptr},
                             {0, 9, 1, 1, nullptr},
                             {0, 3, 4, 1, nullptr},
                             {0, 3, 2, 1, nullptr},
                             {0, 0, 9, 2, nullptr}};
    for (RowCell cell : cells)
        grid.InsertRowCell(cell);
    grid.SortRow(0);
    std::vector<std::tuple<int, int, int>> order;
    for (const RowCell& c : grid.Cells(0))
        order.emplace_back(c.Level, c.Start, c.Units);
    EXPECT_EQ(order, (std::vector<std::tuple<int, int, int>>{
                         {1, 3, 2}, {1, 3, 4}, {1, 9, 1}, {2, 0, 9}, {2, 1, 5}}));
}

TEST_F(RowGridTest, InsertStoresTheCellAsTheOwnerChangedIt) {
    int payload = 0;
    // The handler gets the cell by reference before it is stored, so the owner can attach its own
    // data or change the level on the way in.
    grid.OnInsertRowCell = [&](TRowGrid*, RowCell& cell, bool&) {
        cell.Object = &payload;
        cell.Level = 7;
    };
    grid.insertRowCell(1, 4, 2, 0, nullptr);
    ASSERT_EQ(grid.Cells(1).size(), 1u);
    EXPECT_EQ(grid.Cells(1)[0], (RowCell{1, 4, 2, 7, &payload}));
    EXPECT_TRUE(grid.CanInsert());
}

TEST_F(RowGridTest, VetoedInsertLeavesTheRowAndTheAnswerFalse) {
    RowCell existing{3, 1, 1, 0, nullptr};
    grid.InsertRowCell(existing);
    grid.OnInsertRowCell = [](TRowGrid*, RowCell&, bool& canInsert) { canInsert = false; };
    grid.insertRowCell(3, 5, 2, 0, nullptr);
    EXPECT_EQ(starts(3), (std::vector<int>{1}));
    EXPECT_FALSE(grid.CanInsert());
    // The mark that tells a notifying call from a silent one has to be used up even when the owner
    // refuses; otherwise the next silent call would ask the owner.
    EXPECT_FALSE(grid.NotifyNext());
}

TEST_F(RowGridTest, ZeroLengthAndOutOfRangeStartsAreAccepted) {
    // Starts are not limited to the units 0 to 35, and a length of zero is allowed. Such cells are
    // stored and sorted like others.
    grid.insertRowCell(0, 3, 0, 0, nullptr);
    grid.insertRowCell(0, -5, 2, 0, nullptr);
    grid.insertRowCell(0, 99, 2, 0, nullptr);
    EXPECT_EQ(starts(0), (std::vector<int>{-5, 3, 99}));
}

TEST_F(RowGridTest, OwnerMovingACellOffTheRowsIsRefused) {
    // The row is checked again after the handler has run, since 42 is outside the ten rows.
    // Without that check the changed index would be used to reach the row.
    grid.OnInsertRowCell = [](TRowGrid*, RowCell& cell, bool&) { cell.Row = 42; };
    expectThrowsText([&] { grid.insertRowCell(0, 1, 1, 0, nullptr); },
                     "RowGrid::InsertRowCell, row index out of bounds");
    EXPECT_TRUE(grid.Cells(0).empty());
    EXPECT_FALSE(grid.CanInsert());
}

TEST_F(RowGridTest, RemoveComparesAllFiveFields) {
    int a = 0;
    int b = 0;
    RowCell stored{4, 2, 3, 1, &a};
    grid.InsertRowCell(stored);
    // Each of these differs from the stored cell in one field: object, start, units, level and row
    // in turn. A comparison that skipped a field would remove the stored cell for one of them.
    const RowCell others[] = {
        {4, 2, 3, 1, &b}, {4, 3, 3, 1, &a}, {4, 2, 4, 1, &a}, {4, 2, 3, 0, &a}, {5, 2, 3, 1, &a}};
    for (RowCell other : others) {
        expectThrowsText([&] { grid.RemoveRowCell(other); },
                         "RowGrid::RemoveRowCell, cell not present");
        EXPECT_EQ(grid.Cells(4).size(), 1u);
    }
    RowCell same = stored;
    grid.RemoveRowCell(same);
    EXPECT_TRUE(grid.Cells(4).empty());
}

TEST_F(RowGridTest, RemoveAsksTheOwnerAndKeepsTheOrderOfTheRest) {
    for (int start : {1, 2, 3, 4}) {
        RowCell cell{0, start, 1, 0, nullptr};
        grid.InsertRowCell(cell);
    }
    bool answer = false;
    RowCell offered;
    // The handler reads answer through a reference, so the test changes the owner's decision
    // without installing a new handler.
    grid.OnRemoveRowCell = [&](TRowGrid*, RowCell& cell, bool& canRemove) {
        offered = cell;
        canRemove = answer;
    };
    RowCell second{0, 2, 1, 0, nullptr};
    grid.removeRowCell(second);
    EXPECT_EQ(offered, second);
    EXPECT_FALSE(grid.CanRemove());
    EXPECT_EQ(starts(0), (std::vector<int>{1, 2, 3, 4}));
    answer = true;
    grid.removeRowCell(second);
    EXPECT_TRUE(grid.CanRemove());
    EXPECT_EQ(starts(0), (std::vector<int>{1, 3, 4}));
    // The silent form removes without asking.
    answer = false;
    // The owner would still refuse at this point, so the cell's disappearance shows that it was
    // not asked.
    RowCell first{0, 1, 1, 0, nullptr};
    grid.RemoveRowCell(first);
    EXPECT_EQ(starts(0), (std::vector<int>{3, 4}));
}

TEST_F(RowGridTest, ClearRowRemovesOnlyWhatTheOwnerLetsGo) {
    for (int start : {1, 2, 3, 4}) {
        RowCell cell{6, start, 1, 0, nullptr};
        grid.InsertRowCell(cell);
    }
    grid.ClearRow(6); // no handler: nothing goes
    EXPECT_EQ(starts(6), (std::vector<int>{1, 2, 3, 4}));

    std::vector<int> offered;
    grid.OnClearRowCell = [&](TRowGrid*, RowCell& cell, bool& canClear) {
        offered.push_back(cell.Start);
        EXPECT_FALSE(canClear); // a direct clear starts from "keep"
        // The cells starting at 2 and 4 go. All four are still offered once and in order, so a
        // removal in the middle of the pass must not skip the next cell.
        canClear = cell.Start % 2 == 0;
    };
    grid.ClearRow(6);
    EXPECT_EQ(offered, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(starts(6), (std::vector<int>{1, 3}));

    grid.OnClearRowCell = [](TRowGrid*, RowCell&, bool& canClear) { canClear = true; };
    grid.ClearRow(6);
    EXPECT_TRUE(grid.Cells(6).empty());
}

TEST_F(RowGridTest, SetRowCountOffersTheCellsOfDroppedRowsInOrder) {
    int payloads[6] = {};
    // Rows 7 and 9 hold their cells out of start order on purpose: they have to be offered as
    // stored, not sorted.
    const RowCell cells[] = {{9, 5, 1, 0, &payloads[0]}, {7, 2, 1, 0, &payloads[1]},
                             {7, 1, 1, 0, &payloads[2]}, {9, 0, 1, 0, &payloads[3]},
                             {2, 0, 1, 0, &payloads[4]}, {8, 3, 1, 0, &payloads[5]}};
    for (RowCell cell : cells)
        grid.InsertRowCell(cell);
    std::vector<void*> offered;
    grid.OnClearRowCell = [&](TRowGrid*, RowCell& cell, bool& canClear) {
        // Here the answer starts as true, while a direct ClearRow starts it as false.
        EXPECT_TRUE(canClear);
        offered.push_back(cell.Object);
        // Refusing does not save the cell, because its row is dropped all the same. Row 8 is empty
        // when the count grows back to ten.
        canClear = cell.Object != &payloads[5]; // the owner keeps one
    };
    grid.SetRowCount(10); // same count: nothing is offered
    grid.SetRowCount(12);
    EXPECT_TRUE(offered.empty());
    grid.SetRowCount(7);
    // Rows go upwards and each row in storage order: payloads 1 and 2 from row 7, 5 from row 8,
    // then 0 and 3 from row 9. Payload 4 sits in row 2, which stays, and is not offered.
    EXPECT_EQ(offered, (std::vector<void*>{&payloads[1], &payloads[2], &payloads[5], &payloads[0],
                                           &payloads[3]}));
    EXPECT_EQ(grid.GetRowCount(), 7);
    EXPECT_EQ(grid.Cells(2).size(), 1u);
    EXPECT_FALSE(grid.NotifyNext());
    grid.SetRowCount(10);
    EXPECT_TRUE(grid.Cells(8).empty()); // new rows are empty
}

TEST_F(RowGridTest, MisuseRaisesTheDocumentedTextsAndChangesNothing) {
    RowCell stored{1, 1, 1, 0, nullptr};
    grid.InsertRowCell(stored);
    int events = 0;
    grid.OnInsertRowCell = [&](TRowGrid*, RowCell&, bool&) { ++events; };
    grid.OnRemoveRowCell = [&](TRowGrid*, RowCell&, bool&) { ++events; };
    grid.OnClearRowCell = [&](TRowGrid*, RowCell&, bool&) { ++events; };
    // With ten rows the last index is 9, so 10 is the first one past the end.
    RowCell outside{10, 0, 1, 0, nullptr};
    RowCell negative{-1, 0, 1, 0, nullptr};
    RowCell absent{1, 2, 1, 0, nullptr};
    struct Case {
        const char* text;
        std::function<void()> call;
    };
    // insertRowCell checks its arguments while building the cell, so a row of -1 gives the RowCell
    // text. A ready-made cell with row -1 skips that step and is stopped by the bounds check of
    // the insert or remove instead.
    const std::vector<Case> cases = {
        {"RowGrid::RowCell, invalid Row/Units argument",
         [&] { grid.insertRowCell(-1, 0, 1, 0, nullptr); }},
        {"RowGrid::RowCell, invalid Row/Units argument",
         [&] { grid.insertRowCell(0, 0, -1, 0, nullptr); }},
        {"RowGrid::InsertRowCell, row index out of bounds",
         [&] { grid.insertRowCell(10, 0, 1, 0, nullptr); }},
        {"RowGrid::InsertRowCell, row index out of bounds", [&] { grid.InsertRowCell(negative); }},
        {"RowGrid::RemoveRowCell, row index out of bounds", [&] { grid.removeRowCell(outside); }},
        {"RowGrid::RemoveRowCell, row index out of bounds", [&] { grid.RemoveRowCell(negative); }},
        {"RowGrid::RemoveRowCell, cell not present", [&] { grid.removeRowCell(absent); }},
        {"RowGrid::ClearRow, row index out of bounds", [&] { grid.ClearRow(10); }},
        {"RowGrid::ClearRow, row index out of bounds", [&] { grid.ClearRow(-1); }},
        {"RowGrid::SortRow, row index out of bounds", [&] { grid.SortRow(10); }},
        {"RowGrid::SortRow, row index out of bounds", [&] { grid.SortRow(-1); }},
    };
    for (const Case& c : cases) {
        expectThrowsText(c.call, c.text);
        // After each failure the notifying mark must be cleared and row 1 unchanged. As the cases
        // run one after another on the same grid, a leftover from one would disturb the next.
        EXPECT_FALSE(grid.NotifyNext()) << c.text;
        EXPECT_EQ(grid.Cells(1), (RowCells{stored})) << c.text;
    }
    EXPECT_EQ(events, 0);
    // A silent call after a failed notifying one is not taken for notifying.
    RowCell later{1, 5, 1, 0, nullptr};
    grid.InsertRowCell(later);
    grid.RemoveRowCell(later);
    EXPECT_EQ(events, 0);
}

TEST_F(RowGridTest, DestroyingTheControlFiresNoEvent) {
    int events = 0;
    {
        TRowGrid local;
        RowCell cell{0, 1, 1, 0, nullptr};
        // The cell is still stored when local is destroyed, so a destructor that cleared rows
        // through the usual path would raise the events counted here.
        local.InsertRowCell(cell);
        local.OnClearRowCell = [&](TRowGrid*, RowCell&, bool&) { ++events; };
        local.OnRemoveRowCell = [&](TRowGrid*, RowCell&, bool&) { ++events; };
    }
    EXPECT_EQ(events, 0);
}

// ---- painting ----

namespace {

// Magenta marks pixels the grid did not paint. An empty region makes QWidget::render draw the
// whole widget, while a given region limits the paint event to that area.
QImage render(TRowGrid& grid, const QRegion& region = QRegion()) {
    QImage image(grid.size(), QImage::Format_RGB32);
    image.fill(Qt::magenta);
    grid.render(&image, QPoint(), region);
    return image;
}

// Swaps x and y, a mirroring along the main diagonal and not a rotation: the pixel at (5, 2) goes
// to (2, 5).
QImage transposed(const QImage& image) {
    QImage result(image.height(), image.width(), image.format());
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            result.setPixel(y, x, image.pixel(x, y));
    return result;
}

// Number of runs of the colour along a pixel row.
int runsOf(const QImage& image, int y, QColor colour) {
    int runs = 0;
    bool inside = false;
    for (int x = 0; x < image.width(); ++x) {
        // A run is counted at its first matching pixel, so a tick counts as one whatever its
        // width. The match is exact; a blended shade would end the run.
        const bool match = image.pixelColor(x, y) == colour;
        if (match && !inside)
            ++runs;
        inside = match;
    }
    return runs;
}

// The pictures are kept after the run for a person to look at, in the configured folder or else
// below the system's temporary folder.
QString outputFolder() {
    const QString configured = qEnvironmentVariable("VELKORA_TEST_OUTPUT");
    const QString folder =
        configured.isEmpty() ? QDir::tempPath() + "/velkora-test-output" : configured;
    QDir().mkpath(folder);
    return folder;
}

} // namespace

TEST_F(RowGridTest, RowLinesCarryATickAtEveryInnerUnitBoundary) {
    grid.SetTickColor(Qt::red);
    // The outer edges carry no tick, so the count is one less than the units: 35 for 36, and none
    // for a single unit.
    const std::pair<int, int> cases[] = {{36, 35}, {1, 0}, {5, 4}};
    for (const auto& [units, ticks] : cases) {
        grid.SetUnits(units);
        const QImage image = render(grid);
        // Between the middle line and the tick ends of row line 3.
        const int y = grid.FrameWidth() + 3 * 30 + 3;
        EXPECT_EQ(runsOf(image, y, Qt::red), ticks) << units;
        // The middle line runs along the whole row line.
        const int middle = grid.FrameWidth() + 3 * 30 + 5;
        EXPECT_EQ(runsOf(image, middle, Qt::red), 1) << units;
        // Outside the tick ends only the row line colour remains.
        EXPECT_EQ(runsOf(image, grid.FrameWidth() + 3 * 30 + 1, Qt::red), 0) << units;
    }
}

TEST_F(RowGridTest, CellsGetAFrameAndTheCellColour) {
    grid.SetCellColor(Qt::green);
    grid.SetCellFrameWidth(2);
    RowCell cell{1, 4, 3, 0, nullptr};
    grid.InsertRowCell(cell);
    QRect drawnInto;
    grid.OnDrawRowCell = [&](TRowGrid*, RowCell, QRect rect) { drawnInto = rect; };
    const QImage image = render(grid);
    const QRect full = cellRect(grid.Metrics(), cell); // (62, 42) 45 x 20
    // The owner gets the area inside the frame: 2 pixels less on each side leave (64, 44) with 41
    // x 16.
    EXPECT_EQ(drawnInto, full.adjusted(2, 2, -2, -2));
    EXPECT_EQ(image.pixelColor(full.left(), full.top()), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(full.left() + 1, full.center().y()), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(full.left() + 2, full.top() + 2), QColor(Qt::green));
    // QRect::right() is the last pixel inside, 106 here. The frame thus takes 105 and 106, the
    // colour ends at 104, and 107 is already outside the cell.
    EXPECT_EQ(image.pixelColor(full.right() - 2, full.bottom() - 2), QColor(Qt::green));
    EXPECT_EQ(image.pixelColor(full.right() - 1, full.bottom()), QColor(Qt::black));
    EXPECT_NE(image.pixelColor(full.right() + 1, full.center().y()), QColor(Qt::black));
}

TEST_F(RowGridTest, ZeroLengthCellShowsItsFrameAndCellsBeyondTheRowAreSkipped) {
    grid.SetCellColor(Qt::green);
    RowCell zero{2, 6, 0, 0, nullptr};
    // Start 40 lies past the 36 units of a row, so the cell stays stored but is neither painted
    // nor offered to the owner.
    RowCell beyond{2, 40, 2, 0, nullptr};
    grid.InsertRowCell(zero);
    grid.InsertRowCell(beyond);
    std::vector<int> drawn;
    grid.OnDrawRowCell = [&](TRowGrid*, RowCell cell, QRect) { drawn.push_back(cell.Start); };
    const QImage image = render(grid);
    EXPECT_EQ(drawn, (std::vector<int>{6}));
    const QRect place = cellRect(grid.Metrics(), zero);
    // The cell begins at x 92 and has no width; its frame still shows as a single black column
    // there, with nothing at 93.
    EXPECT_EQ(image.pixelColor(place.left(), place.top() + 5), QColor(Qt::black));
    EXPECT_NE(image.pixelColor(place.left() + 1, place.top() + 5), QColor(Qt::black));
}

TEST_F(RowGridTest, WithoutDefaultDrawingOnlyTheFrameIsPainted) {
    grid.SetDefaultDrawing(false);
    grid.SetColor(Qt::white);
    RowCell cell{0, 2, 2, 0, nullptr};
    grid.InsertRowCell(cell);
    std::vector<QRect> cellRects;
    std::vector<std::pair<int, QRect>> lineRects;
    int paints = 0;
    grid.OnPaint = [&](TRowGrid*) { ++paints; };
    grid.OnDrawRowCell = [&](TRowGrid* sender, RowCell, QRect rect) {
        // The canvas exists just while painting: handlers may draw on it, and it is null again
        // once the rendering is over.
        EXPECT_NE(sender->Canvas(), nullptr);
        cellRects.push_back(rect);
    };
    grid.OnDrawRowLine = [&](TRowGrid*, int row, QRect rect) { lineRects.emplace_back(row, rect); };
    const QImage image = render(grid);
    EXPECT_EQ(paints, 1);
    EXPECT_EQ(cellRects, (std::vector<QRect>{cellRect(grid.Metrics(), cell)})); // not shrunk
    // Ten rows have eleven lines, one above each row and one closing the last.
    ASSERT_EQ(lineRects.size(), 11u);
    for (int r = 0; r <= 10; ++r)
        EXPECT_EQ(lineRects[static_cast<std::size_t>(r)],
                  std::make_pair(r, rowLineRect(grid.Metrics(), r)));
    EXPECT_EQ(grid.Canvas(), nullptr);
    // Frame black, everything inside it the background.
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            // The handlers draw nothing, so any pixel inside the 2 pixel frame that is not white
            // was painted by the grid despite DefaultDrawing being off.
            const bool frame = x < 2 || y < 2 || x >= image.width() - 2 || y >= image.height() - 2;
            ASSERT_EQ(image.pixelColor(x, y), frame ? QColor(Qt::black) : QColor(Qt::white))
                << x << "," << y;
        }
}

TEST_F(RowGridTest, WithoutRowsOnlyTheFirstRowLineAndTheFrameArePainted) {
    grid.SetRowCount(0);
    grid.SetColor(Qt::white);
    std::vector<int> lines;
    grid.OnDrawRowLine = [&](TRowGrid*, int row, QRect) { lines.push_back(row); };
    const QImage image = render(grid);
    EXPECT_EQ(lines, (std::vector<int>{0}));
    // x 20 lies between the unit boundaries at 17 and 32 and y 3 above the middle line, so the
    // plain line colour is expected. The line ends at y 11, which makes y 12 background.
    EXPECT_EQ(image.pixelColor(20, 3), grid.RowLineColor());
    EXPECT_EQ(image.pixelColor(20, 12), QColor(Qt::white));
    EXPECT_EQ(image.pixelColor(0, 100), QColor(Qt::black));
}

TEST_F(RowGridTest, PaintsOnlyTheExposedRows) {
    for (int row = 0; row < 10; ++row) {
        RowCell cell{row, row, 2, 0, nullptr};
        grid.InsertRowCell(cell);
    }
    std::vector<int> cells;
    std::vector<int> lines;
    grid.OnDrawRowCell = [&](TRowGrid*, RowCell cell, QRect) { cells.push_back(cell.Row); };
    grid.OnDrawRowLine = [&](TRowGrid*, int row, QRect) { lines.push_back(row); };
    render(grid, QRegion(cellRect(grid.Metrics(), RowCell{4, 0, 36, 0, nullptr})));
    EXPECT_EQ(cells, (std::vector<int>{4}));
    EXPECT_EQ(lines, (std::vector<int>{4}));
    // Within a row only the cells that reach into the exposed area.
    cells.clear();
    // Units 0 and 1 are exposed, x 2 to 31. The cell of row 4 starts at unit 4, x 62, and must not
    // be offered.
    render(grid, QRegion(cellRect(grid.Metrics(), RowCell{4, 0, 2, 0, nullptr})));
    EXPECT_TRUE(cells.empty());
}

TEST_F(RowGridTest, VerticalRowsPaintTheTransposedPicture) {
    grid.SetCellColor(Qt::darkCyan);
    const RowCell cells[] = {{0, 0, 4, 0, nullptr}, {3, 10, 6, 0, nullptr}, {9, 30, 6, 1, nullptr}};
    for (RowCell cell : cells)
        grid.InsertRowCell(cell);
    const QImage horizontal = render(grid);
    grid.SetVerticalRows(true);
    // Turning the rows does not resize the control, so the test swaps width and height itself.
    // Without this the two pictures would differ in size and could not match.
    grid.resize(grid.size().transposed());
    const QImage vertical = render(grid);
    EXPECT_EQ(vertical, transposed(horizontal));
    grid.SetVerticalRows(false);
    grid.resize(grid.size().transposed());
    EXPECT_EQ(render(grid), horizontal); // switching twice restores the picture
}

TEST_F(RowGridTest, FocusOutlineDrawnTwiceLeavesThePictureUnchanged) {
    RowCell cell{1, 4, 3, 0, nullptr};
    grid.InsertRowCell(cell);
    const QImage before = render(grid);
    // Outlines are painted while a gesture runs; start one by a range press.
    grid.MouseDown(Qt::LeftButton, Qt::NoModifier, 302, 82);
    // The press was at the start of unit 20 in row 2, which is empty, so it begins a range and not
    // a move. Moving on to x 392, six units of 15 further, gives the outline its width of 90.
    grid.MouseMove(Qt::NoModifier, 392, 82);
    ASSERT_EQ(grid.DragState(), dsRange);
    ASSERT_TRUE(grid.FocusRectDrawn());
    const QRect outline = grid.FocusRect();
    EXPECT_EQ(outline, QRect(302, 72, 90, 20));
    const QImage during = render(grid);
    // A dotted line along the outline's edges, nothing else changed.
    int changed = 0;
    for (int y = 0; y < before.height(); ++y)
        for (int x = 0; x < before.width(); ++x) {
            if (during.pixel(x, y) == before.pixel(x, y))
                continue;
            ++changed;
            // right() and bottom() are the last pixels inside the outline, so a line drawn one
            // pixel outside would be reported.
            const bool onEdge =
                outline.contains(x, y) && (x == outline.left() || x == outline.right() ||
                                           y == outline.top() || y == outline.bottom());
            EXPECT_TRUE(onEdge) << x << "," << y;
        }
    // The outline has 216 edge pixels and a dotted line changes part of them. The low limit just
    // rules out an outline that was not drawn at all.
    EXPECT_GT(changed, 20);
    // Drawing the same outline again takes it away, and a third time brings it back.
    // FocusRectDrawn follows this state, so calls have to come in pairs to leave the picture as it
    // was.
    grid.drawFocusRect(outline);
    EXPECT_FALSE(grid.FocusRectDrawn());
    EXPECT_EQ(render(grid), before);
    grid.drawFocusRect(outline);
    EXPECT_EQ(render(grid), during);
}

TEST_F(RowGridTest, ScreenshotWithThePlannerSettings) {
    // The planner's form: DefaultDrawing off, its own drawing in the events.
    grid.SetUnits(36);
    grid.SetRowCount(10);
    grid.SetRowHeight(20);
    grid.SetRowLineWidth(8);
    grid.SetUnitWidth(15);
    grid.SetFrameWidth(1);
    grid.SetCellBorderWidth(5);
    grid.SetDefaultDrawing(false);
    grid.SetAltKeyInserts(true);
    grid.SetColor(QColor(0xFE, 0xFA, 0xCF));
    grid.SetCursor(crArrow);
    // The metrics are read after all the settings above, because the widget size and the check of
    // the block's position depend on them.
    const RowGridMetrics m = grid.Metrics();
    grid.resize(m.naturalClientWidth() + 2, m.naturalClientHeight() + 2);

    // Plays the part of the owner's record: the grid knows the cell, while colour and text are
    // reached through the cell's Object pointer.
    struct Entry {
        RowCell cell;
        QColor colour;
        QString text;
    };
    std::vector<Entry> entries = {
        {{0, 2, 4, 0, nullptr}, QColor(0x3A, 0x6E, 0xA5), "Block"},
        {{1, 8, 6, 0, nullptr}, QColor(0x8F, 0x95, 0xB0), "Miller, check-up"},
        {{3, 0, 3, 0, nullptr}, QColor(0xF0, 0x3D, 0x3D), "changed"},
        {{3, 20, 10, 1, nullptr}, QColor(0x00, 0xFF, 0xFF), "selected range"},
        {{6, 30, 8, 0, nullptr}, QColor(0x60, 0xC0, 0x60), "runs past the end"},
        {{9, 12, 1, 0, nullptr}, QColor(0x8F, 0x95, 0xB0), ""},
    };
    // Object points into the vector, so entries must not grow or be copied from here on. It is set
    // before the insertion so that the cell stored in the grid carries it too.
    for (Entry& entry : entries) {
        entry.cell.Object = &entry;
        grid.InsertRowCell(entry.cell);
    }
    grid.OnDrawRowLine = [](TRowGrid* sender, int, QRect rect) {
        QPainter& canvas = *sender->Canvas();
        canvas.fillRect(rect, sender->RowLineColor());
        canvas.setPen(Qt::black);
        // With a line width of 8 the ticks stay 2 pixels away from both edges of the row line.
        const int inset = sender->RowLineWidth() / 4;
        for (int u = 1; u < sender->Units(); ++u) {
            const int x = sender->FrameWidth() + u * sender->UnitWidth();
            canvas.drawLine(x, rect.top() + inset, x, rect.bottom() - inset);
        }
    };
    grid.OnDrawRowCell = [](TRowGrid* sender, RowCell cell, QRect rect) {
        QPainter& canvas = *sender->Canvas();
        const auto* entry = static_cast<const Entry*>(cell.Object);
        // The whole cell is filled black and then all but one pixel on each side is painted over,
        // which leaves the border. The grid adds no frame of its own here because DefaultDrawing
        // is off.
        canvas.fillRect(rect, Qt::black);
        const QRect inner = rect.adjusted(1, 1, -1, -1);
        canvas.fillRect(inner, entry->colour);
        canvas.setPen(Qt::black);
        QFont font = canvas.font();
        font.setPixelSize(10);
        canvas.setFont(font);
        canvas.drawText(inner.adjusted(2, 0, 0, 0), Qt::AlignVCenter | Qt::TextSingleLine,
                        entry->text);
    };
    grid.OnDrawFocusRect = [](TRowGrid* sender, QRect rect) {
        sender->Canvas()->setPen(QPen(Qt::black, 0));
        // A one-pixel pen makes drawRect cover one pixel more than the rectangle's width and
        // height, so both are reduced by one to stay inside.
        sender->Canvas()->drawRect(rect.adjusted(0, 0, -1, -1));
    };

    // A range being marked in row 5, so the outline shows as well.
    const int rowFive = 1 + 8 + 5 * 28 + 10;
    // rowFive is 1 + 8 + 140 + 10 = 159, the middle of row 5, since rows repeat every 28 pixels
    // here. The range runs from the edge of unit 4 into unit 11, across a row without cells.
    grid.MouseDown(Qt::LeftButton, Qt::NoModifier, 1 + 4 * 15, rowFive);
    grid.MouseMove(Qt::NoModifier, 1 + 11 * 15 + 3, rowFive);
    ASSERT_EQ(grid.DragState(), dsRange);

    const QImage planner = render(grid);
    const QString folder = outputFolder();
    ASSERT_TRUE(planner.save(folder + "/rowgrid_planner.png"));

    // The control's own drawing, both ways round.
    TRowGrid plain;
    for (const Entry& entry : entries) {
        // The copy keeps its Object pointer, but plain has no drawing handler, so nothing in this
        // test reads it there.
        RowCell cell = entry.cell;
        plain.InsertRowCell(cell);
    }
    // With a cell being carried, so that the dotted outline shows.
    plain.ScrollLockState = [] { return false; };
    // The press is in unit 9 of row 1, within the cell that covers units 8 to 13, so the gesture
    // carries that cell. The move then takes it to unit 12 of row 4.
    plain.MouseDown(Qt::LeftButton, Qt::NoModifier, 2 + 9 * 15, 2 + 10 + 30 + 10);
    plain.MouseMove(Qt::NoModifier, 2 + 12 * 15, 2 + 10 + 4 * 30 + 10);
    ASSERT_EQ(plain.DragState(), dsMove);
    ASSERT_TRUE(render(plain).save(folder + "/rowgrid_default.png"));
    // The rows are turned in the middle of the gesture, so this picture shows the carried cell's
    // outline in the vertical layout.
    plain.SetVerticalRows(true);
    plain.resize(plain.size().transposed());
    ASSERT_TRUE(render(plain).save(folder + "/rowgrid_vertical_dragging.png"));
    plain.SetVerticalRows(false);
    plain.resize(plain.size().transposed());
    // The gesture is dropped in the original orientation before the rows are turned again, which
    // leaves the last picture without an outline.
    plain.doClearDragState();
    plain.SetVerticalRows(true);
    plain.resize(plain.size().transposed());
    ASSERT_TRUE(render(plain).save(folder + "/rowgrid_vertical.png"));

    // Spot checks of what a person should see.
    EXPECT_EQ(planner.pixelColor(0, 0), QColor(Qt::black));
    const QRect block = cellRect(m, entries[0].cell);
    // The caption starts at the left and is centred in height, so a point near the lower right
    // corner shows the plain fill colour, inside the one-pixel border.
    EXPECT_EQ(planner.pixelColor(block.right() - 3, block.bottom() - 2), entries[0].colour);
    EXPECT_EQ(planner.pixelColor(block.left(), block.top()), QColor(Qt::black));
    // Releases the button so that the range gesture begun above ends before the test does.
    grid.MouseUp(Qt::LeftButton, Qt::NoModifier, 1 + 11 * 15 + 3, rowFive);
}
