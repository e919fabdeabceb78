// Filling the planner grid from a real database, re-reading cells, and the
// optimistic check that detects what a second workstation committed.

#include "controls/rowgrid.h"
#include "planner/cells.h"
#include "planner/plancells.h"

#include "plannertest.h"

#include <gmock/gmock.h>

#include <chrono>
#include <iostream>
#include <vector>

namespace {

[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

class PlanCellsTest : public PlannerDatabaseTest {
protected:
    void SetUp() override {
        PlannerDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        for (Query* q : {&cellQuery, &employeeQuery, &scheduleQuery})
            links.push_back(std::make_unique<QueryLink>(db(), *q));
        grid = std::make_unique<TRowGrid>();
        cache = std::make_unique<PlanCells>(*grid, cellQuery, employeeQuery, scheduleQuery);
        grid->OnClearRowCell = [this](TRowGrid*, RowCell& rc, bool& can) {
            cache->clearRowCell(rc, can);
        };
        cache->showMessage = [this](int id) { messages.push_back(id); };

        // Monday-Friday, 08:00-18:00 in hours; three employees, two clients.
        schedule = addSchedule("week", 0, 5, 8, 18, 24);
        for (const char* name : {"anna", "bert", "carl"}) {
            staff.push_back(addPerson(name));
            insertEmployee(writer, schedule.SCHEDULE_ID, staff.back());
        }
        smith = addPerson("Smith", "Leeds");
        jones = addPerson("Jones", "York");
        db().commit();

        currentSchedule = schedule;
        schedules = {schedule};
        viewWeekFrom(planDay(8));
    }
    void TearDown() override {
        // The grid's cells are freed by the cache; clear the rows first.
        if (cache) {
            grid->SetRowCount(0);
            cache.reset();
        }
        grid.reset();
        links.clear();
        PlannerDatabaseTest::TearDown();
    }

    void viewWeekFrom(double day) {
        cache->units = UnitMap({0, 5, 8, 18, 24}, day, firstVisibleDate, lastVisibleDate);
        cache->lastUnit = 5 * 10 - 1;
    }
    // The cells of a row in grid order.
    std::vector<std::pair<RowCell, Cell>> row(int r) {
        std::vector<std::pair<RowCell, Cell>> cells;
        for (const RowCell& rc : grid->Cells(r))
            cells.emplace_back(rc, *PlanCells::cellOf(rc));
        return cells;
    }
    // A selected copy of what the database holds for a span.
    Cell selectSpan(const std::string& employee, double from, double until) {
        Cell cell;
        cell.entry.EMPLOYEE_ID = employee;
        cell.entry.DATE_FROM = from;
        cell.entry.DATE_UNTIL = until;
        cell.entry.ScheduleId = currentSchedule.SCHEDULE_ID;
        Cells::readCell(cellQuery, cell);
        cell.Selected = true;
        cache->selection.insert(cell);
        return cell;
    }

    // The message a validation refuses with, 0 when it passes; refusals
    // counts how often the refusal (save and re-fill) ran.
    int validationRefusal() {
        try {
            cache->validateSelection([&] { ++refusals; });
        } catch (const UserException& e) {
            return e.messageId();
        }
        return 0;
    }

    int refusals = 0;
    Query cellQuery, employeeQuery, scheduleQuery;
    std::vector<std::unique_ptr<QueryLink>> links;
    std::unique_ptr<TRowGrid> grid;
    std::unique_ptr<PlanCells> cache;
    std::vector<int> messages;
    Schedule schedule;
    std::vector<std::string> staff;
    std::string smith, jones;
};

TEST_P(PlanCellsTest, ShowsTheEntriesOfTheVisibleRangeWithTheirTotals) {
    const std::string app = addApp(smith, 0x80FF00, "checkup");
    addEntry(staff[0], planDay(9, 9), planDay(9, 11), app);   // Tuesday 09-11
    addEntry(staff[1], planDay(10, 13), planDay(10, 14));     // Wednesday block
    addEntry(staff[0], planDay(15, 9), planDay(15, 10), app); // next Monday: outside
    addEntry(staff[2], planDay(5, 9), planDay(5, 10), app);   // previous Friday: outside
    addEntry(staff[2], planDay(12, 17), planDay(13, 9), app); // Friday 17:00 into Saturday
    db().commit();

    cache->fillGrid();
    EXPECT_DOUBLE_EQ(cache->rangeStart, planDay(8, 8));
    EXPECT_DOUBLE_EQ(cache->rangeEnd, planDay(12, 18));
    ASSERT_EQ(grid->GetRowCount(), 3);
    ASSERT_EQ(employees.size(), 3u);

    auto anna = row(0);
    ASSERT_EQ(anna.size(), 1u);
    EXPECT_EQ(anna[0].first.Start, 11);
    EXPECT_EQ(anna[0].first.Units, 2);
    EXPECT_EQ(anna[0].first.Level, 0);
    EXPECT_TRUE(anna[0].second.Found);
    EXPECT_EQ(anna[0].second.entry.APP_ID, app);
    EXPECT_EQ(anna[0].second.data.LASTNAME, "Smith");
    EXPECT_EQ(anna[0].second.data.CITY, "Leeds");
    EXPECT_EQ(anna[0].second.data.INFOTEXT, "checkup");
    EXPECT_EQ(anna[0].second.data.COLOR, 0x80FF00);
    EXPECT_EQ(anna[0].second.entry.ScheduleId, schedule.SCHEDULE_ID);

    auto bert = row(1);
    ASSERT_EQ(bert.size(), 1u);
    EXPECT_EQ(bert[0].first.Start, 25);
    EXPECT_EQ(bert[0].first.Units, 1);
    EXPECT_TRUE(bert[0].second.isBlock());

    // The Friday entry ending on the hidden Saturday is outside the display range.
    EXPECT_TRUE(row(2).empty());
    EXPECT_EQ(messages, std::vector<int>{15});

    EXPECT_NEAR(employees[0].plannedTotal, 2.0 / 24, 1e-9);
    EXPECT_EQ(employees[0].plannedEntries, 1);
    EXPECT_EQ(employees[1].plannedEntries, 0); // a block is no appointment
    EXPECT_EQ(employees[2].plannedEntries, 0);

    // A second fill starts the totals afresh and frees the old cells.
    cache->fillGrid();
    EXPECT_EQ(employees[0].plannedEntries, 1);
    EXPECT_EQ(cache->cellCount(), 2u);
}

TEST_P(PlanCellsTest, ShowsCancelledEntriesOnlyOnRequest) {
    const std::string app = addApp(jones);
    writer.execSQL("update apps set CANCELLED=1 where APP_ID=" + app, 25);
    addEntry(staff[1], planDay(11, 10), planDay(11, 12), app);
    db().commit();

    cache->fillGrid();
    EXPECT_TRUE(row(1).empty());
    EXPECT_EQ(employees[1].plannedEntries, 0);

    cache->showCancelled = true;
    cache->fillGrid();
    auto bert = row(1);
    ASSERT_EQ(bert.size(), 1u);
    EXPECT_TRUE(bert[0].second.entry.CANCELLED);
    EXPECT_EQ(bert[0].first.Start, 32);
    EXPECT_EQ(employees[1].plannedEntries, 1); // counted while shown
}

TEST_P(PlanCellsTest, ReadsTheClientsContactDataOfTheShownAppointmentsAsTheyAreNow) {
    const std::string smiths = addApp(smith);
    const std::string jones1 = addApp(jones);
    addEntry(staff[0], planDay(9, 9), planDay(9, 10), smiths);
    addEntry(staff[1], planDay(9, 9), planDay(9, 10), smiths);
    addEntry(staff[2], planDay(9, 11), planDay(9, 12), jones1);
    addEntry(staff[2], planDay(10, 9), planDay(10, 10)); // a block has no client
    db().commit();
    cache->fillGrid();
    // Changed after the fill: what is read now counts.
    writer.execSQL("update personal set POSTCODE='LS1',TELEPHONE='555-1',TELEPHONE2='555-2' "
                   "where PERSONAL_ID=" +
                       smith,
                   25);
    db().commit();

    cache->readContacts();
    for (int r : {0, 1}) {
        const Data smithsData = row(r).at(0).second.data;
        EXPECT_EQ(smithsData.POSTCODE, "LS1") << "row " << r;
        EXPECT_EQ(smithsData.TELEPHONE, "555-1") << "row " << r;
        EXPECT_EQ(smithsData.TELEPHONE2, "555-2") << "row " << r;
    }
    const Data jonesData = row(2).at(0).second.data;
    EXPECT_EQ(jonesData.PERSONAL_ID, jones);
    EXPECT_EQ(jonesData.TELEPHONE, "");

    // A client whose person row went meanwhile has none.
    writer.execSQL("delete from personal where PERSONAL_ID=" + smith, 25);
    db().commit();
    cache->readContacts();
    EXPECT_EQ(row(0).at(0).second.data.TELEPHONE, "");
    EXPECT_EQ(row(1).at(0).second.data.POSTCODE, "");
}

TEST_P(PlanCellsTest, ShowsMessage15OncePerFillAndDropsTheEntriesConcerned) {
    const std::string app = addApp(smith);
    // Both start before 08:00, although one ends inside the shown hours.
    addEntry(staff[0], planDay(9, 7), planDay(9, 9), app);
    addEntry(staff[1], planDay(9, 6), planDay(9, 7), app);
    addEntry(staff[2], planDay(9, 9), planDay(9, 10), app);
    db().commit();
    Cell early = selectSpan(staff[0], planDay(9, 7), planDay(9, 9));
    ASSERT_TRUE(early.Found);

    cache->fillGrid();
    EXPECT_EQ(messages, std::vector<int>{15});
    EXPECT_TRUE(row(0).empty());
    EXPECT_TRUE(row(1).empty());
    EXPECT_EQ(row(2).size(), 1u);
    // The selected entry that cannot be shown leaves the selection too.
    EXPECT_EQ(cache->selection.count(), 0);
    EXPECT_EQ(employees[0].plannedEntries, 0);

    cache->fillGrid();
    EXPECT_EQ(messages, (std::vector<int>{15, 15}));
}

TEST_P(PlanCellsTest, PlacesSelectedCellsFromTheirStoredCopies) {
    const std::string app = addApp(smith);
    addEntry(staff[0], planDay(9, 9), planDay(9, 11), app);
    db().commit();
    Cell entry = selectSpan(staff[0], planDay(9, 9), planDay(9, 11));
    ASSERT_TRUE(entry.Found);
    // A selected empty range on another employee's row.
    Cell range;
    range.entry.EMPLOYEE_ID = staff[2];
    range.entry.DATE_FROM = planDay(10, 8);
    range.entry.DATE_UNTIL = planDay(10, 10);
    range.entry.ScheduleId = schedule.SCHEDULE_ID;
    cache->selection.insert(range);

    cache->fillGrid();
    auto anna = row(0);
    ASSERT_EQ(anna.size(), 1u); // the entry once, from its stored copy
    EXPECT_EQ(anna[0].first.Level, 1);
    EXPECT_TRUE(anna[0].second.Selected);
    auto carl = row(2);
    ASSERT_EQ(carl.size(), 1u);
    EXPECT_EQ(carl[0].first.Start, 20);
    EXPECT_EQ(carl[0].first.Units, 2);
    EXPECT_FALSE(carl[0].second.Found);

    // A partial refresh places the selection again and leaves the plain cells.
    addEntry(staff[1], planDay(9, 9), planDay(9, 10), app);
    db().commit();
    cache->partialRefresh = true;
    cache->fillGrid();
    cache->partialRefresh = false;
    EXPECT_TRUE(row(1).empty()); // not read: no full fill
    EXPECT_EQ(row(0).size(), 1u);
    EXPECT_EQ(row(2).size(), 1u);
    EXPECT_EQ(cache->cellCount(), 2u);
}

TEST_P(PlanCellsTest, KeepsCellsOfOtherSchedulesUnseenAndShowsOwnCellsOfOtherPersons) {
    Schedule other = addSchedule("other", 0, 7, 8, 18, 24);
    db().commit();
    schedules.push_back(other);
    Cell foreign;
    foreign.entry.EMPLOYEE_ID = jones; // no employee of the current schedule
    foreign.entry.DATE_FROM = planDay(9, 9);
    foreign.entry.DATE_UNTIL = planDay(9, 10);
    foreign.entry.ScheduleId = other.SCHEDULE_ID;
    cache->selection.insert(foreign);
    Cell own = foreign;
    own.entry.EMPLOYEE_ID = smith;
    own.entry.ScheduleId = schedule.SCHEDULE_ID;
    cache->selection.insert(own);

    cache->fillGrid();
    EXPECT_EQ(cache->selection.count(), 2);
    ASSERT_EQ(employees.size(), 4u); // Smith is shown for the cell that needs the row
    EXPECT_EQ(employees[3].PERSONAL_ID, smith);
    EXPECT_FALSE(employees[3].isEmployee);
    ASSERT_EQ(grid->GetRowCount(), 4);
    auto smithRow = row(3);
    ASSERT_EQ(smithRow.size(), 1u);
    EXPECT_TRUE(smithRow[0].second.Selected);
    EXPECT_EQ(TFbase1::indexOfEmployee(jones), 4); // not shown

    // The archive asked for a selection with the schedule filter on: the cell
    // that needs a row of its own leaves the selection.
    cache->selectAfterArchive = true;
    cache->scheduleFilter = true;
    cache->fillGrid();
    EXPECT_EQ(cache->selection.count(), 1);
    EXPECT_EQ(grid->GetRowCount(), 3);
}

TEST_P(PlanCellsTest, ReadCellFollowsTheEntryOfItsSpan) {
    const std::string app = addApp(smith);
    addEntry(staff[0], planDay(9, 9), planDay(9, 11), app);
    db().commit();
    // A free range over the entry picks the entry up.
    Cell range;
    range.entry.EMPLOYEE_ID = staff[0];
    range.entry.DATE_FROM = planDay(9, 8);
    range.entry.DATE_UNTIL = planDay(9, 12);
    Cells::readCell(cellQuery, range);
    EXPECT_TRUE(range.Found);
    EXPECT_EQ(range.entry.APP_ID, app);
    EXPECT_DOUBLE_EQ(range.entry.DATE_FROM, planDay(9, 9));
    EXPECT_EQ(range.data.LASTNAME, "Smith");

    // Once cancelled, the entry stays the cell's own.
    writer.execSQL("update apps set CANCELLED=1 where APP_ID=" + app, 25);
    db().commit();
    Cells::readCell(cellQuery, range);
    EXPECT_TRUE(range.Found);
    EXPECT_TRUE(range.entry.CANCELLED);
    // A free range does not pick up a cancelled entry.
    Cell fresh;
    fresh.entry.EMPLOYEE_ID = staff[0];
    fresh.entry.DATE_FROM = planDay(9, 8);
    fresh.entry.DATE_UNTIL = planDay(9, 12);
    Cells::readCell(cellQuery, fresh);
    EXPECT_FALSE(fresh.Found);
    EXPECT_DOUBLE_EQ(fresh.entry.DATE_FROM, planDay(9, 8));

    // readData follows the appointment; a deleted one is not found.
    writer.execSQL("update apps set INFOTEXT='moved' where APP_ID=" + app, 25);
    db().commit();
    Cells::readData(cellQuery, range);
    EXPECT_TRUE(range.Found);
    EXPECT_EQ(range.data.INFOTEXT, "moved");
    removeApp(writer, app);
    db().commit();
    Cells::readData(cellQuery, range);
    EXPECT_FALSE(range.Found);
}

TEST_P(PlanCellsTest, ValidationFindsWhatAnotherWorkstationCommitted) {
    const std::string app = addApp(smith);
    addEntry(staff[0], planDay(9, 9), planDay(9, 11), app);
    addEntry(staff[1], planDay(9, 9), planDay(9, 11), app);
    db().commit();
    selectSpan(staff[0], planDay(9, 9), planDay(9, 11));
    selectSpan(staff[1], planDay(9, 9), planDay(9, 11));

    EXPECT_EQ(validationRefusal(), 0);
    db().commit();
    EXPECT_EQ(refusals, 0);

    // The second workstation renames the client and commits.
    {
        Query other;
        QueryLink link(second(), other);
        other.execSQL("update personal set LASTNAME='Smythe' where PERSONAL_ID=" + smith, 25);
        second().commit();
    }
    EXPECT_EQ(validationRefusal(), 83);
    db().commit();
    EXPECT_EQ(refusals, 1);
    for (const Cell& stored : cache->selection.getAll()) {
        EXPECT_TRUE(stored.Changed);
        EXPECT_EQ(stored.data.LASTNAME, "Smythe");
    }
    // Red cells paint above the others.
    cache->fillGrid();
    EXPECT_EQ(row(0).at(0).first.Level, 2);

    // The stored copies now match the database: a new check passes.
    for (Cell& stored : cache->selection.getAll()) {
        Cell clean = stored;
        clean.Changed = false;
        cache->selection.reHash(clean, clean, false);
    }
    EXPECT_EQ(validationRefusal(), 0);
    db().commit();
    EXPECT_EQ(refusals, 1);

    // The entry is deleted meanwhile: the cell became an empty range.
    {
        Query other;
        QueryLink link(second(), other);
        other.execSQL("delete from entries where EMPLOYEE_ID=" + staff[1], 25);
        second().commit();
    }
    EXPECT_EQ(validationRefusal(), 83);
    db().commit();
    Cell probe;
    probe.entry.EMPLOYEE_ID = staff[1];
    probe.entry.DATE_FROM = planDay(9, 9);
    probe.entry.DATE_UNTIL = planDay(9, 11);
    ASSERT_TRUE(cache->selection.find(probe));
    EXPECT_FALSE(cache->selection.found().Found);
    EXPECT_TRUE(cache->selection.found().Changed);
}

TEST_P(PlanCellsTest, ARowHeldByAnotherWorkstationRefusesWithMessage84) {
    const std::string app = addApp(smith);
    addEntry(staff[0], planDay(9, 9), planDay(9, 11), app);
    db().commit();
    selectSpan(staff[0], planDay(9, 9), planDay(9, 11));

    // The second workstation is in the middle of changing that employee's row.
    second().lockKey("employee", staff[0]);
    second().beginChange();
    EXPECT_EQ(validationRefusal(), 84);
    db().rollback();
    // Held on every engine (SQLite: the whole database): the refusal ran,
    // the employee is busy and the cell red.
    EXPECT_EQ(refusals, 1);
    EXPECT_TRUE(cache->busy.count(staff[0]));
    EXPECT_TRUE(cache->selection.getAll().at(0).Changed);
    second().rollback();

    // Free again: the check passes and the busy mark goes.
    Cell clean = cache->selection.getAll().at(0);
    clean.Changed = false;
    cache->selection.reHash(clean, clean, false);
    EXPECT_EQ(validationRefusal(), 0);
    db().commit();
    EXPECT_FALSE(cache->busy.count(staff[0]));
}

// A move takes the entry off its row first and checks the target at the
// drop: a held target refuses with 84 and leaves the take-off in the change.
TEST_P(PlanCellsTest, AHeldTargetKeepsWhatTheChangeWroteBefore) {
    if (GetParam() != Engine::PostgreSQL)
        GTEST_SKIP() << "SQLite holds the whole database for the change that wrote";
    const std::string app = addApp(smith);
    addEntry(staff[0], planDay(9, 9), planDay(9, 11), app);
    db().commit();
    selectSpan(staff[1], planDay(9, 13), planDay(9, 15));
    auto entriesOf = [&](Odbc& connection, const std::string& employee) {
        Query q;
        QueryLink link(connection, q);
        q.execSQL("select count(*) as N from entries where EMPLOYEE_ID=" + employee, 25);
        q.next();
        return q.text("N");
    };

    writer.execSQL("delete from entries where EMPLOYEE_ID=" + staff[0], 25);
    second().lockKey("employee", staff[1]);
    EXPECT_EQ(validationRefusal(), 84);
    EXPECT_EQ(refusals, 1);
    EXPECT_TRUE(db().inChange());
    EXPECT_EQ(entriesOf(db(), staff[0]), "0") << "the take-off is still part of the change";
    EXPECT_EQ(entriesOf(second(), staff[0]), "1") << "and not committed";
    second().rollback();

    db().rollback();
    EXPECT_EQ(entriesOf(second(), staff[0]), "1") << "rolling back puts the entry back";
    EXPECT_EQ(entriesOf(second(), staff[1]), "0");
}

// Cells of one held employee wait for the lock once per validation.
TEST_P(PlanCellsTest, AHeldEmployeeIsWaitedForOncePerValidation) {
    for (int hour = 8; hour < 18; hour += 2)
        selectSpan(staff[2], planDay(10, hour), planDay(10, hour + 1));
    ASSERT_EQ(cache->selection.count(), 5u);
    if (GetParam() == Engine::PostgreSQL)
        second().lockKey("employee", staff[2]);
    else
        second().beginChange();

    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(validationRefusal(), 84);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    db().rollback();
    second().rollback();
    EXPECT_EQ(refusals, 1);
    for (const Cell& stored : cache->selection.getAll())
        EXPECT_TRUE(stored.Changed);
    // One lock timeout is about 2 s (PostgreSQL) or 3 s (SQLite's busy wait);
    // five would be 10 s or more.
    EXPECT_LT(seconds, 6.0);
    std::cout << "validation of 5 held cells: " << seconds << " s\n";
}

VELKORA_INSTANTIATE_ENGINES(PlanCellsTest);

} // namespace
