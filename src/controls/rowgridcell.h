#pragma once
// The value record of the planner grid and the two small state types of its
// hit-testing and dragging.

#include <cstdint>

// One cell of a row: a run of whole units owned by the grid's owner through
// Object, which the grid never reads, copies deeply or frees.
struct RowCell {
    std::int32_t Row = 0;
    std::int32_t Start = 0;
    std::int32_t Units = 0;
    std::int32_t Level = 0;
    void* Object = nullptr;

    friend bool operator==(const RowCell&, const RowCell&) = default;
};

// Where a point lies relative to the cells of a row.
enum TCellState : std::uint8_t {
    csLeftBorder = 0,
    csInside = 1,
    csRightBorder = 2,
    csEmpty = 3,
    csNone = 4,
};

// The gesture under way; dsIdle when none is.
enum TDragState : std::uint8_t {
    dsMove = 0,
    dsCopy = 1,
    dsRange = 2,
    dsIdle = 3,
};

// The order of cells within a row: by level, then start, then length.
inline bool rowCellBefore(const RowCell& a, const RowCell& b) {
    if (a.Level != b.Level)
        return a.Level < b.Level;
    if (a.Start != b.Start)
        return a.Start < b.Start;
    return a.Units < b.Units;
}
