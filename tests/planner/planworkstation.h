#pragma once
// One planner workstation without a window: the grid control, the cell cache,
// the editing and the selection commands on a connection, with a host that
// commits, rolls back and re-fills the way the planner window does. Gestures
// are driven through the grid's own mouse handlers, so a refusal raised by the
// editing reaches the test as the exception it is.

#include "app/configfile.h"
#include "app/fbase.h"
#include "controls/rowgrid.h"
#include "data/query.h"
#include "planner/plancommands.h"
#include "planner/planedit.h"

#include "plannertest.h"

#include <QPoint>

#include <functional>
#include <memory>

#include <string>
#include <vector>

class PlanWorkstation : public PlanHost {
public:
    explicit PlanWorkstation(Odbc& connection)
        : db(connection), cells(grid, cellQuery, employeeQuery, scheduleQuery),
          edit(*this, cells, grid, entryQuery, cellQuery), commands(edit) {
        for (Query* q : {&cellQuery, &entryQuery, &employeeQuery, &scheduleQuery})
            db.link(q);
        grid.OnClearRowCell = [this](TRowGrid*, RowCell& rc, bool& can) {
            cells.clearRowCell(rc, can);
        };
        grid.OnInsertRowCell = [this](TRowGrid*, RowCell& rc, bool& can) {
            edit.insertRowCell(rc, can);
        };
        grid.OnRemoveRowCell = [this](TRowGrid*, RowCell& rc, bool& can) {
            edit.removeRowCell(rc, can);
        };
        grid.OnDragRowCell = [this](TRowGrid*, RowCell& rc, TCellState state, bool copy,
                                    bool& can) { edit.dragRowCell(rc, state, copy, can); };
        grid.OnMouseDown = [this](TRowGrid*, Qt::MouseButton b, Qt::KeyboardModifiers s, int x,
                                  int y) { edit.mouseDown(b, s, x, y); };
        grid.SetAltKeyInserts(true);
        grid.SetUnitWidth(30);
        grid.SetCellBorderWidth(5);
        cells.rollback = [this] { rollback(); };
    }
    ~PlanWorkstation() override {
        cancelDrag();
        grid.SetRowCount(0);
        for (Query* q : {&cellQuery, &entryQuery, &employeeQuery, &scheduleQuery})
            if (db.isLinked(q))
                db.unlink(q);
    }

    // Shows `days` days of the schedule from day on.
    void show(const Schedule& schedule, TDateTime day, int days = 5) {
        currentSchedule = schedule;
        schedules = {schedule};
        D = day;
        shownDays = days;
        refreshGrid();
    }

    // ---- the window's part
    bool changeOpen() const override { return changed; }
    void setChanged(bool value) override { changed = value; }
    void commit() override {
        db.commit();
        changed = false;
    }
    void save() override {
        if (grid.DragState() == dsIdle)
            commit();
    }
    void rollback() override {
        db.rollback();
        changed = false;
        ++rollbacks;
        edit.afterRollback();
        cancelDrag();
        refreshGrid();
    }
    void refreshGrid() override {
        const Schedule& s = currentSchedule;
        cells.units = UnitMap({s.WEEK_START, s.WEEK_STOP, s.DAY_START, s.DAY_STOP, s.DAY_UNITS}, D,
                              firstVisibleDate, lastVisibleDate);
        cells.lastUnit = shownDays * (s.DAY_STOP - s.DAY_START) - 1;
        grid.SetUnits(shownDays * (s.DAY_STOP - s.DAY_START));
        cells.fillGrid();
    }
    void showCount() override {}
    bool confirm(const std::string& text) override {
        questions.push_back(text);
        return answerYes;
    }
    void information(int messageId) override { informations.push_back(messageId); }
    TDateTime currentDate() const override { return D; }
    void showSchedule(const std::string& scheduleId) override {
        for (const Schedule& s : schedules)
            if (s.SCHEDULE_ID == scheduleId)
                currentSchedule = s;
        refreshGrid();
    }
    void showDate(TDateTime day) override {
        D = day;
        refreshGrid();
    }

    // Escape: rolls an open change back, else ends a running gesture.
    void escape() {
        if (changed)
            rollback();
        else
            cancelDrag();
    }
    void cancelDrag() {
        const TDragState state = grid.DragState();
        if (state == dsIdle)
            return;
        if ((state == dsMove || state == dsCopy) && grid.HitState() == csInside) {
            RowCell carried = grid.DragCell();
            bool answer = true;
            cells.clearRowCell(carried, answer);
        }
        grid.doClearDragState();
    }

    // ---- gestures, in grid pixels
    QPoint at(int row, int unit) const {
        return {grid.FrameWidth() + unit * grid.UnitWidth() + grid.UnitWidth() / 2,
                grid.FrameWidth() + grid.RowLineWidth() * (row + 1) + grid.RowHeight() * row +
                    grid.RowHeight() / 2};
    }
    // The boundary before a unit, on a row.
    QPoint boundary(int row, int unit) const {
        return {grid.FrameWidth() + unit * grid.UnitWidth(), at(row, 0).y()};
    }
    // Marks the units [start, start + units) of a row as a range (with Alt
    // on top of cells).
    void markRange(int row, int start, int units, Qt::KeyboardModifiers shift = {}) {
        press(Qt::LeftButton, boundary(row, start), shift);
        release(Qt::LeftButton, boundary(row, start + units), shift);
    }
    // Presses at from, moves to to and releases there.
    void drag(Qt::MouseButton button, QPoint from, QPoint to,
              Qt::KeyboardModifiers atDrop = Qt::NoModifier) {
        press(button, from);
        release(button, to, atDrop);
    }
    void press(Qt::MouseButton button, QPoint from, Qt::KeyboardModifiers shift = {}) {
        grid.MouseDown(button, shift, from.x(), from.y());
        const QPoint step = from + QPoint(6, 0);
        grid.MouseMove(shift, step.x(), step.y());
    }
    void release(Qt::MouseButton button, QPoint to, Qt::KeyboardModifiers shift = {}) {
        grid.MouseMove(shift, to.x(), to.y());
        grid.MouseUp(button, shift, to.x(), to.y());
    }
    // The cell payloads of a row, in grid order.
    std::vector<Cell> row(int r) const {
        std::vector<Cell> result;
        for (const RowCell& rc : grid.Cells(r))
            result.push_back(*PlanCells::cellOf(rc));
        return result;
    }
    std::vector<RowCell> rowCells(int r) const { return grid.Cells(r); }

    Odbc& db;
    Query cellQuery, entryQuery, employeeQuery, scheduleQuery;
    TRowGrid grid;
    PlanCells cells;
    PlanEdit edit;
    PlanCommands commands;

    TDateTime D = 0;
    int shownDays = 5;
    bool changed = false;
    int rollbacks = 0;
    bool answerYes = true;
    std::vector<std::string> questions;
    std::vector<int> informations;
};

// The message of the UserException that change raises (0 for none).
inline int refusal(const std::function<void()>& change) {
    try {
        change();
    } catch (const UserException& e) {
        return e.messageId();
    }
    return 0;
}

// A workstation on a Monday-Friday schedule of hours 08:00-18:00 (unit =
// 10 x day + hour - 8) with three employees and a client, and a second
// workstation (second()) that writes and reads committed work.
class WorkstationTest : public PlannerDatabaseTest {
protected:
    void SetUp() override {
        PlannerDatabaseTest::SetUp();
        if (IsSkipped())
            return;
        // Monday to Friday, 08:00-18:00 in hours: unit = 10 x day + hour - 8.
        schedule = addSchedule("week", 0, 5, 8, 18, 24);
        for (const char* name : {"anna", "bert", "carl"}) {
            staff.push_back(addPerson(name));
            insertEmployee(writer, schedule.SCHEDULE_ID, staff.back());
        }
        smith = addPerson("Smith", "Leeds");
        db().commit();
        config = ConfigRecord{};
        ws = std::make_unique<PlanWorkstation>(db());
    }
    void TearDown() override {
        ws.reset();
        config = ConfigRecord{};
        PlannerDatabaseTest::TearDown();
    }

    void show() { ws->show(schedule, planDay(8)); }

    // Entries of an employee with exactly this span, as a second workstation
    // sees them (committed work only).
    int committed(const std::string& employee, double from, double until) {
        Query q;
        QueryLink link(second(), q);
        q.execSQL("select count(*) from entries where EMPLOYEE_ID=" + employee + " and DATE_FROM=" +
                      dialect().dateTime(from) + " and DATE_UNTIL=" + dialect().dateTime(until),
                  25);
        const int n = q.next() ? std::stoi(q.asText(q.fieldByColumn(1))) : -1;
        q.closeSQL();
        second().commit();
        return n;
    }
    int committedCount() {
        Query q;
        QueryLink link(second(), q);
        q.execSQL("select count(*) from entries", 25);
        const int n = q.next() ? std::stoi(q.asText(q.fieldByColumn(1))) : -1;
        q.closeSQL();
        second().commit();
        return n;
    }
    // A second workstation writes and commits.
    void otherRuns(const std::string& sql) {
        Query q;
        QueryLink link(second(), q);
        q.execSQL(sql, 25);
        second().commit();
    }
    void otherBlocks(const std::string& employee, double from, double until) {
        Query q;
        QueryLink link(second(), q);
        Entry entry{employee, from, until, until - from, "", false, "", ""};
        insertEntry(q, entry);
        second().commit();
    }
    // Holds an employee's rows the way a workstation in a change does.
    void otherHolds(const std::string& employee) {
        second().lockKey("employee", employee);
        second().beginChange();
    }

    Schedule schedule;
    std::vector<std::string> staff;
    std::string smith;
    std::string locate;
    std::unique_ptr<PlanWorkstation> ws;
};
