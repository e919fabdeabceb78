#pragma once
// The program's string table (messages 1-86) and the message boxes that show
// them: every box is captioned with message 82 ("Confirm...") and owned by the
// window the user is working in.

#include <QMessageBox>
#include <string>

inline constexpr int firstMessageId = 1;
inline constexpr int lastMessageId = 86;

// The text of message id; "" for an id outside the table.
std::string loadStr(int id);

struct BoxOptions {
    std::string caption; // "" = message 82
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;
    bool foreground = false; // keep the box above other windows

    static BoxOptions inForeground() {
        BoxOptions o;
        o.foreground = true;
        return o;
    }
    static BoxOptions withCaption(std::string text) {
        BoxOptions o;
        o.caption = std::move(text);
        return o;
    }
};

// Shows text in a modal message box and returns the button the user chose.
QMessageBox::StandardButton messageBox(const std::string& text, QMessageBox::Icon icon,
                                       QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                       const BoxOptions& options = {});

// An information box with an OK button.
void informationBox(const std::string& text);

// A warning box with an OK button, brought to the foreground.
void warningBox(const std::string& text);

// A Yes/No question; true when the user answered Yes.
bool yesNoBox(const std::string& text, QMessageBox::Icon icon = QMessageBox::Question,
              bool foreground = false);
