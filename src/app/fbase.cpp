/*
 * Registers each window in two lists, one in creation order and one with the front window first,
 * and uses them to find, abort, refresh and repaint windows. Closing runs from closeEvent through
 * FormClose to exitFirst, which runs the focused control's exit handlers before the window may go.
 * A rollback walks the front-first list and sets mrAbort, which makes exitFirst skip those
 * handlers and raise a silent abort. Failures in window events are caught and given to the central
 * handler instead of travelling through Qt. The two loaders append rows to the shared employee and
 * schedule vectors and leave clearing them to the caller.
 */
#include "app/fbase.h"

#include "app/windowfit.h"
#include "data/query.h"
#include "platform/messages.h"
#include "platform/printing.h"
#include "platform/settings.h"
#include "platform/textcolour.h"

#include <QAbstractButton>
#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QPointer>
#include <QPrinter>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>
#include <exception>

Schedule currentSchedule;
std::vector<Person> employees;
std::vector<Schedule> schedules;
TDateTime firstVisibleDate = 0;
TDateTime lastVisibleDate = 0;
bool administrator = false;
bool schedulingMode = false;

std::string administratorName() {
    const std::string name = Settings::value(Settings::administratorName);
    return name.empty() ? "omni" : name;
}

TDateTime snapToWeek(TDateTime date, TDateTime previous) {
    return snapToWorkingDay(date, previous, currentSchedule.WEEK_START, currentSchedule.WEEK_STOP,
                            firstVisibleDate, lastVisibleDate);
}

namespace {

// A static inside a function exists from its first use, so a window constructor can push into it
// whatever the initialisation order of the source files.
std::vector<TFbase1*>& creationOrder() {
    static std::vector<TFbase1*> forms;
    return forms;
}

// New windows are appended at the back and come to the front when shown or activated, so a window
// not yet shown lies behind the visible ones.
std::vector<TFbase1*>& screenOrder() {
    static std::vector<TFbase1*> forms;
    return forms;
}

// Key preview for every window: the window sees a key before its controls.
// Arrow keys never move the focus between buttons and check boxes; they are
// left to the controls that use them (grids, edits).
class KeyPreview : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // A key travelling up the parents of its receiver is one event:
        // preview it once. Any other event ends its journey.
        if (event->type() != QEvent::KeyPress) {
            // Only addresses are compared, and a later key event may be created at the same
            // address. Forgetting the pointer on any other event keeps that new key from being
            // taken for a repeat.
            lastEvent = nullptr;
            return false;
        }
        // Qt delivers a key to the native window object before the widget. That first delivery
        // passes here without being remembered, so the preview happens when the widget gets the
        // key.
        if (!watched->isWidgetType() || event == lastEvent)
            return false;
        lastEvent = event;
        auto* widget = static_cast<QWidget*>(watched);
        // The top-level window of the receiver decides: keys in a message box or another window
        // not derived from TFbase1 pass unpreviewed.
        auto* form = qobject_cast<TFbase1*>(widget->window());
        if (!form)
            return false;
        auto* key = static_cast<QKeyEvent*>(event);
        // Tested before the window's own preview, so FormKeyPress does not see an arrow key
        // pressed on a button either.
        if (isArrow(key->key()) && qobject_cast<QAbstractButton*>(widget))
            return true;
        try {
            return form->previewKey(key);
        } catch (...) {
            // An exception must not leave an event filter and unwind through Qt's event delivery.
            // The key counts as consumed, so the control does not act on it after the failure.
            Exceptions::handleCurrentException(form);
            return true;
        }
    }

private:
    static bool isArrow(int key) {
        return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up ||
               key == Qt::Key_Down;
    }

    const QEvent* lastEvent = nullptr;
};

void installKeyPreview() {
    // The filter is a child of the application object and dies with it; the QPointer then reads
    // null, and the next window installs a new one.
    static QPointer<KeyPreview> preview;
    if (!preview && qApp) {
        preview = new KeyPreview(qApp);
        qApp->installEventFilter(preview);
    }
}

bool isDecimalId(const std::string& id) {
    return !id.empty() &&
           std::all_of(id.begin(), id.end(), [](unsigned char c) { return c >= '0' && c <= '9'; });
}

// An id placed into a statement unquoted must be a number.
std::string sqlId(const std::string& id, const char* what) {
    if (!isDecimalId(id))
        throw PROG_EXCEPTION(std::string("Invalid id, cannot read ") + what);
    return id;
}

// The outer parentheses are needed because callers append this with "and": without them the "or"
// would let rows in that fail the join or id condition.
std::string visibleFilter(const Query& q) {
    const std::string user = q.connection() ? q.connection()->userName() : std::string();
    return "(HIDDEN=0 or CREATED_BY=" + q.dialect().quote(user) + ")";
}

} // namespace

// ---------------------------------------------------------------- life

TFbase1::TFbase1(QWidget* owner) : QDialog(owner) {
    creationOrder().push_back(this);
    screenOrder().push_back(this);
    installKeyPreview();

    resize(800, 577);
    QFont verdana("Verdana");
    verdana.setPointSize(10);
    setFont(verdana);
    // The toolkit colour 0xDAC09B: red 155, green 192, blue 218.
    QPalette colours = palette();
    colours.setColor(QPalette::Window, QColor(155, 192, 218));
    setPalette(colours);
    setAutoFillBackground(true);

    Panel1 = new QLabel(QStringLiteral("Status"), this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFrameStyle(QFrame::Panel | QFrame::Raised);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setAutoFillBackground(true);
    Panel1->resize(273, 41);
    // Hidden explicitly, since Qt shows a child together with its window unless the child itself
    // was hidden.
    Panel1->hide();
    Panel1->raise();

    // Named with its class because the derived part does not exist yet; a virtual call from here
    // would reach this version too.
    TFbase1::setChanged(false);
}

// Both lists hold bare pointers, so the window must leave them here; otherwise rollback,
// refreshForms or pumpPaintMessages would call a destroyed object.
TFbase1::~TFbase1() {
    for (auto* list : {&creationOrder(), &screenOrder()})
        list->erase(std::remove(list->begin(), list->end(), this), list->end());
}

const std::vector<TFbase1*>& TFbase1::forms() {
    return creationOrder();
}
const std::vector<TFbase1*>& TFbase1::screenForms() {
    return screenOrder();
}

TFbase1* TFbase1::findForm(const std::string& name) {
    const QString objectName = QString::fromStdString(name);
    const std::string className = "T" + name;
    // The class name is compared exactly, so "Fmain1" finds a TFmain1 but not a class derived from
    // it, unless the object name matches. With several matches the oldest window wins.
    for (TFbase1* form : creationOrder())
        if (form->objectName() == objectName || className == form->metaObject()->className())
            return form;
    return nullptr;
}

TFbase1* TFbase1::mainForm() {
    if (TFbase1* main = findForm("Fmain1"))
        return main;
    // Until an Fmain1 exists the oldest living window stands in, so the answer can change as
    // windows come and go.
    return creationOrder().empty() ? nullptr : creationOrder().front();
}

TFbase1* TFbase1::ownerForm() const {
    static const char* const ownedByMain[] = {"TFmdetail1", "TFrange1",   "TFoptions1", "TFcodes1",
                                              "TFentries1", "TFcreated1", "TFschedule1"};
    // Unlike findForm, inherits also accepts derived classes. The result is null when the owner is
    // not open, and the window then gets no transient parent.
    for (const char* className : ownedByMain)
        if (inherits(className))
            return findForm("Fmain1");
    if (inherits("TFcomplete1"))
        return findForm("Fpending1");
    if (inherits("TFdetails1"))
        return findForm("Farchive1");
    return nullptr;
}

void TFbase1::bringToFront() {
    auto& order = screenOrder();
    // Removed before it is inserted, so that a window has one entry however often it is activated.
    order.erase(std::remove(order.begin(), order.end(), this), order.end());
    order.insert(order.begin(), this);
}

void TFbase1::placeOverOwner() {
    if (TFbase1* owner = ownerForm(); owner && owner != this) {
        // A widget has no window handle until its native window is created, and winId forces that
        // creation. The transient parent keeps this window above its owner without making it a
        // child that the owner would delete.
        owner->winId();
        winId();
        if (windowHandle() && owner->windowHandle())
            windowHandle()->setTransientParent(owner->windowHandle());
    }
    // Centred on the main window, or on the screen when there is none.
    const TFbase1* main = mainForm();
    QRect area = main && main != this && main->isVisible() ? main->frameGeometry()
                 : screen()                                ? screen()->availableGeometry()
                                                           : QRect();
    if (area.isValid()) {
        // Both frameGeometry and move count the window frame. A main window frame of 1000 by 700
        // at (100, 50) has its centre at (599, 399), which puts an 800 by 577 frame at (200, 111).
        QRect frame = frameGeometry();
        frame.moveCenter(area.center());
        move(frame.topLeft());
    }
}

void TFbase1::readableMenuBars() {
    // A menu bar lies on its window's colour, fixed or the desktop's; its
    // captions take the text colour that reads there.
    for (QMenuBar* bar : findChildren<QMenuBar*>()) {
        QPalette colours = bar->palette();
        colours.setColor(QPalette::ButtonText, TextColour::on(colours.color(QPalette::Window)));
        bar->setPalette(colours);
    }
}

void TFbase1::setDesignedSize(const QSize& size) {
    resize(size);
}

void TFbase1::fitToScreen() {
    // The planner opens maximised and its size is the user's thereafter.
    if (isMaximized() || isFullScreen() || inherits("TFmain1"))
        return;
    if (QScreen* shown = screen())
        fitInto(shown->availableGeometry());
}

void TFbase1::fitInto(const QRect& available) {
    // The window manager's frame: before it framed this window, as it framed
    // the main window.
    QSize margins = frameGeometry().size() - size();
    if (margins.isNull())
        if (const TFbase1* main = mainForm(); main && main != this && main->isVisible())
            margins = main->frameGeometry().size() - main->size();
    const QRect frame(frameGeometry().topLeft(), size() + margins);
    const QRect fitted = WindowFit::fit(frame, available);
    if (fitted.size() != frame.size()) {
        // The fit is worked out for the frame, while resize takes the client area. A client of 800
        // by 577 with margins of 16 by 39 has a frame of 816 by 616; fitted to 816 by 600, the
        // client becomes 800 by 561.
        const QSize client = fitted.size() - margins;
        // Lowered first, because resize does not go below the minimum size. The lower minimum
        // stays in force afterwards.
        setMinimumSize(minimumSize().boundedTo(client));
        resize(client);
    }
    if (fitted.topLeft() != frame.topLeft())
        move(fitted.topLeft());
}

// ---------------------------------------------------------------- events

void TFbase1::showEvent(QShowEvent* event) {
    bringToFront();
    // Placed on the first showing only, so a window hidden and shown again is not centred anew.
    // Fitting comes after placing because it corrects the position just chosen.
    if (!placed_) {
        placed_ = true;
        placeOverOwner();
    }
    fitToScreen();
    readableMenuBars();
    // Once more when the window manager has framed the window.
    QTimer::singleShot(100, this, [this] {
        if (isVisible())
            fitToScreen();
    });
    QDialog::showEvent(event);
    // Both calls share one guard, so a FormShow that fails also skips FormActivate.
    guarded([this] {
        FormShow();
        FormActivate();
    });
}

void TFbase1::FormActivate() {}

void TFbase1::setFixedDialogLook() {
    // Qt hides a window whose flags change, so this belongs before the window is shown, as in a
    // constructor.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                   Qt::WindowCloseButtonHint);
    QPalette colours = palette();
    colours.setColor(QPalette::Window, colours.color(QPalette::Button));
    setPalette(colours);
}

// The failure ends here, so code after a guarded call still runs. Steps that depend on each other
// belong in the same handler.
void TFbase1::guarded(const std::function<void()>& handler) {
    try {
        handler();
    } catch (...) {
        Exceptions::handleCurrentException(this);
    }
}

void TFbase1::FormShow() {
    // While the application is terminating no data is read again for a window that still appears.
    if (!Exceptions::applicationTerminating())
        Refresh();
}

void TFbase1::closeEvent(QCloseEvent* event) {
    try {
        FormClose();
    } catch (...) {
        // A failed exit handler keeps the window open, and the return leaves the modal loop
        // running.
        event->ignore();
        Exceptions::handleCurrentException(this);
        return;
    }
    event->accept();
    // Closing from the title bar sets no result, so it counts as Cancel.
    if (modalResult_ == mrNone)
        modalResult_ = mrCancel;
    // The base closeEvent is not called, so the loop started by exec has to be ended here through
    // done.
    if (inModalLoop_ && isVisible())
        QDialog::done(modalResult_);
}

void TFbase1::FormClose() {
    // A window aborted by a rollback closes without running the exit
    // handler of its focused control.
    try {
        exitFirst();
    } catch (const AbortException&) {
        // An abort is swallowed only when this window was itself marked mrAbort. One raised by an
        // exit handler in ordinary closing passes on to closeEvent, which keeps the window open.
        if (modalResult_ != mrAbort)
            throw;
    }
}

bool TFbase1::previewKey(QKeyEvent* event) {
    return FormKeyPress(event);
}

bool TFbase1::FormKeyPress(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Closes the window only when it is shown modally; elsewhere the result is just stored.
        // Consuming the key keeps QDialog from handling Escape with its own reject.
        setModalResult(mrIgnore);
        return true;
    }
    return false;
}

void TFbase1::changeEvent(QEvent* event) {
    QDialog::changeEvent(event);
    // Qt reports the loss of activation with the same event, so isActiveWindow picks out the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) {
        bringToFront();
        guarded([this] { FormActivate(); });
    }
    // Minimising any other window minimises the whole application.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMinimized)) {
        if (TFbase1* main = mainForm(); main && main != this && main->isVisible())
            main->showMinimized();
    }
}

bool TFbase1::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::FocusOut && !exitSuspended_) {
        const auto reason = static_cast<QFocusEvent*>(event)->reason();
        // Switching to another window or opening a pop-up is no exit.
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) {
            try {
                // The cast relies on the filter being installed on widgets, as setExitHandler
                // does. A failing handler does not undo the focus change, which has already
                // happened.
                runExitHandlers(static_cast<QWidget*>(watched));
            } catch (...) {
                Exceptions::handleCurrentException(this);
            }
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TFbase1::setExitHandler(QWidget* control, std::function<void()> handler) {
    // Several handlers for one control add up and run in the order of registration. The list keeps
    // the bare pointer just to compare it, and takes no ownership of the control.
    exitHandlers_.emplace_back(control, std::move(handler));
    control->installEventFilter(this);
}

// ---------------------------------------------------------------- modal results

void TFbase1::setModalResult(int result) {
    // A window that is not modal keeps the result without closing. After a rollback it thus
    // carries mrAbort, and its exit handlers are skipped when it is closed later.
    modalResult_ = result;
    if (result != mrNone && inModalLoop_ && isVisible())
        close();
}

int TFbase1::exec() {
    // A window object may be shown modally again, so the previous result must not survive into the
    // new loop.
    modalResult_ = mrNone;
    inModalLoop_ = true;
    try {
        QDialog::exec();
    } catch (...) {
        inModalLoop_ = false;
        throw;
    }
    inModalLoop_ = false;
    // The value returned by QDialog::exec is not used: a loop ended without a result from
    // setModalResult or closeEvent counts as Cancel.
    if (modalResult_ == mrNone)
        modalResult_ = mrCancel;
    return modalResult_;
}

// ---------------------------------------------------------------- changes

void TFbase1::setChanged(bool value) {
    changed = value;
}

void TFbase1::commit() {
    if (database && database->connected())
        rollbackRule([] { database->commit(); });
    // Not reached when the commit throws, so a UserException leaves the changed flag as it was.
    // Any other failure has cleared it already through rollback.
    setChanged(false);
}

void TFbase1::rollback() {
    if (database && database->connected())
        database->rollback();
    setChanged(false);
    // The windows shown above are aborted, from the front down to the first
    // hidden one; the main window only drops its changed flag.
    const std::vector<TFbase1*> order = screenOrder();
    TFbase1* main = mainForm();
    for (TFbase1* form : order) {
        // With a dialog, a list, the main window and a hidden window in this order, the first two
        // get mrAbort, the main window loses its flag and the walk stops. This window is aborted
        // as well when it is among them and is not the main one.
        if (!form->isVisible())
            break;
        if (form == main)
            form->setChanged(false);
        else
            form->setModalResult(mrAbort);
    }
}

void TFbase1::Refresh() {
    // refreshForms calls hidden windows too; in the base there is nothing to repaint for them.
    if (isVisible())
        update();
}

QWidget* TFbase1::exitFirst() {
    TRACE_METHOD("TFbase1", "exitFirst");
    QWidget* active = focusWidget();
    if (active && active != this) {
        const bool skipHandler = modalResult_ == mrAbort;
        // The exit handler runs here rather than from the focus change, so
        // that its failure reaches the caller.
        exitSuspended_ = true;
        // On an abort the control's signals are held back as well, so slots tied to losing the
        // focus do not run. The earlier blocking state is put back afterwards.
        const bool blocked = skipHandler && active->blockSignals(true);
        active->clearFocus();
        if (skipHandler)
            active->blockSignals(blocked);
        // Ended before the handlers run, so a focus change made by a handler triggers exit
        // handlers as usual.
        exitSuspended_ = false;
        if (!skipHandler)
            runExitHandlers(active);
    }
    // The result is read again instead of using skipHandler, because a handler that has just run
    // may have rolled back and marked this window mrAbort.
    if (modalResult_ == mrAbort)
        silentAbort();
    return active;
}

void TFbase1::runExitHandlers(QWidget* control) {
    // A handler may register further handlers, which could reallocate the vector, so a copy is
    // walked. The first handler that throws keeps the rest from running.
    const auto handlers = exitHandlers_;
    for (const auto& [watched, handler] : handlers)
        if (watched == control && handler)
            handler();
}

void TFbase1::refreshForms() {
    TRACE_METHOD("TFbase1", "refreshForms");
    // In the screen's order, like rollback: the window in front first.
    const std::vector<TFbase1*> order = screenOrder();
    for (TFbase1* form : order)
        if (form != this)
            form->Refresh();
}

// ---------------------------------------------------------------- printing, status

QPrinter* TFbase1::initPrinter() {
    QFont printFont = font();
    printFont.setPointSize(9);
    Printing::setCanvasFont(printFont);
    // The printer stays the property of Printing; the caller must not delete it.
    return &Printing::systemPrinter();
}

void TFbase1::preparePainter(QPainter& painter) const {
    painter.setBrush(Qt::white);
    painter.setPen(QPen(Qt::black, 1, Qt::SolidLine));
    QFont printFont = font();
    // Kept at the size initPrinter sets, so that both ways of drawing a print job use the same
    // font.
    printFont.setPointSize(9);
    painter.setFont(printFont);
}

void TFbase1::showStatus(int messageId) {
    // Worked out at each showing because the window can be resized. The extra 50 lifts the panel
    // 25 pixels above the middle: at 800 by 577 the 273 by 41 panel goes to (263, 243).
    Panel1->move((width() - Panel1->width()) / 2, (height() - (Panel1->height() + 50)) / 2);
    Panel1->setText(QString::fromStdString(loadStr(messageId)));
    Panel1->setPalette(
        TextColour::withFixedBackground(Panel1->palette(), palette().color(QPalette::Window)));
    Panel1->show();
    // Controls created after the base constructor lie above the panel, so it is raised again.
    Panel1->raise();
    // Paints at once, since the work that follows may not return to the event loop for a while.
    Panel1->repaint();
}

void TFbase1::hideStatus() {
    Panel1->hide();
}

void pumpPaintMessages() {
    // Only pending paint work is done: no input, no timers.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateLater);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::UpdateRequest);
    for (TFbase1* form : TFbase1::forms())
        if (form->isVisible())
            form->repaint();
}

// ---------------------------------------------------------------- shared lists

bool TFbase1::addEmployee(Query& q, const std::string& personalId) {
    TRACE_METHOD("TFbase1", "addEmployee");
    // A comparison with NULL is never true in SQL, so without a current schedule the list query
    // finds nobody, while a single person is still found but not marked as an employee.
    const std::string schedule = currentSchedule.SCHEDULE_ID.empty()
                                     ? std::string("NULL")
                                     : sqlId(currentSchedule.SCHEDULE_ID, "employees");
    const std::string filter = visibleFilter(q);
    std::string sql = "select personal.PERSONAL_ID,SCHEDULE_ID,LASTNAME,ADDRESS,CITY,TELEPHONE,"
                      "TELEPHONE2,POSTCODE from";
    if (personalId.empty()) {
        sql += " personal,employees where personal.PERSONAL_ID=employees.PERSONAL_ID and "
               "employees.SCHEDULE_ID=" +
               schedule;
        if (!administrator)
            sql += " and " + filter;
        sql += " order by EMPLOYEE_ORDER";
    } else {
        // The schedule condition stands in the join and not in the where part, so a person outside
        // the current schedule still gives a row. SCHEDULE_ID is then null and isEmployee becomes
        // false.
        sql += " personal left join employees on personal.PERSONAL_ID=employees.PERSONAL_ID and "
               "employees.SCHEDULE_ID=" +
               schedule + " where personal.PERSONAL_ID=" + sqlId(personalId, "employee");
        if (!administrator)
            sql += " and " + filter;
    }
    q.execSQL(sql, 25);
    std::string lastId;
    while (q.next()) {
        Person person;
        person.PERSONAL_ID = q.text("PERSONAL_ID");
        person.isEmployee = !q.text("SCHEDULE_ID").empty();
        person.LASTNAME = q.text("LASTNAME");
        person.ADDRESS = q.text("ADDRESS");
        person.CITY = q.text("CITY");
        person.TELEPHONE = q.text("TELEPHONE");
        person.TELEPHONE2 = q.text("TELEPHONE2");
        person.POSTCODE = q.text("POSTCODE");
        // Copied before the move below, after which the texts of person can no longer be relied
        // on.
        lastId = person.PERSONAL_ID;
        employees.push_back(std::move(person));
    }
    return !lastId.empty();
}

bool TFbase1::addSchedule(Query& q, const std::string& scheduleId) {
    TRACE_METHOD("TFbase1", "addSchedule");
    std::string sql = "select * from schedules";
    if (scheduleId.empty()) {
        if (!administrator)
            sql += " where " + visibleFilter(q);
        // The id as second key gives schedules whose names differ only in case, or not at all, a
        // fixed order.
        sql += " order by " + q.dialect().caseless("SCHEDULE_NAME") + ",SCHEDULE_ID";
    } else {
        sql += " where SCHEDULE_ID=" + sqlId(scheduleId, "schedule");
        // The filter holds for a single id too: a hidden schedule created by someone else gives no
        // row and the result false.
        if (!administrator)
            sql += " and " + visibleFilter(q);
    }
    q.execSQL(sql, 25);
    std::string lastId;
    while (q.next()) {
        Schedule schedule;
        schedule.SCHEDULE_ID = q.text("SCHEDULE_ID");
        schedule.SCHEDULE_NAME = q.text("SCHEDULE_NAME");
        schedule.WEEK_START = strToInt(q.text("WEEK_START"));
        schedule.WEEK_STOP = strToInt(q.text("WEEK_STOP"));
        schedule.DAY_START = strToInt(q.text("DAY_START"));
        schedule.DAY_STOP = strToInt(q.text("DAY_STOP"));
        schedule.DAY_UNITS = strToInt(q.text("DAY_UNITS"));
        schedule.HIDDEN = strToInt(q.text("HIDDEN")) != 0;
        schedule.CREATED_BY = q.text("CREATED_BY");
        lastId = schedule.SCHEDULE_ID;
        schedules.push_back(std::move(schedule));
    }
    return !lastId.empty();
}

int TFbase1::indexOfEmployee(const std::string& personalId) {
    const auto it = std::find_if(employees.begin(), employees.end(),
                                 [&](const Person& p) { return p.PERSONAL_ID == personalId; });
    // An absent id gives the list's size, so callers must compare before indexing. The position
    // holds only until the list changes.
    return static_cast<int>(it - employees.begin());
}

int TFbase1::indexOfSchedule(const std::string& scheduleId) {
    const auto it = std::find_if(schedules.begin(), schedules.end(),
                                 [&](const Schedule& s) { return s.SCHEDULE_ID == scheduleId; });
    return static_cast<int>(it - schedules.begin());
}
