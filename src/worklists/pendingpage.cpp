/*
 * Supplies one pending list's statements and decides how its rows and cells are coloured. Column
 * positions are looked up once in the constructor and then used to match cells while painting.
 * Both rowStyle and adjustCell go through mark, which asks available about the file unless the
 * appointment is cancelled. The answer is kept in the AVAILABLE column with a flag per row;
 * afterRefresh drops all flags, afterRead only the current row's.
 */
#include "worklists/pendingpage.h"

#include "app/configfile.h"
#include "lists/fmdetail.h"
#include "platform/docfiles.h"
#include "records/tracks.h"

TPendingPage::TPendingPage(TFmdetail1& window, const PendingPageKind& kind)
    : TListPage(window, QString::fromUtf8(kind.caption), pendingLayout(kind)), kind_(kind) {
    markCol_ = col(kind.markColumn);
    dateCol_ = col(kind.dateColumn);
    availableCol_ = col("AVAILABLE");
    fileCol_ = col("DOC_DATA");
    Sheet->setObjectName(QString::fromUtf8(kind.name));
    Rows->setObjectName(QString::fromUtf8(kind.gridName));
}

std::string TPendingPage::listStatement() {
    return PendingList::listStatement(dialect(), kind_.page, handledColumn);
}

std::string TPendingPage::rowStatement(const id_t& id) {
    std::string personId, docName;
    // An id that does not split into person and document name gives an empty statement.
    if (!splitDocId(id, personId, docName))
        return {};
    return PendingList::rowStatement(dialect(), kind_.page, personId, docName, handledColumn);
}

void TPendingPage::afterRefresh(int&, bool) {
    // Flags are indexed by grid row, row 0 included: with a RowCount of 5, rows 1 to 4 use flags 1
    // to 4.
    fileKnown_.assign(static_cast<std::size_t>(Rows->RowCount()), false);
    // The folder is opened anew: the setting may name another one now.
    files_.reset();
    filesChecked_ = 0;
}

void TPendingPage::afterRead(const id_t& id) {
    // Clearing the flag is enough, as the next look overwrites AVAILABLE.
    if (const int row = currentRow(); row > 0 && static_cast<std::size_t>(row) < fileKnown_.size())
        fileKnown_[static_cast<std::size_t>(row)] = false;
    TListPage::afterRead(id);
}

bool TPendingPage::available(int row) const {
    // Row 0 stands for the current row; if that is 0 too, the range check below answers false.
    if (row == 0)
        row = currentRow();
    if (row < 1 || row >= Rows->RowCount())
        return false;
    const auto at = static_cast<std::size_t>(row);
    // Covers a grid that has grown since the flags were sized; added rows start as not looked at.
    if (fileKnown_.size() <= at)
        fileKnown_.resize(static_cast<std::size_t>(Rows->RowCount()), false);
    if (!fileKnown_[at]) {
        if (!files_)
            files_.emplace();
        const bool there = files_->plainFile(Rows->getData(fileCol_, row));
        ++filesChecked_;
        Rows->setData(there ? "1" : "0", availableCol_, row);
        fileKnown_[at] = true;
    }
    return Rows->getData(availableCol_, row) == "1";
}

bool TPendingPage::ofCancelledAppointment(int row) const {
    return PendingRules::ofCancelledAppointment(data("APP_ID", row), data("CANCELLED", row));
}

PendingRules::RowMark TPendingPage::mark(int row) const {
    const std::string appId = data("APP_ID", row);
    const std::string cancelled = data("CANCELLED", row);
    // A row written red says nothing of its file: the file is not looked at.
    if (PendingRules::ofCancelledAppointment(appId, cancelled))
        return PendingRules::RowMark::Cancelled;
    return PendingRules::rowMark(appId, cancelled, available(row) ? "1" : "0");
}

RowStyle TPendingPage::rowStyle(int row) const {
    switch (mark(row)) {
    case PendingRules::RowMark::Cancelled:
        return RowStyle::Alert;
    case PendingRules::RowMark::Missing:
        return RowStyle::Grey;
    case PendingRules::RowMark::None:
        break;
    }
    return RowStyle::Normal;
}

bool TPendingPage::alertCell(int col, int row) const {
    // On the invoice list only the date cell can alert, so its mark column never does.
    if (kind_.page == PendingList::Page::Invoice)
        return col == dateCol_ &&
               PendingRules::chargeDateAlert(listDate(row), markFlag(row), DateTime::date());
    if (col == markCol_)
        return PendingRules::unsignedAlert(markFlag(row), config.highlightUnsigned);
    if (col == dateCol_)
        return PendingRules::outdatedAlert(listDate(row), data("LAST_UPDATE", row));
    return false;
}

void TPendingPage::adjustCell(CellLook& look) const {
    if (look.fixed() || look.row < 1)
        return;
    // mark runs for each cell, alert or not, so the flag in available is what limits file look-ups
    // to one per row.
    if (PendingRules::alertBackground(alertCell(look.col, look.row), mark(look.row)))
        look.background = alertColour();
}

void TPendingPage::dblClick() {
    if (OnDblClick)
        OnDblClick();
}
