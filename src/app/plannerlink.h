#pragma once
// The planner as the other windows reach it. The archive, the work lists and
// the scheduling wizard sit below the planner and never include it: they
// talk to this interface, which the planner window implements and installs
// when it is made (and removes when it goes).
//
//   PlannerLink& planner = requirePlannerLink();
//   planner.scheduleFilter() = false;
//   planner.locatePersonId() = personId;
//   planner.locateAppId() = appId;
//   planner.locateDocId().clear();
//   planner.view_archive(ArchivePage::Appointments);

#include "platform/datetime.h"

#include <string>

class QObject;
struct Schedule;

// The archive's pages, in their order.
enum class ArchivePage : int { Persons = 0, Appointments = 1, Documents = 2, Schedules = 3 };

class PlannerLink {
public:
    virtual ~PlannerLink() = default;

    // The three locate texts: which person, appointment and document the
    // archive opens at, and, afterwards, which ones were selected there.
    virtual std::string& locatePersonId() = 0;
    virtual std::string& locateAppId() = 0;
    virtual std::string& locateDocId() = 0;
    // The archive's schedule filter for its next opening.
    virtual bool& scheduleFilter() = 0;

    // Opens the archive on page with the locate texts and the schedule
    // filter, and does afterwards what the planner does after its own
    // opening (commit, or roll back an aborted one; refresh a changed plan;
    // select entries the archive asked for). Returns the archive's modal
    // result (0 when nothing was shown).
    virtual int view_archive(ArchivePage page) = 0;
    // The planner's Archive command: the persons page, at the remembered
    // person when the setting asks for it.
    virtual void archive1Click() = 0;
    // Creates entries of the appointment locateAppId on the plan's selected
    // cells (the scheduling wizard is the sender).
    virtual void entriesNew1Click(QObject* sender) = 0;

    // Re-reads and redraws the plan.
    virtual void refreshPlan() = 0;
    // Selects the plan's entries of the appointment.
    virtual void selectEntries(const std::string& appId) = 0;

    // The first day the plan shows, and the schedule it shows.
    virtual TDateTime currentDate() const = 0;
    virtual const Schedule& currentSchedule() const = 0;
};

// Installs the planner (null removes it); the planner window does this.
void installPlannerLink(PlannerLink* link);
// The installed planner, null when there is none.
PlannerLink* plannerLink();
// The installed planner; a ProgException when there is none.
PlannerLink& requirePlannerLink();
