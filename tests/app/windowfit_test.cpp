// Windows keep their designed size where the screen has room and shrink and
// move to stay whole on a small one: the plain rule as a table, and real
// windows shown on the offscreen screen.

#include "app/fbase.h"
#include "app/windowfit.h"
#include "support/widgetsenvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QScreen>

#include <vector>

namespace {

[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

TEST(WindowFit, TheFrameStaysInsideTheAvailableArea) {
    struct Case {
        const char* what;
        QRect frame, available, expected;
    };
    // 1600 x 1000 at 2x scaling offers 800 x 500, less a 32-pixel panel.
    const QRect laptop(0, 32, 800, 468);
    const std::vector<Case> cases{
        {"fits: kept", QRect(10, 40, 420, 430), laptop, QRect(10, 40, 420, 430)},
        {"too tall: shrinks, moves up", QRect(0, 100, 804, 610), laptop, QRect(0, 32, 800, 468)},
        {"off the right: moves left", QRect(600, 40, 300, 200), laptop, QRect(500, 40, 300, 200)},
        {"above the panel: moves down", QRect(20, 0, 300, 200), laptop, QRect(20, 32, 300, 200)},
        {"second screen on the left", QRect(-500, 50, 400, 300), QRect(-1280, 0, 1280, 1024),
         QRect(-500, 50, 400, 300)},
        {"no screen: unchanged", QRect(5, 5, 900, 900), QRect(), QRect(5, 5, 900, 900)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowFit::fit(c.frame, c.available), c.expected) << c.what;
}

TEST(WindowFit, AWindowShrinksToASmallScreenAndStaysResizable) {
    TFbase1 window; // the archive's designed 800 x 577
    const QRect laptop(0, 32, 800, 468);
    window.fitInto(laptop);
    EXPECT_TRUE(laptop.contains(window.frameGeometry())) << window.frameGeometry().height();
    EXPECT_LE(window.height(), 468);
    // The user may make it larger again, or smaller.
    EXPECT_GE(window.maximumHeight(), 577);
    EXPECT_LE(window.minimumHeight(), window.height());
    window.resize(800, 577);
    EXPECT_EQ(window.size(), QSize(800, 577));
}

TEST(WindowFit, AShownWindowFitsTheScreenItOpensOn) {
    const QRect available = QApplication::primaryScreen()->availableGeometry();
    TFbase1 large;
    large.resize(available.width() + 200, available.height() + 300);
    large.show();
    QApplication::processEvents();
    EXPECT_TRUE(available.contains(large.frameGeometry()))
        << large.frameGeometry().width() << "x" << large.frameGeometry().height();

    // One with room keeps its designed size.
    TFbase1 small;
    small.resize(420, 300);
    small.show();
    QApplication::processEvents();
    EXPECT_EQ(small.size(), QSize(420, 300));
    EXPECT_TRUE(available.contains(small.frameGeometry()));
}

} // namespace
