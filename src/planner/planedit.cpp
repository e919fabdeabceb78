#include "planner/planedit.h"

#include "app/configfile.h"
#include "app/fbase.h"
#include "data/query.h"
#include "planner/cells.h"
#include "planner/employeeorder.h"
#include "records/recordsql.h"

#include <algorithm>
#include <map>

namespace {

bool isRow(int index) {
    return index >= 0 && index < static_cast<int>(employees.size());
}

// Block and New refuse to book one employee twice at once.
const char* const overlappingRanges = "Cannot insert overlapping ranges of one employee.";

bool overlap(const Entry& a, const Entry& b) {
    return a.EMPLOYEE_ID == b.EMPLOYEE_ID && toMinutes(a.DATE_FROM) < toMinutes(b.DATE_UNTIL) &&
           toMinutes(b.DATE_FROM) < toMinutes(a.DATE_UNTIL);
}

// Marks red every cell that overlaps another of the same employee; true when
// there is any.
bool markOverlaps(std::vector<Cell>& cells) {
    std::map<std::string, std::vector<Cell*>> byEmployee;
    for (Cell& cell : cells)
        byEmployee[cell.entry.EMPLOYEE_ID].push_back(&cell);
    bool any = false;
    for (auto& [employee, own] : byEmployee)
        for (std::size_t i = 0; i < own.size(); ++i)
            for (std::size_t k = i + 1; k < own.size(); ++k)
                if (overlap(own[i]->entry, own[k]->entry)) {
                    own[i]->Changed = own[k]->Changed = true;
                    any = true;
                }
    return any;
}

} // namespace

PlanEdit::PlanEdit(PlanHost& host, PlanCells& cells, TRowGrid& grid, Query& entryQuery,
                   Query& cellQuery)
    : Host(host), Cells(cells), Grid(grid), EntryQuery(entryQuery), CellQuery(cellQuery) {}

// ---------------------------------------------------------------- shared

Cell PlanEdit::spanCell(int row, int start, int units) const {
    Cell cell;
    cell.entry.EMPLOYEE_ID = employees.at(static_cast<std::size_t>(row)).PERSONAL_ID;
    cell.entry.DATE_FROM = Cells.units.unitToDate(start, false);
    cell.entry.DATE_UNTIL = Cells.units.unitToDate(start + units - 1, true);
    cell.entry.DATE_DIFF =
        static_cast<double>(units) / std::max(1, Cells.units.geometry().dayUnits);
    cell.entry.ScheduleId = currentSchedule.SCHEDULE_ID;
    cell.entry.ScheduleName = currentSchedule.SCHEDULE_NAME;
    return cell;
}

void PlanEdit::select(Cell& cell) {
    cell.Selected = true;
    if (Cells.selection.find(cell))
        Cells.selection.reHash(cell, cell, false);
    else
        Cells.selection.insert(cell);
    Host.showCount();
}

void PlanEdit::prepareRefusal() {
    if (moveInProgress) {
        undoSwap();
        return;
    }
    // The re-reads of a refused change wrote nothing: when no change of the
    // window is open, ending the change lets other workstations go on, also
    // while a gesture runs.
    if (!Host.changeOpen())
        Host.commit();
    Host.refreshGrid();
}

void PlanEdit::undoSwap() {
    // The first cell's deletion is in the open change: were it kept, the next
    // commit would lose that entry.
    moveInProgress = false;
    Host.rollback();
}

void PlanEdit::refuse(int messageId) {
    prepareRefusal();
    throw UserException(messageId);
}

void PlanEdit::partialRefresh(PlanCells::Refill refill) {
    struct Partial {
        PlanCells& cells;
        Partial(PlanCells& c, PlanCells::Refill refill) : cells(c) {
            cells.partialRefresh = true;
            cells.refill = refill;
        }
        ~Partial() {
            cells.partialRefresh = false;
            cells.refill = PlanCells::Refill::Normal;
        }
    } partial(Cells, refill);
    Host.refreshGrid();
}

void PlanEdit::deleteEntry(const Entry& entry) {
    rollbackRule([&] {
        removeEntry(EntryQuery, entry);
        Host.setChanged(true);
    });
}

void PlanEdit::countPlanned(const Entry& entry, int sign) {
    if (entry.APP_ID.empty())
        return;
    const int row = TFbase1::indexOfEmployee(entry.EMPLOYEE_ID);
    if (!isRow(row))
        return;
    Person& employee = employees[static_cast<std::size_t>(row)];
    employee.plannedTotal += sign * entry.DATE_DIFF;
    employee.plannedEntries += sign;
}

void PlanEdit::repaintRow(int row) {
    Grid.PaintRow(row);
    Grid.PaintFrame();
}

// ---------------------------------------------------------------- grid events

void PlanEdit::insertRowCell(RowCell& rowCell, bool& canInsert) {
    TRACE_METHOD("TFmain1", "RowGridInsertRowCell");
    Cell* carried = PlanCells::cellOf(rowCell);
    const bool isRange = carried == nullptr;
    if (!isRow(rowCell.Row) || rowCell.Units <= 0) {
        canInsert = false;
        if (moveInProgress)
            undoSwap();
        return;
    }
    // 1. A new range may start a new selection.
    if (isRange && config.clearOnNew)
        deselectAll(false);
    // 2., 3. The span; one that is selected already is refused.
    Cell r = spanCell(rowCell.Row, rowCell.Start, rowCell.Units);
    if (Cells.selection.find(r)) {
        canInsert = false;
        if (moveInProgress)
            undoSwap();
        return;
    }
    select(r);
    if (!isRange && carried->Found) {
        // 4. A moved, copied or resized entry: the target span must still be free.
        Cells.validateCell(r, [this] { prepareRefusal(); });
        r.entry.APP_ID = carried->entry.APP_ID;
        r.entry.CANCELLED = carried->entry.CANCELLED;
        rollbackRule([&] {
            insertEntry(EntryQuery, r.entry);
            Host.setChanged(true);
        });
        history.inserted(r.entry);
        r.Found = true;
        r.data = carried->data;
        Cells.selection.reHash(r, r, false);
        countPlanned(r.entry, 1);
        if (!moveInProgress) {
            Host.commit();
            history.committed();
        }
    } else if (Host.changeOpen() && !moveInProgress) {
        // 5. A range, or a carried empty range.
        Host.commit();
    }
    // 6. A moved entry that was not selected stays unselected.
    if (isRange || carried->Selected)
        rowCell.Level = 1;
    else
        Cells.selection.deselect(r);
    Cell* payload = isRange ? Cells.newCell(Cell{}) : carried;
    payload->entry = r.entry;
    payload->data = r.data;
    payload->Selected = r.Selected;
    payload->Changed = r.Changed;
    payload->Found = r.Found;
    rowCell.Object = payload;
    moveInProgress = false;
    Host.showCount();
}

void PlanEdit::removeRowCell(RowCell& rowCell, bool& canRemove) {
    TRACE_METHOD("TFmain1", "RowGridRemoveRowCell");
    canRemove = true;
    Cell* cell = PlanCells::cellOf(rowCell);
    if (!cell)
        return;
    // 1. The entry goes now; the drop inserts it again in the same change.
    if (cell->Found) {
        try {
            deleteEntry(cell->entry);
        } catch (const UserException& e) {
            if (e.messageId() != 83)
                throw;
            refuse(83); // another workstation took it away meanwhile
        }
        history.removed(cell->entry);
        countPlanned(cell->entry, -1);
    }
    // 2. Out of the store, but the flag stays: the drop knows it was selected.
    if (cell->Selected) {
        Cell stored = *cell;
        if (Cells.selection.find(stored))
            Cells.selection.deselect(stored);
    }
}

void PlanEdit::dragRowCell(RowCell& rowCell, TCellState state, bool isCopy, bool& canDrag) {
    TRACE_METHOD("TFmain1", "RowGridDragRowCell");
    canDrag = true;
    // 1. Only the second cell of a swap is taken while a drag runs.
    moveInProgress = Grid.DragState() != dsIdle;
    if (moveInProgress)
        history.setKind(PlanStep::Kind::Swap);
    else
        history.begin(isCopy              ? PlanStep::Kind::Copy
                      : state == csInside ? PlanStep::Kind::Move
                                          : PlanStep::Kind::Resize,
                      currentSchedule.SCHEDULE_ID, currentSchedule.SCHEDULE_NAME);
    Cell* cell = PlanCells::cellOf(rowCell);
    if (!cell)
        return;
    // 2. The entry must be as the user saw it.
    if (cell->Found) {
        const bool wasSelected = cell->Selected;
        if (!wasSelected)
            select(*cell);
        Cells.validateCell(*cell, [this] { prepareRefusal(); });
        if (!wasSelected)
            Cells.selection.deselect(*cell);
        // A copy writes nothing before its drop: what the check took is let go.
        if (isCopy && !Host.changeOpen())
            Host.commit();
    }
    // 4. A copy carries a payload of its own.
    if (isCopy)
        rowCell.Object = Cells.newCell(*cell);
}

void PlanEdit::mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    if (button != Qt::LeftButton || !(shift & Qt::ControlModifier) || Grid.DragState() != dsIdle)
        return;
    RowCell rowCell;
    if (!cellAt(QPoint(x, y), rowCell))
        return;
    toggleRowCell(rowCell);
    toggledByClick = true;
    // The press has toggled the cell; it starts no gesture.
    Grid.doClearDragState();
}

PlanEdit::DoubleClick PlanEdit::dblClickRowCell(const RowCell& rowCell) {
    if (toggledByClick) {
        toggledByClick = false;
        return DoubleClick::Nothing;
    }
    const Cell* cell = PlanCells::cellOf(rowCell);
    if (!cell)
        return DoubleClick::Nothing;
    if (cell->isAppointment())
        return DoubleClick::OpenAppointment;
    if (cell->Selected && !cell->Found)
        return DoubleClick::Schedule;
    return DoubleClick::Nothing;
}

void PlanEdit::dblClick(Qt::KeyboardModifiers shift, QPoint press) {
    RowCell rowCell;
    if ((shift & Qt::ControlModifier) && Grid.DragState() == dsIdle && cellAt(press, rowCell))
        toggleRowCell(rowCell);
    toggledByClick = false;
}

// ---------------------------------------------------------------- selection

bool PlanEdit::cellAt(QPoint point, RowCell& rowCell) const {
    TCellState state = csNone;
    rowCell = Grid.MouseToCell(point.x(), point.y(), state);
    return state != csNone && state != csEmpty && rowCell.Object;
}

void PlanEdit::toggleRowCell(RowCell& rowCell) {
    Cell* cell = PlanCells::cellOf(rowCell);
    if (!cell)
        return;
    RowCell old = rowCell;
    Grid.RemoveRowCell(old);
    if (cell->Selected) {
        Cells.selection.deselect(*cell);
        cell->Changed = false;
        if (!cell->Found) {
            // An empty range is gone once deselected.
            Cells.freeCell(cell);
            repaintRow(rowCell.Row);
            Host.showCount();
            return;
        }
        rowCell.Level = 0;
    } else {
        cell->entry.ScheduleId = currentSchedule.SCHEDULE_ID;
        cell->entry.ScheduleName = currentSchedule.SCHEDULE_NAME;
        select(*cell);
        rowCell.Level = 1;
    }
    Grid.InsertRowCell(rowCell);
    Grid.SortRow(rowCell.Row);
    repaintRow(rowCell.Row);
}

void PlanEdit::deselectAll(bool onlyRed) {
    TRACE_METHOD("TFmain1", "deselectAll");
    // 1. Entries lose their selection; empty ranges are collected.
    std::vector<RowCell> ranges;
    for (int row = 0; row < Grid.GetRowCount(); ++row) {
        const RowCells cells = Grid.Cells(row);
        for (RowCell rowCell : cells) {
            Cell* cell = PlanCells::cellOf(rowCell);
            if (!cell || (onlyRed && !(cell->Selected && cell->Changed)))
                continue;
            if (!cell->Found) {
                ranges.push_back(rowCell);
                continue;
            }
            cell->Selected = false;
            cell->Changed = false;
            if (rowCell.Level != 0) {
                RowCell old = rowCell;
                Grid.RemoveRowCell(old);
                rowCell.Level = 0;
                Grid.InsertRowCell(rowCell);
            }
        }
    }
    // 3. The ranges leave the grid.
    for (RowCell& range : ranges) {
        Grid.RemoveRowCell(range);
        Cells.freeCell(PlanCells::cellOf(range));
    }
    // 2. Rows in level order again.
    for (int row = 0; row < Grid.GetRowCount(); ++row)
        Grid.SortRow(row);
    // 4. The store.
    if (onlyRed) {
        for (Cell& stored : Cells.selection.getAll())
            if (stored.Changed)
                Cells.selection.deselect(stored);
    } else {
        Cells.selection.clear();
    }
    // 5.
    Host.showCount();
    Grid.update();
}

// ---------------------------------------------------------------- commands

void PlanEdit::entriesNew(bool schedulingMode, std::string& locateAppId) {
    TRACE_METHOD("TFmain1", "entriesNew1Click");
    // 1.
    if (Cells.selection.count() == 0) {
        if (schedulingMode)
            return;
        throw UserException(3);
    }
    // 2. Nothing is inserted on top of an entry.
    bool anyFound = false;
    for (Cell& cell : Cells.selection.getAll()) {
        cell.Changed = false;
        if (cell.Found) {
            cell.Changed = true;
            Cells.selection.reHash(cell, cell, false);
            anyFound = true;
        }
    }
    if (anyFound)
        refuse(4);
    // Ranges marked on top of each other, or selected again by Set Range or
    // Find Empty, would book their employee twice: none is inserted.
    std::vector<Cell> selected = Cells.selection.getAll();
    for (Cell& cell : selected)
        cell.Changed = false;
    if (markOverlaps(selected)) {
        for (Cell& cell : selected)
            if (cell.Changed)
                Cells.selection.reHash(cell, cell, false);
        prepareRefusal();
        throw UserException(overlappingRanges);
    }
    // 3. The appointment, or none for blocks.
    std::string appId;
    if (schedulingMode) {
        appId = locateAppId;
        RecordSql::requireId(appId, "Invalid id, cannot insert entries");
        CellQuery.execSQL("select CANCELLED from apps where APP_ID=" + appId, 25);
        const std::string flag =
            CellQuery.next() ? CellQuery.asText(CellQuery.fieldByColumn(1)) : "";
        CellQuery.closeSQL();
        const bool cancelled = !flag.empty() && flag != "0";
        if (cancelled)
            throw UserException(5);
    } else {
        locateAppId.clear();
    }
    // 4. The selection as the user saw it, held for this change.
    Cells.validateSelection([this] { prepareRefusal(); });
    // 5. The appointment's data, read once.
    Cell app;
    app.entry.APP_ID = appId;
    rollbackRule([&] { Cells::readData(CellQuery, app); });
    // 6. One entry per selected cell.
    history.begin(schedulingMode ? PlanStep::Kind::Schedule : PlanStep::Kind::Block,
                  currentSchedule.SCHEDULE_ID, currentSchedule.SCHEDULE_NAME);
    for (Cell& cell : Cells.selection.getAll()) {
        cell.entry.APP_ID = appId;
        cell.entry.CANCELLED = app.entry.CANCELLED;
        rollbackRule([&] {
            insertEntry(EntryQuery, cell.entry);
            Host.setChanged(true);
        });
        history.inserted(cell.entry);
        cell.Found = true;
        cell.data = app.data;
        Cells.selection.reHash(cell, cell, false);
    }
    // 7.
    Host.commit();
    history.committed();
    partialRefresh(PlanCells::Refill::Normal);
    if (config.clearAfter)
        deselectAll(false);
}

void PlanEdit::moveEmployee(Query& q, const std::string& sourceId, const std::string& targetId) {
    const std::string schedule = currentSchedule.SCHEDULE_ID;
    if (!schedule.empty()) {
        rollbackRule([&] {
            // Two workstations reordering one schedule take turns.
            if (Odbc* connection = q.connection())
                connection->lockKey("schedule", schedule);
            history.begin(PlanStep::Kind::Reorder, schedule, currentSchedule.SCHEDULE_NAME);
            auto before = StepStatements::employeeOrders(q, schedule);
            EmployeeOrder::moveEmployee(q, schedule, sourceId, targetId);
            history.orders(std::move(before), StepStatements::employeeOrders(q, schedule));
            Host.setChanged(true);
        });
    }
    Host.save();
    if (!schedule.empty() && !Host.changeOpen())
        history.committed();
}

void PlanEdit::afterRollback() {
    moveInProgress = false;
    history.discard();
    for (Cell& cell : Cells.selection.getAll()) {
        Cells::readCell(CellQuery, cell);
        Cells.selection.reHash(cell, cell, false);
    }
}
