/*
 * Fills two list pages, one of appointments and one of documents, and carries out the archive jump
 * and the macro for the page in front. Each page supplies its columns and its SQL and leaves the
 * rest of the list to TAppListPage. Both statements and the window's caption take their first day
 * from TFcreated1::startDay, so they agree. The document page also looks for each row's file after
 * a refresh and stores the outcome in a cell, from which rowStyle later picks the colour.
 */
#include "worklists/fcreated.h"

#include "app/plannerlink.h"
#include "platform/containedpath.h"
#include "platform/docfiles.h"
#include "platform/messages.h"
#include "records/createdlists.h"
#include "worklists/listdates.h"
#include "worklists/listmacro.h"

// The constructor does not set this pointer, so the code that creates the window has to; the
// destructor clears it.
TFcreated1* Fcreated1 = nullptr;

// ---------------------------------------------------------------- the appointments

TCreatedAppsPage::TCreatedAppsPage(TFcreated1& window)
    : TAppListPage(window, QStringLiteral("Appointments"),
                   ListLayout({{"LASTNAME", "NAME", 100},
                               {"ADDRESS", "ADDRESS", 202},
                               {"INFOTEXT", "INFO", 208},
                               {"PAID", "PAID", 90, Conversion::YesNo, Align::Center},
                               {"CREATED_DATE", "CREATED ON", 171},
                               {"APP_ID", ""},
                               {"CANCELLED", "", 0, Conversion::EmptyCancelled},
                               {"PERSONAL_ID", ""}},
                              "APP_ID"),
                   "CreatedAppointment") {}

// The first day is worked out anew for each statement, so a list read after the planner's date has
// moved covers the new range.
std::string TCreatedAppsPage::listStatement() {
    return CreatedLists::appsStatement(dialect(), TFcreated1::startDay());
}

// ---------------------------------------------------------------- the documents

TCreatedDocsPage::TCreatedDocsPage(TFcreated1& window)
    : TAppListPage(window, QStringLiteral("Documents"),
                   ListLayout({{"LASTNAME", "NAME", 100},
                               {"ADDRESS", "ADDRESS", 202},
                               {"COMMENT", "COMMENT", 208},
                               {"schedule", "SCHEDULE", 90, Conversion::YesNo, Align::Center},
                               {"CREATED_DATE", "CREATED ON", 171},
                               {"APP_ID", ""},
                               {"CANCELLED", "", 0, Conversion::EmptyCancelled},
                               {"PERSONAL_ID", ""},
                               {"DOC_NAME", "", 0, Conversion::QuotedName},
                               {"LAST_UPDATE", ""},
                               {"LAST_UPDATE_UTC", ""},
                               {"AVAILABLE", "", 0, Conversion::EmptyZero},
                               {"DOC_DATA", ""}},
                              "PERSONAL_ID,DOC_NAME"),
                   "CreatedDocument") {}

std::string TCreatedDocsPage::listStatement() {
    return CreatedLists::docsStatement(dialect(), TFcreated1::startDay());
}

// An empty id names no document and gives an empty statement instead of a query.
std::string TCreatedDocsPage::rowStatement(const id_t& id) {
    return id.empty() ? std::string() : CreatedLists::docRowStatement(dialect(), id);
}

void TCreatedDocsPage::afterRead(const id_t&) {}

// Data rows start at 1, below the heading. The outcome overwrites the AVAILABLE cell, so painting
// a row needs no look at the disk; a file that disappears later shows only after the next refresh.
void TCreatedDocsPage::afterRefresh(int&, bool) {
    const ContainedFiles files;
    for (int row = 1; row < Rows->RowCount(); ++row)
        setData("AVAILABLE", files.plainFile(data("DOC_DATA", row)) ? "1" : "0", row);
}

// The base class's style takes precedence: only a row it leaves Normal can turn grey, so a missing
// file never hides another mark.
RowStyle TCreatedDocsPage::rowStyle(int row) const {
    const RowStyle style = TAppListPage::rowStyle(row);
    if (style == RowStyle::Normal && data("AVAILABLE", row) == "0")
        return RowStyle::Grey;
    return style;
}

// ---------------------------------------------------------------- the window

TFcreated1::TFcreated1(QWidget* owner) : TAppListFrame(QStringLiteral("Created"), owner) {
    setObjectName(QStringLiteral("Fcreated1"));
    CreatedMenu = ListMenu;
    Apps = new TCreatedAppsPage(*this);
    Apps->Rows->setObjectName(QStringLiteral("AppRows"));
    addAppPage(*Apps);
    Documents = new TCreatedDocsPage(*this);
    Documents->Rows->setObjectName(QStringLiteral("DocumentRows"));
    addAppPage(*Documents);
    setupPages();
    // These four repeat pointers the pages already hold, so they become invalid together with the
    // pages.
    APPS = Apps->Sheet;
    DOCUMENTS = Documents->Sheet;
    AppRows = Apps->Rows;
    DocumentRows = Documents->Rows;
}

TFcreated1::~TFcreated1() {
    // Another instance may own the global pointer, which then has to stay as it is.
    if (Fcreated1 == this)
        Fcreated1 = nullptr;
}

TDateTime TFcreated1::startDay() {
    return CreatedLists::startDay(requirePlannerLink().currentDate());
}

int TFcreated1::view(TTabSheet* page) {
    // Built from savedCaption and not from the present title, so opening the window again replaces
    // the day instead of adding a second one.
    setWindowTitle(QString::fromStdString(savedCaption + " >= " + ListDates::longDate(startDay())));
    return TFmdetail1::view(page);
}

// A document is located by its row id, an appointment by its APP_ID. With no current page the jump
// still goes to the appointments, with empty ids.
void TFcreated1::archive1Click() {
    TAppListPage* page = currentAppPage();
    const std::string personId = page ? page->data("PERSONAL_ID") : std::string();
    if (page == Documents)
        archiveJump(ArchivePage::Documents, personId, {}, Documents->rowId());
    else
        archiveJump(ArchivePage::Appointments, personId, page ? page->data("APP_ID") : "", {});
}

void TFcreated1::macro1Click() {
    const TAppListPage* page = currentAppPage();
    if (!page)
        return;
    // The label comes from the page's own layout, "CREATED ON" on both pages, so the text given to
    // runMacro follows the column heading.
    const std::string subject = page->layout()[page->col("CREATED_DATE")].label;
    runMacro(subject, [this](TAppListPage& current) {
        // The date and time of day reach the macro as one text.
        const std::string argument = ListMacro::argument(current.cell("CREATED_DATE"));
        if (&current == Documents)
            runOnDocument(current, argument);
        else
            ListMacro::runOnAppointment(*this, current.query, current.data("APP_ID"), current.macro,
                                        argument);
    });
}

void TFcreated1::runOnDocument(TAppListPage& page, const std::string& argument) {
    // Taken before the row is read again, so it is the appointment the list showed.
    const std::string appId = page.data("APP_ID");
    // The checks below and the file and time stamp given to the macro then come from the row as it
    // is now. A document without an appointment id passes; with one, any CANCELLED value other
    // than "0" ends the step.
    page.Rows->readRow(true);
    // Deleted at another workstation meanwhile: nothing left to run on.
    if (page.Rows->RowState() == rsEmpty) {
        informationBox(loadStr(22));
        return;
    }
    // Not on a document of a cancelled appointment, or of one that is gone.
    if (!appId.empty() && page.data("CANCELLED") != "0")
        return;
    ListMacro::runOnDocument(*this, page.data("DOC_DATA"), page.data("LAST_UPDATE_UTC"), page.macro,
                             argument);
}
