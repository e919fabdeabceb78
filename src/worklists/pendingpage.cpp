#include "worklists/pendingpage.h"

#include "app/configfile.h"
#include "lists/fmdetail.h"
#include "platform/containedpath.h"
#include "platform/docfiles.h"
#include "records/tracks.h"

TPendingPage::TPendingPage(TFmdetail1& window, const PendingPageKind& kind)
    : TListPage(window, QString::fromUtf8(kind.caption), pendingLayout(kind)), kind_(kind) {
    markCol_ = col(kind.markColumn);
    dateCol_ = col(kind.dateColumn);
    Sheet->setObjectName(QString::fromUtf8(kind.name));
    Rows->setObjectName(QString::fromUtf8(kind.gridName));
}

std::string TPendingPage::listStatement() {
    return PendingList::listStatement(dialect(), kind_.page, handledColumn);
}

std::string TPendingPage::rowStatement(const id_t& id) {
    std::string personId, docName;
    if (!splitDocId(id, personId, docName))
        return {};
    return PendingList::rowStatement(dialect(), kind_.page, personId, docName, handledColumn);
}

void TPendingPage::afterRefresh(int&, bool) {
    const ContainedFiles files;
    for (int row = 1; row < Rows->RowCount(); ++row)
        setData("AVAILABLE", files.plainFile(data("DOC_DATA", row)) ? "1" : "0", row);
}

bool TPendingPage::ofCancelledAppointment(int row) const {
    return PendingRules::ofCancelledAppointment(data("APP_ID", row), data("CANCELLED", row));
}

PendingRules::RowMark TPendingPage::mark(int row) const {
    return PendingRules::rowMark(data("APP_ID", row), data("CANCELLED", row),
                                 data("AVAILABLE", row));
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
    if (PendingRules::alertBackground(alertCell(look.col, look.row), mark(look.row)))
        look.background = alertColour();
}

void TPendingPage::dblClick() {
    if (OnDblClick)
        OnDblClick();
}
