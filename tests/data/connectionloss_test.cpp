// A PostgreSQL connection that goes away under an open change: the session
// ended from another connection, or the server restarted, each in the middle
// of the change and at its commit. What did not reach the database is never
// reported saved, and the connection comes back at the next statement.

#include "data/changewatch.h"
#include "support/connectionlosttest.h"
#include "support/privatepostgres.h"

#include <functional>

namespace {

enum class Cut { Terminated, Restarted };
enum class When { MidChange, AtCommit };

struct LossCase {
    Cut cut;
    When when;
};

std::string caseName(const testing::TestParamInfo<LossCase>& info) {
    return std::string(info.param.cut == Cut::Terminated ? "Terminated" : "Restarted") +
           (info.param.when == When::MidChange ? "MidChange" : "AtCommit");
}

std::unique_ptr<Odbc> workstation(const std::string& connection) {
    auto db = std::make_unique<Odbc>();
    db->connect(connection);
    db->setIsolation(1);
    db->setAutocommit(false);
    return db;
}

std::vector<std::string> ids(const std::string& connection) {
    auto fresh = workstation(connection);
    Query q;
    QueryLink link(*fresh, q);
    q.execSQL("select ID from items order by ID");
    std::vector<std::string> out;
    while (q.next())
        out.push_back(q.text("ID"));
    return out;
}

class ConnectionLossTest : public testing::TestWithParam<LossCase> {
protected:
    void SetUp() override {
        if (!server_.available())
            GTEST_SKIP() << "needs PostgreSQL (VELKORA_TEST_PG) to start a cluster of its own";
        db_ = workstation(server_.connectionString());
        link_ = std::make_unique<QueryLink>(*db_, q_);
        q_.execSQL("create table items (ID INTEGER PRIMARY KEY)");
        // Every commit raises the change count first, as in the program's database.
        for (const std::string& statement : ChangeCount::createSql())
            q_.execSQL(statement);
        q_.execSQL("insert into items values (1)");
        db_->commit();
    }
    void TearDown() override {
        link_.reset();
        db_.reset();
    }

    void cut(Cut how) {
        if (how == Cut::Restarted) {
            ASSERT_TRUE(server_.restart());
            return;
        }
        q_.execSQL("select pg_backend_pid() as PID");
        ASSERT_TRUE(q_.next());
        const std::string pid = q_.text("PID");
        q_.closeSQL();
        auto other = workstation(server_.connectionString());
        Query kill;
        QueryLink link(*other, kill);
        // Waits until the session has ended.
        kill.execSQL("select pg_terminate_backend(" + pid + ", 10000)");
    }

    PrivatePostgres server_;
    std::unique_ptr<Odbc> db_;
    Query q_;
    std::unique_ptr<QueryLink> link_;
};

TEST_P(ConnectionLossTest, TheLostChangeIsAFailureAndTheNextStatementConnectsAgain) {
    const LossCase c = GetParam();
    q_.execSQL("insert into items values (2)");
    cut(c.cut);

    if (c.when == When::MidChange) {
        const auto lost = lossOf([&] { q_.execSQL("insert into items values (3)"); });
        ASSERT_TRUE(lost);
        EXPECT_TRUE(lost->changeLost());
        EXPECT_NE(std::string(lost->what()).find("was not saved"), std::string::npos)
            << lost->what();
    }
    // The commit of the lost change is no success either.
    const auto atCommit = lossOf([&] { db_->commit(); });
    ASSERT_TRUE(atCommit);
    EXPECT_TRUE(atCommit->changeLost());
    EXPECT_TRUE(db_->inChange()) << "failed until rolled back";
    EXPECT_EQ(ids(server_.connectionString()), std::vector<std::string>{"1"});

    // The rollback rule ends it; the next change runs on a new session.
    db_->rollback();
    EXPECT_FALSE(db_->inChange());
    q_.execSQL("insert into items values (4)");
    db_->commit();
    EXPECT_FALSE(db_->lost());
    EXPECT_EQ(ids(server_.connectionString()), (std::vector<std::string>{"1", "4"}));
}

INSTANTIATE_TEST_SUITE_P(Cuts, ConnectionLossTest,
                         testing::Values(LossCase{Cut::Terminated, When::MidChange},
                                         LossCase{Cut::Terminated, When::AtCommit},
                                         LossCase{Cut::Restarted, When::MidChange},
                                         LossCase{Cut::Restarted, When::AtCommit}),
                         caseName);

class IdleLossTest : public ConnectionLossTest {};

// Lost while nothing was open: the next statement connects again and runs;
// while the server is down it says so and loses nothing.
TEST_F(IdleLossTest, ReadsAndChangesGoOnAfterTheServerComesBack) {
    ASSERT_TRUE(server_.down());
    const auto down = lossOf([&] { q_.execSQL("select ID from items"); });
    ASSERT_TRUE(down);
    EXPECT_FALSE(down->changeLost());
    EXPECT_TRUE(db_->lost());
    const auto stillDown = lossOf([&] { q_.execSQL("insert into items values (2)"); });
    ASSERT_TRUE(stillDown);
    EXPECT_EQ(std::string(stillDown->what()), notAnsweringText());
    db_->rollback();

    ASSERT_TRUE(server_.up());
    q_.execSQL("insert into items values (2)");
    db_->commit();
    EXPECT_EQ(ids(server_.connectionString()), (std::vector<std::string>{"1", "2"}));

    // Restarted while idle: the first statement after it simply runs.
    ASSERT_TRUE(server_.restart());
    q_.execSQL("select count(*) as N from items");
    ASSERT_TRUE(q_.next());
    EXPECT_EQ(q_.text("N"), "2");
}

} // namespace
