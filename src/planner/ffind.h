#pragma once
// TFfind1 ("Find empty"): the range dialog asking in which schedules to search
// for free time, how many free places to find and their least length in units.

#include "planner/frange.h"

class TFfind1 : public TFrange1 {
    Q_OBJECT
public:
    explicit TFfind1(QWidget* owner = nullptr);
    ~TFfind1() override;

    void Refresh() override;

protected:
    // The schedules; the current one is always checked.
    void fillList() override;
};

extern TFfind1* Ffind1;
