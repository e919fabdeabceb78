/*
 * Sets the range dialog's captions for a search for free places and lists the schedules to search;
 * fillList reads the global schedules and currentSchedule, so both must be loaded before the list
 * is filled.
 */
#include "planner/ffind.h"

#include "controls/fixedcheckbox.h"

#include <QLabel>

TFfind1* Ffind1 = nullptr;

TFfind1::TFfind1(QWidget* owner) : TFrange1(owner) {
    setObjectName(QStringLiteral("Ffind1"));
    setWindowTitle(QStringLiteral("Find empty"));
    Label1->setText(QStringLiteral("&Find no more than"));
    Label2->setText(QStringLiteral("entries with at least"));
    Label3->setText(QStringLiteral("units"));
    fitSize();
}

TFfind1::~TFfind1() {
    // Another instance may be registered by now; its pointer stays.
    if (Ffind1 == this)
        Ffind1 = nullptr;
}

void TFfind1::Refresh() {
    TRACE_METHOD("TFfind1", "Refresh");
}

void TFfind1::fillList() {
    const bool all = SelectBox->isChecked();
    for (const Schedule& schedule : schedules)
        addItem(schedule.SCHEDULE_ID, schedule.SCHEDULE_NAME,
                all || schedule.SCHEDULE_ID == currentSchedule.SCHEDULE_ID);
}
