#pragma once
// The part of the start that the first painted plan does not need (the
// windows that are not shown, services that look around the machine): done
// right after the main window's first painting, so that the plan shows
// sooner, and in any case before the user's first key, click, wheel turn or
// shortcut reaches any window and before any other window (a message box)
// shows, so that everything exists before the user can reach it. Should no
// painting come (a window that is never exposed), the work follows a second
// after the window was watched.
//
// One AfterFirstPaint lives through the program's start (see main). While it
// waits, run() queues the work in order; without one, and once its work is
// done, run() does the work at once.

#include <QObject>

#include <functional>
#include <vector>

class QTimer;
class QWidget;

class AfterFirstPaint : public QObject {
public:
    AfterFirstPaint();
    // Work that has not run by then is dropped.
    ~AfterFirstPaint() override;
    AfterFirstPaint(const AfterFirstPaint&) = delete;
    AfterFirstPaint& operator=(const AfterFirstPaint&) = delete;

    // The queued work follows the first painting of window (nothing without
    // a start that waits).
    static void watch(QWidget& window);

    // Queues job while a start waits for its first painting; otherwise runs it.
    static void run(std::function<void()> job);
    // Runs every queued job now, in order; a failure goes to the central
    // handler and the next job still runs.
    static void finish();
    // True while work waits for the first painting.
    static bool waiting();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void watchWindow(QWidget& window);
    void finishAll();

    std::vector<std::function<void()>> jobs_;
    QWidget* window_ = nullptr;
    QTimer* fallback_ = nullptr;
    bool painted_ = false;
    bool running_ = false;
    bool done_ = false;
};
