// The completion dialog shown modally offscreen: its controls and presets,
// the charge boxes clicked by the user, the keys that close it or not (with
// Cancel enabled and disabled), the arrows that move the focus, and the
// date picker whose Enter opens the calendar.

#include "worklists/fcomplete.h"

#include "controls/calendarpopup.h"
#include "controls/fixedcheckbox.h"
#include "support/widgetsenvironment.h"

#include <gtest/gtest.h>

#include <QCalendarWidget>
#include <QDateEdit>
#include <QFrame>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <functional>

using namespace CompletionRules;

namespace {

[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

const TDateTime june3 = DateTime::encodeDate(2024, 6, 3);

// A new plan with both settings on, opened from the planner's menu.
Presets newPlan(bool cancelEnabled = true) {
    Presets p = presets({}, {true, true, false, cancelEnabled}, june3);
    return p;
}

class CompletionDialogTest : public testing::Test {
protected:
    // Shows the dialog with presets; act runs once it is shown. Returns the
    // modal result, 0 when act left the dialog open (it is closed then).
    int run(const Presets& presets, const std::function<void()>& act) {
        dialog.preset(presets);
        bool leftOpen = false;
        QTimer::singleShot(0, [&] {
            dialog.activateWindow();
            QApplication::setActiveWindow(&dialog);
            act();
            if (dialog.isVisible()) {
                leftOpen = true;
                dialog.setModalResult(mrAbort);
            }
        });
        const int result = dialog.exec();
        return leftOpen ? 0 : result;
    }
    // A click on the box's indicator (the box may be wider than its text).
    static void click(TFixedCheckBox* box) {
        QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(6, box->height() / 2));
    }

    TFcomplete1 dialog;
};

} // namespace

TEST_F(CompletionDialogTest, ControlsInTheirOrderWithTheirCaptions) {
    EXPECT_EQ(dialog.windowTitle(), "Completion");
    EXPECT_EQ(dialog.objectName(), "Fcomplete1");
    EXPECT_EQ(dialog.RepurchaseBox->text(), "&Repurchase");
    EXPECT_EQ(dialog.ChargeUntilBox->text(), "Charge &using the appointment its until date");
    EXPECT_EQ(dialog.ChargeDateBox->text(), "Charge &date:");
    EXPECT_EQ(dialog.OkButton->text(), "&OK");
    EXPECT_EQ(dialog.CancelButton->text(), "&Cancel");
    EXPECT_TRUE(dialog.DatePicker1->calendarPopup());
    EXPECT_EQ(dialog.DatePicker1->calendarWidget()->verticalHeaderFormat(),
              QCalendarWidget::ISOWeekNumbers);
    EXPECT_TRUE(dialog.Bevel1->isAncestorOf(dialog.RepurchaseBox));
    const QWidget* order[] = {dialog.RepurchaseBox, dialog.ChargeUntilBox, dialog.ChargeDateBox,
                              dialog.DatePicker1,   dialog.OkButton,       dialog.CancelButton};
    // Tab goes from each to the next one of them.
    for (int i = 0; i + 1 < 6; ++i) {
        const QWidget* next = order[i]->nextInFocusChain();
        while (std::find(std::begin(order), std::end(order), next) == std::end(order))
            next = next->nextInFocusChain();
        EXPECT_EQ(next, order[i + 1]) << i;
    }
    EXPECT_GE(dialog.width(), 409);
    EXPECT_GE(dialog.height(), 158);
}

TEST_F(CompletionDialogTest, PresetsGoInAndTheAnswerComesOut) {
    Document handled{true, false, false, true, true, "2024-05-02 08:15:00"};
    const Presets p = presets(handled, {true, true, false, false}, june3);
    dialog.preset(p);
    EXPECT_TRUE(dialog.invoiceFixed);
    EXPECT_FALSE(dialog.RepurchaseBox->isChecked());
    EXPECT_TRUE(dialog.RepurchaseBox->isEnabled());
    EXPECT_FALSE(dialog.ChargeUntilBox->isEnabled());
    EXPECT_TRUE(dialog.ChargeDateBox->isChecked());
    EXPECT_FALSE(dialog.ChargeDateBox->isEnabled());
    EXPECT_FALSE(dialog.DatePicker1->isEnabled());
    EXPECT_EQ(dialog.DatePicker1->date(), QDate(2024, 5, 2));
    EXPECT_FALSE(dialog.CancelButton->isEnabled());
    const Answer a = dialog.answer();
    EXPECT_FALSE(a.repurchase);
    EXPECT_FALSE(a.chargeUntil);
    EXPECT_TRUE(a.chargeDate);
    EXPECT_DOUBLE_EQ(a.date, DateTime::encodeDate(2024, 5, 2));
}

TEST_F(CompletionDialogTest, TheUsersClicksOnTheChargeBoxes) {
    for (const bool fixed : {false, true}) {
        SCOPED_TRACE(fixed ? "invoice fixed" : "invoice free");
        Presets p = newPlan();
        p.invoiceFixed = fixed;
        run(p, [&] {
            // Charge date checked: the picker is on and takes the focus.
            ASSERT_TRUE(dialog.ChargeDateBox->isChecked());
            click(dialog.ChargeUntilBox);
            EXPECT_TRUE(dialog.ChargeUntilBox->isChecked());
            EXPECT_FALSE(dialog.ChargeDateBox->isChecked());
            EXPECT_FALSE(dialog.DatePicker1->isEnabled());
            // Unchecking the one left checks the other only while the invoice is fixed.
            click(dialog.ChargeUntilBox);
            EXPECT_FALSE(dialog.ChargeUntilBox->isChecked());
            EXPECT_EQ(dialog.ChargeDateBox->isChecked(), fixed);
            EXPECT_FALSE(dialog.DatePicker1->isEnabled()) << "the picker stays as it was";
            if (fixed)
                click(dialog.ChargeDateBox); // unchecks it
            EXPECT_FALSE(dialog.ChargeDateBox->isChecked());
            EXPECT_EQ(dialog.ChargeUntilBox->isChecked(), fixed);
            click(dialog.ChargeDateBox);
            EXPECT_TRUE(dialog.ChargeDateBox->isChecked());
            EXPECT_FALSE(dialog.ChargeUntilBox->isChecked());
            EXPECT_TRUE(dialog.DatePicker1->isEnabled());
            EXPECT_TRUE(dialog.DatePicker1->hasFocus());
            dialog.OkButton->click();
        });
    }
}

TEST_F(CompletionDialogTest, KeysThatCloseTheDialogAndKeysThatDoNot) {
    struct Case {
        const char* what;
        bool cancelEnabled;
        QWidget* focus;
        int key;
        int result; // 0: still open
    };
    const Case cases[] = {
        {"O is OK", true, dialog.RepurchaseBox, Qt::Key_O, mrOk},
        {"O is OK in the picker too", true, dialog.DatePicker1, Qt::Key_O, mrOk},
        {"C is Cancel", true, dialog.ChargeDateBox, Qt::Key_C, mrIgnore},
        {"Escape is Cancel", true, dialog.RepurchaseBox, Qt::Key_Escape, mrIgnore},
        {"Enter is OK", true, dialog.ChargeUntilBox, Qt::Key_Return, mrOk},
        {"Enter in the picker opens its calendar", true, dialog.DatePicker1, Qt::Key_Return, 0},
        {"Escape without Cancel", false, dialog.RepurchaseBox, Qt::Key_Escape, 0},
        {"C without Cancel", false, dialog.RepurchaseBox, Qt::Key_C, 0},
        {"O without Cancel", false, dialog.RepurchaseBox, Qt::Key_O, mrOk},
        {"Enter without Cancel", false, dialog.OkButton, Qt::Key_Enter, mrOk},
        {"another letter does nothing", true, dialog.RepurchaseBox, Qt::Key_X, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        bool calendarOpened = false;
        const int result = run(newPlan(c.cancelEnabled), [&] {
            c.focus->setFocus();
            QTest::keyClick(c.focus, static_cast<Qt::Key>(c.key));
            calendarOpened = CalendarPopup::isOpen(dialog.DatePicker1);
            if (calendarOpened)
                dialog.DatePicker1->calendarWidget()->window()->hide();
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(calendarOpened, c.focus == dialog.DatePicker1 && c.key == Qt::Key_Return);
    }
}

TEST_F(CompletionDialogTest, TheCloseBoxActsAsCancel) {
    for (const bool cancelEnabled : {true, false}) {
        const int result = run(newPlan(cancelEnabled), [&] { dialog.close(); });
        EXPECT_EQ(result, cancelEnabled ? mrIgnore : 0);
    }
}

TEST_F(CompletionDialogTest, ArrowsMoveTheFocusOutsideThePicker) {
    run(newPlan(), [&] {
        EXPECT_TRUE(dialog.RepurchaseBox->hasFocus()) << "the first box has the focus at start";
        QTest::keyClick(dialog.RepurchaseBox, Qt::Key_Right);
        EXPECT_TRUE(dialog.ChargeUntilBox->hasFocus());
        QTest::keyClick(dialog.ChargeUntilBox, Qt::Key_Down);
        EXPECT_TRUE(dialog.ChargeDateBox->hasFocus());
        QTest::keyClick(dialog.ChargeDateBox, Qt::Key_Up);
        EXPECT_TRUE(dialog.ChargeUntilBox->hasFocus());
        QTest::keyClick(dialog.ChargeUntilBox, Qt::Key_Left);
        EXPECT_TRUE(dialog.RepurchaseBox->hasFocus());
        QTest::keyClick(dialog.RepurchaseBox, Qt::Key_Left); // round to the end
        EXPECT_TRUE(dialog.CancelButton->hasFocus());
        // In the picker the arrows are the picker's: they change its date.
        dialog.DatePicker1->setFocus();
        const QDate before = dialog.DatePicker1->date();
        QTest::keyClick(dialog.DatePicker1, Qt::Key_Up);
        EXPECT_TRUE(dialog.DatePicker1->hasFocus());
        EXPECT_NE(dialog.DatePicker1->date(), before);
        // A disabled control is passed over.
        dialog.DatePicker1->setEnabled(false);
        dialog.ChargeDateBox->setFocus();
        QTest::keyClick(dialog.ChargeDateBox, Qt::Key_Right);
        EXPECT_TRUE(dialog.OkButton->hasFocus());
        dialog.OkButton->click();
    });
    // Without a repurchase to choose, nothing takes the focus at start.
    Presets fixed = newPlan();
    fixed.repurchase.enabled = false;
    run(fixed, [&] {
        EXPECT_FALSE(dialog.RepurchaseBox->hasFocus());
        dialog.OkButton->click();
    });
}

TEST_F(CompletionDialogTest, TheKeyAfterTheCalendarClosesGoesOnAsItIs) {
    run(newPlan(), [&] {
        dialog.DatePicker1->setFocus();
        QTest::keyClick(dialog.DatePicker1, Qt::Key_Return);
        ASSERT_TRUE(CalendarPopup::isOpen(dialog.DatePicker1));
        // Its size fits its contents, week numbers included.
        QCalendarWidget* calendar = dialog.DatePicker1->calendarWidget();
        EXPECT_GE(calendar->width(), calendar->minimumSizeHint().width());
        // Enter in the calendar picks its date and closes it.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        EXPECT_FALSE(CalendarPopup::isOpen(dialog.DatePicker1));
        EXPECT_TRUE(dialog.closeUp);
        // The queued Right arrow reaches the picker and clears the flag.
        QTest::qWait(20);
        EXPECT_FALSE(dialog.closeUp);
        EXPECT_TRUE(dialog.isVisible());
        // Enter opens the calendar again.
        dialog.DatePicker1->setFocus();
        QTest::keyClick(dialog.DatePicker1, Qt::Key_Return);
        EXPECT_TRUE(CalendarPopup::isOpen(dialog.DatePicker1));
        calendar->window()->hide();
        QTest::qWait(20);
        // While the flag is set, a key only clears it.
        QApplication::setActiveWindow(&dialog);
        dialog.DatePicker1->setFocus();
        dialog.closeUp = true;
        QTest::keyClick(dialog.DatePicker1, Qt::Key_Return);
        EXPECT_FALSE(dialog.closeUp);
        EXPECT_FALSE(CalendarPopup::isOpen(dialog.DatePicker1));
        EXPECT_TRUE(dialog.isVisible());
        dialog.OkButton->click();
    });
}
