#pragma once
// One list of the pending-documents window, made from its row of the pages
// table (pendingpages.h): its statements, whether each document's file is
// there, the refusal of a document another workstation changed or moved,
// and its colours (alerts on single cells, red rows of cancelled
// appointments, grey rows of missing files).

#include "lists/listpage.h"
#include "worklists/pendingpages.h"
#include "worklists/pendingrules.h"

#include <functional>

class TFmdetail1;

class TPendingPage : public TListPage {
    Q_OBJECT
public:
    TPendingPage(TFmdetail1& window, const PendingPageKind& kind);

    const PendingPageKind& kind() const { return kind_; }
    PendingList::Page page() const { return kind_.page; }

    // The database forms of the current row's (0) or another row's columns.
    std::string markFlag(int row = 0) const { return data(kind_.markColumn, row); }
    std::string listDate(int row = 0) const { return data(kind_.dateColumn, row); }
    bool ofCancelledAppointment(int row = 0) const;

    // Called on a double click on the grid.
    std::function<void()> OnDblClick;
    // The database has INV_HANDLED (an older layout has not: the schedule
    // list reads it as not handled).
    bool handledColumn = true;

protected:
    std::string listStatement() override;
    std::string rowStatement(const id_t& id) override;
    // AVAILABLE of every row from its file.
    void afterRefresh(int& selectRow, bool isIdRow) override;
    RowStyle rowStyle(int row) const override;
    void adjustCell(CellLook& look) const override;
    void dblClick() override;

private:
    PendingRules::RowMark mark(int row) const;
    bool alertCell(int col, int row) const;

    const PendingPageKind& kind_;
    int markCol_ = -1;
    int dateCol_ = -1;
};
