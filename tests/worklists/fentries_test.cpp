// The appointment lists of the day on a real database of each engine, shown
// modally under the offscreen platform: the three pages from one table, the
// lists of the planner's day on its schedule, cancelled appointments in red,
// the jump into the archive, printing to PDF, and the page's macro run in
// the real office on the documents of the selected appointments.

#include "worklists/fentries.h"

#include "controls/rowcontrol.h"
#include "support/dialoganswerer.h"
#include "support/listwindowtest.h"
#include "support/officehome.h"
#include "support/pdftext.h"
#include "support/worklistdata.h"
#include "worklists/listdates.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QTableView>
#include <QTest>

using testing::HasSubstr;
using WorkListData::day;

namespace {

// Checks the window that splits one day's appointments into active, starting and ending ones.
// SetUp seeds the data, commits it and gives the planner a date and a schedule; both are read
// again when the window is shown, so a test may change them between two viewAnd calls. Inside
// viewAnd the tests switch pages, select rows and trigger actions. What leaves the window is
// checked through planner.openings, the PDF text, the dialogs seen and the values recorded by the
// macros. The expected lists follow from the seeded day, whose ids are kept in data under the
// client's name.
[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new OfficeHomeEnvironment);

using Names = std::vector<std::string>;

// Adds to the common window test the seeded day and helpers that find rows by the client's name in
// column 0.
class EntriesTest : public ListWindowTest<TFentries1> {
protected:
    // A skip in the base class ends just that function, so it is asked for here before anything is
    // seeded.
    void SetUp() override {
        ListWindowTest::SetUp();
        if (IsSkipped())
            return;
        data = WorkListData::seedDay(writer);
        db().commit();
        // 10.5 hours is 10:30, the time that the macro's question quotes later as 2024-05-17
        // 10:30:00.
        planner.date = day(0, 10.5);
        planner.schedule = data.week;
        makeWindow(Fentries1);
    }

    static Names names(const TDataRows& grid) { return column(grid, 0); }
    // Hides the inherited function with one fixed to the name column, and calls it by its
    // qualified name to avoid calling itself.
    static int rowOf(const TDataRows& grid, const std::string& name) {
        return ListWindowTest::rowOf(grid, 0, name);
    }
    // Used while the window is shown, where changing the page also fills the list of the new page.
    void showPage(TTabSheet* page) { window->RowControl->setCurrentWidget(page); }

    WorkListData::Day data;
};

} // namespace

// The arrays run in parallel: index i means the same page in each of them and in the window's row
// control and pageMenus.
TEST_P(EntriesTest, ThreePagesFromOneTable) {
    const TTabSheet* sheets[] = {window->ACTIVE, window->STARTING, window->ENDING};
    const TDataRows* grids[] = {window->CurrentRows, window->StartingRows, window->EndingRows};
    const TEntriesPage* pages[] = {window->Active, window->Starting, window->Ending};
    const char* captions[] = {"Active", "Starting", "Ending"};
    const char* gridNames[] = {"CurrentRows", "StartingRows", "EndingRows"};
    const char* macros[] = {"HandleActive", "HandleStarting", "HandleEnding"};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(captions[i]);
        EXPECT_EQ(window->RowControl->widget(i), sheets[i]);
        EXPECT_EQ(sheets[i]->Caption(), captions[i]);
        EXPECT_EQ(grids[i]->objectName(), gridNames[i]);
        EXPECT_EQ(pages[i]->macro, macros[i]);
        // The three pages read the same columns. Counted from 0, APP_ID, CANCELLED and PERSONAL_ID
        // are 3, 4 and 5, which the column numbers checked below have to match; a column put
        // before them would shift all three.
        EXPECT_EQ(grids[i]->MetaData(), "LASTNAME,ADDRESS,INFOTEXT,APP_ID,CANCELLED,PERSONAL_ID");
        EXPECT_EQ(grids[i]->MetaLabels(), "NAME,ADDRESS,INFO");
        EXPECT_EQ(grids[i]->MetaRowId(), "APP_ID");
        EXPECT_EQ(grids[i]->MetaSelect(), "");
        EXPECT_EQ(grids[i]->ColWidths(0), 100);
        EXPECT_EQ(grids[i]->ColWidths(1), 202);
        EXPECT_EQ(grids[i]->ColWidths(2), 471);
        EXPECT_EQ(grids[i]->DefaultRowHeight(), 18);
        EXPECT_EQ(grids[i]->PopupMenu, window->PopupMenu1);
        EXPECT_EQ(window->pageMenus[static_cast<std::size_t>(i)], window->WorkMenu);
    }
    EXPECT_EQ(window->windowTitle(), "Entries");
    EXPECT_EQ(window->objectName(), "Fentries1");
    EXPECT_EQ(window->appIdCol, 3);
    EXPECT_EQ(window->cancelledCol, 4);
    EXPECT_EQ(window->personalIdCol, 5);
    EXPECT_EQ(window->archive1->text(), "&Archive");
    EXPECT_EQ(window->selectAll1->shortcut(), QKeySequence("Ctrl+A"));
    EXPECT_EQ(window->macro1->shortcut(), QKeySequence("Ctrl+M"));
    EXPECT_EQ(window->print1->shortcut(), QKeySequence("Ctrl+P"));
    QStringList popup;
    for (const QAction* action : window->PopupMenu1->actions())
        popup << action->text();
    EXPECT_EQ(popup, QStringList({"Select &All", "Run &Macro", "&Print Items"}));
    // Refresh leaves the lists alone: they are read when a page shows.
    window->Refresh();
    // A count of 1 is an empty list, since the label row counts as row 0.
    EXPECT_EQ(window->CurrentRows->RowCount(), 1);
}

// Follows the same appointments over two dates. Baker starts on the first day and ends two days
// later; hill is active on the first day without starting or ending, and also ends two days later.
TEST_P(EntriesTest, EachPageListsTheAppointmentsOfThePlannersDay) {
    viewAnd(window->ACTIVE, [&] {
        EXPECT_EQ(window->windowTitle().toStdString(), "Entries: " + ListDates::longDate(day(0)));
        // The order ignores case: in a plain comparison of bytes Baker would come before adams.
        EXPECT_EQ(names(*window->CurrentRows),
                  (Names{"adams", "Baker", "evans", "frank", "green", "hill"}));
        EXPECT_EQ(window->CurrentRows->Cells(1, 1), "adams street 1");
        EXPECT_EQ(window->CurrentRows->Cells(2, 1), "info adams");
        EXPECT_EQ(window->getRowData(window->personalIdCol, 1), data.clients.at("adams"));
        EXPECT_EQ(window->getRowId(1), data.apps.at("adams"));
        keepPicture("entries-active.png");
        showPage(window->STARTING);
        EXPECT_TRUE(window->WorkMenu->isVisible());
        // evans, frank and green are in this list and in the ending one, as they start and end on
        // the same day. adams ends but does not start, so it is missing here.
        EXPECT_EQ(names(*window->StartingRows), (Names{"Baker", "evans", "frank", "green"}));
        keepPicture("entries-starting.png");
        showPage(window->ENDING);
        EXPECT_EQ(names(*window->EndingRows), (Names{"adams", "evans", "frank", "green"}));
        keepPicture("entries-ending.png");
    });
    // Two days later on the same schedule.
    planner.date = day(2);
    // The same window is shown again and takes over the new date, in its title as well as in its
    // lists.
    viewAnd(window->ENDING, [&] {
        EXPECT_EQ(window->windowTitle().toStdString(), "Entries: " + ListDates::longDate(day(2)));
        EXPECT_EQ(names(*window->EndingRows), (Names{"Baker", "hill"}));
        showPage(window->STARTING);
        EXPECT_EQ(window->StartingRows->RowCount(), 1) << "no appointment starts";
    });
    // Without a schedule every list is empty.
    planner.date = day(0);
    // An empty schedule is no error: the pages show nothing but their labels.
    planner.schedule = Schedule{};
    viewAnd(window->ACTIVE, [&] {
        for (TTabSheet* page : {window->ACTIVE, window->STARTING, window->ENDING}) {
            showPage(page);
            EXPECT_EQ(window->currentRows()->RowCount(), 1);
        }
    });
}

// frank is cancelled and listed all the same, so the colour is what tells it apart. The row is
// looked up by name because its number depends on the order.
TEST_P(EntriesTest, CancelledAppointmentsAreRed) {
    viewAnd(window->STARTING, [&] {
        TEntriesPage& page = *window->Starting;
        const int frank = rowOf(*page.Rows, "frank");
        ASSERT_GT(frank, 0);
        EXPECT_EQ(page.Rows->getData(window->cancelledCol, frank), "1");
        for (int row = 1; row < page.Rows->RowCount(); ++row) {
            SCOPED_TRACE(page.Rows->Cells(0, row));
            // The three labelled columns; the whole row takes the colour, not just the name.
            for (int col = 0; col < 3; ++col) {
                const CellLook look = page.cellLook(col, row, 0);
                EXPECT_EQ(look.textColor, row == frank ? QColor(240, 61, 61) : QColor(Qt::black));
                EXPECT_EQ(look.align, Align::Left);
            }
            // In a selected row the text normally turns white, but a cancelled appointment keeps
            // its red there.
            EXPECT_EQ(page.cellLook(0, row, gdSelected).textColor,
                      row == frank ? QColor(240, 61, 61) : QColor(Qt::white));
        }
        // The label row keeps black on the button face.
        EXPECT_EQ(page.cellLook(0, 0, gdFixed).textColor, QColor(Qt::black));
    });
}

// Checks the ids handed to the archive, where its window is placed, and that pending changes are
// committed before it opens.
TEST_P(EntriesTest, TheArchiveOpensAtTheAppointmentAfterACommit) {
    // The archive window, placed 40 pixels down and right while it is open.
    PlannerStandIn archive;
    archive.setObjectName("Farchive1");
    archive.setFixedSize(200, 100);
    archive.move(5, 5);
    // A change of this workstation that the jump commits.
    writer.execSQL("update apps set INFOTEXT='changed' where APP_ID=" + data.apps.at("clark"));
    viewAnd(window->STARTING, [&] {
        window->move(100, 120);
        const int evans = rowOf(*window->StartingRows, "evans");
        window->StartingRows->MoveCurrent(0, evans);
        window->archive1->trigger();
        ASSERT_EQ(planner.openings.size(), 1u);
        const PlannerLinkStandIn::Opening& opened = planner.openings[0];
        EXPECT_EQ(opened.page, ArchivePage::Appointments);
        EXPECT_EQ(opened.personId, data.clients.at("evans"));
        EXPECT_EQ(opened.appId, data.apps.at("evans"));
        EXPECT_EQ(opened.docId, "");
        EXPECT_FALSE(opened.scheduleFilter);
        // With the window at 100, 120 this is 140, 160. The place is noted at the moment of
        // opening, since the archive is moved back afterwards.
        EXPECT_EQ(opened.archiveAt, window->pos() + QPoint(40, 40));
        EXPECT_EQ(archive.pos(), QPoint(5, 5)) << "back where it was";
        // Index 1 is the starting page. The id kept there lets the page come back to this row.
        EXPECT_EQ(window->pageIds[1], data.apps.at("evans"));
        // Where the archive would leave the screen, it stays put.
        const QRect screen = window->screen()->availableGeometry();
        // From here the archive would begin 60 pixels from the right edge and 20 from the bottom.
        // At 200 by 100 pixels it does not fit, so it has to keep its place at 5, 5.
        window->move(screen.right() - 100, screen.bottom() - 60);
        // A double click: the first press makes the row current.
        QWidget* cells = window->StartingRows->Table()->viewport();
        const QPoint baker =
            cells->mapFrom(window->StartingRows, window->StartingRows->CellRect(0, 1).center());
        QTest::mouseClick(cells, Qt::LeftButton, {}, baker);
        QTest::mouseDClick(cells, Qt::LeftButton, {}, baker);
        // Still two openings after a click and a double click, so the single click opened nothing.
        ASSERT_EQ(planner.openings.size(), 2u);
        EXPECT_EQ(planner.openings[1].archiveAt, QPoint(5, 5));
        // evans was the current row before; getting Baker proves that the row under the mouse
        // counts.
        EXPECT_EQ(planner.openings[1].appId, data.apps.at("Baker"));
    });
    // Reads through the second connection, which sees the new text only if the first one has
    // committed it.
    Query other;
    QueryLink link(second(), other);
    other.execSQL("select INFOTEXT from apps where APP_ID=" + data.apps.at("clark"));
    ASSERT_TRUE(other.next());
    EXPECT_EQ(other.text("INFOTEXT"), "changed");
    other.closeSQL();
    // Ends the transaction in which the second connection read.
    second().commit();
}

// With no row there is no id to pass on. Both the double click and the menu item then fall back to
// the planner's plain archive command, hence 2 commands and no opening.
TEST_P(EntriesTest, AnEmptyListOpensThePlannersOwnArchive) {
    planner.schedule = Schedule{};
    viewAnd(window->ACTIVE, [&] {
        ASSERT_EQ(window->CurrentRows->RowCount(), 1);
        QTest::mouseDClick(window->CurrentRows->Table()->viewport(), Qt::LeftButton, {},
                           QPoint(50, 50));
        window->archive1->trigger();
    });
    EXPECT_EQ(planner.archiveCommands, 2);
    EXPECT_TRUE(planner.openings.empty());
}

// Prints a part of the list: rows 2 to 4 are selected, from Baker to frank.
TEST_P(EntriesTest, PrintingTheSelectedRowsToPdf) {
    const QString pdf = documents.path() + "/entries.pdf";
    qputenv("VELKORA_PRINT_TO", pdf.toLocal8Bit());
    viewAnd(window->ACTIVE, [&] {
        TDataRows& grid = *window->CurrentRows;
        grid.MoveCurrent(0, rowOf(grid, "Baker"));
        // The third argument extends the selection from the current row instead of moving it.
        grid.MoveCurrent(0, rowOf(grid, "frank"), true);
        DialogAnswerer user({QMessageBox::Ok});
        QTest::keyClick(grid.Table(), Qt::Key_P, Qt::ControlModifier);
    });
    // Cleared before the assertions, so that a failing one does not leave later tests printing
    // into this file.
    qunsetenv("VELKORA_PRINT_TO");
    const std::vector<std::string> pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    keepPrintout(pdf, "entries-active.pdf");
    const std::string& text = pages[0];
    EXPECT_THAT(text, HasSubstr("Entries: " + ListDates::longDate(day(0))));
    EXPECT_THAT(text, HasSubstr(" (1)"));
    EXPECT_THAT(text, HasSubstr("Active"));
    EXPECT_THAT(text, HasSubstr("NAME"));
    for (const char* name : {"Baker", "evans", "frank"})
        EXPECT_THAT(text, HasSubstr(name));
    // One name above the selection and two below it, so a selection too long at either end is
    // noticed.
    for (const char* name : {"adams", "green", "hill"})
        EXPECT_THAT(text, testing::Not(HasSubstr(name)));
}

// The selection begins at 1, leaving out the label row, and ends at 4, the last of the four
// appointments that end on this day.
TEST_P(EntriesTest, SelectAllFromTheMenu) {
    viewAnd(window->ENDING, [&] {
        window->popupSelectAll1->trigger();
        const DataRowsCore::GridRect selection = window->EndingRows->Selection();
        EXPECT_EQ(selection.Top, 1);
        EXPECT_EQ(selection.Bottom, 4);
    });
}

// ---------------------------------------------------------------- macros in the office

namespace {

// Kept apart from EntriesTest so that a missing office skips these tests and no others.
class EntriesMacroTest : public EntriesTest {
protected:
    void SetUp() override {
        EntriesTest::SetUp();
        if (IsSkipped())
            return;
        SKIP_WITHOUT_OFFICE();
    }
    // A document of the appointment of client, with its file.
    std::string documentOf(const std::string& client, const std::string& name) {
        // Writes the row without committing; the test does that once, after its last document.
        WorkListData::document(writer, data.clients.at(client), name, data.apps.at(client));
        return documentFile(name);
    }
};

} // namespace

// Three selected appointments cover the cases of one document, two documents and none. Both of
// evans's documents must be processed, while frank leads to a message and does not stop the run.
TEST_P(EntriesMacroTest, TheMacroRunsOnTheDocumentsOfTheSelectedAppointments) {
    const std::string baker = documentOf("Baker", "baker.odt");
    const std::string evans1 = documentOf("evans", "evans1.odt");
    const std::string evans2 = documentOf("evans", "evans2.odt");
    const std::string green = documentOf("green", "green.odt");
    db().commit();
    DialogAnswerer user({QMessageBox::Yes, QMessageBox::Ok});
    viewAnd(window->STARTING, [&] {
        TDataRows& grid = *window->StartingRows;
        ASSERT_EQ(names(grid), (Names{"Baker", "evans", "frank", "green"}));
        // Baker, evans and frank (who has no document), chosen from the bottom.
        grid.MoveCurrent(0, 3);
        // Extends upwards from row 3, which leaves row 1 current. That the current row is 3
        // afterwards shows that the run goes from top to bottom whatever the direction of
        // selecting.
        grid.MoveCurrent(0, 1, true);
        QTest::keyClick(grid.Table(), Qt::Key_M, Qt::ControlModifier);
        EXPECT_EQ(grid.Row(), 3) << "the last row processed is the current one";
        // The selection of three rows has shrunk to the one processed last.
        EXPECT_EQ(grid.Selection().Top, grid.Selection().Bottom);
    });
    ASSERT_EQ(user.seen.size(), 2u);
    EXPECT_EQ(user.seen[0].text,
              "HandleStarting(\"2024-05-17 10:30:00\") will be executed. Continue?");
    EXPECT_EQ(user.seen[0].icon, QMessageBox::Question);
    EXPECT_EQ(user.seen[0].caption, "Confirm...");
    EXPECT_EQ(user.seen[1].text, "Document does not exist (anymore).");
    EXPECT_EQ(user.seen[1].icon, QMessageBox::Information);
    // The two answers given in advance were enough; no further dialog came up.
    EXPECT_EQ(user.unexpected, 0);
    for (const std::string& file : {baker, evans1, evans2}) {
        SCOPED_TRACE(file);
        // The question quotes the planner's date with its time, but the value recorded is the day
        // alone.
        EXPECT_EQ(recorded(file, "HandleStarting"), "2024-05-17");
    }
    EXPECT_TRUE(probe->closed(green).empty()) << "green was not selected";
    EXPECT_FALSE(window->isChanged());
}

// adams is row 1 of the ending list and has a document, so nothing but the answer No keeps the
// macro from running.
TEST_P(EntriesMacroTest, NoToTheQuestionRunsNothing) {
    const std::string adams = documentOf("adams", "adams.odt");
    db().commit();
    DialogAnswerer user({QMessageBox::No});
    viewAnd(window->ENDING, [&] {
        window->EndingRows->MoveCurrent(0, 1);
        window->macro1->trigger();
    });
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].text,
              "HandleEnding(\"2024-05-17 10:30:00\") will be executed. Continue?");
    EXPECT_TRUE(probe->closed(adams).empty());
}

// The answerer has no answers ready: a question for an empty list would show up in seen. The popup
// menu's item is used here, where the other tests take the main menu or the shortcut.
TEST_P(EntriesMacroTest, WithoutARowThereIsNoQuestion) {
    planner.schedule = Schedule{};
    DialogAnswerer user({});
    viewAnd(window->ACTIVE, [&] { window->popupMacro1->trigger(); });
    EXPECT_TRUE(user.seen.empty());
}

// The tests of a TEST_P suite run for the engines given by this line, so the derived suite needs
// one too.
VELKORA_INSTANTIATE_ENGINES(EntriesTest);
VELKORA_INSTANTIATE_ENGINES(EntriesMacroTest);
