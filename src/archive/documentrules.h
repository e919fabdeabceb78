#pragma once
// The rules of the archive's documents page that need no window: where a
// document's file lies, which work list an opened or detailed document is
// routed to, what an edit does to its sign and schedule flags, and how a
// row is drawn. Values are the grid's database forms: flags "0"/"1", dates
// "yyyy-mm-dd hh:mm:ss", "" for none.

#include <string>

namespace DocumentRules {

// A file name split at its last dot into base and extension (with the dot);
// a name without a dot, or with a dot only in front, has no extension.
void splitFileName(const std::string& fileName, std::string& base, std::string& extension);

// The document's path below its year-month folder: "\", "schedule\" when it
// is to be scheduled, the person's id, "\" and the name.
std::string placedPath(const std::string& personalId, const std::string& docName, bool schedule);

// The folder part of a stored path ("2024-05\12\a.odt" -> "2024-05\12"),
// "" when it has none.
std::string folderOf(const std::string& docData);

// What a document is when it is opened or detailed.
struct DocumentState {
    bool pendingSchedule = false;
    bool pendingReview = false;
    std::string reviewedDate;
    std::string plannedDate;
    std::string orderedDate;
};

// On a work list already: to review or to schedule.
bool pending(const DocumentState& doc);

// The column that takes the user's schedule decision when a document is
// opened: PENDING_SCHEDULE when it is to be scheduled, has been planned, or
// needs no review (reviewed already, or reviews are not asked for and none
// is pending); else PENDING_REVIEW.
std::string openFlagColumn(const DocumentState& doc, bool reviewFirst);
// The same for Details, where a planned date plays no part.
std::string detailsFlagColumn(const DocumentState& doc, bool reviewFirst);

// The schedule box when a document is opened: pending, or planned while
// the pending-documents window is not the one asking.
bool openSchedule(const DocumentState& doc, bool pendingOpen);

// After the edit: a changed document must be signed again (unless the
// pending-documents window opened it); an unchanged one that was not
// pending is no longer to be scheduled.
void afterEdit(bool modified, bool wasPending, bool pendingOpen, bool& isSigned, bool& schedule);

// A changed document that was ordered waits for its repurchase again
// (not when the pending-documents window opened it).
bool repurchaseOnSave(const DocumentState& doc, bool pendingOpen);

// How a whole row is drawn.
enum class RowMark {
    None,
    Outdated, // red text: to review, and changed before its review date
    Missing   // grey text: the file is not there
};
RowMark rowMark(const std::string& pendingReview, const std::string& lastUpdate,
                const std::string& reviewedDate, const std::string& available);

// The SIGNED cell has the red background: "highlight unsigned documents"
// is on and the document is not signed.
bool unsignedHighlight(const std::string& signedFlag, bool highlightUnsigned);

} // namespace DocumentRules
