/*
 * Gives the record tests their common ground: RecordsTest builds the tables on the database that
 * DatabaseTest supplies and links q to it, so a test body can call record functions on q at once.
 * scalar and count run their checks on a short-lived query of their own and leave the rows that q
 * is reading alone. The macros run one statement, fail the test when nothing is thrown, and
 * compare the message or id of the expected exception; an exception of another type passes through
 * them.
 */
#pragma once
// A fresh database of each engine with the program's tables, and one query
// linked to it, for the record tests.

#include "data/schema.h"
#include "support/testdatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

class RecordsTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        // A skip in the base SetUp only returns from that function, so without this check the
        // schema would be built in a skipped test.
        if (IsSkipped())
            return;
        Schema::ensureSchema(db());
        link_ = std::make_unique<QueryLink>(db(), q);
    }
    void TearDown() override {
        // The link was made on db(), so it has to end before the base class takes the database
        // down.
        link_.reset();
        DatabaseTest::TearDown();
    }

    // The first column of the first row of sql ("" when there is none).
    std::string scalar(const std::string& sql) {
        Query check;
        QueryLink link(db(), check);
        check.execSQL(sql, 25);
        return check.next() ? check.asText(check.fieldByColumn(1)) : "";
    }
    // table and where go into the SQL as they are. count(*) yields one row even for an empty
    // table, so stoi gets a number.
    int count(const std::string& table, const std::string& where = "") {
        return std::stoi(
            scalar("select count(*) from " + table + (where.empty() ? "" : " where " + where)));
    }

    Query q;

private:
    // Declared after q and therefore destroyed before it, should TearDown not have released it.
    std::unique_ptr<QueryLink> link_;
};

// A ProgException whose text is "<file>:<line>) " + description.
#define EXPECT_PROG_ERROR(statement, file, description)                                            \
    try {                                                                                          \
        statement;                                                                                 \
        ADD_FAILURE() << "no ProgException from " #statement;                                      \
    } catch (const ProgException& e) {                                                             \
        EXPECT_THAT(e.message(),                                                                   \
                    testing::MatchesRegex(std::string(".*") + file + ":[0-9]+\\) .*"));            \
        EXPECT_THAT(e.message(), testing::EndsWith(std::string(") ") + description));              \
    }

// A UserException with the message id.
#define EXPECT_USER_ERROR(statement, id)                                                           \
    try {                                                                                          \
        statement;                                                                                 \
        ADD_FAILURE() << "no UserException from " #statement;                                      \
    } catch (const UserException& e) {                                                             \
        EXPECT_EQ(e.messageId(), id) << e.message();                                               \
    }

// A DBException that the conflict rule classifies as message id.
#define EXPECT_CONFLICT(statement, id)                                                             \
    try {                                                                                          \
        statement;                                                                                 \
        ADD_FAILURE() << "no DBException from " #statement;                                        \
    } catch (const DBException& e) {                                                               \
        EXPECT_EQ(conflictMessageId(e), id) << e.message();                                        \
    }
