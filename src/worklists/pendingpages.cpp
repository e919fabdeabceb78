/*
 * Describes the pending window's pages as data, so that one page class can serve them all. A table
 * entry names a page's widgets, its mark and date columns, further columns and menus, and
 * pendingLayout turns the entry into a column list. Menu entries carry a PendingCommand instead of
 * a handler, so the table needs no knowledge of the window.
 */
#include "worklists/pendingpages.h"

using Page = PendingList::Page;
using C = PendingCommand;

const std::array<PendingPageKind, pendingPageCount>& pendingPages() {
    // Built on the first call and kept until the program ends, which lets TPendingPage hold a
    // reference to its entry. The values are matched to the fields by position, so two swapped
    // texts would still compile.
    static const std::array<PendingPageKind, pendingPageCount> pages{{
        {Page::Review,
         "REVIEW",
         "Review",
         "ReviewRows",
         "ReviewMenu",
         "PopupMenu1",
         "PENDING_REVIEW",
         "SIGNED",
         "SIGNED",
         "REVIEWED_DATE",
         "REJECTED",
         "REVIEWED_DATE",
         "PendingReview",
         {},
         {{"&Schedule", "", C::Schedule}, {"&Rejected", "", C::Rejected}},
         {{"&Schedule", "", C::Schedule}, {"&Rejected", "", C::Rejected}}},
        {Page::Schedule,
         "SCHEDULE",
         "Schedule",
         "ScheduleRows",
         "ScheduleMenu",
         "PopupMenu2",
         "PENDING_SCHEDULE",
         "SIGNED",
         "SIGNED",
         "PLANNED_DATE",
         "PLANNED",
         "PLANNED_DATE",
         "PendingSchedule",
         {"ORDERED_DATE", "CHARGE_DATE", "PENDING_REPURCHASE", "PENDING_INVOICE", "INV_HANDLED"},
         {{"&Planned", "", C::Planned},
          {"&Remove", "Del", C::Remove},
          // Only the scheduling wizard opens a document from here.
          {"&Schedule", "", C::OpenDocument, false}},
         {{"Pla&nned", "", C::Planned}, {"&Remove", "", C::Remove}}},
        {Page::Repurchase,
         "REPURCHASE",
         "Repurchase",
         "PurchaseRows",
         "RepurchaseMenu",
         "PopupMenu3",
         "PENDING_REPURCHASE",
         "SIGNED",
         "SIGNED",
         "ORDERED_DATE",
         "ORDERED",
         "ORDERED_DATE",
         "HandlePurchase",
         {},
         {{"&Ordered", "", C::Ordered}, {"&Remove", "Del", C::Remove}},
         {{"&Ordered", "", C::Ordered}, {"&Remove", "", C::Remove}}},
        {Page::Invoice,
         "INVOICE",
         "Invoice",
         "InvoiceRows",
         "InvoiceMenu",
         "PopupMenu4",
         "PENDING_INVOICE",
         "INV_HANDLED",
         "HANDLED",
         "until",
         "CHARGE DATE",
         "INV_HANDLED",
         "HandleInvoice",
         {},
         {{"&Handled", "", C::Handled}, {"&Remove", "Del", C::Remove}},
         {{"&Handled", "", C::Handled}, {"&Remove", "", C::Remove}}},
    }};
    return pages;
}

const PendingPageKind& pendingPage(Page page) {
    // The enum value is the index, without a range check. The entries must therefore stand in the
    // order of Page: Schedule is the second entry and needs the value 1.
    return pendingPages()[static_cast<std::size_t>(page)];
}

ListLayout pendingLayout(const PendingPageKind& kind) {
    // Both the mark and the date column come from the entry; the other columns are common to all
    // pages.
    std::vector<ListColumn> columns{
        {"LASTNAME", "NAME", 100},
        {"ADDRESS", "ADDRESS", 202},
        {"COMMENT", "COMMENT", 208},
        {kind.markColumn, kind.markLabel, 90, Conversion::YesNo, Align::Center},
        {kind.dateColumn, kind.dateLabel, 171},
        {"APP_ID", ""},
        // A document without appointment counts as cancelled.
        {"CANCELLED", "", 0, Conversion::EmptyCancelled},
        {"PERSONAL_ID", ""},
        {"DOC_NAME", "", 0, Conversion::QuotedName},
        {"LAST_UPDATE", ""},
        {"LAST_UPDATE_UTC", ""},
        // Not read: whether the document's file is there, set after a refresh.
        {"AVAILABLE", "", 0, Conversion::EmptyZero},
    };
    // The extra columns go between the 12 common ones and DOC_DATA: the schedule page has 5 and
    // ends with 18 columns, a page without extras has 13. The wizard reads INV_HANDLED from the
    // schedule page's extras.
    for (const char* extra : kind.extraColumns)
        columns.push_back({extra, ""});
    columns.push_back({"DOC_DATA", ""});
    // A document is identified by person and name together, the same pair that rowStatement splits
    // out of an id.
    return ListLayout(std::move(columns), "PERSONAL_ID,DOC_NAME");
}

const std::vector<PendingMenuItem>& pendingItemsMenu() {
    // One list for all pages, since these commands do not depend on the page.
    static const std::vector<PendingMenuItem> items{
        {"Select &All", "Ctrl+A", C::SelectAll},
        {"Run &Macro", "Ctrl+M", C::RunMacro},
        {"&Print Items", "Ctrl+P", C::Print},
    };
    return items;
}
