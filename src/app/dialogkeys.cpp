/*
 * Routes arrow key presses inside one dialog to a handler before the focused widget sees them, and
 * offers helpers for keyboard handling. The filter sits on the application object, so it sees
 * events of other windows too and lets them pass. The helpers keep no state: one pair matches a
 * typed character to a button's caption, another function walks the focus through a given order of
 * controls.
 */
#include "app/dialogkeys.h"

#include "app/fbase.h"

#include <QAbstractButton>
#include <QApplication>
#include <QKeyEvent>

ArrowFocus::ArrowFocus(TFbase1& dialog, std::function<bool(QKeyEvent*)> keyDown)
    : QObject(&dialog), dialog_(dialog), keyDown_(std::move(keyDown)) {
    qApp->installEventFilter(this);
}

bool ArrowFocus::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType() ||
        static_cast<QWidget*>(watched)->window() != &dialog_)
        return false;
    auto* key = static_cast<QKeyEvent*>(event);
    if (!isArrowKey(key->key()))
        return false;
    bool consumed = false;
    // If the handler throws, consumed stays false and the key goes on to the widget.
    dialog_.guarded([&] { consumed = keyDown_(key); });
    return consumed;
}

bool isArrowKey(int key) {
    return key == Qt::Key_Left || key == Qt::Key_Right || key == Qt::Key_Up || key == Qt::Key_Down;
}

QChar captionKey(const QAbstractButton* button) {
    const QString caption = button->text();
    const int at = caption.indexOf(QLatin1Char('&'));
    return at >= 0 && at + 1 < caption.size() ? caption.at(at + 1).toUpper() : QChar();
}

QChar plainKey(const QKeyEvent* key) {
    const QString typed = key->text().toUpper();
    if (typed.size() != 1 || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
        return {};
    return typed.at(0);
}

bool clickByCaptionKey(const QKeyEvent* key, const std::vector<QAbstractButton*>& buttons) {
    const QChar typed = plainKey(key);
    // This must come before the loop: a caption without '&' also yields a null character and would
    // match.
    if (typed.isNull())
        return false;
    for (QAbstractButton* button : buttons)
        if (typed == captionKey(button)) {
            button->click();
            return true;
        }
    return false;
}

bool moveFocusByArrow(int key, const std::vector<QWidget*>& order) {
    int step = 0;
    switch (key) {
    case Qt::Key_Right:
    case Qt::Key_Down:
        step = 1;
        break;
    case Qt::Key_Left:
    case Qt::Key_Up:
        step = -1;
        break;
    default:
        return false;
    }
    const QWidget* focus = QApplication::focusWidget();
    int at = -1;
    for (int i = 0; i < static_cast<int>(order.size()); ++i)
        if (focus == order[static_cast<std::size_t>(i)])
            at = i;
    const int count = static_cast<int>(order.size());
    for (int tried = 1; tried <= count; ++tried) {
        // Adding count keeps the index from going negative: with 3 controls, Left from 0 gives 2.
        // When the focus is outside the list, a forward step starts at the first control and a
        // backward step at the last.
        const int next = ((at < 0 ? (step > 0 ? -1 : 0) : at) + step * tried + count) % count;
        QWidget* control = order[static_cast<std::size_t>(next)];
        // Only a control that can take the focus gets it.
        if (control->isEnabled() && control->isVisible()) {
            control->setFocus(Qt::TabFocusReason);
            break;
        }
    }
    // An arrow key counts as handled even when no control could take the focus.
    return true;
}
