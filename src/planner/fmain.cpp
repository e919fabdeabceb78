/*
 * Runs the plan window: it connects to the database, loads the current schedule with its options,
 * fills the grid for the current date and passes menu, key, mouse and timer events on to the
 * editing objects. Refresh reloads schedules, options and units and ends in setCurrentDate, which
 * settles the date and calls refreshGrid to fill the cells. Editing reaches back into the window
 * through EditHost. The date, the current schedule and Cells are shared by all of this, and
 * prepareFill brings Cells into step before a fill. The queries are linked first but may be used
 * only once awaitConnection has succeeded.
 */
#include "planner/fmain.h"

#include "app/afterfirstpaint.h"
#include "app/configfile.h"
#include "app/docrecovery.h"
#include "controls/calendarpopup.h"
#include "controls/fixedcheckbox.h"
#include "data/connectionsetting.h"
#include "data/schema.h"
#include "data/startfailure.h"
#include "planner/aboutbox.h"
#include "planner/changewatcher.h"
#include "planner/ffind.h"
#include "planner/firstrun.h"
#include "planner/fprint.h"
#include "planner/frange.h"
#include "planner/planprint.h"
#include "planner/stripgrid.h"
#include "platform/messages.h"
#include "platform/programfiles.h"
#include "platform/webbrowser.h"
#include "settings/fcodes.h"
#include "settings/foptions.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCloseEvent>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QToolTip>
#include <QUrl>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <cmath>
#include <future>

TFmain1* Fmain1 = nullptr;

// Bundled in a static library, the resources are registered by hand.
static void initPlannerResources() {
    // The macro must be expanded outside any namespace, so this function stays at file level. Both
    // the constructor and helpPagePath call it; repeated calls do no harm.
    Q_INIT_RESOURCE(resources);
}

namespace {

const char* const refreshPrefix = "Error could not refresh, reason:";

QString qs(const std::string& text) {
    return QString::fromStdString(text);
}

// The schedule id the loaded configuration holds, as text ("" for none).
std::string configScheduleId() {
    return config.scheduleId == 0 ? std::string() : std::to_string(config.scheduleId);
}

// Sets a flag for the lifetime of the scope.
class FlagScope {
public:
    // Keeps the value found, so a scope nested in another one for the same flag leaves the flag
    // set when it ends. The flag is also put back when an exception leaves the scope.
    explicit FlagScope(bool& flag) : Flag(flag), Old(flag) { Flag = true; }
    ~FlagScope() { Flag = Old; }
    // A copy would put the old value back a second time, possibly in the middle of the other
    // scope.
    FlagScope(const FlagScope&) = delete;
    FlagScope& operator=(const FlagScope&) = delete;

private:
    bool& Flag;
    bool Old;
};

// The same exception again, its text prefixed.
[[noreturn]] void rethrowPrefixed() {
    // To be called only from a catch block, since the bare throw needs an exception in flight.
    // Derived types stand before Exception and std::exception, so that each is thrown again as its
    // own kind and handlers further up can still tell them apart. An abort passes without the
    // prefix, and something that matches no clause leaves unchanged.
    try {
        throw;
    } catch (const AbortException&) {
        throw;
    } catch (const UserException& e) {
        throw UserException(refreshPrefix + e.message());
    } catch (const DBException& e) {
        throw DBException(refreshPrefix + e.message(), e.errors);
    } catch (const ProgException& e) {
        throw ProgException(refreshPrefix + e.message());
    } catch (const OleException& e) {
        throw OleException(refreshPrefix + e.message());
    } catch (const Exception& e) {
        throw Exception(refreshPrefix + e.message());
    } catch (const std::exception& e) {
        throw Exception(refreshPrefix + std::string(e.what()));
    }
}

} // namespace

// Returns a file that a browser can open: the shipped page if it exists, else a copy of the
// embedded one. The result is empty when the embedded page cannot be opened, the folder cannot be
// made or the copy cannot be written in full.
std::string helpPagePath() {
    // An installation ships the page as a file of its own.
    if (const std::string shipped = ProgramFiles::shippedPath("help/index.html");
        QFile::exists(qs(shipped)))
        return shipped;
    initPlannerResources();
    // A path beginning with ":/" exists only inside this process, so the page has to be written to
    // disk before another program can read it.
    QFile page(QStringLiteral(":/help/index.html"));
    if (!page.open(QIODevice::ReadOnly))
        return {};
    const QByteArray html = page.readAll();
    const QString folder = qs(ProgramFiles::homeFolder()) + QStringLiteral("/help");
    if (!QDir().mkpath(folder))
        return {};
    const QString path = folder + QStringLiteral("/index.html");
    QFile out(path);
    // The copy is written anew on each call, which replaces a page left there by an earlier
    // program. A short write counts as a failure.
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(html) != html.size())
        return {};
    return path.toStdString();
}

// What editing needs of the planner window.
class TFmain1::EditHost : public PlanHost {
public:
    explicit EditHost(TFmain1& window) : W(window) {}
    bool changeOpen() const override { return W.isChanged(); }
    void setChanged(bool value) override { W.setChanged(value); }
    void commit() override { W.commit(); }
    // Goes through the menu command, which does nothing while the grid is in a gesture; commit()
    // above has no such condition.
    void save() override { W.save1Click(); }
    void rollback() override { W.rollback(); }
    void refreshGrid() override { W.refreshGrid(); }
    void showCount() override { W.showCount(); }
    bool confirm(const std::string& text) override {
        return messageBox(text, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No) ==
               QMessageBox::Yes;
    }
    void information(int messageId) override { W.infoBox(messageId); }
    TDateTime currentDate() const override { return W.D; }
    void showSchedule(const std::string& scheduleId) override { W.showSchedule(scheduleId); }
    void showDate(TDateTime day) override { W.setCurrentDate(day); }

private:
    TFmain1& W;
};

// ---------------------------------------------------------------- life

TFmain1::TFmain1(const std::string& connectionString, QWidget* owner) : TFbase1(owner) {
    Fmain1 = this;
    setObjectName(QStringLiteral("Fmain1"));
    initPlannerResources();
    // Every window and message box of the program carries its icon (its
    // eight sizes are decoded after the first painting of the plan).
    AfterFirstPaint::run([] { QApplication::setWindowIcon(programIcon()); });
    setWindowTitle(qs(versionText()));

    // The log opens with the version as its title line; the installation's settings.
    openLog(versionText());
    openConfig("");
    // The connection is made while the window builds its controls.
    startConnecting(connectionString);

    buildComponents();
    buildMenus();
    Cells = std::make_unique<PlanCells>(*RowGrid, cellQuery, employeeQuery, scheduleQuery);
    // Cells knows nothing of the window's type: counts, messages, repainting, rollback and the row
    // of a running gesture reach the window through these callbacks.
    Cells->selection.onCountChanged = [this](int) { showCount(); };
    Cells->showMessage = [this](int id) { infoBox(id); };
    Cells->repaintEmployees = [this] { EmplRows->update(); };
    Cells->rollback = [this] { rollback(); };
    Cells->dragRow = [this] { return dragRowForFill(); };
    Cells->moveDragRow = [this](int row) { moveDragRow(row); };
    Host = std::make_unique<EditHost>(*this);
    Edit = std::make_unique<PlanEdit>(*Host, *Cells, *RowGrid, entryQuery, cellQuery);
    Commands = std::make_unique<PlanCommands>(*Edit);
    Undo = std::make_unique<PlanUndo>(*Edit);
    Edit->history.onChange = [this] { showHistory(); };
    Link = std::make_unique<PlannerLinkImpl>(*this);
    connectHandlers();

    D = previousD = DateTime::date();
    currentSchedule = Schedule{};
    // Only the id is known so far. chooseSchedule replaces the whole record with the one read from
    // the database.
    currentSchedule.SCHEDULE_ID = configScheduleId();

    move(0, 0);
    setWindowState(Qt::WindowMaximized);

    awaitConnection();
    // awaitConnection reports a failed start by asking the application to terminate. FormCreate
    // uses the connection at once, so it must not run after that.
    if (!Exceptions::applicationTerminating())
        FormCreate();
}

TFmain1::~TFmain1() {
    FormDestroy();
    // The global is cleared only while it still names this window, so the end of one window does
    // not take away another's pointer.
    if (Fmain1 == this)
        Fmain1 = nullptr;
}

bool TFmain1::connected() const {
    return Connection && Connection->connected();
}

void TFmain1::startConnecting(const std::string& connectionString) {
    Connection = std::make_unique<Odbc>();
    database = Connection.get();
    // Linked before the connection is up; FormDestroy unlinks the same four before the connection
    // object goes.
    for (Query* q : {&cellQuery, &entryQuery, &employeeQuery, &scheduleQuery})
        Connection->link(q);
    std::string target = connectionString;
    if (target.empty()) {
        // The pointers in argv point into these strings, so the list is completed before the first
        // pointer is taken. Growing it afterwards could move the strings and leave the pointers
        // dangling.
        std::vector<std::string> arguments;
        for (const QString& argument : QCoreApplication::arguments())
            arguments.push_back(argument.toStdString());
        std::vector<const char*> argv;
        for (const std::string& argument : arguments)
            argv.push_back(argument.c_str());
        target = ConnectionSetting::connectionString(static_cast<int>(argv.size()), argv.data());
    }
    databaseFile = sqliteDatabaseFile(target);
    connectionTarget = target;
    // The driver's connect touches nothing of the window; the connection is
    // not used until awaitConnection.
    connecting = std::async(std::launch::async, [connection = Connection.get(), target] {
        // Runs on another thread with its own copy of the target. An exception thrown here is
        // stored in the future and comes out of connecting.get() in awaitConnection.
        connection->connect(target);
    });
}

// Waits for the connect and prepares the schema; each way out without a usable database calls
// terminateApplication. A DBException that comes while the connection stands was raised by the
// schema step and gets the setup text, one without a connection gets the connect text.
void TFmain1::awaitConnection() {
    const std::string& target = connectionTarget;
    try {
        raise();
        // Blocks until the connect has ended and throws its exception here, on the window's
        // thread, where a message box may be shown.
        connecting.get();
        if (Connection->connected())
            Schema::ensureSchema(*Connection);
    } catch (const UserException&) {
        Exceptions::handleCurrentException(this);
        Exceptions::terminateApplication();
        return;
    } catch (const DBException& e) {
        // The program must end: why, in plain words, and one OK.
        const std::string why = Connection->connected() ? StartFailure::setupText(e)
                                                        : StartFailure::connectText(e, target);
        // The trace keeps the exception's own wording, while the box shows the plain text chosen
        // above.
        trace("Start failed: " + std::string(e.what()));
        if (!Exceptions::applicationTerminating())
            messageBox(why, QMessageBox::Critical, QMessageBox::Ok,
                       BoxOptions::withCaption(applicationTitle()));
        Exceptions::terminateApplication();
        return;
    } catch (...) {
        Exceptions::handleCurrentException(this);
        Exceptions::terminateApplication();
        return;
    }
    // Covers a connect that returned without an exception and yet without a connection.
    if (!Connection->connected())
        Exceptions::terminateApplication();
}

void TFmain1::FormCreate() {
    TRACE_METHOD("TFmain1", "FormCreate");
    administrator = Connection->userName() == administratorName();
    initMail();
    // Every change waits for an explicit commit; reads see committed work.
    Connection->setIsolation(1);
    Connection->setAutocommit(false);
    Timer1->start();
    // The window owns the watcher as its QObject parent, so there is no delete for it. Its
    // constructor already asks the database what is committed, so the connection must be up here.
    new ChangeWatcher(*this); // other workstations' changes within a second
    // Row and file together again where a program was cut short in a
    // document command.
    DocRecovery::recoverAbandoned(entryQuery);
    raise();
}

// The destructor runs this explicitly, and the constructor may have ended early, hence the tests
// for null. The order matters throughout: grid contents first, then the timer and the connection,
// then the editing objects.
void TFmain1::FormDestroy() {
    if (RowGrid) {
        cancelDrag();
        // The handler for a cleared cell works through Cells, so the rows are emptied while Cells
        // still exists. Afterwards the handler is taken off, so that the grid cannot call into an
        // object that is gone.
        for (int row = 0; row < RowGrid->GetRowCount(); ++row)
            RowGrid->ClearRow(row);
        RowGrid->OnClearRowCell = nullptr;
    }
    if (Timer1)
        Timer1->stop();
    if (Connection) {
        for (Query* q : {&cellQuery, &entryQuery, &employeeQuery, &scheduleQuery})
            if (Connection->isLinked(q))
                Connection->unlink(q);
        // Other code, such as the change watcher and the timer handler, tests this global for null
        // before it asks the database, so it is cleared before the object it points to is
        // destroyed.
        if (database == Connection.get())
            database = nullptr;
        Connection.reset();
    }
    // The reverse of the order of construction: Undo and Commands were given Edit, and Edit was
    // given Host and Cells.
    Undo.reset();
    Commands.reset();
    Edit.reset();
    Host.reset();
    Cells.reset();
    closeConfig();
    closeReporting();
}

void TFmain1::FormShow() {
    // While this flag is set, applyOptions takes over the options even for a schedule whose
    // configuration is already loaded, and Refresh may start the first run.
    FlagScope showing(beingShown);
    TFbase1::FormShow();
}

void TFmain1::closeEvent(QCloseEvent* event) {
    // Closing is refused while a change is open.
    if (changed) {
        event->ignore();
        infoBox(2);
        return;
    }
    TFbase1::closeEvent(event);
    // The base class may still refuse the close. Once it is accepted, the message loop is ended
    // here and does not depend on whether other windows are open.
    if (event->isAccepted())
        QCoreApplication::quit();
}

// Runs an editing handler from inside a grid event. A handler that throws counts as a refusal, and
// the exception goes no further into the grid. The depth tells rollback that the grid is still in
// its event, so it puts off cancelling the gesture; as the catch takes everything, the depth is
// lowered again in both cases.
void TFmain1::gridEvent(bool& answer, const std::function<void()>& handler) {
    ++gridEventDepth;
    try {
        handler();
    } catch (...) {
        answer = false;
        // The grid completes its gesture first (a refused swap frees the
        // dropped cell and carries the other one); then the message shows.
        QTimer::singleShot(0, this, [this, error = std::current_exception()] {
            // By now the original catch block has been left, so the stored exception is thrown
            // again to give the central handler a current one.
            try {
                std::rethrow_exception(error);
            } catch (...) {
                Exceptions::handleCurrentException(this);
            }
        });
    }
    --gridEventDepth;
}

void TFmain1::infoBox(int messageId) {
    // With a modal dialog up, the box must belong to that dialog; as a child of this window it
    // would be blocked by it.
    QWidget* owner = QApplication::activeModalWidget();
    QMessageBox::information(owner ? owner : this, qs(loadStr(82)), qs(loadStr(messageId)));
}

bool TFmain1::askYesNo(int messageId) {
    QWidget* owner = QApplication::activeModalWidget();
    return QMessageBox::question(owner ? owner : this, qs(loadStr(82)), qs(loadStr(messageId)),
                                 QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

// ---------------------------------------------------------------- schedule and view

int TFmain1::shownPerDay() const {
    // Units shown of one day. With 24 units a day, a start of 8 and a stop of 18 this is 10, for
    // 08:00 to 18:00. A stop before the start gives 0.
    return std::max(0, currentSchedule.DAY_STOP - currentSchedule.DAY_START);
}

int TFmain1::unitsPerLabel() const {
    // A configured value below 1 counts as 1, here and in viewDays.
    return std::max(1, static_cast<int>(config.unitsPerLabel));
}

int TFmain1::viewDays() const {
    return std::max(1, static_cast<int>(config.days));
}

bool TFmain1::verticalView() const {
    return RowGrid->VerticalRows();
}

void TFmain1::Refresh() {
    TRACE_METHOD("TFmain1", "Refresh");
    if (!connected())
        return;
    // 1. The schedules the user may see, and the current one even when hidden.
    schedules.clear();
    TFbase1::addSchedule(scheduleQuery);
    const std::string id = currentSchedule.SCHEDULE_ID;
    // indexOfSchedule answers the size of the list when the id is not in it; the current schedule
    // is then added by its id.
    if (!id.empty() && TFbase1::indexOfSchedule(id) == static_cast<int>(schedules.size()))
        TFbase1::addSchedule(scheduleQuery, id);
    // 2. The current schedule.
    chooseSchedule();
    rebuildScheduleMenu();
    // 3. Title.
    setWindowTitle(qs(versionText() + " - [" + Connection->userName() + "] " + loadStr(37) + ": " +
                      currentSchedule.SCHEDULE_NAME));
    EntryText->clear();
    // 4. The options of the schedule, 5. fonts, 6. filter.
    applyOptions();
    // Read after applyOptions, which may just have loaded another configuration; earlier, the font
    // and the filter would be those of the previous schedule.
    entryFont = configFont(config);
    entryFontColor = colorFromValue(config.fontColor);
    RowGrid->setFont(entryFont);
    EmplRows->setFont(entryFont);
    EmplRows->SetLineWidth(RowGrid->RowLineWidth());
    filter = config.filter;
    // 7. Units, 8. date limits, 9. the date.
    applyUnits();
    setDateLimits();
    // This is the step that refills the grid, since setCurrentDate ends in refreshGrid unless the
    // calendar is open. The units and the date limits must be set before it.
    setCurrentDate(snapToWeek(D, D));
    // 10. An empty database gets its first schedule.
    if (beingShown && currentSchedule.SCHEDULE_ID.empty())
        firstRun();
}

// An id that is not in the list falls back to the first schedule, and an empty list gets the
// built-in one. Index 0 therefore exists and currentSchedule is filled in all cases.
void TFmain1::chooseSchedule() {
    int index = TFbase1::indexOfSchedule(currentSchedule.SCHEDULE_ID);
    if (index == static_cast<int>(schedules.size())) {
        if (schedules.empty())
            schedules.push_back(FirstRun::builtInSchedule());
        index = 0;
    }
    currentSchedule = schedules[static_cast<std::size_t>(index)];
}

void TFmain1::rebuildScheduleMenu() {
    for (QAction* action : scheduleItems) {
        viewMenu->removeAction(action);
        // Deleted later, not at once: a click on a schedule item leads through scheduleItemClick
        // and Refresh to this loop, while the signal of that very action is still running.
        action->deleteLater();
    }
    scheduleItems.clear();
    for (std::size_t i = 0; i < schedules.size(); ++i) {
        QAction* action = viewMenu->addAction(qs(schedules[i].SCHEDULE_NAME));
        action->setCheckable(true);
        action->setChecked(schedules[i].SCHEDULE_ID == currentSchedule.SCHEDULE_ID);
        // Ctrl+1, Ctrl+2, ... in list order; after Ctrl+9 the key codes run on
        // (Ctrl+:, Ctrl+;, ...).
        const int key = Qt::Key_1 + static_cast<int>(i);
        // Qt::Key_1 is 0x31 and the tilde 0x7E, so the first 78 schedules get a shortcut and later
        // ones have none.
        if (key <= Qt::Key_AsciiTilde)
            action->setShortcut(
                QKeySequence(QKeyCombination(Qt::ControlModifier, static_cast<Qt::Key>(key))));
        // The action keeps the position, not the schedule; scheduleItemClick checks it against the
        // list as it is then.
        const int index = static_cast<int>(i);
        connect(action, &QAction::triggered, this,
                [this, index] { guarded([&] { scheduleItemClick(index); }); });
        scheduleItems.push_back(action);
    }
}

void TFmain1::applyOptions() {
    const std::string id = currentSchedule.SCHEDULE_ID;
    // A refresh of the schedule already loaded leaves the view alone. Without this test the switch
    // to day or week view, which ends in Refresh, would be undone at once by the stored options.
    if (!beingShown && id == configScheduleId())
        return;
    // The options window is told of and closed before openConfig replaces the configuration.
    if (Foptions1 && Foptions1->isVisible()) {
        infoBox(12);
        Foptions1->close();
    }
    openConfig(id);
    if (id.empty() && !beingShown)
        return;
    viewCancelled1->setChecked(config.cancelled);
    viewWeek1->setChecked(config.week);
    viewVertical1->setChecked(config.vertical);
    // Kept in step with the check mark, so that viewWeek1Click does not take the loaded mode for a
    // change made by the user.
    viewMode = config.week ? 1 : 0;
    RowGrid->SetVerticalRows(config.vertical);
    if (config.vertical)
        setVertical();
    else
        setHorizontal();
}

// Both snapped values are computed before either is stored, so each snap still works with the
// plain limits of 2000 and 2999. The second argument is the date the move comes from, here one day
// outside the limit.
void TFmain1::setDateLimits() {
    firstVisibleDate = DateTime::encodeDate(2000, 1, 1);
    lastVisibleDate = DateTime::encodeDate(2999, 12, 31);
    const TDateTime first = snapToWeek(firstVisibleDate, firstVisibleDate - 1);
    const TDateTime last = snapToWeek(lastVisibleDate, lastVisibleDate + 1);
    firstVisibleDate = first;
    lastVisibleDate = last;
}

void TFmain1::scheduleItemClick(int index) {
    // Not while a range is marked or a cell resized by its border.
    const TDragState state = RowGrid->DragState();
    if (state == dsRange ||
        (state == dsMove && RowGrid->HitState() != csInside && RowGrid->HitState() != csEmpty))
        return;
    if (index < 0 || index >= static_cast<int>(schedules.size()))
        return;
    // A click toggles a checkable action by itself, so a click on the current schedule would take
    // its mark away. All marks are set again before the test for an unchanged choice.
    for (std::size_t i = 0; i < scheduleItems.size(); ++i)
        scheduleItems[i]->setChecked(static_cast<int>(i) == index);
    const Schedule& chosen = schedules[static_cast<std::size_t>(index)];
    if (chosen.SCHEDULE_ID == currentSchedule.SCHEDULE_ID)
        return;
    // Copied before Refresh, which empties the list that chosen refers to.
    currentSchedule = chosen;
    Refresh();
}

void TFmain1::setCurrentDate(TDateTime date) {
    TRACE_METHOD("TFmain1", "setCurrentDate");
    // Taken over at once, because prepareFill below builds the unit map from it.
    D = date;
    const int s = shownPerDay();
    if (weekView() && s > 0) {
        // The last day the plan can show stays the last shown day.
        prepareFill();
        try {
            const int last = Cells->units.dateToUnit(
                true, lastVisibleDate + static_cast<double>(currentSchedule.DAY_START) /
                                            std::max(1, currentSchedule.DAY_UNITS));
            // last is the unit at which the last visible date begins, counted from the new date.
            // With five days of 10 units the fifth column begins at unit 40; if last is 20, two
            // columns would stay without a date. The view then starts four shown days before the
            // last visible date, found by the loop.
            if (last < (viewDays() - 1) * s) {
                D = lastVisibleDate;
                for (int k = 1; k < viewDays(); ++k)
                    D = snapToWeek(D - 1, D);
            }
        } catch (const UserException&) {
            // The limit is not in this view at all.
        }
    }
    {
        // Setting the picker from here is not a choice of the user, so its change signal is held
        // back.
        const QSignalBlocker block(DatePicker1);
        DatePicker1->setDate(DateTime::toQDate(D));
    }
    // While the calendar is open only its selection moves and nothing is read. previousD keeps the
    // date last filled, which is how DatePicker1CloseUp notices that a refill is due.
    if (calendarOpen()) {
        Calendar->setSelectedDate(DateTime::toQDate(D));
        return;
    }
    refreshGrid();
    // The order counts: the unit map must already belong to the new date, while previousD still
    // holds the old one. From the two the shift of a running gesture is computed.
    moveDragCellWithDate(previousD);
    previousD = D;
}

void TFmain1::prepareFill() {
    const Schedule& s = currentSchedule;
    Cells->units = UnitMap({s.WEEK_START, s.WEEK_STOP, s.DAY_START, s.DAY_STOP, s.DAY_UNITS}, D,
                           firstVisibleDate, lastVisibleDate);
    // The number of the last unit, counted from 0: five days of 10 units end at 49, a single day
    // at 9. A day without shown units gives -1.
    Cells->lastUnit = (weekView() ? viewDays() * shownPerDay() : shownPerDay()) - 1;
    Cells->showCancelled = viewCancelled1->isChecked();
    Cells->scheduleFilter = filter;
    Cells->selectAfterArchive = selectAfterArchive;
}

void TFmain1::refreshGrid() {
    TRACE_METHOD("TFmain1", "refreshGrid");
    // A refresh is never entered twice (the timer may fire while a message
    // box of the running one is shown).
    if (busyRefreshing)
        return;
    FlagScope busy(busyRefreshing);
    try {
        // The scroll positions are noted before the fill and put back only after setSize, because
        // a change of size can move the bars or limit their range.
        const int h = ScrollBox->horizontalScrollBar()->value();
        const int v = ScrollBox->verticalScrollBar()->value();
        prepareFill();
        Cells->fillGrid();
        RowGrid->update();
        showCount();
        // After a partial refresh the list of names, the size and the time labels stay as they
        // are; repainting is enough.
        if (!Cells->partialRefresh) {
            EmplRows->SetCellCount(static_cast<int>(employees.size()));
            setSize();
            ScrollBox->horizontalScrollBar()->setValue(h);
            ScrollBox->verticalScrollBar()->setValue(v);
            writeTimeLabels();
        }
        EmplRows->update();
    } catch (...) {
        rethrowPrefixed();
    }
}

void TFmain1::showCount() {
    CountText->setText(QString::number(Cells->selection.count()));
}

// ---------------------------------------------------------------- view commands

void TFmain1::dayView1Click() {
    viewWeek1->setChecked(false);
    viewWeek1Click();
    DatePicker1->setFocus();
}

void TFmain1::weekView1Click() {
    viewWeek1->setChecked(true);
    viewWeek1Click();
    DatePicker1->setFocus();
}

void TFmain1::viewWeek1Click() {
    const int mode = viewWeek1->isChecked() ? 1 : 0;
    // viewMode is the mode last applied, so choosing the view that is already shown causes no
    // reload.
    if (mode == viewMode)
        return;
    viewMode = mode;
    Refresh();
}

void TFmain1::viewVertical1Click() {
    // verticalView() asks the grid, so the grid is switched before the layout is made and the plan
    // is read again.
    RowGrid->SetVerticalRows(viewVertical1->isChecked());
    if (viewVertical1->isChecked())
        setVertical();
    else
        setHorizontal();
    Refresh();
}

void TFmain1::viewCancelled1Click() {
    refreshGrid();
}

void TFmain1::viewRefresh1Click() {
    // With autocommit off, reading takes place in a transaction too. If no change is open it is
    // ended here before the plan is read again; an open change is left as it is.
    if (!changed)
        commit();
    refreshGrid();
}

void TFmain1::save1Click() {
    // Saving during a gesture could commit a move that is only half done.
    if (RowGrid->DragState() == dsIdle)
        commit();
}

void TFmain1::abort1Click() {
    rollback();
}

void TFmain1::editCancel1Click() {
    // An open change is rolled back, which also ends a gesture; without one only the gesture is
    // dropped.
    if (changed)
        abort1Click();
    else
        cancelDrag();
}

void TFmain1::rollback() {
    TRACE_METHOD("TFmain1", "rollback");
    // The database goes first, so that the Refresh at the end reads the restored rows. Without
    // Edit, as early in the constructor or during teardown, there is no plan to bring back.
    TFbase1::rollback();
    if (!Edit)
        return;
    Edit->afterRollback();
    if (gridEventDepth > 0)
        // The grid finishes the event it is in first.
        QTimer::singleShot(0, this, [this] { cancelDrag(); });
    else
        cancelDrag();
    Refresh();
}

void TFmain1::cancelDrag() {
    if (RowGrid->DragState() == dsIdle)
        return;
    if (RowGrid->FocusRectDrawn())
        RowGrid->drawFocusRect(RowGrid->FocusRect());
    // The state, the hit and the carried cell are read before doClearDragState ends the gesture.
    const TDragState state = RowGrid->DragState();
    if ((state == dsMove || state == dsCopy) && RowGrid->HitState() == csInside) {
        // The carried cell is off its row: its payload goes now.
        RowCell carried = RowGrid->DragCell();
        // The answer is not looked at, as the gesture ends in either case.
        bool answer = true;
        RowGridClearRowCell(carried, answer);
    }
    RowGrid->doClearDragState();
    RowGrid->update();
}

// ---------------------------------------------------------------- editing commands

void TFmain1::entriesNew1Click(QObject*) {
    // Nothing is written while a gesture carries a change of its own.
    if (RowGrid->DragState() != dsIdle)
        return;
    Edit->entriesNew(schedulingMode, locateAppId);
}

void TFmain1::popupSelectEntry1Click() {
    // Uses the place of the last mouse press in the grid, since the pointer has moved to the menu
    // by the time an item is chosen.
    RowCell rowCell;
    if (RowGrid->DragState() == dsIdle && Edit->cellAt(lastPress, rowCell))
        toggleRowCell(rowCell);
}

void TFmain1::schedule1Click() {
    if (RowGrid->DragState() != dsIdle)
        return;
    TFbase1* wizard = TFbase1::findForm("Fschedule1");
    if (!wizard)
        return;
    int result = mrNone;
    {
        // Set only while the wizard runs, and put back even if it throws. entriesNew1Click hands
        // the flag on to Edit.
        FlagScope scheduling(schedulingMode);
        result = wizard->exec();
    }
    // Any answer other than an abort saves what was planned in the wizard.
    if (result != mrAbort)
        save1Click();
}

void TFmain1::toggleRowCell(RowCell& rowCell) {
    Edit->toggleRowCell(rowCell);
}

void TFmain1::select(Cell& cell) {
    Edit->select(cell);
}

void TFmain1::editDelete1Click() {
    if (RowGrid->DragState() == dsIdle)
        Commands->editDelete();
}

void TFmain1::editSplit1Click() {
    if (RowGrid->DragState() == dsIdle)
        Commands->editSplit();
}

void TFmain1::editSetRange1Click() {
    if (!Frange1)
        return;
    TDateTime from = 0;
    TDateTime until = 0;
    Commands->initialRange(from, until);
    Frange1->setSpan(from, until);
    Frange1->SelectBox->SetChecked(false);
    // The proposed span is in the dialog by now. The two variables are used again: they take the
    // range of the plan into view and bring the chosen span back.
    from = Cells->rangeStart;
    until = Cells->rangeEnd;
    std::vector<std::string> chosen;
    if (Frange1->view(from, until, chosen, 1, 1) != mrOk)
        return;
    Commands->setRange(from, until, chosen, Frange1->countValue(), Frange1->totalValue());
}

void TFmain1::editFindEmpty1Click() {
    if (!Ffind1)
        return;
    Ffind1->SelectBox->SetChecked(true);
    Ffind1->setSpan(Cells->rangeStart, Cells->rangeEnd);
    TDateTime from = Cells->rangeStart;
    TDateTime until = Cells->rangeEnd;
    std::vector<std::string> chosen;
    if (Ffind1->view(from, until, chosen, 1, 1) != mrOk)
        return;
    Commands->findEmpty(from, until, chosen, Ffind1->countValue(), Ffind1->totalValue());
}

void TFmain1::editPrint1Click() {
    if (!Fprint1)
        return;
    // Every employee starts checked; in week view the days are always printed.
    Fprint1->SelectBox->SetChecked(true);
    Fprint1->PrintBox->SetChecked(weekView() || config.printDays);
    Fprint1->PrintBox->setEnabled(!weekView());
    Fprint1->setSpan(Cells->rangeStart, Cells->rangeEnd);
    TDateTime from = Cells->rangeStart;
    TDateTime until = Cells->rangeEnd;
    std::vector<std::string> chosen;
    if (Fprint1->view(from, until, chosen, config.copies, 1) != mrOk)
        return;
    const PlanPrintChoices choices{chosen, Fprint1->totalValue(), Fprint1->PrintBox->isChecked()};
    // Filling the grid leaves out post codes and telephone numbers, which the printout shows, so
    // they are read before the view to print is built from the cells.
    Cells->readContacts();
    PlanPrint::print(*this,
                     PlanPrint::viewOf(*RowGrid, employees, currentSchedule, Cells->rangeStart,
                                       Cells->rangeEnd, weekView()),
                     choices);
}

void TFmain1::editDeselectAll1Click() {
    deselectAll(false);
}

void TFmain1::editDeselectChanged1Click() {
    deselectAll(true);
}

void TFmain1::deselectAll(bool onlyRed) {
    Edit->deselectAll(onlyRed);
}

void TFmain1::entriesSelect1Click() {
    Commands->selectAppointment(locateAppId);
}

void TFmain1::editUndo1Click() {
    // pressed holds from the mouse press to the release on the employee names. An undo in between
    // could change the list that sourceRow and targetRow point into; the same holds for redo.
    if (!pressed)
        Undo->undo();
}

void TFmain1::editRedo1Click() {
    if (!pressed)
        Undo->redo();
}

// Called by the history whenever it changes; the menu items take both their captions and their
// enabled state from it.
void TFmain1::showHistory() {
    const PlanHistory& history = Edit->history;
    editUndo1->setText(qs(history.undoCaption()));
    editUndo1->setEnabled(history.canUndo());
    editRedo1->setText(qs(history.redoCaption()));
    editRedo1->setEnabled(history.canRedo());
}

// The direction is 0 for first, 1 for last, 2 for next and 3 for previous, as the four commands
// below pass it.
void TFmain1::browseSelection(int direction) {
    Commands->browseSelection(direction);
}

void TFmain1::entriesFirst1Click() {
    browseSelection(0);
}

void TFmain1::entriesLast1Click() {
    browseSelection(1);
}

void TFmain1::entriesNext1Click() {
    browseSelection(2);
}

void TFmain1::entriesPrev1Click() {
    browseSelection(3);
}

void TFmain1::showSchedule(const std::string& scheduleId) {
    const int index = TFbase1::indexOfSchedule(scheduleId);
    // An id that is not in the list leaves the plan as it is, without a message.
    if (index == static_cast<int>(schedules.size()))
        return;
    currentSchedule = schedules[static_cast<std::size_t>(index)];
    Refresh();
}

// ---------------------------------------------------------------- date navigation

bool TFmain1::calendarOpen() const {
    return Calendar && Calendar->isVisible();
}

void TFmain1::openCalendar() {
    CalendarPopup::open(DatePicker1);
}

void TFmain1::moveDate(TDateTime date) {
    const TDateTime snapped = snapToWeek(date, D);
    setCurrentDate(snapped);
}

void TFmain1::stepDays(int shownDays) {
    TDateTime date = D;
    // Each day is snapped by itself, so days outside the schedule's week are not counted. In a
    // Monday to Friday week, two steps from Friday lead to Monday and then to Tuesday; adding two
    // days at once would count the weekend.
    for (int k = 0; k < std::abs(shownDays); ++k)
        date = snapToWeek(date + (shownDays < 0 ? -1 : 1), date);
    setCurrentDate(date);
}

void TFmain1::scrollRows(int pages) {
    const int rows = std::max(1, static_cast<int>(config.rows));
    // A page is one row less than shown, so one row stays in view. With 10 rows of height 40 and a
    // line of 1, the pitch is 41 and a page 9 x 41 = 369 pixels. In the vertical view the rows lie
    // side by side, hence the other bar. The bar itself limits the value to its range.
    const int pitch = RowGrid->RowHeight() + RowGrid->RowLineWidth();
    QScrollBar* bar =
        verticalView() ? ScrollBox->horizontalScrollBar() : ScrollBox->verticalScrollBar();
    bar->setValue(bar->value() + pages * (rows - 1) * pitch);
}

void TFmain1::DatePicker1Change() {
    const TDateTime picked = DateTime::fromQDate(DatePicker1->date());
    if (calendarOpen())
        return; // the choice counts when the calendar closes
    // Dates are floating-point numbers, so they are compared in whole minutes and not bit by bit.
    if (toMinutes(picked) != toMinutes(D))
        setCurrentDate(snapToWeek(picked, D));
}

void TFmain1::DatePicker1CloseUp() {
    const TDateTime picked = DateTime::fromQDate(DatePicker1->date());
    // The date may change here through the choice made, or may have been moved by setCurrentDate
    // while the calendar was open. previousD still names the date last filled, so either case
    // leads to one refill below.
    if (toMinutes(picked) != toMinutes(D))
        D = snapToWeek(picked, D);
    if (toMinutes(D) != toMinutes(previousD))
        setCurrentDate(D);
}

void TFmain1::DatePicker1DropDown() {
    CalendarPopup::fitToContents(DatePicker1);
}

bool TFmain1::FormKeyPress(QKeyEvent* event) {
    return FormKeyDown(event);
}

// Answers true when the key is used up and false when it is left to others. While the calendar is
// open, the keys belong to it.
bool TFmain1::FormKeyDown(QKeyEvent* event) {
    if (!isEnabled() || calendarOpen())
        return false;
    const bool vertical = verticalView();
    // Shift does not count, so Shift with an arrow or a page key works like the key alone.
    const bool plain = !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    try {
        switch (event->key()) {
        case Qt::Key_PageUp:
            if (!plain)
                return false;
            // In the vertical view the page keys move the date, by one day or by the number of
            // days shown in week view; in the horizontal view they scroll the employees.
            vertical ? stepDays(weekView() ? -viewDays() : -1) : scrollRows(-1);
            return true;
        case Qt::Key_PageDown:
            if (!plain)
                return false;
            vertical ? stepDays(weekView() ? viewDays() : 1) : scrollRows(1);
            return true;
        case Qt::Key_Left:
        case Qt::Key_Right:
        case Qt::Key_Up:
        case Qt::Key_Down: {
            if (!plain)
                return false;
            // Left and right move by a day, up and down by a week, in both layouts; moveDate snaps
            // the result to the schedule's week.
            const int step = event->key() == Qt::Key_Left    ? -1
                             : event->key() == Qt::Key_Right ? 1
                             : event->key() == Qt::Key_Up    ? -7
                                                             : 7;
            moveDate(D + step);
            return true;
        }
        case Qt::Key_Home: {
            if (!plain)
                return false;
            const TDateTime today = snapToWeek(DateTime::date(), D);
            if (toMinutes(today) != toMinutes(D))
                setCurrentDate(today);
            return true;
        }
        case Qt::Key_Return:
        case Qt::Key_Enter:
            // Enter takes a typed date and opens the calendar of the date
            // picker when it has the focus.
            if (DatePicker1->hasFocus()) {
                DatePicker1->interpretText();
                openCalendar();
            }
            return true;
        case Qt::Key_F1:
            index1Click();
            return true;
        case Qt::Key_Menu:
            if (RowGrid->DragState() == dsIdle)
                PopupMenu->popup(RowGrid->mapToGlobal(QPoint(0, 0)));
            return true;
        case Qt::Key_Escape:
            editCancel1Click();
            return true;
        default:
            return false;
        }
    } catch (...) {
        // Exceptions are reported here because they must not travel through Qt's event handling.
        // The key counts as used.
        Exceptions::handleCurrentException(this);
        return true;
    }
}

void TFmain1::FormMouseWheelUp() {
    if (verticalView())
        moveDate(D - 1);
    else
        scrollRows(-1);
}

void TFmain1::FormMouseWheelDown() {
    if (verticalView())
        moveDate(D + 1);
    else
        scrollRows(1);
}

void TFmain1::wheelEvent(QWheelEvent* event) {
    const int delta = event->angleDelta().y();
    // A purely sideways turn has a delta of 0 and does nothing. A positive delta is a turn away
    // from the user and goes back or up. The event is accepted in any case, so no parent scrolls
    // as well.
    if (delta != 0)
        guarded([&] { delta > 0 ? FormMouseWheelUp() : FormMouseWheelDown(); });
    event->accept();
}

bool TFmain1::eventFilter(QObject* watched, QEvent* event) {
    // Events may come while the components are still being made.
    if (!ScrollBox || !DatePicker1 || !Cells)
        return TFbase1::eventFilter(watched, event);
    if (watched == Client && event->type() == QEvent::Resize) {
        guarded([this] { FormResize(); });
    } else if (watched == ScrollBox->viewport() && event->type() == QEvent::Wheel) {
        // Returning true keeps the event from the scroll area, which would otherwise scroll in
        // addition.
        wheelEvent(static_cast<QWheelEvent*>(event));
        return true;
    } else if (watched == Calendar) {
        // The closing is handled from the event loop, once the hide event has run its course,
        // because DatePicker1CloseUp depends on the calendar no longer being open.
        if (event->type() == QEvent::Show)
            guarded([this] { DatePicker1DropDown(); });
        else if (event->type() == QEvent::Hide)
            QTimer::singleShot(0, this, [this] { guarded([this] { DatePicker1CloseUp(); }); });
    }
    return TFbase1::eventFilter(watched, event);
}

// ---------------------------------------------------------------- timer

void TFmain1::Timer1Timer() {
    // A lost connection is the change watcher's to notice and to restore.
    if (!database || !database->connected() || !connected() || database->lost())
        return;
    // A tick at a bad moment is dropped, not put off; the next one tries again.
    if (!isEnabled() || !config.autoRefresh || RowGrid->DragState() != dsIdle || busyRefreshing)
        return;
    if (isActiveWindow())
        refreshGrid();
    else
        refreshForms();
}

// ---------------------------------------------------------------- grid events

void TFmain1::RowGridPaint() {
    TRACE_METHOD("TFmain1", "RowGridPaint");
    // What the scroll box shows of the grid, asked once per paint rather
    // than once per cell.
    shownGridPart = RowGrid->visibleRegion().boundingRect();
}

void TFmain1::RowGridClearRowCell(RowCell& rowCell, bool& canClear) {
    Cells->clearRowCell(rowCell, canClear);
}

void TFmain1::RowGridInsertRowCell(RowCell& rowCell, bool& canInsert) {
    // Edit can refuse by clearing canInsert itself, and gridEvent clears the same variable when
    // the handler throws. Remove and drag below work the same way.
    gridEvent(canInsert, [&] { Edit->insertRowCell(rowCell, canInsert); });
}

void TFmain1::RowGridRemoveRowCell(RowCell& rowCell, bool& canRemove) {
    gridEvent(canRemove, [&] { Edit->removeRowCell(rowCell, canRemove); });
}

void TFmain1::RowGridDragRowCell(RowCell& rowCell, TCellState state, bool isCopy, bool& canDrag) {
    gridEvent(canDrag, [&] {
        Edit->dragRowCell(rowCell, state, isCopy, canDrag);
        // During a swap the carried cell's text shows.
        if (canDrag && Edit->moveInProgress)
            if (const Cell* cell = PlanCells::cellOf(rowCell))
                EntryText->setText(qs(infoText(*cell)));
    });
}

void TFmain1::RowGridDblClickRowCell(RowCell rowCell) {
    switch (Edit->dblClickRowCell(rowCell)) {
    case PlanEdit::DoubleClick::OpenAppointment:
        openAppointment(rowCell);
        break;
    case PlanEdit::DoubleClick::Schedule:
        schedule1Click();
        break;
    case PlanEdit::DoubleClick::Nothing:
        break;
    }
}

void TFmain1::RowGridMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, int x, int y) {
    lastPress = QPoint(x, y);
    Edit->mouseDown(button, shift, x, y);
}

void TFmain1::RowGridMouseMove(Qt::KeyboardModifiers, int x, int y) {
    if (RowGrid->DragState() != dsIdle) {
        QToolTip::hideText();
        return;
    }
    TCellState state = csNone;
    const RowCell rc = RowGrid->MouseToCell(x, y, state);
    QString hint;
    if (state != csNone && state != csEmpty) {
        if (const Cell* cell = PlanCells::cellOf(rc)) {
            EntryText->setText(qs(infoText(*cell)));
            // The hint is for a selected empty range that is not red; an entry shows its text in
            // the panel only.
            if (cell->Selected && !cell->Found && !cell->Changed)
                hint = qs(loadStr(16));
        }
    }
    // The tool tip is touched only when its text changes. The old one is hidden first, so that it
    // does not stay over a cell it does not belong to.
    if (hint != hintText) {
        QToolTip::hideText();
        hintText = hint;
        RowGrid->setToolTip(hint);
    }
}

void TFmain1::RowGridContextPopup(QPoint pos) {
    if (RowGrid->DragState() != dsIdle)
        return;
    PopupMenu->popup(RowGrid->mapToGlobal(pos));
}

std::string TFmain1::infoText(const Cell& cell) const {
    return ::infoText(cell, config.info);
}

// The row of a gesture tied to one row, which is marking a range or resizing a cell by its border,
// or -1 if there is none. Cells asks for it through the dragRow callback and can set another row
// through moveDragRow. A cell carried as a whole is not tied to a row and gives -1.
int TFmain1::dragRowForFill() const {
    const TDragState state = RowGrid->DragState();
    const TCellState hit = RowGrid->HitState();
    const bool border = state == dsMove && (hit == csLeftBorder || hit == csRightBorder);
    return state == dsRange || border ? RowGrid->DragCell().Row : -1;
}

void TFmain1::moveDragRow(int row) {
    RowCell cell = RowGrid->DragCell();
    cell.Row = row;
    RowGrid->SetDragCell(cell);
}

// Keeps a range being marked or a border being dragged at its time when the plan moves to another
// date. It relies on the unit map already being that of the new date.
void TFmain1::moveDragCellWithDate(TDateTime previous) {
    if (dragRowForFill() < 0 || toMinutes(previous) == toMinutes(D))
        return;
    int e = 0;
    try {
        // The unit at which the old first day begins in the new view. Going back one shown day
        // with 10 units a day gives 10. If the old day is not in the view, the gesture stays as it
        // is.
        e = Cells->units.dateToUnit(true,
                                    previous + static_cast<double>(currentSchedule.DAY_START) /
                                                   std::max(1, currentSchedule.DAY_UNITS));
    } catch (const UserException&) {
        return;
    }
    RowCell cell = RowGrid->DragCell();
    if (RowGrid->DragState() == dsRange) {
        // With e = 10 and a cell at 3 of 15 units: dragged by the right border, the start goes
        // with its time to 13 and the length drops to 5, so the end stays at 18. Dragged by the
        // left border, the start stays at 3 and the length grows to 25, so the end goes with its
        // time from 18 to 28.
        cell.Start += e;
    } else if (RowGrid->HitState() == csRightBorder) {
        cell.Start += e;
        cell.Units -= e;
    } else {
        cell.Units += e;
    }
    // Here the moving border would lie beyond the fixed one, so the shifted cell is discarded.
    if (cell.Units < 0)
        return;
    RowGrid->SetDragCell(cell);
    // The pointer has not moved but the plan under it has, so a mouse move at the present place
    // lets the grid work out the gesture again.
    const QPoint at = RowGrid->mapFromGlobal(QCursor::pos());
    RowGrid->MouseMove(QApplication::keyboardModifiers(), at.x(), at.y());
}

// ---------------------------------------------------------------- employee rows

void TFmain1::EmplRowsMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers, QPoint pos) {
    if ((button != Qt::LeftButton && button != Qt::RightButton) || reordering)
        return;
    sourceRow = EmplRows->CellAt(pos);
    pressed = true;
}

void TFmain1::EmplRowsMouseMove(Qt::KeyboardModifiers, QPoint pos) {
    reordering = false;
    const int index = EmplRows->CellAt(pos);
    if (RowGrid->DragState() != dsIdle)
        return;
    if (pressed) {
        // Decided anew on each move: true only over a row other than the one pressed. Going back
        // to the source row or off the list therefore cancels the reordering.
        reordering = index >= 0 && index != sourceRow && sourceRow >= 0;
        targetRow = index;
        EmplRows->update();
    } else if (index >= 0 && index < static_cast<int>(employees.size())) {
        const Person& person = employees[static_cast<std::size_t>(index)];
        EntryText->setText(
            qs(person.LASTNAME + " (" + person.TELEPHONE + "/" + person.TELEPHONE2 + ")"));
    }
}

void TFmain1::EmplRowsMouseUp(Qt::MouseButton, Qt::KeyboardModifiers, QPoint) {
    pressed = false;
    DatePicker1->setFocus();
    if (!reordering) {
        EmplRows->update();
        return;
    }
    reordering = false;
    const int count = static_cast<int>(employees.size());
    // The list may have been refilled since the press, so both rows are checked against its
    // present size.
    if (sourceRow < 0 || sourceRow >= count || targetRow < 0 || targetRow >= count)
        return;
    // The ids are copied, since the refresh below fills the list again.
    const std::string source = employees[static_cast<std::size_t>(sourceRow)].PERSONAL_ID;
    const std::string target = employees[static_cast<std::size_t>(targetRow)].PERSONAL_ID;
    Edit->moveEmployee(employeeQuery, source, target);
    refreshGrid();
}

// ---------------------------------------------------------------- first run and help

void TFmain1::firstRun() {
    TRACE_METHOD("TFmain1", "firstRun");
    bool isFirstRun = true;
    try {
        // A database with persons is no first run: looking at it writes nothing.
        if (!FirstRun::isEmpty(employeeQuery)) {
            isFirstRun = false;
            TFbase1::commit();
            showSeededByOthers();
            return;
        }
        // Two workstations starting on one empty database take turns: the
        // check and the seeding are one change.
        try {
            Connection->beginChange();
            Connection->lockKey("firstRun", "1");
        } catch (const DBException& e) {
            // The conflict with this message is reported to the user as a busy database; other
            // errors go on as they are.
            if (conflictMessageId(e) == 84)
                throw UserException(databaseBusyText());
            throw;
        }
        // Asked again under the lock, because another workstation may have seeded the database
        // between the first look and the lock.
        if (!FirstRun::isEmpty(employeeQuery)) {
            isFirstRun = false;
            TFbase1::commit();
            showSeededByOthers();
            return;
        }
        FirstRun::seed(employeeQuery, Connection->userName(), loadStr(37));
        setChanged(true);
        TFbase1::commit();
    } catch (...) {
        // The base class is called by name here and for the commits above. TFmain1::rollback would
        // end in another Refresh, and this method is itself called from Refresh.
        TFbase1::rollback();
        // The flag turns false once persons are found; a failure after that is passed on without
        // being reported as a failed first run.
        if (isFirstRun) {
            infoBox(13);
            sendReport("First run failure", "", "");
        }
        throw;
    }
    sendReport("First run success", "Velkora success report");
    // Reads the plan again with the seeded schedule. The current schedule now has an id, so this
    // Refresh does not start a first run again.
    Refresh();
    // The question comes once the seeded plan is on the screen behind it.
    QTimer::singleShot(0, this, [this] { guarded([this] { askForHelpPage(0); }); });
}

void TFmain1::askForHelpPage(int attempt) {
    const bool onScreen = windowHandle() && windowHandle()->isExposed();
    // Waits in steps of 50 ms while the window is not exposed, at most 40 times, so the question
    // comes after about two seconds at the latest. A window that is not visible at all is not
    // waited for.
    if (!onScreen && attempt < 40 && isVisible()) {
        QTimer::singleShot(50, this, [this, attempt] {
            guarded([this, attempt] { askForHelpPage(attempt + 1); });
        });
        return;
    }
    if (askYesNo(14))
        index1Click();
}

// Another workstation won the race to seed the empty database: its schedule
// is shown at once. Persons without any schedule leave the built-in one.
void TFmain1::showSeededByOthers() {
    schedules.clear();
    TFbase1::addSchedule(scheduleQuery);
    // Without this test, persons without a schedule would send Refresh back into firstRun and from
    // there to this place again, without end, while the window is being shown.
    if (!schedules.empty())
        Refresh();
}

void TFmain1::index1Click() {
    const std::string path = helpPagePath();
    if (path.empty())
        return;
    // The desktop hands the page on even when nothing can show it: then the
    // user learns where the page is.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(qs(path))) || !desktopShowsWebPages()) {
        QWidget* owner = QApplication::activeModalWidget();
        QMessageBox::information(owner ? owner : this, qs(loadStr(82)),
                                 qs(helpPageWithoutBrowserText(path)));
    }
}

void TFmain1::debugClick() {
    // The check mark has toggled already.
    setTracing(debug1->isChecked());
}

void TFmain1::aboutClick() {
    QWidget* owner = QApplication::activeModalWidget();
    QMessageBox::information(owner ? owner : this, qs(loadStr(82)), qs(aboutText(databaseFile)));
}

void TFmain1::quit1Click() {
    // Goes through closeEvent, so an open change refuses this way out too.
    close();
}

void TFmain1::options1Click() {
    if (Foptions1)
        Foptions1->view();
}

void TFmain1::codes1Click() {
    if (!Fcodes1 || RowGrid->DragState() != dsIdle)
        return;
    // Unless aborted, what the editor changed is committed at once.
    if (Fcodes1->exec() == mrAbort)
        return;
    // The editor has a changed flag of its own, which is carried over to this window before the
    // commit.
    if (Fcodes1->isChanged())
        setChanged(true);
    commit();
}
