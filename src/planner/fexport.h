#pragma once
// TFexport1 ("Export plan"): the range dialog asking which days and which
// employees go into an iCalendar file, and whether the file shows busy time
// only (no client data, for calendars outside the practice). The days are
// whole days: the times of day are not asked.

#include "planner/frange.h"

class TFexport1 : public TFrange1 {
    Q_OBJECT
public:
    explicit TFexport1(QWidget* owner = nullptr);
    ~TFexport1() override;

    void Refresh() override;

    TFixedCheckBox* BusyBox = nullptr;
};

// The days a span chosen in the dialog covers, as [from, until): from the
// start of its first day to the end of its last one (a span ending at
// midnight ends with the day before).
void exportDays(TDateTime chosenFrom, TDateTime chosenUntil, TDateTime& from, TDateTime& until);
