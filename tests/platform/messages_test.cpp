/*
 * Checks the numbered texts that loadStr returns and the message boxes that display them. The
 * texts are compared word for word, since callers glue them to names and numbers and depend on
 * their spaces and line breaks. A modal box blocks the code that opens it, so the box tests go
 * through answerNextBox, whose timer keeps firing in the box's own event loop, notes what is shown
 * and clicks a button. UserException links both halves: built from an id, it carries the text of
 * that id.
 */
#include "platform/messages.h"

#include "platform/exceptions.h"
#include "support/widgetsenvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPushButton>
#include <QTimer>

#include <functional>
#include <memory>

namespace {

// Kept alive only to run its initializer before the tests start; GoogleTest owns the environment.
// The name is local to this file, so another test file may register its own in the same way.
[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

// The initial values remain if no box was caught, so a comparison with a real icon or button then
// fails.
struct Shown {
    QString caption, text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
};

// Answers the next message box that opens with button and tells what it showed.
Shown answerNextBox(QMessageBox::StandardButton button, const std::function<void()>& show) {
    Shown shown;
    QTimer timer;
    QObject::connect(&timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // The timer may fire before the box is on screen, or while another widget is active. It
        // then just tries again at the next tick.
        if (!box || !box->isVisible())
            return;
        // Stopped before the click, so that one call answers one box only.
        timer.stop();
        // Read before the click, which closes the box. A box without a default button gives a null
        // pointer, reported as NoButton.
        shown = {box->windowTitle(), box->text(), box->icon(),
                 box->defaultButton() ? box->standardButton(box->defaultButton())
                                      : QMessageBox::NoButton};
        // Ends the box's event loop with this answer, which lets show() return.
        box->button(button)->click();
    });
    // Started before show(), which blocks; five milliseconds between attempts keep the tests
    // quick.
    timer.start(5);
    show();
    return shown;
}

} // namespace

TEST(StringTable, EveryIdFromOneTo86HasAText) {
    // Takes the bounds from the constants, while the checks below use 0 and 87, so moving a bound
    // is noticed.
    for (int id = firstMessageId; id <= lastMessageId; ++id)
        EXPECT_FALSE(loadStr(id).empty()) << id;
    // Ids outside the range, negative ones included, give an empty text instead of an error.
    EXPECT_EQ(loadStr(0), "");
    EXPECT_EQ(loadStr(87), "");
    EXPECT_EQ(loadStr(-1), "");
}

TEST(StringTable, KeepsTheProgramsOwnTexts) {
    // A second copy of the wording, so an accidental edit in the table shows up. Trailing spaces
    // and "\n" count: "Error opening " is followed directly by a path. "&" marks the access key of
    // a control. An id that is not listed has its wording unchecked here.
    struct Case {
        int id;
        const char* text;
    } cases[] = {
        {2, "There are changes, save or cancel before closing."},
        {15, "The time values of one or more entries are not within display range. To\nshow these "
             "entries, it is necessary to adjust the settings of this schedule."},
        {19, "Person does not exist (anymore)."},
        {25, "Cannot delete person because there exists a schedule with entries\nwhere this "
             "person is the employee. (Use CTRL key to override this)."},
        {35, "This item can only be deleted by the user: "},
        {37, "schedule"},
        {38, "Y"},
        {43, "Error opening "},
        {49, "Warning: file version is unknown\n"},
        {61, "This document should be &scheduled"},
        {74, "Warning: cannot append to/create logfile."},
        {79, "Contact the program administrator if the\nproblem persists. Terminate? "
             "(recommended)."},
        {81, "Continue?"},
        {82, "Confirm..."},
        {84, "Cannot continue because your selection is being\nupdated by someone else. Please "
             "try again later."},
        {86, "Do you really wish to discard all changes?"},
        {3, "Select entries first."},
        {4, "Cannot insert on top of an existing entry."},
        {7, "Cannot delete entry which is empty."},
        {8, "Set a range first (Use ALT to drag on top of an entry)"},
        {11, "No entries have been selected."},
        {12, "Unable to update the options of this schedule."},
        {13, "Could not insert default records. Please restart the program to\nretry. A diagnostic "
             "error message will follow after you click OK."},
        {14, "This is the first time you run this program. A schedule with\n10 employees has been "
             "created to help you getting started.\nDo you wish to open a help page with "
             "additional information?"},
        {16, "double-click to schedule"},
        {20, "Appointment does not exist (anymore)."},
        {22, "Document does not exist (anymore)."},
        {26, "<Enter a description here>"},
        {27,
         "Warning: changing these settings affects the entries that have\nalready been inserted "
         "which may lead to inconsistencies. It is\nsuggested that you only change these settings "
         "once, during setup.\nAlso make sure that no other clients are active while doing so."},
        {28, "Please enter a valid postal code or name."},
        {29, "Do you really wish to delete the selected person?\nDeleting a person means that all "
             "the data about the\nperson, like appointments and documents, is destroyed."},
        {30, "Do you really wish to delete the selected appointment?\nDeleting an appointment "
             "means that the appointment\nitself and its entries are removed."},
        {32, "The selected document is signed. If it is edited, you will\nagain be asked if it is "
             "signed. Do you wish to proceed?"},
        {33, "Do you really wish to delete the selected document?"},
        {34, "Do you really wish to delete the selected schedule?\nWhen deleting a schedule, its "
             "entries are kept."},
        {36, "This item can only be modified by the user: "},
        {40, "Total:"},
        {41, "Invalid file "},
        {42, "Not available "},
        {44, "Error reading "},
        {45, "Error writing "},
        {46, "Error creating "},
        {47, "Error deleting "},
        {48, "Error renaming "},
        {50, "Warning: file was modified from outside this program\n"},
        {51, "There is a newer version of this document. The file\nyou are opening is not up to "
             "date. Proceed anyway?"},
        {52, "Waiting for document to be closed..."},
        {53, "Running document macro..."},
        {54, "Terminating word process..."},
        {55, "This person is &employee"},
        {56, "This person is &hidden"},
        {57, "This appointment has been &paid"},
        {58, "This appointment was c&ancelled"},
        {59, "Appointment was cancelled in &time"},
        {60, "This document has been si&gned"},
        {62, "This schedule is &hidden"},
        {63, "Do you really wish to mark this document as 'rejected'?"},
        {64, "Do you really wish to mark this document as 'ordered'?"},
        {65, "Do you really wish to mark this document as 'handled'?"},
        {66, "Do you really wish to move this document to 'schedule'?"},
        {67, "This item is not handled. Remove anyway?"},
        {68, "Do you really wish to remove this item from the list?"},
        {69, "The following number of items will be removed: "},
        {70, "This document is already linked. Proceed anyway?"},
        {71, "There are no items checked."},
        {72, "The specified range is invalid because\nthe begin date is larger than the end date."},
        {73, "The specified range is invalid because either\nbegin or end date falls outside the "
             "visible range."},
        {83, "New data is available. Check your selection and retry."},
        {85, "Cannot continue because this record is already present."},
    };
    // The id is added to the failure message, as the text alone would not tell which entry is
    // meant.
    for (const Case& c : cases)
        EXPECT_EQ(loadStr(c.id), c.text) << c.id;
}

TEST(StringTable, CountedQuestionsReadAsOneSentence) {
    // The question is put together from text 6, the number and text 81. It reads properly only
    // because text 6 ends with a space and the caller supplies the comma and space after the
    // number.
    EXPECT_EQ(loadStr(6) + "3, " + loadStr(81),
              "The following number of entries will be deleted: 3, Continue?");
    EXPECT_EQ(loadStr(69) + "2, " + loadStr(81),
              "The following number of items will be removed: 2, Continue?");
}

TEST(StringTable, UserExceptionsCarryTheTextOfTheirId) {
    UserException byId(83);
    EXPECT_EQ(byId.messageId(), 83);
    EXPECT_STREQ(byId.what(), "New data is available. Check your selection and retry.");
    // Built from a finished text, here a table text with a user name appended, the exception has
    // no id and reports 0, which is outside the valid range.
    UserException ready(loadStr(36) + "omni");
    EXPECT_EQ(ready.messageId(), 0);
    EXPECT_EQ(ready.message(), "This item can only be modified by the user: omni");
}

TEST(MessageBoxes, CarryTheConfirmCaptionAndTheirIcon) {
    // No caption is passed, so the box must use the common one, which is also text 82 of the
    // table.
    Shown info = answerNextBox(QMessageBox::Ok, [] { informationBox(loadStr(10)); });
    EXPECT_EQ(info.caption, "Confirm...");
    EXPECT_EQ(info.text, "Some entries could not be split.");
    EXPECT_EQ(info.icon, QMessageBox::Information);

    Shown warning = answerNextBox(QMessageBox::Ok, [] { warningBox(loadStr(43) + "/tmp/x.doc"); });
    EXPECT_EQ(warning.caption, "Confirm...");
    EXPECT_EQ(warning.text, "Error opening /tmp/x.doc");
    EXPECT_EQ(warning.icon, QMessageBox::Warning);

    Shown own = answerNextBox(QMessageBox::Ok, [] {
        // The general function takes the caption as an option; the error box of the program relies
        // on this to show its name instead of "Confirm...".
        messageBox("text", QMessageBox::Critical, QMessageBox::Ok,
                   BoxOptions::withCaption("Velkora"));
    });
    EXPECT_EQ(own.caption, "Velkora");
}

TEST(MessageBoxes, YesNoTellsTheAnswerAndOffersYesFirst) {
    // Starts as false, so the true expected below can only come from the box.
    bool answer = false;
    Shown yes = answerNextBox(QMessageBox::Yes, [&] { answer = yesNoBox(loadStr(86)); });
    EXPECT_TRUE(answer);
    // Yes is the default, so pressing Enter confirms; callers must phrase their questions
    // accordingly.
    EXPECT_EQ(yes.defaultButton, QMessageBox::Yes);
    EXPECT_EQ(yes.icon, QMessageBox::Question);

    // The variable still holds true from the first box, so the false below proves that No was
    // passed on. The icon is given explicitly here in place of the question mark.
    answerNextBox(QMessageBox::No,
                  [&] { answer = yesNoBox(loadStr(67), QMessageBox::Warning, true); });
    EXPECT_FALSE(answer);
}
