/*
 * Shows rows of cells measured in units and lets the mouse mark, move, copy, swap and resize them.
 * MouseDown stores the press, the cell hit and the part of it that was hit; MouseMove turns these
 * into a drag, and MouseUp drops it. A moved or resized cell leaves FRows and lives in FDragCell
 * until a drop inserts it again. The owner's handlers can refuse a step through FCanInsert and
 * FCanRemove, which the drag code reads straight after each call. Changes only request repaints;
 * paintEvent draws everything from the rows and the drag state.
 */
#include "controls/rowgrid.h"

#include "platform/exceptions.h"

#include <QContextMenuEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QVarLengthArray>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <utility>

namespace {

// Colours of the control are 0x00BBGGRR values.
QColor fromBgr(unsigned value) {
    // Red sits in the lowest byte: 0xF0CAA6 gives red 0xA6, green 0xCA and blue 0xF0.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

// The desktop colour that cells get when nobody chose one.
const QColor desktopColor = fromBgr(0xA56E3A);

// Scroll Lock as the keyboard indicator shows it; off where none is readable.
bool keyboardScrollLock() {
    std::error_code error;
    const std::filesystem::path leds("/sys/class/leds");
    // With the error code given, a directory that cannot be opened yields an empty range instead
    // of an exception, and the answer is off. One lit indicator among several keyboards is enough.
    for (const auto& entry : std::filesystem::directory_iterator(leds, error)) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with("scrolllock"))
            continue;
        std::ifstream brightness(entry.path() / "brightness");
        int value = 0;
        if (brightness >> value && value != 0)
            return true;
    }
    return false;
}

bool altHeld(Qt::KeyboardModifiers shift) {
    // Window managers take Alt+drag for themselves; Meta does the same here.
    return shift & (Qt::AltModifier | Qt::MetaModifier);
}

bool validRow(int row, int count) {
    return row >= 0 && row < count;
}

// Gives an empty rectangle one pixel along its empty side, so that it can be
// tested against the exposed area.
QRect atLeastOnePixel(QRect rect) {
    if (rect.width() <= 0)
        rect.setWidth(1);
    if (rect.height() <= 0)
        rect.setHeight(1);
    return rect;
}

} // namespace

TRowGrid::TRowGrid(QWidget* parent)
    : QWidget(parent), ScrollLockState(keyboardScrollLock), FRows(10),
      FRowLineColor(fromBgr(0xF0CAA6)), FCellColor(desktopColor), FTickColor(Qt::black),
      FColor(palette().color(QPalette::Window)) {
    registerGridCursors();
    // Qt no longer clears the background with this attribute, so paintEvent has to fill the whole
    // exposed area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Moves must arrive with no button down, both for the border cursors and for a carried cell
    // that follows the pointer after the release.
    setMouseTracking(true);
    const RowGridMetrics m = Metrics();
    resize(m.naturalClientWidth() + 2 * FFrameWidth, m.naturalClientHeight() + 2 * FFrameWidth);
    FRestingCursor = FLiveCursor;
    // The grid's own setCursor would return at once here, because the shape already equals
    // FLiveCursor.
    QWidget::setCursor(screenCursor(FLiveCursor));
}

// ---- row contents ----

void TRowGrid::insertRowCell(int Row, int Start, int Units, int Level, void* Object) {
    if (Row < 0 || Units < 0)
        throw Exception("RowGrid::RowCell, invalid Row/Units argument");
    RowCell cell{Row, Start, Units, Level, Object};
    // A one-shot mark for the call below: only an insert made through this method asks the owner
    // and sorts the row. A direct InsertRowCell appends silently and leaves the order to a later
    // SortRow.
    FNotifyNext = true;
    InsertRowCell(cell);
}

void TRowGrid::InsertRowCell(RowCell& cell) {
    // Taken back before anything can throw, so that a failed call does not leave the mark set for
    // the next one.
    const bool notify = std::exchange(FNotifyNext, false);
    if (!validRow(cell.Row, GetRowCount()))
        throw Exception("RowGrid::InsertRowCell, row index out of bounds");
    FCanInsert = true;
    if (notify && OnInsertRowCell)
        OnInsertRowCell(this, cell, FCanInsert);
    if (!FCanInsert)
        return;
    // The owner may have moved the cell; it still has to land on a row.
    if (!validRow(cell.Row, GetRowCount())) {
        // Withdrawn before the throw, so that code that catches the exception does not read the
        // handler's consent as a finished insert.
        FCanInsert = false;
        throw Exception("RowGrid::InsertRowCell, row index out of bounds");
    }
    FRows[static_cast<std::size_t>(cell.Row)].push_back(cell);
    if (notify)
        SortRow(cell.Row);
}

void TRowGrid::removeRowCell(RowCell& cell) {
    FNotifyNext = true;
    RemoveRowCell(cell);
}

void TRowGrid::RemoveRowCell(RowCell& cell) {
    const bool notify = std::exchange(FNotifyNext, false);
    if (!validRow(cell.Row, GetRowCount()))
        throw Exception("RowGrid::RemoveRowCell, row index out of bounds");
    RowCells& cells = FRows[static_cast<std::size_t>(cell.Row)];
    const auto found = std::find(cells.begin(), cells.end(), cell);
    if (found == cells.end())
        throw Exception("RowGrid::RemoveRowCell, cell not present");
    // Kept as found, because the handler receives the caller's cell by reference and may alter it,
    // and the iterator does not survive a change to the row. The second search needs the unaltered
    // value; a cell the handler already took out is no error.
    const RowCell stored = *found;
    const int row = cell.Row;
    FCanRemove = true;
    if (notify && OnRemoveRowCell)
        OnRemoveRowCell(this, cell, FCanRemove);
    if (!FCanRemove)
        return;
    // Look the cell up again: the handler may have changed the rows meanwhile.
    RowCells& after = FRows.at(static_cast<std::size_t>(row));
    const auto again = std::find(after.begin(), after.end(), stored);
    if (again != after.end())
        after.erase(again);
}

void TRowGrid::ClearRow(int Row) {
    // Here the mark sets only the default answer. SetRowCount sets it, so cells go unless the
    // handler objects; a direct call starts from false, so cells stay unless the handler agrees.
    // The handler is called in both cases.
    const bool initial = std::exchange(FNotifyNext, false);
    if (!validRow(Row, GetRowCount()))
        throw Exception("RowGrid::ClearRow, row index out of bounds");
    std::size_t i = 0;
    // Works by index and tests the bounds again after each handler call, since the handler may
    // change the rows. An erased cell does not advance the index: of A, B and C with only B kept,
    // A goes at 0, B stays at 0 and C goes at 1.
    while (validRow(Row, GetRowCount()) && i < FRows[static_cast<std::size_t>(Row)].size()) {
        RowCell cell = FRows[static_cast<std::size_t>(Row)][i];
        bool answer = initial;
        if (OnClearRowCell)
            OnClearRowCell(this, cell, answer);
        if (!validRow(Row, GetRowCount()))
            break;
        RowCells& cells = FRows[static_cast<std::size_t>(Row)];
        if (i >= cells.size())
            break;
        if (answer) {
            cells.erase(cells.begin() + static_cast<std::ptrdiff_t>(i));
        } else {
            cells[i] = cell; // a kept cell keeps what the handler made of it
            ++i;
        }
    }
}

void TRowGrid::SortRow(int Row) {
    if (!validRow(Row, GetRowCount()))
        throw Exception("RowGrid::SortRow, row index out of bounds");
    RowCells& cells = FRows[static_cast<std::size_t>(Row)];
    // The sort is not stable, so cells that rowCellBefore ranks as equal may change places.
    if (cells.size() > 1)
        std::sort(cells.begin(), cells.end(), rowCellBefore);
}

void TRowGrid::SetRowCount(int Count) {
    if (Count < 0)
        return;
    // Every cell of a row that goes away is offered to the owner, so that it
    // can free its payload.
    for (int r = Count; r < GetRowCount(); ++r) {
        // Set anew for each row, because ClearRow uses it up.
        FNotifyNext = true;
        ClearRow(r);
    }
    // Cells the handler wanted to keep still go with their row here. When the count grows, the new
    // rows start empty.
    FRows.resize(static_cast<std::size_t>(Count));
    update();
}

const RowCells& TRowGrid::Cells(int Row) const {
    if (!validRow(Row, GetRowCount()))
        throw Exception("RowGrid::Cells, row index out of bounds");
    // The reference points into FRows, so a caller must not hold it across a change of the row
    // count.
    return FRows[static_cast<std::size_t>(Row)];
}

// ---- properties ----

int TRowGrid::GetClientWidth() const {
    return width() - 2 * FFrameWidth;
}

void TRowGrid::SetClientWidth(int Value) {
    if (Value >= 0)
        resize(Value + 2 * FFrameWidth, height());
}

int TRowGrid::GetClientHeight() const {
    return height() - 2 * FFrameWidth;
}

void TRowGrid::SetClientHeight(int Value) {
    if (Value >= 0)
        resize(width(), Value + 2 * FFrameWidth);
}

void TRowGrid::SetUnits(int Value) {
    if (Value <= 0)
        return;
    FUnits = Value;
    // FMinVisible never exceeds the length of a row; SetMinVisible keeps the same limit.
    FMinVisible = std::min(FMinVisible, FUnits);
    update();
}

int& TRowGrid::pressAlongRows() {
    // FPress holds widget coordinates, and vertical rows lie side by side, so the axis that
    // crosses them is then x. The reference lets the setters below move the press in place while a
    // drag is under way.
    return FVerticalRows ? FPress.rx() : FPress.ry();
}

int& TRowGrid::pressAlongUnits() {
    return FVerticalRows ? FPress.ry() : FPress.rx();
}

void TRowGrid::SetRowHeight(int Value) {
    if (Value < 0)
        return;
    const int old = FRowHeight;
    // A height of zero gives no proportion to scale by, so the press then stays where it is.
    if (old != 0) {
        // Keep the press at its place inside the pressed row.
        const long long r = FDragCell.Row;
        int& press = pressAlongRows();
        const long long base = FFrameWidth + FRowLineWidth;
        // The new row start plus the scaled offset inside the row, over one common divisor so that
        // it is rounded once. With base 3, row 1, line width 1, a press at 34 and a height going
        // from 20 to 40, the offset is 10 and the sum is (44 * 20 + 10 * 40) / 20 = 64.
        const long long numerator = (base + r * (Value + FRowLineWidth)) * old +
                                    (press - base - r * (old + FRowLineWidth)) * Value;
        press = roundQuotient(numerator, old);
    }
    FRowHeight = Value;
    update();
}

void TRowGrid::SetRowLineWidth(int Value) {
    if (Value < 0)
        return;
    // Row + 1 lines lie before the inside of a row, and each grows by the difference: in row 2,
    // going from width 1 to 3 shifts the press by 6.
    pressAlongRows() += (Value - FRowLineWidth) * (FDragCell.Row + 1);
    FRowLineWidth = Value;
    update();
}

void TRowGrid::SetUnitWidth(int Value) {
    if (Value <= 0)
        return;
    int& press = pressAlongUnits();
    press = roundQuotient(static_cast<long long>(press) * Value, FUnitWidth);
    FUnitWidth = Value;
    update();
}

void TRowGrid::SetFrameWidth(int Value) {
    if (Value < 0)
        return;
    FFrameWidth = Value;
    update();
}

void TRowGrid::SetCellFrameWidth(int Value) {
    if (Value < 0)
        return;
    FCellFrameWidth = Value;
    update();
}

void TRowGrid::SetCellBorderWidth(int Value) {
    if (Value >= 0)
        FCellBorderWidth = Value;
}

void TRowGrid::SetDefaultDrawing(bool Value) {
    FDefaultDrawing = Value;
    update();
}

void TRowGrid::SetVerticalRows(bool Value) {
    if (Value == FVerticalRows)
        return;
    // Exchanging the coordinates keeps the press on the same row and unit after the flip, so a
    // running drag can go on. Its cursor is chosen again because the arrow shapes depend on the
    // direction of the rows.
    FPress = QPoint(FPress.y(), FPress.x());
    FVerticalRows = Value;
    if (FDragState != dsIdle)
        chooseGestureCursor();
    update();
}

void TRowGrid::chooseGestureCursor() {
    // A cell carried by its inside matches no branch and keeps the cursor it has.
    if (FDragState == dsRange)
        setCursor(FVerticalRows ? crArrowVert : crArrowHoriz);
    else if (FHitState == csLeftBorder)
        setCursor(FVerticalRows ? crArrowBottom : crArrowRight);
    else if (FHitState == csRightBorder)
        setCursor(FVerticalRows ? crArrowTop : crArrowLeft);
}

void TRowGrid::SetMinVisible(int Value) {
    if (Value >= 0)
        FMinVisible = std::min(Value, FUnits);
}

void TRowGrid::SetRowLineColor(const QColor& Value) {
    FRowLineColor = Value;
    update();
}

void TRowGrid::SetCellColor(const QColor& Value) {
    FCellColor = Value;
    update();
}

void TRowGrid::SetTickColor(const QColor& Value) {
    FTickColor = Value;
    update();
}

void TRowGrid::SetColor(const QColor& Value) {
    FColor = Value;
    update();
}

// Changes only the shape shown now, as gestures do. SetCursor also stores the shape as the resting
// one, to which the cursor returns when a gesture ends.
void TRowGrid::setCursor(TCursor Cursor) {
    if (Cursor == FLiveCursor)
        return;
    FLiveCursor = Cursor;
    QWidget::setCursor(screenCursor(Cursor));
}

void TRowGrid::SetCursor(TCursor Cursor) {
    setCursor(Cursor);
    FRestingCursor = Cursor;
}

// ---- geometry and hit-testing ----

RowGridMetrics TRowGrid::Metrics() const {
    // Built afresh on each call, so setters have nothing to keep in step. A copy held across an
    // owner's handler may be out of date afterwards.
    RowGridMetrics m;
    m.Units = FUnits;
    m.RowCount = GetRowCount();
    m.RowHeight = FRowHeight;
    m.RowLineWidth = FRowLineWidth;
    m.UnitWidth = FUnitWidth;
    m.FrameWidth = FFrameWidth;
    m.CellBorderWidth = FCellBorderWidth;
    m.VerticalRows = FVerticalRows;
    return m;
}

bool TRowGrid::MouseToRow(int Y, int& Row) const {
    return mouseToRow(Metrics(), Y, Row);
}

RowCell TRowGrid::MouseToCell(int X, int Y, TCellState& State) const {
    return mouseToCell(Metrics(), FRows, X, Y, State);
}

DragContext TRowGrid::dragContext() const {
    DragContext drag;
    drag.DragState = FDragState;
    drag.HitState = FHitState;
    drag.Dragged = FDragCell;
    drag.Check = FCheck;
    drag.MinVisible = FMinVisible;
    drag.Press = FPress;
    return drag;
}

void TRowGrid::takeDragContext(const DragContext& drag) {
    // Nothing else is copied back, so a change the geometry functions make to another field of the
    // context is lost.
    FHitState = drag.HitState; // a range turns into the border it resizes
}

int TRowGrid::doMouseToShift(int X, int Y, int& Unit) {
    DragContext drag = dragContext();
    // The scope operator is needed because the member of the same name hides the free function;
    // without it the call would not find the one that takes metrics.
    const int along = ::doMouseToShift(Metrics(), drag, X, Y, Unit);
    takeDragContext(drag);
    return along;
}

bool TRowGrid::MouseToShift(int X, int Y, int& Unit) {
    DragContext drag = dragContext();
    const bool fits = mouseToShift(Metrics(), FRows, drag, X, Y, Unit);
    takeDragContext(drag);
    return fits;
}

bool TRowGrid::checkPosition(int X, int Y, int& Unit) const {
    // Works on a temporary context, so testing a position leaves the hit state of the drag alone.
    return ::checkPosition(Metrics(), FRows, dragContext(), X, Y, Unit);
}

// ---- repainting ----

void TRowGrid::PaintRow(int Row) {
    update(rowBandRect(Metrics(), Row));
}

void TRowGrid::PaintRowLine(int Row) {
    update(rowLineRect(Metrics(), Row));
}

void TRowGrid::PaintFrame() {
    const int w = FFrameWidth;
    QRegion frame(rect());
    // Taking the inner rectangle away leaves the four strips, so the cells inside are not
    // repainted with the frame.
    frame -= QRegion(rect().adjusted(w, w, -w, -w));
    update(frame);
}

void TRowGrid::doPaintCell(const RowCell& cell, bool /*erase*/) {
    // Cells are painted from the rows, so erasing a cell that left its row and
    // painting one that is in it both come down to repainting its place.
    update(atLeastOnePixel(cellRect(Metrics(), cell)));
}

void TRowGrid::updateOutlineArea(const QRect& rect) {
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // Only the one-pixel edges are requested; an outline that follows the pointer would otherwise
    // repaint everything it encloses on each move.
    QRegion edges;
    edges += QRect(rect.left(), rect.top(), rect.width(), 1);
    edges += QRect(rect.left(), rect.bottom(), rect.width(), 1);
    edges += QRect(rect.left(), rect.top(), 1, rect.height());
    edges += QRect(rect.right(), rect.top(), 1, rect.height());
    update(edges);
}

void TRowGrid::drawFocusRect(const QRect& rect) {
    if (FFocusDrawn && rect == FFocusRect) {
        FFocusDrawn = false; // drawing the same outline twice takes it away
        updateOutlineArea(rect);
        return;
    }
    // The outline has moved, so its old place must be requested before FFocusRect is overwritten.
    if (FFocusDrawn)
        updateOutlineArea(FFocusRect);
    FFocusRect = rect;
    FFocusDrawn = true;
    updateOutlineArea(rect);
}

void TRowGrid::eraseFocusRect() {
    if (FFocusDrawn)
        drawFocusRect(FFocusRect);
}

void TRowGrid::updateCursor() {
    const QPoint at = mapFromGlobal(QCursor::pos());
    updateCursorAt(at.x(), at.y());
}

void TRowGrid::updateCursorAt(int X, int Y) {
    TCellState state = csNone;
    MouseToCell(X, Y, state);
    // Hits other than a border get the resting cursor; the hand appears only while a cell is held
    // or carried.
    TCursor cursor = FRestingCursor;
    if (state == csLeftBorder)
        cursor = FVerticalRows ? crArrowBottom : crArrowRight;
    else if (state == csRightBorder)
        cursor = FVerticalRows ? crArrowTop : crArrowLeft;
    setCursor(cursor);
}

// ---- painting ----

namespace {

// Clears the painter pointer of the grid when a paint ends, however it ends.
class CanvasScope {
public:
    CanvasScope(QPainter*& slot, QPainter& painter) : Slot(slot) { Slot = &painter; }
    ~CanvasScope() { Slot = nullptr; }
    CanvasScope(const CanvasScope&) = delete;
    CanvasScope& operator=(const CanvasScope&) = delete;

private:
    QPainter*& Slot;
};

} // namespace

void TRowGrid::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Declared after the painter and so destroyed before it: FCanvas never points to a painter
    // that is gone, even when a handler throws.
    CanvasScope scope(FCanvas, painter);
    const QRect exposed = event->rect();
    // Covers the whole exposed area, as the opaque attribute demands. OnPaint comes next, so what
    // it draws lies beneath the rows.
    painter.fillRect(exposed, FColor);
    if (OnPaint)
        OnPaint(this);

    const RowGridMetrics m = Metrics();
    const int rows = GetRowCount();
    // Runs one step past the last row, because n rows have n + 1 lines; a grid without rows still
    // gets one line.
    for (int r = 0; r <= rows; ++r) {
        const QRect band = r == rows ? rowLineRect(m, r) : rowBandRect(m, r);
        if (!atLeastOnePixel(band).intersects(exposed))
            continue;
        if (r == rows)
            paintRowLine(painter, r, exposed);
        else
            paintRow(painter, r, exposed);
    }
    // Drawn after the rows, so that it covers cells reaching into the border.
    paintFrame(painter);

    // At rest the cells may have changed under a still pointer, so the cursor is worked out again.
    // During a drag the cursor belongs to the gesture.
    if (FDragState == dsIdle)
        updateCursor();
    else if (FFocusDrawn)
        paintFocusRect(painter);
}

void TRowGrid::paintRow(QPainter& painter, int Row, const QRect& exposed) {
    // The loop holds iterators into the row, so a drawing handler must not add or remove cells of
    // it.
    for (const RowCell& cell : FRows[static_cast<std::size_t>(Row)])
        paintCell(painter, cell, exposed);
    // A cell taken by a border has left its row but stays in sight until the
    // resize is dropped.
    const bool resizing =
        FDragState == dsMove && (FHitState == csLeftBorder || FHitState == csRightBorder);
    if (resizing && FDragCell.Row == Row)
        paintCell(painter, FDragCell, exposed);
    paintRowLine(painter, Row, exposed);
}

void TRowGrid::paintCell(QPainter& painter, const RowCell& cell, const QRect& exposed) {
    const RowGridMetrics m = Metrics();
    const QRect rect = cellRect(m, cell);
    if (!cellVisible(m, rect, size()) || !atLeastOnePixel(rect).intersects(exposed))
        return;
    QRect inner = rect;
    if (FDefaultDrawing) {
        const int f = FCellFrameWidth;
        // A zero-length cell still shows its frame as a thin line.
        QRect frame = rect;
        if (frame.width() == 0)
            frame.setWidth(f);
        if (frame.height() == 0)
            frame.setHeight(f);
        // The frame is a full black block and the inside is filled over it. With a frame of 1, a
        // cell from 10 to 30 gets an inside from 11 to 29; a cell too small for an inside stays
        // black. The handler receives the inside, or the whole rectangle when default drawing is
        // off.
        painter.fillRect(frame, Qt::black);
        inner = edgeRect(rect.left() + f, rect.top() + f, rect.left() + rect.width() - f,
                         rect.top() + rect.height() - f);
        if (inner.width() > 0 && inner.height() > 0)
            painter.fillRect(inner, FCellColor);
    }
    if (OnDrawRowCell)
        OnDrawRowCell(this, cell, inner);
}

void TRowGrid::paintRowLine(QPainter& painter, int Row, const QRect& exposed) {
    const RowGridMetrics m = Metrics();
    const QRect rect = rowLineRect(m, Row);
    if (FDefaultDrawing && FRowLineWidth > 0) {
        painter.fillRect(rect, FRowLineColor);
        // Lines in the logical frame, flipped when the rows are vertical.
        const int left = FFrameWidth;
        const int right = FFrameWidth + FUnits * FUnitWidth;
        const int top = FFrameWidth + Row * m.pitch();
        const int bottom = top + FRowLineWidth;
        const int quarter = FRowLineWidth / 4;
        const QRect visible = toDevice(m, exposed); // flipping is its own inverse
        QVarLengthArray<QLine, 512> lines;
        auto add = [&](int x1, int y1, int x2, int y2) {
            lines.append(m.VerticalRows ? QLine(y1, x1, y2, x2) : QLine(x1, y1, x2, y2));
        };
        const int middle = top + FRowLineWidth / 2;
        if (right > left)
            add(left, middle, right - 1, middle);
        // Ticks leave a quarter of the line free at either side: at width 8 they cover pixels 2 to
        // 5 from the top. The maximum below keeps a very thin line's tick at one pixel.
        const int tickTop = top + quarter;
        const int tickBottom = std::max(tickTop, bottom - quarter - 1);
        // Both ends of the row go without a tick, and units outside the exposed part are skipped.
        // With a frame of 2, unit width 10 and an exposed stretch of 30 from 52, the ticks run
        // from 5 to 9 in a long row.
        const int firstUnit = std::max(1, (visible.left() - FFrameWidth) / FUnitWidth);
        const int lastUnit =
            std::min(FUnits - 1, (visible.left() + visible.width() - FFrameWidth) / FUnitWidth + 1);
        for (int u = firstUnit; u <= lastUnit; ++u) {
            const int x = FFrameWidth + u * FUnitWidth;
            add(x, tickTop, x, tickBottom);
        }
        painter.setPen(QPen(FTickColor, 0));
        painter.drawLines(lines.constData(), static_cast<int>(lines.size()));
    }
    if (OnDrawRowLine)
        OnDrawRowLine(this, Row, rect);
}

void TRowGrid::paintFrame(QPainter& painter) {
    const int w = FFrameWidth;
    if (w <= 0)
        return;
    const QRect all = rect();
    painter.fillRect(QRect(0, 0, all.width(), w), Qt::black);
    painter.fillRect(QRect(0, all.height() - w, all.width(), w), Qt::black);
    painter.fillRect(QRect(0, 0, w, all.height()), Qt::black);
    painter.fillRect(QRect(all.width() - w, 0, w, all.height()), Qt::black);
}

void TRowGrid::paintFocusRect(QPainter& painter) {
    painter.save();
    // A black dotted line over a white one shows on any cell colour; the
    // outline is part of every paint, so nothing is ever drawn to be erased.
    painter.setBrush(Qt::NoBrush);
    if (FDefaultDrawing && FFocusRect.width() > 0 && FFocusRect.height() > 0) {
        // A pen of one pixel draws its right and bottom edges just outside the rectangle given, so
        // it is shrunk to stay within the area that updateOutlineArea requests.
        const QRect outline = FFocusRect.adjusted(0, 0, -1, -1);
        painter.setPen(QPen(Qt::white, 0, Qt::SolidLine));
        painter.drawRect(outline);
        painter.setPen(QPen(Qt::black, 0, Qt::DotLine));
        painter.drawRect(outline);
    }
    // Set again even without default drawing, so that the handler finds the same dotted pen in
    // both cases.
    painter.setPen(QPen(Qt::black, 0, Qt::DotLine));
    if (OnDrawFocusRect)
        OnDrawFocusRect(this, FFocusRect);
    painter.restore();
}

// ---- mouse ----

bool TRowGrid::scrollLockOn() const {
    return ScrollLockState && ScrollLockState();
}

bool TRowGrid::event(QEvent* event) {
    // Requests from the keyboard, and those under another menu policy, keep Qt's own handling.
    if (event->type() == QEvent::ContextMenu && contextMenuPolicy() == Qt::CustomContextMenu &&
        static_cast<QContextMenuEvent*>(event)->reason() == QContextMenuEvent::Mouse) {
        // Asked for at the press on some platforms: the press may still
        // become a copy, so the menu waits for the release.
        if (FRightDown)
            FContextPending = true;
        else if (!rightPressWasGesture())
            Q_EMIT customContextMenuRequested(static_cast<QContextMenuEvent*>(event)->pos());
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

bool TRowGrid::rightPressWasGesture() const {
    // The press counts as a gesture when it came during a running drag, when a drag has started
    // since and cleared FClick, or when one is still under way.
    return !FRightPressIdle || !FClick || FDragState != dsIdle;
}

void TRowGrid::mousePressEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::RightButton) {
        FRightDown = true;
        FRightPressIdle = FDragState == dsIdle;
        FContextPending = false;
    }
    MouseDown(event->button(), event->modifiers(), at.x(), at.y());
}

void TRowGrid::mouseMoveEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    MouseMove(event->modifiers(), at.x(), at.y());
}

void TRowGrid::mouseReleaseEvent(QMouseEvent* event) {
    const QPoint at = event->position().toPoint();
    const bool right = event->button() == Qt::RightButton;
    // Decided before MouseUp, which may end the drag and so change what the test reads. The menu
    // is requested only afterwards, when the grid has dealt with the release.
    const bool popup = right && FContextPending && !rightPressWasGesture();
    if (right) {
        FRightDown = false;
        FContextPending = false;
    }
    MouseUp(event->button(), event->modifiers(), at.x(), at.y());
    if (popup && contextMenuPolicy() == Qt::CustomContextMenu)
        Q_EMIT customContextMenuRequested(at);
}

void TRowGrid::mouseDoubleClickEvent(QMouseEvent* /*event*/) {
    // Takes the place of the second press, which starts nothing.
    DblClick();
}

void TRowGrid::MouseDown(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
    // While a cell is carried, a further press starts nothing and leaves the stored press alone;
    // only its release matters, as the drop.
    if (FDragState == dsIdle) {
        FArmed = true;
        FHold = false;
        // A copy for this gesture, so that Alt can waive the position test without changing the
        // property.
        FCheck = FCheckPosition;
        FFocusDrawn = false;
        FButton = Button;
        FPress = QPoint(X, Y);
        FDragCell = MouseToCell(X, Y, FHitState);

        if (altHeld(Shift) && FHitState != csNone) {
            FCheck = false;
            // A range is marked on top of the cell; the anchor keeps its row.
            if (FAltKeyInserts)
                FHitState = csEmpty;
        }
        if (FHitState == csEmpty) {
            FDragCell.Units = 0;
            FDragCell.Object = nullptr;
            // The anchor is the press in units, with the frame taken off: a frame of 2, unit width
            // 10 and a press at 42 give unit 4.
            FDragCell.Start = roundQuotient(pressAlongUnits() - FFrameWidth, FUnitWidth);
            setCursor(FVerticalRows ? crArrowVert : crArrowHoriz);
            // Only the left button marks a range; the other buttons leave the press unarmed, so
            // moving does nothing.
            if (Button != Qt::LeftButton) {
                FArmed = false;
                setCursor(FRestingCursor);
            }
        } else if (Button == Qt::MiddleButton) {
            FArmed = false;
        }
        FClick = true;

        if (mayStartHold(Shift)) {
            // The hold makes the first release keep the cell, so it can be carried without a
            // button down. With Scroll Lock and the left button nothing moves yet: the press stays
            // armed, and the drag begins once the pointer has travelled far enough.
            FHold = true;
            if (!scrollLockOn() || Button != Qt::LeftButton)
                MouseMove(Shift, X, Y); // the drag starts without moving
            else if (FHitState == csInside)
                setCursor(crHandPoint);
        }
    }
    if (OnMouseDown)
        OnMouseDown(this, Button, Shift, X, Y);
}

bool TRowGrid::mayStartHold(Qt::KeyboardModifiers Shift) const {
    return FShiftKeyHolds &&
           ((Shift & Qt::ShiftModifier) || (scrollLockOn() && !(Shift & Qt::ControlModifier)));
}

void TRowGrid::MouseMove(Qt::KeyboardModifiers Shift, int X, int Y) {
    // A press becomes a drag at four pixels on either axis: from (10, 10), (13, 13) still waits
    // and (14, 10) starts. A hold skips the wait unless the hand cursor shows, which is how
    // MouseDown starts a drag without movement.
    const bool waiting = FArmed && (!FHold || FLiveCursor == crHandPoint) &&
                         std::abs(X - FPress.x()) < 4 && std::abs(Y - FPress.y()) < 4;
    if (!waiting) {
        if (FArmed && FHitState != csNone)
            startDrag();
        if (FDragState != dsIdle)
            followPointer(X, Y);
        else
            updateCursorAt(X, Y);
    }
    if (OnMouseMove)
        OnMouseMove(this, Shift, X, Y);
}

void TRowGrid::startDrag() {
    FArmed = false;
    FClick = false;
    TDragState state = dsIdle;
    if (FHitState == csEmpty)
        state = dsRange;
    else if (FButton == Qt::LeftButton)
        state = dsMove;
    else if (FButton == Qt::RightButton)
        state = dsCopy;
    if (state == dsMove || state == dsCopy)
        dragRowCell(FDragCell, state);
    // Assigned last, because dragRowCell reads the idle FDragState to tell a new copy from a swap
    // during a running one. A refusal has set state to dsIdle, so no drag begins.
    FDragState = state;
}

void TRowGrid::followPointer(int X, int Y) {
    int unit = 0;
    // Only the unit and the updated hit state matter here; a place that does not fit is still
    // outlined.
    MouseToShift(X, Y, unit);
    const QRect outline = dragOutline(Metrics(), dragContext(), unit, X, Y);
    // Erasing first matters: drawing an unchanged rectangle a second time would take the outline
    // away.
    eraseFocusRect();
    drawFocusRect(outline);
}

void TRowGrid::dragRowCell(RowCell& cell, TDragState& state) {
    if (state == dsCopy && FHitState != csInside) {
        state = dsIdle; // a copy needs a grab inside the cell
        return;
    }
    if (OnDragRowCell) {
        // True only for a new copy. A cell swapped out during a copy is moved, so its payload
        // needs no duplicate.
        const bool isCopy = state == dsCopy && FDragState == dsIdle;
        void* const before = cell.Object;
        bool canDrag = true;
        OnDragRowCell(this, cell, FHitState, isCopy, canDrag);
        if (!canDrag) {
            state = dsIdle;
            return;
        }
        // Two cells must not share one payload, so the handler has to replace the pointer; a cell
        // without a payload may stay so.
        if (isCopy && cell.Object != nullptr && cell.Object == before)
            throw Exception("RowGrid::DragRowCell, Copied RowCell requires object pointer to newly "
                            "allocated object");
    }
    // A copied cell stays in its row; a moved one (or a swapped one during a
    // copy) is taken out.
    if (state != dsMove && FDragState != dsCopy)
        return;
    // The cell, as the drag handler left it, must still match one in its row, or this throws. The
    // owner is asked once more here, through OnRemoveRowCell.
    removeRowCell(cell);
    if (!FCanRemove) {
        state = dsIdle;
        return;
    }
    if (FHitState == csInside) {
        if (FDragState != dsIdle)
            eraseFocusRect();
        doPaintCell(cell, true);
        PaintRow(cell.Row);
        PaintFrame();
        setCursor(crHandPoint);
    }
}

void TRowGrid::doClearDragState() {
    // FDragCell and its payload are not released here, so callers must have placed the cell first.
    // FClick stays false, which later tells the context menu that the press was a gesture.
    FDragState = dsIdle;
    FArmed = false;
    FHold = false;
    if (FFocusDrawn)
        updateOutlineArea(FFocusRect);
    FFocusDrawn = false;
    setCursor(FRestingCursor);
}

void TRowGrid::MouseUp(Qt::MouseButton Button, Qt::KeyboardModifiers Shift, int X, int Y) {
    if (Button == Qt::MiddleButton || FHold) {
        // A carried cell keeps following the pointer; the next click drops it.
        FHold = false;
    } else {
        // A release before the drag began makes the press a plain click, so later moves must not
        // start one.
        FArmed = false;
        switch (FDragState) {
        case dsRange:
            dropRange(X, Y);
            break;
        case dsIdle:
            setCursor(FRestingCursor);
            break;
        case dsMove:
        case dsCopy:
            if (FHitState == csInside)
                dropCarriedCell(Shift, X, Y);
            else if (FDragState == dsMove)
                dropResize(X, Y);
            break;
        }
    }
    if (OnMouseUp)
        OnMouseUp(this, Button, Shift, X, Y);
}

void TRowGrid::dropRange(int X, int Y) {
    int unit = 0;
    MouseToShift(X, Y, unit);
    const RowCell anchor = FDragCell;
    // A range of no length inserts nothing and simply ends the gesture.
    if (unit == anchor.Start) {
        eraseFocusRect();
        doClearDragState();
        return;
    }
    // The range may run either way from the anchor: anchor 7 and pointer unit 4 give start 4 and 3
    // units.
    insertRowCell(anchor.Row, std::min(unit, anchor.Start), std::abs(unit - anchor.Start),
                  anchor.Level, nullptr);
    if (!FCanInsert)
        return; // the range stays under way
    eraseFocusRect();
    PaintRow(anchor.Row);
    PaintFrame();
    doClearDragState();
}

void TRowGrid::dropCarriedCell(Qt::KeyboardModifiers Shift, int X, int Y) {
    const RowGridMetrics m = Metrics();
    int unit = 0;
    const int along = doMouseToShift(X, Y, unit);
    TCellState targetState = csNone;
    const RowCell target = MouseToCell(X, Y, targetState);
    if (targetState == csNone)
        return; // not over a row: the drag goes on

    // Needs a cell under the pointer; over an empty place the same keys make an ordinary drop.
    const bool swap =
        targetState != csEmpty && FShiftKeySwaps && ((Shift & Qt::ShiftModifier) || scrollLockOn());
    TDragState state = FDragState;
    RowCell prepared;
    if (swap) {
        RowCell taken = target;
        dragRowCell(taken, state);
        // An unchanged state means the owner let the target cell go. On a refusal it is dsIdle,
        // and the carried cell simply stays carried.
        if (state == FDragState) {
            // The taken cell is stored as if it had been picked up at the original press. With the
            // carried cell's start 10, unit 14 and the taken start 12, it gets start 8; adding the
            // drag's shift of 4 gives 12, where it lay. The carried cell is dropped at 12.
            prepared = RowCell{FDragCell.Row, FDragCell.Start + taken.Start - unit, taken.Units,
                               taken.Level, taken.Object};
            unit = taken.Start;
        }
    }
    if (state != FDragState)
        return;

    const int across = toLogical(m, QPoint(X, Y)).y();
    const QPoint at = toLogical(m, QPoint(along, across));
    const bool fits = checkPosition(at.x(), at.y(), unit);
    // A swap cannot turn back here, because the target cell has already left its row.
    if (!fits && !swap)
        return; // refused: the cell stays carried

    // If the carried cell does not fit during a swap, it takes the length of the cell it replaces.
    const RowCell dropped{target.Row, unit, fits ? FDragCell.Units : target.Units, FDragCell.Level,
                          FDragCell.Object};
    // Only now, after the position test and dropped have used the old cell, and before the insert,
    // so that the swapped-out cell is kept even if the insert throws.
    if (swap)
        FDragCell = prepared;
    bool accepted = false;
    try {
        insertRowCell(dropped.Row, dropped.Start, dropped.Units, dropped.Level, dropped.Object);
        accepted = FCanInsert;
    } catch (...) {
        if (swap)
            completeSwap(dropped, false, Shift, X, Y);
        throw;
    }
    if (accepted) {
        if (!swap)
            eraseFocusRect();
        PaintRow(dropped.Row);
        PaintFrame();
        if (!swap)
            doClearDragState();
    }
    if (swap)
        completeSwap(dropped, accepted, Shift, X, Y);
}

void TRowGrid::completeSwap(const RowCell& dropped, bool accepted, Qt::KeyboardModifiers Shift,
                            int X, int Y) {
    // A copy turns into a move, since the cell now carried has left its row and exists nowhere
    // else.
    FDragState = dsMove;
    if (!accepted) {
        // The dropped cell found no place: its payload goes back to the owner.
        RowCell refused = dropped;
        // The answer is not read: the cell is in no row, and the call only lets the owner release
        // the payload.
        bool answer = true;
        if (OnClearRowCell)
            OnClearRowCell(this, refused, answer);
    }
    if (FFocusDrawn)
        updateOutlineArea(FFocusRect);
    FFocusDrawn = false;
    // The press is no longer armed, so this draws the new cell's outline at once, without the wait
    // for movement.
    MouseMove(Shift, X, Y); // the swapped-out cell is carried from here
}

void TRowGrid::dropResize(int X, int Y) {
    int unit = 0;
    MouseToShift(X, Y, unit);
    const RowCell old = FDragCell;
    int start = old.Start;
    // unit is the old start shifted by the drag. With start 10, 5 units and unit 13, the right
    // border gives 8 units from 10, while the left border gives start 13 and 2 units, keeping the
    // end at 15.
    int units = unit + old.Units - old.Start;
    if (FHitState == csLeftBorder) {
        start = unit;
        units = old.Start + old.Units - unit;
    }
    insertRowCell(old.Row, start, units, old.Level, old.Object);
    // The cell is still out of its row here; paintRow keeps showing it from FDragCell until a
    // later release is accepted.
    if (!FCanInsert)
        return; // the resize stays under way
    eraseFocusRect();
    doPaintCell(old, true);
    PaintRow(old.Row);
    PaintFrame();
    doClearDragState();
}

void TRowGrid::DblClick() {
    // FClick is still set only if the first press did not turn into a drag. The cell is looked up
    // at that press, since the second one is not recorded.
    if (FClick && FDragState == dsIdle) {
        FClick = false;
        FArmed = false;
        setCursor(FRestingCursor);
        TCellState state = csNone;
        const RowCell cell = MouseToCell(FPress.x(), FPress.y(), state);
        if (state != csEmpty && state != csNone && OnDblClickRowCell)
            OnDblClickRowCell(this, cell);
    }
    if (OnDblClick)
        OnDblClick(this);
}
