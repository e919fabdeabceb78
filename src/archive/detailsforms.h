#pragma once
// What the details dialog shows for each kind of item, apart from its window:
// which attribute boxes show, their captions and states, which of them the
// user may change, and what a click on one does to another. The dialog
// (fdetails.h) only applies these forms to its check boxes.

#include <array>
#include <string>

// The workflow dates of a document as the History page shows them (texts in
// database form, "" for none), and whether its details may be cancelled.
struct DocumentDates {
    bool cancellable = true;
    std::string linkDate; // end of the last entry of the document's appointment
    std::string chargeDate;
    std::string orderedDate;
    std::string plannedDate;
    std::string reviewedDate;
};

struct AttributeBoxForm {
    bool visible = false;
    int captionId = 0; // message of the string table
    bool checked = false;
    bool enabled = false;
};

struct DetailsForm {
    std::array<AttributeBoxForm, 3> boxes;
    bool history = false; // the History page shows
    bool cancelEnabled = true;
};

namespace DetailsForms {

// Box1 employee, always editable; Box2 hidden, editable for the creator and
// the administrator.
DetailsForm person(bool employee, bool hidden, bool isCreator, bool administrator);
// Box1 paid; Box2 cancelled, editable only while not cancelled (an
// appointment is never un-cancelled); Box3 cancelled in time, shown checked
// only for a cancelled appointment and editable only then.
DetailsForm appointment(bool paid, bool cancelled, bool inTime);
// Box1 signed, editable while not signed or for the administrator; Box2 to
// be scheduled, editable while not scheduled and not planned; the History
// page; Cancel only when the dates allow it.
DetailsForm document(bool isSigned, bool schedule, const DocumentDates& dates, bool administrator);
// Box1 hidden, editable for the creator and the administrator.
DetailsForm schedule(bool hidden, bool isCreator, bool administrator);

// The appointment's in-time box follows a click on the cancelled box: it
// takes the cancelled state and is editable exactly when that is checked.
AttributeBoxForm inTimeAfterCancelledClick(const AttributeBoxForm& inTime, bool cancelled);

// Whether checking the signed box also checks the schedule box: with the
// setting "signed documents are scheduled" on, the schedule box editable,
// and a document name (the dialog's caption) that begins with a letter or
// a digit.
bool signingSchedules(bool signedChecked, bool scheduleEnabled, bool signedScheduled,
                      const std::string& caption);

// The charge date the History page shows: the charge date, or without one
// the end of the appointment's last entry.
std::string shownChargeDate(const DocumentDates& dates);

} // namespace DetailsForms
