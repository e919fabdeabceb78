/*
 * Turns what the planner shows into a paged document. viewOf gathers the rows, employees and
 * range; print runs the job for a window and hands it to PlanPrinter, whose myprint lays out the
 * copies page by page. A printed employee's block goes through printEmployee twice, first on a
 * measuring canvas to find where it ends, then on the page. The layout methods pass a y coordinate
 * along: what one returns is where the next starts, plus a gap between blocks.
 */
#include "planner/planprint.h"

#include "app/fbase.h"
#include "controls/rowgrid.h"
#include "platform/printing.h"
#include "platform/wraptext.h"

#include <QPainter>

#include <algorithm>

namespace {

using DateTime::formatDateTime;

void setStyle(QPainter& canvas, bool bold, bool italic) {
    QFont font = canvas.font();
    font.setBold(bold);
    font.setItalic(italic);
    canvas.setFont(font);
}

} // namespace

namespace PlanPrint {

// The employees are copied but the cells are only pointed to, so the view must not be used after
// the grid's cells are gone.
PlanPrintView viewOf(const TRowGrid& grid, const std::vector<Person>& employees,
                     const Schedule& schedule, TDateTime rangeStart, TDateTime rangeEnd,
                     bool weekView) {
    PlanPrintView view;
    view.rangeStart = rangeStart;
    view.rangeEnd = rangeEnd;
    view.weekView = weekView;
    view.dayStart = schedule.DAY_START;
    view.dayStop = schedule.DAY_STOP;
    view.dayUnits = schedule.DAY_UNITS;
    view.employees = employees;
    for (const RowCells& row : grid.Rows()) {
        std::vector<const Cell*> cells;
        for (const RowCell& rowCell : row)
            if (rowCell.Object)
                cells.push_back(static_cast<const Cell*>(rowCell.Object));
        // Rows without cells are added too, since row i must stay employee i.
        view.rows.push_back(std::move(cells));
    }
    return view;
}

bool printsEntry(const Cell& cell) {
    return cell.isAppointment() && !cell.entry.CANCELLED;
}

// Cancelled entries count here but not in printsEntry, so a row holding nothing else prints a
// frame with just the name.
bool hasAppointment(const std::vector<const Cell*>& cells) {
    return std::any_of(cells.begin(), cells.end(),
                       [](const Cell* cell) { return cell->isAppointment(); });
}

std::vector<std::string> headerLines(const PlanPrintView& view, TDateTime printId) {
    auto weekLine = [](TDateTime day) {
        return "week " + std::to_string(DateTime::weekOfYear(day)) +
               formatDateTime("',' dddd yyyy'-'mm'-'dd", day);
    };
    std::vector<std::string> lines{weekLine(view.rangeStart)};
    if (view.weekView)
        lines.push_back(weekLine(view.rangeEnd));
    lines.push_back("print id: " + formatDateTime("hhmmyyyymmdd", printId));
    return lines;
}

std::string entryLine(const PlanPrintView& view, const PlanPrintChoices& choices,
                      const Cell& cell) {
    const Entry& entry = cell.entry;
    // Times compare in whole minutes.
    const bool startsIn = toMinutes(entry.DATE_FROM) >= toMinutes(view.rangeStart);
    const bool endsIn = toMinutes(entry.DATE_UNTIL) <= toMinutes(view.rangeEnd);
    // At least 1, so that a schedule with no units can't divide by zero; a double, so that unit 8
    // of 24 becomes a third of a day, 08.00.
    const double units = std::max(view.dayUnits, 1);
    std::string line;
    if (view.weekView) {
        line = formatDateTime("dddd(dd)", entry.DATE_FROM);
        // An entry ending at midnight ends on the next date, so it names both days.
        if (DateTime::datePart(entry.DATE_UNTIL) != DateTime::datePart(entry.DATE_FROM))
            line += formatDateTime("' - 'dddd(dd)", entry.DATE_UNTIL);
    } else if (choices.printDays) {
        // The shown day, even for an entry that began earlier.
        line = formatDateTime("dddd(dd)", view.rangeStart);
    } else {
        // An entry reaching beyond the shown hours prints the day's window.
        line = formatDateTime("hh'.'mm", startsIn ? entry.DATE_FROM : view.dayStart / units) +
               formatDateTime("' - 'hh'.'mm", endsIn ? entry.DATE_UNTIL : view.dayStop / units);
    }
    line += ": ";
    const Data& client = cell.data;
    line += client.LASTNAME;
    for (const std::string* part :
         {&client.ADDRESS, &client.POSTCODE, &client.CITY, &client.TELEPHONE, &client.TELEPHONE2})
        if (!part->empty())
            line += " / " + *part;
    return line;
}

void print(TFbase1& window, const PlanPrintView& view, const PlanPrintChoices& choices) {
    QPrinter* printer = window.initPrinter();
    QString file;
    window.setEnabled(false);
    try {
        PrintJob job(*printer);
        PlanPrinter(job, view, choices, DateTime::now()).myprint();
        // Set only once myprint has returned, so after a failure tellOutputFile gets an empty
        // name.
        file = job.outputFile();
    } catch (const std::exception& e) {
        Printing::showPrintFailure(e);
    }
    window.setEnabled(true);
    window.raise();
    window.activateWindow();
    Printing::tellOutputFile(file);
}

} // namespace PlanPrint

// ---------------------------------------------------------------- PlanPrinter

PlanPrinter::PlanPrinter(PrintJob& job, const PlanPrintView& view, const PlanPrintChoices& choices,
                         TDateTime printId)
    : job_(job), view_(view), choices_(choices), printId_(printId) {}

bool PlanPrinter::chosen(const Person& person) const {
    return std::find(choices_.employeeIds.begin(), choices_.employeeIds.end(),
                     person.PERSONAL_ID) != choices_.employeeIds.end();
}

void PlanPrinter::myprint() {
    try {
        const int width = job_.pageWidth();
        const int height = job_.pageHeight();
        const int left = width / 20;
        const int top = height / 20;
        const int right = width - width / 20;
        QPainter& canvas = job_.canvas();
        // The shorter list limits the loop, so neither is indexed past its end.
        const std::size_t rows = std::min(view_.rows.size(), view_.employees.size());
        PrintProgress progress(nullptr, std::max<int>(choices_.copies * static_cast<int>(rows), 1));
        for (int copy = 0; copy < choices_.copies; ++copy) {
            int bottom = height - top;
            int y = printHeader(canvas, left, top, right, bottom) + gap;
            const int firstBlock = y;
            for (std::size_t i = 0; i < rows; ++i) {
                // Counted before the tests below, so skipped employees move the progress as well:
                // with 5 rows the second copy starts at 1 * 5 + 0 + 1 = 6.
                progress.setValue(copy * static_cast<int>(rows) + static_cast<int>(i) + 1);
                const Person& person = view_.employees[i];
                const auto& cells = view_.rows[i];
                if (!chosen(person) || !person.isEmployee || !PlanPrint::hasAppointment(cells))
                    continue;
                // Measured first: a block that does not fit goes whole to the
                // next page, below a fresh header; one taller than a page is
                // printed once and runs off its bottom.
                const int end =
                    printEmployee(person, cells, left, y, right, bottom, job_.measureLike(canvas));
                // The gap below must fit too: with bottom at 5700, an end of 5650 moves the block
                // on. The second test leaves a block that already stands right below the header
                // where it is, as a fresh page would give it no more room.
                if (end + gap > bottom && y > firstBlock) {
                    job_.newPage();
                    bottom = height - top;
                    y = printHeader(canvas, left, top, right, bottom) + gap;
                }
                y = printEmployee(person, cells, left, y, right, bottom, canvas) + gap;
            }
            if (copy + 1 < choices_.copies)
                job_.newPage();
        }
        job_.finish();
    } catch (...) {
        job_.abort();
        throw;
    }
}

// The canvas's address tells printing from measuring, so printing has to pass job_.canvas()
// itself. The result of wrapText is what callers use as the next top.
int PlanPrinter::write(QPainter& canvas, const std::string& text, int left, int top, int right,
                       int bottom) {
    // Only what goes onto the page (not what is measured) makes a text line.
    if (&canvas == &job_.canvas())
        job_.textLine(QString::fromStdString(text));
    return wrapText(text, canvas, TRect{left, top, right, bottom});
}

int PlanPrinter::printHeader(QPainter& canvas, int left, int top, int right, int bottom) {
    setStyle(canvas, true, false);
    int y = top;
    const std::vector<std::string> lines = PlanPrint::headerLines(view_, printId_);
    for (const std::string& line : lines)
        y = write(canvas, line, left, y, right, bottom);
    // The last line is the print id; headerLines returns at least two lines, so back() is valid.
    if (tracing)
        trace(lines.back());
    setStyle(canvas, false, false);
    return y;
}

// Measuring and printing both run this code, so a change to the layout reaches the page-break test
// as well.
int PlanPrinter::printEmployee(const Person& person, const std::vector<const Cell*>& cells,
                               int left, int top, int right, int bottom, QPainter& canvas) {
    canvas.drawLine(left, top, right - 1, top);
    const int blockTop = top;
    int y = write(canvas, person.LASTNAME, left, top, right, bottom);
    const int entryLeft = left + indent;
    for (const Cell* cell : cells) {
        if (!PlanPrint::printsEntry(*cell))
            continue;
        setStyle(canvas, true, false);
        y = write(canvas, PlanPrint::entryLine(view_, choices_, *cell), entryLeft, y, right,
                  bottom);
        setStyle(canvas, false, true);
        y = write(canvas, cell->data.INFOTEXT, entryLeft, y, right, bottom);
        setStyle(canvas, false, false);
    }
    // The sides wait until here because y, the block's lower edge, is known only after the last
    // entry has been wrapped; right is exclusive, hence right - 1.
    canvas.drawLine(left, y, left, blockTop);
    canvas.drawLine(right - 1, y, right - 1, blockTop);
    canvas.drawLine(left, y, right - 1, y);
    return y;
}
