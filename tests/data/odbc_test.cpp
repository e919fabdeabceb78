/*
 * Exercises the Odbc connection class: return codes and diagnostics, linking of queries,
 * isolation, commit and rollback, and conflicts between two connections. The plain TEST cases need
 * no database, while the TEST_P cases run on the engine that GetParam() names. Statements go
 * through Query objects, which work only while linked to an open connection, and what they write
 * stays open until commit or rollback. conflictMessageId turns a caught DBException into 84 for a
 * lock, 85 for a duplicate key or 0 for neither. Tests of waiting also take the time, to tell a
 * refusal from a hang.
 */
#include "data/connectionsetting.h"
#include "support/testdatabase.h"

#include <chrono>
#include <cstdio>
#include <functional>

namespace {

using Clock = std::chrono::steady_clock;

// The steady clock keeps the measured waits right even when the system time is set while a test
// runs.
double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// An environment handle of the driver manager itself, for diagnostics checks.
class Environment {
public:
    // No ODBC version is set on the handle, so no connection can be made from it. It serves only
    // as a valid handle that carries no diagnostic records.
    Environment() { SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_); }
    ~Environment() { SQLFreeHandle(SQL_HANDLE_ENV, env_); }
    SQLHENV get() const { return env_; }

private:
    SQLHENV env_ = SQL_NULL_HENV;
};

// Catches DBException alone: an exception of another type leaves the helper and fails the test.
// The fallback text in brackets makes a call that did not throw show up as a plain text
// difference.
std::string thrownText(const std::function<void()>& call) {
    try {
        call();
    } catch (const DBException& e) {
        return e.what();
    }
    return "(nothing thrown)";
}

TEST(CheckResult, ReturnCodesGiveTheirTexts) {
    Environment env;
    // The first four codes give a fixed text without a look at the handle's records. SQL_ERROR
    // does ask for records, and the fresh environment has none, which leads to the fallback text.
    const struct {
        SQLRETURN rc;
        const char* text;
    } cases[] = {
        {SQL_STILL_EXECUTING, "Function still executing"},
        {SQL_NEED_DATA, "Function needs more data"},
        {SQL_INVALID_HANDLE, "Invalid handle"},
        {42, "Unexpected return value"},
        {SQL_ERROR, "\nUnknown ODBC error\n"}, // an error without diagnostic records
    };
    for (const auto& c : cases)
        EXPECT_EQ(thrownText([&] { Odbc::checkResult(c.rc, SQL_HANDLE_ENV, env.get()); }), c.text)
            << c.rc;
}

TEST(CheckResult, SuccessNoDataAndSuccessWithInfoNeverThrow) {
    Environment env;
    for (SQLRETURN rc : {SQL_SUCCESS, SQL_NO_DATA, SQL_SUCCESS_WITH_INFO}) {
        // The old content shows that info is overwritten on each call: success and no data leave
        // it empty, and success with info leaves the line break that starts a list of records,
        // here a list without entries.
        std::string info = "old";
        EXPECT_NO_THROW(Odbc::checkResult(rc, SQL_HANDLE_ENV, env.get(), info)) << rc;
        EXPECT_EQ(info, rc == SQL_SUCCESS_WITH_INFO ? "\n" : "") << rc;
    }
}

TEST(CheckResult, DriverManagerErrorsBecomeRecords) {
    Odbc db;
    try {
        db.connect("Driver=No Such Driver;Database=x");
        FAIL() << "connected to nothing";
    } catch (const DBException& e) {
        ASSERT_FALSE(e.errors.empty());
        // Rebuilds the whole text from the records: one line break first, then a line for each
        // record, numbered from 1. Text and records must therefore agree in number, order and
        // content.
        std::string expected = "\n";
        bool driverNotFound = false;
        for (std::size_t i = 0; i < e.errors.size(); ++i) {
            const database_error& r = e.errors[i];
            expected += "[" + std::to_string(i + 1) + "]:: SQL state:" + r.sqlState +
                        ", Native error code:" + std::to_string(r.nativeError) +
                        ", Message:" + r.message + "\n";
            // Either sign is enough, because driver managers report an unknown driver differently:
            // by the state IM002 (data source or driver not found) or by a message that repeats
            // the driver's name.
            driverNotFound = driverNotFound || std::string(r.sqlState) == "IM002" ||
                             std::string(r.message).find("No Such Driver") != std::string::npos;
        }
        EXPECT_EQ(e.what(), expected);
        EXPECT_TRUE(driverNotFound) << e.what();
    }
    // The failed connect must leave the object as unconnected as it was before.
    EXPECT_FALSE(db.connected());
}

TEST(IsolationLevels, MapToOdbcValues) {
    // Levels 0 to 3 rise from the weakest to the strictest isolation. A number outside that range,
    // such as 7 or -1, becomes 0, which is none of the ODBC levels; the setIsolation test further
    // down relies on this.
    const std::pair<int, SQLUINTEGER> cases[] = {{0, SQL_TXN_READ_UNCOMMITTED},
                                                 {1, SQL_TXN_READ_COMMITTED},
                                                 {2, SQL_TXN_REPEATABLE_READ},
                                                 {3, SQL_TXN_SERIALIZABLE},
                                                 {7, 0},
                                                 {-1, 0}};
    for (const auto& [level, value] : cases)
        EXPECT_EQ(Odbc::isolationValue(level), value) << level;
}

TEST(Odbc, OperationsWithoutConnectionSaySo) {
    Odbc db;
    // The text starts with the name of the refused operation, and it is thrown before there is any
    // connection handle to work on.
    EXPECT_EQ(thrownText([&] { db.setAutocommit(false); }), "setAutocommit - no connection");
    EXPECT_EQ(thrownText([&] { db.setIsolation(1); }), "setIsolation - no connection");
    EXPECT_EQ(thrownText([&] { db.rollback(); }), "rollback - no connection");
    EXPECT_FALSE(db.connected());
}

TEST(Odbc, LinkAndUnlinkOnlyOnce) {
    Odbc db;
    Query q;
    // Linking needs no open connection: the object is only registered here, and would get its
    // handle on connect. The second link and the second unlink are errors, not silently ignored.
    db.link(&q);
    EXPECT_EQ(thrownText([&] { db.link(&q); }), "link - Query object was already linked");
    db.unlink(&q);
    EXPECT_EQ(thrownText([&] { db.unlink(&q); }), "unlink - Query object was never linked");
    EXPECT_EQ(q.connection(), nullptr);
}

TEST(Odbc, QueryGoneBeforeTheConnectionUnlinksItself) {
    // The connection is held by pointer so that it can end before the query declared after it. As
    // plain locals the two would go in the opposite order and the last check could not be made.
    auto db = std::make_unique<Odbc>();
    Query kept;
    db->link(&kept);
    // Keeps the address of the inner query beyond its life. It is only handed to isLinked, to see
    // that the query's end has removed its entry from the connection.
    const Query* gone = nullptr;
    {
        Query q;
        db->link(&q);
        gone = &q;
        EXPECT_TRUE(db->isLinked(gone));
    }
    EXPECT_FALSE(db->isLinked(gone));
    EXPECT_TRUE(db->isLinked(&kept));
    // The connection's end touches only the queries still linked (the
    // sanitizer build fails on a dangling one).
    db.reset();
    // The surviving query must have been told that its connection is gone; otherwise its own
    // destructor, which runs next, would turn to a destroyed object.
    EXPECT_EQ(kept.connection(), nullptr);
}

// Nothing is added to the base fixture; the name of its own lets these tests be instantiated for
// the engines as a group.
class OdbcTest : public DatabaseTest {};

TEST_P(OdbcTest, ReportsTheDriversNamesAndAUserName) {
    EXPECT_TRUE(db().connected());
    EXPECT_EQ(db().dialect().engine(), GetParam());
    EXPECT_FALSE(db().dbmsName().empty());
    EXPECT_FALSE(db().databaseName().empty());
    // SQLite knows no database users, so the connection falls back to the login name of the
    // system. PostgreSQL reports the user the test connection logs in with.
    if (GetParam() == Engine::SQLite)
        EXPECT_EQ(db().userName(), loginName()) << "the driver reports none";
    else
        EXPECT_EQ(db().userName(), "postgres");
    EXPECT_FALSE(db().userName().empty());
}

TEST_P(OdbcTest, ReconnectGivesEveryLinkedQueryTheNewConnection) {
    Query a, b, later;
    db().link(&a);
    db().link(&b);
    a.execSQL("create table r (N INTEGER)");
    a.execSQL("insert into r values(1)");
    // The row must be committed here, because the three queries read it again on a later session.
    db().commit();
    // One row is read and the result is left open, so the disconnect meets a query with a live
    // statement.
    a.execSQL("select N from r");
    ASSERT_TRUE(a.next());

    db().disconnect();
    EXPECT_FALSE(db().connected());
    EXPECT_EQ(a.connectionHandle(), nullptr);
    EXPECT_EQ(b.connectionHandle(), nullptr);
    EXPECT_FALSE(a.hasStatement()) << "statements are freed with the connection";
    EXPECT_EQ(thrownText([&] { a.execSQL("select N from r"); }), "prepSQL - No connection");
    // A query linked while there is no connection is accepted with a null handle, and must get the
    // new handle on connect just as the two linked earlier do.
    db().link(&later);
    EXPECT_EQ(later.connectionHandle(), nullptr);

    db().connect(testDatabase().connectionString());
    ASSERT_TRUE(db().connected());
    // Each query runs its own select: an equal handle alone would not show that a statement can be
    // prepared on the new connection.
    for (Query* q : {&a, &b, &later}) {
        EXPECT_EQ(q->connectionHandle(), db().connectionHandle());
        q->execSQL("select N from r");
        ASSERT_TRUE(q->next());
        EXPECT_EQ(q->text("N"), "1");
    }
    db().unlink(&a);
    db().unlink(&b);
    db().unlink(&later);
}

TEST_P(OdbcTest, LinkAndUnlinkErrorsOnAnOpenConnection) {
    Query q;
    db().link(&q);
    EXPECT_EQ(q.connectionHandle(), db().connectionHandle());
    EXPECT_EQ(thrownText([&] { db().link(&q); }), "link - Query object was already linked");
    // Gives the query a statement, so that the unlink below has something to free. A statement
    // left behind would belong to a connection the query no longer knows.
    q.execSQL("select 1 as ONE");
    ASSERT_TRUE(q.hasStatement());
    db().unlink(&q);
    EXPECT_FALSE(q.hasStatement()) << "unlink frees the statement";
    EXPECT_EQ(q.connectionHandle(), nullptr);
    EXPECT_EQ(thrownText([&] { q.execSQL("select 1 as ONE"); }), "prepSQL - No connection");
    EXPECT_EQ(thrownText([&] { db().unlink(&q); }), "unlink - Query object was never linked");
    // Linked again, it works on the connection as before.
    db().link(&q);
    q.execSQL("select 1 as ONE");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("ONE"), "1");
    db().unlink(&q);
}

TEST_P(OdbcTest, AfterDisconnectTheConnectionOperationsSayThereIsNone) {
    db().disconnect();
    EXPECT_FALSE(db().connected());
    EXPECT_EQ(db().connectionHandle(), nullptr);
    EXPECT_EQ(thrownText([&] { db().setAutocommit(false); }), "setAutocommit - no connection");
    EXPECT_EQ(thrownText([&] { db().setIsolation(1); }), "setIsolation - no connection");
    EXPECT_EQ(thrownText([&] { db().rollback(); }), "rollback - no connection");
    db().disconnect(); // harmless when not connected
    db().connect(testDatabase().connectionString());
    EXPECT_TRUE(db().connected());
    // After the reconnect, the same call that was refused above must work again, here with no
    // change to undo.
    EXPECT_NO_THROW(db().rollback());
}

TEST_P(OdbcTest, IsolationCanBeSetWhereTheDriverAllowsIt) {
    db().setIsolation(1);
    if (GetParam() == Engine::PostgreSQL) {
        db().setIsolation(3);
        SQLUINTEGER level = 0;
        // Reads the level back through the ODBC call itself, so the check does not rest on what
        // the Odbc object remembers.
        SQLGetConnectAttr(db().connectionHandle(), SQL_ATTR_TXN_ISOLATION, &level, 0, nullptr);
        EXPECT_EQ(level, static_cast<SQLUINTEGER>(SQL_TXN_SERIALIZABLE));
        // Level 7 sends 0, which the driver refuses rather than guessing a level.
        EXPECT_THROW(db().setIsolation(7), DBException);
        // Sets a valid level after the refused one, which shows that the refusal has not made the
        // connection unusable.
        db().setIsolation(1);
    }
}

TEST_P(OdbcTest, RollbackDiscardsAndCommitKeeps) {
    Query q;
    QueryLink link(db(), q);
    q.execSQL("create table t (N INTEGER)");
    // The table is committed by itself, so the rollback below discards only the row and the later
    // insert still finds its table.
    db().commit();
    q.execSQL("insert into t values(1)");
    EXPECT_TRUE(db().inChange()) << "the first change opens the transaction";
    db().rollback();
    EXPECT_FALSE(db().inChange());
    q.execSQL("insert into t values(2)");
    db().commit();
    q.execSQL("select N from t");
    std::vector<std::string> seen;
    while (q.next())
        seen.push_back(q.text("N"));
    // Row 1 went with the rollback and row 2 was committed, so exactly one value is left.
    EXPECT_EQ(seen, std::vector<std::string>{"2"});
    // Ending nothing is harmless and leaves nothing open that another
    // workstation would wait for.
    EXPECT_NO_THROW(db().commit());
    EXPECT_NO_THROW(db().rollback());
    EXPECT_FALSE(db().inChange());
    Query other;
    QueryLink otherLink(second(), other);
    const auto start = Clock::now();
    // A lock left by the empty commit or rollback would make this insert wait. The lock tests
    // below expect a wait of at least a second before a refusal, so half a second tells the two
    // apart.
    EXPECT_NO_THROW(other.execSQL("insert into t values(3)"));
    EXPECT_LT(secondsSince(start), 0.5);
    second().commit();
}

TEST_P(OdbcTest, DestroyingTheConnectionRollsBackTheOpenChange) {
    {
        Query q;
        QueryLink link(db(), q);
        q.execSQL("create table t (N INTEGER)");
        db().commit();
    }
    {
        // Locals end in reverse order: first the link, then the query, then the connection. The
        // insert is thus still uncommitted when the connection is destroyed, and its end must not
        // save it.
        auto other = testDatabase().connect();
        Query q;
        QueryLink link(*other, q);
        q.execSQL("insert into t values(1)");
    }
    Query q;
    QueryLink link(db(), q);
    q.execSQL("select count(*) from t");
    ASSERT_TRUE(q.next());
    // The count has no alias and the engines name such a column differently, so it is read by its
    // position, counted from 1.
    EXPECT_EQ(q.asText(q.fieldByColumn(1)), "0");
}

// Two workstations on one database.
class WorkstationsTest : public DatabaseTest {
protected:
    // Links a to the first connection and b to the second. A skip in the base SetUp only returns
    // from that function, so it has to be asked for here before db() is used. The first row is
    // committed because b could not see it otherwise.
    void SetUp() override {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        linkA_ = std::make_unique<QueryLink>(db(), a);
        linkB_ = std::make_unique<QueryLink>(second(), b);
        a.execSQL("create table items (ID INTEGER PRIMARY KEY, NAME " +
                  dialect().columnType(ColumnType::Text, 20) + ")");
        a.execSQL("insert into items values(1,'one')");
        db().commit();
    }
    // Runs after a skipped SetUp too, when there are no connections to roll back and the link
    // pointers are still null. Otherwise both changes are undone first, since a test that failed
    // midway may still hold a lock, and the links go before the base class ends the connections.
    void TearDown() override {
        if (!IsSkipped()) {
            db().rollback();
            second().rollback();
        }
        linkB_.reset();
        linkA_.reset();
        DatabaseTest::TearDown();
    }

    std::vector<std::string> names(Query& q) {
        // The select runs anew on each call and is read to its end, which closes the result, so no
        // read stays open between the steps of a test.
        q.execSQL("select NAME from items order by ID");
        std::vector<std::string> out;
        while (q.next())
            out.push_back(q.text("NAME"));
        return out;
    }

    // The conflict message of call, and how long it took to fail.
    int conflictOf(const std::function<void()>& call, double& seconds) {
        // The time is taken on both ways out, so a caller can also judge a call that succeeded.
        const auto start = Clock::now();
        try {
            call();
        } catch (const DBException& e) {
            seconds = secondsSince(start);
            return conflictMessageId(e);
        }
        seconds = secondsSince(start);
        // Means that nothing was thrown. It differs from 0, which conflictMessageId gives for an
        // error that is no conflict.
        return -1;
    }

    Query a, b;
    std::unique_ptr<QueryLink> linkA_, linkB_;
};

TEST_P(WorkstationsTest, CommittedChangeIsSeenByTheOthersNextRead) {
    // b ends no transaction between its three reads. A read must therefore not tie the connection
    // to the state it saw first, or the row committed by a would stay hidden from it.
    EXPECT_EQ(names(b), std::vector<std::string>{"one"});
    a.execSQL("insert into items values(2,'two')");
    EXPECT_EQ(names(b), std::vector<std::string>{"one"}) << "not before the commit";
    db().commit();
    EXPECT_EQ(names(b), (std::vector<std::string>{"one", "two"})) << "without b committing";
}

TEST_P(WorkstationsTest, ChangeWaitingOnAnOpenChangeEndsAsLockConflict) {
    a.execSQL("update items set NAME='mine' where ID=1");
    double seconds = 0;
    // The open update of a holds row 1, on SQLite even the whole database. b waits for a limited
    // time and is then refused with 84; the limits of 1 and 10 seconds frame that wait.
    EXPECT_EQ(conflictOf([&] { b.execSQL("update items set NAME='yours' where ID=1"); }, seconds),
              84);
    EXPECT_LT(seconds, 10.0) << "a conflict, not a hang";
    EXPECT_GE(seconds, 1.0) << "the other workstation gets a moment to finish";
    second().rollback();
    db().commit();
    // The same update succeeds once a has committed, so its 'yours' replaces the 'mine' saved just
    // before.
    b.execSQL("update items set NAME='yours' where ID=1");
    second().commit();
    EXPECT_EQ(names(a), std::vector<std::string>{"yours"});
}

TEST_P(WorkstationsTest, LockedKeyIsAConflictForTheOtherWorkstation) {
    // The lock belongs to the open change: the same name and key are refused to the second
    // connection until the commit, and are free right after it.
    db().lockKey("entries", "7");
    double seconds = 0;
    EXPECT_EQ(conflictOf([&] { second().lockKey("entries", "7"); }, seconds), 84);
    EXPECT_LT(seconds, 10.0);
    second().rollback();
    db().commit();
    EXPECT_NO_THROW(second().lockKey("entries", "7"));
    second().commit();
    // A key text that brings a second statement along is refused with a ProgException, so it is
    // not reported as a lock conflict.
    EXPECT_THROW(db().lockKey("entries", "7; drop table items"), ProgException);
}

TEST_P(WorkstationsTest, DuplicateKeyIsAPresentRecordConflict) {
    a.execSQL("insert into items values(2,'two')");
    int message = 0;
    try {
        // PostgreSQL by itself gives up the whole transaction after an error. The failed insert
        // must be undone alone, or the commit below would lose row 2.
        a.execSQL("insert into items values(2,'again')");
    } catch (const DBException& e) {
        message = conflictMessageId(e);
    }
    EXPECT_EQ(message, 85);
    // The failed statement leaves the change's earlier work in place.
    db().commit();
    // Read through the other connection, so the row 'two' is proven to be committed and not just
    // visible to its writer.
    EXPECT_EQ(names(b), (std::vector<std::string>{"one", "two"}));
}

TEST_P(WorkstationsTest, DuplicateOfAnotherWorkstationsCommittedRow) {
    b.execSQL("insert into items values(3,'three')");
    second().commit();
    double seconds = 0;
    // The other insert is already committed, so there is nothing to wait for: the answer is the
    // duplicate, 85, and not the lock, 84.
    EXPECT_EQ(conflictOf([&] { a.execSQL("insert into items values(3,'drei')"); }, seconds), 85);
}

TEST_P(WorkstationsTest, ReadsDoNotWaitForTheOthersOpenChange) {
    a.execSQL("update items set NAME='mine' where ID=1");
    const auto start = Clock::now();
    EXPECT_EQ(names(b), std::vector<std::string>{"one"});
    // A read that waited for the lock would take at least the second that the refused update above
    // takes, and so miss this limit.
    EXPECT_LT(secondsSince(start), 1.0);
}

// A statement refused under the conflict rule undoes only itself: what the
// change wrote before it stays and can be committed, and no other workstation
// is kept waiting by the refusal.
TEST_P(WorkstationsTest, RefusedStatementUndoesOnlyItself) {
    const bool sqlite = db().engine() == Engine::SQLite;
    // Pairs both kinds of refusal, duplicate and lock, with both positions, after an earlier write
    // and as the first statement, because a first statement has no earlier work to keep.
    const struct {
        const char* name;
        bool writeFirst;
        int refusal;
    } cases[] = {
        {"duplicate after a write", true, 85},
        {"duplicate as the first statement", false, 85},
        {"lock after a write", true, 84},
        {"lock as the first statement", false, 84},
    };
    // Counted up before use, so the rows of b get 11, 12 and so on. They never meet the keys 1 and
    // 2 and sort last in the expected lists.
    int id = 10;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A SQLite change that has written holds the whole database: no
        // other workstation can hold anything it could wait for.
        if (sqlite && c.refusal == 84 && c.writeFirst)
            continue;
        if (c.writeFirst)
            a.execSQL("insert into items values(2,'two')");
        double seconds = 0;
        if (c.refusal == 85) {
            EXPECT_EQ(
                conflictOf([&] { a.execSQL("insert into items values(1,'again')"); }, seconds), 85);
        } else {
            // b holds row 1 while a tries to change it. Rolling b back afterwards leaves the name
            // 'one', which the expected list counts on.
            b.execSQL("update items set NAME='held' where ID=1");
            EXPECT_EQ(
                conflictOf([&] { a.execSQL("update items set NAME='mine' where ID=1"); }, seconds),
                84);
            second().rollback();
        }
        if (sqlite && !c.writeFirst) {
            EXPECT_FALSE(db().inChange()) << "the refused first statement ended the change";
        }
        if (c.writeFirst) {
            EXPECT_EQ(names(a), (std::vector<std::string>{"one", "two"}));
        }

        // The other workstation writes at once.
        const auto start = Clock::now();
        // Without an earlier write a should hold nothing, so b writes before a ends its change.
        // With one, b has to wait for the commit below, since on SQLite the open write of a locks
        // the whole database.
        if (!c.writeFirst) {
            EXPECT_NO_THROW(
                b.execSQL("insert into items values(" + std::to_string(++id) + ",'b')"));
            EXPECT_LT(secondsSince(start), 0.5);
            second().commit();
        }
        db().commit();
        if (c.writeFirst) {
            EXPECT_NO_THROW(
                b.execSQL("insert into items values(" + std::to_string(++id) + ",'b')"));
            second().commit();
        }
        // In the order of ID: row 1, then row 2 if a wrote it before the refusal, then the row of
        // b. For "duplicate after a write" this gives one, two, b.
        std::vector<std::string> expected{"one"};
        if (c.writeFirst)
            expected.push_back("two");
        expected.push_back("b");
        EXPECT_EQ(names(b), expected);

        // Back to the single first row, so the next case can insert key 2 again.
        a.execSQL("delete from items where ID<>1");
        db().commit();
    }
}

// A SQLite connection string without Timeout waits for another workstation's
// change as long as the default connection does, not the driver's 100
// seconds; a Timeout of its own is kept.
TEST_P(WorkstationsTest, SQLiteStringsWithoutTimeoutWaitThePrograms1500Ms) {
    if (db().engine() != Engine::SQLite)
        GTEST_SKIP() << "the lock wait of the SQLite driver";
    // Takes the file from the test's own connection string, so the strings below open the same
    // database with other settings.
    const std::string file =
        ConnectionSetting::connectionValue(testDatabase().connectionString(), "Database");
    const struct {
        std::string connection;
        // The limits leave room for a slow machine: the program's 1.5 seconds must end within 5,
        // the string's own 100 ms within 2. The driver's default of 100 seconds would miss both.
        double below; // seconds
    } cases[] = {
        {"Driver=SQLite3;Database=" + file, 5.0},
        {"Driver=SQLite3;Database=" + file + ";Timeout=100", 2.0},
    };
    db().beginChange(); // this workstation holds the database
    for (const auto& c : cases) {
        SCOPED_TRACE(c.connection);
        Odbc other;
        other.connect(c.connection);
        other.setIsolation(1);
        other.setAutocommit(false);
        double seconds = 0;
        // Already the start of the change is refused, because the first connection holds the write
        // lock of the file.
        EXPECT_EQ(conflictOf([&] { other.beginChange(); }, seconds), 84);
        EXPECT_LT(seconds, c.below);
        std::printf("%s: refused after %.2f s\n", c.connection.c_str(), seconds);
    }
    db().rollback();
}

// A rollback that finds the session ended has nothing left to undo: the
// change is over, and the next statement runs on a new session.
TEST_P(WorkstationsTest, RollbackOfAnEndedSessionEndsTheChange) {
    if (db().engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "needs a server whose connection can be cut";
    a.execSQL("insert into items values(2,'two')");
    // The process id has to be asked for on the session that is to be cut, so it goes through a,
    // after the insert has opened the change there.
    a.execSQL("select pg_backend_pid() as PID");
    ASSERT_TRUE(a.next());
    const std::string pid = a.text("PID");
    a.closeSQL();
    // The second connection ends the server process of the first, which learns of it only when it
    // next talks to the server, here in the rollback.
    b.execSQL("select pg_terminate_backend(" + pid + ")");
    b.closeSQL();
    second().commit();
    EXPECT_NO_THROW(db().rollback());
    EXPECT_FALSE(db().inChange());
    // The server undid row 2 when the session ended. That a can read at all shows that it was
    // moved to the new session.
    EXPECT_EQ(names(a), std::vector<std::string>{"one"});
}

// Connections that ask psqlODBC to roll back more than the failed statement
// are connected with statement-level rollback, so that a save after a
// refused statement never reports success for a change that is gone.
TEST_P(WorkstationsTest, OtherRollbackLevelsStillUndoOnlyTheRefusedStatement) {
    if (db().engine() != Engine::PostgreSQL)
        GTEST_SKIP() << "the rollback level is a PostgreSQL driver setting";
    // In psqlODBC the digit after the dash is the rollback level on errors: 0 does nothing, 1
    // undoes the whole transaction and 2 only the statement.
    for (const char* protocol : {"7.4-1", "7.4-0"}) {
        SCOPED_TRACE(protocol);
        Odbc other;
        other.connect(testDatabase().connectionString() + ";Protocol=" + protocol);
        other.setIsolation(1);
        other.setAutocommit(false);
        Query q;
        QueryLink link(other, q);
        q.execSQL("insert into items values(2,'two')");
        int message = 0;
        try {
            q.execSQL("insert into items values(1,'again')");
        } catch (const DBException& e) {
            message = conflictMessageId(e);
        }
        EXPECT_EQ(message, 85);
        other.commit();
        // Row 2 was written before the refused insert. Seen through another connection, it proves
        // that the commit really saved it.
        EXPECT_EQ(names(b), (std::vector<std::string>{"one", "two"}));
        b.execSQL("delete from items where ID=2");
        second().commit();
    }
}

TEST(PostgresRollbackLevel, ReadAndRewrittenInTheConnectionString) {
    // A value without a digit after the dash has level -1 and gets "-2" added; an existing digit
    // is replaced, with the spelling and blanks around it kept. A1 is read as the same setting. In
    // the last case the word stands inside the value of Database, so it does not count and a
    // Protocol setting is appended.
    const struct {
        const char* text;
        int level;
        const char* rewritten;
    } cases[] = {
        {"Driver=x;Protocol=7.4;Port=1", -1, "Driver=x;Protocol=7.4-2;Port=1"},
        {"Driver=x;Protocol=7.4-1;Port=1", 1, "Driver=x;Protocol=7.4-2;Port=1"},
        {"Driver=x;protocol = 7.4-0", 0, "Driver=x;protocol = 7.4-2"},
        {"Driver=x;A1=7.4-2;", 2, "Driver=x;A1=7.4-2;"},
        {"Driver=x", -1, "Driver=x;Protocol=7.4-2"},
        {"Driver=x;Database=Protocol=7.4-1x", -1,
         "Driver=x;Database=Protocol=7.4-1x;Protocol=7.4-2"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(postgresRollbackLevel(c.text), c.level) << c.text;
        EXPECT_EQ(withStatementRollback(c.text), c.rewritten) << c.text;
    }
}

TEST(ConflictClassifier, FirstRecordDecides) {
    auto exception = [](const char* state, int native, const char* message) {
        database_error r;
        std::snprintf(r.sqlState, sizeof r.sqlState, "%s", state);
        std::snprintf(r.message, sizeof r.message, "%s", message);
        r.nativeError = native;
        database_error other;
        // The second record is always a unique violation. A classifier that looked beyond the
        // first record would answer 85 for the rows that expect 0.
        std::snprintf(other.sqlState, sizeof other.sqlState, "%s", "23505");
        return DBException("x", {r, other});
    };
    // SQLite reports its conflicts under the general state HY000, so the native code decides: 5
    // and 6 are locks. Code 19 covers all constraints, and only the message tells a duplicate key
    // from a missing value. For PostgreSQL the state alone is enough.
    const struct {
        const char* state;
        int native;
        const char* message;
        int expected;
    } cases[] = {
        {"HY000", 5, "[SQLite]database is locked (5)", 84},
        {"HY000", 6, "[SQLite]database table is locked (6)", 84},
        {"HY000", 19, "[SQLite]UNIQUE constraint failed: u.A (19)", 85},
        {"HY000", 19, "[SQLite]PRIMARY KEY must be unique (19)", 85},
        {"HY000", 19, "[SQLite]NOT NULL constraint failed: u.B (19)", 0},
        {"55P03", 1, "ERROR: canceling statement due to lock timeout", 84},
        {"40001", 1, "ERROR: could not serialize access", 84},
        {"40P01", 1, "ERROR: deadlock detected", 84},
        {"42601", 1, "ERROR: syntax error", 0},
        {"HY000", 1, "[SQLite]near \"selec\": syntax error (1)", 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(conflictMessageId(exception(c.state, c.native, c.message)), c.expected)
            << c.message;
    // An exception without records must give 0 instead of reading a first record that does not
    // exist.
    EXPECT_EQ(conflictMessageId(DBException("no records")), 0);
}

// The TEST_P bodies above run only through these instantiations, so a new fixture in this file
// needs a line of its own.
VELKORA_INSTANTIATE_ENGINES(OdbcTest);
VELKORA_INSTANTIATE_ENGINES(WorkstationsTest);

} // namespace
