// The start-up sequence and the application's exception hook, with the real
// application object under the offscreen platform and the real planner
// window failing to reach its database.

#include "app/application.h"

#include "app/afterfirstpaint.h"

#include "data/connectionsetting.h"
#include "data/query.h"
#include "planner/fmain.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "platform/programtitle.h"
#include "support/dialoganswerer.h"
#include "support/scopedenv.h"
#include "support/seededdatabase.h"
#include "support/testdatabase.h"
#include "support/widgetsenvironment.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QElapsedTimer>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <QWidget>

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace {

constexpr const char* startChildRole = "VELKORA_START_CHILD_CONNECTION";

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

// While the start waits for its first painting the other windows follow the
// main window's first painting, and anything the user does before it, or a
// box that shows first, finds them made; a start that ends first makes none.
TEST_F(StartupTest, TheOtherWindowsFollowTheFirstPaintingOrTheFirstInput) {
    const struct {
        const char* what;
        std::function<void(QWidget&)> act; // on the shown, not yet painted main window
        bool made;
    } cases[] = {
        {"the first painting",
         [](QWidget&) {
             QElapsedTimer clock;
             clock.start();
             while (AfterFirstPaint::waiting() && clock.elapsed() < 10000)
                 QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
         },
         true},
        {"a key", [](QWidget& main) { QTest::keyClick(&main, Qt::Key_A); }, true},
        {"a click", [](QWidget& main) { QTest::mouseClick(&main, Qt::LeftButton); }, true},
        {"a wheel turn",
         [](QWidget& main) {
             QWheelEvent wheel(QPointF(5, 5), main.mapToGlobal(QPointF(5, 5)), {}, {0, 120},
                               Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
             QApplication::sendEvent(&main, &wheel);
         },
         true},
        {"a box first",
         [](QWidget& main) {
             QMessageBox box(&main);
             box.show();
         },
         true},
        {"the end before the painting", [](QWidget&) { Exceptions::terminateApplication(); },
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Exceptions::setApplicationTerminating(false);
        std::vector<std::string> journal;
        QWidget* main = nullptr;
        StartupWindow planner = journalled("Fmain1", journal);
        const auto make = planner.create;
        planner.create = [make, &main] {
            auto window = make();
            main = window.get();
            return window;
        };
        std::vector<std::string> atAct;
        {
            AfterFirstPaint afterFirstPaint;
            runStartup(planner, otherWindows(journal), [&] {
                journal.push_back("loop");
                main->show();
                c.act(*main);
                atAct = journal;
            });
            // Work left behind by a start that ended is never done.
            QApplication::processEvents();
        }
        std::vector<std::string> expected{"make Fmain1", "loop"};
        if (c.made)
            for (const std::string& name : otherNames)
                expected.push_back("make " + name);
        EXPECT_EQ(atAct, expected);
        EXPECT_EQ(journal.back(), "end Fmain1");
        EXPECT_EQ(journal.size(), 2 * expected.size() - 1) << "each made window ended";
    }
    Exceptions::setApplicationTerminating(false);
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

// A planner that cannot connect says why and what to do, with one OK, and
// nothing else is made: a driver the driver manager does not know (the
// program's two drivers with their Debian packages, as on a machine where
// they are missing), and a server that refuses the login.
TEST_F(StartupTest, ThePlannerThatCannotConnectSaysWhyWithOneOkAndNothingElseIsMade) {
    QTemporaryDir noDrivers; // a driver manager configuration without drivers
    const std::string server = TestDatabase::postgresServer();
    const struct {
        const char* what;
        std::string connection;
        bool withoutDrivers;
        const char* says;
    } cases[] = {
        {"an unknown driver", "Driver={Velkora no such driver};Database=nowhere.db", false,
         "The ODBC driver \"Velkora no such driver\" is not installed. Check the connection "
         "string"},
        {"SQLite driver missing", "Driver=SQLite3;Database=nowhere.db", true,
         "Install the Debian package libsqliteodbc"},
        {"PostgreSQL driver missing",
         "Driver={PostgreSQL Unicode};Servername=localhost;Database=x;Password=secret", true,
         "Install the Debian package odbc-postgresql"},
        {"login refused",
         server.empty()
             ? std::string()
             : ConnectionSetting::withConnectionValue(
                   ConnectionSetting::withConnectionValue(server, "Username", "velkora_nobody"),
                   "Password", "secret"),
         false, "Check the connection string (server, port, database, user name and password)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.connection.empty())
            continue; // no PostgreSQL server for the tests
        if (c.withoutDrivers) {
            // The driver manager reads its drivers once per process: a start
            // of its own, in this test program's child role.
            QProcess child;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert("ODBCSYSINI", noDrivers.path());
            env.insert(startChildRole, QString::fromStdString(c.connection));
            child.setProcessEnvironment(env);
            child.start(QCoreApplication::applicationFilePath(),
                        {"--gtest_filter=StartupChild.ShowsTheBoxesOfAFailedStart"});
            ASSERT_TRUE(child.waitForFinished(60000));
            const std::string out = child.readAllStandardOutput().toStdString();
            EXPECT_NE(out.find("boxes 1\n"), std::string::npos) << out;
            EXPECT_NE(out.find("buttons " + std::to_string(int(QMessageBox::Ok)) + "\n"),
                      std::string::npos)
                << out;
            EXPECT_NE(out.find(c.says), std::string::npos) << out;
            EXPECT_EQ(out.find("secret"), std::string::npos) << out;
            continue;
        }
        std::vector<std::string> journal;
        DialogAnswerer user({QMessageBox::Ok});
        const StartupWindow planner{"Fmain1", [&] {
                                        journal.push_back("make Fmain1");
                                        return std::make_unique<TFmain1>(c.connection);
                                    }};
        const int result =
            runStartup(planner, otherWindows(journal), [&] { journal.push_back("loop"); });

        EXPECT_EQ(result, 0);
        EXPECT_EQ(journal, std::vector<std::string>{"make Fmain1"});
        EXPECT_EQ(Fmain1, nullptr); // made, then ended with the start-up
        EXPECT_EQ(user.unexpected, 0);
        ASSERT_EQ(user.seen.size(), 1u) << "no terminate question";
        EXPECT_EQ(user.seen[0].caption, "Velkora");
        EXPECT_EQ(user.seen[0].icon, QMessageBox::Critical);
        EXPECT_EQ(user.seen[0].buttons, QMessageBox::Ok);
        EXPECT_EQ(user.seen[0].text.rfind("The program cannot start: it could not connect to its "
                                          "database.",
                                          0),
                  0u)
            << user.seen[0].text;
        EXPECT_NE(user.seen[0].text.find(c.says), std::string::npos) << user.seen[0].text;
        EXPECT_EQ(user.seen[0].text.find("secret"), std::string::npos);

        const std::string log = readFile(Exceptions::logPath());
        EXPECT_NE(log.find("| Start failed: "), std::string::npos) << log;
        EXPECT_EQ(log.find("secret"), std::string::npos);
        Exceptions::setApplicationTerminating(false);
        QTimer::singleShot(0, qApp, &QCoreApplication::quit);
        QApplication::exec();
    }
}

// The child role of the test above: one start-up on the connection string in
// the environment, the boxes it showed written to the standard output.
TEST(StartupChild, ShowsTheBoxesOfAFailedStart) {
    const char* connection = std::getenv(startChildRole);
    if (!connection)
        GTEST_SKIP() << "run by ThePlannerThatCannotConnectSaysWhyWithOneOkAndNothingElseIsMade";
    QTemporaryDir home;
    qputenv("VELKORA_HOME", home.path().toUtf8());
    DialogAnswerer user({QMessageBox::Ok});
    runStartup({"Fmain1", [&] { return std::make_unique<TFmain1>(connection); }}, {}, [] {});
    std::cout << "boxes " << user.seen.size() << "\n";
    for (const SeenBox& box : user.seen)
        std::cout << "buttons " << int(box.buttons) << "\n" << box.text << "\n";
    std::cout.flush();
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
