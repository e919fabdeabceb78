// The scheduling wizard's state and step rules without a window: what each
// step keeps and forgets, the check of the picked document against the
// pending list's row, the appointment a document brings, when Finish creates
// entries, and where the focus goes after each step.

#include "worklists/schedulewizard.h"

#include <gtest/gtest.h>

namespace {

using Check = ScheduleWizard::Check;
using Row = ScheduleWizard::DocumentRow;
using Step = ScheduleWizard::Step;

// A wizard that picked letter.odt of person 12 on row 3.
ScheduleWizard onDocument() {
    ScheduleWizard w;
    w.documentPicked("12,'letter.odt'", 3, "12", "letter.odt");
    return w;
}

} // namespace

TEST(ScheduleWizard, StepsKeepWhatTheyPickedAndResetForgetsAll) {
    ScheduleWizard w;
    w.personPicked("7", 4, "Smith");
    EXPECT_EQ(w.personId, "7");
    EXPECT_EQ(w.personRow, 4);
    EXPECT_EQ(w.personText, "Smith");
    EXPECT_FALSE(w.docOpened);
    EXPECT_FALSE(w.finishReady());
    w.appointmentPicked("31");
    EXPECT_EQ(w.appointmentText, "id: 31");
    EXPECT_TRUE(w.finishReady());
    // A person picked anew forgets the appointment.
    w.personPicked("8", 5, "Jones");
    EXPECT_EQ(w.appId, "");
    EXPECT_EQ(w.appointmentText, "");

    w = onDocument();
    EXPECT_TRUE(w.docOpened);
    EXPECT_EQ(w.personId, "12");
    EXPECT_EQ(w.personText, "letter.odt");
    EXPECT_EQ(w.docRow, 3);
    w.appointmentPicked("40");
    w.appointmentEnabled = false;
    w.reset();
    const ScheduleWizard fresh;
    EXPECT_EQ(w.personId, fresh.personId);
    EXPECT_EQ(w.appId, "");
    EXPECT_EQ(w.docId, "");
    EXPECT_EQ(w.personText, "");
    EXPECT_EQ(w.appointmentText, "");
    EXPECT_EQ(w.personRow, 0);
    EXPECT_EQ(w.docRow, 0);
    EXPECT_FALSE(w.docOpened);
    EXPECT_TRUE(w.appointmentEnabled);
}

TEST(ScheduleWizard, TheDocumentIsCheckedAgainstItsRowOfTheList) {
    struct Case {
        const char* what;
        Row row;
        Check check;
        const char* appId;
        bool appointmentEnabled;
    };
    const Case cases[] = {
        {"the row gone", {false, "12", "letter.odt", "", false}, Check::Reset, "", true},
        {"another person", {true, "13", "letter.odt", "", false}, Check::Reset, "", true},
        {"another name", {true, "12", "other.odt", "", false}, Check::Reset, "", true},
        {"no appointment yet", {true, "12", "letter.odt", "", false}, Check::Refreshed, "", true},
        {"its appointment", {true, "12", "letter.odt", "40", false}, Check::Refreshed, "40", true},
        {"invoice handled", {true, "12", "letter.odt", "40", true}, Check::Refreshed, "40", false},
        {"handled, none", {true, "12", "letter.odt", "", true}, Check::Refreshed, "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScheduleWizard w = onDocument();
        EXPECT_EQ(w.checkDocument(c.row), c.check);
        EXPECT_EQ(w.appId, c.appId);
        EXPECT_EQ(w.appointmentText, *c.appId ? std::string("id: ") + c.appId : "");
        EXPECT_EQ(w.appointmentEnabled, c.appointmentEnabled);
        EXPECT_EQ(w.docOpened, c.check != Check::Reset);
    }

    // An appointment picked in step 2 stays while the document has none, and
    // also when it has another one; a handled invoice brings the document's.
    ScheduleWizard w = onDocument();
    w.appointmentPicked("55");
    EXPECT_EQ(w.checkDocument({true, "12", "letter.odt", "", false}), Check::Refreshed);
    EXPECT_EQ(w.appId, "55");
    EXPECT_EQ(w.checkDocument({true, "12", "letter.odt", "40", false}), Check::Refreshed);
    EXPECT_EQ(w.appId, "55");
    EXPECT_EQ(w.checkDocument({true, "12", "letter.odt", "40", true}), Check::Refreshed);
    EXPECT_EQ(w.appId, "40");
    // A document picked anew brings its appointment again.
    w.documentPicked("12,'letter.odt'", 3, "12", "letter.odt");
    EXPECT_EQ(w.checkDocument({true, "12", "letter.odt", "40", false}), Check::Refreshed);
    EXPECT_EQ(w.appId, "40");
    // A wizard on a person has no document to check.
    w.personPicked("7", 2, "Smith");
    EXPECT_EQ(w.checkDocument({}), Check::NotADocument);
    EXPECT_EQ(w.personId, "7");
    // Row 0 is the list's label row, never a document.
    w = onDocument();
    w.docRow = 0;
    EXPECT_EQ(w.checkDocument({true, "12", "letter.odt", "", false}), Check::Reset);
}

TEST(ScheduleWizard, FinishCreatesEntriesUnlessTheDocumentIsLinkedElsewhereWithoutCells) {
    struct Case {
        bool onDocument;
        int selected;
        const char* docAppId;
        bool creates;
    };
    const Case cases[] = {
        {false, 0, "", true},   {false, 5, "", true},  {true, 0, "", true},   {true, 0, "31", true},
        {true, 0, "40", false}, {true, 5, "40", true}, {true, 2, "31", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.selected) + " cells, document on " + c.docAppId);
        ScheduleWizard w = c.onDocument ? onDocument() : ScheduleWizard{};
        if (!c.onDocument)
            w.personPicked("7", 1, "Smith");
        w.appointmentPicked("31");
        EXPECT_EQ(w.finishCreatesEntries(c.selected, c.docAppId), c.creates);
    }
}

TEST(ScheduleWizard, TheFocusGoesToTheNextStepThatIsOpen) {
    ScheduleWizard w = onDocument();
    // A document without appointment goes on to step 2.
    EXPECT_EQ(w.focusAfterDocument(0, ""), Step::Appointment);
    EXPECT_EQ(w.focusAfterDocument(5, ""), Step::Appointment);
    // With its appointment, on to the cells, or to Finish once they are chosen.
    EXPECT_EQ(w.focusAfterDocument(0, "40"), Step::Entries);
    EXPECT_EQ(w.focusAfterDocument(5, "40"), Step::Finish);
    w.appointmentEnabled = false;
    EXPECT_EQ(w.focusAfterDocument(0, ""), Step::Entries);

    w = onDocument();
    w.appointmentPicked("31");
    EXPECT_EQ(w.focusAfterAppointment(0, ""), Step::Entries);
    EXPECT_EQ(w.focusAfterAppointment(0, "31"), Step::Entries);
    // Linked to another appointment: Finish links it anew.
    EXPECT_EQ(w.focusAfterAppointment(0, "40"), Step::Finish);
    EXPECT_EQ(w.focusAfterAppointment(3, ""), Step::Finish);
    EXPECT_EQ(ScheduleWizard::focusAfterRefresh(0), Step::Entries);
    EXPECT_EQ(ScheduleWizard::focusAfterRefresh(2), Step::Finish);

    // Step 2 asks first only for a document that has an appointment.
    EXPECT_TRUE(w.asksBeforeAppointment("40"));
    EXPECT_FALSE(w.asksBeforeAppointment(""));
    w.personPicked("7", 1, "Smith");
    EXPECT_FALSE(w.asksBeforeAppointment("40"));
}

TEST(ScheduleWizard, Texts) {
    EXPECT_EQ(entriesText("Entries:", 5), "Entries: 5");
    EXPECT_EQ(entriesText("Entries:", 0), "Entries: 0");
    EXPECT_EQ(appointmentIdText("31"), "id: 31");
    EXPECT_EQ(appointmentIdText(""), "");
}
