// Two workstations on the pending lists, on both engines: every command on
// a document that the other workstation changed, moved to another list or
// deleted after the list was built stops with message 83 before anything is
// written or opened, and leaves no lock behind; a document the other
// workstation holds gives message 84; Remove of several rows asks once,
// then for each unhandled one.

#include "pendingtest.h"

#include <gmock/gmock.h>

#include <QPushButton>

#include <atomic>
#include <chrono>
#include <iostream>
#include <memory>
#include <thread>

namespace {

// googletest takes ownership of the environment and sets it up before the first test. The variable
// exists only so that registration happens during static initialisation, before main runs. Nothing
// reads the pointer, hence maybe_unused.
[[maybe_unused]] testing::Environment* const environment =
    testing::AddGlobalTestEnvironment(new PendingEnvironment);

using Button = QMessageBox::StandardButton;
using Page = PendingList::Page;

// Adds two helpers to the shared pending fixture: a lock probe that runs on whichever connection
// it is given, and a way to make a document's file look edited behind the program's back. The
// tests below combine them with scripted dialog answers.
class PendingWorkstationsTest : public PendingTest {
protected:
    // Whether another workstation may change anna's documents now: on
    // SQLite it takes the database's write lock, on PostgreSQL their rows,
    // each waiting as long as the program's own statements wait for a lock.
    static bool othersMayWrite(Odbc& other, const std::string& personId) {
        // A refused lock arrives as an exception, so the result is simply whether the statement
        // went through. Any other std::exception, such as a lost connection, also reads as false.
        try {
            Query probe;
            QueryLink link(other, probe);
            if (other.dialect().isPostgreSQL())
                probe.execSQL(
                    "select DOC_NAME from docs where PERSONAL_ID=" + personId + " for update", 25);
            else
                other.beginChange();
            probe.closeSQL();
            // The probe must give back what it just took. Without this rollback it would itself
            // become the workstation that blocks the program, and the next probe on the same
            // connection would start inside an old transaction.
            other.rollback();
            return true;
        } catch (const std::exception&) {
            other.rollback();
            return false;
        }
    }
    // A file changed after the program stored its document: message 50.
    void changedOutside(const std::string& docId) {
        // Stamps count in days, so 60.0 / 86400 is one minute: a document stored at 11:00:00 gets
        // a file time of 11:01:00. The base is the committed LAST_UPDATE_UTC rather than the
        // clock, so the gap does not depend on how fast the test runs.
        setDocFileTime(filePath(docId),
                       storedStamp(committed(docId, "LAST_UPDATE_UTC")) + 60.0 / 86400);
    }
};

} // namespace

// Brings two commands to message 50 and, while that box is still open, lets the second connection
// try to write. A transaction left open across the question would make the probe fail.
TEST_P(PendingWorkstationsTest, NothingIsHeldWhileMessage50Waits) {
    const std::string anna = docs.person("anna");
    const std::string app = docs.appointment(anna, false, "2024-05-20 11:00:00");
    const std::string ordered = docs.document(anna, "order.odt", "PENDING_REPURCHASE=1", app);
    const std::string planned = docs.document(anna, "plan.odt", "PENDING_SCHEDULE=1", app);
    for (const std::string& doc : {ordered, planned}) {
        placeFile(doc);
        changedOutside(doc);
    }
    makeWindow();
    struct Case {
        const char* command;
        Page page;
        std::string doc;
        PendingCommand which;
        std::vector<Button> answers; // No to message 50
    };
    // The answers are used up in order. Run macro shows one question before message 50, so it
    // needs Yes and then No; Open document comes to message 50 directly.
    const Case cases[] = {
        {"Run macro",
         Page::Repurchase,
         ordered,
         PendingCommand::RunMacro,
         {Button::Yes, Button::No}},
        {"Open document", Page::Schedule, planned, PendingCommand::OpenDocument, {Button::No}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        int asked50 = 0;
        bool othersWrote = false;
        DialogAnswerer user(c.answers, [&] {
            auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            // Other boxes pass through here too, such as the first question of Run macro. Only the
            // start of the text is compared, so the box may say more after the loaded string.
            if (!box || !box->text().startsWith(QString::fromStdString(loadStr(50))))
                return;
            // The count shows that the probe really ran, and ran once. Otherwise a question that
            // never came would look the same as a locked document, since othersWrote starts as
            // false.
            ++asked50;
            othersWrote = othersMayWrite(second(), anna);
        });
        viewAnd(c.page, c.doc, [&] { command(c.page, c.which); });
        EXPECT_EQ(asked50, 1) << testing::PrintToString(boxTexts(user));
        EXPECT_TRUE(othersWrote) << "the question waited with the document locked";
        EXPECT_EQ(user.unexpected, 0);
    }
    // Answering No to message 50 must leave the document without an order date.
    EXPECT_EQ(committed(ordered, "ORDERED_DATE"), "");
}

// Runs the macro over two documents while a thread keeps probing for locks. The first file is
// untouched and goes through; the second is a minute newer than its record, so the run pauses at
// message 50, and there the test looks at what is already committed for the first.
TEST_P(PendingWorkstationsTest, AMacroRunHoldsNothingWhileTheOfficeWorksAndCommitsEachDocument) {
    if (!WordProcessor::available())
        GTEST_SKIP() << "word processor not available: LibreOffice or its SDK is not installed";
    const std::string anna = docs.person("anna");
    const std::string first = docs.document(anna, "a.odt", "PENDING_REPURCHASE=1",
                                            docs.appointment(anna, false, "2024-05-20 10:00:00"));
    const std::string second_ = docs.document(anna, "b.odt", "PENDING_REPURCHASE=1",
                                              docs.appointment(anna, false, "2024-05-20 11:00:00"));
    placeFile(first);
    placeFile(second_);
    changedOutside(second_);
    makeWindow();
    // A third workstation tries to write all through the run.
    std::unique_ptr<Odbc> third = testDatabase().connect();
    // The thread and the test both use these three, so they are atomic. The connection in third is
    // used by the thread alone while it runs.
    std::atomic<bool> running{true};
    std::atomic<int> tries{0};
    std::atomic<int> refused{0};
    std::thread other([&] {
        while (running) {
            ++tries;
            // The probe waits as long as the program's own statements do, so a short lock during a
            // commit is not counted. A refusal means that a lock outlasted that whole wait.
            if (!othersMayWrite(*third, anna))
                ++refused;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    // Filled only while message 50 is open. It stays empty if the question never comes or if the
    // first document is not yet committed, and the check after the run fails in both cases.
    std::string firstOrdered;
    DialogAnswerer user({Button::Yes, Button::No}, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        // At the second document's question the first one is committed.
        if (box && box->text().startsWith(QString::fromStdString(loadStr(50))))
            firstOrdered = committed(first, "ORDERED_DATE");
    });
    TPendingPage& page = window->page(Page::Repurchase);
    viewAnd(Page::Repurchase, first, [&] {
        page.Rows->setFocus();
        window->selectAll1Click();
        command(Page::Repurchase, PendingCommand::RunMacro);
    });
    // Stop and join before the first ASSERT. A failing ASSERT returns from the test, and
    // destroying a std::thread that is still joinable ends the whole program.
    running = false;
    other.join();
    ASSERT_EQ(user.seen.size(), 2u) << testing::PrintToString(boxTexts(user));
    EXPECT_NE(firstOrdered, "") << "the first outcome waited for the end of the run";
    EXPECT_EQ(committed(second_, "ORDERED_DATE"), "");
    EXPECT_GT(tries.load(), 0);
    EXPECT_EQ(refused.load(), 0) << "of " << tries.load() << " tries";
    std::cout << "[ measured ] another workstation wrote " << tries.load() - refused.load()
              << " of " << tries.load() << " times during the run\n";
}

// Crosses eleven commands with three kinds of outside change, 33 cases in all. Each builds the
// list, lets the other workstation change the document, and then gives the command on the row that
// is now stale.
TEST_P(PendingWorkstationsTest, EveryCommandOnAStaleDocumentStopsWith83BeforeAnything) {
    const std::string anna = docs.person("anna");
    const std::string app = docs.appointment(anna, false, "2024-05-20 11:00:00");
    struct Command {
        Page page;
        PendingCommand command;
        std::vector<Button> answers; // before the comparing read
    };
    // An empty list means that the command asks nothing before it compares, so message 83 is its
    // first box. The others ask one question first.
    const Command commands[] = {
        {Page::Review, PendingCommand::Schedule, {Button::Yes}},
        {Page::Review, PendingCommand::Rejected, {Button::Yes}},
        {Page::Review, PendingCommand::RunMacro, {Button::Yes}},
        {Page::Schedule, PendingCommand::Planned, {}},
        {Page::Schedule, PendingCommand::Remove, {Button::Yes}},
        {Page::Schedule, PendingCommand::OpenDocument, {}},
        {Page::Repurchase, PendingCommand::Ordered, {Button::Yes}},
        {Page::Repurchase, PendingCommand::Remove, {Button::Yes}},
        {Page::Invoice, PendingCommand::Handled, {Button::Yes}},
        {Page::Invoice, PendingCommand::Remove, {Button::Yes}},
        {Page::Invoice, PendingCommand::RunMacro, {Button::Yes}},
    };
    enum class Other { Changed, Moved, Deleted };
    struct Case {
        Command command;
        Other other;
        std::string docId;
    };
    std::vector<Case> cases;
    int n = 0;
    for (const Command& command : commands)
        for (const Other other : {Other::Changed, Other::Moved, Other::Deleted}) {
            const PendingPageKind& kind = pendingPage(command.page);
            // Handled items, so that Remove asks nothing more.
            std::string set = std::string(kind.flagColumn) +
                              "=1,PLANNED_DATE=" + dialect().dateTimeText("2024-05-01") +
                              ",ORDERED_DATE=" + dialect().dateTimeText("2024-05-01") +
                              ",INV_HANDLED=1";
            // Each case gets its own document, doc0.odt to doc32.odt, because the outside change
            // spoils it for later cases. All are stored before the window is made.
            cases.push_back({command, other,
                             docs.document(anna, "doc" + std::to_string(n++) + ".odt", set, app)});
        }
    makeWindow();
    for (const Case& c : cases) {
        const PendingPageKind& kind = pendingPage(c.command.page);
        SCOPED_TRACE(std::string(kind.name) + " " + std::to_string(int(c.command.command)) +
                     " other " + std::to_string(int(c.other)));
        std::string personId, name;
        splitDocId(c.docId, personId, name);
        const std::string where =
            " where PERSONAL_ID=" + personId + " and DOC_NAME=" + dialect().quote(name);
        // Cleared for each case, so that a word processor started earlier cannot be mistaken for
        // one started by this command.
        TFbase1::wordApp.reset();
        std::map<std::string, std::string> left;
        std::vector<Button> answers = c.command.answers;
        answers.push_back(Button::Ok); // message 83
        DialogAnswerer user(answers);
        CompletionAnswerer completion;
        viewAnd(c.command.page, c.docId, [&] {
            // An ASSERT in a lambda leaves only the lambda. The command is then never given, no
            // box appears, and the check for an empty user.seen below ends the test.
            ASSERT_EQ(window->getRowId(), c.docId);
            // The other workstation, after the list was built.
            switch (c.other) {
            case Other::Changed:
                otherWorkstation("update docs set COMMENT='changed elsewhere'" + where);
                break;
            case Other::Moved:
                // Clearing the flag of this page is enough to take the document off its list; the
                // row itself stays.
                otherWorkstation("update docs set " + std::string(kind.flagColumn) + "=0" + where);
                break;
            case Other::Deleted:
                otherWorkstation("delete from docs" + where);
                break;
            }
            // Taken after the outside change and before the command, so any difference found later
            // was written by the command itself.
            left = committedRow(c.docId);
            command(c.command.page, c.command.command);
        });
        // Message 83 must be the last box. With no unexpected boxes either, nothing was asked
        // beyond the scripted answers.
        ASSERT_FALSE(user.seen.empty());
        EXPECT_EQ(user.seen.back().text, loadStr(83)) << testing::PrintToString(boxTexts(user));
        EXPECT_EQ(user.unexpected, 0) << testing::PrintToString(boxTexts(user));
        // Nothing written, no office started, no file opened (it does not exist).
        EXPECT_EQ(committedRow(c.docId), left);
        EXPECT_FALSE(TFbase1::wordApp) << "no macro ran";
        // The window holds no lock: the other workstation writes at once.
        const auto started = std::chrono::steady_clock::now();
        otherWorkstation("update docs set COMMENT='again'" + where);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
    }
}

// Here the other workstation has not committed, so there is no new version to compare with; the
// command meets a held document and must give 84 instead of 83.
TEST_P(PendingWorkstationsTest, ADocumentTheOtherWorkstationHoldsGives84AndNothingIsWritten) {
    const std::string anna = docs.person("anna");
    const std::string doc = docs.document(anna, "held.odt", "PENDING_REVIEW=1");
    makeWindow();
    const auto before = committedRow(doc);
    DialogAnswerer user({Button::Yes, Button::Ok});
    viewAnd(Page::Review, doc, [&] {
        // The other workstation is changing the document and has not committed yet.
        second().beginChange();
        check.execSQL("update docs set COMMENT='held' where DOC_NAME='held.odt'");
        command(Page::Review, PendingCommand::Schedule);
        // Comes after the command, so the document is held for its whole duration. Rolling back
        // drops the comment 'held', which keeps the earlier snapshot valid, and frees the document
        // for the second attempt.
        second().rollback();
    });
    ASSERT_EQ(user.seen.size(), 2u) << testing::PrintToString(boxTexts(user));
    EXPECT_EQ(user.seen[1].text, loadStr(84));
    EXPECT_EQ(committedRow(doc), before);
    // The refusal kept the window: the same command goes through afterwards.
    DialogAnswerer again({Button::Yes});
    viewAnd(Page::Review, doc, [&] { command(Page::Review, PendingCommand::Schedule); });
    EXPECT_EQ(again.unexpected, 0);
    // The set must match exactly: the document has left the review list and is on the schedule
    // list alone.
    EXPECT_EQ(listsOf(doc), (std::set<std::string>{"SCHEDULE"}));
}

TEST_P(PendingWorkstationsTest, RemovingThreeRowsWithOneUnhandledAsks69OnceThen67) {
    const std::string anna = docs.person("anna");
    const std::string cancelled = docs.appointment(anna, true);
    // On the schedule page a planned date is what makes an item handled, so these rows go without
    // a question of their own.
    const std::string planned =
        "PENDING_SCHEDULE=1,PLANNED_DATE=" + dialect().dateTimeText("2024-05-01 10:00:00");
    // Unplanned first in the list.
    const std::string open = docs.document(anna, "open.odt", "PENDING_SCHEDULE=1");
    const std::string first = docs.document(anna, "first.odt", planned);
    // This local name hides the fixture's second() for the rest of the test.
    const std::string second = docs.document(anna, "second.odt", planned);
    // Unhandled, but of a cancelled appointment: it goes without a question.
    const std::string ofCancelled =
        docs.document(anna, "cancelled.odt", "PENDING_SCHEDULE=1", cancelled);
    // Unhandled and without appointment: it is asked about.
    const std::string noApp = docs.document(anna, "noapp.odt", "PENDING_SCHEDULE=1");
    makeWindow();
    TPendingPage& page = window->page(Page::Schedule);
    // Looks rows up by document, since the test does not fix their order in full. Row 0 is not
    // searched, and 0 stands for not found.
    const auto rowOf = [&](const std::string& docId) {
        for (int row = 1; row < page.Rows->RowCount(); ++row)
            if (page.rowId(row) == docId)
                return row;
        return 0;
    };
    {
        DialogAnswerer user({Button::Yes, Button::No});
        viewAnd(Page::Schedule, first, [&] {
            // The unplanned open.odt and the two planned ones.
            const int top = std::min({rowOf(open), rowOf(first), rowOf(second)});
            // Five documents are on this list, but the selection is one unbroken block. If the
            // three were not adjacent, it would take in noapp.odt or cancelled.odt and the number
            // in the question would be wrong.
            ASSERT_EQ(std::max({rowOf(open), rowOf(first), rowOf(second)}), top + 2)
                << "the three are neighbours";
            // The first call sets the start of the selection and the second, with true, extends
            // it: with top at 1, rows 1 to 3 are selected.
            page.Rows->MoveCurrent(0, top);
            page.Rows->MoveCurrent(0, top + 2, true);
            command(Page::Schedule, PendingCommand::Remove);
        });
        // One question covers the number of rows and one the unhandled row. No to the latter keeps
        // open.odt alone; the two planned documents are still removed.
        ASSERT_EQ(user.seen.size(), 2u) << testing::PrintToString(boxTexts(user));
        EXPECT_EQ(user.seen[0].text, "The following number of items will be removed: 3, Continue?");
        EXPECT_EQ(user.seen[1].text, loadStr(67));
        EXPECT_EQ(user.seen[1].icon, QMessageBox::Warning);
        EXPECT_EQ(listsOf(open), (std::set<std::string>{"SCHEDULE"}));
        EXPECT_EQ(listsOf(first), (std::set<std::string>{}));
        EXPECT_EQ(listsOf(second), (std::set<std::string>{}));
    }

    // One unhandled row: message 68, then 67 also without appointment;
    // the cancelled appointment's document goes without 67.
    DialogAnswerer single({Button::Yes, Button::Yes, Button::Yes});
    // Both commands share the three answers: noApp uses two, for 68 and 67, and ofCancelled uses
    // the last for 68.
    viewAnd(Page::Schedule, noApp, [&] { command(Page::Schedule, PendingCommand::Remove); });
    viewAnd(Page::Schedule, ofCancelled, [&] { command(Page::Schedule, PendingCommand::Remove); });
    EXPECT_EQ(boxTexts(single), (std::vector<std::string>{loadStr(68), loadStr(67), loadStr(68)}));
    EXPECT_EQ(listsOf(noApp), (std::set<std::string>{}));
    EXPECT_EQ(listsOf(ofCancelled), (std::set<std::string>{}));
}

TEST_P(PendingWorkstationsTest, ARemoveThatFailsHalfWayKeepsWhatWasDone) {
    const std::string anna = docs.person("anna");
    const std::string planned = "PENDING_INVOICE=1,INV_HANDLED=1";
    const std::string a = docs.document(anna, "a.odt", planned);
    const std::string b = docs.document(anna, "b.odt", planned);
    const std::string c = docs.document(anna, "c.odt", planned);
    makeWindow();
    TPendingPage& page = window->page(Page::Invoice);
    DialogAnswerer user({Button::Yes, Button::Ok});
    viewAnd(Page::Invoice, a, [&] {
        page.Rows->MoveCurrent(0, 1);
        page.Rows->MoveCurrent(0, 3, true);
        // The middle one is taken off its list elsewhere meanwhile.
        std::string personId, name;
        // Picked by its row, not by name, so the test holds in whatever order the list shows the
        // three.
        splitDocId(page.rowId(2), personId, name);
        otherWorkstation("update docs set PENDING_INVOICE=0 where DOC_NAME=" +
                         dialect().quote(name));
        command(Page::Invoice, PendingCommand::Remove);
    });
    EXPECT_EQ(boxTexts(user),
              (std::vector<std::string>{
                  "The following number of items will be removed: 3, Continue?", loadStr(83)}));
    // Counts the documents still on some list. The first was removed by the command and the middle
    // one by the other workstation, so 1 remains. Undoing the first removal would give 2, and
    // carrying on past message 83 would give 0.
    int left = 0;
    for (const std::string& doc : {a, b, c})
        left += listsOf(doc).empty() ? 0 : 1;
    EXPECT_EQ(left, 1) << "the first is removed and committed, the last was not reached";
    // The stopped run must not leave the window with an unsaved change.
    EXPECT_FALSE(window->isChanged());
}

// TEST_P only defines the tests; this line creates them for the engines.
VELKORA_INSTANTIATE_ENGINES(PendingWorkstationsTest);
