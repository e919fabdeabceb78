// The real planner window, offscreen, beside a second workstation on the same
// database: what the other workstation commits shows within two seconds, but
// never under the user (a carried entry, an open change, a dialog, another
// window, a disabled window, autorefresh off); an idle planner and its own
// commits cause no refresh.

#include "app/configfile.h"
#include "planner/changewatcher.h"

#include "plannertest.h"

#include <QDialog>
#include <QTest>

#include <chrono>
#include <functional>
#include <iostream>
#include <string>
#include <vector>

namespace {

// Checks when the planner redraws for changes that other connections commit. A plain test walks
// the rule functions through a table of flags; the other tests drive a real window, with second()
// standing for the other workstation. Each of those starts the window on a seeded week, commits
// through one connection, then runs the event loop so that the watcher's timer can fire. The
// result is read from the grid's cells and the watcher's refresh counter. The environment
// registered here sets up widgets before the tests run.
[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

// An upper limit, not a delay: qWaitFor returns as soon as the entry shows.
constexpr int shownWithinMs = 2000;
// Long enough for two looks of the watcher.
constexpr int heldBackMs = 1200;

TEST(ChangeWatcherRules, ARefreshWaitsWhileTheUserIsBusy) {
    PlannerActivity idle;
    idle.connected = true;
    idle.autoRefresh = true;
    idle.enabled = true;
    EXPECT_TRUE(watchesChanges(idle));
    EXPECT_TRUE(mayRefresh(idle));

    // Each row flips one field of the idle state. Without a connection or with autorefresh off,
    // watching stops altogether; in the other cases watching goes on and only the refresh is held.
    const struct {
        const char* what;
        bool PlannerActivity::*field;
        bool value;
        bool watches;
    } cases[] = {
        {"not connected", &PlannerActivity::connected, false, false},
        {"autorefresh off", &PlannerActivity::autoRefresh, false, false},
        {"window disabled", &PlannerActivity::enabled, false, true},
        {"change open", &PlannerActivity::changeOpen, true, true},
        {"gesture", &PlannerActivity::gesture, true, true},
        {"other window up", &PlannerActivity::otherWindowUp, true, true},
        {"refreshing", &PlannerActivity::refreshing, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh copy per row, so that flags do not add up and each one is shown to block by
        // itself.
        PlannerActivity busy = idle;
        busy.*c.field = c.value;
        EXPECT_EQ(watchesChanges(busy), c.watches);
        EXPECT_FALSE(mayRefresh(busy));
    }
}

class ChangeWatcherTest : public PlannerWindowFixture {
protected:
    void SetUp() override {
        PlannerWindowFixture::SetUp();
        // A skip in the base SetUp only returns from that function, so it has to be checked before
        // the database is used.
        if (IsSkipped())
            return;
        // config is shared by the whole program; the reset keeps one test's autoRefresh setting
        // out of the next.
        config = ConfigRecord{};
        // A Monday-Friday schedule in half hours, 08:00-18:00.
        week = addSchedule("week", 0, 5, 16, 36, 48);
        for (const char* name : {"anna", "bert", "carl"}) {
            staff.push_back(addPerson(name));
            insertEmployee(writer, week.SCHEDULE_ID, staff.back());
        }
        // Other connections cannot see the rows before this commit.
        db().commit();
    }

    // The planner on Monday 2024-01-08 in day view, the active window.
    TFmain1& start() {
        TFmain1& w = startPlanner();
        w.setCurrentDate(planDay(8));
        w.dayView1Click();
        activate(w);
        return w;
    }
    static void activate(QWidget& w) { activateWindow(w); }
    static ChangeWatcher& watcherOf(TFmain1& w) {
        auto* watcher = w.findChild<ChangeWatcher*>();
        EXPECT_NE(watcher, nullptr);
        return *watcher;
    }

    // The second workstation blocks an hour of an employee on Monday.
    void otherBlocks(int employee, int hour) {
        Query other;
        QueryLink link(second(), other);
        Entry entry;
        // The same index picks the person here and the grid row in shows(): anna is 0, bert 1,
        // carl 2.
        entry.EMPLOYEE_ID = staff[employee];
        entry.DATE_FROM = planDay(8, hour);
        entry.DATE_UNTIL = planDay(8, hour + 1);
        // Times count in days, so one hour gives 1/24.
        entry.DATE_DIFF = entry.DATE_UNTIL - entry.DATE_FROM;
        insertEntry(other, entry);
        second().commit();
    }
    // The planner shows an entry starting at that hour on the employee's row
    // (day view in half hours from 08:00).
    static bool shows(const TFmain1& w, int employee, int hour) {
        // Start counts half-hour units from 08:00: 09:00 is unit 2 and 13:00 is unit 10. The
        // length of the entry is not compared.
        for (const RowCell& cell : w.RowGrid->Cells(employee))
            if (cell.Start == 2 * (hour - 8))
                return true;
        return false;
    }
    static QPoint unitPoint(const TFmain1& w, int row, int unit) {
        return plannerUnitPoint(w, row, unit);
    }

    Schedule week;
    std::vector<std::string> staff;
};

TEST_P(ChangeWatcherTest, AnotherWorkstationsEntryShowsWithinTwoSeconds) {
    TFmain1& w = start();
    ASSERT_FALSE(shows(w, 1, 9));
    // Taken before the insert, so the printed time includes the write itself.
    const auto committed = Clock::now();
    otherBlocks(1, 9);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shows(w, 1, 9); }, shownWithinMs));
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - committed);
    std::cout << "[   INFO   ] shown " << ms.count() << " ms after the commit\n";
    EXPECT_EQ(watcherOf(w).refreshes(), 1);
}

TEST_P(ChangeWatcherTest, ACarriedEntryIsNotRefreshedUntilTheDrop) {
    addEntry(staff[0], planDay(8, 9), planDay(8, 10)); // anna 09:00, units 2-3
    db().commit();
    TFmain1& w = start();
    ChangeWatcher& watcher = watcherOf(w);
    ASSERT_TRUE(shows(w, 0, 9));
    // On SQLite a carried entry holds the database: the other workstation
    // commits first, and the watcher looks only once the entry is carried.
    const bool sqlite = GetParam() == Engine::SQLite;
    // With the timer running, the watcher could show the 11:00 entry before the drag begins, and
    // nothing would be left to hold back.
    watcher.timer().stop();
    if (sqlite)
        otherBlocks(1, 11);

    QWindow* window = w.windowHandle();
    const QPoint from = unitPoint(w, 0, 2);
    const QPoint to = unitPoint(w, 2, 10); // carl 13:00
    QTest::mousePress(window, Qt::LeftButton, {}, from);
    // The small move with the button down turns the press into a carry.
    QTest::mouseMove(window, from + QPoint(5, 5));
    ASSERT_EQ(w.RowGrid->DragState(), dsMove);
    if (!sqlite)
        otherBlocks(1, 11);
    watcher.timer().start();
    QTest::qWait(heldBackMs);
    // The change was noticed and is being held, not merely overlooked.
    EXPECT_TRUE(watcher.refreshWaiting());
    EXPECT_EQ(watcher.refreshes(), 0);
    EXPECT_FALSE(shows(w, 1, 11));
    EXPECT_EQ(w.RowGrid->DragState(), dsMove) << "still carried";

    QTest::mouseMove(window, to);
    QTest::mouseRelease(window, Qt::LeftButton, {}, to);
    EXPECT_EQ(w.RowGrid->DragState(), dsIdle);
    EXPECT_TRUE(QTest::qWaitFor([&] { return shows(w, 1, 11); }, shownWithinMs));
    EXPECT_TRUE(shows(w, 2, 13)) << "the dropped entry";
    // The drop itself does not count; only the held refresh does.
    EXPECT_EQ(watcher.refreshes(), 1);
}

TEST_P(ChangeWatcherTest, AnIdlePlannerAndItsOwnCommitsCauseNoRefresh) {
    TFmain1& w = start();
    ChangeWatcher& watcher = watcherOf(w);
    QTest::qWait(heldBackMs);
    EXPECT_EQ(watcher.refreshes(), 0);

    // The planner's own connection commits: nothing to show from others.
    {
        Query own;
        QueryLink link(*database, own);
        // Written straight to the planner's connection, past the window's editing code, so the
        // grid learns of it only by a refresh.
        Entry entry{staff[2], planDay(8, 10), planDay(8, 11), 1.0 / 24, "", false, "", ""};
        insertEntry(own, entry);
        database->commit();
    }
    QTest::qWait(heldBackMs);
    EXPECT_EQ(watcher.refreshes(), 0);
    // The row is in the database by now, so its absence from the grid proves that nothing was read
    // again.
    EXPECT_FALSE(shows(w, 2, 10)) << "not refreshed";
    EXPECT_FALSE(watcher.refreshWaiting());
}

// hold brings about the busy state and release ends it; a window that hold creates is kept in the
// pointer until release destroys it.
struct HoldCase {
    const char* what;
    std::function<void(TFmain1&, std::unique_ptr<QWidget>&)> hold;
    std::function<void(TFmain1&, std::unique_ptr<QWidget>&)> release;
};

TEST_P(ChangeWatcherTest, ARefreshHeldBackRunsWhenTheUserIsDone) {
    TFmain1& w = start();
    const HoldCase cases[] = {
        {"autorefresh off", [](TFmain1&, auto&) { config.autoRefresh = false; },
         [](TFmain1&, auto&) { config.autoRefresh = true; }},
        {"window disabled", [](TFmain1& w, auto&) { w.setEnabled(false); },
         [](TFmain1& w, auto&) { w.setEnabled(true); }},
        {"change open", [](TFmain1& w, auto&) { w.setChanged(true); },
         [](TFmain1& w, auto&) { w.setChanged(false); }},
        {"dialog up",
         [](TFmain1& w, std::unique_ptr<QWidget>& up) {
             auto dialog = std::make_unique<QDialog>(&w);
             dialog->setModal(true);
             // show() returns at once, where exec() would block the test until the dialog closed.
             dialog->show();
             up = std::move(dialog);
         },
         [](TFmain1&, std::unique_ptr<QWidget>& up) { up.reset(); }},
        {"another window active",
         [](TFmain1&, std::unique_ptr<QWidget>& up) {
             // Without a parent it is a separate top-level window, which takes the activation from
             // the planner.
             up = std::make_unique<QWidget>();
             up->show();
             activate(*up);
         },
         [](TFmain1& w, std::unique_ptr<QWidget>& up) {
             up.reset();
             activate(w);
         }},
    };
    int hour = 8;
    for (const HoldCase& c : cases) {
        SCOPED_TRACE(c.what);
        // All cases share one window and its counter keeps growing, so each case compares with its
        // own starting value.
        const int refreshes = watcherOf(w).refreshes();
        std::unique_ptr<QWidget> up;
        c.hold(w, up);
        // Blocks 09:00 in the first case up to 13:00 in the fifth, so no case can mistake an
        // earlier entry for its own.
        otherBlocks(0, ++hour);
        QTest::qWait(heldBackMs);
        EXPECT_FALSE(shows(w, 0, hour)) << "refreshed under the user";
        c.release(w, up);
        EXPECT_TRUE(QTest::qWaitFor([&] { return shows(w, 0, hour); }, shownWithinMs));
        EXPECT_EQ(watcherOf(w).refreshes(), refreshes + 1);
    }
}

// Runs the TEST_P cases per database engine, which GetParam() names; the rules test is a plain
// TEST and stays outside this.
VELKORA_INSTANTIATE_ENGINES(ChangeWatcherTest);

} // namespace
