// The planner window's components: building its widgets and menus and
// binding their events to the window's handlers, laying them out for the
// orientation and sizing rows and units to the window, the time labels, and
// the painting handlers of the grid, the labels and the employee column.

#include "planner/fmain.h"

#include "app/afterfirstpaint.h"
#include "app/configfile.h"
#include "controls/calendarpopup.h"
#include "planner/planpaint.h"
#include "planner/stripgrid.h"
#include "platform/textcolour.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QDateEdit>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShortcut>
#include <QStyle>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// Colours are kept as plain numbers and turned into a QColor by PlanPaint::color at the point of
// use; they are not meant to be handed to Qt directly.
constexpr int windowColor = 0xF0CAA6;
constexpr int gridLineColor = 0xDAC09B;
constexpr int gridColor = 0xCFFAFE;
constexpr int labelColor = 0xFF9070;
constexpr int busyRed = 0x3D3DF0;
// FormResize and placeTimeLabels share these sizes. In the horizontal layout the scroll box starts
// at 40 + 22 = 62, which leaves the 20 pixel label strip its place between the status panel and
// the box. In the vertical layout the box starts at x = 50, beside the 44 pixel strip.
constexpr int statusHeight = 40;
constexpr int columnWidth = 120; // the employee column, horizontal
constexpr int columnHeight = 25; // the employee column, vertical
constexpr int labelHeight = 20;  // the time labels, horizontal
constexpr int labelWidth = 44;   // the time labels, vertical

// A fixed background with the text colour that reads on it, whatever the
// desktop's palette.
void fill(QWidget* widget, int colorValue) {
    // A plain child widget paints no background of its own, so the palette takes effect only
    // together with autoFillBackground.
    widget->setPalette(
        TextColour::withFixedBackground(widget->palette(), PlanPaint::color(colorValue)));
    widget->setAutoFillBackground(true);
}

} // namespace

// ---------------------------------------------------------------- components

void TFmain1::buildComponents() {
    // Creates the widgets with starting values only; positions and sizes come later from
    // FormResize and setSize. Client holds everything below the menu bar and has no layout of its
    // own, so a widget added to it has to be placed by hand in FormResize.
    fill(this, windowColor);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    MainMenu = new QMenuBar(this);
    layout->setMenuBar(MainMenu);
    Client = new QWidget(this);
    Client->setObjectName(QStringLiteral("Client"));
    layout->addWidget(Client);
    Client->installEventFilter(this);

    StatusPanel = new QWidget(Client);
    StatusPanel->setObjectName(QStringLiteral("StatusPanel"));
    fill(StatusPanel, windowColor);
    weekView1 = new QPushButton(QStringLiteral("Week"), StatusPanel);
    weekView1->setGeometry(8, 8, 60, 24);
    dayView1 = new QPushButton(QStringLiteral("Day"), StatusPanel);
    dayView1->setGeometry(72, 8, 60, 24);
    DatePicker1 = new QDateEdit(StatusPanel);
    DatePicker1->setObjectName(QStringLiteral("DatePicker1"));
    // The arrow shows in the first painting; the calendar behind it (the
    // costliest control of the window) is made right after that painting.
    DatePicker1->setCalendarPopup(true);
    // Calendar stays null until this callback has run, so code that uses it earlier has to allow
    // for that. Its event filter is installed here because the calendar does not exist before.
    AfterFirstPaint::run([this] {
        CalendarPopup::prepare(DatePicker1);
        Calendar = DatePicker1->calendarWidget();
        Calendar->installEventFilter(this);
    });
    DatePicker1->setDisplayFormat(QLocale().dateFormat(QLocale::LongFormat));
    DatePicker1->setDateRange(QDate(2000, 1, 1), QDate(2999, 12, 31));
    // A typed date counts once the typing ends, not at its first digit.
    DatePicker1->setKeyboardTracking(false);
    DatePicker1->setGeometry(140, 8, 230, 24);
    EntryText = new QLabel(StatusPanel);
    EntryText->setObjectName(QStringLiteral("EntryText"));
    EntryText->setWordWrap(true);
    EntryText->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    fill(EntryText, 0xFFFFFF);

    CountText = new QLabel(QStringLiteral("0"), Client);
    CountText->setObjectName(QStringLiteral("CountText"));
    CountText->setAlignment(Qt::AlignCenter);
    fill(CountText, 0xFFFFFF);

    ScrollBox = new QScrollArea(Client);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    ScrollBox->setFrameShape(QFrame::NoFrame);
    // setSize resizes ScrollContent itself. A resizable widget would be stretched to the viewport
    // by the scroll area, which would undo that size.
    ScrollBox->setWidgetResizable(false);
    fill(ScrollBox, windowColor);
    // Made without a parent because setWidget below takes ownership of it.
    ScrollContent = new QWidget;
    fill(ScrollContent, windowColor);
    ScrollBox->setWidget(ScrollContent);
    ScrollBox->viewport()->installEventFilter(this);
    fill(ScrollBox->viewport(), windowColor);

    EmplRows = new TStripGrid(ScrollContent);
    EmplRows->setObjectName(QStringLiteral("EmplRows"));
    EmplRows->SetHorizontal(false);
    EmplRows->SetLineColor(PlanPaint::color(gridLineColor));
    RowGrid = new TRowGrid(ScrollContent);
    RowGrid->setObjectName(QStringLiteral("RowGrid"));
    // The frame and row line widths set here are read back by setSize for all its sums. Units, row
    // height and unit width are only starting values, which applyUnits and setSize replace.
    RowGrid->SetUnits(36);
    RowGrid->SetRowCount(10);
    RowGrid->SetRowHeight(20);
    RowGrid->SetRowLineWidth(8);
    RowGrid->SetUnitWidth(15);
    RowGrid->SetFrameWidth(1);
    RowGrid->SetCellBorderWidth(5);
    // Lines, cells and the focus rectangle are painted by the OnDraw handlers that connectHandlers
    // installs.
    RowGrid->SetDefaultDrawing(false);
    RowGrid->SetAltKeyInserts(true);
    RowGrid->SetColor(PlanPaint::color(gridColor));
    RowGrid->SetRowLineColor(PlanPaint::color(gridLineColor));
    RowGrid->SetCursor(crArrow);
    // Without this policy Qt does not emit customContextMenuRequested, and the popup menu would
    // never be asked for.
    RowGrid->setContextMenuPolicy(Qt::CustomContextMenu);
    // Four thin widgets frame the employee column: three outer edges and the piece of the first
    // row line. The loop goes over the addresses of the members so that each one is assigned.
    // Created after the column and the grid, they lie above both.
    for (QWidget** shape : {&Shape1, &Shape2, &Shape3, &Shape4}) {
        *shape = new QWidget(ScrollContent);
        fill(*shape, 0);
    }
    fill(Shape4, gridLineColor);

    // A child of Client and not of ScrollContent, so the labels stay visible while the rows
    // scroll. The price is that placeTimeLabels has to move them along with the scroll bars.
    TimeLabels = new TStripGrid(Client);
    TimeLabels->setObjectName(QStringLiteral("TimeLabels"));
    TimeLabels->SetLineWidth(0);
    TimeLabels->SetLineColor(PlanPaint::color(labelColor));

    Timer1 = new QTimer(this);
    Timer1->setInterval(60000);
}

void TFmain1::buildMenus() {
    // Items are disabled unless the call says otherwise, so those without the last argument (the
    // work lists, undo, redo and scheduling) stay grey until other code enables them.
    auto item = [this](QMenu* menu, const char* caption, const QKeySequence& shortcut = {},
                       bool enabled = false) {
        QAction* action = menu->addAction(QString::fromUtf8(caption));
        action->setShortcut(shortcut);
        action->setEnabled(enabled);
        return action;
    };
    // The hidden commit and rollback items: the window calls them itself.
    save1 = MainMenu->addAction(QStringLiteral("&Save"));
    save1->setVisible(false);
    save1->setEnabled(false);
    abort1 = MainMenu->addAction(QStringLiteral("&Abort"));
    abort1->setVisible(false);
    abort1->setEnabled(false);

    // The other windows are opened from here; those that are not there yet
    // stay visible and disabled.
    QMenu* file = MainMenu->addMenu(QStringLiteral("&File"));
    archive1 = item(file, "&Archive", {}, true);
    codes1 = item(file, "&Codes...", {}, true);
    options1 = item(file, "&Settings...", {}, true);
    QMenu* exports = file->addMenu(QStringLiteral("&Export"));
    exportCalendar1 = item(exports, "Plan as iCalendar...", {}, true);
    // A way out besides the window's close box, with the same refusal.
    file->addSeparator();
    quit1 = item(file, "&Quit", QKeySequence(Qt::CTRL | Qt::Key_Q), true);
    // The work lists of the day.
    QMenu* current = MainMenu->addMenu(QStringLiteral("&Current"));
    pending1 = item(current, "&Pending...", QKeySequence(Qt::CTRL | Qt::Key_L));
    currentCreated1 = item(current, "&Created...", QKeySequence(Qt::CTRL | Qt::Key_G));
    currentEntries1 = item(current, "&Entries...", QKeySequence(Qt::CTRL | Qt::Key_E));

    QMenu* edit = MainMenu->addMenu(QStringLiteral("&Edit"));
    // Undo and redo of the plan's changes; captions follow the history.
    editUndo1 = item(edit, "&Undo", QKeySequence(Qt::CTRL | Qt::Key_Z));
    editRedo1 = item(edit, "&Redo");
    // item takes a single key sequence, so the two keys of redo are set here as a list.
    editRedo1->setShortcuts(
        {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
    edit->addSeparator();
    entriesNew1 = item(edit, "&New", {}, true);
    entriesNew1->setVisible(false); // the scheduling wizard's
    entriesBlock1 = item(edit, "&Block", QKeySequence(Qt::CTRL | Qt::Key_B), true);
    schedule1 = item(edit, "&Schedule...");
    editCancel1 = item(edit, "&Cancel", QKeySequence(Qt::Key_Escape), true);
    edit->addSeparator();
    editDelete1 = item(edit, "&Delete", QKeySequence(Qt::CTRL | Qt::Key_D), true);
    editSplit1 = item(edit, "&Split", QKeySequence(Qt::CTRL | Qt::Key_S), true);
    editSetRange1 = item(edit, "Se&t Range...", QKeySequence(Qt::CTRL | Qt::Key_T), true);
    editFindEmpty1 = item(edit, "&Find Empty...", QKeySequence(Qt::CTRL | Qt::Key_F), true);
    editDeselectAll1 = item(edit, "Deselect &All", QKeySequence(Qt::CTRL | Qt::Key_A), true);
    editDeselectChanged1 = item(edit, "Deselect &Red", QKeySequence(Qt::CTRL | Qt::Key_R), true);
    entriesSelect1 = item(edit, "&Select", {}, true);
    entriesSelect1->setVisible(false); // used after the archive
    edit->addSeparator();
    printEntries1 = item(edit, "&Print Entries...", QKeySequence(Qt::CTRL | Qt::Key_P), true);

    viewMenu = MainMenu->addMenu(QStringLiteral("&View"));
    viewWeek1 = item(viewMenu, "&Week/Day", QKeySequence(Qt::CTRL | Qt::Key_W), true);
    // Qt flips the check mark of a checkable item before it emits triggered, so a handler already
    // finds the new state in isChecked.
    viewWeek1->setCheckable(true);
    viewVertical1 = item(viewMenu, "Vert&ical", QKeySequence(Qt::CTRL | Qt::Key_I), true);
    viewVertical1->setCheckable(true);
    viewCancelled1 = item(viewMenu, "&Cancelled", QKeySequence(Qt::CTRL | Qt::Key_C), true);
    viewCancelled1->setCheckable(true);
    viewRefresh1 = item(viewMenu, "&Refresh", QKeySequence(Qt::Key_F5), true);
    viewSeparator = viewMenu->addSeparator();

    QMenu* help = MainMenu->addMenu(QStringLiteral("&Help"));
    index1 = item(help, "&Index...", QKeySequence(Qt::Key_F1), true);
    debug1 = item(help, "&Debug", {}, true);
    debug1->setCheckable(true);
    about1 = item(help, "&About", {}, true);

    // Browsing the selection from the menu bar, after a divider.
    entriesDivider1 = MainMenu->addAction(QStringLiteral("|"));
    entriesDivider1->setEnabled(false);
    entriesFirst1 = MainMenu->addAction(QStringLiteral("|<"));
    entriesFirst1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Home));
    // Qt also switches off the shortcut of an invisible action, so Ctrl+Home works only through
    // the QShortcut made in connectHandlers. The same holds for entriesLast1 and Ctrl+End.
    entriesFirst1->setVisible(false);
    entriesPrev1 = MainMenu->addAction(QStringLiteral("<<"));
    entriesNext1 = MainMenu->addAction(QStringLiteral(">>"));
    entriesNext1->setShortcut(QKeySequence(Qt::Key_F3));
    entriesLast1 = MainMenu->addAction(QStringLiteral(">|"));
    entriesLast1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_End));
    entriesLast1->setVisible(false);

    // The grid's popup menu.
    PopupMenu = new QMenu(this);
    // The popup items carry no shortcuts: their counterparts in the Edit menu own the keys, and
    // one key on two active actions of a window is ambiguous to Qt.
    popupBlock1 = item(PopupMenu, "&Block", {}, true);
    popupSelectEntry1 = item(PopupMenu, "&Select", {}, true);
    popupDelete1 = item(PopupMenu, "&Delete", {}, true);
    popupSplit1 = item(PopupMenu, "&Split", {}, true);
    popupSetRange1 = item(PopupMenu, "Se&t Range...", {}, true);
    popupFindEmpty1 = item(PopupMenu, "&Find Empty", {}, true);
    popupFindEmpty1->setVisible(false);
    popupDeselectAll1 = item(PopupMenu, "Deselect &All", {}, true);
    popupDeselectChanged1 = item(PopupMenu, "Deselect &Red", {}, true);
    popupPrint1 = item(PopupMenu, "&Print Entries", {}, true);
}

void TFmain1::connectHandlers() {
    using G = TRowGrid;
    // Binds widgets and actions to the handlers, so buildComponents and buildMenus must both have
    // run. The drawing handlers and the grid's clear, insert, remove and drag questions are called
    // directly, and a question's answer goes back through its bool reference. Mouse, menu and
    // button handlers run inside guarded.
    RowGrid->OnPaint = [this](G*) { RowGridPaint(); };
    RowGrid->OnDrawRowLine = [this](G*, int row, QRect rect) { RowGridDrawRowLine(row, rect); };
    RowGrid->OnDrawRowCell = [this](G*, RowCell rc, QRect rect) { RowGridDrawRowCell(rc, rect); };
    RowGrid->OnDrawFocusRect = [this](G*, QRect rect) { RowGridDrawFocusRect(rect); };
    RowGrid->OnClearRowCell = [this](G*, RowCell& rc, bool& can) { RowGridClearRowCell(rc, can); };
    RowGrid->OnInsertRowCell = [this](G*, RowCell& rc, bool& can) {
        RowGridInsertRowCell(rc, can);
    };
    RowGrid->OnRemoveRowCell = [this](G*, RowCell& rc, bool& can) {
        RowGridRemoveRowCell(rc, can);
    };
    RowGrid->OnDragRowCell = [this](G*, RowCell& rc, TCellState state, bool copy, bool& can) {
        RowGridDragRowCell(rc, state, copy, can);
    };
    RowGrid->OnDblClickRowCell = [this](G*, RowCell rc) {
        guarded([&] { RowGridDblClickRowCell(rc); });
    };
    RowGrid->OnDblClick = [this](G*) {
        // The grid's double click event brings neither modifiers nor a position, so the modifiers
        // are read from the application and the place is that of the last press.
        guarded([this] { Edit->dblClick(QApplication::keyboardModifiers(), lastPress); });
    };
    RowGrid->OnMouseDown = [this](G*, Qt::MouseButton b, Qt::KeyboardModifiers s, int x, int y) {
        guarded([&] { RowGridMouseDown(b, s, x, y); });
    };
    RowGrid->OnMouseMove = [this](G*, Qt::KeyboardModifiers shift, int x, int y) {
        guarded([&] { RowGridMouseMove(shift, x, y); });
    };
    connect(RowGrid, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { guarded([&] { RowGridContextPopup(pos); }); });

    EmplRows->OnDrawCell = [this](QPainter& p, int index, const QRect& rect) {
        EmplRowsDrawCell(p, index, rect);
    };
    EmplRows->OnMouseDown = [this](Qt::MouseButton b, Qt::KeyboardModifiers s, QPoint pos) {
        guarded([&] { EmplRowsMouseDown(b, s, pos); });
    };
    EmplRows->OnMouseMove = [this](Qt::KeyboardModifiers s, QPoint pos) {
        guarded([&] { EmplRowsMouseMove(s, pos); });
    };
    EmplRows->OnMouseUp = [this](Qt::MouseButton b, Qt::KeyboardModifiers s, QPoint pos) {
        guarded([&] { EmplRowsMouseUp(b, s, pos); });
    };
    TimeLabels->OnDrawCell = [this](QPainter& p, int index, const QRect& rect) {
        TimeLabelsDrawCell(p, index, rect);
    };

    // The handler pointer is captured by value because the connection outlives this function; the
    // inner lambda may capture by reference since guarded gets it within the same call.
    auto on = [this](QAction* action, void (TFmain1::*handler)()) {
        connect(action, &QAction::triggered, this,
                [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    on(save1, &TFmain1::save1Click);
    on(abort1, &TFmain1::abort1Click);
    on(editCancel1, &TFmain1::editCancel1Click);
    // These three items share one handler that is told which item was chosen, so the action is
    // passed along as the sender. It is captured by value, as the loop variable is gone by the
    // time of a click.
    for (QAction* block : {entriesNew1, entriesBlock1, popupBlock1})
        connect(block, &QAction::triggered, this,
                [this, block] { guarded([&] { entriesNew1Click(block); }); });
    on(popupSelectEntry1, &TFmain1::popupSelectEntry1Click);
    on(schedule1, &TFmain1::schedule1Click);
    on(entriesSelect1, &TFmain1::entriesSelect1Click);
    on(editUndo1, &TFmain1::editUndo1Click);
    on(editRedo1, &TFmain1::editRedo1Click);
    // Each Edit item and its popup counterpart run the same handler, so a change to a command
    // reaches both menus.
    for (QAction* action : {editDelete1, popupDelete1})
        on(action, &TFmain1::editDelete1Click);
    for (QAction* action : {editSplit1, popupSplit1})
        on(action, &TFmain1::editSplit1Click);
    for (QAction* action : {editSetRange1, popupSetRange1})
        on(action, &TFmain1::editSetRange1Click);
    for (QAction* action : {editFindEmpty1, popupFindEmpty1})
        on(action, &TFmain1::editFindEmpty1Click);
    for (QAction* action : {printEntries1, popupPrint1})
        on(action, &TFmain1::editPrint1Click);
    for (QAction* action : {editDeselectAll1, popupDeselectAll1})
        on(action, &TFmain1::editDeselectAll1Click);
    for (QAction* action : {editDeselectChanged1, popupDeselectChanged1})
        on(action, &TFmain1::editDeselectChanged1Click);
    on(entriesFirst1, &TFmain1::entriesFirst1Click);
    on(entriesPrev1, &TFmain1::entriesPrev1Click);
    on(entriesNext1, &TFmain1::entriesNext1Click);
    on(entriesLast1, &TFmain1::entriesLast1Click);
    // The hidden first and last items keep their shortcuts.
    auto hiddenShortcut = [this](QAction* hidden, void (TFmain1::*handler)()) {
        // The key is copied from the hidden action, so it is defined in one place only. If such an
        // item is ever made visible, its own shortcut becomes active as well, Qt sees the key as
        // ambiguous, and this QShortcut no longer emits activated.
        auto* shortcut = new QShortcut(hidden->shortcut(), this);
        connect(shortcut, &QShortcut::activated, this,
                [this, handler] { guarded([&] { (this->*handler)(); }); });
    };
    hiddenShortcut(entriesFirst1, &TFmain1::entriesFirst1Click);
    hiddenShortcut(entriesLast1, &TFmain1::entriesLast1Click);
    on(viewWeek1, &TFmain1::viewWeek1Click);
    on(viewVertical1, &TFmain1::viewVertical1Click);
    on(viewCancelled1, &TFmain1::viewCancelled1Click);
    on(viewRefresh1, &TFmain1::viewRefresh1Click);
    on(archive1, &TFmain1::archive1Click);
    on(options1, &TFmain1::options1Click);
    on(codes1, &TFmain1::codes1Click);
    on(exportCalendar1, &TFmain1::exportCalendar1Click);
    connectWorkLists();
    on(index1, &TFmain1::index1Click);
    on(debug1, &TFmain1::debugClick);
    on(about1, &TFmain1::aboutClick);
    on(quit1, &TFmain1::quit1Click);
    connect(weekView1, &QPushButton::clicked, this,
            [this] { guarded([this] { weekView1Click(); }); });
    connect(dayView1, &QPushButton::clicked, this,
            [this] { guarded([this] { dayView1Click(); }); });
    // dateChanged is also emitted when code sets another date, not only when the user picks one,
    // so DatePicker1Change can run in the middle of a programmatic date change.
    connect(DatePicker1, &QDateEdit::dateChanged, this,
            [this] { guarded([this] { DatePicker1Change(); }); });
    connect(Timer1, &QTimer::timeout, this, [this] { guarded([this] { Timer1Timer(); }); });
    // Both bars are connected because the orientation decides which one moves along the time
    // units. The scroll area's own slots were connected earlier and run first, so ScrollContent
    // has already moved when placeTimeLabels reads its position.
    connect(ScrollBox->horizontalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { placeTimeLabels(); });
    connect(ScrollBox->verticalScrollBar(), &QScrollBar::valueChanged, this,
            [this] { placeTimeLabels(); });
}

// ---------------------------------------------------------------- layout

void TFmain1::applyUnits() {
    // Sets how many units the grid has and how many labels stand beside them. A product of zero
    // leaves the grid's last unit count in place. In the day view unitsPerLabel must be at least
    // 1: it divides here and is the loop step in writeTimeLabels.
    const int s = shownPerDay();
    const int perLabel = unitsPerLabel();
    if (!weekView()) {
        if (s > 0)
            RowGrid->SetUnits(s);
        // Rounded up so that a last, partly filled label gets a cell too: 35 units at 4 per label
        // give 38 / 4 = 9 cells, matching the texts for units 0, 4, ... 32 from writeTimeLabels.
        TimeLabels->SetCellCount((s + perLabel - 1) / perLabel);
    } else {
        // The week view puts the days one after another on the same axis: 5 days of 36 units make
        // 180 units under 5 labels.
        if (viewDays() * s > 0)
            RowGrid->SetUnits(viewDays() * s);
        TimeLabels->SetCellCount(viewDays());
    }
}

void TFmain1::writeTimeLabels() {
    // The texts must match the cells counted by applyUnits, one for each cell and in the same
    // order, since TimeLabelsDrawCell looks them up by index.
    labelTexts.clear();
    const int s = shownPerDay();
    if (!weekView()) {
        for (int u = 0; u < s; u += unitsPerLabel())
            labelTexts << QString::fromStdString(
                DateTime::formatDateTime("h':'mm", Cells->units.unitToDate(u, false)));
    } else {
        // k * s is the first unit of day k: with 36 units a day, day 2 starts at unit 72.
        for (int k = 0; k < viewDays(); ++k)
            labelTexts << QString::fromStdString(
                DateTime::formatDateTime("ddd','d", Cells->units.unitToDate(k * s, false)));
    }
    TimeLabels->update();
}

void TFmain1::setHorizontal() {
    // An offset scrolled along one axis means nothing once the axes are swapped, so both bars go
    // back to the start. Employees are then stacked downwards while the time runs across.
    // verticalView() must already answer for the new orientation, because FormResize asks it.
    ScrollBox->horizontalScrollBar()->setValue(0);
    ScrollBox->verticalScrollBar()->setValue(0);
    EmplRows->SetHorizontal(false);
    TimeLabels->SetHorizontal(true);
    FormResize();
}

void TFmain1::setVertical() {
    ScrollBox->horizontalScrollBar()->setValue(0);
    ScrollBox->verticalScrollBar()->setValue(0);
    // The mirror image of setHorizontal: employees run across and the time runs down.
    EmplRows->SetHorizontal(true);
    TimeLabels->SetHorizontal(false);
    FormResize();
}

// Places the fixed parts for the current client size, then lets setSize fit the grid to the new
// scroll box. The entry text starts at 380, just right of the date field that ends at 370, and
// keeps 8 pixels free at the right. The max calls keep a very small window from producing negative
// sizes.
void TFmain1::FormResize() {
    const int w = Client->width();
    const int h = Client->height();
    StatusPanel->setGeometry(0, 0, w, statusHeight);
    EntryText->setGeometry(380, 2, std::max(0, w - 388), statusHeight - 4);
    if (verticalView()) {
        ScrollBox->setGeometry(50, statusHeight + 2, std::max(0, w - 56),
                               std::max(0, h - statusHeight - 2));
        CountText->setGeometry(2, statusHeight + 2, 46, columnHeight);
    } else {
        ScrollBox->setGeometry(8, statusHeight + 22, std::max(0, w - 8),
                               std::max(0, h - statusHeight - 22));
        CountText->setGeometry(8, statusHeight + 2, columnWidth, labelHeight - 2);
    }
    setSize();
}

// Works in a fixed order: row height, length along the rows, unit width, length along the units,
// then the geometry. Each step uses the results before it. Sizes are read back from the grid after
// being set, because a value that does not fit is skipped and the old one stays in force.
void TFmain1::setSize() {
    const bool vertical = verticalView();
    const int f = RowGrid->FrameWidth();
    const int l = RowGrid->RowLineWidth();
    // At least one row, since the count divides below.
    const int rows = std::max(1, static_cast<int>(config.rows));
    const int count = RowGrid->GetRowCount();
    const QSize box = ScrollBox->size();
    const int column = vertical ? columnHeight : columnWidth;

    // 1. Rows: the configured number fills the box.
    const int rowAxis = vertical ? box.width() : box.height();
    const int rowHeight = (rowAxis - 2 * f - l * (rows + 1)) / rows;
    if (rowHeight >= 0)
        RowGrid->SetRowHeight(rowHeight);
    // 2. The grid's length along the rows and the employee column.
    const int rowLength = RowGrid->RowHeight() * count + l * (count + 1) + 2 * f;
    EmplRows->SetCellSize(RowGrid->RowHeight());
    EmplRows->SetLineWidth(l);
    // The column begins after the frame and the first row line, and each name cell is followed by
    // one line: 718 - 2 - 8 = 708 = 12 * (51 + 8). This keeps the names level with their rows.
    const int columnLength = std::max(0, rowLength - 2 * f - l);
    // 3. Units: the free length along the units, less a scroll bar when rows scroll.
    const int scrollBar =
        count > rows ? ScrollBox->style()->pixelMetric(QStyle::PM_ScrollBarExtent) : 0;
    const int unitAxis = (vertical ? box.height() : box.width()) - scrollBar;
    const int free = unitAxis - column - f;
    const int units = std::max(1, RowGrid->Units());
    // Whole pixels only: a box 700 wide without a scroll bar leaves 700 - 120 - 1 = 579, so 36
    // units get 577 / 36 = 16 each and the remainder stays empty at the end. When less than a
    // pixel is left for each unit, the last width is kept and the grid scrolls along the units.
    const int unitWidth = (free - 2 * f) / units;
    if (unitWidth > 0)
        RowGrid->SetUnitWidth(unitWidth);
    // 4. The grid's length along the units and the labels.
    const int unitLength = RowGrid->UnitWidth() * RowGrid->Units() + 2 * f;
    // One label spans a whole day in the week view: 36 units of 3 pixels make a cell of 108.
    const int perLabel = weekView() ? shownPerDay() : unitsPerLabel();
    TimeLabels->SetCellSize(RowGrid->UnitWidth() * std::max(1, perLabel));

    // Employee column, its frame and the grid inside the scroll box.
    const int offset = f + column; // the grid starts after the column and its outer frame
    // The four shapes change sides with the orientation; Shape1, for instance, is the left edge
    // here and the top edge below. The side towards the grid gets no shape, because the grid's own
    // frame closes it.
    if (vertical) {
        EmplRows->setGeometry(f + l, f, columnLength, column);
        Shape1->setGeometry(0, 0, f, offset);             // left edge
        Shape4->setGeometry(f, f, l, column);             // the first row line
        Shape2->setGeometry(0, 0, rowLength, f);          // top edge
        Shape3->setGeometry(rowLength - f, 0, f, offset); // right edge
        RowGrid->setGeometry(0, offset, rowLength, unitLength);
        ScrollContent->resize(rowLength, offset + unitLength);
        TimeLabels->resize(labelWidth, unitLength - 2 * f + 2);
    } else {
        EmplRows->setGeometry(f, f + l, column, columnLength);
        Shape1->setGeometry(0, 0, offset, f);             // top edge
        Shape4->setGeometry(f, f, column, l);             // the first row line
        Shape2->setGeometry(0, 0, f, rowLength);          // left edge
        Shape3->setGeometry(0, rowLength - f, offset, f); // bottom edge
        RowGrid->setGeometry(offset, 0, unitLength, rowLength);
        ScrollContent->resize(offset + unitLength, rowLength);
        TimeLabels->resize(unitLength - 2 * f + 2, labelHeight);
    }
    // Must come last, as it reads the position the grid has just been given.
    placeTimeLabels();
}

// Lines the labels up with the first unit, less one pixel. Scrolling makes the content position
// negative: with the box at 8, the grid at 121 and frame 1, the labels start at 129, and after
// scrolling by 100 at 29.
void TFmain1::placeTimeLabels() {
    const int f = RowGrid->FrameWidth();
    const QPoint content = ScrollContent->pos(); // moves with the scroll bars
    if (verticalView()) {
        const int top = ScrollBox->y() + content.y() + RowGrid->y() + f - 1;
        TimeLabels->move(ScrollBox->x() - labelWidth + 1, top);
    } else {
        const int left = ScrollBox->x() + content.x() + RowGrid->x() + f - 1;
        TimeLabels->move(left, ScrollBox->y() - labelHeight + 1);
    }
    // Labels scrolled under the status panel stay out of sight.
    TimeLabels->lower();
    StatusPanel->raise();
}

// ---------------------------------------------------------------- painting

void TFmain1::RowGridDrawRowLine(int, QRect rect) {
    QPainter* painter = RowGrid->Canvas();
    if (!painter)
        return;
    // The row number is ignored, since a line depends only on its rectangle and on the measures
    // collected here. drawRowLine gets everything it needs in the view and does not ask the grid.
    PlanPaint::RowLineView view;
    view.units = RowGrid->Units();
    view.unitWidth = RowGrid->UnitWidth();
    view.frameWidth = RowGrid->FrameWidth();
    view.rowLineWidth = RowGrid->RowLineWidth();
    view.rowHeight = RowGrid->RowHeight();
    view.shownPerDay = shownPerDay();
    view.unitsPerLabel = unitsPerLabel();
    view.week = weekView();
    view.vertical = verticalView();
    view.rowLineColor = RowGrid->RowLineColor();
    PlanPaint::drawRowLine(*painter, rect, view);
}

void TFmain1::RowGridDrawRowCell(RowCell rowCell, QRect rect) {
    QPainter* painter = RowGrid->Canvas();
    // A grid cell without a plan cell behind it yields null here and is not painted.
    const Cell* cell = PlanCells::cellOf(rowCell);
    if (!painter || !cell)
        return;
    // Rows scrolled out of the box are not drawn.
    if (!shownGridPart.isEmpty() && !rect.intersects(shownGridPart))
        return;
    PlanPaint::CellView view;
    view.frameWidth = RowGrid->FrameWidth();
    view.cellFrameWidth = RowGrid->CellFrameWidth();
    view.clientLength = RowGrid->Units() * RowGrid->UnitWidth();
    view.vertical = verticalView();
    view.alternate = config.alternate;
    view.cityFirst = config.info;
    view.font = entryFont;
    view.fontColor = entryFontColor;
    PlanPaint::drawCell(*painter, rect, *cell, view);
}

void TFmain1::RowGridDrawFocusRect(QRect rect) {
    QPainter* painter = RowGrid->Canvas();
    if (!painter)
        return;
    // The painter is shared with the other drawing handlers of the same paint, so its pen and
    // brush are put back afterwards.
    painter->save();
    painter->setPen(QPen(Qt::black, 1));
    painter->setBrush(Qt::NoBrush);
    // With a one pixel pen drawRect reaches one pixel past the right and bottom edges, so the
    // rectangle is reduced to stay inside its area.
    painter->drawRect(rect.adjusted(0, 0, -1, -1));
    painter->restore();
}

void TFmain1::TimeLabelsDrawCell(QPainter& painter, int index, const QRect& rect) {
    // Filled before the index is checked, so a cell whose text has not been written yet still gets
    // its background.
    painter.fillRect(rect, PlanPaint::color(labelColor));
    if (index < 0 || index >= labelTexts.size())
        return;
    painter.setPen(Qt::black);
    // Labels wider than their cells are drawn smaller rather than cut, all
    // in the same size.
    QFont labelFont = font();
    const QRect room = rect.adjusted(1, 0, -1, 0);
    // Measures all labels and not just the one being drawn; as the cells are equally large, each
    // paint call arrives at the same font size.
    auto widest = [this](const QFont& f) {
        int width = 0;
        for (const QString& text : labelTexts)
            width = std::max(width, QFontMetrics(f).horizontalAdvance(text));
        return width;
    };
    // Shrinks by one point at a time and stops at 6, where a label that is still too wide is cut.
    // A font sized in pixels reports a point size of -1 and is left as it is.
    while (labelFont.pointSize() > 6 && widest(labelFont) > room.width())
        labelFont.setPointSize(labelFont.pointSize() - 1);
    painter.setFont(labelFont);
    // In the day view a label names the time at which its cell begins, so the text sits at the
    // starting edge: the top when vertical, the left otherwise. A day name in the week view stands
    // for the whole cell and is centred.
    int flags = Qt::AlignCenter;
    if (!weekView())
        flags =
            verticalView() ? (Qt::AlignHCenter | Qt::AlignTop) : (Qt::AlignLeft | Qt::AlignVCenter);
    painter.drawText(room, flags, labelTexts[index]);
}

void TFmain1::EmplRowsDrawCell(QPainter& painter, int index, const QRect& rect) {
    if (index < 0 || index >= static_cast<int>(employees.size()))
        return;
    const Person& person = employees[static_cast<std::size_t>(index)];
    // A person shown only for a selected cell stands out in red.
    painter.fillRect(rect, person.isEmployee ? QColor(Qt::white) : PlanPaint::color(busyRed));
    // Only employees are checked for being busy. The others already have the red background, on
    // which a red name could not be read.
    const bool busy = person.isEmployee && Cells->busy.count(person.PERSONAL_ID) > 0;
    painter.setPen(busy ? PlanPaint::color(busyRed) : entryFontColor);
    painter.setFont(entryFont);
    painter.drawText(rect.adjusted(2, 0, 0, 0), Qt::AlignLeft | Qt::AlignVCenter,
                     QString::fromStdString(person.LASTNAME));
    if (reordering && index == targetRow) {
        // The place the dragged employee will take.
        QRect mark = rect;
        // Dragging row 2 to 5 marks the far edge of row 5, while dragging 5 to 2 marks the near
        // edge of row 2. Dropping on the source row itself counts as after.
        const bool after = targetRow >= sourceRow;
        if (EmplRows->Horizontal())
            mark = after ? QRect(rect.right() - 1, rect.top(), 2, rect.height())
                         : QRect(rect.left(), rect.top(), 2, rect.height());
        else
            mark = after ? QRect(rect.left(), rect.bottom() - 1, rect.width(), 2)
                         : QRect(rect.left(), rect.top(), rect.width(), 2);
        painter.setPen(QPen(Qt::black, 1, Qt::DotLine));
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(mark.adjusted(0, 0, -1, -1));
    }
}
