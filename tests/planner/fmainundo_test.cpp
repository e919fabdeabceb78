// Undo and redo in the real planner window, offscreen: an entry dragged with
// real mouse events goes back with Ctrl+Z and again with Ctrl+Y or
// Ctrl+Shift+Z, the Edit menu's items name the step and are disabled when
// there is none, no other command has their keys, and a refused undo shows
// message 83 with the red cell on the grid.

#include "planner/fmain.h"
#include "plannertest.h"

#include <QAbstractButton>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QTest>
#include <QTimer>

#include <string>
#include <vector>

namespace {

// Registering happens during static initialisation, before the tests run, and the variable exists
// only to trigger that call. GoogleTest takes ownership of the environment, so it must not be
// deleted here.
[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

// Answers every message box with its first button and keeps its text.
class BoxAnswerer {
public:
    // A modal box runs its own event loop and blocks the code that opened it, so the test cannot
    // click it afterwards. The timer still fires inside that loop and presses the button from
    // there.
    BoxAnswerer() {
        timer.setInterval(20);
        QObject::connect(&timer, &QTimer::timeout, [this] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // A box can still be the active modal widget at the next tick. The property keeps it
            // from being recorded and clicked twice, so the size of texts equals the number of
            // boxes.
            if (!box || box->property("answered").toBool())
                return;
            box->setProperty("answered", true);
            texts.push_back(box->text().toStdString());
            if (!box->buttons().isEmpty())
                box->buttons().front()->click();
        });
        timer.start();
    }
    std::vector<std::string> texts;

private:
    QTimer timer;
};

class PlannerUndoWindowTest : public PlannerWindowFixture {
protected:
    // A Monday-Friday schedule in half hours 08:00-18:00 with three
    // employees; anna has 09:00-10:00 on Monday the 8th. The window shows
    // that Monday in day view: unit = 2 x (hour - 8).
    TFmain1& start() {
        // 16 and 36 count half hours out of 48 a day: 16 / 2 = 08:00 and 36 / 2 = 18:00.
        const Schedule week = addSchedule("week", 0, 5, 16, 36, 48);
        for (const char* name : {"anna", "bert", "carl"}) {
            staff.push_back(addPerson(name));
            insertEmployee(writer, week.SCHEDULE_ID, staff.back());
        }
        addEntry(staff[0], planDay(8, 9), planDay(8, 10));
        // The window gets its own connection string, so the rows must be committed before it loads
        // them.
        db().commit();
        window = std::make_unique<TFmain1>(testDatabase().connectionString());
        window->setWindowState(Qt::WindowNoState);
        window->resize(1100, 640);
        window->show();
        QApplication::processEvents();
        window->setCurrentDate(planDay(8));
        window->dayView1Click();
        window->activateWindow();
        QApplication::processEvents();
        return *window;
    }

    // Gives the middle of a cell in grid coordinates. Row 2 has three row lines and two full rows
    // above its top edge; unit 10 starts ten unit widths from the frame and means 8 + 10 / 2 =
    // 13:00.
    QPoint unitPoint(const TFmain1& w, int row, int unit) const {
        const TRowGrid& g = *w.RowGrid;
        return {g.FrameWidth() + unit * g.UnitWidth() + g.UnitWidth() / 2,
                g.FrameWidth() + g.RowLineWidth() * (row + 1) + g.RowHeight() * row +
                    g.RowHeight() / 2};
    }
    // The events go to the native window, so that Qt itself picks the receiving widget; both
    // points are therefore mapped from the grid to the window first. The short first move makes
    // the drag begin near the press instead of jumping straight to the target.
    void gridDrag(TFmain1& w, QPoint from, QPoint to) {
        QWindow* handle = w.windowHandle();
        const QPoint a = w.RowGrid->mapTo(&w, from);
        const QPoint b = w.RowGrid->mapTo(&w, to);
        QTest::mousePress(handle, Qt::LeftButton, {}, a);
        QTest::mouseMove(handle, a + QPoint(5, 5));
        QTest::mouseMove(handle, b);
        QTest::mouseRelease(handle, Qt::LeftButton, {}, b);
        QApplication::processEvents();
    }
    // Counts entries matching both ends exactly, so a moved or resized entry gives 0. Hours may be
    // fractions: 9.5 is 09:30.
    int has(int row, double fromHour, double untilHour) {
        return PlannerDatabaseTest::otherCount(
            "select count(*) from entries where EMPLOYEE_ID=" +
            staff[static_cast<std::size_t>(row)] +
            " and DATE_FROM=" + dialect().dateTime(planDay(8, fromHour)) +
            " and DATE_UNTIL=" + dialect().dateTime(planDay(8, untilHour)));
    }
    // Shortcuts fire only in the active window, so it is activated again before each key.
    void key(TFmain1& w, Qt::Key k, Qt::KeyboardModifiers modifiers) {
        w.activateWindow();
        QApplication::processEvents();
        QTest::keyClick(&w, k, modifiers);
        QApplication::processEvents();
    }

    // The index is also the grid row: 0 anna, 1 bert, 2 carl. It is filled by start(), which must
    // run before has().
    std::vector<std::string> staff;
};

TEST_P(PlannerUndoWindowTest, CtrlZPutsADraggedEntryBackAndTheMenuNamesTheStep) {
    BoxAnswerer boxes;
    TFmain1& w = start();
    EXPECT_EQ(w.editUndo1->text(), "&Undo");
    EXPECT_FALSE(w.editUndo1->isEnabled());
    EXPECT_FALSE(w.editRedo1->isEnabled());

    // anna's entry to carl at 13:00.
    gridDrag(w, unitPoint(w, 0, 2), unitPoint(w, 2, 10));
    // Stops here if the drag failed, since the undo checks below would then mean nothing.
    ASSERT_EQ(has(0, 9, 10), 0);
    ASSERT_EQ(has(2, 13, 14), 1);
    EXPECT_EQ(w.editUndo1->text(), "&Undo move");
    EXPECT_TRUE(w.editUndo1->isEnabled());
    EXPECT_EQ(w.editRedo1->text(), "&Redo");
    EXPECT_FALSE(w.editRedo1->isEnabled());

    key(w, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(has(0, 9, 10), 1) << "back in its place";
    EXPECT_EQ(has(2, 13, 14), 0);
    EXPECT_FALSE(w.isChanged());
    EXPECT_EQ(w.editUndo1->text(), "&Undo");
    EXPECT_FALSE(w.editUndo1->isEnabled());
    EXPECT_EQ(w.editRedo1->text(), "&Redo move");
    EXPECT_TRUE(w.editRedo1->isEnabled());
    // The grid shows it there, selected.
    ASSERT_EQ(w.RowGrid->Cells(0).size(), 1u);
    // 09:00 is unit 2 x (9 - 8) = 2.
    EXPECT_EQ(w.RowGrid->Cells(0)[0].Start, 2);
    EXPECT_EQ(w.RowGrid->Cells(0)[0].Level, 1);
    EXPECT_TRUE(w.RowGrid->Cells(2).empty());

    key(w, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(has(2, 13, 14), 1) << "redone with Ctrl+Y";
    key(w, Qt::Key_Z, Qt::ControlModifier);
    key(w, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(has(2, 13, 14), 1) << "redone with Ctrl+Shift+Z";
    EXPECT_EQ(has(0, 9, 10), 0);
    // The entry was moved each time, never copied.
    EXPECT_EQ(PlannerDatabaseTest::otherCount("select count(*) from entries"), 1);

    // The menu's own texts.
    std::vector<QString> edit;
    for (QAction* menu : w.MainMenu->actions())
        if (menu->menu() && menu->text() == "&Edit")
            for (QAction* item : menu->menu()->actions())
                edit.push_back(item->text());
    ASSERT_GE(edit.size(), 2u);
    EXPECT_EQ(edit[0], "&Undo move");
    EXPECT_EQ(edit[1], "&Redo");
    // The message is evaluated only when the check fails, so front() is not called on an empty
    // vector.
    EXPECT_TRUE(boxes.texts.empty()) << boxes.texts.front();
}

TEST_P(PlannerUndoWindowTest, NoOtherCommandHasTheKeysOfUndoAndRedo) {
    TFmain1& w = start();
    // The order matters: the first key belongs to undo, the other two to redo, and the lists are
    // compared in sequence.
    const std::vector<QKeySequence> keys = {QKeySequence(Qt::CTRL | Qt::Key_Z),
                                            QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                            QKeySequence(Qt::CTRL | Qt::Key_Y)};
    EXPECT_EQ(w.editUndo1->shortcuts(), QList<QKeySequence>(keys.begin(), keys.begin() + 1));
    EXPECT_EQ(w.editRedo1->shortcuts(), QList<QKeySequence>(keys.begin() + 1, keys.end()));
    for (QAction* action : w.findChildren<QAction*>()) {
        if (action == w.editUndo1 || action == w.editRedo1)
            continue;
        for (const QKeySequence& shortcut : action->shortcuts())
            for (const QKeySequence& taken : keys)
                EXPECT_NE(shortcut, taken) << action->text().toStdString();
    }
}

TEST_P(PlannerUndoWindowTest, ARefusedUndoShowsMessage83AndTheRedCell) {
    BoxAnswerer boxes;
    TFmain1& w = start();
    gridDrag(w, unitPoint(w, 0, 2), unitPoint(w, 2, 10));
    ASSERT_EQ(has(2, 13, 14), 1);
    // Another workstation books anna's old place meanwhile.
    {
        Query other;
        QueryLink link(second(), other);
        // 09:00-09:30 overlaps only half of the old 09:00-10:00 place, which is enough for the
        // undo to be refused. The length is in days, 0.5 / 24.
        Entry entry{staff[0], planDay(8, 9), planDay(8, 9.5), 0.5 / 24, "", false, "", ""};
        insertEntry(other, entry);
        second().commit();
    }
    key(w, Qt::Key_Z, Qt::ControlModifier);
    // Keeps events running for about five timer ticks, so an unexpected second box would be
    // answered and counted too.
    QTest::qWait(100);
    ASSERT_EQ(boxes.texts.size(), 1u);
    EXPECT_EQ(boxes.texts.front(), "New data is available. Check your selection and retry.");
    EXPECT_EQ(has(2, 13, 14), 1) << "nothing written";
    EXPECT_EQ(has(0, 9, 9.5), 1);
    ASSERT_EQ(w.RowGrid->Cells(0).size(), 1u);
    EXPECT_EQ(w.RowGrid->Cells(0)[0].Level, 2) << "red";
    EXPECT_FALSE(w.editUndo1->isEnabled()) << "the step is dropped";
}

// TEST_P bodies run only for parameters supplied by an instantiation.
VELKORA_INSTANTIATE_ENGINES(PlannerUndoWindowTest);

} // namespace
