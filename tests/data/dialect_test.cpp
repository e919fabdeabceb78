/*
 * Checks that the SQL pieces built by Dialect have the expected text and, run on a real database,
 * give the same results on each engine tested. The plain tests need no connection; DialectTest
 * creates a table p and runs its statements through one shared Query. Its insert helper leaves the
 * commit to the test, and its column and one helpers turn a select's first column into values that
 * can be compared.
 */
#include "support/testdatabase.h"

#include <QDate>

namespace {

TEST(Dialect, ChosenFromTheDbmsName) {
    EXPECT_EQ(Dialect::forDbms("SQLite").engine(), Engine::SQLite);
    EXPECT_EQ(Dialect::forDbms("PostgreSQL").engine(), Engine::PostgreSQL);
    // An unknown name is refused instead of falling back to one of the engines.
    EXPECT_THROW(Dialect::forDbms("ACCESS"), DBException);
}

TEST(Dialect, QuotesWithDoubledInnerQuotes) {
    for (Engine engine : TestDatabase::engines()) {
        const Dialect d(engine);
        EXPECT_EQ(d.quote(""), "''");
        EXPECT_EQ(d.quote("O'Brien"), "'O''Brien'");
        // Each of the two inner quotes is doubled to make four, and the enclosing pair makes six.
        EXPECT_EQ(d.quote("''"), "''''''");
        EXPECT_EQ(d.quote("a\\b"), "'a\\b'");
        // A NUL character is dropped. The length 3 is given because a std::string built from the
        // bare literal would end at the NUL.
        EXPECT_EQ(d.quote(std::string("a\0b", 3)), "'ab'");
    }
}

TEST(Dialect, EscapesLikeWildcardsOfUserText) {
    // The exclamation mark is the escape character, so it must be doubled itself, or it would
    // escape whatever follows it.
    EXPECT_EQ(Dialect::escapeLike("50%_off!"), "50!%!_off!!");
    EXPECT_EQ(Dialect::escapeLike("plain"), "plain");
}

TEST(Dialect, DateLiteralsAreCheckedTexts) {
    const Dialect sqlite(Engine::SQLite);
    const Dialect pg(Engine::PostgreSQL);
    const TDateTime t = DateTime::encodeDateTime(2010, 8, 15, 13, 54, 3);
    EXPECT_EQ(sqlite.dateTime(t), "'2010-08-15 13:54:03'");
    // The time of t is replaced by midnight but still written. SQLite has no date type and
    // compares these values as texts, where a bare date would sort before the same day's midnight.
    EXPECT_EQ(sqlite.date(t), "'2010-08-15 00:00:00'") << "always the full form";
    EXPECT_EQ(pg.dateTime(t), "TIMESTAMP '2010-08-15 13:54:03'");
    EXPECT_EQ(sqlite.dateTimeText("2010-08-15"), "'2010-08-15 00:00:00'");
    // The text is parsed as a date before it becomes a literal, so anything after the date, or an
    // empty text, throws and never reaches a statement.
    EXPECT_THROW(sqlite.dateTimeText("2010-08-15' or '1'='1"), ProgException);
    EXPECT_THROW(pg.dateTimeText(""), ProgException);
}

class DialectTest : public DatabaseTest {
protected:
    void SetUp() override {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        link_ = std::make_unique<QueryLink>(db(), q);
        const Dialect& d = dialect();
        q.execSQL("create table p (ID " + d.columnType(ColumnType::Autonumber) + ", NAME " +
                  d.columnType(ColumnType::Text, 30) + ", FROM_AT " +
                  d.columnType(ColumnType::DateTime) + ", UNTIL_AT " +
                  d.columnType(ColumnType::DateTime) + ", DOC_DATA " +
                  d.columnType(ColumnType::Text, 255) + ")");
        db().commit();
    }
    void TearDown() override {
        // Released here because members are destroyed only after TearDown has run, when the base
        // class has already done its own cleaning up.
        link_.reset();
        DatabaseTest::TearDown();
    }

    // Inserts a row with only NAME given, leaving the date columns null, and returns its ID. The
    // ID must be asked for on the same connection before another insert, and the second next()
    // checks that it comes as exactly one row.
    std::string insert(const std::string& name) {
        q.execSQL("insert into p (NAME) values(" + dialect().quote(name) + ")");
        q.execSQL(dialect().lastIdSelect());
        EXPECT_TRUE(q.next());
        const std::string id = q.text("LAST_ID");
        EXPECT_FALSE(q.next());
        return id;
    }

    std::vector<std::string> column(const std::string& sql) {
        q.execSQL(sql);
        std::vector<std::string> out;
        while (q.next())
            out.push_back(q.asText(q.fieldByColumn(1)));
        return out;
    }

    // For selects that must give one value. The check does not stop the test, so "(none)" keeps
    // front() from being called on an empty vector.
    std::string one(const std::string& sql) {
        const std::vector<std::string> values = column(sql);
        EXPECT_EQ(values.size(), 1u) << sql;
        return values.empty() ? "(none)" : values.front();
    }

    Query q;
    // A pointer because q can be linked only once the base SetUp has provided the connection.
    // Being declared after q, it is also destroyed before it.
    std::unique_ptr<QueryLink> link_;
};

TEST_P(DialectTest, LastIdFollowsEachInsertOnTheSameConnection) {
    const std::string first = insert("a");
    const std::string second = insert("b");
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(std::stoi(second), std::stoi(first) + 1);
    db().commit();
}

TEST_P(DialectTest, QuotedUserTextCannotChangeTheStatement) {
    insert("x'); delete from p; --");
    insert("back\\slash' or '1'='1");
    db().commit();
    const std::string quoted = dialect().quote("back\\slash' or '1'='1");
    // If the quote in the text ended the literal, the condition '1'='1' would return both rows.
    // The count below shows that the delete inside the first name did not run either.
    EXPECT_EQ(column("select NAME from p where NAME=" + quoted),
              std::vector<std::string>{"back\\slash' or '1'='1"});
    EXPECT_EQ(one("select count(*) from p"), "2");
}

TEST_P(DialectTest, LikeMatchesUserTextLiterallyAndIgnoresCase) {
    // The names come in pairs: "50 percent off" and "axb" would match too if the user's percent
    // sign or underscore acted as a wildcard.
    for (const char* name : {"50% off", "50 percent off", "a_b", "axb", "Smith", "smithers"})
        insert(name);
    db().commit();
    const Dialect& d = dialect();
    auto matching = [&](const std::string& pattern) {
        return column("select NAME from p where " + d.like("NAME", pattern) + " order by NAME");
    };
    // The pattern becomes 50!%%, in which the first percent sign is literal and the last is the
    // wildcard added by the program.
    EXPECT_EQ(matching(Dialect::escapeLike("50%") + "%"), std::vector<std::string>{"50% off"});
    EXPECT_EQ(matching(Dialect::escapeLike("a_b")), std::vector<std::string>{"a_b"});
    EXPECT_EQ(matching("a_b"), (std::vector<std::string>{"a_b", "axb"})) << "program wildcards";
    EXPECT_EQ(matching(Dialect::escapeLike("SMITH") + "%"),
              (std::vector<std::string>{"Smith", "smithers"}));
    // like() takes the pattern unquoted and quotes it itself, so an apostrophe gives no rows and
    // not a syntax error.
    EXPECT_EQ(matching(Dialect::escapeLike("it's")), std::vector<std::string>{});
}

TEST_P(DialectTest, OrdersTextWithoutRegardToCase) {
    for (const char* name : {"beta", "Alpha", "alpha2", "Gamma"})
        insert(name);
    db().commit();
    // In plain byte order Gamma would come before alpha2 and beta, because capitals have the lower
    // codes.
    EXPECT_EQ(column("select NAME from p order by " + dialect().caseless("NAME")),
              (std::vector<std::string>{"Alpha", "alpha2", "beta", "Gamma"}));
}

// A server whose collation is linguistic (en_US, ICU) sorts lower case before
// upper case and accented letters with their base letter; the ordering keys
// still give the byte order with ASCII letters folded, as on SQLite.
TEST_P(DialectTest, OrderingKeysIgnoreALinguisticServerCollation) {
    if (dialect().isPostgreSQL()) {
        if (one("select count(*) from pg_collation where collname='en-US-x-icu'") == "0")
            GTEST_SKIP() << "the server has no ICU collations";
        // Forces the linguistic order on the column, so the check means something even where the
        // server's default collation is already bytewise.
        q.execSQL("alter table p alter column NAME type VARCHAR(30) COLLATE \"en-US-x-icu\"");
        db().commit();
    }
    for (const char* name :
         {"f", "\xc3\xa9t\xc3\xa9", "alpha", "Alpha", "\xc3\x89t\xc3\xa9", "_x", "B"})
        insert(name);
    db().commit();
    // Folding is to lower case: the underscore, 0x5F, comes before "a", 0x61, whereas folded to
    // upper case the letters would come first. Alpha and alpha are then equal, and the second key
    // settles their order. Accented letters are not folded and sort after ASCII by their UTF-8
    // bytes.
    EXPECT_EQ(column("select NAME from p order by " + dialect().caseless("NAME") + "," +
                     dialect().ordinal("NAME")),
              (std::vector<std::string>{"_x", "Alpha", "alpha", "B", "f", "\xc3\x89t\xc3\xa9",
                                        "\xc3\xa9t\xc3\xa9"}));
    // Without folding the underscore falls between the capitals and the small letters.
    EXPECT_EQ(column("select NAME from p order by " + dialect().ordinal("NAME")),
              (std::vector<std::string>{"Alpha", "B", "_x", "alpha", "f", "\xc3\x89t\xc3\xa9",
                                        "\xc3\xa9t\xc3\xa9"}));
}

TEST_P(DialectTest, LimitsTheRowCount) {
    for (const char* name : {"a", "b", "c"})
        insert(name);
    db().commit();
    // limit() has to bring its own leading space, as it is appended directly to the column name. A
    // limit above the number of rows, as in the second select, returns what there is.
    EXPECT_EQ(column("select NAME from p order by NAME" + dialect().limit(1)),
              std::vector<std::string>{"a"});
    EXPECT_EQ(column("select NAME from p where NAME > 'a' order by NAME" + dialect().limit(5)),
              (std::vector<std::string>{"b", "c"}));
}

TEST_P(DialectTest, IifAndIsNullChooseByNull) {
    const Dialect& d = dialect();
    insert("a");
    // Only "a" gets a date; "b" keeps its null, so each branch is taken once.
    q.execSQL("update p set FROM_AT=" + d.dateTimeText("2010-08-15 08:00:00") + " where NAME='a'");
    insert("b");
    db().commit();
    EXPECT_EQ(column("select " + d.iif(d.isNull("FROM_AT"), d.quote("none"), d.quote("some")) +
                     " from p order by NAME"),
              (std::vector<std::string>{"some", "none"}));
    EXPECT_EQ(column("select NAME from p where not " + d.isNull("FROM_AT")),
              std::vector<std::string>{"a"});
}

TEST_P(DialectTest, CountsMinutesBetweenDateTimes) {
    const Dialect& d = dialect();
    insert("a");
    q.execSQL("update p set FROM_AT=" + d.dateTimeText("2010-08-15 08:00:00") +
              ", UNTIL_AT=" + d.dateTimeText("2010-08-16 10:30:00") + " where NAME='a'");
    db().commit();
    // From 08:00 to 10:30 the next day is 1440 + 150 = 1590 minutes; with the ends swapped the
    // result is negative, not absolute.
    EXPECT_EQ(one("select " + d.minutesBetween("FROM_AT", "UNTIL_AT") + " from p"), "1590");
    EXPECT_EQ(one("select " + d.minutesBetween("UNTIL_AT", "FROM_AT") + " from p"), "-1590");
    // A 2.5-hour duration stored as a date-time after the zero date.
    q.execSQL("update p set UNTIL_AT=" + d.dateTimeText("1899-12-30 02:30:00"));
    db().commit();
    EXPECT_EQ(one("select " + d.durationMinutes("UNTIL_AT") + " from p"), "150");
    // The expression must also work inside an aggregate; with one row the sum equals the single
    // duration.
    EXPECT_EQ(one("select sum(" + d.durationMinutes("UNTIL_AT") + ") from p"), "150");
}

TEST_P(DialectTest, NowAndTheYearMonthOfTodayComeFromTheDatabase) {
    const Dialect& d = dialect();
    // Taken before the statement runs, so the stored time may differ by the run time and by the
    // fraction of a second lost in storing.
    const TDateTime before = DateTime::now();
    insert("a");
    // The backslashes of the suffix have to arrive in the column unchanged, which a server reading
    // them as escapes would prevent.
    q.execSQL("update p set FROM_AT=" + d.now() +
              ", DOC_DATA=" + d.yearMonthTodayConcat("\\12\\letter0.doc"));
    db().commit();
    q.execSQL("select FROM_AT, DOC_DATA from p");
    ASSERT_TRUE(q.next());
    TDateTime stored = 0;
    ASSERT_TRUE(DateTime::tryParseDb(q.text("FROM_AT"), stored)) << q.text("FROM_AT");
    EXPECT_LT(std::abs(stored - before), 5.0 / 86400) << "local time, whole seconds";
    const QDate today = QDate::currentDate();
    EXPECT_EQ(q.text("DOC_DATA"), today.toString("yyyy-MM").toStdString() + "\\12\\letter0.doc");
    // concat() takes SQL expressions: the quoted parts are literals, while the bare NAME is the
    // column, which holds "a".
    EXPECT_EQ(one("select " + d.concat({d.quote("a"), d.quote("-"), "NAME"}) + " from p"), "a-a");
}

TEST_P(DialectTest, ComparesDateTimesInTimeOrder) {
    const Dialect& d = dialect();
    // Each row is named after its own time and inserted out of time order. The bare date is stored
    // as midnight, so it equals the lower bound of the select and must be included.
    for (const char* when : {"2010-08-15 09:00:00", "2010-08-15", "2010-08-14 23:59:59"}) {
        const std::string id = insert(when);
        q.execSQL("update p set FROM_AT=" + d.dateTimeText(when) + " where ID=" + id);
    }
    db().commit();
    EXPECT_EQ(column("select NAME from p where FROM_AT >= " + d.dateTimeText("2010-08-15") +
                     " order by FROM_AT"),
              (std::vector<std::string>{"2010-08-15", "2010-08-15 09:00:00"}));
}

TEST_P(DialectTest, ForUpdateLocksOnlyWhereTheEngineNeedsIt) {
    insert("a");
    db().commit();
    // A row lock lasts until its transaction ends, so the select runs inside a change and the
    // commit below releases it. Where the engine needs no lock the same select must still be valid
    // and return the row.
    db().beginChange();
    EXPECT_EQ(column("select NAME from p where NAME='a'" + dialect().forUpdate()),
              std::vector<std::string>{"a"});
    db().commit();
}

VELKORA_INSTANTIATE_ENGINES(DialectTest);

} // namespace
