#pragma once
// TAppListPage: a work-list page whose rows are appointments or documents
// of appointments. A row of a cancelled appointment is red (a document whose
// appointment no longer exists counts as cancelled, since its CANCELLED is
// empty), a double click opens the row in the archive, and the page names
// the macro its Run Macro runs. Its rows are never edited and, unless a
// page says otherwise, never re-read.

#include "lists/listpage.h"

#include <string>

class TAppListFrame;

class TAppListPage : public TListPage {
    Q_OBJECT
public:
    TAppListPage(TAppListFrame& window, const QString& caption, ListLayout layout,
                 std::string macro);

    // The word processor's macro of the page.
    const std::string macro;

protected:
    std::string rowStatement(const id_t& id) override;
    RowStyle rowStyle(int row) const override;
    void dblClick() override;

private:
    TAppListFrame& frame_;
};
