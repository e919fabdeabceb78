#pragma once
// The rules of planning a document, apart from the completion dialog that
// asks them: how the dialog's boxes are preset from the document and the
// settings, how its two charge boxes exclude each other while the user
// clicks, and what is stored afterwards.

#include "platform/datetime.h"
#include "records/pendinglist.h"

#include <string>

namespace CompletionRules {

// What the schedule list shows of the document.
struct Document {
    bool planned = false;       // PLANNED_DATE set
    bool repurchaseSet = false; // PENDING_REPURCHASE
    bool ordered = false;       // ORDERED_DATE set
    bool invoiceSet = false;    // PENDING_INVOICE
    bool handled = false;       // INV_HANDLED
    std::string chargeText;     // CHARGE_DATE, "" for none
};

// The settings and modes that decide the presets.
struct Situation {
    bool repurchaseSetting = false; // "repurchase" preset for new plans
    bool invoiceSetting = false;    // "invoice" preset for new plans
    bool schedulingMode = false;    // the scheduling wizard runs
    bool pendingOpen = false;       // the window runs from the planner's menu
};

struct Box {
    bool checked = false;
    bool enabled = true;
    bool operator==(const Box&) const = default;
};

struct Presets {
    bool invoiceFixed = false;    // the invoice is set or handled already
    bool repurchaseFixed = false; // the repurchase is set or ordered already
    Box repurchase;
    Box chargeUntil;
    Box chargeDate;
    Box picker; // checked: unused
    TDateTime date = 0;
    bool cancelEnabled = false;
};

Presets presets(const Document& document, const Situation& situation, TDateTime today);

// The two charge boxes and the picker while the user clicks them.
struct ChargeBoxes {
    bool chargeUntil = false;
    bool chargeDate = false;
    bool pickerEnabled = false;
    bool operator==(const ChargeBoxes&) const = default;
};
// After the user clicked the charge-date box (its new state in boxes): the
// picker follows it; checked clears the charge-until box, unchecked lets
// that one take the invoice-fixed flag.
ChargeBoxes chargeDateClicked(ChargeBoxes boxes, bool invoiceFixed);
// After the user clicked the charge-until box: checked disables the picker
// and clears the charge-date box; unchecked lets that one take the
// invoice-fixed flag (the picker stays as it is).
ChargeBoxes chargeUntilClicked(ChargeBoxes boxes, bool invoiceFixed);

// What the user left in the dialog after OK.
struct Answer {
    bool repurchase = false;
    bool chargeUntil = false;
    bool chargeDate = false;
    TDateTime date = 0;
};

// What planning stores. A fixed repurchase stays as it was; a handled
// invoice keeps its charge date and invoicing; otherwise the invoice is on
// when it was, or when either charge box is checked.
PendingList::Planned outcome(const Document& document, const Presets& presets,
                             const Answer& answer);

} // namespace CompletionRules
