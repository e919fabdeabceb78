#pragma once
// TListPage: one list of a window, made once for every list of the program.
// A page owns its tab sheet, the TDataRows grid on it and the Query its list
// and rows are read with (commands run on the page's second Query, never on
// the list's), takes its columns from a ListLayout, and binds every event of
// the grid once to a virtual of its own. What the grid's events have in
// common is done here: the conflict rule on comparing re-reads, message 83
// for a row that changed or vanished, the store with its empty id, rollback
// rule, re-read and changed flag, the conversions of the layout, the cell
// colours (red and grey rows, changed cells) and the alignment of every
// column on screen and on paper. A page says only what is its own.
//
// A page, in short:
//   class ItemsPage : public TListPage {
//   public:
//       explicit ItemsPage(TFmdetail1& window)
//           : TListPage(window, "&Items",
//                       ListLayout({{"NAME", "NAME", 300, Conversion::Plain, Align::Left, 0, 0,
//                       30},
//                                   {"PAID", "PAID", 90, Conversion::YesNo, Align::Center},
//                                   {"CANCELLED", "", 0, Conversion::EmptyCancelled},
//                                   {"ITEM_ID", ""}},
//                                  "ITEM_ID", "NAME")) {}
//   protected:
//       std::string listStatement() override { return ItemList::list(dialect()); }
//       std::string rowStatement(const id_t& id) override {
//           return ItemList::row(dialect(), id);
//       }
//       std::string updateStatement(const id_t& id) override {
//           return ItemList::update(dialect(), id, data("NAME"));
//       }
//       RowStyle rowStyle(int row) const override {
//           return data("CANCELLED", row) != "0" ? RowStyle::Alert : RowStyle::Normal;
//       }
//   };
//   // The window's constructor (a TFmdetail1):
//   Items = new ItemsPage(*this);        // the window owns it
//   addPage(*Items, ItemsMenu);          // sheet, grid, remembered id and menu at once
//   // A page's command, following the change protocol:
//   const id_t id = changeGuard();       // one data row, not editing, an id
//   if (id.empty()) return;
//   Items->Rows->readRow(true);          // 83 / 84 / 85 stop it here
//   rollbackRule([&] { Items->query.execSQL(...); setChanged(true); });

#include "controls/datarows.h"
#include "controls/tabsheet.h"
#include "data/query.h"
#include "lists/listcolumns.h"
#include "platform/trect.h"

#include <QColor>
#include <QObject>
#include <QString>

#include <functional>
#include <string>

class Dialect;
class QVBoxLayout;
class TFbase1;

// How a whole row is drawn.
enum class RowStyle {
    Normal, // black text
    Alert,  // red text: a hidden person, a cancelled appointment
    Grey    // the system's grey text: a document whose file is missing
};

// The red of the alert marks: red texts, changed cells, missing dates.
QColor alertColour();

// What one cell shows; a page may change it before it is drawn (adjustCell).
struct CellLook {
    int col = 0;
    int row = 0;
    TGridDrawState state = 0;
    QColor background;
    QColor textColor;
    QString text;
    Align align = Align::Left;
    int margin = 0; // pixels kept free on the aligned side

    bool fixed() const { return state & gdFixed; }
    bool selected() const { return (state & gdSelected) && !fixed(); }
};

class TListPage : public QObject {
    Q_OBJECT
public:
    using id_t = DataRowsCore::id_t;

    // The sheet and grid are made here; the window owns the page (its Qt
    // parent) and shows the sheet: TFmdetail1::addPage, or in a layout of
    // its own. The page's queries are linked to `database` when there is one.
    TListPage(TFbase1& window, const QString& caption, ListLayout layout);
    ~TListPage() override;
    TListPage(const TListPage&) = delete;
    TListPage& operator=(const TListPage&) = delete;

    TFbase1& window() const { return window_; }
    const ListLayout& layout() const { return layout_; }
    // A column's index by name; a name the layout does not know is a ProgException.
    int col(const std::string& name) const { return layout_.col(name); }
    const Dialect& dialect() const;

    // ---- the current row (row 0) or another data row; reading row 0 without
    // a data row gives "", writing it does nothing.
    int currentRow() const;
    bool editing() const;
    id_t rowId(int row = 0) const;
    std::string data(const std::string& column, int row = 0) const; // database form
    std::string cell(const std::string& column, int row = 0) const; // as shown
    void setData(const std::string& column, const std::string& data, int row = 0);
    void setCell(const std::string& column, const std::string& text, int row = 0);

    // ---- commands
    // Runs one command of the page. When it ends in a refusal (a
    // UserException: 25, 83, 84, ...) after one of its comparing re-reads
    // began the change and before the window recorded a change, that change
    // is rolled back (it holds nothing but the refused command), so that no
    // lock outlives a refusal.
    void endsOnRefusal(const std::function<void()>& command);
    // The comparing re-read of the current row that only looks: message 83
    // for a row changed or gone, as ever, but no change begins and no row is
    // locked (before the word processor runs or a question waits).
    void lookAtRow();

    // ---- components
    TTabSheet* Sheet = nullptr;    // the page
    QVBoxLayout* Column = nullptr; // the sheet's layout; the grid is in it
    TDataRows* Rows = nullptr;     // the page's grid
    Query listQuery;               // the list and its rows are read here
    Query query;                   // the page's commands and its row writes

protected:
    // ---- what a page says about its list
    // The statement of the list; "" empties it.
    virtual std::string listStatement() = 0;
    // The statement of one row; "" reads nothing (the row state stays rsNone).
    virtual std::string rowStatement(const id_t& id) = 0;
    // A comparing re-read starts the change that follows: it takes the row
    // (SQLite's write lock, PostgreSQL's row lock) so that another
    // workstation's work on it is a conflict (message 84) now and not later.
    virtual bool lockOnCompare() const { return true; }
    // After a refresh; selectRow may change (DataRows' OnAfterRefresh).
    virtual void afterRefresh(int& selectRow, bool isIdRow);
    // After a row was read: message 83 for a row with an id that another
    // workstation changed (rsChanged) or removed (rsEmpty). A comparing read
    // that started the change lets it go again then (nothing was written in
    // it), so that a refused command holds no lock.
    virtual void afterRead(const id_t& id);

public:
    // A command refused after its comparing read: the change that read
    // started ends again (nothing was written in it), so that the refusal
    // holds no lock. A change open before the read stays.
    void endComparingRead();

protected:
    // The statement that writes an edited row; the base knows none.
    virtual std::string updateStatement(const id_t& id);
    // Stores an edited row (id: the row's id when editing began). A row
    // without an id is only cleared; else, under the rollback rule, the
    // update statement runs, the row is read back without compare and the
    // window's changed flag is set.
    virtual void store(const id_t& id);
    // The conversions; the base uses the layout's.
    virtual void dataToCell(int col, std::string& data);
    virtual void cellToData(int col, std::string& data);
    // The input mask of the cell editor in column col ("" for none).
    virtual QString editMask(int col, int row);

    // ---- painting and printing
    virtual RowStyle rowStyle(int row) const;
    // Changes a cell's look before it is drawn (after the row's style, before
    // the changed-cell colours of the current row).
    virtual void adjustCell(CellLook& look) const;
    // After the layout placed a printed cell's text rectangle.
    virtual void printCell(int col, int row, TRect& rect);
    virtual void printRow(int row, TRect& rect, bool& canPrint);
    virtual void endDoc(TRect& rect);
    // A new printed page; the base lets a master-detail window write its header.
    virtual void newPage(TRect& rect);

    // ---- the user on the grid
    virtual void selectCell(int col, int row, bool& canSelect);
    virtual void dblClick();
    virtual void keyDown(int& key, Qt::KeyboardModifiers shift);
    virtual void mouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void mouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    virtual void contextPopup(QPoint mousePos, bool& handled);
    // The grid lost the focus (after an edited row was stored).
    virtual void exitGrid();

public:
    // The cell painter and print aligner the events run (public for the
    // windows that paint a cell of a page themselves).
    void paintCell(QPainter& canvas, int col, int row, const QRect& rect, TGridDrawState state);
    void alignPrintedCell(int col, int row, TRect& rect);
    CellLook cellLook(int col, int row, TGridDrawState state) const;

private:
    void bindEvents();
    void applyLayout();
    int dataRow(int row) const;

    TFbase1& window_;
    ListLayout layout_;
    bool readOpenedChange_ = false;   // the last comparing read started the change
    bool lookOnly_ = false;           // the comparing read takes no lock
    int commandDepth_ = 0;            // endsOnRefusal running (nested calls count)
    bool commandBeganChange_ = false; // a comparing read of the command began the change
};
