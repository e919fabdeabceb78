#pragma once
// TFmain1, the planner window and the program's main window: it opens the one
// database connection, shows the current schedule's employees as rows of its
// grid over the time units of the visible days, navigates by date, refreshes
// itself, seeds an empty database, reorders employees, and opens the other
// windows from its menu. Closing it ends the program.

#include "app/fbase.h"
#include "controls/rowgrid.h"
#include "data/query.h"
#include "planner/plancells.h"
#include "planner/plancommands.h"
#include "planner/planedit.h"
#include "planner/plannerlinkimpl.h"
#include "planner/planundo.h"
#include "platform/programtitle.h"

#include <QFont>
#include <QStringList>

#include <future>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QCalendarWidget;
class QDateEdit;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QTimer;
class TStripGrid;

// The help page shipped with the program: the installed file, else the
// built-in page written out to the program's home folder; returns its path
// ("" when it cannot be written).
std::string helpPagePath();

class TFmain1 : public TFbase1 {
    Q_OBJECT
public:
    // Opens the database named by connectionString (the program's setting
    // when empty). When it cannot be opened the application is asked to
    // terminate and the window stays unconnected.
    explicit TFmain1(const std::string& connectionString = {}, QWidget* owner = nullptr);
    ~TFmain1() override;

    bool connected() const;
    PlanCells& cells() { return *Cells; }
    PlanEdit& edit() { return *Edit; }
    PlanCommands& commands() { return *Commands; }

    // ---- the plan
    void Refresh() override;
    void refreshGrid();
    void setSize();
    void setHorizontal();
    void setVertical();
    void setCurrentDate(TDateTime date);
    void firstRun();
    // Message 14 once the window is on the screen (tried again every 50 ms
    // for two seconds at most); Yes opens the help page.
    void askForHelpPage(int attempt);
    std::string infoText(const Cell& cell) const;

    TDateTime currentDate() const { return D; }
    bool weekView() const { return viewMode == 1; }
    bool verticalView() const;
    const QStringList& timeLabelTexts() const { return labelTexts; }
    bool refreshing() const { return busyRefreshing; }

    // ---- editing on the grid
    void save1Click();
    void abort1Click();
    void editCancel1Click();
    // The base rollback, then the selection re-read, a running drag
    // cancelled and the plan refreshed.
    void rollback() override;
    void entriesNew1Click(QObject* sender);
    void popupSelectEntry1Click();
    void schedule1Click();
    void toggleRowCell(RowCell& rowCell);
    void select(Cell& cell);

    // ---- commands on the selection
    void editDelete1Click();
    void editSplit1Click();
    void editSetRange1Click();
    void editFindEmpty1Click();
    void editPrint1Click();
    void editDeselectAll1Click();
    void editDeselectChanged1Click();
    void entriesSelect1Click();
    // Undo and redo of the changes made on the plan (planner/planundo).
    void editUndo1Click();
    void editRedo1Click();
    void entriesFirst1Click();
    void entriesPrev1Click();
    void entriesNext1Click();
    void entriesLast1Click();
    void deselectAll(bool onlyRed);
    void browseSelection(int direction);

    // ---- other commands and handlers
    void dayView1Click();
    void weekView1Click();
    void viewWeek1Click();
    void viewVertical1Click();
    void viewCancelled1Click();
    void viewRefresh1Click();
    void scheduleItemClick(int index);
    void options1Click();
    void codes1Click();
    // File > Export > "Plan as iCalendar..." (plannerexport.cpp).
    void exportCalendar1Click();
    // The pending-documents window (plannerworklists.cpp): opened from
    // "&Pending...", which is enabled once the window exists with a list to
    // show. Returns the window's modal result.
    int pending1Click();
    void pendingWindowCreated();
    // "&Schedule..." is enabled once the scheduling wizard exists.
    void scheduleWindowCreated();
    // The appointment lists and the recently created items (plannerlists.cpp).
    void currentEntries1Click();
    void currentCreated1Click();
    void index1Click();
    void debugClick();
    void aboutClick();
    // File > Quit: closes the window as its close box does.
    void quit1Click();
    // The SQLite database file the connection names, for Help > About.
    std::string databaseFile;
    void DatePicker1Change();
    void DatePicker1CloseUp();
    void DatePicker1DropDown();
    void FormResize();
    bool FormKeyDown(QKeyEvent* event);
    void FormMouseWheelUp();
    void FormMouseWheelDown();
    void Timer1Timer();

    // Grid events.
    void RowGridPaint();
    void RowGridDrawRowLine(int row, QRect rect);
    void RowGridDrawRowCell(RowCell rowCell, QRect rect);
    void RowGridDrawFocusRect(QRect rect);
    void RowGridClearRowCell(RowCell& rowCell, bool& canClear);
    void RowGridInsertRowCell(RowCell& rowCell, bool& canInsert);
    void RowGridRemoveRowCell(RowCell& rowCell, bool& canRemove);
    void RowGridDragRowCell(RowCell& rowCell, TCellState state, bool isCopy, bool& canDrag);
    void RowGridDblClickRowCell(RowCell rowCell);
    void RowGridMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y);
    void RowGridMouseMove(Qt::KeyboardModifiers shift, int x, int y);
    void RowGridContextPopup(QPoint pos);
    void TimeLabelsDrawCell(QPainter& painter, int index, const QRect& rect);
    void EmplRowsDrawCell(QPainter& painter, int index, const QRect& rect);

    // Employee rows: dragging a name reorders the schedule's employees.
    void EmplRowsMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
    void EmplRowsMouseMove(Qt::KeyboardModifiers shift, QPoint pos);
    void EmplRowsMouseUp(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos);
    int sourceRow = -1;
    int targetRow = -1;
    bool pressed = false;
    bool reordering = false;

    // ---- the archive (plannerarchive.cpp)
    // Opens the archive on page with the locate texts and the filter; then
    // commits, or rolls back an aborted visit, refreshes what the archive
    // changed and selects the entries it asked for.
    int view_archive(ArchivePage page);
    void archive1Click();
    // The double click on an appointment's entry.
    void openAppointment(const RowCell& rowCell);

    // Hand-over with the archive and the lists.
    std::string locatePersonId;
    std::string locateAppId;
    std::string locateDocId;
    bool selectAfterArchive = false;
    bool filter = false;

    // ---- components
    QMenuBar* MainMenu = nullptr;
    QMenu* PopupMenu = nullptr;
    QMenu* viewMenu = nullptr;
    QAction* save1 = nullptr;
    QAction* abort1 = nullptr;
    QAction* archive1 = nullptr;
    QAction* pending1 = nullptr;
    QAction* currentCreated1 = nullptr;
    QAction* currentEntries1 = nullptr;
    QAction* codes1 = nullptr;
    QAction* options1 = nullptr;
    QAction* exportCalendar1 = nullptr;
    QAction* schedule1 = nullptr;
    QAction* editCancel1 = nullptr;
    QAction* editUndo1 = nullptr;
    QAction* editRedo1 = nullptr;
    QAction* entriesNew1 = nullptr;
    QAction* entriesBlock1 = nullptr;
    QAction* entriesSelect1 = nullptr;
    QAction* editDelete1 = nullptr;
    QAction* editSplit1 = nullptr;
    QAction* editSetRange1 = nullptr;
    QAction* editFindEmpty1 = nullptr;
    QAction* editDeselectAll1 = nullptr;
    QAction* editDeselectChanged1 = nullptr;
    QAction* printEntries1 = nullptr;
    QAction* entriesDivider1 = nullptr;
    QAction* entriesFirst1 = nullptr;
    QAction* entriesPrev1 = nullptr;
    QAction* entriesNext1 = nullptr;
    QAction* entriesLast1 = nullptr;
    QAction* popupBlock1 = nullptr;
    QAction* popupSelectEntry1 = nullptr;
    QAction* popupDelete1 = nullptr;
    QAction* popupSplit1 = nullptr;
    QAction* popupSetRange1 = nullptr;
    QAction* popupFindEmpty1 = nullptr;
    QAction* popupDeselectAll1 = nullptr;
    QAction* popupDeselectChanged1 = nullptr;
    QAction* popupPrint1 = nullptr;
    QAction* viewWeek1 = nullptr;
    QAction* viewVertical1 = nullptr;
    QAction* viewCancelled1 = nullptr;
    QAction* viewRefresh1 = nullptr;
    QAction* viewSeparator = nullptr;
    QAction* index1 = nullptr;
    QAction* debug1 = nullptr;
    QAction* about1 = nullptr;
    QAction* quit1 = nullptr;
    std::vector<QAction*> scheduleItems;

    QWidget* Client = nullptr;
    QWidget* StatusPanel = nullptr;
    QPushButton* weekView1 = nullptr;
    QPushButton* dayView1 = nullptr;
    QDateEdit* DatePicker1 = nullptr;
    QCalendarWidget* Calendar = nullptr; // DatePicker1's, once made
    QLabel* EntryText = nullptr;
    QLabel* CountText = nullptr;
    QScrollArea* ScrollBox = nullptr;
    QWidget* ScrollContent = nullptr;
    TStripGrid* EmplRows = nullptr;
    TRowGrid* RowGrid = nullptr;
    QWidget* Shape1 = nullptr;
    QWidget* Shape2 = nullptr;
    QWidget* Shape3 = nullptr;
    QWidget* Shape4 = nullptr;
    TStripGrid* TimeLabels = nullptr;
    QTimer* Timer1 = nullptr;

    // The window's statements: cells, entries, employees, schedules.
    Query cellQuery;
    Query entryQuery;
    Query employeeQuery;
    Query scheduleQuery;

protected:
    void FormShow() override;
    bool FormKeyPress(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    // The components, their layout and painting live in fmainlayout.cpp.
    void buildMenus();
    void buildComponents();
    void connectHandlers();
    void connectWorkLists();
    // The connection is made on a thread of its own while the window builds
    // its controls; awaitConnection waits for it, checks the tables and
    // asks the application to terminate when it did not open.
    void startConnecting(const std::string& connectionString);
    void awaitConnection();
    void FormCreate();
    void FormDestroy();
    void rebuildScheduleMenu();
    void chooseSchedule();
    void showSeededByOthers();
    void applyOptions();
    void applyUnits();
    void setDateLimits();
    void prepareFill();
    void writeTimeLabels();
    void placeTimeLabels();
    void showCount();
    // The Undo and Redo items name the steps they would take.
    void showHistory();
    void cancelDrag();
    void stepDays(int shownDays);
    void moveDate(TDateTime date);
    void scrollRows(int pages);
    void openCalendar();
    bool calendarOpen() const;
    int dragRowForFill() const;
    void moveDragRow(int row);
    void moveDragCellWithDate(TDateTime previous);
    int shownPerDay() const;
    int unitsPerLabel() const;
    int viewDays() const;
    void infoBox(int messageId);
    bool askYesNo(int messageId);
    void showSchedule(const std::string& scheduleId);
    // Runs a grid event's handler: a failure refuses the change (answer
    // false) and reaches the central handler once the grid's own work is done.
    void gridEvent(bool& answer, const std::function<void()>& handler);

    class EditHost;
    std::unique_ptr<Odbc> Connection;
    // Destroyed before the connection: a connect under way ends first.
    std::future<void> connecting;
    std::string connectionTarget;
    std::unique_ptr<PlanCells> Cells;
    std::unique_ptr<EditHost> Host;
    std::unique_ptr<PlanEdit> Edit;
    std::unique_ptr<PlanCommands> Commands;
    std::unique_ptr<PlanUndo> Undo;
    // How the archive and the lists reach this window.
    std::unique_ptr<PlannerLinkImpl> Link;
    // Grid events under way: a rollback then leaves the gesture to the grid
    // and cancels it afterwards.
    int gridEventDepth = 0;
    // Where the grid was last pressed (the popup's "&Select" acts there).
    QPoint lastPress;
    TDateTime D = 0; // the first shown day
    TDateTime previousD = 0;
    int viewMode = 1; // 0 day view, 1 week view
    bool beingShown = false;
    bool busyRefreshing = false;
    bool connectedOnce = false;
    QFont entryFont;
    QColor entryFontColor = Qt::black;
    QStringList labelTexts;
    QString hintText;
    // The part of the grid the scroll box shows, taken at the start of each paint.
    QRect shownGridPart;
};

// The one planner window, created first by the entry point.
extern TFmain1* Fmain1;
