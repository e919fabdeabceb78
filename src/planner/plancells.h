#pragma once
// The planner's cell cache: the Cell objects behind the grid's RowCells, the
// selection store, the employees whose rows are held by another workstation,
// the filling of the grid from the database and the optimistic re-read of
// selected cells before a change. Used by the planner window; driven by tests
// without one.

#include "planner/cell.h"
#include "planner/hashtable.h"
#include "planner/unitmap.h"

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

class Query;
class TRowGrid;
struct RowCell;

class PlanCells {
public:
    // Which re-fill is running: the totals after Set range stay, after Delete
    // the entries just deleted are taken off.
    enum class Refill { Normal, AfterSetRange, AfterDelete };

    // cellQuery serves the reads of cells, employeeQuery and scheduleQuery
    // the reloads of the employee and schedule lists.
    PlanCells(TRowGrid& grid, Query& cellQuery, Query& employeeQuery, Query& scheduleQuery);
    ~PlanCells();
    PlanCells(const PlanCells&) = delete;
    PlanCells& operator=(const PlanCells&) = delete;

    // The selection: copies of the selected cells, 113 buckets.
    hash_space::HashTable<Cell> selection{113};
    // Employees whose rows could not be read because another workstation holds them.
    std::set<std::string> busy;

    // ---- what a fill needs, set by the window before it fills
    UnitMap units;    // the current schedule at the current date
    int lastUnit = 0; // the last unit of the view (S - 1, or days x S - 1)
    bool partialRefresh = false;
    bool showCancelled = false;
    bool selectAfterArchive = false;
    bool scheduleFilter = false;
    Refill refill = Refill::Normal;

    // The visible range, computed by each fill.
    double rangeStart = 0;
    double rangeEnd = 0;

    // Shows a message to the user (message 15, once per fill).
    std::function<void(int messageId)> showMessage;
    // Repaints the employee column (busy marks may have changed).
    std::function<void()> repaintEmployees;
    // The window's rollback, for failures of a re-read.
    std::function<void()> rollback;

    // Heap cells owned by the cache; the grid's RowCells point to them.
    Cell* newCell(const Cell& value);
    void freeCell(Cell* cell);
    static Cell* cellOf(const RowCell& rowCell);
    std::size_t cellCount() const { return Owned.size(); }

    // The grid's clear handler: removes and frees every cell, during a
    // partial refresh only the selected ones.
    void clearRowCell(RowCell& rowCell, bool& canClear);

    // rangeStart and rangeEnd from the units and the last unit.
    void computeRange();

    // Fills the grid with the selected cells and, unless a partial refresh
    // runs, the entries of all shown employees in the visible range.
    void fillGrid();

    // The clients' post codes and telephone numbers of the appointments'
    // cells on the grid, as the database holds them now: only the printout
    // of the plan shows them, so it reads them rather than every fill. A
    // client whose person row is gone gets empty ones.
    void readContacts();

    // One round of re-reads before a change: it opens the change (on SQLite
    // the database's write lock), so that the re-reads and the writes that
    // follow are one step. Within a round an employee found held, or a
    // database found busy, is not waited for again.
    class CheckRound {
    public:
        explicit CheckRound(PlanCells& cells);
        ~CheckRound();
        CheckRound(const CheckRound&) = delete;
        CheckRound& operator=(const CheckRound&) = delete;

    private:
        PlanCells& Cells;
    };

    // Re-reads one selected cell; true when it must be shown red (its
    // employee's row is held by another workstation).
    bool checkCell(Cell& cell);

    // Re-reads every selected cell and compares it with the copy the user saw.
    // A busy row refuses with message 84, a difference with message 83; before
    // the refusal is raised, refuse() runs (save and re-fill, so the red cells show).
    void validateSelection(const std::function<void()>& refuse);
    // The same for one selected cell, which takes what was read.
    void validateCell(Cell& cell, const std::function<void()>& refuse);

    // Moves a grid gesture's cell to another row (kept on its employee's row
    // across a reload of the employees).
    std::function<void(int row)> moveDragRow;
    // The row of a running range or border drag, -1 when none runs.
    std::function<int()> dragRow;

private:
    void validate(std::vector<Cell>& cells, const std::function<void()>& refuse);
    void placeSelection(std::vector<std::unique_ptr<Cell>>& cells);
    void readEntries(std::vector<std::unique_ptr<Cell>>& cells);
    void placeCells(std::vector<std::unique_ptr<Cell>>& cells);
    bool appendEmployee(const std::string& personalId);
    bool scheduleListed(const std::string& scheduleId);
    void deselectIfStored(Cell& cell);
    // The employee joins the busy set and the stored copy turns red.
    void markHeld(Cell& old);

    TRowGrid& Grid;
    Query& CellQuery;
    Query& EmployeeQuery;
    Query& ScheduleQuery;
    std::unordered_map<const Cell*, std::unique_ptr<Cell>> Owned;
    // Employees found held during the running check round, and whether the
    // whole database was found busy at its start.
    std::set<std::string> HeldInValidation;
    bool RoundRunning = false;
    bool DatabaseHeld = false;
};
