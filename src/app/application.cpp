#include "app/application.h"

#include "platform/exceptions.h"
#include "platform/programtitle.h"

#include <QMessageBox>
#include <QWidget>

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
    void make(const StartupWindow& window) { made_.push_back(window.create()); }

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
        windows.make(mainWindow);
        if (Exceptions::applicationTerminating())
            return 0;
        for (const StartupWindow& window : otherWindows)
            windows.make(window);
        if (runLoop && !Exceptions::applicationTerminating())
            runLoop();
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
