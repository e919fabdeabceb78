#pragma once
// Keys of the small dialogs. Arrow keys that move a dialog's focus through its controls: Left and
// Up to the previous control that can take the focus, Right and Down to the next, wrapping around.
// The window base keeps arrows away from buttons and check boxes; a dialog that moves its focus
// with them installs an ArrowFocus, which hands it every arrow key pressed in it before any control
// sees it.
//
//   new ArrowFocus(*this, [this](QKeyEvent* key) { return FormKeyDown(key); });
//   bool TFdialog1::FormKeyDown(QKeyEvent* key) {
//       return moveFocusByArrow(key->key(), {FirstBox, SecondBox, OkButton});
//   }

#include <QChar>
#include <QObject>

#include <functional>
#include <vector>

class QAbstractButton;
class QKeyEvent;
class QWidget;
class TFbase1;

class ArrowFocus : public QObject {
public:
    // keyDown answers true when it consumed the key; its failures go to the
    // central handler.
    ArrowFocus(TFbase1& dialog, std::function<bool(QKeyEvent*)> keyDown);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TFbase1& dialog_;
    std::function<bool(QKeyEvent*)> keyDown_;
};

bool isArrowKey(int key);
// The key that clicks a button without Alt: the character after the '&' of
// its caption, upper case ("&Finish" gives F).
QChar captionKey(const QAbstractButton* button);
// The one character key typed, upper case, when neither Ctrl nor Alt is held;
// null otherwise.
QChar plainKey(const QKeyEvent* key);
// Clicks the first of buttons whose caption key was typed as a plain key;
// true (consumed) when one was.
bool clickByCaptionKey(const QKeyEvent* key, const std::vector<QAbstractButton*>& buttons);
// Moves the focus from the focused control of order to the previous or
// next one that is enabled and visible; true (consumed) for an arrow key.
bool moveFocusByArrow(int key, const std::vector<QWidget*>& order);
