#include "archive/archivepage.h"

#include "archive/farchive.h"

TArchivePage::TArchivePage(TFarchive1& archive, ArchivePage which, const QString& caption,
                           ListLayout layout)
    : TListPage(archive, caption, std::move(layout)), archive_(archive), which_(which) {}

QWidget* TArchivePage::focusControl() const {
    return Rows;
}

void TArchivePage::contextPopup(QPoint mousePos, bool& handled) {
    archive_.DataRowsContextPopup(*this, mousePos, handled);
}
