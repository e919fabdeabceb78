/*
 * Gives each TestDatabase object a throwaway database, hands out connections to it and removes it
 * again. The constructor settles either a connection string or a skip reason; db() and second()
 * connect later, on first use, through connect(). For PostgreSQL, a separate auto-commit
 * connection to the server creates and drops the database. DatabaseTest holds one such object per
 * test and points the global database at its first connection.
 */
#include "support/testdatabase.h"

#include "data/connectionsetting.h"

#include <atomic>
#include <cstdlib>
#include <unistd.h>

namespace {

std::unique_ptr<Odbc> adminConnection(const std::string& server) {
    auto admin = std::make_unique<Odbc>();
    admin->connect(server);
    // create/drop database cannot run inside a transaction
    admin->setAutocommit(true);
    return admin;
}

void execute(Odbc& db, const std::string& sql) {
    Query q;
    QueryLink link(db, q);
    q.execSQL(sql);
}

// The process id keeps test programs running side by side apart, the counter the databases within
// one: process 4242 gets velkora_test_4242_1, then velkora_test_4242_2.
std::string freshPostgresName() {
    static std::atomic<int> counter{0};
    return "velkora_test_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
}

} // namespace

std::vector<Engine> TestDatabase::engines() {
    return {Engine::SQLite, Engine::PostgreSQL};
}

std::string TestDatabase::engineName(const testing::TestParamInfo<Engine>& info) {
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

std::string TestDatabase::postgresServer() {
    const char* server = std::getenv("VELKORA_TEST_PG");
    return server ? server : "";
}

TestDatabase::TestDatabase(Engine engine) : engine_(engine) {
    if (!dir_.isValid()) {
        skipReason_ = "no temporary folder";
        return;
    }
    if (engine == Engine::SQLite) {
        connection_ =
            "Driver=SQLite3;Database=" + folder() + "/velkora.db;Timeout=1500;JournalMode=WAL";
        return;
    }
    const std::string server = postgresServer();
    if (server.empty()) {
        skipReason_ = "PostgreSQL tests need VELKORA_TEST_PG (the ODBC connection string of a "
                      "server, see scripts/postgres.sh)";
        return;
    }
    postgresName_ = freshPostgresName();
    auto admin = adminConnection(server);
    // Process ids come round again, so a database left behind by an earlier run may already bear
    // this name.
    execute(*admin, "DROP DATABASE IF EXISTS " + postgresName_);
    try {
        // Copying the template's files is the quickest way for small databases.
        execute(*admin, "CREATE DATABASE " + postgresName_ + " STRATEGY = FILE_COPY");
    } catch (const DBException&) {
        execute(*admin, "CREATE DATABASE " + postgresName_); // servers before 15
    }
    connection_ = ConnectionSetting::withConnectionValue(server, "Database", postgresName_);
}

TestDatabase::~TestDatabase() {
    // The object's own connections close before the drop; FORCE then ends sessions still open
    // through connections that callers of connect() own.
    second_.reset();
    first_.reset();
    if (postgresName_.empty())
        return;
    try {
        auto admin = adminConnection(postgresServer());
        execute(*admin, "DROP DATABASE IF EXISTS " + postgresName_ + " WITH (FORCE)");
    } catch (const std::exception& e) {
        // An exception must not leave a destructor, so a failed drop is reported as a test failure
        // instead.
        ADD_FAILURE() << "cannot drop test database " << postgresName_ << ": " << e.what();
    }
}

std::unique_ptr<Odbc> TestDatabase::connect() const {
    auto db = std::make_unique<Odbc>();
    db->connect(connection_);
    // as the planner sets up its connection
    db->setIsolation(1);
    db->setAutocommit(false);
    return db;
}

Odbc& TestDatabase::db() {
    if (!first_)
        first_ = connect();
    return *first_;
}

Odbc& TestDatabase::second() {
    if (!second_)
        second_ = connect();
    return *second_;
}

std::string TestDatabase::folder() const {
    return dir_.path().toStdString();
}

void DatabaseTest::SetUp() {
    testDb_ = std::make_unique<TestDatabase>(GetParam());
    if (!testDb_->available())
        GTEST_SKIP() << testDb_->skipReason();
    // Not reached on a skip, because GTEST_SKIP returns from SetUp.
    database = &testDb_->db();
}

void DatabaseTest::TearDown() {
    // Cleared first, so that the global never points at a destroyed connection.
    database = nullptr;
    testDb_.reset();
}
