// The real planner window on a PostgreSQL server of the test's own: a drop
// and the archive's OK whose connection went (the session ended, the server
// restarted) are reported and not saved; a server stopped and started again
// under the open planner is noticed while idle, the next Block works without
// a restart, and an idle planner connects again by itself and shows what
// others did.

#include "app/configfile.h"
#include "archive/farchive.h"
#include "archive/fdetails.h"
#include "archive/personspage.h"
#include "controls/datarows.h"
#include "planner/changewatcher.h"
#include "support/dialoganswerer.h"
#include "support/privatepostgres.h"
#include "support/scopedenv.h"

#include "plannertest.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <iostream>
#include <optional>

namespace {

// Registering at static initialisation puts the widgets environment in place before any test runs.
// GoogleTest takes ownership of it, and nothing reads the variable.
[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

// The longest wait for a change of the watcher's notice, in milliseconds. The idle reconnection
// test allows twice this, 6000.
constexpr int noticedWithinMs = 3000;

// Gives each test a server that it may stop or restart. The windows and databases depend on that
// server, so setting up and taking down follow a strict order.
class PlannerConnectionTest : public PlannerWindowFixture {
protected:
    void SetUp() override {
        server_ = std::make_unique<PrivatePostgres>();
        if (!server_->available())
            GTEST_SKIP() << "needs PostgreSQL (VELKORA_TEST_PG) to start a cluster of its own";
        // The fixture's databases are made on this server.
        serverEnv_.emplace("VELKORA_TEST_PG", server_->connectionString());
        PlannerWindowFixture::SetUp();
        // A skip inside the base SetUp returns only from that function, so it has to be asked for
        // again here.
        if (IsSkipped())
            return;
        // The configuration is shared between tests and one test here leaves remember switched on,
        // so each starts from the defaults.
        config = ConfigRecord{};
        week = addSchedule("week", 0, 5, 16, 36, 48); // Monday-Friday, half hours 08:00-18:00
        for (const char* name : {"anna", "bert", "carl"}) {
            staff.push_back(addPerson(name));
            insertEmployee(writer, week.SCHEDULE_ID, staff.back());
        }
        // Committed, so that the second connection sees the staff and a lost session cannot take
        // them back.
        db().commit();
    }
    void TearDown() override {
        archive.reset();
        details.reset();
        // TearDown also runs after a skip. Without a server the base SetUp was never called, so
        // its counterpart is left out.
        if (server_ && server_->available())
            PlannerWindowFixture::TearDown();
        // The setting and the server outlast the base teardown because the fixture's databases
        // live on that server.
        serverEnv_.reset();
        server_.reset();
    }

    TFmain1& start() { return startInDayView(planDay(8)); }
    // The watcher is found among the planner's child objects, so the planner must already be
    // started and own one.
    static ChangeWatcher& watcherOf(TFmain1& w) { return *w.findChild<ChangeWatcher*>(); }
    // Entries of an employee from an hour on Monday, as a fresh connection reads them.
    int committedAt(int employee, int hour) {
        // Counts only entries that start exactly at the hour: committedAt(2, 13) asks for carl's
        // entries from 13:00.
        return otherCount("select count(*) from entries where EMPLOYEE_ID=" + staff[employee] +
                          " and DATE_FROM=" + second().dialect().dateTime(planDay(8, hour)));
    }
    // Ends the planner's session from another connection.
    void endPlannersSession() {
        // pg_backend_pid names the process serving the session that asks, so this query must run
        // on the planner's own connection and the termination on another.
        Query own;
        QueryLink ownLink(*database, own);
        own.execSQL("select pg_backend_pid() as PID");
        ASSERT_TRUE(own.next());
        const std::string pid = own.text("PID");
        own.closeSQL();
        Query other;
        QueryLink link(second(), other);
        // Waits until the session has ended.
        other.execSQL("select pg_terminate_backend(" + pid + ", 10000)");
        other.closeSQL();
        second().commit();
    }
    // True when at least one box contains the words and offered OK as its only button.
    static bool sawLoss(const DialogAnswerer& dialogs, const std::string& words) {
        for (const SeenBox& box : dialogs.seen)
            if (box.text.find(words) != std::string::npos && box.buttons == QMessageBox::Ok)
                return true;
        return false;
    }

    // The connection goes: the planner's session ended, or the server restarted.
    void cut(bool restart) {
        // A failed assertion here leaves only this helper. The calling test records the failure
        // and carries on.
        if (restart)
            ASSERT_TRUE(server_->restart());
        else
            endPlannersSession();
    }

    std::unique_ptr<TFdetails1> details;
    std::unique_ptr<TFarchive1> archive;
    std::unique_ptr<PrivatePostgres> server_;
    std::optional<ScopedEnv> serverEnv_;
    Schedule week;
    // Person ids in the order anna, bert, carl. The same index, 0 to 2, is used for the person's
    // row in the grid.
    std::vector<std::string> staff;
};

TEST_P(PlannerConnectionTest, ADropAfterTheConnectionWentIsReportedAndNotSaved) {
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "server restarted" : "session ended");
        // Added anew in each round, because the round ends by deleting all entries.
        addEntry(staff[0], planDay(8, 9), planDay(8, 10)); // anna 09:00, units 2-3
        db().commit();
        DialogAnswerer dialogs({QMessageBox::Ok});
        TFmain1& w = start();
        watcherOf(w).timer().stop(); // the drop, not the watcher, meets the loss
        QWindow* window = w.windowHandle();
        // Units count half hours from 08:00, so unit 2 is 09:00 and unit 10 is 13:00.
        const QPoint from = plannerUnitPoint(w, 0, 2);
        const QPoint to = plannerUnitPoint(w, 2, 10); // carl 13:00
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        // The small move turns the press into a drag while the connection still works; the cut
        // then falls between picking up and dropping.
        QTest::mouseMove(window, from + QPoint(5, 5));
        ASSERT_EQ(w.RowGrid->DragState(), dsMove);
        cut(restart);
        QTest::mouseMove(window, to);
        QTest::mouseRelease(window, Qt::LeftButton, {}, to);
        QTest::qWait(100);

        EXPECT_TRUE(sawLoss(dialogs, "The connection to the database was lost"));
        EXPECT_EQ(dialogs.unexpected, 0);
        EXPECT_EQ(w.RowGrid->DragState(), dsIdle);
        EXPECT_FALSE(database->inChange());
        EXPECT_EQ(committedAt(0, 9), 1) << "the entry stays where it was";
        EXPECT_EQ(committedAt(2, 13), 0) << "nothing reported saved";

        // The next move (to carl 14:00; the refused target stays selected
        // as a range), on a new session, is saved.
        const QPoint next = plannerUnitPoint(w, 2, 12);
        // The entry can be picked up at 09:00 again because the first drop changed nothing.
        QTest::mousePress(window, Qt::LeftButton, {}, from);
        QTest::mouseMove(window, from + QPoint(5, 5));
        QTest::mouseMove(window, next);
        QTest::mouseRelease(window, Qt::LeftButton, {}, next);
        QApplication::processEvents();
        EXPECT_EQ(committedAt(0, 9), 0);
        EXPECT_EQ(committedAt(2, 14), 1);
        EXPECT_EQ(dialogs.seen.size(), 1u);
        window = nullptr;
        // The local window hides the fixture's member, hence this->. The planner is closed and
        // database set to the fixture's connection before the next round starts a new planner.
        this->window.reset();
        database = &db();
        writer.execSQL("delete from entries");
        db().commit();
    }
}

TEST_P(PlannerConnectionTest, TheArchivesOkAfterTheConnectionWentReportsTheRenameNotSaved) {
    TFmain1& w = start();
    details = std::make_unique<TFdetails1>();
    Fdetails1 = details.get();
    archive = std::make_unique<TFarchive1>();
    Farchive1 = archive.get();
    // Both rounds share one planner and archive. The second finds anna under her old name because
    // the first rename was never committed.
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "server restarted" : "session ended");
        watcherOf(w).timer().stop();
        DialogAnswerer dialogs({QMessageBox::Ok});
        TPersonsPage& persons = *archive->Persons;
        auto* timer = new QTimer(archive.get());
        // Triggering the archive blocks in its modal loop, so the steps run from this timer. Ticks
        // before the archive is the active modal window do nothing.
        QObject::connect(timer, &QTimer::timeout, [&, timer] {
            if (QApplication::activeModalWidget() != archive.get())
                return;
            // Stopped before the steps, so that a later tick cannot run them a second time.
            timer->stop();
            timer->deleteLater();
            QApplication::setActiveWindow(archive.get());
            // anna renamed in place and stored, then the connection goes, then OK.
            persons.Rows->MoveCurrent(0, 1);
            ASSERT_EQ(persons.Rows->getId(1), staff[0]);
            persons.modify1->trigger();
            persons.Rows->editCol(persons.col("LASTNAME"));
            QLineEdit* editor = persons.Rows->InplaceEditor();
            editor->selectAll();
            QTest::keyClicks(editor, "renamed");
            QTest::keyClick(editor, Qt::Key_Return);
            // The rename is stored but not yet committed, so it goes with the session and OK is
            // the first to meet the loss.
            cut(restart);
            QTest::mouseClick(archive->OkButton, Qt::LeftButton);
        });
        timer->start(5);
        // Both settings must be made before the trigger, which returns only after the archive has
        // closed.
        w.locatePersonId = staff[0];
        config.remember = true;
        w.archive1->trigger();
        QApplication::processEvents();

        EXPECT_FALSE(archive->isVisible());
        EXPECT_TRUE(sawLoss(dialogs, "was lost with it: it was not saved"));
        EXPECT_EQ(dialogs.unexpected, 0);
        EXPECT_FALSE(database->inChange());
        EXPECT_EQ(otherCount("select count(*) from personal where LASTNAME='renamed'"), 0);
        EXPECT_EQ(otherCount("select count(*) from personal where LASTNAME='anna'"), 1);
    }
}

TEST_P(PlannerConnectionTest, AServerStoppedAndStartedIsNoticedAndTheNextBlockWorks) {
    DialogAnswerer dialogs({});
    TFmain1& w = start();
    ChangeWatcher& watcher = watcherOf(w);
    ASSERT_TRUE(server_->down());
    const auto stopped = std::chrono::steady_clock::now();
    // The wait keeps the event loop running, which lets the watcher's timer fire without any user
    // action.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !watcher.notice().empty(); }, noticedWithinMs))
        << "noticed while idle";
    std::cout << "[   INFO   ] noticed "
              << std::chrono::duration_cast<std::chrono::milliseconds>(
                     std::chrono::steady_clock::now() - stopped)
                     .count()
              << " ms after the server stopped\n";
    EXPECT_NE(watcher.notice().find("connection to the database was lost"), std::string::npos);
    EXPECT_TRUE(dialogs.seen.empty()) << "no box while the user does nothing";

    ASSERT_TRUE(server_->up());
    // bert, 10:00-11:00 marked and blocked with Ctrl+B at once.
    QWindow* window = w.windowHandle();
    // Unit 4 starts at 10:00 and unit 5 at 10:30, so marking both covers 10:00-11:00 and counts as
    // one selected range.
    const QPoint from = plannerUnitPoint(w, 1, 4);
    const QPoint to = plannerUnitPoint(w, 1, 5);
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    QTest::mouseMove(window, from + QPoint(5, 5));
    QTest::mouseMove(window, to);
    QTest::mouseRelease(window, Qt::LeftButton, {}, to);
    ASSERT_EQ(w.cells().selection.count(), 1);
    QTest::keyClick(&w, Qt::Key_B, Qt::ControlModifier);
    QApplication::processEvents();
    EXPECT_EQ(committedAt(1, 10), 1);
    // The streamed text is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(dialogs.seen.empty()) << dialogs.seen.front().text;
    EXPECT_TRUE(QTest::qWaitFor([&] { return watcher.notice().empty(); }, noticedWithinMs));
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(w.currentDate(), planDay(8)) << "the user's place is kept";
}

TEST_P(PlannerConnectionTest, WhileIdleTheWatcherConnectsAgainAndShowsWhatOthersDid) {
    DialogAnswerer dialogs({});
    TFmain1& w = start();
    ChangeWatcher& watcher = watcherOf(w);
    ASSERT_TRUE(server_->down());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !watcher.notice().empty(); }, noticedWithinMs));
    ASSERT_TRUE(server_->up());
    // Another workstation blocks carl 15:00-16:00 once the server is back.
    Entry entry;
    entry.EMPLOYEE_ID = staff[2];
    entry.DATE_FROM = planDay(8, 15);
    entry.DATE_UNTIL = planDay(8, 16);
    entry.DATE_DIFF = entry.DATE_UNTIL - entry.DATE_FROM;
    {
        Query other;
        QueryLink link(second(), other);
        insertEntry(other, entry);
        second().commit();
    }
    EXPECT_TRUE(QTest::qWaitFor([&] { return watcher.notice().empty(); }, 2 * noticedWithinMs));
    EXPECT_FALSE(database->lost());
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            // The grid is polled until the other workstation's entry appears. Start 14 is 08:00
            // plus 14 half hours, 15:00.
            for (const RowCell& cell : w.RowGrid->Cells(2))
                if (cell.Start == 14)
                    return true;
            return false;
        },
        noticedWithinMs));
    EXPECT_TRUE(dialogs.seen.empty()) << dialogs.seen.front().text;
}

// Only PostgreSQL, since the fixture starts such a server and ends sessions with its pg_
// functions.
INSTANTIATE_TEST_SUITE_P(Engines, PlannerConnectionTest, testing::Values(Engine::PostgreSQL),
                         TestDatabase::engineName);

} // namespace
