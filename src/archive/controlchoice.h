#pragma once
// Whether a menu item is being chosen with the mouse while the left Control
// key is held: the override of the persons' Delete (an employee of entries
// goes all the same). The item's shortcut, the keyboard in the menu and the
// right Control key never count.
//
//   ControlChoice* choice = new ControlChoice(this);
//   choice->watch(editMenu);
//   choice->watch(popupMenu);
//   // in the item's handler, before any question:
//   const bool override = choice->leftControlMouseChoice();

#include <QObject>
#include <QPointer>

#include <vector>

class QKeyEvent;
class QMenu;

class ControlChoice : public QObject {
    Q_OBJECT
public:
    // The key symbols of the two Control keys that the window system reports.
    static constexpr quint32 leftControlKey = 0xffe3;
    static constexpr quint32 rightControlKey = 0xffe4;

    explicit ControlChoice(QObject* parent);
    ~ControlChoice() override;

    // A mouse button released on menu chooses its item by mouse.
    void watch(QMenu* menu);
    // True while the item chosen now was chosen by mouse with the left
    // Control key held down.
    bool leftControlMouseChoice() const { return mouseChoice_ && leftDown_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void keyEvent(const QKeyEvent& key, bool pressed);

    std::vector<QPointer<QMenu>> menus_;
    bool leftDown_ = false;
    bool mouseChoice_ = false;
};
