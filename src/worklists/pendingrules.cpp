/*
 * Judges the pending lists' items from the text values of their grid rows and builds the texts
 * that go with a macro run or a removal. The functions keep no state and share one test for a set
 * flag. A row's mark is worked out on its own and then passed to the background rule, where a
 * cancelled row overrules a cell's alert.
 */
#include "worklists/pendingrules.h"

#include "data/dialect.h"
#include "platform/messages.h"

namespace PendingRules {

namespace {

// A flag as the grid holds it: empty or "0" is not set.
bool isSet(const std::string& flag) {
    return !flag.empty() && flag != "0";
}

} // namespace

bool ofCancelledAppointment(const std::string& appId, const std::string& cancelled) {
    return !appId.empty() && isSet(cancelled);
}

RowMark rowMark(const std::string& appId, const std::string& cancelled,
                const std::string& available) {
    // Tested first, so a cancelled document whose file is missing too is marked Cancelled.
    if (ofCancelledAppointment(appId, cancelled))
        return RowMark::Cancelled;
    return available == "0" ? RowMark::Missing : RowMark::None;
}

bool chargeDateAlert(const std::string& chargeDate, const std::string& handled, TDateTime today) {
    if (chargeDate.empty())
        return true;
    TDateTime due = 0;
    // A date that cannot be parsed gives no alert, unlike the empty one above.
    if (isSet(handled) || !DateTime::tryParseDb(chargeDate, due))
        return false;
    return DateTime::datePart(due) <= DateTime::datePart(today);
}

bool unsignedAlert(const std::string& signedFlag, bool highlightUnsigned) {
    return highlightUnsigned && signedFlag == "0";
}

bool outdatedAlert(const std::string& listDate, const std::string& lastUpdate) {
    TDateTime date = 0, updated = 0;
    return DateTime::tryParseDb(listDate, date) && DateTime::tryParseDb(lastUpdate, updated) &&
           date < updated;
}

bool alertBackground(bool alertCell, RowMark mark) {
    return alertCell && mark != RowMark::Cancelled;
}

bool handledForRemoval(PendingList::Page page, const std::string& markFlag,
                       const std::string& listDate) {
    // An empty date allows removal here but prevents it on the other lists.
    if (page == PendingList::Page::Invoice)
        return isSet(markFlag) || listDate.empty();
    return !listDate.empty();
}

std::string macroQuestion(const std::string& macro, const std::string& dateLabel) {
    return macro + "(\"" + dateLabel + "\") " + loadStr(80) + " " + loadStr(81);
}

std::string removeQuestion(int count) {
    return loadStr(69) + std::to_string(count) + ", " + loadStr(81);
}

std::string macroArgument(const std::string& listDate) {
    return Dialect().quote(listDate);
}

} // namespace PendingRules
