#pragma once
// TDataRows: the list control of the program's windows. A table of texts
// whose row 0 is the label row (the table's header) and whose data rows are
// filled, re-read, edited in place and stored through the owner's events
// (the rules are DataRowsCore's, datarowscore.h). The control never builds
// SQL: the owner runs its queries in OnBeforeRefresh and OnBeforeReadRow and
// writes in OnStoreRow. It also prints its selected rows as a ruled table
// with a repeated header (printSelection).
//
// A minimal owner:
//   grid->SetMetaData("CODE_NAME,APP_CHARGE,CODE_COLOR");
//   grid->SetMetaLabels("CODE,CHARGE,COLOR");
//   grid->SetMetaRowId("CODE_NAME");
//   grid->OnBeforeRefresh = [&](TDataRows&, Query*& rs, std::string&) {
//       query.execSQL("select * from codes"); rs = &query; };
//   grid->refresh("");

#include "controls/datarowscore.h"
#include "platform/trect.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

class PrintJob;
class QLineEdit;
class QMenu;
class QPainter;
class QTableView;

// The state of a cell being painted.
enum TGridDrawStateFlag : int { gdSelected = 1, gdFocused = 2, gdFixed = 4 };
using TGridDrawState = int;

// An edit mask in the notation the lists give their columns: mask
// characters (9 optional digit, 0 digit, a optional letter or digit, A letter
// or digit, l / L letter, c / C any character, # digit or sign; > upper
// case, < lower case, <> as typed, \ the next character as it stands), then
// optionally ";0" (literals are not stored with the text) or ";1" (they are)
// and ";" + the character shown for blank positions. ">aaaa;0;*" takes up
// to four letters or digits in upper case with blanks shown as "*".
struct EditMask {
    QString inputMask;              // the same mask for QLineEdit::setInputMask ("" for none)
    bool storeLiterals = true;      // the stored text keeps the mask's literal characters
    QString literals;               // per position of the text: the literal there, or '\0'
    QChar blank = QLatin1Char(' '); // shown where nothing was typed

    static EditMask fromEditMask(const QString& editMask);
    // The editor's text as stored: without the literals unless they are stored.
    QString stored(const QString& text) const;
    // The end of the typed text in the editor's displayed text: after its
    // last typed character (0 when nothing was typed); without a mask the
    // text's end.
    int textEnd(const QString& displayText) const;
};

namespace DataRowsParts {
class Table;
class Model;
class Header;
class EditorKeys;
class Delegate;
} // namespace DataRowsParts

class TDataRows : public QWidget, public DataRowsCore {
    Q_OBJECT
public:
    using TDrawCellEvent = std::function<void(TDataRows& Sender, QPainter& Canvas, int ACol,
                                              int ARow, const QRect& Rect, TGridDrawState State)>;
    using TNotifyEvent = std::function<void(TDataRows& Sender)>;
    using TContextPopupEvent =
        std::function<void(TDataRows& Sender, QPoint MousePos, bool& Handled)>;
    using TGetEditEvent =
        std::function<void(TDataRows& Sender, int ACol, int ARow, QString& Value)>;
    using TKeyEvent = std::function<void(TDataRows& Sender, int& Key, Qt::KeyboardModifiers Shift)>;
    using TMouseEvent = std::function<void(TDataRows& Sender, Qt::MouseButton Button,
                                           Qt::KeyboardModifiers Shift, int X, int Y)>;
    using TPrintPageEvent = std::function<void(TDataRows& Sender, TRect& Rect)>;
    using TPrintRowEvent =
        std::function<void(TDataRows& Sender, long ARow, TRect& Rect, bool& CanPrint)>;
    using TPrintCellEvent =
        std::function<void(TDataRows& Sender, long ACol, long ARow, TRect& Rect)>;

    explicit TDataRows(QWidget* parent = nullptr);
    ~TDataRows() override;

    // ---- the toolkit grid's events the windows use
    TDrawCellEvent OnDrawCell;         // paints a cell instead of the default look
    TNotifyEvent OnDblClick;           // double click with the left button
    TContextPopupEvent OnContextPopup; // MousePos (-1, -1) when asked by the keyboard
    TGetEditEvent OnGetEditMask;       // the edit mask of the in-place editor (EditMask's notation)
    TKeyEvent OnKeyDown;     // every key of the grid and its editor first; Key 0 consumes it
    TMouseEvent OnMouseDown; // after the grid's own handling (left press selects)
    TMouseEvent OnMouseUp;
    TNotifyEvent OnExit; // the focus left the grid (after a pending edit was stored)

    // ---- printing events
    TPrintPageEvent OnNewPage;   // the page rectangle of a new page (margins, header)
    TPrintRowEvent OnPrintRow;   // before a row: CanPrint false skips it
    TPrintCellEvent OnPrintCell; // before a cell's text: the text rectangle may change
    TPrintPageEvent OnEndDoc;    // after the last row of a copy; Rect.Top below it

    // The grid's popup menu (the toolkit opens it on a context request
    // unless OnContextPopup handled it).
    QMenu* PopupMenu = nullptr;

    // ---- columns and geometry (coordinates relative to the control)
    // A column's width: the width given, or wider when a value of the
    // column's longest allowed length would be cut in the grid's font.
    int ColWidths(int col) const;
    void SetColWidths(int col, int width);
    // The longest value allowed in a column, in characters (0: none).
    void SetColMaxChars(int col, int chars);
    // The width a value of chars characters needs in the grid's font.
    int widthForChars(int chars) const;
    int DefaultRowHeight() const { return defaultRowHeight_; }
    void SetDefaultRowHeight(int height);
    QRect CellRect(int col, int row) const;
    bool MouseToCell(QPoint pos, int& col, int& row) const;
    int VisibleRowCount() const;
    // The look of a cell when the owner paints nothing itself.
    void DefaultDrawCell(QPainter& canvas, int col, int row, const QRect& rect,
                         TGridDrawState state) const;

    // Drops every event handler (an owner that goes before the grid).
    void clearEvents();

    QLineEdit* InplaceEditor() const { return editor_; }
    QTableView* Table() const;

    void showCaret() override;

    // ---- the toolkit's handling, forwarded by the table and the editor
    // A key of the grid; true when it was handled.
    bool KeyDown(int key, Qt::KeyboardModifiers shift);
    // The grid lost the focus: an edited row is stored, then OnExit.
    void DoExit();

    // ---- printing
    bool DefaultPrinting = true;
    int PrintCellPadding() const { return printCellPadding_; }
    // A negative padding is ignored.
    void setPrintCellPadding(int padding);
    // Prints the selected rows copies times in one document on the
    // program's printer, and tells where a file printout went.
    void printSelection(int copies);
    // The same into a document begun by the caller; the document is
    // finished here (aborted on failure).
    void printSelection(PrintJob& job, int copies);
    // Prints one row at Rect.Top and moves Rect.Top below it; a row that
    // does not fit goes to the next page under the repeated header row.
    void printRow(int row, TRect& Rect);
    // The rectangle of a new page after OnNewPage.
    TRect NewPage();
    // The canvas of the print in progress (for the printing events): the one
    // a row is being laid out on, else the page's; null outside printing.
    QPainter* printCanvas() const;
    PrintJob* printJob() const { return job_; }

protected:
    TDataRows& eventSender() override { return *this; }
    void changeEvent(QEvent* event) override;
    void rowsAboutToChange() override;
    void rowsChanged() override;
    void cellChanged(int col, int row) override;
    void columnsChanged() override;
    void currentChanged() override;
    void editorChanged() override;
    void focusGrid() override;

private:
    friend class DataRowsParts::Table;
    friend class DataRowsParts::Header;
    friend class DataRowsParts::EditorKeys;
    friend class DataRowsParts::Delegate;

    void paintCell(QPainter& canvas, int col, int row, const QRect& rect, TGridDrawState state);
    void applyColumnWidths();
    void showEditor();
    void hideEditor();
    QRect editorRect() const;
    void focusLeft(QWidget* widget, Qt::FocusReason reason);
    void mousePressed(QMouseEvent* event, QPoint pos);
    void contextPopup(QPoint pos);
    bool editorKey(QKeyEvent* event);
    // Lays a row out at Rect.Top and returns its bottom; with draw it is drawn
    // (the owner's OnPrintCell runs) and line receives its text-mode line.
    int layoutRow(int row, const TRect& Rect, QPainter& canvas, bool draw, QString* line = nullptr);

    DataRowsParts::Table* table_ = nullptr;
    DataRowsParts::Model* model_ = nullptr;
    DataRowsParts::Header* header_ = nullptr;
    QLineEdit* editor_ = nullptr;
    std::vector<int> widths_;
    std::vector<int> maxChars_;
    int defaultRowHeight_ = 18;
    EditMask editorMask_;
    int editorCol_ = -1;
    int editorRow_ = -1;
    int printCellPadding_ = 10;
    PrintJob* job_ = nullptr;
    QPainter* printCanvas_ = nullptr;
    bool destroying_ = false;
};
