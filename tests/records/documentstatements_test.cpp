// The statements of the archive's documents list on each engine: the list
// and the row re-read with every column, the comment cut to its column, and
// the placement after Open or Details with and without a changed file.

#include "records/documentstatements.h"

#include "data/dialect.h"
#include "platform/exceptions.h"
#include "records/recordstest.h"
#include "records/tracks.h"

#include <QDate>

#include <string>
#include <vector>

namespace {

// Runs the documents statements against real rows on each engine and reads the columns back. SetUp
// stores two documents for person 12 and one for person 13, so a list that missed its person
// filter would show; one name holds a quote and a comma to try the quoting. That document also
// gets a fixed past LAST_UPDATE and month, against which the placement test sees what a statement
// changed and what it left alone.
class DocumentStatementsTest : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        // A skip in the base SetUp ends only that function; without this return the inserts would
        // still run.
        if (IsSkipped())
            return;
        insertDoc(q, makeDocId("12", "it's, a.odt"), 5, "12\\it's, a.odt", "omni", "it's");
        insertDoc(q, makeDocId("12", "b.odt"), 7, "12\\b.odt", "omni", "b");
        insertDoc(q, makeDocId("13", "c.odt"), 9, "13\\c.odt", "omni", "c");
        q.execSQL("update docs set LAST_UPDATE=" + d().dateTimeText("2024-05-01 08:00:00") +
                  ",DOC_DATA='2024-05\\12\\it''s, a.odt' where DOC_NAME='it''s, a.odt'");
        db().commit();
    }
    const Dialect& d() { return db().dialect(); }
    // Reads a single value of one of person 12's documents; col goes in unquoted, so it must be a
    // column name.
    std::string column(const std::string& name, const std::string& col) {
        return scalar("select " + col +
                      " from docs where PERSONAL_ID=12 and DOC_NAME=" + d().quote(name));
    }
};

} // namespace

TEST_P(DocumentStatementsTest, TheListIsThePersonsDocumentsByNameAndTheRowReadsTheSameColumns) {
    q.execSQL(DocumentStatements::listStatement(d(), "12"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("DOC_NAME"), "b.odt");
    EXPECT_EQ(q.text("DOC_SIZE"), "7");
    EXPECT_EQ(q.text("COMMENT"), "b");
    EXPECT_EQ(q.text("CREATED_BY"), "omni");
    EXPECT_EQ(q.text("PENDING_REVIEW"), "0");
    EXPECT_EQ(q.text("PENDING_SCHEDULE"), "0");
    // insertDoc was given 12\b.odt and put the current month before it, so the value depends on
    // the day of the run.
    EXPECT_EQ(q.text("DOC_DATA"),
              QDate::currentDate().toString("yyyy-MM").toStdString() + "\\12\\b.odt");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("DOC_NAME"), "it's, a.odt");
    EXPECT_EQ(q.text("LAST_UPDATE"), "2024-05-01 08:00:00");
    EXPECT_FALSE(q.next());
    q.execSQL(DocumentStatements::rowStatement(d(), "12", "it's, a.odt"));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("DOC_SIZE"), "5");
    EXPECT_FALSE(q.next());
    // The id stands in the statement as a bare number, so other text throws before there is a
    // statement to run.
    EXPECT_THROW(DocumentStatements::listStatement(d(), "12 or 1=1"), ProgException);
}

TEST_P(DocumentStatementsTest, TheListOrdersNamesWithoutRegardToCaseOnBothEngines) {
    for (const char* name : {"b0.odt", "C0.odt", "a1.odt", "A0.odt"})
        insertDoc(q, makeDocId("14", name), 1, std::string("14\\") + name, "omni", name);
    db().commit();
    q.execSQL(DocumentStatements::listStatement(d(), "14"));
    std::vector<std::string> names;
    while (q.next())
        names.push_back(q.text("DOC_NAME"));
    // Byte order would put C0.odt before a1.odt.
    EXPECT_EQ(names, (std::vector<std::string>{"A0.odt", "a1.odt", "b0.odt", "C0.odt"}));
}

TEST_P(DocumentStatementsTest, TheCommentIsCutToSixtyCharacters) {
    q.execSQL(DocumentStatements::commentStatement(d(), "12", "b.odt", std::string(70, 'x')));
    EXPECT_EQ(column("b.odt", "COMMENT"), std::string(60, 'x'));
    q.execSQL(DocumentStatements::commentStatement(d(), "12", "b.odt", "it's"));
    EXPECT_EQ(column("b.odt", "COMMENT"), "it's");
}

TEST_P(DocumentStatementsTest, APlacementRoutesTheDocumentAndPutsItInThisMonth) {
    const std::string month = QDate::currentDate().toString("yyyy-MM").toStdString();
    DocumentStatements::Placement unchanged;
    // flagColumn names the column to set and schedule gives its value, here 1. modified keeps its
    // default, so LAST_UPDATE stays as SetUp left it.
    unchanged.flagColumn = "PENDING_SCHEDULE";
    unchanged.schedule = true;
    unchanged.isSigned = true;
    // The path starts with a backslash because the statement puts just the current month in front
    // of it, replacing the old 2024-05.
    unchanged.path = "\\schedule\\12\\it's, a.odt";
    q.execSQL(DocumentStatements::placementStatement(d(), "12", "it's, a.odt", unchanged));
    EXPECT_EQ(column("it's, a.odt", "PENDING_SCHEDULE"), "1");
    EXPECT_EQ(column("it's, a.odt", "SIGNED"), "1");
    EXPECT_EQ(column("it's, a.odt", "DOC_DATA"), month + "\\schedule\\12\\it's, a.odt");
    EXPECT_EQ(column("it's, a.odt", "LAST_UPDATE"), "2024-05-01 08:00:00")
        << "the file is as it was";
    EXPECT_EQ(column("it's, a.odt", "PENDING_REPURCHASE"), "0");

    DocumentStatements::Placement changed;
    changed.flagColumn = "PENDING_REVIEW";
    changed.schedule = false;
    // With modified set, newSize is stored and LAST_UPDATE moves to the same time as
    // LAST_UPDATE_UTC.
    changed.modified = true;
    changed.repurchase = true;
    changed.newSize = 1234;
    changed.path = "\\12\\it's, a.odt";
    q.execSQL(DocumentStatements::placementStatement(d(), "12", "it's, a.odt", changed));
    EXPECT_EQ(column("it's, a.odt", "PENDING_REVIEW"), "0");
    EXPECT_EQ(column("it's, a.odt", "PENDING_SCHEDULE"), "1") << "the other flag stays";
    // isSigned was left at its default this time, and SIGNED is written all the same, so the
    // earlier 1 goes back to 0.
    EXPECT_EQ(column("it's, a.odt", "SIGNED"), "0");
    EXPECT_EQ(column("it's, a.odt", "DOC_SIZE"), "1234");
    EXPECT_EQ(column("it's, a.odt", "PENDING_REPURCHASE"), "1");
    EXPECT_EQ(column("it's, a.odt", "LAST_UPDATE"), column("it's, a.odt", "LAST_UPDATE_UTC"));
    EXPECT_NE(column("it's, a.odt", "LAST_UPDATE"), "2024-05-01 08:00:00");
    EXPECT_EQ(column("it's, a.odt", "DOC_DATA"), month + "\\12\\it's, a.odt");
    EXPECT_EQ(column("b.odt", "DOC_SIZE"), "7") << "only the one document";

    // A column name cannot be quoted like a text value, so flagColumn is checked instead: this one
    // would add a second assignment and throws.
    changed.flagColumn = "SIGNED=1,PENDING_REVIEW";
    EXPECT_THROW(DocumentStatements::placementStatement(d(), "12", "b.odt", changed),
                 ProgException);
}

VELKORA_INSTANTIATE_ENGINES(DocumentStatementsTest);
