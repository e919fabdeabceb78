// The statements of the appointment lists of a day: their text on both
// dialects, and what they list on a real database of each engine for
// appointments through the night, over several days, without entries, on
// another schedule's employees, on an employee of two schedules, and
// without a schedule.

#include "records/daylists.h"

#include "data/dialect.h"
#include "support/worklistdata.h"

#include "recordstest.h"

#include <vector>

namespace {

using DayLists::List;
using WorkListData::day;

// Checks which appointments are active, starting or ending on a day, as seen from one schedule.
// The statement text is compared first; then seeded appointments are listed through a real
// database, and the names are compared in the order the rows arrive. Entries are filtered by the
// schedule of their employee before the first start and the last end are taken, so one appointment
// can start on different days for different schedules.
class DayListsTest : public RecordsTest {
protected:
    std::vector<std::string> listed(List list, TDateTime when, const std::string& scheduleId) {
        std::vector<std::string> names;
        q.execSQL(DayLists::listStatement(dialect(), list, when, scheduleId));
        while (q.next())
            names.push_back(q.text("LASTNAME"));
        q.closeSQL();
        return names;
    }
};

} // namespace

TEST(DayListsStatements, TextOnBothDialects) {
    const TDateTime d = day(0, 14.5);
    const Dialect lite(Engine::SQLite);
    // The time 14:30 widens to the whole day, from midnight up to but not including the next. The
    // bounds stand in the having clause because they apply to the earliest of an appointment's
    // entries. An appointment without entries passes the where clause, but its minimum is null and
    // fails the comparison, so it is not listed.
    EXPECT_EQ(DayLists::listStatement(lite, List::Starting, d, "3"),
              "select apps.APP_ID,apps.CANCELLED,personal.PERSONAL_ID,personal.LASTNAME,"
              "personal.ADDRESS,apps.INFOTEXT,min(entries.DATE_FROM) as FIRST_FROM,"
              "max(entries.DATE_UNTIL) as LAST_UNTIL from ((apps left join entries on "
              "entries.APP_ID=apps.APP_ID) left join employees on "
              "employees.PERSONAL_ID=entries.EMPLOYEE_ID) inner join personal on "
              "personal.PERSONAL_ID=apps.MEMBER_ID where (entries.EMPLOYEE_ID is null or "
              "employees.SCHEDULE_ID=3) group by apps.APP_ID,apps.CANCELLED,personal.PERSONAL_ID,"
              "personal.LASTNAME,personal.ADDRESS,apps.INFOTEXT having "
              "min(entries.DATE_FROM)>='2024-05-17 00:00:00' and "
              "min(entries.DATE_FROM)<'2024-05-18 00:00:00' order by personal.LASTNAME COLLATE "
              "NOCASE");
    const Dialect pg(Engine::PostgreSQL);
    const std::string active = DayLists::listStatement(pg, List::Active, d, "");
    // An empty schedule id is written as NULL. Nothing equals NULL in SQL, so no employee matches
    // and the list stays empty without a special case.
    EXPECT_THAT(active, testing::HasSubstr("employees.SCHEDULE_ID=NULL)"));
    // An entry overlaps the day if it starts before the day's end and ends after its start. Both
    // comparisons are strict, so an entry that ends exactly at midnight does not count for the day
    // that begins then. One overlapping entry is enough, so the test is on single entries and
    // needs no having clause.
    EXPECT_THAT(active, testing::HasSubstr(" and entries.DATE_FROM<TIMESTAMP '2024-05-18 00:00:00' "
                                           "and entries.DATE_UNTIL>TIMESTAMP '2024-05-17 "
                                           "00:00:00' group by"));
    EXPECT_THAT(active, testing::Not(testing::HasSubstr("having")));
    // Lowering the name under the C collation gives an order without regard to case that does not
    // depend on the server's locale; SQLite uses NOCASE for this.
    EXPECT_THAT(DayLists::listStatement(pg, List::Ending, d, "12"),
                testing::HasSubstr(" having max(entries.DATE_UNTIL)>=TIMESTAMP '2024-05-17 "
                                   "00:00:00' and max(entries.DATE_UNTIL)<TIMESTAMP '2024-05-18 "
                                   "00:00:00' order by lower(personal.LASTNAME COLLATE \"C\")"));
    // Inside the loop d is the dialect and hides the time of the same name.
    for (const Dialect& d : {lite, pg}) {
        EXPECT_EQ(DayLists::documentsStatement(d, "42"),
                  "select LAST_UPDATE_UTC,DOC_DATA from docs where APP_ID=42");
        // Ids stand in the statements without quotes, so anything but a number has to be refused
        // before the text is built.
        EXPECT_PROG_ERROR(DayLists::documentsStatement(d, "1 or 1=1"), "daylists.cpp",
                          "Invalid appointment id, cannot list its documents");
        EXPECT_PROG_ERROR(DayLists::listStatement(d, List::Active, 0, "1;drop table apps"),
                          "daylists.cpp", "Invalid schedule id, cannot list entries");
    }
}

TEST_P(DayListsTest, ListsOfTheDayOnTheCurrentSchedule) {
    const WorkListData::Day data = WorkListData::seedDay(q);
    db().commit();
    const std::string week = data.week.SCHEDULE_ID;
    const std::string other = data.other.SCHEDULE_ID;
    using Names = std::vector<std::string>;
    // The offset counts days from the seeded day, and the three lists hold last names in the
    // expected order. Baker after adams shows that case is ignored.
    struct Case {
        int offset;
        std::string schedule;
        Names active, starting, ending;
    };
    // Baker has entries on day 0 and day 2, so he is starting on the first, ending on the second
    // and missing from the active list between them. Green has employees of both schedules and
    // appears once in the lists of each.
    const Case cases[] = {
        // Through the night: active and ending, not starting. The entry on
        // the other schedule's employee (evans, the day before) does not count.
        {0,
         week,
         {"adams", "Baker", "evans", "frank", "green", "hill"},
         {"Baker", "evans", "frank", "green"},
         {"adams", "evans", "frank", "green"}},
        {-1, week, {"adams", "hill"}, {"adams"}, {}},
        // Between Baker's two days: nothing overlaps but hill's long entry.
        {1, week, {"hill"}, {}, {}},
        {2, week, {"Baker", "hill"}, {}, {"Baker", "hill"}},
        // The other schedule sees only its own employees' entries.
        {0, other, {"davis", "green"}, {"davis", "green"}, {"davis", "green"}},
        {-1, other, {"evans"}, {"evans"}, {"evans"}},
        // Without a schedule every list is empty.
        {0, "", {}, {}, {}},
    };
    for (const Case& c : cases) {
        // Names the day and schedule in a failure message, since the same three checks run for
        // each case.
        SCOPED_TRACE("day " + std::to_string(c.offset) + " schedule '" + c.schedule + "'");
        // The time of day does not matter.
        const TDateTime when = day(c.offset, 16.25);
        EXPECT_EQ(listed(List::Active, when, c.schedule), c.active);
        EXPECT_EQ(listed(List::Starting, when, c.schedule), c.starting);
        EXPECT_EQ(listed(List::Ending, when, c.schedule), c.ending);
    }
}

TEST_P(DayListsTest, ARowCarriesTheAppointmentAndItsClient) {
    const WorkListData::Day data = WorkListData::seedDay(q);
    db().commit();
    // The rows come as adams, evans, frank and green, the order the reads below depend on.
    q.execSQL(DayLists::listStatement(dialect(), List::Ending, day(0), data.week.SCHEDULE_ID));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("APP_ID"), data.apps.at("adams"));
    EXPECT_EQ(q.text("CANCELLED"), "0");
    EXPECT_EQ(q.text("PERSONAL_ID"), data.clients.at("adams"));
    EXPECT_EQ(q.text("ADDRESS"), "adams street 1");
    EXPECT_EQ(q.text("INFOTEXT"), "info adams");
    // Two more rows lead from adams past evans to frank. A missing row ends the test before its
    // columns are read.
    for (int row = 0; row < 2; ++row)
        ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("LASTNAME"), "frank");
    // A cancelled appointment is still listed; the column tells it apart.
    EXPECT_EQ(q.text("CANCELLED"), "1");
    // One row is still unread, so the query is closed by hand.
    q.closeSQL();
}

TEST_P(DayListsTest, TheDocumentsOfAnAppointment) {
    const std::string client = WorkListData::person(q, "ida");
    const std::string withTwo = WorkListData::app(q, client, "two");
    const std::string without = WorkListData::app(q, client, "none");
    WorkListData::document(q, client, "a.odt", withTwo);
    WorkListData::document(q, client, "b.odt", withTwo);
    // Belongs to the same client but to no appointment, so it must not turn up below.
    WorkListData::document(q, client, "loose.odt");
    db().commit();
    std::vector<std::string> found;
    q.execSQL(DayLists::documentsStatement(dialect(), withTwo));
    while (q.next()) {
        EXPECT_FALSE(q.text("LAST_UPDATE_UTC").empty());
        found.push_back(q.text("DOC_DATA"));
    }
    // The statement has no order by, so the two paths may come in either order.
    EXPECT_THAT(found, testing::UnorderedElementsAre(testing::EndsWith("\\" + client + "\\a.odt"),
                                                     testing::EndsWith("\\" + client + "\\b.odt")));
    q.execSQL(DayLists::documentsStatement(dialect(), without));
    // An appointment without documents gives no rows, not an error.
    EXPECT_FALSE(q.next());
    q.closeSQL();
}

// The TEST_P tests above run for the parameters given here; the plain TEST on the statement texts
// runs without them.
VELKORA_INSTANTIATE_ENGINES(DayListsTest);
