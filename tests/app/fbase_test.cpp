// The window base: the free helpers, the commit and rollback rules on real
// databases (SQLite and PostgreSQL, with a second workstation), the shared
// lists, and the window behaviour under the offscreen platform.

#include "app/fbase.h"

#include "data/query.h"
#include "data/schema.h"
#include "platform/datetime.h"
#include "platform/messages.h"
#include "records/clients.h"
#include "records/tracks.h"
#include "support/testdatabase.h"
#include "support/widgetsenvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// The settings (administrator name) live in a folder of the test's own.
class FrameEnvironment : public WidgetsEnvironment {
public:
    // The variable is set before the base set-up runs, so code started there already finds the
    // temporary folder. The last argument of 1 replaces a value inherited from the shell.
    void SetUp() override {
        setenv("VELKORA_HOME", home_.path().toLocal8Bit().constData(), 1);
        WidgetsEnvironment::SetUp();
    }

private:
    QTemporaryDir home_;
};

// Registering from the initializer of a namespace-scope variable gets the environment in place
// before the tests start. googletest takes ownership and deletes the object itself, so nothing
// here may delete it; the variable is otherwise not read.
[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new FrameEnvironment);

// ---------------------------------------------------------------- free helpers

TEST(FrameHelpers, MinutesToText) {
    // Hours are padded to at least two digits but not limited to two: 6000 / 60 gives 100:00, and
    // 60061 is 1001 * 60 + 1, hence 1001:01. The value is a duration, so it does not wrap at 24
    // hours.
    const std::pair<int, const char*> cases[] = {{0, "00:00"},     {485, "08:05"},
                                                 {59, "00:59"},    {5999, "99:59"},
                                                 {6000, "100:00"}, {60061, "1001:01"}};
    for (const auto& [minutes, text] : cases)
        EXPECT_EQ(minutesToText(minutes), text) << minutes;
}

TEST(FrameHelpers, TextToMinutes) {
    // The result is hours * 60 + minutes, so 8:05 gives 8 * 60 + 5 = 485 with or without the
    // leading zero. The minutes part may exceed 59: 0:90 is accepted as 90.
    const std::pair<const char*, int> cases[] = {
        {"8:05", 485}, {"08:05", 485}, {"00:00", 0}, {"100:00", 6000}, {"0:90", 90}};
    for (const auto& [text, minutes] : cases)
        EXPECT_EQ(textToMinutes(text), minutes) << text;
    // Both parts and the colon are required, and each character counts: a missing part, a letter,
    // a leading blank or a dot in place of the colon throws instead of giving a partial result.
    for (const char* bad : {"", "8", "8:", ":05", "a:05", "8:0x", " 8:05", "8.05"})
        EXPECT_THROW(textToMinutes(bad), Exception) << bad;
}

TEST(FrameHelpers, SnapToWeek) {
    // snapToWeek keeps its result between these two shared dates. They are set far apart so that
    // the rows from 2024 depend on the week rule alone; the last two rows of the table lie outside
    // and must be moved to the nearer limit.
    firstVisibleDate = DateTime::encodeDate(2000, 1, 1);
    lastVisibleDate = DateTime::encodeDate(2999, 12, 31);
    struct Case {
        // Days count from Monday as 0 and weekStop is the first day no longer included: 0 and 5
        // mean Monday to Friday, 1 and 6 Tuesday to Saturday, 0 and 7 the whole week.
        int weekStart, weekStop;
        TDateTime date, previous, expected;
        const char* what;
    };
    const TDateTime friday = DateTime::encodeDate(2024, 3, 15),
                    saturday = DateTime::encodeDate(2024, 3, 16),
                    sunday = DateTime::encodeDate(2024, 3, 17),
                    monday = DateTime::encodeDate(2024, 3, 18),
                    tuesday = DateTime::encodeDate(2024, 3, 19),
                    wednesday = DateTime::encodeDate(2024, 3, 13);
    // The direction comes from comparing the date with the previous one. Saturday the 16th reached
    // from Friday the 15th moves on to Monday the 18th, while the same Saturday reached from
    // Sunday the 17th moves back to Friday. A fraction is a time of day, 0.75 being 18:00, and is
    // cut off even when the day itself stays.
    const Case cases[] = {
        {0, 5, saturday, friday, monday, "Mon-Fri: Saturday forward is the next Monday"},
        {0, 5, saturday, sunday, friday, "Mon-Fri: Saturday backward is the Friday before"},
        {0, 5, sunday + 0.75, saturday, monday, "Mon-Fri: the time of day is dropped"},
        {0, 5, wednesday + 0.4, monday, wednesday, "a working day stays"},
        {1, 6, sunday, monday, saturday, "Tue-Sat: Sunday backward is the Saturday before"},
        {1, 6, sunday, saturday, tuesday, "Tue-Sat: Sunday forward is the next Tuesday"},
        {1, 6, monday, tuesday, saturday, "Tue-Sat: Monday backward is the Saturday before"},
        {1, 6, monday, sunday, tuesday, "Tue-Sat: Monday forward is that Tuesday"},
        {0, 7, sunday, saturday, sunday, "a seven-day week keeps Sunday"},
        {0, 5, DateTime::encodeDate(1999, 12, 29), 0, firstVisibleDate, "kept from the first day"},
        {0, 7, DateTime::encodeDate(3000, 1, 5), 0, lastVisibleDate, "kept to the last day"},
    };
    for (const Case& c : cases) {
        // The week limits are not parameters of snapToWeek; it takes them from the shared
        // currentSchedule, so they must be set before each call.
        currentSchedule.WEEK_START = c.weekStart;
        currentSchedule.WEEK_STOP = c.weekStop;
        EXPECT_DOUBLE_EQ(snapToWeek(c.date, c.previous), c.expected) << c.what;
    }
    // The schedule is shared with the tests that follow, so it goes back to its default values.
    currentSchedule = Schedule{};
}

TEST(FrameHelpers, CleanPath) {
    // Runs of slashes shrink to one and a trailing slash goes, with two exceptions: a double slash
    // at the very start stays, since it introduces a server name, and a path that is just the root
    // keeps its slash. An empty path stays empty.
    const std::pair<const char*, const char*> cases[] = {
        {"/home//velkora///documents/", "/home/velkora/documents"},
        {"//server/share//docs//", "//server/share/docs"},
        {"documents", "documents"},
        {"/", "/"},
        {"", ""}};
    for (const auto& [path, clean] : cases)
        EXPECT_EQ(cleanPath(path), clean) << path;
}

TEST(FrameHelpers, AdministratorNameHasABuiltInValue) {
    // The settings folder of this run is a new temporary one, so the name cannot come from
    // settings that the machine's user has saved.
    EXPECT_EQ(administratorName(), "omni");
}

// ---------------------------------------------------------------- commit and rollback rules

// A window that counts its rollbacks, as the windows that override rollback do.
class CountingWindow : public TFbase1 {
public:
    // The rules of the base call rollback as a virtual method, so the count also covers calls made
    // from inside rollbackRule, conflictRule and commit. The base version still has to run,
    // because it undoes the change and clears the flag that the tests check.
    void rollback() override {
        ++rollbacks;
        TFbase1::rollback();
    }
    int rollbacks = 0;
};

class FrameRulesTest : public DatabaseTest {
protected:
    // A skip in the base set-up returns from that function alone, so it is asked for here before
    // the connection is used. The row with id 5 is committed because the second workstation must
    // see it and because a rollback has to lead back to exactly this state.
    void SetUp() override {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        run("create table t (id integer primary key, v varchar(20))");
        run("insert into t values(5,'seen')");
        db().commit();
    }

    void run(const std::string& sql) {
        Query q;
        QueryLink link(db(), q);
        q.execSQL(sql);
    }

    // The rows of t as the given workstation reads them now.
    static int rowCount(Odbc& connection, const std::string& where = "1=1") {
        // The count query yields one row even when nothing matches, so next must succeed and a
        // missing match reads as 0. The connection is a parameter so that a test can compare its
        // own view with what the other workstation sees.
        Query q;
        QueryLink link(connection, q);
        q.execSQL("select count(*) as N from t where " + where);
        EXPECT_TRUE(q.next());
        return std::stoi(q.text("N"));
    }

    CountingWindow window;
};

TEST_P(FrameRulesTest, AFailingChangeRollsBackAndLeavesTheDatabaseAsBefore) {
    window.setChanged(true);
    // The first two statements succeed and the third repeats key 6, so the failure comes with work
    // already pending. The rule must undo all of it: one row is left, and row 5 reads 'seen'
    // again.
    EXPECT_THROW(window.rollbackRule([&] {
        run("insert into t values(6,'new')");
        run("update t set v='changed' where id=5");
        run("insert into t values(6,'twice')"); // fails: the key exists
    }),
                 DBException);
    EXPECT_EQ(window.rollbacks, 1);
    EXPECT_FALSE(window.isChanged());
    EXPECT_FALSE(db().inChange());
    EXPECT_EQ(rowCount(db()), 1);
    EXPECT_EQ(rowCount(db(), "v='seen'"), 1);
    // Reading through the second connection as well shows that the database itself holds the old
    // row, not just the view of the connection that rolled back.
    EXPECT_EQ(rowCount(second(), "v='seen'"), 1);
}

TEST_P(FrameRulesTest, AUserExceptionPassesUnchangedWithoutRollback) {
    window.setChanged(true);
    try {
        // A UserException is a message for the user and not a failed change, so the row inserted
        // before the throw stays pending and the changed flag stays set. The later commit stores
        // that row, which the second workstation then finds.
        window.rollbackRule([&] {
            run("insert into t values(7,'kept')");
            throw UserException(19);
        });
        FAIL() << "no exception";
    } catch (const UserException& e) {
        EXPECT_EQ(e.messageId(), 19);
        EXPECT_EQ(std::string(e.what()), loadStr(19));
    }
    EXPECT_EQ(window.rollbacks, 0);
    EXPECT_TRUE(window.isChanged());
    window.commit();
    EXPECT_FALSE(window.isChanged());
    EXPECT_EQ(rowCount(second(), "id=7"), 1);
}

TEST_P(FrameRulesTest, ALockHeldByAnotherWorkstationBecomesMessage84WithoutRollback) {
    // The second workstation is changing the row and holds its lock.
    second().beginChange();
    {
        // The inner block ends the query and its link but not the change: the update stays
        // uncommitted, so its lock is still held when the window tries to write the same row.
        Query q;
        QueryLink link(second(), q);
        q.execSQL("update t set v='theirs' where id=5");
    }
    window.setChanged(true);
    try {
        window.conflictRule([&] { run("update t set v='mine' where id=5"); });
        FAIL() << "no conflict";
    } catch (const UserException& e) {
        EXPECT_EQ(e.messageId(), 84);
    }
    EXPECT_EQ(window.rollbacks, 0);
    EXPECT_TRUE(window.isChanged());
    // Both sides give up their changes before the row is read again, so it must show the value
    // committed in the set-up, neither 'theirs' nor 'mine'.
    second().rollback();
    db().rollback();
    EXPECT_EQ(rowCount(db(), "v='seen'"), 1);
}

TEST_P(FrameRulesTest, ADuplicateBecomesMessage85WithoutRollback) {
    window.setChanged(true);
    try {
        // Row 5 exists since the set-up. The same kind of failure that rollbackRule passes on as a
        // DBException after rolling back is turned into a user message here, with the rollback
        // count at 0 and the flag still set, so the user can correct the entry and try again.
        window.conflictRule([&] { run("insert into t values(5,'again')"); });
        FAIL() << "no conflict";
    } catch (const UserException& e) {
        EXPECT_EQ(e.messageId(), 85);
        EXPECT_EQ(std::string(e.what()), loadStr(85));
    }
    EXPECT_EQ(window.rollbacks, 0);
    EXPECT_TRUE(window.isChanged());
}

TEST_P(FrameRulesTest, OtherFailuresUnderTheConflictRuleRollBack) {
    window.setChanged(true);
    // A missing table is neither a lock nor a duplicate, so conflictRule behaves like
    // rollbackRule: the database exception goes through, the window is rolled back once, and the
    // row with id 8 inserted just before is gone.
    EXPECT_THROW(window.conflictRule([&] {
        run("insert into t values(8,'gone')");
        run("insert into no_such_table values(1)");
    }),
                 DBException);
    EXPECT_EQ(window.rollbacks, 1);
    EXPECT_FALSE(window.isChanged());
    EXPECT_EQ(rowCount(db(), "id=8"), 0);
}

TEST_P(FrameRulesTest, AFailingCommitRollsBackAndRethrowsEvenForADuplicate) {
    // A key checked only at commit time makes the commit itself fail.
    if (GetParam() == Engine::PostgreSQL) {
        // A deferred unique constraint lets both inserts of the value 1 pass and is checked at the
        // commit, which makes the commit itself the failing step.
        run("create table u (x integer, constraint ux unique (x) deferrable initially deferred)");
        db().commit();
        run("insert into u values(1)");
        run("insert into u values(1)");
    } else {
        Query q;
        QueryLink link(db(), q);
        // SQLite checks foreign keys only on connections where this is switched on, and it ignores
        // the setting inside an open transaction, so it comes before the statements of the change.
        // The 1 inserted into u refers to no row of p, which is noticed at the commit.
        q.execSQL("PRAGMA foreign_keys=ON");
        run("create table p (id integer primary key)");
        run("create table u (x integer references p(id) deferrable initially deferred)");
        db().commit();
        run("insert into u values(1)");
    }
    // This row is valid by itself. It belongs to the same transaction as the faulty rows and must
    // be lost with them, as both workstations confirm below.
    run("insert into t values(9,'lost')");
    window.setChanged(true);
    EXPECT_THROW(window.commit(), DBException);
    EXPECT_EQ(window.rollbacks, 1);
    EXPECT_FALSE(window.isChanged());
    EXPECT_EQ(rowCount(second(), "id=9"), 0);
    EXPECT_EQ(rowCount(db(), "id=9"), 0);
}

TEST_P(FrameRulesTest, CommitWithTheConnectionClosedOnlyClearsTheFlag) {
    Odbc closed;
    // The window reaches its connection through the shared pointer, so pointing it at an object
    // that was not opened stands for a closed connection. The pointer is put back before the local
    // object is destroyed, or it would be left dangling.
    database = &closed;
    window.setChanged(true);
    window.commit();
    EXPECT_FALSE(window.isChanged());
    database = &db();
}

// Parameterised tests need an instantiation to run at all; it supplies the engine that GetParam
// returns.
VELKORA_INSTANTIATE_ENGINES(FrameRulesTest);

// ---------------------------------------------------------------- employees and schedules

class FrameListsTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        Schema::ensureSchema(db());
        Query q;
        QueryLink link(db(), q);
        // Mixed case: the list is ordered without regard to case.
        shown = makeSchedule(q, "Shown", false, db().userName());
        // The two hidden schedules differ in their creator: one belongs to the current user and
        // must be listed, the other to someone else and must show up for the administrator alone.
        hiddenMine = makeSchedule(q, "hidden mine", true, db().userName());
        hiddenOther = makeSchedule(q, "Hidden other", true, "someone else");
        // The ids are collected in insertion order and the tests use them by position: 0 is
        // employee0, 1 is employee1, 2 is the client who gets no employee row, and 3 is the hidden
        // person added below.
        for (const char* name : {"employee0", "employee1", "client"}) {
            Person p;
            p.LASTNAME = name;
            p.CREATED_BY = db().userName();
            insertPerson(q, p);
            people.push_back(p.PERSONAL_ID);
        }
        Person hidden;
        hidden.LASTNAME = "hidden employee";
        hidden.HIDDEN = true;
        hidden.CREATED_BY = "someone else";
        insertPerson(q, hidden);
        people.push_back(hidden.PERSONAL_ID);
        insertEmployee(q, shown, people[1]);
        insertEmployee(q, shown, people[0]);
        insertEmployee(q, shown, people[3]);
        // The rows in the order employee1, employee0, hidden.
        q.execSQL("update employees set EMPLOYEE_ORDER=1 where PERSONAL_ID=" + people[1]);
        q.execSQL("update employees set EMPLOYEE_ORDER=2 where PERSONAL_ID=" + people[0]);
        q.execSQL("update employees set EMPLOYEE_ORDER=3 where PERSONAL_ID=" + people[3]);
        db().commit();
        // The lists and the administrator flag are shared by the whole program and outlive a test,
        // so each test starts from empty lists and an ordinary user.
        employees.clear();
        schedules.clear();
        administrator = false;
    }
    void TearDown() override {
        employees.clear();
        schedules.clear();
        currentSchedule = Schedule{};
        administrator = false;
        DatabaseTest::TearDown();
    }

    static std::string makeSchedule(Query& q, const char* name, bool hidden,
                                    const std::string& creator) {
        // insertSchedule writes the new id into the object it is given, and that is how the id
        // reaches the caller.
        Schedule s;
        s.SCHEDULE_NAME = name;
        s.WEEK_START = 0;
        s.WEEK_STOP = 5;
        s.DAY_START = 8;
        s.DAY_STOP = 18;
        s.DAY_UNITS = 24;
        s.HIDDEN = hidden;
        s.CREATED_BY = creator;
        insertSchedule(q, s);
        return s.SCHEDULE_ID;
    }

    static std::vector<std::string> names(const std::vector<Schedule>& list) {
        std::vector<std::string> result;
        for (const Schedule& s : list)
            result.push_back(s.SCHEDULE_NAME);
        return result;
    }

    std::string shown, hiddenMine, hiddenOther;
    std::vector<std::string> people;
};

TEST_P(FrameListsTest, SchedulesHiddenByOthersAreLeftOutExceptForTheAdministrator) {
    Query q;
    QueryLink link(db(), q);
    // Without an id the call appends every schedule the user may see. Ignoring case, "hidden mine"
    // comes before "Shown"; a comparison by character codes would put the capital S first.
    EXPECT_TRUE(TFbase1::addSchedule(q));
    EXPECT_EQ(names(schedules), (std::vector<std::string>{"hidden mine", "Shown"}));
    EXPECT_EQ(schedules[1].WEEK_STOP, 5);
    EXPECT_EQ(schedules[1].DAY_UNITS, 24);
    EXPECT_FALSE(schedules[1].HIDDEN);
    EXPECT_TRUE(schedules[0].HIDDEN);

    schedules.clear();
    // Asking for a hidden schedule of another user by its id does not get round the rule: the
    // answer is false and the list stays empty.
    EXPECT_FALSE(TFbase1::addSchedule(q, hiddenOther));
    EXPECT_TRUE(schedules.empty());

    administrator = true;
    EXPECT_TRUE(TFbase1::addSchedule(q));
    EXPECT_EQ(names(schedules), (std::vector<std::string>{"hidden mine", "Hidden other", "Shown"}));
    // Positions count from 0. An unknown id gives the size of the list, here 3, so a caller must
    // compare the result with the size before using it as an index.
    EXPECT_EQ(TFbase1::indexOfSchedule(hiddenOther), 1);
    EXPECT_EQ(TFbase1::indexOfSchedule("999999"), 3);
}

TEST_P(FrameListsTest, EmployeesComeInTheirOrderAndOnePersonCanBeAdded) {
    Query q;
    QueryLink link(db(), q);
    // Without a current schedule no employee row matches.
    EXPECT_FALSE(TFbase1::addEmployee(q));
    EXPECT_TRUE(employees.empty());

    // The employee list depends on the shared current schedule. The order 1 for employee1 and 2
    // for employee0 contradicts both the names and the order in which the persons were created, so
    // the result can come only from EMPLOYEE_ORDER.
    currentSchedule.SCHEDULE_ID = shown;
    EXPECT_TRUE(TFbase1::addEmployee(q));
    ASSERT_EQ(employees.size(), 2u); // the hidden employee of another user is left out
    EXPECT_EQ(employees[0].LASTNAME, "employee1");
    EXPECT_EQ(employees[1].LASTNAME, "employee0");
    EXPECT_TRUE(employees[0].isEmployee);
    EXPECT_EQ(employees[0].plannedEntries, 0);

    // One person, employee or not; the list is not cleared.
    EXPECT_TRUE(TFbase1::addEmployee(q, people[2]));
    ASSERT_EQ(employees.size(), 3u);
    EXPECT_EQ(employees[2].LASTNAME, "client");
    EXPECT_FALSE(employees[2].isEmployee);
    EXPECT_EQ(TFbase1::indexOfEmployee(people[2]), 2);
    EXPECT_EQ(TFbase1::indexOfEmployee("123456"), 3);

    // The list is cleared first because addEmployee appends. The administrator also gets the
    // hidden person, in third place by the order value 3.
    administrator = true;
    employees.clear();
    EXPECT_TRUE(TFbase1::addEmployee(q));
    EXPECT_EQ(employees.size(), 3u);
    EXPECT_EQ(employees[2].LASTNAME, "hidden employee");
}

TEST_P(FrameListsTest, AnIdThatIsNoNumberNeverReachesAStatement) {
    Query q;
    QueryLink link(db(), q);
    // Both texts begin with a valid number, so looking at the first character would not be enough:
    // the id has to be a number as a whole. The refusal comes before anything is added to the
    // lists.
    EXPECT_THROW(TFbase1::addEmployee(q, "1 or 1=1"), ProgException);
    EXPECT_THROW(TFbase1::addSchedule(q, "1;drop table schedules"), ProgException);
    EXPECT_TRUE(employees.empty());
    EXPECT_TRUE(schedules.empty());
}

VELKORA_INSTANTIATE_ENGINES(FrameListsTest);

// ---------------------------------------------------------------- windows

// A window that records its refreshes in a shared log.
class LoggingWindow : public TFbase1 {
public:
    // The log is kept by reference, so it must be declared before the windows that write to it and
    // outlive them; the name is copied.
    LoggingWindow(std::vector<std::string>& log, const char* name) : log(log), name(name) {}
    void Refresh() override { log.push_back(name); }

private:
    std::vector<std::string>& log;
    std::string name;
};

// Runs action once the modal loop of window is running.
void whenModal(TFbase1& window, std::function<void()> action) {
    // A timer of 0 ms fires once an event loop runs, which here is the one started by exec; the
    // call must therefore come before exec, which blocks. The window as context drops the action
    // if the window is destroyed first, and the action is captured by value because this function
    // has returned by then.
    QTimer::singleShot(0, &window, [&window, action] {
        ASSERT_TRUE(window.showingModal());
        action();
    });
}

TEST(FrameWindows, EscapeClosesAModalWindowWithIgnore) {
    TFbase1 window;
    auto* edit = new QLineEdit(&window);
    whenModal(window, [&] {
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Escape);
    });
    EXPECT_EQ(window.exec(), mrIgnore);
    EXPECT_EQ(window.modalResult(), mrIgnore);
    EXPECT_FALSE(window.isVisible());
}

TEST(FrameWindows, EscapeInAWindowShownWithoutModalLoopOnlySetsTheResult) {
    TFbase1 window;
    window.show();
    // With no modal loop to end, Escape records mrIgnore as the result and the window stays on the
    // screen; closing is left to whoever reads the result.
    QTest::keyClick(&window, Qt::Key_Escape);
    EXPECT_EQ(window.modalResult(), mrIgnore);
    EXPECT_TRUE(window.isVisible());
}

TEST(FrameWindows, ShowingAWindowRefreshesIt) {
    std::vector<std::string> log;
    LoggingWindow window(log, "shown");
    window.show();
    EXPECT_EQ(log, std::vector<std::string>{"shown"});
}

TEST(FrameWindows, RefreshFormsAsksEveryOtherWindowInScreenOrder) {
    std::vector<std::string> log;
    LoggingWindow first(log, "first"), second(log, "second"), third(log, "third"),
        fourth(log, "fourth");
    // Windows never shown keep the order in which they were made.
    second.refreshForms();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "third", "fourth"}));

    // The window shown last is in front of the screen.
    fourth.show();
    // Showing fourth and then first puts first in front, fourth behind it and the window never
    // shown last. The caller, second, is missing from the log because it does not refresh itself.
    first.show();
    log.clear();
    second.refreshForms();
    EXPECT_EQ(log, (std::vector<std::string>{"first", "fourth", "third"}));
}

TEST(FrameWindows, RollbackAbortsTheWindowsAboveAndClearsTheMainWindowsFlag) {
    // Without a database the rollback has no connection to work on, so the test covers its effect
    // on the windows alone.
    database = nullptr;
    TFbase1 main;
    // All three windows are of the same class; the object name is what sets the main window apart.
    // It loses its changed flag but keeps mrNone, whereas the list between it and the dialog is
    // aborted.
    main.setObjectName("Fmain1");
    TFbase1 list;
    TFbase1 dialog;
    main.show();
    list.show();
    main.setChanged(true);
    dialog.setChanged(true);
    whenModal(dialog, [&] { dialog.rollback(); });
    EXPECT_EQ(dialog.exec(), mrAbort);
    EXPECT_FALSE(dialog.isChanged());
    EXPECT_EQ(list.modalResult(), mrAbort);
    EXPECT_FALSE(main.isChanged());
    EXPECT_EQ(main.modalResult(), mrNone);
}

TEST(FrameWindows, RollbackStopsAtTheFirstHiddenWindow) {
    database = nullptr;
    TFbase1 main;
    main.setObjectName("Fmain1");
    TFbase1 closed;
    TFbase1 front;
    main.show();
    closed.show();
    closed.hide(); // second in the screen's list once front is shown
    front.show();
    main.setChanged(true);
    // The walk starts at the front window, which is aborted, and ends at the hidden one behind it.
    // The main window lies beyond that point and keeps its changed flag.
    front.rollback();
    EXPECT_EQ(front.modalResult(), mrAbort);
    EXPECT_EQ(closed.modalResult(), mrNone);
    EXPECT_TRUE(main.isChanged());
}

TEST(FrameWindows, ExitFirstRunsTheExitHandlerUnlessTheWindowWasAborted) {
    TFbase1 window;
    auto* edit = new QLineEdit(&window);
    int exits = 0;
    window.setExitHandler(edit, [&] { ++exits; });
    window.show();
    window.activateWindow();
    edit->setFocus();
    // exitFirst works on the widget that has the focus: it runs the exit handler, takes the focus
    // away and returns the widget, so the caller can give the focus back later.
    EXPECT_EQ(window.exitFirst(), edit);
    EXPECT_EQ(exits, 1);
    EXPECT_FALSE(edit->hasFocus());

    edit->setFocus();
    // An aborted window has nothing left to check or save, so exitFirst throws before it reaches
    // the handler, and the count stays at 1.
    window.setModalResult(mrAbort);
    EXPECT_THROW(window.exitFirst(), AbortException);
    EXPECT_EQ(exits, 1);
}

TEST(FrameWindows, AFailingExitHandlerReachesTheCaller) {
    TFbase1 window;
    auto* edit = new QLineEdit(&window);
    window.setExitHandler(edit, [] { throw UserException(28); });
    window.show();
    edit->setFocus();
    EXPECT_THROW(window.exitFirst(), UserException);
}

TEST(FrameWindows, StatusPanelIsCentredWithItsMessage) {
    TFbase1 window;
    window.show();
    // At the designed size the panel lands at x = (800 - 273) / 2 = 263 and y = (577 - 91) / 2 =
    // 243 by whole-number division. The extra 50 in the height lifts it 25 pixels above the exact
    // middle.
    window.showStatus(53);
    EXPECT_TRUE(window.Panel1->isVisible());
    EXPECT_EQ(window.Panel1->text().toStdString(), loadStr(53));
    // Centred on the window, whose designed 800 x 577 may have shrunk to the screen.
    EXPECT_EQ(window.Panel1->geometry(),
              QRect((window.width() - 273) / 2, (window.height() - (41 + 50)) / 2, 273, 41));
    pumpPaintMessages();
    window.hideStatus();
    EXPECT_FALSE(window.Panel1->isVisible());
}

TEST(FrameWindows, BaseLook) {
    TFbase1 window;
    EXPECT_EQ(window.size(), QSize(800, 577));
    EXPECT_EQ(window.palette().color(QPalette::Window), QColor(155, 192, 218));
    EXPECT_EQ(window.font().pointSize(), 10);
    EXPECT_FALSE(window.isChanged());
    EXPECT_EQ(window.Panel1->text(), "Status");
    // The window has not been shown, so isVisible would be false in any case; isVisibleTo tells
    // whether the panel would appear together with its window.
    EXPECT_FALSE(window.Panel1->isVisibleTo(&window));
}

TEST(FrameWindows, ArrowKeysNeverMoveTheFocusBetweenCheckBoxes) {
    TFbase1 window;
    auto* first = new QCheckBox("first", &window);
    auto* second = new QCheckBox("second", &window);
    second->move(0, 30);
    window.show();
    window.activateWindow();
    // Keyboard focus takes effect in an active window, so the test waits for the activation before
    // it relies on hasFocus.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    first->setFocus();
    // Qt's buttons hand the focus to a neighbour on arrow keys by default, and the second box lies
    // below the first as a possible target, so the window base has to suppress this.
    for (Qt::Key key : {Qt::Key_Right, Qt::Key_Down, Qt::Key_Left, Qt::Key_Up})
        QTest::keyClick(first, key);
    EXPECT_TRUE(first->hasFocus());
    // Tab still moves on.
    QTest::keyClick(first, Qt::Key_Tab);
    EXPECT_TRUE(second->hasFocus());
}

TEST(FrameWindows, PrinterGoesToTheRequestedPdfWithThePrintFont) {
    QTemporaryDir folder;
    const QString pdf = folder.filePath("plan.pdf");
    // The variable is needed while initPrinter runs and is removed right after it, so that no
    // later test prints into this file.
    setenv("VELKORA_PRINT_TO", pdf.toLocal8Bit().constData(), 1);
    TFbase1 window;
    QPrinter* printer = window.initPrinter();
    unsetenv("VELKORA_PRINT_TO");
    ASSERT_NE(printer, nullptr);
    EXPECT_EQ(printer->outputFormat(), QPrinter::PdfFormat);
    EXPECT_EQ(printer->outputFileName(), pdf);
    {
        // The painter lives in a block of its own because its destruction ends the print job;
        // before that the PDF need not be complete, and the size check below would prove nothing.
        QPainter painter(printer);
        window.preparePainter(painter);
        EXPECT_EQ(painter.font().pointSize(), 9);
        EXPECT_EQ(painter.font().family(), window.font().family());
        EXPECT_EQ(painter.pen().color(), QColor(Qt::black));
        EXPECT_EQ(painter.pen().width(), 1);
        EXPECT_EQ(painter.brush().color(), QColor(Qt::white));
        painter.drawText(QPoint(100, 100), "Status");
    }
    EXPECT_GT(QFileInfo(pdf).size(), 0);
}

} // namespace
