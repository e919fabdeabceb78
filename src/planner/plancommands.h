#pragma once
// The planner's commands on the whole selection: delete the selected entries,
// cut selected ranges out of entries (split), select a span for chosen
// employees repeated every few weeks (set range), search free time (find
// empty), select the entries of an appointment, and browse the selection.
// The commands that change data re-read the selection under the change's
// locks first and commit at once. The dialogs are the window's: these take
// what the user chose.

#include "planner/planedit.h"

#include <map>
#include <string>
#include <vector>

class PlanCommands {
public:
    explicit PlanCommands(PlanEdit& edit);

    // Deletes the selected entries (a question when there is more than one).
    // Messages 3, 7, 83, 84.
    void editDelete();
    // Cuts each selected range out of the entry it lies on. Messages 8, 84;
    // 10 when some could not be split.
    void editSplit();

    // The span Set range proposes: the one selected cell's, else the first
    // visible day from its first shown unit to its day end.
    void initialRange(TDateTime& from, TDateTime& until) const;
    // Selects the span from-until (within the visible range's units) for each
    // employee, repeated every `every` weeks while within `weeks` weeks.
    void setRange(TDateTime from, TDateTime until, const std::vector<std::string>& employeeIds,
                  int every, int weeks);

    // Selects up to `count` free places of at least minUnits units in the
    // chosen schedules, on the days from-until; shows the first. Returns the
    // number selected; message 11 when there is none.
    int findEmpty(TDateTime from, TDateTime until, const std::vector<std::string>& scheduleIds,
                  int count, int minUnits);

    // Selects every entry of the appointment and shows the first.
    void selectAppointment(const std::string& appId);

    // Shows a selected cell: 0 first, 1 last, 2 next, 3 previous (by day,
    // in the current schedule). Message 11 for an empty selection.
    void browseSelection(int direction);
    // The cell browsing would show; false when nothing is to be shown.
    bool browseTarget(int direction, TDateTime currentDay, Cell& target) const;

private:
    // The free places of one schedule's rows (employee ids in their order)
    // in the search window first..last, given each employee's entries there.
    void findEmptyInRows(const Schedule& schedule, const UnitMap& map, int first, int last,
                         int minUnits, int& wanted, const std::vector<std::string>& rows,
                         const std::map<std::string, std::vector<Entry>>& entries);
    void selectGap(const Schedule& schedule, const UnitMap& map, const std::string& employee,
                   int start, int end, int& wanted);
    // Deletes within the change; an entry gone meanwhile refuses the whole
    // command (rollback, message 83).
    void deleteAsPartOfCommand(const Entry& entry);

    PlanEdit& Edit;
    PlanCells& Cells;
};
