/*
 * Holds the program's fixed texts and shows texts in modal Qt message boxes. Texts are looked up
 * by id with loadStr, and the boxes take ready strings, so a caller can add a number or a name to
 * a text before showing it. The information, warning and yes/no functions choose icon, buttons and
 * options and then go through messageBox, which settles caption, owner and window flags in one
 * place. The boxes need a running QApplication and must be used from its GUI thread.
 */
#include "platform/messages.h"

#include <QApplication>
#include <QWidget>
#include <array>

namespace {

// The program's string table; index = message id.
constexpr std::array<const char*, 87> table = {
    /* 0 */ "",
    /* 1 */ "An unexpected error occurred.",
    /* 2 */ "There are changes, save or cancel before closing.",
    /* 3 */ "Select entries first.",
    /* 4 */ "Cannot insert on top of an existing entry.",
    /* 5 */ "Cannot insert appointment which is cancelled.",
    /* 6 */ "The following number of entries will be deleted: ",
    /* 7 */ "Cannot delete entry which is empty.",
    /* 8 */ "Set a range first (Use ALT to drag on top of an entry)",
    /* 9 */ "The following number of entries will be split: ",
    /* 10 */ "Some entries could not be split.",
    /* 11 */ "No entries have been selected.",
    /* 12 */ "Unable to update the options of this schedule.",
    /* 13 */
    "Could not insert default records. Please restart the program to\nretry. A diagnostic "
    "error message will follow after you click OK.",
    /* 14 */
    "This is the first time you run this program. A schedule with\n10 employees has been "
    "created to help you getting started.\nDo you wish to open a help page with additional "
    "information?",
    /* 15 */
    "The time values of one or more entries are not within display range. To\nshow these "
    "entries, it is necessary to adjust the settings of this schedule.",
    /* 16 */ "double-click to schedule",
    /* 17 */ "Select a person first.",
    /* 18 */ "Select an appointment first.",
    /* 19 */ "Person does not exist (anymore).",
    /* 20 */ "Appointment does not exist (anymore).",
    /* 21 */ "Schedule does not exist (anymore).",
    /* 22 */ "Document does not exist (anymore).",
    /* 23 */ "Select a document first.",
    /* 24 */ "Select a schedule first.",
    /* 25 */
    "Cannot delete person because there exists a schedule with entries\nwhere this person is "
    "the employee. (Use CTRL key to override this).",
    /* 26 */ "<Enter a description here>",
    /* 27 */
    "Warning: changing these settings affects the entries that have\nalready been inserted "
    "which may lead to inconsistencies. It is\nsuggested that you only change these settings "
    "once, during setup.\nAlso make sure that no other clients are active while doing so.",
    /* 28 */ "Please enter a valid postal code or name.",
    /* 29 */
    "Do you really wish to delete the selected person?\nDeleting a person means that all the "
    "data about the\nperson, like appointments and documents, is destroyed.",
    /* 30 */
    "Do you really wish to delete the selected appointment?\nDeleting an appointment means "
    "that the appointment\nitself and its entries are removed.",
    /* 31 */ "Do you really wish to duplicate the selected item?",
    /* 32 */
    "The selected document is signed. If it is edited, you will\nagain be asked if it is "
    "signed. Do you wish to proceed?",
    /* 33 */ "Do you really wish to delete the selected document?",
    /* 34 */
    "Do you really wish to delete the selected schedule?\nWhen deleting a schedule, its "
    "entries are kept.",
    /* 35 */ "This item can only be deleted by the user: ",
    /* 36 */ "This item can only be modified by the user: ",
    /* 37 */ "schedule",
    /* 38 */ "Y",
    /* 39 */ "N",
    /* 40 */ "Total:",
    /* 41 */ "Invalid file ",
    /* 42 */ "Not available ",
    /* 43 */ "Error opening ",
    /* 44 */ "Error reading ",
    /* 45 */ "Error writing ",
    /* 46 */ "Error creating ",
    /* 47 */ "Error deleting ",
    /* 48 */ "Error renaming ",
    /* 49 */ "Warning: file version is unknown\n",
    /* 50 */ "Warning: file was modified from outside this program\n",
    /* 51 */
    "There is a newer version of this document. The file\nyou are opening is not up to date. "
    "Proceed anyway?",
    /* 52 */ "Waiting for document to be closed...",
    /* 53 */ "Running document macro...",
    /* 54 */ "Terminating word process...",
    /* 55 */ "This person is &employee",
    /* 56 */ "This person is &hidden",
    /* 57 */ "This appointment has been &paid",
    /* 58 */ "This appointment was c&ancelled",
    /* 59 */ "Appointment was cancelled in &time",
    /* 60 */ "This document has been si&gned",
    /* 61 */ "This document should be &scheduled",
    /* 62 */ "This schedule is &hidden",
    /* 63 */ "Do you really wish to mark this document as 'rejected'?",
    /* 64 */ "Do you really wish to mark this document as 'ordered'?",
    /* 65 */ "Do you really wish to mark this document as 'handled'?",
    /* 66 */ "Do you really wish to move this document to 'schedule'?",
    /* 67 */ "This item is not handled. Remove anyway?",
    /* 68 */ "Do you really wish to remove this item from the list?",
    /* 69 */ "The following number of items will be removed: ",
    /* 70 */ "This document is already linked. Proceed anyway?",
    /* 71 */ "There are no items checked.",
    /* 72 */ "The specified range is invalid because\nthe begin date is larger than the end date.",
    /* 73 */
    "The specified range is invalid because either\nbegin or end date falls outside the "
    "visible range.",
    /* 74 */ "Warning: cannot append to/create logfile.",
    /* 75 */ "Warning: cannot write the error file.",
    /* 76 */ "Warning: the error report could not be sent.",
    /* 77 */ "Please wait...",
    /* 78 */ "The program is terminating.",
    /* 79 */
    "Contact the program administrator if the\nproblem persists. Terminate? (recommended).",
    /* 80 */ "will be executed.",
    /* 81 */ "Continue?",
    /* 82 */ "Confirm...",
    /* 83 */ "New data is available. Check your selection and retry.",
    /* 84 */
    "Cannot continue because your selection is being\nupdated by someone else. Please try "
    "again later.",
    /* 85 */ "Cannot continue because this record is already present.",
    /* 86 */ "Do you really wish to discard all changes?",
};

// Finds the window the new box belongs to. An open modal dialog comes first, so that a box raised
// from within it appears above that dialog and not behind it.
QWidget* boxOwner() {
    if (QWidget* modal = QApplication::activeModalWidget())
        return modal;
    // This is null when no window of the program is active; the box then opens as a top-level
    // window without an owner.
    return QApplication::activeWindow();
}

// Yes is the default button, so pressing Enter agrees to the question. The caption stays empty and
// is filled in by messageBox.
BoxOptions yesNoOptions(bool foreground) {
    BoxOptions o;
    o.defaultButton = QMessageBox::Yes;
    o.foreground = foreground;
    return o;
}

} // namespace

// Returns the text unchanged. Some texts end in a space so that the caller can append a value, for
// example message 6 followed by a count, and messages 55 to 62 contain "&", which marks the
// shortcut letter in a Qt label.
std::string loadStr(int id) {
    // The check keeps the index within the 87 entries, 0 to 86, and also covers negative ids. When
    // a message is added, the array size and lastMessageId must grow together: with a lower limit
    // the new text comes back as "", and with a higher one the access below would leave the array.
    if (id < firstMessageId || id > lastMessageId)
        return {};
    // An array entry without an initialiser would be a null pointer, from which no std::string may
    // be built, so the table must have a text for each index up to the limit.
    return table[static_cast<std::size_t>(id)];
}

// Blocks the caller until the box is closed, but exec runs an event loop of its own meanwhile.
// Timers and other events of the program can therefore be handled before this function returns,
// and callers must not rely on shared state staying unchanged across the call.
QMessageBox::StandardButton messageBox(const std::string& text, QMessageBox::Icon icon,
                                       QMessageBox::StandardButtons buttons,
                                       const BoxOptions& options) {
    // The box lives on the stack although it may have an owner; it is destroyed on return and so
    // removes itself from the owner's children.
    QMessageBox box(icon,
                    QString::fromStdString(options.caption.empty() ? loadStr(82) : options.caption),
                    QString::fromStdString(text), buttons, boxOwner());
    // NoButton leaves the choice of the default to Qt. A button named here has to be among
    // buttons, otherwise the setting has no effect.
    if (options.defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(options.defaultButton);
    // The flag is set before exec because changing window flags on a visible widget hides it.
    if (options.foreground) {
        // A report about the program's own state must not hide behind other windows.
        box.setWindowFlag(Qt::WindowStaysOnTopHint);
    }
    // exec returns the value of the standard button as an int. Closing a box that has a single
    // button counts as pressing that button, so an OK box gives Ok in that case too.
    return static_cast<QMessageBox::StandardButton>(box.exec());
}

// Relies on the default arguments for the OK button and the caption, and does not ask to stay on
// top.
void informationBox(const std::string& text) {
    messageBox(text, QMessageBox::Information);
}

// The buttons are spelled out because the options come after them in the parameter list.
void warningBox(const std::string& text) {
    messageBox(text, QMessageBox::Warning, QMessageBox::Ok, BoxOptions::inForeground());
}

// Escape or closing the window counts as No, because Qt takes the one button with the No role as
// the escape button. The result is therefore true just for an explicit Yes, which includes Enter
// on the default button.
bool yesNoBox(const std::string& text, QMessageBox::Icon icon, bool foreground) {
    return messageBox(text, icon, QMessageBox::Yes | QMessageBox::No, yesNoOptions(foreground)) ==
           QMessageBox::Yes;
}
