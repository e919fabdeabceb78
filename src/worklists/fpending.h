#pragma once
// TFpending1 ("Pending"): the work lists of the document workflow. Four
// pages list the documents to review, to schedule, waiting for their
// repurchase order and waiting for their invoice; their commands move a
// document on (reviewed or rejected, planned with the completion dialog,
// ordered, handled, removed from a list), each committed at once. A macro
// of the word processor can run on the selected documents of a list, a
// document can be looked up in the archive, and a list printed. The
// scheduling wizard uses the schedule list to pick the document it plans.
// The pages are made from one table (pendingpages.h); older databases that
// lack a list's column do not show that list.

#include "lists/fmdetail.h"
#include "worklists/pendingpage.h"

#include <array>
#include <map>
#include <string>

class QAction;
class QMenu;
class QMenuBar;
class TFcomplete1;

class TFpending1 : public TFmdetail1 {
    Q_OBJECT
public:
    explicit TFpending1(QWidget* owner = nullptr);
    ~TFpending1() override;

    // Opens the window modally on page (REVIEW when null; when the review
    // list is not shown, the first list shown). In scheduling mode docId is
    // the document to select on the schedule list; afterwards it is the
    // schedule list's remembered document. Returns the modal result.
    int view(TTabSheet* page, std::string& docId);
    void Refresh() override;

    // At least one list is supported by the database (the planner's
    // "&Pending..." is enabled only then).
    bool anyPageVisible() const;

    // ---- commands
    void reviewSchedule1Click();
    void reviewRejected1Click();
    void scheduleComplete1Click();
    void repurchaseOrdered1Click();
    void invoiceHandled1Click();
    void scheduleRemove1Click();
    void repurchaseRemove1Click();
    void invoiceRemove1Click();
    void openDocument1Click();
    void macro1Click();
    void archive1Click();
    void selectAll1Click();
    void printClick();
    void DataRowsDblClick();

    // The page of a list and the menu item of a command on it (null when
    // the page's menu has none).
    TPendingPage& page(PendingList::Page page) const;
    QAction* menuAction(PendingList::Page page, PendingCommand command) const;

    // ---- components
    TPendingPage* Review = nullptr;
    TPendingPage* Schedule = nullptr;
    TPendingPage* Repurchase = nullptr;
    TPendingPage* Invoice = nullptr;
    TTabSheet* REVIEW = nullptr;
    TTabSheet* SCHEDULE = nullptr;
    TTabSheet* REPURCHASE = nullptr;
    TTabSheet* INVOICE = nullptr;
    TDataRows* ReviewRows = nullptr;
    TDataRows* ScheduleRows = nullptr;
    TDataRows* PurchaseRows = nullptr;
    TDataRows* InvoiceRows = nullptr;
    QMenuBar* ReviewMenu = nullptr;
    QMenuBar* ScheduleMenu = nullptr;
    QMenuBar* RepurchaseMenu = nullptr;
    QMenuBar* InvoiceMenu = nullptr;
    QAction* openDocument1 = nullptr;

    // The document a command works on.
    std::string docPersonId;
    std::string docName;
    // The database supports the review list.
    bool reviewSupported = false;

private:
    void FormCreate();
    void buildPage(const PendingPageKind& kind);
    QMenuBar* buildMenu(TPendingPage& page);
    QMenu* buildPopup(TPendingPage& page);
    QAction* addCommand(QWidget* menu, TPendingPage& page, const PendingMenuItem& item,
                        bool withShortcut);
    void runCommand(TPendingPage& page, PendingCommand command);
    // Hides the list of every optional column the database does not have.
    void probeColumns();

    // The current data row of page (a selection reduced to it), not being
    // edited, whose id gives docPersonId and docName; false when there is none.
    bool commandDocument(TPendingPage& page);
    // Under the rollback rule: the statement on the page's query, the row
    // read again (when asked), the changed flag set.
    void change(TPendingPage& page, const std::string& sql, bool reread);
    // The guard, the question (Yes goes on) and the comparing re-read.
    bool startCommand(TPendingPage& page, int question);
    void removeItems(TPendingPage& page);
    void removeItem(TPendingPage& page, int row);
    void runMacro(TPendingPage& page, int row);
    // What a macro that succeeded on the current row records.
    void recordMacroOutcome(TPendingPage& page);
    TPendingPage& currentPendingPage() const;

    std::array<TPendingPage*, pendingPageCount> pages_{};
    std::map<std::pair<PendingList::Page, PendingCommand>, QAction*> actions_;
};

// The document's file below the documents folder.
std::string documentFile(const std::string& docData);
// A stored time stamp ("yyyy-mm-dd hh:mm:ss") as a date-time; 0 for none.
TDateTime storedStamp(const std::string& text);

// The one pending-documents window, created at start-up.
extern TFpending1* Fpending1;
