// The page control under the offscreen platform: vetoes and the tab under the pointer.

#include "controls/rowcontrol.h"
#include "support/widgetsenvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCursor>
#include <QLabel>
#include <QTabBar>
#include <QTest>

#include <functional>
#include <memory>
#include <vector>

namespace {

// The initialiser runs before main, so the environment is registered before the tests start.
// Googletest takes ownership of the pointer, so nothing here may delete it.
[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

// One call of OnChanging: the page it named and the value allowChange held on entry, before
// answer() overwrote it.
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
        // The tests aim at tab rectangles and global positions, which hold only once the window is
        // laid out and shown.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&control));
    }

    // Every question is recorded; the answer is `allow`.
    void answer(bool allow) {
        // A later call replaces the handler but leaves `asked` as it is, so a test that counts
        // afresh must clear it first.
        control.OnChanging = [this, allow](QObject* sender, bool& allowChange, int newPage) {
            EXPECT_EQ(sender, &control);
            asked.push_back({newPage, allowChange});
            allowChange = allow;
        };
    }

    QPoint tabCentre(int index) { return bar()->tabRect(index).center(); }
    QTabBar* bar() { return control.tabBar(); }
    void pointerAt(QPoint local) { QCursor::setPos(bar()->mapToGlobal(local)); }
    void pointerAway() { QCursor::setPos(control.mapToGlobal(QPoint(200, 250))); }

    TRowControl control;
    std::vector<Asked> asked;
};

TEST_F(RowControlTest, VetoKeepsThePageAndNamesTheClickedTab) {
    answer(false);
    // QTest::mouseClick sends its events without moving the cursor, so the cursor has to be put on
    // the tab separately.
    pointerAt(tabCentre(2));
    QTest::mouseClick(bar(), Qt::LeftButton, {}, tabCentre(2));
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].newPage, 2);
    EXPECT_TRUE(asked[0].allowArrived);
    EXPECT_EQ(control.currentIndex(), 0);

    answer(true);
    QTest::mouseClick(bar(), Qt::LeftButton, {}, tabCentre(2));
    EXPECT_EQ(control.currentIndex(), 2);
}

TEST_F(RowControlTest, KeysAndSteppingPassThePageTheyGoToWhereverThePointerRests) {
    answer(true);
    struct Case {
        const char* how;
        std::function<void()> change;
        int target;
    };
    // The cases form a chain, each starting on the page the last one reached: 0, 1, 2, 1, 0, 2, 0.
    // The chain ends on page 0, where it began, so it can run again for the next pointer position.
    // A new case must keep that round trip.
    const Case cases[] = {
        {"Right on the tabs", [&] { QTest::keyClick(bar(), Qt::Key_Right); }, 1},
        {"Ctrl+Tab", [&] { QTest::keyClick(&control, Qt::Key_Tab, Qt::ControlModifier); }, 2},
        {"Left on the tabs", [&] { QTest::keyClick(bar(), Qt::Key_Left); }, 1},
        {"Ctrl+Shift+Tab",
         [&] {
             QTest::keyClick(&control, Qt::Key_Backtab, Qt::ControlModifier | Qt::ShiftModifier);
         },
         0},
        {"stepping back, wrapping", [&] { control.SelectNextPage(false); }, 2},
        {"stepping on, wrapping", [&] { control.SelectNextPage(true); }, 0},
    };
    // The negative point is a marker for pointerAway(), not a position on the tab bar.
    for (const QPoint pointer : {QPoint(-1, -1), tabCentre(0), tabCentre(2)}) {
        if (pointer.x() < 0)
            pointerAway();
        else
            pointerAt(pointer);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.how);
            asked.clear();
            c.change();
            // Stops before asked[0] is read if no question came, and also catches a change that
            // asks twice.
            ASSERT_EQ(asked.size(), 1u);
            EXPECT_EQ(asked[0].newPage, c.target);
            EXPECT_EQ(control.currentIndex(), c.target);
        }
    }
    // The toolkit's own question names the tab under the pointer.
    pointerAt(tabCentre(1));
    asked.clear();
    // The current page is 0 here and no change is under way, so the 1 can come only from the
    // pointer.
    EXPECT_TRUE(control.CanChange());
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].newPage, 1);
}

TEST_F(RowControlTest, VetoedKeyboardAndPageSteppingKeepThePage) {
    answer(false);
    pointerAway();
    QTest::keyClick(bar(), Qt::Key_Right);
    control.SelectNextPage(true);
    QTest::keyClick(&control, Qt::Key_Tab, Qt::ControlModifier);
    // The log is not cleared between the three attempts, so 3 means one question for each.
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
    // The handler would veto, but the page stays 0 either way, so the empty log is what proves
    // that no question was put.
    answer(false);
    QTest::mouseClick(bar(), Qt::LeftButton, {}, tabCentre(0));
    EXPECT_TRUE(asked.empty());
}

} // namespace
