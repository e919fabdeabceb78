// The statements of the recently created items: their text on both
// dialects, and on a real database of each engine the 100-day bound, the
// order (unpaid before paid, outside the workflow before in it, newest
// first), the workflow value and the appointment's state of a document.

#include "records/createdlists.h"

#include "data/dialect.h"
#include "support/worklistdata.h"

#include "recordstest.h"

#include <vector>

namespace {

using WorkListData::day;

// Checks the lists of recently created appointments and documents, first as text and then by
// running them. A test adds rows for one shared client, gives them chosen creation times, and
// passes the statement to column, which returns one column in row order. The results are compared
// position by position, so the rows in a test need distinct sort keys. The fixture's start is the
// inclusive lower bound, and rows are placed exactly on it and one second before it.
class CreatedListsTest : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        // A skip raised in the base SetUp returns from that function alone, so without this check
        // the next line would still use the database.
        if (IsSkipped())
            return;
        client = WorkListData::person(q, "ida", "main street 2");
    }
    // The column of every row of sql.
    std::vector<std::string> column(const std::string& sql, const std::string& name) {
        // The statement runs again for each column asked for, so values from separate calls belong
        // together by their position. A null reads as empty text.
        std::vector<std::string> values;
        q.execSQL(sql);
        while (q.next())
            values.push_back(q.text(name));
        q.closeSQL();
        return values;
    }
    std::string appCreated(const std::string& info, TDateTime when, bool paid = false) {
        const std::string id = WorkListData::app(q, client, info, false, paid);
        // The row is created first and then given its creation time, as the lists filter and sort
        // by that time.
        WorkListData::createdOn(q, "apps", "APP_ID=" + id, when);
        return id;
    }
    void docCreated(const std::string& name, TDateTime when, const std::string& set = {},
                    const std::string& appId = {}) {
        WorkListData::document(q, client, name, appId);
        // The row is found by its name alone, so a document name may be used once per test.
        const std::string where = "DOC_NAME=" + dialect().quote(name);
        WorkListData::createdOn(q, "docs", where, when);
        // The text in set is placed in the statement unchanged and has to be valid SQL
        // assignments; a value such as a date must already be in the dialect's form.
        if (!set.empty())
            q.execSQL("update docs set " + set + " where " + where);
    }

    std::string client;
    // The time of day is dropped: 15:00 on day 0 gives midnight 100 days earlier. With day 0 on
    // 2024-05-17 that is 2024-02-07, counting the 29 days of February.
    const TDateTime start = CreatedLists::startDay(day(0, 15));
};

} // namespace

TEST(CreatedListsStatements, TextOnBothDialects) {
    EXPECT_EQ(CreatedLists::startDay(day(0, 15)), day(-100));
    const Dialect lite(Engine::SQLite);
    const Dialect pg(Engine::PostgreSQL);
    // Ordering by PAID puts 0 before 1, so unpaid appointments lead; the creation date sorts
    // within each group.
    EXPECT_EQ(CreatedLists::appsStatement(lite, day(-100)),
              "select apps.APP_ID,apps.CANCELLED,personal.PERSONAL_ID,personal.LASTNAME,"
              "personal.ADDRESS,apps.INFOTEXT,apps.PAID,apps.CREATED_DATE from apps inner join "
              "personal on personal.PERSONAL_ID=apps.MEMBER_ID where "
              "apps.CREATED_DATE>='2024-02-07 00:00:00' order by apps.PAID,apps.CREATED_DATE desc");
    // The order by 6 means the sixth selected column, the computed schedule value, so adding or
    // moving a column before it would change the sorting. The left join keeps documents that have
    // no appointment.
    EXPECT_EQ(CreatedLists::docsStatement(pg, day(-100)),
              "select docs.PERSONAL_ID,docs.DOC_NAME,personal.LASTNAME,personal.ADDRESS,"
              "docs.COMMENT,(CASE WHEN docs.PENDING_REVIEW=1 or docs.PENDING_SCHEDULE=1 or "
              "docs.PLANNED_DATE is not null THEN 1 ELSE 0 END) as schedule,docs.CREATED_DATE,"
              "docs.APP_ID,docs.LAST_UPDATE,docs.LAST_UPDATE_UTC,apps.CANCELLED,docs.DOC_DATA "
              "from (docs left join apps on apps.APP_ID=docs.APP_ID) inner join personal on "
              "personal.PERSONAL_ID=docs.PERSONAL_ID where docs.CREATED_DATE>=TIMESTAMP "
              "'2024-02-07 00:00:00' order by 6,docs.CREATED_DATE desc");
    for (const Dialect& d : {lite, pg}) {
        // The id is a client number, a comma and a quoted name. The name may contain commas
        // itself, so the first comma has to be the one that divides them.
        EXPECT_THAT(CreatedLists::docRowStatement(d, "7,'it''s, a.odt'"),
                    testing::EndsWith(" from docs left join apps on apps.APP_ID=docs.APP_ID "
                                      "where docs.PERSONAL_ID=7 and docs.DOC_NAME='it''s, a.odt'"));
        // The client part goes into the statement unquoted, so an expression such as 7-1 is
        // refused instead of being evaluated.
        EXPECT_PROG_ERROR(CreatedLists::docRowStatement(d, "7-1,'a.odt'"), "createdlists.cpp",
                          "Invalid id, cannot read the document");
    }
}

TEST_P(CreatedListsTest, AppointmentsOfTheLastHundredDaysUnpaidFirstNewestFirst) {
    const std::string first = appCreated("first day", start);
    // Times count in days, so 1.0 / 86400 is one second; this row falls just outside the bound
    // that the row above meets exactly.
    appCreated("day before", start - 1.0 / 86400);
    const std::string paidToday = appCreated("paid today", day(0, 10), true);
    const std::string unpaid = appCreated("five days ago", day(-5, 8));
    const std::string paidYesterday = appCreated("paid yesterday", day(-1, 12), true);
    db().commit();
    const std::string sql = CreatedLists::appsStatement(dialect(), start);
    // The unpaid row from the first day comes before the one paid today, because payment outranks
    // age.
    EXPECT_EQ(column(sql, "APP_ID"),
              (std::vector<std::string>{unpaid, first, paidToday, paidYesterday}));
    EXPECT_EQ(column(sql, "PAID"), (std::vector<std::string>{"0", "0", "1", "1"}));
    EXPECT_EQ(column(sql, "CREATED_DATE").front(), "2024-05-12 08:00:00");
    for (const char* name : {"LASTNAME", "ADDRESS", "PERSONAL_ID", "CANCELLED", "INFOTEXT"})
        EXPECT_EQ(column(sql, name).size(), 4u) << name;
    EXPECT_EQ(column(sql, "ADDRESS").front(), "main street 2");
}

TEST_P(CreatedListsTest, DocumentsOutsideTheWorkflowFirstNewestFirst) {
    const std::string live = WorkListData::app(q, client, "live");
    const std::string cancelled = WorkListData::app(q, client, "cancelled", true);
    const std::string gone = WorkListData::app(q, client, "gone");
    docCreated("plain.odt", day(-3), {}, live);
    docCreated("review.odt", day(-1), "PENDING_REVIEW=1");
    docCreated("planned.odt", day(-2), "PLANNED_DATE=" + dialect().dateTime(day(1)));
    docCreated("scheduling.odt", day(-4), "PENDING_SCHEDULE=1");
    // A pending invoice is not among the conditions for the schedule value, so this document stays
    // in the first group.
    docCreated("invoice.odt", day(-6), "PENDING_INVOICE=1", cancelled);
    docCreated("orphan.odt", day(-7), {}, gone);
    docCreated("first.odt", start);
    docCreated("old.odt", start - 1.0 / 86400);
    // The appointment is removed after its document was linked, which leaves the document pointing
    // at an id that no longer exists.
    removeApp(q, gone);
    db().commit();
    const std::string sql = CreatedLists::docsStatement(dialect(), start);
    EXPECT_EQ(column(sql, "DOC_NAME"),
              (std::vector<std::string>{"plain.odt", "invoice.odt", "orphan.odt", "first.odt",
                                        "review.odt", "planned.odt", "scheduling.odt"}));
    EXPECT_EQ(column(sql, "schedule"),
              (std::vector<std::string>{"0", "0", "0", "0", "1", "1", "1"}));
    // The appointment's state: none, cancelled, vanished.
    EXPECT_EQ(column(sql, "CANCELLED"), (std::vector<std::string>{"0", "1", "", "", "", "", ""}));
    // The document keeps the id of the removed appointment. With CANCELLED empty beside it, a
    // vanished appointment can be told from none at all, where the id is missing too.
    EXPECT_EQ(column(sql, "APP_ID")[2], gone);
    EXPECT_EQ(column(sql, "LASTNAME").front(), "ida");
    EXPECT_THAT(column(sql, "DOC_DATA").front(), testing::EndsWith("\\" + client + "\\plain.odt"));
    for (const char* name : {"COMMENT", "LAST_UPDATE", "LAST_UPDATE_UTC", "CREATED_DATE"})
        EXPECT_FALSE(column(sql, name).front().empty()) << name;
}

TEST_P(CreatedListsTest, ADocumentReadAgainByItsId) {
    const std::string cancelled = WorkListData::app(q, client, "cancelled", true);
    docCreated("it's, a.odt", day(-2), "PENDING_REVIEW=1", cancelled);
    db().commit();
    const std::string docId = makeDocId(client, "it's, a.odt");
    const std::string sql = CreatedLists::docRowStatement(dialect(), docId);
    // The apostrophe and the comma in the name survive the way through makeDocId into the
    // statement.
    EXPECT_EQ(column(sql, "DOC_NAME"), std::vector<std::string>{"it's, a.odt"});
    EXPECT_EQ(column(sql, "schedule"), std::vector<std::string>{"1"});
    EXPECT_EQ(column(sql, "CANCELLED"), std::vector<std::string>{"1"});
    removeDoc(q, docId);
    db().commit();
    // The same statement finds nothing once the document is removed, and gives an empty result
    // instead of an error.
    EXPECT_TRUE(column(sql, "DOC_NAME").empty());
}

VELKORA_INSTANTIATE_ENGINES(CreatedListsTest);
