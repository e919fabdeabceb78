/*
 * Keeps one pointer to the planner without owning it; callers choose between null and an exception
 * when none is installed.
 */
#include "app/plannerlink.h"

#include "platform/exceptions.h"

namespace {

PlannerLink* installed = nullptr;

} // namespace

void installPlannerLink(PlannerLink* link) {
    installed = link;
}

PlannerLink* plannerLink() {
    return installed;
}

PlannerLink& requirePlannerLink() {
    if (!installed)
        throw PROG_EXCEPTION("No planner to reach");
    return *installed;
}
