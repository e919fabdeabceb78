// The plan as iCalendar: the exported files parse cleanly with libical and
// python3-icalendar and hold exactly the chosen employees' entries of the
// chosen days, at the right instants in the machine's zone; events keep
// their UIDs from one export to the next; busy-only files hold nothing of
// the clients.

#include "icstest.h"
#include "planner/icsexport.h"
#include "plannertest.h"
#include "records/calendarentries.h"
#include "records/codes.h"
#include "support/dialoganswerer.h"
#include "support/pdftext.h"

#include <gmock/gmock.h>

#include <QFile>

#include <algorithm>
#include <set>
#include <tuple>

using testing::HasSubstr;
using testing::Not;

namespace {

// The hour counts as a fraction of a day on the wall clock: 9 adds 0.375 and 0.5 stands for 00:30.
// The value carries no zone; the ZoneScope in force gives it its instant.
TDateTime at(int year, int month, int day, double hour) {
    return DateTime::encodeDate(year, month, day) + hour / 24.0;
}

// The names the file must carry through unharmed: commas, semicolons,
// quotes, a newline and letters beyond Latin-1.
const std::string clientName = "O'Brien, \"Jo\"; \xe6\x9d\xb1\xe4\xba\xac\n\xc3\x85se";
// This name ends up in the attendee's CN, a parameter and not a text value, so its double quotes
// need another encoding than those of the client's name.
const std::string employeeName = "Kim; \"K\xc3\xb8nig\", \xce\xb1\xce\xb2";
const std::string address = "Kerkstraat 1, \"achter\"; b";
// Long enough to be folded, with multi-byte letters on the way.
std::string infoText() {
    // The newline, comma, semicolon and the lone backslash each need escaping in a text value. The
    // backslash stands before a space, so a reader that unescapes wrongly shows it.
    std::string text = "first line\nsecond, \"quoted\"; part \\";
    // Each round adds 17 bytes (1 + 9 + 1 + 6), 204 in all, so the line goes well past the 75
    // octets at which iCalendar folds and has to be folded more than once among these letters.
    for (int i = 0; i < 12; ++i)
        text += " \xe6\x97\xa5\xe6\x9c\xac\xe8\xaa\x9e \xc3\xbc\xc3\xb1\xc3\xaf";
    return text;
}

// What the tests compare of an event.
using Shown = std::tuple<std::string, std::string, std::string, std::string, std::string>;
// A multiset leaves the order of the events free but still counts duplicates, so an entry exported
// twice fails. UID, sequence and stamp stay out, since the expected values are written down before
// the export makes them.
std::multiset<Shown> shown(const ParsedCalendar& calendar) {
    std::multiset<Shown> out;
    for (const CalendarEvent& e : calendar.events)
        out.insert({e.summary, e.start, e.end, e.status, e.attendee});
    return out;
}

// The pointer leads into the calendar's own vector, so the calendar must be a named variable that
// outlives it. If two events share a start, the first one is returned.
const CalendarEvent* eventAt(const ParsedCalendar& calendar, const std::string& start) {
    for (const CalendarEvent& e : calendar.events)
        if (e.start == start)
            return &e;
    // Callers check for null with ASSERT_NE before they read a field, or expect it where the event
    // should be gone.
    return nullptr;
}

} // namespace

// Each test runs once per database engine. It fills the tables, commits, runs a job and compares
// what the parsers read back with instants worked out by hand.
class IcsExportTest : public PlannerDatabaseTest {
protected:
    void SetUp() override {
        PlannerDatabaseTest::SetUp();
        // A skip in the base SetUp ends just that function, so without this check the code row
        // would be written without a usable database.
        if (IsSkipped())
            return;
        // The colour is the link between an appointment and its code: addAppointment stores the
        // same 0x80FF00, and the events then show the category "appointment". The row goes in
        // before readCodes, which could not find it otherwise.
        insertCode(writer, "appointment", 0x80FF00);
        readCodes(writer);
        db().commit();
    }

    std::string path(const std::string& name) const { return folder() + "/" + name; }

    // Runs the job into the file name and reads it back with both parsers.
    ParsedCalendar exported(IcsExport::Job job, const std::string& name, Odbc* on = nullptr) {
        // The job is a copy, so a test can export one job under several names without its own file
        // field changing.
        job.file = path(name);
        // Without a connection in the last argument the fixture's own is used; passing second()
        // plays another workstation.
        IcsExport::run(on ? *on : db(), job);
        return readCalendar(job.file, readFile(job.file));
    }

    // Returns the APP_ID to give to addEntry. An appointment alone makes no event here, and
    // nothing is committed: the caller does that once its entries are in.
    std::string addAppointment(const std::string& client, const std::string& info,
                               bool cancelled = false) {
        const std::string app = addApp(client, 0x80FF00, info);
        if (cancelled)
            writer.execSQL("update apps set CANCELLED=1 where APP_ID=" + app);
        return app;
    }

    // The row to remove is named by employee, both times and appointment, so another entry of the
    // same appointment stays. The new row keeps employee and appointment. A block can't go through
    // here, because "APP_ID=" never matches a null in SQL.
    void moveEntry(const std::string& employee, TDateTime from, TDateTime until,
                   const std::string& app, TDateTime newFrom, TDateTime newUntil) {
        // As the planner moves it: the old row goes, a new one comes.
        writer.execSQL("delete from entries where EMPLOYEE_ID=" + employee +
                       " and DATE_FROM=" + dialect().dateTime(from) +
                       " and DATE_UNTIL=" + dialect().dateTime(until) + " and APP_ID=" + app);
        addEntry(employee, newFrom, newUntil, app);
        // Commits by itself, unlike addAppointment, so the next export starts from the finished
        // move.
        db().commit();
    }
};

// Runs the same steps in a zone east and a zone west of UTC. The second round works on the same
// database, but adds its own persons, and the job names just their ids, so the first round's
// entries stay out.
TEST_P(IcsExportTest, EventsHoldTheChosenEntriesAtTheirInstantsInTheLocalZone) {
    struct Span {
        TDateTime from, until;
        std::string start, end; // in UTC
    };
    // One zone's wall-clock spans with the UTC instants they must become. The block and the
    // called-off entry lie on a plain day, clear of any clock change.
    struct ZoneCase {
        std::string zone;
        std::vector<Span> appointments; // across midnight, the day DST starts, the day it ends
        Span block;
        Span cancelled;
    };
    // The offset has to be taken separately for start and end. In Amsterdam 01:00 to 04:00 on 31
    // March is 00:00Z to 02:00Z, two real hours, as the clock jumps ahead in between; on 27
    // October the same wall times give 23:00Z to 03:00Z, four hours. In New York 00:30 to 04:00 on
    // 3 November lasts four and a half.
    const std::vector<ZoneCase> cases = {
        {"Europe/Amsterdam",
         {{at(2024, 3, 30, 22), at(2024, 3, 31, 1), "20240330T210000Z", "20240331T000000Z"},
          {at(2024, 3, 31, 1), at(2024, 3, 31, 4), "20240331T000000Z", "20240331T020000Z"},
          {at(2024, 10, 27, 1), at(2024, 10, 27, 4), "20241026T230000Z", "20241027T030000Z"}},
         {at(2024, 4, 2, 9), at(2024, 4, 2, 10), "20240402T070000Z", "20240402T080000Z"},
         {at(2024, 4, 2, 11), at(2024, 4, 2, 12), "20240402T090000Z", "20240402T100000Z"}},
        {"America/New_York",
         {{at(2024, 3, 9, 22), at(2024, 3, 10, 1), "20240310T030000Z", "20240310T060000Z"},
          {at(2024, 3, 10, 1), at(2024, 3, 10, 4), "20240310T060000Z", "20240310T080000Z"},
          {at(2024, 11, 3, 0.5), at(2024, 11, 3, 4), "20241103T043000Z", "20241103T090000Z"}},
         {at(2024, 4, 2, 9), at(2024, 4, 2, 10), "20240402T130000Z", "20240402T140000Z"},
         {at(2024, 4, 2, 11), at(2024, 4, 2, 12), "20240402T150000Z", "20240402T160000Z"}},
    };
    for (const ZoneCase& c : cases) {
        SCOPED_TRACE(c.zone);
        // Set before the export, which turns the entries' local times into instants, and undone at
        // the end of each round.
        const ZoneScope zone(c.zone);
        const std::string anna = addPerson(employeeName);
        const std::string bert = addPerson("bert");
        const std::string carl = addPerson("carl");
        Person client;
        client.LASTNAME = clientName;
        client.ADDRESS = address;
        client.POSTCODE = "1011 AB";
        client.CITY = "Amsterdam";
        client.CREATED_BY = db().userName();
        // The insert fills in client.PERSONAL_ID, which the appointments below need, so it has to
        // come first.
        insertPerson(writer, client);
        const std::string app = addAppointment(client.PERSONAL_ID, infoText());
        // Goes to Bert further down and must stay out of the first export, in which the job
        // doesn't ask for cancelled appointments.
        const std::string gone = addAppointment(client.PERSONAL_ID, "called off", true);
        for (const Span& span : c.appointments)
            addEntry(anna, span.from, span.until, app);
        addEntry(anna, at(2024, 12, 1, 9), at(2024, 12, 1, 10), app); // after the days
        // Without an appointment the entry is a block, expected with the summary "Block" and no
        // text or category.
        addEntry(bert, c.block.from, c.block.until);
        addEntry(bert, c.cancelled.from, c.cancelled.until, gone);
        // Same appointment and a day within the range: being absent from job.employees is what
        // keeps it out.
        addEntry(carl, at(2024, 4, 2, 9), at(2024, 4, 2, 10), app); // not chosen
        db().commit();

        IcsExport::Job job;
        // Id and name of each chosen employee; the names are the ones expected as attendees.
        job.employees = {{anna, employeeName}, {bert, "bert"}};
        // The range opens on 9 March for New York's first span and closes after its last one on 3
        // November, so it holds the spans of both zones but not the entry of 1 December.
        job.from = DateTime::encodeDate(2024, 3, 9);
        job.until = DateTime::encodeDate(2024, 11, 5);
        const std::string summary = clientName + " - appointment";
        // Filled for the plain export first; the cancelled event is added later, so the second
        // comparison also proves that the other events stayed the same.
        std::multiset<Shown> expected;
        for (const Span& span : c.appointments)
            expected.insert({summary, span.start, span.end, "CONFIRMED", employeeName});
        expected.insert({"Block", c.block.start, c.block.end, "CONFIRMED", "bert"});

        const ParsedCalendar plain = exported(job, "plain.ics");
        EXPECT_EQ(shown(plain), expected);
        const CalendarEvent* first = eventAt(plain, c.appointments[0].start);
        // Asserted and not merely expected, because the next lines read through the pointer.
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(first->description, infoText());
        EXPECT_EQ(first->location, address + ", 1011 AB Amsterdam");
        EXPECT_EQ(first->categories, "appointment");
        // Read that way, the value has blue 0x80, green 0xFF and red 0, which is 0,255,128. The
        // CSS colour springgreen is 0,255,127, so the name is a nearest match and not an exact
        // one.
        EXPECT_EQ(first->color, "springgreen"); // 0x80FF00 as 0x00BBGGRR
        const CalendarEvent* block = eventAt(plain, c.block.start);
        ASSERT_NE(block, nullptr);
        EXPECT_EQ(block->description, "");
        EXPECT_EQ(block->categories, "");

        // The same job now also yields the called-off appointment, marked by its status CANCELLED.
        job.cancelled = true;
        expected.insert({summary, c.cancelled.start, c.cancelled.end, "CANCELLED", "bert"});
        const ParsedCalendar withCancelled = exported(job, "cancelled.ics");
        EXPECT_EQ(shown(withCancelled), expected);

        // Three of these events come from one appointment, so a UID made from the appointment
        // alone would collapse here.
        std::set<std::string> uids;
        for (const CalendarEvent& e : withCancelled.events)
            uids.insert(e.uid);
        EXPECT_EQ(uids.size(), withCancelled.events.size());
        // The parsers hand back UTC, so only the raw text shows that the times were written with
        // the zone's name. The colon after the name picks the parameter of a date-time, as the
        // VTIMEZONE's own line reads "TZID:" and then the name.
        EXPECT_THAT(readFile(path("plain.ics")), HasSubstr("TZID=" + c.zone + ":"));
        // The part after the slash keeps the file name valid: plan-Amsterdam.ics and
        // plan-New_York.ics.
        keepPrintout(
            QString::fromStdString(path("cancelled.ics")),
            QString::fromStdString("plan-" + c.zone.substr(c.zone.find('/') + 1) + ".ics"));
    }
}

// Follows four entries through a series of exports. Each step builds on the identities the earlier
// ones stored, so the order of the steps matters.
TEST_P(IcsExportTest, AnEventKeepsItsUidWhenItsEntryMovesAndOnlyItsSequenceRises) {
    const ZoneScope zone("Europe/Amsterdam");
    const std::string anna = addPerson("anna");
    const std::string bert = addPerson("bert");
    const std::string client = addPerson("Smith");
    const std::string app = addApp(client);
    const std::string other = addApp(client, 0x80FF00, "second visit");
    // Two entries of one appointment: when the second moves, the first must keep its own identity.
    addEntry(anna, at(2024, 5, 6, 9), at(2024, 5, 6, 10), app);
    addEntry(anna, at(2024, 5, 6, 11), at(2024, 5, 6, 12), app);
    addEntry(bert, at(2024, 5, 7, 9), at(2024, 5, 7, 10), other);
    addEntry(bert, at(2024, 5, 8, 9), at(2024, 5, 8, 10));
    db().commit();
    IcsExport::Job job;
    job.employees = {{anna, "anna"}, {bert, "bert"}};
    job.from = DateTime::encodeDate(2024, 5, 6);
    // Wide enough for the days the entries move to, 9 and 10 May, so a moved event can't drop out
    // of the range.
    job.until = DateTime::encodeDate(2024, 5, 13);

    // The first export gives each entry its identity, which starts at sequence 0.
    const ParsedCalendar before = exported(job, "before.ics");
    ASSERT_EQ(before.events.size(), 4u);
    for (const CalendarEvent& e : before.events)
        EXPECT_EQ(e.sequence, 0);

    // Moved to another day and to the other employee; a block moved too.
    moveEntry(anna, at(2024, 5, 6, 11), at(2024, 5, 6, 12), app, at(2024, 5, 9, 14),
              at(2024, 5, 9, 15));
    // A block has a null APP_ID, which takes "is null" to match, so it is moved by hand here.
    writer.execSQL("delete from entries where EMPLOYEE_ID=" + bert +
                   " and APP_ID is null and DATE_FROM=" + dialect().dateTime(at(2024, 5, 8, 9)));
    // Same employee and same length of one hour: that is how a new block is recognised as the old
    // one.
    addEntry(bert, at(2024, 5, 10, 9), at(2024, 5, 10, 10));
    db().commit();
    const ParsedCalendar after = exported(job, "after.ics");
    ASSERT_EQ(after.events.size(), 4u);
    std::set<std::string> uidsBefore, uidsAfter;
    for (const CalendarEvent& e : before.events)
        uidsBefore.insert(e.uid);
    for (const CalendarEvent& e : after.events)
        uidsAfter.insert(e.uid);
    // Equal sets mean that no UID was lost and none was newly made, even for the two entries whose
    // rows were replaced.
    EXPECT_EQ(uidsAfter, uidsBefore);
    int changed = 0;
    for (const CalendarEvent& now : after.events) {
        // Matched by UID, since the start is the very thing that may have changed.
        const auto was = std::find_if(before.events.begin(), before.events.end(),
                                      [&](const CalendarEvent& e) { return e.uid == now.uid; });
        ASSERT_NE(was, before.events.end());
        if (now.start == was->start) {
            EXPECT_EQ(now.sequence, was->sequence);
            // The stamp has to stay too. One taken from the clock at each export would make
            // unchanged events look modified.
            EXPECT_EQ(now.stamp, was->stamp);
        } else {
            ++changed;
            EXPECT_EQ(now.sequence, was->sequence + 1) << now;
        }
    }
    EXPECT_EQ(changed, 2); // the appointment's entry and the block
    ASSERT_NE(eventAt(after, "20240509T120000Z"), nullptr);
    // In May Amsterdam is two hours ahead of UTC: 14:00 on the 9th is 12:00Z, and the entry stood
    // at 11:00 on the 6th, 09:00Z.
    EXPECT_EQ(eventAt(after, "20240509T120000Z")->uid, eventAt(before, "20240506T090000Z")->uid);

    // Nothing changed: the same file, and the export only read.
    const int rows = count(CalendarEntries::entriesTable);
    exported(job, "again.ics");
    EXPECT_EQ(readFile(path("again.ics")), readFile(path("after.ics")));
    // An open change here would mean that an export with nothing to record had still begun to
    // write.
    EXPECT_FALSE(db().inChange());
    // Another workstation finds the same identities.
    exported(job, "other.ics", &second());
    EXPECT_EQ(readFile(path("other.ics")), readFile(path("after.ics")));
    EXPECT_EQ(count(CalendarEntries::entriesTable), rows);

    // What an event shows changed: its sequence rises, its UID stays.
    writer.execSQL("update apps set INFOTEXT='rescheduled' where APP_ID=" + other);
    db().commit();
    const ParsedCalendar edited = exported(job, "edited.ics");
    // The visit was never moved: 09:00 local on 7 May is 07:00Z in each export, so its start still
    // finds it.
    const CalendarEvent* visit = eventAt(edited, "20240507T070000Z");
    ASSERT_NE(visit, nullptr);
    EXPECT_EQ(visit->description, "rescheduled");
    EXPECT_EQ(visit->uid, eventAt(after, "20240507T070000Z")->uid);
    // From 0 to 1, as the earlier exports left this event alone.
    EXPECT_EQ(visit->sequence, 1);

    // A copy is a new event; a deleted entry's event is gone.
    addEntry(anna, at(2024, 5, 6, 13), at(2024, 5, 6, 14), app);
    // Its row vanishes in the same export in which the copy appears. They belong to different
    // appointments, so the copy must not inherit the deleted event's identity.
    writer.execSQL("delete from entries where APP_ID=" + other);
    db().commit();
    const ParsedCalendar copied = exported(job, "copied.ics");
    // Four again: one entry deleted, one added.
    ASSERT_EQ(copied.events.size(), 4u);
    EXPECT_EQ(eventAt(copied, "20240507T070000Z"), nullptr);
    const CalendarEvent* copy = eventAt(copied, "20240506T110000Z");
    ASSERT_NE(copy, nullptr);
    // The set holds the UIDs of all events exported so far, the deleted one's included.
    EXPECT_EQ(uidsBefore.count(copy->uid), 0u);
    EXPECT_EQ(copy->sequence, 0);
}

// One run writes the joint file and, through job.folder, a file per employee; both are read back.
// The client's details are plain words, so they can be searched for in the raw text.
TEST_P(IcsExportTest, BusyOnlyHoldsNothingOfTheClientsAndEachEmployeeGetsAFile) {
    const ZoneScope zone("Europe/Amsterdam");
    const std::string anna = addPerson("anna");
    const std::string bert = addPerson(employeeName);
    Person client;
    client.LASTNAME = "Smithers";
    client.ADDRESS = "Main Street 7";
    client.CITY = "Leeds";
    client.CREATED_BY = db().userName();
    insertPerson(writer, client);
    const std::string app = addApp(client.PERSONAL_ID, 0x80FF00, "knee problem");
    addEntry(anna, at(2024, 5, 6, 9), at(2024, 5, 6, 10), app);
    addEntry(bert, at(2024, 5, 7, 9), at(2024, 5, 7, 10), app);
    // A block must come out as "Busy" like the appointments, so that a reader can't tell the two
    // apart.
    addEntry(bert, at(2024, 5, 8, 9), at(2024, 5, 8, 10));
    db().commit();

    // A folder apart from the fixture's, removed with its files at the end of the test.
    QTemporaryDir staff;
    IcsExport::Job job;
    job.employees = {{anna, "anna"}, {bert, employeeName}};
    job.from = DateTime::encodeDate(2024, 5, 6);
    job.until = DateTime::encodeDate(2024, 5, 13);
    job.busyOnly = true;
    job.folder = staff.path().toStdString();
    const ParsedCalendar all = exported(job, "busy.ics");
    ASSERT_EQ(all.events.size(), 3u);
    for (const CalendarEvent& e : all.events) {
        EXPECT_EQ(e.summary, "Busy");
        EXPECT_EQ(e.description, "");
        EXPECT_EQ(e.location, "");
        EXPECT_EQ(e.categories, "");
    }
    for (const std::string& name : {path("busy.ics")}) {
        // Searches the text itself, since the parsed events hold just the properties the structure
        // knows; a name in any other property would go unnoticed there.
        const std::string text = readFile(name);
        for (const char* secret : {"Smithers", "Main Street", "Leeds", "knee", "appointment"})
            EXPECT_THAT(text, Not(HasSubstr(secret))) << secret;
    }

    // The file is named after the employee's id. Names may hold quotes and semicolons, as Bert's
    // does here, and appear inside as the calendar's name.
    const std::string annaFile =
        staff.filePath(QStringLiteral("employee-%1.ics").arg(QString::fromStdString(anna)))
            .toStdString();
    const std::string bertFile =
        staff.filePath(QStringLiteral("employee-%1.ics").arg(QString::fromStdString(bert)))
            .toStdString();
    const ParsedCalendar annas = readCalendar(annaFile, readFile(annaFile));
    const ParsedCalendar berts = readCalendar(bertFile, readFile(bertFile));
    EXPECT_EQ(annas.name, "anna");
    EXPECT_EQ(berts.name, employeeName);
    ASSERT_EQ(annas.events.size(), 1u);
    EXPECT_EQ(annas.events[0].attendee, "anna");
    // His appointment and his block; Anna's entry must not be among them.
    ASSERT_EQ(berts.events.size(), 2u);
    for (const CalendarEvent& e : berts.events)
        EXPECT_EQ(e.attendee, employeeName);
    for (const std::string& file : {annaFile, bertFile})
        EXPECT_THAT(readFile(file), Not(HasSubstr("Smithers")));
}

TEST_P(IcsExportTest, WithoutANamedZoneTheTimesAreWrittenInUtc) {
    // The second value is a POSIX rule: standard time one hour ahead of UTC (the sign is reversed
    // in this notation), summer time from the last Sunday in March to the last in October.
    for (const char* name : {"UTC", "CET-1CEST,M3.5.0,M10.5.0/3"}) {
        SCOPED_TRACE(name);
        const ZoneScope zone(name);
        const std::string anna = addPerson("anna");
        addEntry(anna, at(2024, 7, 1, 9), at(2024, 7, 1, 10));
        db().commit();
        IcsExport::Job job;
        job.employees = {{anna, "anna"}};
        job.from = DateTime::encodeDate(2024, 7, 1);
        // The following midnight, so the range covers one day.
        job.until = job.from + 1;
        const ParsedCalendar calendar = exported(job, "utc.ics");
        ASSERT_EQ(calendar.events.size(), 1u);
        // A POSIX rule names no zone: the C library's rules give the instant.
        const bool summer = std::string(name) != "UTC";
        // 09:00 on 1 July falls in the rule's summer time, two hours ahead, giving 07:00Z; under
        // UTC it stays 09:00Z.
        EXPECT_EQ(calendar.events[0].start, summer ? "20240701T070000Z" : "20240701T090000Z");
        EXPECT_THAT(readFile(path("utc.ics")), Not(HasSubstr("VTIMEZONE")));
    }
}

// Needs no database, so it is a plain test. TZ may carry a leading colon, a full path into the
// zone database, or both; the name must come out bare, as a TZID needs it.
TEST(IcsZone, TheMachinesZoneNameFromTz) {
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Europe/Amsterdam", "Europe/Amsterdam"},
        {":America/New_York", "America/New_York"},
        {"/usr/share/zoneinfo/Europe/Amsterdam", "Europe/Amsterdam"},
        {":/usr/share/zoneinfo/Asia/Tokyo", "Asia/Tokyo"},
    };
    for (const auto& [tz, name] : cases) {
        const ZoneScope zone(tz);
        EXPECT_EQ(IcsExport::localZoneName(), name) << tz;
    }
}

TEST_P(IcsExportTest, AFileIsReplacedWholeOrLeftAsItWas) {
    const std::string file = path("plan.ics");
    IcsExport::writeFile(file, "old");
    // Written over an existing file, so this covers replacing and not just creating.
    IcsExport::writeFile(file, "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    EXPECT_EQ(readFile(file), "BEGIN:VCALENDAR\r\nEND:VCALENDAR\r\n");
    // The folder doesn't exist, so the write has to fail, and the message must name the path for
    // the user.
    const std::string nowhere = path("missing/plan.ics");
    try {
        IcsExport::writeFile(nowhere, "text");
        ADD_FAILURE() << "no UserException";
    } catch (const UserException& e) {
        EXPECT_THAT(e.message(), HasSubstr(nowhere));
    }
    // No temporary file is left beside the calendar.
    EXPECT_EQ(QDir(QString::fromStdString(folder())).entryList({"plan.ics*"}, QDir::Files).size(),
              1);
}

// Covers the fixture's tests alone; the plain tests for the zone name and the pairing run once.
VELKORA_INSTANTIATE_ENGINES(IcsExportTest);

// ---------------------------------------------------------------- pairing

namespace {

// An empty appointment id makes the entry a block.
CalendarEntries::Entry entry(const std::string& employee, TDateTime from, TDateTime until,
                             const std::string& app) {
    CalendarEntries::Entry e;
    e.employeeId = employee;
    e.from = from;
    e.until = until;
    e.appId = app;
    return e;
}

// A stored row with its times as database text. The 3 is its sequence, from which the test expects
// 4 after a takeover. Blocks are given the appointment "0" here, where an entry has "".
CalendarEntries::Tracked tracked(long long id, const std::string& employee, TDateTime from,
                                 TDateTime until, const std::string& app) {
    return {id,  employee, DateTime::toDbDateTime(from), DateTime::toDbDateTime(until), app,
            "x", 3,        "2024-01-01 00:00:00"};
}

} // namespace

// Tests the pairing without a database: one new entry against rows whose entries have vanished,
// and the row it should continue.
TEST(CalendarPairing, AnEntryTakesOverTheBestVanishedRowOfItsAppointmentOrBlock) {
    using Kind = CalendarEntries::Change::Kind;
    const TDateTime day = DateTime::encodeDate(2024, 5, 6);
    struct Case {
        const char* what;
        CalendarEntries::Entry entry;
        std::vector<CalendarEntries::Tracked> vanished;
        Kind kind;
        // The id of the row continued, or 0 when the entry is to get a new one.
        long long takenOver;
    };
    // In the first case row 10 starts at the very same time but belongs to employee 2, so row 11,
    // two and a half days off, wins. In the second the distances are 4.5 and 0.5 days. For the
    // block, row 10 is twice as long and row 11 is another employee's, which leaves row 12.
    const std::vector<Case> cases = {
        {"the same employee before a nearer start on another",
         entry("1", day + 0.5, day + 0.6, "7"),
         {tracked(10, "2", day + 0.5, day + 0.6, "7"), tracked(11, "1", day + 3, day + 3.1, "7")},
         Kind::Update,
         11},
        {"the nearest start of the same employee",
         entry("1", day + 0.5, day + 0.6, "7"),
         {tracked(10, "1", day + 5, day + 5.1, "7"), tracked(11, "1", day + 1, day + 1.1, "7")},
         Kind::Update,
         11},
        {"never another appointment",
         entry("1", day, day + 0.1, "7"),
         {tracked(10, "1", day, day + 0.1, "8")},
         Kind::Insert,
         0},
        {"a block: the same employee and length",
         entry("1", day, day + 0.1, ""),
         {tracked(10, "1", day + 1, day + 1.2, "0"), tracked(11, "2", day, day + 0.1, "0"),
          tracked(12, "1", day + 2, day + 2.1, "0")},
         Kind::Update,
         12},
        {"a block never takes an appointment's row",
         entry("1", day, day + 0.1, ""),
         {tracked(10, "1", day, day + 0.1, "7")},
         Kind::Insert,
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto changes =
            CalendarEntries::pair({c.entry}, {}, c.vanished, "2024-06-01 10:00:00");
        ASSERT_EQ(changes.size(), 1u);
        EXPECT_EQ(changes[0].kind, c.kind);
        EXPECT_EQ(changes[0].trackedId, c.takenOver);
        // An update counts on from the stored 3; a new row starts at 0.
        EXPECT_EQ(changes[0].sequence, c.kind == Kind::Update ? 4 : 0);
        EXPECT_EQ(changes[0].modified, "2024-06-01 10:00:00");
    }
    // Two entries never take over the same row.
    const auto both = CalendarEntries::pair(
        {entry("1", day, day + 0.1, "7"), entry("1", day + 1, day + 1.1, "7")}, {},
        {tracked(10, "1", day, day + 0.2, "7")}, "now");
    // The first entry takes row 10 although its length differs, as length matters for blocks and
    // not for appointments. The second then finds no row left and is inserted.
    EXPECT_EQ(both[0].kind, Kind::Update);
    EXPECT_EQ(both[1].kind, Kind::Insert);
}
