/*
 * Passes calls from other windows on to the planner window, which it holds by reference and which
 * must outlive it; the current schedule alone comes from a global. Construction installs the
 * object as the program's link and destruction takes it away.
 */
#include "planner/plannerlinkimpl.h"

#include "planner/fmain.h"

PlannerLinkImpl::PlannerLinkImpl(TFmain1& planner) : planner_(planner) {
    installPlannerLink(this);
}

PlannerLinkImpl::~PlannerLinkImpl() {
    // Skips the removal when another link has been installed since, which would otherwise be lost.
    if (plannerLink() == this)
        installPlannerLink(nullptr);
}

std::string& PlannerLinkImpl::locatePersonId() {
    return planner_.locatePersonId;
}

std::string& PlannerLinkImpl::locateAppId() {
    return planner_.locateAppId;
}

std::string& PlannerLinkImpl::locateDocId() {
    return planner_.locateDocId;
}

bool& PlannerLinkImpl::scheduleFilter() {
    return planner_.filter;
}

int PlannerLinkImpl::view_archive(ArchivePage page) {
    return planner_.view_archive(page);
}

void PlannerLinkImpl::archive1Click() {
    planner_.archive1Click();
}

void PlannerLinkImpl::entriesNew1Click(QObject* sender) {
    planner_.entriesNew1Click(sender);
}

void PlannerLinkImpl::refreshPlan() {
    planner_.Refresh();
}

void PlannerLinkImpl::selectEntries(const std::string& appId) {
    planner_.commands().selectAppointment(appId);
}

TDateTime PlannerLinkImpl::currentDate() const {
    return planner_.currentDate();
}

const Schedule& PlannerLinkImpl::currentSchedule() const {
    return ::currentSchedule;
}
