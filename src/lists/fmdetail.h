#pragma once
// TFmdetail1, the base of every window made of pages of data grids (the
// archive, the pending documents, the appointment lists, the recently
// created items). A subclass adds its pages, each a TTabSheet carrying one
// TDataRows grid and whatever else it needs, gives the grids their event
// handlers and the pages their menus, and calls setupPages(); this frame
// remembers the selected row of every page across page changes and
// openings, gives all grids the same keys, mouse wheel, right click and
// context menu, runs the OK / Cancel cycle over the shared transaction, and
// prints the current grid under a page header.
//
// A subclass, in short:
//   TFentries1::TFentries1() {
//       setWindowTitle("Entries");
//       auto* page = new TTabSheet("&Active");
//       ActiveRows = new TDataRows(page);   // + its Meta..., events
//       addPage(page);
//       pageMenus[0] = ActiveMenu;          // after setupPages
//       setupPages();
//   }

#include "app/fbase.h"
#include "controls/datarows.h"
#include "controls/tabsheet.h"

#include <string>
#include <vector>

class QMenuBar;
class QPushButton;
class QVBoxLayout;
class TRowControl;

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
    // Adds a page to RowControl (its tab shows the page's caption).
    void addPage(TTabSheet* page);
    // Takes every page of RowControl: its first TDataRows becomes the page's
    // grid, pages and grids without handlers of their own get the defaults
    // (page show, right button, context menu, page header), and the grids
    // draw with the window's font. A page without a grid, or no page at
    // all, is a ProgException.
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

    // The current page's grid; row 0 means its current row.
    std::string getCellText(int col, int row = 0) const;
    void setCellText(const std::string& text, int col, int row = 0);
    std::string getRowData(int col, int row = 0) const;
    void setRowData(const std::string& data, int col, int row = 0);
    id_t getRowId(int row = 0) const;
    TDataRows* currentRows() const;

    // Published handlers; overrides call the base version.
    virtual void RowControlChanging(QObject* Sender, bool& AllowChange, int NewPage);
    virtual void CancelButtonClick();
    virtual bool FormKeyDown(QKeyEvent* event);
    void FormMouseWheelDown();
    void FormMouseWheelUp();

    // ---- components and state
    TRowControl* RowControl = nullptr;
    QPushButton* OkButton = nullptr;
    QPushButton* CancelButton = nullptr;

    std::vector<TDataRows*> pageRows;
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

    // The default handlers given to grids that have none.
    static void defaultMouseDown(TDataRows* grid, Qt::MouseButton button, int x, int y);
    static void defaultContextPopup(TDataRows* grid, QPoint mousePos, bool& handled);

private:
    class WheelPreview;
    void rememberCurrentRow();
    void pageChanged(int index);
    void showMenu(QMenuBar* menu);
    // Passes a key to the current grid, also while another control has the focus.
    void keyToGrid(int key, Qt::KeyboardModifiers shift);
    bool gridHasFocus() const;

    QVBoxLayout* layout_ = nullptr;
    QMenuBar* shownMenu_ = nullptr;
    WheelPreview* wheel_ = nullptr;
};
