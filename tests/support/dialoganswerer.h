#pragma once
// Plays the user of a test program: answers the real message boxes that the
// code under test opens, and reads files the test looks into.

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTimer>

#include <cstddef>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

struct SeenBox {
    std::string caption;
    std::string text;
    QMessageBox::Icon icon;
    QMessageBox::StandardButtons buttons;
};

// Plays the user: every modal message box that opens is recorded and answered
// with the next scripted button. A box beyond the script counts as unexpected
// and is closed with its first button, so a faulty test cannot hang.
class DialogAnswerer {
public:
    explicit DialogAnswerer(std::vector<QMessageBox::StandardButton> answers,
                            std::function<void()> whileShown = {})
        : answers_(std::move(answers)), whileShown_(std::move(whileShown)) {
        QObject::connect(&timer_, &QTimer::timeout, [this] { answer(); });
        timer_.start(5);
    }

    std::vector<SeenBox> seen;
    int unexpected = 0;

private:
    void answer() {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == answered_.data())
            return;
        answered_ = box;
        seen.push_back({box->windowTitle().toStdString(), box->text().toStdString(), box->icon(),
                        box->standardButtons()});
        if (whileShown_)
            whileShown_();
        QAbstractButton* button = nullptr;
        if (next_ < answers_.size())
            button = box->button(answers_[next_++]);
        if (!button) {
            ++unexpected;
            button = box->buttons().front();
        }
        button->click();
    }

    std::vector<QMessageBox::StandardButton> answers_;
    std::size_t next_ = 0;
    std::function<void()> whileShown_;
    QPointer<QMessageBox> answered_;
    QTimer timer_;
};

// The whole content of a file ("" when it cannot be read).
inline std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
