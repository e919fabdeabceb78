/*
 * Gives work-list rows their colour and double-click action, and supplies an empty row statement.
 */
#include "worklists/applistpage.h"

#include "worklists/applistframe.h"

TAppListPage::TAppListPage(TAppListFrame& window, const QString& caption, ListLayout layout,
                           std::string macro)
    : TListPage(window, caption, std::move(layout)), macro(std::move(macro)), frame_(window) {}

std::string TAppListPage::rowStatement(const id_t&) {
    return {};
}

// With an APP_ID, CANCELLED "1" or "" gives Alert and "0" gives Normal; without an APP_ID the row
// stays Normal.
RowStyle TAppListPage::rowStyle(int row) const {
    return !data("APP_ID", row).empty() && data("CANCELLED", row) != "0" ? RowStyle::Alert
                                                                         : RowStyle::Normal;
}

void TAppListPage::dblClick() {
    frame_.guarded([this] { frame_.archive1Click(); });
}
