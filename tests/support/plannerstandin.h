#pragma once
// Stands in for the planner in window tests: the main window that a
// rollback leaves open (it only loses its changed flag).

#include "app/fbase.h"

class PlannerStandIn : public TFbase1 {
public:
    PlannerStandIn() { setObjectName("Fmain1"); }
};
