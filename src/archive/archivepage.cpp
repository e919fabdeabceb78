/*
 * Gives the archive's pages their shared menus, memo and event wiring. A page builds its main menu
 * and the grid's popup menu with makeMenus, which connects the items through onTriggered, so that
 * the handlers run under the window's guarded call. Modify, Select all and Print items go to the
 * window, while the other commands are functions the page hands in. A right click on the grid is
 * passed to the window together with the page it came from.
 */
#include "archive/archivepage.h"

#include "archive/farchive.h"

#include <QAction>
#include <QHBoxLayout>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QVBoxLayout>

TArchivePage::TArchivePage(TFarchive1& archive, ArchivePage which, const QString& caption,
                           ListLayout layout)
    : TListPage(archive, caption, std::move(layout)), archive_(archive), which_(which) {}

QWidget* TArchivePage::focusControl() const {
    return Rows;
}

void TArchivePage::contextPopup(QPoint mousePos, bool& handled) {
    archive_.DataRowsContextPopup(*this, mousePos, handled);
}

// The window is the connection's context object, so the connection ends with the window as well as
// with the action. The handler is moved into the lambda and lives as long as the connection.
void TArchivePage::onTriggered(QAction* action, std::function<void()> handler) {
    TFarchive1& w = archive_;
    connect(action, &QAction::triggered, &w, [this, &w, handler = std::move(handler)] {
        w.guarded([&] {
            // A menu item or shortcut leaves the focus in the memo: its
            // text is stored before the command reads the list again.
            w.endMemoEdit();
            endsOnRefusal(handler);
        });
    });
}

QMenuBar* TArchivePage::makeMenus(const QString& menuName, const QString& popupName,
                                  const MenuCommands& commands, const MenuItems& items,
                                  const std::function<void(QMenu& popup)>& popupExtra) {
    TFarchive1& w = archive_;
    auto* menu = new QMenuBar(&w);
    menu->setObjectName(menuName);
    // The fields of items are references, so this assignment sets the page's own pointer member
    // even though items itself is const.
    items.newItem = menu->addAction(QStringLiteral("&New"));
    QMenu* edit = menu->addMenu(QStringLiteral("&Edit"));
    modify1 = edit->addAction(QStringLiteral("&Modify"));
    modify1->setShortcut(QKeySequence(Qt::Key_F2));
    edit->addSeparator();
    items.remove = edit->addAction(QStringLiteral("&Delete"));
    items.remove->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    items.duplicate = edit->addAction(QStringLiteral("D&uplicate"));
    items.duplicate->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_U));
    selectAll1 = edit->addAction(QStringLiteral("Select &All"));
    selectAll1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    print1 = edit->addAction(QStringLiteral("&Print Items"));
    print1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    items.details = menu->addAction(QStringLiteral("&Details"));
    const auto modify = [&w] { w.modify1Click(); };
    const auto selectAll = [&w] { w.selectAll1Click(); };
    const auto print = [&w] { w.print1Click(); };
    onTriggered(items.newItem, commands.newItem);
    onTriggered(modify1, modify);
    onTriggered(items.remove, commands.remove);
    onTriggered(items.duplicate, commands.duplicate);
    onTriggered(selectAll1, selectAll);
    onTriggered(print1, print);
    onTriggered(items.details, commands.details);

    // The popup's actions run the same functions as the main menu's but carry no shortcuts: Qt
    // treats one key on two enabled actions as ambiguous and triggers neither.
    Popup = new QMenu(Rows);
    Popup->setObjectName(popupName);
    onTriggered(Popup->addAction(QStringLiteral("&Modify")), modify);
    onTriggered(Popup->addAction(QStringLiteral("De&tails")), commands.details);
    // Calling an empty std::function would throw, and a page without extra items passes none.
    if (popupExtra)
        popupExtra(*Popup);
    Popup->addSeparator();
    onTriggered(Popup->addAction(QStringLiteral("&Delete")), commands.remove);
    onTriggered(Popup->addAction(QStringLiteral("D&uplicate")), commands.duplicate);
    onTriggered(Popup->addAction(QStringLiteral("Select &All")), selectAll);
    onTriggered(Popup->addAction(QStringLiteral("&Print Items")), print);
    Rows->PopupMenu = Popup;
    return menu;
}

QPlainTextEdit* TArchivePage::addMemo(const QString& name, const QString& label, QWidget* beside) {
    Column->setContentsMargins(0, 0, 0, 4);
    Column->setSpacing(4);
    auto* memo = new QPlainTextEdit;
    memo->setObjectName(name);
    // Without this the Tab key would type a tab into the text instead of leaving the memo.
    memo->setTabChangesFocus(true);
    memo->setFixedHeight(116);
    auto* caption = new QLabel(label);
    caption->setBuddy(memo);
    auto* line = new QHBoxLayout;
    line->setContentsMargins(5, 0, 5, 0);
    if (beside)
        line->addWidget(beside);
    // The two stretches centre the label in the space that beside leaves free, not in the whole
    // line.
    line->addStretch(1);
    line->addWidget(caption);
    line->addStretch(1);
    Column->addLayout(line);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(5, 0, 5, 0);
    row->addWidget(memo);
    Column->addLayout(row);
    return memo;
}

// False tells the caller that the double click is still its own to handle.
bool TArchivePage::pickForScheduling() {
    if (!schedulingMode || pendingOpen)
        return false;
    archive().setModalResult(mrOk);
    return true;
}
