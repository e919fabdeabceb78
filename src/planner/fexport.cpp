/*
 * Turns the range dialog into the one for exporting whole days, by hiding inherited controls and
 * adding one check box, and computes the days such an export covers.
 */
#include "planner/fexport.h"

#include "controls/fixedcheckbox.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimeEdit>

TFexport1::TFexport1(QWidget* owner) : TFrange1(owner) {
    setObjectName(QStringLiteral("Fexport1"));
    setWindowTitle(QStringLiteral("Export plan"));
    for (QWidget* hidden : std::initializer_list<QWidget*>{TimePicker1, TimePicker2, Label1, Label2,
                                                           Label3, CountEdit, TotalEdit})
        hidden->hide();
    // The box is made after the base dialog's controls, so the tab order is set by hand to run
    // from SelectBox through it to the buttons.
    BusyBox = new TFixedCheckBox(QStringLiteral("&Busy time only"), this);
    BusyBox->setObjectName(QStringLiteral("BusyBox"));
    BusyBox->setToolTip(QStringLiteral("No client data: for calendars outside the practice"));
    BusyBox->installEventFilter(this);
    Grid->addWidget(BusyBox, 4, 2, 1, 3);
    setTabOrder(SelectBox, BusyBox);
    setTabOrder(BusyBox, OkButton);
    setTabOrder(OkButton, CancelButton);
}

TFexport1::~TFexport1() = default;

void TFexport1::Refresh() {
    TRACE_METHOD("TFexport1", "Refresh");
}

void exportDays(TDateTime chosenFrom, TDateTime chosenUntil, TDateTime& from, TDateTime& until) {
    from = DateTime::datePart(chosenFrom);
    const TDateTime lastDay = DateTime::datePart(chosenUntil);
    // Under half a second past midnight counts as midnight. Until 5 May 00:00 gives 5 May, until 5
    // May 10:00 gives 6 May.
    const bool atMidnight = DateTime::timePart(chosenUntil) < 0.5 / 86400.0;
    until = atMidnight && lastDay > from ? lastDay : lastDay + 1;
}
