#pragma once
// Undo and redo of the changes made on the plan (the steps of the planner's
// history). Each is a new change of its own under the same rules as every
// other change: it takes the rows it will touch for this workstation, re-reads
// them and compares them with what the step left. When another workstation
// has changed, moved or deleted one of the step's entries, or taken the time
// it would fill, or reordered the employees since, nothing is written, the
// cells concerned turn red and the step is dropped (message 83); a row held
// by another workstation refuses with message 84 and keeps the step; an
// entry whose appointment or employee is gone cannot come back (message 20
// or 19, the step is dropped). A successful undo or redo commits at once, shows the week and
// schedule of the change and selects the entries it put back. The window
// binds its menu items here; tests drive it without a window.

#include "planner/planedit.h"

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

class PlanUndo {
public:
    explicit PlanUndo(PlanEdit& edit);

    // Nothing happens while a gesture runs, a change is open or there is no step.
    void undo();
    void redo();
    // Whether an undo or redo may run now (no gesture, no open change).
    bool ready() const;

private:
    // What one direction of a step does to the database.
    struct Change {
        std::vector<Entry> remove; // must stand as the step left them
        std::vector<Entry> insert; // their time must be free
        std::vector<StepStatements::EmployeeOrderRow> ordersNow;
        std::vector<StepStatements::EmployeeOrderRow> ordersThen;
    };
    // What the re-read found.
    struct Check {
        int refusal = 0;                                      // 0, 83, 84 or 20
        std::vector<Cell> red;                                // the cells to mark red
        std::map<std::string, std::optional<bool>> cancelled; // appointments to put back
        std::set<std::string> missingEmployees;               // persons gone meanwhile
    };

    void run(bool undoing);
    Check check(const PlanStep& step, const Change& change);
    void lock(const PlanStep& step, const Change& change, Check& result);
    void compareEntries(const PlanStep& step, const Change& change, Check& result);
    void write(const PlanStep& step, const Change& change);
    [[noreturn]] void refuse(const PlanStep& step, Check& result, bool dropStep, bool undoing);
    void selectRestored(const PlanStep& step, const Change& change, const Check& result);
    // Shows the schedule of the step and, when none of the entries is in
    // view, the week of the first one.
    void showPlace(const PlanStep& step, const std::vector<Entry>& entries);
    TDateTime firstShownDay(TDateTime x) const;
    Cell cellOf(const PlanStep& step, const Entry& entry) const;

    PlanEdit& Edit;
    PlanCells& Cells;
};
