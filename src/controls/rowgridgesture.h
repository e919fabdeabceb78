#pragma once
// The arithmetic of the grid's drag gestures: where a dragged cell or range
// would land for a pointer position, whether it may land there, and the
// outline that shows it. Plain functions over the gesture's state, so the
// rules can be exercised without a window.

#include "controls/rowgridgeometry.h"

#include <QPoint>
#include <QRect>

// What a gesture remembers from its press.
struct DragContext {
    TDragState DragState = dsIdle;
    // The hit state at the press; a range turns it into the border it resizes.
    TCellState HitState = csNone;
    // The cell under the press, or a range's anchor (Units 0, no Object).
    RowCell Dragged;
    // Whether drops and resizes may not overlap other cells.
    bool Check = true;
    int MinVisible = 1;
    // Press position in device pixels.
    QPoint Press;

    bool isRange() const { return DragState == dsRange; }
    bool isInsideDrag() const { return !isRange() && HitState == csInside; }
};

// Sets unit to where the dragged cell would start (for a range: the unit under
// the pointer) and returns the unit-axis coordinate the position check looks
// at: a point inside the new outline for an inside drag, else the press.
int doMouseToShift(const RowGridMetrics& m, DragContext& drag, int x, int y, int& unit);

// Clamps unit so that the cell keeps MinVisible units inside its row and,
// with the check on, does not run into a neighbour; true when an inside drag
// may drop there (borders and ranges always answer true).
bool checkPosition(const RowGridMetrics& m, const std::vector<RowCells>& rows,
                   const DragContext& drag, int x, int y, int& unit);

// doMouseToShift followed by checkPosition at the point it returns.
bool mouseToShift(const RowGridMetrics& m, const std::vector<RowCells>& rows, DragContext& drag,
                  int x, int y, int& unit);

// Device rectangle of the drag outline for the pointer at (x, y) and the unit
// mouseToShift gave.
QRect dragOutline(const RowGridMetrics& m, const DragContext& drag, int unit, int x, int y);
