#pragma once
// A long operation the user may stop: while the gate lives, its button is
// shown and has the focus, and user input reaches that button only; every
// other window is painted but closed to input. cancelled() handles what
// came meanwhile and tells whether the button was pressed.
//
//   CancelGate gate(CopyCancel);
//   while (copying) { ...; if (gate.cancelled()) break; }

#include <QObject>
#include <QPointer>

class QAbstractButton;
class QWidget;

class CancelGate : public QObject {
public:
    explicit CancelGate(QAbstractButton* button);
    ~CancelGate() override;
    CancelGate(const CancelGate&) = delete;
    CancelGate& operator=(const CancelGate&) = delete;

    bool cancelled();

protected:
    bool eventFilter(QObject* receiver, QEvent* event) override;

private:
    QPointer<QAbstractButton> button_;
    QPointer<QWidget> focus_;
    bool cancelled_ = false;
};
