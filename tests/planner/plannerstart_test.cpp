// The planner starting on a SQLite database that another process holds with
// BEGIN IMMEDIATE (another workstation in the middle of a change): a start
// that finds every table writes nothing and opens at once; a start that must
// write (a table missing, the first run) waits its bounded time and says in
// plain words that another workstation holds the database, with one OK.
// And the database file removed under the running planner: noticed while
// idle, and the next change refused in plain words.

#include "app/configfile.h"
#include "planner/changewatcher.h"
#include "platform/messages.h"
#include "support/dialoganswerer.h"

#include "plannertest.h"

#include <QProcess>
#include <QTest>
#include <QTimer>

#include <chrono>
#include <cstdio>
#include <iostream>

namespace {

[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

using Clock = std::chrono::steady_clock;

// Another process holding the database's write lock until it goes.
class WriteLockHolder {
public:
    explicit WriteLockHolder(const std::string& file) {
        shell_.start("sqlite3", {QString::fromStdString(file)});
        shell_.write("BEGIN IMMEDIATE;\nSELECT 'held';\n");
        while (!held_ && shell_.waitForReadyRead(10000))
            held_ = shell_.readAllStandardOutput().contains("held");
    }
    ~WriteLockHolder() {
        shell_.write("ROLLBACK;\n.quit\n");
        shell_.closeWriteChannel();
        if (!shell_.waitForFinished(10000))
            shell_.kill();
    }
    WriteLockHolder(const WriteLockHolder&) = delete;
    WriteLockHolder& operator=(const WriteLockHolder&) = delete;
    bool held() const { return held_; }

private:
    QProcess shell_;
    bool held_ = false;
};

class PlannerStartTest : public PlannerWindowFixture {
protected:
    void SetUp() override {
        PlannerWindowFixture::SetUp();
        if (IsSkipped())
            return;
        config = ConfigRecord{};
        Exceptions::setApplicationTerminating(false);
    }
    void TearDown() override {
        if (!IsSkipped()) {
            window.reset();
            Exceptions::setApplicationTerminating(false);
            // The quit request of an ended start would end later modal loops at once.
            QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            QApplication::exec();
        }
        PlannerWindowFixture::TearDown();
    }
    std::string file() const { return folder() + "/velkora.db"; }
    void seedStaff() {
        const Schedule week = addSchedule("week", 0, 5, 16, 36, 48);
        insertEmployee(writer, week.SCHEDULE_ID, addPerson("anna"));
        db().commit();
    }
    // Starts the planner while another process holds the write lock.
    std::vector<SeenBox> startWhileHeld(double& seconds) {
        WriteLockHolder other(file());
        EXPECT_TRUE(other.held());
        DialogAnswerer user({QMessageBox::Ok, QMessageBox::Ok});
        const auto begin = Clock::now();
        startPlanner();
        seconds = std::chrono::duration<double>(Clock::now() - begin).count();
        EXPECT_EQ(user.unexpected, 0);
        return user.seen;
    }
};

TEST_P(PlannerStartTest, AStartThatFindsEveryTableWritesNothing) {
    seedStaff();
    double seconds = 0;
    const std::vector<SeenBox> boxes = startWhileHeld(seconds);
    std::cout << "[   INFO   ] started in " << seconds << " s beside the held database\n";
    EXPECT_TRUE(boxes.empty()) << boxes.front().text;
    EXPECT_FALSE(Exceptions::applicationTerminating());
    ASSERT_TRUE(window->connected());
    EXPECT_EQ(employees.size(), 1u) << "the plan was read";
}

TEST_P(PlannerStartTest, AStartThatMustWriteSaysAnotherWorkstationHoldsTheDatabase) {
    writer.execSQL("drop table codes");
    db().commit();
    double seconds = 0;
    const std::vector<SeenBox> boxes = startWhileHeld(seconds);
    std::cout << "[   INFO   ] gave up after " << seconds << " s\n";
    ASSERT_EQ(boxes.size(), 1u) << "no terminate question";
    EXPECT_EQ(boxes[0].text, databaseBusyText());
    EXPECT_EQ(boxes[0].buttons, QMessageBox::Ok);
    EXPECT_TRUE(Exceptions::applicationTerminating());
    EXPECT_EQ(count("sqlite_master", "name='codes'"), 0) << "nothing half made";
}

TEST_P(PlannerStartTest, AFirstRunThatFindsTheDatabaseHeldSaysSoWithoutAQuestion) {
    double seconds = 0;
    const std::vector<SeenBox> boxes = startWhileHeld(seconds);
    std::cout << "[   INFO   ] gave up after " << seconds << " s\n";
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].text, loadStr(13));
    EXPECT_EQ(boxes[1].text, databaseBusyText());
    for (const SeenBox& box : boxes)
        EXPECT_EQ(box.buttons, QMessageBox::Ok);
    EXPECT_EQ(count("personal"), 0);
}

TEST_P(PlannerStartTest, ARemovedDatabaseFileIsNoticedAndTakesNoChange) {
    seedStaff();
    DialogAnswerer user({QMessageBox::Ok});
    TFmain1& w = startInDayView(planDay(8));
    ChangeWatcher& watcher = *w.findChild<ChangeWatcher*>();
    ASSERT_EQ(std::remove(file().c_str()), 0);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !watcher.notice().empty(); }, 3000));
    EXPECT_NE(watcher.notice().find("has been removed or replaced"), std::string::npos);
    EXPECT_TRUE(user.seen.empty());

    // anna, 10:00-11:00 marked and blocked.
    const auto at = [&](int unit) { return plannerUnitPoint(w, 0, unit); };
    QWindow* window = w.windowHandle();
    QTest::mousePress(window, Qt::LeftButton, {}, at(4));
    QTest::mouseMove(window, at(4) + QPoint(5, 5));
    QTest::mouseMove(window, at(5));
    QTest::mouseRelease(window, Qt::LeftButton, {}, at(5));
    ASSERT_EQ(w.cells().selection.count(), 1);
    QTest::keyClick(&w, Qt::Key_B, Qt::ControlModifier);
    QApplication::processEvents();
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].text, fileGoneText(database->databaseFile(), false));
    EXPECT_EQ(user.seen[0].buttons, QMessageBox::Ok);
    EXPECT_FALSE(database->inChange());
}

INSTANTIATE_TEST_SUITE_P(Engines, PlannerStartTest, testing::Values(Engine::SQLite),
                         TestDatabase::engineName);

} // namespace
