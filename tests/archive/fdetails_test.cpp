// The details dialog under the offscreen platform: for each of its four
// forms which boxes show and which the creator, another user and the
// administrator may change, the hooks of the appointment and document forms
// and that they act in no other form, mrIgnore when nothing changed, the
// History page, the disabled Cancel, and the keys.

#include "archive/fdetails.h"

#include "app/configfile.h"
#include "controls/fixedcheckbox.h"
#include "platform/messages.h"
#include "support/widgetsenvironment.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QTest>
#include <QTimer>

#include <array>
#include <functional>
#include <string>

namespace {

// Registered before the test runner starts, since the dialog needs the widget environment in place
// when a fixture constructs it. GoogleTest owns the object.
[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

enum class Form { Person, Appointment, Document, Schedule };
// Decides two things in open: the administrator flag, and the creator argument that the person and
// schedule forms take.
enum class User { Creator, Other, Administrator };

// Input and output in one: the flags go in as the boxes' starting state and come back changed when
// the dialog stores. They stand in box order, and a form uses just the leading ones it needs: one
// for a schedule, two for a person or a document, three for an appointment.
struct Answers {
    bool a = false, b = false, c = false;
};

class DetailsTest : public testing::Test {
protected:
    void SetUp() override {
        // The administrator flag and the signing setting are global and get overwritten by the
        // tests, so their values are kept here and put back in TearDown. Without that, one test's
        // user would decide which boxes the next test may edit.
        savedAdministrator = administrator;
        savedSigned = config.signedScheduled;
    }
    void TearDown() override {
        administrator = savedAdministrator;
        config.signedScheduled = savedSigned;
    }

    // Opens the form with the inputs; whileShown runs in the shown dialog,
    // which is closed with OK when it is still open afterwards.
    int open(Form form, User user, Answers& in, const std::function<void()>& whileShown,
             const DocumentDates& dates = {}) {
        // Set on each call, so a test that opens the dialog repeatedly never inherits the previous
        // user.
        administrator = user == User::Administrator;
        const bool creator = user == User::Creator;
        // The edit calls below block until the dialog closes, so the callback must be queued
        // first; the zero timer fires once the dialog's event loop runs. Capturing by reference is
        // sound because open does not return before then.
        QTimer::singleShot(0, [&] {
            whileShown();
            // The callback may have closed the dialog itself. If it has not, OK ends it, since the
            // edit call would otherwise never return.
            if (dialog.isVisible())
                dialog.OkButton->click();
        });
        switch (form) {
        case Form::Person:
            return dialog.editPerson(in.a, in.b, creator);
        case Form::Appointment:
            return dialog.editAppointment(in.a, in.b, in.c);
        case Form::Document:
            return dialog.editDocument(in.a, in.b, dates);
        case Form::Schedule:
            return dialog.editSchedule(in.a, creator);
        }
        // Reached only with a value outside the enum; the four cases above all return.
        return -1;
    }

    std::array<TFixedCheckBox*, 3> boxes() {
        return {dialog.AttributeBox1, dialog.AttributeBox2, dialog.AttributeBox3};
    }
    // Asks about the tab and not the page's widget, because the page is not the current one when
    // the dialog opens and would count as invisible anyway.
    bool historyShown() {
        return dialog.PageControl1->isTabVisible(dialog.PageControl1->indexOf(dialog.HISTORY));
    }

    // One dialog per test, but reused by each open within it. State left over from an earlier form
    // can therefore show up in a later one, which several tests below rely on to prove that it
    // does not.
    TFdetails1 dialog;
    bool savedAdministrator = false;
    bool savedSigned = false;
};

// "y" visible and editable, "r" visible and read-only, "-" hidden.
struct BoxCase {
    const char* name;
    Form form;
    User user;
    Answers in;
    DocumentDates dates;
    // One character per box, so index i describes AttributeBox i + 1.
    const char* boxes;
    // Message numbers of the captions, with 0 in the place of a hidden box; the check skips those,
    // so 0 is never looked up.
    std::array<int, 3> captions;
    bool history;
    bool cancel;
};

} // namespace

TEST_F(DetailsTest, EachFormShowsItsBoxesEditableAsTheUserMayChangeThem) {
    DocumentDates planned;
    // A planned date alone makes the schedule box read-only, even though the box itself is not
    // ticked.
    planned.plannedDate = "2010-08-01";
    DocumentDates opened;
    opened.cancellable = false;
    // The starting answers decide as much as the user does. A signed document (a is true) locks
    // box 1 for another user but not for the administrator; a document already to be scheduled (b
    // is true) locks box 2. A cancelled appointment locks box 2 and opens box 3, the reverse of an
    // appointment that is not cancelled. Persons and schedules depend on the user alone: the
    // creator and the administrator may change what another user can only read.
    const BoxCase cases[] = {
        {"person, creator", Form::Person, User::Creator, {}, {}, "yy-", {55, 56, 0}, false, true},
        {"person, other user", Form::Person, User::Other, {}, {}, "yr-", {55, 56, 0}, false, true},
        {"person, administrator",
         Form::Person,
         User::Administrator,
         {},
         {},
         "yy-",
         {55, 56, 0},
         false,
         true},
        {"appointment", Form::Appointment, User::Other, {}, {}, "yyr", {57, 58, 59}, false, true},
        {"cancelled appointment",
         Form::Appointment,
         User::Other,
         {false, true, false},
         {},
         "yry",
         {57, 58, 59},
         false,
         true},
        {"document", Form::Document, User::Other, {}, {}, "yy-", {60, 61, 0}, true, true},
        {"signed document",
         Form::Document,
         User::Other,
         {true, false},
         {},
         "ry-",
         {60, 61, 0},
         true,
         true},
        {"signed document, administrator",
         Form::Document,
         User::Administrator,
         {true, false},
         {},
         "yy-",
         {60, 61, 0},
         true,
         true},
        {"document to schedule",
         Form::Document,
         User::Other,
         {false, true},
         {},
         "yr-",
         {60, 61, 0},
         true,
         true},
        {"planned document",
         Form::Document,
         User::Other,
         {},
         planned,
         "yr-",
         {60, 61, 0},
         true,
         true},
        {"opened document",
         Form::Document,
         User::Other,
         {},
         opened,
         "yy-",
         {60, 61, 0},
         true,
         false},
        {"schedule, creator",
         Form::Schedule,
         User::Creator,
         {},
         {},
         "y--",
         {62, 0, 0},
         false,
         true},
        {"schedule, other user",
         Form::Schedule,
         User::Other,
         {},
         {},
         "r--",
         {62, 0, 0},
         false,
         true},
        {"schedule, administrator",
         Form::Schedule,
         User::Administrator,
         {},
         {},
         "y--",
         {62, 0, 0},
         false,
         true},
    };
    for (const BoxCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Copied because the dialog writes its result back, and the table is const.
        Answers in = c.in;
        open(
            c.form, c.user, in,
            [&] {
                // The dialog is shared by the cases, so each opening has to start on the
                // attributes page.
                EXPECT_EQ(dialog.PageControl1->currentWidget(), dialog.ATTRIBUTES);
                for (std::size_t i = 0; i < 3; ++i) {
                    TFixedCheckBox* box = boxes()[i];
                    const char want = c.boxes[i];
                    // isVisible is true only while the dialog is shown and its page is the current
                    // one, which is why the boxes are checked from inside the callback.
                    EXPECT_EQ(box->isVisible(), want != '-') << "box " << i + 1;
                    // A hidden box has no expected caption or enabled state, so nothing more is
                    // checked for it.
                    if (want == '-')
                        continue;
                    EXPECT_EQ(box->isEnabled(), want == 'y') << "box " << i + 1;
                    EXPECT_EQ(box->text().toStdString(), loadStr(c.captions[i]));
                }
                EXPECT_EQ(historyShown(), c.history);
                EXPECT_EQ(dialog.CancelButton->isEnabled(), c.cancel);
                // Box1 takes the focus when it may be changed.
                if (c.boxes[0] == 'y') {
                    EXPECT_EQ(dialog.focusWidget(), dialog.AttributeBox1);
                }
            },
            c.dates);
    }
}

TEST_F(DetailsTest, NoChangeGivesIgnoreWhateverClosesTheDialogAndAChangeIsCopiedBack) {
    struct CloseCase {
        const char* name;
        bool toggle;
        std::function<void(TFdetails1&)> close;
        int result;
    };
    // mrOk needs both a change and a way out that stores: OK, Enter or the letter o. OK without a
    // change gives mrIgnore, and so do Cancel, c, Escape and the close box after a change.
    const CloseCase cases[] = {
        {"OK without change", false, [](TFdetails1& d) { d.OkButton->click(); }, mrIgnore},
        {"Enter without change", false, [](TFdetails1& d) { QTest::keyClick(&d, Qt::Key_Return); },
         mrIgnore},
        {"OK after a change", true, [](TFdetails1& d) { d.OkButton->click(); }, mrOk},
        {"letter o after a change", true, [](TFdetails1& d) { QTest::keyClick(&d, Qt::Key_O); },
         mrOk},
        {"Enter after a change", true, [](TFdetails1& d) { QTest::keyClick(&d, Qt::Key_Return); },
         mrOk},
        {"Cancel after a change", true, [](TFdetails1& d) { d.CancelButton->click(); }, mrIgnore},
        {"letter c after a change", true, [](TFdetails1& d) { QTest::keyClick(&d, Qt::Key_C); },
         mrIgnore},
        {"Escape after a change", true, [](TFdetails1& d) { QTest::keyClick(&d, Qt::Key_Escape); },
         mrIgnore},
        {"close box after a change", true, [](TFdetails1& d) { d.close(); }, mrIgnore},
    };
    for (const CloseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The first answer starts false, so one click makes it true and a copied result shows. The
        // second starts true and is never touched, so it must survive each way of closing.
        Answers in{false, true};
        const int result = open(Form::Person, User::Creator, in, [&] {
            if (c.toggle)
                QTest::mouseClick(dialog.AttributeBox1, Qt::LeftButton);
            c.close(dialog);
            // Checked before open can press OK on its own; otherwise a way of closing that failed
            // would be hidden by that fallback.
            EXPECT_FALSE(dialog.isVisible());
        });
        EXPECT_EQ(result, c.result);
        // On mrIgnore the caller's value must stay as it was, even if the box was ticked when the
        // dialog closed.
        EXPECT_EQ(in.a, c.result == mrOk) << "employee copied back only with a change";
        EXPECT_TRUE(in.b);
    }
}

TEST_F(DetailsTest, TickingCancelledTicksAndEnablesInTimeAndUntickingClearsIt) {
    Answers in;
    const int result = open(Form::Appointment, User::Other, in, [&] {
        // Three clicks on box 2: the first ticks and enables box 3, the second clears and disables
        // it, and the third leaves both ticked so that OK has something to return.
        QTest::mouseClick(dialog.AttributeBox2, Qt::LeftButton);
        EXPECT_TRUE(dialog.AttributeBox3->isChecked());
        EXPECT_TRUE(dialog.AttributeBox3->isEnabled());
        QTest::mouseClick(dialog.AttributeBox2, Qt::LeftButton);
        EXPECT_FALSE(dialog.AttributeBox3->isChecked());
        EXPECT_FALSE(dialog.AttributeBox3->isEnabled());
        QTest::mouseClick(dialog.AttributeBox2, Qt::LeftButton);
    });
    EXPECT_EQ(result, mrOk);
    EXPECT_TRUE(in.b);
    EXPECT_TRUE(in.c);

    // The hook is gone with the form: the person's hidden box moves nothing.
    Answers person;
    // Same dialog, other form: box 2 is clicked again, but now box 3 must neither appear nor be
    // ticked.
    open(Form::Person, User::Creator, person, [&] {
        QTest::mouseClick(dialog.AttributeBox2, Qt::LeftButton);
        EXPECT_FALSE(dialog.AttributeBox3->isVisible());
        EXPECT_FALSE(dialog.AttributeBox3->isChecked());
    });
}

TEST_F(DetailsTest, SigningSchedulesOnlyWithTheSettingAndANameThatBeginsWithALetterOrDigit) {
    struct SignCase {
        const char* caption;
        bool setting;
        DocumentDates dates;
        bool scheduled;
    };
    DocumentDates planned;
    planned.plannedDate = "2010-08-01";
    // Three conditions must hold together: the setting is on, the name starts with a letter or
    // digit, and the schedule box may be changed. Each of the three failing cases breaks exactly
    // one of them.
    const SignCase cases[] = {
        {"letter0.doc", true, {}, true},       {"7 march.doc", true, {}, true},
        {"_letter0.doc", true, {}, false},     {"letter0.doc", false, {}, false},
        {"letter0.doc", true, planned, false}, // the schedule box is not editable
    };
    for (const SignCase& c : cases) {
        SCOPED_TRACE(c.caption);
        config.signedScheduled = c.setting;
        // The document's name reaches the rule through the window title, so it has to be set
        // before the dialog opens.
        dialog.setWindowTitle(QString::fromUtf8(c.caption));
        Answers in;
        open(
            Form::Document, User::Other, in,
            [&] { QTest::mouseClick(dialog.AttributeBox1, Qt::LeftButton); }, c.dates);
        // The signature itself is stored in each case; only the schedule answer depends on the
        // conditions.
        EXPECT_TRUE(in.a);
        EXPECT_EQ(in.b, c.scheduled);
    }
    // Not in the schedule's form.
    config.signedScheduled = true;
    // The title starts with a letter and the setting is on, so the form is the one thing left that
    // can stop the hook.
    dialog.setWindowTitle("schedule");
    Answers schedule;
    open(Form::Schedule, User::Creator, schedule,
         [&] { QTest::mouseClick(dialog.AttributeBox1, Qt::LeftButton); });
    // The box is asked directly because the schedule form returns a single answer and would not
    // reveal a ticked hidden box.
    EXPECT_FALSE(dialog.AttributeBox2->isChecked());
}

TEST_F(DetailsTest, TheHistoryPageShowsTheDatesAndTheLastEntryWithoutAChargeDate) {
    DocumentDates dates;
    dates.reviewedDate = "2010-08-02";
    dates.plannedDate = "2010-08-03";
    dates.orderedDate = "2010-08-04";
    // No charge date is set in the first opening, so the ChargeDate label falls back to this
    // value.
    dates.linkDate = "2010-08-05 10:00:00";
    Answers in;
    open(
        Form::Document, User::Other, in,
        [&] {
            // The labels can be read although the History page is not in front, since a label's
            // text does not depend on its visibility.
            EXPECT_EQ(dialog.Reviewed->text(), "2010-08-02");
            EXPECT_EQ(dialog.Planned->text(), "2010-08-03");
            EXPECT_EQ(dialog.Ordered->text(), "2010-08-04");
            EXPECT_EQ(dialog.ChargeDate->text(), "2010-08-05 10:00:00");
        },
        dates);
    // With both values present the charge date wins over the link date.
    dates.chargeDate = "2010-08-06";
    open(
        Form::Document, User::Other, in,
        [&] { EXPECT_EQ(dialog.ChargeDate->text(), "2010-08-06"); }, dates);
}

TEST_F(DetailsTest, WithoutAWorkingCancelEscapeAndTheCloseBoxDoNothingAndOkStores) {
    DocumentDates opened;
    opened.cancellable = false;
    Answers in;
    const int result = open(
        Form::Document, User::Other, in,
        [&] {
            // A change is made first, so that a wrong exit would show in the result and in the
            // lost answer.
            QTest::mouseClick(dialog.AttributeBox1, Qt::LeftButton);
            QTest::keyClick(&dialog, Qt::Key_Escape);
            QTest::keyClick(&dialog, Qt::Key_C);
            // Called directly because a disabled button ignores click(); the handler has to refuse
            // by itself.
            dialog.CancelButtonClick();
            dialog.close();
            EXPECT_TRUE(dialog.isVisible());
        },
        opened);
    // The callback leaves the dialog open, so open's own OK closed it, and the change arrives as
    // usual.
    EXPECT_EQ(result, mrOk);
    EXPECT_TRUE(in.a);
}

TEST_F(DetailsTest, ArrowKeysMoveTheFocusBetweenTheControls) {
    Answers in;
    open(Form::Appointment, User::Other, in, [&] {
        ASSERT_TRUE(dialog.focusWidget() == dialog.AttributeBox1);
        QTest::keyClick(&dialog, Qt::Key_Down);
        EXPECT_TRUE(dialog.focusWidget() == dialog.AttributeBox2);
        // Box 3 is disabled in an appointment that is not cancelled, so the focus has to skip it.
        // The test does not name where it lands, only that Left leads back to box 2.
        QTest::keyClick(&dialog, Qt::Key_Right);
        EXPECT_FALSE(dialog.focusWidget() == dialog.AttributeBox2);
        QTest::keyClick(&dialog, Qt::Key_Left);
        EXPECT_TRUE(dialog.focusWidget() == dialog.AttributeBox2);
        QTest::keyClick(&dialog, Qt::Key_Up);
        EXPECT_TRUE(dialog.focusWidget() == dialog.AttributeBox1);
        // Arrows never toggle a box.
        EXPECT_FALSE(dialog.AttributeBox1->isChecked());
    });
}

TEST_F(DetailsTest, ScreenshotsOfTheFourForms) {
    // The pictures are written only when a target directory is given; otherwise the test reports
    // itself as skipped instead of passing unseen.
    const QByteArray out = qgetenv("VELKORA_TEST_OUTPUT");
    if (out.isEmpty())
        GTEST_SKIP() << "VELKORA_TEST_OUTPUT is not set";
    dialog.CreatedBy->setText("omni");
    dialog.Created->setText("2010-08-01 10:30:00");
    DocumentDates dates;
    dates.reviewedDate = "2010-08-02";
    dates.plannedDate = "2010-08-03";
    dates.linkDate = "2010-08-05 10:00:00";
    const std::pair<Form, const char*> forms[] = {{Form::Person, "person"},
                                                  {Form::Appointment, "appointment"},
                                                  {Form::Document, "document"},
                                                  {Form::Schedule, "schedule"}};
    for (const auto& [form, name] : forms) {
        dialog.setWindowTitle(QString::fromUtf8(name));
        Answers in{true, false, false};
        // The name is captured as a copy of its own because a structured binding cannot be
        // captured by reference before C++20.
        open(
            form, User::Other, in,
            [&, name = name] {
                const QString path = QString(out) + "/details-" + name + ".png";
                EXPECT_TRUE(dialog.grab().save(path));
                // The document is the one form that shows the History tab, so it alone gets a
                // second picture.
                if (std::string(name) == "document") {
                    dialog.PageControl1->setCurrentWidget(dialog.HISTORY);
                    EXPECT_TRUE(dialog.grab().save(QString(out) + "/details-history.png"));
                }
            },
            dates);
    }
}
