/*
 * Turns a document's stored state and the settings into the dialog's starting values, then turns
 * the user's answer back into what is stored. The functions keep no state and touch no widgets:
 * presets comes first, the two click functions map box states to box states, and outcome needs the
 * same document and presets again.
 */
#include "worklists/completionrules.h"

namespace CompletionRules {

namespace {

// The charge date shown, or 0 when there is none that reads as a date.
TDateTime shownChargeDate(const std::string& chargeText) {
    TDateTime date = 0;
    return DateTime::tryParseDb(chargeText, date) ? date : 0;
}

} // namespace

Presets presets(const Document& document, const Situation& situation, TDateTime today) {
    Presets p;
    const bool newPlan = !document.planned;
    const bool charged = !document.chargeText.empty();
    p.invoiceFixed = document.invoiceSet || document.handled;
    p.repurchaseFixed = document.repurchaseSet || document.ordered;
    p.repurchase = {p.repurchaseFixed || (newPlan && situation.repurchaseSetting),
                    !p.repurchaseFixed};
    // For a new, uncharged plan with invoiceSetting on and nothing fixed, schedulingMode checks
    // this box, and without it the charge-date box is checked instead.
    p.chargeUntil = {
        !charged &&
            ((newPlan && situation.invoiceSetting && situation.schedulingMode) || p.invoiceFixed),
        !document.handled};
    p.chargeDate = {charged || (newPlan && situation.invoiceSetting && !situation.schedulingMode &&
                                !p.invoiceFixed),
                    !document.handled};
    // Derived from chargeDate, so it must follow that assignment.
    p.picker = {false, p.chargeDate.enabled && p.chargeDate.checked};
    // Charge text that does not read as a date still counts as charged: the box is checked, but
    // the date falls back to today.
    p.date = charged ? shownChargeDate(document.chargeText) : DateTime::datePart(today);
    if (p.date == 0)
        p.date = DateTime::datePart(today);
    p.cancelEnabled = situation.pendingOpen;
    return p;
}

ChargeBoxes chargeDateClicked(ChargeBoxes boxes, bool invoiceFixed) {
    boxes.pickerEnabled = boxes.chargeDate;
    // With invoiceFixed, unchecking one box checks the other, so one stays on; without it both may
    // be off.
    boxes.chargeUntil = boxes.chargeDate ? false : invoiceFixed;
    return boxes;
}

ChargeBoxes chargeUntilClicked(ChargeBoxes boxes, bool invoiceFixed) {
    if (boxes.chargeUntil) {
        boxes.pickerEnabled = false;
        boxes.chargeDate = false;
    } else {
        boxes.chargeDate = invoiceFixed;
    }
    return boxes;
}

PendingList::Planned outcome(const Document& document, const Presets& presets,
                             const Answer& answer) {
    PendingList::Planned planned;
    planned.repurchase = presets.repurchaseFixed ? document.repurchaseSet : answer.repurchase;
    if (document.handled) {
        planned.invoice = document.invoiceSet;
        planned.charge = !document.chargeText.empty();
        planned.chargeDate = presets.date;
    } else {
        planned.charge = answer.chargeDate;
        planned.chargeDate = answer.date;
        planned.invoice = document.invoiceSet || answer.chargeDate || answer.chargeUntil;
    }
    return planned;
}

} // namespace CompletionRules
