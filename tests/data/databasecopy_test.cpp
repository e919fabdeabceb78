// The move from the embedded database to PostgreSQL: a seeded SQLite
// database with rows in every table and every kind of odd text arrives whole
// (a dump of each table compares equal on both sides, the copy's own check
// says so), the planner shows the same plan on both, a new person gets the
// next id, and a target that already holds data is refused with nothing
// written.

#include "app/configfile.h"
#include "data/databasecopy.h"
#include "data/schema.h"
#include "planner/planworkstation.h"
#include "support/tabledump.h"
#include "support/testdatabase.h"
#include "support/widgetsenvironment.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>

namespace {

// Registered during static initialisation, before the tests run; googletest owns and deletes the
// environment.
[[maybe_unused]] testing::Environment* const application =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

// The order and number of these texts matter. seed() numbers them from 1, and those numbers become
// ids, dates and hours. A new text must be distinct, since each is expected in exactly one row,
// and at most 30 characters long, since 31 are refused for LASTNAME. The planner test expects
// three cancelled appointments, one for every fifth text, which holds for 15 to 19 texts.
const std::vector<std::string> oddTexts{"O'Brien",
                                        "''",
                                        "back\\slash\\",
                                        "100% _done_",
                                        "tab\there",
                                        "new\nline\r\n",
                                        "emoji 😀 ✓",
                                        "Ünïcödé ß Ωμέγα",
                                        "  spaced  ",
                                        "",
                                        "NULL",
                                        "--;drop x",
                                        "12.50",
                                        "2010-08-15 00:00:00",
                                        "#1899-12-30#",
                                        "a\"quoted\"b",
                                        "{braces};semicolon",
                                        "日本語のテキスト"};

// Reads to the end and returns the first column of the last row, or an empty string without rows;
// the callers here ask for a single count.
std::string one(Odbc& db, const std::string& sql) {
    Query q;
    QueryLink link(db, q);
    q.execSQL(sql);
    std::string value;
    while (q.next())
        value = q.asText(q.fieldByColumn(1));
    return value;
}

class DatabaseCopyTest : public testing::Test {
protected:
    void SetUp() override {
        if (!target.available())
            GTEST_SKIP() << target.skipReason();
        // Only the source gets its tables. The target starts without them, so the copy has to
        // create them.
        Schema::ensureSchema(source.db());
    }

    // Does not commit, so a test that adds to the seed has to commit the source itself.
    void run(const std::string& sql) {
        Query q;
        QueryLink link(source.db(), q);
        q.execSQL(sql);
    }
    // Quotes for the source's engine. Text for a statement on the target has to go through the
    // target's own dialect, as the comparison of the odd texts does.
    std::string quote(const std::string& text) { return source.db().dialect().quote(text); }

    // Persons, schedules, employees, appointments, entries, documents and
    // codes, with the odd texts in every text column.
    void seed() {
        // This first schedule gets id 1, which the planner test relies on. Its note of 4000
        // characters tests a long text.
        run("insert into schedules (SCHEDULE_NAME, WEEK_START, WEEK_STOP, DAY_START, DAY_STOP, "
            "DAY_UNITS, HIDDEN, CREATED_DATE, CREATED_BY, NOTETEXT) values ('week', 0, 5, 8, 18, "
            "24, 0, '2026-12-01 09:30:00', 'omni', " +
            quote(std::string(4000, 'n')) + ")");
        int n = 0;
        for (const std::string& text : oddTexts) {
            ++n;
            // The shortened form goes into the narrower columns, such as POSTCODE and TELEPHONE;
            // the others get the full text.
            const std::string t = quote(cutUtf8Chars(text, 12));
            // TELEPHONE2 is NULL in each of these rows while FIRSTNAME is an empty string, so the
            // copy has to keep the two apart. HIDDEN is 1 for odd n from 3 on. For n = 7 the
            // creation date is 2026-12-08 17:05:07.
            run("insert into personal (LASTNAME, FIRSTNAME, PREFIX, INITIALS, ADDRESS, POSTCODE, "
                "CITY, TELEPHONE, TELEPHONE2, BIRTHDATE, HIDDEN, CREATED_DATE, CREATED_BY, "
                "MEMOTEXT) values (" +
                quote(text) + ", '', '', '', " + quote(text) + ", " + t + ", " + quote(text) +
                ", " + t + ", NULL, '1899-12-30 00:00:00', " + std::to_string(n > 2 && n % 2) +
                ", '2026-12-0" + std::to_string(1 + n % 9) + " 1" + std::to_string(n % 10) +
                ":05:07', " + quote(text) + ", " + quote(text + text) + ")");
            // Every fifth appointment is cancelled, and the charge goes round 12.5, 0 and -45.25
            // for n = 1, 2 and 3. The colour differs for each n, so swapped rows would show in the
            // plan. CLIENT_ID is n, which matches the id of the person just inserted because both
            // count from 1.
            run("insert into apps (CANCELLED, PAID, COLOR, CHARGE, CLIENT_ID, MEMBER_ID, "
                "CREATED_DATE, CREATED_BY, INFOTEXT) values (" +
                std::to_string(n % 5 == 0) + ", 1, " + std::to_string(0x80FF00 + n) + ", " +
                (n % 3 == 0   ? "-45.25"
                 : n % 3 == 1 ? "12.5"
                              : "0") +
                ", " + std::to_string(n) + ", " + std::to_string(n) +
                ", '2026-12-02 00:00:00', 'omni', " + quote(text) + ")");
            // One entry an hour, Monday to Friday, none over another.
            const std::string day = "'2027-01-0" + std::to_string(4 + n % 5) + " ";
            // The day comes from n % 5 and the hour from n / 5, so two entries on one day differ
            // in their hour. For n = 7 that is 2027-01-06, 11:00 to 12:00.
            run("insert into entries values (1, " + day + std::to_string(10 + n / 5) + ":00:00', " +
                day + std::to_string(11 + n / 5) + ":00:00', '1899-12-30 01:00:00', " +
                std::to_string(n) + ")");
            run("insert into docs values (" + std::to_string(n) + ", " +
                quote("doc " + text + ".odt") + ", 1234, " + t +
                ", '2026-12-03 08:00:00', '2026-12-03 07:00:00', 1, " + std::to_string(n) +
                ", 1, 0, 1, 0, NULL, '2027-01-05 00:00:00', NULL, NULL, 0, "
                "'2026-12-03 08:00:00', " +
                quote(text) + ", " + quote("2026-12\\" + std::to_string(n) + "\\" + text) + ")");
            // The prefix keeps the code from being empty for the empty text.
            run("insert into codes values (" + quote("code " + text) + ", " + std::to_string(n) +
                ", " + (n % 2 ? "12.5" : "10") + ")");
        }
        // An entry without an appointment, its last column being NULL. The 2 in the first column
        // keeps it apart from the loop's entries on the same day.
        run("insert into entries values (2, '2027-01-05 09:00:00', '2027-01-05 12:00:00', "
            "'1899-12-30 03:00:00', NULL)");
        run("insert into employees values (1, 1, 1)");
        run("insert into employees values (1, 2, 2)");
        // The newest person goes: SQLite never gives its id out again.
        run("insert into personal (LASTNAME) values ('gone')");
        // With 18 texts the deleted person had id 19. The highest id present is then 18, but the
        // next one given must be 20, so a copy that went by the rows alone would be caught.
        run("delete from personal where LASTNAME='gone'");
        source.db().commit();
    }

    TestDatabase source{Engine::SQLite};
    TestDatabase target{Engine::PostgreSQL};
};

} // namespace

TEST_F(DatabaseCopyTest, EveryTableArrivesWholeAndComparesEqual) {
    seed();
    const DatabaseCopy::Result result = DatabaseCopy::copy(source.db(), target.db());
    EXPECT_TRUE(result.equal());
    ASSERT_EQ(result.tables.size(), Schema::tables().size());
    for (const DatabaseCopy::TableCheck& t : result.tables) {
        // The seed fills each table, so this rules out a match between two empty ones.
        EXPECT_GT(t.source.rows, 0u) << t.table;
        // A fresh connection sees only committed rows, so this also proves that the copy committed
        // its work.
        const std::vector<std::string> there = dumpTable(*target.connect(), t.table);
        EXPECT_EQ(dumpTable(source.db(), t.table), there) << t.table;
        // Checks the copy's own row count against an independent dump.
        EXPECT_EQ(there.size(), t.target.rows) << t.table;
    }
    // The odd texts themselves, read back from the target.
    for (const std::string& text : oddTexts)
        EXPECT_EQ(one(target.db(), "select count(*) from personal where LASTNAME=" +
                                       target.db().dialect().quote(text)),
                  "1")
            << text;
    // A NULL must arrive as NULL and not as an empty text, in all of the seeded rows.
    EXPECT_EQ(one(target.db(), "select count(*) from personal where TELEPHONE2 is null"),
              std::to_string(oddTexts.size()));
}

TEST_F(DatabaseCopyTest, NewRowsGetTheNextIds) {
    seed();
    DatabaseCopy::copy(source.db(), target.db());
    Odbc& db = target.db();
    const std::string persons = std::to_string(oddTexts.size());
    {
        Query q;
        QueryLink link(db, q);
        q.execSQL("insert into personal (LASTNAME) values ('new')");
        // Has to follow the insert directly on the same connection; another insert in between
        // would change the answer.
        q.execSQL(db.dialect().lastIdSelect());
        ASSERT_TRUE(q.next());
        // After the highest id SQLite handed out, the deleted one too.
        EXPECT_EQ(q.text("LAST_ID"), std::to_string(oddTexts.size() + 2));
        q.closeSQL();
        q.execSQL("insert into apps (COLOR) values (1)");
        q.execSQL(db.dialect().lastIdSelect());
        ASSERT_TRUE(q.next());
        // No appointment was deleted, so the next id is simply one above the number of texts: 19
        // for 18.
        EXPECT_EQ(q.text("LAST_ID"), std::to_string(oddTexts.size() + 1));
        q.closeSQL();
        q.execSQL("insert into schedules (SCHEDULE_NAME) values ('next')");
        q.execSQL(db.dialect().lastIdSelect());
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.text("LAST_ID"), "2");
    }
    db.commit();
}

TEST_F(DatabaseCopyTest, ATargetThatHoldsDataIsRefusedWithNothingWritten) {
    seed();
    {
        Query q;
        QueryLink link(target.db(), q);
        q.execSQL("create table personal (PERSONAL_ID serial primary key, LASTNAME varchar(30))");
        q.execSQL("insert into personal (LASTNAME) values ('already here')");
        // Committed so that the other connection used for the checks below can see the row.
        target.db().commit();
    }
    EXPECT_THROW(DatabaseCopy::copy(source.db(), target.db()), DatabaseCopy::Refused);
    auto other = target.connect();
    // The one row is still there under its old id and with no columns added.
    EXPECT_EQ(dumpTable(*other, "personal"), (std::vector<std::string>{"1|already here|"}));
    Query q;
    QueryLink link(*other, q);
    // The remaining six tables must not exist. They are looked for on a second connection, so what
    // counts is what was committed.
    for (const char* table : {"apps", "entries", "schedules", "employees", "docs", "codes"})
        EXPECT_FALSE(Schema::tableExists(q, table)) << table;
}

TEST_F(DatabaseCopyTest, EmptyTablesOfAnEarlierStartAreFilled) {
    seed();
    // The tables now exist but hold no rows. It is data that makes the copy refuse a target, not
    // the tables themselves.
    Schema::ensureSchema(target.db());
    EXPECT_TRUE(DatabaseCopy::copy(source.db(), target.db()).equal());
}

TEST_F(DatabaseCopyTest, ATextLongerThanItsColumnIsRefusedBeforeAnythingIsWritten) {
    seed();
    // One character more than the column takes. The row is changed in the source, where the update
    // goes through, so the length has to be found by the copy's own check.
    run("update personal set LASTNAME=" + quote(std::string(31, 'x')) + " where PERSONAL_ID=3");
    source.db().commit();
    try {
        DatabaseCopy::copy(source.db(), target.db());
        // Reached only when the copy did not throw. An exception of another type is not caught
        // below and fails the test as well.
        ADD_FAILURE() << "copied";
    } catch (const DatabaseCopy::Refused& e) {
        // The message has to name the table and column, so that the user can find the text that is
        // too long.
        EXPECT_NE(std::string(e.what()).find("personal.LASTNAME"), std::string::npos) << e.what();
    }
    Query q;
    QueryLink link(target.db(), q);
    // Asked on the target's own connection, which would show even a table created but not yet
    // committed.
    EXPECT_FALSE(Schema::tableExists(q, "personal"));
}

TEST_F(DatabaseCopyTest, ThePlannerShowsTheSamePlanOnTheCopy) {
    seed();
    DatabaseCopy::copy(source.db(), target.db());
    // The planner's settings are global, so they are put back to their defaults and do not depend
    // on an earlier test.
    config = ConfigRecord{};
    Schedule week;
    // Repeats by hand the values seed() wrote for schedule 1; the two have to be changed together.
    week.SCHEDULE_ID = "1";
    week.WEEK_START = 0;
    week.WEEK_STOP = 5;
    week.DAY_START = 8;
    week.DAY_STOP = 18;
    week.DAY_UNITS = 24;
    // A range wide enough to hold the seeded week of January 2027.
    firstVisibleDate = DateTime::encodeDate(2000, 1, 3);
    lastVisibleDate = DateTime::encodeDate(2999, 12, 31);
    const auto plan = [&](Odbc& db) {
        // The global pointer is switched together with the constructor argument, so both name the
        // same database during a run. It is cleared before returning, so the next run cannot start
        // on the previous database.
        database = &db;
        PlanWorkstation ws(db);
        // 4 January 2027 is a Monday, and the seeded entries lie on the 4th to the 8th.
        ws.show(week, DateTime::encodeDate(2027, 1, 4));
        std::vector<std::string> cells;
        for (int r = 0; r < static_cast<int>(ws.grid.Rows().size()); ++r)
            for (const RowCell& rc : ws.rowCells(r)) {
                const Cell& c = *PlanCells::cellOf(rc);
                // Puts place and content into one text: row, start and length, then appointment,
                // name, note and colour. A cell that moved and a cell with other data both make
                // the lists differ.
                cells.push_back(std::to_string(r) + ":" + std::to_string(rc.Start) + "+" +
                                std::to_string(rc.Units) + " " + c.entry.APP_ID + " " +
                                c.data.LASTNAME + " " + c.data.INFOTEXT + " " +
                                std::to_string(c.data.COLOR));
            }
        database = nullptr;
        return cells;
    };
    const std::vector<std::string> embedded = plan(source.db());
    // Every entry but those of the three cancelled appointments, and the block.
    EXPECT_EQ(embedded.size(), oddTexts.size() - 3 + 1);
    // Compares the order as well as the cells. The count checked before it, 18 - 3 + 1 = 16, keeps
    // two empty plans from passing as equal.
    EXPECT_EQ(plan(target.db()), embedded);
    // These globals outlive the test, so they are emptied for whatever test runs next in the same
    // process.
    employees.clear();
    schedules.clear();
    currentSchedule = Schedule{};
}
