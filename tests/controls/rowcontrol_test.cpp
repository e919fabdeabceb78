// The page control under the offscreen platform: vetoes and the tab under the pointer.

#include "controls/rowcontrol.h"
#include "support/widgetsenvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QTabBar>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// Checks how TRowControl asks its OnChanging handler before a page changes, and that a refusal
// keeps the current page. The page number passed to the handler is the tab under the mouse
// pointer, not the page being opened, so tests that check it place the pointer first. The fixture
// shows a control with three pages, answer() installs a recording handler, and the tests then send
// clicks and keys.
[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

// allowArrived keeps the flag as it was before the handler wrote its own answer into it.
struct Asked {
    int newPage;
    bool allowArrived;
};

class RowControlTest : public testing::Test {
protected:
    void SetUp() override {
        for (const char* caption : {"Personal data", "Appointments", "Documents"})
            control.addTab(new QLabel(caption), caption);
        control.resize(400, 300);
        control.show();
        // Tab rectangles and global positions are reliable only once the window is really shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
    }

    // Every question is recorded; the answer is `allow`.
    void answer(bool allow) {
        control.OnChanging = [this, allow](QObject* sender, bool& allowChange, int newPage) {
            EXPECT_EQ(sender, &control);
            asked.push_back({newPage, allowChange});
            allowChange = allow;
        };
    }

    QPoint tabCentre(int index) { return bar()->tabRect(index).center(); }
    QTabBar* bar() { return control.tabBar(); }
    void pointerAt(QPoint local) { QCursor::setPos(bar()->mapToGlobal(local)); }
    // The point lies in the page area below the tabs, so no tab is under the pointer and the
    // handler gets -1.
    void pointerAway() { QCursor::setPos(control.mapToGlobal(QPoint(200, 250))); }

    TRowControl control;
    std::vector<Asked> asked;
};

TEST_F(RowControlTest, VetoKeepsThePageAndNamesTheClickedTab) {
    answer(false);
    pointerAt(tabCentre(2));
    QTest::mouseClick(bar(), Qt::LeftButton, {}, tabCentre(2));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].newPage, 2);
    // The flag arrives as true, so a handler that leaves it alone permits the change.
    EXPECT_TRUE(asked[0].allowArrived);
    EXPECT_EQ(control.currentIndex(), 0);

    answer(true);
    QTest::mouseClick(bar(), Qt::LeftButton, {}, tabCentre(2));
    EXPECT_EQ(control.currentIndex(), 2);
}

TEST_F(RowControlTest, KeyboardChangePassesTheTabUnderThePointer) {
    answer(true);
    pointerAway();
    QTest::keyClick(bar(), Qt::Key_Right);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].newPage, -1);
    EXPECT_EQ(control.currentIndex(), 1);

    // The pointer resting on the third tab is reported, whatever the key does.
    pointerAt(tabCentre(2));
    // The key moves from page 1 to page 0 while the handler is told 2.
    QTest::keyClick(bar(), Qt::Key_Left);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].newPage, 2);
    EXPECT_EQ(control.currentIndex(), 0);
}

TEST_F(RowControlTest, VetoedKeyboardAndPageSteppingKeepThePage) {
    answer(false);
    pointerAway();
    QTest::keyClick(bar(), Qt::Key_Right);
    control.SelectNextPage(true);
    QTest::keyClick(&control, Qt::Key_Tab, Qt::ControlModifier);
    // The arrow key, SelectNextPage and Ctrl+Tab each ask once, and each is refused.
    EXPECT_EQ(asked.size(), 3u);
    EXPECT_EQ(control.currentIndex(), 0);

    answer(true);
    control.SelectNextPage(false); // wraps to the last page
    EXPECT_EQ(control.currentIndex(), 2);
}

TEST_F(RowControlTest, WithoutHandlerEveryChangeIsAllowed) {
    QTest::mouseClick(bar(), Qt::LeftButton, {}, tabCentre(1));
    EXPECT_EQ(control.currentIndex(), 1);
    QTest::keyClick(bar(), Qt::Key_Right);
    EXPECT_EQ(control.currentIndex(), 2);
    EXPECT_TRUE(control.CanChange());
}

TEST_F(RowControlTest, ClickOnTheCurrentTabAsksNothing) {
    answer(false);
    // Page 0 is current from the start, so the click requests no change and the refusing handler
    // is not called.
    QTest::mouseClick(bar(), Qt::LeftButton, {}, tabCentre(0));
    EXPECT_TRUE(asked.empty());
}

} // namespace
