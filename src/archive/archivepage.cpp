#include "archive/archivepage.h"

#include "archive/farchive.h"
#include "data/odbc.h"

TArchivePage::TArchivePage(TFarchive1& archive, ArchivePage which, const QString& caption,
                           ListLayout layout)
    : TListPage(archive, caption, std::move(layout)), archive_(archive), which_(which) {}

QWidget* TArchivePage::focusControl() const {
    return Rows;
}

void TArchivePage::contextPopup(QPoint mousePos, bool& handled) {
    archive_.DataRowsContextPopup(*this, mousePos, handled);
}

void TArchivePage::afterRead(const id_t& id) {
    try {
        TListPage::afterRead(id);
    } catch (const UserException&) {
        Odbc* connection = listQuery.connection();
        if (connection && !window().isChanged())
            connection->commit();
        throw;
    }
}
