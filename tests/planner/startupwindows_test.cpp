// The program's real start on a database of each engine, as main runs it:
// the planner first, its plan painted, then the twelve other windows. The
// user's first key or click, however soon it comes after the window shows,
// finds every window made and opens it; right after the first painting
// everything is there (the windows in their order, the date picker's
// calendar with ISO weeks, the program's icon).

#include "app/afterfirstpaint.h"
#include "app/fbase.h"
#include "archive/farchive.h"
#include "controls/rowcontrol.h"
#include "planner/fmain.h"
#include "planner/startupwindows.h"
#include "platform/exceptions.h"
#include "support/dialoganswerer.h"
#include "support/worklistdata.h"
#include "worklists/fcreated.h"
#include "worklists/fentries.h"
#include "worklists/fpending.h"

#include "plannertest.h"

#include <gmock/gmock.h>

#include <QCalendarWidget>
#include <QElapsedTimer>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>

#include <functional>
#include <string>
#include <vector>

namespace {

[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

class StartupWindowsTest : public PlannerWindowFixture {
protected:
    void SetUp() override {
        PlannerWindowFixture::SetUp();
        if (IsSkipped())
            return;
        WorkListData::seedDay(writer);
        db().commit();
    }
    void TearDown() override {
        Exceptions::setApplicationTerminating(false);
        PlannerWindowFixture::TearDown();
    }

    // One start of the program as main runs it; whileRunning acts on the
    // planner right after it was shown (before anything was painted).
    void start(const std::function<void(TFmain1&)>& whileRunning) {
        // The instances of an earlier start are gone with its windows.
        Farchive1 = nullptr;
        Fpending1 = nullptr;
        Fentries1 = nullptr;
        Fcreated1 = nullptr;
        AfterFirstPaint afterFirstPaint;
        runStartup(StartupWindows::planner(testDatabase().connectionString()),
                   StartupWindows::others(), [&] {
                       Fmain1->show();
                       whileRunning(*Fmain1);
                   });
    }

    // Runs act and tells whether the window named became the modal one
    // meanwhile; it is closed as Escape closes it (modal result ignore).
    static bool opens(const char* name, const std::function<void()>& act) {
        bool shown = false;
        QTimer probe;
        QObject::connect(&probe, &QTimer::timeout, [&] {
            auto* form = qobject_cast<TFbase1*>(QApplication::activeModalWidget());
            if (!form)
                return;
            probe.stop();
            shown = form->objectName() == name;
            form->setModalResult(mrIgnore);
        });
        probe.start(10);
        act();
        return shown;
    }
};

TEST_P(StartupWindowsTest, AShortcutAtOnceAfterTheStartOpensItsWindow) {
    const struct {
        const char* window;
        Qt::Key key;
    } cases[] = {
        {"Fpending1", Qt::Key_L}, // "&Pending..." waits for its window
        {"Fentries1", Qt::Key_E},
        {"Fcreated1", Qt::Key_G},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.window);
        DialogAnswerer user({});
        bool shown = false;
        bool waitedForPainting = false;
        start([&](TFmain1& planner) {
            waitedForPainting = AfterFirstPaint::waiting();
            // The window the user types into is the active one.
            QApplication::setActiveWindow(&planner);
            shown = opens(c.window, [&] { QTest::keyClick(&planner, c.key, Qt::ControlModifier); });
        });
        EXPECT_TRUE(waitedForPainting) << "the windows were made before the planner showed";
        EXPECT_TRUE(shown);
        EXPECT_EQ(user.unexpected, 0);
    }
}

TEST_P(StartupWindowsTest, FileArchiveClickedAtOnceAfterTheStartOpensTheArchive) {
    DialogAnswerer user({});
    bool shown = false;
    start([&](TFmain1& planner) {
        QAction* file = nullptr;
        for (QAction* action : planner.MainMenu->actions())
            if (action->text() == "&File")
                file = action;
        ASSERT_NE(file, nullptr);
        QTest::mouseClick(planner.MainMenu, Qt::LeftButton, {},
                          planner.MainMenu->actionGeometry(file).center());
        auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        ASSERT_NE(menu, nullptr);
        shown = opens("Farchive1", [&] {
            QTest::mouseClick(menu, Qt::LeftButton, {},
                              menu->actionGeometry(planner.archive1).center());
        });
    });
    EXPECT_TRUE(shown);
    EXPECT_EQ(user.unexpected, 0);
}

TEST_P(StartupWindowsTest, RightAfterTheFirstPaintingEverythingIsThere) {
    DialogAnswerer user({});
    std::vector<std::string> made;
    bool calendarWithWeeks = false;
    bool icon = false;
    bool pendingEnabled = false;
    start([&](TFmain1& planner) {
        EXPECT_EQ(planner.Calendar, nullptr) << "made before the first painting";
        QElapsedTimer clock;
        clock.start();
        while (AfterFirstPaint::waiting() && clock.elapsed() < 10000)
            QApplication::processEvents(QEventLoop::WaitForMoreEvents, 50);
        for (QWidget* widget : QApplication::topLevelWidgets())
            if (qobject_cast<TFbase1*>(widget) && widget != &planner)
                made.push_back(widget->objectName().toStdString());
        calendarWithWeeks = planner.Calendar && planner.Calendar->verticalHeaderFormat() ==
                                                    QCalendarWidget::ISOWeekNumbers;
        icon = !QApplication::windowIcon().isNull();
        pendingEnabled = planner.pending1->isEnabled();
    });
    EXPECT_THAT(made, testing::IsSupersetOf({"Foptions1", "Farchive1", "Fdetails1", "Frange1",
                                             "Fprint1", "Ffind1", "Fpending1", "Fcomplete1",
                                             "Fcodes1", "Fentries1", "Fcreated1", "Fschedule1"}));
    EXPECT_TRUE(calendarWithWeeks);
    EXPECT_TRUE(icon);
    EXPECT_TRUE(pendingEnabled);
    EXPECT_EQ(user.unexpected, 0);
}

VELKORA_INSTANTIATE_ENGINES(StartupWindowsTest);

} // namespace
