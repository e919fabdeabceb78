#pragma once
// TFprint1 ("Print entries"): the range dialog asking which employees to print
// and how many copies. The span shows the planner's visible range and cannot
// be changed; "Print &days" is added.

#include "planner/frange.h"

class TFprint1 : public TFrange1 {
    Q_OBJECT
public:
    explicit TFprint1(QWidget* owner = nullptr);
    ~TFprint1() override;

    void Refresh() override;

    TFixedCheckBox* PrintBox = nullptr;
};

extern TFprint1* Fprint1;
