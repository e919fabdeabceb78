#pragma once
// The check box of the option and dialog windows: its click handler runs
// only for changes made by the user, never when code sets the state, so a
// window can load its boxes from settings without marking them changed.

#include <QCheckBox>

#include <functional>

class TFixedCheckBox : public QCheckBox {
    Q_OBJECT
public:
    using NotifyEvent = std::function<void(QObject* Sender)>;

    explicit TFixedCheckBox(QWidget* parent = nullptr);
    TFixedCheckBox(const QString& text, QWidget* parent = nullptr);

    // Raised once for each user click or space-bar toggle.
    NotifyEvent OnClick;

    // Set the state from code; OnClick is not raised.
    void SetChecked(bool value);
    virtual void SetState(Qt::CheckState state);

    // Raises OnClick unless the state is being set by code.
    virtual void Click();

private:
    bool settingByCode = false;
};
