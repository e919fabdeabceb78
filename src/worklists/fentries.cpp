/*
 * Shows the appointments of one day and one schedule on three pages that share a column layout.
 * The constructor builds the pages from a table and takes the column numbers once, from the first
 * page. Each list statement asks the planner link for the day and the schedule anew. The commands
 * work on the page in front: one hands the current row's ids to the archive, the other runs the
 * page's macro with the planner's date as its argument.
 */
#include "worklists/fentries.h"

#include "app/plannerlink.h"
#include "worklists/listdates.h"
#include "worklists/listmacro.h"

TFentries1* Fentries1 = nullptr;

namespace {

// The three lists have one layout.
ListLayout entriesLayout() {
    // The columns with an empty caption carry values for the code: archive1Click and macro1Click
    // read APP_ID and PERSONAL_ID by these names, so they must stay in the layout.
    return ListLayout({{"LASTNAME", "NAME", 100},
                       {"ADDRESS", "ADDRESS", 202},
                       {"INFOTEXT", "INFO", 471},
                       {"APP_ID", ""},
                       {"CANCELLED", "", 0, Conversion::EmptyCancelled},
                       {"PERSONAL_ID", ""}},
                      "APP_ID");
}

} // namespace

// ---------------------------------------------------------------- a list

TEntriesPage::TEntriesPage(TFentries1& window, const QString& caption, DayLists::List list,
                           std::string macro)
    : TAppListPage(window, caption, entriesLayout(), std::move(macro)), list(list) {}

std::string TEntriesPage::listStatement() {
    // A list read after the planner has moved to another day shows the new day, while the caption
    // keeps the day of the last view call.
    return DayLists::listStatement(dialect(), list, TFentries1::day(),
                                   requirePlannerLink().currentSchedule().SCHEDULE_ID);
}

// ---------------------------------------------------------------- the window

TFentries1::TFentries1(QWidget* owner) : TAppListFrame(QStringLiteral("Entries"), owner) {
    setObjectName(QStringLiteral("Fentries1"));
    WorkMenu = ListMenu;
    struct PageRow {
        // A reference to the member pointer, so that filling the table row in the loop sets
        // Active, Starting or Ending itself.
        TEntriesPage*& page;
        const char* caption;
        DayLists::List list;
        const char* macro;
        const char* grid;
    };
    const PageRow pages[] = {
        {Active, "Active", DayLists::List::Active, "HandleActive", "CurrentRows"},
        {Starting, "Starting", DayLists::List::Starting, "HandleStarting", "StartingRows"},
        {Ending, "Ending", DayLists::List::Ending, "HandleEnding", "EndingRows"},
    };
    for (const PageRow& row : pages) {
        row.page = new TEntriesPage(*this, QString::fromUtf8(row.caption), row.list, row.macro);
        row.page->Rows->setObjectName(QString::fromUtf8(row.grid));
        addAppPage(*row.page);
    }
    setupPages();
    ACTIVE = Active->Sheet;
    STARTING = Starting->Sheet;
    ENDING = Ending->Sheet;
    CurrentRows = Active->Rows;
    StartingRows = Starting->Rows;
    EndingRows = Ending->Rows;
    // One set of column numbers serves all three pages only as long as they share entriesLayout.
    appIdCol = Active->col("APP_ID");
    cancelledCol = Active->col("CANCELLED");
    personalIdCol = Active->col("PERSONAL_ID");
}

TFentries1::~TFentries1() {
    // Destroying another instance leaves the global pointer alone.
    if (Fentries1 == this)
        Fentries1 = nullptr;
}

TDateTime TFentries1::day() {
    return DateTime::datePart(requirePlannerLink().currentDate());
}

int TFentries1::view(TTabSheet* page) {
    setWindowTitle(QString::fromStdString(savedCaption + ": " + ListDates::longDate(day())));
    return TFmdetail1::view(page);
}

void TFentries1::archive1Click() {
    // Without a current page the jump is still made, with empty ids.
    const TAppListPage* page = currentAppPage();
    archiveJump(ArchivePage::Appointments, page ? page->data("PERSONAL_ID") : std::string(),
                page ? page->data("APP_ID") : std::string(), {});
}

void TFentries1::macro1Click() {
    // Taken once before the rows run, so each selected appointment gets the same argument, for
    // example 2024-03-05.
    const TDateTime listed = requirePlannerLink().currentDate();
    const std::string argument =
        ListMacro::argument(DateTime::formatDateTime("yyyy'-'mm'-'dd", listed));
    runMacro(ListDates::shortDateTime(listed), [&](TAppListPage& page) {
        ListMacro::runOnAppointment(*this, page.query, page.data("APP_ID"), page.macro, argument);
    });
}
