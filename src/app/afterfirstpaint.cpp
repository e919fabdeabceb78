#include "app/afterfirstpaint.h"

#include "platform/exceptions.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

namespace {

AfterFirstPaint*& current() {
    static AfterFirstPaint* start = nullptr;
    return start;
}

// How long the work waits for a painting that does not come.
constexpr int fallbackMs = 1000;

// Events by which the user acts on a window.
bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TabletPress:
    case QEvent::InputMethod:
    case QEvent::DragEnter:
    case QEvent::Drop:
        return true;
    default:
        return false;
    }
}

} // namespace

AfterFirstPaint::AfterFirstPaint() {
    current() = this;
    if (QCoreApplication::instance())
        QCoreApplication::instance()->installEventFilter(this);
}

AfterFirstPaint::~AfterFirstPaint() {
    if (current() == this)
        current() = nullptr;
}

void AfterFirstPaint::watch(QWidget& window) {
    if (AfterFirstPaint* start = current(); start && !start->done_)
        start->watchWindow(window);
}

void AfterFirstPaint::watchWindow(QWidget& window) {
    window_ = &window;
    connect(&window, &QObject::destroyed, this, [this] { window_ = nullptr; });
    fallback_ = new QTimer(this);
    fallback_->setSingleShot(true);
    connect(fallback_, &QTimer::timeout, this, [this] { finishAll(); });
    fallback_->start(fallbackMs);
}

void AfterFirstPaint::run(std::function<void()> job) {
    AfterFirstPaint* start = current();
    if (start && !start->done_)
        start->jobs_.push_back(std::move(job));
    else
        job();
}

void AfterFirstPaint::finish() {
    if (AfterFirstPaint* start = current())
        start->finishAll();
}

bool AfterFirstPaint::waiting() {
    const AfterFirstPaint* start = current();
    return start && !start->done_;
}

bool AfterFirstPaint::eventFilter(QObject* watched, QEvent* event) {
    if (done_)
        return false;
    if (event->type() == QEvent::Paint && watched == window_ && !painted_) {
        painted_ = true;
        // The painting of the window's children and the flush to the screen
        // follow this event; the work comes after everything that painting
        // queued in turn.
        QTimer::singleShot(0, this,
                           [this] { QTimer::singleShot(0, this, [this] { finishAll(); }); });
    } else if (isInput(event->type()) ||
               (event->type() == QEvent::Show && watched != window_ && watched->isWidgetType() &&
                static_cast<QWidget*>(watched)->isWindow())) {
        // The user acts, or another window (a message box) comes first.
        finishAll();
    }
    return false;
}

void AfterFirstPaint::finishAll() {
    // A job that shows a window may bring input before the queue is through:
    // the running pass takes it.
    if (running_ || done_)
        return;
    running_ = true;
    while (!jobs_.empty()) {
        std::function<void()> job = std::move(jobs_.front());
        jobs_.erase(jobs_.begin());
        try {
            job();
        } catch (...) {
            Exceptions::handleCurrentException(window_);
        }
    }
    running_ = false;
    done_ = true;
    if (fallback_)
        fallback_->stop();
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeEventFilter(this);
}
