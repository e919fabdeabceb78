/*
 * Runs a modal window of tabbed data grids, one grid per page. addPage fills four vectors in step,
 * so a tab's index finds its grid, list page, remembered row id and menu. view() notes the start
 * page and FormShow fires that page's OnShow, which by default leads to pageShow: it moves
 * currentPage, swaps the menu and refreshes the grid at the remembered id. Grid helpers, keys,
 * printing and commands all work through currentRows(), which follows currentPage. Closing and
 * Cancel first store a row being edited, and only then look at the result or at whether anything
 * changed.
 */
#include "lists/fmdetail.h"

#include "controls/rowcontrol.h"
#include "lists/listpage.h"
#include "platform/datetime.h"
#include "platform/messages.h"
#include "platform/printing.h"
#include "platform/wraptext.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>
#include <QWheelEvent>

#include <algorithm>

bool pendingOpen = false;

// The window sees the mouse wheel before its controls: a step moves the
// current grid's row, whichever control has the focus.
class TFmdetail1::WheelPreview : public QObject {
public:
    // The window is the filter's QObject parent and deletes it. Qt drops a destroyed filter from
    // the application by itself, so the destructor has nothing to undo.
    explicit WheelPreview(TFmdetail1& window) : QObject(&window), window_(window) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // Installed on the application, the filter sees events of every object. Checking the event
        // type and isWidgetType first is what makes the two static casts below valid.
        if (event->type() != QEvent::Wheel || !watched->isWidgetType() || !window_.isVisible())
            return false;
        // Wheel events of other top-level windows, such as a popup list, pass untouched, and so do
        // this window's own while PrintSelection has it disabled.
        if (static_cast<QWidget*>(watched)->window() != &window_ || !window_.isEnabled())
            return false;
        // Only the sign counts: -120 and -240 both move one row down. A purely horizontal turn has
        // delta 0 and is swallowed by the final return.
        const int delta = static_cast<QWheelEvent*>(event)->angleDelta().y();
        try {
            if (delta < 0)
                return window_.FormMouseWheelDown();
            if (delta > 0)
                return window_.FormMouseWheelUp();
        } catch (...) {
            // An exception must not travel through Qt's event dispatch, so it is shown here. The
            // event then counts as handled and the control under the mouse does not scroll as
            // well.
            Exceptions::handleCurrentException(&window_);
        }
        return true;
    }

private:
    TFmdetail1& window_;
};

TFmdetail1::TFmdetail1(QWidget* owner) : TFbase1(owner) {
    setWindowTitle(QStringLiteral("Fmdetail1"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                   Qt::WindowMinimizeButtonHint | Qt::WindowCloseButtonHint);
    // Sky blue.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(166, 202, 240));
    setPalette(colours);

    RowControl = new TRowControl(this);
    RowControl->setObjectName(QStringLiteral("RowControl"));
    RowControl->setFocusPolicy(Qt::NoFocus);
    RowControl->setUsesScrollButtons(false);
    // This runs while currentPage still names the page being left, since only pageShow moves it.
    // The row is therefore remembered under the old page.
    RowControl->OnChanging = [this](QObject* sender, bool& allow, int newPage) {
        RowControlChanging(sender, allow, newPage);
    };
    connect(RowControl, &QTabWidget::currentChanged, this, [this](int index) {
        try {
            pageChanged(index);
        } catch (...) {
            Exceptions::handleCurrentException(this);
        }
    });

    // OK and Cancel lie in the strip of the tabs, at the right.
    auto* buttons = new QWidget(RowControl);
    auto* row = new QHBoxLayout(buttons);
    row->setContentsMargins(0, 2, 6, 2);
    row->setSpacing(20);
    OkButton = new QPushButton(QStringLiteral("OK"), buttons);
    CancelButton = new QPushButton(QStringLiteral("Cancel"), buttons);
    for (QPushButton* button : {OkButton, CancelButton}) {
        button->setFixedSize(75, 22);
        // Without a focus policy a click on OK or Cancel leaves the focus where it was. With
        // autoDefault off, Enter does not press a button and stays with FormKeyDown.
        button->setFocusPolicy(Qt::NoFocus);
        button->setAutoDefault(false);
        row->addWidget(button);
    }
    RowControl->setCornerWidget(buttons, Qt::TopRightCorner);
    // OK only sets the result; the row being edited is stored in FormClose.
    connect(OkButton, &QPushButton::clicked, this, [this] { setModalResult(mrOk); });
    connect(CancelButton, &QPushButton::clicked, this, [this] {
        try {
            CancelButtonClick();
        } catch (...) {
            Exceptions::handleCurrentException(this);
        }
    });

    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(4, 8, 4, 4);
    layout_->addWidget(RowControl);
    // Its designed size by default; smaller on a small screen.
    setDesignedSize(QSize(800, 577));

    wheel_ = new WheelPreview(*this);
    qApp->installEventFilter(wheel_);
}

TFmdetail1::~TFmdetail1() = default;

// ---------------------------------------------------------------- pages

void TFmdetail1::addPage(TTabSheet* page, QMenuBar* menu) {
    // findChild searches the whole tree below the page. The test comes before anything is
    // registered, so a rejected page leaves the tabs and the vectors as they were.
    TDataRows* grid = page ? page->findChild<TDataRows*>() : nullptr;
    if (!grid)
        throw PROG_EXCEPTION("TFmdetail1: Encounted TabSheet without DataRows");
    // Qt emits currentChanged as soon as the first tab is added, before the vectors below know the
    // page. pageChanged ignores it as long as the window is not visible.
    RowControl->addTab(page, page->Caption());
    if (!page->OnShow)
        page->OnShow = [this](QObject* sender) { pageShow(sender); };
    if (!grid->OnMouseDown)
        grid->OnMouseDown = [](TDataRows& g, Qt::MouseButton button, Qt::KeyboardModifiers, int x,
                               int y) { defaultMouseDown(g, button, x, y); };
    if (!grid->OnContextPopup)
        grid->OnContextPopup = &TFmdetail1::defaultContextPopup;
    if (!grid->OnNewPage)
        grid->OnNewPage = [this](TDataRows&, TRect& rect) { PrintNewPage(rect); };
    grid->setFont(font());
    // These four vectors must grow together and in tab order: other methods check an index against
    // one of them and then use it on another.
    pageRows.push_back(grid);
    pageIds.emplace_back();
    pageMenus.push_back(menu);
    listPages.push_back(nullptr);
    if (menu)
        menu->hide();
}

void TFmdetail1::addPage(TListPage& page, QMenuBar* menu) {
    addPage(page.Sheet, menu);
    // The call above has just pushed a null entry for this page. Replacing that entry, instead of
    // pushing another, keeps the vectors the same length.
    listPages.back() = &page;
}

void TFmdetail1::setupPages() {
    if (pageRows.empty())
        throw PROG_EXCEPTION("TFmdetail1: RowControl needs at least one page");
    // The font is given again so that a window font changed after addPage still reaches the grids.
    for (TDataRows* grid : pageRows)
        grid->setFont(font());
}

TDataRows* TFmdetail1::currentRows() const {
    // currentPage starts at 0, so before any page is shown this gives the first page's grid, and
    // null while there are no pages. Callers must test for null.
    if (currentPage < 0 || currentPage >= static_cast<int>(pageRows.size()))
        return nullptr;
    return pageRows[static_cast<std::size_t>(currentPage)];
}

TListPage* TFmdetail1::currentListPage() const {
    if (currentPage < 0 || currentPage >= static_cast<int>(listPages.size()))
        return nullptr;
    return listPages[static_cast<std::size_t>(currentPage)];
}

void TFmdetail1::pageChanged(int index) {
    // A page's show handler runs only while the window is shown (FormShow
    // runs it for the page the window opens on).
    if (!isVisible() || index < 0)
        return;
    auto* page = qobject_cast<TTabSheet*>(RowControl->widget(index));
    if (page && page->OnShow)
        page->OnShow(page);
}

void TFmdetail1::pageShow(QObject* Sender) {
    auto* page = qobject_cast<TTabSheet*>(Sender);
    const int index = page ? RowControl->indexOf(page) : -1;
    if (index < 0)
        return;
    // currentPage has to move first, because refreshPage acts on currentRows(). In the other order
    // the old page's grid would be refreshed with the new page's id.
    currentPage = index;
    showMenu(pageMenus[static_cast<std::size_t>(index)]);
    refreshPage(pageIds[static_cast<std::size_t>(index)]);
}

void TFmdetail1::showMenu(QMenuBar* menu) {
    // The pages' menus are children of the window: only the active page's shows.
    for (QMenuBar* other : pageMenus)
        if (other && other != menu)
            other->hide();
    // A page without a menu passes null here, which takes the previous bar out of the layout.
    if (menu != shownMenu_)
        layout_->setMenuBar(menu);
    shownMenu_ = menu;
    if (menu)
        menu->show();
}

void TFmdetail1::refreshPage(const id_t& id) {
    if (TDataRows* grid = currentRows())
        grid->refresh(id);
}

void TFmdetail1::rememberCurrentRow() {
    TDataRows* grid = currentRows();
    if (!grid)
        return;
    // The index is valid because currentRows() has just checked it against pageRows, which is as
    // long as pageIds. With no row selected an empty id replaces the older one.
    pageIds[static_cast<std::size_t>(currentPage)] =
        grid->rowSelected() != 0 ? grid->getId(grid->Row()) : id_t();
}

void TFmdetail1::RowControlChanging(QObject*, bool&, int) {
    // The allow flag is left alone, so this version never blocks a page change. An override that
    // skips this call loses the row of the page being left.
    rememberCurrentRow();
}

// ---------------------------------------------------------------- opening and closing

int TFmdetail1::view(TTabSheet* page) {
    // Clearing the flag lets Cancel close without a question until something changes in this
    // opening.
    setChanged(false);
    if (!page || !page->TabVisible())
        return 0;
    startPage = page;
    return exec();
}

void TFmdetail1::FormShow() {
    TFbase1::FormShow();
    if (!startPage)
        return;
    // The handler is needed on both paths below: setCurrentWidget reaches it through
    // currentChanged and pageChanged, while the page already in front is called directly.
    if (!startPage->OnShow)
        throw PROG_EXCEPTION("TFmdetail1: OnShow cannot be NULL");
    // The page control fires the show handler only on a change.
    if (RowControl->currentWidget() == startPage)
        startPage->OnShow(startPage);
    else
        RowControl->setCurrentWidget(startPage);
}

void TFmdetail1::storeEditedRow() {
    TDataRows* grid = currentRows();
    // After an abort the row is not stored, as the work was given up. A failure in storeRow passes
    // to the caller, which stops it before it closes the window or asks about changes.
    if (grid && grid->RowState() == rsEditing && modalResult() != mrAbort)
        grid->storeRow();
}

void TFmdetail1::FormClose() {
    // An edited row is stored before anything else; when that fails the
    // window stays open with the failure shown.
    storeEditedRow();
    TFbase1::FormClose();
    // An abort empties the ids of all pages, so no later refresh asks for a row from the abandoned
    // work. Otherwise only the current page needs remembering here, as the others were remembered
    // when they were left.
    if (modalResult() == mrAbort)
        std::fill(pageIds.begin(), pageIds.end(), id_t());
    else
        rememberCurrentRow();
    // An unfinished edit is dropped from the grids; the database keeps what was stored.
    for (TDataRows* grid : pageRows)
        grid->clearRowState();
}

void TFmdetail1::rollback() {
    // The edit is dropped before the base class rolls back, so that storeEditedRow finds no edited
    // row to write when the window closes.
    if (TDataRows* grid = currentRows())
        grid->clearRowState();
    TFbase1::rollback();
}

void TFmdetail1::Refresh() {
    TFbase1::Refresh();
}

void TFmdetail1::CancelButtonClick() {
    // commitNow disables the button. The test here makes the same rule hold for calls that do not
    // come from a click.
    if (!CancelButton->isEnabled())
        return;
    // A row being edited is stored first: discarding it is asked like any
    // other change, and nothing cancelled is stored as the window closes.
    storeEditedRow();
    // This is asked only after the store above, so a row just written can count as a change. With
    // nothing changed the window closes without a question.
    if (!isChanged()) {
        setModalResult(mrIgnore);
        return;
    }
    // Any answer but yes leaves the window open, with the edited row already stored in the
    // transaction.
    if (yesNoBox(loadStr(86), QMessageBox::Warning, true))
        rollback();
}

// ---------------------------------------------------------------- keys and mouse

bool TFmdetail1::FormKeyPress(QKeyEvent* event) {
    // The window's own keys go first; what FormKeyDown declines falls to the base class.
    if (FormKeyDown(event))
        return true;
    return TFbase1::FormKeyPress(event);
}

bool TFmdetail1::gridHasFocus() const {
    TDataRows* grid = currentRows();
    QWidget* focus = QApplication::focusWidget();
    // Focus in a child of the grid, such as an editor inside a cell, counts as focus in the grid.
    return grid && focus && (focus == grid || grid->isAncestorOf(focus));
}

void TFmdetail1::keyToGrid(int key, Qt::KeyboardModifiers shift) {
    TDataRows* grid = currentRows();
    if (!grid)
        return;
    if (gridHasFocus()) {
        grid->KeyDown(key, shift);
        return;
    }
    // The focused control's exit handler runs first; it keeps the focus.
    QWidget* had = exitFirst();
    grid->KeyDown(key, shift);
    // Giving the focus back lets the user step through the rows from another control and carry on
    // there.
    if (had)
        had->setFocus(Qt::OtherFocusReason);
}

bool TFmdetail1::FormKeyDown(QKeyEvent* event) {
    // True means the key is used up, false leaves it to the base class and the focused control.
    // Without a grid every key is left alone.
    TDataRows* grid = currentRows();
    if (!grid)
        return false;
    const int key = event->key();
    const Qt::KeyboardModifiers shift = event->modifiers();
    switch (key) {
    case Qt::Key_F2:
        // F2 is used up even when no row can be edited. When one can, the focused control's exit
        // handler runs before the grid takes the focus and opens the row.
        if (grid->rowSelected() != 0 && grid->RowState() != rsEditing) {
            exitFirst();
            grid->setFocus(Qt::OtherFocusReason);
            grid->editRow();
        }
        return true;
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Up:
    case Qt::Key_Down:
        // A focused grid handles these keys itself. Passing them on here as well would move it
        // twice.
        if (gridHasFocus())
            return false;
        keyToGrid(key, shift);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // While a row is being edited Enter is left to the grid, so it neither closes the window
        // nor changes the page.
        if (grid->RowState() == rsEditing)
            return false;
        if (schedulingMode)
            setModalResult(mrOk);
        else
            RowControl->SelectNextPage(!(shift & Qt::ShiftModifier));
        return true;
    case Qt::Key_A:
        // Ctrl+A in another control, or a plain A, gives false and reaches the focused control as
        // usual.
        return (shift & Qt::ControlModifier) && gridHasFocus() && grid->selectAll();
    default:
        return false;
    }
}

bool TFmdetail1::wheelStep(int key) {
    // The step is played as a key press so that it follows the rules of FormKeyDown. With the
    // focus outside the grid, keyToGrid moves the row and this returns at once; with the focus in
    // the grid FormKeyDown declines, and the grid is called below.
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
    if (FormKeyDown(&press))
        return true;
    // A key the window leaves to the focused grid reaches it as a key would.
    if (gridHasFocus()) {
        currentRows()->KeyDown(key, Qt::NoModifier);
        return true;
    }
    return false;
}

bool TFmdetail1::FormMouseWheelDown() {
    return wheelStep(Qt::Key_Down);
}

bool TFmdetail1::FormMouseWheelUp() {
    return wheelStep(Qt::Key_Up);
}

void TFmdetail1::defaultMouseDown(TDataRows& grid, Qt::MouseButton button, int x, int y) {
    // A right click makes the row under the mouse current before the menu opens, so the menu's
    // commands act on that row. During an edit the current row must stay.
    if (button != Qt::RightButton || grid.rowSelected() == 0 || grid.RowState() == rsEditing)
        return;
    int col = 0, row = 0;
    // The label row never becomes current.
    if (grid.MouseToCell(QPoint(x, y), col, row) && row >= 1)
        grid.MoveCurrent(grid.Col(), row);
}

void TFmdetail1::defaultContextPopup(TDataRows& grid, QPoint mousePos, bool& handled) {
    if (!grid.PopupMenu)
        return;
    QPoint at = mousePos;
    // Vertically the menu opens at the middle of the current row, whatever the mouse's height;
    // horizontally it keeps the mouse position.
    if (grid.rowSelected() != 0) {
        const QRect cell = grid.CellRect(grid.Col(), grid.Row());
        // A menu asked for by the keyboard opens at the cell's centre.
        if (mousePos.x() < 0)
            at.setX(cell.center().x());
        at.setY(cell.center().y());
    }
    grid.PopupMenu->popup(grid.mapToGlobal(at));
    handled = true;
}

// ---------------------------------------------------------------- grid operations

int TFmdetail1::dataRow(const TDataRows& grid, int row) const {
    // Row 0 stands for the current row; an empty grid has only its label row.
    if (row == 0)
        row = grid.Row();
    // Zero serves as "no such row". With RowCount 4 the rows 1 to 3 are valid and 4 gives 0; with
    // only the label row, RowCount 1, every row gives 0.
    return row >= 1 && row < grid.RowCount() ? row : 0;
}

std::string TFmdetail1::getCellText(int col, int row) const {
    TDataRows* grid = currentRows();
    // r is nonzero only when there is a grid, so the test of r also covers the null pointer. The
    // other getters and setters rely on the same pattern.
    const int r = grid ? dataRow(*grid, row) : 0;
    return r ? grid->Cells(col, r) : std::string();
}

void TFmdetail1::setCellText(const std::string& text, int col, int row) {
    TDataRows* grid = currentRows();
    if (const int r = grid ? dataRow(*grid, row) : 0)
        grid->SetCells(col, r, text);
}

std::string TFmdetail1::getRowData(int col, int row) const {
    TDataRows* grid = currentRows();
    const int r = grid ? dataRow(*grid, row) : 0;
    return r ? grid->getData(col, r) : std::string();
}

void TFmdetail1::setRowData(const std::string& data, int col, int row) {
    TDataRows* grid = currentRows();
    if (const int r = grid ? dataRow(*grid, row) : 0)
        grid->setData(data, col, r);
}

TFmdetail1::id_t TFmdetail1::getRowId(int row) const {
    TDataRows* grid = currentRows();
    const int r = grid ? dataRow(*grid, row) : 0;
    return r ? grid->getId(r) : id_t();
}

// ---------------------------------------------------------------- the pages' commands

TFmdetail1::id_t TFmdetail1::changeGuard() {
    TDataRows* grid = currentRows();
    // A row still being edited gives an empty id, so a command does not start on values that are
    // not stored yet.
    if (!grid || grid->rowSelected() == 0 || grid->RowState() == rsEditing)
        return {};
    return grid->getId(grid->Row());
}

bool TFmdetail1::newGuard() const {
    const TDataRows* grid = currentRows();
    return grid && grid->RowState() != rsEditing;
}

void TFmdetail1::commitNow() {
    commit();
    CancelButton->setEnabled(false);
}

void TFmdetail1::forEachSelectedRow(const std::function<void(int row)>& fn, bool commitAfter) {
    TDataRows* grid = currentRows();
    if (!grid || grid->RowCount() <= 1 || grid->Row() < 1)
        return;
    // The selection is copied before rowSelected() below reduces it to one row. Read afterwards,
    // it would lose the other rows.
    const DataRowsCore::GridRect selection = grid->Selection();
    // The range is cut to data rows: a selection from 0 to 5 in a grid with RowCount 4 runs over 1
    // to 3. It is fixed before the first call, so fn should not add or remove rows.
    const int top = std::max(selection.Top, 1);
    const int bottom = std::min(selection.Bottom, grid->RowCount() - 1);
    grid->rowSelected();
    try {
        for (int row = top; row <= bottom; ++row) {
            // The row that is already current needs no move. A row the grid refuses to move to is
            // skipped, and the run goes on with the next.
            if (row != grid->Row() && !grid->MoveCurrent(grid->Col(), row))
                continue;
            fn(row);
        }
    } catch (...) {
        // This keeps the work done for the rows before the failing one. If the commit itself
        // throws, its exception replaces the first.
        if (commitAfter)
            commit();
        throw;
    }
    if (commitAfter)
        commit();
}

QPoint archiveJumpPosition(QPoint from, QSize archive, QPoint current, QRect workArea) {
    QPoint to = current;
    // QRect::bottom() is the last pixel inside, hence the + 1. In a work area 1040 high starting
    // at 0, a window at y 300 and an archive 700 high give exactly 1040, so y becomes 340; at 701
    // the current y stays. The x coordinate is decided separately.
    if (from.y() + 40 + archive.height() <= workArea.bottom() + 1)
        to.setY(from.y() + 40);
    if (from.x() + 40 + archive.width() <= workArea.right() + 1)
        to.setX(from.x() + 40);
    return to;
}

namespace {

// Moves the archive for a jump and puts it back when the jump returns.
class ArchivePlacement {
public:
    ArchivePlacement(QWidget* archive, const QWidget& from) : archive_(archive) {
        if (!archive_)
            return;
        // Saved before the screen is looked up, so the destructor has a valid position to return
        // to even when no move was made.
        saved_ = archive_->pos();
        const QScreen* screen = from.screen();
        if (screen)
            archive_->move(archiveJumpPosition(from.pos(), archive_->frameGeometry().size(), saved_,
                                               screen->availableGeometry()));
    }
    ~ArchivePlacement() {
        if (archive_)
            archive_->move(saved_);
    }
    // A copy would move the archive back a second time, when the copy itself is destroyed.
    ArchivePlacement(const ArchivePlacement&) = delete;
    ArchivePlacement& operator=(const ArchivePlacement&) = delete;

private:
    QWidget* archive_;
    QPoint saved_;
};

} // namespace

int TFmdetail1::archiveJump(ArchivePage page, const std::string& personId, const std::string& appId,
                            const std::string& docId) {
    // The commit comes before both ways into the archive, so Cancel can no longer undo earlier
    // changes after a jump.
    commit();
    PlannerLink& planner = requirePlannerLink();
    // This must stay a named local: it lives until view_archive has returned, or thrown, and only
    // then puts the archive back. A temporary would restore the position at once.
    ArchivePlacement placement(findForm("Farchive1"), *this);
    TDataRows* grid = currentRows();
    if (!grid || grid->rowSelected() == 0) {
        planner.archive1Click();
        return 0;
    }
    planner.scheduleFilter() = false;
    planner.locatePersonId() = personId;
    // Remembering the id here lets a later pageShow come back to the row the jump started from.
    pageIds[static_cast<std::size_t>(currentPage)] = grid->getId(grid->Row());
    planner.locateAppId() = appId;
    planner.locateDocId() = docId;
    return planner.view_archive(page);
}

// ---------------------------------------------------------------- printing

void TFmdetail1::PrintSelection() {
    TDataRows* grid = currentRows();
    if (!grid)
        return;
    initPrinter();
    printTime = DateTime::formatDateTime("yyyy'-'mm'-'dd, hh':'mm", DateTime::now());
    // PrintNewPage counts up before it prints the number, so the first page shows (1).
    printPage = 0;
    // Disabled, the window takes no input that could change the grid during printing. Failures are
    // caught below so that it is enabled again.
    setEnabled(false);
    try {
        grid->printSelection(1);
    } catch (const std::exception& e) {
        Printing::showPrintFailure(e);
    }
    setEnabled(true);
    // A window that was disabled may have lost its place in front, so it is raised and activated
    // again.
    raise();
    activateWindow();
}

void TFmdetail1::PrintNewPage(TRect& rect) {
    TDataRows* grid = currentRows();
    QPainter* canvas = grid ? grid->printCanvas() : nullptr;
    // There is a canvas only during a print run; without one there is nothing to draw on.
    if (!canvas)
        return;
    QFont font = canvas->font();
    font.setBold(true);
    canvas->setFont(font);
    const auto* page = qobject_cast<TTabSheet*>(RowControl->widget(currentPage));
    const QString lines[] = {
        windowTitle(),
        QString::fromStdString(printTime) + QStringLiteral(" (") + QString::number(++printPage) +
            QLatin1Char(')'),
        page ? page->PlainCaption() : QString(),
    };
    for (const QString& line : lines) {
        // wrapText returns the new top, so a caption that wraps to several lines pushes the next
        // one down.
        rect.Top = wrapText(line, *canvas, rect);
        // A print job, where there is one, receives each header line as plain text too.
        if (PrintJob* job = grid->printJob())
            job->textLine(line);
    }
    // rect belongs to the caller, so the moved top also tells the grid where its rows begin: 100
    // canvas units below the header.
    rect.Top += 100;
    font.setBold(false);
    canvas->setFont(font);
}
