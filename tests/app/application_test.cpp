// The start-up sequence and the application's exception hook, with the real
// application object under the offscreen platform and the real planner
// window failing to reach its database.

#include "app/application.h"

#include "data/query.h"
#include "planner/fmain.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "platform/programtitle.h"
#include "support/dialoganswerer.h"
#include "support/seededdatabase.h"
#include "support/widgetsenvironment.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QMessageBox>
#include <QPointer>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The program's own application object, so that its hook is the one tested.

[[maybe_unused]] testing::Environment* const application =
    testing::AddGlobalTestEnvironment(new ApplicationEnvironment<VelkoraApplication>);

// A window of the start-up sequence that writes its making and its end into
// a shared journal.
StartupWindow journalled(const std::string& name, std::vector<std::string>& journal) {
    return {name, [name, &journal] {
                journal.push_back("make " + name);
                auto window = std::make_unique<QWidget>();
                QObject::connect(window.get(), &QObject::destroyed,
                                 [name, &journal] { journal.push_back("end " + name); });
                return window;
            }};
}

class StartupTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        qputenv("VELKORA_HOME", home_.path().toUtf8());
        QApplication::setApplicationName("not yet titled");
        Exceptions::setApplicationTerminating(false);
        tracing = false;
    }
    void TearDown() override {
        Exceptions::closeReporting();
        Exceptions::setApplicationTerminating(false);
        // A program that was asked to end leaves its quit request behind, which
        // would end every later modal loop at once: one pass of the
        // application's loop takes it back.
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QApplication::exec();
        tracing = false;
        qunsetenv("VELKORA_HOME");
    }

    const std::vector<std::string> otherNames{"Foptions1", "Farchive1", "Fdetails1", "Frange1",
                                              "Fprint1",   "Ffind1",    "Fpending1", "Fcomplete1",
                                              "Fcodes1",   "Fentries1", "Fcreated1", "Fschedule1"};

    std::vector<StartupWindow> otherWindows(std::vector<std::string>& journal) const {
        std::vector<StartupWindow> windows;
        for (const std::string& name : otherNames)
            windows.push_back(journalled(name, journal));
        return windows;
    }

private:
    QTemporaryDir home_;
};

TEST_F(StartupTest, TheMainWindowComesFirstThenTheOthersInTheirOrderThenTheLoop) {
    std::vector<std::string> journal;
    DialogAnswerer user({});
    const int result = runStartup(journalled("Fmain1", journal), otherWindows(journal), [&] {
        journal.push_back("loop");
        EXPECT_EQ(QApplication::applicationName(), "Velkora");
    });
    EXPECT_EQ(result, 0);

    std::vector<std::string> expected{"make Fmain1"};
    for (const std::string& name : otherNames)
        expected.push_back("make " + name);
    expected.push_back("loop");
    // The windows live until the loop ends; the main window goes last.
    for (auto name = otherNames.rbegin(); name != otherNames.rend(); ++name)
        expected.push_back("end " + *name);
    expected.push_back("end Fmain1");
    EXPECT_EQ(journal, expected);
    EXPECT_TRUE(user.seen.empty());
}

TEST_F(StartupTest, AMainWindowThatAsksToTerminateEndsTheProgramQuietly) {
    std::vector<std::string> journal;
    DialogAnswerer user({});
    StartupWindow planner = journalled("Fmain1", journal);
    const auto make = planner.create;
    planner.create = [make] {
        auto window = make();
        // What the planner does when its connection does not open.
        Exceptions::terminateApplication();
        return window;
    };
    const int result =
        runStartup(planner, otherWindows(journal), [&] { journal.push_back("loop"); });
    QApplication::processEvents();

    EXPECT_EQ(result, 0);
    EXPECT_EQ(journal, (std::vector<std::string>{"make Fmain1", "end Fmain1"}));
    EXPECT_TRUE(user.seen.empty());
    EXPECT_EQ(QApplication::applicationName(), "Velkora");
}

TEST_F(StartupTest, ThePlannerThatCannotConnectShowsTheErrorAndNothingElseIsMade) {
    std::vector<std::string> journal;
    DialogAnswerer user({QMessageBox::Ok, QMessageBox::No});
    const StartupWindow planner{"Fmain1", [&journal] {
                                    journal.push_back("make Fmain1");
                                    return std::make_unique<TFmain1>(
                                        "Driver={Velkora no such driver};Database=nowhere.db");
                                }};
    const int result =
        runStartup(planner, otherWindows(journal), [&] { journal.push_back("loop"); });

    EXPECT_EQ(result, 0);
    EXPECT_EQ(journal, std::vector<std::string>{"make Fmain1"});
    EXPECT_EQ(Fmain1, nullptr); // made, then ended with the start-up
    EXPECT_EQ(user.unexpected, 0);
    ASSERT_EQ(user.seen.size(), 2u);
    // The driver's failure in the standard error box, then the terminate question.
    EXPECT_EQ(user.seen[0].caption, "Velkora");
    EXPECT_EQ(user.seen[0].icon, QMessageBox::Critical);
    EXPECT_FALSE(user.seen[0].text.empty());
    EXPECT_EQ(user.seen[1].caption, loadStr(82));
    EXPECT_EQ(user.seen[1].text, loadStr(79));

    const std::string log = readFile(Exceptions::logPath());
    EXPECT_NE(log.find("| Sender: TFmain1 ## exception: DBException ## message: "),
              std::string::npos)
        << log;
}

TEST_F(StartupTest, AFailureOutsideEveryHandlerIsShownInTheStandardBox) {
    std::vector<std::string> journal;
    {
        DialogAnswerer user({QMessageBox::Ok});
        const StartupWindow broken{"Fmain1", []() -> std::unique_ptr<QWidget> {
                                       throw Exception("Cannot create form Fmain1");
                                   }};
        EXPECT_EQ(runStartup(broken, otherWindows(journal), {}), 0);
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_EQ(user.seen[0].caption, "Velkora");
        EXPECT_EQ(user.seen[0].text, "Cannot create form Fmain1");
        EXPECT_EQ(user.seen[0].icon, QMessageBox::Critical);
    }
    {
        // A thrown object that is no exception shows an empty message.
        DialogAnswerer user({QMessageBox::Ok});
        EXPECT_EQ(runStartup(journalled("Fmain1", journal), otherWindows(journal), [] { throw 7; }),
                  0);
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_EQ(user.seen[0].text, "");
    }
    EXPECT_EQ(journal.back(), "end Fmain1");
}

// An object whose event handler fails.
class FailingTimer : public QTimer {
public:
    explicit FailingTimer(std::function<void()> failure) : failure_(std::move(failure)) {}

protected:
    bool event(QEvent* event) override {
        if (event->type() == QEvent::User)
            failure_();
        return QTimer::event(event);
    }

private:
    std::function<void()> failure_;
};

class HookTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        QApplication::setApplicationName("Velkora");
        openLog("Velkora v4.05 hook test");
    }
    std::string log() const { return readFile(Exceptions::logPath()); }
};

TEST_F(HookTest, AnUnexpectedErrorInAnEventHandlerReachesTheCentralHandler) {
    {
        FailingTimer failing([] { throw ProgException("planner.cpp:7) Invalid cell"); });
        DialogAnswerer user({QMessageBox::Ok, QMessageBox::No});
        QEvent event(QEvent::User);
        EXPECT_FALSE(QCoreApplication::sendEvent(&failing, &event));

        ASSERT_EQ(user.seen.size(), 2u);
        EXPECT_EQ(user.seen[0].text, "planner.cpp:7) Invalid cell");
        EXPECT_EQ(user.seen[1].text, loadStr(79));
        EXPECT_EQ(user.unexpected, 0);
    }
    EXPECT_NE(log().find("| Sender: QTimer ## exception: ProgException ## message: planner.cpp:7) "
                         "Invalid cell\r\n"),
              std::string::npos)
        << log();
    EXPECT_TRUE(tracing);

    // A posted event takes the same road; the program goes on afterwards.
    FailingTimer again([] { throw std::runtime_error("posted"); });
    DialogAnswerer later({QMessageBox::Ok, QMessageBox::No});
    QCoreApplication::postEvent(&again, new QEvent(QEvent::User));
    QCoreApplication::sendPostedEvents(&again, QEvent::User);
    ASSERT_EQ(later.seen.size(), 2u);
    EXPECT_EQ(later.seen[0].text, "posted");
    EXPECT_NE(log().find("| Sender: QTimer ## exception: std::runtime_error ## message: posted"),
              std::string::npos);
    EXPECT_FALSE(Exceptions::applicationTerminating());
}

TEST_F(HookTest, AMessageForTheUserIsOnlyShown) {
    FailingTimer failing([] { throw UserException(17); });
    const std::string before = log();
    DialogAnswerer user({QMessageBox::Ok});
    QEvent event(QEvent::User);
    QCoreApplication::sendEvent(&failing, &event);

    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].caption, "Confirm...");
    EXPECT_EQ(user.seen[0].text, loadStr(17));
    EXPECT_EQ(user.seen[0].icon, QMessageBox::Information);
    EXPECT_EQ(log(), before);
    EXPECT_FALSE(tracing);
}

// ---------------------------------------------------------------- the real planner

// The real start-up path with the real planner on a SQLite database.
class PlannerStartupTest : public StartupTest {
protected:
    void SetUp() override {
        StartupTest::SetUp();
        ASSERT_TRUE(database_.available()) << database_.skipReason();
    }
    void TearDown() override {
        currentSchedule = Schedule{};
        schedules.clear();
        employees.clear();
        StartupTest::TearDown();
    }

    // Runs the program's start-up on a schedules table of another program:
    // reading the schedules fails at the planner's first showing, before the
    // message loop runs. True when the loop ran (it is ended at once then).
    bool startOnForeignSchedules() {
        execute("create table schedules (SOMETHING_ELSE integer)");
        bool loopRan = false;
        runProgram(loopRan);
        return loopRan;
    }

    // Runs the program's start-up with the planner first and the real loop;
    // the loop is ended should it ever run. The probe waits until no dialog
    // is open, so that it does not take a dialog's loop for the program's.
    void runProgram(bool& loopRan) {
        QTimer loopProbe;
        loopProbe.setInterval(1000);
        QObject::connect(&loopProbe, &QTimer::timeout, [&] {
            if (QApplication::activeModalWidget())
                return;
            loopProbe.stop();
            loopRan = true;
            QCoreApplication::quit();
        });
        const std::string connection = database_.connectionString();
        const StartupWindow planner{"Fmain1",
                                    [connection] { return std::make_unique<TFmain1>(connection); }};
        const int result = runStartup(planner, {}, [&] {
            loopProbe.start();
            runMainWindow(*Fmain1);
        });
        EXPECT_EQ(result, 0);
    }

    // Runs sql on the database's first connection and commits it.
    void execute(const std::string& sql) {
        Query q;
        QueryLink link(database_.db(), q);
        q.execSQL(sql, 25);
        database_.db().commit();
    }
    int count(const std::string& table) {
        Query q;
        QueryLink link(database_.db(), q);
        q.execSQL("select count(*) as N from " + table, 25);
        return q.next() ? std::stoi(q.text("N")) : -1;
    }

    SeededDatabase database_;
};

TEST_F(PlannerStartupTest, YesToTerminateWhileThePlannerIsFirstShownEndsTheProgram) {
    DialogAnswerer user({QMessageBox::Ok, QMessageBox::Yes});
    EXPECT_FALSE(startOnForeignSchedules());
    EXPECT_EQ(Fmain1, nullptr);
    ASSERT_EQ(user.seen.size(), 2u);
    EXPECT_EQ(user.seen[0].caption, applicationTitle());
    EXPECT_EQ(user.seen[0].icon, QMessageBox::Critical);
    EXPECT_EQ(user.seen[1].text, loadStr(79));
    EXPECT_EQ(user.unexpected, 0);
    EXPECT_TRUE(Exceptions::applicationTerminating());

    // Nothing was seeded or written after the answer: the error record is the
    // last thing in the log.
    EXPECT_EQ(count("personal"), 0);
    EXPECT_EQ(count("schedules"), 0);
    const std::string log = readFile(Exceptions::logPath());
    EXPECT_NE(log.find("| Sender: TFmain1 ## exception: DBException"), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with("| switched to debug mode\r\n")) << log;
}

TEST_F(PlannerStartupTest, NoToTerminateKeepsThePlannerRunning) {
    DialogAnswerer user({QMessageBox::Ok, QMessageBox::No});
    EXPECT_TRUE(startOnForeignSchedules());
    EXPECT_EQ(user.seen.size(), 2u);
    EXPECT_EQ(user.unexpected, 0);
    EXPECT_FALSE(Exceptions::applicationTerminating());
}

TEST_F(PlannerStartupTest, TitlesReadAsDesignedWithoutTheApplicationsDisplayName) {
    // A database with a schedule and a person: no first run, no dialog.
    database_.seed();
    DialogAnswerer user({});
    bool loopRan = false;
    std::string title;
    bool displayNameFollowsTheName = false;
    const std::string connection = database_.connectionString();
    const StartupWindow planner{"Fmain1",
                                [connection] { return std::make_unique<TFmain1>(connection); }};
    runStartup(planner, {}, [&] {
        Fmain1->show();
        loopRan = true;
        title = Fmain1->windowTitle().toStdString();
        // Without a display name of its own the toolkit reports the name.
        QApplication::setApplicationName("probe");
        displayNameFollowsTheName = QApplication::applicationDisplayName() == "probe";
        QApplication::setApplicationName("Velkora");
    });

    EXPECT_TRUE(loopRan);
    EXPECT_TRUE(user.seen.empty());
    EXPECT_TRUE(displayNameFollowsTheName);
    EXPECT_EQ(title, "Velkora v4.05 - [" + database_.db().userName() + "] schedule: week");
    EXPECT_EQ(versionText(), "Velkora v4.05");
    EXPECT_EQ(applicationTitle(), "Velkora");
}

} // namespace
