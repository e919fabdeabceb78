// Undo and redo of the plan's changes on both engines, driven through the
// workstation's own grid and commands: every kind of step is taken back to
// exactly what the database held before it and done again to exactly what it
// held after it; another workstation's change to the step's entries or time
// refuses the undo with message 83, red cells and nothing written; a held
// row refuses with 84 and keeps the step; a vanished appointment refuses for
// good; the history's captions, its limit and its refusals while a gesture
// runs.

#include "planworkstation.h"

#include "planner/planundo.h"

#include <chrono>
#include <functional>

namespace {

// Only the registration matters, and it has to happen before the tests run, so a static
// initializer does it. The pointer is never read, and the test framework owns the environment.
[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

class PlanUndoTest : public WorkstationTest {
protected:
    void SetUp() override {
        WorkstationTest::SetUp();
        // A skip in the base SetUp only ends that function, and the base then leaves ws null, so
        // going on would dereference it.
        if (IsSkipped())
            return;
        undo = std::make_unique<PlanUndo>(ws->edit);
    }
    void TearDown() override {
        // PlanUndo was built on ws->edit, and the base TearDown destroys ws, so the undo goes
        // first.
        undo.reset();
        WorkstationTest::TearDown();
    }

    // Monday: anna 09-10 an appointment of Smith's, bert 10-11 a block,
    // carl 09-12 an appointment of Smith's.
    void seed() {
        // The tables outlive a seed. Tests that loop over cases call this once per case, so what
        // the last case left must go before the same rows are added again.
        otherRuns("delete from entries");
        app = addApp(smith);
        addEntry(staff[0], planDay(8, 9), planDay(8, 10), app);
        addEntry(staff[1], planDay(8, 10), planDay(8, 11));
        addEntry(staff[2], planDay(8, 9), planDay(8, 12), app);
        // Committed because state() and the other workstation work on a second connection, which
        // should see only finished work.
        db().commit();
        // Starts each case with an empty history, so that exact step counts such as 1 or 2 hold on
        // every pass of a loop.
        ws->edit.history.clear();
        ws->edit.deselectAll(false);
        show();
    }

    // Every column of every entry and the schedule's order, as a second
    // workstation reads the committed work.
    std::string state() {
        Query q;
        QueryLink link(second(), q);
        std::string text;
        // Sorting by every selected column makes the text depend on the rows' contents alone, so
        // two equal tables give equal strings whatever order rows were written in.
        q.execSQL("select EMPLOYEE_ID,DATE_FROM,DATE_UNTIL,DATE_DIFF,APP_ID from entries order "
                  "by EMPLOYEE_ID,DATE_FROM,DATE_UNTIL,DATE_DIFF,APP_ID",
                  25);
        while (q.next()) {
            for (unsigned c = 1; c <= 5; ++c)
                text += q.asText(q.fieldByColumn(c)) + (c < 5 ? "," : "\n");
        }
        q.execSQL("select PERSONAL_ID,EMPLOYEE_ORDER from employees where SCHEDULE_ID=" +
                      schedule.SCHEDULE_ID + " order by PERSONAL_ID",
                  25);
        while (q.next())
            text +=
                "order " + q.asText(q.fieldByColumn(1)) + "=" + q.asText(q.fieldByColumn(2)) + "\n";
        q.closeSQL();
        // Ends the reading transaction, so that a snapshot leaves nothing open on the second
        // connection between calls.
        second().commit();
        return text;
    }

    // The point two pixels before a unit boundary (a cell ending there is
    // taken by its end).
    QPoint endOf(int row, int unit) const { return ws->boundary(row, unit) - QPoint(2, 0); }
    // Press and release at one point with no move between them, unlike press(), so no drag begins
    // and the cell is added to the selection.
    void ctrlClick(int row, int unit) {
        const QPoint p = ws->at(row, unit);
        ws->grid.MouseDown(Qt::LeftButton, Qt::ControlModifier, p.x(), p.y());
        ws->grid.MouseUp(Qt::LeftButton, Qt::ControlModifier, p.x(), p.y());
    }
    // Fills the selected ranges with entries that belong to no appointment. Select first, with
    // markRange(), setRange() or findEmpty().
    void block() {
        std::string none;
        ws->edit.entriesNew(false, none);
    }
    // The stored red cells.
    std::vector<Cell> red() const {
        std::vector<Cell> cells;
        // Looks through the whole selection, not one grid row, so a red cell on an unexpected
        // employee also counts in the size checks.
        for (const Cell& cell : ws->cells.selection.getAll())
            if (cell.Changed)
                cells.push_back(cell);
        return cells;
    }

    std::unique_ptr<PlanUndo> undo;
    std::string app;
};

// The caption is only the part that follows "&Undo " or "&Redo "; the same text is expected in
// both.
struct StepCase {
    const char* name;
    std::function<void()> step;
    const char* caption;
};

// Each case takes a snapshot before and after its step, then expects undo to give the first and
// redo the second, as read over another connection.
TEST_P(PlanUndoTest, EveryKindOfStepIsUndoneAndRedoneToExactlyWhatTheDatabaseHeld) {
    // Unit = 10 x day + hour - 8; rows anna 0, bert 1, carl 2.
    const std::vector<StepCase> cases = {
        {"move", [this] { ws->drag(Qt::LeftButton, ws->at(0, 1), ws->at(1, 5)); }, "move"},
        {"copy", [this] { ws->drag(Qt::RightButton, ws->at(0, 1), ws->at(2, 15)); }, "copy"},
        {"resize", [this] { ws->drag(Qt::LeftButton, endOf(0, 2), endOf(0, 4)); }, "resize"},
        {"swap",
         [this] {
             // anna's entry onto bert's with Shift, then bert's dropped on Wednesday.
             ws->drag(Qt::LeftButton, ws->at(0, 1), ws->at(1, 2), Qt::ShiftModifier);
             // The Shift drop puts bert's displaced entry in hand, so the grid still drags. The
             // swap is complete, and can be committed, only after the second drop.
             ASSERT_EQ(ws->grid.DragState(), dsMove);
             // Unit 25 = 10 x 2 + 5, Wednesday 13:00, on carl's row.
             ws->press(Qt::LeftButton, ws->at(2, 25));
             ws->release(Qt::LeftButton, ws->at(2, 25));
             ASSERT_EQ(ws->grid.DragState(), dsIdle);
         },
         "swap"},
        {"block",
         [this] {
             // One entry comes from each marked range, whatever its length: anna 13-14 and bert
             // 14-16 give the 2 of the caption.
             ws->markRange(0, 5, 1);
             ws->markRange(1, 6, 2);
             block();
         },
         "block of 2 entries"},
        {"new entries of an appointment",
         [this] {
             ws->markRange(0, 5, 2);
             // A copy, so that the call cannot alter the fixture's own app.
             std::string appId = app;
             ws->edit.entriesNew(true, appId);
         },
         "scheduling"},
        {"delete",
         [this] {
             // Units 1, 2 and 3 are 09:00, 10:00 and 11:00. The last lies inside carl's 09-12, and
             // any point within a cell picks it.
             ctrlClick(0, 1);
             ctrlClick(1, 2);
             ctrlClick(2, 3);
             ws->commands.editDelete();
         },
         "delete of 3 entries"},
        {"split",
         [this] {
             ws->markRange(2, 2, 1, Qt::AltModifier); // 10-11 inside carl's 09-12
             ws->commands.editSplit();
         },
         "split"},
        {"set range every week, then block",
         [this] {
             // Two employees over three weeks make the 6 entries of the caption, all taken back by
             // a single undo.
             ws->commands.setRange(planDay(9, 14), planDay(9, 16), {staff[0], staff[1]}, 1, 3);
             block();
         },
         "block of 6 entries"},
        {"find empty, then block",
         [this] {
             ws->commands.findEmpty(planDay(10), planDay(10), {schedule.SCHEDULE_ID}, 3, 2);
             block();
         },
         "block of 3 entries"},
        {"employee order", [this] { ws->edit.moveEmployee(ws->employeeQuery, staff[2], staff[0]); },
         "employee order"},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.name);
        seed();
        const std::string before = state();
        c.step();
        // An open change would be invisible to state(), so the step must have been committed
        // before the next snapshot.
        ASSERT_FALSE(ws->changed);
        const std::string after = state();
        // Without a visible difference, the undo and redo comparisons below would pass even if
        // neither did anything.
        ASSERT_NE(after, before);
        ASSERT_EQ(ws->edit.history.undoCount(), 1u);
        EXPECT_EQ(ws->edit.history.undoCaption(), std::string("&Undo ") + c.caption);
        EXPECT_EQ(ws->edit.history.redoCaption(), "&Redo");
        // The second round undoes what the redo wrote, so a redo that restores the rows but leaves
        // an unusable step behind would fail here.
        for (int round = 0; round < 2; ++round) {
            undo->undo();
            EXPECT_EQ(state(), before) << "undo " << round;
            EXPECT_FALSE(ws->changed);
            EXPECT_EQ(ws->edit.history.undoCaption(), "&Undo");
            EXPECT_EQ(ws->edit.history.redoCaption(), std::string("&Redo ") + c.caption);
            undo->redo();
            EXPECT_EQ(state(), after) << "redo " << round;
            EXPECT_FALSE(ws->changed);
        }
    }
}

TEST_P(PlanUndoTest, UndoShowsTheWeekOfTheChangeAndSelectsTheRestoredEntries) {
    seed();
    ctrlClick(0, 1);
    ws->commands.editDelete();
    // Clears the selection the delete left, so that the cells checked later can only come from the
    // undo.
    ws->edit.deselectAll(false);
    // Two weeks later, in another schedule's view.
    const Schedule other = addSchedule("other", 0, 7, 8, 18, 24);
    db().commit();
    // show() left only one schedule in the list, and showSchedule() switches only to a schedule it
    // finds there.
    schedules.push_back(other);
    ws->showDate(planDay(24));
    ws->showSchedule(other.SCHEDULE_ID);
    ASSERT_EQ(currentSchedule.SCHEDULE_ID, other.SCHEDULE_ID);
    undo->undo();
    EXPECT_EQ(currentSchedule.SCHEDULE_ID, schedule.SCHEDULE_ID) << "the schedule of the change";
    // The workstation's showDate() keeps the day it is given without moving it to a Monday, so the
    // undo has to pass the Monday itself.
    EXPECT_DOUBLE_EQ(ws->D, planDay(8)) << "the Monday of the change";
    const std::vector<Cell> selected = ws->cells.selection.getAll();
    ASSERT_EQ(selected.size(), 1u);
    EXPECT_TRUE(selected.front().Found);
    EXPECT_EQ(selected.front().entry.APP_ID, app);
    // The client's name is not a column of entries, so this shows that the appointment's data was
    // loaded again with the cell.
    EXPECT_EQ(selected.front().data.LASTNAME, "Smith");
    ASSERT_EQ(ws->row(0).size(), 1u);
    EXPECT_TRUE(ws->row(0).front().Selected);

    // The redo of a delete leaves the freed time selected, as the delete did.
    ws->showDate(planDay(24));
    undo->redo();
    EXPECT_DOUBLE_EQ(ws->D, planDay(8));
    ASSERT_EQ(ws->cells.selection.count(), 1);
    EXPECT_FALSE(ws->cells.selection.getAll().front().Found);
}

// What another workstation does to the entries of the step before its undo.
struct OtherCase {
    const char* name;
    std::function<void()> change;
    // The span of the red cell, on anna's row unless said.
    double from, until;
    // Serves both as the grid row and as the index into staff, which list the employees in the
    // same order.
    int row;
};

TEST_P(PlanUndoTest, AnotherWorkstationsChangeRefusesTheUndoWithRedCellsAndNothingWritten) {
    // The undo must remove bert's 13-14 and fill anna's 09-10. The first three cases spoil the
    // removal and mark the span where the entry was expected; the last spoils the filling and
    // marks the blocker's own 09:00-09:30.
    const std::vector<OtherCase> cases = {
        {"moves the entry",
         [this] {
             otherRuns("update entries set DATE_FROM=" + dialect().dateTime(planDay(8, 15)) +
                       ",DATE_UNTIL=" + dialect().dateTime(planDay(8, 16)) + " where EMPLOYEE_ID=" +
                       staff[1] + " and DATE_FROM=" + dialect().dateTime(planDay(8, 13)));
         },
         planDay(8, 13), planDay(8, 14), 1},
        {"deletes the entry",
         [this] { otherRuns("delete from entries where EMPLOYEE_ID=" + staff[1]); }, planDay(8, 13),
         planDay(8, 14), 1},
        {"changes its length",
         [this] {
             // Start and end stay as they were and only DATE_DIFF differs, so the undo must
             // compare more than the span to notice.
             otherRuns("update entries set DATE_DIFF=" + dialect().dateTime(2.0 / 24) +
                       " where EMPLOYEE_ID=" + staff[1] +
                       " and DATE_FROM=" + dialect().dateTime(planDay(8, 13)));
         },
         planDay(8, 13), planDay(8, 14), 1},
        {"blocks the time it would fill",
         [this] { otherBlocks(staff[0], planDay(8, 9), planDay(8, 9.5)); }, planDay(8, 9),
         planDay(8, 9.5), 0},
    };
    for (const OtherCase& c : cases) {
        SCOPED_TRACE(c.name);
        seed();
        // An older step stays below the refused one.
        ws->markRange(2, 15, 1);
        block();
        ws->edit.deselectAll(false);
        // anna's entry moved to bert at 13:00.
        ws->drag(Qt::LeftButton, ws->at(0, 1), ws->at(1, 5));
        ASSERT_EQ(ws->edit.history.undoCount(), 2u);
        c.change();
        // Taken after the other's change, so the later comparison also fails if the undo
        // overwrites that change.
        const std::string theirs = state();

        EXPECT_EQ(refusal([&] { undo->undo(); }), 83);
        EXPECT_EQ(state(), theirs) << "nothing written";
        EXPECT_FALSE(ws->changed);
        EXPECT_FALSE(db().inChange());
        const std::vector<Cell> marked = red();
        ASSERT_EQ(marked.size(), 1u);
        EXPECT_EQ(marked.front().entry.EMPLOYEE_ID, staff[static_cast<std::size_t>(c.row)]);
        // Times are fractions of a day, 13:00 being 13/24, and need not come back from the
        // database bit for bit, so whole minutes are compared.
        EXPECT_EQ(toMinutes(marked.front().entry.DATE_FROM), toMinutes(c.from));
        EXPECT_EQ(toMinutes(marked.front().entry.DATE_UNTIL), toMinutes(c.until));
        bool shown = false;
        for (const Cell& cell : ws->row(c.row))
            shown = shown || (cell.Selected && cell.Changed);
        EXPECT_TRUE(shown) << "the red cell is on the grid";
        // The step is gone; the one below it stays.
        EXPECT_EQ(ws->edit.history.undoCount(), 1u);
        EXPECT_EQ(ws->edit.history.undoCaption(), "&Undo block");

        // A third workstation writes at once.
        Odbc third;
        // A fresh connection shares no transaction with the first two, so any lock the refused
        // undo had kept would make it wait.
        third.connect(testDatabase().connectionString());
        third.setIsolation(1);
        third.setAutocommit(false);
        {
            Query q;
            QueryLink link(third, q);
            const auto start = std::chrono::steady_clock::now();
            Entry entry{staff[0], planDay(12, 9), planDay(12, 10), 1.0 / 24, "", false, "", ""};
            // Takes the lock on anna, whose time the undo was to fill; Friday 09-10 is free in
            // every case.
            third.lockKey("employee", staff[0]);
            insertEntry(q, entry);
            third.commit();
            EXPECT_LT(
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
                1.0);
        }
    }
}

TEST_P(PlanUndoTest, AHeldRowRefusesWith84AndKeepsTheStep) {
    seed();
    ws->drag(Qt::LeftButton, ws->at(0, 1), ws->at(1, 5));
    const std::string after = state();
    otherHolds(staff[0]);
    EXPECT_EQ(refusal([&] { undo->undo(); }), 84);
    // Lets go of the lock before state(), which reads over this same connection.
    second().rollback();
    EXPECT_EQ(state(), after);
    EXPECT_FALSE(db().inChange());
    ASSERT_EQ(ws->edit.history.undoCount(), 1u);
    // Once the other let go, the same undo goes through.
    undo->undo();
    EXPECT_EQ(committed(staff[0], planDay(8, 9), planDay(8, 10)), 1);
    EXPECT_EQ(committed(staff[1], planDay(8, 13), planDay(8, 14)), 0);
}

TEST_P(PlanUndoTest, AnEntryWhoseAppointmentIsGoneCannotComeBack) {
    seed();
    ctrlClick(0, 1);
    ws->commands.editDelete();
    // Carl's entry belongs to the same appointment, so the entries are removed before the
    // appointment itself.
    otherRuns("delete from entries where APP_ID=" + app);
    otherRuns("delete from apps where APP_ID=" + app);
    const std::string theirs = state();
    EXPECT_EQ(refusal([&] { undo->undo(); }), 20);
    EXPECT_EQ(state(), theirs);
    EXPECT_FALSE(db().inChange());
    // Unlike a held row, a vanished appointment will not return by waiting, so the step is
    // dropped.
    EXPECT_FALSE(ws->edit.history.canUndo());
    EXPECT_EQ(red().size(), 1u);
}

TEST_P(PlanUndoTest, AnEntryWhoseEmployeeIsGoneCannotComeBack) {
    seed();
    ctrlClick(1, 2);
    ws->commands.editDelete();
    // The deleted block was bert's only entry, so none refers to him when his rows go.
    otherRuns("delete from employees where PERSONAL_ID=" + staff[1]);
    otherRuns("delete from personal where PERSONAL_ID=" + staff[1]);
    const std::string theirs = state();
    EXPECT_EQ(refusal([&] { undo->undo(); }), 19);
    EXPECT_EQ(state(), theirs);
    EXPECT_FALSE(db().inChange());
    EXPECT_FALSE(ws->edit.history.canUndo());
}

TEST_P(PlanUndoTest, AnotherWorkstationsReorderingRefusesTheUndoOfOurs) {
    seed();
    ws->edit.moveEmployee(ws->employeeQuery, staff[2], staff[0]);
    // The other workstation puts anna last.
    otherRuns("update employees set EMPLOYEE_ORDER=100 where SCHEDULE_ID=" + schedule.SCHEDULE_ID +
              " and PERSONAL_ID=" + staff[0]);
    const std::string theirs = state();
    EXPECT_EQ(refusal([&] { undo->undo(); }), 83);
    // state() lists the employee order too, so this also proves that the other's order was kept.
    EXPECT_EQ(state(), theirs);
    EXPECT_FALSE(ws->edit.history.canUndo());
}

TEST_P(PlanUndoTest, NothingIsUndoneWhileAGestureRunsOrAChangeIsOpen) {
    seed();
    ws->drag(Qt::LeftButton, ws->at(0, 1), ws->at(1, 5));
    const std::string after = state();
    // bert's entry carried: its deletion is open.
    ws->press(Qt::LeftButton, ws->at(1, 2));
    ASSERT_EQ(ws->grid.DragState(), dsMove);
    EXPECT_FALSE(undo->ready());
    // Returns quietly instead of raising a refusal; the step must still be there afterwards.
    undo->undo();
    EXPECT_EQ(ws->edit.history.undoCount(), 1u);
    ws->escape();
    EXPECT_EQ(state(), after);
    // The gesture that was rolled back is no step.
    EXPECT_EQ(ws->edit.history.undoCaption(), "&Undo move");
    EXPECT_TRUE(undo->ready());
}

TEST_P(PlanUndoTest, ARefusedChangeNeverEntersTheHistoryAndANewStepEndsRedo) {
    seed();
    ws->markRange(0, 5, 1);
    // Written after the range was marked, so the grid still shows the time as free and only the
    // database can refuse it.
    otherBlocks(staff[0], planDay(8, 13), planDay(8, 14));
    EXPECT_EQ(refusal([&] { block(); }), 83);
    EXPECT_FALSE(ws->edit.history.canUndo());

    ws->edit.deselectAll(false);
    ws->drag(Qt::LeftButton, ws->at(1, 2), ws->at(1, 7));
    undo->undo();
    EXPECT_TRUE(ws->edit.history.canRedo());
    ws->edit.deselectAll(false);
    ws->markRange(2, 15, 1);
    block();
    EXPECT_FALSE(ws->edit.history.canRedo());
    // The undone move left the undo side and the new block ended its redo, so the block is the
    // only step.
    EXPECT_EQ(ws->edit.history.undoCount(), 1u);
}

TEST(PlanHistory, KeepsTheLastHundredStepsAndNamesThem) {
    PlanHistory history;
    int changes = 0;
    history.onChange = [&] { ++changes; };
    EXPECT_EQ(history.undoCaption(), "&Undo");
    Entry entry{"1", 1.0, 1.5, 0.5, "", false, "", ""};
    for (int i = 0; i < 120; ++i) {
        history.begin(PlanStep::Kind::Delete, "", "");
        // Records 1, 2 or 3 entries in turn, so the caption's number tells which step is on top.
        for (int k = 0; k <= i % 3; ++k)
            history.removed(entry);
        history.committed();
    }
    EXPECT_EQ(history.undoCount(), PlanHistory::limit);
    EXPECT_EQ(history.undoCaption(), "&Undo delete of 3 entries"); // step 119: 3 entries
    // One notice for each committed step, none for begin() or for the single entries.
    EXPECT_EQ(changes, 120);
    // A change that wrote nothing is no step.
    history.begin(PlanStep::Kind::Move, "", "");
    history.committed();
    EXPECT_EQ(history.undoCount(), PlanHistory::limit);
    history.undone();
    EXPECT_EQ(history.redoCaption(), "&Redo delete of 3 entries");
    // Step 118 is next: 118 % 3 = 1, so it recorded 2 entries.
    EXPECT_EQ(history.undoCaption(), "&Undo delete of 2 entries");
    history.begin(PlanStep::Kind::Move, "", "");
    history.removed(entry);
    history.inserted(entry);
    // Drops the two recorded entries, so the committed() that follows has nothing to store. The
    // count stays one below the limit because of the earlier undone().
    history.discard();
    history.committed();
    EXPECT_EQ(history.undoCount(), PlanHistory::limit - 1) << "a rolled back change is no step";
}

// Runs the TEST_P cases once per engine; the PlanHistory test needs no database and runs once.
VELKORA_INSTANTIATE_ENGINES(PlanUndoTest);

} // namespace
