/*
 * Builds the state of the details dialog's check boxes from an item's flags and the user's rights,
 * without touching a widget. Each kind of item has a function that fills a DetailsForm, and two
 * further functions answer how a click on one box affects another.
 */
#include "archive/detailsforms.h"

#include <QString>

namespace DetailsForms {

namespace {

// Makes a visible box; array entries that a form does not set keep the default and stay hidden.
AttributeBoxForm box(int captionId, bool checked, bool enabled) {
    return {true, captionId, checked, enabled};
}

} // namespace

DetailsForm person(bool employee, bool hidden, bool isCreator, bool administrator) {
    DetailsForm form;
    form.boxes[0] = box(55, employee, true);
    form.boxes[1] = box(56, hidden, isCreator || administrator);
    return form;
}

DetailsForm appointment(bool paid, bool cancelled, bool inTime) {
    DetailsForm form;
    form.boxes[0] = box(57, paid, true);
    form.boxes[1] = box(58, cancelled, !cancelled);
    // An in-time flag on an appointment that is not cancelled is shown unchecked.
    form.boxes[2] = box(59, cancelled && inTime, cancelled);
    return form;
}

DetailsForm document(bool isSigned, bool schedule, const DocumentDates& dates, bool administrator) {
    DetailsForm form;
    form.boxes[0] = box(60, isSigned, !isSigned || administrator);
    form.boxes[1] = box(61, schedule, !schedule && dates.plannedDate.empty());
    form.history = true;
    form.cancelEnabled = dates.cancellable;
    return form;
}

DetailsForm schedule(bool hidden, bool isCreator, bool administrator) {
    DetailsForm form;
    form.boxes[0] = box(62, hidden, isCreator || administrator);
    return form;
}

AttributeBoxForm inTimeAfterCancelledClick(const AttributeBoxForm& inTime, bool cancelled) {
    AttributeBoxForm next = inTime;
    next.checked = cancelled;
    next.enabled = cancelled;
    return next;
}

bool signingSchedules(bool signedChecked, bool scheduleEnabled, bool signedScheduled,
                      const std::string& caption) {
    if (!signedChecked || !scheduleEnabled || !signedScheduled)
        return false;
    const QString name = QString::fromStdString(caption);
    // The empty test must come first, as at(0) needs a character. Testing the QString rather than
    // the bytes lets a name starting with an accented letter count.
    return !name.isEmpty() && name.at(0).isLetterOrNumber();
}

std::string shownChargeDate(const DocumentDates& dates) {
    return dates.chargeDate.empty() ? dates.linkDate : dates.chargeDate;
}

} // namespace DetailsForms
