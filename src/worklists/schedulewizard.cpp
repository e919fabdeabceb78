/*
 * Holds the picks of the wizard's steps as plain values and derives from them which steps are open
 * and where the focus goes. A new pick in step 1 drops the appointment; a picked document is
 * compared with its list row again before the row's state is taken over, and a mismatch clears
 * everything.
 */
#include "worklists/schedulewizard.h"

void ScheduleWizard::reset() {
    personRow = docRow = 0;
    personId.clear();
    appId.clear();
    docId.clear();
    personText.clear();
    appointmentText.clear();
    docOpened = false;
    appointmentEnabled = true;
    appointmentChosen = false;
}

void ScheduleWizard::personPicked(const std::string& id, int row, const std::string& lastName) {
    personId = id;
    personRow = row;
    // docId and docRow keep their old values; with this flag off, checkDocument returns before it
    // reads docRow.
    docOpened = false;
    appointmentEnabled = true;
    personText = lastName;
    appointmentChosen = false;
    appId.clear();
    appointmentText.clear();
}

void ScheduleWizard::documentPicked(const std::string& id, int row, const std::string& personOfDoc,
                                    const std::string& docName) {
    docId = id;
    docRow = row;
    docOpened = true;
    personId = personOfDoc;
    // checkDocument compares this text with the row's docName, so it must stay the unaltered name.
    personText = docName;
    appointmentChosen = false;
    appId.clear();
    appointmentText.clear();
}

void ScheduleWizard::appointmentPicked(const std::string& id) {
    appId = id;
    appointmentText = appointmentIdText(id);
    appointmentChosen = true;
}

ScheduleWizard::Check ScheduleWizard::checkDocument(const DocumentRow& row) {
    if (!docOpened)
        return Check::NotADocument;
    // The list changed since the document was picked: start over.
    if (personId.empty() || docRow <= 0 || !row.exists || row.personId != personId ||
        row.docName != personText) {
        reset();
        return Check::Reset;
    }
    refreshDocument(row);
    return Check::Refreshed;
}

void ScheduleWizard::refreshDocument(const DocumentRow& row) {
    appointmentEnabled = !row.invoiceHandled;
    // The appointment the user picked after being told the document is
    // linked stays when the wizard is activated again.
    if (appointmentEnabled && (row.appId.empty() || appointmentChosen))
        return;
    // Reached when the document brings its own appointment and none was picked, or when its
    // invoice is handled. In the second case the row's id replaces even a picked one, and may be
    // empty.
    appId = row.appId;
    appointmentText = appointmentIdText(row.appId);
}

bool ScheduleWizard::asksBeforeAppointment(const std::string& docAppId) const {
    return docOpened && !docAppId.empty();
}

bool ScheduleWizard::finishReady() const {
    return !personId.empty() && !appId.empty();
}

bool ScheduleWizard::finishCreatesEntries(int selected, const std::string& docAppId) const {
    // With no cell selected, a document linked to 12 and a picked appointment 15 give false; one
    // selected cell gives true.
    return selected != 0 || !docOpened || docAppId.empty() || docAppId == appId;
}

ScheduleWizard::Step ScheduleWizard::focusAfterDocument(int selected,
                                                        const std::string& docAppId) const {
    if (appointmentEnabled && docAppId.empty())
        return Step::Appointment;
    return selected != 0 ? Step::Finish : Step::Entries;
}

ScheduleWizard::Step ScheduleWizard::focusAfterAppointment(int selected,
                                                           const std::string& docAppId) const {
    // The same case in which finishCreatesEntries is false without a selection, so the focus skips
    // Entries.
    const bool linkedElsewhere = docOpened && !docAppId.empty() && docAppId != appId;
    return selected != 0 || linkedElsewhere ? Step::Finish : Step::Entries;
}

ScheduleWizard::Step ScheduleWizard::focusAfterRefresh(int selected) {
    return selected != 0 ? Step::Finish : Step::Entries;
}

std::string entriesText(const std::string& caption, int selected) {
    return caption + " " + std::to_string(selected);
}

std::string appointmentIdText(const std::string& appId) {
    return appId.empty() ? std::string() : "id: " + appId;
}
