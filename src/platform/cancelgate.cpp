/*
 * Lets a running operation poll for a click on its cancel button while other input is held back.
 * As long as the object lives, a filter on the application swallows input events for widgets
 * outside the button, and cancelled() processes pending events so that the click can arrive. The
 * destructor removes the filter, hides the button and returns the focus.
 */
#include "platform/cancelgate.h"

#include <QAbstractButton>
#include <QApplication>
#include <QEvent>

namespace {

bool isInput(QEvent::Type type) {
    switch (type) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::Close:
        return true;
    default:
        return false;
    }
}

} // namespace

CancelGate::CancelGate(QAbstractButton* button) : button_(button) {
    if (!button_)
        return;
    // Must be read before the button takes the focus, or the destructor would have nothing to
    // restore.
    focus_ = QApplication::focusWidget();
    connect(button_, &QAbstractButton::clicked, this, [this] { cancelled_ = true; });
    button_->show();
    button_->setFocus();
    qApp->installEventFilter(this);
}

CancelGate::~CancelGate() {
    qApp->removeEventFilter(this);
    if (button_)
        button_->hide();
    if (focus_)
        focus_->setFocus();
}

bool CancelGate::cancelled() {
    if (button_)
        QApplication::processEvents();
    return cancelled_;
}

bool CancelGate::eventFilter(QObject* receiver, QEvent* event) {
    // Window-level events pass: Qt hands them on to the widget they are
    // for, and that delivery is judged here.
    auto* widget = qobject_cast<QWidget*>(receiver);
    if (!widget || !isInput(event->type()))
        return false;
    const bool toButton = button_ && (widget == button_ || button_->isAncestorOf(widget));
    // True stops delivery; Close is stopped even for the button itself.
    return !toButton || event->type() == QEvent::Close;
}
