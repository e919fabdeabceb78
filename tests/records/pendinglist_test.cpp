// The statements of the pending-documents lists: the updates as text on
// both dialects with their values made safe, and the lists, row reads and
// probes run on real databases of each engine.

#include "records/pendinglist.h"

#include "data/dialect.h"
#include "data/odbc.h"
#include "support/pendingdocuments.h"

#include "recordstest.h"

#include <utility>
#include <vector>

using PendingList::Page;

namespace {

std::string now(const Dialect& d) {
    return d.now();
}

} // namespace

// Comparing the text needs no database: a Dialect is made from the engine alone. Running the
// statements is left to the tests on the engines further down.
TEST(PendingListText, UpdatesOnBothDialects) {
    for (const Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
        const Dialect d(engine);
        SCOPED_TRACE(d.name());
        // The updates of a document share this ending. The person id stands as a bare number,
        // which is why it must be checked, and the quote in the name is doubled.
        const std::string where = " where PERSONAL_ID=12 and DOC_NAME='it''s.odt'";
        // Scheduling moves a document from one list to the next in a single statement, so it is
        // never on both or on neither.
        EXPECT_EQ(PendingList::scheduleStatement(d, "12", "it's.odt"),
                  "update docs set REVIEWED_DATE=" + now(d) +
                      ",PENDING_REVIEW=0,PENDING_SCHEDULE=1" + where);
        EXPECT_EQ(PendingList::reviewedStatement(d, "12", "it's.odt"),
                  "update docs set REVIEWED_DATE=" + now(d) + where);
        EXPECT_EQ(PendingList::orderedStatement(d, "12", "it's.odt"),
                  "update docs set ORDERED_DATE=" + now(d) + where);
        // The date arrives as text, but is written in the dialect's own form; an empty text means
        // that there is no charge date and gives NULL.
        EXPECT_EQ(PendingList::handledStatement(d, "12", "it's.odt", "2024-05-17 09:30:00"),
                  "update docs set INV_HANDLED=1,CHARGE_DATE=" +
                      d.dateTime(DateTime::encodeDateTime(2024, 5, 17, 9, 30, 0)) + where);
        EXPECT_EQ(PendingList::handledStatement(d, "12", "it's.odt", ""),
                  "update docs set INV_HANDLED=1,CHARGE_DATE=NULL" + where);
        EXPECT_EQ(PendingList::removeStatement(d, "PENDING_INVOICE", "12", "it's.odt"),
                  "update docs set PENDING_INVOICE=0" + where);
        // The column is set to itself under a condition that is never true, as nothing equals
        // NULL. No row changes, yet the engine must know the column, so the statement fails if it
        // is missing.
        EXPECT_EQ(PendingList::probeStatement("INV_HANDLED"),
                  "update docs set INV_HANDLED=INV_HANDLED where PERSONAL_ID=NULL");

        struct PlannedCase {
            // The values in the cases are, in order, repurchase, invoice, whether there is a
            // charge date, that date, and the appointment id.
            PendingList::Planned planned;
            std::string set;
        };
        const TDateTime may17 = DateTime::encodeDate(2024, 5, 17);
        // The third case has a date but its switch is off, so CHARGE_DATE becomes NULL. The fourth
        // has date and switch but no invoice, so CHARGE_DATE is left out altogether and keeps its
        // stored value. APP_ID appears only when an id is given.
        const PlannedCase cases[] = {
            {{false, false, false, 0, ""}, "PENDING_REPURCHASE=0,PENDING_INVOICE=0,"},
            {{true, true, true, may17, ""},
             "PENDING_REPURCHASE=1,PENDING_INVOICE=1,CHARGE_DATE=" + d.dateTime(may17) + ","},
            {{false, true, false, may17, ""},
             "PENDING_REPURCHASE=0,PENDING_INVOICE=1,CHARGE_DATE=NULL,"},
            // The charge date goes only with an invoice; the wizard's appointment links.
            {{true, false, true, may17, "7"}, "PENDING_REPURCHASE=1,PENDING_INVOICE=0,APP_ID=7,"},
        };
        for (const PlannedCase& c : cases)
            EXPECT_EQ(PendingList::plannedStatement(d, "12", "it's.odt", c.planned),
                      "update docs set " + c.set + "PLANNED_DATE=" + now(d) + where);
    }
}

// Persons, dates, column names and appointment ids go into the text without being quoted as given,
// so each is checked for its form. The exceptions come from building the text; nothing is
// executed.
TEST(PendingListText, ValuesThatAreNotWhatTheySayAreRefused) {
    const Dialect d(Engine::PostgreSQL);
    EXPECT_THROW(PendingList::reviewedStatement(d, "1 or 1=1", "a"), ProgException);
    EXPECT_THROW(PendingList::rowStatement(d, Page::Review, "", "a"), ProgException);
    EXPECT_THROW(PendingList::handledStatement(d, "1", "a", "2024-05-17'; drop table docs"),
                 ProgException);
    EXPECT_THROW(PendingList::removeStatement(d, "PENDING_INVOICE=1,SIGNED", "1", "a"),
                 ProgException);
    EXPECT_THROW(PendingList::probeStatement("X; drop table docs"), ProgException);
    // The other fields keep their defaults, so the appointment id is what causes the refusal.
    PendingList::Planned planned;
    planned.appId = "7; delete from docs";
    EXPECT_THROW(PendingList::plannedStatement(d, "1", "a", planned), ProgException);
}

TEST(PendingListText, TheInvoiceDateIsTheChargeDateOrTheLastEntrysEnd) {
    for (const Engine engine : {Engine::SQLite, Engine::PostgreSQL}) {
        const Dialect d(engine);
        // The charge date wins when there is one; otherwise the latest end among the entries is
        // used. Both the list and the row read must offer it under the name until, so that a
        // re-read row can replace a listed one.
        EXPECT_NE(
            PendingList::listStatement(d, Page::Invoice)
                .find(d.iif(d.isNull("CHARGE_DATE"), "max(entries.DATE_UNTIL)", "CHARGE_DATE") +
                      " as until"),
            std::string::npos);
        EXPECT_NE(PendingList::rowStatement(d, Page::Invoice, "1", "a").find(" as until"),
                  std::string::npos);
    }
}

// ---------------------------------------------------------------- on the engines

class PendingListTest : public RecordsTest {
protected:
    // Builds eleven documents: two to review, two to schedule, three each for orders and invoices,
    // and one on no list. The tests rely on these numbers and on the order of the times.
    void SetUp() override {
        RecordsTest::SetUp();
        if (IsSkipped())
            return;
        anna = docs.person("anna", "Main Street 1");
        bert = docs.person("bert", "Side Road 2");
        // The two appointments differ in both respects the lists show: bert's is cancelled and
        // ends two days before anna's.
        const std::string annaApp = docs.appointment(anna, false, "2024-05-20 11:00:00");
        const std::string bertApp = docs.appointment(bert, true, "2024-05-18 16:30:00");
        // To review, newest first.
        docs.document(anna, "review0.odt", "PENDING_REVIEW=1,SIGNED=1", annaApp);
        docs.document(bert, "review1.odt", "PENDING_REVIEW=1", bertApp);
        // To schedule: not planned first.
        docs.document(anna, "planned.odt",
                      "PENDING_SCHEDULE=1,PLANNED_DATE=" + dialect().dateTimeText("2024-05-01"));
        docs.document(bert, "open.odt", "PENDING_SCHEDULE=1");
        // Waiting for orders and invoices: no appointment first, then by the last entry.
        docs.document(anna, "order0.odt", "PENDING_REPURCHASE=1", annaApp);
        docs.document(bert, "order1.odt", "PENDING_REPURCHASE=1", bertApp);
        docs.document(anna, "order2.odt", "PENDING_REPURCHASE=1");
        docs.document(anna, "invoice0.odt", "PENDING_INVOICE=1", annaApp);
        // The charge date lies after the end of bert's appointment, so the lists show which of the
        // two dates they use.
        docs.document(bert, "invoice1.odt",
                      "PENDING_INVOICE=1,INV_HANDLED=1,CHARGE_DATE=" +
                          dialect().dateTimeText("2024-06-01 00:00:00"),
                      bertApp);
        docs.document(anna, "invoice2.odt", "PENDING_INVOICE=1");
        // On no list.
        docs.document(anna, "done.odt");
        // Committed because a test rolls back after its row reads, which would otherwise take this
        // data with it.
        db().commit();
    }

    // The rows of sql as "column=value" texts of the given columns.
    std::vector<std::string> rows(const std::string& sql, const std::vector<std::string>& columns) {
        // Only the values are joined, with one blank between them. An empty value leaves its blank
        // behind, which is why the expected texts contain "open.odt " and "invoice2.odt  0".
        std::vector<std::string> out;
        q.execSQL(sql, 25);
        while (q.next()) {
            std::string row;
            for (std::size_t c = 0; c < columns.size(); ++c)
                row += (c == 0 ? "" : " ") + q.text(columns[c]);
            out.push_back(row);
        }
        return out;
    }

    // Works on the Query of the base class, which is already constructed when this member is
    // initialised.
    PendingDocuments docs{q};
    std::string anna, bert;
};

TEST_P(PendingListTest, TheListsHoldTheirDocumentsInTheirOrder) {
    using Rows = std::vector<std::string>;
    const Dialect& d = dialect();
    EXPECT_EQ(rows(PendingList::listStatement(d, Page::Review),
                   {"DOC_NAME", "LASTNAME", "ADDRESS", "SIGNED", "CANCELLED"}),
              (Rows{"review1.odt bert Side Road 2 0 1", "review0.odt anna Main Street 1 1 0"}));
    // Documents without a planned date must come first on both engines, although SQLite sorts NULL
    // before other values and PostgreSQL after them by default.
    EXPECT_EQ(rows(PendingList::listStatement(d, Page::Schedule), {"DOC_NAME", "PLANNED_DATE"}),
              (Rows{"open.odt ", "planned.odt 2024-05-01"}));
    EXPECT_EQ(
        rows(PendingList::listStatement(d, Page::Repurchase), {"DOC_NAME", "until"}),
        (Rows{"order2.odt ", "order1.odt 2024-05-18 16:30:00", "order0.odt 2024-05-20 11:00:00"}));
    // For invoice1.odt the charge date replaces the end of the appointment, 2024-05-18, and it is
    // listed after invoice0.odt of 2024-05-20. A time of midnight is read as the date alone.
    EXPECT_EQ(
        rows(PendingList::listStatement(d, Page::Invoice), {"DOC_NAME", "until", "INV_HANDLED"}),
        (Rows{"invoice2.odt  0", "invoice0.odt 2024-05-20 11:00:00 0",
              "invoice1.odt 2024-06-01 1"}));
}

TEST_P(PendingListTest, ARowIsReadOnlyWhileItIsOnItsListAndCanBeLocked) {
    const Dialect& d = dialect();
    struct Case {
        Page page;
        std::string person;
        std::string name;
        std::vector<std::string> columns;
        std::string expected;
    };
    const Case cases[] = {
        {Page::Review, bert, "review1.odt", {"SIGNED", "CANCELLED"}, "0 1"},
        {Page::Schedule, anna, "planned.odt", {"PLANNED_DATE", "INV_HANDLED"}, "2024-05-01 0"},
        {Page::Repurchase, anna, "order0.odt", {"ORDERED_DATE", "CANCELLED"}, " 0"},
        {Page::Invoice, bert, "invoice1.odt", {"until", "INV_HANDLED"}, "2024-06-01 1"},
        {Page::Invoice, anna, "invoice0.odt", {"until", "INV_HANDLED"}, "2024-05-20 11:00:00 0"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The comparing read of a command locks the row it reads.
        db().beginChange();
        // The locking clause is appended to the finished statement, so rowStatement must end in a
        // way that allows it. The lock needs the change begun just before, and the rollback
        // releases it for the next case.
        const std::vector<std::string> found =
            rows(PendingList::rowStatement(d, c.page, c.person, c.name) + d.forUpdate(), c.columns);
        db().rollback();
        // Must hold before found[0] is read.
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0], c.expected);
        // Off its list it is not found.
        EXPECT_TRUE(
            rows(PendingList::rowStatement(d, c.page, c.person, "done.odt"), c.columns).empty());
    }
}

TEST_P(PendingListTest, EveryUpdateRunsAndChangesOnlyItsDocument) {
    const Dialect& d = dialect();
    PendingList::Planned planned{true, true, true, DateTime::encodeDate(2024, 7, 1), ""};
    // Each statement is paired with a condition that its document fulfils afterwards. The order
    // matters, because the updates are not undone between the steps.
    const std::pair<std::string, std::string> updates[] = {
        {PendingList::scheduleStatement(d, anna, "review0.odt"),
         "PENDING_REVIEW=0 and PENDING_SCHEDULE=1 and REVIEWED_DATE is not null"},
        {PendingList::reviewedStatement(d, bert, "review1.odt"), "REVIEWED_DATE is not null"},
        {PendingList::plannedStatement(d, bert, "open.odt", planned),
         "PENDING_REPURCHASE=1 and PENDING_INVOICE=1 and CHARGE_DATE=" +
             d.dateTimeText("2024-07-01") + " and PLANNED_DATE is not null"},
        {PendingList::orderedStatement(d, anna, "order0.odt"), "ORDERED_DATE is not null"},
        {PendingList::handledStatement(d, anna, "invoice2.odt", ""),
         "INV_HANDLED=1 and CHARGE_DATE is null"},
        {PendingList::removeStatement(d, "PENDING_REPURCHASE", bert, "order1.odt"),
         "DOC_NAME='order1.odt' and PENDING_REPURCHASE=0"},
    };
    for (const auto& [sql, after] : updates) {
        SCOPED_TRACE(sql);
        q.execSQL(sql);
        // The condition that starts with REVIEWED_DATE counts two rows: review1.odt and
        // review0.odt, which the scheduling step has already dated. The first condition has the
        // same words further on, so find does not return 0 and one row is expected.
        EXPECT_EQ(count("docs", after), after.find("REVIEWED_DATE is not null") == 0 ? 2 : 1);
    }
    db().commit();
    // The document on no list shows that none of the updates reached beyond its own row.
    EXPECT_EQ(count("docs", "DOC_NAME='done.odt' and REVIEWED_DATE is null and PLANNED_DATE is "
                            "null and ORDERED_DATE is null and INV_HANDLED=0"),
              1);
}

TEST_P(PendingListTest, TheProbesFindTheOptionalColumnsOrFail) {
    // The result of execSQL is the number of changed rows: 0 means that the column exists and
    // nothing was touched.
    for (const char* column : {"REVIEWED_DATE", "PLANNED_DATE", "ORDERED_DATE", "INV_HANDLED"})
        EXPECT_EQ(q.execSQL(PendingList::probeStatement(column)), 0) << column;
    // The error comes from the engine, since the name has a valid form and passes the check in
    // probeStatement.
    EXPECT_THROW(q.execSQL(PendingList::probeStatement("NO_SUCH_COLUMN")), DBException);
    // The failed probe leaves the connection usable.
    db().commit();
    EXPECT_EQ(count("docs"), 11);
}

VELKORA_INSTANTIATE_ENGINES(PendingListTest);
