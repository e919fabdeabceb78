// The data grid on a real database of each engine under the offscreen
// platform: filling from a query, selecting by id, re-reading with and
// without comparison while a second workstation changes and deletes rows,
// editing in place with the keyboard, storing when the row is left, and
// every misuse text.

#include "controls/datarows.h"
#include "data/query.h"
#include "support/itemstable.h"
#include "support/testdatabase.h"
#include "support/widgetsenvironment.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTest>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

// Runs during static initialization, so the environment is registered before the tests start. The
// variable is there only to give the call a place to run, hence maybe_unused. googletest takes
// ownership of the environment and deletes it.
[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

// The text of the toolkit exception statement raises.
#define EXPECT_GRID_ERROR(statement, text)                                                         \
    try {                                                                                          \
        statement;                                                                                 \
        ADD_FAILURE() << "no exception from " #statement;                                          \
    } catch (const Exception& e) {                                                                 \
        EXPECT_EQ(e.message(), text);                                                              \
    }

// A list of items shown by a grid the way a window shows its lists: the
// grid's events run the window's queries.
class DataRowsTest : public DatabaseTest {
protected:
    // Returning from the base class's SetUp does not end this one, so a skip raised there has to
    // be checked before db() is used. The five items are committed because the tests change and
    // delete them over a second connection.
    void SetUp() override {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        link = std::make_unique<QueryLink>(db(), q);
        createItems(q);
        addItems(q, 1, 5);
        db().commit();

        grid = std::make_unique<TDataRows>();
        grid->resize(400, 300);
        // The order of the names fixes the column numbers used in all tests: NAME 0, CITY 1, NOTE
        // 2, ITEM_ID 3. Only three have a label, which leaves ITEM_ID without a header text. CITY
        // is missing from MetaSelect and so is the column that editing has to skip.
        grid->SetMetaData("NAME,CITY,NOTE,ITEM_ID");
        grid->SetMetaLabels("NAME,CITY,NOTE");
        grid->SetMetaRowId("ITEM_ID");
        grid->SetMetaSelect("NAME,NOTE");
        // The handler only points the grid at q, and the grid reads the rows from it afterwards.
        // The query therefore has to be a member that outlives the call, not a local of the
        // handler.
        grid->OnBeforeRefresh = [this](TDataRows&, Query*& rs, std::string&) {
            q.execSQL("select * from items order by ITEM_ID");
            rs = &q;
        };
        // The grid's own proposal is recorded first and overwritten after that, so afterRefresh
        // shows what the grid chose even when forcedSelectRow replaces it.
        grid->OnAfterRefresh = [this](TDataRows&, int& selectRow, bool isIdRow) {
            afterRefresh.push_back({selectRow, isIdRow});
            if (forcedSelectRow)
                selectRow = *forcedSelectRow;
        };
        // An id can be empty, for instance after the row's cells were emptied. "ITEM_ID=" with
        // nothing behind it would be an SQL error, so the condition becomes "is null"; id 2 gives
        // "ITEM_ID=2".
        grid->OnBeforeReadRow = [this](TDataRows&, Query*& rs, std::string id, bool& compare) {
            readIds.push_back(id);
            compares.push_back(compare);
            q.execSQL("select * from items where ITEM_ID" + (id.empty() ? " is null" : "=" + id));
            rs = &q;
        };
        grid->OnAfterReadRow = [this](TDataRows&, std::string) {
            statesAfterRead.push_back(grid->RowState());
        };
        // The id is recorded before failStore throws, so a failed store counts as a call too. The
        // texts are taken from grid->Row(), which works only because the grid stores before it
        // moves to another row. The update has a query of its own and leaves q alone.
        grid->OnStoreRow = [this](TDataRows&, std::string id) {
            stored.push_back(id);
            if (failStore)
                throw UserException(84);
            const int row = grid->Row();
            Query update;
            QueryLink updateLink(db(), update);
            update.execSQL("update items set NAME=" + dialect().quote(grid->getData(0, row)) +
                           ",NOTE=" + dialect().quote(grid->getData(2, row)) +
                           " where ITEM_ID=" + id);
            db().commit();
        };
    }
    // The grid goes first because its handlers use q and this fixture, then the link, before the
    // base class takes down its part. After a skipped SetUp both pointers are null and the resets
    // do nothing.
    void TearDown() override {
        grid.reset();
        link.reset();
        DatabaseTest::TearDown();
    }

    // Plays the other workstation: the statement runs on the second connection and is committed at
    // once, so that the grid's connection can see it at its next read.
    void changeOnSecond(const std::string& sql) {
        Query other;
        QueryLink otherLink(second(), other);
        other.execSQL(sql);
        second().commit();
    }
    // Gives the first column of the first row, as columns are counted from 1 here. A query without
    // rows gives an empty text, so a missing row cannot be told from an empty value.
    std::string scalar(const std::string& sql) {
        Query check;
        QueryLink checkLink(db(), check);
        check.execSQL(sql);
        return check.next() ? check.asText(check.fieldByColumn(1)) : "";
    }
    // Key events and focus checks need an active window, so this waits for it before setting the
    // focus. A failing ASSERT in here ends only this function; the calling test goes on.
    void showGrid() {
        grid->show();
        grid->activateWindow();
        QApplication::setActiveWindow(grid.get());
        ASSERT_TRUE(QTest::qWaitForWindowActive(grid.get()));
        grid->setFocus();
    }
    QWidget* focused() { return QApplication::focusWidget(); }

    Query q;
    std::unique_ptr<QueryLink> link;
    std::unique_ptr<TDataRows> grid;
    // One entry for each refresh that reached OnAfterRefresh: the row the grid proposed and
    // whether that row was found by its id.
    std::vector<std::pair<int, bool>> afterRefresh;
    // When set, replaces the row proposed to OnAfterRefresh, which lets a test hand the grid a row
    // number that does not exist.
    std::optional<int> forcedSelectRow;
    std::vector<std::string> readIds;
    // The compare flag of each read, in step with readIds: the same position belongs to the same
    // call of the fixture's handler.
    std::vector<bool> compares;
    std::vector<TRowState> statesAfterRead;
    std::vector<std::string> stored;
    bool failStore = false;
};

} // namespace

// Row 0 holds the labels, so five items make RowCount 6, and item n stands in row n. The Qt model
// has no label row: it counts 5 rows and gives the labels as header data.
TEST_P(DataRowsTest, RefreshFillsTheRowsAndSelectsTheRowWithTheId) {
    grid->refresh("3");
    EXPECT_EQ(grid->RowCount(), 6);
    EXPECT_EQ(grid->FixedRows(), 1);
    EXPECT_EQ(grid->Cells(0, 0), "NAME");
    EXPECT_EQ(grid->Cells(2, 0), "NOTE");
    EXPECT_EQ(grid->Cells(3, 0), ""); // the id column has no label
    EXPECT_EQ(grid->Cells(1, 4), "city4");
    EXPECT_EQ(grid->Cells(3, 5), "5");
    EXPECT_EQ(grid->Row(), 3);
    EXPECT_EQ(grid->Col(), 0);
    EXPECT_EQ(grid->Selection().Top, 3);
    EXPECT_EQ(grid->Selection().Bottom, 3);
    ASSERT_EQ(afterRefresh.size(), 1u);
    EXPECT_EQ(afterRefresh[0], std::make_pair(3, true));
    EXPECT_EQ(grid->RowState(), rsNone);
    EXPECT_EQ(grid->getId(3), "3");
    // The table shows the data rows and the labels as its header.
    EXPECT_EQ(grid->Table()->model()->rowCount(), 5);
    EXPECT_EQ(grid->Table()->model()->headerData(1, Qt::Horizontal).toString(), "CITY");
}

// Both an empty id and one that is not in the list fall back to row 1. The flag false tells the
// handler that the row is a substitute and was not found by id.
TEST_P(DataRowsTest, RefreshWithoutAMatchingIdSelectsTheFirstRow) {
    for (const std::string id : {"", "99"}) {
        afterRefresh.clear();
        grid->refresh(id);
        EXPECT_EQ(grid->Row(), 1) << id;
        ASSERT_EQ(afterRefresh.size(), 1u);
        EXPECT_EQ(afterRefresh[0], std::make_pair(1, false)) << id;
    }
}

TEST_P(DataRowsTest, AnEmptyResultLeavesOnlyTheLabelRow) {
    grid->refresh("2");
    q.execSQL("delete from items");
    db().commit();
    afterRefresh.clear();
    grid->refresh("2");
    EXPECT_EQ(grid->RowCount(), 1);
    // The label row counts as fixed only while data rows follow it. With an empty list it is the
    // single row left, so FixedRows drops from 1 to 0 and Row() 0 means that no data row is
    // current.
    EXPECT_EQ(grid->FixedRows(), 0);
    EXPECT_EQ(grid->Cells(1, 0), "CITY");
    EXPECT_EQ(grid->Row(), 0);
    EXPECT_EQ(grid->rowSelected(), 0);
    EXPECT_EQ(afterRefresh[0], std::make_pair(0, false));
    // Without a handler, or with one that gives no query, the grid is emptied too.
    grid->OnBeforeRefresh = nullptr;
    grid->refresh("");
    EXPECT_EQ(grid->RowCount(), 1);
}

// The rows of a list read again are written over the texts of the rows shown
// before: none of those may show through, whether the new list is shorter,
// holds NULLs, lacks a column, fails half-way or is longer again.
TEST_P(DataRowsTest, ARefreshShowsNoTextOfTheRowsShownBefore) {
    // MISSING is not a column of the table. It gives the grid a fifth column, number 4, that no
    // query fills, so any text seen there would be a leftover.
    grid->SetMetaData("NAME,CITY,NOTE,ITEM_ID,MISSING");
    grid->refresh("");
    ASSERT_EQ(grid->RowCount(), 6);
    changeOnSecond("update items set NOTE=NULL where ITEM_ID=2");
    changeOnSecond("delete from items where ITEM_ID>=4");
    grid->refresh("3");
    // Items 1 to 3 are left, plus the label row. Row 4 no longer exists, and asking for its cell
    // further down gives an empty text, not the old "name4".
    EXPECT_EQ(grid->RowCount(), 4);
    EXPECT_EQ(grid->Row(), 3);
    EXPECT_EQ(grid->Cells(2, 1), "note1");
    EXPECT_EQ(grid->Cells(2, 2), ""); // NULL
    EXPECT_EQ(grid->Cells(4, 3), ""); // not in the result
    EXPECT_EQ(grid->Cells(0, 4), ""); // beyond the rows
    EXPECT_EQ(grid->Table()->model()->rowCount(), 3);

    // A conversion that fails in the first row's CITY: the rows read so far
    // stay, the row read half-way holds nothing after the failure.
    grid->OnDataToCell = [](TDataRows&, int, std::string& data) {
        if (data == "city1")
            throw UserException(84);
    };
    EXPECT_THROW(grid->refresh(""), UserException);
    // The label row and the row in which the conversion failed. NAME was written before CITY
    // raised the exception, so column 0 has its text while columns 1 to 4 are blank, although the
    // same row was filled by the refresh before.
    EXPECT_EQ(grid->RowCount(), 2);
    EXPECT_EQ(grid->Cells(0, 1), "name1");
    for (int col : {1, 2, 3, 4})
        EXPECT_EQ(grid->Cells(col, 1), "") << col;
    EXPECT_EQ(grid->Cells(0, 2), "");

    // Longer again: every row as the database holds it.
    grid->OnDataToCell = nullptr;
    changeOnSecond("insert into items values(4,'name4',NULL,'note4')");
    changeOnSecond("insert into items values(5,'name5','city5',NULL)");
    grid->refresh("5");
    ASSERT_EQ(grid->RowCount(), 6);
    EXPECT_EQ(grid->Row(), 5);
    // The last entry of each row is the MISSING column. The list starts at the first data row,
    // hence rows[row - 1] below: grid row 1 is compared with entry 0.
    const std::vector<std::vector<std::string>> rows = {{"name1", "city1", "note1", "1", ""},
                                                        {"name2", "city2", "", "2", ""},
                                                        {"name3", "city3", "note3", "3", ""},
                                                        {"name4", "", "note4", "4", ""},
                                                        {"name5", "city5", "", "5", ""}};
    for (int row = 1; row <= 5; ++row)
        for (int col = 0; col < 5; ++col)
            EXPECT_EQ(grid->Cells(col, row), rows[row - 1][col]) << col << "," << row;
}

TEST_P(DataRowsTest, AnIdWithAnEmptyPartIsEmptyAndTheFirstOfTwoEqualIdsIsSelected) {
    changeOnSecond("insert into items values(6,'name6',NULL,'note6')");
    // An id of two columns is joined with a comma, as in "2,city2". Item 6 has no CITY, and its id
    // is then empty as a whole, not "6,": half an id would not identify a row.
    grid->SetMetaRowId("ITEM_ID,CITY");
    grid->refresh("");
    EXPECT_EQ(grid->getId(2), "2,city2");
    EXPECT_EQ(grid->getId(6), "");
    // Two rows with the same id: the first one is selected.
    grid->OnDataToCell = [](TDataRows&, int meta, std::string& data) {
        if (meta == 1)
            data = "same";
    };
    // The database holds city1, city2 and so on; "same" exists only after OnDataToCell has run.
    // That the refresh finds it shows that ids are matched on the converted texts. All six rows
    // now have this id, and row 1 wins.
    grid->SetMetaRowId("CITY");
    grid->refresh("same");
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(afterRefresh.back(), std::make_pair(1, true));
}

TEST_P(DataRowsTest, RefreshNextSelectsTheRowAfterTheOneThatDisappeared) {
    grid->refresh("3");
    changeOnSecond("delete from items where ITEM_ID=3");
    // The list is now 1, 2, 4, 5. The item that followed the vanished one, 4, becomes current, and
    // RowCount falls from 6 to 5.
    grid->refreshNext();
    EXPECT_EQ(grid->getId(grid->Row()), "4");
    EXPECT_EQ(grid->RowCount(), 5);

    // The last row, taken out of the list as windows do: the one before it
    // is selected.
    grid->refresh("5");
    changeOnSecond("delete from items where ITEM_ID=5");
    // Empties the row in the grid before the list is read again, so the current row has no id of
    // its own any more. As nothing follows item 5, the selection falls back to item 4.
    grid->clearRow(grid->Row());
    grid->refreshNext();
    EXPECT_EQ(grid->getId(grid->Row()), "4");

    // The only row: the grid is empty afterwards.
    changeOnSecond("delete from items where ITEM_ID<>4");
    grid->refresh("4");
    changeOnSecond("delete from items");
    grid->clearRow(grid->Row());
    grid->refreshNext();
    EXPECT_EQ(grid->RowCount(), 1);
    EXPECT_EQ(grid->Row(), 0);
}

TEST_P(DataRowsTest, ComparingReadFlagsExactlyTheColumnsAnotherWorkstationChanged) {
    grid->refresh("2");
    // NOTE is set to the text it already has. The comparison looks at values, not at which columns
    // were written, so only CITY may be flagged.
    changeOnSecond("update items set CITY='Delft',NOTE='note2' where ITEM_ID=2");
    grid->readRow(true);
    EXPECT_EQ(grid->RowState(), rsChanged);
    EXPECT_FALSE(grid->changedColumn(0));
    EXPECT_TRUE(grid->changedColumn(1));
    EXPECT_FALSE(grid->changedColumn(2));
    EXPECT_EQ(grid->Cells(1, 2), "Delft");
    EXPECT_EQ(readIds, std::vector<std::string>{"2"});
    // The state is already settled when OnAfterReadRow runs, so a handler can react to rsChanged
    // there.
    EXPECT_EQ(statesAfterRead, std::vector<TRowState>{rsChanged});

    // A plain read never flags.
    changeOnSecond("update items set CITY='Leiden' where ITEM_ID=2");
    grid->readRow(false);
    EXPECT_EQ(grid->RowState(), rsPresent);
    EXPECT_FALSE(grid->changedColumn(1));
    EXPECT_EQ(grid->Cells(1, 2), "Leiden");

    // Moving to another row clears the state.
    grid->readRow(true);
    // The plain read before already put "Leiden" in the cell. This comparing read finds no
    // difference and ends in rsPresent, not rsChanged.
    EXPECT_EQ(grid->RowState(), rsPresent);
    grid->MoveCurrent(0, 3);
    EXPECT_EQ(grid->RowState(), rsNone);
}

TEST_P(DataRowsTest, ReadingARowAnotherWorkstationDeletedEmptiesIt) {
    grid->refresh("4");
    changeOnSecond("delete from items where ITEM_ID=4");
    grid->readRow(true);
    EXPECT_EQ(grid->RowState(), rsEmpty);
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(grid->Cells(c, 4), "") << c;
    EXPECT_EQ(statesAfterRead, std::vector<TRowState>{rsEmpty});
    // editRow still opens the editor on it (the owner reacts to rsEmpty).
    changeOnSecond("insert into items values(4,'back','again','here')");
    // The row has to be filled again, because the read above emptied its cells, the id included.
    grid->refresh("4");
    changeOnSecond("delete from items where ITEM_ID=4");
    grid->editRow();
    EXPECT_EQ(grid->RowState(), rsEditing);
    EXPECT_EQ(statesAfterRead.back(), rsEmpty);
    // The read inside editRow found nothing and emptied the cells, ITEM_ID among them, so the edit
    // is opened on a row without an id. The state moved from rsEmpty, as the handler saw it, to
    // rsEditing.
    EXPECT_EQ(grid->editId(), "");
}

// No query is not the same as a query without rows: the second empties the row and gives rsEmpty,
// the first leaves cells and state as they were.
TEST_P(DataRowsTest, ReadWithoutAQueryKeepsTheCellsAndTheStateNone) {
    grid->refresh("1");
    grid->OnBeforeReadRow = nullptr;
    grid->readRow(true);
    EXPECT_EQ(grid->RowState(), rsNone);
    EXPECT_EQ(grid->Cells(0, 1), "name1");
}

TEST_P(DataRowsTest, ColumnsMissingFromTheReadKeepTheirText) {
    grid->refresh("1");
    grid->OnBeforeReadRow = [this](TDataRows&, Query*& rs, std::string id, bool&) {
        q.execSQL("select ITEM_ID, CITY from items where ITEM_ID=" + id);
        rs = &q;
    };
    // Makes the cell differ from the database's "name1". As the query has no NAME column, the cell
    // must be neither overwritten nor flagged as changed, whereas CITY, which is in the result, is
    // both.
    grid->SetCells(0, 1, "shown");
    changeOnSecond("update items set CITY='Gouda' where ITEM_ID=1");
    grid->readRow(true);
    EXPECT_EQ(grid->Cells(0, 1), "shown");
    EXPECT_EQ(grid->Cells(1, 1), "Gouda");
    EXPECT_FALSE(grid->changedColumn(0));
    EXPECT_TRUE(grid->changedColumn(1));
}

TEST_P(DataRowsTest, EveryMisuseHasItsText) {
    grid->refresh("1");
    // Ignores the id and returns all five items, which a read of one row must refuse. The error
    // comes only after the first of them has been written to the cells.
    grid->OnBeforeReadRow = [this](TDataRows&, Query*& rs, std::string, bool&) {
        q.execSQL("select * from items order by ITEM_ID");
        rs = &q;
    };
    EXPECT_GRID_ERROR(grid->readRow(false), "DataRows::readRow, result set returned multiple rows");
    EXPECT_EQ(grid->Cells(0, 1), "name1"); // the first row's values are in
    // Storing needs an open edit, and none has been started here.
    EXPECT_GRID_ERROR(grid->storeRow(), "DataRows::storeRow, invalid RowState");
    // The four columns are 0 to 3, so 4 is the first number past the end. In the same way 6 is the
    // first row past the end below, where the rows are 0 to 5. getId also refuses row 0, which
    // holds the labels.
    EXPECT_GRID_ERROR(grid->editCol(4), "DataRows::editCol, invalid col");
    EXPECT_GRID_ERROR(grid->editCol(-1), "DataRows::editCol, invalid col");
    EXPECT_GRID_ERROR(grid->clearRow(6), "DataRows::clearRow, invalid row");
    EXPECT_GRID_ERROR(grid->clearRow(-1), "DataRows::clearRow, invalid row");
    EXPECT_GRID_ERROR(grid->getId(0), "DataRows::getId, invalid row");
    EXPECT_GRID_ERROR(grid->getId(6), "DataRows::getId, invalid row");
    EXPECT_GRID_ERROR(grid->printRow(6, *std::make_unique<TRect>()),
                      "DataRows::PrintRow, invalid row");

    // A handler's answer is checked as well: -1 and 6 lie just outside rows 0 to 5. The override
    // is reset afterwards, or the later refreshes would fail on it.
    forcedSelectRow = -1;
    EXPECT_GRID_ERROR(grid->refresh(""), "DataRows::refresh, invalid SelectRow");
    forcedSelectRow = 6;
    EXPECT_GRID_ERROR(grid->refresh(""), "DataRows::refresh, invalid SelectRow");
    forcedSelectRow.reset();

    // The new id columns are accepted without complaint although NUMBER is not in MetaData; the
    // error comes when an id is put together.
    grid->SetMetaRowId("ITEM_ID,NUMBER");
    EXPECT_GRID_ERROR(grid->getId(1), "DataRows::getId, could not find id column NUMBER");
    grid->SetMetaRowId("ITEM_ID");

    // editRow reads the row before it opens the editor, so the handler that returned all items has
    // to make way for one that returns a single row.
    grid->OnBeforeReadRow = [this](TDataRows&, Query*& rs, std::string id, bool&) {
        q.execSQL("select * from items where ITEM_ID=" + id);
        rs = &q;
    };
    grid->refresh("1");
    grid->editRow();
    EXPECT_GRID_ERROR(grid->refresh(""), "DataRows::refresh, invalid RowState");
    EXPECT_GRID_ERROR(grid->readRow(true), "DataRows::readRow, invalid RowState");
    EXPECT_GRID_ERROR(grid->editRow(), "DataRows::editRow, invalid RowState");
    // Ends the edit. While the state is rsEditing, the refresh of the emptied table below would be
    // refused as well.
    grid->clearRowState();

    q.execSQL("delete from items");
    db().commit();
    grid->refresh("");
    EXPECT_GRID_ERROR(grid->readRow(true), "DataRows::readRow, cannot read selection");
    EXPECT_GRID_ERROR(grid->editRow(), "DataRows::editRow, cannot edit selection");

    grid->SetMetaSelect("");
    EXPECT_GRID_ERROR(grid->SetEditorMode(true), "DataRows::SetEditorMode, no selectable col");
}

// The state is still rsEditing after the rows are gone, so storeRow gets past its check of the
// state and is stopped by the check for a data row. That is why the text differs from the one for
// storing without an edit.
TEST_P(DataRowsTest, StoringWithoutADataRowIsRefused) {
    grid->refresh("1");
    grid->editRow();
    // The rows go while the row is being edited (an owner rebuilt them).
    grid->SetRowCount(1);
    EXPECT_GRID_ERROR(grid->storeRow(), "DataRows::storeRow, cannot store selection");
}

TEST_P(DataRowsTest, EditRowWithoutEditableColumnsDoesNothing) {
    grid->SetMetaSelect("");
    grid->refresh("2");
    grid->editRow();
    EXPECT_EQ(grid->RowState(), rsNone);
    // editRow gives up before it reads: with no column to edit, OnBeforeReadRow is not called at
    // all.
    EXPECT_TRUE(readIds.empty());
    // MetaData with fewer names than MetaSelect ignores the surplus.
    grid->SetMetaSelect("NAME,ZIP");
    EXPECT_TRUE(grid->selectable(0));
    // Names are matched, not places: ZIP is second in MetaSelect, but that does not open the
    // second column, CITY.
    EXPECT_FALSE(grid->selectable(1));
}

TEST_P(DataRowsTest, EditingGoesOnlyToTheEditableColumnsWithTabAndArrows) {
    showGrid();
    grid->refresh("2");
    grid->editRow();
    // Opening an edit costs exactly one read, and it is a comparing one, so changes made elsewhere
    // since the refresh can be noticed first.
    EXPECT_EQ(compares, std::vector<bool>{true});
    EXPECT_EQ(grid->RowState(), rsEditing);
    EXPECT_EQ(grid->editId(), "2");
    EXPECT_EQ(grid->Col(), 0);
    QLineEdit* editor = grid->InplaceEditor();
    ASSERT_TRUE(editor->isVisible());
    EXPECT_EQ(focused(), editor);
    EXPECT_EQ(editor->text(), "name2");
    // Grid row 2 is model row 1, because the model leaves out the label row.
    EXPECT_EQ(editor->geometry(), grid->Table()->visualRect(grid->Table()->model()->index(1, 0)));

    // Tab skips CITY, which is not edited.
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(grid->Col(), 2);
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(editor->text(), "note2");
    // No editable column after NOTE: Tab stays.
    QTest::keyClick(editor, Qt::Key_Tab);
    EXPECT_EQ(grid->Col(), 2);
    editor->selectAll();
    QTest::keyClicks(editor, "typed");
    // Typed text goes into the cell with the keystrokes; nothing has been stored yet, as the empty
    // list of stored ids below confirms.
    EXPECT_EQ(grid->Cells(2, 2), "typed");
    // Shift+Tab goes back over CITY; in column 0 it does nothing.
    QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(grid->Col(), 0);
    QTest::keyClick(editor, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(grid->Col(), 0);
    EXPECT_EQ(grid->Row(), 2);
    EXPECT_EQ(grid->RowState(), rsEditing);
    EXPECT_TRUE(stored.empty());

    // Down leaves the row: it is stored, and whole rows are selected again.
    QTest::keyClick(editor, Qt::Key_Down);
    EXPECT_EQ(stored, std::vector<std::string>{"2"});
    EXPECT_EQ(grid->Row(), 3);
    EXPECT_EQ(grid->RowState(), rsNone);
    EXPECT_FALSE(editor->isVisible());
    EXPECT_FALSE(grid->editingOption());
    EXPECT_EQ(scalar("select NOTE from items where ITEM_ID=2"), "typed");
    EXPECT_TRUE(grid->isSelected(1, 3)); // the whole row
}

TEST_P(DataRowsTest, ArrowsInTheTableMoveWholeRowsAndSelectingAColumnSkipsToAnEditableOne) {
    showGrid();
    grid->refresh("1");
    QTest::keyClick(grid->Table(), Qt::Key_Down);
    QTest::keyClick(grid->Table(), Qt::Key_Down);
    EXPECT_EQ(grid->Row(), 3);
    QTest::keyClick(grid->Table(), Qt::Key_Up);
    EXPECT_EQ(grid->Row(), 2);
    QTest::keyClick(grid->Table(), Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(grid->Selection().Top, 2);
    EXPECT_EQ(grid->Selection().Bottom, 3);
    // rowSelected does more than report: it shrinks the selection of rows 2 and 3 to the current
    // row 3, which is why Top changes between the two checks.
    EXPECT_EQ(grid->rowSelected(), 3); // reduced to the current row
    EXPECT_EQ(grid->Selection().Top, 3);

    grid->editCol(1); // CITY is not edited: the editor opens, the column stays
    EXPECT_EQ(grid->RowState(), rsEditing);
    EXPECT_EQ(grid->Col(), 0);
    grid->editCol(2);
    EXPECT_EQ(grid->Col(), 2);
    // A move to CITY from NOTE walks left to NAME.
    EXPECT_FALSE(grid->SelectCell(1, 3));
    EXPECT_EQ(grid->Col(), 0);
}

TEST_P(DataRowsTest, ClickingAnotherRowStoresTheEditedOneFirst) {
    showGrid();
    grid->refresh("1");
    grid->editRow();
    QTest::keyClicks(grid->InplaceEditor(), "X");
    // CellRect counts in the grid's coordinates, but the click goes to the table's viewport, so
    // the point is mapped before it is sent.
    const QPoint row4 = grid->CellRect(1, 4).center();
    QTest::mouseClick(grid->Table()->viewport(), Qt::LeftButton, {},
                      grid->Table()->viewport()->mapFrom(grid.get(), row4));
    EXPECT_EQ(stored, std::vector<std::string>{"1"});
    EXPECT_EQ(grid->Row(), 4);
    EXPECT_EQ(scalar("select NAME from items where ITEM_ID=1"), "name1X");

    // A failing store: the edit is closed and the move does not happen.
    grid->editRow();
    failStore = true;
    // The exception of the handler comes out of the call that caused the move. Row 4 stays
    // current, but the state is rsNone: the edit is not reopened, and a further move would not try
    // to store again.
    EXPECT_THROW(grid->MoveCurrent(0, 2), UserException);
    EXPECT_EQ(grid->Row(), 4);
    EXPECT_EQ(grid->RowState(), rsNone);
}

TEST_P(DataRowsTest, EnterAndLeavingTheGridStoreTheRow) {
    QWidget window;
    auto* other = new QLineEdit(&window);
    // The grid needs a neighbour that can take the focus, so both get a common parent. That parent
    // would also delete the grid, which the fixture's unique_ptr owns; the parent is therefore
    // taken away again at the end, before the window is destroyed.
    grid->setParent(&window);
    window.show();
    window.activateWindow();
    QApplication::setActiveWindow(&window);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    grid->refresh("3");
    grid->editRow();
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Return);
    EXPECT_EQ(stored, std::vector<std::string>{"3"});
    EXPECT_EQ(grid->Row(), 3);

    bool exited = false;
    grid->OnExit = [&](TDataRows&) { exited = true; };
    grid->editRow();
    other->setFocus(Qt::TabFocusReason);
    // The first "3" came from Enter, which stores and stays on the row; the second comes from the
    // focus leaving the grid.
    EXPECT_EQ(stored, (std::vector<std::string>{"3", "3"}));
    EXPECT_TRUE(exited);
    EXPECT_EQ(grid->RowState(), rsNone);
    grid->setParent(nullptr);
}

TEST_P(DataRowsTest, TheEditorUsesTheOwnersEditMask) {
    showGrid();
    grid->OnGetEditMask = [](TDataRows&, int col, int, QString& mask) {
        if (col == 2)
            mask = "LLLL0;1;_";
    };
    grid->refresh("5");
    grid->editCol(2);
    EXPECT_EQ(grid->InplaceEditor()->inputMask(), "AAAA9;_");
    EXPECT_EQ(grid->InplaceEditor()->text(), "note5");
    // The mask is asked for again for each column the editor enters. The handler leaves the mask
    // of column 0 alone, so the mask of NOTE must not linger there.
    QTest::keyClick(grid->InplaceEditor(), Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(grid->InplaceEditor()->inputMask(), "");
}

TEST_P(DataRowsTest, APostcodeAndAShortTelephoneNumberTypedThroughTheirMasks) {
    showGrid();
    // The persons' masks: postcode mode "ccccaa", telephone length 10.
    grid->OnGetEditMask = [](TDataRows&, int col, int, QString& mask) {
        mask = col == 0 ? ">aaaaaa;0;*" : "9999999999;0;*";
    };
    // Empty cells: the caret starts at the mask's first place, not behind it.
    q.execSQL("update items set NAME='',NOTE='' where ITEM_ID=2");
    // The update above is not committed, but the grid reads over the same connection and sees it.
    grid->refresh("2");
    grid->editCol(0);
    QLineEdit* editor = grid->InplaceEditor();
    EXPECT_EQ(editor->displayText(), "******");
    EXPECT_EQ(editor->cursorPosition(), 0);
    QTest::keyClicks(editor, "1234ab");
    EXPECT_EQ(editor->displayText(), "1234AB");
    // The ">" in the mask turns the letters into capitals, and the cell receives the converted
    // text, not the keys as typed.
    EXPECT_EQ(grid->Cells(0, 2), "1234AB");
    QTest::keyClick(editor, Qt::Key_Tab); // on to the note
    ASSERT_EQ(grid->Col(), 2);
    QTest::keyClicks(editor, "06");
    // End goes behind the mask; the caret comes back to the text's end.
    QTest::keyClick(editor, Qt::Key_End);
    // Two of the ten places are filled, so the text ends at position 2. Were the caret left behind
    // the mask, the digits typed next would not join on to "06".
    EXPECT_EQ(editor->cursorPosition(), 2);
    QTest::keyClicks(editor, "12");
    EXPECT_EQ(editor->displayText(), "0612******");
    // The unused places are shown as "*" but are not part of the text in the cell. A single Return
    // then stores both columns, as the two queries below show.
    EXPECT_EQ(grid->Cells(2, 2), "0612");
    QTest::keyClick(editor, Qt::Key_Return);
    EXPECT_EQ(scalar("select NAME from items where ITEM_ID=2"), "1234AB");
    EXPECT_EQ(scalar("select NOTE from items where ITEM_ID=2"), "0612");
}

// The lists write a mask as places, a flag for keeping literals, and the blank character,
// separated by semicolons. Qt's notation has only the places and the blank, so the flag disappears
// from inputMask and takes effect in stored() instead.
TEST(EditMask, TheListsMasksInQtsNotation) {
    const std::pair<const char*, const char*> masks[] = {
        {">aaaa;0;*", ">nnnn;*"}, // a postcode of four letters or digits, upper case
        {"9;0;*", "0;*"},         // one optional digit
        {"99;0;*", "00;*"},       // two
        {"9999;0;*", "0000;*"},   // a telephone number of four digits
        {"LLLL0;1;_", "AAAA9;_"}, // required letters and a required digit
        {"<>cC#", "!xX#; "},      // as typed, any characters, a digit or sign
        {"99-99", "00-00; "},     // a literal; the blank is a space by default
        {"\\9a;0;*", "\\9n;*"},   // an escaped mask character is a literal
        {"xn", "\\x\\n; "},       // Qt's mask characters stay literals
        {"", ""},
    };
    for (const auto& [lists, qt] : masks)
        EXPECT_EQ(EditMask::fromEditMask(lists).inputMask, qt) << lists;
    // Literals are left out of the stored text when the mask says so.
    EXPECT_EQ(EditMask::fromEditMask("99-99;0;_").stored("12-34"), "1234");
    EXPECT_EQ(EditMask::fromEditMask("99-99;1;_").stored("12-34"), "12-34");
}

TEST_P(DataRowsTest, OneHandlerServesSeveralGridsThroughTheSender) {
    // A second grid with other columns: here CITY is column 0. Both grids share q, which works
    // because one refresh has finished reading before the next one runs its query.
    TDataRows other;
    other.SetMetaData("CITY,ITEM_ID");
    other.SetMetaLabels("CITY");
    other.SetMetaRowId("ITEM_ID");
    std::vector<TDataRows*> refreshed;
    auto handler = [&](TDataRows& sender, Query*& rs, std::string&) {
        refreshed.push_back(&sender);
        q.execSQL(&sender == grid.get() ? "select * from items order by ITEM_ID"
                                        : "select * from items order by ITEM_ID desc");
        rs = &q;
    };
    grid->OnBeforeRefresh = handler;
    other.OnBeforeRefresh = handler;
    grid->refresh("");
    other.refresh("");
    EXPECT_EQ(refreshed, (std::vector<TDataRows*>{grid.get(), &other}));
    EXPECT_EQ(grid->Cells(1, 1), "city1");
    // The handler knew this sender as the second grid and sorted downwards, so the first data row
    // is item 5.
    EXPECT_EQ(other.Cells(0, 1), "city5");
}

TEST_P(DataRowsTest, SelectAllSpansTheDataRowsUnlessEditing) {
    grid->refresh("3");
    EXPECT_TRUE(grid->selectAll());
    // Selecting all also moves the current row, from 3 to the first data row. The label row stays
    // out of the selection, which runs from 1 to 5.
    EXPECT_EQ(grid->Row(), 1);
    EXPECT_EQ(grid->Selection().Top, 1);
    EXPECT_EQ(grid->Selection().Bottom, 5);
    grid->editRow();
    EXPECT_FALSE(grid->selectAll());
    grid->clearRowState();
    changeOnSecond("delete from items");
    grid->refresh("");
    EXPECT_FALSE(grid->selectAll());
}

TEST_P(DataRowsTest, ColumnsWithoutALabelAreNeverShown) {
    grid->SetColWidths(0, 120);
    // A width for a column without a label is ignored: it still reads 0 and the column stays
    // hidden, so ids cannot come into view by way of stored widths.
    grid->SetColWidths(3, 200);
    EXPECT_EQ(grid->ColWidths(0), 120);
    EXPECT_EQ(grid->ColWidths(3), 0);
    EXPECT_TRUE(grid->Table()->isColumnHidden(3));
    EXPECT_FALSE(grid->Table()->isColumnHidden(2));
}

TEST_P(DataRowsTest, ConversionsRunBothWays) {
    grid->OnDataToCell = [](TDataRows&, int meta, std::string& data) {
        if (meta == 1)
            data = "<" + data + ">";
    };
    grid->OnCellToData = [](TDataRows&, int meta, std::string& data) {
        // The size is checked because the subtraction is unsigned: for a text of one character,
        // size() - 2 would wrap to a huge number, and substr(1) on an empty text throws.
        if (meta == 1 && data.size() >= 2)
            data = data.substr(1, data.size() - 2);
    };
    grid->refresh("1");
    EXPECT_EQ(grid->Cells(1, 1), "<city1>");
    EXPECT_EQ(grid->getData(1, 1), "city1");
    // setData takes the database's form and converts it for the cell, "x" to "<x>"; getData goes
    // the other way, "<city1>" to "city1". Cells gives the text as shown, without conversion.
    grid->setData("x", 1, 2);
    EXPECT_EQ(grid->Cells(1, 2), "<x>");
    grid->clearRow(2);
    // clearRow sends an empty value through OnDataToCell too, so a converted column shows what the
    // conversion makes of nothing. NAME, which the handler leaves alone, is really empty.
    EXPECT_EQ(grid->Cells(1, 2), "<>");
    EXPECT_EQ(grid->Cells(0, 2), "");
}

VELKORA_INSTANTIATE_ENGINES(DataRowsTest);

TEST(DataRowsLists, CommaTextsKeepQuotedBlanks) {
    EXPECT_EQ(splitCommaText("NAME,\"LAST MODIFIED\",x"),
              (std::vector<std::string>{"NAME", "LAST MODIFIED", "x"}));
    // Outside quotes a blank separates items just as a comma does, and blanks around a comma add
    // no empty items. Hence a name with a blank, such as LAST MODIFIED, has to be quoted, and
    // joinCommaText adds the quotes only where they are needed.
    EXPECT_EQ(splitCommaText(" a , b c"), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_EQ(splitCommaText(""), std::vector<std::string>{});
    EXPECT_EQ(splitCommaText("\"say \"\"hi\"\"\""), std::vector<std::string>{"say \"hi\""});
    EXPECT_EQ(joinCommaText({"NAME", "LAST MODIFIED"}), "NAME,\"LAST MODIFIED\"");
    TMetaList list;
    list.setCommaText("PERSONAL_ID,DOC_NAME");
    // Names are found regardless of upper or lower case, but only as a whole: "DOC" does not match
    // DOC_NAME.
    EXPECT_EQ(list.IndexOf("doc_name"), 1);
    EXPECT_EQ(list.IndexOf("DOC"), -1);
}

TEST(DataRowsLists, ConstructionDefaults) {
    TDataRows grid;
    // A new grid already has its label row, the same shape as after a refresh without results.
    EXPECT_EQ(grid.RowCount(), 1);
    EXPECT_EQ(grid.FixedRows(), 0);
    EXPECT_EQ(grid.FixedCols(), 0);
    EXPECT_EQ(grid.DefaultRowHeight(), 18);
    EXPECT_EQ(grid.RowState(), rsNone);
    EXPECT_TRUE(grid.DefaultPrinting);
    EXPECT_EQ(grid.PrintCellPadding(), 10);
    // A negative padding is ignored and the previous value stays; it is not cut off to 0.
    grid.setPrintCellPadding(-3);
    EXPECT_EQ(grid.PrintCellPadding(), 10);
    EXPECT_EQ(grid.Table()->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
}
