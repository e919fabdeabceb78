#pragma once
// TFarchive1, the archive: one modal window over four pages in a fixed order
// (persons, their appointments, their documents, schedules) in which the user
// looks up, edits, creates and deletes these records. The planner opens it
// through view() with the person, appointment and document to show and
// reads back which ones were selected, whether the plan must be refreshed
// and whether the appointment's entries are to be selected.
//
// What the pages share lives here: the page rules (a tab other than persons
// and schedules only with a person selected), the carry-over of the
// selection between appointments and documents, Escape, the keys, Cancel,
// the context menus, Modify and Select all, and the window's place. The
// pages' own lists and commands are in their units (personspage.h, ...).
//
// A page that is not built yet keeps its place with a hidden tab, so that
// the page indexes and remembered ids keep their fixed meanings.

#include "app/plannerlink.h"
#include "data/query.h"
#include "lists/fmdetail.h"

#include <array>
#include <functional>
#include <string>

class QMenu;
class QMenuBar;
class QPlainTextEdit;
class TAppointmentsPage;
class TArchivePage;
class TDocumentsPage;
class TFixedCheckBox;
class TPersonsPage;
class TSchedulesPage;
struct Code;

class TFarchive1 : public TFmdetail1 {
    Q_OBJECT
public:
    explicit TFarchive1(QWidget* owner = nullptr);
    ~TFarchive1() override;

    // Opens the archive on page. personId, appId and docId name the rows to
    // select on the persons, appointments and documents pages and receive
    // the rows selected there; scheduleFilter is the appointments' schedule
    // filter before and after; selectRequested tells whether the user asked
    // for the appointment's entries to be selected. Returns the modal result.
    int view(std::string& personId, std::string& appId, bool& scheduleFilter, bool& selectRequested,
             TTabSheet* page, std::string& docId);
    // The sheet of a page.
    TTabSheet* sheet(ArchivePage page) const;
    TArchivePage* archivePage(ArchivePage page) const;
    TArchivePage* currentArchivePage() const;

    // The archive's place when it is made: centred on the screen's work area
    // ((area - window) / 2 each way, rounded towards zero; the area's own
    // origin is not added).
    static QPoint creationPlace(const QSize& workArea, const QSize& window);

    // ---- handlers shared by the pages
    void RowControlChanging(QObject* Sender, bool& AllowChange, int NewPage) override;
    void CancelButtonClick() override;
    bool FormKeyDown(QKeyEvent* event) override;
    void FormActivate() override;
    void Refresh() override;
    void DataRowsContextPopup(TArchivePage& page, QPoint mousePos, bool& handled);
    void print1Click();
    void selectAll1Click();
    void modify1Click();
    // Before a page command: a memo being edited is left (its text stored)
    // and the page's grid takes the focus.
    void endMemoEdit();

    // ---- pages and components
    TPersonsPage* Persons = nullptr;
    TAppointmentsPage* Appointments = nullptr;
    TDocumentsPage* Documents = nullptr;
    TSchedulesPage* Schedules = nullptr;
    // The appointments' schedule filter ("&FILTER SCHEDULE"), on their page.
    TFixedCheckBox* ScheduleBox = nullptr;
    // The appointment codes, rebuilt after the code cache was reloaded.
    QMenu* CodePopup = nullptr;
    // What a code of CodePopup does when chosen (the appointments page's).
    std::function<void(const Code& code)> CodeChosen;

    // The statements of the window: small look-ups (the last entry of an
    // appointment, the employee check, the carry-over between pages).
    Query checkQuery;

    // ---- state of one opening
    std::string savedCaption;
    // Data the planner shows was changed (person texts, appointments' colours,
    // charges and states).
    bool planChanged = false;
    // The user asked to select the current appointment's entries in the planner.
    bool selectRequested = false;
    // The next store of an appointment's info text sets planChanged.
    bool infoAffectsPlan = true;

    // The remembered ids of the pages (pageIds) by their fixed meanings.
    std::string& rememberedId(ArchivePage page);

protected:
    bool FormKeyPress(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    // Adds a page with its menu; its sheet's show handler is the archive's.
    void addArchivePage(TArchivePage& page, QMenuBar* menu);
    // Keeps the place of a page that is not built yet: a hidden tab.
    void addLaterPage(ArchivePage page, const QString& caption);
    void showArchivePage(QObject* sheet);
    QWidget* focusControl() const;
    bool memoHasFocus() const;
    void carrySelection(int leavingPage);
    void rebuildCodePopup();

    std::array<TArchivePage*, 4> pages_{};
    QPoint creationPlace_;
    bool placed_ = false;
};

// The one archive, created at start-up.
extern TFarchive1* Farchive1;
