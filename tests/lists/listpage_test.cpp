// The list-page layer on a real database of each engine, shown modally under
// the offscreen platform: a window of two list pages whose comparing reads
// are refused with messages 83 and 84 (and an insert with 85) against a
// second workstation, the store's rules, the run over the selected rows
// that commits after a failure part-way, the row-bound memo, the cell looks,
// the frame's grid operations on an empty list, the wheel left to a memo,
// and the page menus' shortcuts.

#include "lists/listpage.h"

#include "app/configfile.h"
#include "controls/rowcontrol.h"
#include "lists/fmdetail.h"
#include "lists/rowmemo.h"
#include "planner/plannertest.h"
#include "platform/messages.h"
#include "support/dialoganswerer.h"
#include "support/pdftext.h"
#include "support/plannerstandin.h"
#include "support/testdatabase.h"
#include "support/widgetsenvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>
#include <map>
#include <memory>
#include <string>

namespace {

// Runs list pages over a table of numbered lines while a second connection changes the same rows.
// LinesPage supplies the statements and row styles, LinesWindow adds a search field, a memo and a
// menu for each page, and ListPageTest opens the window with viewAnd and plays the other
// workstation with onSecond. The two connections see each other's work only after a commit, so the
// fixtures commit their lines before a window opens. DialogAnswerer answers the message boxes in
// order, and its record shows which messages came. ArchiveJumpTest puts the same window beside the
// planner window.
[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

// Lines of work: a name, a paid flag, minutes, a charge and a note.
void createLines(Query& q) {
    // The column types come from the dialect, so one statement builds the table on each engine.
    const Dialect& d = q.dialect();
    q.execSQL("create table lines (LINE_ID " + d.columnType(ColumnType::Integer) +
              " primary key, NAME " + d.columnType(ColumnType::Text, 30) + ", PAID " +
              d.columnType(ColumnType::Flag) + ", MINUTES " + d.columnType(ColumnType::Integer) +
              ", CHARGE " + d.columnType(ColumnType::Charge) + ", NOTE " +
              d.columnType(ColumnType::Text, 255) + ")");
}

void addLine(Query& q, int id, const std::string& minutes = "90") {
    const std::string n = std::to_string(id);
    q.execSQL("insert into lines values(" + n + ",'line" + n + "'," + std::to_string(id % 2) + "," +
              (minutes.empty() ? "NULL" : minutes) + "," + n + ".5,'note" + n + "')");
}

// The list of lines: its own statements, a red row for an unpaid line and a
// grey one for a line without minutes.
class LinesPage : public TListPage {
public:
    // The four labelled columns are shown; NOTE and LINE_ID have empty labels and are only carried
    // along, for the memo and as the row id. Only NAME and CHARGE, the last argument, can be
    // edited.
    explicit LinesPage(TFbase1& window)
        : TListPage(window, "&Lines",
                    ListLayout({{"NAME", "NAME", 150, Conversion::Plain, Align::Left, 0, 0, 30},
                                {"PAID", "PAID", 60, Conversion::YesNo, Align::Center},
                                {"MINUTES", "HOURS", 80, Conversion::Minutes, Align::Right, 10, 50},
                                {"CHARGE", "CHARGE", 90, Conversion::Currency, Align::Right, 10},
                                {"NOTE", ""},
                                {"LINE_ID", ""}},
                               "LINE_ID", "NAME,CHARGE")) {}

    // Returned by lockOnCompare. A test sets it to false so that a row being edited is not locked
    // and the second workstation can delete it.
    bool lockRows = true;
    int reads = 0;

    using TListPage::store;

protected:
    // While no line is missing, this order makes the row number equal the LINE_ID, which goToLine
    // relies on.
    std::string listStatement() override { return "select * from lines order by LINE_ID"; }
    std::string rowStatement(const id_t& id) override {
        ++reads;
        return "select * from lines where LINE_ID=" + id;
    }
    bool lockOnCompare() const override { return lockRows; }
    std::string updateStatement(const id_t& id) override {
        // A name that breaks the statement stands for any failure of the database.
        const std::string column = data("NAME") == "break" ? "NO_SUCH_COLUMN" : "NAME";
        return "update lines set " + column + "=" + dialect().quote(data("NAME")) +
               ",CHARGE=" + data("CHARGE") + " where LINE_ID=" + id;
    }
    // The minutes are asked first, so a line without them is grey even when it is unpaid. The
    // conversion turns an empty minutes cell into "0", so empty and zero give the same style.
    RowStyle rowStyle(int row) const override {
        if (data("MINUTES", row) == "0")
            return RowStyle::Grey;
        return data("PAID", row) == "0" ? RowStyle::Alert : RowStyle::Normal;
    }
};

class NamesPage : public TListPage {
public:
    explicit NamesPage(TFbase1& window)
        : TListPage(window, "&Names",
                    ListLayout({{"NAME", "NAME", 300}, {"LINE_ID", ""}}, "LINE_ID")) {}

protected:
    std::string listStatement() override { return "select * from lines order by LINE_ID desc"; }
    std::string rowStatement(const id_t& id) override {
        return "select * from lines where LINE_ID=" + id;
    }
};

// A page menu as the archive's and the work lists' carry them: the same
// shortcuts on every page; Modify delivers F2 to the window's key handling.
struct PageMenu {
    // The bar is a child of the window. The connected lambdas keep this object's address, so a
    // PageMenu must stay where it was made.
    explicit PageMenu(TFmdetail1* window) : bar(new QMenuBar(window)) {
        QMenu* edit = bar->addMenu("&Edit");
        for (const auto& [caption, key] :
             std::initializer_list<std::pair<const char*, QKeySequence>>{
                 {"&Modify", QKeySequence(Qt::Key_F2)},
                 {"&Delete", QKeySequence(Qt::Key_Delete)},
                 {"Select &All", QKeySequence(Qt::CTRL | Qt::Key_A)},
                 {"&Print Items", QKeySequence(Qt::CTRL | Qt::Key_P)}}) {
            QAction* action = edit->addAction(caption);
            action->setShortcut(key);
            // The caption is captured as a pointer to a string literal, which stays valid after
            // the loop's list is gone.
            QObject::connect(action, &QAction::triggered, [this, window, caption] {
                ++fired[caption];
                // The shortcut consumes the F2 key press before the window's key handling could
                // get it, so Modify makes a new event and hands it on. The call runs inside
                // guarded so that a refused read ends in a message box and does not throw through
                // the Qt signal.
                if (std::string(caption) == "&Modify") {
                    QKeyEvent f2(QEvent::KeyPress, Qt::Key_F2, Qt::NoModifier);
                    window->guarded([&] { window->FormKeyDown(&f2); });
                }
            });
        }
    }
    QMenuBar* bar;
    std::map<std::string, int> fired;
};

class LinesWindow : public TFmdetail1 {
public:
    // The pages are complete before addPage registers them, and setupPages comes last. The search
    // field is inserted at position 0, above the grid, and the memo is appended below it.
    LinesWindow() {
        setWindowTitle("Lines");
        Lines = new LinesPage(*this);
        Search = new QLineEdit(Lines->Sheet);
        Lines->Column->insertWidget(0, Search);
        MemoEdit = new QPlainTextEdit(Lines->Sheet);
        Lines->Column->addWidget(MemoEdit);
        // Ties the edit field to the NOTE column of the current row. The search field is where the
        // focus goes when entering the memo is refused.
        Memo = new TRowMemo(*Lines, *MemoEdit, "NOTE", Search);
        Memo->UpdateStatement = [this](const std::string& id, const std::string& text) {
            return "update lines set NOTE=" + Lines->dialect().quote(text) + " where LINE_ID=" + id;
        };
        Names = new NamesPage(*this);
        LinesMenu = std::make_unique<PageMenu>(this);
        NamesMenu = std::make_unique<PageMenu>(this);
        addPage(*Lines, LinesMenu->bar);
        addPage(*Names, NamesMenu->bar);
        setupPages();
    }

    // The wheel and the arrows are left to the memo while it has the focus.
    bool FormKeyDown(QKeyEvent* event) override {
        // Only Up and Down are held back from the frame, and only while the memo has the focus;
        // F2, Enter and the rest go to the base class.
        const int key = event->key();
        if (MemoEdit->hasFocus() && (key == Qt::Key_Up || key == Qt::Key_Down))
            return false;
        return TFmdetail1::FormKeyDown(event);
    }

    LinesPage* Lines;
    NamesPage* Names;
    QLineEdit* Search;
    QPlainTextEdit* MemoEdit;
    TRowMemo* Memo;
    // Held by pointer so that the address captured in the menu's lambdas stays the same.
    std::unique_ptr<PageMenu> LinesMenu;
    std::unique_ptr<PageMenu> NamesMenu;
};

class ListPageTest : public DatabaseTest {
protected:
    // The base may have skipped the test, and its return does not end this method, hence the
    // check. The commit makes the lines visible to the second connection and leaves no transaction
    // of the fixture open.
    void SetUp() override {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        link = std::make_unique<QueryLink>(db(), q);
        createLines(q);
        for (int id = 1; id <= 6; ++id)
            addLine(q, id);
        db().commit();
        window = std::make_unique<LinesWindow>();
    }
    // The window is destroyed while its connection still exists, then the link, then the database.
    // After a skipped SetUp both resets act on null pointers.
    void TearDown() override {
        window.reset();
        link.reset();
        DatabaseTest::TearDown();
    }

    // Opens the window on the lines, runs whileShown inside its modal loop
    // and returns the modal result.
    int viewAnd(const std::function<void()>& whileShown, TTabSheet* page = nullptr) {
        // Fires when the modal loop inside view is running, while the references to this call's
        // arguments are still valid. The final check closes a window that the test left open, as
        // view would not return otherwise.
        QTimer::singleShot(0, [&] {
            window->activateWindow();
            QApplication::setActiveWindow(window.get());
            whileShown();
            if (window->isVisible())
                window->setModalResult(mrIgnore);
        });
        return window->view(page ? page : window->Lines->Sheet);
    }
    // A statement of the second workstation, committed unless told otherwise.
    void onSecond(const std::string& sql, bool commit = true) {
        // Works on a connection of its own, so its changes meet the window's as those of another
        // user would. With commit false the transaction stays open after the return and goes on
        // holding the row until the test rolls it back.
        Query other;
        QueryLink otherLink(second(), other);
        other.execSQL(sql);
        if (commit)
            second().commit();
    }
    // Reads through the second connection and so sees only what the window's connection has
    // committed. It returns the first column of the first row, or an empty string when there is no
    // row.
    std::string scalar(const std::string& sql) {
        Query check;
        QueryLink checkLink(second(), check);
        check.execSQL(sql);
        return check.next() ? check.asText(check.fieldByColumn(1)) : "";
    }
    // Takes the line's id as the row number, which holds as long as the rows before it are still
    // in the grid.
    void goToLine(int id) { window->Lines->Rows->MoveCurrent(0, id); }
    // Edits the current row's column in place and stores it with Enter.
    void editCell(const std::string& column, const QString& text) {
        // Selecting all first makes the typed text replace the old value. The column must be one
        // of the editable ones, or the assertion ends this helper; the calling test then goes on.
        TDataRows* grid = window->Lines->Rows;
        grid->editCol(window->Lines->col(column));
        ASSERT_EQ(grid->RowState(), rsEditing);
        QLineEdit* editor = grid->InplaceEditor();
        editor->selectAll();
        QTest::keyClicks(editor, text);
        QTest::keyClick(editor, Qt::Key_Return);
    }

    PlannerStandIn planner;
    Query q;
    std::unique_ptr<QueryLink> link;
    std::unique_ptr<LinesWindow> window;
};

} // namespace

TEST_P(ListPageTest, ThePageShowsItsLayoutWithItsConversions) {
    viewAnd([&] {
        TDataRows* grid = window->Lines->Rows;
        EXPECT_EQ(grid->MetaData(), "NAME,PAID,MINUTES,CHARGE,NOTE,LINE_ID");
        // Six lines and the label row.
        EXPECT_EQ(grid->RowCount(), 7);
        EXPECT_EQ(grid->Cells(0, 0), "NAME");
        // The engines' forms of a flag, minutes and a numeric amount.
        EXPECT_EQ(window->Lines->cell("PAID", 1), "Y");
        EXPECT_EQ(window->Lines->cell("PAID", 2), "N");
        EXPECT_EQ(window->Lines->cell("MINUTES", 1), "01:30");
        // The two forms of one value: cell gives what is shown, "3.50", and data what goes into a
        // statement, "3.5".
        EXPECT_EQ(window->Lines->cell("CHARGE", 3), "3.50");
        EXPECT_EQ(window->Lines->data("CHARGE", 3), "3.5");
        EXPECT_EQ(window->Lines->data("PAID", 2), "0");
        EXPECT_EQ(window->Lines->rowId(4), "4");
        // The frame registered the page with its menu.
        EXPECT_EQ(window->currentListPage(), window->Lines);
        EXPECT_TRUE(window->LinesMenu->bar->isVisible());
        EXPECT_FALSE(window->NamesMenu->bar->isVisible());
        EXPECT_THROW(window->Lines->data("PRICE"), ProgException);
        window->RowControl->setCurrentWidget(window->Names->Sheet);
        EXPECT_EQ(window->currentListPage(), window->Names);
        EXPECT_EQ(window->Names->cell("NAME", 1), "line6");
    });
}

TEST_P(ListPageTest, ComparingReadsAreRefusedWith83And84AndAnInsertWith85) {
    // One OK for each refusal below, in the order 83, 83, 84, 85.
    DialogAnswerer answerer({QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok});
    viewAnd([&] {
        TDataRows* grid = window->Lines->Rows;
        // Changed by the other workstation: 83, the changed cell marked.
        onSecond("update lines set CHARGE=9 where LINE_ID=2");
        // The grid still holds the charge 2.5 from opening the window. F2 reads the row again and
        // compares, finds 9, and so refuses to edit; the new value is taken over and only its
        // column is marked.
        goToLine(2);
        QTest::keyClick(grid->Table(), Qt::Key_F2);
        EXPECT_NE(grid->RowState(), rsEditing);
        EXPECT_EQ(grid->RowState(), rsChanged);
        EXPECT_TRUE(grid->changedColumn(window->Lines->col("CHARGE")));
        EXPECT_FALSE(grid->changedColumn(window->Lines->col("NAME")));
        EXPECT_EQ(window->Lines->cell("CHARGE"), "9.00");
        // The refused read holds nothing: the other workstation goes on.
        onSecond("delete from lines where LINE_ID=3");

        // Deleted by the other workstation: 83, the row emptied.
        goToLine(3);
        QTest::keyClick(grid->Table(), Qt::Key_F2);
        EXPECT_EQ(grid->RowState(), rsEmpty);
        EXPECT_EQ(window->Lines->cell("NAME"), "");

        // Held by the other workstation: 84, without a rollback.
        onSecond("update lines set NAME='held' where LINE_ID=4", false);
        // The other workstation's update is not committed yet, so the locking read cannot have the
        // row.
        goToLine(4);
        QTest::keyClick(grid->Table(), Qt::Key_F2);
        EXPECT_NE(grid->RowState(), rsEditing);
        EXPECT_TRUE(window->isVisible());
        second().rollback();

        // An insert of a line the other workstation added meanwhile: 85.
        onSecond("insert into lines values(7,'seven',0,10,1,'')");
        // Number 7 is not in this window's list but has just been taken, so the insert breaks the
        // primary key. conflictRule turns that failure into message 85, and guarded shows it and
        // leaves the window open.
        window->guarded([&] {
            window->conflictRule([&] {
                window->Lines->query.execSQL("insert into lines values(7,'mine',0,10,1,'')");
            });
        });
        EXPECT_TRUE(window->isVisible());
    });
    ASSERT_EQ(answerer.seen.size(), 4u);
    EXPECT_EQ(answerer.seen[0].text, loadStr(83));
    EXPECT_EQ(answerer.seen[1].text, loadStr(83));
    EXPECT_EQ(answerer.seen[2].text, loadStr(84));
    EXPECT_EQ(answerer.seen[3].text, loadStr(85));
    // mrIgnore comes from the closing step in viewAnd: none of the four refusals ended the window.
    EXPECT_EQ(window->modalResult(), mrIgnore);
}

TEST_P(ListPageTest, AStoredRowIsWrittenReadBackAndMarksTheWindowChanged) {
    viewAnd([&] {
        goToLine(2);
        editCell("NAME", "renamed");
        EXPECT_EQ(window->Lines->Rows->RowState(), rsPresent); // read back without compare
        EXPECT_TRUE(window->isChanged());
        // The typed 12.345 goes into the update, and the cell then shows 12.35 because the row is
        // read back after writing.
        editCell("CHARGE", "12.345");
        EXPECT_EQ(window->Lines->cell("CHARGE"), "12.35"); // as the database keeps it
        window->OkButton->click();
    });
    EXPECT_EQ(window->modalResult(), mrOk);
    // OK closes the window with its changes still uncommitted; only after this commit can the
    // second connection see the new name.
    db().commit();
    EXPECT_EQ(scalar("select NAME from lines where LINE_ID=2"), "renamed");
}

TEST_P(ListPageTest, TheStoreRefusesWhatItCannotWrite) {
    // Two messages 83, then the database's failure and the question whether
    // to end the program (no).
    DialogAnswerer answerer({QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Ok, QMessageBox::No});
    // Goes through four failing stores, from the mildest to the one that ends the window. Only the
    // last may undo earlier work.
    const int result = viewAnd([&] {
        TDataRows* grid = window->Lines->Rows;
        // A row that lost its id is only cleared.
        goToLine(1);
        // An empty id leaves nothing to update: the row is cleared, no message comes and the
        // window does not count as changed.
        window->Lines->store("");
        EXPECT_EQ(window->Lines->cell("NAME"), "");
        EXPECT_FALSE(window->isChanged());

        // Removed by the other workstation while it was edited: 83 after the
        // write, no rollback, the window stays open. The focus leaving the
        // grid stores the row.
        window->Lines->lockRows = false;
        goToLine(5);
        grid->editCol(0);
        ASSERT_EQ(grid->RowState(), rsEditing);
        onSecond("delete from lines where LINE_ID=5");
        QTest::keyClicks(grid->InplaceEditor(), "x");
        // Losing the focus stores the row. The update matches no line, which gives message 83 and
        // an empty row.
        window->Search->setFocus();
        EXPECT_EQ(answerer.seen.size(), 1u);
        EXPECT_EQ(grid->RowState(), rsEmpty);
        EXPECT_TRUE(window->isVisible());
        EXPECT_FALSE(window->isChanged());
        window->commit(); // the update that found nothing keeps SQLite's write lock

        // The same at OK: the failure keeps the window open.
        goToLine(6);
        grid->editCol(0);
        ASSERT_EQ(grid->RowState(), rsEditing);
        onSecond("delete from lines where LINE_ID=6");
        // The click first has to store the row being edited; as that fails, the OK is not carried
        // out.
        window->OkButton->click();
        EXPECT_EQ(answerer.seen.size(), 2u);
        EXPECT_TRUE(window->isVisible());

        // Any other failure rolls back: the window closes aborted.
        goToLine(2);
        // A successful, uncommitted change, made so that the rollback caused by the next store has
        // something to undo.
        editCell("NAME", "renamed");
        ASSERT_TRUE(window->isChanged());
        goToLine(4);
        // This name makes updateStatement use a column that does not exist, so the database itself
        // refuses the statement.
        editCell("NAME", "break");
        EXPECT_FALSE(window->isVisible());
    });
    EXPECT_EQ(result, mrAbort);
    ASSERT_EQ(answerer.seen.size(), 4u);
    EXPECT_EQ(answerer.seen[0].text, loadStr(83));
    EXPECT_EQ(answerer.seen[1].text, loadStr(83));
    // The third message is the database's own failure and is not compared; the fourth asks whether
    // to terminate and was answered No.
    EXPECT_THAT(answerer.seen[3].text, testing::HasSubstr("Terminate?"));
    EXPECT_EQ(scalar("select NAME from lines where LINE_ID=2"), "line2"); // rolled back
}

TEST_P(ListPageTest, TheRunOverSelectedRowsCommitsWhatWasDoneBeforeAFailure) {
    viewAnd([&] {
        TDataRows* grid = window->Lines->Rows;
        goToLine(2);
        // The third argument extends the selection from row 2 to row 5 instead of moving it.
        grid->MoveCurrent(0, 5, true);
        ASSERT_EQ(grid->Selection().Top, 2);
        ASSERT_EQ(grid->Selection().Bottom, 5);
        std::vector<int> visited;
        try {
            // Each call finds its row current and selected alone, so rowId() without an argument
            // means the row being visited.
            window->forEachSelectedRow(
                [&](int row) {
                    visited.push_back(row);
                    EXPECT_EQ(grid->Row(), row);
                    EXPECT_EQ(grid->Selection().Top, grid->Selection().Bottom);
                    // Thrown before the update, so of the selected rows 2 to 5 only 2 and 3 are
                    // written and 5 is not reached.
                    if (row == 4)
                        throw UserException(83);
                    window->Lines->query.execSQL("update lines set NAME='done' where LINE_ID=" +
                                                 window->Lines->rowId());
                    window->setChanged(true);
                },
                true);
            ADD_FAILURE() << "the failure did not pass on";
        } catch (const UserException& e) {
            EXPECT_EQ(e.messageId(), 83);
        }
        EXPECT_EQ(visited, (std::vector<int>{2, 3, 4}));
        // The grid stays on the row that failed, where the user can see it.
        EXPECT_EQ(grid->Row(), 4);
        EXPECT_FALSE(window->isChanged()); // committed
    });
    // The other workstation sees the rows done before the failure.
    EXPECT_EQ(scalar("select count(*) from lines where NAME='done'"), "2");
    EXPECT_EQ(scalar("select NAME from lines where LINE_ID=3"), "done");
}

TEST_P(ListPageTest, TheMemoWritesItsRowAndRefusesAStaleOne) {
    DialogAnswerer answerer({QMessageBox::Ok});
    viewAnd([&] {
        goToLine(3);
        window->Memo->showRow();
        EXPECT_EQ(window->MemoEdit->toPlainText(), "note3");
        // Taking the focus reads the row and marks it for writing; only a marked row is written
        // when the focus leaves.
        window->MemoEdit->setFocus();
        EXPECT_TRUE(window->Memo->marked());
        // The blanks at the end are dropped on writing, as the cell and the database show below.
        window->MemoEdit->setPlainText("a new note   ");
        window->Search->setFocus(); // leaving writes
        EXPECT_FALSE(window->Memo->marked());
        EXPECT_EQ(window->Lines->cell("NOTE"), "a new note");
        EXPECT_TRUE(window->isChanged());
        window->commit();
        EXPECT_EQ(scalar("select NOTE from lines where LINE_ID=3"), "a new note");

        // At most 255 characters.
        window->MemoEdit->setPlainText(QString(300, QLatin1Char('m')));
        // 300 characters are cut to the limit when the text is set. The memo is not marked at this
        // point, so the shortened text is not written to the line.
        EXPECT_EQ(window->MemoEdit->toPlainText().size(), TRowMemo::maxLength);

        // Changed elsewhere: entering fails, unmarks and gives the focus away.
        onSecond("update lines set NOTE='theirs' where LINE_ID=3");
        // The row still holds "a new note" while the database has 'theirs', so the comparing read
        // fails with message 83.
        window->MemoEdit->setFocus();
        EXPECT_FALSE(window->Memo->marked());
        EXPECT_EQ(window->focusWidget(), window->Search);
        // Leaving the memo after the refusal must write nothing; the other workstation's text is
        // still there afterwards.
        window->Search->setFocus();
        EXPECT_EQ(scalar("select NOTE from lines where LINE_ID=3"), "theirs");
    });
    ASSERT_EQ(answerer.seen.size(), 1u);
    EXPECT_EQ(answerer.seen[0].text, loadStr(83));
}

TEST_P(ListPageTest, AnEmptyListShowsMessage26InTheMemoAndItsLabelRowIsNoDataRow) {
    // Done before the window opens, so its first refresh already finds no lines.
    q.execSQL("delete from lines");
    db().commit();
    viewAnd([&] {
        window->Memo->showRow();
        EXPECT_FALSE(window->MemoEdit->isEnabled());
        EXPECT_EQ(window->MemoEdit->toPlainText().toStdString(), loadStr(26));
        // Row 0 of an empty grid is its label row: refused like the row id.
        EXPECT_EQ(window->getRowId(), "");
        EXPECT_EQ(window->getCellText(0), "");
        EXPECT_EQ(window->getRowData(0), "");
        // Both writes aim at row 0 and are dropped; the label "NAME" below is unchanged.
        window->setCellText("written", 0);
        window->setRowData("written", 0);
        EXPECT_EQ(window->Lines->Rows->Cells(0, 0), "NAME");
        EXPECT_EQ(window->changeGuard(), "");
        EXPECT_EQ(window->Lines->cell("NAME"), "");
    });
}

TEST_P(ListPageTest, TheChangeGuardWantsOneRowNotEditingWithAnId) {
    viewAnd([&] {
        TDataRows* grid = window->Lines->Rows;
        goToLine(2);
        // Selects rows 2 to 4 with 4 as the current one. The guard keeps only that row and returns
        // its id.
        grid->MoveCurrent(0, 4, true);
        EXPECT_EQ(window->changeGuard(), "4"); // reduced to the current row
        EXPECT_EQ(grid->Selection().Top, 4);
        EXPECT_TRUE(window->newGuard());
        // While a row is being edited both guards refuse, changeGuard with an empty id and
        // newGuard with false.
        grid->editRow();
        EXPECT_EQ(window->changeGuard(), "");
        EXPECT_FALSE(window->newGuard());
        grid->clearRowState();
        // Work committed this way can no longer be cancelled, so the Cancel button is switched
        // off. The archive jump further down also commits but leaves the button on.
        window->commitNow();
        EXPECT_FALSE(window->CancelButton->isEnabled());
    });
}

TEST_P(ListPageTest, TheWheelIsLeftToAMemoThatHasTheFocus) {
    viewAnd([&] {
        goToLine(2);
        // Sends one wheel notch to the widget: -120 is a step down and 120 a step up. For the memo
        // and the table it goes to the viewport, where scroll areas receive their wheel events.
        auto wheel = [&](QWidget* over, int delta) {
            QWheelEvent step(QPointF(5, 5), over->mapToGlobal(QPointF(5, 5)), QPoint(),
                             QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                             false);
            QApplication::sendEvent(over, &step);
        };
        window->Search->setFocus();
        wheel(window->Search, -120);
        EXPECT_EQ(window->Lines->Rows->Row(), 3);
        window->MemoEdit->setFocus();
        wheel(window->MemoEdit->viewport(), -120);
        EXPECT_EQ(window->Lines->Rows->Row(), 3); // the memo's own
        window->Lines->Rows->setFocus();
        wheel(window->Lines->Rows->Table()->viewport(), 120);
        EXPECT_EQ(window->Lines->Rows->Row(), 2);
    });
}

// Both menus carry the same four key sequences. Were both live at once, Qt would see an ambiguous
// shortcut and trigger neither action, so the menu of the hidden page must be out of play.
TEST_P(ListPageTest, ShortcutsOfSeveralPageMenusFireOnTheActivePageOnly) {
    viewAnd([&] {
        QWidget* table = window->Lines->Rows->Table();
        table->setFocus();
        for (const auto& [key, modifiers] :
             std::initializer_list<std::pair<Qt::Key, Qt::KeyboardModifiers>>{
                 {Qt::Key_F2, Qt::NoModifier},
                 {Qt::Key_Delete, Qt::NoModifier},
                 {Qt::Key_A, Qt::ControlModifier},
                 {Qt::Key_P, Qt::ControlModifier}})
            QTest::keyClick(table, key, modifiers);
        // An entry in fired appears only when its action has run, so comparing whole maps also
        // shows that nothing else was triggered.
        const std::map<std::string, int> once{
            {"&Modify", 1}, {"&Delete", 1}, {"Select &All", 1}, {"&Print Items", 1}};
        EXPECT_EQ(window->LinesMenu->fired, once);
        EXPECT_TRUE(window->NamesMenu->fired.empty());

        window->RowControl->setCurrentWidget(window->Names->Sheet);
        window->Names->Rows->Table()->setFocus();
        QTest::keyClick(window->Names->Rows->Table(), Qt::Key_F2);
        QTest::keyClick(window->Names->Rows->Table(), Qt::Key_P, Qt::ControlModifier);
        EXPECT_EQ(window->NamesMenu->fired,
                  (std::map<std::string, int>{{"&Modify", 1}, {"&Print Items", 1}}));
        EXPECT_EQ(window->LinesMenu->fired, once);
    });
}

TEST_P(ListPageTest, CellsTakeTheirRowsColoursAndTheLayoutsAlignment) {
    viewAnd([&] {
        LinesPage& page = *window->Lines;
        q.execSQL("update lines set MINUTES=0 where LINE_ID=5");
        db().commit();
        window->refreshPage("1");
        const CellLook paid = page.cellLook(0, 1, gdSelected);
        EXPECT_EQ(paid.textColor, QColor(Qt::white));
        EXPECT_EQ(paid.background, page.Rows->palette().color(QPalette::Highlight));
        EXPECT_EQ(page.cellLook(0, 2, 0).textColor, alertColour()); // unpaid: red text
        EXPECT_EQ(page.cellLook(0, 2, gdSelected).textColor, alertColour());
        EXPECT_EQ(page.cellLook(0, 5, 0).textColor,
                  page.Rows->palette().color(QPalette::Disabled, QPalette::Text));
        const CellLook label = page.cellLook(0, 0, gdFixed);
        EXPECT_EQ(label.textColor, QColor(Qt::black));
        EXPECT_EQ(label.background, page.Rows->palette().color(QPalette::Button));
        // The alignment and the margin of 10 come from the CHARGE entry of the layout, the text
        // from its conversion.
        const CellLook charge = page.cellLook(page.col("CHARGE"), 3, 0);
        EXPECT_EQ(charge.align, Align::Right);
        EXPECT_EQ(charge.margin, 10);
        EXPECT_EQ(charge.text, "3.50");
        EXPECT_EQ(page.cellLook(page.col("PAID"), 3, 0).align, Align::Center);
        // A cell another workstation changed: red on the current row.
        onSecond("update lines set NAME='theirs' where LINE_ID=1");
        DialogAnswerer answerer({QMessageBox::Ok});
        // The comparing read finds the changed name, shows message 83 and marks the cell. In the
        // looks checked next the mark sets the background, but a selected cell keeps its white
        // text, and column 1 of the same row stays white.
        window->guarded([&] { page.Rows->readRow(true); });
        const CellLook changed = page.cellLook(0, 1, 0);
        EXPECT_EQ(changed.background, alertColour());
        EXPECT_EQ(changed.textColor, QColor(Qt::black));
        EXPECT_EQ(page.cellLook(0, 1, gdSelected).textColor, QColor(Qt::white));
        EXPECT_EQ(page.cellLook(1, 1, 0).background, QColor(Qt::white));
        const QString out = qEnvironmentVariable("VELKORA_TEST_OUTPUT");
        if (!out.isEmpty() && GetParam() == Engine::SQLite)
            window->grab().save(out + "/listpage-window.png");
    });
}

TEST_P(ListPageTest, PrintedCellsAreAlignedAsTheLayoutSaysOncePerCell) {
    // The layer's print handler, watched: each cell's rectangle before and
    // after the layer placed its text.
    struct Placed {
        int col, row;
        TRect before, after;
        int textWidth;
    };
    std::vector<Placed> placed;
    TDataRows* grid = window->Lines->Rows;
    // A copy of the page's own handler, so that the replacement can still call it and the printed
    // result stays the same.
    const TDataRows::TPrintCellEvent layer = grid->OnPrintCell;
    grid->OnPrintCell = [&](TDataRows& sender, long col, long row, TRect& rect) {
        // Copied first because the page's handler moves the rectangle it is given. The text width
        // is measured on the printer's canvas, as the screen font would give other numbers.
        const TRect before = rect;
        layer(sender, col, row, rect);
        const QString text = QString::fromStdString(sender.Cells(int(col), int(row)));
        placed.push_back({int(col), int(row), before, rect,
                          sender.printCanvas()->fontMetrics().horizontalAdvance(text)});
    };
    QTemporaryDir folder;
    const QString pdf = folder.filePath("lines.pdf");
    qputenv("VELKORA_PRINT_TO", pdf.toLocal8Bit());
    DialogAnswerer answerer({QMessageBox::Ok}); // where the printout went
    viewAnd([&] {
        goToLine(1);
        // Selects rows 1 to 3; with the label row that makes four printed rows.
        grid->MoveCurrent(0, 3, true);
        window->PrintSelection();
    });
    // The variable holds for the whole process and has to go before another test prints.
    qunsetenv("VELKORA_PRINT_TO");
    keepPrintout(pdf, "listpage-lines.pdf");
    const auto pages = pdfPages(pdf);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_THAT(pages[0], testing::HasSubstr("line3"));
    EXPECT_THAT(pages[0], testing::HasSubstr("01:30"));
    // Four shown columns of the label row and three rows, each placed once.
    ASSERT_EQ(placed.size(), 16u);
    const ListLayout& layout = window->Lines->layout();
    for (const Placed& p : placed) {
        SCOPED_TRACE(layout[p.col].name + " row " + std::to_string(p.row));
        // Only the left edge may be moved to place a text; the right edge stays that of the cell.
        EXPECT_EQ(p.after.Right, p.before.Right);
        switch (layout[p.col].align) {
        case Align::Left:
            EXPECT_EQ(p.after.Left, p.before.Left + layout[p.col].printMargin);
            break;
        case Align::Right:
            // The text ends the margin before the cell's right edge.
            EXPECT_EQ(p.after.Left + p.textWidth, p.before.Right - layout[p.col].printMargin);
            break;
        case Align::Center:
            // One unit of tolerance, since whole coordinates cannot split an odd remainder: a text
            // of 40 in a cell of 101 leaves 61, which is 30 on one side and 31 on the other.
            EXPECT_NEAR(p.after.Left + p.textWidth / 2.0, (p.before.Left + p.before.Right) / 2.0,
                        1.0);
            break;
        }
    }
}

VELKORA_INSTANTIATE_ENGINES(ListPageTest);

TEST(ArchiveJump, TheArchiveMovesDownAndRightWhereItStillFits) {
    const QRect screen(0, 0, 1280, 1024);
    const QSize archive(800, 600);
    // The archive's present position supplies the coordinate that has no room to move. Each axis
    // is judged alone: x from 441 would need 441 + 40 + 800 = 1281 of 1280 and stays at 240, and y
    // from 385 would need 385 + 40 + 600 = 1025 of 1024 and stays at 212.
    const QPoint current(240, 212);
    struct Case {
        QPoint from, expected;
    } cases[] = {
        {{100, 100}, {140, 140}}, // room both ways
        {{400, 100}, {440, 140}}, // the right edge exactly reached
        {{441, 100}, {240, 140}}, // too wide to the right: x stays
        {{100, 385}, {140, 212}}, // too low: y stays
        {{600, 600}, {240, 212}}, // neither
    };
    for (const Case& c : cases)
        EXPECT_EQ(archiveJumpPosition(c.from, archive, current, screen), c.expected)
            << c.from.x() << "," << c.from.y();
    // A work area that does not start at the origin.
    EXPECT_EQ(archiveJumpPosition({60, 60}, archive, current, QRect(50, 50, 850, 650)),
              QPoint(100, 100));
}

// The jump from a list into the archive, through the real planner window.
class ArchiveJumpTest : public PlannerWindowFixture {
protected:
    void SetUp() override {
        PlannerWindowFixture::SetUp();
        if (IsSkipped())
            return;
        // The person is committed before the planner window is made, because that window gets only
        // a connection string. The lines are then created through *database and committed before
        // the list window opens.
        addPerson("anna");
        db().commit();
        window = std::make_unique<TFmain1>(testDatabase().connectionString());
        Query q;
        QueryLink link(*database, q);
        createLines(q);
        for (int id = 1; id <= 3; ++id)
            addLine(q, id);
        database->commit();
        lines = std::make_unique<LinesWindow>();
        // A bare window under this object name takes the place of the archive, so that a test can
        // watch its position.
        archive.setObjectName("Farchive1");
    }
    // The list window goes before the base fixture takes down what it works with.
    void TearDown() override {
        lines.reset();
        PlannerWindowFixture::TearDown();
    }
    int viewAnd(const std::function<void()>& whileShown) {
        QTimer::singleShot(0, [&] {
            whileShown();
            if (lines->isVisible())
                lines->setModalResult(mrIgnore);
        });
        return lines->view(lines->Lines->Sheet);
    }
    // Unlike the method of the same name in ListPageTest, this one returns the first value read
    // and does not commit.
    std::string onSecond(const std::string& sql) {
        Query check;
        QueryLink link(second(), check);
        check.execSQL(sql);
        return check.next() ? check.asText(check.fieldByColumn(1)) : "";
    }

    std::unique_ptr<LinesWindow> lines;
    TFbase1 archive;
};

TEST_P(ArchiveJumpTest, TheJumpCommitsAndHandsTheRowToThePlanner) {
    TFmain1& planner = *window;
    // The filter and the document id are set to old values that the jump has to clear; otherwise
    // the checks below would pass without it doing anything.
    planner.filter = true;
    planner.locateDocId = "earlier";
    archive.move(30, 40);
    viewAnd([&] {
        lines->Lines->Rows->MoveCurrent(0, 2);
        // Left uncommitted on purpose for the jump: the second connection can read 'kept'
        // afterwards only if the jump committed.
        lines->Lines->query.execSQL("update lines set NAME='kept' where LINE_ID=2");
        lines->setChanged(true);
        lines->archiveJump(ArchivePage::Appointments, "17", lines->Lines->data("LINE_ID"), "");
        EXPECT_FALSE(lines->isChanged());
        EXPECT_TRUE(lines->CancelButton->isEnabled()); // a jump is no change that stays
    });
    EXPECT_EQ(onSecond("select NAME from lines where LINE_ID=2"), "kept");
    EXPECT_EQ(planner.locatePersonId, "17");
    EXPECT_EQ(planner.locateAppId, "2");
    EXPECT_EQ(planner.locateDocId, "");
    EXPECT_FALSE(planner.filter);
    EXPECT_EQ(lines->pageIds[0], "2");
    EXPECT_EQ(archive.pos(), QPoint(30, 40)); // put back
}

TEST_P(ArchiveJumpTest, WithoutARowThePlannersArchiveCommandRuns) {
    TFmain1& planner = *window;
    planner.locatePersonId = "5";
    planner.locateAppId = "6";
    planner.filter = true;
    // Ends any transaction still open on this connection before the lines are deleted and the
    // deletion is committed.
    database->rollback();
    Query q;
    QueryLink link(*database, q);
    q.execSQL("delete from lines");
    database->commit();
    // The planner's Archive command: the person stays only when it is remembered.
    const bool setting = config.remember;
    // The order matters: with remember on, the person "5" survives the first round and is there
    // for the second to clear. The other way round it would be gone before the first case was
    // tried.
    for (const bool remember : {true, false}) {
        config.remember = remember;
        viewAnd([&] { lines->archiveJump(ArchivePage::Appointments, "", "", ""); });
        EXPECT_EQ(planner.locatePersonId, remember ? "5" : "");
        EXPECT_EQ(planner.locateAppId, "");
        // Without a row the filter is left as it was, whereas a jump with a row switches it off.
        EXPECT_TRUE(planner.filter);
    }
    // config is shared by the whole program, so the setting found at the start is put back for
    // later tests.
    config.remember = setting;
}

VELKORA_INSTANTIATE_ENGINES(ArchiveJumpTest);
