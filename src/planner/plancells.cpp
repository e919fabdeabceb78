#include "planner/plancells.h"

#include "app/fbase.h"
#include "controls/rowgrid.h"
#include "data/query.h"
#include "planner/cells.h"
#include "records/recordsql.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>

namespace {

bool isRow(int index) {
    return index >= 0 && index < static_cast<int>(employees.size());
}

// The rows of the shown employees by id, as indexOfEmployee finds them (the
// first of a repeated id; the employee count for an id without a row). A
// fill asks once per cell, and cells come employee by employee: the last
// answer is kept. Valid while the list stays as it is.
class RowIndex {
public:
    RowIndex() {
        rows_.reserve(employees.size());
        for (std::size_t i = 0; i < employees.size(); ++i)
            rows_.emplace(employees[i].PERSONAL_ID, static_cast<int>(i));
    }
    int operator()(const std::string& id) {
        if (lastRow_ < 0 || id != lastId_) {
            const auto it = rows_.find(id);
            lastRow_ = it == rows_.end() ? static_cast<int>(employees.size()) : it->second;
            lastId_ = id;
        }
        return lastRow_;
    }

private:
    std::unordered_map<std::string_view, int> rows_;
    std::string lastId_;
    int lastRow_ = -1;
};

} // namespace

PlanCells::PlanCells(TRowGrid& grid, Query& cellQuery, Query& employeeQuery, Query& scheduleQuery)
    : Grid(grid), CellQuery(cellQuery), EmployeeQuery(employeeQuery), ScheduleQuery(scheduleQuery) {
}

PlanCells::~PlanCells() = default;

Cell* PlanCells::newCell(const Cell& value) {
    auto cell = std::make_unique<Cell>(value);
    Cell* raw = cell.get();
    Owned.emplace(raw, std::move(cell));
    return raw;
}

void PlanCells::freeCell(Cell* cell) {
    Owned.erase(cell);
}

Cell* PlanCells::cellOf(const RowCell& rowCell) {
    return static_cast<Cell*>(rowCell.Object);
}

void PlanCells::clearRowCell(RowCell& rowCell, bool& canClear) {
    Cell* cell = cellOf(rowCell);
    // A partial refresh keeps the plain cells where they are.
    canClear = !partialRefresh || (cell && cell->Selected);
    if (canClear && cell)
        freeCell(cell);
}

void PlanCells::computeRange() {
    rangeStart = units.unitToDate(0, false);
    rangeEnd = units.unitToDate(lastUnit, true);
}

void PlanCells::deselectIfStored(Cell& cell) {
    if (selection.find(cell))
        selection.deselect(cell);
    cell.Selected = false;
}

bool PlanCells::scheduleListed(const std::string& scheduleId) {
    auto listed = [&] {
        return TFbase1::indexOfSchedule(scheduleId) < static_cast<int>(schedules.size());
    };
    if (listed())
        return true;
    // Perhaps made meanwhile: the list is read again for it.
    try {
        TFbase1::addSchedule(ScheduleQuery, scheduleId);
    } catch (const ProgException&) {
        return false;
    }
    return listed();
}

bool PlanCells::appendEmployee(const std::string& personalId) {
    try {
        return TFbase1::addEmployee(EmployeeQuery, personalId);
    } catch (const ProgException&) {
        // An id that cannot name a person cannot get a row either.
        return false;
    }
}

void PlanCells::fillGrid() {
    TRACE_METHOD("TFmain1", "fillGrid");
    // 1. Every row is cleared; the clear handler frees the cells.
    for (int row = 0; row < Grid.GetRowCount(); ++row)
        Grid.ClearRow(row);

    // 2. The employees are read again; a running drag stays with its employee.
    if (!partialRefresh) {
        std::string dragEmployee;
        const int draggedRow = dragRow ? dragRow() : -1;
        if (isRow(draggedRow))
            dragEmployee = employees[static_cast<std::size_t>(draggedRow)].PERSONAL_ID;
        employees.clear();
        TFbase1::addEmployee(EmployeeQuery);
        if (!dragEmployee.empty()) {
            int index = TFbase1::indexOfEmployee(dragEmployee);
            if (!isRow(index) && appendEmployee(dragEmployee))
                index = TFbase1::indexOfEmployee(dragEmployee);
            if (isRow(index) && moveDragRow)
                moveDragRow(index);
        }
    }

    // 3. The visible range.
    computeRange();

    std::vector<std::unique_ptr<Cell>> cells;
    placeSelection(cells);
    if (!partialRefresh) {
        // 5. One row per employee, then every entry of the range in one statement.
        Grid.SetRowCount(static_cast<int>(employees.size()));
        readEntries(cells);
    }
    placeCells(cells);

    // 8. Rows in level, start, length order.
    for (int row = 0; row < Grid.GetRowCount(); ++row)
        Grid.SortRow(row);
}

// 4. The selected cells of the range; those of another schedule stay unseen.
void PlanCells::placeSelection(std::vector<std::unique_ptr<Cell>>& cells) {
    const long long first = toMinutes(rangeStart);
    const long long last = toMinutes(rangeEnd);
    for (Cell& stored : selection.getAll()) {
        if (toMinutes(stored.entry.DATE_FROM) >= last ||
            toMinutes(stored.entry.DATE_UNTIL) <= first)
            continue;
        Cell copy = stored;
        if (!isRow(TFbase1::indexOfEmployee(copy.entry.EMPLOYEE_ID))) {
            const std::string& scheduleId = copy.entry.ScheduleId;
            const bool ownSchedule = scheduleId == currentSchedule.SCHEDULE_ID;
            if (!ownSchedule && scheduleListed(scheduleId))
                continue; // selected in a schedule of its own: kept, not shown
            // The person gets a row, unless the archive selected with the
            // schedule filter on: then only the schedule's own rows count.
            const bool shown =
                !(selectAfterArchive && scheduleFilter) && appendEmployee(copy.entry.EMPLOYEE_ID);
            if (!shown) {
                deselectIfStored(copy);
                continue;
            }
            if (!ownSchedule) {
                // Its schedule is gone: the cell joins the current one.
                copy.entry.ScheduleId = currentSchedule.SCHEDULE_ID;
                copy.entry.ScheduleName = currentSchedule.SCHEDULE_NAME;
                selection.reHash(copy, copy, false);
            }
        }
        copy.Selected = true;
        cells.push_back(std::make_unique<Cell>(std::move(copy)));
    }
}

// 6. The entries of all shown employees in the range, cancelled ones on request.
void PlanCells::readEntries(std::vector<std::unique_ptr<Cell>>& cells) {
    if (employees.empty())
        return;
    // One list of ids lets the engine walk the employees' index in order
    // instead of sorting what a chain of "or"s finds.
    std::string who;
    for (const Person& person : employees) {
        RecordSql::requireId(person.PERSONAL_ID, "Invalid id, cannot read entries");
        if (!who.empty())
            who += ',';
        who += person.PERSONAL_ID;
    }
    const Dialect& sql = CellQuery.dialect();
    CellQuery.execSQL(Cells::entrySelect() + " where entries.EMPLOYEE_ID in (" + who +
                          ") and entries.DATE_FROM<" + sql.dateTime(rangeEnd) +
                          " and entries.DATE_UNTIL>" + sql.dateTime(rangeStart) +
                          Cells::entryOrder(),
                      25);
    auto cell = std::make_unique<Cell>();
    while (CellQuery.next()) {
        Cells::readEntryColumns(CellQuery, cell->entry);
        if (cell->entry.CANCELLED && !showCancelled)
            continue;
        // Selected entries are already placed from their stored copies.
        if (selection.count() > 0 && selection.find(*cell) && selection.found().Found)
            continue;
        Cells::readDataColumns(CellQuery, cell->data);
        cell->Found = true;
        cell->entry.ScheduleId = currentSchedule.SCHEDULE_ID;
        cell->entry.ScheduleName = currentSchedule.SCHEDULE_NAME;
        cells.push_back(std::move(cell));
        cell = std::make_unique<Cell>();
    }
}

// 7. Every cell onto its employee's row; totals of the employees.
void PlanCells::placeCells(std::vector<std::unique_ptr<Cell>>& cells) {
    bool outOfRange = false;
    RowIndex rowOf;
    Owned.reserve(Owned.size() + cells.size());
    for (auto& pending : cells) {
        Cell& cell = *pending;
        const int row = rowOf(cell.entry.EMPLOYEE_ID);
        if (!isRow(row)) {
            if (cell.entry.ScheduleId == currentSchedule.SCHEDULE_ID && cell.Selected)
                deselectIfStored(cell);
            continue;
        }
        int start = 0;
        int length = 0;
        try {
            start = units.dateToUnit(true, cell.entry.DATE_FROM);
            length = units.dateToUnit(false, cell.entry.DATE_UNTIL) - start + 1;
        } catch (const UserException& e) {
            if (e.messageId() != 15)
                throw;
            if (cell.Selected)
                deselectIfStored(cell);
            outOfRange = true;
            continue;
        }
        if (length < 0)
            throw Exception("RowGrid::RowCell, invalid Row/Units argument");
        // A person appended during a partial refresh needs a row of its own.
        if (row >= Grid.GetRowCount())
            Grid.SetRowCount(static_cast<int>(employees.size()));
        Person& employee = employees[static_cast<std::size_t>(row)];
        if (refill == Refill::Normal && cell.isAppointment()) {
            employee.plannedTotal += cell.entry.DATE_DIFF;
            employee.plannedEntries += 1;
        } else if (refill == Refill::AfterDelete && !cell.Found && !cell.entry.APP_ID.empty()) {
            employee.plannedTotal -= cell.entry.DATE_DIFF;
            employee.plannedEntries -= 1;
        } else if (refill == Refill::AfterDelete && cell.isAppointment()) {
            employee.plannedTotal += cell.entry.DATE_DIFF;
            employee.plannedEntries += 1;
        }
        RowCell rowCell{row, start, length, cell.level(), pending.get()};
        Owned.emplace(pending.get(), std::move(pending));
        Grid.InsertRowCell(rowCell);
    }
    if (outOfRange && showMessage)
        showMessage(15);
}

void PlanCells::readContacts() {
    std::unordered_map<std::string, std::vector<Cell*>> byClient;
    for (int row = 0; row < Grid.GetRowCount(); ++row) {
        for (const RowCell& rowCell : Grid.Cells(row)) {
            Cell* cell = cellOf(rowCell);
            if (!cell || !cell->isAppointment() || cell->data.PERSONAL_ID.empty())
                continue;
            RecordSql::requireId(cell->data.PERSONAL_ID, "Invalid id, cannot read client");
            cell->data.POSTCODE.clear();
            cell->data.TELEPHONE.clear();
            cell->data.TELEPHONE2.clear();
            byClient[cell->data.PERSONAL_ID].push_back(cell);
        }
    }
    // A few hundred clients per statement keep every statement short.
    constexpr std::size_t perStatement = 500;
    std::vector<std::string> ids;
    for (const auto& [id, cells] : byClient)
        ids.push_back(id);
    for (std::size_t first = 0; first < ids.size(); first += perStatement) {
        std::string who;
        for (std::size_t i = first; i < std::min(ids.size(), first + perStatement); ++i) {
            if (!who.empty())
                who += ',';
            who += ids[i];
        }
        CellQuery.execSQL("select PERSONAL_ID,POSTCODE,TELEPHONE,TELEPHONE2 from personal where "
                          "PERSONAL_ID in (" +
                              who + ")",
                          25);
        while (CellQuery.next()) {
            const auto found = byClient.find(CellQuery.text("PERSONAL_ID"));
            if (found == byClient.end())
                continue;
            for (Cell* cell : found->second) {
                cell->data.POSTCODE = CellQuery.text("POSTCODE");
                cell->data.TELEPHONE = CellQuery.text("TELEPHONE");
                cell->data.TELEPHONE2 = CellQuery.text("TELEPHONE2");
            }
        }
    }
}

void PlanCells::markHeld(Cell& old) {
    busy.insert(old.entry.EMPLOYEE_ID);
    old.Changed = true;
    selection.reHash(old, old, false);
}

PlanCells::CheckRound::CheckRound(PlanCells& cells) : Cells(cells) {
    Cells.HeldInValidation.clear();
    Cells.DatabaseHeld = false;
    if (Odbc* connection = Cells.CellQuery.connection()) {
        try {
            connection->beginChange();
        } catch (const DBException& e) {
            if (conflictMessageId(e) != 84) {
                if (Cells.rollback)
                    Cells.rollback();
                throw;
            }
            // Another workstation is writing to the whole database: every
            // cell of the round is held.
            Cells.DatabaseHeld = true;
        }
    }
    Cells.RoundRunning = true;
}

PlanCells::CheckRound::~CheckRound() {
    Cells.HeldInValidation.clear();
    Cells.DatabaseHeld = false;
    Cells.RoundRunning = false;
}

bool PlanCells::checkCell(Cell& cell) {
    TRACE_METHOD("TFmain1", "checkCell");
    busy.erase(cell.entry.EMPLOYEE_ID);
    Cell old = cell;
    old.Changed = false;
    if (DatabaseHeld || HeldInValidation.count(cell.entry.EMPLOYEE_ID)) {
        // Found held earlier in this validation: not waited for again.
        markHeld(old);
    } else {
        try {
            // The re-read and the change that follows are one step: the
            // employee's row is locked for this workstation until the change ends.
            if (Odbc* connection = CellQuery.connection())
                connection->lockKey("employee", cell.entry.EMPLOYEE_ID);
            Cells::readCell(CellQuery, cell);
        } catch (const UserException&) {
            throw;
        } catch (const DBException& e) {
            const int messageId = conflictMessageId(e);
            if (messageId == 85)
                throw UserException(85);
            if (messageId != 84) {
                if (rollback)
                    rollback();
                throw;
            }
            // Held by another workstation: the row is marked busy and the
            // cell red. The refused statement undid only itself, so what the
            // change wrote before stays.
            markHeld(old);
            if (RoundRunning)
                HeldInValidation.insert(cell.entry.EMPLOYEE_ID);
        } catch (...) {
            if (rollback)
                rollback();
            throw;
        }
    }
    cell.Selected = true;
    if (old.Changed)
        cell.Changed = true;
    else if (repaintEmployees)
        repaintEmployees();
    return cell.Changed;
}

void PlanCells::validateSelection(const std::function<void()>& refuse) {
    TRACE_METHOD("TFmain1", "validateSelection");
    std::vector<Cell> cells = selection.getAll();
    validate(cells, refuse);
}

void PlanCells::validateCell(Cell& cell, const std::function<void()>& refuse) {
    std::vector<Cell> cells{cell};
    validate(cells, refuse);
    cell = cells.front();
}

void PlanCells::validate(std::vector<Cell>& cells, const std::function<void()>& refuse) {
    std::vector<Cell> seen = cells;
    bool held = false;
    {
        CheckRound round(*this);
        for (Cell& cell : cells)
            held = checkCell(cell) || held;
    }
    if (held) {
        if (refuse)
            refuse();
        throw UserException(84);
    }
    bool changed = false;
    for (std::size_t i = 0; i < cells.size(); ++i)
        changed = selection.reHash(seen[i], cells[i], true) || changed;
    if (changed) {
        if (refuse)
            refuse();
        throw UserException(83);
    }
}
