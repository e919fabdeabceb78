#include "controls/datarowscore.h"

#include "data/query.h"
#include "platform/exceptions.h"

#include <algorithm>
#include <cctype>

namespace {

const std::string emptyText;

bool sameName(const std::string& a, const std::string& b) {
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](unsigned char x, unsigned char y) {
               return std::tolower(x) == std::tolower(y);
           });
}

} // namespace

// ---------------------------------------------------------------- comma texts

std::vector<std::string> splitCommaText(const std::string& text) {
    std::vector<std::string> items;
    std::size_t i = 0;
    const std::size_t n = text.size();
    // The test c > 0 keeps bytes above 127 out of the blanks where char is signed, so UTF-8 text
    // is not split in the middle of a letter.
    auto isBlank = [](char c) { return c > 0 && c <= ' '; };
    while (i < n) {
        while (i < n && isBlank(text[i]))
            ++i;
        if (i >= n)
            break;
        std::string item;
        // A quoted item may hold commas and blanks, and a doubled quote inside it stands for one
        // quote. A missing closing quote lets the item run to the end of the text.
        if (text[i] == '"') {
            ++i;
            while (i < n) {
                if (text[i] == '"') {
                    if (i + 1 < n && text[i + 1] == '"') {
                        item += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    break;
                }
                item += text[i++];
            }
        } else {
            while (i < n && text[i] != ',' && !isBlank(text[i]))
                item += text[i++];
        }
        // Blanks separate items as commas do, and an item may be empty: a b,,"c,d" gives the four
        // items a, b, an empty one and c,d.
        items.push_back(std::move(item));
        while (i < n && isBlank(text[i]))
            ++i;
        if (i < n && text[i] == ',') {
            ++i;
            // A comma at the very end still ends an (empty) item.
            if (i >= n)
                items.emplace_back();
        }
    }
    return items;
}

std::string joinCommaText(const std::vector<std::string>& items) {
    std::string text;
    for (const std::string& item : items) {
        if (!text.empty() || &item != &items.front())
            text += ',';
        // An empty item is written as "" because a list holding one empty item would otherwise
        // become an empty text, which splits into no items at all. The items a, empty and b c give
        // a,"","b c".
        const bool quote = item.empty() || item.find_first_of(" ,\"") != std::string::npos;
        if (!quote) {
            text += item;
            continue;
        }
        text += '"';
        for (char c : item) {
            if (c == '"')
                text += '"';
            text += c;
        }
        text += '"';
    }
    return text;
}

// Replacing the names also zeroes their flags, so the selectable flags have to be set again
// afterwards (see applySelect).
void TMetaList::setCommaText(const std::string& text) {
    names_ = splitCommaText(text);
    flags_.assign(names_.size(), 0);
}

// Letter case is ignored. With duplicate names the first one wins, and -1 means the name is not in
// the list.
int TMetaList::IndexOf(const std::string& name) const {
    for (std::size_t i = 0; i < names_.size(); ++i)
        if (sameName(names_[i], name))
            return static_cast<int>(i);
    return -1;
}

int TMetaList::Flags(int index) const {
    if (index < 0 || index >= Count())
        return 0;
    return flags_[static_cast<std::size_t>(index)];
}

// An index out of range is ignored, which lets applySelect pass on the -1 of a name that IndexOf
// did not find.
void TMetaList::setFlag(int index, int flag) {
    if (index >= 0 && index < Count())
        flags_[static_cast<std::size_t>(index)] |= flag;
}

void TMetaList::clearFlag(int flag) {
    for (int& word : flags_)
        word &= ~flag;
}

// ---------------------------------------------------------------- the grid

// Brackets a rebuild of rows so that the widget redraws once at the end.
class DataRowsCore::RowsChange {
public:
    // Only the outermost bracket notifies the widget. refresh holds one open while SetRowCount
    // opens its own for each row, and the depth counter keeps those inner ones silent.
    explicit RowsChange(DataRowsCore& core) : core_(core) {
        if (core_.changeDepth_++ == 0)
            core_.rowsAboutToChange();
    }
    // This also runs when an exception leaves the block, for example from getId during refresh, so
    // rowsAboutToChange is still paired with rowsChanged.
    ~RowsChange() {
        if (--core_.changeDepth_ == 0)
            core_.rowsChanged();
    }
    RowsChange(const RowsChange&) = delete;
    RowsChange& operator=(const RowsChange&) = delete;

private:
    DataRowsCore& core_;
};

DataRowsCore::DataRowsCore() = default;
DataRowsCore::~DataRowsCore() = default;

void DataRowsCore::fail(const std::string& text) {
    throw Exception(text);
}

// A cell's index depends on the column count, so the cells are moved to a new vector one by one.
// Going from 3 to 2 columns, column 1 of row 1 moves from index 4 to index 3.
void DataRowsCore::SetColCount(int count) {
    count = std::max(count, 0);
    if (count == colCount_)
        return;
    RowsChange change(*this);
    std::vector<std::string> cells(static_cast<std::size_t>(count) * rowCount_);
    const int kept = std::min(count, colCount_);
    for (int r = 0; r < rowCount_; ++r)
        for (int c = 0; c < kept; ++c)
            cells[static_cast<std::size_t>(r) * count + c] =
                std::move(cells_[static_cast<std::size_t>(r) * colCount_ + c]);
    cells_ = std::move(cells);
    colCount_ = count;
    col_ = std::clamp(col_, 0, std::max(colCount_ - 1, 0));
    columnsChanged();
}

// The count never falls below 1, which keeps the label row. Rows lie one after another, so
// resizing the vector adds or drops rows at the end without moving the others to new indexes.
void DataRowsCore::SetRowCount(int count) {
    count = std::max(count, 1);
    if (count == rowCount_)
        return;
    RowsChange change(*this);
    cells_.resize(static_cast<std::size_t>(count) * colCount_);
    rowCount_ = count;
    // The current row stays a data row when there is one.
    row_ = std::clamp(row_, FixedRows(), rowCount_ - 1);
    anchorRow_ = std::clamp(anchorRow_, FixedRows(), rowCount_ - 1);
}

// A position outside the table reads as an empty text. The reference returned for a real cell must
// not be kept across a change of the row or column count, which may reallocate the vector.
const std::string& DataRowsCore::Cells(int col, int row) const {
    if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_)
        return emptyText;
    return cells_[static_cast<std::size_t>(row) * colCount_ + col];
}

void DataRowsCore::SetCells(int col, int row, std::string text) {
    if (col < 0 || col >= colCount_ || row < 0 || row >= rowCount_)
        return;
    std::string& cell = cells_[static_cast<std::size_t>(row) * colCount_ + col];
    if (cell == text)
        return;
    cell = std::move(text);
    // Inside a RowsChange bracket the single cell is not reported, since rowsChanged follows for
    // the whole table.
    if (changeDepth_ == 0)
        cellChanged(col, row);
}

// The selection is not stored but worked out from the anchor row and the current row, in whichever
// order they lie. It spans all columns, or just the current one while editing.
DataRowsCore::GridRect DataRowsCore::Selection() const {
    GridRect rect;
    rect.Top = std::min(anchorRow_, row_);
    rect.Bottom = std::max(anchorRow_, row_);
    if (editing_) {
        rect.Left = rect.Right = col_;
    } else {
        rect.Left = 0;
        rect.Right = std::max(colCount_ - 1, 0);
    }
    return rect;
}

bool DataRowsCore::isSelected(int col, int row) const {
    const GridRect s = Selection();
    return row >= s.Top && row <= s.Bottom && col >= s.Left && col <= s.Right;
}

// ---------------------------------------------------------------- properties

void DataRowsCore::SetMetaData(const std::string& text) {
    Meta.setCommaText(text);
    // This must follow setCommaText, which has just zeroed the flags.
    applySelect();
    SetColCount(Meta.Count());
    // Labels beyond the old column count reach their columns now.
    for (int c = 0; c < std::min(colCount_, Labels.Count()); ++c)
        SetCells(c, 0, Labels[c]);
    clearRowState();
    // SetColCount returns early when the number of columns is the same, so the widget is told here
    // that the columns may differ anyway.
    columnsChanged();
}

void DataRowsCore::SetMetaLabels(const std::string& text) {
    Labels.setCommaText(text);
    for (int c = 0; c < std::min(colCount_, Labels.Count()); ++c)
        SetCells(c, 0, Labels[c]);
    columnsChanged();
}

void DataRowsCore::SetMetaRowId(const std::string& text) {
    RowId.setCommaText(text);
}

void DataRowsCore::SetMetaSelect(const std::string& text) {
    Select.setCommaText(text);
    applySelect();
}

void DataRowsCore::applySelect() {
    Meta.clearFlag(cfSelectable);
    // Rebuilt from Select both here and when the columns change, so SetMetaData and SetMetaSelect
    // can be called in either order.
    for (int i = 0; i < Select.Count(); ++i)
        Meta.setFlag(Meta.IndexOf(Select[i]), cfSelectable);
}

// ---------------------------------------------------------------- conversions

std::string DataRowsCore::cell2data(int col, std::string data) const {
    if (OnCellToData)
        OnCellToData(const_cast<DataRowsCore*>(this)->eventSender(), col, data);
    return data;
}

std::string DataRowsCore::data2cell(int col, std::string data) const {
    if (OnDataToCell)
        OnDataToCell(const_cast<DataRowsCore*>(this)->eventSender(), col, data);
    return data;
}

// Joins the values of the RowId columns with commas: 7 and x give 7,x. Row 0 is refused because it
// holds labels.
DataRowsCore::id_t DataRowsCore::getId(int row) const {
    if (row <= 0 || row >= rowCount_)
        fail("DataRows::getId, invalid row");
    id_t id;
    for (int i = 0; i < RowId.Count(); ++i) {
        const int c = Meta.IndexOf(RowId[i]);
        if (c == -1)
            fail("DataRows::getId, could not find id column " + RowId[i]);
        const std::string value = getData(c, row);
        // One empty part makes the whole id empty, so a row with an incomplete key counts as
        // having no id.
        if (value.empty())
            return {};
        if (i > 0)
            id += ',';
        id += value;
    }
    return id;
}

// ---------------------------------------------------------------- refresh and reads

void DataRowsCore::refresh(id_t Id) {
    if (rowState_ == rsEditing)
        fail("DataRows::refresh, invalid RowState");
    QueryPtr ResultSet = nullptr;
    if (OnBeforeRefresh)
        OnBeforeRefresh(eventSender(), ResultSet, Id);
    int SelectRow = 0;
    clearRowState();
    {
        RowsChange change(*this);
        // The texts of the rows shown before stay in cells_ beyond the row
        // count while the new rows are read: each new value is written over
        // one of them, so that a list read again at about its size allocates
        // next to nothing. What is left over goes at the end, also when a
        // read fails half-way (the rows read so far stay).
        struct DropSurplus {
            DataRowsCore& core;
            ~DropSurplus() {
                core.cells_.resize(static_cast<std::size_t>(core.rowCount_) * core.colCount_);
            }
        } dropSurplus{*this};
        rowCount_ = 1;
        col_ = 0;
        row_ = anchorRow_ = 0;
        if (ResultSet)
            SelectRow = readRows(*ResultSet, Id);
        row_ = anchorRow_ = FixedRows();
    }
    const bool IsIdRow = SelectRow != 0;
    if (!IsIdRow)
        SelectRow = row_;
    if (OnAfterRefresh)
        OnAfterRefresh(eventSender(), SelectRow, IsIdRow);
    if (SelectRow < 0 || SelectRow >= rowCount_)
        fail("DataRows::refresh, invalid SelectRow");
    MoveCurrent(col_, SelectRow);
    selectOneRow();
}

int DataRowsCore::readRows(Query& ResultSet, id_t Id) {
    const int columnCount = std::min(colCount_, Meta.Count());
    // The result's columns are looked up once, by name.
    std::vector<unsigned> columns;
    int SelectRow = 0;
    for (int row = 1; ResultSet.next(); ++row) {
        if (columns.empty())
            for (int c = 0; c < columnCount; ++c)
                columns.push_back(ResultSet.fieldByName(Meta[c]).column);
        const std::size_t first = static_cast<std::size_t>(row) * colCount_;
        if (cells_.size() < first + colCount_)
            cells_.resize(first + colCount_);
        rowCount_ = row + 1;
        if (row == 1)
            row_ = anchorRow_ = 1; // FixedRows is 1 from the first data row on
        int c = 0;
        try {
            for (; c < colCount_; ++c) {
                std::string& cell = cells_[first + c];
                const unsigned column = c < columnCount ? columns[static_cast<std::size_t>(c)] : 0;
                if (column)
                    ResultSet.readText(ResultSet.fieldByColumn(column), cell);
                else
                    cell.clear();
                if (c < columnCount && OnDataToCell)
                    OnDataToCell(eventSender(), c, cell);
            }
        } catch (...) {
            // The row read half-way keeps no text of the rows shown before.
            for (; c < colCount_; ++c)
                cells_[first + c].clear();
            throw;
        }
        if (!Id.empty() && getId(row) == Id) {
            SelectRow = row;
            Id.clear();
        }
    }
    return SelectRow;
}

// Finds the id to select before refresh discards the rows: first in the rows below the current
// one, then from the current row upwards. With row 3 current and no id from row 4 on, row 3's own
// id is taken if it has one. If no id is found, refresh selects the first data row.
void DataRowsCore::refreshNext() {
    id_t next;
    for (int row = row_ + 1; row < rowCount_ && next.empty(); ++row)
        next = getId(row);
    for (int row = row_; row >= 1 && next.empty(); --row)
        next = getId(row);
    refresh(next);
}

void DataRowsCore::readRow(bool Compare) {
    if (rowState_ == rsEditing)
        fail("DataRows::readRow, invalid RowState");
    // rowSelected also shrinks a range to the current row, so what follows deals with a single
    // row.
    if (rowSelected() == 0)
        fail("DataRows::readRow, cannot read selection");
    clearRowState();
    const id_t Id = getId(row_);
    QueryPtr ResultSet = nullptr;
    if (OnBeforeReadRow)
        OnBeforeReadRow(eventSender(), ResultSet, Id, Compare);
    if (ResultSet) {
        if (ResultSet->next()) {
            rowState_ = rsPresent;
            for (int c = 0; c < colCount_ && c < Meta.Count(); ++c) {
                const FieldValue value = ResultSet->fieldByName(Meta[c]);
                if (value.column == 0)
                    continue; // not in the result: the cell keeps its text
                std::string fresh = data2cell(c, ResultSet->asText(value));
                // The comparison has to come before SetCells overwrites the old text, or no
                // difference would ever be found. One differing column is enough to make the row
                // rsChanged.
                if (Compare && fresh != Cells(c, row_)) {
                    Meta.setFlag(c, cfChanged);
                    rowState_ = rsChanged;
                }
                SetCells(c, row_, std::move(fresh));
            }
            currentChanged();
            // The id must lead to one row. When this fails, the cells already hold the values of
            // the first one.
            if (ResultSet->next())
                fail("DataRows::readRow, result set returned multiple rows");
        } else {
            // The row is no longer in the database result: its cells are emptied but the row stays
            // in the table.
            rowState_ = rsEmpty;
            clearRow(row_);
        }
    }
    if (OnAfterReadRow)
        OnAfterReadRow(eventSender(), Id);
}

// ---------------------------------------------------------------- editing

void DataRowsCore::editRow() {
    if (rowState_ == rsEditing)
        fail("DataRows::editRow, invalid RowState");
    if (rowSelected() == 0)
        fail("DataRows::editRow, cannot edit selection");
    // Without a column that can be edited the call ends quietly, before anything is read, and
    // rowState_ keeps its value. editCol therefore tests rowState_ again after calling editRow.
    bool anySelectable = false;
    for (int c = 0; c < colCount_; ++c)
        anySelectable = anySelectable || selectable(c);
    if (!anySelectable)
        return;
    // Re-reading with Compare marks the columns whose values differ from those shown, and the
    // marks last until clearRowState.
    readRow(true);
    // The id is kept from before the user types, so that OnStoreRow can find the row even if an id
    // column is edited.
    editId_ = getId(row_);
    rowState_ = rsEditing;
    SetEditorMode(true);
}

void DataRowsCore::editCol(int col) {
    if (col < 0 || col >= colCount_)
        fail("DataRows::editCol, invalid col");
    if (rowState_ != rsEditing)
        editRow();
    if (rowState_ == rsEditing && selectable(col)) {
        MoveCurrent(col, row_);
        SetEditorMode(true);
    }
}

void DataRowsCore::storeRow() {
    if (rowState_ != rsEditing)
        fail("DataRows::storeRow, invalid RowState");
    if (rowSelected() == 0)
        fail("DataRows::storeRow, cannot store selection");
    // The edit ends before the owner's event runs, so OnStoreRow may itself call refresh or
    // readRow, which throw while rowState_ is rsEditing.
    clearRowState();
    if (OnStoreRow)
        OnStoreRow(eventSender(), editId_);
}

void DataRowsCore::clearRow(int row) {
    if (row < 0 || row >= rowCount_)
        fail("DataRows::clearRow, invalid row");
    for (int c = 0; c < Meta.Count(); ++c)
        setData("", c, row);
}

void DataRowsCore::clearRowState() {
    Meta.clearFlag(cfChanged);
    // This test needs the old rowState_, so it comes before the reset to rsNone.
    if (rowState_ == rsEditing)
        SetEditorMode(false);
    rowState_ = rsNone;
    currentChanged();
}

// Switching off closes the editor but leaves rowState_ alone; ending the edit is the work of
// clearRowState. Switching on again during an edit keeps the current column and shows the editor
// there.
void DataRowsCore::SetEditorMode(bool on) {
    if (!on) {
        editorMode_ = false;
        if (editing_) {
            editing_ = false;
            // The whole row shows selected again, from column 0.
            if (colCount_ > 1)
                col_ = 0;
        }
        editorChanged();
        currentChanged();
        return;
    }
    // Only the start of an edit picks a column, the first selectable one. It also drops any range
    // by moving the anchor to the current row.
    if (!editing_) {
        int first = -1;
        for (int c = 0; c < colCount_ && first < 0; ++c)
            if (selectable(c))
                first = c;
        if (first < 0)
            fail("DataRows::SetEditorMode, no selectable col");
        anchorRow_ = row_;
        col_ = first;
        editing_ = true;
    }
    focusGrid();
    editorMode_ = true;
    editorChanged();
    currentChanged();
    showCaret();
}

// ---------------------------------------------------------------- the current cell

bool DataRowsCore::toolkitSelectCell(int ACol, int ARow) {
    bool CanSelect = true;
    if (OnSelectCell)
        OnSelectCell(eventSender(), ACol, ARow, CanSelect);
    return CanSelect;
}

// Answers whether the caller may move to the cell, with side effects: going to another row stores
// an edited row or clears the row state, and a refusal by OnSelectCell afterwards does not undo
// that.
bool DataRowsCore::SelectCell(int ACol, int ARow) {
    if (ARow != row_) {
        // Leaving a row stores it.
        if (rowState_ == rsEditing)
            storeRow();
        else
            clearRowState();
        return toolkitSelectCell(ACol, ARow);
    }
    if (editing_) {
        if (selectable(ACol))
            return toolkitSelectCell(ACol, ARow);
        // Tab, arrows and clicks skip the columns that are not edited.
        const int step = ACol > col_ ? 1 : -1;
        // The search goes on in the direction of the move. From column 1, a request for column 2
        // that cannot be edited tries column 3 and moves there through a nested MoveCurrent.
        for (int c = ACol; c >= 0 && c < colCount_; c += step) {
            if (selectable(c)) {
                MoveCurrent(c, ARow);
                break;
            }
        }
        // The nested move has already set the current cell, so false keeps the outer MoveCurrent
        // from putting it on the column asked for.
        return false;
    }
    // Reached when the editor was switched off but the row is still in rsEditing; moves within the
    // row are then allowed without asking OnSelectCell.
    if (rowState_ == rsEditing)
        return true;
    return toolkitSelectCell(ACol, ARow);
}

bool DataRowsCore::MoveCurrent(int ACol, int ARow, bool extend) {
    // Column 0 is accepted even in a grid without columns, so that refresh can still set the
    // current row.
    if (ACol < 0 || ACol >= std::max(colCount_, 1) || ARow < 0 || ARow >= rowCount_)
        return false;
    if (!SelectCell(ACol, ARow))
        return false;
    setCurrent(ACol, ARow, extend);
    return true;
}

// Sets the position without asking anyone; MoveCurrent has done the checks. With extend the anchor
// stays behind: from row 2, two steps down with Shift select rows 2 to 4.
void DataRowsCore::setCurrent(int col, int row, bool extend) {
    col_ = col;
    row_ = row;
    // Only whole rows are selected in ranges, never while editing.
    if (!extend || editing_)
        anchorRow_ = row;
    if (editorMode_)
        editorChanged();
    currentChanged();
}

void DataRowsCore::selectOneRow() {
    anchorRow_ = row_;
    currentChanged();
}

// More than a query: it reduces a range to the current row. The result is that row's number, or 0
// when there is no data row.
int DataRowsCore::rowSelected() {
    if (anchorRow_ != row_)
        selectOneRow();
    return row_ >= FixedRows() && rowCount_ > 1 ? row_ : 0;
}

bool DataRowsCore::selectAll() {
    if (rowState_ == rsEditing || colCount_ <= 0 || rowCount_ <= 1)
        return false;
    if (row_ != 1)
        SelectCell(0, 1); // stores or clears the row state; its answer does not matter
    col_ = 0;
    row_ = 1;
    // The anchor goes to the last row and the current row to the first, so with four data rows
    // Selection runs from 1 to 4.
    anchorRow_ = rowCount_ - 1;
    currentChanged();
    return true;
}

// Works out the target cell first and moves once at the end. The result is true even if nothing
// moved.
bool DataRowsCore::moveByKey(GridKey key, bool shift, bool ctrl, int pageRows) {
    const int firstRow = FixedRows();
    const int lastRow = rowCount_ - 1;
    const int lastCol = std::max(colCount_ - 1, 0);
    int col = col_;
    int row = row_;
    bool extend = false;
    switch (key) {
    case GridKey::Up:
    case GridKey::Down:
        row += key == GridKey::Up ? -1 : 1;
        extend = shift;
        break;
    case GridKey::PageUp:
    case GridKey::PageDown:
        row += (key == GridKey::PageUp ? -1 : 1) * std::max(pageRows, 1);
        extend = shift;
        break;
    case GridKey::Left:
    case GridKey::Right:
        // Whole rows are selected: there is no column to move to.
        if (!editing_)
            return true;
        col += key == GridKey::Left ? -1 : 1;
        break;
    case GridKey::Home:
    case GridKey::End:
        if (ctrl)
            row = key == GridKey::Home ? firstRow : lastRow;
        else
            col = key == GridKey::Home ? 0 : lastCol;
        break;
    case GridKey::Tab:
        // The next cell, on to the next row after the last column and back
        // to the first row after the last one.
        if (++col > lastCol) {
            col = 0;
            if (++row > lastRow)
                row = firstRow;
        }
        break;
    case GridKey::BackTab:
        if (--col < 0) {
            col = lastCol;
            if (--row < firstRow)
                row = lastRow;
        }
        break;
    }
    // Steps past an edge stop there: a page of 10 rows down from row 3 gives 13, which becomes 6
    // if that is the last row.
    row = std::clamp(row, firstRow, lastRow);
    col = std::clamp(col, 0, lastCol);
    // Staying on the same cell makes no call, so OnSelectCell is not asked and the row state is
    // not cleared.
    if (row != row_ || col != col_)
        MoveCurrent(col, row, extend);
    return true;
}

bool DataRowsCore::keyDown(GridKey key, bool shift, bool ctrl, int pageRows) {
    // Shift+Tab in the first column is consumed without a move, so the wrap to the previous row in
    // moveByKey is not reached from here.
    if (key == GridKey::BackTab && col_ == 0)
        return true;
    moveByKey(key, shift, ctrl, pageRows);
    // A Tab within the edited row opens the editor in the new cell. If it led to another row,
    // SelectCell has stored the old one and rowState_ is no longer rsEditing, so the editor stays
    // closed.
    if ((key == GridKey::Tab || key == GridKey::BackTab) && rowState_ == rsEditing)
        SetEditorMode(true);
    return true;
}
