/*
 * Builds four list pages from a table and carries out their commands. A menu action passes through
 * runCommand to a handler, which as a rule finds the document, asks the user, reads the row again,
 * writes through change and commits. docPersonId and docName carry the document between these
 * steps, so they must be set before a statement is made from them. Removing and the macro work
 * through the selected rows one by one. The scheduling wizard shares the window: schedulingMode
 * alters the tabs shown, the double click and the appointment that gets written.
 */
#include "worklists/fpending.h"

#include "app/configfile.h"
#include "app/plannerlink.h"
#include "controls/rowcontrol.h"
#include "platform/messages.h"
#include "records/tracks.h"
#include "worklists/fcomplete.h"
#include "worklists/pendingrules.h"

#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>

TFpending1* Fpending1 = nullptr;

using Page = PendingList::Page;

std::string documentFile(const std::string& docData) {
    return TFbase1::docFilePath(docData);
}

// Text that tryParseDb rejects counts as a missing stamp, so callers get 0 and no error.
TDateTime storedStamp(const std::string& text) {
    TDateTime stamp = 0;
    return DateTime::tryParseDb(text, stamp) ? stamp : 0;
}

namespace {

// Flags arrive as text: "" and "0" are not set, and anything else, such as "1", is.
bool isSet(const std::string& flag) {
    return !flag.empty() && flag != "0";
}

} // namespace

// ---------------------------------------------------------------- construction

TFpending1::TFpending1(QWidget* owner) : TFmdetail1(owner) {
    setObjectName(QStringLiteral("Fpending1"));
    setWindowTitle(QStringLiteral("Pending"));
    // buildPage files each page under the number of its kind, so the table must hold all four
    // kinds before the indexes below can be used.
    for (const PendingPageKind& kind : pendingPages())
        buildPage(kind);
    setupPages();
    // The fixed indexes must agree with the order of PendingList::Page, because buildPage uses its
    // values as positions.
    Review = pages_[0];
    Schedule = pages_[1];
    Repurchase = pages_[2];
    Invoice = pages_[3];
    REVIEW = Review->Sheet;
    SCHEDULE = Schedule->Sheet;
    REPURCHASE = Repurchase->Sheet;
    INVOICE = Invoice->Sheet;
    ReviewRows = Review->Rows;
    ScheduleRows = Schedule->Rows;
    PurchaseRows = Repurchase->Rows;
    InvoiceRows = Invoice->Rows;
    RowControl->setCurrentIndex(0);
    probeColumns();
    // Read straight after the probe, because view later switches the same tab by mode and setting,
    // and the tab alone could then no longer tell what the database supports.
    reviewSupported = REVIEW->TabVisible();
    FormCreate();
}

TFpending1::~TFpending1() {
    if (Fpending1 == this)
        Fpending1 = nullptr;
}

// Needs the finished pages. pageMenus is read by position, so the pages must have been added in
// the order review, schedule, repurchase, invoice, or the menus end up under the wrong names.
void TFpending1::FormCreate() {
    // Every page's menu was registered with the page (addPage).
    ReviewMenu = pageMenus[0];
    ScheduleMenu = pageMenus[1];
    RepurchaseMenu = pageMenus[2];
    InvoiceMenu = pageMenus[3];
    // Null when the schedule page's menu table has no such command.
    openDocument1 = menuAction(Page::Schedule, PendingCommand::OpenDocument);
}

// The page's place in pages_ comes from its kind, not from its position in the table. Its menu bar
// is handed over together with the page, and FormCreate later picks it up from there.
void TFpending1::buildPage(const PendingPageKind& kind) {
    auto* page = new TPendingPage(*this, kind);
    pages_[static_cast<std::size_t>(kind.page)] = page;
    page->OnDblClick = [this] { DataRowsDblClick(); };
    page->Rows->PopupMenu = buildPopup(*page);
    addPage(*page, buildMenu(*page));
}

QAction* TFpending1::addCommand(QWidget* menu, TPendingPage& page, const PendingMenuItem& item,
                                bool withShortcut) {
    // The caption, shortcut and command are all copied out of item, so it may be a temporary, as
    // the Archive entry in buildMenu is.
    auto* action = new QAction(QString::fromUtf8(item.caption), menu);
    // The context menu repeats commands of the menu bar. Qt triggers neither of two active actions
    // with the same shortcut, so only the menu bar's action gets it. An empty string means no
    // shortcut.
    if (withShortcut && *item.shortcut)
        action->setShortcut(QKeySequence(QString::fromUtf8(item.shortcut)));
    action->setVisible(item.visible);
    // A hidden command is disabled too, so its shortcut cannot start it.
    action->setEnabled(item.visible);
    menu->addAction(action);
    // The page is captured by reference and must outlive the action, while the command is copied.
    // endsOnRefusal lies inside guarded, so it meets an exception first and guarded gets what
    // passes it.
    connect(action, &QAction::triggered, this, [this, &page, command = item.command] {
        guarded([&] { page.endsOnRefusal([&] { runCommand(page, command); }); });
    });
    return action;
}

// Puts Archive first, then the Items menu that all pages share, then the page's own commands. Each
// action is filed under page and command for menuAction; if a command came twice, the later action
// would replace the earlier one there.
QMenuBar* TFpending1::buildMenu(TPendingPage& page) {
    auto* menu = new QMenuBar(this);
    menu->setObjectName(QString::fromUtf8(page.kind().menuName));
    const Page kind = page.page();
    actions_[{kind, PendingCommand::Archive}] =
        addCommand(menu, page, {"&Archive", "", PendingCommand::Archive}, true);
    QMenu* items = menu->addMenu(QStringLiteral("&Items"));
    for (const PendingMenuItem& item : pendingItemsMenu())
        actions_[{kind, item.command}] = addCommand(items, page, item, true);
    for (const PendingMenuItem& item : page.kind().commands)
        actions_[{kind, item.command}] = addCommand(menu, page, item, true);
    return menu;
}

// The actions made here are not filed in actions_, so menuAction finds the menu bar's action, and
// disabling that one leaves its twin in the context menu as it was.
QMenu* TFpending1::buildPopup(TPendingPage& page) {
    auto* popup = new QMenu(this);
    popup->setObjectName(QString::fromUtf8(page.kind().popupName));
    for (const PendingMenuItem& item : page.kind().popupCommands)
        addCommand(popup, page, item, false);
    popup->addSeparator();
    for (const PendingMenuItem& item : pendingItemsMenu())
        addCommand(popup, page, item, false);
    return popup;
}

// Only Remove passes page on. The other handlers choose their page themselves: Rejected works on
// the review list, for example, and the macro on the current page.
void TFpending1::runCommand(TPendingPage& page, PendingCommand command) {
    switch (command) {
    case PendingCommand::Archive:
        return archive1Click();
    case PendingCommand::SelectAll:
        return selectAll1Click();
    case PendingCommand::RunMacro:
        return macro1Click();
    case PendingCommand::Print:
        return printClick();
    case PendingCommand::Schedule:
        return reviewSchedule1Click();
    case PendingCommand::Rejected:
        return reviewRejected1Click();
    case PendingCommand::Planned:
        return scheduleComplete1Click();
    case PendingCommand::Ordered:
        return repurchaseOrdered1Click();
    case PendingCommand::Handled:
        return invoiceHandled1Click();
    case PendingCommand::Remove:
        return removeItems(page);
    case PendingCommand::OpenDocument:
        return openDocument1Click();
    }
}

void TFpending1::probeColumns() {
    // Without a connection a failed probe would say nothing about the columns, so the tabs stay as
    // they are.
    if (!database || !database->connected() || Exceptions::applicationTerminating())
        return;
    for (TPendingPage* page : pages_) {
        // Each page has its own try, so a missing column hides one list and the remaining ones are
        // still probed.
        try {
            page->query.execSQL(PendingList::probeStatement(page->kind().probeColumn));
        } catch (const DBException&) {
            // An older database: the list is not offered, and nobody is told.
            page->Sheet->SetTabVisible(false);
            // The schedule list reads the invoice's flag as not handled.
            if (page->page() == Page::Invoice)
                pages_[static_cast<std::size_t>(Page::Schedule)]->handledColumn = false;
        }
    }
    // The probes changed nothing; the change they opened holds no lock for long.
    commit();
}

TPendingPage& TFpending1::page(Page kind) const {
    return *pages_[static_cast<std::size_t>(kind)];
}

QAction* TFpending1::menuAction(Page kind, PendingCommand command) const {
    const auto found = actions_.find({kind, command});
    return found == actions_.end() ? nullptr : found->second;
}

// Falls back to the review page when no page is current, so callers need no null test. The cast
// relies on this window adding no pages but TPendingPage ones.
TPendingPage& TFpending1::currentPendingPage() const {
    auto* current = static_cast<TPendingPage*>(currentListPage());
    return current ? *current : *pages_[0];
}

bool TFpending1::anyPageVisible() const {
    for (const TPendingPage* page : pages_)
        if (page->Sheet->TabVisible())
            return true;
    return false;
}

// ---------------------------------------------------------------- opening

int TFpending1::view(TTabSheet* page, std::string& docId) {
    // The review tab needs all three: normal mode, a database that has the column, and the setting
    // switched on.
    REVIEW->SetTabVisible(!schedulingMode && reviewSupported && config.review);
    if (!page)
        page = REVIEW;
    // Only the review page is replaced when hidden. With the review and schedule lists hidden, for
    // example, the repurchase list opens; if no tab is visible at all, INVOICE stands.
    if (page == REVIEW && !REVIEW->TabVisible()) {
        page = INVOICE;
        for (TTabSheet* next : {SCHEDULE, REPURCHASE, INVOICE})
            if (next->TabVisible()) {
                page = next;
                break;
            }
    }
    // pageIds is indexed by tab position, so the schedule list's place is looked up. In normal
    // mode docId is not read, yet it is overwritten afterwards in both modes, whatever the modal
    // result.
    const auto schedule = static_cast<std::size_t>(RowControl->indexOf(SCHEDULE));
    if (schedulingMode)
        pageIds[schedule] = docId;
    const int result = TFmdetail1::view(page);
    docId = pageIds[schedule];
    return result;
}

void TFpending1::Refresh() {
    TRACE_METHOD("TFpending1", "Refresh");
}

// ---------------------------------------------------------------- the common course

bool TFpending1::commandDocument(TPendingPage& page) {
    // Cleared first, so a refused command leaves no earlier document behind for a later statement.
    docPersonId.clear();
    docName.clear();
    TDataRows& grid = *page.Rows;
    if (grid.rowSelected() == 0 || grid.RowState() == rsEditing)
        return false;
    return splitDocId(grid.getId(grid.Row()), docPersonId, docName);
}

// The changed flag comes last and is raised only if the statement and the re-read went through.
// reread is false where the caller goes on to clear the row from the list. The commit is not made
// here.
void TFpending1::change(TPendingPage& page, const std::string& sql, bool reread) {
    rollbackRule([&] {
        page.query.execSQL(sql);
        if (reread)
            page.Rows->readRow(false);
        setChanged(true);
    });
}

// The question is answered before the row is read again, so no lock taken by that read waits for
// the user. After true the caller writes at once.
bool TFpending1::startCommand(TPendingPage& page, int question) {
    if (!commandDocument(page) || !yesNoBox(loadStr(question)))
        return false;
    // A document another workstation changed or moved stops here (83).
    page.Rows->readRow(true);
    return true;
}

void TFpending1::reviewSchedule1Click() {
    TPendingPage& page = *Review;
    if (!startCommand(page, 66))
        return;
    change(page, PendingList::scheduleStatement(page.dialect(), docPersonId, docName), false);
    // Committed before the list is touched, so an error while refreshing can no longer undo the
    // update.
    commit();
    // The document is on the schedule list now; its neighbour becomes current.
    page.Rows->clearRow(page.Rows->Row());
    page.Rows->refreshNext();
}

// The row stays in the list here and is read again, so it shows what the statement wrote.
void TFpending1::reviewRejected1Click() {
    TPendingPage& page = *Review;
    if (!startCommand(page, 63))
        return;
    change(page, PendingList::reviewedStatement(page.dialect(), docPersonId, docName), true);
    commit();
}

void TFpending1::repurchaseOrdered1Click() {
    TPendingPage& page = *Repurchase;
    if (!startCommand(page, 64))
        return;
    change(page, PendingList::orderedStatement(page.dialect(), docPersonId, docName), true);
    commit();
}

void TFpending1::invoiceHandled1Click() {
    TPendingPage& page = *Invoice;
    if (!startCommand(page, 65))
        return;
    // The charge date as the list shows it after the re-read.
    const std::string charge = page.listDate();
    // Does the work of change without reading the row again: only the INV_HANDLED cell is set to
    // show the new state.
    rollbackRule([&] {
        page.query.execSQL(
            PendingList::handledStatement(page.dialect(), docPersonId, docName, charge));
        page.setData("INV_HANDLED", "1");
        setChanged(true);
    });
    commit();
}

// Works out the dialog's presets from the row and the settings, lets the user answer, and merges
// document, presets and answer into the values to write. Until the dialog is confirmed, nothing is
// read again or written.
void TFpending1::scheduleComplete1Click() {
    TPendingPage& page = *Schedule;
    if (!commandDocument(page))
        return;
    // Filled by position, so the order must match CompletionRules::Document. A date counts as
    // present when its text is not empty, a flag when isSet says so: "0" in PENDING_INVOICE gives
    // false.
    const CompletionRules::Document document{
        !page.data("PLANNED_DATE").empty(), isSet(page.data("PENDING_REPURCHASE")),
        !page.data("ORDERED_DATE").empty(), isSet(page.data("PENDING_INVOICE")),
        isSet(page.data("INV_HANDLED")),    page.data("CHARGE_DATE")};
    const CompletionRules::Presets presets = CompletionRules::presets(
        document, {config.repurchase, config.invoice, schedulingMode, pendingOpen},
        DateTime::date());
    if (!Fcomplete1)
        throw PROG_EXCEPTION("TFpending1: no completion dialog");
    Fcomplete1->preset(presets);
    // Cancel, Escape and the close box end the command with nothing written.
    if (Fcomplete1->exec() != mrOk)
        return;
    PendingList::Planned planned =
        CompletionRules::outcome(document, presets, Fcomplete1->answer());
    // In scheduling mode the appointment is the one the wizard left in the planner link just
    // before it called this command.
    if (schedulingMode)
        planned.appId = requirePlannerLink().locateAppId();
    // Read again only once the dialog has closed, so no lock waits for the answer, and a document
    // changed meanwhile stops the command before the write.
    page.Rows->readRow(true);
    change(page, PendingList::plannedStatement(page.dialect(), docPersonId, docName, planned),
           true);
    commit();
}

// ---------------------------------------------------------------- several rows

void TFpending1::scheduleRemove1Click() {
    // Without effect while another page is in front, because removeItems accepts only the current
    // one.
    removeItems(*Schedule);
}

void TFpending1::repurchaseRemove1Click() {
    removeItems(*Repurchase);
}

void TFpending1::invoiceRemove1Click() {
    removeItems(*Invoice);
}

void TFpending1::removeItems(TPendingPage& page) {
    if (&page != &currentPendingPage() || page.currentRow() == 0)
        return;
    // The selection is clipped to the data rows before counting. With Top 0, Bottom 9 and RowCount
    // 6 the rows run from 1 to 5, which makes 5; the outer max keeps the count at 1 or more.
    const DataRowsCore::GridRect selection = page.Rows->Selection();
    const int count = std::max(1, std::min(selection.Bottom, page.Rows->RowCount() - 1) -
                                      std::max(selection.Top, 1) + 1);
    const std::string question = count == 1 ? loadStr(68) : PendingRules::removeQuestion(count);
    if (!yesNoBox(question))
        return;
    forEachSelectedRow([&](int row) { removeItem(page, row); }, true);
    // Refreshed once after the loop, because a refresh within it could renumber the rows still to
    // come.
    page.Rows->refreshNext();
}

void TFpending1::removeItem(TPendingPage& page, int row) {
    std::string personId, name;
    if (!splitDocId(page.rowId(row), personId, name))
        return;
    // Whether the item counts as handled depends on the list, its mark and its date. Answering No
    // to the warning leaves just this item alone.
    const bool handled =
        PendingRules::handledForRemoval(page.page(), page.markFlag(row), page.listDate(row));
    // Only items of a cancelled appointment leave unhandled without a question.
    if (!handled && !page.ofCancelledAppointment(row) &&
        !yesNoBox(loadStr(67), QMessageBox::Warning, true))
        return;
    // readRow takes no row number and reads the current row, so forEachSelectedRow must have made
    // row the current one.
    page.Rows->readRow(true);
    change(page,
           PendingList::removeStatement(page.dialect(), page.kind().flagColumn, personId, name),
           false);
    page.Rows->clearRow(row);
}

void TFpending1::macro1Click() {
    TPendingPage& page = currentPendingPage();
    if (page.currentRow() == 0)
        return;
    // Asked once for the whole selection, not for each document.
    if (!yesNoBox(PendingRules::macroQuestion(page.kind().macro, page.kind().dateLabel)))
        return;
    forEachSelectedRow([&](int row) { runMacro(page, row); }, true);
}

void TFpending1::runMacro(TPendingPage& page, int row) {
    std::string personId, name;
    if (!splitDocId(page.rowId(row), personId, name))
        return;
    // Nothing is held while the word processor runs or its questions wait.
    page.lookAtRow();
    if (page.ofCancelledAppointment())
        return;
    // commandDocument is not used on this path, so the document is set here for recordMacroOutcome
    // to find.
    docPersonId = personId;
    docName = name;
    // A macro that reports no success leaves the document unrecorded.
    if (!macroExecute(documentFile(page.data("DOC_DATA")), page.kind().macro,
                      PendingRules::macroArgument(page.listDate()),
                      storedStamp(page.data("LAST_UPDATE_UTC"))))
        return;
    // The schedule list's macro records nothing.
    if (page.page() == Page::Schedule)
        return;
    // The outcome is written over the document as it is now, under its lock,
    // and committed before the next document.
    page.Rows->readRow(true);
    recordMacroOutcome(page);
    commit();
}

// Review and Repurchase write the same statements as the menu commands for rejected and ordered.
// The invoice's charge date comes from the row that runMacro has just read again. The caller
// commits.
void TFpending1::recordMacroOutcome(TPendingPage& page) {
    const Dialect& d = page.dialect();
    switch (page.page()) {
    case Page::Review:
        return change(page, PendingList::reviewedStatement(d, docPersonId, docName), true);
    case Page::Repurchase:
        return change(page, PendingList::orderedStatement(d, docPersonId, docName), true);
    case Page::Invoice:
        return change(page, PendingList::handledStatement(d, docPersonId, docName, page.listDate()),
                      true);
    case Page::Schedule:
        // The schedule list's macro records nothing.
        return;
    }
}

// ---------------------------------------------------------------- documents and other windows

void TFpending1::openDocument1Click() {
    // The scheduling wizard's document is the schedule list's current row,
    // whichever list the window shows.
    TPendingPage& page = *Schedule;
    if (!commandDocument(page))
        return;
    // No lock is held while the document is open.
    page.lookAtRow();
    // The commit is made on both ways out, and an error still reaches the caller afterwards.
    try {
        std::int64_t newSize = 0;
        shellExecute(documentFile(page.data("DOC_DATA")), newSize, {}, false,
                     storedStamp(page.data("LAST_UPDATE_UTC")));
    } catch (...) {
        commit();
        throw;
    }
    commit();
}

void TFpending1::archive1Click() {
    TPendingPage& page = currentPendingPage();
    archiveJump(ArchivePage::Documents, page.data("PERSONAL_ID"), {}, page.rowId());
}

// In scheduling mode a double click picks the row: the window ends with mrOk, and view hands the
// document back in docId.
void TFpending1::DataRowsDblClick() {
    if (schedulingMode)
        setModalResult(mrOk);
    else
        archive1Click();
}

void TFpending1::selectAll1Click() {
    // A made-up Ctrl+A goes through FormKeyDown, so the menu command and the keyboard share one
    // path.
    QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::ControlModifier, QStringLiteral("a"));
    FormKeyDown(&key);
}

void TFpending1::printClick() {
    PrintSelection();
}
