#pragma once
// What the scheduling wizard remembers between its openings and the rules
// of its steps, without a window: the person or document of step 1, the
// appointment of step 2, whether the document still is the one picked, what
// the step buttons allow and where the focus goes after each step. The
// window (fschedule.h) reads the lists it picks from and hands their rows in.
//
//   ScheduleWizard w;
//   w.documentPicked(docId, 3, "12", "letter.odt");
//   if (w.checkDocument(rowThree) == ScheduleWizard::Check::Reset) ...
//   w.focusAfterDocument(selectedCells, rowThree.appId);

#include <string>

class ScheduleWizard {
public:
    // The controls the focus moves between.
    enum class Step { Person, Document, Appointment, Entries, Finish };
    // A row of the pending schedule list as the wizard reads it.
    struct DocumentRow {
        bool exists = false; // the row is one of the list's data rows
        std::string personId;
        std::string docName;
        std::string appId;
        bool invoiceHandled = false;
    };
    // What checking the document did.
    enum class Check { NotADocument, Reset, Refreshed };

    // ---- state, all of it kept between openings
    std::string personId;
    std::string appId;
    std::string docId;
    bool docOpened = false;
    int personRow = 0;
    int docRow = 0;
    // The texts shown for step 1 and step 2.
    std::string personText;
    std::string appointmentText;
    // Step 2 may be chosen (not when the document's invoice was handled).
    bool appointmentEnabled = true;
    // The appointment was picked in step 2 (not brought by the document).
    bool appointmentChosen = false;

    // Forgets everything (Abort, and after Finish).
    void reset();
    // Step 1 by person: the person picked on row of the persons list.
    void personPicked(const std::string& id, int row, const std::string& lastName);
    // Step 1 by document: the document picked on row of the schedule list.
    void documentPicked(const std::string& id, int row, const std::string& personOfDoc,
                        const std::string& docName);
    // Step 2: the appointment picked.
    void appointmentPicked(const std::string& id);

    // Only for a wizard on a document: resets when the list's row docRow no
    // longer holds the document picked, else takes over the row's state.
    Check checkDocument(const DocumentRow& row);
    // Takes over the document's state: step 2 only while its invoice is not
    // handled; its appointment unless step 2 stays open and the document has
    // none or the user picked another one there.
    void refreshDocument(const DocumentRow& row);

    // Step 2 asks first whether a document that has an appointment is to be
    // linked anew.
    bool asksBeforeAppointment(const std::string& docAppId) const;
    // Finish does something only with a person and an appointment.
    bool finishReady() const;
    // Finish creates entries (on the selected cells): unless the document is
    // linked to another appointment and no cell is selected.
    bool finishCreatesEntries(int selected, const std::string& docAppId) const;

    // Where the focus goes after a step.
    Step focusAfterDocument(int selected, const std::string& docAppId) const;
    Step focusAfterAppointment(int selected, const std::string& docAppId) const;
    // After the document's state was taken over, when step 2 had the focus
    // and is no longer allowed.
    static Step focusAfterRefresh(int selected);
};

// "Entries:" followed by a blank and the number of selected cells.
std::string entriesText(const std::string& caption, int selected);
// "id: " followed by the appointment id; "" for none.
std::string appointmentIdText(const std::string& appId);
