// Appointments, entries, schedules and employees.

#include "records/clients.h"
#include "records/tracks.h"

#include "recordstest.h"

#include <set>
#include <vector>

namespace {

using DateTime::encodeDateTime;

// Short ways to make persons, appointments and entries through q. They do not commit, so a test
// that also works through second() must do that first.
class TracksTest : public RecordsTest {
protected:
    std::string newPerson(const std::string& name) {
        Person p;
        p.LASTNAME = name;
        insertPerson(q, p);
        return p.PERSONAL_ID;
    }
    // The person is written as both client and member. insertApp hands the new id back through its
    // id argument.
    std::string newApp(const std::string& memberId, const std::string& charge = "10",
                       bool paid = false) {
        std::string id;
        insertApp(q, paid, 255, id, "tester", "info", memberId, memberId, charge);
        return id;
    }
    // Adds an entry on 16 August 2010. Times are counted in days, so hours / 24.0 is the length: 2
    // hours from 22 end at midnight of the 17th. An empty appId makes a block, an entry without an
    // appointment.
    void newEntry(const std::string& employeeId, const std::string& appId, int hour,
                  int hours = 1) {
        Entry e;
        e.EMPLOYEE_ID = employeeId;
        e.APP_ID = appId;
        e.DATE_FROM = encodeDateTime(2010, 8, 16, hour, 0, 0);
        e.DATE_UNTIL = e.DATE_FROM + hours / 24.0;
        e.DATE_DIFF = hours / 24.0;
        insertEntry(q, e);
    }
};

// A charge as handed to insertApp and as it is read back.
struct ChargeCase {
    const char* written;
    const char* read;
};

TEST_P(TracksTest, InsertAppWritesANewUncancelledAppointment) {
    const std::string member = newPerson("client");
    // Trailing zeros are not kept, so 12.50 reads as 12.5, while 0.1234 uses the four decimals of
    // the column in full. A negative charge is accepted.
    const ChargeCase charges[] = {
        {"10", "10"}, {"12.50", "12.5"}, {"-45.25", "-45.25"}, {"0", "0"}, {"0.1234", "0.1234"}};
    std::set<std::string> ids;
    for (const ChargeCase& c : charges) {
        std::string id;
        insertApp(q, true, 8453888, id, "tester", "it's 'quoted'", member, member, c.written);
        // insert() reports false for an id already in the set, so this catches a key given out
        // twice.
        EXPECT_TRUE(ids.insert(id).second) << "id reused: " << id;
        EXPECT_EQ(getAppField(q, id, "CHARGE"), c.read);
        EXPECT_EQ(getAppField(q, id, "CANCELLED"), "0");
        EXPECT_EQ(getAppField(q, id, "PAID"), "1");
        EXPECT_EQ(getAppField(q, id, "COLOR"), "8453888");
        EXPECT_EQ(getAppField(q, id, "CLIENT_ID"), member);
        EXPECT_EQ(getAppField(q, id, "MEMBER_ID"), member);
        EXPECT_EQ(getAppField(q, id, "CREATED_BY"), "tester");
        EXPECT_EQ(getAppField(q, id, "INFOTEXT"), "it's 'quoted'");
    }
    EXPECT_EQ(getAppField(q, newApp(member, "1", false), "PAID"), "0");
}

TEST_P(TracksTest, AppointmentChecksComeBeforeAnyStatement) {
    // This query is linked to no database, so the expected messages show that the arguments are
    // tested before a statement is run.
    Query unlinked;
    std::string id;
    EXPECT_PROG_ERROR(insertApp(unlinked, false, 0, id, "u", "", "", "1", "0"), "tracks.cpp",
                      "Invalid id, cannot insert appointment");
    EXPECT_PROG_ERROR(insertApp(unlinked, false, 0, id, "u", "", "1", "", "0"), "tracks.cpp",
                      "Invalid id, cannot insert appointment");
    // The charge must be a plain number: both added SQL and a decimal comma are refused.
    EXPECT_PROG_ERROR(insertApp(unlinked, false, 0, id, "u", "", "1", "1", "0);drop table apps"),
                      "tracks.cpp", "Invalid charge, cannot insert appointment");
    EXPECT_PROG_ERROR(insertApp(unlinked, false, 0, id, "u", "", "1", "1", "12,50"), "tracks.cpp",
                      "Invalid charge, cannot insert appointment");
    EXPECT_PROG_ERROR(getAppField(unlinked, "", "COLOR"), "tracks.cpp",
                      "Invalid id, cannot get COLOR");
    EXPECT_PROG_ERROR(removeApp(unlinked, ""), "tracks.cpp",
                      "Invalid id, cannot remove appointment");
    EXPECT_PROG_ERROR(removeApps(unlinked, ""), "tracks.cpp",
                      "Invalid id, cannot remove appointments");
    EXPECT_PROG_ERROR(cancelLinks(unlinked, ""), "tracks.cpp", "Invalid id, cannot cancel links");
    // These two do not throw on an empty id but answer with an empty text.
    EXPECT_EQ(getAppUntil(unlinked, ""), "");
    EXPECT_EQ(getAppDocId(unlinked, ""), "");
}

TEST_P(TracksTest, AMissingAppointmentIsMessage20) {
    // The id was real until removeApp, so the user message comes from the row being gone and not
    // from the check of the id.
    const std::string id = newApp(newPerson("client"));
    removeApp(q, id);
    EXPECT_USER_ERROR(getAppField(q, id, "COLOR"), 20);
}

TEST_P(TracksTest, EntriesKeepTheirTimesAndAnEmptyAppointmentIsNull) {
    const std::string employee = newPerson("employee0");
    const std::string app = newApp(newPerson("client"));
    // A block from 13:54:03 to 16:24:03, which is 2.5 hours, written as 2.5 / 24 of a day. APP_ID
    // stays empty.
    Entry block;
    block.EMPLOYEE_ID = employee;
    block.DATE_FROM = encodeDateTime(2010, 8, 15, 13, 54, 3);
    block.DATE_UNTIL = encodeDateTime(2010, 8, 15, 16, 24, 3);
    block.DATE_DIFF = 2.5 / 24;
    insertEntry(q, block);
    Entry planned = block;
    planned.APP_ID = app;
    planned.DATE_FROM = encodeDateTime(2010, 8, 16, 0, 0, 0);
    planned.DATE_UNTIL = encodeDateTime(2010, 8, 17, 0, 0, 0);
    planned.DATE_DIFF = 1;
    insertEntry(q, planned);

    EXPECT_EQ(count("entries", "APP_ID is null"), 1);
    q.execSQL("select * from entries order by DATE_FROM", 25);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("EMPLOYEE_ID"), employee);
    EXPECT_EQ(q.text("DATE_FROM"), "2010-08-15 13:54:03");
    EXPECT_EQ(q.text("DATE_UNTIL"), "2010-08-15 16:24:03");
    // A length is stored as a date counted from day zero, 1899-12-30: 2.5 / 24 reads as 02:30 on
    // that day, and 1 as the day after.
    EXPECT_EQ(q.text("DATE_DIFF"), "1899-12-30 02:30:00");
    EXPECT_EQ(q.text("APP_ID"), "");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("DATE_FROM"), "2010-08-16"); // midnight reads as the date alone
    EXPECT_EQ(q.text("DATE_DIFF"), "1899-12-31");
    EXPECT_EQ(q.text("APP_ID"), app);
    EXPECT_FALSE(q.next());

    // The engine computes the minutes with the expression of its own dialect: 2.5 * 60 = 150.
    EXPECT_EQ(scalar("select " + db().dialect().durationMinutes("DATE_DIFF") +
                     " from entries where APP_ID is null"),
              "150");
}

TEST_P(TracksTest, EntryIdsAreChecked) {
    Query unlinked;
    Entry e;
    // The default entry has an empty employee id. An empty APP_ID would be accepted as a block, so
    // the next case uses a text that is no number.
    EXPECT_PROG_ERROR(insertEntry(unlinked, e), "tracks.cpp", "Invalid employee id");
    e.EMPLOYEE_ID = "1";
    e.APP_ID = "2 or 1=1";
    EXPECT_PROG_ERROR(insertEntry(unlinked, e), "tracks.cpp", "Invalid id, cannot insert entry");
    EXPECT_PROG_ERROR(removeEntry(unlinked, e), "tracks.cpp", "Invalid id, cannot remove entry");
}

TEST_P(TracksTest, RemovingAnEntryThatIsGoneIsConflict83) {
    const std::string employee = newPerson("employee0");
    const std::string app = newApp(newPerson("client"));
    newEntry(employee, app, 9);
    newEntry(employee, "", 9); // a block at the same time
    newEntry(employee, app, 11);
    // An entry is looked up by employee, appointment and span. DATE_DIFF is not set here, and the
    // removal still has to succeed.
    Entry planned;
    planned.EMPLOYEE_ID = employee;
    planned.APP_ID = app;
    planned.DATE_FROM = encodeDateTime(2010, 8, 16, 9, 0, 0);
    planned.DATE_UNTIL = encodeDateTime(2010, 8, 16, 10, 0, 0);
    Entry block = planned;
    // The block shares employee and time with planned and differs only in the missing appointment.
    // SQL has to look for that with "is null", as a comparison with = NULL is not true for a row.
    block.APP_ID = "";

    removeEntry(q, planned);
    EXPECT_EQ(count("entries"), 2);
    EXPECT_EQ(count("entries", "APP_ID is null"), 1);
    EXPECT_USER_ERROR(removeEntry(q, planned), 83);
    removeEntry(q, block);
    EXPECT_USER_ERROR(removeEntry(q, block), 83);
    EXPECT_EQ(count("entries"), 1);

    // Another workstation moved the entry: the span seen is no longer there.
    db().commit();
    // The commit before this lets the second connection see the remaining entry and change it. The
    // update needs no where clause because one entry is left, the one at 11.
    Query other;
    QueryLink link(second(), other);
    other.execSQL("update entries set DATE_FROM=" +
                      second().dialect().dateTime(encodeDateTime(2010, 8, 16, 12, 0, 0)),
                  25);
    second().commit();
    // The span 11 to 12 as it was before the move. The row now starts at 12, so nothing matches
    // and the removal ends in message 83.
    Entry seen = planned;
    seen.DATE_FROM = encodeDateTime(2010, 8, 16, 11, 0, 0);
    seen.DATE_UNTIL = encodeDateTime(2010, 8, 16, 12, 0, 0);
    EXPECT_USER_ERROR(removeEntry(q, seen), 83);
}

TEST_P(TracksTest, AppUntilIsTheLatestEntryEnd) {
    const std::string employee = newPerson("employee0");
    const std::string app = newApp(newPerson("client"));
    EXPECT_EQ(getAppUntil(q, app), "");
    // The ends are 11:00, 18:00 and 9:00, so the latest is neither the first nor the last one
    // written. The block until 21:00 has no appointment and must not count.
    newEntry(employee, app, 9, 2);
    newEntry(employee, app, 14, 4);
    newEntry(employee, app, 8);
    newEntry(employee, "", 20);
    EXPECT_EQ(getAppUntil(q, app), "2010-08-16 18:00:00");
    newEntry(employee, app, 22, 2);
    EXPECT_EQ(getAppUntil(q, app), "2010-08-17"); // midnight reads as the date alone
}

TEST_P(TracksTest, RemoveAppDeletesItsEntriesAndItself) {
    const std::string employee = newPerson("employee0");
    const std::string client = newPerson("client");
    const std::string gone = newApp(client);
    const std::string kept = newApp(client);
    newEntry(employee, gone, 8);
    newEntry(employee, gone, 10);
    newEntry(employee, kept, 12);
    newEntry(employee, "", 14);
    // Two entries go with the appointment. Left are the one of kept and the block, whose APP_ID is
    // NULL and so equals no id.
    removeApp(q, gone);
    EXPECT_EQ(count("apps"), 1);
    EXPECT_EQ(count("entries"), 2);
    EXPECT_EQ(count("entries", "APP_ID=" + gone), 0);
    EXPECT_NO_THROW(removeApp(q, gone)); // nothing left to delete is no error
}

// Records every deleted entries/apps row, in deletion order, in deletelog.
void installDeleteLog(Query& q, const Dialect& d) {
    // The autonumber seq keeps the order of the deletes, and the log is read back sorted by it.
    q.execSQL("create table deletelog (seq " + d.columnType(ColumnType::Autonumber) +
                  ", what VARCHAR(100))",
              25);
    if (d.isSQLite()) {
        // Joining NULL to a text gives NULL, so a block, which has no APP_ID, is written as "-".
        // SQLite takes the statements inside the trigger itself.
        q.execSQL("create trigger log_entries after delete on entries begin "
                  "insert into deletelog(what) values('entries ' || coalesce(old.APP_ID,'-') || "
                  "' ' || old.EMPLOYEE_ID); end",
                  25);
        q.execSQL("create trigger log_apps after delete on apps begin "
                  "insert into deletelog(what) values('apps ' || old.APP_ID); end",
                  25);
        return;
    }
    // A PostgreSQL trigger calls a function, which has to exist before the trigger is created. The
    // cast to text is needed because coalesce wants one type for the number and the "-".
    q.execSQL("create function log_entries() returns trigger language plpgsql as $$ begin "
              "insert into deletelog(what) values('entries ' || coalesce(old.APP_ID::text,'-') || "
              "' ' || old.EMPLOYEE_ID); return old; end $$",
              25);
    q.execSQL("create function log_apps() returns trigger language plpgsql as $$ begin "
              "insert into deletelog(what) values('apps ' || old.APP_ID); return old; end $$",
              25);
    // "for each row" is needed: a PostgreSQL trigger fires once per statement by default and then
    // has no old row.
    q.execSQL("create trigger log_entries after delete on entries for each row "
              "execute function log_entries()",
              25);
    q.execSQL("create trigger log_apps after delete on apps for each row "
              "execute function log_apps()",
              25);
}

// The person to remove is the client of a1 and a2 and the employee of two other entries. Seven
// rows must go: 3 entries of the appointments, 2 appointments and 2 entries on the person's own
// row. Appointment b, its entry for employee0 and employee0's block stay.
TEST_P(TracksTest, RemoveAppsDeletesAppointmentEntriesThenAppointmentsThenOwnEntries) {
    const std::string person = newPerson("leaving"); // a client and an employee
    const std::string employee = newPerson("employee0");
    const std::string otherClient = newPerson("staying");
    const std::string a1 = newApp(person);
    const std::string a2 = newApp(person);
    const std::string b = newApp(otherClient);
    newEntry(employee, a1, 8);
    newEntry(employee, a1, 9);
    newEntry(employee, a2, 10);
    newEntry(person, b, 11);  // the person is the employee of another client's appointment
    newEntry(person, "", 12); // a block on the person's own row
    newEntry(employee, b, 13);
    newEntry(employee, "", 14);
    // Installed after the rows are set up, just before the removal it has to record.
    installDeleteLog(q, db().dialect());

    removeApps(q, person);

    EXPECT_EQ(count("apps"), 1);
    EXPECT_EQ(scalar("select APP_ID from apps"), b);
    EXPECT_EQ(count("entries"), 2);
    EXPECT_EQ(count("entries", "EMPLOYEE_ID=" + person), 0);

    std::vector<std::string> log;
    q.execSQL("select what from deletelog order by seq", 25);
    while (q.next())
        log.push_back(q.text("what"));
    // Ends the test on another count, because the slices below reach to the fixed positions 3 and
    // 5.
    ASSERT_EQ(log.size(), 7u);
    // Phase 1: the entries of each of the person's appointments, one
    // appointment after the other; phase 2: the appointments; phase 3: the
    // entries on the person's row.
    const std::string entriesOf1 = "entries " + a1 + " " + employee;
    const std::string entriesOf2 = "entries " + a2 + " " + employee;
    const std::vector<std::string> phase1(log.begin(), log.begin() + 3);
    // Which appointment comes first is left open, but the entries of a1 must stand together: the
    // order a1, a2, a1 would mean that the appointments were not handled one by one.
    EXPECT_TRUE(phase1 == std::vector<std::string>({entriesOf1, entriesOf1, entriesOf2}) ||
                phase1 == std::vector<std::string>({entriesOf2, entriesOf1, entriesOf1}))
        << testing::PrintToString(log);
    EXPECT_THAT(std::vector<std::string>(log.begin() + 3, log.begin() + 5),
                testing::UnorderedElementsAre("apps " + a1, "apps " + a2));
    EXPECT_THAT(
        std::vector<std::string>(log.begin() + 5, log.end()),
        testing::UnorderedElementsAre("entries " + b + " " + person, "entries - " + person));
}

TEST_P(TracksTest, SchedulesGetNewIdsAndLeaveTheirEntriesWhenRemoved) {
    Schedule s;
    s.SCHEDULE_NAME = "schedule";
    s.WEEK_START = 0;
    s.WEEK_STOP = 7;
    s.DAY_START = 8;
    s.DAY_STOP = 18;
    s.DAY_UNITS = 24;
    s.HIDDEN = true;
    s.CREATED_BY = "tester";
    s.NOTETEXT = "it's the 'main' one";
    insertSchedule(q, s);
    // The copy still carries the id of s until insertSchedule gives it a new one; the two ids must
    // differ.
    Schedule t = s;
    t.SCHEDULE_NAME = "other";
    t.HIDDEN = false;
    insertSchedule(q, t);
    ASSERT_FALSE(s.SCHEDULE_ID.empty());
    EXPECT_NE(s.SCHEDULE_ID, t.SCHEDULE_ID);

    q.execSQL("select * from schedules where SCHEDULE_ID=" + s.SCHEDULE_ID, 25);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("SCHEDULE_NAME"), "schedule");
    EXPECT_EQ(q.text("WEEK_START"), "0");
    EXPECT_EQ(q.text("WEEK_STOP"), "7");
    EXPECT_EQ(q.text("DAY_START"), "8");
    EXPECT_EQ(q.text("DAY_STOP"), "18");
    EXPECT_EQ(q.text("DAY_UNITS"), "24");
    EXPECT_EQ(q.text("HIDDEN"), "1");
    EXPECT_EQ(q.text("CREATED_BY"), "tester");
    EXPECT_EQ(q.text("NOTETEXT"), "it's the 'main' one");
    q.closeSQL();
    EXPECT_EQ(scalar("select HIDDEN from schedules where SCHEDULE_ID=" + t.SCHEDULE_ID), "0");

    const std::string employee = newPerson("employee0");
    insertEmployee(q, s.SCHEDULE_ID, employee);
    insertEmployee(q, t.SCHEDULE_ID, employee);
    // An entry names an employee but no schedule, so removing a schedule takes its employee rows
    // and leaves this block.
    newEntry(employee, "", 9);
    removeSchedule(q, s.SCHEDULE_ID);
    EXPECT_EQ(count("schedules"), 1);
    EXPECT_EQ(count("employees"), 1);
    EXPECT_EQ(count("employees", "SCHEDULE_ID=" + t.SCHEDULE_ID), 1);
    EXPECT_EQ(count("entries"), 1);

    Query unlinked;
    EXPECT_PROG_ERROR(removeSchedule(unlinked, ""), "tracks.cpp",
                      "Invalid id, cannot remove schedule");
}

TEST_P(TracksTest, ALongScheduleNameIsStoredCutToSixteenCharactersOnEveryEngine) {
    // The second name loses its last character only; a cut after 16 bytes would come much earlier.
    // The third has exactly 16 characters and stays whole.
    const struct {
        std::string name;
        std::string stored;
    } cases[] = {
        {"it's the main schedule", "it's the main sc"},
        {"été 東京 été 東京 été", "été 東京 été 東京 ét"}, // 17 characters
        {"sixteen chars ok", "sixteen chars ok"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Schedule s;
        s.SCHEDULE_NAME = c.name;
        s.CREATED_BY = "tester";
        insertSchedule(q, s);
        EXPECT_EQ(scalar("select SCHEDULE_NAME from schedules where SCHEDULE_ID=" + s.SCHEDULE_ID),
                  c.stored);
        // Searching for the cut name in SQL checks the value held by the database, not only the
        // text that is read from it.
        EXPECT_EQ(scalar("select count(*) from schedules where SCHEDULE_NAME=" +
                         db().dialect().quote(c.stored)),
                  "1");
    }
    db().commit();
}

TEST_P(TracksTest, EmployeesAreOrderedByPersonAndUniquePerSchedule) {
    Schedule s;
    s.SCHEDULE_NAME = "s";
    insertSchedule(q, s);
    const std::string first = newPerson("employee0");
    const std::string second = newPerson("employee1");
    // Inserted in reverse, so the order that comes back must stem from the person id, which
    // insertEmployee writes as EMPLOYEE_ORDER, and not from the time of insertion.
    insertEmployee(q, s.SCHEDULE_ID, second);
    insertEmployee(q, s.SCHEDULE_ID, first);
    EXPECT_EQ(scalar("select EMPLOYEE_ORDER from employees where PERSONAL_ID=" + first), first);
    q.execSQL("select PERSONAL_ID from employees order by EMPLOYEE_ORDER", 25);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("PERSONAL_ID"), first);
    q.closeSQL();
    // The same schedule and person again: the refusal is a DBException, raised by the database,
    // and is then classified as message 85.
    EXPECT_CONFLICT(insertEmployee(q, s.SCHEDULE_ID, first), 85);
}

TEST_P(TracksTest, EmployeeRowsAreRemovedOneOrAll) {
    Schedule s, t;
    insertSchedule(q, s);
    insertSchedule(q, t);
    const std::string a = newPerson("a");
    const std::string b = newPerson("b");
    for (const std::string& schedule : {s.SCHEDULE_ID, t.SCHEDULE_ID})
        for (const std::string& person : {a, b})
            insertEmployee(q, schedule, person);
    // Four rows at the start: removeEmployee takes a from s only, leaving 3; removeEmployees takes
    // b from both schedules, leaving a in t.
    removeEmployee(q, s.SCHEDULE_ID, a);
    EXPECT_EQ(count("employees"), 3);
    EXPECT_EQ(count("employees", "SCHEDULE_ID=" + t.SCHEDULE_ID + " and PERSONAL_ID=" + a), 1);
    removeEmployees(q, b);
    EXPECT_EQ(count("employees"), 1);
    EXPECT_EQ(count("employees", "PERSONAL_ID=" + a), 1);
}

TEST_P(TracksTest, EmployeeChecksComeBeforeAnyStatement) {
    // Not linked to a database, so the expected messages have to come from the checks on the ids.
    Query unlinked;
    EXPECT_PROG_ERROR(insertEmployee(unlinked, "", "1"), "tracks.cpp",
                      "Invalid id, cannot insert employee");
    EXPECT_PROG_ERROR(insertEmployee(unlinked, "1", ""), "tracks.cpp",
                      "Invalid id, cannot insert employee");
    EXPECT_PROG_ERROR(removeEmployee(unlinked, "", "1"), "tracks.cpp",
                      "Invalid id, cannot remove employee");
    EXPECT_PROG_ERROR(removeEmployees(unlinked, ""), "tracks.cpp",
                      "Invalid id, cannot remove employees");
    EXPECT_PROG_ERROR(checkEntries(unlinked, ""), "tracks.cpp", "Invalid id, cannot check entries");
}

TEST_P(TracksTest, CheckEntriesVetoesAnEmployeeWithEntries) {
    const std::string employee = newPerson("employee0");
    const std::string client = newPerson("client");
    const std::string app = newApp(client);
    EXPECT_NO_THROW(checkEntries(q, employee));
    newEntry(employee, app, 9);
    EXPECT_USER_ERROR(checkEntries(q, employee), 25);
    EXPECT_NO_THROW(checkEntries(q, client)); // a client of entries is no employee of them
    // A block has no appointment but still names its employee, so it vetoes too.
    const std::string blocked = newPerson("blocked");
    newEntry(blocked, "", 9);
    EXPECT_USER_ERROR(checkEntries(q, blocked), 25);
}

VELKORA_INSTANTIATE_ENGINES(TracksTest);

} // namespace
