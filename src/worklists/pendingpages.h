#pragma once
// The four lists of the pending-documents window as one table: for each
// list its page and grid names, the flag that puts a document on it, the
// date column it shows, its mark column, the macro run on its documents, the
// column that older databases may lack, and its menus. The window builds
// its pages, layouts and menus from these rows alone.

#include "lists/listcolumns.h"
#include "records/pendinglist.h"

#include <array>
#include <string>
#include <vector>

// The commands of the window's menus.
enum class PendingCommand {
    Archive,
    SelectAll,
    RunMacro,
    Print,
    Schedule,
    Rejected,
    Planned,
    Ordered,
    Handled,
    Remove,
    OpenDocument
};

struct PendingMenuItem {
    const char* caption;
    const char* shortcut; // a QKeySequence text, "" for none
    PendingCommand command;
    bool visible = true; // a hidden item is also disabled
};

struct PendingPageKind {
    PendingList::Page page;
    const char* name;       // the page ("REVIEW")
    const char* caption;    // its tab ("Review")
    const char* gridName;   // its grid ("ReviewRows")
    const char* menuName;   // its main menu ("ReviewMenu")
    const char* popupName;  // its grid's popup menu ("PopupMenu1")
    const char* flagColumn; // the flag that lists a document here
    const char* markColumn; // column 3: SIGNED, or INV_HANDLED on the invoice list
    const char* markLabel;
    const char* dateColumn; // column 4: the list's date
    const char* dateLabel;
    const char* probeColumn;               // the optional column the list needs
    const char* macro;                     // run on the list's documents
    std::vector<const char*> extraColumns; // hidden columns only this list reads
    // The commands of the page's main menu after "&Archive" and "&Items",
    // and of the grid's popup menu before its separator.
    std::vector<PendingMenuItem> commands;
    std::vector<PendingMenuItem> popupCommands;
};

inline constexpr int pendingPageCount = 4;

// The lists in page order: REVIEW, SCHEDULE, REPURCHASE, INVOICE.
const std::array<PendingPageKind, pendingPageCount>& pendingPages();
const PendingPageKind& pendingPage(PendingList::Page page);

// The grid's columns: name, address, comment, the mark and the date shown
// (widths 100, 202, 208, 90, 171), then the hidden ones; the row id is
// PERSONAL_ID,DOC_NAME and nothing is edited in place.
ListLayout pendingLayout(const PendingPageKind& kind);

// The "&Items" submenu every page carries.
const std::vector<PendingMenuItem>& pendingItemsMenu();
