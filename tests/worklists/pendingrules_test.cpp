// The rules of the pending-documents lists without a window: the table of
// pages against the lists' columns and menus, the alert cells, the row
// marks, the handled rule of Remove and the texts of the macro command.

#include "worklists/pendingpages.h"
#include "worklists/pendingrules.h"

#include <gtest/gtest.h>

using PendingList::Page;
using PendingRules::RowMark;

// The expected strings are written out in full, not built from the table, so adding, renaming or
// reordering a list column fails here until the matching case is changed too.
TEST(PendingPages, EachListsColumnsAndMenusComeFromItsRow) {
    struct Case {
        Page page;
        const char* metaData;
        const char* metaLabels;
        const char* macro;
        const char* flag;
    };
    // The first twelve columns keep the same positions on all four pages; only the fourth and
    // fifth differ in content. Schedule puts five more columns before DOC_DATA, which moves
    // DOC_DATA from index 12 to 17.
    const Case cases[] = {
        {Page::Review,
         "LASTNAME,ADDRESS,COMMENT,SIGNED,REVIEWED_DATE,APP_ID,CANCELLED,PERSONAL_ID,DOC_NAME,"
         "LAST_UPDATE,LAST_UPDATE_UTC,AVAILABLE,DOC_DATA",
         "NAME,ADDRESS,COMMENT,SIGNED,REJECTED", "PendingReview", "PENDING_REVIEW"},
        {Page::Schedule,
         "LASTNAME,ADDRESS,COMMENT,SIGNED,PLANNED_DATE,APP_ID,CANCELLED,PERSONAL_ID,DOC_NAME,"
         "LAST_UPDATE,LAST_UPDATE_UTC,AVAILABLE,ORDERED_DATE,CHARGE_DATE,PENDING_REPURCHASE,"
         "PENDING_INVOICE,INV_HANDLED,DOC_DATA",
         "NAME,ADDRESS,COMMENT,SIGNED,PLANNED", "PendingSchedule", "PENDING_SCHEDULE"},
        {Page::Repurchase,
         "LASTNAME,ADDRESS,COMMENT,SIGNED,ORDERED_DATE,APP_ID,CANCELLED,PERSONAL_ID,DOC_NAME,"
         "LAST_UPDATE,LAST_UPDATE_UTC,AVAILABLE,DOC_DATA",
         "NAME,ADDRESS,COMMENT,SIGNED,ORDERED", "HandlePurchase", "PENDING_REPURCHASE"},
        {Page::Invoice,
         "LASTNAME,ADDRESS,COMMENT,INV_HANDLED,until,APP_ID,CANCELLED,PERSONAL_ID,DOC_NAME,"
         "LAST_UPDATE,LAST_UPDATE_UTC,AVAILABLE,DOC_DATA",
         "NAME,ADDRESS,COMMENT,HANDLED,\"CHARGE DATE\"", "HandleInvoice", "PENDING_INVOICE"},
    };
    for (const Case& c : cases) {
        const PendingPageKind& kind = pendingPage(c.page);
        SCOPED_TRACE(kind.name);
        // Checked first because a lookup that returned another page's row would make the failures
        // below misleading.
        EXPECT_EQ(kind.page, c.page);
        const ListLayout layout = pendingLayout(kind);
        EXPECT_EQ(layout.metaData(), c.metaData);
        EXPECT_EQ(layout.metaLabels(), c.metaLabels);
        EXPECT_EQ(layout.rowId(), "PERSONAL_ID,DOC_NAME");
        EXPECT_EQ(layout.editable(), "");
        EXPECT_EQ(layout.shown(), 5);
        // The five widths match the five labels; the columns from APP_ID on are fetched but not
        // shown.
        const int widths[] = {100, 202, 208, 90, 171};
        for (int col = 0; col < 5; ++col)
            EXPECT_EQ(layout[col].width, widths[col]);
        // Index 3 is SIGNED on three pages and INV_HANDLED on Invoice, so one yes/no conversion
        // has to suit both.
        EXPECT_EQ(layout[3].conversion, Conversion::YesNo);
        EXPECT_EQ(layout[3].align, Align::Center);
        EXPECT_EQ(layout[layout.col("CANCELLED")].conversion, Conversion::EmptyCancelled);
        EXPECT_EQ(layout[layout.col("DOC_NAME")].conversion, Conversion::QuotedName);
        EXPECT_EQ(layout[layout.col("AVAILABLE")].conversion, Conversion::EmptyZero);
        // These are C strings, so the text is compared; EXPECT_EQ would compare the pointers.
        EXPECT_STREQ(kind.macro, c.macro);
        EXPECT_STREQ(kind.flagColumn, c.flag);
        // Every page offers its commands in its menu and popup; Remove only
        // where a document can leave its list by it, with Del.
        bool removes = false;
        for (const PendingMenuItem& item : kind.commands)
            if (item.command == PendingCommand::Remove) {
                removes = true;
                EXPECT_STREQ(item.shortcut, "Del");
            }
        // Review has to end with the flag still false, so a Remove item added there fails just as
        // a missing one does elsewhere.
        EXPECT_EQ(removes, c.page != Page::Review);
        EXPECT_EQ(kind.popupCommands.size(), 2u);
    }
    EXPECT_EQ(pendingItemsMenu().size(), 3u);
    EXPECT_STREQ(pendingItemsMenu()[1].shortcut, "Ctrl+M");
    // The wizard's own item is never shown.
    const PendingMenuItem& open = pendingPage(Page::Schedule).commands.back();
    // The item is taken by position, so this line proves that the last one is OpenDocument before
    // its visibility is checked.
    EXPECT_EQ(open.command, PendingCommand::OpenDocument);
    EXPECT_FALSE(open.visible);
}

TEST(PendingRules, AlertCells) {
    // The afternoon hour matters: a charge date of 23:59 the same day is still ahead of this
    // moment, yet must alert, while midnight of the 18th must not.
    const TDateTime today = DateTime::encodeDateTime(2024, 5, 17, 15, 0, 0);
    struct ChargeCase {
        const char* chargeDate;
        const char* handled;
        bool alert;
    };
    // The handled mark silences the alert only when there is a charge date: "1" with 2024-05-16
    // gives false, but "1" with an empty date still gives true.
    const ChargeCase charges[] = {
        {"", "0", true},
        {"", "1", true},                     // no charge date is always red
        {"2024-05-17", "0", true},           // due today
        {"2024-05-17 23:59:00", "0", true},  // the day counts, not the hour
        {"2024-05-16 08:00:00", "0", true},  // overdue
        {"2024-05-18 00:00:00", "0", false}, // not yet due
        {"2024-05-16 08:00:00", "1", false}, // handled
    };
    for (const ChargeCase& c : charges)
        EXPECT_EQ(PendingRules::chargeDateAlert(c.chargeDate, c.handled, today), c.alert)
            << c.chargeDate << " handled " << c.handled;

    // The second argument switches the alert on or off: an unsigned document, "0", alerts with
    // true and stays plain with false.
    EXPECT_TRUE(PendingRules::unsignedAlert("0", true));
    EXPECT_FALSE(PendingRules::unsignedAlert("1", true));
    EXPECT_FALSE(PendingRules::unsignedAlert("0", false));

    struct DateCase {
        const char* listDate;
        const char* lastUpdate;
        bool alert;
    };
    // Only a strictly later update alerts, so equal times do not, and an empty value on either
    // side gives no alert. A list date without a time counts as midnight, which makes an update at
    // 09:00 the same day later.
    const DateCase dates[] = {
        {"2024-05-01 10:00:00", "2024-05-01 10:00:01", true}, // changed afterwards
        {"2024-05-01 10:00:01", "2024-05-01 10:00:00", false},
        {"2024-05-01 10:00:00", "2024-05-01 10:00:00", false},
        {"", "2024-05-01 10:00:00", false},
        {"2024-05-01 10:00:00", "", false},
        {"2024-05-01", "2024-05-01 09:00:00", true},
    };
    for (const DateCase& c : dates)
        EXPECT_EQ(PendingRules::outdatedAlert(c.listDate, c.lastUpdate), c.alert)
            << c.listDate << " / " << c.lastUpdate;
}

TEST(PendingRules, RowMarksAndTheAlertBackground) {
    struct Case {
        const char* appId;
        const char* cancelled;
        const char* available;
        RowMark mark;
    };
    // The appointment id is looked at before the cancelled flag, and cancellation before
    // availability. With "7", "1", "0" the result is Cancelled though the file is missing; with an
    // empty id the same two flags give Missing.
    const Case cases[] = {
        {"7", "1", "1", RowMark::Cancelled},
        {"7", "1", "0", RowMark::Cancelled}, // red before grey
        {"7", "0", "0", RowMark::Missing},
        {"7", "0", "1", RowMark::None},
        // Without appointment CANCELLED reads "1", but the document is not cancelled.
        {"", "1", "1", RowMark::None},
        {"", "1", "0", RowMark::Missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.appId) + "/" + c.cancelled + "/" + c.available);
        EXPECT_EQ(PendingRules::rowMark(c.appId, c.cancelled, c.available), c.mark);
        // Both functions must agree on what cancelled means, so the second is checked against the
        // expected mark of the same case.
        EXPECT_EQ(PendingRules::ofCancelledAppointment(c.appId, c.cancelled),
                  c.mark == RowMark::Cancelled);
    }
    EXPECT_TRUE(PendingRules::alertBackground(true, RowMark::None));
    EXPECT_TRUE(PendingRules::alertBackground(true, RowMark::Missing));
    // A cancelled row's mark wins over the cell alert, whereas a missing file's mark gives way to
    // it.
    EXPECT_FALSE(PendingRules::alertBackground(true, RowMark::Cancelled));
    EXPECT_FALSE(PendingRules::alertBackground(false, RowMark::None));
}

TEST(PendingRules, WhatCountsAsHandledForRemoval) {
    struct Case {
        Page page;
        const char* mark;
        const char* listDate;
        bool handled;
    };
    // On Schedule and Repurchase the date alone decides: mark "1" without a date is unhandled, and
    // on Schedule mark "0" with a date is handled. On Invoice the mark decides, unless the date is
    // empty.
    const Case cases[] = {
        {Page::Schedule, "1", "", false},
        {Page::Schedule, "0", "2024-05-01 10:00:00", true},
        {Page::Repurchase, "1", "", false},
        {Page::Repurchase, "1", "2024-05-01", true},
        {Page::Invoice, "0", "2024-05-01", false},
        {Page::Invoice, "1", "2024-05-01", true},
        {Page::Invoice, "0", "", true}, // nothing to charge
    };
    for (const Case& c : cases)
        EXPECT_EQ(PendingRules::handledForRemoval(c.page, c.mark, c.listDate), c.handled)
            << pendingPage(c.page).name << " " << c.mark << " " << c.listDate;
}

TEST(PendingRules, TheMacroCommandsTexts) {
    // The question shows its argument in double quotes for the user to read; macroArgument below
    // uses single quotes and doubles those inside the text.
    EXPECT_EQ(PendingRules::macroQuestion("HandleInvoice", "CHARGE DATE"),
              "HandleInvoice(\"CHARGE DATE\") will be executed. Continue?");
    EXPECT_EQ(PendingRules::removeQuestion(3),
              "The following number of items will be removed: 3, Continue?");
    EXPECT_EQ(PendingRules::macroArgument("2024-05-17 09:30:00"), "'2024-05-17 09:30:00'");
    // An empty text still yields a pair of quotes, so the macro gets one empty argument and not
    // none.
    EXPECT_EQ(PendingRules::macroArgument(""), "''");
    EXPECT_EQ(PendingRules::macroArgument("it's"), "'it''s'");
}
