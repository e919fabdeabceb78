// The pending-documents window on both engines: its pages, grids and menus
// from the table of pages, the probe that hides the lists an older database
// cannot hold, the page it opens on (review setting, scheduling mode), the
// picked document of the scheduling wizard, the cells' conversions and the
// files' availability, the colours of the alert rules (with a screenshot of
// every list), a printed list, Select all, Open document, and Refresh.

#include "pendingtest.h"

#include "controls/rowcontrol.h"
#include "platform/docfiles.h"
#include "support/pdftext.h"

#include <gmock/gmock.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPalette>
#include <QTableView>
#include <QTest>

#include <chrono>
#include <filesystem>
#include <fstream>

using testing::HasSubstr;

namespace {

// The initialiser runs before main, so googletest already owns the environment when it starts the
// tests: it sets it up before the first test, tears it down after the last and deletes it itself.
// The variable is there to get the call made, nothing reads it.
[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new PendingEnvironment);

using Button = QMessageBox::StandardButton;

// Helpers for rebuilding the docs table and for finding tabs and rows. A test that wants an older
// database calls olderDatabase before makeWindow, since the window's probes must meet the reduced
// table.
class PendingWindowTest : public PendingTest {
protected:
    // The docs table of an older program: without the columns named.
    void olderDatabase(const std::set<std::string>& without) {
        // The documents go with the table, so a test writes its own after this call.
        writer.execSQL("drop table docs");
        std::string columns;
        for (const auto& column : Schema::tables()) {
            // The loop variable is a table here, despite its name; its columns are the inner list.
            if (column.name != "docs")
                continue;
            for (const Schema::Column& c : column.columns) {
                if (without.count(c.name))
                    continue;
                // The first column gets no comma, so two columns give "A type,B type". The type
                // text comes from the dialect, which lets one loop build the table on both
                // engines.
                columns += (columns.empty() ? "" : ",") + c.name + " " +
                           dialect().columnType(c.type, c.size);
            }
        }
        writer.execSQL("create table docs (" + columns + ")");
        // Auto-commit is off on this connection, so the new table counts for other connections
        // only from here.
        db().commit();
    }
    // The name of each list's visible tab.
    std::vector<std::string> visibleTabs() const {
        std::vector<std::string> tabs;
        // The names come out in the order of pendingPages(), and the expected lists in the tests
        // must keep that order.
        for (const PendingPageKind& kind : pendingPages())
            if (window->page(kind.page).Sheet->TabVisible())
                tabs.push_back(kind.name);
        return tabs;
    }
    // Row 0 holds the labels, so the search starts at 1 and 0 can mean that the document is not
    // listed. A caller that used 0 unchecked would read the label row.
    int rowOf(TPendingPage& page, const std::string& docId) const {
        for (int row = 1; row < page.Rows->RowCount(); ++row)
            if (page.rowId(row) == docId)
                return row;
        return 0;
    }
};

} // namespace

TEST_P(PendingWindowTest, FourListsWithTheirGridsAndMenus) {
    makeWindow();
    EXPECT_EQ(window->windowTitle(), "Pending");
    EXPECT_EQ(window->objectName(), "Fpending1");
    ASSERT_EQ(window->RowControl->count(), 4);
    // The four arrays run in parallel: index i names the caption, grid, menu and popup menu of one
    // page, so they must change together.
    const char* captions[] = {"Review", "Schedule", "Repurchase", "Invoice"};
    const char* grids[] = {"ReviewRows", "ScheduleRows", "PurchaseRows", "InvoiceRows"};
    const char* menus[] = {"ReviewMenu", "ScheduleMenu", "RepurchaseMenu", "InvoiceMenu"};
    const char* popups[] = {"PopupMenu1", "PopupMenu2", "PopupMenu3", "PopupMenu4"};
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(captions[i]);
        EXPECT_EQ(window->RowControl->tabText(i), captions[i]);
        EXPECT_EQ(window->pageRows[static_cast<std::size_t>(i)]->objectName(), grids[i]);
        EXPECT_EQ(window->pageMenus[static_cast<std::size_t>(i)]->objectName(), menus[i]);
        EXPECT_EQ(window->pageRows[static_cast<std::size_t>(i)]->PopupMenu->objectName(),
                  popups[i]);
        EXPECT_EQ(window->pageRows[static_cast<std::size_t>(i)]->DefaultRowHeight(), 18);
    }
    // These compare pointers: the named members and the array entries must be the same widgets,
    // not merely equal ones.
    EXPECT_EQ(window->ReviewRows, window->pageRows[0]);
    EXPECT_EQ(window->InvoiceRows, window->pageRows[3]);
    EXPECT_EQ(window->ScheduleMenu, window->pageMenus[1]);
    // The menus in their order with their shortcuts.
    auto texts = [](const QWidget* menu) {
        // One text per action: caption, then shortcut, then a mark when hidden, as in "Select &All
        // Ctrl+A" or "&Schedule (hidden)". An action without a caption, such as a separator, gives
        // "".
        std::vector<std::string> out;
        for (const QAction* action : menu->actions()) {
            std::string text = action->text().toStdString();
            if (!action->shortcut().isEmpty())
                text += " " + action->shortcut().toString().toStdString();
            if (!action->isVisible())
                text += " (hidden)";
            out.push_back(text);
        }
        return out;
    };
    using Texts = std::vector<std::string>;
    EXPECT_EQ(texts(window->ReviewMenu), (Texts{"&Archive", "&Items", "&Schedule", "&Rejected"}));
    EXPECT_EQ(texts(window->ScheduleMenu),
              (Texts{"&Archive", "&Items", "&Planned", "&Remove Del", "&Schedule (hidden)"}));
    EXPECT_EQ(texts(window->RepurchaseMenu),
              (Texts{"&Archive", "&Items", "&Ordered", "&Remove Del"}));
    EXPECT_EQ(texts(window->InvoiceMenu), (Texts{"&Archive", "&Items", "&Handled", "&Remove Del"}));
    // Index 1 is "&Items", as the line above has just checked; its submenu is what is compared
    // here.
    EXPECT_EQ(texts(window->InvoiceMenu->actions()[1]->menu()),
              (Texts{"Select &All Ctrl+A", "Run &Macro Ctrl+M", "&Print Items Ctrl+P"}));
    // The popup repeats commands of the Items submenu but without their shortcuts. Qt triggers
    // neither of two active actions that share a key, so giving the popup the same keys could
    // silence both.
    EXPECT_EQ(texts(window->ScheduleRows->PopupMenu),
              (Texts{"Pla&nned", "&Remove", "", "Select &All", "Run &Macro", "&Print Items"}));
    EXPECT_FALSE(window->openDocument1->isEnabled());
    EXPECT_TRUE(window->reviewSupported);
    EXPECT_TRUE(window->anyPageVisible());
}

TEST_P(PendingWindowTest, AnOlderDatabaseShowsOnlyTheListsItHoldsWithoutAWord) {
    // Created before the window, so that a message box raised by the probes would be recorded too.
    DialogAnswerer user({});
    olderDatabase({"REVIEWED_DATE"});
    makeWindow();
    EXPECT_EQ(visibleTabs(), (std::vector<std::string>{"SCHEDULE", "REPURCHASE", "INVOICE"}));
    EXPECT_FALSE(window->reviewSupported);
    EXPECT_TRUE(window->anyPageVisible());
    // Asked for the review list, it opens on the first list there is.
    std::string docId;
    // view() is modal and returns only when the window closes, so the checks are queued beforehand
    // and run in its event loop. Without setModalResult the test would hang here.
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(window->RowControl->currentWidget(), window->SCHEDULE);
        window->setModalResult(mrIgnore);
    });
    EXPECT_EQ(window->view(window->REVIEW, docId), mrIgnore);
    EXPECT_TRUE(user.seen.empty()) << testing::PrintToString(boxTexts(user));
    // The probes left no change open: another workstation writes at once.
    const auto started = std::chrono::steady_clock::now();
    // SQLite allows one writer for the whole file, so a write transaction left open by the probes
    // would hold up even this insert into another table. The time limit below turns such a wait
    // into a failure.
    otherWorkstation("insert into personal (LASTNAME) values ('other')");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
}

TEST_P(PendingWindowTest, WithoutTheHandledFlagTheScheduleListPlansItsDocumentsAsNotHandled) {
    DialogAnswerer user({});
    olderDatabase({"INV_HANDLED"});
    // The insert below sets PENDING_SCHEDULE to 1 and the other pending flags to 0, so the
    // document belongs to the schedule list alone. It names its columns because INV_HANDLED does
    // not exist in this table.
    const std::string anna = docs.person("anna");
    // The older program's document, written without the missing column.
    writer.execSQL("insert into docs (PERSONAL_ID,DOC_NAME,DOC_SIZE,COMMENT,SIGNED,"
                   "PENDING_REVIEW,PENDING_SCHEDULE,PENDING_REPURCHASE,PENDING_INVOICE,DOC_DATA) "
                   "values(" +
                   anna + ",'old.odt',1,'old',0,0,1,0,0,'x\\old.odt')");
    makeWindow();
    EXPECT_EQ(visibleTabs(), (std::vector<std::string>{"REVIEW", "SCHEDULE", "REPURCHASE"}));
    // The id is made from the person and the document name, the same two values the insert wrote,
    // so it can be compared with what the list reports.
    const std::string doc = makeDocId(anna, "old.odt");
    // Has to exist before the window is viewed, because the Planned command brings up the
    // completion dialog while the view is still running.
    CompletionAnswerer completion;
    viewAnd(Page::Schedule, doc, [&] {
        // Two rows are the label row and the one document.
        ASSERT_EQ(window->ScheduleRows->RowCount(), 2);
        EXPECT_EQ(window->Schedule->rowId(), doc);
        // The table has no such column, yet the list must still deliver "0": planning reads the
        // flag and has to find the document not handled.
        EXPECT_EQ(window->Schedule->data("INV_HANDLED"), "0");
        command(Page::Schedule, PendingCommand::Planned);
    });
    EXPECT_EQ(completion.shown, 1);
    EXPECT_TRUE(user.seen.empty()) << testing::PrintToString(boxTexts(user));
    // An empty text would mean that the plan never reached the database; the date itself is not of
    // interest.
    EXPECT_NE(committed(doc, "PLANNED_DATE"), "");
}

TEST_P(PendingWindowTest, ADatabaseWithoutAnyListShowsNone) {
    // One column for each list: taking away REVIEWED_DATE hides the review list, INV_HANDLED the
    // invoice list, and with all four gone no tab is left.
    olderDatabase({"REVIEWED_DATE", "PLANNED_DATE", "ORDERED_DATE", "INV_HANDLED"});
    makeWindow();
    EXPECT_TRUE(visibleTabs().empty());
    EXPECT_FALSE(window->anyPageVisible());
    std::string docId;
    // No timer is queued to close the window, so view() has to return 0 without entering its modal
    // loop; if it showed the window, the test would not come back.
    EXPECT_EQ(window->view(nullptr, docId), 0);
    EXPECT_FALSE(window->isVisible());
}

TEST_P(PendingWindowTest, TheReviewListShowsOnlyWhenReviewingAndNotInTheWizard) {
    makeWindow();
    struct Case {
        bool review;
        bool scheduling;
        TTabSheet* asked;
        TTabSheet* opened;
    };
    // With no page asked for, the review list opens when reviewing is on, otherwise the schedule
    // list. Asking for a hidden review list also leads to the schedule list, as in the third case,
    // while a visible page such as the invoice list opens as asked.
    const Case cases[] = {
        {true, false, nullptr, window->REVIEW},
        {true, false, window->REVIEW, window->REVIEW},
        {false, false, window->REVIEW, window->SCHEDULE},
        {true, true, nullptr, window->SCHEDULE},
        {false, false, window->INVOICE, window->INVOICE},
    };
    for (const Case& c : cases) {
        // The trace reads as two digits, review then scheduling: "10" is reviewing outside the
        // wizard.
        SCOPED_TRACE(std::to_string(c.review) + std::to_string(c.scheduling));
        // The same window serves all the cases, so both settings must take effect at each view()
        // and not just when the window is made.
        config.review = c.review;
        schedulingMode = c.scheduling;
        std::string docId;
        QTimer::singleShot(0, [&] {
            EXPECT_EQ(window->RowControl->currentWidget(), c.opened);
            EXPECT_EQ(window->REVIEW->TabVisible(), c.review && !c.scheduling);
            window->setModalResult(mrIgnore);
        });
        EXPECT_EQ(window->view(c.asked, docId), mrIgnore);
    }
}

TEST_P(PendingWindowTest, TheWizardPicksADocumentOfTheScheduleList) {
    const std::string anna = docs.person("anna");
    const std::string first = docs.document(anna, "first.odt", "PENDING_SCHEDULE=1");
    const std::string second = docs.document(anna, "second.odt", "PENDING_SCHEDULE=1");
    makeWindow();
    // In this mode the window acts as a picker: view() gets the document to start on in docId and
    // hands back the picked one there when it returns mrOk.
    schedulingMode = true;
    pendingOpen = false;
    // Enter picks the document the wizard asked for.
    std::string docId = first;
    QTimer::singleShot(0, [&] {
        EXPECT_EQ(window->getRowId(), first);
        QTest::keyClick(window->ScheduleRows, Qt::Key_Return);
    });
    EXPECT_EQ(window->view(nullptr, docId), mrOk);
    EXPECT_EQ(docId, first);
    // A double click picks the row clicked.
    QTimer::singleShot(0, [&] {
        // The handler is called directly and works on the current row, so the row has to be moved
        // first; otherwise the document of the previous pick would be returned again.
        window->ScheduleRows->MoveCurrent(0, rowOf(*window->Schedule, second));
        window->ScheduleRows->OnDblClick(*window->ScheduleRows);
    });
    EXPECT_EQ(window->view(window->SCHEDULE, docId), mrOk);
    EXPECT_EQ(docId, second);
    // Escape keeps the remembered row.
    QTimer::singleShot(0, [&] { QTest::keyClick(window->ScheduleRows, Qt::Key_Escape); });
    // Here docId still holds the second document from the double click, and a cancelled view must
    // leave it alone.
    EXPECT_EQ(window->view(window->SCHEDULE, docId), mrIgnore);
    EXPECT_EQ(docId, second);
}

TEST_P(PendingWindowTest, CellsShowTheFlagsAndWhetherTheFileIsThere) {
    const std::string anna = docs.person("anna", "Main Street 1");
    const std::string app = docs.appointment(anna);
    const std::string withFile =
        docs.document(anna, "with file.odt", "PENDING_REVIEW=1,SIGNED=1", app);
    // The apostrophe is there for the quoting check below, and the missing appointment for the
    // cancelled one.
    const std::string withoutApp = docs.document(anna, "it's.odt", "PENDING_REVIEW=1");
    // Only this document gets a file, so the two rows must differ in availability.
    placeFile(withFile);
    makeWindow();
    TPendingPage& page = window->page(PendingList::Page::Review);
    viewAnd(PendingList::Page::Review, withFile, [&] {
        // The rows are looked up by id, so the test does not depend on how the list is sorted.
        const int a = rowOf(page, withFile);
        const int b = rowOf(page, withoutApp);
        ASSERT_TRUE(a && b);
        EXPECT_EQ(page.cell("LASTNAME", a), "anna");
        EXPECT_EQ(page.cell("ADDRESS", a), "Main Street 1");
        EXPECT_EQ(page.cell("SIGNED", a), "Y");
        EXPECT_EQ(page.cell("SIGNED", b), "N");
        // cell() gives the text shown, "N", and data() the value as it goes into a statement, "0".
        // For a text that means quotes with inner apostrophes doubled, as in the DOC_NAME check
        // below.
        EXPECT_EQ(page.data("SIGNED", b), "0");
        EXPECT_EQ(page.cell("CANCELLED", a), "0");
        EXPECT_EQ(page.cell("CANCELLED", b), "1") << "no appointment reads as cancelled";
        EXPECT_FALSE(page.ofCancelledAppointment(b)) << "but is not one";
        EXPECT_TRUE(page.available(a));
        EXPECT_FALSE(page.available(b));
        EXPECT_EQ(page.cell("AVAILABLE", a), "1");
        EXPECT_EQ(page.cell("AVAILABLE", b), "0");
        EXPECT_EQ(page.rowId(b), withoutApp);
        EXPECT_EQ(page.data("DOC_NAME", b), "'it''s.odt'");
    });
    // A path that would leave the documents folder is no file there.
    EXPECT_FALSE(documentFileAvailable("..\\..\\etc\\passwd"));
    EXPECT_FALSE(documentFileAvailable("/etc/passwd"));
    EXPECT_FALSE(documentFileAvailable(""));
}

TEST_P(PendingWindowTest, AlertColoursAsTheRulesSay) {
    const std::string anna = docs.person("anna", "Main Street 1");
    const std::string bert = docs.person("bert", "Side Road 2");
    const std::string app = docs.appointment(anna, false, "2024-05-20 11:00:00");
    const std::string cancelled = docs.appointment(bert, true, "2024-05-18 16:30:00");
    const Dialect& d = dialect();
    // Two fixed points for comparing dates: signed.odt was changed at the early one and reviewed
    // at the late one, so its review still holds and its date cell stays white.
    const std::string early = d.dateTimeText("2024-01-01 08:00:00");
    const std::string late = d.dateTimeText("2024-06-01 08:00:00");
    // Taken from the clock, because whether a charge is due depends on the current day; a fixed
    // date would some day lie in the past and turn the cell to the alert colour.
    const std::string tomorrow = d.dateTime(DateTime::date() + 1);
    // The review list: signed, unsigned, reviewed before the last change,
    // of a cancelled appointment, and a missing file.
    const std::string signedDoc = docs.document(
        anna, "signed.odt",
        "PENDING_REVIEW=1,SIGNED=1,LAST_UPDATE=" + early + ",REVIEWED_DATE=" + late, app);
    const std::string unsignedDoc =
        docs.document(anna, "unsigned.odt", "PENDING_REVIEW=1,LAST_UPDATE=" + early, app);
    const std::string outdated = docs.document(
        anna, "outdated.odt", "PENDING_REVIEW=1,SIGNED=1,REVIEWED_DATE=" + early, app);
    // Unsigned and with the same early review date as outdated.odt, so both cells would be marked
    // by those rules. The cancelled appointment takes over: the background stays white and the
    // text takes the alert colour.
    const std::string ofCancelled =
        docs.document(bert, "cancelled.odt", "PENDING_REVIEW=1,REVIEWED_DATE=" + early, cancelled);
    const std::string missing = docs.document(anna, "missing.odt", "PENDING_REVIEW=1", app);
    // The invoice list: no date, due, not yet due, handled.
    const std::string noDate = docs.document(anna, "nodate.odt", "PENDING_INVOICE=1");
    // Has no charge date of its own, so the appointment's date in May 2024 counts, which is past.
    // handled.odt has the same appointment but is not marked, because its invoice is done.
    const std::string due = docs.document(anna, "due.odt", "PENDING_INVOICE=1", app);
    const std::string notDue =
        docs.document(anna, "notdue.odt", "PENDING_INVOICE=1,CHARGE_DATE=" + tomorrow);
    const std::string handled =
        docs.document(anna, "handled.odt", "PENDING_INVOICE=1,INV_HANDLED=1", app);
    // The other lists, for their screenshots.
    const std::string planned =
        docs.document(anna, "planned.odt", "PENDING_SCHEDULE=1,SIGNED=1,PLANNED_DATE=" + late, app);
    const std::string open = docs.document(anna, "open.odt", "PENDING_SCHEDULE=1", app);
    const std::string openCancelled =
        docs.document(bert, "open cancelled.odt", "PENDING_SCHEDULE=1,SIGNED=1", cancelled);
    const std::string ordered =
        docs.document(anna, "ordered.odt", "PENDING_REPURCHASE=1,ORDERED_DATE=" + early, app);
    const std::string order =
        docs.document(anna, "order.odt", "PENDING_REPURCHASE=1,SIGNED=1", app);
    // missing.odt is the one document left out, which gives its row the grey text.
    for (const std::string& doc : {signedDoc, unsignedDoc, outdated, ofCancelled, noDate, due,
                                   notDue, handled, planned, open, openCancelled, ordered, order})
        placeFile(doc);
    makeWindow();
    const QColor alert = alertColour();
    const QColor white = Qt::white;
    const QColor black = Qt::black;
    struct Case {
        PendingList::Page page;
        std::string docId;
        std::string column;
        QColor background;
        QColor text; // invalid: the grey text of the system
    };
    // A default QColor is invalid, and the comparison below takes that as a sign to expect the
    // palette's disabled text colour, which is not known before the grid exists.
    const QColor grey;
    const Case cases[] = {
        {PendingList::Page::Review, signedDoc, "SIGNED", white, black},
        {PendingList::Page::Review, signedDoc, "REVIEWED_DATE", white, black},
        {PendingList::Page::Review, unsignedDoc, "SIGNED", alert, black},
        {PendingList::Page::Review, unsignedDoc, "LASTNAME", white, black},
        {PendingList::Page::Review, outdated, "REVIEWED_DATE", alert, black},
        {PendingList::Page::Review, ofCancelled, "SIGNED", white, alert},
        {PendingList::Page::Review, ofCancelled, "REVIEWED_DATE", white, alert},
        {PendingList::Page::Review, ofCancelled, "LASTNAME", white, alert},
        {PendingList::Page::Review, missing, "LASTNAME", white, grey},
        {PendingList::Page::Review, missing, "SIGNED", alert, grey},
        {PendingList::Page::Invoice, noDate, "until", alert, black},
        {PendingList::Page::Invoice, due, "until", alert, black},
        {PendingList::Page::Invoice, notDue, "until", white, black},
        {PendingList::Page::Invoice, handled, "until", white, black},
        {PendingList::Page::Invoice, handled, "INV_HANDLED", white, black},
    };
    // Empty when the variable is not set, and then no screenshots are written.
    const QString out = qEnvironmentVariable("VELKORA_TEST_OUTPUT");
    for (const PendingPageKind& kind : pendingPages()) {
        TPendingPage& page = window->page(kind.page);
        viewAnd(kind.page, "", [&] {
            window->resize(820, 420);
            for (const Case& c : cases) {
                // The cases of all the pages stand in one table; a document of another page has no
                // row in this list.
                if (c.page != kind.page)
                    continue;
                SCOPED_TRACE(c.docId + " " + c.column);
                const int row = rowOf(page, c.docId);
                // A failed ASSERT leaves only this lambda, not the test. It keeps row 0 from being
                // checked as if it were the document's row.
                ASSERT_NE(row, 0);
                const CellLook look = page.cellLook(page.col(c.column), row, 0);
                EXPECT_EQ(look.background, c.background);
                EXPECT_EQ(look.textColor,
                          c.text.isValid()
                              ? c.text
                              : page.Rows->palette().color(QPalette::Disabled, QPalette::Text));
                // Selected: the alert stays, the text turns white.
                const CellLook selected = page.cellLook(page.col(c.column), row, gdSelected);
                // For the SIGNED cell of unsigned.odt this means: alert background with black
                // text, and when selected the same background with white text. Selected cells
                // whose text is grey or in the alert colour are not checked for their text.
                if (c.background == alert) {
                    EXPECT_EQ(selected.background, alert);
                }
                if (c.text == black) {
                    EXPECT_EQ(selected.textColor, white);
                }
            }
            // The label row keeps its colours.
            EXPECT_EQ(page.cellLook(3, 0, gdFixed).background,
                      page.Rows->palette().color(QPalette::Button));
            EXPECT_EQ(page.cellLook(3, 1, 0).align, Align::Center);
            if (!out.isEmpty())
                window->grab().save(out + "/pending-" + QString::fromUtf8(kind.caption).toLower() +
                                    "-" + QString::fromStdString(dialect().name()) + ".png");
        });
    }
    // Without "highlight unsigned" an unsigned document is not marked.
    config.highlightUnsigned = false;
    TPendingPage& review = window->page(PendingList::Page::Review);
    viewAnd(PendingList::Page::Review, "", [&] {
        EXPECT_EQ(review.cellLook(review.col("SIGNED"), rowOf(review, unsignedDoc), 0).background,
                  white);
    });
}

TEST_P(PendingWindowTest, APrintedListHasItsHeaderAndRows) {
    const std::string anna = docs.person("anna", "Main Street 1");
    const std::string app = docs.appointment(anna, false, "2024-05-20 11:00:00");
    for (int i = 0; i < 3; ++i)
        docs.document(anna, "invoice" + std::to_string(i) + ".odt",
                      i == 1 ? "PENDING_INVOICE=1,INV_HANDLED=1" : "PENDING_INVOICE=1", app);
    makeWindow();
    QTemporaryDir printFolder;
    const QString pdf = printFolder.filePath("pending.pdf");
    // Sends the printout to this file. It is unset again right after the view, because later tests
    // run in the same process and the folder goes at the end of this one.
    qputenv("VELKORA_PRINT_TO", pdf.toLocal8Bit());
    DialogAnswerer user({Button::Ok});
    viewAnd(PendingList::Page::Invoice, "", [&] {
        // Select all does nothing unless the grid has the focus, and then the printout would not
        // hold all three rows.
        window->InvoiceRows->setFocus();
        window->selectAll1Click();
        command(PendingList::Page::Invoice, PendingCommand::Print);
    });
    qunsetenv("VELKORA_PRINT_TO");
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_THAT(user.seen[0].text, HasSubstr(pdf.toStdString()));
    keepPrintout(pdf, QString::fromStdString("pending-invoice-" + dialect().name() + ".pdf"));
    const auto pages = pdfPages(pdf);
    // An ASSERT, because pages[0] below needs a page to be there.
    ASSERT_EQ(pages.size(), 1u);
    const std::string& page = pages[0];
    EXPECT_THAT(page, testing::StartsWith("Pending"));
    EXPECT_THAT(page,
                testing::ContainsRegex(R"([0-9]{4}-[0-9]{2}-[0-9]{2}, [0-9]{2}:[0-9]{2} \(1\))"));
    EXPECT_THAT(page, HasSubstr("Invoice"));
    EXPECT_THAT(page, HasSubstr("CHARGE DATE"));
    EXPECT_EQ(occurrences(page, "anna"), 3);
    EXPECT_EQ(occurrences(page, "2024-05-20 11:00:00"), 3);
    // Only the middle document, invoice1.odt, was written as handled, so it prints Y and the other
    // two account for the two N.
    EXPECT_THAT(page, testing::ContainsRegex("Main Street 1 +invoice1.odt +Y"));
    EXPECT_EQ(occurrences(page, " N "), 2);
}

TEST_P(PendingWindowTest, SelectAllWorksOnlyWhileTheGridHasTheFocus) {
    const std::string anna = docs.person("anna");
    for (int i = 0; i < 3; ++i)
        docs.document(anna, "doc" + std::to_string(i) + ".odt", "PENDING_SCHEDULE=1");
    makeWindow();
    viewAnd(PendingList::Page::Schedule, "", [&] {
        window->OkButton->setFocus();
        window->selectAll1Click();
        // Equal top and bottom mean a single selected row: with the focus on the button the
        // command changed nothing.
        EXPECT_EQ(window->ScheduleRows->Selection().Top, window->ScheduleRows->Selection().Bottom);
        window->ScheduleRows->setFocus();
        QTest::keyClick(window->ScheduleRows, Qt::Key_A, Qt::ControlModifier);
        // Three documents below the label row are rows 1 to 3.
        EXPECT_EQ(window->ScheduleRows->Selection().Top, 1);
        EXPECT_EQ(window->ScheduleRows->Selection().Bottom, 3);
    });
}

TEST_P(PendingWindowTest, OpenDocumentCommitsAfterTheReReadAlsoWhenOpeningFails) {
    const std::string anna = docs.person("anna");
    // No file is placed for it, so opening it fails with a message that names it.
    const std::string doc = docs.document(anna, "gone.odt", "PENDING_SCHEDULE=1");
    makeWindow();
    DialogAnswerer user({Button::Ok});
    viewAnd(PendingList::Page::Schedule, doc, [&] {
        command(PendingList::Page::Schedule, PendingCommand::OpenDocument);
        EXPECT_TRUE(window->isVisible());
    });
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_THAT(user.seen[0].text, HasSubstr("gone.odt"));
    // Committed: the other workstation writes at once.
    const auto started = std::chrono::steady_clock::now();
    // Writes the very row the window has just read again; a transaction left open there could make
    // this update wait beyond the limit.
    otherWorkstation("update docs set COMMENT='next' where DOC_NAME='gone.odt'");
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
    // Refresh reads nothing: the list shows what it showed.
    viewAnd(PendingList::Page::Schedule, doc, [&] {
        window->Refresh();
        EXPECT_EQ(window->Schedule->cell("COMMENT"), "next") << "read when the page showed";
        // Written and committed while the list is open. Refresh must go on showing "next", since
        // only showing the page reads the rows from the database.
        otherWorkstation("update docs set COMMENT='later' where DOC_NAME='gone.odt'");
        window->Refresh();
        EXPECT_EQ(window->Schedule->cell("COMMENT"), "next");
    });
}

TEST_P(PendingWindowTest, AFileIsLookedAtWhenItsRowIsFirstPaintedOncePerRefresh) {
    const std::string anna = docs.person("anna");
    for (int i = 0; i < 120; ++i)
        placeFile(docs.document(anna, "doc" + std::to_string(i) + ".odt", "PENDING_SCHEDULE=1"));
    // Lies outside the documents folder and serves as the target of the link made further down.
    const std::string secret = folder() + "/secret.odt";
    std::ofstream(secret) << "not for the list";
    makeWindow();
    TPendingPage& page = window->page(Page::Schedule);
    const QColor grey = page.Rows->palette().color(QPalette::Disabled, QPalette::Text);
    auto textColour = [&](int row) {
        return page.cellLook(page.col("LASTNAME"), row, 0).textColor;
    };
    // Events still waiting, such as layout and scrolling, are handled first; the grab then draws
    // the window, and drawing a row is what makes the page look at its file.
    auto paint = [&] {
        QApplication::processEvents();
        window->grab();
    };
    DialogAnswerer user({Button::Ok});
    // Declared outside the lambda because the file is put back after the first view has closed.
    std::string firstId;
    viewAnd(Page::Schedule, "", [&] {
        paint();
        const int last = page.Rows->RowCount() - 1;
        ASSERT_EQ(last, 120);
        // Only the rows painted were looked at.
        EXPECT_GT(page.filesChecked(), 0);
        // The bound is loose, as the number of visible rows depends on the window's height: 60
        // rows of 18 pixels would need 1080 pixels.
        EXPECT_LT(page.filesChecked(), 60);
        EXPECT_EQ(page.cell("AVAILABLE", 1), "1");
        // AVAILABLE has three states: "" while nobody has looked, "1" for a file that is there and
        // "0" for one that is not.
        EXPECT_EQ(page.cell("AVAILABLE", last), "") << "not painted, not looked at";
        // Between the opening and the painting the last file becomes a link
        // out of the folder, the one before it goes.
        const std::string lastFile = filePath(page.rowId(last));
        // The file has to go first, since a link cannot be created under a name that exists.
        std::filesystem::remove(lastFile);
        std::filesystem::create_symlink(secret, lastFile);
        std::filesystem::remove(filePath(page.rowId(last - 1)));
        // Scrolled into view, each row shows its file as it is now.
        page.Rows->setFocus();
        // The key goes to the table inside the grid. Jumping to the end scrolls past the middle
        // rows without painting them, so their files stay unchecked and the count stays below 90
        // of 120.
        QTest::keyClick(page.Rows->Table(), Qt::Key_End, Qt::ControlModifier);
        paint();
        ASSERT_EQ(page.currentRow(), last);
        EXPECT_EQ(page.cell("AVAILABLE", last), "0") << "a link is never followed";
        EXPECT_EQ(textColour(last), grey);
        EXPECT_EQ(page.cell("AVAILABLE", last - 1), "0");
        EXPECT_EQ(textColour(last - 1), grey);
        EXPECT_EQ(page.cell("AVAILABLE", last - 2), "1");
        EXPECT_EQ(textColour(last - 2), QColor(Qt::black));
        EXPECT_LT(page.filesChecked(), 90);
        // Acting on the row still meets the file rule's refusal.
        command(Page::Schedule, PendingCommand::OpenDocument);
        // The current row is still the last one, so the refusal is about the link.
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_THAT(user.seen[0].text, HasSubstr("link"));
        // A row painted again keeps what was found for this refresh ...
        firstId = page.rowId(1);
        std::filesystem::remove(filePath(firstId));
        // Counted after the file is removed and before the list scrolls back, so that a second
        // look at any row near the top would show as a higher count.
        const int checked = page.filesChecked();
        QTest::keyClick(page.Rows->Table(), Qt::Key_Home, Qt::ControlModifier);
        paint();
        ASSERT_EQ(page.currentRow(), 1);
        EXPECT_EQ(page.cell("AVAILABLE", 1), "1");
        EXPECT_EQ(page.filesChecked(), checked) << "the rows near the top were looked at before";
        // ... until the row is read anew.
        page.Rows->readRow(false);
        // Asking for the colour is enough to make the page look again: reading the row dropped
        // what was found, and the one new check now finds the file gone.
        EXPECT_EQ(textColour(1), grey);
        EXPECT_EQ(page.filesChecked(), checked + 1);
    });
    // The next opening refreshes the list and looks again.
    placeFile(firstId);
    // The file of row 1 is back, so black text proves that the grey found in the last view was not
    // kept.
    viewAnd(Page::Schedule, "", [&] {
        paint();
        EXPECT_EQ(textColour(1), QColor(Qt::black));
        EXPECT_LT(page.filesChecked(), 60);
    });
}

// Without this the TEST_P bodies above would be compiled but never run. It makes one instance of
// each test per engine, with the engine's name at the end of the test's name.
VELKORA_INSTANTIATE_ENGINES(PendingWindowTest);
