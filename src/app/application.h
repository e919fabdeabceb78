#pragma once
// The application object and the start-up sequence of the program: the
// application title, the main window first, then the other windows in their
// fixed order, then the message loop. An exception that escapes an event
// handler reaches the central handler through the application object.

#include <QApplication>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QWidget;

// Every exception that escapes an event handler is passed, with the object
// that received the event, to Exceptions::handleException.
class VelkoraApplication : public QApplication {
public:
    VelkoraApplication(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;
};

// One window of the start-up sequence: its instance name and how it is made.
struct StartupWindow {
    std::string name;
    std::function<std::unique_ptr<QWidget>()> create;
};

// The start-up sequence:
// 1. the application title "Velkora";
// 2. the main window (its construction opens the connection and asks the
//    application to terminate when that fails);
// 3. when termination was asked for, return at once: no other window is
//    made and the message loop does not run;
// 4. the other windows, in the order given; they live until the end. While
//    a start waits for its first painting (app/afterfirstpaint) they are made
//    right after the main window's first painting, and always before the
//    user's first input reaches a window; otherwise at once;
// 5. unless termination was asked for meanwhile, runLoop (the message loop
//    until the main window closes, see runMainWindow);
// 6. an exception that escapes these steps is shown in the standard error
//    box (an object that is no std::exception with an empty message).
// The windows are destroyed in reverse order of creation. Returns 0 always.
int runStartup(const StartupWindow& mainWindow, const std::vector<StartupWindow>& otherWindows,
               const std::function<void()>& runLoop);

// The program's message loop: shows the main window, then runs the loop until
// the window closes. A failure while the window is first shown reaches the
// central handler before the loop runs; when the user answers its terminate
// question with Yes the program ends here and the loop never runs (asking the
// toolkit to leave a loop that has not started does nothing).
void runMainWindow(QWidget& mainWindow);
