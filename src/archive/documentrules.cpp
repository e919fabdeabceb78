/*
 * Decides paths, work list columns, flags and row marks for documents from plain values, with no
 * access to grid, database or disk. The page gathers a DocumentState from the current row, asks
 * these functions and carries out the answer itself.
 */
#include "archive/documentrules.h"

#include "platform/datetime.h"

namespace DocumentRules {

namespace {

bool set(const std::string& flag) {
    return !flag.empty() && flag != "0";
}

// Both dates present and first earlier than second.
bool earlier(const std::string& first, const std::string& second) {
    // A text that does not parse as a date makes the comparison false, so it never marks a row as
    // outdated.
    TDateTime a = 0;
    TDateTime b = 0;
    return !first.empty() && !second.empty() && DateTime::tryParseDb(first, a) &&
           DateTime::tryParseDb(second, b) && a < b;
}

} // namespace

void splitFileName(const std::string& fileName, std::string& base, std::string& extension) {
    const std::size_t dot = fileName.rfind('.');
    // "a.tar.gz" gives "a.tar" and ".gz", while ".profile" stays whole with an empty extension.
    if (dot == std::string::npos || dot == 0) {
        base = fileName;
        extension.clear();
        return;
    }
    base = fileName.substr(0, dot);
    extension = fileName.substr(dot);
}

std::string placedPath(const std::string& personalId, const std::string& docName, bool schedule) {
    // Person 12 and "a.odt" give "\12\a.odt", or "\schedule\12\a.odt" when scheduled; changing the
    // flag therefore changes the path.
    return std::string("\\") + (schedule ? "schedule\\" : "") + personalId + "\\" + docName;
}

std::string folderOf(const std::string& docData) {
    const std::size_t slash = docData.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : docData.substr(0, slash);
}

bool pending(const DocumentState& doc) {
    return doc.pendingSchedule || doc.pendingReview;
}

std::string openFlagColumn(const DocumentState& doc, bool reviewFirst) {
    if (!doc.plannedDate.empty())
        return "PENDING_SCHEDULE";
    return detailsFlagColumn(doc, reviewFirst);
}

std::string detailsFlagColumn(const DocumentState& doc, bool reviewFirst) {
    // With reviews on, a document with neither flag and no review date goes to PENDING_REVIEW. A
    // review date, or reviews switched off, sends it to PENDING_SCHEDULE, but a pending review
    // keeps it on the review list unless it is also pending for scheduling.
    if (doc.pendingSchedule || (!doc.pendingReview && (!doc.reviewedDate.empty() || !reviewFirst)))
        return "PENDING_SCHEDULE";
    return "PENDING_REVIEW";
}

bool openSchedule(const DocumentState& doc, bool pendingOpen) {
    return pending(doc) || (!pendingOpen && !doc.plannedDate.empty());
}

void afterEdit(bool modified, bool wasPending, bool pendingOpen, bool& isSigned, bool& schedule) {
    // The two conditions exclude each other, so one call clears at most one flag. A document
    // already pending keeps its schedule flag even when nothing was edited.
    if (modified && !pendingOpen)
        isSigned = false;
    if (!modified && !wasPending)
        schedule = false;
}

bool repurchaseOnSave(const DocumentState& doc, bool pendingOpen) {
    return !pendingOpen && !doc.orderedDate.empty();
}

RowMark rowMark(const std::string& pendingReview, const std::string& lastUpdate,
                const std::string& reviewedDate, const std::string& available) {
    // Tested before the missing file, so a row that is both shows as outdated.
    if (set(pendingReview) && earlier(lastUpdate, reviewedDate))
        return RowMark::Outdated;
    // Only "0" counts as missing; an empty value, not yet checked, leaves the row unmarked.
    if (available == "0")
        return RowMark::Missing;
    return RowMark::None;
}

bool unsignedHighlight(const std::string& signedFlag, bool highlightUnsigned) {
    return highlightUnsigned && signedFlag == "0";
}

} // namespace DocumentRules
