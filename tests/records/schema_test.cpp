// The program's tables on an empty database: created with the columns in
// table order, the keys the program relies on, and never altered once they
// exist.

#include "data/schema.h"
#include "support/testdatabase.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <string>
#include <vector>

namespace {

// One row of the driver's column list. A size or digits of 0 also stands for a NULL from the
// driver, so 0 does not mean a declared length of zero.
struct DriverColumn {
    std::string name; // upper case
    int dataType = 0;
    int size = 0;
    int digits = 0;
    int position = 0;
};

std::string upper(std::string s) {
    // std::toupper is undefined for negative values other than EOF, so a byte above 127 in a
    // signed char has to pass through unsigned char first.
    for (char& c : s)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The driver's own column list of a table (SQLColumns), in ordinal order.
std::vector<DriverColumn> driverColumns(Odbc& db, const std::string& table) {
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    EXPECT_TRUE(SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, db.connectionHandle(), &stmt)));
    // Releases the statement handle on every way out of the function, including an exception from
    // a string or vector while the rows are read.
    struct Free {
        SQLHSTMT s;
        ~Free() { SQLFreeHandle(SQL_HANDLE_STMT, s); }
    } free{stmt};
    // SQLColumns takes a non-const pointer, hence the copy, and SQL_NTS relies on the string's
    // terminating zero. ODBC treats this argument as a search pattern: a name with _ or % could
    // match other tables too. The tables asked for here have neither.
    std::string name = table;
    const SQLRETURN rc = SQLColumns(stmt, nullptr, 0, nullptr, 0,
                                    reinterpret_cast<SQLCHAR*>(name.data()), SQL_NTS, nullptr, 0);
    EXPECT_TRUE(SQL_SUCCEEDED(rc)) << table;
    std::vector<DriverColumn> columns;
    // SQL_NO_DATA does not count as success, so the loop ends after the last row. An unknown table
    // gives an empty list rather than an error.
    while (SQL_SUCCEEDED(SQLFetch(stmt))) {
        SQLCHAR text[256] = {};
        SQLLEN indicator = 0;
        DriverColumn column;
        // Result columns are fetched in rising order (4, 5, 7, 9, 17) because a driver need not
        // support SQLGetData in any other order. Keep that order when adding one.
        SQLGetData(stmt, 4, SQL_C_CHAR, text, sizeof text, &indicator);
        column.name = upper(reinterpret_cast<const char*>(text));
        SQLINTEGER number = 0;
        SQLGetData(stmt, 5, SQL_C_SLONG, &number, 0, &indicator);
        column.dataType = number;
        // SQLGetData leaves the target untouched for NULL, so number is cleared before each fetch;
        // otherwise a NULL would repeat the previous column's value.
        number = 0;
        SQLGetData(stmt, 7, SQL_C_SLONG, &number, 0, &indicator);
        column.size = indicator == SQL_NULL_DATA ? 0 : number;
        number = 0;
        SQLGetData(stmt, 9, SQL_C_SLONG, &number, 0, &indicator);
        column.digits = indicator == SQL_NULL_DATA ? 0 : number;
        number = 0;
        SQLGetData(stmt, 17, SQL_C_SLONG, &number, 0, &indicator);
        column.position = number;
        columns.push_back(column);
    }
    // The tests index into this list, so apps[4] has to be the fifth column of the table whatever
    // order the rows came in.
    std::sort(columns.begin(), columns.end(),
              [](const DriverColumn& a, const DriverColumn& b) { return a.position < b.position; });
    return columns;
}

// Reduces the list to its names, so that comparing two vectors checks order, spelling and count at
// once.
std::vector<std::string> names(const std::vector<DriverColumn>& columns) {
    std::vector<std::string> out;
    for (const DriverColumn& column : columns)
        out.push_back(column.name);
    return out;
}

// Keys are in the lower case passed to SQLColumns, column names in the upper case that
// driverColumns() produces, because PostgreSQL reports unquoted names in lower case. A new,
// dropped or moved column has to be changed here as well.
const std::map<std::string, std::vector<std::string>>& expectedColumns() {
    static const std::map<std::string, std::vector<std::string>> tables = {
        {"personal",
         {"PERSONAL_ID", "LASTNAME", "FIRSTNAME", "PREFIX", "INITIALS", "ADDRESS", "POSTCODE",
          "CITY", "TELEPHONE", "TELEPHONE2", "BIRTHDATE", "HIDDEN", "CREATED_DATE", "CREATED_BY",
          "MEMOTEXT"}},
        {"apps",
         {"APP_ID", "CANCELLED", "PAID", "COLOR", "CHARGE", "CLIENT_ID", "MEMBER_ID",
          "CREATED_DATE", "CREATED_BY", "INFOTEXT"}},
        {"entries", {"EMPLOYEE_ID", "DATE_FROM", "DATE_UNTIL", "DATE_DIFF", "APP_ID"}},
        {"schedules",
         {"SCHEDULE_ID", "SCHEDULE_NAME", "WEEK_START", "WEEK_STOP", "DAY_START", "DAY_STOP",
          "DAY_UNITS", "HIDDEN", "CREATED_DATE", "CREATED_BY", "NOTETEXT"}},
        {"employees", {"SCHEDULE_ID", "PERSONAL_ID", "EMPLOYEE_ORDER"}},
        {"docs", {"PERSONAL_ID",
                  "DOC_NAME",
                  "DOC_SIZE",
                  "COMMENT",
                  "LAST_UPDATE",
                  "LAST_UPDATE_UTC",
                  "SIGNED",
                  "APP_ID",
                  "PENDING_REVIEW",
                  "PENDING_SCHEDULE",
                  "PENDING_REPURCHASE",
                  "PENDING_INVOICE",
                  "REVIEWED_DATE",
                  "PLANNED_DATE",
                  "ORDERED_DATE",
                  "CHARGE_DATE",
                  "INV_HANDLED",
                  "CREATED_DATE",
                  "CREATED_BY",
                  "DOC_DATA"}},
        {"codes", {"CODE_NAME", "CODE_COLOR", "APP_CHARGE"}},
    };
    return tables;
}

// Leaves the transaction open: the caller decides with commit() or rollback(). Several tests
// depend on this to undo a drop or an insert.
void execute(Odbc& db, const std::string& sql) {
    Query q;
    QueryLink link(db, q);
    q.execSQL(sql, 25);
}

std::string scalar(Odbc& db, const std::string& sql) {
    Query q;
    QueryLink link(db, q);
    q.execSQL(sql, 25);
    // No row gives "", the same as an empty text. The autonumber test passes the result to
    // std::stoi, which throws on "", so a missing id cannot pass as a number.
    return q.next() ? q.asText(q.fieldByColumn(1)) : "";
}

class SchemaTest : public DatabaseTest {};

TEST_P(SchemaTest, CreatesTheSevenTablesWithTheirColumnsInOrder) {
    // ensureSchema() returns the names of the tables it created. Their order is left open here,
    // while the column order below is strict: statements such as insert into codes values('x',1,0)
    // name no columns and depend on position.
    const std::vector<std::string> created = Schema::ensureSchema(db());
    EXPECT_THAT(created, testing::UnorderedElementsAre("personal", "apps", "entries", "schedules",
                                                       "employees", "docs", "codes"));
    for (const auto& [table, columns] : expectedColumns())
        EXPECT_EQ(names(driverColumns(db(), table)), columns) << table;
}

TEST_P(SchemaTest, FlagsAreSmallIntegersChargesHaveFourDecimalsDatesAreTimestamps) {
    Schema::ensureSchema(db());
    const std::vector<DriverColumn> apps = driverColumns(db(), "apps");
    // An ASSERT, because the lines below index up to apps[7] and would read past the end of a
    // shorter list.
    ASSERT_EQ(apps.size(), 10u);
    EXPECT_EQ(apps[1].dataType, SQL_SMALLINT) << "CANCELLED";
    EXPECT_EQ(apps[2].dataType, SQL_SMALLINT) << "PAID";
    EXPECT_EQ(apps[3].dataType, SQL_INTEGER) << "COLOR";
    // Drivers report a timestamp with either the ODBC 3 or the older ODBC 2 type code, so both are
    // accepted.
    EXPECT_THAT(apps[7].dataType, testing::AnyOf(SQL_TYPE_TIMESTAMP, SQL_TIMESTAMP))
        << "CREATED_DATE";
    if (GetParam() == Engine::PostgreSQL) {
        // SQLite keeps declared sizes only as names; PostgreSQL enforces them.
        EXPECT_THAT(apps[4].dataType, testing::AnyOf(SQL_NUMERIC, SQL_DECIMAL)) << "CHARGE";
        // 19 digits in total with 4 after the point leave 15 before it.
        EXPECT_EQ(apps[4].size, 19);
        EXPECT_EQ(apps[4].digits, 4);
        const std::vector<DriverColumn> personal = driverColumns(db(), "personal");
        EXPECT_EQ(personal[1].size, 30) << "LASTNAME";
        EXPECT_EQ(personal[5].size, 60) << "ADDRESS";
        EXPECT_EQ(personal[6].size, 12) << "POSTCODE";
    }
    for (const DriverColumn& column : driverColumns(db(), "docs")) {
        if (column.name.starts_with("PENDING_") || column.name == "SIGNED" ||
            column.name == "INV_HANDLED") {
            EXPECT_EQ(column.dataType, SQL_SMALLINT) << column.name;
        }
    }
}

TEST_P(SchemaTest, AnExistingTableIsNeverAltered) {
    // A database of an older version: codes with a column of its own and a row.
    execute(db(), "create table codes (CODE_NAME VARCHAR(50), CODE_COLOR INTEGER, "
                  "APP_CHARGE NUMERIC(19,4), OLD_FLAG INTEGER)");
    execute(db(), "insert into codes values('kept',255,1.5,7)");
    // Committed first, so that ensureSchema() meets the table as a finished part of the database,
    // not as a change still pending.
    db().commit();

    const std::vector<std::string> created = Schema::ensureSchema(db());
    // Seven tables less the codes table that is already there.
    EXPECT_EQ(created.size(), 6u);
    EXPECT_THAT(created, testing::Not(testing::Contains("codes")));
    EXPECT_THAT(names(driverColumns(db(), "codes")),
                testing::ElementsAre("CODE_NAME", "CODE_COLOR", "APP_CHARGE", "OLD_FLAG"));
    // The surviving row rules out a table that was dropped and rebuilt with the same columns.
    EXPECT_EQ(scalar(db(), "select OLD_FLAG from codes where CODE_NAME='kept'"), "7");
}

TEST_P(SchemaTest, ASecondStartOrWorkstationCreatesNothing) {
    EXPECT_EQ(Schema::ensureSchema(db()).size(), 7u);
    EXPECT_TRUE(Schema::ensureSchema(db()).empty());
    // The second connection finds the tables only if ensureSchema() has committed them; nothing in
    // this test commits.
    EXPECT_TRUE(Schema::ensureSchema(second()).empty());
    Query q;
    QueryLink link(second(), q);
    for (const Schema::Table& table : Schema::tables()) {
        EXPECT_TRUE(Schema::tableExists(q, table.name)) << table.name;
        // The lookup has to ignore case: PERSONAL must find personal.
        EXPECT_TRUE(Schema::tableExists(q, upper(table.name))) << table.name;
    }
    // A longer name that merely begins with a table's name must not match.
    EXPECT_FALSE(Schema::tableExists(q, "personals"));
}

// The one look at the catalog that lets a start write nothing: every table,
// whatever the case of its name, and on PostgreSQL the change count too.
TEST_P(SchemaTest, TheDatabaseIsCompleteOnlyWithEveryTable) {
    Query q;
    // The query shares the connection of the drops below, so complete() sees them before any
    // commit.
    QueryLink link(db(), q);
    EXPECT_FALSE(Schema::complete(q)) << "empty database";
    Schema::ensureSchema(db());
    EXPECT_TRUE(Schema::complete(q));
    std::vector<std::string> names;
    for (const Schema::Table& table : Schema::tables())
        names.push_back(table.name);
    if (GetParam() == Engine::PostgreSQL)
        names.emplace_back("changecount");
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        execute(db(), "drop table " + name);
        EXPECT_FALSE(Schema::complete(q));
        // Dropping a table is transactional in both engines. The rollback brings it back, so each
        // round misses exactly one table.
        db().rollback();
        EXPECT_TRUE(Schema::complete(q));
    }
    // A table of another name does not stand in for a missing one.
    execute(db(), "drop table codes");
    // The number of tables is right again but one name is wrong, so complete() cannot get by with
    // counting.
    execute(db(), "create table codes2 (CODE_NAME VARCHAR(50))");
    EXPECT_FALSE(Schema::complete(q));
    db().rollback();
    if (GetParam() == Engine::SQLite) {
        // SQLite names ignore case, as the program's statements do.
        execute(db(), "drop table codes");
        // This table has one column instead of three and still counts: complete() looks at names,
        // not at columns.
        execute(db(), "create table CODES (CODE_NAME VARCHAR(50))");
        EXPECT_TRUE(Schema::complete(q));
        db().rollback();
    }
}

struct DuplicateCase {
    const char* name;
    const char* first;
    const char* second;
};

// Each second insert repeats the key and, for employees and codes, differs elsewhere: (1,2,2) and
// (1,2,5) share schedule 1 and person 2, so the order number is not part of the key.
TEST_P(SchemaTest, KeysRefuseDuplicatesAsConflict85) {
    Schema::ensureSchema(db());
    const DuplicateCase cases[] = {
        {"employees: schedule and person", "insert into employees values(1,2,2)",
         "insert into employees values(1,2,5)"},
        {"docs: person and name", "insert into docs (PERSONAL_ID,DOC_NAME) values(1,'a.doc')",
         "insert into docs (PERSONAL_ID,DOC_NAME) values(1,'a.doc')"},
        {"codes: name", "insert into codes values('x',1,0)", "insert into codes values('x',2,0)"},
    };
    for (const DuplicateCase& c : cases) {
        SCOPED_TRACE(c.name);
        execute(db(), c.first);
        try {
            execute(db(), c.second);
            ADD_FAILURE() << "duplicate accepted";
        } catch (const DBException& e) {
            EXPECT_EQ(conflictMessageId(e), 85) << e.message();
        }
        // Needed between cases: PostgreSQL refuses further statements in a transaction after an
        // error until it is rolled back. It also removes the first row.
        db().rollback();
    }
    // Same name for another person, another schedule: no conflict.
    execute(db(), "insert into docs (PERSONAL_ID,DOC_NAME) values(1,'a.doc')");
    execute(db(), "insert into docs (PERSONAL_ID,DOC_NAME) values(2,'a.doc')");
    // Document names differ by case: 'A.doc' and 'a.doc' may both belong to person 1.
    execute(db(), "insert into docs (PERSONAL_ID,DOC_NAME) values(1,'A.doc')");
    execute(db(), "insert into employees values(1,2,2)");
    execute(db(), "insert into employees values(3,2,2)");
    db().commit();
}

TEST_P(SchemaTest, AutonumbersCountUpAndAreNotReused) {
    Schema::ensureSchema(db());
    std::vector<std::string> ids;
    for (int i = 0; i < 3; ++i) {
        execute(db(), "insert into schedules (SCHEDULE_NAME) values('s')");
        // The id is read on the same connection straight after the insert, before another insert
        // can replace it.
        ids.push_back(scalar(db(), db().dialect().lastIdSelect()));
    }
    // Compared as numbers, because as text "10" would sort before "9".
    EXPECT_LT(std::stoi(ids[0]), std::stoi(ids[1]));
    EXPECT_LT(std::stoi(ids[1]), std::stoi(ids[2]));
    // Removing the highest id is the telling case. With ids 1, 2 and 3, a plain SQLite rowid would
    // hand out 3 again after the delete; the test demands more than 3.
    execute(db(), "delete from schedules where SCHEDULE_ID=" + ids[2]);
    execute(db(), "insert into schedules (SCHEDULE_NAME) values('t')");
    EXPECT_GT(std::stoi(scalar(db(), db().dialect().lastIdSelect())), std::stoi(ids[2]));
    db().commit();
}

VELKORA_INSTANTIATE_ENGINES(SchemaTest);

} // namespace
