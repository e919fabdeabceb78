/*
 * Shows rows of text cells in a Qt table view, lets one cell at a time be edited in place, and
 * prints the selected rows. The model keeps no copy of the cells but reads them from the grid on
 * request, so a change of the rows must stand between rowsAboutToChange and rowsChanged. Table,
 * header and editor filter pass their keys, clicks and focus losses to the grid, which moves the
 * current cell, stores the edited row or calls the owner's handlers. The editor's cell and mask
 * are shared by the typing, caret and layout code. While printing, job_ and printCanvas_ hold the
 * document and the canvas in use.
 */
#include "controls/datarows.h"

#include "platform/textcolour.h"

#include "platform/exceptions.h"
#include "platform/printing.h"
#include "platform/wraptext.h"

#include <QAbstractTableModel>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFocusEvent>
#include <QFontMetrics>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QVBoxLayout>

#include <algorithm>
#include <optional>

namespace DataRowsParts {

// The data rows as a table model: model row r is grid row r + 1; row 0 of
// the grid is the header.
class Model : public QAbstractTableModel {
public:
    explicit Model(TDataRows& grid) : QAbstractTableModel(&grid), grid_(grid) {}

    int rowCount(const QModelIndex& parent) const override {
        // A grid without even a label row has RowCount() 0; the lower bound keeps Qt from being
        // told of -1 rows.
        return parent.isValid() ? 0 : std::max(grid_.RowCount() - 1, 0);
    }
    int columnCount(const QModelIndex& parent) const override {
        return parent.isValid() ? 0 : grid_.ColCount();
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return QString::fromStdString(grid_.Cells(index.column(), index.row() + 1));
    }
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override {
        if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
            return {};
        return QString::fromStdString(grid_.Cells(section, 0));
    }

    // The base class keeps these calls protected; they are opened here so that the grid can
    // announce its own changes.
    void beginReset() { beginResetModel(); }
    void endReset() { endResetModel(); }
    void changed(int col, int row) {
        // The label row has no model index, so its change goes out as a header change; grid row 3
        // would be reported as model row 2.
        if (row == 0) {
            Q_EMIT headerDataChanged(Qt::Horizontal, col, col);
            return;
        }
        const QModelIndex at = index(row - 1, col);
        Q_EMIT dataChanged(at, at, {Qt::DisplayRole});
    }

private:
    TDataRows& grid_;
};

// Paints every data cell through the grid (the owner's OnDrawCell or the default look).
class Delegate : public QStyledItemDelegate {
public:
    Delegate(TDataRows& grid, QObject* parent) : QStyledItemDelegate(parent), grid_(grid) {}
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

private:
    TDataRows& grid_;
};

// The label row, painted as the grid's fixed row 0.
class Header : public QHeaderView {
public:
    explicit Header(TDataRows& grid, QWidget* parent)
        : QHeaderView(Qt::Horizontal, parent), grid_(grid) {}

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override {
        if (!rect.isValid())
            return;
        painter->save();
        grid_.paintCell(*painter, logicalIndex, 0, rect, gdFixed);
        painter->restore();
    }
    void mousePressEvent(QMouseEvent* event) override {
        // The position is turned into grid coordinates because mousePressed and the owner's
        // handlers expect them, whichever child widget was hit.
        grid_.mousePressed(event, mapTo(&grid_, event->position().toPoint()));
    }
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (grid_.OnMouseUp) {
            const QPoint at = mapTo(&grid_, event->position().toPoint());
            grid_.OnMouseUp(grid_, event->button(), event->modifiers(), at.x(), at.y());
        }
    }

private:
    TDataRows& grid_;
};

// The table: shows the cells and hands every key, click and focus change to the grid.
class Table : public QTableView {
public:
    Table(TDataRows& grid, QWidget* parent) : QTableView(parent), grid_(grid) {}

protected:
    void keyPressEvent(QKeyEvent* event) override {
        // KeyDown answers false for a key it has no use for; the event is then ignored so that Qt
        // offers it to the parent widget. A failure counts as handled.
        if (!guarded([&] { return grid_.KeyDown(event->key(), event->modifiers()); }))
            event->ignore();
    }
    void keyReleaseEvent(QKeyEvent* event) override {
        // End is left to the editor, which may put its caret behind the blanks of the mask; when
        // the key comes up the caret is pulled back to the end of the typed text.
        if (event->key() == Qt::Key_End)
            grid_.showCaret();
        QTableView::keyReleaseEvent(event);
    }
    // Tab is the grid's own key, never a focus move.
    bool focusNextPrevChild(bool) override { return false; }
    void mousePressEvent(QMouseEvent* event) override {
        grid_.mousePressed(event, viewport()->mapTo(&grid_, event->position().toPoint()));
    }
    // Dragging with a button held neither extends the selection nor drags anything.
    void mouseMoveEvent(QMouseEvent*) override {}
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (grid_.OnMouseUp) {
            const QPoint at = viewport()->mapTo(&grid_, event->position().toPoint());
            guarded([&] {
                grid_.OnMouseUp(grid_, event->button(), event->modifiers(), at.x(), at.y());
                return true;
            });
        }
    }
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && grid_.OnDblClick)
            guarded([&] {
                grid_.OnDblClick(grid_);
                return true;
            });
    }
    void contextMenuEvent(QContextMenuEvent* event) override {
        // A request from the keyboard has no useful mouse position; the negative point tells
        // contextPopup to use the current cell instead.
        const QPoint at = event->reason() == QContextMenuEvent::Keyboard
                              ? QPoint(-1, -1)
                              : viewport()->mapTo(&grid_, event->pos());
        guarded([&] {
            grid_.contextPopup(at);
            return true;
        });
    }
    void focusOutEvent(QFocusEvent* event) override {
        // The view finishes its own focus handling before focusLeft, which may store the edited
        // row and call the owner.
        QTableView::focusOutEvent(event);
        grid_.focusLeft(this, event->reason());
    }
    void scrollContentsBy(int dx, int dy) override {
        QTableView::scrollContentsBy(dx, dy);
        // Scrolling moves the cell under the editor, so the editor has to be placed on it again.
        grid_.showCaret();
    }
    void resizeEvent(QResizeEvent* event) override {
        QTableView::resizeEvent(event);
        grid_.showCaret();
    }

private:
    // A failure inside an input handler goes to the central handler.
    template <class F> bool guarded(F&& handler) {
        // Exceptions must not travel through Qt's event delivery, so they end here. The answer
        // true marks the event as used, which keeps a key that failed from being handled a second
        // time by a parent.
        try {
            return handler();
        } catch (...) {
            Exceptions::handleCurrentException(&grid_);
            return true;
        }
    }

    TDataRows& grid_;
};

// The in-place editor's keys: the grid's OnKeyDown sees them first, and the
// keys that move between cells and rows go to the grid.
class EditorKeys : public QObject {
public:
    explicit EditorKeys(TDataRows& grid) : QObject(&grid), grid_(grid) {}

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::KeyPress) {
            try {
                // A true result filters the press out, so the line edit does not act on a key the
                // grid has already used.
                return grid_.editorKey(static_cast<QKeyEvent*>(event));
            } catch (...) {
                Exceptions::handleCurrentException(&grid_);
                return true;
            }
        }
        if (event->type() == QEvent::KeyRelease &&
            static_cast<QKeyEvent*>(event)->key() == Qt::Key_End)
            grid_.showCaret();
        if (event->type() == QEvent::FocusOut)
            grid_.focusLeft(static_cast<QWidget*>(watched),
                            static_cast<QFocusEvent*>(event)->reason());
        // Releases and focus losses are only watched here; the editor still receives them for its
        // own work.
        return false;
    }

private:
    TDataRows& grid_;
};

void Delegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                     const QModelIndex& index) const {
    const int col = index.column();
    const int row = index.row() + 1;
    TGridDrawState state = 0;
    if (grid_.isSelected(col, row))
        state |= gdSelected;
    // hasFocus follows the focus proxy to the table, so the current cell is not marked as focused
    // while the in-place editor holds the focus.
    if (col == grid_.Col() && row == grid_.Row() && grid_.hasFocus())
        state |= gdFocused;
    painter->save();
    grid_.paintCell(*painter, col, row, option.rect, state);
    painter->restore();
}

} // namespace DataRowsParts

using namespace DataRowsParts;

namespace {

// A text as a quoted literal: single quotes, inner quotes doubled.
QString quotedStr(const QString& text) {
    QString quoted = text;
    quoted.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + quoted + QLatin1Char('\'');
}

// Set while a row that did not fit is printed again on a fresh page: a row
// that does not fit there either is dropped instead of moved again.
bool reprinting = false;

class ReprintFlag {
public:
    // The flag is cleared by the destructor, so an exception during the second attempt cannot
    // leave it set and make later rows drop out. It needs no saved value, because printRow returns
    // before creating a second one.
    ReprintFlag() { reprinting = true; }
    ~ReprintFlag() { reprinting = false; }
    ReprintFlag(const ReprintFlag&) = delete;
    ReprintFlag& operator=(const ReprintFlag&) = delete;
};

// The canvas a row is laid out on, for the owner's OnPrintCell.
class CanvasInUse {
public:
    // Remembers the canvas that was in the slot and puts it back at the end of the scope, also
    // when an owner's handler throws during the layout.
    CanvasInUse(QPainter*& slot, QPainter& canvas) : slot_(slot), previous_(slot) {
        slot_ = &canvas;
    }
    ~CanvasInUse() { slot_ = previous_; }
    CanvasInUse(const CanvasInUse&) = delete;
    CanvasInUse& operator=(const CanvasInUse&) = delete;

private:
    QPainter*& slot_;
    QPainter* previous_;
};

// Translates a Qt key to the grid's movement keys; an empty result means the key moves nothing.
// Shift+Tab may arrive as Backtab or as Tab with the modifier, and both give BackTab.
std::optional<DataRowsCore::GridKey> gridKey(int key, Qt::KeyboardModifiers shift) {
    using K = DataRowsCore::GridKey;
    switch (key) {
    case Qt::Key_Up:
        return K::Up;
    case Qt::Key_Down:
        return K::Down;
    case Qt::Key_Left:
        return K::Left;
    case Qt::Key_Right:
        return K::Right;
    case Qt::Key_PageUp:
        return K::PageUp;
    case Qt::Key_PageDown:
        return K::PageDown;
    case Qt::Key_Home:
        return K::Home;
    case Qt::Key_End:
        return K::End;
    case Qt::Key_Backtab:
        return K::BackTab;
    case Qt::Key_Tab:
        return (shift & Qt::ShiftModifier) ? K::BackTab : K::Tab;
    default:
        return std::nullopt;
    }
}

} // namespace

// ---------------------------------------------------------------- edit masks

EditMask EditMask::fromEditMask(const QString& editMask) {
    // Translates the mask character by character into Qt's syntax and records in literals what
    // stands at each position: the literal itself, or a null character where the user types. For
    // "00-00;0;_" this gives the input mask "99-99;_", a literal at position 2 and storeLiterals
    // false. An empty mask leaves the result without an input mask.
    EditMask result;
    if (editMask.isEmpty())
        return result;
    // The fields: the mask, whether literals are stored, the blank character.
    const QStringList fields = editMask.split(QLatin1Char(';'));
    const QString maskPart = fields[0];
    // A second field of exactly "0" switches the storing of literals off; any other text switches
    // it on, and without a second field the default stays.
    if (fields.size() >= 2)
        result.storeLiterals = fields[1] != QLatin1String("0");
    // A missing or empty third field makes the blank a space.
    const QChar blank =
        fields.size() >= 3 && !fields[2].isEmpty() ? fields[2].at(0) : QChar(QLatin1Char(' '));
    QString qt;
    for (qsizetype i = 0; i < maskPart.size(); ++i) {
        const QChar c = maskPart[i];
        auto literal = [&](QChar l) {
            // A character Qt would read as a mask character is escaped.
            if (QStringLiteral("AaNnXx90Dd#HhBb><!\\[]{}").contains(l))
                qt += QLatin1Char('\\');
            qt += l;
            result.literals += l;
        };
        // Every typed position adds one null entry, so that an index into literals is also an
        // index into the displayed text.
        auto input = [&](char q) {
            qt += QLatin1Char(q);
            result.literals += QChar(0);
        };
        switch (c.unicode()) {
        case '9':
            // The digits change places: here 9 is an optional digit and 0 a required one, while Qt
            // writes the optional digit as 0 and the required one as 9.
            input('0');
            break;
        case '0':
            input('9');
            break;
        case 'a':
            input('n');
            break;
        case 'A':
            input('N');
            break;
        case 'l':
            input('a');
            break;
        case 'L':
            input('A');
            break;
        case 'c':
            input('x');
            break;
        case 'C':
            input('X');
            break;
        case '#':
            input('#');
            break;
        case '>':
            // Case marks take up no position in the text, so they add nothing to literals; an
            // entry here would shift the positions after it.
            qt += QLatin1Char('>');
            break;
        case '<':
            // "<>": the case as typed.
            if (i + 1 < maskPart.size() && maskPart[i + 1] == QLatin1Char('>')) {
                qt += QLatin1Char('!');
                ++i;
            } else {
                qt += QLatin1Char('<');
            }
            break;
        case '!':
            break; // leading blanks trimmed: Qt keeps the text as typed
        case '_':
            literal(QLatin1Char(' '));
            break;
        case '\\':
            // The next character becomes a literal even if it is a mask character, and the index
            // skips it. A backslash at the very end has nothing to protect and is dropped.
            if (i + 1 < maskPart.size())
                literal(maskPart[++i]);
            break;
        default:
            literal(c);
            break;
        }
    }
    result.inputMask = qt + QLatin1Char(';') + blank;
    result.blank = blank;
    return result;
}

// Returns the position behind the last typed character by walking back over blanks and literals.
// With the mask "00-00;0;_" and "12-__" on display it passes two blanks and the dash and returns
// 2; with nothing typed it returns 0.
int EditMask::textEnd(const QString& displayText) const {
    if (inputMask.isEmpty())
        return static_cast<int>(displayText.size());
    for (qsizetype i = displayText.size(); i > 0; --i) {
        const bool literal = i - 1 < literals.size() && !literals[i - 1].isNull();
        if (!literal && displayText[i - 1] != blank)
            return static_cast<int>(i);
    }
    return 0;
}

// Removes the literals when the mask does not store them: "12-34" under "00-00;0" becomes "1234".
// A character goes only if it equals the literal at its own position, so a typed character at
// another position is kept.
QString EditMask::stored(const QString& text) const {
    if (storeLiterals || inputMask.isEmpty())
        return text;
    QString kept;
    for (qsizetype i = 0; i < text.size(); ++i)
        if (i >= literals.size() || literals[i].isNull() || text[i] != literals[i])
            kept += text[i];
    return kept;
}

// ---------------------------------------------------------------- construction

TDataRows::TDataRows(QWidget* parent) : QWidget(parent) {
    model_ = new DataRowsParts::Model(*this);
    table_ = new DataRowsParts::Table(*this, this);
    header_ = new DataRowsParts::Header(*this, table_);
    table_->setHorizontalHeader(header_);
    table_->setModel(model_);
    table_->setItemDelegate(new Delegate(*this, table_));
    // Selection, editing and Tab are switched off in the view because the grid does them itself;
    // the delegate asks the grid which cells are selected.
    table_->setSelectionMode(QAbstractItemView::NoSelection);
    table_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table_->setTabKeyNavigation(false);
    table_->setShowGrid(true);
    table_->setWordWrap(false);
    table_->setCornerButtonEnabled(false);
    table_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    table_->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    table_->setVerticalScrollMode(QAbstractItemView::ScrollPerItem);
    table_->verticalHeader()->hide();
    table_->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Qt's usual minimum size would override small heights and widths; rows may be as low as 1
    // pixel and columns as narrow as 0.
    table_->verticalHeader()->setMinimumSectionSize(1);
    header_->setSectionsClickable(false);
    header_->setSectionResizeMode(QHeaderView::Fixed);
    header_->setMinimumSectionSize(0);
    header_->setDefaultSectionSize(64);
    header_->setHighlightSections(false);
    // Beyond the last column the label row shows the grid's background.
    QPalette headerColours = header_->palette();
    headerColours.setColor(QPalette::Button, headerColours.color(QPalette::Base));
    headerColours.setColor(QPalette::Window, headerColours.color(QPalette::Base));
    header_->setPalette(headerColours);
    SetDefaultRowHeight(18);

    // The editor is a child of the viewport, so the rectangles of visualRect fit it without
    // conversion and it is clipped with the cells.
    editor_ = new QLineEdit(table_->viewport());
    editor_->setObjectName(QStringLiteral("InplaceEdit"));
    editor_->setFrame(false);
    editor_->hide();
    editor_->installEventFilter(new EditorKeys(*this));
    // textEdited is sent for the user's typing but not for setText, so filling the editor in
    // showEditor does not write the cell back.
    connect(editor_, &QLineEdit::textEdited, this, [this](const QString& text) {
        // The cell follows the editor as the user types.
        SetCells(editorCol_, editorRow_, editorMask_.stored(text).toStdString());
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(table_);
    // Focus given to the grid lands on the table, which receives the keys.
    setFocusProxy(table_);
    setFocusPolicy(Qt::StrongFocus);
}

TDataRows::~TDataRows() {
    // The table goes first, while the grid can still hear of its focus.
    destroying_ = true;
    // With destroying_ set, focusLeft returns at once, so a focus lost through this deletion
    // neither stores a row nor calls OnExit on a grid that is going away.
    delete table_;
}

QTableView* TDataRows::Table() const {
    return table_;
}

// ---------------------------------------------------------------- geometry

void TDataRows::SetDefaultRowHeight(int height) {
    // VisibleRowCount divides by this height, so it must not reach 0.
    defaultRowHeight_ = std::max(height, 1);
    table_->verticalHeader()->setDefaultSectionSize(defaultRowHeight_);
    header_->setFixedHeight(defaultRowHeight_ + 1);
}

// The width shown is the larger of the given width, 64 if none was set, and the room for the
// column's longest value. With letters 7 pixels wide, 10 characters need 10 * 7 + 5 = 75, so a
// column left at 64 becomes 75. A column without a label has width 0.
int TDataRows::ColWidths(int col) const {
    if (col < 0 || col >= ColCount() || col >= Labels.Count())
        return 0;
    const int given =
        col < static_cast<int>(widths_.size()) ? widths_[static_cast<std::size_t>(col)] : 64;
    const int chars =
        col < static_cast<int>(maxChars_.size()) ? maxChars_[static_cast<std::size_t>(col)] : 0;
    return chars > 0 ? std::max(given, widthForChars(chars)) : given;
}

int TDataRows::widthForChars(int chars) const {
    // A lower-case letter of ordinary width stands for every character; the
    // cell's text keeps 2 pixels on either side and the grid line one more.
    const QFontMetrics metrics(font());
    return metrics.horizontalAdvance(QString(chars, QLatin1Char('n'))) + 5;
}

// Sets how many characters the column must have room for; 0 or less removes the demand, and the
// given width counts alone again.
void TDataRows::SetColMaxChars(int col, int chars) {
    if (col < 0)
        return;
    if (col >= static_cast<int>(maxChars_.size()))
        maxChars_.resize(static_cast<std::size_t>(col) + 1, 0);
    maxChars_[static_cast<std::size_t>(col)] = std::max(chars, 0);
    applyColumnWidths();
}

void TDataRows::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The widths that follow the longest values follow the font.
    if (event->type() == QEvent::FontChange)
        applyColumnWidths();
}

// Detaches the owner from the grid. PopupMenu is no handler and stays; a new event must be added
// to this list or it will outlive the call.
void TDataRows::clearEvents() {
    OnBeforeRefresh = nullptr;
    OnAfterRefresh = nullptr;
    OnBeforeReadRow = nullptr;
    OnAfterReadRow = nullptr;
    OnStoreRow = nullptr;
    OnDataToCell = nullptr;
    OnCellToData = nullptr;
    OnSelectCell = nullptr;
    OnDrawCell = nullptr;
    OnDblClick = nullptr;
    OnContextPopup = nullptr;
    OnGetEditMask = nullptr;
    OnKeyDown = nullptr;
    OnMouseDown = nullptr;
    OnMouseUp = nullptr;
    OnExit = nullptr;
    OnNewPage = nullptr;
    OnPrintRow = nullptr;
    OnPrintCell = nullptr;
    OnEndDoc = nullptr;
}

void TDataRows::SetColWidths(int col, int width) {
    if (col < 0)
        return;
    // Columns skipped by the resize get the default: setting column 3 to 100 first gives 64, 64,
    // 64, 100.
    if (col >= static_cast<int>(widths_.size()))
        widths_.resize(static_cast<std::size_t>(col) + 1, 64);
    widths_[static_cast<std::size_t>(col)] = std::max(width, 0);
    applyColumnWidths();
}

void TDataRows::applyColumnWidths() {
    // Columns without a label never show, whatever width they were given.
    for (int c = 0; c < ColCount(); ++c) {
        const bool visible = c < Labels.Count();
        header_->setSectionHidden(c, !visible);
        if (visible)
            header_->resizeSection(c, ColWidths(c));
    }
    // A changed column width moves the cells, so the open editor must follow.
    showCaret();
}

// The rectangle is in the grid's own coordinates, or empty for a cell outside the grid. Row 0 is
// taken from the header view, because the model has no row for it.
QRect TDataRows::CellRect(int col, int row) const {
    if (col < 0 || col >= ColCount() || row < 0 || row >= RowCount())
        return {};
    if (row == 0) {
        const QPoint origin = header_->mapTo(this, QPoint(0, 0));
        return QRect(origin.x() + header_->sectionViewportPosition(col), origin.y(),
                     header_->sectionSize(col), header_->height());
    }
    const QRect inView = table_->visualRect(model_->index(row - 1, col));
    return inView.translated(table_->viewport()->mapTo(this, QPoint(0, 0)));
}

// Looks in the label row first, then among the data cells. The results count only when the answer
// is true: to the right of the last label col becomes -1 and row 0 although the answer is false.
bool TDataRows::MouseToCell(QPoint pos, int& col, int& row) const {
    const QPoint inHeader = header_->mapFrom(this, pos);
    if (header_->rect().contains(inHeader)) {
        col = header_->logicalIndexAt(inHeader.x());
        row = 0;
        return col >= 0;
    }
    const QModelIndex index = table_->indexAt(table_->viewport()->mapFrom(this, pos));
    if (!index.isValid())
        return false;
    col = index.column();
    row = index.row() + 1;
    return true;
}

int TDataRows::VisibleRowCount() const {
    // Counts whole rows, for the step of PageUp and PageDown: 100 pixels at height 18 give 5. The
    // minimum of 1 lets a page key still move in a very low grid.
    return std::max(table_->viewport()->height() / defaultRowHeight_, 1);
}

// ---------------------------------------------------------------- painting

void TDataRows::paintCell(QPainter& canvas, int col, int row, const QRect& rect,
                          TGridDrawState state) {
    // The owner's handler replaces the default look entirely; one that wants both has to call
    // DefaultDrawCell itself.
    if (OnDrawCell)
        OnDrawCell(*this, canvas, col, row, rect, state);
    else
        DefaultDrawCell(canvas, col, row, rect, state);
}

void TDataRows::DefaultDrawCell(QPainter& canvas, int col, int row, const QRect& rect,
                                TGridDrawState state) const {
    QColor background = Qt::white;
    QColor text = Qt::black;
    // The fixed state is tested first, so a label cell keeps its look even if it is also marked as
    // selected.
    if (state & gdFixed) {
        background = palette().color(QPalette::Button);
        text = TextColour::on(background); // the label row follows the palette
    } else if (state & gdSelected) {
        background = palette().color(QPalette::Highlight);
        text = palette().color(QPalette::HighlightedText);
    }
    canvas.fillRect(rect, background);
    if (state & gdFixed) {
        canvas.setPen(palette().color(QPalette::Mid));
        canvas.drawLine(rect.topRight(), rect.bottomRight());
        canvas.drawLine(rect.bottomLeft(), rect.bottomRight());
    }
    canvas.setPen(text);
    canvas.drawText(rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                    QString::fromStdString(Cells(col, row)));
}

// ---------------------------------------------------------------- what the rules tell

void TDataRows::rowsAboutToChange() {
    model_->beginReset();
}

void TDataRows::rowsChanged() {
    // The header learns the new number of columns from the end of the reset, so the widths can be
    // applied only afterwards.
    model_->endReset();
    applyColumnWidths();
}

void TDataRows::cellChanged(int col, int row) {
    model_->changed(col, row);
    if (row == 0)
        header_->viewport()->update();
}

void TDataRows::columnsChanged() {
    applyColumnWidths();
    header_->viewport()->update();
}

void TDataRows::currentChanged() {
    // The whole viewport is repainted because the old and the new current cell, and with them the
    // selection, can lie in any visible row.
    table_->viewport()->update();
    // Without data rows there is no index to scroll to.
    if (Row() >= 1 && Row() < RowCount())
        table_->scrollTo(model_->index(Row() - 1, Col()));
    showCaret();
}

void TDataRows::editorChanged() {
    if (EditorMode() && editingOption())
        showEditor();
    else
        hideEditor();
}

void TDataRows::focusGrid() {
    // An editor that is open and focused keeps the focus; taking it away would interrupt the
    // typing.
    if (!editor_->isVisible() || !editor_->hasFocus())
        table_->setFocus(Qt::OtherFocusReason);
}

// ---------------------------------------------------------------- the in-place editor

QRect TDataRows::editorRect() const {
    // Gives the current cell in viewport coordinates, the editor's own system, unlike CellRect,
    // which answers in those of the grid.
    if (Row() < 1 || Row() >= RowCount())
        return {};
    return table_->visualRect(model_->index(Row() - 1, Col()));
}

void TDataRows::showEditor() {
    if (Row() < 1) {
        hideEditor();
        return;
    }
    // The cell is noted before the editor opens, because the typing handler writes to these two
    // fields and not to the grid's current cell.
    editorCol_ = Col();
    editorRow_ = Row();
    QString mask;
    if (OnGetEditMask)
        OnGetEditMask(*this, editorCol_, editorRow_, mask);
    editorMask_ = EditMask::fromEditMask(mask);
    // The mask has to be set before the text, since setText passes the text through the mask in
    // force.
    editor_->setInputMask(editorMask_.inputMask);
    // Set to "" and back, so that the text shows through the mask.
    const QString text = QString::fromStdString(Cells(editorCol_, editorRow_));
    editor_->setText(QString());
    editor_->setText(text);
    editor_->setGeometry(editorRect());
    editor_->show();
    editor_->raise();
    editor_->setFocus(Qt::OtherFocusReason);
    // The caret at the end of the text: with a mask, after what was typed
    // (an empty cell starts at its first position), not behind the mask.
    editor_->setCursorPosition(editorMask_.textEnd(editor_->displayText()));
    showCaret();
}

void TDataRows::hideEditor() {
    // -1 says that no cell is being edited; it is set even if the editor is already hidden.
    editorCol_ = editorRow_ = -1;
    if (!editor_->isVisible())
        return;
    // The focus stays in the grid, so that hiding the editor is no exit.
    if (editor_->hasFocus())
        table_->setFocus(Qt::OtherFocusReason);
    editor_->hide();
}

void TDataRows::showCaret() {
    if (!editingOption() || !editor_->isVisible())
        return;
    // The caret is moved only when it stands behind the typed text, so a caret placed inside the
    // text stays where the user put it.
    const int end = editorMask_.textEnd(editor_->displayText());
    if (editor_->cursorPosition() > end)
        editor_->setCursorPosition(end);
    editor_->setGeometry(editorRect());
}

// ---------------------------------------------------------------- keys, mouse, focus

bool TDataRows::KeyDown(int key, Qt::KeyboardModifiers shift) {
    // The owner sees the key first and swallows it by setting it to 0; another value it sets is
    // the key handled below.
    if (OnKeyDown) {
        OnKeyDown(*this, key, shift);
        if (key == 0)
            return true;
    }
    // Enter stores the edited row.
    if ((key == Qt::Key_Return || key == Qt::Key_Enter) && RowState() == rsEditing) {
        storeRow();
        return true;
    }
    const auto move = gridKey(key, shift);
    if (!move)
        return false;
    return keyDown(*move, shift & Qt::ShiftModifier, shift & Qt::ControlModifier,
                   VisibleRowCount());
}

// Sorts the editor's keys: those that leave the cell or store the row go to KeyDown, while Left,
// Right, Home and End stay with the editor for moving its caret.
bool TDataRows::editorKey(QKeyEvent* event) {
    int key = event->key();
    if (OnKeyDown) {
        OnKeyDown(*this, key, event->modifiers());
        if (key == 0)
            return true;
    }
    switch (key) {
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Up:
    case Qt::Key_Down:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Return:
    case Qt::Key_Enter: {
        // The grid's handling without asking the owner a second time.
        const auto saved = std::exchange(OnKeyDown, nullptr);
        // Storing the row may throw, so the handler is put back on both ways out; otherwise the
        // owner would get no more keys.
        try {
            KeyDown(key, event->modifiers());
        } catch (...) {
            OnKeyDown = saved;
            throw;
        }
        OnKeyDown = saved;
        // The key is used up whatever KeyDown answered, so Enter in an editor whose row is
        // unchanged does not reach the line edit.
        return true;
    }
    default:
        return false;
    }
}

void TDataRows::mousePressed(QMouseEvent* event, QPoint pos) {
    try {
        table_->setFocus(Qt::MouseFocusReason);
        int col = 0, row = 0;
        // Only the left button moves the current cell, and not from the label row. Shift is passed
        // on to MoveCurrent.
        if (event->button() == Qt::LeftButton && MouseToCell(pos, col, row) && row >= FixedRows())
            MoveCurrent(col, row, event->modifiers() & Qt::ShiftModifier);
        // Called for every button and after the move, so the owner finds the clicked cell already
        // current.
        if (OnMouseDown)
            OnMouseDown(*this, event->button(), event->modifiers(), pos.x(), pos.y());
    } catch (...) {
        Exceptions::handleCurrentException(this);
    }
}

void TDataRows::contextPopup(QPoint pos) {
    bool handled = false;
    if (OnContextPopup)
        OnContextPopup(*this, pos, handled);
    if (handled || !PopupMenu)
        return;
    QPoint at = pos;
    // The owner was given the original negative point; only the menu's own place is changed to the
    // middle of the current cell.
    if (at.x() < 0)
        at = CellRect(Col(), Row()).center();
    PopupMenu->popup(mapToGlobal(at));
}

void TDataRows::focusLeft(QWidget* widget, Qt::FocusReason reason) {
    if (destroying_)
        return;
    // Another window or a pop-up taking the focus is no exit; nor is a move
    // between the table and its editor.
    if (reason == Qt::ActiveWindowFocusReason || reason == Qt::PopupFocusReason)
        return;
    // The widget that now has the focus decides: if it is the grid or lies within it, the user has
    // not left.
    QWidget* now = QApplication::focusWidget();
    if (now && (now == this || isAncestorOf(now)))
        return;
    // The window removed the exit handler (an aborted window closes).
    if (widget->signalsBlocked())
        return;
    try {
        DoExit();
    } catch (...) {
        Exceptions::handleCurrentException(this);
    }
}

void TDataRows::DoExit() {
    // The row is stored before the owner hears of the exit; if storing throws, OnExit is not
    // called.
    if (RowState() == rsEditing)
        storeRow();
    if (OnExit)
        OnExit(*this);
}

// ---------------------------------------------------------------- printing

void TDataRows::setPrintCellPadding(int padding) {
    if (padding >= 0)
        printCellPadding_ = padding;
}

QPainter* TDataRows::printCanvas() const {
    // During the layout of a row this is the canvas of that pass, otherwise the print job's own;
    // outside printing it is null.
    if (printCanvas_)
        return printCanvas_;
    return job_ ? &job_->canvas() : nullptr;
}

TRect TDataRows::NewPage() {
    if (!job_)
        throw Exception("DataRows::NewPage, no print document");
    // Starts with the whole page and lets the owner change the rectangle, for instance to leave
    // room for a heading. It does not eject a page: a caller that needs a fresh sheet must call
    // the job's newPage first.
    TRect Rect{0, 0, job_->pageWidth(), job_->pageHeight()};
    if (OnNewPage)
        OnNewPage(*this, Rect);
    return Rect;
}

void TDataRows::printSelection(int copies) {
    PrintJob job(Printing::systemPrinter());
    printSelection(job, copies);
    // Reached only after a complete print, since a failure leaves through the exception.
    Printing::tellOutputFile(job.outputFile());
}

void TDataRows::printSelection(PrintJob& job, int copies) {
    // printRow and NewPage find the document through job_, so it is set for the whole run and the
    // earlier value restored on success and on failure.
    PrintJob* const previous = std::exchange(job_, &job);
    try {
        const GridRect selection = Selection();
        // The label row is printed as the header, never as a selected row.
        const int top = std::max(selection.Top, 1);
        const int rows = std::max(selection.Bottom - top + 1, 0);
        // A selection of the label row alone, 0 to 0, gives top 1 and no rows; the lower bound
        // keeps the progress range at 1 or more.
        PrintProgress progress(window(), std::max(copies * rows, 1));
        for (int copy = 0; copy < copies; ++copy) {
            TRect Rect = NewPage();
            printRow(0, Rect);
            for (int row = top; row <= selection.Bottom; ++row) {
                printRow(row, Rect);
                // Counts over all copies: with rows 2 to 4 selected and two copies, the last row
                // gives 1 * 3 + 4 - 2 + 1 = 6, the full range.
                progress.setValue(copy * rows + row - top + 1);
            }
            if (OnEndDoc)
                OnEndDoc(*this, Rect);
            // A page is started between copies but not after the last, which would add an empty
            // sheet.
            if (copy + 1 < copies)
                job.newPage();
        }
        job.finish();
    } catch (...) {
        job.abort();
        job_ = previous;
        throw;
    }
    job_ = previous;
}

// Prints one row at Rect.Top and moves Rect.Top below it, so successive calls stack the rows. When
// the page is full, Rect is replaced by that of the new page and the caller simply goes on with
// it.
void TDataRows::printRow(int row, TRect& Rect) {
    if (row < 0 || row >= RowCount())
        throw Exception("DataRows::PrintRow, invalid row");
    if (!job_)
        throw Exception("DataRows::PrintRow, no print document");
    if (OnPrintRow) {
        bool CanPrint = true;
        OnPrintRow(*this, row, Rect, CanPrint);
        // A refused row takes no space beyond what the handler itself took from Rect.
        if (!CanPrint)
            return;
    }
    // The row is measured first, so that a row that does not fit leaves
    // nothing on the page it does not fit on; the owner sees each printed
    // cell once, when it is drawn.
    QPainter& canvas = job_->canvas();
    const int measured = layoutRow(row, Rect, job_->measureLike(canvas), false);
    if (measured <= Rect.Bottom) {
        QString line;
        const int bottom = layoutRow(row, Rect, canvas, true, &line);
        if (bottom <= Rect.Bottom) {
            job_->textLine(line);
            Rect.Top = bottom;
            return;
        }
        // The owner made the row taller than it measured: it is erased.
        canvas.fillRect(QRect(0, Rect.Top + 1, job_->pageWidth(), job_->pageHeight()),
                        canvas.brush());
    }
    if (reprinting)
        return; // it does not fit on a fresh page either: dropped
    ReprintFlag flag;
    job_->newPage();
    Rect = NewPage();
    // The labels are repeated on the new page before the row. The row then passes through printRow
    // from the start, so OnPrintRow is asked about it a second time.
    printRow(0, Rect);
    printRow(row, Rect);
}

// Lays a row out from Rect.Top and returns the y of its bottom, which may lie beyond Rect.Bottom;
// the caller judges the fit. Without draw the canvas serves for measuring, and neither OnPrintCell
// nor the rules are run.
int TDataRows::layoutRow(int row, const TRect& Rect, QPainter& canvas, bool draw, QString* line) {
    CanvasInUse inUse(printCanvas_, canvas);
    const bool textMode = job_->textMode();
    const int padding = printCellPadding_;
    // Stretches the screen widths to the page: for a page rectangle 4000 wide and a grid of 799
    // pixels the factor is 4000 / 800 = 5, and a column of 64 becomes 320.
    const double scale = double(Rect.Right - Rect.Left) / double(width() + 1);
    const int visible = std::min(Labels.Count(), ColCount());
    int x = Rect.Left;
    int rowBottom = Rect.Top;
    for (int c = 0; c < visible; ++c) {
        QString text = QString::fromStdString(Cells(c, row));
        int w = 0;
        if (textMode) {
            // In text mode the cell is as wide as its quoted text with the comma, so nothing is
            // scaled; the cell it's is written as 'it''s' and a comma.
            text = quotedStr(text) + QLatin1Char(',');
            w = canvas.fontMetrics().horizontalAdvance(text) + 2 * padding;
        } else {
            w = static_cast<int>(ColWidths(c) * scale);
        }
        TRect cell{x + padding, Rect.Top + padding, x + w - padding, Rect.Bottom};
        QFont font = canvas.font();
        // Bold is set while measuring too, because bold labels are wider and may wrap into more
        // lines.
        if (DefaultPrinting && row == 0) {
            font.setBold(true);
            canvas.setFont(font);
        }
        if (OnPrintCell && draw)
            OnPrintCell(*this, c, row, cell);
        if (DefaultPrinting) {
            // cell.Top now means the end of the wrapped text. Without DefaultPrinting it stays at
            // the upper edge unless OnPrintCell moves it, which is how an owner reports the height
            // it used.
            cell.Top = wrapText(text, canvas, cell);
            if (row == 0) {
                font.setBold(false);
                canvas.setFont(font);
            }
            cell.Top += padding;
        }
        // The tallest cell decides the height of the row.
        rowBottom = std::max(rowBottom, cell.Top);
        x += w;
        if (line)
            *line += text;
    }
    if (!draw || textMode)
        return rowBottom;
    // Rule the row: the column edges, the right edge, its top and bottom.
    int edge = Rect.Left;
    for (int c = 0; c < visible; ++c) {
        canvas.drawLine(edge, Rect.Top, edge, rowBottom);
        // The width is cut to a whole number per column, exactly as for the cells above, so lines
        // and texts stay aligned: two columns of 64 at a factor of 1.26 end at 80 + 80 = 160, not
        // at 161.
        edge += static_cast<int>(ColWidths(c) * scale);
    }
    canvas.drawLine(edge, Rect.Top, edge, rowBottom);
    canvas.drawLine(Rect.Left, Rect.Top, edge, Rect.Top);
    // Drawn at the y returned to the caller, where the next row draws its top line, so
    // neighbouring rows share one rule.
    canvas.drawLine(Rect.Left, rowBottom, edge, rowBottom);
    return rowBottom;
}
