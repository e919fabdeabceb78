// Mouse gestures of the planner grid with real mouse events on a real widget
// under the offscreen platform, in both orientations.

#include "controls/rowgrid.h"
#include "platform/exceptions.h"
#include "support/widgetsenvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QWindow>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Like the program's application, this one takes an exception that escapes
// an event handler at the end of the event's delivery; it keeps the text.
class CatchingApplication : public QApplication {
public:
    using QApplication::QApplication;

    // Catches only Exception, so anything of another type still leaves this function.
    // QApplication::sendEvent() comes through here, so the sender carries on after a throwing
    // handler as if the event had gone unhandled.
    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (const Exception& e) {
            // The text is copied because the exception object ends with this handler. The list is
            // kept for the life of the application, which the tests share, so a test that reads it
            // has to clear it first.
            caught.push_back(e.message());
            return false;
        }
    }

    std::vector<std::string> caught;
};

// Qt's event delivery is built without exception support: an exception that
// passes through it skips Qt's own clean-up there and leaves a few bytes of
// Qt's bookkeeping behind, as it does in the program. While this is alive,
// what is allocated is not counted as leaked.
class QtBookkeepingNotCounted {
public:
    QtBookkeepingNotCounted() {
#if defined(__SANITIZE_ADDRESS__)
        // From this call up to __lsan_enable(), LeakSanitizer treats new allocations as not
        // leaked. Without the address sanitizer the calls are left out and the guard does nothing.
        __lsan_disable();
#endif
    }
    ~QtBookkeepingNotCounted() {
#if defined(__SANITIZE_ADDRESS__)
        __lsan_enable();
#endif
    }
    // A copied guard would call __lsan_enable() a second time from its own destructor, while the
    // calls have to come in matching pairs.
    QtBookkeepingNotCounted(const QtBookkeepingNotCounted&) = delete;
    QtBookkeepingNotCounted& operator=(const QtBookkeepingNotCounted&) = delete;
};

// One application for the whole program, gone before the program ends.

[[maybe_unused]] ::testing::Environment* const widgets =
    ::testing::AddGlobalTestEnvironment(new ApplicationEnvironment<CatchingApplication>);

// Gives row, start and units, as in "1,4,4" for four units from unit 4 in row 1. Object is not
// part of the text, so tests that care whose payload a cell carries compare it separately.
std::string describe(const RowCell& c) {
    return std::to_string(c.Row) + "," + std::to_string(c.Start) + "," + std::to_string(c.Units);
}

// The grid's owner as the planner would be: it answers every event and
// writes down what it was asked.
struct Owner {
    // Entries of all the event kinds share this one list, so comparing it with an expected list
    // checks the order of the requests as well as their number.
    std::vector<std::string> log;
    // The answers are read at the time of the event, so a test can refuse a drop first and then
    // allow it in the middle of the same gesture.
    bool allowInsert = true;
    bool allowRemove = true;
    bool allowDrag = true;
    // What a beginning copy does with the payload.
    std::function<void(RowCell&)> copyPayload;
    // Holds the cells the grid asked to insert, including those that were refused. An empty list
    // therefore means that the owner was not even asked, and back() can be a refused cell.
    std::vector<RowCell> inserted;
    std::vector<RowCell> cleared;
    std::vector<RowCell> doubleClicked;

    // The handlers capture this, so the owner must stay at its address for as long as the grid can
    // raise events. A test may replace single handlers afterwards, which then no longer write to
    // the log.
    void attach(TRowGrid& grid) {
        grid.OnInsertRowCell = [this](TRowGrid*, RowCell& cell, bool& can) {
            log.push_back("insert " + describe(cell));
            inserted.push_back(cell);
            can = allowInsert;
        };
        grid.OnRemoveRowCell = [this](TRowGrid*, RowCell& cell, bool& can) {
            log.push_back("remove " + describe(cell));
            can = allowRemove;
        };
        // Giving a cell back to the owner is always agreed to; there is no switch for it. The
        // stored copy lets a test see which payload was handed back.
        grid.OnClearRowCell = [this](TRowGrid*, RowCell& cell, bool& can) {
            log.push_back("clear " + describe(cell));
            cleared.push_back(cell);
            can = true;
        };
        grid.OnDragRowCell = [this](TRowGrid*, RowCell& cell, TCellState, bool isCopy, bool& can) {
            // The entry is written before copyPayload runs, so the request is on record even when
            // the grid raises an exception because of what the handler left in the cell.
            log.push_back(std::string(isCopy ? "copy " : "drag ") + describe(cell));
            if (isCopy && copyPayload)
                copyPayload(cell);
            // The answer is given after the payload was handled. With no copyPayload set, a copy
            // leaves Object as it came, which the grid does not accept.
            can = allowDrag;
        };
        grid.OnDblClickRowCell = [this](TRowGrid*, RowCell cell) { doubleClicked.push_back(cell); };
    }
};

class RowGridMouseTest : public ::testing::TestWithParam<bool> {
protected:
    void SetUp() override {
        // The lambda reads the member when the grid asks, so a test can switch the lock on after
        // SetUp() has run.
        grid.ScrollLockState = [this] { return scrollLock; };
        // The rows are turned before the size is swapped and the widget is shown, so by the time a
        // test sends its first event the layout is final. With the size transposed, the direction
        // of the units has the same length in both orientations.
        grid.SetVerticalRows(vertical());
        if (vertical())
            grid.resize(grid.size().transposed());
        owner.attach(grid);
        grid.show();
    }

    bool vertical() const { return GetParam(); }

    // Pixel positions along the units and across the rows.
    int unitAt(int unit, int offset = 0) const {
        // With a unit offset of 0 the result is the leading boundary of the unit. A negative
        // offset reaches back into the unit before it, which is how the trailing border of a cell
        // is hit.
        return grid.FrameWidth() + unit * grid.UnitWidth() + offset;
    }
    int rowAt(int row) const {
        // A line lies before the first row and then between the rows, and half the height leads to
        // the middle of the row. With a frame of 1, lines of 2 and rows of 20, row 2 gives 1 + 2 +
        // 2 * 22 + 10 = 57.
        return grid.FrameWidth() + grid.RowLineWidth() +
               row * (grid.RowLineWidth() + grid.RowHeight()) + grid.RowHeight() / 2;
    }
    // The one place where the axes are exchanged. It serves distances as well as positions, so a
    // travel of (4, 0) means four pixels along the units in either orientation.
    QPoint at(int alongUnits, int alongRows) const {
        return vertical() ? QPoint(alongRows, alongUnits) : QPoint(alongUnits, alongRows);
    }
    // The default offset keeps the point clear of the unit's boundary. On the first unit of a cell
    // a smaller one, such as 2, takes hold of the border and resizes the cell instead of moving
    // it.
    QPoint cellPoint(int row, int unit, int offset = 7) const {
        return at(unitAt(unit, offset), rowAt(row));
    }

    // For Qt, button is the one that caused the event and buttons are those down after it: a press
    // has it in both, a move has no causing button, and a release no longer counts it in buttons.
    void send(QEvent::Type type, QPoint pos, Qt::MouseButton button, Qt::MouseButtons buttons,
              Qt::KeyboardModifiers modifiers) {
        QMouseEvent event(type, QPointF(pos), QPointF(grid.mapToGlobal(pos)), button, buttons,
                          modifiers);
        // sendEvent() delivers at once and returns after the handlers have run, so a test can look
        // at the grid in its next statement without running an event loop.
        QApplication::sendEvent(&grid, &event);
    }
    void press(QPoint pos, Qt::MouseButton button = Qt::LeftButton,
               Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        send(QEvent::MouseButtonPress, pos, button, button, modifiers);
        // Later moves report this button as down until release() is called. A move without an
        // earlier press is therefore plain hovering.
        held = button;
    }
    void move(QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        send(QEvent::MouseMove, pos, Qt::NoButton, held, modifiers);
    }
    void release(QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        // The button is taken out of held before the event is sent, because the release has to
        // name it as the cause, and moves that follow must no longer report it.
        const Qt::MouseButton button = held;
        held = Qt::NoButton;
        send(QEvent::MouseButtonRelease, pos, button, Qt::NoButton, modifiers);
    }
    // There is no move between press and release. To drop a carried cell somewhere else, the tests
    // first move there, as a real pointer would.
    void click(QPoint pos, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        press(pos, Qt::LeftButton, modifiers);
        release(pos, modifiers);
    }
    // The whole way is covered by one move event. Modifiers can differ between the ends: the move
    // already has those of the release, so atPress applies to the press alone.
    void drag(QPoint from, QPoint to, Qt::MouseButton button = Qt::LeftButton,
              Qt::KeyboardModifiers atPress = Qt::NoModifier,
              Qt::KeyboardModifiers atRelease = Qt::NoModifier) {
        press(from, button, atPress);
        move(to, atRelease);
        release(to, atRelease);
    }

    // Puts the cell straight into the grid without asking the owner. Tests rely on this when they
    // empty the log, put a cell and then expect the log to hold nothing but the gesture's own
    // requests.
    void put(RowCell cell) { grid.InsertRowCell(cell); }
    // Returns a copy, which stays valid when the grid changes. An empty result must not be read
    // through, so tests assert that there is a cell before they look at its Object, unless its
    // presence is already settled.
    std::optional<RowCell> cellAt(int row, int start) const {
        for (const RowCell& cell : grid.Cells(row))
            if (cell.Start == start)
                return cell;
        return std::nullopt;
    }
    // Describes the cells in the order the grid keeps them, so comparing the result checks the
    // whole row: a cell too many fails as well as a missing one.
    std::vector<std::string> starts(int row) const {
        std::vector<std::string> result;
        for (const RowCell& cell : grid.Cells(row))
            result.push_back(describe(cell));
        return result;
    }

    TRowGrid grid;
    Owner owner;
    bool scrollLock = false;
    Qt::MouseButton held = Qt::NoButton;
};

// The result becomes part of the test's name, so it may contain only letters, digits and
// underscores, and must differ between the two parameter values.
std::string orientationName(const ::testing::TestParamInfo<bool>& info) {
    return info.param ? "Vertical" : "Horizontal";
}

// The payloads serve by their addresses alone: a cell is recognised by which of them its Object
// points to, and the numbers are not read.
int payloadA = 0;
int payloadB = 0;

} // namespace

// Bool() yields false and true, so each test of the fixture runs once with horizontal and once
// with vertical rows.
INSTANTIATE_TEST_SUITE_P(BothOrientations, RowGridMouseTest, ::testing::Bool(), orientationName);

TEST_P(RowGridMouseTest, FourPixelsOfTravelStartAGesture) {
    struct Case {
        int alongUnits;
        int alongRows;
        bool starts;
    };
    // Each axis is measured by itself. Travel of (3, 3) is about 4.2 pixels in a straight line and
    // still starts nothing, while (3, 4) starts because one axis reaches four.
    const Case cases[] = {{3, 0, false},   {0, 3, false}, {3, 3, false},
                          {-3, -3, false}, {4, 0, true},  {0, 4, true},
                          {-4, 0, true},   {0, -4, true}, {3, 4, true}};
    for (const Case& c : cases) {
        // Going down to no rows and back to ten drops the cells of the previous case, so the same
        // place can be filled again.
        grid.SetRowCount(0);
        grid.SetRowCount(10);
        owner.log.clear();
        put({1, 4, 4, 0, &payloadA});
        const QPoint from = cellPoint(1, 5);
        const QPoint to = from + at(c.alongUnits, c.alongRows);
        press(from);
        move(to);
        // The state is read between move and release, since after the release it is idle in both
        // kinds of case.
        EXPECT_EQ(grid.DragState(), c.starts ? dsMove : dsIdle)
            << c.alongUnits << "," << c.alongRows;
        release(to);
        // A short travel puts the cell back where it was, through the owner.
        const std::vector<std::string> expected =
            c.starts ? std::vector<std::string>{"drag 1,4,4", "remove 1,4,4", "insert 1,4,4"}
                     : std::vector<std::string>{};
        EXPECT_EQ(owner.log, expected) << c.alongUnits << "," << c.alongRows;
        EXPECT_EQ(starts(1), (std::vector<std::string>{"1,4,4"}));
        EXPECT_EQ(grid.DragState(), dsIdle);
    }
}

TEST_P(RowGridMouseTest, MoveAcrossUnitsAndRows) {
    put({1, 4, 4, 0, &payloadA});
    // The cell is held one unit behind its start, and this distance is kept: the pointer at unit 9
    // puts the start at 8. The row changes by the same five rows as the pointer.
    drag(cellPoint(1, 5), cellPoint(6, 9));
    EXPECT_EQ(owner.log, (std::vector<std::string>{"drag 1,4,4", "remove 1,4,4", "insert 6,8,4"}));
    EXPECT_TRUE(grid.Cells(1).empty());
    ASSERT_TRUE(cellAt(6, 8));
    // The owner's pointer has to survive the removal and the new insertion, as the cell is taken
    // out of one row and put into another.
    EXPECT_EQ(cellAt(6, 8)->Object, &payloadA);
    EXPECT_EQ(grid.DragState(), dsIdle);
    EXPECT_FALSE(grid.FocusRectDrawn());
    EXPECT_EQ(grid.GetCursor(), grid.RestingCursor());
}

TEST_P(RowGridMouseTest, MoveRefusedByTheOwnerStaysCarried) {
    put({1, 4, 4, 0, &payloadA});
    owner.allowInsert = false;
    drag(cellPoint(1, 5), cellPoint(1, 16));
    EXPECT_EQ(grid.DragState(), dsMove);
    // The cell left its row when the drag began, and the refusal does not put it back. It exists
    // only as the carried cell until a later drop is accepted.
    EXPECT_TRUE(grid.Cells(1).empty());
    EXPECT_EQ(grid.GetCursor(), crHandPoint);
    EXPECT_TRUE(grid.FocusRectDrawn());
    // The outline keeps following the pointer without a button.
    move(cellPoint(3, 21));
    // The expected outline is computed from the grid's current metrics, so the comparison holds in
    // both orientations. The pointer at 21, held one unit in, gives a start of 20.
    EXPECT_EQ(grid.FocusRect(), cellRect(grid.Metrics(), RowCell{3, 20, 4, 0, nullptr}));
    owner.allowInsert = true;
    click(cellPoint(3, 21));
    EXPECT_EQ(owner.inserted.back(), (RowCell{3, 20, 4, 0, &payloadA}));
    EXPECT_TRUE(cellAt(3, 20));
    EXPECT_EQ(grid.DragState(), dsIdle);
    EXPECT_EQ(grid.GetCursor(), grid.RestingCursor());
}

TEST_P(RowGridMouseTest, OverlappingDropNeedsTheCheckOff) {
    struct Case {
        Qt::KeyboardModifiers atPress;
        bool checkPosition;
        bool dropped;
    };
    const Case cases[] = {{Qt::NoModifier, true, false},
                          {Qt::AltModifier, true, true},
                          {Qt::MetaModifier, true, true},
                          {Qt::NoModifier, false, true}};
    for (const Case& c : cases) {
        grid.SetRowCount(0);
        grid.SetRowCount(10);
        // A case whose drop was not made leaves the cell carried. Without this the next press
        // would act on that cell instead of starting a new drag.
        grid.doClearDragState();
        owner.inserted.clear();
        grid.SetCheckPosition(c.checkPosition);
        put({0, 2, 3, 0, &payloadA});
        put({0, 10, 3, 0, &payloadB});
        // Dragged 7 units on, the cell would cover 9..11 over the one at 10.
        drag(cellPoint(0, 3), cellPoint(0, 10), Qt::LeftButton, c.atPress);
        // An overlapping drop is turned down by the grid itself, before the owner is asked. That
        // is why the list of insert requests, and not just the grid's content, has to be empty.
        EXPECT_EQ(!owner.inserted.empty(), c.dropped) << int(c.atPress);
        EXPECT_EQ(grid.DragState(), c.dropped ? dsIdle : dsMove);
        EXPECT_EQ(cellAt(0, 9).has_value(), c.dropped);
    }
}

TEST_P(RowGridMouseTest, AltPressOnACellMarksARangeWhenAltInserts) {
    grid.SetAltKeyInserts(true);
    put({0, 10, 3, 0, &payloadB});
    for (Qt::KeyboardModifier alt : {Qt::AltModifier, Qt::MetaModifier}) {
        owner.inserted.clear();
        // The press lies on a cell that covers units 10 to 12, yet with Alt or Meta it starts a
        // range there. From 11 to 14 makes three units, and the overlap with the cell does not
        // hold it back.
        drag(at(unitAt(11), rowAt(0)), at(unitAt(14), rowAt(0)), Qt::LeftButton, alt);
        ASSERT_EQ(owner.inserted.size(), 1u);
        EXPECT_EQ(owner.inserted[0], (RowCell{0, 11, 3, 0, nullptr}));
        EXPECT_EQ(grid.DragState(), dsIdle);
    }
}

TEST_P(RowGridMouseTest, RangeGestures) {
    struct Case {
        int from;
        int to;
        std::optional<std::pair<int, int>> inserted; // start, units
    };
    // The direction of the drag does not matter: the smaller end becomes the start. A range that
    // comes back to where it began has no units and is dropped without a request to the owner.
    const Case cases[] = {{10, 6, std::pair{6, 4}},
                          {6, 10, std::pair{6, 4}},
                          {10, 10, std::nullopt},
                          {3, 0, std::pair{0, 3}}};
    for (const Case& c : cases) {
        owner.inserted.clear();
        const QPoint from = at(unitAt(c.from), rowAt(2));
        // Two pixels past the boundary still count as that boundary, so the expected ends are the
        // unit numbers themselves.
        const QPoint to = at(unitAt(c.to, 2), rowAt(2));
        press(from);
        // The press on empty time already changes the cursor, before any travel. The gesture
        // itself begins with the move that follows.
        EXPECT_EQ(grid.GetCursor(), vertical() ? crArrowVert : crArrowHoriz);
        // Going three units away first makes sure that the range has started, even in the case
        // that ends where it began. It also shows that the range can shrink and change sides.
        move(at(unitAt(c.from + 3), rowAt(2))); // away first, then to the end
        EXPECT_EQ(grid.DragState(), dsRange);
        move(to);
        release(to);
        if (c.inserted) {
            ASSERT_EQ(owner.inserted.size(), 1u) << c.from << "->" << c.to;
            EXPECT_EQ(owner.inserted[0],
                      (RowCell{2, c.inserted->first, c.inserted->second, 0, nullptr}));
            EXPECT_TRUE(cellAt(2, c.inserted->first));
        } else {
            EXPECT_TRUE(owner.inserted.empty()) << c.from << "->" << c.to;
        }
        EXPECT_EQ(grid.DragState(), dsIdle);
        EXPECT_FALSE(grid.FocusRectDrawn());
        EXPECT_EQ(grid.GetCursor(), grid.RestingCursor());
        grid.SetRowCount(0);
        grid.SetRowCount(10);
    }
}

TEST_P(RowGridMouseTest, RefusedRangeStaysUnderWayAndStopsAtNeighbours) {
    put({2, 3, 2, 0, &payloadA});
    owner.allowInsert = false;
    drag(at(unitAt(10), rowAt(2)), at(unitAt(0), rowAt(2)));
    // The cell at 3 covers units 3 and 4, so the range from 10 down to 0 can reach no further than
    // 5, which leaves five units. This is the refused request, recorded all the same.
    EXPECT_EQ(owner.inserted.back(), (RowCell{2, 5, 5, 0, nullptr})); // stopped at the cell
    EXPECT_EQ(grid.DragState(), dsRange);
    owner.allowInsert = true;
    move(at(unitAt(14), rowAt(2)));
    click(at(unitAt(14), rowAt(2)));
    // The fixed end is still the one from the first press. Moving to 14 turns the range around
    // unit 10 and gives four units from there.
    EXPECT_EQ(owner.inserted.back(), (RowCell{2, 10, 4, 0, nullptr}));
    EXPECT_EQ(grid.DragState(), dsIdle);
}

TEST_P(RowGridMouseTest, CopyNeedsANewPayload) {
    int copy = 0;
    struct Case {
        const char* name;
        std::function<void(RowCell&)> payload;
        bool raises;
        void* stored;
    };
    // The grid compares Object before and after the event. Leaving the pointer alone is an error,
    // since two cells would share one payload, while a null pointer is accepted as a copy without
    // any.
    const std::vector<Case> cases = {
        {"kept", [](RowCell&) {}, true, nullptr},
        {"new", [&](RowCell& cell) { cell.Object = &copy; }, false, &copy},
        {"none", [](RowCell& cell) { cell.Object = nullptr; }, false, nullptr},
    };
    for (const Case& c : cases) {
        grid.SetRowCount(0);
        grid.SetRowCount(10);
        owner.log.clear();
        owner.copyPayload = c.payload;
        put({2, 3, 3, 0, &payloadA});
        if (c.raises) {
            // Driven through the control's own handlers: an exception must not
            // unwind through Qt's event delivery, which does not clean up after it.
            const QPoint from = cellPoint(2, 4);
            const QPoint to = cellPoint(2, 14);
            // The right press alone raises nothing; the owner is asked for the copy when the move
            // has gone far enough, so the exception comes out of MouseMove().
            grid.MouseDown(Qt::RightButton, Qt::NoModifier, from.x(), from.y());
            try {
                grid.MouseMove(Qt::NoModifier, to.x(), to.y());
                ADD_FAILURE() << c.name;
            } catch (const Exception& e) {
                EXPECT_EQ(e.message(), "RowGrid::DragRowCell, Copied RowCell requires object "
                                       "pointer to newly allocated object");
            }
            // The button is still down after the exception. The release that follows must find no
            // gesture to finish and must not insert anything.
            grid.MouseUp(Qt::RightButton, Qt::NoModifier, to.x(), to.y());
            EXPECT_EQ(grid.DragState(), dsIdle);
            EXPECT_EQ(starts(2), (std::vector<std::string>{"2,3,3"}));
            continue;
        }
        press(cellPoint(2, 4), Qt::RightButton);
        move(cellPoint(2, 14));
        EXPECT_EQ(grid.DragState(), dsCopy) << c.name;
        release(cellPoint(2, 14));
        // The source stays; the copy lands 10 units on with the owner's payload.
        EXPECT_EQ(owner.log, (std::vector<std::string>{"copy 2,3,3", "insert 2,13,3"})) << c.name;
        EXPECT_EQ(cellAt(2, 3)->Object, &payloadA);
        ASSERT_TRUE(cellAt(2, 13)) << c.name;
        EXPECT_EQ(cellAt(2, 13)->Object, c.stored);
        EXPECT_EQ(grid.DragState(), dsIdle);
    }
}

// Through the window, as the windowing system delivers them: the context
// menu is asked for at the right press, but the press may still become a
// copy, so the menu opens at the release and only after a plain click.
TEST_P(RowGridMouseTest, RightDragCopiesAndAPlainRightClickOpensTheMenu) {
    grid.setContextMenuPolicy(Qt::CustomContextMenu);
    std::vector<QPoint> menus;
    QObject::connect(&grid, &QWidget::customContextMenuRequested,
                     [&](const QPoint& pos) { menus.push_back(pos); });
    int copy = 0;
    owner.copyPayload = [&](RowCell& cell) { cell.Object = &copy; };
    put({1, 4, 4, 0, &payloadA});
    // The native window exists because SetUp() has shown the grid. As the grid is itself the
    // top-level window, positions in the window and in the widget are the same.
    QWindow* window = grid.windowHandle();
    ASSERT_NE(window, nullptr);

    // Events sent to the window take Qt's full path, which also produces the context menu request.
    // Sending them straight to the widget would leave that part out.
    QTest::mousePress(window, Qt::RightButton, {}, cellPoint(1, 5));
    EXPECT_TRUE(menus.empty()) << "no menu at the press";
    QTest::mouseMove(window, cellPoint(4, 12));
    EXPECT_EQ(grid.DragState(), dsCopy);
    QTest::mouseRelease(window, Qt::RightButton, {}, cellPoint(4, 12));
    EXPECT_EQ(owner.log, (std::vector<std::string>{"copy 1,4,4", "insert 4,11,4"}));
    ASSERT_TRUE(cellAt(4, 11));
    EXPECT_EQ(cellAt(4, 11)->Object, &copy);
    EXPECT_TRUE(menus.empty()) << "a copy opens no menu";

    // A plain right click, on a cell and on empty time, opens it at the release.
    for (const QPoint& pos : {cellPoint(1, 5), cellPoint(7, 20)}) {
        menus.clear();
        QTest::mousePress(window, Qt::RightButton, {}, pos);
        EXPECT_TRUE(menus.empty());
        QTest::mouseRelease(window, Qt::RightButton, {}, pos);
        ASSERT_EQ(menus.size(), 1u);
        // The menu has to be asked for at the clicked position, in the grid's own coordinates.
        EXPECT_EQ(menus[0], pos);
    }

    // Shift+right carries a copy from the press on; the next click drops it.
    menus.clear();
    owner.log.clear();
    QTest::mousePress(window, Qt::RightButton, Qt::ShiftModifier, cellPoint(1, 5));
    QTest::mouseRelease(window, Qt::RightButton, Qt::ShiftModifier, cellPoint(1, 5));
    // With Shift the copy begins at the press without travel, and the release of the right button
    // neither drops it nor opens the menu.
    EXPECT_EQ(grid.DragState(), dsCopy);
    QTest::mouseMove(window, cellPoint(8, 21));
    // A left click ends a copy that began with the right button. Held one unit in, the copy starts
    // at 20 when the pointer is at 21.
    QTest::mouseClick(window, Qt::LeftButton, {}, cellPoint(8, 21));
    EXPECT_EQ(owner.log, (std::vector<std::string>{"copy 1,4,4", "insert 8,20,4"}));
    EXPECT_EQ(grid.DragState(), dsIdle);
    EXPECT_TRUE(menus.empty());
}

TEST_P(RowGridMouseTest, CopyOntoItsSourceIsRefused) {
    owner.copyPayload = [](RowCell& cell) { cell.Object = &payloadB; };
    put({2, 3, 3, 0, &payloadA});
    // One unit of travel would put the copy on units 4 to 6, over the source on 3 to 5. Unlike a
    // moved cell, the source is still in its row and stands in the way.
    drag(cellPoint(2, 4), cellPoint(2, 5), Qt::RightButton);
    EXPECT_EQ(grid.DragState(), dsCopy); // would overlap its source: still carried
    EXPECT_TRUE(owner.inserted.empty());
}

TEST_P(RowGridMouseTest, BordersOnlyResizeAndOnlyWithTheLeftButton) {
    struct Case {
        const char* name;
        Qt::MouseButton button;
        int pressUnit;
        int pressOffset;
        int travelUnits;
        TCursor hover;
        std::optional<std::pair<int, int>> result; // start, units
    };
    // The cell covers units 10 to 13, so its borders are the boundaries 10 and 14, pressed two
    // pixels to the inside. Dragging the leading one by -3 keeps the end at 14 and gives 7 units
    // from 7; dragging it past the end stops with one unit left.
    const Case cases[] = {
        {"leading", Qt::LeftButton, 10, 2, -3, vertical() ? crArrowBottom : crArrowRight,
         std::pair{7, 7}},
        {"trailing", Qt::LeftButton, 14, -2, 2, vertical() ? crArrowTop : crArrowLeft,
         std::pair{10, 6}},
        {"leading past the end", Qt::LeftButton, 10, 2, 9,
         vertical() ? crArrowBottom : crArrowRight, std::pair{13, 1}},
        {"right on a border", Qt::RightButton, 10, 2, -3, vertical() ? crArrowBottom : crArrowRight,
         std::nullopt},
        {"middle inside", Qt::MiddleButton, 12, 0, 3, crDefault, std::nullopt},
    };
    for (const Case& c : cases) {
        grid.SetRowCount(0);
        grid.SetRowCount(10);
        owner.log.clear();
        put({2, 10, 4, 0, &payloadA});
        const QPoint from = at(unitAt(c.pressUnit, c.pressOffset), rowAt(2));
        // This move has no button down. It checks the hover cursor, which shows a border even when
        // the button used afterwards does not resize.
        move(from);
        EXPECT_EQ(grid.GetCursor(), c.hover) << c.name;
        const QPoint to = at(unitAt(c.pressUnit + c.travelUnits, c.pressOffset), rowAt(2));
        press(from, c.button);
        move(to);
        if (c.result) {
            // Taken by a border, the cell stays in sight until the drop.
            EXPECT_TRUE(grid.Cells(2).empty()) << c.name;
            EXPECT_TRUE(grid.FocusRectDrawn());
        }
        release(to);
        if (c.result) {
            EXPECT_EQ(starts(2), (std::vector<std::string>{"2," + std::to_string(c.result->first) +
                                                           "," + std::to_string(c.result->second)}))
                << c.name;
            EXPECT_EQ(cellAt(2, c.result->first)->Object, &payloadA);
        } else {
            // The empty log shows that the owner was not asked at all: the press on the border
            // with the right button does not turn into a copy.
            EXPECT_TRUE(owner.log.empty()) << c.name;
            EXPECT_EQ(starts(2), (std::vector<std::string>{"2,10,4"}));
        }
        EXPECT_EQ(grid.DragState(), dsIdle) << c.name;
    }
}

TEST_P(RowGridMouseTest, ShiftClickCarriesACellUntilTheNextClick) {
    put({1, 4, 4, 0, &payloadA});
    click(cellPoint(1, 5), Qt::ShiftModifier);
    // The shifted press takes the cell up without any travel, and the release at the same place
    // does not put it down.
    EXPECT_EQ(grid.DragState(), dsMove);
    EXPECT_TRUE(grid.Cells(1).empty());
    EXPECT_EQ(grid.GetCursor(), crHandPoint);
    move(cellPoint(4, 12));
    EXPECT_EQ(grid.FocusRect(), cellRect(grid.Metrics(), RowCell{4, 11, 4, 0, nullptr}));
    click(cellPoint(4, 12));
    EXPECT_EQ(owner.log, (std::vector<std::string>{"drag 1,4,4", "remove 1,4,4", "insert 4,11,4"}));
    EXPECT_EQ(grid.DragState(), dsIdle);
}

TEST_P(RowGridMouseTest, ScrollLockHoldsWithADeadZone) {
    scrollLock = true;
    put({1, 4, 4, 0, &payloadA});
    press(cellPoint(1, 5));
    EXPECT_EQ(grid.GetCursor(), crHandPoint);
    // Under the scroll lock the hand appears at the press, but the cell is not taken from its row
    // before the pointer has gone four pixels: from offset 7 to 10 is three, to 11 is four.
    EXPECT_EQ(grid.DragState(), dsIdle);
    move(cellPoint(1, 5, 10));
    EXPECT_EQ(grid.DragState(), dsIdle); // 3 pixels: still waiting
    move(cellPoint(1, 5, 11));
    EXPECT_EQ(grid.DragState(), dsMove);
    release(cellPoint(1, 5, 11));
    EXPECT_EQ(grid.DragState(), dsMove); // the release ends only the hold
    move(cellPoint(2, 9));
    // A click with Ctrl held is not a hold press; it drops.
    click(cellPoint(2, 9), Qt::ControlModifier);
    EXPECT_EQ(owner.inserted.back(), (RowCell{2, 8, 4, 0, &payloadA}));
    EXPECT_EQ(grid.DragState(), dsIdle);
}

TEST_P(RowGridMouseTest, ShiftAtTheDropSwapsAndCarriesTheOtherCell) {
    struct Case {
        bool acceptFirst;
    };
    for (const Case c : {Case{true}, Case{false}}) {
        grid.SetRowCount(0);
        grid.SetRowCount(10);
        // Clears a carried cell before the next case begins, so that its first press starts a
        // drag.
        grid.doClearDragState();
        owner.log.clear();
        owner.cleared.clear();
        owner.allowInsert = c.acceptFirst;
        put({0, 2, 3, 0, &payloadA});
        put({1, 8, 3, 0, &payloadB});
        press(cellPoint(0, 3));
        move(cellPoint(1, 9));
        // Shift is pressed only for the release. At the press it would have picked the cell up at
        // once, and at the drop it asks for the swap.
        release(cellPoint(1, 9), Qt::ShiftModifier);
        // The other cell is removed before the carried one is inserted, which frees its place.
        // Only the first five entries are compared, because a refusal adds a clear request after
        // them.
        const std::vector<std::string> expected = {"drag 0,2,3", "remove 0,2,3", "drag 1,8,3",
                                                   "remove 1,8,3", "insert 1,8,3"};
        EXPECT_EQ(std::vector<std::string>(owner.log.begin(), owner.log.begin() + 5), expected);
        // Either way the other cell is carried now, its outline at its old place.
        EXPECT_EQ(grid.DragState(), dsMove);
        // DragCell() now gives the cell that was in the way, so its payload tells whether the swap
        // took up the right one.
        EXPECT_EQ(grid.DragCell().Object, &payloadB);
        EXPECT_EQ(grid.FocusRect(), cellRect(grid.Metrics(), RowCell{1, 8, 3, 0, nullptr}));
        if (c.acceptFirst) {
            EXPECT_EQ(cellAt(1, 8)->Object, &payloadA);
            EXPECT_TRUE(owner.cleared.empty());
        } else {
            // The refused cell goes back to the owner to be freed.
            EXPECT_TRUE(grid.Cells(1).empty());
            ASSERT_EQ(owner.cleared.size(), 1u);
            EXPECT_EQ(owner.cleared[0].Object, &payloadA);
        }
        owner.allowInsert = true;
        move(cellPoint(0, 3));
        click(cellPoint(0, 3));
        // The new cell is held by the unit under the drop: 9 against its start at 8. With the
        // pointer at unit 3 it therefore lands at 2.
        EXPECT_EQ(owner.inserted.back(), (RowCell{0, 2, 3, 0, &payloadB}));
        EXPECT_EQ(grid.DragState(), dsIdle);
    }
}

TEST_P(RowGridMouseTest, PushedPastEitherEndKeepsMinVisibleUnitsInside) {
    struct Case {
        int minVisible;
        int pointerUnit;
        int start;
    };
    // The rows have 36 units. A cell of four pushed to the far end starts at 35 with one unit left
    // inside and at 32 with all four; at the near end, -3 leaves only unit 0 covered and -2 leaves
    // units 0 and 1.
    const Case cases[] = {{1, -40, -3}, {1, 80, 35}, {2, -40, -2}, {2, 80, 34}, {4, 80, 32}};
    for (const Case& c : cases) {
        grid.SetRowCount(0);
        grid.SetRowCount(10);
        owner.inserted.clear();
        grid.SetMinVisible(c.minVisible);
        put({1, 5, 4, 0, &payloadA});
        drag(cellPoint(1, 6), cellPoint(1, c.pointerUnit));
        ASSERT_EQ(owner.inserted.size(), 1u);
        EXPECT_EQ(owner.inserted[0].Start, c.start) << c.minVisible << " " << c.pointerUnit;
    }
}

TEST_P(RowGridMouseTest, DoubleClickReportsTheCellUnderThePress) {
    put({3, 6, 2, 0, &payloadA});
    int dblClicks = 0;
    grid.OnDblClick = [&](TRowGrid*) { ++dblClicks; };
    for (const QPoint p : {cellPoint(3, 6, 9), at(unitAt(20), rowAt(3))}) {
        press(p);
        release(p);
        // Qt sends a double click in place of the second press, so the sequence is press, release,
        // double click, release. The first press must not leave a gesture behind that the double
        // click would run into.
        send(QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        release(p);
    }
    ASSERT_EQ(owner.doubleClicked.size(), 1u); // the empty place reports nothing
    EXPECT_EQ(owner.doubleClicked[0], (RowCell{3, 6, 2, 0, &payloadA}));
    // The plain double click event comes for both places, with or without a cell under the
    // pointer.
    EXPECT_EQ(dblClicks, 2);
    EXPECT_TRUE(owner.log.empty()); // nothing was dragged
}

TEST_P(RowGridMouseTest, OwnersMouseEventsComeAfterTheControlsWork) {
    put({1, 4, 4, 0, &payloadA});
    std::vector<std::string> seen;
    grid.OnMouseDown = [&](TRowGrid* sender, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        seen.push_back("down " + std::to_string(sender->DragState()));
    };
    grid.OnMouseUp = [&](TRowGrid* sender, Qt::MouseButton, Qt::KeyboardModifiers, int, int) {
        seen.push_back("up " + std::to_string(sender->Cells(5).size()));
    };
    press(cellPoint(1, 5), Qt::LeftButton, Qt::ShiftModifier); // a hold starts at once
    release(cellPoint(1, 5));
    move(cellPoint(5, 5));
    click(cellPoint(5, 5));
    // The numbers after "down" are the value of dsMove, so the cell is already carried when the
    // owner hears of the first press. Row 5 holds no cell at the first release and one at the
    // second, so the drop is done before the owner's event.
    EXPECT_EQ(seen, (std::vector<std::string>{"down 0", "up 0", "down 0", "up 1"}));
}

TEST_P(RowGridMouseTest, LayoutChangesDuringADragKeepThePress) {
    put({1, 4, 3, 0, &payloadA});
    press(cellPoint(1, 5));
    move(cellPoint(1, 8));
    // The remembered press has to be converted with each change of the layout. Measured in pixels
    // of the old one, the distance to the pointer would come out as a different number of units.
    grid.SetUnitWidth(30);
    grid.SetRowHeight(40);
    grid.SetRowLineWidth(12);
    grid.resize(2000, 2000);
    // The pointer at the same place of the new layout shows the cell where it was.
    move(cellPoint(1, 8, 14));
    EXPECT_EQ(grid.FocusRect(), cellRect(grid.Metrics(), RowCell{1, 7, 3, 0, nullptr}));
    release(cellPoint(1, 8, 14));
    EXPECT_EQ(owner.inserted.back(), (RowCell{1, 7, 3, 0, &payloadA}));
}

TEST_P(RowGridMouseTest, TurningTheRowsDuringARangeTurnsItsCursor) {
    press(at(unitAt(5), rowAt(2)));
    move(at(unitAt(9), rowAt(2)));
    ASSERT_EQ(grid.DragState(), dsRange);
    EXPECT_EQ(grid.GetCursor(), vertical() ? crArrowVert : crArrowHoriz);
    grid.SetVerticalRows(!vertical());
    EXPECT_EQ(grid.GetCursor(), vertical() ? crArrowHoriz : crArrowVert);
    // The rows are turned back before the release because at() follows the test's parameter, not
    // the grid's present orientation.
    grid.SetVerticalRows(vertical());
    EXPECT_EQ(grid.GetCursor(), vertical() ? crArrowVert : crArrowHoriz);
    release(at(unitAt(9), rowAt(2)));
    EXPECT_EQ(owner.inserted.back(), (RowCell{2, 5, 4, 0, nullptr}));
}

TEST_P(RowGridMouseTest, CopyKeepingThePayloadRaisesThroughTheEventDelivery) {
    CatchingApplication& app = *ApplicationEnvironment<CatchingApplication>::current;
    app.caught.clear();
    // A grid of its own, made while the bookkeeping Qt leaves behind for it
    // is not counted; laid out as the fixture's, so its positions hold.
    const QtBookkeepingNotCounted notCounted;
    TRowGrid copied;
    copied.ScrollLockState = [] { return false; };
    copied.SetVerticalRows(vertical());
    // The fixture's size is already swapped for vertical rows, so it is taken as it is.
    // Transposing it again would give the wrong shape.
    copied.resize(grid.size());
    Owner copier;
    copier.attach(copied);
    copied.show();
    // The fixture's send() addresses its own grid, so this grid needs its own. The global position
    // is worked out from this grid too.
    auto deliver = [&](QEvent::Type type, QPoint pos, Qt::MouseButtons buttons) {
        QMouseEvent event(type, QPointF(pos), QPointF(copied.mapToGlobal(pos)), Qt::RightButton,
                          buttons, Qt::NoModifier);
        QApplication::sendEvent(&copied, &event);
    };
    RowCell source{2, 3, 3, 0, &payloadA};
    copied.InsertRowCell(source);

    // The handler leaves Object as it was: the copy would share its payload.
    copier.copyPayload = [](RowCell&) {};
    deliver(QEvent::MouseButtonPress, cellPoint(2, 4), Qt::RightButton);
    deliver(QEvent::MouseMove, cellPoint(2, 14), Qt::RightButton);
    // The exception was thrown while the move was being delivered and stopped in the application,
    // which is why the test goes on here without a try block.
    EXPECT_EQ(app.caught, (std::vector<std::string>{"RowGrid::DragRowCell, Copied RowCell "
                                                    "requires object pointer to newly allocated "
                                                    "object"}));
    EXPECT_EQ(copied.DragState(), dsIdle);
    deliver(QEvent::MouseButtonRelease, cellPoint(2, 14), Qt::NoButton);
    // One request and nothing after it: the release did not try to insert the copy that had
    // failed.
    EXPECT_EQ(copier.log, (std::vector<std::string>{"copy 2,3,3"}));
    EXPECT_EQ(copied.Cells(2), (RowCells{source}));
    EXPECT_EQ(copied.DragState(), dsIdle);
    EXPECT_FALSE(copied.FocusRectDrawn());

    // The next gesture works as usual.
    copier.copyPayload = [](RowCell& cell) { cell.Object = &payloadB; };
    deliver(QEvent::MouseButtonPress, cellPoint(2, 4), Qt::RightButton);
    deliver(QEvent::MouseMove, cellPoint(2, 14), Qt::RightButton);
    deliver(QEvent::MouseButtonRelease, cellPoint(2, 14), Qt::NoButton);
    EXPECT_EQ(copied.Cells(2), (RowCells{source, RowCell{2, 13, 3, 0, &payloadB}}));
    // Still the one message from the first attempt, so the second copy went through without an
    // exception.
    EXPECT_EQ(app.caught.size(), 1u);
}

TEST_P(RowGridMouseTest, TravelPastTheDeadZoneMovesACellByWholeUnits) {
    // Narrow units, so that a few pixels already make a unit.
    grid.SetUnitWidth(6);
    struct Case {
        int travel; // pixels along the units
        const char* result;
    };
    // With 6 pixels to a unit, 4 pixels are two thirds of one and round to a whole unit. 9 pixels
    // are one and a half: 4 + 1.5 = 5.5 goes to the even 6. Three pixels do not start a gesture.
    const Case cases[] = {{3, "1,4,6"}, {-3, "1,4,6"}, {4, "1,5,6"}, {-4, "1,3,6"}, {9, "1,6,6"}};
    for (const Case& c : cases) {
        grid.SetRowCount(0);
        grid.SetRowCount(10);
        owner.log.clear();
        put({1, 4, 6, 0, &payloadA});
        // Unit 7 is the middle of the cell from 4 to 10, 18 pixels from both borders, so even with
        // such narrow units the press takes the cell and not a border.
        const QPoint from = cellPoint(1, 7, 0);
        const QPoint to = from + at(c.travel, 0);
        drag(from, to);
        EXPECT_EQ(starts(1), (std::vector<std::string>{c.result})) << c.travel;
        EXPECT_EQ(owner.log.empty(), std::abs(c.travel) < 4) << c.travel;
        EXPECT_EQ(grid.DragState(), dsIdle);
    }
}

TEST_P(RowGridMouseTest, HalfUnitsRoundToEven) {
    grid.SetUnitWidth(6);
    // With units this narrow, a thinner border leaves more of the cell to be pressed for a move.
    grid.SetCellBorderWidth(2);
    // A held cell has no dead zone, so half a unit of travel can be dropped.
    struct Move {
        int start;
        int travel;
        int landed;
    };
    // Three pixels are half a unit, and it is the new start that is rounded, not the travel: 4.5
    // goes to 4 and 5.5 to 6, while 3.5 and 4.5 both go to 4. So the same travel moves one cell
    // and not the other.
    const Move moves[] = {{4, 3, 4}, {5, 3, 6}, {4, -3, 4}, {5, -3, 4}};
    for (const Move& c : moves) {
        grid.SetRowCount(0);
        grid.SetRowCount(10);
        owner.inserted.clear();
        put({1, c.start, 4, 0, &payloadA});
        const QPoint from = cellPoint(1, c.start + 2, 0);
        const QPoint to = from + at(c.travel, 0);
        click(from, Qt::ShiftModifier);
        ASSERT_EQ(grid.DragState(), dsMove);
        move(to);
        click(to);
        ASSERT_EQ(owner.inserted.size(), 1u) << c.start << " " << c.travel;
        EXPECT_EQ(owner.inserted[0].Start, c.landed) << c.start << " " << c.travel;
    }
    // A range's ends lie on the nearest unit boundary, halves to the even one.
    struct Range {
        int from;
        int to;
        int start;
        int units;
    };
    // Both ends lie half a unit further on. From 3.5 to 8.5 becomes 4 to 8, four units; from 4.5
    // to 9.5 becomes 4 to 10, six units, and the same in the other direction.
    const Range ranges[] = {{3, 8, 4, 4}, {4, 9, 4, 6}, {9, 4, 4, 6}};
    for (const Range& c : ranges) {
        grid.SetRowCount(0);
        grid.SetRowCount(10);
        owner.inserted.clear();
        drag(at(unitAt(c.from, 3), rowAt(2)), at(unitAt(c.to, 3), rowAt(2)));
        ASSERT_EQ(owner.inserted.size(), 1u) << c.from << "->" << c.to;
        EXPECT_EQ(owner.inserted[0], (RowCell{2, c.start, c.units, 0, nullptr}))
            << c.from << "->" << c.to;
    }
}

TEST_P(RowGridMouseTest, OwnersMoveAndDoubleClickEventsComeAfterTheControlsWork) {
    put({1, 4, 4, 0, &payloadA});
    std::vector<std::string> seen;
    grid.OnMouseMove = [&](TRowGrid* sender, Qt::KeyboardModifiers, int, int) {
        // The outline has already followed the pointer.
        seen.push_back("move " + std::to_string(sender->DragState()) + " " +
                       std::to_string(sender->FocusRectDrawn()));
    };
    // Takes the place of the handler that the owner had attached, so that both double click events
    // write into one list and their order can be compared.
    grid.OnDblClickRowCell = [&](TRowGrid*, RowCell cell) {
        seen.push_back("cell " + describe(cell));
    };
    grid.OnDblClick = [&](TRowGrid* sender) {
        seen.push_back("dblclick " +
                       std::to_string(sender->GetCursor() == sender->RestingCursor()));
    };
    press(cellPoint(1, 5));
    move(cellPoint(1, 9));
    release(cellPoint(1, 9));
    ASSERT_TRUE(cellAt(1, 8));
    const QPoint p = cellPoint(1, 9);
    press(p);
    release(p);
    send(QEvent::MouseButtonDblClick, p, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    release(p);
    // There is one move entry because presses and releases do not raise the move event. The 0 is
    // the value of dsMove, and the 1 says that the outline is drawn. The cell's event comes before
    // the plain one, with the cursor already at rest.
    EXPECT_EQ(seen, (std::vector<std::string>{"move 0 1", "cell 1,8,4", "dblclick 1"}));
}

TEST_P(RowGridMouseTest, SwapDuringACopyKeepsTheSourceAndCarriesTheOtherCell) {
    int copy = 0;
    owner.copyPayload = [&](RowCell& cell) { cell.Object = &copy; };
    put({0, 2, 3, 0, &payloadA});
    put({1, 8, 3, 0, &payloadB});
    press(cellPoint(0, 3), Qt::RightButton);
    move(cellPoint(1, 9));
    ASSERT_EQ(grid.DragState(), dsCopy);
    release(cellPoint(1, 9), Qt::ShiftModifier);
    // No remove request for 0,2,3 appears, since the first cell was being copied. The other one is
    // asked for as a drag and removed, as in a swap during a move.
    EXPECT_EQ(owner.log, (std::vector<std::string>{"copy 0,2,3", "drag 1,8,3", "remove 1,8,3",
                                                   "insert 1,8,3"}));
    // The copy took the other cell's place; the source stays in its row.
    EXPECT_EQ(grid.Cells(1), (RowCells{RowCell{1, 8, 3, 0, &copy}}));
    EXPECT_EQ(grid.Cells(0), (RowCells{RowCell{0, 2, 3, 0, &payloadA}}));
    // The other cell is moved from here on, not copied.
    EXPECT_EQ(grid.DragState(), dsMove);
    EXPECT_EQ(grid.DragCell().Object, &payloadB);
    EXPECT_EQ(grid.GetCursor(), crHandPoint);
    move(cellPoint(0, 21));
    // The left button drops a cell that came up during a right button gesture. Held at unit 9
    // against a start of 8, it lands at 20 for the pointer at 21.
    click(cellPoint(0, 21));
    EXPECT_EQ(owner.log.back(), "insert 0,20,3");
    EXPECT_EQ(grid.Cells(0),
              (RowCells{RowCell{0, 2, 3, 0, &payloadA}, RowCell{0, 20, 3, 0, &payloadB}}));
    EXPECT_EQ(grid.DragState(), dsIdle);
}

TEST_P(RowGridMouseTest, FailedInsertDuringASwapStillCarriesTheOtherCell) {
    put({0, 2, 3, 0, &payloadA});
    put({1, 8, 3, 0, &payloadB});
    // Replaces the owner's handler, so insert requests no longer reach the log. The two cells are
    // already in place, and the handlers for dragging, removing and clearing stay attached.
    grid.OnInsertRowCell = [](TRowGrid*, RowCell&, bool&) { throw Exception("insert failed"); };
    press(cellPoint(0, 3));
    move(cellPoint(1, 9));
    ASSERT_EQ(grid.DragState(), dsMove);
    // Driven through the control's own handler: the exception is passed on.
    const QPoint drop = cellPoint(1, 9);
    try {
        grid.MouseUp(Qt::LeftButton, Qt::ShiftModifier, drop.x(), drop.y());
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "insert failed");
    }
    // The release went to the grid directly and not through release(), so the fixture still counts
    // the left button as down and has to be told.
    held = Qt::NoButton;
    // Counted as refused: the dropped cell went back to the owner, and the
    // swapped-out cell is carried.
    ASSERT_EQ(owner.cleared.size(), 1u);
    // The cell goes back with the position it would have had after the drop, 1,8, and not with the
    // one it was taken from.
    EXPECT_EQ(owner.cleared[0], (RowCell{1, 8, 3, 0, &payloadA}));
    EXPECT_TRUE(grid.Cells(0).empty());
    EXPECT_TRUE(grid.Cells(1).empty());
    EXPECT_EQ(grid.DragState(), dsMove);
    EXPECT_EQ(grid.DragCell().Object, &payloadB);
    EXPECT_FALSE(grid.NotifyNext());
    // The outline is at the place the other cell came from, as after a swap that the owner
    // refuses.
    EXPECT_EQ(grid.FocusRect(), cellRect(grid.Metrics(), RowCell{1, 8, 3, 0, nullptr}));
}
