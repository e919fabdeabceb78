// velkora --export-ics: the program itself, started without a window on a
// real database, writes the calendars its options ask for, and refuses bad
// arguments with a message and exit code 2 before it writes anything.

#include "icstest.h"
#include "planner/icscommand.h"
#include "plannertest.h"
#include "records/codes.h"
#include "support/dialoganswerer.h"

#include <gmock/gmock.h>

#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <set>

#ifndef VELKORA_PROGRAM
#error "VELKORA_PROGRAM names the program under test"
#endif

using testing::HasSubstr;
using testing::Not;

namespace {

// Tests the calendar export on two levels: the argument parser is called directly with a fixed
// date, and the finished program is started as a child process. The fixture plans entries in a
// test database, commits them, and gathers a run's exit code and both output streams into one
// value. The commit has to come before the start, because the child reads the database over its
// own connection. The files written are then read back and parsed, after single runs, after two
// runs at once and after runs that were killed.
struct Outcome {
    // Stays -1 when the program did not finish in time, and finish sets -2 when it crashed, so
    // neither can pass for an exit code that the tests expect.
    int exitCode = -1;
    std::string out;
    std::string err;
};

// The hour may be fractional or go past 24 and then runs on into later days: at(2024, 5, 6, 30) is
// 7 May, 06:00.
TDateTime at(int year, int month, int day, double hour) {
    return DateTime::encodeDate(year, month, day) + hour / 24.0;
}

// The arguments as the command line gives them, program name first.
class CommandLine {
public:
    // The pointers are taken from the member, not from the parameter, whose contents have been
    // moved away. They reach into texts_, so those strings must stay unchanged for as long as argv
    // is in use.
    explicit CommandLine(std::vector<std::string> arguments) : texts_(std::move(arguments)) {
        pointers_.push_back("velkora");
        for (const std::string& text : texts_)
            pointers_.push_back(text.c_str());
    }
    // Counts the program name too, so two arguments give 3. The array has no terminating null
    // pointer, which makes this count the only end a reader can go by.
    int argc() const { return static_cast<int>(pointers_.size()); }
    const char* const* argv() const { return pointers_.data(); }

private:
    std::vector<std::string> texts_;
    std::vector<const char*> pointers_;
};

} // namespace

TEST(IcsCommandArguments, EveryOptionAndItsDefaults) {
    // A fixed date passed in as today keeps the expected defaults independent of the clock.
    const TDateTime today = DateTime::encodeDate(2024, 5, 8);
    QTemporaryDir folder;
    const std::string dir = folder.path().toStdString();
    std::string error;
    // Mixes the two spellings, "--employee anna" and "--employee=bert". A repeated --employee adds
    // a name instead of replacing the first.
    const CommandLine all({"--export-ics", "plan.ics", "--employee", "anna", "--employee=bert",
                           "--from", "2024-05-06", "--to=2024-05-12", "--busy-only",
                           "--per-employee", dir, "--connect", "Driver=SQLite3;Database=x.db"});
    const auto parsed = IcsCommand::parse(all.argc(), all.argv(), today, error);
    ASSERT_TRUE(parsed) << error;
    EXPECT_EQ(parsed->file, "plan.ics");
    EXPECT_EQ(parsed->employees, (std::vector<std::string>{"anna", "bert"}));
    EXPECT_EQ(parsed->from, DateTime::encodeDate(2024, 5, 6));
    EXPECT_EQ(parsed->to, DateTime::encodeDate(2024, 5, 12));
    EXPECT_TRUE(parsed->busyOnly);
    EXPECT_EQ(parsed->folder, dir);

    const CommandLine d({"--export-ics=plan.ics"});
    const auto defaults = IcsCommand::parse(d.argc(), d.argv(), today, error);
    ASSERT_TRUE(defaults) << error;
    EXPECT_TRUE(defaults->employees.empty());
    EXPECT_EQ(defaults->from, today);
    // Both ends count, so today + 6 makes a week of seven days: 8 May to 14 May.
    EXPECT_EQ(defaults->to, today + 6);
    EXPECT_FALSE(defaults->busyOnly);
    EXPECT_EQ(defaults->folder, "");
    EXPECT_TRUE(IcsCommand::requested(d.argc(), d.argv()));
    const CommandLine none({"--connect", "x"});
    EXPECT_FALSE(IcsCommand::requested(none.argc(), none.argv()));
}

class IcsCommandTest : public PlannerDatabaseTest {
protected:
    // Starts the program on the test database, without a window.
    std::unique_ptr<QProcess> startProgram(const std::vector<std::string>& arguments) {
        // Held by pointer because a QProcess can be neither copied nor moved, and a test may need
        // two of them running at the same time.
        auto program = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("VELKORA_HOME", QString::fromStdString(folder()));
        // Fixes the zone for the local times in the database, since the tests compare start times
        // in UTC.
        env.insert("TZ", "Europe/Amsterdam");
        // A connection set in the environment of the test run must not reach the child, which is
        // to use the test database named by --connect.
        env.remove("VELKORA_CONNECT");
        env.remove("QT_QPA_PLATFORM"); // no window, so no platform either
        program->setProcessEnvironment(env);
        program->setWorkingDirectory(QString::fromStdString(folder()));
        QStringList list;
        for (const std::string& argument : arguments)
            list << QString::fromStdString(argument);
        // Comes last, so an option at the end of a test's list that lacks its value is followed by
        // "--connect". The program must report the missing value and not take the next option for
        // it.
        list << "--connect" << QString::fromStdString(testDatabase().connectionString());
        program->start(VELKORA_PROGRAM, list);
        return program;
    }
    static Outcome finish(QProcess& program) {
        Outcome outcome;
        if (!program.waitForFinished(60000))
            return outcome;
        // QProcess gives a meaningful exit code only after a normal exit, so a crash gets a code
        // of its own.
        outcome.exitCode = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -2;
        outcome.out = program.readAllStandardOutput().toStdString();
        outcome.err = program.readAllStandardError().toStdString();
        return outcome;
    }
    Outcome runProgram(const std::vector<std::string>& arguments) {
        // The temporary pointer lives until the end of the full expression, so the process
        // outlasts the call to finish.
        return finish(*startProgram(arguments));
    }

    std::string path(const std::string& name) const { return folder() + "/" + name; }

    // Two employees of a schedule with a client's appointments, and a person
    // who is no employee; returns the employees' ids.
    std::pair<std::string, std::string> planWeek() {
        insertCode(writer, "appointment", 0x80FF00);
        const Schedule week = addSchedule("week", 0, 7, 8, 18, 24);
        const std::string anna = addPerson("anna");
        // The comma and the quotes have to survive both the command line and the calendar file's
        // own escaping.
        const std::string kim = addPerson("Kim, \"K\"");
        insertEmployee(writer, week.SCHEDULE_ID, anna);
        insertEmployee(writer, week.SCHEDULE_ID, kim);
        const std::string carl = addPerson("carl");
        const std::string client = addPerson("Smithers", "Leeds");
        const std::string app = addApp(client, 0x80FF00, "knee problem");
        addEntry(anna, at(2024, 5, 6, 9), at(2024, 5, 6, 10), app);
        addEntry(kim, at(2024, 5, 7, 9), at(2024, 5, 7, 10), app);
        addEntry(kim, at(2024, 5, 12, 23), at(2024, 5, 13, 1));       // into the next day
        addEntry(anna, at(2024, 5, 13, 9), at(2024, 5, 13, 10), app); // after --to
        addEntry(carl, at(2024, 5, 6, 9), at(2024, 5, 6, 10), app);   // no employee
        // These two entries follow the clock, for the test without options: today lies inside the
        // default range and today + 7 is the first day after it.
        const TDateTime today = DateTime::date();
        addEntry(anna, today + 10 / 24.0, today + 11 / 24.0, app);
        addEntry(anna, today + 7 + 10 / 24.0, today + 7 + 11 / 24.0, app); // after the week
        db().commit();
        return {anna, kim};
    }
};

TEST_P(IcsCommandTest, EveryOptionWritesTheCalendarsAndBusyOnlyNoClient) {
    const auto [anna, kim] = planWeek();
    QTemporaryDir staff;
    const Outcome run =
        runProgram({"--export-ics", path("week.ics"), "--employee", "anna", "--employee",
                    "Kim, \"K\"", "--from", "2024-05-06", "--to", "2024-05-12", "--busy-only",
                    "--per-employee", staff.path().toStdString()});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    EXPECT_THAT(run.out, HasSubstr("Wrote 3 events of 2 employees to " + path("week.ics")));
    const ParsedCalendar week = readCalendar(path("week.ics"), readFile(path("week.ics")));
    // A multiset keeps duplicates, so an event written twice would make the comparison fail.
    std::multiset<std::string> starts;
    for (const CalendarEvent& e : week.events) {
        starts.insert(e.start);
        EXPECT_EQ(e.summary, "Busy");
    }
    // Amsterdam is two hours ahead of UTC in May, so 09:00 becomes 070000Z and 23:00 on the 12th
    // becomes 210000Z. The entry that runs past midnight belongs to the range by its start.
    EXPECT_EQ(starts, (std::multiset<std::string>{"20240506T070000Z", "20240507T070000Z",
                                                  "20240512T210000Z"}));
    for (const std::string& id : {anna, kim}) {
        const std::string file =
            staff.filePath(QString::fromStdString("employee-" + id + ".ics")).toStdString();
        const ParsedCalendar own = readCalendar(file, readFile(file));
        // The first employee's entry on the 13th lies after --to, which leaves one; the second has
        // the 7th and the 12th.
        EXPECT_EQ(own.events.size(), id == anna ? 1u : 2u) << file;
        EXPECT_EQ(own.name, id == anna ? "anna" : "Kim, \"K\"");
        EXPECT_THAT(readFile(file), Not(HasSubstr("Smithers")));
    }
    EXPECT_THAT(readFile(path("week.ics")), Not(HasSubstr("Smithers")));
    EXPECT_THAT(readFile(path("week.ics")), Not(HasSubstr("knee")));

    // The same export with client data names the client.
    const Outcome full = runProgram({"--export-ics", path("full.ics"), "--employee", "anna",
                                     "--from", "2024-05-06", "--to", "2024-05-12"});
    ASSERT_EQ(full.exitCode, 0) << full.err;
    const ParsedCalendar annas = readCalendar(path("full.ics"), readFile(path("full.ics")));
    ASSERT_EQ(annas.events.size(), 1u);
    EXPECT_EQ(annas.events[0].summary, "Smithers - appointment");
}

TEST_P(IcsCommandTest, WithoutOptionsEveryEmployeesWeekFromToday) {
    planWeek();
    const Outcome run = runProgram({"--export-ics", path("now.ics")});
    ASSERT_EQ(run.exitCode, 0) << run.err;
    // The second employee has nothing planned this week but is still counted, because the number
    // tells whose plans were asked for, not who has events.
    EXPECT_THAT(run.out, HasSubstr("Wrote 1 events of 2 employees"));
    const ParsedCalendar now = readCalendar(path("now.ics"), readFile(path("now.ics")));
    EXPECT_EQ(now.events.size(), 1u);
}

TEST_P(IcsCommandTest, BadArgumentsAreRefusedWithAMessageBeforeAnythingIsWritten) {
    planWeek();
    const std::string file = path("bad.ics");
    struct Case {
        std::vector<std::string> arguments;
        int exitCode;
        std::string message;
    };
    // Code 2 stands for arguments that are refused, including a well-formed date that does not
    // exist and a name the database does not know. The last case is a valid request whose file
    // cannot be created, and it ends with 1.
    const std::vector<Case> cases = {
        {{"--export-ics"}, 2, "--export-ics needs a value"},
        {{"--export-ics", file, "--from", "2024-5-6"},
         2,
         "--from '2024-5-6' is not a date of the form YYYY-MM-DD"},
        {{"--export-ics", file, "--to", "2024-02-30"}, 2, "--to '2024-02-30' is not a date"},
        {{"--export-ics", file, "--from", "2024-05-08", "--to", "2024-05-07"},
         2,
         "--to lies before --from"},
        {{"--export-ics", file, "--week"}, 2, "unknown argument '--week'"},
        {{"--export-ics", file, "--employee"}, 2, "--employee needs a value"},
        {{"--export-ics", file, "--per-employee", path("nowhere")}, 2, "is not a folder"},
        {{"--export-ics", file, "--export-ics", file}, 2, "--export-ics is given twice"},
        {{"--export-ics", file, "--employee", "nobody"}, 2, "no employee is named 'nobody'"},
        {{"--export-ics", path("missing/plan.ics")}, 1, "Could not write"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        const Outcome run = runProgram(c.arguments);
        EXPECT_EQ(run.exitCode, c.exitCode) << run.err;
        EXPECT_THAT(run.err, HasSubstr(c.message));
        // The usage text belongs to refused arguments; a failed write is not a matter of how the
        // command was typed.
        if (c.exitCode == 2) {
            EXPECT_THAT(run.err, HasSubstr("usage: velkora --export-ics FILE"));
        }
        EXPECT_EQ(run.out, "");
        // None of the cases may create this file, so its absence can be checked after every run
        // without deleting it in between.
        EXPECT_FALSE(QFile::exists(QString::fromStdString(file)));
    }
}

TEST_P(IcsCommandTest, TwoWorkstationsExportingAtOnceAgreeOnTheUids) {
    planWeek();
    // --export-ics stands last so that withFile can append the file name as its value.
    const std::vector<std::string> week = {"--from", "2024-05-06", "--to", "2024-05-12",
                                           "--export-ics"};
    auto withFile = [&](const std::string& name) {
        std::vector<std::string> arguments = week;
        arguments.push_back(path(name));
        return arguments;
    };
    // Both processes are started before either is waited for, so that their work on the database
    // can overlap.
    const auto first = startProgram(withFile("first.ics"));
    const auto second = startProgram(withFile("second.ics"));
    const Outcome one = finish(*first);
    const Outcome two = finish(*second);
    ASSERT_EQ(one.exitCode, 0) << one.err;
    ASSERT_EQ(two.exitCode, 0) << two.err;
    std::set<std::string> uids[2];
    int i = 0;
    for (const char* name : {"first.ics", "second.ics"}) {
        const ParsedCalendar calendar = readCalendar(path(name), readFile(path(name)));
        EXPECT_EQ(calendar.events.size(), 3u);
        for (const CalendarEvent& e : calendar.events)
            uids[i].insert(e.uid);
        ++i;
    }
    // The uids must be the same in both files, and three different ones, whichever process stored
    // them first.
    EXPECT_EQ(uids[0], uids[1]);
    EXPECT_EQ(uids[0].size(), 3u);
    // One row for each exported entry and a single identity: neither process may add a second set,
    // and entries outside the range get no row.
    EXPECT_EQ(count("calendarentries"), 3);
    EXPECT_EQ(count("calendaridentity"), 1);
}

TEST_P(IcsCommandTest, AnExportKilledAtAnyMomentLeavesTheOldFileOrTheWholeNewOne) {
    const Schedule week = addSchedule("week", 0, 7, 0, 24, 24);
    const std::string client = addPerson("Smithers");
    const std::string app = addApp(client);
    for (int e = 0; e < 20; ++e) {
        const std::string employee = addPerson("employee" + std::to_string(e));
        insertEmployee(writer, week.SCHEDULE_ID, employee);
        // 20 employees with 100 entries give the 2000 events expected below. Hour 99 falls on 10
        // May at 03:00, still inside the range. Odd hours carry the client's appointment and even
        // ones none.
        for (int h = 0; h < 100; ++h)
            addEntry(employee, at(2024, 5, 6, h), at(2024, 5, 6, h + 1), h % 2 ? app : "");
    }
    db().commit();
    const std::vector<std::string> arguments = {"--export-ics", path("plan.ics"), "--from",
                                                "2024-05-06",   "--to",           "2024-05-12"};
    // A complete file has to exist before the first kill, because a run stopped early must leave
    // it in place.
    ASSERT_EQ(runProgram(arguments).exitCode, 0);
    const std::string whole = readFile(path("plan.ics"));
    ASSERT_EQ(libicalCalendar(whole).events.size(), 2000u);
    // Changed data, so that every run writes another file.
    for (int delay : {5, 20, 50, 100, 200, 400, 800}) {
        SCOPED_TRACE(delay);
        writer.execSQL("update apps set INFOTEXT='run " + std::to_string(delay) +
                       "' where APP_ID=" + app);
        db().commit();
        const auto program = startProgram(arguments);
        QThread::msleep(static_cast<unsigned long>(delay));
        program->kill();
        // The result is not checked, since being killed and having finished are both fine. What
        // matters is that the process has gone before the file is read.
        program->waitForFinished(60000);
        const std::string text = readFile(path("plan.ics"));
        const ParsedCalendar calendar = libicalCalendar(text);
        EXPECT_EQ(calendar.error, "");
        EXPECT_EQ(calendar.events.size(), 2000u);
        // The closing line is written at the very end, so a file cut short would lack it. Old and
        // new content both pass; a mixture or a part does not.
        EXPECT_TRUE(text.ends_with("END:VCALENDAR\r\n"));
    }
}

// Parameterized tests run only once they are instantiated; this does so for the database engines.
VELKORA_INSTANTIATE_ENGINES(IcsCommandTest);
