#pragma once
// The rules of the pending-documents lists that need no window: which cells
// carry the red alert, how a whole row is marked, when an item counts as
// handled for removal, and the texts of the macro command. Values are the
// grid's database forms: flags "0"/"1", dates "yyyy-mm-dd hh:mm:ss", "" for
// none.

#include "platform/datetime.h"
#include "records/pendinglist.h"

#include <string>

namespace PendingRules {

// A document of an appointment that is cancelled: it has an appointment
// and its CANCELLED is not 0 (a document without appointment reads
// CANCELLED "1" but is not one).
bool ofCancelledAppointment(const std::string& appId, const std::string& cancelled);

// How a whole row is written.
enum class RowMark {
    None,
    Cancelled, // red text on the cell's plain background
    Missing    // grey text: the document's file is not there
};
RowMark rowMark(const std::string& appId, const std::string& cancelled,
                const std::string& available);

// The alerts on single cells.
// The invoice list's charge date: none shown, or due (its day is today or
// earlier) and the invoice not handled.
bool chargeDateAlert(const std::string& chargeDate, const std::string& handled, TDateTime today);
// The sign flag of the other lists, with "highlight unsigned" on: not signed.
bool unsignedAlert(const std::string& signedFlag, bool highlightUnsigned);
// The date of the other lists: the document changed after it was reviewed,
// planned or ordered (both dates set, the list's one earlier).
bool outdatedAlert(const std::string& listDate, const std::string& lastUpdate);

// The alert colour shows as a cell's background unless the row is written
// red already (a cancelled appointment keeps the plain background).
bool alertBackground(bool alertCell, RowMark mark);

// Whether an item may leave its list without the question "not handled":
// on the invoice list when handled or without a charge date, elsewhere when
// the list's date (planned, ordered) is set.
bool handledForRemoval(PendingList::Page page, const std::string& markFlag,
                       const std::string& listDate);

// The question before a macro runs on the selected documents:
// macro ("LABEL") will be executed. Continue?
std::string macroQuestion(const std::string& macro, const std::string& dateLabel);
// The question before several items are removed.
std::string removeQuestion(int count);
// The macro's one argument: the list's date as a quoted text ('' when none).
std::string macroArgument(const std::string& listDate);

} // namespace PendingRules
