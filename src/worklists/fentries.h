#pragma once
// TFentries1, the appointment lists of the planner's current day on its
// current schedule: the appointments active on the day, those starting on it
// and those ending on it, one page each from one table of list and macro.
// From a list the user jumps into the archive at the appointment, prints
// the selected rows, or runs the page's macro on the documents of the
// selected appointments. The window changes no data itself.

#include "records/daylists.h"
#include "worklists/applistframe.h"

class TFentries1;

// One of the three lists of the day.
class TEntriesPage : public TAppListPage {
    Q_OBJECT
public:
    TEntriesPage(TFentries1& window, const QString& caption, DayLists::List list,
                 std::string macro);

    const DayLists::List list;

protected:
    std::string listStatement() override;
};

class TFentries1 : public TAppListFrame {
    Q_OBJECT
public:
    explicit TFentries1(QWidget* owner = nullptr);
    ~TFentries1() override;

    // Opens the window on page with the day in its caption; the modal result.
    int view(TTabSheet* page);

    // The day listed: the planner's current date.
    static TDateTime day();

    void archive1Click() override;
    void macro1Click() override;

    // ---- components: the pages in their order
    TEntriesPage* Active = nullptr;
    TEntriesPage* Starting = nullptr;
    TEntriesPage* Ending = nullptr;
    TTabSheet* ACTIVE = nullptr;
    TTabSheet* STARTING = nullptr;
    TTabSheet* ENDING = nullptr;
    TDataRows* CurrentRows = nullptr;
    TDataRows* StartingRows = nullptr;
    TDataRows* EndingRows = nullptr;
    QMenuBar* WorkMenu = nullptr; // the menu of all three pages

    int appIdCol = -1;
    int cancelledCol = -1;
    int personalIdCol = -1;
};

// The one appointment-lists window, created at start-up.
extern TFentries1* Fentries1;
