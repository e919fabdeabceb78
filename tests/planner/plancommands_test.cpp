// The commands on the whole selection without a window, on both engines:
// Delete, Split, Set Range, Find Empty, selecting an appointment's entries
// and browsing, each checked in the database.

#include "planner/cells.h"

#include "planworkstation.h"

#include <gmock/gmock.h>

namespace {

[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

class PlanCommandsTest : public WorkstationTest {
protected:
    // Ctrl+click on the cell at a unit of a row.
    void ctrlClick(int row, int unit) {
        const QPoint p = ws->at(row, unit);
        ws->grid.MouseDown(Qt::LeftButton, Qt::ControlModifier, p.x(), p.y());
        ws->grid.MouseUp(Qt::LeftButton, Qt::ControlModifier, p.x(), p.y());
    }
    // The entries as a second workstation sees them, in hours of Monday the
    // 8th (to the half hour), each of the appointment.
    std::vector<std::pair<double, double>> committedHours(const std::string& app) {
        auto hours = [](const std::string& text) {
            TDateTime value = 0;
            EXPECT_TRUE(DateTime::tryParseDb(text, value)) << text;
            return std::round(48 * (value - planDay(8))) / 2;
        };
        std::vector<std::pair<double, double>> spans;
        Query q;
        QueryLink link(second(), q);
        q.execSQL("select DATE_FROM,DATE_UNTIL,APP_ID from entries order by DATE_FROM", 25);
        while (q.next()) {
            EXPECT_EQ(q.asText(q.fieldByColumn(3)), app);
            spans.emplace_back(hours(q.asText(q.fieldByColumn(1))),
                               hours(q.asText(q.fieldByColumn(2))));
        }
        second().commit();
        return spans;
    }
    // The stored cells of the selection, by employee and start.
    std::vector<std::pair<std::string, double>> selected() const {
        std::vector<std::pair<std::string, double>> spans;
        for (const Cell& cell : ws->cells.selection.getAll())
            spans.emplace_back(cell.entry.EMPLOYEE_ID, cell.entry.DATE_FROM);
        std::sort(spans.begin(), spans.end());
        return spans;
    }
};

TEST_P(PlanCommandsTest, DeleteAsksForMoreThanOneAndDeletesExactlyTheSelected) {
    const std::string app = addApp(smith);
    addEntry(staff[0], planDay(8, 9), planDay(8, 11), app);
    addEntry(staff[0], planDay(9, 9), planDay(9, 10), app);
    addEntry(staff[1], planDay(8, 9), planDay(8, 10));
    addEntry(staff[2], planDay(10, 9), planDay(10, 10)); // stays
    db().commit();
    show();
    ASSERT_EQ(employees[0].plannedEntries, 2);
    for (auto [row, unit] : {std::pair{0, 1}, {0, 11}, {1, 1}})
        ctrlClick(row, unit);
    ASSERT_EQ(ws->cells.selection.count(), 3);

    // No keeps everything.
    ws->answerYes = false;
    ws->commands.editDelete();
    ASSERT_EQ(ws->questions.size(), 1u);
    EXPECT_EQ(ws->questions[0], "The following number of entries will be deleted: 3, Continue?");
    EXPECT_EQ(committedCount(), 4);

    ws->answerYes = true;
    ws->commands.editDelete();
    EXPECT_EQ(committedCount(), 1);
    EXPECT_EQ(committed(staff[2], planDay(10, 9), planDay(10, 10)), 1);
    EXPECT_FALSE(ws->changed);
    // The deleted entries stay selected as empty ranges; the totals follow.
    EXPECT_EQ(ws->cells.selection.count(), 3);
    for (const Cell& cell : ws->cells.selection.getAll())
        EXPECT_FALSE(cell.Found);
    EXPECT_EQ(employees[0].plannedEntries, 0);
    EXPECT_NEAR(employees[0].plannedTotal, 0, 1e-9);

    // One selected entry goes without a question.
    ws->edit.deselectAll(false);
    ctrlClick(2, 21);
    ws->commands.editDelete();
    EXPECT_EQ(ws->questions.size(), 2u);
    EXPECT_EQ(committedCount(), 0);
}

TEST_P(PlanCommandsTest, DeleteRefusesEmptyRangesAndWhatAnotherWorkstationChanged) {
    EXPECT_EQ(refusal([&] { ws->commands.editDelete(); }), 3);
    addEntry(staff[0], planDay(8, 9), planDay(8, 11));
    db().commit();
    show();
    ws->markRange(1, 1, 2);
    EXPECT_EQ(refusal([&] { ws->commands.editDelete(); }), 7);
    ASSERT_EQ(ws->rowCells(1).size(), 1u);
    EXPECT_EQ(ws->rowCells(1)[0].Level, 2) << "the range turns red";
    EXPECT_TRUE(ws->questions.empty());

    ws->edit.deselectAll(false);
    ctrlClick(0, 1);
    otherRuns("update entries set DATE_DIFF=" + dialect().dateTime(1.0 / 24) +
              " where EMPLOYEE_ID=" + staff[0]);
    // A changed stored length is no change the planner shows; a moved entry is.
    otherRuns("update entries set DATE_UNTIL=" + dialect().dateTime(planDay(8, 10)) +
              " where EMPLOYEE_ID=" + staff[0]);
    EXPECT_EQ(refusal([&] { ws->commands.editDelete(); }), 83);
    EXPECT_EQ(committedCount(), 1);
    EXPECT_FALSE(ws->db.inChange());
}

TEST_P(PlanCommandsTest, SplitCutsRangesOutOfEntries) {
    const std::string app = addApp(smith);
    addEntry(staff[0], planDay(8, 9), planDay(8, 13), app); // anna Monday 09-13
    addEntry(staff[1], planDay(8, 9), planDay(8, 11));      // bert Monday 09-11
    addEntry(staff[2], planDay(8, 9), planDay(8, 11));      // carl Monday 09-11
    db().commit();
    show();
    EXPECT_EQ(refusal([&] { ws->commands.editSplit(); }), 8);

    ws->markRange(0, 2, 1, Qt::AltModifier); // 10-11 inside anna's entry
    ws->markRange(1, 1, 2, Qt::AltModifier); // bert's whole entry
    ws->markRange(2, 2, 2, Qt::AltModifier); // 10-12, past carl's end
    ws->commands.editSplit();
    ASSERT_EQ(ws->questions.size(), 1u);
    EXPECT_EQ(ws->questions[0], "The following number of entries will be split: 3, Continue?");
    // anna keeps a head and a tail of the appointment.
    EXPECT_EQ(committed(staff[0], planDay(8, 9), planDay(8, 10)), 1);
    EXPECT_EQ(committed(staff[0], planDay(8, 11), planDay(8, 13)), 1);
    EXPECT_EQ(committed(staff[0], planDay(8, 9), planDay(8, 13)), 0);
    // bert's entry is gone whole, carl's stays and its range is red.
    EXPECT_EQ(committed(staff[1], planDay(8, 9), planDay(8, 11)), 0);
    EXPECT_EQ(committed(staff[2], planDay(8, 9), planDay(8, 11)), 1);
    EXPECT_EQ(committedCount(), 3);
    EXPECT_EQ(ws->informations, std::vector<int>{10});
    bool redRange = false;
    for (const Cell& cell : ws->cells.selection.getAll())
        redRange = redRange || (cell.entry.EMPLOYEE_ID == staff[2] && cell.Changed);
    EXPECT_TRUE(redRange);
    EXPECT_FALSE(ws->changed);

    // A head keeps the appointment and its length in units.
    Cell head;
    head.entry.EMPLOYEE_ID = staff[0];
    head.entry.DATE_FROM = planDay(8, 9);
    head.entry.DATE_UNTIL = planDay(8, 10);
    Cells::readCell(ws->cellQuery, head);
    EXPECT_EQ(head.entry.APP_ID, app);
    EXPECT_NEAR(head.entry.DATE_DIFF, 1.0 / 24, 1e-9);
}

// Split while another workstation holds the employee (84, nothing written,
// nothing held), on an entry that starts before the shown hours (its head
// cannot be counted in this view's units: red, message 10), and with a range
// on free time (dropped from the selection without a word).
TEST_P(PlanCommandsTest, SplitRefusalsAndRangesOnFreeTime) {
    const std::string app = addApp(smith);
    addEntry(staff[0], planDay(8, 9), planDay(8, 13), app); // anna 09-13
    addEntry(staff[2], planDay(8, 7), planDay(8, 10));      // carl 07-10, not shown
    db().commit();
    show();
    ASSERT_TRUE(ws->rowCells(2).empty());

    ws->markRange(0, 2, 1, Qt::AltModifier); // 10-11 inside anna's entry
    // PostgreSQL holds the employee's rows, SQLite the whole database.
    if (GetParam() == Engine::PostgreSQL)
        otherHolds(staff[0]);
    else
        second().beginChange();
    EXPECT_EQ(refusal([&] { ws->commands.editSplit(); }), 84);
    second().rollback();
    EXPECT_FALSE(ws->db.inChange());
    EXPECT_FALSE(ws->changed);
    EXPECT_TRUE(ws->informations.empty());
    EXPECT_EQ(committed(staff[0], planDay(8, 9), planDay(8, 13)), 1);
    EXPECT_EQ(committedCount(), 2);
    ASSERT_EQ(ws->cells.selection.count(), 1);
    EXPECT_TRUE(ws->cells.selection.getAll()[0].Changed) << "red";
    EXPECT_TRUE(ws->cells.busy.count(staff[0]));

    ws->edit.deselectAll(false);
    ws->markRange(2, 1, 1); // carl 09-10, on his hidden entry's shown end
    ws->commands.editSplit();
    EXPECT_EQ(ws->informations, std::vector<int>{10});
    EXPECT_EQ(committed(staff[2], planDay(8, 7), planDay(8, 10)), 1);
    EXPECT_EQ(committedCount(), 2);
    ASSERT_EQ(ws->cells.selection.count(), 1);
    EXPECT_TRUE(ws->cells.selection.getAll()[0].Changed) << "red";

    ws->edit.deselectAll(false);
    ws->informations.clear();
    ws->markRange(1, 5, 2); // bert 13-15, free
    ws->commands.editSplit();
    EXPECT_TRUE(ws->informations.empty());
    EXPECT_EQ(committedCount(), 2);
    EXPECT_EQ(ws->cells.selection.count(), 0);
    EXPECT_TRUE(ws->rowCells(1).empty());
    EXPECT_FALSE(ws->db.inChange());

    // With the employee free again the first split goes through.
    ws->markRange(0, 2, 1, Qt::AltModifier);
    ws->commands.editSplit();
    EXPECT_EQ(committed(staff[0], planDay(8, 9), planDay(8, 10)), 1);
    EXPECT_EQ(committed(staff[0], planDay(8, 11), planDay(8, 13)), 1);
    EXPECT_FALSE(ws->cells.busy.count(staff[0]));
}

// Ranges marked on a half-hour schedule, split while the hourly one shows:
// a range that cuts inside an hour is refused (red, message 10) and nothing is
// written for it; a range on whole hours is split as usual.
TEST_P(PlanCommandsTest, SplitRefusesRangesThatCutInsideTheShownUnits) {
    const Schedule halves = addSchedule("halves", 0, 5, 16, 36, 48); // unit = 2 x (hour - 8)
    insertEmployee(writer, halves.SCHEDULE_ID, staff[0]);
    const std::string app = addApp(smith);
    db().commit();
    using Spans = std::vector<std::pair<double, double>>;
    struct Case {
        double from, until; // the range, in hours of Monday
        Spans after;        // anna's entries afterwards
    } cases[] = {
        {9.5, 10, {{9, 11}}},                       // both bounds inside hours
        {10, 10.5, {{9, 11}}},                      // the tail would start at 11:00
        {9.5, 11, {{9, 11}}},                       // the head would end at 09:00
        {9, 9.5, {{9, 11}}},   {10, 11, {{9, 10}}}, // whole hours: head only
        {9, 10, {{10, 11}}},                        // tail only
        {9, 11, {}},                                // the whole entry
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.from) + "-" + std::to_string(c.until));
        writer.execSQL("delete from entries", 25);
        addEntry(staff[0], planDay(8, 9), planDay(8, 11), app);
        db().commit();
        ws->edit.deselectAll(false);
        ws->informations.clear();
        ws->show(halves, planDay(8));
        const int start = static_cast<int>(2 * (c.from - 8));
        ws->markRange(0, start, static_cast<int>(2 * (c.until - 8)) - start, Qt::AltModifier);
        ASSERT_EQ(ws->cells.selection.count(), 1);
        ws->show(schedule, planDay(8));

        ws->commands.editSplit();
        EXPECT_EQ(committedHours(app), c.after);
        const bool refused = c.after == Spans{{9, 11}};
        EXPECT_EQ(ws->informations, refused ? std::vector<int>{10} : std::vector<int>{});
        if (refused) {
            ASSERT_EQ(ws->cells.selection.count(), 1);
            EXPECT_TRUE(ws->cells.selection.getAll()[0].Changed) << "red";
        }
        EXPECT_FALSE(ws->db.inChange());
    }
}

TEST_P(PlanCommandsTest, SetRangeEveryTwoWeeksForFiveWeeksSelectsWeeksZeroTwoAndFour) {
    show();
    TDateTime from = 0;
    TDateTime until = 0;
    ws->commands.initialRange(from, until);
    EXPECT_DOUBLE_EQ(from, planDay(8, 8)) << "the first shown day";
    EXPECT_DOUBLE_EQ(until, planDay(8, 18));

    ws->commands.setRange(planDay(9, 10), planDay(9, 12), {staff[0], staff[2]}, 2, 5);
    EXPECT_EQ(selected(), (std::vector<std::pair<std::string, double>>{
                              {staff[0], planDay(9, 10)},
                              {staff[0], planDay(23, 10)},
                              {staff[0], DateTime::encodeDate(2024, 2, 6) + 10.0 / 24},
                              {staff[2], planDay(9, 10)},
                              {staff[2], planDay(23, 10)},
                              {staff[2], DateTime::encodeDate(2024, 2, 6) + 10.0 / 24}}));
    // Only this week's ranges show; the totals stay.
    ASSERT_EQ(ws->rowCells(0).size(), 1u);
    EXPECT_EQ(ws->rowCells(0)[0].Start, 12);
    EXPECT_EQ(ws->rowCells(0)[0].Units, 2);
    EXPECT_EQ(employees[0].plannedEntries, 0);

    // One selected cell proposes its own span.
    ws->commands.setRange(planDay(9, 10), planDay(9, 12), {staff[1]}, 0, 1);
    ws->edit.deselectAll(false);
    ws->markRange(1, 3, 2);
    ws->commands.initialRange(from, until);
    EXPECT_DOUBLE_EQ(from, planDay(8, 11));
    EXPECT_DOUBLE_EQ(until, planDay(8, 13));

    // Blocking the repeated span writes weeks 0, 2 and 4.
    ws->edit.deselectAll(false);
    ws->commands.setRange(planDay(9, 10), planDay(9, 12), {staff[0], staff[2]}, 2, 5);
    ws->edit.entriesNew(false, locate);
    for (const std::string& employee : {staff[0], staff[2]})
        for (int week : {0, 2, 4})
            EXPECT_EQ(committed(employee, planDay(9, 10) + 7 * week, planDay(9, 12) + 7 * week), 1)
                << week;
    EXPECT_EQ(committedCount(), 6);
}

TEST_P(PlanCommandsTest, FindEmptyStopsAfterTheWantedNumberOfGaps) {
    addEntry(staff[0], planDay(8, 8), planDay(8, 12)); // anna Monday 08-12
    addEntry(staff[0], planDay(8, 9), planDay(8, 10)); // inside it: no step back
    addEntry(staff[0], planDay(8, 14), planDay(8, 15));
    // Starts before the shown hours and ends in them: it blocks 08-10.
    addEntry(staff[1], planDay(8, 7), planDay(8, 10));
    db().commit();
    show();
    ws->D = planDay(10); // the view elsewhere
    using Span = std::tuple<std::string, long long, long long>;
    auto span = [](const std::string& employee, double from, double until) {
        return Span{employee, toMinutes(from), toMinutes(until)};
    };
    auto found = [&] {
        std::vector<Span> got;
        for (const Cell& c : ws->cells.selection.getAll())
            got.push_back(span(c.entry.EMPLOYEE_ID, c.entry.DATE_FROM, c.entry.DATE_UNTIL));
        return got;
    };

    // Monday only (the narrowed times do not count), gaps of an hour, three wanted.
    EXPECT_EQ(ws->commands.findEmpty(planDay(8, 12), planDay(8, 13), {schedule.SCHEDULE_ID}, 3, 1),
              3);
    EXPECT_THAT(found(),
                testing::UnorderedElementsAre(span(staff[0], planDay(8, 12), planDay(8, 14)),
                                              span(staff[0], planDay(8, 15), planDay(8, 18)),
                                              span(staff[1], planDay(8, 10), planDay(8, 18))));
    EXPECT_EQ(ws->D, planDay(8)) << "the first found cell is shown";

    // Three hours at least, one wanted: the search stops inside anna's row.
    ws->edit.deselectAll(false);
    EXPECT_EQ(ws->commands.findEmpty(planDay(8), planDay(8), {schedule.SCHEDULE_ID}, 1, 3), 1);
    EXPECT_THAT(found(), testing::ElementsAre(span(staff[0], planDay(8, 15), planDay(8, 18))));

    // Nothing that long is free: message 11.
    ws->edit.deselectAll(false);
    EXPECT_EQ(refusal([&] {
                  ws->commands.findEmpty(planDay(8), planDay(8), {schedule.SCHEDULE_ID}, 1, 11);
              }),
              11);
}

TEST_P(PlanCommandsTest, SelectingAnAppointmentsEntriesAndBrowsing) {
    const std::string app = addApp(smith);
    addEntry(staff[0], planDay(9, 9), planDay(9, 10), app);
    addEntry(staff[1], planDay(16, 9), planDay(16, 10), app); // a week later
    addEntry(staff[2], planDay(23, 9), planDay(23, 10), app); // two weeks later
    db().commit();
    show();
    ws->D = planDay(12);
    ws->commands.selectAppointment(app);
    EXPECT_EQ(ws->cells.selection.count(), 3);
    for (const Cell& cell : ws->cells.selection.getAll())
        EXPECT_TRUE(cell.isAppointment());
    EXPECT_EQ(ws->D, planDay(9)) << "the first";

    struct Step {
        int direction;
        TDateTime from, expected;
    } steps[] = {
        {2, planDay(9), planDay(16)},  // next
        {2, planDay(16), planDay(23)}, // next
        {2, planDay(23), planDay(23)}, // nothing follows: stays
        {3, planDay(23), planDay(16)}, // previous
        {3, planDay(9), planDay(9)},   // nothing earlier: stays
        {1, planDay(9), planDay(23)},  // last
        {0, planDay(23), planDay(9)},  // first
    };
    for (const Step& step : steps) {
        ws->D = step.from;
        ws->commands.browseSelection(step.direction);
        EXPECT_EQ(ws->D, step.expected) << step.direction << " from " << step.from;
    }

    // A cancelled appointment's entries are ranges unless cancelled ones show.
    ws->edit.deselectAll(false);
    writer.execSQL("update apps set CANCELLED=1 where APP_ID=" + app, 25);
    db().commit();
    ws->commands.selectAppointment(app);
    for (const Cell& cell : ws->cells.selection.getAll())
        EXPECT_FALSE(cell.Found);
    ws->edit.deselectAll(false);
    EXPECT_EQ(refusal([&] { ws->commands.browseSelection(0); }), 11);
}

TEST_P(PlanCommandsTest, BrowsingMovesToAnotherSchedulesCell) {
    Schedule other = addSchedule("zz other", 0, 5, 8, 18, 24);
    insertEmployee(writer, other.SCHEDULE_ID, smith);
    db().commit();
    show();
    schedules.push_back(other);
    ws->markRange(0, 1, 1); // this schedule, Monday
    Cell foreign;
    foreign.entry.EMPLOYEE_ID = smith;
    foreign.entry.DATE_FROM = planDay(10, 9);
    foreign.entry.DATE_UNTIL = planDay(10, 10);
    foreign.entry.ScheduleId = other.SCHEDULE_ID;
    foreign.entry.ScheduleName = other.SCHEDULE_NAME;
    ws->edit.select(foreign);

    ws->D = planDay(8);
    ws->commands.browseSelection(2);
    EXPECT_EQ(currentSchedule.SCHEDULE_ID, other.SCHEDULE_ID);
    EXPECT_EQ(ws->D, planDay(10));
}

VELKORA_INSTANTIATE_ENGINES(PlanCommandsTest);

} // namespace
