// The range dialog and its print and find variants, shown modally offscreen:
// the checks at OK with their messages, the pickers' rules, the number edits,
// keys and the wheel.

#include "app/fbase.h"
#include "controls/fixedcheckbox.h"
#include "planner/ffind.h"
#include "planner/fprint.h"
#include "planner/frange.h"

#include "support/dialoganswerer.h"
#include "support/widgetsenvironment.h"

#include <gtest/gtest.h>

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimeEdit>
#include <QTimer>
#include <QWheelEvent>

#include <functional>
#include <memory>
#include <vector>

namespace {

// Registers the widget environment with Google Test, which owns it and sets it up before the first
// test, then drives the dialogs through real modal runs. The fixture fills the global schedule,
// employees and schedules that the dialogs list, and its run method queues a callback that works
// the widgets from inside the modal loop. The dialog writes its answer into the fixture's
// rangeFrom, rangeUntil and out, which the tests read after run returns. A test that expects a
// message box creates a DialogAnswerer first, since the box opens in the middle of the click that
// causes it.
[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

// 2024-01-08 is a Monday.
TDateTime day(int d, int hour = 0, int minute = 0) {
    // A TDateTime counts days, so the time of day is a fraction: 17:30 gives 1050 / 1440 = 0.729.
    // Hour 0 is the midnight that starts the day, which also makes day(13, 0) the end of the 12th.
    return DateTime::encodeDate(2024, 1, d) + (hour * 60 + minute) / 1440.0;
}

std::string text(const QLineEdit* edit) {
    return edit->text().trimmed().toStdString();
}

// The schedule, employees and schedules are globals shared by the whole test program. SetUp
// therefore rebuilds them for each test and TearDown empties them again, so that one test's
// changes, such as planned times, do not reach the next.
class RangeDialogTest : public testing::Test {
protected:
    void SetUp() override {
        // Monday to Friday, 08:00-18:00 in one-hour units.
        currentSchedule = Schedule{};
        // Matches the id that "week" gets in the loop below, which is how the find dialog's test
        // comes to expect the second schedule checked.
        currentSchedule.SCHEDULE_ID = "1";
        currentSchedule.SCHEDULE_NAME = "week";
        currentSchedule.WEEK_STOP = 5;
        currentSchedule.DAY_START = 8;
        currentSchedule.DAY_STOP = 18;
        currentSchedule.DAY_UNITS = 24;
        // The January 2024 dates used by the tests lie far inside these bounds, so the working
        // week and the daily window are what limits the pickers.
        firstVisibleDate = DateTime::encodeDate(2000, 1, 3);
        lastVisibleDate = DateTime::encodeDate(2999, 12, 31);
        employees.clear();
        for (const char* name : {"anna", "bert", "carl"}) {
            Person person;
            // The size is read before the push, so the ids are "10", "11" and "12" in list order.
            // The tests compare these strings with out.
            person.PERSONAL_ID = std::to_string(employees.size() + 10);
            person.LASTNAME = name;
            employees.push_back(person);
        }
        schedules.clear();
        for (const char* name : {"early", "week", "late"}) {
            Schedule schedule;
            // Ids run from "0" here, so the id equals the row in the list: "week" is row 1 with id
            // "1".
            schedule.SCHEDULE_ID = std::to_string(schedules.size());
            schedule.SCHEDULE_NAME = name;
            schedules.push_back(schedule);
        }
    }
    void TearDown() override {
        employees.clear();
        schedules.clear();
        currentSchedule = Schedule{};
    }

    // Shows the dialog with the span from-until; act runs once it is shown
    // and closes it (a dialog left open is cancelled).
    int run(TFrange1& dialog, std::function<void()> act, TDateTime from = day(8, 8),
            TDateTime until = day(12, 18)) {
        // The pickers and the two fields start from the same span. After a cancel the fields still
        // hold it, which is how a test can tell that nothing was written back.
        dialog.setSpan(from, until);
        rangeFrom = from;
        rangeUntil = until;
        // view blocks until the dialog closes, so the callback has to be queued beforehand; a
        // timer of 0 ms fires once the modal loop runs. A failed ASSERT inside act returns from
        // act alone, and the visibility check that follows still closes the dialog, so the test
        // cannot hang there.
        QTimer::singleShot(0, [&dialog, act] {
            dialog.activateWindow();
            act();
            if (dialog.isVisible())
                dialog.setModalResult(mrIgnore);
        });
        return dialog.view(rangeFrom, rangeUntil, out, 1, 1);
    }

    void checkAll(TFrange1& dialog) { dialog.SelectBox->click(); }
    // Takes the focus off an edit, so that its exit handler runs.
    void leave(TFrange1& dialog, QWidget* edit) {
        // The order matters: exitFirst acts on the field that has the focus, so the edit must
        // receive it first.
        edit->setFocus();
        dialog.exitFirst();
    }

    // Passed to view along with out, and overwritten when the dialog closes with OK.
    TDateTime rangeFrom = 0;
    TDateTime rangeUntil = 0;
    // Receives the ids of the checked items in list order, employees or schedules depending on the
    // dialog.
    std::vector<std::string> out;
};

TEST_F(RangeDialogTest, NothingCheckedGivesMessage71AndTheDialogStaysOpen) {
    TFrange1 dialog;
    DialogAnswerer answerer({QMessageBox::Ok});
    bool stayedOpen = false;
    const int result = run(dialog, [&] {
        dialog.OkButton->click();
        // Has to be read between the two clicks, because the second one closes the dialog with the
        // items now checked.
        stayedOpen = dialog.isVisible();
        checkAll(dialog);
        dialog.OkButton->click();
    });
    // An ASSERT rather than an EXPECT, since seen[0] does not exist if no box appeared. A count of
    // exactly one also shows that the second click raised no message.
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, "There are no items checked.");
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(out, (std::vector<std::string>{"10", "11", "12"}));
    EXPECT_DOUBLE_EQ(rangeFrom, day(8, 8));
    EXPECT_DOUBLE_EQ(rangeUntil, day(12, 18));
}

TEST_F(RangeDialogTest, ABeginAfterTheEndGivesMessage72) {
    TFrange1 dialog;
    DialogAnswerer answerer({QMessageBox::Ok});
    const int result = run(dialog, [&] {
        // With items checked, the range is the one thing left to refuse.
        checkAll(dialog);
        // The times alone are in order, 09:00 before 10:00; the begin is later because its date is
        // the 10th and the end's is the 9th. The comparison must take date and time together.
        dialog.setSpan(day(10, 9), day(9, 10));
        dialog.OkButton->click();
    });
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(
        answerer.seen[0].text,
        "The specified range is invalid because\nthe begin date is larger than the end date.");
    EXPECT_EQ(result, mrIgnore) << "left open, then cancelled";
    EXPECT_DOUBLE_EQ(rangeFrom, day(8, 8)) << "unchanged without OK";
}

TEST_F(RangeDialogTest, TheBeginAndTheEndKeepOneUnitInsideTheirDaysWindow) {
    const double hour = 1.0 / 24;
    // With a daily window of 08:00-18:00 and a unit of one hour, the latest begin is 18:00 - 1:00
    // = 17:00 and the earliest end 08:00 + 1:00 = 09:00. Both limits are themselves accepted, so
    // the cases sit on either side of them.
    struct Case {
        TDateTime from, until;
        bool accepted;
    } cases[] = {
        {day(9, 17, 30), day(10, 12), false}, // a begin of 17:30 leaves no hour
        {day(9, 17), day(10, 12), true},      // 17:00 does
        {day(9, 9), day(10, 8, 30), false},   // an end of 08:30 is too early
        {day(9, 9), day(10, 9), true},        // 09:00 is not
        {day(9, 9), day(11, 0), true},        // an end at midnight closes the day before
    };
    for (const Case& c : cases)
        EXPECT_EQ(spanWithinDayWindow(c.from, c.until, day(8, 8), day(12, 18), hour), c.accepted)
            << DateTime::toDbDateTime(c.from) << " - " << DateTime::toDbDateTime(c.until);
    // A window up to midnight keeps any begin up to 23:00.
    EXPECT_TRUE(spanWithinDayWindow(day(9, 23), day(10, 12), day(8, 8), day(13, 0), hour));

    // Through the dialog: 17:30 is refused with message 73, 17:00 accepted.
    TFrange1 dialog;
    DialogAnswerer answerer({QMessageBox::Ok});
    bool refused = false;
    const int result = run(dialog, [&] {
        checkAll(dialog);
        dialog.setSpan(day(9, 17, 30), day(10, 12));
        dialog.OkButton->click();
        refused = dialog.isVisible();
        // Changes the time and leaves the date, so the second OK tests the 9th at 17:00, exactly
        // on the limit.
        dialog.TimePicker1->setTime(QTime(17, 0));
        dialog.OkButton->click();
    });
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, "The specified range is invalid because either\nbegin or end "
                                     "date falls outside the visible range.");
    EXPECT_TRUE(refused);
    EXPECT_EQ(result, mrOk);
    EXPECT_DOUBLE_EQ(rangeFrom, day(9, 17));
    EXPECT_DOUBLE_EQ(rangeUntil, day(10, 12));
}

TEST_F(RangeDialogTest, TheTimePickersStayInsideTheDailyWindow) {
    TFrange1 dialog;
    run(dialog, [&] {
        // Setting a time outside the window moves it to the nearer limit at once: 07:00 becomes
        // 08:00, and 19:00 below becomes 18:00.
        dialog.TimePicker1->setTime(QTime(7, 0));
        EXPECT_EQ(dialog.TimePicker1->time(), QTime(8, 0));
        dialog.TimePicker2->setTime(QTime(19, 0));
        EXPECT_EQ(dialog.TimePicker2->time(), QTime(18, 0));
        // A time inside the window is kept as it is, even though 12:30 is no multiple of the
        // one-hour unit.
        dialog.TimePicker2->setTime(QTime(12, 30));
        EXPECT_EQ(dialog.TimePicker2->time(), QTime(12, 30));
    });
    // A window up to midnight has no latest time.
    run(
        dialog,
        [&] {
            // The span ends on day(13, 0), a time of 00:00. Taken literally as the latest time it
            // would push 23:30 back, so midnight has to count as no upper limit, while the 08:00
            // lower limit still applies.
            dialog.TimePicker2->setTime(QTime(23, 30));
            EXPECT_EQ(dialog.TimePicker2->time(), QTime(23, 30));
            dialog.TimePicker1->setTime(QTime(7, 59));
            EXPECT_EQ(dialog.TimePicker1->time(), QTime(8, 0));
        },
        day(8, 8), day(13, 0));
}

// Typing a time replaces the selected section digit by digit: the first digit
// of "12" alone lies before the day's window and must not be pushed back to
// 8:00 while the user is still typing.
TEST_F(RangeDialogTest, TimesAndDatesCanBeTyped) {
    // The picker is a pointer to member, so the table can name it before a dialog exists;
    // dialog.*c.picker resolves it inside the run.
    struct Case {
        QTimeEdit* TFrange1::*picker;
        QDateTimeEdit::Section section;
        const char* typed;
        QTime expected;
    };
    // Each case starts from 08:00 and 18:00, because run sets the span anew on the shared dialog.
    // So "45" typed as the begin's minutes gives 08:45, while as the end's minutes it gives 18:45,
    // past the window, and falls back to 18:00.
    const std::vector<Case> cases{
        {&TFrange1::TimePicker1, QDateTimeEdit::HourSection, "12", QTime(12, 0)},
        {&TFrange1::TimePicker1, QDateTimeEdit::HourSection, "9", QTime(9, 0)},
        {&TFrange1::TimePicker1, QDateTimeEdit::HourSection, "10", QTime(10, 0)},
        {&TFrange1::TimePicker2, QDateTimeEdit::HourSection, "17", QTime(17, 0)},
        {&TFrange1::TimePicker2, QDateTimeEdit::MinuteSection, "45", QTime(18, 0)},
        {&TFrange1::TimePicker1, QDateTimeEdit::MinuteSection, "45", QTime(8, 45)},
    };
    TFrange1 dialog;
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.typed));
        run(dialog, [&] {
            QTimeEdit* picker = dialog.*c.picker;
            ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog)); // for the focus to leave
            picker->setFocus();
            picker->setSelectedSection(c.section);
            QTest::keyClicks(picker, QString::fromLatin1(c.typed));
            // Moving the focus away ends the typing, and this is the moment when the picker
            // applies the window to the finished time.
            dialog.CountEdit->setFocus();
            EXPECT_EQ(picker->time().toString("H:mm").toStdString(),
                      c.expected.toString("H:mm").toStdString());
        });
    }
    // A day typed into the begin date (Wednesday the 10th, from Monday the 8th):
    // Tab goes from the weekday's name to the day's number.
    run(dialog, [&] {
        ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
        dialog.DatePicker1->setFocus();
        dialog.DatePicker1->setSelectedSection(QDateTimeEdit::DaySection);
        QTest::keyClick(dialog.DatePicker1, Qt::Key_Tab);
        QTest::keyClicks(dialog.DatePicker1, "10");
        dialog.CountEdit->setFocus();
        EXPECT_EQ(dialog.DatePicker1->date().toString(Qt::ISODate).toStdString(), "2024-01-10");
        // The date is kept without its time of day, hence day(10) and not day(10, 8).
        EXPECT_DOUBLE_EQ(dialog.pickedFrom, day(10));
    });
    // Enter right after the digits closes with the typed time.
    const int result = run(dialog, [&] {
        checkAll(dialog);
        dialog.TimePicker1->setFocus();
        dialog.TimePicker1->setSelectedSection(QDateTimeEdit::HourSection);
        QTest::keyClicks(dialog.TimePicker1, "12");
        // The focus is still in the picker here, so OK has to take over the typed hour without a
        // focus change to trigger it.
        QTest::keyClick(dialog.TimePicker1, Qt::Key_Return);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_DOUBLE_EQ(rangeFrom, day(8, 12));
}

TEST_F(RangeDialogTest, NumberEditsBelowOneOrEmptyBecomeOne) {
    // The parsing rule is tested on its own first, then through the edits, where it shows as
    // corrected text.
    for (const auto& [typed, kept] : std::vector<std::pair<std::string, std::string>>{
             {"0", "1"}, {"", "1"}, {"99", "99"}, {"7", "7"}})
        EXPECT_EQ(std::to_string(rangeNumber(typed)), kept) << typed;

    TFrange1 dialog;
    run(dialog, [&] {
        dialog.CountEdit->setText("0");
        leave(dialog, dialog.CountEdit); // leaving the field parses it
        EXPECT_EQ(text(dialog.CountEdit), "1");
        dialog.TotalEdit->setText("");
        leave(dialog, dialog.TotalEdit);
        EXPECT_EQ(text(dialog.TotalEdit), "1");
        dialog.CountEdit->setText("99");
        leave(dialog, dialog.CountEdit);
        EXPECT_EQ(text(dialog.CountEdit), "99");
    });
    // The value can still be read after the dialog has closed, and run's cancel does not discard
    // it.
    EXPECT_EQ(dialog.countValue(), 99);
}

TEST_F(RangeDialogTest, ArrowKeysMoveTheDatesOverWorkingDaysOnly) {
    TFrange1 dialog;
    run(
        dialog,
        [&] {
            dialog.DatePicker1->setFocus();
            // The 12th is a Friday and WEEK_STOP is 5, so one step right skips the 13th and 14th
            // and lands on Monday the 15th.
            QTest::keyClick(dialog.DatePicker1, Qt::Key_Right); // Friday -> Monday
            EXPECT_EQ(DateTime::fromQDate(dialog.DatePicker1->date()), day(15));
            QTest::keyClick(dialog.DatePicker1, Qt::Key_Left); // back to Friday
            EXPECT_EQ(DateTime::fromQDate(dialog.DatePicker1->date()), day(12));
            QTest::keyClick(dialog.DatePicker1, Qt::Key_Down); // a week on
            EXPECT_EQ(DateTime::fromQDate(dialog.DatePicker1->date()), day(19));
            // pickedFrom has to follow the keys as well as the widget does. The 19th is also the
            // date of the end, so the begin may move up to the same day.
            EXPECT_DOUBLE_EQ(dialog.pickedFrom, day(19));
            // A Saturday picked forwards becomes the next Monday.
            dialog.DatePicker2->setDate(QDate(2024, 1, 20));
            EXPECT_EQ(dialog.DatePicker2->date(), QDate(2024, 1, 22));
            // Enter in a date picker opens its calendar and does not close.
            QTest::keyClick(dialog.DatePicker2, Qt::Key_Return);
            EXPECT_TRUE(dialog.isVisible());
        },
        day(12, 8), day(19, 18));
}

TEST_F(RangeDialogTest, KeysToggleItemsAndCloseTheDialog) {
    TFrange1 dialog;
    // Space in a picker toggles the current item; "o" is OK.
    int result = run(dialog, [&] {
        // The current row decides which item Space toggles even though the focus is in a time
        // picker. Row 1 has id "11", the value expected in out.
        dialog.CheckListBox1->setCurrentRow(1);
        dialog.TimePicker1->setFocus();
        QTest::keyClick(dialog.TimePicker1, Qt::Key_Space);
        EXPECT_EQ(dialog.CheckListBox1->item(1)->checkState(), Qt::Checked);
        QTest::keyClick(dialog.TimePicker1, Qt::Key_O);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(out, std::vector<std::string>{"11"});

    // "c" is Cancel; Escape closes with mrIgnore too.
    result = run(dialog, [&] { QTest::keyClick(dialog.CheckListBox1, Qt::Key_C); });
    EXPECT_EQ(result, mrIgnore);
    result = run(dialog, [&] { QTest::keyClick(dialog.CheckListBox1, Qt::Key_Escape); });
    EXPECT_EQ(result, mrIgnore);

    // Enter in a time picker closes with OK.
    result = run(dialog, [&] {
        // OK is refused while nothing is checked, so Enter could not close the dialog without
        // this.
        checkAll(dialog);
        dialog.TimePicker2->setFocus();
        QTest::keyClick(dialog.TimePicker2, Qt::Key_Return);
    });
    EXPECT_EQ(result, mrOk);
}

TEST_F(RangeDialogTest, TheWheelMovesTheCurrentItem) {
    TFrange1 dialog;
    // An angle delta of 120 is one notch of a common wheel, negative towards the user. sendEvent
    // delivers the event before it returns, so it can live on the stack.
    auto wheel = [&](QWidget* target, int delta) {
        QWheelEvent event(QPointF(5, 5), target->mapToGlobal(QPointF(5, 5)), QPoint(),
                          QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &event);
    };
    run(dialog, [&] {
        dialog.CheckListBox1->setCurrentRow(0);
        // A scroll area receives wheel events on its viewport, not on the widget itself. This
        // notch moves row 0 to 1 and the next, over a time picker, moves the same list on to 2.
        wheel(dialog.CheckListBox1->viewport(), -120);
        wheel(dialog.TimePicker1, -120);
        EXPECT_EQ(dialog.CheckListBox1->currentRow(), 2);
        wheel(dialog.CheckListBox1->viewport(), -120);
        EXPECT_EQ(dialog.CheckListBox1->currentRow(), 2) << "not below the last";
        wheel(&dialog, 120);
        EXPECT_EQ(dialog.CheckListBox1->currentRow(), 1);
    });
}

TEST_F(RangeDialogTest, TheListShowsEachEmployeesPlannedTime) {
    // Times are shown in steps of ten minutes, and a tie goes to the even number of tens: 12.5
    // becomes 12, shown as 02:00, and 13.5 becomes 14, shown as 02:20. Rounding halves up would
    // give 02:10 for the first.
    employees[0].plannedTotal = 125.0 / 1440; // 12.5 tens of minutes: to the even 120
    employees[0].plannedEntries = 2;
    employees[1].plannedTotal = 135.0 / 1440; // 13.5: to 140
    employees[1].plannedEntries = 1;
    TFrange1 dialog;
    run(dialog, [&] {
        EXPECT_EQ(dialog.CheckListBox1->item(0)->text().toStdString(), "anna (02:00/2)");
        EXPECT_EQ(dialog.CheckListBox1->item(1)->text().toStdString(), "bert (02:20/1)");
        EXPECT_EQ(dialog.CheckListBox1->item(2)->text().toStdString(), "carl (00:00/0)");
    });
    // 6000 minutes are 100 hours, so the total must not wrap at the end of a day.
    EXPECT_EQ(plannedMinutes(6000.0 / 1440), 6000);
}

TEST_F(RangeDialogTest, ThePrintDialogAsksForEmployeesAndCopies) {
    TFprint1 dialog;
    EXPECT_EQ(dialog.windowTitle(), "Print entries");
    EXPECT_FALSE(dialog.DatePicker1->isEnabled());
    EXPECT_FALSE(dialog.TimePicker2->isEnabled());
    // isHidden tells whether the widget was hidden explicitly. isVisible would be false for every
    // child here, because the dialog has not been shown yet.
    EXPECT_TRUE(dialog.CountEdit->isHidden());
    EXPECT_TRUE(dialog.Label1->isHidden());
    EXPECT_EQ(dialog.Label3->text(), "Cop&ies");
    // The buddy is what makes the label's mnemonic, the letter after the ampersand, move the focus
    // to the copies edit.
    EXPECT_EQ(dialog.Label3->buddy(), dialog.TotalEdit);
    EXPECT_EQ(dialog.PrintBox->text(), "Print &days");
    EXPECT_EQ(dialog.PrintBox->nextInFocusChain(), dialog.OkButton);

    DialogAnswerer answerer({QMessageBox::Ok});
    bool stayedOpen = false;
    const int result = run(dialog, [&] {
        EXPECT_EQ(dialog.focusWidget(), dialog.CheckListBox1) << "the copies' edit is not shown";
        dialog.OkButton->click(); // every employee unchecked
        stayedOpen = dialog.isVisible();
        dialog.TotalEdit->setText("0");
        leave(dialog, dialog.TotalEdit);
        EXPECT_EQ(text(dialog.TotalEdit), "1");
        // The third employee has id "12", the single entry expected in out.
        dialog.CheckListBox1->item(2)->setCheckState(Qt::Checked);
        dialog.OkButton->click();
    });
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, "There are no items checked.");
    EXPECT_TRUE(stayedOpen);
    EXPECT_EQ(result, mrOk) << "the visible range always passes";
    EXPECT_EQ(out, std::vector<std::string>{"12"});
    EXPECT_EQ(dialog.totalValue(), 1);
}

TEST_F(RangeDialogTest, TheFindDialogListsSchedulesWithTheCurrentOneChecked) {
    TFfind1 dialog;
    EXPECT_EQ(dialog.windowTitle(), "Find empty");
    EXPECT_EQ(dialog.Label1->text(), "&Find no more than");
    EXPECT_EQ(dialog.Label2->text(), "entries with at least");
    EXPECT_EQ(dialog.Label3->text(), "units");
    const int result = run(dialog, [&] {
        // item() returns null past the end of the list, so the count is asserted before the rows
        // are used.
        ASSERT_EQ(dialog.CheckListBox1->count(), 3);
        EXPECT_EQ(dialog.CheckListBox1->item(0)->text(), "early");
        EXPECT_EQ(dialog.CheckListBox1->item(0)->checkState(), Qt::Unchecked);
        EXPECT_EQ(dialog.CheckListBox1->item(1)->checkState(), Qt::Checked);
        EXPECT_EQ(dialog.CheckListBox1->item(2)->checkState(), Qt::Unchecked);
        EXPECT_EQ(dialog.focusWidget(), dialog.CountEdit);
        // The edit is not left before OK is clicked, and click() does not move the focus, so the
        // text must count as it stands.
        dialog.CountEdit->setText("3");
        dialog.OkButton->click();
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_EQ(out, std::vector<std::string>{"1"});
    EXPECT_EQ(dialog.countValue(), 3);
}

// The number row reads "label [field] label [field] label": each label is
// shown whole and keeps its distance from the fields beside it, whatever
// the font, in the range dialog and in its find variant with longer texts.
TEST_F(RangeDialogTest, TheLabelsOfTheNumberRowAreNeitherCutNorSqueezedAgainstTheFields) {
    TFrange1 range;
    TFfind1 find;
    // The cast gives both pointers one type, which the braced list needs in order to deduce its
    // element type.
    for (TFrange1* dialog : {&range, static_cast<TFrange1*>(&find)}) {
        SCOPED_TRACE(dialog->windowTitle().toStdString());
        dialog->show();
        // Lets the pending show and layout events run, so that the geometry read below is the
        // final one.
        QApplication::processEvents();
        const std::vector<QWidget*> row{dialog->Label1, dialog->CountEdit, dialog->Label2,
                                        dialog->TotalEdit, dialog->Label3};
        for (const QLabel* label : {dialog->Label1, dialog->Label2, dialog->Label3})
            EXPECT_GE(label->width(), label->sizeHint().width()) << label->text().toStdString();
        // QRect's right() is the last pixel inside the rectangle, so a difference of 4 leaves 3
        // free pixels: a field ending at 59 and a label starting at 63 have 60 to 62 between them.
        for (std::size_t i = 1; i < row.size(); ++i)
            EXPECT_GE(row[i]->geometry().left() - row[i - 1]->geometry().right(), 4)
                << row[i - 1]->objectName().toStdString();
        EXPECT_LE(dialog->Label3->geometry().right(), dialog->width());
        EXPECT_GE(dialog->width(), 416);
        dialog->hide();
    }
}

} // namespace
