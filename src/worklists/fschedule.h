#pragma once
// TFschedule1 ("Schedule entries"): the scheduling wizard. It leads the user
// through planning an appointment: 1. the person (picked in the archive) or
// a document waiting to be scheduled (picked in the pending window, then
// opened for viewing, bringing its appointment when it has one), 2. the
// appointment (picked on the archive's appointments page), 3. the cells on
// the planner's grid, chosen while the wizard is closed; Finish has the
// planner make one entry of the appointment on every selected cell and the
// pending window mark the document as planned. The planner shows it with
// schedulingMode set; it keeps its state between openings. Its rules are
// ScheduleWizard's (schedulewizard.h); it reaches the planner only through
// PlannerLink.

#include "app/fbase.h"
#include "worklists/schedulewizard.h"

class QLineEdit;
class QPushButton;

class TFschedule1 : public TFbase1 {
    Q_OBJECT
public:
    explicit TFschedule1(QWidget* owner = nullptr);
    ~TFschedule1() override;

    // Does nothing: the wizard reads its lists when a step runs.
    void Refresh() override;
    void FormActivate() override;

    // ---- steps and buttons
    void selectPersonClick();
    void openDocumentClick();
    void selectAppointmentClick();
    void selectEntriesClick();
    void FinishButtonClick();
    void AbortButtonClick();
    // Forgets the person, document and appointment (Abort without closing).
    void reset();
    // The button takes the focus (the person button for a disabled
    // document button) and becomes the step button.
    void focusStep(QPushButton* button);
    // Resets when the picked document has changed in the pending list, else
    // takes over its appointment and invoice state.
    void checkDocId();
    void refreshDocId();
    // "Entries:" and the number of the planner's selected cells.
    void updateEntries();
    // The arrows move the focus; true when consumed.
    bool FormKeyDown(QKeyEvent* event);

    const ScheduleWizard& state() const { return wizard; }

    // ---- components, in tab order
    QPushButton* selectPerson = nullptr;
    QPushButton* openDocument = nullptr;
    QPushButton* selectAppointment = nullptr;
    QPushButton* selectEntries = nullptr;
    QPushButton* FinishButton = nullptr;
    QPushButton* AbortButton = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Entries = nullptr;

    // The step button that has, or last had, the focus.
    QPushButton* stepButton = nullptr;
    // The control focused when the wizard last closed.
    QWidget* lastFocus = nullptr;
    // The designed text of Entries.
    std::string entriesCaption;

protected:
    void FormClose() override;
    bool FormKeyPress(QKeyEvent* event) override;

private:
    void buildLayout();
    void connectHandlers();
    QPushButton* stepFor(ScheduleWizard::Step step) const;
    // The pending schedule list's row of the picked document.
    ScheduleWizard::DocumentRow documentRow() const;
    // The APP_ID of that row ("" for none or when the row is gone).
    std::string documentAppId() const;
    // Shows the texts of the state.
    void showState();
    // Shows the document's state taken over; the focus leaves a step 2
    // that had it and is closed now.
    void showRefreshed(bool stepTwoFocused);

    ScheduleWizard wizard;
    QMetaObject::Connection focusWatch;
};

// The one scheduling wizard, created at start-up.
extern TFschedule1* Fschedule1;
