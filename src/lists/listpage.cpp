/*
 * Connects one grid to a window. Its settings come from the layout, its events are forwarded to
 * overridable methods, and rows are read through listQuery and written through query. A comparing
 * re-read may open a change on the connection; readOpenedChange_ remembers this for the latest
 * read and commandBeganChange_ for a whole command, so that a refusal can roll back just that
 * change. For the screen a cell's look is built in layers and then drawn, while for paper only the
 * text rectangle is moved.
 */
#include "lists/listpage.h"

#include "platform/textcolour.h"

#include "app/fbase.h"
#include "controls/tabsheet.h"
#include "data/odbc.h"
#include "lists/fmdetail.h"

#include <QPainter>
#include <QPointer>
#include <QVBoxLayout>

#include <algorithm>
#include <utility>

QColor alertColour() {
    return QColor(240, 61, 61);
}

// The grid must exist before applyLayout and bindEvents use it. The handlers call virtual methods
// only when an event arrives, so a derived page's overrides are reached although the binding
// happens in the base constructor.
TListPage::TListPage(TFbase1& window, const QString& caption, ListLayout layout)
    : QObject(&window), window_(window), layout_(std::move(layout)) {
    Sheet = new TTabSheet(caption, &window);
    Sheet->hide();
    Column = new QVBoxLayout(Sheet);
    Column->setContentsMargins(0, 0, 0, 0);
    Rows = new TDataRows(Sheet);
    Rows->SetDefaultRowHeight(18);
    Column->addWidget(Rows);
    applyLayout();
    bindEvents();
    // Without a database the queries stay unlinked, which the destructor allows for by testing the
    // connection first.
    if (database) {
        database->link(&listQuery);
        database->link(&query);
    }
}

// A query is unlinked only while its connection still lists it, so one that was never linked, or
// was already released, is passed over.
TListPage::~TListPage() {
    for (Query* q : {&listQuery, &query})
        if (Odbc* connection = q->connection(); connection && connection->isLinked(q))
            connection->unlink(q);
}

const Dialect& TListPage::dialect() const {
    return listQuery.dialect();
}

void TListPage::applyLayout() {
    Rows->SetMetaData(layout_.metaData());
    Rows->SetMetaLabels(layout_.metaLabels());
    Rows->SetMetaRowId(layout_.rowId());
    Rows->SetMetaSelect(layout_.editable());
    // Hidden columns get no width or length limit. Counting up to shown() is enough because the
    // layout puts the shown columns first, which makes layout index and grid column the same
    // number.
    for (int c = 0; c < layout_.shown(); ++c) {
        Rows->SetColWidths(c, layout_[c].width);
        Rows->SetColMaxChars(c, layout_[c].maxChars);
    }
}

// ---------------------------------------------------------------- the events, bound once

void TListPage::bindEvents() {
    // The grid goes before the page when the window's widgets are destroyed
    // after it; a page that goes first leaves the grid without handlers.
    QPointer<TDataRows> grid = Rows;
    // The handlers below capture this page and would otherwise call into a destroyed object.
    connect(this, &QObject::destroyed, Rows, [grid] {
        if (grid)
            grid->clearEvents();
    });
    // With an empty statement nothing is executed and resultSet stays as the grid passed it.
    Rows->OnBeforeRefresh = [this](TDataRows&, Query*& resultSet, id_t&) {
        const std::string sql = listStatement();
        if (sql.empty())
            return;
        listQuery.execSQL(sql, 25);
        resultSet = &listQuery;
    };
    Rows->OnAfterRefresh = [this](TDataRows&, int& selectRow, bool isIdRow) {
        afterRefresh(selectRow, isIdRow);
    };
    Rows->OnBeforeReadRow = [this](TDataRows&, Query*& resultSet, id_t id, bool& compare) {
        // Cleared before anything can return or throw, so that a later refusal never rolls back on
        // the strength of an earlier read.
        readOpenedChange_ = false;
        std::string sql = rowStatement(id);
        if (sql.empty())
            return;
        if (compare) {
            try {
                window_.conflictRule([&] {
                    if (lockOnCompare() && !lookOnly_) {
                        if (Odbc* connection = listQuery.connection()) {
                            // Asked before beginChange, since afterwards the answer would no
                            // longer tell who opened the change. If one was already open,
                            // readOpenedChange_ stays false and a refusal leaves that earlier work
                            // alone.
                            const bool open = connection->inChange();
                            connection->beginChange();
                            readOpenedChange_ = !open;
                            // Accumulated over the command: if a first re-read opens the change
                            // and a second finds it open, readOpenedChange_ goes back to false but
                            // this flag stays true.
                            commandBeganChange_ = commandBeganChange_ || readOpenedChange_;
                        }
                        // The locking clause is added only together with the change begun above; a
                        // read that merely looks runs the plain statement.
                        sql += dialect().forUpdate();
                    }
                    listQuery.execSQL(sql, 25);
                });
            } catch (const UserException&) {
                // Refused (84): the change the read began holds nothing.
                if (std::exchange(readOpenedChange_, false))
                    if (Odbc* connection = listQuery.connection())
                        connection->rollback();
                throw;
            }
        } else {
            // A read without compare neither begins a change nor takes a lock, and runs outside
            // the conflict rule.
            listQuery.execSQL(sql, 25);
        }
        resultSet = &listQuery;
    };
    Rows->OnAfterReadRow = [this](TDataRows&, id_t id) { afterRead(id); };
    Rows->OnStoreRow = [this](TDataRows&, id_t id) { store(id); };
    Rows->OnDataToCell = [this](TDataRows&, int col, std::string& data) { dataToCell(col, data); };
    Rows->OnCellToData = [this](TDataRows&, int col, std::string& data) { cellToData(col, data); };
    Rows->OnGetEditMask = [this](TDataRows&, int col, int row, QString& mask) {
        mask = editMask(col, row);
    };
    Rows->OnDrawCell = [this](TDataRows&, QPainter& canvas, int col, int row, const QRect& rect,
                              TGridDrawState state) { paintCell(canvas, col, row, rect, state); };
    Rows->OnPrintCell = [this](TDataRows&, long col, long row, TRect& rect) {
        // The layout's alignment comes first, so a page's printCell receives the rectangle already
        // moved and may adjust it further.
        alignPrintedCell(static_cast<int>(col), static_cast<int>(row), rect);
        printCell(static_cast<int>(col), static_cast<int>(row), rect);
    };
    Rows->OnPrintRow = [this](TDataRows&, long row, TRect& rect, bool& canPrint) {
        printRow(static_cast<int>(row), rect, canPrint);
    };
    Rows->OnEndDoc = [this](TDataRows&, TRect& rect) { endDoc(rect); };
    Rows->OnNewPage = [this](TDataRows&, TRect& rect) { newPage(rect); };
    Rows->OnSelectCell = [this](TDataRows&, int col, int row, bool& canSelect) {
        selectCell(col, row, canSelect);
    };
    Rows->OnDblClick = [this](TDataRows&) { dblClick(); };
    Rows->OnKeyDown = [this](TDataRows&, int& key, Qt::KeyboardModifiers shift) {
        keyDown(key, shift);
    };
    Rows->OnMouseDown = [this](TDataRows&, Qt::MouseButton button, Qt::KeyboardModifiers shift,
                               int x, int y) { mouseDown(button, shift, x, y); };
    Rows->OnMouseUp = [this](TDataRows&, Qt::MouseButton button, Qt::KeyboardModifiers shift, int x,
                             int y) { mouseUp(button, shift, x, y); };
    Rows->OnContextPopup = [this](TDataRows&, QPoint mousePos, bool& handled) {
        contextPopup(mousePos, handled);
    };
    Rows->OnExit = [this](TDataRows&) { exitGrid(); };
}

// ---------------------------------------------------------------- the defaults

void TListPage::afterRefresh(int&, bool) {}

// A row without an id passes silently even when its state is rsEmpty; store deals with that case
// by clearing the row. For the two refused states the change is released before the exception
// leaves, because callers further up may not know that this read opened it.
void TListPage::afterRead(const id_t& id) {
    const TRowState state = Rows->RowState();
    if (id.empty() || (state != rsChanged && state != rsEmpty))
        return;
    endComparingRead();
    throw UserException(83);
}

// Taking the flag with exchange makes a second call harmless: it finds false and does not touch a
// change begun since.
void TListPage::endComparingRead() {
    if (std::exchange(readOpenedChange_, false))
        if (Odbc* connection = listQuery.connection())
            connection->rollback();
}

// A page whose grid can be edited has to override this or store, otherwise the first stored row
// ends in this exception.
std::string TListPage::updateStatement(const id_t&) {
    throw PROG_EXCEPTION("TListPage: a list without an update statement cannot store a row");
}

void TListPage::store(const id_t& id) {
    if (id.empty()) {
        // The row vanished: nothing to write.
        Rows->clearRow(Rows->Row());
        return;
    }
    // The order matters: the update runs first, the re-read then brings the written values into
    // the grid, and the changed flag is set only when neither has thrown. The write uses query
    // because the re-read executes on listQuery.
    window_.rollbackRule([&] {
        query.execSQL(updateStatement(id));
        Rows->readRow(false);
        window_.setChanged(true);
    });
}

// A column index outside the layout leaves the text as it is, here and in cellToData.
void TListPage::dataToCell(int col, std::string& data) {
    if (col >= 0 && col < layout_.count())
        convertToCell(layout_[col].conversion, data);
}

void TListPage::cellToData(int col, std::string& data) {
    // The leading :: is needed: inside the class the plain name finds this two-argument method and
    // hides the conversion function from listcolumns.h.
    if (col >= 0 && col < layout_.count())
        data = ::cellToData(layout_[col].conversion, data);
}

QString TListPage::editMask(int, int) {
    return {};
}

RowStyle TListPage::rowStyle(int) const {
    return RowStyle::Normal;
}

void TListPage::adjustCell(CellLook&) const {}
void TListPage::printCell(int, int, TRect&) {}
void TListPage::printRow(int, TRect&, bool&) {}
void TListPage::endDoc(TRect&) {}

// In a window of another kind the rectangle is left unchanged and no header is written.
void TListPage::newPage(TRect& rect) {
    if (auto* frame = qobject_cast<TFmdetail1*>(&window_))
        frame->PrintNewPage(rect);
}

void TListPage::selectCell(int, int, bool&) {}
void TListPage::dblClick() {}
void TListPage::keyDown(int&, Qt::KeyboardModifiers) {}

// The shared mouse handling applies only when the window is a TFmdetail1; an override that still
// wants it has to call this base method.
void TListPage::mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, int x, int y) {
    if (qobject_cast<TFmdetail1*>(&window_))
        TFmdetail1::defaultMouseDown(*Rows, button, x, y);
}

void TListPage::mouseUp(Qt::MouseButton, Qt::KeyboardModifiers, int, int) {}

void TListPage::contextPopup(QPoint mousePos, bool& handled) {
    if (qobject_cast<TFmdetail1*>(&window_))
        TFmdetail1::defaultContextPopup(*Rows, mousePos, handled);
}

void TListPage::exitGrid() {}

// ---------------------------------------------------------------- commands

void TListPage::endsOnRefusal(const std::function<void()>& command) {
    // True only for the first call on the stack. A nested call sees a depth of 1 or more, so it
    // neither clears the flag of the outer command nor rolls back itself.
    const bool outermost = commandDepth_++ == 0;
    if (outermost)
        commandBeganChange_ = false;
    try {
        command();
    } catch (const UserException&) {
        --commandDepth_;
        // A command that recorded a change of its own (the changed flag)
        // keeps it for OK or Cancel to decide.
        Odbc* connection = listQuery.connection();
        // The connection is asked again because the comparing read may already have rolled its
        // change back, as afterRead does before message 83. The flag is taken only by the
        // outermost call, so a refusal passing through a nested one still finds it set there.
        if (outermost && std::exchange(commandBeganChange_, false) && !window_.isChanged() &&
            connection && connection->connected() && connection->inChange())
            connection->rollback();
        throw;
    } catch (...) {
        // Other exceptions only restore the depth; the rollback above belongs to refusals alone.
        --commandDepth_;
        throw;
    }
    --commandDepth_;
}

// The flag is read by the OnBeforeReadRow handler during readRow. It must be reset on both ways
// out, or later comparing reads would stop taking their lock.
void TListPage::lookAtRow() {
    lookOnly_ = true;
    try {
        Rows->readRow(true);
    } catch (...) {
        lookOnly_ = false;
        throw;
    }
    lookOnly_ = false;
}

// ---------------------------------------------------------------- rows and cells

int TListPage::dataRow(int row) const {
    // Row 0 is the label row in the grid, which leaves the number free to mean the current row
    // here. With a RowCount of 5 the rows 1 to 4 are accepted, while 5 or -1 gives 0, meaning no
    // data row.
    if (row == 0)
        return currentRow();
    return row >= 1 && row < Rows->RowCount() ? row : 0;
}

int TListPage::currentRow() const {
    // A RowCount of 1 is the label row alone, so there is no current data row.
    return Rows->RowCount() > 1 && Rows->Row() >= 1 ? Rows->Row() : 0;
}

bool TListPage::editing() const {
    return Rows->RowState() == rsEditing;
}

TListPage::id_t TListPage::rowId(int row) const {
    const int r = dataRow(row);
    return r ? Rows->getId(r) : id_t();
}

std::string TListPage::data(const std::string& column, int row) const {
    const int r = dataRow(row);
    // The column name is looked up only once a data row is found; without one the result is empty
    // whatever the name.
    return r ? Rows->getData(col(column), r) : std::string();
}

std::string TListPage::cell(const std::string& column, int row) const {
    const int r = dataRow(row);
    return r ? Rows->Cells(col(column), r) : std::string();
}

void TListPage::setData(const std::string& column, const std::string& data, int row) {
    if (const int r = dataRow(row))
        Rows->setData(data, col(column), r);
}

void TListPage::setCell(const std::string& column, const std::string& text, int row) {
    if (const int r = dataRow(row))
        Rows->SetCells(col(column), r, text);
}

// ---------------------------------------------------------------- painting and printing

CellLook TListPage::cellLook(int col, int row, TGridDrawState state) const {
    // The look is built in layers, later ones overriding earlier ones: palette colours, row style,
    // layout, the page's adjustCell, and last the changed-cell mark.
    CellLook look;
    look.col = col;
    look.row = row;
    look.state = state;
    const QPalette& colours = Rows->palette();
    // The label row follows the desktop's palette: its text is chosen to
    // read on it.
    if (look.fixed()) {
        look.background = colours.color(QPalette::Button);
        look.textColor = TextColour::on(look.background);
    } else if (look.selected()) {
        look.background = colours.color(QPalette::Highlight);
        look.textColor = Qt::white;
    } else {
        look.background = Qt::white;
        look.textColor = Qt::black;
    }
    // The row style replaces only the text colour, so a selected alert row keeps the highlight
    // background with red text.
    if (!look.fixed() && row >= 1) {
        switch (rowStyle(row)) {
        case RowStyle::Alert:
            look.textColor = alertColour();
            break;
        case RowStyle::Grey:
            look.textColor = colours.color(QPalette::Disabled, QPalette::Text);
            break;
        case RowStyle::Normal:
            break;
        }
    }
    look.text = QString::fromStdString(Rows->Cells(col, row));
    if (col >= 0 && col < layout_.count()) {
        look.align = layout_[col].align;
        look.margin = layout_[col].screenMargin;
    }
    adjustCell(look);
    // What another workstation changed is marked on the current row.
    if (!look.fixed() && row >= 1 && row == Rows->Row() && Rows->changedColumn(col)) {
        // Text colour is set again along with the background, since the red text of an alert row
        // would vanish on the same red.
        look.background = alertColour();
        look.textColor = look.selected() ? QColor(Qt::white) : QColor(Qt::black);
    }
    return look;
}

void TListPage::paintCell(QPainter& canvas, int col, int row, const QRect& rect,
                          TGridDrawState state) {
    const CellLook look = cellLook(col, row, state);
    canvas.fillRect(rect, look.background);
    // Each cell draws only its right and bottom edge; the neighbours supply the other two, which
    // keeps the grid lines single.
    canvas.setPen(Rows->palette().color(QPalette::Mid));
    canvas.drawLine(rect.topRight(), rect.bottomRight());
    canvas.drawLine(rect.bottomLeft(), rect.bottomRight());
    canvas.setPen(look.textColor);
    // A margin of 0 still keeps 2 pixels free. With Align::Right and a margin of 10, the text ends
    // 10 pixels before the right edge and may start 2 pixels after the left one. Centred text
    // ignores the margin.
    const int inset = look.margin > 0 ? look.margin : 2;
    switch (look.align) {
    case Align::Left:
        canvas.drawText(rect.adjusted(inset, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                        look.text);
        break;
    case Align::Right:
        canvas.drawText(rect.adjusted(2, 0, -inset, 0), Qt::AlignRight | Qt::AlignVCenter,
                        look.text);
        break;
    case Align::Center:
        canvas.drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignHCenter | Qt::AlignVCenter, look.text);
        break;
    }
}

void TListPage::alignPrintedCell(int col, int row, TRect& rect) {
    if (col < 0 || col >= layout_.count())
        return;
    const ListColumn& column = layout_[col];
    QPainter* canvas = Rows->printCanvas();
    // Left-aligned text without a margin is already in place, so its width need not be measured.
    if (!canvas || (column.align == Align::Left && column.printMargin == 0))
        return;
    const int textWidth =
        canvas->fontMetrics().horizontalAdvance(QString::fromStdString(Rows->Cells(col, row)));
    switch (column.align) {
    case Align::Left:
        rect.Left += column.printMargin;
        break;
    case Align::Right:
        // Only the left edge moves. With Left 0, Right 200, a margin of 10 and text 50 wide, Left
        // becomes 140; text 250 wide would give -60, so max keeps it at 0.
        rect.Left = std::max(rect.Left, rect.Right - column.printMargin - textWidth);
        break;
    case Align::Center:
        // Text 50 wide in a rectangle of 200 leaves 150 free and moves Left by 75; text wider than
        // the rectangle stays at the left edge.
        if (const int free = rect.Right - rect.Left - textWidth; free > 0)
            rect.Left += free / 2;
        break;
    }
}
