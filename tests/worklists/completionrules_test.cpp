// The rules of planning a document without the dialog: the presets of the
// completion dialog from the document and the settings, the two charge
// boxes that exclude each other, and what is stored afterwards.

#include "worklists/completionrules.h"

#include <gtest/gtest.h>

using namespace CompletionRules;

namespace {

// today carries a time of day and may17 does not, so a preset date equal to may17 shows that the
// time is cut off.
const TDateTime today = DateTime::encodeDateTime(2024, 5, 17, 15, 0, 0);
const TDateTime may17 = DateTime::encodeDate(2024, 5, 17);

// The first value says whether the box is checked, the second whether the user can change it:
// on(false) is checked and fixed.
Box on(bool enabled = true) {
    return {true, enabled};
}
Box off(bool enabled = true) {
    return {false, enabled};
}

} // namespace

TEST(CompletionPresets, FromTheDocumentAndTheSettings) {
    // Settings: repurchase, invoice, scheduling mode, pending open.
    const Situation settingsOn{true, true, false, true};
    const Situation wizard{true, true, true, false};
    const Situation settingsOff{false, false, false, true};
    struct Case {
        const char* what;
        Document document;
        Situation situation;
        bool invoiceFixed;
        Box repurchase, chargeUntil, chargeDate;
        bool pickerEnabled;
        TDateTime date;
    };
    // The document's flags are, in order, planned, repurchase, ordered, invoice and handled,
    // followed by the charge date as text; {} is a new plan. An empty date falls back to the day
    // of today, and a text with a time keeps it, as 10:30 on 1 June does.
    const Case cases[] = {
        {"new plan, settings on", {}, settingsOn, false, on(), off(), on(), true, may17},
        {"new plan in the wizard charges the appointment's end",
         {},
         wizard,
         false,
         on(),
         on(),
         off(),
         false,
         may17},
        {"new plan, settings off", {}, settingsOff, false, off(), off(), off(), false, may17},
        {"planned again: the settings play no part",
         {true, false, false, false, false, ""},
         settingsOn,
         false,
         off(),
         off(),
         off(),
         false,
         may17},
        {"repurchase set: fixed",
         {true, true, false, false, false, ""},
         settingsOff,
         false,
         on(false),
         off(),
         off(),
         false,
         may17},
        {"ordered: fixed",
         {true, false, true, false, false, ""},
         settingsOff,
         false,
         on(false),
         off(),
         off(),
         false,
         may17},
        {"invoice set without date: charged at the appointment's end",
         {true, false, false, true, false, ""},
         settingsOn,
         true,
         off(),
         on(),
         off(),
         false,
         may17},
        {"invoice set with a date",
         {true, false, false, true, false, "2024-06-01"},
         settingsOn,
         true,
         off(),
         off(),
         on(),
         true,
         DateTime::encodeDate(2024, 6, 1)},
        {"handled: both charge boxes disabled, the date as shown",
         {true, false, false, false, true, "2024-06-01 10:30:00"},
         settingsOn,
         true,
         off(),
         off(false),
         on(false),
         false,
         DateTime::encodeDateTime(2024, 6, 1, 10, 30, 0)},
        {"handled without a date",
         {true, false, false, true, true, ""},
         settingsOn,
         true,
         off(),
         on(false),
         off(false),
         false,
         may17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Presets p = presets(c.document, c.situation, today);
        EXPECT_EQ(p.invoiceFixed, c.invoiceFixed);
        EXPECT_EQ(p.repurchase, c.repurchase);
        EXPECT_EQ(p.chargeUntil, c.chargeUntil);
        EXPECT_EQ(p.chargeDate, c.chargeDate);
        // The picker is usable only while the charge date box is both checked and enabled; a
        // handled document shows its date with the picker off.
        EXPECT_EQ(p.picker.enabled, c.pickerEnabled);
        EXPECT_DOUBLE_EQ(p.date, c.date);
        // Depends on the situation alone, whatever the document; wizard is the one situation here
        // without pendingOpen.
        EXPECT_EQ(p.cancelEnabled, c.situation.pendingOpen);
    }
}

// With a fixed invoice one charge box has to stay checked, so unchecking one checks the other.
// Without it both may be clear.
TEST(CompletionBoxes, TheChargeBoxesExcludeEachOther) {
    struct Case {
        const char* what;
        bool dateBox; // the box clicked: charge date, else charge until
        // The boxes as they stand after the click, in the order until, date, picker. In the first
        // case the click on date leaves {true, true, false}; until then gives way and the picker
        // opens, which makes {false, true, true}.
        ChargeBoxes after;
        bool invoiceFixed;
        ChargeBoxes expected;
    };
    const Case cases[] = {
        {"date checked: until cleared, picker on",
         true,
         {true, true, false},
         false,
         {false, true, true}},
        {"date unchecked: until stays clear",
         true,
         {false, false, true},
         false,
         {false, false, false}},
        {"date unchecked while fixed: until checked",
         true,
         {false, false, true},
         true,
         {true, false, false}},
        {"until checked: date cleared, picker off",
         false,
         {true, true, true},
         true,
         {true, false, false}},
        {"until unchecked: date stays clear",
         false,
         {false, false, false},
         false,
         {false, false, false}},
        {"until unchecked while fixed: date checked, picker as it was",
         false,
         {false, false, false},
         true,
         {false, true, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.dateBox ? chargeDateClicked(c.after, c.invoiceFixed)
                            : chargeUntilClicked(c.after, c.invoiceFixed),
                  c.expected);
    }
}

// The answer counts only where the document leaves a choice. A fixed repurchase stores the
// document's own flag, so true stays true with the box unchecked and false stays false with it
// checked. A handled document also keeps its invoice flag and its charge date.
TEST(CompletionOutcome, WhatPlanningStores) {
    const Situation settingsOn{true, true, false, true};
    // Differs from today and from the dates in the documents below, so the stored date shows
    // whether it came from the answer or from the document.
    const TDateTime june1 = DateTime::encodeDate(2024, 6, 1);
    struct Case {
        const char* what;
        Document document;
        // Holds repurchase, charge until, charge date and the picked date. For a new plan either
        // charge box turns the invoice on, but only the charge date box turns charge on; the
        // picked date is stored in both cases.
        Answer answer;
        bool repurchase, invoice, charge;
        TDateTime date;
    };
    const Case cases[] = {
        {"new plan with both", {}, {true, false, true, june1}, true, true, true, june1},
        {"charged at the appointment's end",
         {},
         {false, true, false, june1},
         false,
         true,
         false,
         june1},
        {"nothing", {}, {false, false, false, june1}, false, false, false, june1},
        {"a fixed repurchase stays set",
         {true, true, false, false, false, ""},
         {false, false, false, june1},
         true,
         false,
         false,
         june1},
        {"an ordered one that left the list stays off",
         {true, false, true, false, false, ""},
         {true, false, false, june1},
         false,
         false,
         false,
         june1},
        {"an invoice set stays set without a charge box",
         {true, false, false, true, false, ""},
         {false, false, false, june1},
         false,
         true,
         false,
         june1},
        {"handled: the shown date stays, invoicing as it was",
         {true, false, false, true, true, "2024-05-02 08:15:00"},
         {false, false, false, june1},
         false,
         true,
         true,
         DateTime::encodeDateTime(2024, 5, 2, 8, 15, 0)},
        {"handled and off the invoice list: stays off",
         {true, false, false, false, true, "2024-05-02"},
         {false, true, true, june1},
         false,
         false,
         true,
         DateTime::encodeDate(2024, 5, 2)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Presets p = presets(c.document, settingsOn, today);
        const PendingList::Planned planned = outcome(c.document, p, c.answer);
        EXPECT_EQ(planned.repurchase, c.repurchase);
        EXPECT_EQ(planned.invoice, c.invoice);
        EXPECT_EQ(planned.charge, c.charge);
        EXPECT_DOUBLE_EQ(planned.chargeDate, c.date);
        // outcome() is given no id, so the field stays empty in its result.
        EXPECT_EQ(planned.appId, "");
    }
}
