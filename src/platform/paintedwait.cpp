/*
 * Blocks the caller until a condition holds or a deadline passes, polling it every few
 * milliseconds. On the application's thread the loop also processes events, while an InputBarrier
 * installed on the application swallows input, close and timer events before they reach their
 * receivers. On another thread, or without an application, it just sleeps between polls.
 */
#include "platform/paintedwait.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

#include <thread>

namespace {

using namespace std::chrono_literals;

// Keeps the windows painted while the program waits: everything that would
// let the user work or close a window, and the timers, stay out.
class InputBarrier : public QObject {
public:
    InputBarrier() { QCoreApplication::instance()->installEventFilter(this); }
    ~InputBarrier() override { QCoreApplication::instance()->removeEventFilter(this); }

protected:
    bool eventFilter(QObject*, QEvent* event) override {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::MouseMove:
        case QEvent::Wheel:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
        case QEvent::TabletMove:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::HoverEnter:
        case QEvent::HoverMove:
        case QEvent::HoverLeave:
        case QEvent::InputMethod:
        case QEvent::Close:
        // Returning true drops the event, so a timer tick delivered during the wait is lost, not
        // postponed.
        case QEvent::Timer:
            return true;
        default:
            return false;
        }
    }
};

bool onWindowThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app && !QCoreApplication::closingDown() && QThread::currentThread() == app->thread();
}

} // namespace

bool waitPainted(const std::function<bool()>& finished,
                 std::optional<std::chrono::steady_clock::time_point> deadline) {
    const bool painting = onWindowThread();
    // Lives until the function returns or finished() throws, so the filter is removed on each way
    // out.
    std::optional<InputBarrier> barrier;
    if (painting)
        barrier.emplace();
    for (;;) {
        // Tested before the deadline, so a condition already true wins even when the deadline has
        // passed.
        if (finished())
            return true;
        if (deadline && std::chrono::steady_clock::now() >= *deadline)
            return false;
        if (painting)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(5ms);
    }
}
