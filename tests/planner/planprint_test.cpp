// The printout of the plan: the texts of its header and entry lines, real
// PDF files read back with pdftotext (blocks, skipped employees, copies,
// blocks moved to the next page), and the planner's print command on a real
// database of each engine with the print dialog answered.

#include "planner/planprint.h"

#include "app/configfile.h"
#include "controls/fixedcheckbox.h"
#include "planner/fmain.h"
#include "planner/fprint.h"
#include "platform/printing.h"
#include "support/dialoganswerer.h"
#include "support/pdftext.h"

#include "plannertest.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QPrinter>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <memory>
#include <string>
#include <vector>

using testing::HasSubstr;
using testing::Not;

namespace {

// Checks the plan's printout at three levels: the header and entry texts computed straight from a
// PlanPrintView and hand-made cells, PDF files written through PrintJob and PlanPrinter and read
// back as page texts, and the planner's own print command run against a database. The helpers
// below build the cells, persons and view that the first two levels share, with Monday 22 January
// 2024 as the usual day. The PDF fixture collects rows first and turns them into a file on each
// print call. The command test must have a committed plan, an open planner and a print dialog
// before it triggers the command.
[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

// A TDateTime counts in days, so the hour is added as a fraction of 24 and may itself be
// fractional: day(22, 9.5) is 09:30 on the 22nd.
TDateTime day(int d, double hour = 0) {
    return DateTime::encodeDate(2024, 1, d) + hour / 24.0; // 2024-01-22 is a Monday
}

// Found together with a non-empty APP_ID is what makes the cell an appointment. Tests that need a
// block clear APP_ID, and those that need a mere range clear Found.
Cell entryCell(TDateTime from, TDateTime until, const std::string& client,
               const std::string& info = "checkup", bool cancelled = false) {
    Cell cell;
    cell.Found = true;
    cell.entry.DATE_FROM = from;
    cell.entry.DATE_UNTIL = until;
    cell.entry.APP_ID = "7";
    cell.entry.CANCELLED = cancelled;
    cell.data.LASTNAME = client;
    cell.data.INFOTEXT = info;
    return cell;
}

// With isEmployee false the row is left out of the printout even when its id is among the chosen
// ones.
Person employee(const std::string& id, const std::string& name, bool isEmployee = true) {
    Person p;
    p.PERSONAL_ID = id;
    p.LASTNAME = name;
    p.isEmployee = isEmployee;
    return p;
}

// A day view of Monday 22 January 2024, 08:00-18:00 in hours.
PlanPrintView dayView() {
    // The range limits carry the hours as well as the dates and must agree with dayStart and
    // dayStop, since times are clipped to 08:00 and 18:00. A test that switches to week view also
    // has to move rangeEnd to the last day.
    PlanPrintView view;
    view.rangeStart = day(22, 8);
    view.rangeEnd = day(22, 18);
    view.dayStart = 8;
    view.dayStop = 18;
    view.dayUnits = 24;
    return view;
}

// Face and size decide how much fits on a page, and the page counts expected further down depend
// on that.
QFont printFont() {
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPointSize(9);
    return font;
}

} // namespace

// An entry from the 21st at 07:00 to the 22nd at 09:30 starts before the shown range, so its line
// begins at 08.00 and keeps 09.30; one that ends on the 23rd is cut at 18.00. An entry without a
// name still gets its times and the colon.
TEST(PlanPrintTexts, DayViewLinesClipTheTimesToTheShownHours) {
    PlanPrintView view = dayView();
    // The values are the chosen ids, the number of copies and whether day names replace the times.
    // No id is chosen here, yet the lines come out: the choice of employees does not matter to
    // entryLine.
    const PlanPrintChoices times{{}, 1, false};
    struct Case {
        Cell cell;
        const char* line;
    };
    // POSTCODE and TELEPHONE stay empty, which shows that empty fields drop out together with
    // their separator.
    Cell contact = entryCell(day(22, 10), day(22, 11), "Smith");
    contact.data.ADDRESS = "High St 1";
    contact.data.CITY = "Leeds";
    contact.data.TELEPHONE2 = "555";
    const Case cases[] = {
        {entryCell(day(21, 7), day(22, 9.5), "Smith"), "08.00 - 09.30: Smith"},
        {entryCell(day(22, 16), day(23, 9), "Jones"), "16.00 - 18.00: Jones"},
        {entryCell(day(22, 8), day(22, 18), "Brown"), "08.00 - 18.00: Brown"},
        {contact, "10.00 - 11.00: Smith / High St 1 / Leeds / 555"},
        {entryCell(day(22, 9), day(22, 10), ""), "09.00 - 10.00: "},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PlanPrint::entryLine(view, times, c.cell), c.line);
    // The day name comes from the clipped start: the entry begins on Sunday the 21st but prints as
    // Monday(22).
    const PlanPrintChoices days{{}, 1, true};
    EXPECT_EQ(PlanPrint::entryLine(view, days, cases[0].cell), "Monday(22): Smith");
}

TEST(PlanPrintTexts, WeekViewLinesGiveTheDays) {
    PlanPrintView view = dayView();
    view.weekView = true;
    // With the range reaching to Friday, the entry that ends on the 23rd is not cut at the 22nd
    // and names both days.
    view.rangeEnd = day(26, 18);
    const PlanPrintChoices choices;
    EXPECT_EQ(PlanPrint::entryLine(view, choices, entryCell(day(22, 9), day(22, 10), "Smith")),
              "Monday(22): Smith");
    EXPECT_EQ(PlanPrint::entryLine(view, choices, entryCell(day(22, 16), day(23, 9), "Jones")),
              "Monday(22) - Tuesday(23): Jones");
}

TEST(PlanPrintTexts, HeaderNamesTheIsoWeekAndThePrintId) {
    PlanPrintView view = dayView();
    // The id is hour, minute, year, month and day run together: 14:05 on 2024-01-22 gives 14 05
    // 2024 01 22.
    const TDateTime printId = DateTime::encodeDateTime(2024, 1, 22, 14, 5, 0);
    EXPECT_EQ(PlanPrint::headerLines(view, printId),
              (std::vector<std::string>{"week 4, Monday 2024-01-22", "print id: 140520240122"
                                                                     ""}));
    // Week view has a line for the first and one for the last day of the range, so three lines
    // instead of two.
    view.weekView = true;
    view.rangeStart = day(1, 8); // 2024-01-01, a Monday in ISO week 1
    view.rangeEnd = day(5, 18);
    EXPECT_EQ(PlanPrint::headerLines(view, printId),
              (std::vector<std::string>{"week 1, Monday 2024-01-01", "week 1, Friday 2024-01-05",
                                        "print id: 140520240122"}));
}

// The cancelled cell, the block and the range each differ from the printable appointment in the
// one property that rules them out. A cancelled entry does not print but still counts for
// hasAppointment, so its employee keeps a block with only the name.
TEST(PlanPrintTexts, WhichEntriesAndRowsPrint) {
    const Cell appointment = entryCell(day(22, 9), day(22, 10), "Smith");
    Cell cancelled = entryCell(day(22, 9), day(22, 10), "Smith", "", true);
    Cell block = appointment;
    block.entry.APP_ID.clear();
    Cell range = appointment;
    range.Found = false;
    EXPECT_TRUE(PlanPrint::printsEntry(appointment));
    EXPECT_FALSE(PlanPrint::printsEntry(cancelled));
    EXPECT_FALSE(PlanPrint::printsEntry(block));
    EXPECT_FALSE(PlanPrint::printsEntry(range));
    EXPECT_TRUE(PlanPrint::hasAppointment({&cancelled}));
    EXPECT_FALSE(PlanPrint::hasAppointment({&block, &range}));
}

// Collects employees and their cells, then prints them to a PDF in a temporary folder and returns
// the text of each page. An employee and a cell row belong together by index, so rows are to be
// added through addRow.
class PlanPrintPdfTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(folder.isValid());
        view = dayView();
    }
    void addRow(const Person& person, std::vector<Cell> rowCells) {
        view.employees.push_back(person);
        cells.push_back(std::move(rowCells));
    }
    std::vector<std::string> print(const QString& name, const PlanPrintChoices& choices) {
        // The rows are rebuilt on every call; without the clear, a second print in the same test
        // would append them again and they would no longer match the employees.
        view.rows.clear();
        for (const auto& row : cells) {
            std::vector<const Cell*> pointers;
            for (const Cell& cell : row)
                pointers.push_back(&cell);
            view.rows.push_back(pointers);
        }
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(folder.filePath(name));
        PrintJob job(printer, printFont());
        // The fixed time keeps the print id in the header predictable. The file is read back while
        // the job and the printer still exist, so it has to be complete once myprint returns.
        PlanPrinter(job, view, choices, DateTime::encodeDateTime(2024, 1, 22, 14, 5, 0)).myprint();
        keepPrintout(folder.filePath(name), "plan-" + name);
        return pdfPages(folder.filePath(name));
    }

    QTemporaryDir folder;
    PlanPrintView view;
    // Owns the cells that view.rows points to.
    std::vector<std::vector<Cell>> cells;
};

// Each skipped employee fails just one condition: carl is not chosen, dora is not an employee, and
// emil has only a block.
TEST_F(PlanPrintPdfTest, EveryChosenEmployeeWithAppointmentsGetsABlock) {
    addRow(employee("1", "anna"), {entryCell(day(21, 7), day(22, 9.5), "Smith", "first visit"),
                                   entryCell(day(22, 16), day(23, 9), "Jones", "second visit")});
    addRow(employee("2", "bert"), {entryCell(day(22, 10), day(22, 11), "Green", "", true)});
    addRow(employee("3", "carl"), {entryCell(day(22, 10), day(22, 11), "Brown")});
    addRow(employee("4", "dora", false), {entryCell(day(22, 10), day(22, 11), "White")});
    Cell block = entryCell(day(22, 12), day(22, 13), "");
    block.entry.APP_ID.clear();
    addRow(employee("5", "emil"), {block});
    const auto pages = print("plan.pdf", {{"1", "2", "4", "5"}, 1, false});
    ASSERT_EQ(pages.size(), 1u);
    const std::string& page = pages[0];
    EXPECT_THAT(page, HasSubstr("week 4, Monday 2024-01-22"));
    EXPECT_THAT(page, HasSubstr("print id: 140520240122"));
    EXPECT_THAT(page, HasSubstr("anna"));
    EXPECT_THAT(page, HasSubstr("08.00 - 09.30: Smith"));
    EXPECT_THAT(page, HasSubstr("first visit"));
    EXPECT_THAT(page, HasSubstr("16.00 - 18.00: Jones"));
    // Only cancelled entries: the block holds just the name.
    EXPECT_THAT(page, HasSubstr("bert"));
    EXPECT_THAT(page, Not(HasSubstr("Green")));
    EXPECT_THAT(page, Not(HasSubstr("carl"))); // not chosen
    EXPECT_THAT(page, Not(HasSubstr("dora"))); // no employee of the schedule
    EXPECT_THAT(page, Not(HasSubstr("emil"))); // a block is no appointment
    EXPECT_THAT(page, Not(HasSubstr("White")));
}

TEST_F(PlanPrintPdfTest, WeekViewPrintsTheDaysAndBothWeekLines) {
    view.weekView = true;
    view.rangeEnd = day(26, 18);
    addRow(employee("1", "anna"), {entryCell(day(22, 9), day(22, 10), "Smith")});
    const auto pages = print("week.pdf", {{"1"}, 1, true});
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_THAT(pages[0], HasSubstr("Monday(22): Smith"));
    EXPECT_THAT(pages[0], HasSubstr("week 4, Friday 2024-01-26"));
}

// Both blocks fit on one page, so two pages mean one page per copy. Their equality includes the
// print id.
TEST_F(PlanPrintPdfTest, TwoCopiesAreTwoIdenticalSetsOfPages) {
    addRow(employee("1", "anna"), {entryCell(day(22, 9), day(22, 10), "Smith")});
    addRow(employee("2", "bert"), {entryCell(day(22, 11), day(22, 12), "Jones")});
    const auto pages = print("copies.pdf", {{"1", "2"}, 2, false});
    ASSERT_EQ(pages.size(), 2u);
    EXPECT_EQ(pages[0], pages[1]);
    EXPECT_THAT(pages[1], HasSubstr("11.00 - 12.00: Jones"));
    EXPECT_EQ(print("none.pdf", {{"1", "2"}, 0, false}).size(), 1u); // an empty document
}

TEST_F(PlanPrintPdfTest, ABlockThatDoesNotFitMovesWholeBelowAFreshHeader) {
    std::vector<std::string> chosen;
    for (int e = 1; e <= 8; ++e) {
        // Six one-hour entries from 08:00 to 14:00 all lie inside the shown hours, so nothing is
        // clipped and every client name must appear.
        std::vector<Cell> row;
        for (int h = 0; h < 6; ++h)
            row.push_back(entryCell(day(22, 8 + h), day(22, 9 + h),
                                    "client" + std::to_string(e) + "x" + std::to_string(h),
                                    "note " + std::to_string(e)));
        addRow(employee(std::to_string(e), "employee" + std::to_string(e)), row);
        chosen.push_back(std::to_string(e));
    }
    const auto pages = print("blocks.pdf", {chosen, 1, false});
    // At least two pages are needed for the test to show a block moving; the exact number is left
    // open because it depends on the layout.
    ASSERT_GE(pages.size(), 2u);
    int blocks = 0;
    for (const std::string& page : pages) {
        EXPECT_EQ(occurrences(page, "print id: 140520240122"), 1);
        EXPECT_EQ(occurrences(page, "week 4, Monday 2024-01-22"), 1);
        for (int e = 1; e <= 8; ++e) {
            // The newline ties the match to the end of a line, so a longer name such as employee10
            // would not count as employee1.
            const std::string name = "employee" + std::to_string(e) + "\n";
            if (page.find(name) == std::string::npos)
                continue;
            ++blocks;
            // The whole block is on this page.
            for (int h = 0; h < 6; ++h)
                EXPECT_THAT(page,
                            HasSubstr("client" + std::to_string(e) + "x" + std::to_string(h)));
        }
    }
    // A block that was lost, or whose name was repeated on the next page, would change this sum.
    EXPECT_EQ(blocks, 8);
}

// ---------------------------------------------------------------- the planner's command

class PlannerPrintTest : public PlannerWindowFixture {
protected:
    void TearDown() override {
        // The dialog was made after the planner and goes before the base class destroys the window
        // and the database.
        printDialog.reset();
        PlannerWindowFixture::TearDown();
    }

    std::unique_ptr<TFprint1> printDialog;
};

TEST_P(PlannerPrintTest, PrintEntriesPrintsTheCheckedEmployeesOfTheVisibleRange) {
    const Schedule week = addSchedule("week", 0, 5, 8, 18, 24);
    const std::string anna = addPerson("anna");
    const std::string bert = addPerson("bert");
    insertEmployee(writer, week.SCHEDULE_ID, anna);
    insertEmployee(writer, week.SCHEDULE_ID, bert);
    const std::string client = addPerson("Smith", "Leeds");
    const std::string app = addApp(client, 0x80FF00, "first visit");
    addEntry(anna, planDay(22, 9), planDay(22, 10.5), app);
    // The planner opens its own connection from the connection string and sees only committed
    // rows.
    db().commit();

    startPlanner();
    printDialog = std::make_unique<TFprint1>();
    Fprint1 = printDialog.get();
    window->setCurrentDate(planDay(22));
    QApplication::processEvents();
    // Contact data changed after the plan was filled prints as it is now.
    writer.execSQL("update personal set POSTCODE='LS1',TELEPHONE='555-1',TELEPHONE2='555-2' "
                   "where PERSONAL_ID=" +
                       client,
                   25);
    db().commit();

    QTemporaryDir out;
    const QString pdf = out.filePath("plan.pdf");
    // Sends the printout to a known file that can be read back. The variable holds for the whole
    // process, so it is removed right after the command.
    qputenv("VELKORA_PRINT_TO", pdf.toLocal8Bit());
    bool dialogSeen = false;
    QTimer answer;
    // The trigger below does not return while the modal dialog is open, so the answer has to come
    // from a timer running in the dialog's event loop. It polls every 10 ms until the dialog is
    // the active modal widget, and dialogSeen keeps later ticks from answering twice.
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (QApplication::activeModalWidget() != Fprint1 || dialogSeen)
            return;
        dialogSeen = true;
        EXPECT_EQ(Fprint1->windowTitle(), "Print entries");
        // Demands a checked box only in week view; in day view either state passes.
        EXPECT_TRUE(Fprint1->PrintBox->isChecked() || !window->weekView());
        Fprint1->OkButton->click();
    });
    answer.start(10);
    DialogAnswerer boxes({QMessageBox::Ok});
    window->printEntries1->trigger();
    qunsetenv("VELKORA_PRINT_TO");
    EXPECT_TRUE(dialogSeen);
    ASSERT_EQ(boxes.seen.size(), 1u);
    EXPECT_THAT(boxes.seen[0].text, HasSubstr(pdf.toStdString()));
    EXPECT_TRUE(window->isEnabled());
    keepPrintout(pdf, "planner-print.pdf");
    const auto pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_THAT(pages[0], HasSubstr("week 4, Monday 2024-01-22"));
    EXPECT_THAT(pages[0], HasSubstr("anna"));
    // ADDRESS is never set, so the postcode follows the name directly. Leeds comes from addPerson,
    // the other contact data from the later update.
    EXPECT_THAT(pages[0], HasSubstr("Smith / LS1 / Leeds / 555-1 / 555-2"));
    EXPECT_THAT(pages[0], HasSubstr("first visit"));
    EXPECT_THAT(pages[0], Not(HasSubstr("bert"))); // nothing planned
    Fprint1 = nullptr;
}

// Only the command test runs once per engine; the text and PDF tests need no database.
VELKORA_INSTANTIATE_ENGINES(PlannerPrintTest);
