// The entry point: the application object with its exception hook, the main
// window (which opens the connection), then the other windows, each created
// once; the message loop runs until the main window closes.

#include "app/exceptions.h"
#include "data/connectionsetting.h"
#include "windows/fmain.h"
#include "windows/foptions.h"

#include <QApplication>
#include <QMessageBox>

namespace {

// Every exception that escapes an event handler reaches the central handler.
class VelkoraApplication : public QApplication {
public:
    using QApplication::QApplication;

    bool notify(QObject* receiver, QEvent* event) override {
        try {
            return QApplication::notify(receiver, event);
        } catch (...) {
            Exceptions::handleCurrentException(receiver);
            return false;
        }
    }
};

void showStartupError(const QString& message) {
    QMessageBox::critical(nullptr, QApplication::applicationName(), message);
}

} // namespace

int main(int argc, char* argv[]) {
    VelkoraApplication app(argc, argv);
    QApplication::setApplicationName("Velkora");
    try {
        // The planner opens the connection; without one the program ends here.
        TFmain1 planner(ConnectionSetting::connectionString(argc, argv));
        if (Exceptions::applicationTerminating())
            return 0;

        // The other windows, created once in this order and hidden when closed:
        // Foptions1, Farchive1, Fdetails1, Frange1, Fprint1, Ffind1, Fpending1,
        // Fcomplete1, Fcodes1, Fentries1, Fcreated1, Fschedule1.
        TFoptions1 options;
        Foptions1 = &options;

        planner.show();
        QApplication::exec();
        Foptions1 = nullptr;
    } catch (const std::exception& e) {
        showStartupError(QString::fromStdString(Exceptions::withoutSecrets(e.what())));
    } catch (...) {
        showStartupError(QString());
    }
    return 0;
}
