#pragma once
// Stands in for the planner as the archive and the work lists reach it
// (app/plannerlink.h) in tests of windows below the planner: it carries the
// current date and schedule the test sets, keeps the locate texts, and
// records every opening of the archive with what it was asked for and
// where the archive window stood meanwhile. Installed while it lives.

#include "app/fbase.h"
#include "app/plannerlink.h"

#include <QPoint>

#include <functional>
#include <string>
#include <vector>

class PlannerLinkStandIn : public PlannerLink {
public:
    PlannerLinkStandIn() { installPlannerLink(this); }
    ~PlannerLinkStandIn() override {
        if (plannerLink() == this)
            installPlannerLink(nullptr);
    }
    PlannerLinkStandIn(const PlannerLinkStandIn&) = delete;
    PlannerLinkStandIn& operator=(const PlannerLinkStandIn&) = delete;

    // One opening of the archive.
    struct Opening {
        ArchivePage page;
        std::string personId, appId, docId;
        bool scheduleFilter;
        QPoint archiveAt; // where the window Farchive1 stood, if there is one
    };

    std::string& locatePersonId() override { return personId; }
    std::string& locateAppId() override { return appId; }
    std::string& locateDocId() override { return docId; }
    bool& scheduleFilter() override { return filter; }
    int view_archive(ArchivePage page) override {
        const TFbase1* archive = TFbase1::findForm("Farchive1");
        openings.push_back(
            {page, personId, appId, docId, filter, archive ? archive->pos() : QPoint()});
        return archiveResult;
    }
    void archive1Click() override { ++archiveCommands; }
    void entriesNew1Click(QObject*) override {}
    void refreshPlan() override {}
    void selectEntries(const std::string&) override {}
    TDateTime currentDate() const override { return date; }
    const Schedule& currentSchedule() const override { return schedule; }

    TDateTime date = 0;
    Schedule schedule;
    std::string personId, appId, docId;
    bool filter = true;
    int archiveResult = mrOk;
    std::vector<Opening> openings;
    int archiveCommands = 0; // the planner's own Archive command
};
