#include "planner/changewatcher.h"

#include "app/configfile.h"
#include "data/changewatch.h"
#include "data/odbc.h"
#include "planner/fmain.h"
#include "platform/exceptions.h"

#include <QApplication>
#include <QLabel>

bool watchesChanges(const PlannerActivity& activity) {
    return activity.connected && activity.autoRefresh;
}

bool mayRefresh(const PlannerActivity& activity) {
    return watchesChanges(activity) && activity.enabled && !activity.changeOpen &&
           !activity.gesture && !activity.otherWindowUp && !activity.refreshing;
}

ChangeWatcher::ChangeWatcher(TFmain1& planner) : QObject(&planner), planner_(planner) {
    if (planner_.StatusPanel) {
        notice_ = new QLabel(planner_.StatusPanel);
        notice_->setObjectName(QStringLiteral("ConnectionNotice"));
        notice_->setWordWrap(true);
        // Its own text colour on its own background, whatever the desktop's palette.
        notice_->setStyleSheet(QStringLiteral("QLabel { background: #8b0000; color: white; }"));
        notice_->hide();
    }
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
        const bool changed = watch_->othersChanged();
        showNotice({});
        return changed;
    } catch (const ConnectionLost& e) {
        watch_.reset();
        showNotice(e.message());
        return false;
    } catch (const DBException&) {
        // A database that cannot be asked is left to the periodic refresh,
        // which reports what is wrong.
        watch_.reset();
        return false;
    }
}

std::string ChangeWatcher::notice() const {
    return notice_ && notice_->isVisible() ? notice_->text().toStdString() : std::string();
}

void ChangeWatcher::showNotice(const std::string& text) {
    if (!notice_)
        return;
    if (text.empty()) {
        notice_->hide();
        return;
    }
    const QRect place = planner_.EntryText ? planner_.EntryText->geometry() : QRect();
    notice_->setGeometry(place.isValid() ? place : QRect(2, 2, 600, 36));
    notice_->setText(QString::fromStdString(text));
    notice_->show();
    notice_->raise();
}

// Only while the user is idle: a connect to a server that does not answer
// must not come between the user and the window.
void ChangeWatcher::tryReconnect(const PlannerActivity& now) {
    if (++looksLost_ % looksPerReconnect != 0 || !mayRefresh(now) || database->inChange())
        return;
    try {
        database->restore();
    } catch (const ConnectionLost&) {
        return; // still away; the notice stays
    }
    showNotice({});
    watch_.reset();
    // What others did meanwhile is shown now.
    waiting_ = true;
}

void ChangeWatcher::look() {
    const PlannerActivity now = activity();
    if (!watchesChanges(now))
        return;
    if (database->lost()) {
        if (notice().empty())
            showNotice(connectionLostNotice());
        tryReconnect(now);
        if (database->lost())
            return;
    } else {
        looksLost_ = 0;
    }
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
