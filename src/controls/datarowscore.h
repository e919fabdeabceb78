#pragma once
// The rules of the data grid, apart from any widget: the cells of a grid
// whose row 0 holds the labels, the column names of the result set with
// their flags, the row ids, the state of the current row, and every
// operation that fills, re-reads, edits and stores rows through the owner's
// events. Which column may be edited, when a row is stored and where the
// current cell may go are decided here, so that they can be driven without a
// window. TDataRows (datarows.h) shows these cells in a table widget and
// forwards the user's keys and clicks.

#include <functional>
#include <string>
#include <vector>

class Query;
class TDataRows;

// The state of the current row.
enum TRowState : unsigned char {
    rsEditing = 0, // the current row is being edited; the in-place editor is active
    rsChanged = 1, // the last comparing read found values that differ from what was shown
    rsPresent = 2, // the last read found the row
    rsEmpty = 3,   // the last read found no row (the row was emptied)
    rsNone = 4     // no read since the last refresh or store
};

// The flag word of a result-set column.
enum TColumnFlag : int {
    cfSelectable = 1, // the column is edited in place
    cfChanged = 2     // a comparing read found another value than the cell showed
};

// Items of a comma text: separated by commas or blanks, an item holding a
// blank between double quotes ("LAST MODIFIED"), a quote inside doubled.
std::vector<std::string> splitCommaText(const std::string& text);
std::string joinCommaText(const std::vector<std::string>& items);

// A list of names with one flag word each; names compare without regard to case.
class TMetaList {
public:
    void setCommaText(const std::string& text);
    std::string commaText() const { return joinCommaText(names_); }

    int Count() const { return static_cast<int>(names_.size()); }
    const std::string& operator[](int index) const { return names_[static_cast<size_t>(index)]; }
    // The index of name, -1 when absent.
    int IndexOf(const std::string& name) const;
    bool contains(const std::string& name) const { return IndexOf(name) >= 0; }

    // The flag word of an entry (0 outside the list).
    int Flags(int index) const;
    bool hasFlag(int index, int flag) const { return (Flags(index) & flag) != 0; }
    void setFlag(int index, int flag);
    void clearFlag(int flag);

private:
    std::vector<std::string> names_;
    std::vector<int> flags_;
};

class DataRowsCore {
public:
    // A row id: the values of the id columns joined with ",".
    using id_t = std::string;
    // A query that has executed its statement and stands before its first row.
    using QueryPtr = Query*;

    // Every event passes the grid itself, so that one handler serves several grids.
    using TBeforeRefreshEvent =
        std::function<void(TDataRows& Sender, QueryPtr& ResultSet, id_t& Id)>;
    using TAfterRefreshEvent = std::function<void(TDataRows& Sender, int& SelectRow, bool IsIdRow)>;
    using TBeforeReadRowEvent =
        std::function<void(TDataRows& Sender, QueryPtr& ResultSet, id_t Id, bool& Compare)>;
    using TRowIdEvent = std::function<void(TDataRows& Sender, id_t Id)>;
    using TConvertEvent = std::function<void(TDataRows& Sender, int meta, std::string& data)>;
    using TSelectCellEvent =
        std::function<void(TDataRows& Sender, int ACol, int ARow, bool& CanSelect)>;

    DataRowsCore();
    virtual ~DataRowsCore();
    DataRowsCore(const DataRowsCore&) = delete;
    DataRowsCore& operator=(const DataRowsCore&) = delete;

    // ---- the column lists (the control owns them)
    TMetaList Meta;   // result-set column names, one per grid column
    TMetaList Labels; // header texts of the visible columns
    TMetaList RowId;  // the columns that form the row id
    TMetaList Select; // the editable columns

    // Comma-text properties. MetaData sets the columns (ColCount follows),
    // re-applies MetaSelect and clears the row state; MetaLabels writes the
    // labels into row 0; MetaSelect flags the editable columns.
    void SetMetaData(const std::string& text);
    std::string MetaData() const { return Meta.commaText(); }
    void SetMetaLabels(const std::string& text);
    std::string MetaLabels() const { return Labels.commaText(); }
    void SetMetaRowId(const std::string& text);
    std::string MetaRowId() const { return RowId.commaText(); }
    void SetMetaSelect(const std::string& text);
    std::string MetaSelect() const { return Select.commaText(); }

    TRowState RowState() const { return rowState_; }
    // The id of the row whose editing began last (passed to OnStoreRow).
    const id_t& editId() const { return editId_; }

    // ---- events (none assigned at construction)
    TBeforeRefreshEvent OnBeforeRefresh;
    TAfterRefreshEvent OnAfterRefresh;
    TBeforeReadRowEvent OnBeforeReadRow;
    TRowIdEvent OnAfterReadRow;
    TRowIdEvent OnStoreRow;
    TConvertEvent OnDataToCell;
    TConvertEvent OnCellToData;
    // The toolkit's question whether a cell may become current.
    TSelectCellEvent OnSelectCell;

    // ---- the grid: cells, counts, current cell and selection
    int ColCount() const { return colCount_; }
    void SetColCount(int count);
    int RowCount() const { return rowCount_; }
    // Also sets FixedRows: 1 when there is a data row, else 0.
    void SetRowCount(int count);
    int getRowCount() const { return rowCount_; }
    void setRowCount(int count) { SetRowCount(count); }
    int FixedRows() const { return rowCount_ > 1 ? 1 : 0; }
    int FixedCols() const { return 0; }
    // The cell text; "" outside the grid (writes outside are ignored).
    const std::string& Cells(int col, int row) const;
    void SetCells(int col, int row, std::string text);

    int Col() const { return col_; }
    int Row() const { return row_; }
    struct GridRect {
        int Left = 0, Top = 0, Right = 0, Bottom = 0;
    };
    // The selected cells (rows Top..Bottom, columns Left..Right).
    GridRect Selection() const;
    bool isSelected(int col, int row) const;

    // The grid's options: editing (cells edited in place) and row select
    // (whole rows selected) are exclusive; the toolkit's editor mode is the
    // in-place editor shown.
    bool editingOption() const { return editing_; }
    bool rowSelectOption() const { return !editing_; }
    bool EditorMode() const { return editorMode_; }

    // ---- operations
    // Rebuilds all data rows from OnBeforeRefresh's query and selects the row
    // whose id equals Id (the first data row when none does).
    void refresh(id_t Id);
    // Refreshes and selects the row after the current one (or before it).
    void refreshNext();
    // Re-reads the current row; with Compare the cells that differ are flagged.
    void readRow(bool Compare);
    // Starts editing the current row (after a comparing read).
    void editRow();
    // Starts editing the current row at column col.
    void editCol(int col);
    // Ends editing and raises OnStoreRow with editId.
    void storeRow();
    // Every cell of the row := the cell form of "".
    void clearRow(int row);
    // Leaves editing, clears every cfChanged flag; state rsNone.
    void clearRowState();
    // The current data row after reducing a multi-row selection to it; 0 without one.
    int rowSelected();
    // Selects all data rows; false while editing or without data rows.
    bool selectAll();
    id_t getId(int row) const;
    std::string getData(int col, int row) const { return cell2data(col, Cells(col, row)); }
    void setData(std::string data, int col, int row) { SetCells(col, row, data2cell(col, data)); }
    std::string cell2data(int col, std::string data) const;
    std::string data2cell(int col, std::string data) const;
    // Switches the in-place editor on (at the first editable column when the
    // editing option is not set yet) or off (whole rows selected again).
    virtual void SetEditorMode(bool on);
    // Keeps the editor's caret inside its text and the editor over the current cell.
    virtual void showCaret() {}

    // The toolkit's question whether (ACol, ARow) may become current: leaving
    // the row stores it (or clears its state); while editing, a column that is
    // not editable passes the move on to the next editable one in the
    // direction of travel and is itself refused.
    virtual bool SelectCell(int ACol, int ARow);
    // Makes (ACol, ARow) current when SelectCell allows it; extend keeps the
    // anchor (Shift) so that the selection spans the rows between.
    bool MoveCurrent(int ACol, int ARow, bool extend = false);

    // The toolkit grid's keys: arrows, Tab, pages, Home and End move the
    // current cell as a string grid does. True when the key was a move key.
    enum class GridKey { Up, Down, Left, Right, PageUp, PageDown, Home, End, Tab, BackTab };
    bool moveByKey(GridKey key, bool shift, bool ctrl, int pageRows);
    // A key as the control handles it: Shift+Tab in column 0 is swallowed
    // (it never wraps to the row before); after Tab while the row is edited
    // the editor reopens in the cell the move reached.
    bool keyDown(GridKey key, bool shift, bool ctrl, int pageRows);

    // Whether column col is edited in place.
    bool selectable(int col) const { return Meta.hasFlag(col, cfSelectable); }
    // Whether column col of the current row was found changed.
    bool changedColumn(int col) const { return Meta.hasFlag(col, cfChanged); }

protected:
    // The grid the events name as their sender.
    virtual TDataRows& eventSender() = 0;
    // ---- what the widget is told (all empty here)
    // Rows are about to be rebuilt / have been rebuilt (nested calls count).
    virtual void rowsAboutToChange() {}
    virtual void rowsChanged() {}
    virtual void cellChanged(int /*col*/, int /*row*/) {}
    virtual void columnsChanged() {}
    // The current cell, the selection or the flags changed (repaint).
    virtual void currentChanged() {}
    // The editor was switched on or off, or moved to another cell.
    virtual void editorChanged() {}
    virtual void focusGrid() {}

    bool toolkitSelectCell(int ACol, int ARow);

private:
    class RowsChange;
    void applySelect();
    // Fills the data rows from the result set (refresh step 4); the row
    // whose id equals Id, 0 when none does.
    int readRows(Query& ResultSet, id_t Id);
    void selectOneRow();
    void setCurrent(int col, int row, bool extend);
    [[noreturn]] static void fail(const std::string& text);

    std::vector<std::string> cells_; // row-major, colCount_ per row
    int colCount_ = 0;
    int rowCount_ = 1;
    int col_ = 0;
    int row_ = 0;
    int anchorRow_ = 0;
    int changeDepth_ = 0;
    bool editing_ = false;
    bool editorMode_ = false;
    TRowState rowState_ = rsNone;
    id_t editId_;
};
