#pragma once
// Pixel geometry of the planner grid: rows, units and cells to rectangles and
// points back to rows and cells, in both orientations. Everything is computed
// in one logical frame (units along x, rows along y) and flipped at the end
// when the rows run top to bottom.

#include "controls/rowgridcell.h"

#include <QRect>

#include <vector>

using RowCells = std::vector<RowCell>;

// The measures that decide where things are drawn and hit.
struct RowGridMetrics {
    int Units = 36;
    int RowCount = 10;
    int RowHeight = 20;
    int RowLineWidth = 10;
    int UnitWidth = 15;
    int FrameWidth = 2;
    int CellBorderWidth = 8;
    bool VerticalRows = false;

    int pitch() const { return RowLineWidth + RowHeight; }
    // Size of the area inside the frame that shows every row and unit.
    int naturalClientWidth() const { return Units * UnitWidth; }
    int naturalClientHeight() const { return RowCount * pitch() + RowLineWidth; }
};

// numerator / denominator rounded half to even, computed exactly.
int roundQuotient(long long numerator, long long denominator);

// A rectangle from exclusive right and bottom edges, as the grid computes them.
QRect edgeRect(int left, int top, int right, int bottom);
// Swaps the x and y coordinates of a rectangle.
QRect flipRect(const QRect& rect);
// Flips a logical rectangle into device coordinates when the rows are vertical.
QRect toDevice(const RowGridMetrics& m, const QRect& logical);
// Swaps x and y of a device point when the rows are vertical (and back).
QPoint toLogical(const RowGridMetrics& m, const QPoint& device);

// Device rectangle of a cell.
QRect cellRect(const RowGridMetrics& m, const RowCell& cell);
// Device rectangle of row line r (0..RowCount).
QRect rowLineRect(const RowGridMetrics& m, int r);
// Device rectangle of row r's band: its row line and its cell area.
QRect rowBandRect(const RowGridMetrics& m, int r);
// Whether a device cell rectangle reaches into the client area along the
// unit axis, for a control of the given size.
bool cellVisible(const RowGridMetrics& m, const QRect& deviceRect, const QSize& controlSize);

// Row = (y - FrameWidth) / pitch; true when y lies in the cell area of a row.
bool mouseToRow(const RowGridMetrics& m, int y, int& row);
// The cell at a device point, searched from the last cell of the row back,
// and where the point lies on it.
RowCell mouseToCell(const RowGridMetrics& m, const std::vector<RowCells>& rows, int x, int y,
                    TCellState& state);
