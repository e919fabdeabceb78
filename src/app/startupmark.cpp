#include "app/startupmark.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

namespace {

// The clock's now, in nanoseconds.
long long monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Writes the moment to the file, readable by its owner only.
void writeMark(const std::string& file, long long nanoseconds) {
    const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return;
    const std::string text = std::to_string(nanoseconds) + "\n";
    [[maybe_unused]] const ssize_t written = ::write(fd, text.data(), text.size());
    ::close(fd);
}

class FirstPaint : public QObject {
public:
    FirstPaint(QString name, std::string file)
        : QObject(qApp), name_(std::move(name)), file_(std::move(file)) {
        qApp->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType() &&
            watched->objectName() == name_) {
            qApp->removeEventFilter(this);
            // The paint event is handled after this filter; the mark follows it.
            QTimer::singleShot(0, this, [this] {
                writeMark(file_, monotonicNanoseconds());
                deleteLater();
            });
        }
        return false;
    }

private:
    QString name_;
    std::string file_;
};

} // namespace

void StartupMark::watchFirstPaint(const char* objectName) {
    const char* file = std::getenv("VELKORA_STARTUP_MARK");
    if (!file || !*file || !qApp)
        return;
    new FirstPaint(QString::fromUtf8(objectName), file); // owned by the application object
}
