#pragma once
// Editing the plan on the grid: selecting cells and marking ranges, moving,
// copying, resizing and swapping entries through the grid's events, creating
// entries for the selected ranges (Block and New), deselecting, and the
// re-read of the selection after a rollback. Every change re-reads what it
// acts on first (the cell cache's check round), is written through the entry
// query inside the open change and committed at once; a cell another
// workstation changed meanwhile refuses the change with message 83, a row it
// holds with 84. The window forwards its grid events and menu commands here;
// tests drive it with a host of their own.

#include "controls/rowgrid.h"
#include "planner/plancells.h"
#include "planner/planhistory.h"

#include <string>

class Query;

// What editing needs of its window.
class PlanHost {
public:
    virtual ~PlanHost() = default;
    // The window holds a change that is not committed.
    virtual bool changeOpen() const = 0;
    virtual void setChanged(bool value) = 0;
    // Commits the open change (also while a gesture runs).
    virtual void commit() = 0;
    // The Save command: commits, but not while a gesture runs.
    virtual void save() = 0;
    // The window's rollback: undo the change, re-read the selection, cancel a
    // running gesture, refresh.
    virtual void rollback() = 0;
    // Re-fills the grid from the database (with partialRefresh set, only the
    // selected cells) and repaints.
    virtual void refreshGrid() = 0;
    // The selection count changed.
    virtual void showCount() = 0;
    // A Yes/No question; true for Yes.
    virtual bool confirm(const std::string& text) = 0;
    virtual void information(int messageId) = 0;
    // The day the plan shows first, and moving the view.
    virtual TDateTime currentDate() const = 0;
    virtual void showSchedule(const std::string& scheduleId) = 0;
    virtual void showDate(TDateTime day) = 0;
};

class PlanEdit {
public:
    PlanEdit(PlanHost& host, PlanCells& cells, TRowGrid& grid, Query& entryQuery, Query& cellQuery);

    // ---- grid events
    // A new cell is about to be stored: a marked range, or a moved, copied or
    // resized cell at its drop.
    void insertRowCell(RowCell& rowCell, bool& canInsert);
    // A carried cell leaves its row (the start of a move or resize, a swapped
    // target): its entry is deleted inside the open change.
    void removeRowCell(RowCell& rowCell, bool& canRemove);
    // A gesture takes a cell: its entry is checked against the database.
    void dragRowCell(RowCell& rowCell, TCellState state, bool isCopy, bool& canDrag);
    // A press on the grid: Ctrl+left on a cell toggles its selection.
    void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);

    // What a double-click on a cell asks for.
    enum class DoubleClick { Nothing, OpenAppointment, Schedule };
    DoubleClick dblClickRowCell(const RowCell& rowCell);
    // The end of every double-click on the grid: the second press of a
    // Ctrl+double-click at `press` toggles the cell once more.
    void dblClick(Qt::KeyboardModifiers shift, QPoint press);

    // ---- selection
    // Selects a cell: a copy goes into the store and the count follows.
    void select(Cell& cell);
    // Selects or deselects the cell of a RowCell and repaints it.
    void toggleRowCell(RowCell& rowCell);
    // The cell under a point of the grid (false when there is none).
    bool cellAt(QPoint point, RowCell& rowCell) const;
    // Deselects every cell, or only the red ones.
    void deselectAll(bool onlyRed);
    // The key cell of a span of units on a row: its employee, dates, length
    // (units / DAY_UNITS) and the current schedule.
    Cell spanCell(int row, int start, int units) const;

    // ---- commands
    // Creates an entry for every selected cell: blocks, or in scheduling mode
    // entries of the appointment locateAppId. Messages 3, 4, 5, 83, 84; selected
    // ranges that overlap on one employee are refused (red) with a text.
    void entriesNew(bool schedulingMode, std::string& locateAppId);
    // Moves an employee of the current schedule to another's place (the
    // names dragged in the employee column) and saves.
    void moveEmployee(Query& q, const std::string& sourceId, const std::string& targetId);
    // After a rollback: no gesture's change is left, and every selected cell
    // is re-read and stored again.
    void afterRollback();

    // ---- shared with the bulk commands
    // Refuses a change: the Save command when no change is open, a re-fill so
    // that red cells show, then the user error. A swap refused half-way is
    // rolled back whole instead, so that both entries stay where they were.
    [[noreturn]] void refuse(int messageId);
    // What a refusal does before its message is raised.
    void prepareRefusal();
    // The rollback rule: a UserException passes unchanged; any other failure
    // rolls the window back and passes on.
    template <class Change> void rollbackRule(Change&& change);
    // Re-fills only the selected cells; refill tells how totals change.
    void partialRefresh(PlanCells::Refill refill);
    // Deletes an entry; one that is gone already refuses with message 83.
    void deleteEntry(const Entry& entry);
    // Adds an entry of an appointment to its employee's planned totals, or
    // takes it off (sign -1).
    static void countPlanned(const Entry& entry, int sign);

    PlanHost& host() { return Host; }
    PlanCells& cells() { return Cells; }
    TRowGrid& grid() { return Grid; }
    Query& entryQuery() { return EntryQuery; }
    Query& cellQuery() { return CellQuery; }

    // A carried cell was removed and is not yet dropped during a swap: no
    // commit between the removal and the re-insertion.
    bool moveInProgress = false;
    // A Ctrl+click toggled a cell: the double-click that may follow does nothing.
    bool toggledByClick = false;
    // What the committed changes did, for undo and redo; the change under
    // way is recorded as it writes.
    PlanHistory history;

private:
    void repaintRow(int row);
    // Ends a swap that cannot be completed: the change that took both cells
    // is rolled back and the gesture cancelled.
    void undoSwap();

    PlanHost& Host;
    PlanCells& Cells;
    TRowGrid& Grid;
    Query& EntryQuery;
    Query& CellQuery;
};

template <class Change> void PlanEdit::rollbackRule(Change&& change) {
    try {
        change();
    } catch (const UserException&) {
        throw;
    } catch (...) {
        Host.rollback();
        throw;
    }
}
