// The recently created items on a real database of each engine, shown
// modally under the offscreen platform: the two pages, the 100 days up to
// the planner's date, unpaid and workflow-free items first, newest first,
// red items of cancelled or vanished appointments, grey documents without
// a file, the archive jumps, printing to PDF, and the two macros in the
// real office, the documents' one skipping cancelled and deleted documents.

#include "worklists/fcreated.h"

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
#include <QTableView>
#include <QTest>

#include <map>

using testing::HasSubstr;
using WorkListData::day;

namespace {

// Seeds appointments and documents whose names tell their role, then checks how one window lists,
// colours, opens, prints and runs macros over them. SetUp writes and commits the rows, sets the
// planner's date and makes the window. The tests act on it inside viewAnd, while it is shown, and
// afterwards read what was collected: planner.openings, the PDF text, the dialogs seen and the
// values the macros recorded. Rows are addressed by number, so the dates and flags in seed decide
// which item a test touches; changing one can shift the rows that several tests rely on.
[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new OfficeHomeEnvironment);

using Names = std::vector<std::string>;

// Holds the seeded ids by name, so that a test can compare a row with the item it expects instead
// of with a number the engine handed out.
class CreatedTest : public ListWindowTest<TFcreated1> {
protected:
    // The base class may skip the test when it sets up. A skip returns from that one function
    // alone, so this override has to ask IsSkipped itself before it touches the database.
    void SetUp() override {
        ListWindowTest::SetUp();
        if (IsSkipped())
            return;
        seed();
        // Committed at once because a test may work through the second connection too, which
        // cannot count on seeing rows of an open transaction.
        db().commit();
        // 15:00 on 2024-05-17. The list still reaches back to midnight of 2024-02-07, so the hour
        // does not cut off the item called first, created at the start of that day.
        planner.date = day(0, 15);
        makeWindow(Fcreated1);
    }

    // Appointments named by their info text, documents by their name; each
    // document of an appointment belongs to its client.
    void seed() {
        // The clients come first: app and document look their ids up in this map with [], which
        // would quietly add an empty id for a name not yet stored.
        clients["ida"] = WorkListData::person(writer, "ida", "main street 2");
        clients["jo"] = WorkListData::person(writer, "jo", "side street 3");
        app("first", "ida", day(-100));
        // One second before midnight, as a TDateTime counts days and a day has 86400 seconds.
        // Together with first it pins the limit from both sides: 2024-02-07 00:00:00 is listed,
        // 2024-02-06 23:59:59 is not.
        app("before", "ida", day(-100) - 1.0 / 86400);
        // The newest appointment of the five and the one paid, so it proves that the paid flag
        // sorts before the date: it must come last.
        app("paid", "jo", day(0, 10), false, true);
        app("recent", "jo", day(-5, 8));
        app("cancelled", "ida", day(-2, 9), true);
        // Kept in a local variable and not in apps, since the appointment is removed again below.
        // It has to exist while orphan.odt is written, which leaves that document with the id of
        // an appointment that is gone.
        const std::string gone = WorkListData::app(writer, clients["jo"], "gone");
        document("plain.odt", "jo", day(-3), apps["recent"]);
        document("cancelled.odt", "ida", day(-6), apps["cancelled"]);
        document("orphan.odt", "jo", day(-7), gone);
        document("loose.odt", "ida", day(-8));
        // The newest document, yet it is pending and must therefore follow the four that are not.
        document("review.odt", "jo", day(-1), {}, "PENDING_REVIEW=1");
        document("missing.odt", "ida", day(-9), {}, "PENDING_SCHEDULE=1", false);
        removeApp(writer, gone);
    }
    // Inserts the appointment, keeps its id under the info text, then sets the creation time by a
    // separate update that finds the row by that id.
    void app(const std::string& info, const std::string& client, TDateTime created,
             bool cancelled = false, bool paid = false) {
        apps[info] = WorkListData::app(writer, clients[client], info, cancelled, paid);
        WorkListData::createdOn(writer, "apps", "APP_ID=" + apps[info], created);
    }
    // The update statements find the row by DOC_NAME alone, so a name may be used once in the
    // seed; a second document of that name, even of another client, would be changed as well. The
    // argument set is raw SQL for further columns and is left out when empty.
    void document(const std::string& name, const std::string& client, TDateTime created,
                  const std::string& appId = {}, const std::string& set = {},
                  bool withFile = true) {
        docIds[name] = WorkListData::document(writer, clients[client], name, appId);
        const std::string where = "DOC_NAME=" + writer.dialect().quote(name);
        WorkListData::createdOn(writer, "docs", where, created);
        if (!set.empty())
            writer.execSQL("update docs set " + set + " where " + where);
        // The path is kept even for a document seeded without a file, so files has an entry for
        // each name.
        files[name] = documentFile(name, withFile);
    }

    // All four are keyed by the names used in seed. The tests read them with at(), which throws on
    // a misspelt name where [] would compare with an empty string.
    std::map<std::string, std::string> clients, apps, docIds, files;
};

const QColor red(240, 61, 61);

} // namespace

// Looks at the window before it is shown: the title is still the bare "Created", without the date
// it carries later.
TEST_P(CreatedTest, TwoPages) {
    EXPECT_EQ(window->windowTitle(), "Created");
    EXPECT_EQ(window->objectName(), "Fcreated1");
    EXPECT_EQ(window->RowControl->widget(0), window->APPS);
    EXPECT_EQ(window->RowControl->widget(1), window->DOCUMENTS);
    EXPECT_EQ(window->APPS->Caption(), "Appointments");
    EXPECT_EQ(window->DOCUMENTS->Caption(), "Documents");
    EXPECT_EQ(window->AppRows->objectName(), "AppRows");
    EXPECT_EQ(window->DocumentRows->objectName(), "DocumentRows");
    EXPECT_EQ(window->Apps->macro, "CreatedAppointment");
    EXPECT_EQ(window->Documents->macro, "CreatedDocument");
    // Eight columns are read but five have labels. The other three carry ids and flags that the
    // window needs for the archive and the colours.
    EXPECT_EQ(window->AppRows->MetaData(),
              "LASTNAME,ADDRESS,INFOTEXT,PAID,CREATED_DATE,APP_ID,CANCELLED,PERSONAL_ID");
    EXPECT_EQ(window->AppRows->MetaLabels(), "NAME,ADDRESS,INFO,PAID,\"CREATED ON\"");
    EXPECT_EQ(window->AppRows->MetaRowId(), "APP_ID");
    EXPECT_EQ(window->DocumentRows->MetaData(),
              "LASTNAME,ADDRESS,COMMENT,schedule,CREATED_DATE,APP_ID,CANCELLED,PERSONAL_ID,"
              "DOC_NAME,LAST_UPDATE,LAST_UPDATE_UTC,AVAILABLE,DOC_DATA");
    EXPECT_EQ(window->DocumentRows->MetaLabels(), "NAME,ADDRESS,COMMENT,SCHEDULE,\"CREATED ON\"");
    // A document is identified by two columns, its client and its name, where an appointment needs
    // its APP_ID alone.
    EXPECT_EQ(window->DocumentRows->MetaRowId(), "PERSONAL_ID,DOC_NAME");
    for (TDataRows* grid : {window->AppRows, window->DocumentRows}) {
        const int widths[] = {100, 202, 208, 90, 171};
        for (int col = 0; col < 5; ++col)
            EXPECT_EQ(grid->ColWidths(col), widths[col]) << col;
        EXPECT_EQ(grid->MetaSelect(), "");
        EXPECT_EQ(grid->PopupMenu, window->PopupMenu1);
    }
    // Both entries are the same menu bar, so switching the page keeps the menu.
    EXPECT_EQ(window->pageMenus,
              (std::vector<QMenuBar*>{window->CreatedMenu, window->CreatedMenu}));
}

// Covers order, limit and display together: of five seeded appointments four are listed.
TEST_P(CreatedTest, TheAppointmentsOfTheLastHundredDays) {
    viewAnd(window->APPS, [&] {
        EXPECT_EQ(window->windowTitle().toStdString(),
                  "Created >= " + ListDates::longDate(day(-100)));
        TDataRows& grid = *window->AppRows;
        // Unpaid before paid, the newest first; 100 days back listed, 101 not.
        EXPECT_EQ(column(grid, 2), (Names{"cancelled", "recent", "first", "paid"}));
        EXPECT_EQ(column(grid, 3), (Names{"N", "N", "N", "Y"}));
        // A time of midnight is shown as the date alone, which is why first reads 2024-02-07 while
        // the others carry their hours.
        EXPECT_EQ(column(grid, 4), (Names{"2024-05-15 09:00:00", "2024-05-12 08:00:00",
                                          "2024-02-07", "2024-05-17 10:00:00"}));
        EXPECT_EQ(column(grid, 0), (Names{"ida", "jo", "ida", "jo"}));
        EXPECT_EQ(grid.Cells(1, 2), "side street 3");
        // Cells gives the text shown and getData the value behind it: row 4 shows Y for a stored
        // 1. Both take the column before the row.
        EXPECT_EQ(grid.getData(3, 4), "1");
        for (int row = 1; row <= 4; ++row) {
            const CellLook look = window->Apps->cellLook(0, row, 0);
            // Row 1 is the cancelled appointment, listed like the others and told apart by its
            // colour.
            EXPECT_EQ(look.textColor, row == 1 ? red : QColor(Qt::black)) << row;
            EXPECT_EQ(window->Apps->cellLook(3, row, 0).align, Align::Center);
            EXPECT_EQ(window->Apps->cellLook(4, row, 0).align, Align::Left);
        }
        keepPicture("created-appointments.png");
    });
}

// Checks the order by workflow and date, the two-part row id, and the colours that follow from the
// appointment and the file.
TEST_P(CreatedTest, TheDocumentsOfTheLastHundredDays) {
    viewAnd(window->DOCUMENTS, [&] {
        TDataRows& grid = *window->DocumentRows;
        TCreatedDocsPage& page = *window->Documents;
        // Outside the workflow first, the newest first.
        EXPECT_EQ(column(grid, 2), (Names{"plain.odt", "cancelled.odt", "orphan.odt", "loose.odt",
                                          "review.odt", "missing.odt"}));
        EXPECT_EQ(column(grid, 3), (Names{"N", "N", "N", "N", "Y", "Y"}));
        EXPECT_EQ(column(grid, page.col("AVAILABLE")), (Names{"1", "1", "1", "1", "1", "0"}));
        // Rows 4 to 6 have no appointment and still hold 1 here, as the cancelled and the vanished
        // one do. The flag alone therefore cannot decide the colour: loose.odt has 1 and must stay
        // black.
        EXPECT_EQ(column(grid, page.col("CANCELLED")), (Names{"0", "1", "1", "1", "1", "1"}));
        EXPECT_EQ(grid.getId(1), docIds.at("plain.odt"));
        EXPECT_EQ(grid.getId(4), docIds.at("loose.odt"));
        // Red: a cancelled or vanished appointment; grey: no file; a document
        // without an appointment is never red.
        const QColor grey = grid.palette().color(QPalette::Disabled, QPalette::Text);
        // In row order: plain, cancelled, orphan, loose, review, missing.
        const QColor colours[] = {Qt::black, red, red, Qt::black, Qt::black, grey};
        for (int row = 1; row <= 6; ++row) {
            EXPECT_EQ(page.cellLook(0, row, 0).textColor, colours[row - 1]) << row;
            EXPECT_EQ(page.cellLook(3, row, 0).align, Align::Center);
        }
        keepPicture("created-documents.png");
    });
}

// Goes through both ways into the archive, the menu item on the first page and a double click on
// the second.
TEST_P(CreatedTest, TheArchiveOpensAtTheAppointmentOrTheDocument) {
    viewAnd(window->APPS, [&] {
        window->AppRows->MoveCurrent(0, 2);
        window->archive1->trigger();
        window->RowControl->setCurrentWidget(window->DOCUMENTS);
        window->DocumentRows->MoveCurrent(0, 5);
        // The click has to go to the viewport, which is the widget that receives the mouse in a
        // table view. CellRect is relative to the grid, so its centre is mapped into the viewport
        // first.
        QWidget* cells = window->DocumentRows->Table()->viewport();
        QTest::mouseDClick(
            cells, Qt::LeftButton, {},
            cells->mapFrom(window->DocumentRows, window->DocumentRows->CellRect(0, 5).center()));
    });
    // Stops here if an opening is lacking, since the lines below index both.
    ASSERT_EQ(planner.openings.size(), 2u);
    EXPECT_EQ(planner.openings[0].page, ArchivePage::Appointments);
    EXPECT_EQ(planner.openings[0].personId, clients.at("jo"));
    EXPECT_EQ(planner.openings[0].appId, apps.at("recent"));
    EXPECT_EQ(planner.openings[0].docId, "");
    EXPECT_EQ(planner.openings[1].page, ArchivePage::Documents);
    EXPECT_EQ(planner.openings[1].personId, clients.at("jo"));
    EXPECT_EQ(planner.openings[1].appId, "");
    EXPECT_EQ(planner.openings[1].docId, docIds.at("review.odt"));
    EXPECT_FALSE(planner.openings[1].scheduleFilter);
    // Both pages reopen at the rows the archive was opened with.
    EXPECT_EQ(window->pageIds,
              (std::vector<std::string>{apps.at("recent"), docIds.at("review.odt")}));
}

// Prints each page in a view of its own, with the target path handed over in the environment. The
// captions name the files, which are read once more after the loop.
TEST_P(CreatedTest, PrintingBothPagesToPdf) {
    for (TTabSheet* sheet : {window->APPS, window->DOCUMENTS}) {
        const QString pdf = documents.path() + "/" + sheet->Caption() + ".pdf";
        qputenv("VELKORA_PRINT_TO", pdf.toLocal8Bit());
        viewAnd(sheet, [&] {
            DialogAnswerer user({QMessageBox::Ok});
            window->selectAll1Click();
            QTest::keyClick(window->currentRows()->Table(), Qt::Key_P, Qt::ControlModifier);
        });
        // The variable belongs to the whole process and would send later printing to this file. It
        // is cleared before the assertions, because a failing ASSERT leaves the test at once.
        qunsetenv("VELKORA_PRINT_TO");
        const std::vector<std::string> pages = pdfPages(pdf);
        ASSERT_EQ(pages.size(), 1u) << sheet->Caption().toStdString();
        keepPrintout(pdf, "created-" + sheet->Caption().toLower() + ".pdf");
        EXPECT_THAT(pages[0], HasSubstr("Created >= " + ListDates::longDate(day(-100))));
        EXPECT_THAT(pages[0], HasSubstr(sheet->Caption().toStdString()));
        EXPECT_THAT(pages[0], HasSubstr("CREATED ON"));
    }
    const std::vector<std::string> apps = pdfPages(documents.path() + "/Appointments.pdf");
    EXPECT_THAT(apps[0], HasSubstr("2024-05-12 08:00:00"));
    // The three unpaid rows, cancelled, recent and first; the row of paid prints Y. The spaces
    // keep an N inside a word from counting.
    EXPECT_EQ(occurrences(apps[0], " N "), 3);
    const std::vector<std::string> docs = pdfPages(documents.path() + "/Documents.pdf");
    EXPECT_THAT(docs[0], HasSubstr("missing.odt"));
}

// ---------------------------------------------------------------- macros in the office

namespace {

// A fixture of its own, so that the tests of CreatedTest still run where there is no office.
class CreatedMacroTest : public CreatedTest {
protected:
    void SetUp() override {
        CreatedTest::SetUp();
        if (IsSkipped())
            return;
        SKIP_WITHOUT_OFFICE();
    }
    // Takes the document's name instead of its path and hides the inherited function, which is why
    // the call inside is qualified.
    std::string recorded(const std::string& name, const std::string& macro) {
        return CreatedTest::recorded(files.at(name), macro);
    }
};

} // namespace

// The value passed on belongs to the appointment, not to the document: cancelled.odt was created
// on 2024-05-11 but records 2024-05-15 09:00:00. A cancelled appointment is processed here, unlike
// on the documents' page.
TEST_P(CreatedMacroTest, TheAppointmentsMacroRunsOnTheirDocumentsWithTheCreationTime) {
    DialogAnswerer user({QMessageBox::Yes, QMessageBox::Ok});
    viewAnd(window->APPS, [&] {
        // cancelled, recent and first (which has no document).
        window->AppRows->MoveCurrent(0, 1);
        window->AppRows->MoveCurrent(0, 3, true);
        window->macro1->trigger();
    });
    // One question for the whole run, then one message, for first. The two other rows pass without
    // a dialog.
    ASSERT_EQ(user.seen.size(), 2u);
    EXPECT_EQ(user.seen[0].text, "CreatedAppointment(\"CREATED ON\") will be executed. Continue?");
    EXPECT_EQ(user.seen[1].text, "Document does not exist (anymore).");
    EXPECT_EQ(recorded("cancelled.odt", "CreatedAppointment"), "2024-05-15 09:00:00");
    EXPECT_EQ(recorded("plain.odt", "CreatedAppointment"), "2024-05-12 08:00:00");
    for (const char* other : {"orphan.odt", "loose.odt", "review.odt"})
        EXPECT_EQ(recorded(other, "CreatedAppointment"), "") << other;
}

// Of the five selected rows two run, plain and review. cancelled.odt and orphan.odt are passed
// over silently, and loose.odt is found to be gone.
TEST_P(CreatedMacroTest, TheDocumentsMacroSkipsCancelledAndDeletedDocuments) {
    DialogAnswerer user({QMessageBox::Yes, QMessageBox::Ok});
    viewAnd(window->DOCUMENTS, [&] {
        // Meanwhile another workstation deletes one document and comments another.
        Query other;
        // The changes are made on the second connection after the list was read, so the grid still
        // shows the old rows. Its commit must come before the macro starts, or the window could
        // not find them.
        QueryLink link(second(), other);
        removeDoc(other, docIds.at("loose.odt"));
        other.execSQL("update docs set COMMENT='seen' where DOC_NAME='review.odt'");
        second().commit();
        // Every document but the one without a file.
        window->DocumentRows->MoveCurrent(0, 1);
        window->DocumentRows->MoveCurrent(0, 5, true);
        window->macro1->trigger();
        // The last row processed shows what changed meanwhile.
        EXPECT_EQ(window->DocumentRows->Row(), 5);
        EXPECT_EQ(window->DocumentRows->Cells(2, 5), "seen");
        // Column 2 is the comment, which was review.odt when the list was read. The grid marks the
        // column as changed besides showing the new text.
        EXPECT_TRUE(window->DocumentRows->changedColumn(2));
    });
    ASSERT_EQ(user.seen.size(), 2u);
    EXPECT_EQ(user.seen[0].text, "CreatedDocument(\"CREATED ON\") will be executed. Continue?");
    // The deleted document is told of, the run goes on.
    EXPECT_EQ(user.seen[1].text, "Document does not exist (anymore).");
    // The creation time as listed; at midnight the list shows the date alone.
    EXPECT_EQ(recorded("plain.odt", "CreatedDocument"), "2024-05-14");
    EXPECT_EQ(recorded("review.odt", "CreatedDocument"), "2024-05-16");
    // Nothing may be recorded for these, though all three lay within the selection.
    for (const char* skipped : {"cancelled.odt", "orphan.odt", "loose.odt"})
        EXPECT_EQ(recorded(skipped, "CreatedDocument"), "") << skipped;
}

// A TEST_P suite runs once for each engine named here. The derived suite does not inherit this and
// needs its own line.
VELKORA_INSTANTIATE_ENGINES(CreatedTest);
VELKORA_INSTANTIATE_ENGINES(CreatedMacroTest);
