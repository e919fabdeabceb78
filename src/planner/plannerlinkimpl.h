#pragma once
// The planner window as the other windows reach it (app/plannerlink.h): made
// and installed by the planner window, removed when it goes.

#include "app/plannerlink.h"

class TFmain1;

class PlannerLinkImpl : public PlannerLink {
public:
    explicit PlannerLinkImpl(TFmain1& planner);
    ~PlannerLinkImpl() override;
    PlannerLinkImpl(const PlannerLinkImpl&) = delete;
    PlannerLinkImpl& operator=(const PlannerLinkImpl&) = delete;

    std::string& locatePersonId() override;
    std::string& locateAppId() override;
    std::string& locateDocId() override;
    bool& scheduleFilter() override;
    int view_archive(ArchivePage page) override;
    void archive1Click() override;
    void entriesNew1Click(QObject* sender) override;
    void refreshPlan() override;
    void selectEntries(const std::string& appId) override;
    TDateTime currentDate() const override;
    const Schedule& currentSchedule() const override;

private:
    TFmain1& planner_;
};
