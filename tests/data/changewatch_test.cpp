// Noticing other workstations' commits: a watch on one connection reports
// what a second connection committed, once, and never its own commits, read
// only work, what was rolled back or an update that matched no row; on PostgreSQL through the
// change count, which an older database gets without any table altered.

#include "data/changewatch.h"
#include "data/schema.h"
#include "support/testdatabase.h"

#include <gmock/gmock.h>

#include <functional>
#include <string>

namespace {

// Commits nothing: the caller decides whether the statement is committed, rolled back or left
// open.
void execute(Odbc& db, const std::string& sql) {
    Query q;
    QueryLink link(db, q);
    q.execSQL(sql, 25);
}

// Gives the first column of the first row, or an empty string when there is no row. The value is
// copied out before the query is closed.
std::string scalar(Odbc& db, const std::string& sql) {
    Query q;
    QueryLink link(db, q);
    q.execSQL(sql, 25);
    std::string value = q.next() ? q.asText(q.fieldByColumn(1)) : "";
    q.closeSQL();
    return value;
}

class ChangeWatchTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // A skip in the base SetUp returns from that function alone, so without this check the
        // schema would be set up for a skipped test.
        if (IsSkipped())
            return;
        Schema::ensureSchema(db());
    }

public:
    // Public because the step lambdas call it through a ChangeWatchTest reference. C++ lets the
    // derived test class use a protected member only through its own type.
    void writeAndCommit(Odbc& connection) {
        execute(connection, "insert into schedules (SCHEDULE_NAME) values('s')");
        connection.commit();
    }
};

// One action and the answer othersChanged() must give right after it.
struct Step {
    const char* what;
    std::function<void(ChangeWatchTest&, Odbc& own, Odbc& other)> run;
    bool reported;
};

TEST_P(ChangeWatchTest, ReportsOthersCommitsOnceAndNeverItsOwn) {
    ChangeWatch watch(db());
    // The steps build on one another, as the watch and the rows last through the whole list.
    // "Asked again" means something only after another's commit, and the later update needs the
    // rows named 's' inserted before it. Moving a step can change what the following ones prove.
    const Step steps[] = {
        {"nothing happened", [](auto&, Odbc&, Odbc&) {}, false},
        {"own commit", [](auto& t, Odbc& own, Odbc&) { t.writeAndCommit(own); }, false},
        {"other's commit", [](auto& t, Odbc&, Odbc& other) { t.writeAndCommit(other); }, true},
        {"asked again", [](auto&, Odbc&, Odbc&) {}, false},
        {"other's rollback",
         [](auto&, Odbc&, Odbc& other) {
             execute(other, "insert into schedules (SCHEDULE_NAME) values('r')");
             other.rollback();
         },
         false},
        {"other's read-only commit",
         [](auto&, Odbc&, Odbc& other) {
             scalar(other, "select count(*) from schedules");
             other.commit();
         },
         false},
        {"other's update and delete that matched no row",
         [](auto&, Odbc&, Odbc& other) {
             execute(other, "update schedules set SCHEDULE_NAME=SCHEDULE_NAME where "
                            "SCHEDULE_NAME='none'");
             execute(other, "delete from schedules where SCHEDULE_NAME='none'");
             other.commit();
         },
         false},
        {"other's update of a row",
         [](auto&, Odbc&, Odbc& other) {
             // By now two committed rows are named 's', one from each connection, so this update
             // matches rows, unlike the step before it.
             execute(other, "update schedules set SCHEDULE_NAME='t' where SCHEDULE_NAME='s'");
             other.commit();
         },
         true},
        {"own change still open",
         [](auto&, Odbc& own, Odbc&) {
             // The change stays open past the end of this step, so the watch is asked in the
             // middle of it. The next step commits it.
             own.beginChange();
             execute(own, "insert into schedules (SCHEDULE_NAME) values('o')");
         },
         false},
        {"own change committed", [](auto&, Odbc& own, Odbc&) { own.commit(); }, false},
        {"own, then other's commit",
         [](auto& t, Odbc& own, Odbc& other) {
             t.writeAndCommit(own);
             t.writeAndCommit(other);
         },
         true},
        {"other's, then own commit",
         [](auto& t, Odbc& own, Odbc& other) {
             // The reverse order of the step before: an own commit that comes later must not hide
             // the other's.
             t.writeAndCommit(other);
             t.writeAndCommit(own);
         },
         true},
        {"two of other's commits",
         [](auto& t, Odbc&, Odbc& other) {
             // Two commits make one report. The false expected from the following step shows that
             // no second report was left waiting.
             t.writeAndCommit(other);
             t.writeAndCommit(other);
         },
         true},
        {"only own commits after that",
         [](auto& t, Odbc& own, Odbc&) {
             t.writeAndCommit(own);
             t.writeAndCommit(own);
         },
         false},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.run(*this, db(), second());
        // Asked exactly once per step, because a true answer uses up the news.
        EXPECT_EQ(watch.othersChanged(), step.reported);
    }
    // The name 'o' is used by the open change alone. Finding it once from the second connection
    // shows that asking the watch in mid-change neither lost the row nor kept it from being
    // committed.
    EXPECT_EQ(scalar(second(), "select count(*) from schedules where SCHEDULE_NAME='o'"), "1");
}

TEST_P(ChangeWatchTest, OnlyPostgreSQLKeepsAChangeCount) {
    Query q;
    QueryLink link(db(), q);
    if (GetParam() == Engine::SQLite) {
        EXPECT_FALSE(Schema::tableExists(q, ChangeCount::table));
        EXPECT_FALSE(ChangeCount::present(db()));
        return;
    }
    EXPECT_TRUE(ChangeCount::present(db()));
    const int before = std::stoi(scalar(second(), "select CHANGE_COUNT from changecount"));
    writeAndCommit(db());
    writeAndCommit(second());
    // Nothing was written since the last commit, so this one must not raise the count: the result
    // is before + 2, not before + 3.
    second().commit();
    EXPECT_EQ(std::stoi(scalar(second(), "select CHANGE_COUNT from changecount")), before + 2);
    // The tally belongs to one connection: the insert committed on second() is not in it.
    EXPECT_EQ(db().countedCommits(), 2u) << "the schema's commit and the insert's";
    EXPECT_EQ(scalar(second(), "select count(*) from changecount"), "1");
}

// A database of an older version has the seven tables but no change count.
TEST_P(ChangeWatchTest, AnOlderDatabaseWorksAndGetsTheCountWithoutAlterations) {
    if (GetParam() == Engine::SQLite)
        GTEST_SKIP() << "SQLite needs no change count";
    // Dropping the table after the schema was set up leaves a database that looks like an older
    // one.
    execute(db(), "drop table changecount");
    db().commit();
    second().commit();

    // Workstations of the older kind commit as before; nothing is reported.
    auto older = testDatabase().connect();
    // Made while there is no count, so the commit below goes unreported although its row does
    // arrive, as the row count of 1 shows.
    ChangeWatch watch(*older);
    EXPECT_FALSE(ChangeCount::present(*older));
    writeAndCommit(second());
    EXPECT_FALSE(watch.othersChanged());
    EXPECT_EQ(scalar(*older, "select count(*) from schedules"), "1");
    older->commit();

    // A start of this version adds the count and alters nothing else.
    EXPECT_THAT(Schema::ensureSchema(*older), testing::IsEmpty());
    EXPECT_TRUE(ChangeCount::present(*older));
    EXPECT_EQ(scalar(*older, "select count(*) from schedules"), "1");
    // A new watch, made once the count exists, instead of the one that started without it.
    ChangeWatch counted(*older);
    writeAndCommit(second());
    EXPECT_TRUE(counted.othersChanged());
    older->commit();
}

VELKORA_INSTANTIATE_ENGINES(ChangeWatchTest);

} // namespace
