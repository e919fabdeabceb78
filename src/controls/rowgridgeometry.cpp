/*
 * Converts between grid positions and pixels. The rectangle functions compute with units along x
 * and rows along y, then pass the result through toDevice; hit-testing swaps the incoming point
 * instead and works in the same frame. Both directions use the same frame offset, pitch and unit
 * width, so a change to one formula must be matched in the other.
 */
#include "controls/rowgridgeometry.h"

#include <utility>

// Division is first turned into a floor, so the remainder is never negative and one tie rule
// serves both signs. For -7 / 2, C++ gives -3 remainder -1, adjusted to -4 remainder 1; that is a
// tie and -4 is even, so it stays. 3 / 2 ties at 1, which is odd, and becomes 2.
int roundQuotient(long long numerator, long long denominator) {
    if (denominator == 0)
        return 0;
    if (denominator < 0) {
        numerator = -numerator;
        denominator = -denominator;
    }
    long long quotient = numerator / denominator;
    long long remainder = numerator % denominator;
    if (remainder < 0) {
        remainder += denominator;
        --quotient;
    }
    const long long twice = 2 * remainder;
    if (twice > denominator || (twice == denominator && (quotient & 1) != 0))
        ++quotient;
    return static_cast<int>(quotient);
}

// Built from a size because QRect's two-corner constructor takes the second corner as inclusive
// and would come out one pixel too large each way.
QRect edgeRect(int left, int top, int right, int bottom) {
    return QRect(QPoint(left, top), QSize(right - left, bottom - top));
}

QRect flipRect(const QRect& rect) {
    return QRect(QPoint(rect.top(), rect.left()), QSize(rect.height(), rect.width()));
}

QRect toDevice(const RowGridMetrics& m, const QRect& logical) {
    return m.VerticalRows ? flipRect(logical) : logical;
}

QPoint toLogical(const RowGridMetrics& m, const QPoint& device) {
    return m.VerticalRows ? QPoint(device.y(), device.x()) : device;
}

// With the default metrics, Row 1, Start 2, Units 3 gives left 2 + 30 = 32, top 2 + 10 + 30 = 42
// and size 45 x 20; vertical rows turn that into (42, 32) and 20 x 45.
QRect cellRect(const RowGridMetrics& m, const RowCell& cell) {
    const int left = m.FrameWidth + cell.Start * m.UnitWidth;
    const int top = m.FrameWidth + m.RowLineWidth + cell.Row * m.pitch();
    return toDevice(m, edgeRect(left, top, left + cell.Units * m.UnitWidth, top + m.RowHeight));
}

QRect rowLineRect(const RowGridMetrics& m, int r) {
    const int top = m.FrameWidth + r * m.pitch();
    return toDevice(
        m, edgeRect(m.FrameWidth, top, m.FrameWidth + m.Units * m.UnitWidth, top + m.RowLineWidth));
}

QRect rowBandRect(const RowGridMetrics& m, int r) {
    const int top = m.FrameWidth + r * m.pitch();
    return toDevice(
        m, edgeRect(m.FrameWidth, top, m.FrameWidth + m.Units * m.UnitWidth, top + m.pitch()));
}

bool cellVisible(const RowGridMetrics& m, const QRect& r, const QSize& controlSize) {
    // Right and bottom edges are exclusive, as the rectangle was computed.
    if (m.VerticalRows)
        return r.top() < controlSize.height() - m.FrameWidth && r.top() + r.height() > m.FrameWidth;
    return r.left() < controlSize.width() - m.FrameWidth && r.left() + r.width() > m.FrameWidth;
}

// row is written even when the answer is false, and keeps the caller's value when the pitch is 0,
// so it must be initialised. With the defaults, y = 45 gives row 1 at offset 13, inside the cell
// area; y = 35 gives row 1 at offset 3, on the row line, hence false. Points above the frame leave
// a negative offset and fail the first test.
bool mouseToRow(const RowGridMetrics& m, int y, int& row) {
    const int pitch = m.pitch();
    if (pitch != 0)
        row = (y - m.FrameWidth) / pitch;
    return (y - m.FrameWidth - pitch * row) >= m.RowLineWidth &&
           y < pitch * m.RowCount + m.FrameWidth;
}

RowCell mouseToCell(const RowGridMetrics& m, const std::vector<RowCells>& rows, int x, int y,
                    TCellState& state) {
    if (m.VerticalRows)
        std::swap(x, y);
    RowCell result;
    int row = 0;
    if (!mouseToRow(m, y, row) || row < 0 || row >= static_cast<int>(rows.size())) {
        state = csNone;
        result.Row = row;
        return result;
    }
    const RowCells& cells = rows[static_cast<std::size_t>(row)];
    // Where cells overlap, the one later in the vector wins.
    for (auto it = cells.rbegin(); it != cells.rend(); ++it) {
        const int left = m.FrameWidth + it->Start * m.UnitWidth;
        const int right = left + it->Units * m.UnitWidth;
        if (x < left || x >= right)
            continue;
        state = csInside;
        // The right border is tested last and wins on narrow cells. A 15-pixel cell with 8-pixel
        // borders has left at offsets 0 to 6, right from 7 on, and no inside.
        if (x - left < m.CellBorderWidth)
            state = csLeftBorder;
        if (right - x - 1 < m.CellBorderWidth)
            state = csRightBorder;
        return *it;
    }
    state = csEmpty;
    result.Row = row;
    // An empty spot reports the nearest unit boundary, not the unit under the point: at 15 pixels
    // a unit, offset 7 gives 0 and offset 8 gives 1.
    result.Start = roundQuotient(x - m.FrameWidth, m.UnitWidth);
    return result;
}
