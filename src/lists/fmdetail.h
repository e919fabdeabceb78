#pragma once
// TFmdetail1, the base of every window made of pages of data grids (the
// archive, the pending documents, the appointment lists, the recently
// created items). A subclass adds its pages, each a list page (TListPage,
// listpage.h) or a TTabSheet carrying one TDataRows grid, with their menus;
// this frame remembers the selected row of every page across page changes
// and openings, gives all grids the same keys, mouse wheel, right click and
// context menu, runs the OK / Cancel cycle over the shared transaction,
// prints the current grid under a page header, and offers the pages'
// commands what they share: the change protocol's guard, the immediate
// commit, the run over the selected rows and the jump to the archive.
//
// A subclass, in short:
//   TFentries1::TFentries1() {
//       setWindowTitle("Entries");
//       Active = new ActivePage(*this);     // a TListPage
//       addPage(*Active, WorkMenu);         // grid, remembered id and menu together
//       setupPages();
//   }

#include "app/fbase.h"
#include "app/plannerlink.h"
#include "controls/datarows.h"
#include "controls/tabsheet.h"

#include <functional>
#include <string>
#include <vector>

class QMenuBar;
class QPushButton;
class TListPage;
class QVBoxLayout;
class TRowControl;

// Where the archive goes when a list jumps into it from a window at from:
// 40 pixels lower and 40 further right, each only where the archive's frame
// (of size archive) still fits in the work area; else that coordinate of
// current stays.
QPoint archiveJumpPosition(QPoint from, QSize archive, QPoint current, QRect workArea);

// schedulingMode (app/fbase.h), set by the planner while the scheduling
// wizard is shown: Enter closes a frame window with OK and double clicks pick
// their row.
// Set by the planner while the pending-documents window runs from its menu.
extern bool pendingOpen;

class TFmdetail1 : public TFbase1 {
    Q_OBJECT
public:
    using id_t = DataRowsCore::id_t;

    explicit TFmdetail1(QWidget* owner = nullptr);
    ~TFmdetail1() override;

    // ---- building (subclass constructors)
    // Adds a page to RowControl (its tab shows the page's caption) and
    // registers it at once: its first TDataRows becomes the page's grid, its
    // remembered id starts empty and menu is shown while it is active. The
    // page and its grid get the defaults where they have no handler of their
    // own (page show, right button, context menu, page header) and the grid
    // draws with the window's font. A page without a grid is a ProgException.
    void addPage(TTabSheet* page, QMenuBar* menu = nullptr);
    void addPage(TListPage& page, QMenuBar* menu = nullptr);
    // Ends the building: a window without a page is a ProgException.
    void setupPages();

    // Shows the window modally on page; 0 without showing when page is null
    // or its tab is hidden.
    int view(TTabSheet* page);

    // The default page-show handler (subclass page handlers call it last):
    // the page becomes current, its menu shows and its grid is refreshed at
    // the page's remembered row.
    void pageShow(QObject* Sender);
    void refreshPage(const id_t& id);

    void rollback() override;
    void Refresh() override;

    // Prints the current grid's selected rows with a page header.
    void PrintSelection();
    // The page header: caption, print time with the page number, page caption.
    void PrintNewPage(TRect& rect);

    // The current page's grid; row 0 means its current row. Without a
    // current data row (the grid empty, only its label row) the getters give
    // "" and the setters do nothing.
    std::string getCellText(int col, int row = 0) const;
    void setCellText(const std::string& text, int col, int row = 0);
    std::string getRowData(int col, int row = 0) const;
    void setRowData(const std::string& data, int col, int row = 0);
    id_t getRowId(int row = 0) const;
    TDataRows* currentRows() const;
    // The current page as a list page (null for a plain sheet).
    TListPage* currentListPage() const;

    // ---- what the pages' commands share
    // The change protocol's guard on the current page: one selected data row
    // (a selection of several is reduced to the current one), the grid not
    // editing, and a row id. Returns that id, "" when the command does nothing.
    id_t changeGuard();
    // The guard of "&New": only that the grid is not editing.
    bool newGuard() const;
    // Commits at once and disables Cancel for the rest of the opening (a
    // change that cannot be rolled back, such as a file copied or deleted).
    void commitNow();
    // Runs fn on every selected row of the current grid, from the top of the
    // selection to its bottom, each made the current row after the selection
    // was reduced to the current one (nothing without a current data row).
    // With commitAfter the transaction is committed afterwards also when fn
    // fails part-way (the failure passes on after the commit).
    void forEachSelectedRow(const std::function<void(int row)>& fn, bool commitAfter);
    // The jump of the work lists into the archive: commits at once, places the
    // archive 40 pixels below and right of this window where it still fits on
    // the screen (restored afterwards), and opens it through the planner on
    // page with the locate texts (the schedule filter off, the current row's
    // id remembered); without a current data row the planner's own Archive
    // command runs instead. Returns the archive's modal result.
    int archiveJump(ArchivePage page, const std::string& personId, const std::string& appId,
                    const std::string& docId);

    // Published handlers; overrides call the base version.
    virtual void RowControlChanging(QObject* Sender, bool& AllowChange, int NewPage);
    virtual void CancelButtonClick();
    virtual bool FormKeyDown(QKeyEvent* event);
    // A wheel step is the Down (Up) key given to the window's key handling
    // (FormKeyDown, so that a subclass may leave it to a memo); a key left to
    // the focused grid goes to it. False when the step was left alone.
    bool FormMouseWheelDown();
    bool FormMouseWheelUp();

    // The default handlers given to grids that have none.
    static void defaultMouseDown(TDataRows& grid, Qt::MouseButton button, int x, int y);
    static void defaultContextPopup(TDataRows& grid, QPoint mousePos, bool& handled);

    // ---- components and state
    TRowControl* RowControl = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

    std::vector<TDataRows*> pageRows;
    std::vector<TListPage*> listPages; // per page; null for a plain sheet
    std::vector<id_t> pageIds;
    std::vector<QMenuBar*> pageMenus;
    int currentPage = 0;
    TTabSheet* startPage = nullptr;
    std::string printTime;
    int printPage = 0;

protected:
    void FormShow() override;
    void FormClose() override;
    bool FormKeyPress(QKeyEvent* event) override;
    // A failing store of an edited row keeps the window open (OK, Escape, close).
    void storeEditedRow();

private:
    class WheelPreview;
    void rememberCurrentRow();
    void pageChanged(int index);
    void showMenu(QMenuBar* menu);
    // Passes a key to the current grid, also while another control has the focus.
    void keyToGrid(int key, Qt::KeyboardModifiers shift);
    bool gridHasFocus() const;
    bool wheelStep(int key);
    // The grid's data row for row (0: the current one), 0 when there is none.
    int dataRow(const TDataRows& grid, int row) const;

    QVBoxLayout* layout_ = nullptr;
    QMenuBar* shownMenu_ = nullptr;
    WheelPreview* wheel_ = nullptr;
};
