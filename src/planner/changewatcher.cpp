#include "planner/changewatcher.h"

#include "app/configfile.h"
#include "data/changewatch.h"
#include "data/odbc.h"
#include "planner/fmain.h"
#include "platform/exceptions.h"

#include <QApplication>

bool watchesChanges(const PlannerActivity& activity) {
    return activity.connected && activity.autoRefresh;
}

bool mayRefresh(const PlannerActivity& activity) {
    return watchesChanges(activity) && activity.enabled && !activity.changeOpen &&
           !activity.gesture && !activity.otherWindowUp && !activity.refreshing;
}

ChangeWatcher::ChangeWatcher(TFmain1& planner) : QObject(&planner), planner_(planner) {
    timer_.setInterval(intervalMs);
    connect(&timer_, &QTimer::timeout, this, [this] { look(); });
    timer_.start();
    // What is committed before the first showing is in its refresh.
    othersChanged();
}

ChangeWatcher::~ChangeWatcher() = default;

PlannerActivity ChangeWatcher::activity() const {
    PlannerActivity a;
    // The central handler detaches the connection while its dialogs run.
    a.connected = database && database->connected() && planner_.connected();
    a.autoRefresh = config.autoRefresh;
    a.enabled = planner_.isEnabled();
    a.changeOpen = planner_.isChanged() || (database && database->inChange());
    a.gesture = planner_.RowGrid->DragState() != dsIdle || planner_.pressed ||
                planner_.reordering || QApplication::mouseButtons() != Qt::NoButton;
    const QWidget* active = QApplication::activeWindow();
    a.otherWindowUp = QApplication::activeModalWidget() || QApplication::activePopupWidget() ||
                      (active && active != &planner_);
    a.refreshing = planner_.refreshing();
    return a;
}

bool ChangeWatcher::othersChanged() {
    if (!database || !database->connected())
        return false;
    try {
        // A new watch takes what is committed now as seen.
        if (!watch_ || &watch_->connection() != database) {
            watch_ = std::make_unique<ChangeWatch>(*database);
            return false;
        }
        return watch_->othersChanged();
    } catch (const DBException&) {
        // A database that cannot be asked is left to the periodic refresh,
        // which reports what is wrong.
        watch_.reset();
        return false;
    }
}

void ChangeWatcher::look() {
    const PlannerActivity now = activity();
    if (!watchesChanges(now))
        return;
    if (!waiting_)
        waiting_ = othersChanged();
    if (!waiting_ || !mayRefresh(now))
        return;
    waiting_ = false;
    ++refreshes_;
    try {
        planner_.refreshGrid();
    } catch (...) {
        Exceptions::handleCurrentException(&planner_);
    }
}
