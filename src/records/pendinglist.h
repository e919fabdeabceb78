#pragma once
// The statements of the pending-documents lists: the four lists (documents
// to review, to schedule, waiting for a repurchase order, waiting for their
// invoice), the re-read of one document while it is still on its list, the
// probe of a list's optional column, and the updates that move a document
// through the workflow. Ids are checked to be numbers and document names go
// in as quoted texts; dates are literals of the engine built from parsed
// values, never pasted text.
//
//   PendingList::listStatement(d, PendingList::Page::Invoice);
//   PendingList::handledStatement(d, "12", "letter0.odt", "2024-05-17 09:30:00");

#include "platform/datetime.h"

#include <string>

class Dialect;

namespace PendingList {

enum class Page { Review, Schedule, Repurchase, Invoice };

// The documents of the list, with their person's name and address, the
// cancelled flag of their appointment and, on the repurchase and invoice
// lists, the date "until" they are ordered by. Without withHandled (a
// database of an older layout that has no INV_HANDLED) the schedule list
// reads the flag as 0: not handled.
std::string listStatement(const Dialect& d, Page page, bool withHandled = true);

// One document of the list, as long as it is still on it; the name and
// address are not read again. The appointment's columns come from
// sub-selects, so that the statement reads one table and may lock its row.
std::string rowStatement(const Dialect& d, Page page, const std::string& personId,
                         const std::string& docName, bool withHandled = true);

// "update docs set C=C where PERSONAL_ID=NULL": changes nothing, and fails
// when the database has no column C.
std::string probeStatement(const std::string& column);

// To review → to schedule: REVIEWED_DATE now, PENDING_REVIEW 0, PENDING_SCHEDULE 1.
std::string scheduleStatement(const Dialect& d, const std::string& personId,
                              const std::string& docName);
// Reviewed (rejected, or the review macro ran): REVIEWED_DATE now.
std::string reviewedStatement(const Dialect& d, const std::string& personId,
                              const std::string& docName);
// Ordered: ORDERED_DATE now.
std::string orderedStatement(const Dialect& d, const std::string& personId,
                             const std::string& docName);
// The invoice handled: INV_HANDLED 1 and CHARGE_DATE the date shown
// ("yyyy-mm-dd[ hh:mm:ss]"), or NULL when none is shown.
std::string handledStatement(const Dialect& d, const std::string& personId,
                             const std::string& docName, const std::string& chargeText);

// What planning a document decides.
struct Planned {
    bool repurchase = false; // PENDING_REPURCHASE
    bool invoice = false;    // PENDING_INVOICE
    bool charge = false;     // with invoice: CHARGE_DATE := chargeDate, else NULL
    TDateTime chargeDate = 0;
    std::string appId; // "" leaves APP_ID alone
};
// PENDING_REPURCHASE, PENDING_INVOICE, CHARGE_DATE when invoicing, APP_ID
// when given, PLANNED_DATE now.
std::string plannedStatement(const Dialect& d, const std::string& personId,
                             const std::string& docName, const Planned& planned);

// The document leaves the list of flag (PENDING_SCHEDULE, PENDING_REPURCHASE,
// PENDING_INVOICE).
std::string removeStatement(const Dialect& d, const std::string& flag, const std::string& personId,
                            const std::string& docName);

} // namespace PendingList
