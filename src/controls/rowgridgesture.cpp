/*
 * Turns a pointer position into the unit where a drag would land. mouseToShift runs the steps in
 * order: doMouseToShift proposes a unit and a probe coordinate, then checkPosition clamps that
 * unit against the row and its neighbours and gives the verdict. dragOutline draws from the
 * clamped unit. All of them read HitState, which doMouseToShift rewrites for a range, so it has to
 * run first.
 */
#include "controls/rowgridgesture.h"

#include <algorithm>
#include <optional>

// For moves and resizes alike, unit is the cell's start shifted by the pointer's travel; a
// right-border resize therefore ends at unit + Units. With Start 4, 15-pixel units and 20 pixels
// of travel, 80 / 15 rounds to 5. The resize limits keep one unit: for Start 4 and Units 3, the
// left border stops at 6 and the right one at 2, which ends at 5.
int doMouseToShift(const RowGridMetrics& m, DragContext& drag, int x, int y, int& unit) {
    const int pos = toLogical(m, QPoint(x, y)).x();
    const int press = toLogical(m, drag.Press).x();
    const RowCell& cell = drag.Dragged;

    // A cell moves by the pointer's travel; a range follows the pointer itself.
    const int p = drag.isRange() ? pos : cell.Start * m.UnitWidth + m.FrameWidth + (pos - press);
    unit = roundQuotient(p - m.FrameWidth, m.UnitWidth);

    // Set again on each call, so the range flips sides when the pointer crosses its anchor.
    if (drag.isRange()) {
        // A range is the resizing of a zero-length cell at its anchor.
        drag.HitState = unit < cell.Start ? csLeftBorder : csRightBorder;
        return press;
    }
    // A resize always leaves at least one unit.
    if (drag.HitState == csLeftBorder)
        unit = std::min(unit, cell.Start + cell.Units - 1);
    else if (drag.HitState == csRightBorder)
        unit = std::max(unit, cell.Start - cell.Units + 1);

    if (drag.HitState != csInside)
        return press;
    // Rounding can leave the outline up to half a unit away from the pointer. Pulling the probe
    // into the outline's pixels makes the neighbour search look where the cell will land; high is
    // its last pixel, inclusive.
    const int low = unit * m.UnitWidth + m.FrameWidth;
    const int high = low + cell.Units * m.UnitWidth - 1;
    return std::max(low, std::min(pos, high));
}

namespace {

struct Neighbours {
    std::optional<RowCell> left;
    std::optional<RowCell> right;
    bool overlap = false;
};

// The cells next to pixel pos on a row: the one ending last at or before it,
// the one starting first after it, and whether pos lies inside any cell.
Neighbours findNeighbours(const RowGridMetrics& m, const RowCells& cells, int pos) {
    // Each cell of the row takes part, so a dragged cell still listed in rows counts against its
    // own move. A cell covering pos only sets overlap and is not recorded as a neighbour; one
    // ending exactly at pos counts as left.
    Neighbours found;
    for (const RowCell& cell : cells) {
        const int start = m.FrameWidth + cell.Start * m.UnitWidth;
        const int end = start + cell.Units * m.UnitWidth;
        if (end <= pos) {
            if (!found.left || cell.Start + cell.Units > found.left->Start + found.left->Units)
                found.left = cell;
        } else if (start > pos) {
            if (!found.right || cell.Start < found.right->Start)
                found.right = cell;
        } else {
            found.overlap = true;
        }
    }
    return found;
}

} // namespace

bool checkPosition(const RowGridMetrics& m, const std::vector<RowCells>& rows,
                   const DragContext& drag, int x, int y, int& unit) {
    const QPoint logical = toLogical(m, QPoint(x, y));
    const int pos = logical.x();
    const RowCell& cell = drag.Dragged;

    // Resizes and ranges stay on the row of the press; only an inside drag takes its row from the
    // pointer.
    int row = cell.Row;
    bool rowValid = true;
    if (drag.isInsideDrag())
        rowValid = mouseToRow(m, logical.y(), row);
    rowValid = rowValid && row >= 0 && row < static_cast<int>(rows.size());

    Neighbours near;
    if (drag.Check && rowValid)
        near = findNeighbours(m, rows[static_cast<std::size_t>(row)], pos);

    // Without a neighbour, or with the check off, the bounds are the row's own ends. hi limits the
    // start, so the length comes off: a neighbour at 20 and a length of 3 give 17.
    const int lo = near.left ? near.left->Start + near.left->Units : 0;
    const int len = drag.isRange() ? 0 : cell.Units;
    const int mv = std::min(drag.MinVisible, len);
    const int hi = (near.right ? near.right->Start : m.Units) - len;

    switch (drag.HitState) {
    // The visibility limit is needed only for a cell that already reaches past the row's end. The
    // neighbour bound comes last and so takes precedence, here and for the right border.
    case csLeftBorder:
        if (m.Units < len + cell.Start)
            unit = std::min(unit, m.Units - mv);
        unit = std::max(unit, lo);
        return true;
    case csRightBorder:
        if (cell.Start < 0)
            unit = std::max(unit, mv - len);
        unit = std::min(unit, hi);
        return true;
    case csInside:
        // A moved cell may hang over either end: length 5, MinVisible 1 and 36 units allow -4 to
        // 35. Neighbours refuse the drop instead of clamping it, and lo and hi are tested only
        // when a neighbour exists, since the row's ends would otherwise forbid hanging over.
        unit = std::min(unit, m.Units - mv);
        unit = std::max(unit, mv - len);
        return rowValid && !near.overlap && (!near.right || unit <= hi) &&
               (!near.left || unit >= lo);
    default:
        return false;
    }
}

bool mouseToShift(const RowGridMetrics& m, const std::vector<RowCells>& rows, DragContext& drag,
                  int x, int y, int& unit) {
    const int along = doMouseToShift(m, drag, x, y, unit);
    const int across = toLogical(m, QPoint(x, y)).y();
    const QPoint at = toLogical(m, QPoint(along, across)); // back to screen orientation
    return checkPosition(m, rows, drag, at.x(), at.y(), unit);
}

QRect dragOutline(const RowGridMetrics& m, const DragContext& drag, int unit, int x, int y) {
    const RowCell& cell = drag.Dragged;
    // c is the moved edge for a left border; for a right border the edge is c + w. A range has w =
    // 0, so its outline spans from the anchor to the unit.
    const int c = m.FrameWidth + unit * m.UnitWidth;
    const int top = m.FrameWidth + m.RowLineWidth + cell.Row * m.pitch();
    const int e = m.FrameWidth + cell.Start * m.UnitWidth;
    const int w = drag.isRange() ? 0 : cell.Units * m.UnitWidth;

    QRect logical;
    if (drag.HitState == csLeftBorder) {
        logical = edgeRect(c, top, e + w, top + m.RowHeight);
    } else if (drag.HitState == csRightBorder) {
        logical = edgeRect(e, top, c + w, top + m.RowHeight);
    } else {
        // An inside drag follows the pointer across rows.
        const int travel = toLogical(m, QPoint(x, y)).y() - toLogical(m, drag.Press).y();
        // Along the units the outline snaps; across the rows it follows the pointer pixel by
        // pixel.
        logical = edgeRect(c, top + travel, c + w, top + travel + m.RowHeight);
    }
    return toDevice(m, logical);
}
