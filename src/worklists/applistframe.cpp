/*
 * Sets up the menu bar and popup menu that the list windows have in common and passes their
 * commands to the click handlers, each through guarded. Derived windows hang their pages on these
 * menus with addAppPage and supply the archive and macro handlers. A command carries no page of
 * its own: the handlers ask for the current one when they run. A derived macro handler ends in
 * runMacro, which does the checking and asking before any row is touched.
 */
#include "worklists/applistframe.h"

#include "platform/messages.h"
#include "worklists/listmacro.h"

#include <QAction>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

TAppListFrame::TAppListFrame(const QString& caption, QWidget* owner) : TFmdetail1(owner) {
    setWindowTitle(caption);
    savedCaption = caption.toStdString();

    // The inner lambda copies handler, because the parameter is gone once the constructor returns
    // while the connection lasts as long as the action and the window.
    auto on = [this](QAction* action, const std::function<void()>& handler) {
        connect(action, &QAction::triggered, this, [this, handler] { guarded(handler); });
    };
    ListMenu = new QMenuBar(this);
    archive1 = ListMenu->addAction(QStringLiteral("&Archive"));
    QMenu* items = ListMenu->addMenu(QStringLiteral("&Items"));
    selectAll1 = items->addAction(QStringLiteral("Select &All"));
    selectAll1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_A));
    macro1 = items->addAction(QStringLiteral("Run &Macro"));
    macro1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_M));
    print1 = items->addAction(QStringLiteral("&Print Items"));
    print1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));

    // The popup's items carry no shortcuts: the menu's have them.
    PopupMenu1 = new QMenu(this);
    popupSelectAll1 = PopupMenu1->addAction(QStringLiteral("Select &All"));
    popupMacro1 = PopupMenu1->addAction(QStringLiteral("Run &Macro"));
    popupPrint1 = PopupMenu1->addAction(QStringLiteral("&Print Items"));

    on(archive1, [this] { archive1Click(); });
    for (QAction* action : {selectAll1, popupSelectAll1})
        on(action, [this] { selectAll1Click(); });
    for (QAction* action : {macro1, popupMacro1})
        on(action, [this] { macro1Click(); });
    for (QAction* action : {print1, popupPrint1})
        on(action, [this] { print1Click(); });
}

TAppListFrame::~TAppListFrame() = default;

// One popup serves all pages, so its actions cannot tell which grid was clicked and rely on the
// current page.
void TAppListFrame::addAppPage(TAppListPage& page) {
    page.Rows->PopupMenu = PopupMenu1;
    addPage(page, ListMenu);
}

void TAppListFrame::Refresh() {
    // The pages are read when they are shown.
}

// Null when there is no current page or it is of another kind, so callers test the result.
TAppListPage* TAppListFrame::currentAppPage() const {
    return qobject_cast<TAppListPage*>(currentListPage());
}

void TAppListFrame::selectAll1Click() {
    // The grid is the window's one control that takes the focus; Ctrl+A
    // selects all where it has it.
    if (TDataRows* grid = currentRows())
        grid->setFocus(Qt::OtherFocusReason);
    QKeyEvent ctrlA(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
    FormKeyDown(&ctrlA);
}

void TAppListFrame::print1Click() {
    PrintSelection();
}

void TAppListFrame::runMacro(const std::string& subject,
                             const std::function<void(TAppListPage&)>& perRow) {
    // Row 0 is no data row. Both this test and the question come before the loop, so a refusal
    // leaves the selection unprocessed.
    TAppListPage* page = currentAppPage();
    if (!page || page->currentRow() == 0)
        return;
    if (!yesNoBox(ListMacro::question(page->macro, subject)))
        return;
    forEachSelectedRow([&](int) { perRow(*page); }, true);
}
