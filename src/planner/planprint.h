#pragma once
// The printout of the plan: for every chosen employee of the visible range a
// framed block with the employee's name and, per appointment entry, a line
// with the time or day and the client's name and contact data, then the
// appointment's info text. Plain code over a print job, so that tests print
// into PDF files; the planner hands in what it shows and what the print
// dialog chose.

#include "planner/cell.h"
#include "platform/datetime.h"
#include "records/clients.h"

#include <string>
#include <vector>

class PrintJob;
class QPainter;
class TFbase1;
class TRowGrid;
struct Schedule;

// What the print dialog chose.
struct PlanPrintChoices {
    std::vector<std::string> employeeIds; // the checked employees
    int copies = 1;                       // 0 prints an empty document
    bool printDays = false;               // day view: the day instead of the times
};

// What the planner shows.
struct PlanPrintView {
    TDateTime rangeStart = 0;
    TDateTime rangeEnd = 0;
    bool weekView = false;
    // The shown units of the day, of the current schedule.
    int dayStart = 0;
    int dayStop = 0;
    int dayUnits = 24;
    // Row i of the grid is employee i; its cells in the row's order.
    std::vector<Person> employees;
    std::vector<std::vector<const Cell*>> rows;
};

namespace PlanPrint {

// The view of the planner's grid: its rows' cells, the employees, the
// current schedule's day window and the visible range.
PlanPrintView viewOf(const TRowGrid& grid, const std::vector<Person>& employees,
                     const Schedule& schedule, TDateTime rangeStart, TDateTime rangeEnd,
                     bool weekView);

// An entry that is printed: an entry row of an appointment that is not cancelled.
bool printsEntry(const Cell& cell);
// A row that gets a block: it has an entry of an appointment (cancelled or not).
bool hasAppointment(const std::vector<const Cell*>& cells);

// The header lines: "week <ISO week>, <weekday> yyyy-mm-dd" of the range's
// start (and, in week view, of its end), then "print id: hhmmyyyymmdd".
std::vector<std::string> headerLines(const PlanPrintView& view, TDateTime printId);
// The bold line of an entry: its times (day view), its day (day view with
// printDays) or its days (week view), then ": " and the client's data.
std::string entryLine(const PlanPrintView& view, const PlanPrintChoices& choices, const Cell& cell);

// Prints the plan on the program's printer for window (disabled meanwhile):
// a failure is shown in the standard error box, a file printout is named.
void print(TFbase1& window, const PlanPrintView& view, const PlanPrintChoices& choices);

} // namespace PlanPrint

// Writes the printout into a print job, page by page.
class PlanPrinter {
public:
    // Layout constants, in device units: the gap below the header and
    // below every block, and the indentation of the entry lines.
    static constexpr int gap = 100;
    static constexpr int indent = 100;

    PlanPrinter(PrintJob& job, const PlanPrintView& view, const PlanPrintChoices& choices,
                TDateTime printId);

    // Every copy of the chosen employees' blocks, then the end of the
    // document (on failure the job is aborted and the failure passed on).
    void myprint();

    // The page header from top down; returns the y below it.
    int printHeader(QPainter& canvas, int left, int top, int right, int bottom);
    // One employee's block; returns the y below it.
    int printEmployee(const Person& person, const std::vector<const Cell*>& cells, int left,
                      int top, int right, int bottom, QPainter& canvas);

private:
    int write(QPainter& canvas, const std::string& text, int left, int top, int right, int bottom);
    bool chosen(const Person& person) const;

    PrintJob& job_;
    const PlanPrintView& view_;
    const PlanPrintChoices& choices_;
    TDateTime printId_;
};
