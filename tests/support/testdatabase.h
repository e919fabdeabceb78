#pragma once
// Real databases for tests: a fresh SQLite file in a temporary folder, or a
// fresh PostgreSQL database on the server named by VELKORA_TEST_PG (an ODBC
// connection string, as scripts/postgres.sh prints it). PostgreSQL cases are
// skipped with a message only when VELKORA_TEST_PG is unset.
//
// Typical use (#include "support/testdatabase.h"), one test body for both engines:
//
//   class PersonTest : public DatabaseTest {};
//   TEST_P(PersonTest, InsertsAndReads) {
//       Query q;
//       db().link(&q);                // or: QueryLink link(db(), q);
//       q.execSQL("create table t (" + ... + ")");
//       ...
//   }
//   VELKORA_INSTANTIATE_ENGINES(PersonTest);
//
// DatabaseTest sets the program-wide `database` to db() for the test's
// duration and unlinks nothing for you: unlink (or use QueryLink) before the
// test ends, as windows do before the connection goes.

#include "data/odbc.h"
#include "data/query.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <memory>
#include <string>
#include <vector>

class TestDatabase {
public:
    // Both engines, in this order: SQLite, PostgreSQL.
    static std::vector<Engine> engines();
    // "SQLite" / "PostgreSQL" as the parameter name of instantiated tests.
    static std::string engineName(const testing::TestParamInfo<Engine>& info);
    // VELKORA_TEST_PG or "".
    static std::string postgresServer();

    // Creates a fresh, empty database of the engine (nothing when unavailable).
    explicit TestDatabase(Engine engine);
    // Closes every connection it made and removes the database.
    ~TestDatabase();
    TestDatabase(const TestDatabase&) = delete;
    TestDatabase& operator=(const TestDatabase&) = delete;

    Engine engine() const { return engine_; }
    // False (with the reason) when the engine cannot be used here.
    bool available() const { return skipReason_.empty(); }
    const std::string& skipReason() const { return skipReason_; }

    // The connection string of the fresh database.
    const std::string& connectionString() const { return connection_; }
    // The first workstation's connection, connected and set up as the program
    // sets it up (read committed, auto-commit off).
    Odbc& db();
    // A second workstation on the same database, connected on first use.
    Odbc& second();
    // A further connection owned by the caller, set up the same way.
    std::unique_ptr<Odbc> connect() const;
    // A temporary folder removed with the fixture.
    std::string folder() const;

private:
    Engine engine_;
    std::string skipReason_;
    std::string connection_;
    std::string postgresName_;
    QTemporaryDir dir_;
    std::unique_ptr<Odbc> first_;
    std::unique_ptr<Odbc> second_;
};

// Links a Query to a connection for the scope (unlinks in the destructor).
class QueryLink {
public:
    QueryLink(Odbc& db, Query& q) : db_(db), q_(q) { db_.link(&q_); }
    ~QueryLink() {
        if (db_.isLinked(&q_))
            db_.unlink(&q_);
    }
    QueryLink(const QueryLink&) = delete;
    QueryLink& operator=(const QueryLink&) = delete;

private:
    Odbc& db_;
    Query& q_;
};

// Value-parameterised fixture over the engines: a fresh database per test.
class DatabaseTest : public testing::TestWithParam<Engine> {
protected:
    void SetUp() override;
    void TearDown() override;

    TestDatabase& testDatabase() { return *testDb_; }
    Odbc& db() { return testDb_->db(); }
    Odbc& second() { return testDb_->second(); }
    const Dialect& dialect() { return db().dialect(); }
    std::string folder() const { return testDb_->folder(); }

private:
    std::unique_ptr<TestDatabase> testDb_;
};

// Runs every TEST_P of suite on both engines.
#define VELKORA_INSTANTIATE_ENGINES(suite)                                                         \
    INSTANTIATE_TEST_SUITE_P(Engines, suite, testing::ValuesIn(TestDatabase::engines()),           \
                             TestDatabase::engineName)
