#pragma once
// One list of the pending-documents window, made from its row of the pages
// table (pendingpages.h): its statements, whether each document's file is
// there, the refusal of a document another workstation changed or moved,
// and its colours (alerts on single cells, red rows of cancelled
// appointments, grey rows of missing files).
//
// A list may hold many thousands of documents of which a screenful is seen:
// a document's file is looked at when its row is first painted (or anything
// else asks whether it is there), once per refresh, not for every row at
// once.

#include "lists/listpage.h"
#include "platform/containedpath.h"
#include "worklists/pendingpages.h"
#include "worklists/pendingrules.h"

#include <functional>
#include <optional>
#include <vector>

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
    // Whether the document's file stands in the documents folder as a plain
    // file by the file rule (no link, no "..", nothing but folders on the
    // way). Looked at once after each refresh of the list and again after the
    // row was read anew; AVAILABLE holds the answer from then on.
    bool available(int row = 0) const;
    // The files looked at since the last refresh.
    int filesChecked() const { return filesChecked_; }

    // Called on a double click on the grid.
    std::function<void()> OnDblClick;
    // The database has INV_HANDLED (an older layout has not: the schedule
    // list reads it as not handled).
    bool handledColumn = true;

protected:
    std::string listStatement() override;
    std::string rowStatement(const id_t& id) override;
    // Forgets what was known of the files: each is looked at again when needed.
    void afterRefresh(int& selectRow, bool isIdRow) override;
    // A row read anew may name another file.
    void afterRead(const id_t& id) override;
    RowStyle rowStyle(int row) const override;
    void adjustCell(CellLook& look) const override;
    void dblClick() override;

private:
    PendingRules::RowMark mark(int row) const;
    bool alertCell(int col, int row) const;

    const PendingPageKind& kind_;
    int markCol_ = -1;
    int dateCol_ = -1;
    int availableCol_ = -1;
    int fileCol_ = -1;
    // Per grid row: whether its file was looked at since the last refresh.
    mutable std::vector<bool> fileKnown_;
    // The documents folder, opened at the first look after a refresh.
    mutable std::optional<ContainedFiles> files_;
    mutable int filesChecked_ = 0;
};
