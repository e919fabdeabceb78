// Editing the plan on the grid without a window, on both engines: marking
// ranges, Block and New, moving, copying, resizing and swapping entries with
// the grid's own mouse handling, and the refusals when a second workstation
// got there first.

#include "app/configfile.h"

#include "planworkstation.h"

#include <gmock/gmock.h>

#include <chrono>
#include <functional>

namespace {

// Drives the plan grid with marked ranges and mouse events, then compares what the row cells and
// the selection hold with what the database has committed. Fixture rows are committed before the
// plan is shown, and another workstation's writes go in afterwards, so that the grid works from
// stale data. Grid positions are a row (0 anna, 1 bert, 2 carl) and a unit of one hour, ten units
// to a day starting at 08:00: unit 12 is Tuesday 10:00 and unit 25 is Wednesday 13:00. A cell's
// Level reads 0 when plain, 1 when selected and 2 when painted red after a refusal. An open change
// shows in ws->changed and db.inChange(), which have to be false again once an action is committed
// or refused outright.
[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

// Adds nothing to the shared fixture; the separate class gives these tests their own suite name,
// which the instantiation at the end refers to.
class PlanEditTest : public WorkstationTest {};

TEST_P(PlanEditTest, MarkedRangesBecomeBlocksWithOneCommit) {
    show();
    ws->markRange(0, 1, 2); // anna, Monday 09-11
    ASSERT_EQ(ws->cells.selection.count(), 1);
    ASSERT_EQ(ws->rowCells(0).size(), 1u);
    EXPECT_EQ(ws->rowCells(0)[0].Level, 1);
    EXPECT_EQ(ws->rowCells(0)[0].Start, 1);
    EXPECT_EQ(ws->rowCells(0)[0].Units, 2);
    const Cell range = ws->row(0)[0];
    // Found is false because the range exists only on the grid: no stored entry stands behind it
    // until New is run.
    EXPECT_FALSE(range.Found);
    EXPECT_DOUBLE_EQ(range.entry.DATE_FROM, planDay(8, 9));
    EXPECT_DOUBLE_EQ(range.entry.DATE_UNTIL, planDay(8, 11));
    // Times are counted in days, so the two hours from 09:00 to 11:00 are 2/24.
    EXPECT_DOUBLE_EQ(range.entry.DATE_DIFF, 2.0 / 24);

    // The same span again (marked on top with Alt) is refused; the range
    // stays under way.
    ws->markRange(0, 1, 2, Qt::AltModifier);
    EXPECT_EQ(ws->cells.selection.count(), 1);
    EXPECT_EQ(ws->rowCells(0).size(), 1u);
    EXPECT_EQ(ws->grid.DragState(), dsRange);
    // Escape ends the range drag that the refused marking left open. The first range stays
    // selected and is booked further down together with bert's.
    ws->escape();
    EXPECT_FALSE(ws->changed);

    ws->markRange(1, 12, 3); // bert, Tuesday 10-13
    ws->edit.entriesNew(false, locate);
    // One call books the ranges of both rows, and both are already committed when it returns.
    EXPECT_EQ(committed(staff[0], planDay(8, 9), planDay(8, 11)), 1);
    EXPECT_EQ(committed(staff[1], planDay(9, 10), planDay(9, 13)), 1);
    EXPECT_FALSE(ws->changed);
    for (int r : {0, 1}) {
        ASSERT_EQ(ws->row(r).size(), 1u);
        EXPECT_TRUE(ws->row(r)[0].isBlock());
        // The new blocks stay selected here, which is why the next call to New finds itself
        // working on top of existing entries.
        EXPECT_TRUE(ws->row(r)[0].Selected);
    }
    EXPECT_EQ(employees[0].plannedEntries, 0) << "blocks are no appointments";

    // Blocking on top of an entry paints it red and creates nothing.
    EXPECT_EQ(refusal([&] { ws->edit.entriesNew(false, locate); }), 4);
    EXPECT_EQ(committedCount(), 2);
    EXPECT_EQ(ws->rowCells(0)[0].Level, 2);

    // With clearAfter the selection goes after New.
    ws->edit.deselectAll(false);
    // Set only after the earlier checks, because those rely on the blocks still being selected
    // after New.
    config.clearAfter = true;
    ws->markRange(2, 30, 1);
    ws->edit.entriesNew(false, locate);
    EXPECT_EQ(ws->cells.selection.count(), 0);
    EXPECT_EQ(committedCount(), 3);
}

// Overlapping selected ranges of one employee, however they were selected,
// are refused together: red, a message, and nothing inserted.
TEST_P(PlanEditTest, BlockRefusesOverlappingRangesOfOneEmployee) {
    // Returns the message text instead of its number, since this refusal is recognised by its
    // wording. An empty string means that nothing was thrown.
    auto refusalText = [&] {
        try {
            ws->edit.entriesNew(false, locate);
        } catch (const UserException& e) {
            return e.message();
        }
        return std::string();
    };
    // Three routes to the same state: two overlapping ranges in anna's row. The check in New must
    // not depend on which command produced them.
    struct Way {
        const char* name;
        std::function<void()> select;
    } ways[] = {
        {"marked with Alt on top of a range",
         [&] {
             ws->markRange(0, 1, 2);                  // anna 09-11
             ws->markRange(0, 2, 2, Qt::AltModifier); // anna 10-12
         }},
        {"Set Range twice",
         [&] {
             ws->commands.setRange(planDay(8, 9), planDay(8, 11), {staff[0]}, 1, 1);
             ws->commands.setRange(planDay(8, 10), planDay(8, 12), {staff[0]}, 1, 1);
         }},
        {"Find Empty over a marked range",
         [&] {
             ws->markRange(0, 1, 2); // anna 09-11; the free day around it is found
             ws->commands.findEmpty(planDay(8), planDay(8), {schedule.SCHEDULE_ID}, 1, 1);
         }},
    };
    show();
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        // Each way starts from an empty selection and a freshly shown week; ranges left over from
        // the previous way would upset the count of three below.
        ws->edit.deselectAll(false);
        ws->show(schedule, planDay(8));
        way.select();
        // Bert's range overlaps nothing, yet it must not be booked either: one bad pair refuses
        // the whole call. He also shows that only the employee concerned turns red.
        ws->markRange(1, 1, 2); // bert 09-11, on its own
        ASSERT_EQ(ws->cells.selection.count(), 3);
        EXPECT_EQ(refusalText(), "Cannot insert overlapping ranges of one employee.");
        EXPECT_EQ(committedCount(), 0);
        EXPECT_FALSE(ws->changed);
        EXPECT_FALSE(ws->db.inChange());
        for (const Cell& cell : ws->cells.selection.getAll())
            EXPECT_EQ(cell.Changed, cell.entry.EMPLOYEE_ID == staff[0]) << "anna's are red";
        for (const RowCell& rowCell : ws->rowCells(0))
            EXPECT_EQ(rowCell.Level, 2);
    }

    // Ranges that only touch are booked.
    ws->edit.deselectAll(false);
    // The first range ends at 10:00 exactly where the second starts. An end equal to the next
    // start is no overlap, so two separate blocks are stored.
    ws->markRange(0, 1, 1); // anna 09-10
    ws->markRange(0, 2, 1); // anna 10-11
    ws->edit.entriesNew(false, locate);
    EXPECT_EQ(committed(staff[0], planDay(8, 9), planDay(8, 10)), 1);
    EXPECT_EQ(committed(staff[0], planDay(8, 10), planDay(8, 11)), 1);
}

TEST_P(PlanEditTest, NewInSchedulingModeMakesEntriesOfTheAppointment) {
    show();
    // With nothing selected the same call is refused with message 3 outside scheduling mode, but
    // returns without a message when the first argument is true.
    EXPECT_EQ(refusal([&] { ws->edit.entriesNew(false, locate); }), 3);
    EXPECT_EQ(refusal([&] { ws->edit.entriesNew(true, locate); }), 0) << "silent for the wizard";

    const std::string app = addApp(smith, 0x80FF00, "checkup");
    db().commit();
    ws->markRange(0, 1, 2);
    ws->markRange(2, 3, 1);
    // The appointment to book is handed over in locate; in scheduling mode the new entries take
    // its APP_ID, and the cells show the person's name and the info text.
    locate = app;
    ws->edit.entriesNew(true, locate);
    EXPECT_EQ(committed(staff[0], planDay(8, 9), planDay(8, 11)), 1);
    const Cell made = ws->row(0).at(0);
    EXPECT_TRUE(made.isAppointment());
    EXPECT_EQ(made.entry.APP_ID, app);
    EXPECT_EQ(made.data.LASTNAME, "Smith");
    EXPECT_EQ(made.data.INFOTEXT, "checkup");
    EXPECT_EQ(employees[0].plannedEntries, 1);
    // Anna's two hours count as 2/24 of a day. Unlike blocks, entries of an appointment go into
    // the employee's planned count and total.
    EXPECT_NEAR(employees[0].plannedTotal, 2.0 / 24, 1e-9);
    EXPECT_EQ(employees[2].plannedEntries, 1);

    // A cancelled appointment gets no entries.
    ws->edit.deselectAll(false);
    writer.execSQL("update apps set CANCELLED=1 where APP_ID=" + app, 25);
    db().commit();
    // Bert, Wednesday 08-10. The refusal leaves this range selected, so the last call of the test
    // can still turn it into a block.
    ws->markRange(1, 20, 2);
    EXPECT_EQ(refusal([&] { ws->edit.entriesNew(true, locate); }), 5);
    EXPECT_EQ(committedCount(), 2);

    // Outside scheduling mode the locate text is cleared: blocks.
    ws->edit.entriesNew(false, locate);
    EXPECT_TRUE(locate.empty());
    EXPECT_TRUE(ws->row(1).at(0).isBlock());
}

TEST_P(PlanEditTest, BlockingWhatAnotherWorkstationBlockedGives83AndARedCell) {
    show();
    ws->markRange(0, 1, 2);
    // Written after the range was marked, so the grid still shows the time as free and only the
    // check against the database can notice the clash.
    otherBlocks(staff[0], planDay(8, 9), planDay(8, 11));

    EXPECT_EQ(refusal([&] { ws->edit.entriesNew(false, locate); }), 83);
    EXPECT_EQ(committed(staff[0], planDay(8, 9), planDay(8, 11)), 1) << "only the other's";
    ASSERT_EQ(ws->rowCells(0).size(), 1u);
    EXPECT_EQ(ws->rowCells(0)[0].Level, 2);
    // The marked range has given way to the stored entry of the other workstation, so the user
    // sees what is in the way.
    EXPECT_TRUE(ws->row(0)[0].Found);
    EXPECT_FALSE(ws->db.inChange()) << "a refused change holds nothing";

    ws->edit.deselectAll(true);
    EXPECT_EQ(ws->cells.selection.count(), 0);
    EXPECT_EQ(ws->rowCells(0)[0].Level, 0);
    // Deselecting takes away the red but not the cell, because it now stands for a real entry. A
    // mere range would have vanished.
    EXPECT_TRUE(ws->row(0)[0].isBlock());
}

TEST_P(PlanEditTest, RowsHeldByAnotherWorkstationGive84) {
    show();
    ws->markRange(0, 1, 2);
    // PostgreSQL holds the employee's rows, SQLite the whole database.
    if (GetParam() == Engine::PostgreSQL)
        otherHolds(staff[0]);
    else
        second().beginChange();
    EXPECT_EQ(refusal([&] { ws->edit.entriesNew(false, locate); }), 84);
    // The employee is remembered as busy while somebody else holds the rows. The successful
    // booking at the end of the test clears the mark again.
    EXPECT_TRUE(ws->cells.busy.count(staff[0]));
    EXPECT_EQ(ws->rowCells(0)[0].Level, 2);
    EXPECT_FALSE(ws->db.inChange()) << "a refused change holds nothing";
    // Lets go of the other workstation's hold; without this the second attempt would be refused
    // with 84 as well.
    second().rollback();

    // The refused range has to go first, since marking the same span on top of it would be
    // refused.
    ws->edit.deselectAll(true);
    ws->markRange(0, 1, 2);
    ws->edit.entriesNew(false, locate);
    EXPECT_EQ(committed(staff[0], planDay(8, 9), planDay(8, 11)), 1);
    EXPECT_FALSE(ws->cells.busy.count(staff[0]));
}

TEST_P(PlanEditTest, MovingCopyingResizingAndSwappingEntries) {
    const std::string app = addApp(smith);
    addEntry(staff[0], planDay(8, 9), planDay(8, 11), app); // anna, Monday 09-11
    addEntry(staff[1], planDay(9, 10), planDay(9, 11));     // bert, Tuesday 10-11
    db().commit();
    show();
    // Only anna's entry belongs to an appointment. Bert's is a block and is left out of the
    // planned counts.
    ASSERT_EQ(employees[0].plannedEntries, 1);

    // Move anna's entry to carl, Wednesday 13:00.
    ws->drag(Qt::LeftButton, ws->at(0, 1), ws->at(2, 25));
    EXPECT_EQ(ws->grid.DragState(), dsIdle);
    // The move takes the entry away from anna and stores it for carl in one commit. Its length of
    // two hours is kept, so a drop at 13:00 ends at 15:00.
    EXPECT_EQ(committed(staff[0], planDay(8, 9), planDay(8, 11)), 0);
    EXPECT_EQ(committed(staff[2], planDay(10, 13), planDay(10, 15)), 1);
    EXPECT_FALSE(ws->changed);
    ASSERT_EQ(ws->row(2).size(), 1u);
    EXPECT_EQ(ws->row(2)[0].entry.APP_ID, app);
    EXPECT_FALSE(ws->row(2)[0].Selected) << "an unselected entry stays unselected";
    EXPECT_EQ(employees[0].plannedEntries, 0);
    EXPECT_EQ(employees[2].plannedEntries, 1);
    EXPECT_NEAR(employees[2].plannedTotal, 2.0 / 24, 1e-9);

    // Copy bert's block with the right button to Thursday 10:00.
    ws->drag(Qt::RightButton, ws->at(1, 12), ws->at(1, 32));
    EXPECT_EQ(committed(staff[1], planDay(9, 10), planDay(9, 11)), 1);
    EXPECT_EQ(committed(staff[1], planDay(11, 10), planDay(11, 11)), 1);
    EXPECT_EQ(ws->row(1).size(), 2u);

    // Resize carl's entry by its end to 16:00.
    const QPoint end = ws->boundary(2, 27) - QPoint(2, 0);
    ws->drag(Qt::LeftButton, end, ws->boundary(2, 28) - QPoint(2, 0));
    EXPECT_EQ(committed(staff[2], planDay(10, 13), planDay(10, 15)), 0);
    EXPECT_EQ(committed(staff[2], planDay(10, 13), planDay(10, 16)), 1);

    // Swap: carl's entry onto bert's Tuesday block with Shift held at the drop.
    ws->drag(Qt::LeftButton, ws->at(2, 25), ws->at(1, 12), Qt::ShiftModifier);
    EXPECT_EQ(ws->grid.DragState(), dsMove) << "bert's block is carried now";
    EXPECT_TRUE(ws->changed) << "no commit before the second drop";
    // Bert's old block still counts as committed, because the exchange so far exists only inside
    // the open change.
    EXPECT_EQ(committed(staff[1], planDay(9, 10), planDay(9, 11)), 1);
    // The second drop puts bert's block where carl's entry came from, Wednesday 13:00, and commits
    // both halves of the swap together.
    ws->grid.MouseDown(Qt::LeftButton, {}, ws->at(2, 25).x(), ws->at(2, 25).y());
    ws->release(Qt::LeftButton, ws->at(2, 25));
    EXPECT_EQ(ws->grid.DragState(), dsIdle);
    EXPECT_FALSE(ws->changed);
    // carl's entry of three hours now starts where bert's block started.
    EXPECT_EQ(committed(staff[1], planDay(9, 10), planDay(9, 13)), 1);
    EXPECT_EQ(committed(staff[1], planDay(9, 10), planDay(9, 11)), 0);
    EXPECT_EQ(committed(staff[2], planDay(10, 13), planDay(10, 14)), 1);
    // What remains is bert's Tuesday entry 10-13, his copied block on Thursday and the one-hour
    // block now with carl on Wednesday 13-14.
    EXPECT_EQ(committedCount(), 3);
    EXPECT_EQ(employees[1].plannedEntries, 1);
    EXPECT_EQ(employees[2].plannedEntries, 0);
}

// The carried entry lasts two hours, so dropped at 13:00 it would run to 15:00 and meet the other
// workstation's block of 14-15.
TEST_P(PlanEditTest, ADropOnTimeAnotherWorkstationFilledGives83AndEscapePutsTheEntryBack) {
    addEntry(staff[0], planDay(8, 9), planDay(8, 11)); // anna, Monday 09-11
    db().commit();
    show();
    const bool sqlite = GetParam() == Engine::SQLite;
    // On SQLite a carried entry holds the database's write lock, so the other
    // workstation fills the target before the entry is taken.
    if (sqlite)
        otherBlocks(staff[2], planDay(10, 14), planDay(10, 15));
    ws->press(Qt::LeftButton, ws->at(0, 1));
    ASSERT_EQ(ws->grid.DragState(), dsMove);
    EXPECT_TRUE(ws->changed) << "the entry is deleted inside the open change";
    // The deletion is not committed yet, so a reader outside the change still finds the entry.
    EXPECT_EQ(committed(staff[0], planDay(8, 9), planDay(8, 11)), 1);
    if (sqlite) {
        // Nobody else can write meanwhile: the refusal rule gives 84.
        Query q;
        QueryLink link(second(), q);
        try {
            second().beginChange();
            ADD_FAILURE() << "the write lock was free";
        } catch (const DBException& e) {
            EXPECT_EQ(conflictMessageId(e), 84);
        }
    } else {
        otherBlocks(staff[2], planDay(10, 14), planDay(10, 15));
    }

    int message = 0;
    try {
        ws->release(Qt::LeftButton, ws->at(2, 25)); // carl, Wednesday 13-15
    } catch (const UserException& e) {
        message = e.messageId();
    }
    EXPECT_EQ(message, 83);
    EXPECT_EQ(ws->grid.DragState(), dsMove) << "the entry stays carried";
    EXPECT_TRUE(ws->changed);
    // A refused drop keeps the change open for another try. Escape gives it up, which brings
    // anna's entry back on the grid and leaves it stored as before.
    ws->escape();
    EXPECT_EQ(ws->grid.DragState(), dsIdle);
    EXPECT_EQ(committed(staff[0], planDay(8, 9), planDay(8, 11)), 1);
    EXPECT_EQ(committed(staff[2], planDay(10, 13), planDay(10, 15)), 0);
    ASSERT_EQ(ws->row(0).size(), 1u);
    EXPECT_TRUE(ws->row(0)[0].isBlock());
}

TEST_P(PlanEditTest, ACarriedCopyHoldsNothingForOtherWorkstations) {
    addEntry(staff[0], planDay(8, 9), planDay(8, 11));
    db().commit();
    show();
    // The right button picks up a copy. The original is not deleted, so no change has to stay open
    // while the copy is carried.
    ws->press(Qt::RightButton, ws->at(0, 1));
    ASSERT_EQ(ws->grid.DragState(), dsCopy);
    EXPECT_FALSE(ws->changed);
    EXPECT_FALSE(ws->db.inChange()) << "the check at the pick-up let go";
    // Another workstation writes meanwhile, where the copy is going.
    otherBlocks(staff[1], planDay(8, 9), planDay(8, 11));
    EXPECT_EQ(refusal([&] { ws->release(Qt::RightButton, ws->at(1, 1)); }), 83);
    EXPECT_EQ(ws->grid.DragState(), dsCopy) << "still carried";
    EXPECT_FALSE(ws->db.inChange()) << "the refused drop let go too";
    ws->escape();
    EXPECT_EQ(ws->grid.DragState(), dsIdle);
    // Anna's original and the other workstation's block; the refused copy added nothing.
    EXPECT_EQ(committedCount(), 2);
}

TEST_P(PlanEditTest, TakingAnEntryAnotherWorkstationChangedGives83) {
    const std::string app = addApp(smith);
    addEntry(staff[0], planDay(8, 9), planDay(8, 11), app);
    db().commit();
    show();
    // The entry's own row is untouched, only its appointment differs. That is enough for a
    // conflict, because the cell shows the appointment's data as well.
    otherRuns("update apps set INFOTEXT='changed' where APP_ID=" + app);

    EXPECT_EQ(refusal([&] { ws->press(Qt::LeftButton, ws->at(0, 1)); }), 83);
    EXPECT_EQ(ws->grid.DragState(), dsIdle);
    EXPECT_FALSE(ws->changed);
    EXPECT_FALSE(ws->db.inChange());
    ASSERT_EQ(ws->rowCells(0).size(), 1u);
    EXPECT_EQ(ws->rowCells(0)[0].Level, 2) << "red, and selected so that it shows";
    // The refusal has read the row again, so the user sees the new text before trying once more.
    EXPECT_EQ(ws->row(0)[0].data.INFOTEXT, "changed");
    EXPECT_EQ(committed(staff[0], planDay(8, 9), planDay(8, 11)), 1);
}

TEST_P(PlanEditTest, DeletingAnEntryThatIsGoneIsAConflict) {
    addEntry(staff[0], planDay(8, 9), planDay(8, 11));
    db().commit();
    show();
    otherRuns("delete from entries where EMPLOYEE_ID=" + staff[0]);
    // The cell is taken from the grid, which has not noticed the deletion yet. Removing it must
    // therefore fail on the database, not on the screen.
    RowCell rowCell = ws->rowCells(0).at(0);
    bool canRemove = true;
    EXPECT_EQ(refusal([&] { ws->edit.removeRowCell(rowCell, canRemove); }), 83);
    EXPECT_FALSE(ws->changed);
    EXPECT_TRUE(ws->rowCells(0).empty()) << "re-filled with what is there";
}

TEST_P(PlanEditTest, CtrlClickTogglesTheSelection) {
    addEntry(staff[0], planDay(8, 9), planDay(8, 11));
    db().commit();
    show();
    // Press and release at the same point with Ctrl held, so the click toggles the entry and no
    // drag is left under way.
    auto ctrlClick = [&](int row, int unit) {
        const QPoint p = ws->at(row, unit);
        ws->grid.MouseDown(Qt::LeftButton, Qt::ControlModifier, p.x(), p.y());
        ws->grid.MouseUp(Qt::LeftButton, Qt::ControlModifier, p.x(), p.y());
    };
    ctrlClick(0, 1);
    EXPECT_EQ(ws->rowCells(0).at(0).Level, 1);
    EXPECT_EQ(ws->cells.selection.count(), 1);
    // The flag tells a following double-click that its first click was already used up by a
    // toggle.
    EXPECT_TRUE(ws->edit.toggledByClick);
    EXPECT_EQ(ws->grid.DragState(), dsIdle);
    // The double-click after a toggle does nothing but end it.
    EXPECT_EQ(ws->edit.dblClickRowCell(ws->rowCells(0).at(0)), PlanEdit::DoubleClick::Nothing);
    EXPECT_FALSE(ws->edit.toggledByClick);

    ctrlClick(0, 1);
    EXPECT_EQ(ws->rowCells(0).at(0).Level, 0);
    EXPECT_EQ(ws->cells.selection.count(), 0);
    // The double-click only resets the flag; Level stays 0, so the entry is not selected again.
    ws->edit.dblClick(Qt::NoModifier, ws->at(0, 1)); // the end of a double-click
    EXPECT_FALSE(ws->edit.toggledByClick);
    EXPECT_EQ(ws->rowCells(0).at(0).Level, 0);

    // A range deselected is gone.
    ws->markRange(1, 4, 2);
    ASSERT_EQ(ws->rowCells(1).size(), 1u);
    // Without a toggle before it, a double-click on a marked range asks for scheduling.
    EXPECT_EQ(ws->edit.dblClickRowCell(ws->rowCells(1).at(0)), PlanEdit::DoubleClick::Schedule);
    ctrlClick(1, 4);
    // Nothing stored stands behind a range, so deselecting empties the row, whereas anna's entry
    // above stayed with Level 0.
    EXPECT_TRUE(ws->rowCells(1).empty());
    EXPECT_EQ(ws->cells.selection.count(), 0);
    EXPECT_FALSE(ws->changed);
}

// Runs the tests of this suite once per engine; GetParam() in the tests above gives the engine in
// use.
VELKORA_INSTANTIATE_ENGINES(PlanEditTest);

} // namespace
