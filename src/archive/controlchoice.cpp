#include "archive/controlchoice.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QTimer>

#include <algorithm>

ControlChoice::ControlChoice(QObject* parent) : QObject(parent) {
    // The Control key is seen wherever the focus is.
    qApp->installEventFilter(this);
}

ControlChoice::~ControlChoice() {
    if (qApp)
        qApp->removeEventFilter(this);
}

void ControlChoice::watch(QMenu* menu) {
    if (menu)
        menus_.push_back(menu);
}

void ControlChoice::keyEvent(const QKeyEvent& key, bool pressed) {
    if (key.key() != Qt::Key_Control) {
        // A key without Control: whatever was held is no longer.
        if (!(key.modifiers() & Qt::ControlModifier))
            leftDown_ = false;
        return;
    }
    const quint32 symbol = key.nativeVirtualKey();
    // A window system that does not tell the sides apart: its Control counts.
    const bool left = symbol == leftControlKey || (symbol == 0 && key.nativeScanCode() == 0);
    if (left)
        leftDown_ = pressed;
}

bool ControlChoice::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        keyEvent(*static_cast<QKeyEvent*>(event), event->type() == QEvent::KeyPress);
        break;
    case QEvent::ApplicationDeactivate:
        leftDown_ = false;
        break;
    case QEvent::MouseButtonRelease:
        if (std::any_of(menus_.begin(), menus_.end(),
                        [watched](const QPointer<QMenu>& menu) { return menu == watched; })) {
            const auto* mouse = static_cast<QMouseEvent*>(event);
            // The item is triggered within this release; the mark ends after it.
            mouseChoice_ =
                mouse->button() == Qt::LeftButton && (mouse->modifiers() & Qt::ControlModifier);
            if (!(mouse->modifiers() & Qt::ControlModifier))
                leftDown_ = false;
            QTimer::singleShot(0, this, [this] { mouseChoice_ = false; });
        }
        break;
    default:
        break;
    }
    return false;
}
