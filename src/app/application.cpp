#include "app/application.h"

#include "app/afterfirstpaint.h"

#include "platform/exceptions.h"
#include "platform/programtitle.h"

#include <QMessageBox>
#include <QWidget>

#include <exception>
#include <memory>

VelkoraApplication::VelkoraApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool VelkoraApplication::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        Exceptions::handleCurrentException(receiver);
        return false;
    }
}

namespace {

// The toolkit's standard exception box for a failure outside every handler;
// a connection string in the text keeps its password to itself.
void showStartupError(const std::string& message) {
    QMessageBox::critical(nullptr, QString::fromStdString(applicationTitle()),
                          QString::fromStdString(Exceptions::withoutSecrets(message)));
}

// The windows made so far, destroyed in reverse order of creation.
class Windows {
public:
    ~Windows() {
        while (!made_.empty())
            made_.pop_back();
    }
    QWidget& make(const StartupWindow& window) {
        made_.push_back(window.create());
        return *made_.back();
    }

private:
    std::vector<std::unique_ptr<QWidget>> made_;
};

} // namespace

int runStartup(const StartupWindow& mainWindow, const std::vector<StartupWindow>& otherWindows,
               const std::function<void()>& runLoop) {
    // The name only: a display name would be appended to every window title.
    QApplication::setApplicationName(QString::fromStdString(applicationTitle()));
    try {
        Windows windows;
        QWidget& main = windows.make(mainWindow);
        if (Exceptions::applicationTerminating())
            return 0;
        // While a start waits for the main window's first painting, the other
        // windows follow that painting; a failure to make one ends the loop
        // and is shown as a failure of the start.
        const bool afterPainting = AfterFirstPaint::waiting();
        std::exception_ptr failure;
        // A loop that ended before the painting leaves nothing to make.
        const auto starting = std::make_shared<bool>(true);
        struct Ended {
            std::shared_ptr<bool> flag;
            ~Ended() { *flag = false; }
        } ended{starting};
        AfterFirstPaint::watch(main);
        AfterFirstPaint::run([&, starting] {
            if (!*starting)
                return;
            try {
                for (const StartupWindow& window : otherWindows) {
                    if (afterPainting && Exceptions::applicationTerminating())
                        return;
                    windows.make(window);
                }
            } catch (...) {
                failure = std::current_exception();
                if (afterPainting)
                    Exceptions::terminateApplication();
            }
        });
        if (failure)
            std::rethrow_exception(failure);
        if (runLoop && !Exceptions::applicationTerminating())
            runLoop();
        if (failure)
            std::rethrow_exception(failure);
    } catch (const std::exception& e) {
        showStartupError(e.what());
    } catch (...) {
        showStartupError({});
    }
    return 0;
}

void runMainWindow(QWidget& mainWindow) {
    mainWindow.show();
    if (Exceptions::applicationTerminating())
        return;
    QApplication::exec();
}
