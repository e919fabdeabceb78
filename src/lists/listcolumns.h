#pragma once
// The columns of a list as data, apart from any widget: what each result-set
// column is called, its label and width, how its value turns from database
// text into cell text and back, and how it is aligned on screen and on
// paper. A layout puts the shown columns first (a grid shows only the
// columns that have a label) and finds a column's index by name, failing
// loudly for a name it does not know.
//
//   const ListLayout layout({
//       {"CODE_NAME", "CODE", 133, Conversion::Plain, Align::Left, 0, 0, 16},
//       {"APP_CHARGE", "CHARGE", 133, Conversion::Currency, Align::Right, 10},
//       {"CODE_COLOR", "COLOR", 133},
//   }, "CODE_NAME", "CODE_NAME,APP_CHARGE");
//   layout.col("APP_CHARGE");            // 1
//   cellToData(Conversion::YesNo, "Y");  // "1"

#include <string>
#include <vector>

// How a column's value turns from database text into cell text and back.
enum class Conversion {
    Plain,          // unchanged both ways
    YesNo,          // a number: not 0 shows "Y", 0 shows "N" (messages 38, 39); back "1" / "0"
    EmptyZero,      // unchanged to the cell; an empty cell is "0" in the database
    EmptyCancelled, // empty counts as cancelled: "" shows "1"; an empty cell is "0"
    QuotedName,     // unchanged to the cell; back as a quoted text ('it''s.doc'), as ids carry it
    Minutes,        // minutes shown as hours and minutes ("01:30"); back to minutes, "" is "0"
    Currency        // an amount with two decimals; back as a plain number, "0" for no amount
};

// Where a cell's text lies in its cell.
enum class Align { Left, Right, Center };

struct ListColumn {
    std::string name;  // the result-set column (MetaData)
    std::string label; // the header text; "" for a column that is never shown
    int width = 0;     // on screen, in pixels
    Conversion conversion = Conversion::Plain;
    Align align = Align::Left;
    int screenMargin = 0; // pixels kept free on the aligned side (left or right) on screen
    int printMargin = 0;  // printer units kept free on the aligned side on paper
    int maxChars = 0;     // the longest value allowed, in characters; the column is
                          // widened on screen so that such a value is never cut
};

// A cell's text from the database's text of a column with that conversion.
std::string dataToCell(Conversion conversion, const std::string& data);
// The same where the text stands; a text the conversion keeps is not copied.
void convertToCell(Conversion conversion, std::string& data);
// The database's text from a cell's text.
std::string cellToData(Conversion conversion, const std::string& cell);

class ListLayout {
public:
    ListLayout() = default;
    // The columns (the shown ones are put first, each group keeping its
    // order), the comma text of the row-id columns and of the editable
    // columns. A row-id or editable name that is no column is a ProgException.
    ListLayout(std::vector<ListColumn> columns, std::string rowId, std::string editable = {});

    const std::vector<ListColumn>& columns() const { return columns_; }
    int count() const { return static_cast<int>(columns_.size()); }
    const ListColumn& operator[](int col) const;
    // The number of shown columns (they come first).
    int shown() const { return shown_; }

    // The index of a column by name (without regard to case); a name that is
    // not in the layout is a ProgException.
    int col(const std::string& name) const;
    // The same, -1 when absent.
    int indexOf(const std::string& name) const;

    // The comma texts a data grid takes (MetaData, MetaLabels, MetaRowId, MetaSelect).
    std::string metaData() const;
    std::string metaLabels() const;
    const std::string& rowId() const { return rowId_; }
    const std::string& editable() const { return editable_; }

private:
    std::vector<ListColumn> columns_;
    std::string rowId_;
    std::string editable_;
    int shown_ = 0;
};
