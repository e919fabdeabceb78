#include "archive/archivepage.h"

#include "archive/farchive.h"

#include <QMenu>
#include <QMenuBar>

TArchivePage::TArchivePage(TFarchive1& archive, ArchivePage which, const QString& caption,
                           ListLayout layout)
    : TListPage(archive, caption, std::move(layout)), archive_(archive), which_(which) {}

QWidget* TArchivePage::focusControl() const {
    return Rows;
}

void TArchivePage::contextPopup(QPoint mousePos, bool& handled) {
    archive_.DataRowsContextPopup(*this, mousePos, handled);
}

void TArchivePage::onTriggered(QAction* action, std::function<void()> handler) {
    TFarchive1& w = archive_;
    connect(action, &QAction::triggered, &w,
            [&w, handler = std::move(handler)] { w.guarded(handler); });
}

TArchivePage::EditActions TArchivePage::addEditMenu(QMenuBar* menu, std::function<void()> remove,
                                                    std::function<void()> duplicate) {
    TFarchive1& w = archive_;
    EditActions actions;
    QMenu* edit = menu->addMenu(QStringLiteral("&Edit"));
    actions.modify1 = edit->addAction(QStringLiteral("&Modify"));
    actions.modify1->setShortcut(QKeySequence(Qt::Key_F2));
    edit->addSeparator();
    actions.delete1 = edit->addAction(QStringLiteral("&Delete"));
    actions.delete1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    actions.duplicate1 = edit->addAction(QStringLiteral("D&uplicate"));
    actions.duplicate1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    actions.selectAll1 = edit->addAction(QStringLiteral("Select &All"));
    actions.selectAll1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    actions.print1 = edit->addAction(QStringLiteral("&Print Items"));
    actions.print1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    onTriggered(actions.modify1, [&w] { w.modify1Click(); });
    onTriggered(actions.delete1, std::move(remove));
    onTriggered(actions.duplicate1, std::move(duplicate));
    onTriggered(actions.selectAll1, [&w] { w.selectAll1Click(); });
    onTriggered(actions.print1, [&w] { w.print1Click(); });
    return actions;
}

void TArchivePage::addPopupEnd(std::function<void()> remove, std::function<void()> duplicate) {
    TFarchive1& w = archive_;
    Popup->addSeparator();
    onTriggered(Popup->addAction(QStringLiteral("&Delete")), std::move(remove));
    onTriggered(Popup->addAction(QStringLiteral("D&uplicate")), std::move(duplicate));
    onTriggered(Popup->addAction(QStringLiteral("Select &All")), [&w] { w.selectAll1Click(); });
    onTriggered(Popup->addAction(QStringLiteral("&Print Items")), [&w] { w.print1Click(); });
}
