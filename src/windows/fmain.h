#pragma once
// TFmain1, the planner window and the program's main window: it opens the one
// database connection, shows the current schedule's employees as rows of its
// grid over the time units of the visible days, navigates by date, refreshes
// itself, seeds an empty database, reorders employees, and opens the other
// windows from its menu. Closing it ends the program.

#include "app/fbase.h"
#include "controls/rowgrid.h"
#include "data/query.h"
#include "platform/programtitle.h"
#include "windows/plancells.h"

#include <QFont>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

class QAction;
class QDateEdit;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QScrollArea;
class QTimer;
class TStripGrid;

// The help page shipped with the program, written out to the program's home
// folder; returns its path ("" when it cannot be written).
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

    // ---- the plan
    void Refresh() override;
    void refreshGrid();
    void setSize();
    void setHorizontal();
    void setVertical();
    void setCurrentDate(TDateTime date);
    void firstRun();
    std::string infoText(const Cell& cell) const;

    TDateTime currentDate() const { return D; }
    bool weekView() const { return viewMode == 1; }
    bool verticalView() const;
    const QStringList& timeLabelTexts() const { return labelTexts; }
    bool refreshing() const { return busyRefreshing; }

    // ---- commands and handlers
    void save1Click();
    void abort1Click();
    void editCancel1Click();
    void dayView1Click();
    void weekView1Click();
    void viewWeek1Click();
    void viewVertical1Click();
    void viewCancelled1Click();
    void viewRefresh1Click();
    void scheduleItemClick(int index);
    void options1Click();
    void codes1Click();
    void index1Click();
    void debugClick();
    void aboutClick();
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
    void RowGridDragRowCell(RowCell& rowCell, TCellState state, bool isCopy, bool& canDrag);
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
    QAction* schedule1 = nullptr;
    QAction* editCancel1 = nullptr;
    QAction* viewWeek1 = nullptr;
    QAction* viewVertical1 = nullptr;
    QAction* viewCancelled1 = nullptr;
    QAction* viewRefresh1 = nullptr;
    QAction* viewSeparator = nullptr;
    QAction* index1 = nullptr;
    QAction* debug1 = nullptr;
    QAction* about1 = nullptr;
    std::vector<QAction*> scheduleItems;

    QWidget* Client = nullptr;
    QWidget* StatusPanel = nullptr;
    QPushButton* weekView1 = nullptr;
    QPushButton* dayView1 = nullptr;
    QDateEdit* DatePicker1 = nullptr;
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
    void buildMenus();
    void buildComponents();
    void connectHandlers();
    void openConnection(const std::string& connectionString);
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
    // Runs a handler; a failure goes to the central handler.
    void guarded(const std::function<void()>& handler);

    std::unique_ptr<Odbc> Connection;
    std::unique_ptr<PlanCells> Cells;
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
};

// The one planner window, created first by the entry point.
extern TFmain1* Fmain1;
