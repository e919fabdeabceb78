/*
 * Takes one step of the plan's history back, or makes it again, against a database that may have
 * changed meanwhile. run turns the step into rows to delete, rows to insert and employee orders to
 * set, so the same code serves both directions. check locks the keys and compares the stored rows
 * with what the step left; on a mismatch refuse ends the change, marks the cells at fault and
 * throws. Otherwise write applies the rows, the commit follows, and the step moves to the other
 * stack before the result is selected and shown.
 */
#include "planner/planundo.h"

#include "app/fbase.h"
#include "data/query.h"
#include "planner/cells.h"

#include <algorithm>
#include <set>

namespace {

using StepStatements::EmployeeOrderRow;

bool sameMinutes(TDateTime a, TDateTime b) {
    return toMinutes(a) == toMinutes(b);
}

bool sameKey(const Entry& a, const Entry& b) {
    return a.EMPLOYEE_ID == b.EMPLOYEE_ID && sameMinutes(a.DATE_FROM, b.DATE_FROM) &&
           sameMinutes(a.DATE_UNTIL, b.DATE_UNTIL);
}

// Every column of the row as the step left it.
bool sameRow(const Entry& a, const Entry& b) {
    return sameKey(a, b) && sameMinutes(a.DATE_DIFF, b.DATE_DIFF) && a.APP_ID == b.APP_ID;
}

bool overlap(const Entry& a, const Entry& b) {
    // Both comparisons are strict, so entries that merely touch, 9:00 to 10:00 and 10:00 to 11:00,
    // do not overlap.
    return a.EMPLOYEE_ID == b.EMPLOYEE_ID && toMinutes(a.DATE_FROM) < toMinutes(b.DATE_UNTIL) &&
           toMinutes(b.DATE_FROM) < toMinutes(a.DATE_UNTIL);
}

std::set<std::string> employeesOf(const std::vector<Entry>& a, const std::vector<Entry>& b) {
    std::set<std::string> ids;
    for (const auto* list : {&a, &b})
        for (const Entry& entry : *list)
            ids.insert(entry.EMPLOYEE_ID);
    return ids;
}

const EmployeeOrderRow* orderOf(const std::vector<EmployeeOrderRow>& rows,
                                const std::string& personalId) {
    for (const EmployeeOrderRow& row : rows)
        if (row.PERSONAL_ID == personalId)
            return &row;
    return nullptr;
}

} // namespace

PlanUndo::PlanUndo(PlanEdit& edit) : Edit(edit), Cells(edit.cells()) {}

bool PlanUndo::ready() const {
    return Edit.grid().DragState() == dsIdle && !Edit.host().changeOpen();
}

void PlanUndo::undo() {
    TRACE_METHOD("TFmain1", "editUndo1Click");
    run(true);
}

void PlanUndo::redo() {
    TRACE_METHOD("TFmain1", "editRedo1Click");
    run(false);
}

void PlanUndo::run(bool undoing) {
    PlanHistory& history = Edit.history;
    if (!ready() || !(undoing ? history.canUndo() : history.canRedo()))
        return;
    // A copy, because the history pops its own step before showPlace uses this one.
    const PlanStep step = undoing ? history.nextUndo() : history.nextRedo();
    Change change;
    // Undoing a move from 9:00 to 11:00 deletes the 11:00 row and inserts the 9:00 row; redoing it
    // swaps the two lists.
    change.remove = undoing ? step.inserted : step.removed;
    change.insert = undoing ? step.removed : step.inserted;
    change.ordersNow = undoing ? step.ordersAfter : step.ordersBefore;
    change.ordersThen = undoing ? step.ordersBefore : step.ordersAfter;

    Check result = check(step, change);
    // refuse ends by throwing, so nothing below runs after a refusal. Refusal 84, a lock conflict,
    // keeps the step for another try; the other refusals drop it.
    if (result.refusal != 0)
        refuse(step, result, result.refusal != 84, undoing);
    write(step, change);
    // The commit comes before the step changes sides: if it throws, the history still offers the
    // step in the same direction.
    Edit.host().commit();
    undoing ? history.undone() : history.redone();
    selectRestored(step, change, result);
    showPlace(step, change.insert.empty() ? change.remove : change.insert);
}

// ---------------------------------------------------------------- the check

PlanUndo::Check PlanUndo::check(const PlanStep& step, const Change& change) {
    Check result;
    lock(step, change, result);
    if (result.refusal != 0)
        return result;
    Edit.rollbackRule([&] {
        compareEntries(step, change, result);
        // The employees must stand where the step left them.
        if (!change.ordersNow.empty()) {
            const std::vector<EmployeeOrderRow> now =
                StepStatements::employeeOrders(Edit.cellQuery(), step.scheduleId);
            for (const EmployeeOrderRow& expected : change.ordersNow) {
                const EmployeeOrderRow* found = orderOf(now, expected.PERSONAL_ID);
                // An employee who is gone from the schedule counts as moved; employees the step
                // did not list are not compared.
                if (!found || found->EMPLOYEE_ORDER != expected.EMPLOYEE_ORDER)
                    result.refusal = 83;
            }
        }
    });
    // What comes back needs its appointment and its employee.
    auto missing = [&](int messageId, auto&& lacks) {
        // The reason found first stands: 83 from the comparison hides 20 and 19, and 20 hides 19.
        // Further entries with the same reason still add their red cells.
        if (result.refusal != 0 && result.refusal != messageId)
            return;
        for (const Entry& entry : change.insert)
            if (lacks(entry)) {
                result.refusal = messageId;
                result.red.push_back(cellOf(step, entry));
            }
    };
    missing(20, [&](const Entry& entry) {
        // An empty optional is taken as a missing appointment. Entries without APP_ID are not in
        // the map and pass.
        const auto app = result.cancelled.find(entry.APP_ID);
        return app != result.cancelled.end() && !app->second;
    });
    missing(19, [&](const Entry& entry) {
        return result.missingEmployees.count(entry.EMPLOYEE_ID) > 0;
    });
    return result;
}

void PlanUndo::lock(const PlanStep& step, const Change& change, Check& result) {
    Odbc* connection = Edit.cellQuery().connection();
    if (!connection)
        return;
    // Every change of these rows takes the same keys, in the same order.
    std::vector<std::pair<std::string, std::string>> keys;
    // The set hands the ids out sorted and once each, so two changes over the same employees lock
    // in one order and do not wait on each other in a circle.
    for (const std::string& employee : employeesOf(change.remove, change.insert))
        keys.emplace_back("employee", employee);
    if (!change.ordersNow.empty())
        keys.emplace_back("schedule", step.scheduleId);
    std::string current;
    try {
        connection->beginChange();
        for (const auto& [kind, id] : keys) {
            // Remembered for the handler: a conflict on an employee's key marks that employee
            // busy, one on the schedule's key marks nobody.
            current = kind == "employee" ? id : std::string();
            connection->lockKey(kind, id);
        }
    } catch (const DBException& e) {
        // Conflict 84 leaves the change open for refuse to end; other database failures are rolled
        // back here and passed on.
        if (conflictMessageId(e) != 84) {
            Edit.host().rollback();
            throw;
        }
        if (!current.empty())
            Cells.busy.insert(current);
        result.refusal = 84;
    }
}

void PlanUndo::compareEntries(const PlanStep& step, const Change& change, Check& result) {
    Query& q = Edit.cellQuery();
    // The rows of each employee where the change will delete or fill.
    std::map<std::string, std::vector<StepStatements::Span>> spans;
    for (const auto* list : {&change.remove, &change.insert})
        for (const Entry& entry : *list)
            spans[entry.EMPLOYEE_ID].emplace_back(entry.DATE_FROM, entry.DATE_UNTIL);
    std::map<std::string, std::vector<Entry>> rows;
    std::map<std::string, std::vector<bool>> removed;
    for (const auto& [employee, own] : spans) {
        rows[employee] = StepStatements::overlappingEntries(q, employee, own);
        removed[employee].assign(rows[employee].size(), false);
    }
    // What the change deletes must be there with every column as it was left.
    for (const Entry& entry : change.remove) {
        std::vector<Entry>& stored = rows[entry.EMPLOYEE_ID];
        std::vector<bool>& taken = removed[entry.EMPLOYEE_ID];
        bool found = false;
        // A taken row cannot match twice: two identical entries in the step need two stored rows.
        for (std::size_t i = 0; i < stored.size() && !found; ++i)
            if (!taken[i] && sameRow(stored[i], entry))
                taken[i] = found = true;
        if (!found) {
            result.refusal = 83;
            result.red.push_back(cellOf(step, entry));
        }
    }
    // The appointments of what comes back, held until the change ends.
    for (const Entry& entry : change.insert)
        if (!entry.APP_ID.empty() && !result.cancelled.count(entry.APP_ID))
            result.cancelled[entry.APP_ID] = StepStatements::appointmentCancelled(q, entry.APP_ID);
    for (const std::string& employee : employeesOf(change.insert, {}))
        if (!StepStatements::personExists(q, employee))
            result.missingEmployees.insert(employee);
    // What comes back needs its time free: only entries of cancelled
    // appointments may lie under another entry, and never on the same span.
    std::set<std::pair<std::string, std::size_t>> marked;
    for (const Entry& entry : change.insert) {
        const auto app = result.cancelled.find(entry.APP_ID);
        const bool cancelled =
            app != result.cancelled.end() && app->second.has_value() && *app->second;
        const std::vector<Entry>& stored = rows[entry.EMPLOYEE_ID];
        for (std::size_t i = 0; i < stored.size(); ++i) {
            // Rows about to be deleted do not block: undoing a move from 9:00-10:00 to 9:30-10:30
            // puts back a time that overlaps the very row it removes.
            if (removed[entry.EMPLOYEE_ID][i] || !overlap(stored[i], entry))
                continue;
            // With a live entry stored from 9:00 to 10:00, a cancelled one may come back at 9:30
            // to 10:30, but not at 9:00 to 10:00.
            if (!sameKey(stored[i], entry) && (stored[i].CANCELLED || cancelled))
                continue;
            result.refusal = 83;
            // A stored row may stand in the way of several entries; it still gets one red cell.
            if (marked.insert({entry.EMPLOYEE_ID, i}).second)
                result.red.push_back(cellOf(step, stored[i]));
        }
    }
}

// ---------------------------------------------------------------- the outcome

void PlanUndo::write(const PlanStep& step, const Change& change) {
    Query& q = Edit.entryQuery();
    try {
        Edit.rollbackRule([&] {
            for (const Entry& entry : change.remove)
                removeEntry(q, entry);
            // Taken by value, so insertEntry works on a copy and change.insert stays as
            // selectRestored needs it.
            for (Entry entry : change.insert)
                insertEntry(q, entry);
            for (const EmployeeOrderRow& row : change.ordersThen) {
                // Employees whose number is the same before and after are not written: orders 1,
                // 2, 3 becoming 2, 1, 3 take two updates.
                const EmployeeOrderRow* now = orderOf(change.ordersNow, row.PERSONAL_ID);
                if (!now || now->EMPLOYEE_ORDER != row.EMPLOYEE_ORDER)
                    StepStatements::setEmployeeOrder(q, step.scheduleId, row);
            }
            Edit.host().setChanged(true);
        });
    } catch (const UserException&) {
        // A row went although it was held: nothing of the change stays.
        Edit.host().rollback();
        // run is left before it touches the history, so the step stays where it was.
        throw;
    }
}

void PlanUndo::refuse(const PlanStep& step, Check& result, bool dropStep, bool undoing) {
    // The cells as they are now, read before the change ends.
    if (result.refusal != 84)
        Edit.rollbackRule([&] {
            for (Cell& cell : result.red)
                Cells::readCell(Edit.cellQuery(), cell);
        });
    // Nothing was written: ending the change lets the others go on.
    Edit.host().commit();
    if (dropStep)
        undoing ? Edit.history.dropUndo() : Edit.history.dropRedo();
    for (Cell& cell : result.red) {
        cell.Changed = true;
        Edit.select(cell);
    }
    std::vector<Entry> shown;
    for (const Cell& cell : result.red)
        shown.push_back(cell.entry);
    // Without red cells, as after a lock conflict, the list is empty and showPlace keeps the dates
    // in view.
    showPlace(step, shown);
    throw UserException(result.refusal);
}

Cell PlanUndo::cellOf(const PlanStep& step, const Entry& entry) const {
    Cell cell;
    cell.entry.EMPLOYEE_ID = entry.EMPLOYEE_ID;
    cell.entry.DATE_FROM = entry.DATE_FROM;
    cell.entry.DATE_UNTIL = entry.DATE_UNTIL;
    cell.entry.DATE_DIFF = entry.DATE_DIFF;
    // indexOfSchedule gives the size of the list for an id it does not find. A step without a
    // schedule, or whose schedule is gone, is shown in the current one.
    const bool own = step.scheduleId.empty() || TFbase1::indexOfSchedule(step.scheduleId) ==
                                                    static_cast<int>(schedules.size());
    cell.entry.ScheduleId = own ? currentSchedule.SCHEDULE_ID : step.scheduleId;
    cell.entry.ScheduleName = own ? currentSchedule.SCHEDULE_NAME : step.scheduleName;
    return cell;
}

void PlanUndo::selectRestored(const PlanStep& step, const Change& change, const Check& result) {
    Edit.deselectAll(false);
    // The entries put back, with their appointment's data; when nothing came
    // back, the time the change freed, as empty ranges.
    std::map<std::string, Data> data;
    for (const Entry& entry : change.insert) {
        Cell cell = cellOf(step, entry);
        cell.entry.APP_ID = entry.APP_ID;
        if (!entry.APP_ID.empty()) {
            const auto app = result.cancelled.find(entry.APP_ID);
            cell.entry.CANCELLED = app != result.cancelled.end() && app->second.value_or(false);
            // Each appointment is read once: three restored entries of one appointment cost one
            // readData.
            if (!data.count(entry.APP_ID)) {
                Cell read = cell;
                Edit.rollbackRule([&] { Cells::readData(Edit.cellQuery(), read); });
                data[entry.APP_ID] = read.data;
            }
            cell.data = data[entry.APP_ID];
        }
        cell.Found = true;
        // A cancelled entry is an entry only while cancelled ones are shown.
        if (cell.entry.CANCELLED && !Cells.showCancelled) {
            cell.Found = false;
            cell.entry.APP_ID.clear();
            cell.entry.CANCELLED = false;
            cell.data = Data{};
        }
        Edit.select(cell);
    }
    // Reached when undoing a step that deleted nothing, or redoing one that inserted nothing.
    if (change.insert.empty())
        for (const Entry& entry : change.remove) {
            Cell range = cellOf(step, entry);
            Edit.select(range);
        }
}

TDateTime PlanUndo::firstShownDay(TDateTime x) const {
    const TDateTime day = DateTime::datePart(x);
    const Schedule& s = currentSchedule;
    // dayOfWeek counts Sunday as 1, so Monday gives (2 + 5) % 7 = 0 and Sunday (1 + 5) % 7 = 6.
    const int weekday = (DateTime::dayOfWeek(day) + 5) % 7; // Monday 0
    const int perDay = s.DAY_STOP - s.DAY_START;
    // A DAY_START of 8 and a DAY_STOP of 18 make 10 units a day; with lastUnit 49 that is 50 / 10
    // = 5 shown days. An empty day window would divide by zero, so it counts as one day.
    const int shownDays = perDay > 0 ? (Cells.lastUnit + 1) / perDay : 1;
    // A day outside the shown part of the week is returned itself, as a view starting at
    // WEEK_START would leave it out of sight.
    if (weekday < s.WEEK_START || weekday >= s.WEEK_STOP || weekday - s.WEEK_START >= shownDays)
        return day;
    // Goes back to the week's first shown day: a Wednesday (2) with WEEK_START 0 gives the Monday
    // two days before, though nothing earlier than firstVisibleDate.
    return std::max(firstVisibleDate, day - (weekday - s.WEEK_START));
}

void PlanUndo::showPlace(const PlanStep& step, const std::vector<Entry>& entries) {
    PlanHost& host = Edit.host();
    if (!step.scheduleId.empty() && step.scheduleId != currentSchedule.SCHEDULE_ID &&
        TFbase1::indexOfSchedule(step.scheduleId) < static_cast<int>(schedules.size()))
        host.showSchedule(step.scheduleId);
    // One visible entry is enough to keep the dates; an entry that ends just as the range starts
    // is not visible.
    const bool inView =
        entries.empty() || std::any_of(entries.begin(), entries.end(), [&](const Entry& e) {
            return toMinutes(e.DATE_FROM) < toMinutes(Cells.rangeEnd) &&
                   toMinutes(e.DATE_UNTIL) > toMinutes(Cells.rangeStart);
        });
    if (inView) {
        host.refreshGrid();
        return;
    }
    TDateTime first = entries.front().DATE_FROM;
    for (const Entry& entry : entries)
        first = std::min(first, entry.DATE_FROM);
    host.showDate(firstShownDay(first));
}
