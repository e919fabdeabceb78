/*
 * Routes Qt's clicked signal through the virtual Click to OnClick, and mutes Click while SetState
 * runs, so that nothing reacting to a state set by code can raise it.
 */
#include "controls/fixedcheckbox.h"

TFixedCheckBox::TFixedCheckBox(QWidget* parent) : TFixedCheckBox(QString(), parent) {}

TFixedCheckBox::TFixedCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    connect(this, &QAbstractButton::clicked, this, [this] { Click(); });
}

void TFixedCheckBox::SetChecked(bool value) {
    SetState(value ? Qt::Checked : Qt::Unchecked);
}

void TFixedCheckBox::SetState(Qt::CheckState state) {
    settingByCode = true;
    setCheckState(state);
    settingByCode = false;
}

void TFixedCheckBox::Click() {
    if (!settingByCode && OnClick)
        OnClick(this);
}
