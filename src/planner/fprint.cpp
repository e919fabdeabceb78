/*
 * Adapts the range dialog for printing in its constructor: the pickers are disabled, the repeat
 * fields hidden, and TotalEdit relabelled as the number of copies. Filling the list, checking and
 * closing stay with TFrange1.
 */
#include "planner/fprint.h"

#include "controls/fixedcheckbox.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

TFprint1* Fprint1 = nullptr;

TFprint1::TFprint1(QWidget* owner) : TFrange1(owner) {
    setObjectName(QStringLiteral("Fprint1"));
    setWindowTitle(QStringLiteral("Print entries"));
    for (QWidget* picker :
         std::initializer_list<QWidget*>{DatePicker1, DatePicker2, TimePicker1, TimePicker2})
        picker->setEnabled(false);
    Label1->hide();
    Label2->hide();
    CountEdit->hide();
    Label3->setText(QStringLiteral("Cop&ies"));
    Label3->setBuddy(TotalEdit);
    PrintBox = new TFixedCheckBox(QStringLiteral("Print &days"), this);
    PrintBox->setObjectName(QStringLiteral("PrintBox"));
    // The base constructor gave its event filter to the children existing then; PrintBox comes
    // later and needs its own.
    PrintBox->installEventFilter(this);
    Grid->addWidget(PrintBox, 4, 2, 1, 3);
    setTabOrder(SelectBox, PrintBox);
    setTabOrder(PrintBox, OkButton);
    setTabOrder(OkButton, CancelButton);
}

TFprint1::~TFprint1() {
    if (Fprint1 == this)
        Fprint1 = nullptr;
}

void TFprint1::Refresh() {
    TRACE_METHOD("TFprint1", "Refresh");
}
