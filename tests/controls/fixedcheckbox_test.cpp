// The check box that reports only the user's clicks, under the offscreen platform.

#include "controls/fixedcheckbox.h"
#include "support/widgetsenvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include <memory>

namespace {

[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

class FixedCheckBoxTest : public testing::Test {
protected:
    void SetUp() override {
        box.OnClick = [this](QObject* sender) {
            EXPECT_EQ(sender, &box);
            ++clicks;
        };
        box.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&box));
    }

    TFixedCheckBox box{QStringLiteral("remember selected person")};
    int clicks = 0;
};

TEST_F(FixedCheckBoxTest, StateSetByCodeRaisesNoClick) {
    box.SetChecked(true);
    EXPECT_TRUE(box.isChecked());
    box.SetState(Qt::Unchecked);
    EXPECT_FALSE(box.isChecked());
    box.SetChecked(true);
    box.setChecked(false); // the toolkit's own setter is quiet as well
    EXPECT_EQ(clicks, 0);
}

TEST_F(FixedCheckBoxTest, UserClickAndSpaceBarRaiseOneClickEach) {
    QTest::mouseClick(&box, Qt::LeftButton, {}, box.rect().center());
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(box.isChecked());

    box.setFocus();
    QTest::keyClick(&box, Qt::Key_Space);
    EXPECT_EQ(clicks, 2);
    EXPECT_FALSE(box.isChecked());
}

TEST_F(FixedCheckBoxTest, ClickInsideAStateChangeByCodeIsSuppressed) {
    // A handler that reacts to the toggle signal and asks for a click, as a
    // window's own code might, is still not reported while code sets the state.
    QObject::connect(&box, &QCheckBox::toggled, &box, [this] { box.Click(); });
    box.SetChecked(true);
    EXPECT_EQ(clicks, 0);
    box.Click();
    EXPECT_EQ(clicks, 1);
}

} // namespace
