// The master-detail frame with a window of two list pages over a real
// database of each engine, shown modally under the offscreen platform: the
// pages' remembered rows, the OK / Cancel cycle, keys, mouse wheel, right
// click and context menu, and the printed page headers.

#include "lists/fmdetail.h"

#include "controls/rowcontrol.h"
#include "data/query.h"
#include "platform/messages.h"
#include "support/dialoganswerer.h"
#include "support/itemstable.h"
#include "support/pdftext.h"
#include "support/plannerstandin.h"
#include "support/testdatabase.h"
#include "support/widgetsenvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRegularExpression>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <memory>
#include <string>

using testing::HasSubstr;

namespace {

// Drives a master-detail window through real modal loops and checks what it shows, remembers and
// prints. SetUp fills a table with six items and builds a ListWindow whose two grids read through
// one shared Query; viewAnd queues a test's actions and then blocks in view until the window
// closes. The window object lives for the whole test, so row ids remembered by one viewAnd call
// are there for the next. The environment is registered during static initialisation, before any
// test runs, and googletest takes ownership of the pointer.
[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

// A list window as the archive and the work lists are built: two pages, a
// search field above the first grid.
class ListWindow : public TFmdetail1 {
public:
    // The handlers below keep a reference to q, so the query must outlive the window. A page's
    // grid is built before addPage sees the page, because addPage throws for a sheet without one.
    explicit ListWindow(Query& q) {
        setWindowTitle("Lists");
        ItemsPage = new TTabSheet("&Items");
        auto* column = new QVBoxLayout(ItemsPage);
        Search = new QLineEdit(ItemsPage);
        column->addWidget(Search);
        ItemRows = new TDataRows(ItemsPage);
        column->addWidget(ItemRows);
        // ITEM_ID is read but gets no label: it is there to serve as the row id, while NAME and
        // CITY are the labelled columns.
        ItemRows->SetMetaData("NAME,CITY,ITEM_ID");
        ItemRows->SetMetaLabels("NAME,CITY");
        ItemRows->SetMetaRowId("ITEM_ID");
        ItemRows->SetMetaSelect("NAME");
        ItemRows->SetColWidths(0, 300);
        ItemRows->SetColWidths(1, 300);
        // Sorting by ITEM_ID makes the row number equal the id for the items 1 to 6, as row 0
        // holds the labels. The tests rely on this when MoveCurrent(0, 4) is expected to land on
        // id 4.
        ItemRows->OnBeforeRefresh = [&q](TDataRows&, Query*& rs, std::string&) {
            q.execSQL("select * from items order by ITEM_ID");
            rs = &q;
        };
        ItemRows->OnBeforeReadRow = [&q](TDataRows&, Query*& rs, std::string id, bool&) {
            q.execSQL("select * from items where ITEM_ID=" + id);
            rs = &q;
        };
        // Nothing is written to the database here; a stored row only marks the window as changed,
        // which is what the Cancel question depends on.
        ItemRows->OnStoreRow = [this](TDataRows&, std::string) { setChanged(true); };
        ItemRows->PopupMenu = new QMenu(this);
        ItemRows->PopupMenu->addAction("&Modify");

        CitiesPage = new TTabSheet("&Cities");
        auto* cities = new QVBoxLayout(CitiesPage);
        CityRows = new TDataRows(CitiesPage);
        cities->addWidget(CityRows);
        CityRows->SetMetaData("CITY,ITEM_ID");
        CityRows->SetMetaLabels("CITY");
        CityRows->SetMetaRowId("ITEM_ID");
        // The descending order puts city6 in row 1, so a test can tell that this grid was filled
        // by its own statement and not by that of the items page.
        CityRows->OnBeforeRefresh = [&q](TDataRows&, Query*& rs, std::string&) {
            q.execSQL("select * from items order by CITY desc");
            rs = &q;
        };

        ItemsMenu = new QMenuBar(this);
        ItemsMenu->addAction("&New");
        CitiesMenu = new QMenuBar(this);
        CitiesMenu->addAction("&Find");
        addPage(ItemsPage, ItemsMenu);
        addPage(CitiesPage, CitiesMenu);
        // Must come after the addPage calls, since setupPages throws when the window has no page.
        setupPages();
    }

    using TFmdetail1::FormShow;

    TTabSheet* ItemsPage;
    TTabSheet* CitiesPage;
    QLineEdit* Search;
    TDataRows* ItemRows;
    TDataRows* CityRows;
    QMenuBar* ItemsMenu;
    QMenuBar* CitiesMenu;
};

class FmdetailTest : public DatabaseTest {
protected:
    // A skip in the base SetUp returns only from the base, so it has to be asked for again here
    // before the database is touched. The link must exist before createItems, which already runs
    // statements through q.
    void SetUp() override {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        link = std::make_unique<QueryLink>(db(), q);
        createItems(q);
        addItems(1, 6);
        window = std::make_unique<ListWindow>(q);
        schedulingMode = false;
    }
    // The window goes first because its handlers use q, then the link, and the database last.
    // After a skipped SetUp both pointers are null and the resets do nothing.
    void TearDown() override {
        window.reset();
        link.reset();
        DatabaseTest::TearDown();
    }
    // The leading :: selects the support function of the same name; without it the name would
    // resolve to this two-argument member and the call would not compile.
    void addItems(int from, int to) {
        ::addItems(q, from, to);
        db().commit();
    }
    // Opens the window on page, runs whileShown inside its modal loop and
    // returns the modal result; whileShown must close the window.
    int viewAnd(TTabSheet* page, const std::function<void()>& whileShown) {
        // The timer fires once the modal loop inside view is running. The lambda refers to this
        // call's locals, which is sound only while view blocks; a page that view refuses to open
        // is therefore tested by calling view directly.
        QTimer::singleShot(0, [&] {
            window->activateWindow();
            QApplication::setActiveWindow(window.get());
            whileShown();
            // Ends the modal loop when whileShown left the window open; otherwise view would not
            // return and the test would hang.
            if (window->isVisible())
                window->setModalResult(mrIgnore);
        });
        return window->view(page);
    }
    // Needs a current data row: std::stoi throws on the empty id of a list without rows.
    int currentId() { return std::stoi(window->getRowId()); }

    PlannerStandIn planner;
    Query q;
    std::unique_ptr<QueryLink> link;
    std::unique_ptr<ListWindow> window;
};

// Passes only if the statement throws a ProgException whose message names fmdetail and ends with
// the text. Reaching ADD_FAILURE means that nothing was thrown, and an exception of another type
// passes through to googletest, which reports it as a failure.
#define EXPECT_PROG_TEXT(statement, text)                                                          \
    try {                                                                                          \
        statement;                                                                                 \
        ADD_FAILURE() << "no ProgException from " #statement;                                      \
    } catch (const ProgException& e) {                                                             \
        EXPECT_THAT(e.message(), testing::HasSubstr("fmdetail"));                                  \
        EXPECT_THAT(e.message(), testing::EndsWith(text));                                         \
    }

} // namespace

TEST_P(FmdetailTest, PagesNeedAGridAndThereMustBeAPage) {
    TFmdetail1 empty;
    EXPECT_PROG_TEXT(empty.setupPages(), "TFmdetail1: RowControl needs at least one page");
    TFmdetail1 gridless;
    TTabSheet sheet("&Empty");
    EXPECT_PROG_TEXT(gridless.addPage(&sheet), "TFmdetail1: Encounted TabSheet without DataRows");
    // The start page's show handler cannot be missing.
    window->ItemsPage->OnShow = nullptr;
    // FormShow is called directly, without a modal loop, so its exception arrives here and not
    // inside an event handler.
    window->startPage = window->ItemsPage;
    EXPECT_PROG_TEXT(window->FormShow(), "TFmdetail1: OnShow cannot be NULL");
}

// ListWindow assigns none of the three handlers checked here, so finding them filled shows that
// the frame supplied them while the pages were added and set up.
TEST_P(FmdetailTest, SetupGivesTheDefaultsToGridsWithoutHandlers) {
    EXPECT_EQ(window->pageRows, (std::vector<TDataRows*>{window->ItemRows, window->CityRows}));
    EXPECT_EQ(window->pageIds.size(), 2u);
    EXPECT_TRUE(window->ItemRows->OnMouseDown);
    EXPECT_TRUE(window->ItemRows->OnContextPopup);
    EXPECT_TRUE(window->ItemRows->OnNewPage);
    EXPECT_EQ(window->ItemRows->font(), window->font());
    EXPECT_EQ(window->OkButton->text(), "OK");
    EXPECT_EQ(window->CancelButton->text(), "Cancel");
    EXPECT_EQ(window->OkButton->size(), QSize(75, 22));
}

// Both a hidden page and a null page make view return 0 without entering the modal loop.
TEST_P(FmdetailTest, OpeningOnAHiddenPageShowsNothing) {
    window->CitiesPage->SetTabVisible(false);
    EXPECT_EQ(window->view(window->CitiesPage), 0);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(window->view(nullptr), 0);
}

// The items page is already current, so opening on it changes no page. The row count of 7, the
// label row plus six items, shows that the grid was filled all the same.
TEST_P(FmdetailTest, OpeningOnTheActivePageStillRunsItsShowHandler) {
    ASSERT_EQ(window->RowControl->currentWidget(), window->ItemsPage);
    const int result = viewAnd(window->ItemsPage, [&] {
        EXPECT_EQ(window->ItemRows->RowCount(), 7);
        EXPECT_TRUE(window->ItemsMenu->isVisible());
        EXPECT_FALSE(window->CitiesMenu->isVisible());
        EXPECT_EQ(window->currentPage, 0);
        // The picture is written only when the variable names a folder, and only for SQLite, so
        // the engines do not overwrite each other's file.
        const QString out = qEnvironmentVariable("VELKORA_TEST_OUTPUT");
        if (!out.isEmpty() && GetParam() == Engine::SQLite)
            window->grab().save(out + "/fmdetail-window.png");
        // Another page: its own menu and grid.
        window->RowControl->setCurrentWidget(window->CitiesPage);
        // The page change takes effect within setCurrentWidget, so index, menus and rows can be
        // checked without running the event loop.
        EXPECT_EQ(window->currentPage, 1);
        EXPECT_TRUE(window->CitiesMenu->isVisible());
        EXPECT_FALSE(window->ItemsMenu->isVisible());
        EXPECT_EQ(window->CityRows->Cells(0, 1), "city6");
        window->OkButton->click();
    });
    EXPECT_EQ(result, mrOk);
}

// Walks through three ways of closing. OK on row 4 stores "4" and Escape on row 2 stores "2", each
// being the row of the next opening; a confirmed discard empties the ids of both pages.
TEST_P(FmdetailTest, RowsAreRememberedAfterOkAndEscapeButNotAfterADiscard) {
    viewAnd(window->ItemsPage, [&] {
        window->ItemRows->MoveCurrent(0, 4);
        window->OkButton->click();
    });
    EXPECT_EQ(window->pageIds[0], "4");
    viewAnd(window->ItemsPage, [&] {
        EXPECT_EQ(currentId(), 4);
        window->ItemRows->MoveCurrent(0, 2);
        QTest::keyClick(window->ItemRows->Table(), Qt::Key_Escape);
    });
    EXPECT_EQ(window->modalResult(), mrIgnore);
    EXPECT_EQ(window->pageIds[0], "2");

    // Changes, then Cancel: message 86; No keeps the window and the changes.
    DialogAnswerer answerer({QMessageBox::No, QMessageBox::Yes});
    // The answers are used up in order: the first Cancel gets No and leaves the window open and
    // changed, the second gets Yes and closes it with mrAbort.
    const int result = viewAnd(window->ItemsPage, [&] {
        EXPECT_EQ(currentId(), 2);
        window->setChanged(true);
        window->CancelButton->click();
        EXPECT_TRUE(window->isVisible());
        EXPECT_TRUE(window->isChanged());
        window->CancelButton->click();
    });
    EXPECT_EQ(result, mrAbort);
    ASSERT_EQ(answerer.seen.size(), 2u);
    EXPECT_EQ(answerer.seen[0].text, loadStr(86));
    EXPECT_EQ(answerer.seen[0].caption, loadStr(82));
    EXPECT_EQ(answerer.seen[0].icon, QMessageBox::Warning);
    EXPECT_EQ(window->pageIds, (std::vector<std::string>{"", ""}));
    // With no id remembered, the window opens on the first row, whose id is 1.
    viewAnd(window->ItemsPage, [&] { EXPECT_EQ(currentId(), 1); });
}

// No answers are supplied because no question may come up; an unchanged window closes with
// mrIgnore.
TEST_P(FmdetailTest, CancelWithoutChangesClosesAtOnce) {
    DialogAnswerer answerer({});
    const int result = viewAnd(window->ItemsPage, [&] { window->CancelButton->click(); });
    EXPECT_EQ(result, mrIgnore);
    EXPECT_TRUE(answerer.seen.empty());
}

// Enter in the search field goes forward a page and Shift+Enter in the other grid goes back. The
// id 5 is stored on leaving and finds the row again on return.
TEST_P(FmdetailTest, LeavingAPageRemembersItsRow) {
    viewAnd(window->ItemsPage, [&] {
        window->ItemRows->MoveCurrent(0, 5);
        window->Search->setFocus();
        // Enter goes to the next page through the page control's question.
        QTest::keyClick(window->Search, Qt::Key_Return);
        EXPECT_EQ(window->RowControl->currentWidget(), window->CitiesPage);
        EXPECT_EQ(window->pageIds[0], "5");
        QTest::keyClick(window->CityRows->Table(), Qt::Key_Return, Qt::ShiftModifier);
        EXPECT_EQ(window->RowControl->currentWidget(), window->ItemsPage);
        EXPECT_EQ(currentId(), 5);
    });
}

// In this mode Enter in the grid ends the window with mrOk, where it would otherwise go to the
// next page. The flag lives outside the window, so it is put back afterwards.
TEST_P(FmdetailTest, EnterInSchedulingModeClosesWithOk) {
    schedulingMode = true;
    const int result = viewAnd(window->ItemsPage,
                               [&] { QTest::keyClick(window->ItemRows->Table(), Qt::Key_Return); });
    schedulingMode = false;
    EXPECT_EQ(result, mrOk);
}

// Starts from the search field to show that F2 reaches the grid and moves the focus into its
// editor. That the items page is still current after Enter shows that the key was used for storing
// and not for changing the page.
TEST_P(FmdetailTest, F2EditsTheCurrentRowOnlyWhenThereIsOne) {
    viewAnd(window->ItemsPage, [&] {
        window->Search->setFocus();
        QTest::keyClick(window->Search, Qt::Key_F2);
        EXPECT_EQ(window->ItemRows->RowState(), rsEditing);
        EXPECT_TRUE(window->ItemRows->InplaceEditor()->hasFocus());
        // While editing F2 does nothing; Enter is left to the grid, which stores.
        QTest::keyClick(window->ItemRows->InplaceEditor(), Qt::Key_F2);
        EXPECT_EQ(window->ItemRows->RowState(), rsEditing);
        QTest::keyClick(window->ItemRows->InplaceEditor(), Qt::Key_Return);
        EXPECT_EQ(window->ItemRows->RowState(), rsNone);
        EXPECT_TRUE(window->isChanged());
        EXPECT_EQ(window->RowControl->currentWidget(), window->ItemsPage);
        window->OkButton->click();
    });
    // Deleted and committed while the window is closed, so the next opening finds an empty list
    // and F2 has no row to edit.
    q.execSQL("delete from items");
    db().commit();
    viewAnd(window->ItemsPage, [&] {
        QTest::keyClick(window->ItemRows->Table(), Qt::Key_F2);
        EXPECT_EQ(window->ItemRows->RowState(), rsNone);
    });
}

TEST_P(FmdetailTest, ArrowsAndTheWheelMoveTheGridWhileTheSearchFieldKeepsTheFocus) {
    viewAnd(window->ItemsPage, [&] {
        window->Search->setFocus();
        QTest::keyClick(window->Search, Qt::Key_Down);
        QTest::keyClick(window->Search, Qt::Key_Down);
        // Two steps down from row 1 lead to row 3, whose id is 3.
        EXPECT_EQ(currentId(), 3);
        EXPECT_TRUE(window->Search->hasFocus());
        // An angle delta of 120 is one notch of a wheel. The negative one moves from row 3 to 4,
        // the positive one below back to 3.
        QWheelEvent down(QPointF(10, 10), window->Search->mapToGlobal(QPointF(10, 10)), QPoint(),
                         QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(window->Search, &down);
        EXPECT_EQ(currentId(), 4);
        QWheelEvent up(QPointF(10, 10), window->ItemRows->mapToGlobal(QPointF(10, 10)), QPoint(),
                       QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(window->ItemRows->Table()->viewport(), &up);
        EXPECT_EQ(currentId(), 3);
        EXPECT_TRUE(window->Search->hasFocus());
        // Ctrl+A selects every row while the grid has the focus.
        window->ItemRows->setFocus();
        QTest::keyClick(window->ItemRows->Table(), Qt::Key_A, Qt::ControlModifier);
        // The selection runs from 1 to 6: the label row 0 is left out.
        EXPECT_EQ(window->ItemRows->Selection().Top, 1);
        EXPECT_EQ(window->ItemRows->Selection().Bottom, 6);
    });
}

TEST_P(FmdetailTest, RightClickAndKeyboardOpenTheContextMenuOnTheRow) {
    viewAnd(window->ItemsPage, [&] {
        TDataRows* grid = window->ItemRows;
        QWidget* viewport = grid->Table()->viewport();
        // CellRect is in grid coordinates while the events go to the table's viewport, hence the
        // mapFrom calls. The point lies 7 and 3 pixels inside the cell, away from its centre, so
        // the menu's x can be told to follow the mouse and its y the middle of the row.
        const QRect row3 = grid->CellRect(1, 3);
        const QPoint click(row3.left() + 7, row3.top() + 3);
        QTest::mousePress(viewport, Qt::RightButton, {}, viewport->mapFrom(grid, click));
        EXPECT_EQ(currentId(), 3);
        QContextMenuEvent byMouse(QContextMenuEvent::Mouse, viewport->mapFrom(grid, click),
                                  viewport->mapToGlobal(viewport->mapFrom(grid, click)));
        QApplication::sendEvent(viewport, &byMouse);
        ASSERT_TRUE(grid->PopupMenu->isVisible());
        EXPECT_EQ(grid->PopupMenu->pos(),
                  grid->mapToGlobal(QPoint(click.x(), grid->CellRect(0, 3).center().y())));
        grid->PopupMenu->hide();
        QTest::mouseRelease(viewport, Qt::RightButton, {}, viewport->mapFrom(grid, click));

        // The event's own position is the corner of the viewport; the menu must ignore it and open
        // at the centre of the current row's first cell.
        QContextMenuEvent byKey(QContextMenuEvent::Keyboard, QPoint(0, 0),
                                viewport->mapToGlobal(QPoint()));
        QApplication::sendEvent(viewport, &byKey);
        ASSERT_TRUE(grid->PopupMenu->isVisible());
        EXPECT_EQ(grid->PopupMenu->pos(), grid->mapToGlobal(grid->CellRect(0, 3).center()));
        grid->PopupMenu->hide();
    });
}

TEST_P(FmdetailTest, PrintingThreePagesNumbersTheirHeaders) {
    // Together with the six items from SetUp this makes 150 rows, enough for three pages.
    addItems(7, 150);
    QTemporaryDir folder;
    const QString pdf = folder.filePath("lists.pdf");
    // Sends the printout to a file in the temporary folder. The variable belongs to the whole
    // process, so it is removed after printing; a later test would otherwise print into a folder
    // that is gone.
    qputenv("VELKORA_PRINT_TO", pdf.toLocal8Bit());
    DialogAnswerer answerer({QMessageBox::Ok});
    viewAnd(window->ItemsPage, [&] {
        window->ItemRows->selectAll();
        window->PrintSelection();
        EXPECT_TRUE(window->isEnabled());
    });
    qunsetenv("VELKORA_PRINT_TO");
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_THAT(answerer.seen[0].text, HasSubstr(pdf.toStdString()));
    keepPrintout(pdf, "fmdetail-lists.pdf");
    const auto pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 3u);
    // Captures the date and time as the first group and the one-digit page number in brackets as
    // the second.
    const QRegularExpression stamp(QStringLiteral(R"((\d{4}-\d{2}-\d{2}, \d{2}:\d{2}) \((\d)\))"));
    QString firstStamp;
    for (std::size_t i = 0; i < pages.size(); ++i) {
        const QString page = QString::fromStdString(pages[i]);
        EXPECT_TRUE(page.trimmed().startsWith("Lists")) << pages[i].substr(0, 200);
        const auto match = stamp.match(page);
        ASSERT_TRUE(match.hasMatch()) << pages[i].substr(0, 200);
        EXPECT_EQ(match.captured(2).toInt(), static_cast<int>(i) + 1);
        if (i == 0)
            firstStamp = match.captured(1);
        // Each page must carry the stamp of the first, even if the minute changes while printing.
        EXPECT_EQ(match.captured(1), firstStamp);
        EXPECT_EQ(occurrences(pages[i], "Items"), 1);
        EXPECT_EQ(occurrences(pages[i], "NAME"), 1);
    }
    // Counts the lower-case "name" of the item rows over all pages; the label is in capitals. A
    // total of 150 means that no row was lost or repeated at a page break.
    int rows = 0;
    for (const auto& page : pages)
        rows += occurrences(page, "name");
    EXPECT_EQ(rows, 150);
}

VELKORA_INSTANTIATE_ENGINES(FmdetailTest);
