/*
 * Carries out the commands that work on the planner's selection: deleting and splitting entries,
 * selecting repeated ranges, finding free gaps, selecting an appointment's entries and stepping
 * through what is selected. The commands share the selection store in PlanCells, the unit map of
 * the current view and the global schedule list. Delete and Split first re-read the selected
 * cells, which opens the database change, then write, record each step in the history, commit and
 * refresh. The selecting commands write no entries: they add cells to the selection and then
 * refresh the grid or move the view to the first selected cell.
 */
#include "planner/plancommands.h"

#include "app/configfile.h"
#include "app/fbase.h"
#include "data/query.h"
#include "planner/cells.h"
#include "platform/messages.h"
#include "records/recordsql.h"

#include <algorithm>
#include <map>
#include <optional>

namespace {

// A day is 1.0, so 36 units at 96 a day give 0.375, which is 09:00 as a time of day or nine hours
// as a length. The lower bound of 1 prevents a division by zero.
double unitsToDays(int units, int dayUnits) {
    return static_cast<double>(units) / std::max(1, dayUnits);
}

UnitMap::Geometry geometryOf(const Schedule& s) {
    return {s.WEEK_START, s.WEEK_STOP, s.DAY_START, s.DAY_STOP, s.DAY_UNITS};
}

// The question of Delete and Split: the message, the count, ", Continue?".
std::string question(int messageId, int count) {
    return loadStr(messageId) + std::to_string(count) + ", " + loadStr(81);
}

// Message 15 is what the unit map raises for a time the view does not show; callers treat it as an
// ordinary case and pass other errors on.
bool outOfDisplayRange(const UserException& e) {
    return e.messageId() == 15;
}

// The unit of x, or, when x lies in hidden time, the nearest shown unit in
// the direction that keeps inside the entry: forward from a start, back from
// an end. None when no shown unit lies within a week.
std::optional<int> shownUnit(const UnitMap& map, bool isStart, double x) {
    const int dayUnits = std::max(1, map.geometry().dayUnits);
    const double step = 1.0 / dayUnits;
    // With 96 units a day this tries up to 672 further steps of 15 minutes. A start at 07:00 in a
    // view that opens at 08:00 reaches its first unit after four steps.
    for (int i = 0; i <= 7 * dayUnits; ++i) {
        try {
            return map.dateToUnit(isStart, isStart ? x + i * step : x - i * step);
        } catch (const UserException& e) {
            if (!outOfDisplayRange(e))
                throw;
        }
    }
    return std::nullopt;
}

// Whether x is where a unit of the map starts, or ends: a range made on
// another schedule's finer units may cut inside a unit of this one.
bool startsUnit(const UnitMap& map, double x) {
    // The round trip through the unit number returns x only if x is a boundary: no 30-minute unit
    // starts at 09:15, so 09:15 gives false. A hidden x raises message 15, which the caller must
    // handle.
    return toMinutes(map.unitToDate(map.dateToUnit(true, x), false)) == toMinutes(x);
}
bool endsUnit(const UnitMap& map, double x) {
    return toMinutes(map.unitToDate(map.dateToUnit(false, x), true)) == toMinutes(x);
}

// Red cells first, then by schedule name, schedule id and start.
bool browseOrder(const Cell& a, const Cell& b) {
    // browseTarget relies on this order: cells of one schedule with the same colour lie together,
    // sorted by time.
    if (a.Changed != b.Changed)
        return a.Changed;
    if (a.entry.ScheduleName != b.entry.ScheduleName)
        return a.entry.ScheduleName < b.entry.ScheduleName;
    if (a.entry.ScheduleId != b.entry.ScheduleId)
        return a.entry.ScheduleId < b.entry.ScheduleId;
    return toMinutes(a.entry.DATE_FROM) < toMinutes(b.entry.DATE_FROM);
}

TDateTime dayOf(const Cell& cell) {
    return DateTime::datePart(cell.entry.DATE_FROM);
}

std::string visibleFilter(const Query& q) {
    const std::string user = q.connection() ? q.connection()->userName() : std::string();
    // The parentheses keep the "or" together when callers append this after " and ".
    return "(HIDDEN=0 or CREATED_BY=" + q.dialect().quote(user) + ")";
}

} // namespace

// PlanCells cannot be copied, so the member Cells refers to the object the edit hands out, which
// must outlive this one. In the methods "Cells." is this member, while "Cells::" names the
// functions of planner/cells.h.
PlanCommands::PlanCommands(PlanEdit& edit) : Edit(edit), Cells(edit.cells()) {}

// Message 83 undoes the whole open change, including what the command wrote for earlier cells,
// before the error goes on. Other errors pass through without a rollback here.
void PlanCommands::deleteAsPartOfCommand(const Entry& entry) {
    try {
        Edit.deleteEntry(entry);
    } catch (const UserException& e) {
        // Another workstation took the entry away: nothing of the command stays.
        if (e.messageId() == 83)
            Edit.host().rollback();
        throw;
    }
}

// ---------------------------------------------------------------- delete

void PlanCommands::editDelete() {
    TRACE_METHOD("TFmain1", "editDelete1Click");
    // 1.
    if (Cells.selection.count() == 0)
        throw UserException(3);
    // 2. Only entries can be deleted: empty ranges turn red.
    bool anyEmpty = false;
    for (Cell& cell : Cells.selection.getAll()) {
        cell.Changed = false;
        // The loop does not stop at the first empty range, so all of them are marked before the
        // refusal.
        if (!cell.Found) {
            cell.Changed = true;
            Cells.selection.reHash(cell, cell, false);
            anyEmpty = true;
        }
    }
    if (anyEmpty)
        Edit.refuse(7);
    // 3.
    const int count = Cells.selection.count();
    if (count > 1 && !Edit.host().confirm(question(6, count)))
        return;
    // 4.
    Cells.validateSelection([this] { Edit.prepareRefusal(); });
    // 5. The deleted cells stay selected as empty ranges.
    Edit.history.begin(PlanStep::Kind::Delete, currentSchedule.SCHEDULE_ID,
                       currentSchedule.SCHEDULE_NAME);
    // Reached only if the validation raised neither 84 (row held) nor 83 (entry differs from what
    // the user saw). The change it opened is still running, so re-read and deletions are one step.
    for (Cell& cell : Cells.selection.getAll()) {
        deleteAsPartOfCommand(cell.entry);
        Edit.history.removed(cell.entry);
        // APP_ID and DATE_DIFF stay in the entry on purpose: the AfterDelete refill recognises a
        // deleted appointment by an APP_ID without Found and takes its DATE_DIFF off the
        // employee's total.
        cell.Found = false;
        Cells.selection.reHash(cell, cell, false);
    }
    // 6.
    Edit.host().commit();
    Edit.history.committed();
    Edit.partialRefresh(PlanCells::Refill::AfterDelete);
    // Deselecting has to wait for the refresh, which finds the deleted cells through the
    // selection; without them the totals would not go down.
    if (config.clearAfter)
        Edit.deselectAll(false);
}

// ---------------------------------------------------------------- split

void PlanCommands::editSplit() {
    // Cuts the selected range out of the entry beneath it by inserting the remaining pieces and
    // deleting the entry. A range that cannot be cut turns red and is counted, while the others
    // are still cut and committed.
    TRACE_METHOD("TFmain1", "editSplit1Click");
    // 1.
    if (Cells.selection.count() == 0)
        throw UserException(8);
    // 2.
    const int count = Cells.selection.count();
    if (count > 1 && !Edit.host().confirm(question(9, count)))
        return;
    // 3. Every cell is re-read; cells standing for their own span leave the
    // selection, ranges inside a larger entry stay.
    const std::vector<Cell> originals = Cells.selection.getAll();
    bool locked = false;
    {
        PlanCells::CheckRound round(Cells);
        for (const Cell& original : originals) {
            // checkCell overwrites its argument with what it reads, so the original keeps the
            // range to cut. For 10:00 to 11:00 inside an entry from 09:00 to 12:00 the copy takes
            // the entry's span, is not found in the selection, and the range stays selected.
            Cell copy = original;
            if (Cells.checkCell(copy)) {
                locked = true;
                continue;
            }
            if (!locked && Cells.selection.find(copy))
                Cells.selection.deselect(copy);
        }
    }
    if (locked)
        Edit.refuse(84);

    // 4., 5. The part of each entry under its range goes; head and tail stay.
    const UnitMap& map = Cells.units;
    const int dayUnits = map.geometry().dayUnits;
    int failures = 0;
    Edit.history.begin(PlanStep::Kind::Split, currentSchedule.SCHEDULE_ID,
                       currentSchedule.SCHEDULE_NAME);
    // The range is taken by value because the originals are const; reHash puts the red copy into
    // the selection.
    auto fail = [&](Cell range) {
        range.Changed = true;
        Cells.selection.reHash(range, range, false);
        ++failures;
    };
    for (const Cell& range : originals) {
        Cell under;
        under.entry.EMPLOYEE_ID = range.entry.EMPLOYEE_ID;
        under.entry.DATE_FROM = range.entry.DATE_FROM;
        under.entry.DATE_UNTIL = range.entry.DATE_UNTIL;
        // Each range reads its entry afresh, as an earlier pass may have cut it. With 10:00 to
        // 10:15 and 11:00 to 11:15 selected in an entry from 09:00 to 12:00, the second range
        // finds the tail from 10:15 to 12:00.
        Edit.rollbackRule([&] { Cells::readCell(Edit.cellQuery(), under); });
        if (!under.Found)
            continue; // nothing to cut
        const Entry& e = under.entry;
        const Entry& r = range.entry;
        // The range must lie within one entry: 09:30 to 11:00 over an entry from 09:00 to 10:00
        // fails.
        if (toMinutes(e.DATE_FROM) > toMinutes(r.DATE_FROM) ||
            toMinutes(e.DATE_UNTIL) < toMinutes(r.DATE_UNTIL)) {
            fail(range);
            continue;
        }
        // When both are false the range covers the entry exactly, and the entry is deleted with
        // nothing inserted.
        const bool hasHead = toMinutes(e.DATE_FROM) != toMinutes(r.DATE_FROM);
        const bool hasTail = toMinutes(e.DATE_UNTIL) != toMinutes(r.DATE_UNTIL);
        // Both pieces start as full copies, so apart from the bound at the cut and DATE_DIFF they
        // keep what the entry holds.
        Entry head = e;
        Entry tail = e;
        try {
            // Head and tail end where the range's units begin and end: bounds
            // between this view's units would lose the time up to the next one.
            if ((hasHead && !startsUnit(map, r.DATE_FROM)) ||
                (hasTail && !endsUnit(map, r.DATE_UNTIL))) {
                fail(range);
                continue;
            }
            // Take an entry from 09:00 to 12:00, a range from 10:00 to 11:00 and 96 units a day.
            // If 09:00 starts unit n, the range starts at n + 4, before is n + 3, and DATE_DIFF is
            // 4 / 96, one hour.
            if (hasHead) {
                const int before = map.dateToUnit(true, r.DATE_FROM) - 1;
                head.DATE_UNTIL = map.unitToDate(before, true);
                head.DATE_DIFF =
                    unitsToDays(before - map.dateToUnit(true, e.DATE_FROM) + 1, dayUnits);
            }
            // In the same example the range ends with unit n + 7, so the tail starts at n + 8 and
            // runs to n + 11, again 4 / 96.
            if (hasTail) {
                const int after = map.dateToUnit(false, r.DATE_UNTIL) + 1;
                tail.DATE_FROM = map.unitToDate(after, false);
                tail.DATE_DIFF =
                    unitsToDays(map.dateToUnit(false, e.DATE_UNTIL) - after + 1, dayUnits);
            }
        } catch (const UserException& error) {
            // An entry reaching into hidden time can end up here. Nothing has been written for
            // this range yet, so skipping it leaves its entry whole.
            if (!outOfDisplayRange(error))
                throw;
            fail(range);
            continue;
        }
        Edit.rollbackRule([&] {
            if (hasHead)
                insertEntry(Edit.entryQuery(), head);
            if (hasTail)
                insertEntry(Edit.entryQuery(), tail);
        });
        deleteAsPartOfCommand(e);
        // The history hears of the pieces only after the deletion has succeeded.
        if (hasHead)
            Edit.history.inserted(head);
        if (hasTail)
            Edit.history.inserted(tail);
        Edit.history.removed(e);
    }
    // 6.
    if (failures == 0 && config.clearAfter) {
        // After a failure the selection is kept, so that the red ranges remain to be seen.
        Cells.selection.clear();
        Edit.host().showCount();
    }
    Edit.host().commit();
    Edit.history.committed();
    if (failures > 0)
        Edit.host().information(10);
    Edit.host().refreshGrid();
}

// ---------------------------------------------------------------- set range

void PlanCommands::initialRange(TDateTime& from, TDateTime& until) const {
    if (Cells.selection.count() == 1) {
        const Cell only = Cells.selection.getAll().front();
        from = only.entry.DATE_FROM;
        until = only.entry.DATE_UNTIL;
        return;
    }
    // Without exactly one selected cell the proposal is the first visible day, from the start of
    // the view to the end of its daily window: DAY_STOP 72 of 96 units gives 18:00.
    from = Cells.rangeStart;
    until = DateTime::datePart(Cells.rangeStart) +
            unitsToDays(currentSchedule.DAY_STOP, currentSchedule.DAY_UNITS);
}

void PlanCommands::setRange(TDateTime from, TDateTime until,
                            const std::vector<std::string>& employeeIds, int every, int weeks) {
    TRACE_METHOD("TFmain1", "editSetRange1Click");
    // 3. The span in whole units.
    const UnitMap& map = Cells.units;
    // Both bounds snap to whole units, and last is inclusive. A bound in hidden time raises
    // message 15 here, before anything is selected.
    const int start = map.dateToUnit(true, from);
    const int last = map.dateToUnit(false, until);
    const TDateTime spanFrom = map.unitToDate(start, false);
    const TDateTime spanUntil = map.unitToDate(last, true);
    if (toMinutes(spanFrom) == toMinutes(spanUntil))
        return;
    const double length = unitsToDays(last - start + 1, map.geometry().dayUnits);
    // 4. Each employee, every `every` weeks, not past the last day the plan shows.
    every = std::max(1, every);
    const long long limit = toMinutes(
        lastVisibleDate + unitsToDays(currentSchedule.DAY_STOP, currentSchedule.DAY_UNITS));
    for (const std::string& employee : employeeIds) {
        // The step is at least 1, otherwise the loop would not end. With weeks 8 and every 2, k
        // takes 0, 2, 4 and 6, giving four ranges; with weeks 0 nothing is selected.
        for (int k = 0; k < weeks; k += every) {
            Cell cell;
            cell.entry.EMPLOYEE_ID = employee;
            cell.entry.DATE_FROM = spanFrom + 7.0 * k;
            cell.entry.DATE_UNTIL = spanUntil + 7.0 * k;
            cell.entry.DATE_DIFF = length;
            cell.entry.ScheduleId = currentSchedule.SCHEDULE_ID;
            cell.entry.ScheduleName = currentSchedule.SCHEDULE_NAME;
            // Later repeats lie later still, so the first one past the limit ends this employee's
            // series.
            if (toMinutes(cell.entry.DATE_UNTIL) > limit)
                break;
            if (Cells.selection.find(cell))
                Cells.selection.reHash(cell, cell, false);
            else
                Edit.select(cell);
        }
    }
    // 5.
    Edit.partialRefresh(PlanCells::Refill::AfterSetRange);
}

// ---------------------------------------------------------------- find empty

int PlanCommands::findEmpty(TDateTime from, TDateTime until,
                            const std::vector<std::string>& scheduleIds, int count, int minUnits) {
    TRACE_METHOD("TFmain1", "editFindEmpty1Click");
    // The whole days of the daily window shown when the command began.
    const Schedule shown = currentSchedule;
    const double dayStart = unitsToDays(shown.DAY_START, shown.DAY_UNITS);
    const double dayStop = unitsToDays(shown.DAY_STOP, shown.DAY_UNITS);
    Query& q = Edit.cellQuery();
    // Counts down across all schedules, so the search stops as soon as enough gaps are selected.
    int wanted = count;
    for (const std::string& scheduleId : scheduleIds) {
        if (wanted <= 0)
            break;
        const int index = TFbase1::indexOfSchedule(scheduleId);
        if (index == static_cast<int>(schedules.size()))
            throw PROG_EXCEPTION("Schedule not added");
        const Schedule schedule = schedules[static_cast<std::size_t>(index)];
        if (schedule.SCHEDULE_ID.empty())
            continue; // the built-in schedule has no employees
        RecordSql::requireId(schedule.SCHEDULE_ID, "Invalid id, cannot find empty");
        // Each schedule gets its own map, because its units may be finer or coarser than those
        // shown; unit numbers from different maps must not be mixed.
        const UnitMap map(geometryOf(schedule), DateTime::datePart(from), firstVisibleDate,
                          lastVisibleDate);
        const int first = map.dateToUnit(true, DateTime::datePart(from) + dayStart);
        const int last = map.dateToUnit(false, DateTime::datePart(until) + dayStop);
        const std::string filter = administrator ? std::string() : " and " + visibleFilter(q);

        // The employees in their order, then their entries in the window.
        std::vector<std::string> rows;
        // The employees are read apart from their entries, so that one with no entry in the window
        // still has a row and counts as free.
        q.execSQL("select employees.PERSONAL_ID from personal,employees where "
                  "personal.PERSONAL_ID=employees.PERSONAL_ID and employees.SCHEDULE_ID=" +
                      schedule.SCHEDULE_ID + filter + " order by EMPLOYEE_ORDER",
                  25);
        while (q.next())
            rows.push_back(q.asText(q.fieldByColumn(1)));
        std::map<std::string, std::vector<Entry>> entries;
        // Picks entries that overlap the window, including those that only reach into it. The
        // order by DATE_FROM is what the sweep in findEmptyInRows depends on.
        q.execSQL("select entries.EMPLOYEE_ID,entries.DATE_FROM,entries.DATE_UNTIL from "
                  "entries,personal,employees where entries.EMPLOYEE_ID=employees.PERSONAL_ID "
                  "and entries.EMPLOYEE_ID=personal.PERSONAL_ID and employees.SCHEDULE_ID=" +
                      schedule.SCHEDULE_ID + " and DATE_FROM<" +
                      q.dialect().dateTime(map.unitToDate(last, true)) + " and DATE_UNTIL>" +
                      q.dialect().dateTime(map.unitToDate(first, false)) + filter +
                      " order by EMPLOYEE_ORDER,DATE_FROM,DATE_UNTIL",
                  25);
        while (q.next()) {
            Entry entry;
            Cells::readEntryColumns(q, entry);
            entries[entry.EMPLOYEE_ID].push_back(entry);
        }
        findEmptyInRows(schedule, map, first, last, minUnits, wanted, rows, entries);
    }
    // Gaps that were selected before do not count, so message 11 also appears when the search met
    // only those.
    if (wanted == count)
        throw UserException(11);
    browseSelection(0);
    return count - wanted;
}

void PlanCommands::findEmptyInRows(const Schedule& schedule, const UnitMap& map, int first,
                                   int last, int minUnits, int& wanted,
                                   const std::vector<std::string>& rows,
                                   const std::map<std::string, std::vector<Entry>>& entries) {
    for (const std::string& employee : rows) {
        if (wanted <= 0)
            return;
        // p is the first unit not yet known to be taken. In a window of units 0 to 39 with entries
        // on 4 to 7 and 6 to 11 and minUnits 4, the gaps are 0 to 3 and 12 to 39.
        int p = first;
        const auto found = entries.find(employee);
        if (found != entries.end()) {
            for (const Entry& entry : found->second) {
                // An entry partly in hidden time blocks its shown part; one
                // wholly hidden blocks nothing.
                const std::optional<int> s = shownUnit(map, true, entry.DATE_FROM);
                const std::optional<int> e = shownUnit(map, false, entry.DATE_UNTIL);
                // For an entry wholly in the night the start moves on to the next morning and the
                // end back to the evening before, so *e is below *s.
                if (!s || !e || *e < *s)
                    continue;
                // minUnits should be at least 1: with 0, two adjoining entries would yield a gap
                // of no length.
                if (wanted > 0 && *s - p >= minUnits)
                    selectGap(schedule, map, employee, p, *s, wanted);
                // Overlapping entries never move the search back.
                p = std::max(p, *e + 1);
            }
        }
        // Units run on from day to day, so an employee free throughout gets one range over the
        // whole window, not one per day.
        if (wanted > 0 && last + 1 - p >= minUnits)
            selectGap(schedule, map, employee, p, last + 1, wanted);
    }
}

// end is exclusive: start 12 and end 40 cover units 12 to 39, and at 96 units a day DATE_DIFF is
// 28 / 96, seven hours.
void PlanCommands::selectGap(const Schedule& schedule, const UnitMap& map,
                             const std::string& employee, int start, int end, int& wanted) {
    Cell gap;
    gap.entry.EMPLOYEE_ID = employee;
    gap.entry.DATE_FROM = map.unitToDate(start, false);
    gap.entry.DATE_UNTIL = map.unitToDate(end - 1, true);
    gap.entry.DATE_DIFF = unitsToDays(end - start, map.geometry().dayUnits);
    // The gap carries the searched schedule, not the current one, so that browsing can switch to
    // it.
    gap.entry.ScheduleId = schedule.SCHEDULE_ID;
    gap.entry.ScheduleName = schedule.SCHEDULE_NAME;
    if (Cells.selection.find(gap))
        return;
    Edit.select(gap);
    --wanted;
}

// ---------------------------------------------------------------- select, browse

void PlanCommands::selectAppointment(const std::string& appId) {
    TRACE_METHOD("TFmain1", "entriesSelect1Click");
    if (appId.empty())
        return;
    // The id is pasted into the statement's text, so it is checked first.
    RecordSql::requireId(appId, "Invalid id, cannot select entries");
    Query& q = Edit.cellQuery();
    q.execSQL(Cells::entrySelect() + " where entries.APP_ID=" + appId +
                  " and personal.PERSONAL_ID is not null",
              25);
    std::vector<Cell> found;
    while (q.next()) {
        Cell cell;
        Cells::readEntryRow(q, cell);
        cell.entry.ScheduleId = currentSchedule.SCHEDULE_ID;
        cell.entry.ScheduleName = currentSchedule.SCHEDULE_NAME;
        // A cancelled entry is an entry only while cancelled ones are shown.
        cell.Found = !cell.entry.CANCELLED || Cells.showCancelled;
        // The cell becomes an empty range. An APP_ID left in it would make an AfterDelete refill
        // take it for a deleted appointment and lower the totals.
        if (!cell.Found) {
            cell.entry.APP_ID.clear();
            cell.entry.CANCELLED = false;
            cell.data = Data{};
        }
        found.push_back(cell);
    }
    for (Cell& cell : found) {
        if (Cells.selection.find(cell)) {
            cell.Selected = true;
            Cells.selection.reHash(cell, cell, false);
        } else {
            Edit.select(cell);
        }
    }
    browseSelection(0);
}

// Direction 0 gives the first cell, 1 the last, 2 the next and any other value the previous one.
// False means there is nowhere to go, and target is left untouched.
bool PlanCommands::browseTarget(int direction, TDateTime currentDay, Cell& target) const {
    std::vector<Cell> cells = Cells.selection.getAll();
    if (cells.empty())
        return false;
    std::stable_sort(cells.begin(), cells.end(), browseOrder);
    if (direction == 0 || direction == 1) {
        target = direction == 0 ? cells.front() : cells.back();
        return true;
    }
    const std::string& current = currentSchedule.SCHEDULE_ID;
    const auto own = [&](std::size_t i) { return cells[i].entry.ScheduleId == current; };
    std::size_t i = 0;
    while (i < cells.size() && !own(i))
        ++i;
    if (i == cells.size())
        return false; // the current schedule has no selected cell
    const long long day = toMinutes(currentDay);
    if (direction == 2) {
        // Steps by day, not by cell: from Monday, own cells on Monday, Monday and Wednesday lead
        // to Wednesday. Past the last own cell, i stands on the cell that follows in browse order,
        // often another schedule's.
        while (i < cells.size() && own(i) && toMinutes(dayOf(cells[i])) <= day)
            ++i;
        if (i == cells.size())
            return false;
    } else {
        // Finds the first own cell not before the current day and goes one back, possibly into the
        // preceding schedule. At the very first cell i stays 0, so that cell is the target again.
        while (i < cells.size() && own(i) && toMinutes(dayOf(cells[i])) < day)
            ++i;
        if (i > 0)
            --i;
    }
    target = cells[i];
    return true;
}

void PlanCommands::browseSelection(int direction) {
    TRACE_METHOD("TFmain1", "browseSelection");
    if (Cells.selection.count() == 0)
        throw UserException(11);
    Cell target;
    // At the end of the selection the view simply stays where it is, without a message.
    if (!browseTarget(direction, Edit.host().currentDate(), target))
        return;
    if (target.entry.ScheduleId != currentSchedule.SCHEDULE_ID) {
        if (TFbase1::indexOfSchedule(target.entry.ScheduleId) == static_cast<int>(schedules.size()))
            throw PROG_EXCEPTION("Schedule not added for cell");
        // The schedule is switched before the date, so the target's day is shown in its own
        // schedule.
        Edit.host().showSchedule(target.entry.ScheduleId);
    }
    Edit.host().showDate(dayOf(target));
}
