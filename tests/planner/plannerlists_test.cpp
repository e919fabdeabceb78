// The planner opens the appointment lists and the recently created items
// from its menu on a real database of each engine: each window lists what
// belongs to the planner's current date and schedule, reopens on the page
// it showed last, and what it changed is committed when it returns unless
// it was aborted. A jump from a list into the archive reaches the planner.

#include "controls/rowcontrol.h"
#include "planner/fmain.h"
#include "support/worklistdata.h"
#include "worklists/fcreated.h"
#include "worklists/fentries.h"
#include "worklists/listdates.h"

#include "plannertest.h"

#include <QAction>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

using WorkListData::day;

class PlannerListsTest : public PlannerWindowFixture {
protected:
    void SetUp() override {
        PlannerWindowFixture::SetUp();
        if (IsSkipped())
            return;
        data = WorkListData::seedDay(writer);
        db().commit();
        startPlanner();
        window->scheduleItemClick(TFbase1::indexOfSchedule(data.week.SCHEDULE_ID));
        window->setCurrentDate(day(0));
        // Created after the planner, on its connection, as at start-up.
        entries = std::make_unique<TFentries1>();
        Fentries1 = entries.get();
        created = std::make_unique<TFcreated1>();
        Fcreated1 = created.get();
    }
    void TearDown() override {
        entries.reset();
        created.reset();
        PlannerWindowFixture::TearDown();
    }

    // Triggers the planner's command and runs whileShown in the window it opens.
    void openWith(QAction* command, TFmdetail1& list, const std::function<void()>& whileShown) {
        bool shown = false;
        QTimer::singleShot(0, [&] {
            shown = QApplication::activeModalWidget() == &list;
            whileShown();
            if (list.isVisible())
                list.setModalResult(mrIgnore);
        });
        command->trigger();
        EXPECT_TRUE(shown);
    }
    // A change on the planner's connection that only a commit makes visible.
    void changeInfo(const std::string& text) {
        Query change;
        QueryLink link(*database, change);
        change.execSQL("update apps set INFOTEXT='" + text +
                       "' where APP_ID=" + data.apps.at("clark"));
    }
    std::string committedInfo() {
        Query other;
        QueryLink link(second(), other);
        other.execSQL("select INFOTEXT from apps where APP_ID=" + data.apps.at("clark"));
        std::string info = other.next() ? other.text("INFOTEXT") : "";
        other.closeSQL();
        second().commit();
        return info;
    }

    WorkListData::Day data;
    std::unique_ptr<TFentries1> entries;
    std::unique_ptr<TFcreated1> created;
};

} // namespace

TEST_P(PlannerListsTest, TheListsOfThePlannersDayOnItsPageOfLastTime) {
    ASSERT_TRUE(window->currentEntries1->isEnabled());
    ASSERT_TRUE(window->currentCreated1->isEnabled());
    EXPECT_EQ(window->currentEntries1->shortcut(), QKeySequence("Ctrl+E"));
    EXPECT_EQ(window->currentCreated1->shortcut(), QKeySequence("Ctrl+G"));
    openWith(window->currentEntries1, *entries, [&] {
        EXPECT_EQ(entries->windowTitle().toStdString(), "Entries: " + ListDates::longDate(day(0)));
        EXPECT_EQ(entries->currentPage, 0);
        EXPECT_EQ(entries->CurrentRows->RowCount(), 7);
        entries->RowControl->setCurrentWidget(entries->ENDING);
    });
    // The next day, the page of last time.
    window->setCurrentDate(day(1));
    openWith(window->currentEntries1, *entries, [&] {
        EXPECT_EQ(entries->windowTitle().toStdString(), "Entries: " + ListDates::longDate(day(1)));
        EXPECT_EQ(entries->RowControl->currentWidget(), entries->ENDING);
        EXPECT_EQ(entries->EndingRows->RowCount(), 1);
    });
    openWith(window->currentCreated1, *created, [&] {
        EXPECT_EQ(created->windowTitle().toStdString(),
                  "Created >= " + ListDates::longDate(day(-99)));
        // From the start day on: the appointments of the day's lists were
        // created today, later than the planner's date, and are listed too.
        EXPECT_EQ(created->AppRows->RowCount(), 9);
    });
}

TEST_P(PlannerListsTest, WhatAListChangedIsCommittedUnlessItWasAborted) {
    openWith(window->currentEntries1, *entries, [&] {
        changeInfo("kept");
        entries->setChanged(true);
    });
    EXPECT_FALSE(window->isChanged());
    EXPECT_EQ(committedInfo(), "kept");

    openWith(window->currentCreated1, *created, [&] {
        changeInfo("undone");
        created->setModalResult(mrAbort);
    });
    EXPECT_EQ(committedInfo(), "kept") << "an aborted list commits nothing";
    window->rollback();
}

TEST_P(PlannerListsTest, AJumpIntoTheArchiveReachesThePlanner) {
    openWith(window->currentEntries1, *entries, [&] {
        entries->RowControl->setCurrentWidget(entries->STARTING);
        entries->StartingRows->MoveCurrent(0, 2);
        entries->archive1->trigger();
    });
    EXPECT_EQ(window->locatePersonId, data.clients.at("evans"));
    EXPECT_EQ(window->locateAppId, data.apps.at("evans"));
    EXPECT_EQ(window->locateDocId, "");
}

VELKORA_INSTANTIATE_ENGINES(PlannerListsTest);
