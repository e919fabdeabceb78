// The document workflow through the pending-documents window on both
// engines: every command of every list as one table (the flags and dates
// another workstation sees afterwards, nothing else changed, and the lists
// the document is on), the macro outcomes with the real office, and one
// document taken through the whole road from review to removed.

#include "pendingtest.h"

#include "controls/fixedcheckbox.h"

#include <gmock/gmock.h>

#include <QAction>
#include <QDateEdit>
#include <QPushButton>
#include <QTest>

#include <iostream>

namespace {

// Registered before main and owned by GoogleTest from then on. The unnamed namespace keeps the
// variable from clashing with one of the same name in another test file.
[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new PendingEnvironment);

using Button = QMessageBox::StandardButton;
using Changes = std::map<std::string, std::string>;
using Lists = std::set<std::string>;

// Adds the comparison of a document's row before and after a command, as another workstation would
// read it.
class PendingWorkflowTest : public PendingTest {
protected:
    // Checks the row against before with the changes: "now" is a time
    // stamped during the command.
    void expectChanged(const std::map<std::string, std::string>& before,
                       const std::map<std::string, std::string>& after, const Changes& changes,
                       TDateTime started, TDateTime ended) {
        // Goes through the columns of the whole row and not just the expected changes, so a
        // command that also writes some other column fails here.
        for (const auto& [column, value] : after) {
            const auto change = changes.find(column);
            if (change == changes.end()) {
                EXPECT_EQ(value, before.at(column)) << column << " stays";
            } else if (change->second == "now") {
                TDateTime stamped = 0;
                // An assertion, because a value that is no date would leave stamped at 0 and make
                // the range checks below meaningless.
                ASSERT_TRUE(DateTime::tryParseDb(value, stamped)) << column << ": " << value;
                // A TDateTime counts days, so 2.0 / 86400 is two seconds. The margin allows for a
                // stored time without fractions: a command started at 10:00:00.7 may leave
                // 10:00:00 in the row.
                EXPECT_GE(stamped, started - 2.0 / 86400) << column;
                EXPECT_LE(stamped, ended + 2.0 / 86400) << column;
            } else {
                EXPECT_EQ(value, change->second) << column;
            }
        }
    }
};

// Read once when the program starts and compared with dates stamped later, so a run has to begin
// and end on the same day.
const std::string today = DateTime::toDbDate(DateTime::date());

} // namespace

// Gives each case its own document and takes them one by one through the same window. A case
// passes if the committed row differs from the earlier one in the listed columns alone and the
// document is on exactly the listed lists.
TEST_P(PendingWorkflowTest, EveryCommandOfEveryListAsTheStateTableSaysOnBothEngines) {
    // Asked once for the whole table, where just the macro cases need it.
    const bool office = WordProcessor::available();
    const std::string anna = docs.person("anna", "Main Street 1");
    const std::string app = docs.appointment(anna, false, "2024-05-20 11:00:00");
    // Differs from the appointment's end, so the invoice cases can tell a charge date that was
    // kept from one taken from the appointment.
    const std::string charged = "2024-05-02 08:15:00";
    // Has to stay the same as the end given to the appointment above: handling an invoice without
    // a charge date copies that end.
    const std::string lastEnd = "2024-05-20 11:00:00";
    // setup holds the assignments for the new document, answers the buttons for the message boxes
    // in order, and completion what to do in the completion dialog. In changes the word "now"
    // stands for a time stamped during the command. The last two members have defaults so that
    // most rows can leave them out.
    struct Case {
        const char* what;
        Page page;
        std::string setup;
        PendingCommand command;
        std::vector<Button> answers;
        std::function<void(TFcomplete1&)> completion;
        Changes changes;
        Lists lists;
        bool needsOffice = false;
        std::string docId = {};
    };
    // The table shows one pattern: rejecting, planning, ordering and handling stamp the document
    // but leave it on its list. It leaves through Schedule, which moves it from review to
    // schedule, or through Remove, which clears one PENDING flag and keeps the dates.
    Case cases[] = {
        {"review: schedule",
         Page::Review,
         "PENDING_REVIEW=1",
         PendingCommand::Schedule,
         {Button::Yes},
         {},
         {{"REVIEWED_DATE", "now"}, {"PENDING_REVIEW", "0"}, {"PENDING_SCHEDULE", "1"}},
         {"SCHEDULE"}},
        {"review: rejected",
         Page::Review,
         "PENDING_REVIEW=1",
         PendingCommand::Rejected,
         {Button::Yes},
         {},
         {{"REVIEWED_DATE", "now"}},
         {"REVIEW"}},
        {"review: No to the question",
         Page::Review,
         "PENDING_REVIEW=1",
         PendingCommand::Rejected,
         {Button::No},
         {},
         {},
         {"REVIEW"}},
        {"review: macro",
         Page::Review,
         "PENDING_REVIEW=1",
         PendingCommand::RunMacro,
         {Button::Yes},
         {},
         {{"REVIEWED_DATE", "now"}},
         {"REVIEW"},
         true},
        {"schedule: planned with both settings",
         Page::Schedule,
         "PENDING_SCHEDULE=1",
         PendingCommand::Planned,
         {},
         {},
         {{"PLANNED_DATE", "now"},
          {"PENDING_REPURCHASE", "1"},
          {"PENDING_INVOICE", "1"},
          {"CHARGE_DATE", today}},
         {"SCHEDULE", "REPURCHASE", "INVOICE"}},
        {"schedule: planned, charged at the appointment's end",
         Page::Schedule,
         "PENDING_SCHEDULE=1",
         PendingCommand::Planned,
         {},
         [](TFcomplete1& dialog) {
             // The dialog opens with repurchase ticked and charging today, as the case before
             // shows. One click takes repurchase off and the other charges at the appointment's
             // end, so CHARGE_DATE is not written and REPURCHASE is missing from the lists.
             dialog.RepurchaseBox->click();
             dialog.ChargeUntilBox->click();
         },
         {{"PLANNED_DATE", "now"}, {"PENDING_INVOICE", "1"}},
         {"SCHEDULE", "INVOICE"}},
        {"schedule: planned with a handled invoice",
         Page::Schedule,
         "PENDING_SCHEDULE=1,INV_HANDLED=1,CHARGE_DATE=" + dialect().dateTimeText(charged),
         PendingCommand::Planned,
         {},
         [](TFcomplete1& dialog) {
             // With the invoice already handled, the charge controls are locked and the earlier
             // charge date stays as it is.
             EXPECT_FALSE(dialog.ChargeUntilBox->isEnabled());
             EXPECT_FALSE(dialog.ChargeDateBox->isEnabled());
             EXPECT_TRUE(dialog.ChargeDateBox->isChecked());
             EXPECT_FALSE(dialog.DatePicker1->isEnabled());
             // Repurchase was the one choice still open. With it off, planning stamps PLANNED_DATE
             // and puts the document on no further list.
             dialog.RepurchaseBox->click(); // off
         },
         {{"PLANNED_DATE", "now"}},
         {"SCHEDULE"}},
        {"schedule: Cancel in the completion dialog",
         Page::Schedule,
         "PENDING_SCHEDULE=1",
         PendingCommand::Planned,
         {},
         [](TFcomplete1& dialog) { dialog.CancelButton->click(); },
         {},
         {"SCHEDULE"}},
        {"schedule: Escape in the completion dialog",
         Page::Schedule,
         "PENDING_SCHEDULE=1",
         PendingCommand::Planned,
         {},
         [](TFcomplete1& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); },
         {},
         {"SCHEDULE"}},
        {"schedule: remove",
         Page::Schedule,
         "PENDING_SCHEDULE=1,PLANNED_DATE=" + dialect().dateTimeText(charged),
         PendingCommand::Remove,
         {Button::Yes},
         {},
         {{"PENDING_SCHEDULE", "0"}},
         {}},
        {"schedule: macro",
         Page::Schedule,
         "PENDING_SCHEDULE=1",
         PendingCommand::RunMacro,
         {Button::Yes},
         {},
         {},
         {"SCHEDULE"},
         true},
        {"repurchase: ordered",
         Page::Repurchase,
         "PENDING_REPURCHASE=1",
         PendingCommand::Ordered,
         {Button::Yes},
         {},
         {{"ORDERED_DATE", "now"}},
         {"REPURCHASE"}},
        {"repurchase: macro",
         Page::Repurchase,
         "PENDING_REPURCHASE=1",
         PendingCommand::RunMacro,
         {Button::Yes},
         {},
         {{"ORDERED_DATE", "now"}},
         {"REPURCHASE"},
         true},
        {"repurchase: remove",
         Page::Repurchase,
         "PENDING_REPURCHASE=1,ORDERED_DATE=" + dialect().dateTimeText(charged),
         PendingCommand::Remove,
         {Button::Yes},
         {},
         {{"PENDING_REPURCHASE", "0"}},
         {}},
        {"invoice: handled charges the appointment's end",
         Page::Invoice,
         "PENDING_INVOICE=1",
         PendingCommand::Handled,
         {Button::Yes},
         {},
         {{"INV_HANDLED", "1"}, {"CHARGE_DATE", lastEnd}},
         {"INVOICE"}},
        {"invoice: handled keeps its charge date",
         Page::Invoice,
         "PENDING_INVOICE=1,CHARGE_DATE=" + dialect().dateTimeText(charged),
         PendingCommand::Handled,
         {Button::Yes},
         {},
         {{"INV_HANDLED", "1"}},
         {"INVOICE"}},
        {"invoice: macro",
         Page::Invoice,
         "PENDING_INVOICE=1",
         PendingCommand::RunMacro,
         {Button::Yes},
         {},
         {{"INV_HANDLED", "1"}, {"CHARGE_DATE", lastEnd}},
         {"INVOICE"},
         true},
        {"invoice: remove",
         Page::Invoice,
         "PENDING_INVOICE=1,INV_HANDLED=1",
         PendingCommand::Remove,
         {Button::Yes},
         {},
         {{"PENDING_INVOICE", "0"}},
         {}},
    };
    // Numbers the documents in table order, so the first case gets doc0.odt. They are all inserted
    // before the window is made, and their ids are written back into the table, which is why it is
    // not const.
    int n = 0;
    for (Case& c : cases)
        c.docId = docs.document(anna, "doc" + std::to_string(n++) + ".odt", c.setup, app);
    makeWindow();
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Skips the single case with a printed note. GTEST_SKIP would end the whole test and lose
        // the cases that need no office.
        if (c.needsOffice && !office) {
            std::cout << "[ SKIPPED  ] " << c.what << ": the word processor is not available\n";
            continue;
        }
        // Only a macro opens the document, so the other commands are run without a file and have
        // to work that way.
        if (c.needsOffice)
            placeFile(c.docId);
        // Read after the setup and before the command, so that columns filled by the setup count
        // as unchanged.
        const auto before = committedRow(c.docId);
        const TDateTime started = DateTime::now();
        {
            // Both helpers live for this case alone. The block ends them before the row is
            // compared and before the next case brings its own answers.
            DialogAnswerer user(c.answers);
            CompletionAnswerer completion(c.completion);
            viewAnd(c.page, c.docId, [&] {
                // Other cases have documents on the same list. If the wrong one is current, the
                // assertion leaves the lambda before the command can change it.
                ASSERT_EQ(window->getRowId(), c.docId);
                command(c.page, c.command);
            });
            // Counts boxes that came up without an answer prepared for them, for instance an error
            // message.
            EXPECT_EQ(user.unexpected, 0) << testing::PrintToString(boxTexts(user));
            // The completion dialog belongs to Planned and has to appear exactly once there, also
            // when it is cancelled.
            EXPECT_EQ(completion.shown, c.command == PendingCommand::Planned ? 1 : 0);
        }
        expectChanged(before, committedRow(c.docId), c.changes, started, DateTime::now());
        EXPECT_EQ(listsOf(c.docId), c.lists);
    }
}

// Takes one document through seven commands and checks after each step which lists it is on, so a
// step that drops it from the lists too early is noticed.
TEST_P(PendingWorkflowTest, ADocumentGoesTheWholeRoadAndIsNeverLost) {
    const std::string anna = docs.person("anna", "Main Street 1");
    const std::string app = docs.appointment(anna, false, "2024-05-20 11:00:00");
    const std::string doc = docs.document(anna, "letter0.odt", "PENDING_REVIEW=1", app);
    makeWindow();
    struct Step {
        const char* what;
        Page page;
        PendingCommand command;
        std::vector<Button> answers;
        Lists lists;
    };
    // The order matters: a step opens a page that the document must already be on through an
    // earlier step. Planning adds REPURCHASE and INVOICE, and the three Remove steps then take it
    // off one list at a time until none is left.
    const Step road[] = {
        {"reviewed into the schedule list",
         Page::Review,
         PendingCommand::Schedule,
         {Button::Yes},
         {"SCHEDULE"}},
        {"planned: to be ordered and invoiced",
         Page::Schedule,
         PendingCommand::Planned,
         {},
         {"SCHEDULE", "REPURCHASE", "INVOICE"}},
        {"off the schedule list",
         Page::Schedule,
         PendingCommand::Remove,
         {Button::Yes},
         {"REPURCHASE", "INVOICE"}},
        {"ordered",
         Page::Repurchase,
         PendingCommand::Ordered,
         {Button::Yes},
         {"REPURCHASE", "INVOICE"}},
        {"off the repurchase list",
         Page::Repurchase,
         PendingCommand::Remove,
         {Button::Yes},
         {"INVOICE"}},
        {"handled", Page::Invoice, PendingCommand::Handled, {Button::Yes}, {"INVOICE"}},
        {"off the invoice list", Page::Invoice, PendingCommand::Remove, {Button::Yes}, {}},
    };
    for (const Step& step : road) {
        SCOPED_TRACE(step.what);
        DialogAnswerer user(step.answers);
        // Without an action of its own it accepts the dialog as it opens, which means repurchase
        // on and charged today.
        CompletionAnswerer completion;
        viewAnd(step.page, doc, [&] { command(step.page, step.command); });
        EXPECT_EQ(user.unexpected, 0) << testing::PrintToString(boxTexts(user));
        EXPECT_EQ(listsOf(doc), step.lists);
    }
    // The document is on no list any more, but its row still has to carry what the steps stamped.
    const auto done = committedRow(doc);
    for (const char* stamped : {"REVIEWED_DATE", "PLANNED_DATE", "ORDERED_DATE", "CHARGE_DATE"})
        EXPECT_NE(done.at(stamped), "") << stamped;
    // The date comes from the planning step. Handling the invoice keeps it and does not replace it
    // with the appointment's end of 2024-05-20.
    EXPECT_EQ(done.at("CHARGE_DATE"), today);
    EXPECT_EQ(done.at("INV_HANDLED"), "1");
}

// Checks the list on screen while the window stays open: changed cells, the row that becomes
// current and the row count after a document has left.
TEST_P(PendingWorkflowTest, TheCommandsUpdateTheirRowInTheList) {
    const std::string anna = docs.person("anna");
    const std::string first = docs.document(anna, "first.odt", "PENDING_REVIEW=1");
    const std::string middle = docs.document(anna, "middle.odt", "PENDING_REVIEW=1");
    const std::string last = docs.document(anna, "last.odt", "PENDING_REVIEW=1");
    // Created without an appointment, so there is no end date that handling could charge.
    const std::string invoice = docs.document(anna, "invoice.odt", "PENDING_INVOICE=1");
    makeWindow();
    TPendingPage& review = window->page(Page::Review);
    // One Yes for each command below: one Rejected, three Schedule and one Handled.
    DialogAnswerer user({Button::Yes, Button::Yes, Button::Yes, Button::Yes, Button::Yes});
    // The list is newest first: last, middle, first.
    viewAnd(Page::Review, middle, [&] {
        // Rejected shows its date in the REJECTED column.
        command(Page::Review, PendingCommand::Rejected);
        // The time is not known in advance, so the cell is compared with the committed value: list
        // and database have to show the same stamp.
        EXPECT_EQ(review.cell("REVIEWED_DATE"), committed(middle, "REVIEWED_DATE"));
        // Scheduled: the row after it becomes current.
        command(Page::Review, PendingCommand::Schedule);
        EXPECT_EQ(window->getRowId(), first);
        // The count includes the label row: it was 4 with three documents and is 3 now that one
        // has left.
        EXPECT_EQ(review.Rows->RowCount(), 3);
        // On the last row: the one before it.
        command(Page::Review, PendingCommand::Schedule);
        EXPECT_EQ(window->getRowId(), last);
        // On the only row: an empty list.
        command(Page::Review, PendingCommand::Schedule);
        // With no document left the id is an empty string, and the label row is the one row that
        // remains.
        EXPECT_EQ(window->getRowId(), "");
        EXPECT_EQ(review.Rows->RowCount(), 1);
    });
    // Handled shows "Y" at once; the charge date was empty and stays NULL.
    TPendingPage& invoices = window->page(Page::Invoice);
    viewAnd(Page::Invoice, invoice, [&] {
        EXPECT_EQ(invoices.cell("INV_HANDLED"), "N");
        command(Page::Invoice, PendingCommand::Handled);
        EXPECT_EQ(invoices.cell("INV_HANDLED"), "Y");
    });
    // In the table of commands the same step charged the appointment's end. Without an appointment
    // the date stays empty, and the invoice still counts as handled.
    EXPECT_EQ(committed(invoice, "CHARGE_DATE"), "");
    EXPECT_EQ(committed(invoice, "INV_HANDLED"), "1");
    EXPECT_EQ(user.unexpected, 0);
    // Every command committed: the window holds no change.
    EXPECT_FALSE(window->isChanged());
}

// Runs one macro command over five selected rows: one normal, one cancelled, one normal, one
// without a file, and one more that must not be reached.
TEST_P(PendingWorkflowTest, TheMacroRunsOnEveryRowButCancelledOnesAndAMissingFileStopsIt) {
    // Here the whole test depends on the office, so it is skipped as a whole and not case by case.
    if (!WordProcessor::available())
        GTEST_SKIP() << "word processor not available: LibreOffice or its SDK is not installed";
    const std::string anna = docs.person("anna");
    // The list is ordered by the end of each appointment.
    auto ending = [&](int hour, bool cancelled = false) {
        // The hour is written without a leading zero, so it has to be 10 or more for a valid time.
        // The hours 10 to 14 used below also fix the order of the rows.
        return docs.appointment(anna, cancelled, "2024-05-20 " + std::to_string(hour) + ":00:00");
    };
    const std::string a = docs.document(anna, "a.odt", "PENDING_REPURCHASE=1", ending(10));
    const std::string skipped =
        docs.document(anna, "b.odt", "PENDING_REPURCHASE=1", ending(11, true));
    const std::string c = docs.document(anna, "c.odt", "PENDING_REPURCHASE=1", ending(12));
    const std::string missing = docs.document(anna, "d.odt", "PENDING_REPURCHASE=1", ending(13));
    const std::string after = docs.document(anna, "e.odt", "PENDING_REPURCHASE=1", ending(14));
    // The cancelled appointment's document gets a file too, so a missing file cannot be the reason
    // it is passed over. The one left out is d.odt.
    for (const std::string& doc : {a, skipped, c, after})
        placeFile(doc);
    makeWindow();
    TPendingPage& page = window->page(Page::Repurchase);
    // Yes answers the question, which is asked once for the whole selection, and Ok closes the
    // message about the missing file.
    DialogAnswerer user({Button::Yes, Button::Ok});
    viewAnd(Page::Repurchase, a, [&] {
        // Select all needs the focus in the grid. Without it the macro would not get the five
        // rows.
        page.Rows->setFocus();
        window->selectAll1Click();
        EXPECT_EQ(page.Rows->Selection().Bottom - page.Rows->Selection().Top + 1, 5);
        command(Page::Repurchase, PendingCommand::RunMacro);
        // The missing file is grey and is still tried: its message ends the run.
        EXPECT_EQ(page.Rows->Selection().Top, page.Rows->Selection().Bottom);
    });
    // An assertion, because both boxes are read below. A third box would mean that the run went on
    // after the missing file.
    ASSERT_EQ(user.seen.size(), 2u) << testing::PrintToString(boxTexts(user));
    EXPECT_EQ(user.seen[0].text, "HandlePurchase(\"ORDERED\") will be executed. Continue?");
    EXPECT_THAT(user.seen[1].text, testing::HasSubstr(filePath(missing)));
    // The rows in order: a is stamped, b is passed over, c is stamped, d shows the message and
    // stays empty, and e is not reached. That c has a date shows that a cancelled row does not end
    // the run.
    EXPECT_NE(committed(a, "ORDERED_DATE"), "");
    EXPECT_NE(committed(c, "ORDERED_DATE"), "");
    EXPECT_EQ(committed(skipped, "ORDERED_DATE"), "") << "a cancelled appointment's document";
    EXPECT_EQ(committed(missing, "ORDERED_DATE"), "");
    EXPECT_EQ(committed(after, "ORDERED_DATE"), "") << "the run ended at the missing file";
    // What was done before is committed.
    EXPECT_FALSE(window->isChanged());
}

// Runs the three workflow tests on both engines. Without it GoogleTest would not run them at all.
VELKORA_INSTANTIATE_ENGINES(PendingWorkflowTest);
