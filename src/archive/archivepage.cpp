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
    connect(action, &QAction::triggered, &archive_,
            [this, handler = std::move(handler)] { archive_.guarded(handler); });
}

const PageMenu& TArchivePage::buildMenus(const QString& menuName, const QString& popupName,
                                         PageCommands commands) {
    TFarchive1& w = archive_;
    PageMenu& menu = Menu;
    menu.bar = new QMenuBar(&w);
    menu.bar->setObjectName(menuName);
    menu.new1 = menu.bar->addAction(QStringLiteral("&New"));
    QMenu* edit = menu.bar->addMenu(QStringLiteral("&Edit"));
    menu.modify1 = edit->addAction(QStringLiteral("&Modify"));
    menu.modify1->setShortcut(QKeySequence(Qt::Key_F2));
    edit->addSeparator();
    menu.delete1 = edit->addAction(QStringLiteral("&Delete"));
    menu.delete1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    menu.duplicate1 = edit->addAction(QStringLiteral("D&uplicate"));
    menu.duplicate1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    menu.selectAll1 = edit->addAction(QStringLiteral("Select &All"));
    menu.selectAll1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    menu.print1 = edit->addAction(QStringLiteral("&Print Items"));
    menu.print1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    menu.details1 = menu.bar->addAction(QStringLiteral("&Details"));
    auto modify = [&w] { w.modify1Click(); };
    auto selectAll = [&w] { w.selectAll1Click(); };
    auto print = [&w] { w.print1Click(); };
    onTriggered(menu.new1, commands.newItem);
    onTriggered(menu.modify1, modify);
    onTriggered(menu.delete1, commands.deleteItem);
    onTriggered(menu.duplicate1, commands.duplicateItem);
    onTriggered(menu.selectAll1, selectAll);
    onTriggered(menu.print1, print);
    onTriggered(menu.details1, commands.details);

    Popup = new QMenu(Rows);
    Popup->setObjectName(popupName);
    onTriggered(Popup->addAction(QStringLiteral("&Modify")), modify);
    onTriggered(Popup->addAction(QStringLiteral("De&tails")), commands.details);
    for (auto& [caption, run] : commands.popupExtras)
        onTriggered(Popup->addAction(caption), run);
    Popup->addSeparator();
    onTriggered(Popup->addAction(QStringLiteral("&Delete")), commands.deleteItem);
    onTriggered(Popup->addAction(QStringLiteral("D&uplicate")), commands.duplicateItem);
    onTriggered(Popup->addAction(QStringLiteral("Select &All")), selectAll);
    onTriggered(Popup->addAction(QStringLiteral("&Print Items")), print);
    Rows->PopupMenu = Popup;
    return menu;
}
