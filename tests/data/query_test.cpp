/*
 * Checks how a Query runs statements and hands out values: reading in blocks of rows, the end of a
 * result, texts of the column types, and errors. Each test works on the query q, linked to the
 * test's connection for the engine in GetParam(). execSQL starts a result, next() moves through it
 * and fetches a new block when the old one is used up, and the fields are read between these
 * calls. The call of next() that returns false also closes the result, after which no field can be
 * read. ValueTest adds a table with one column for each kind of value.
 */
#include "support/testdatabase.h"

#include <QGuiApplication>

#include <functional>
#include <string>

namespace {

class QueryTest : public DatabaseTest {
protected:
    // The base SetUp may skip the test, which only returns from that function, so the link must
    // not be made before IsSkipped() has been asked.
    void SetUp() override {
        DatabaseTest::SetUp();
        if (IsSkipped())
            return;
        link_ = std::make_unique<QueryLink>(db(), q);
    }
    void TearDown() override {
        // The link goes first, while the connection it refers to still exists. After a skip it is
        // null and the reset does nothing.
        link_.reset();
        DatabaseTest::TearDown();
    }

    // A table of n rows numbered 1..n.
    void numbers(int n) {
        // With n = 0 the loop does not run and the table stays empty, which the test of the empty
        // result uses. The commit leaves no change open for the reads that follow.
        q.execSQL("create table numbers (N " + dialect().columnType(ColumnType::Integer) + ")");
        for (int i = 1; i <= n; ++i)
            q.execSQL("insert into numbers values(" + std::to_string(i) + ")");
        db().commit();
    }

    // Walks "select N from numbers order by N" with the row array size and
    // records the fetch calls made before each row.
    std::vector<unsigned> fetchesPerRow(unsigned rowArraySize, int& rows, unsigned& total) {
        std::vector<unsigned> seen;
        q.execSQL("select N from numbers order by N", rowArraySize);
        rows = 0;
        while (q.next()) {
            ++rows;
            EXPECT_EQ(q.text("N"), std::to_string(rows));
            seen.push_back(q.fetchCount());
        }
        // Taken after next() has returned false. The result is closed by then, so this is the
        // count after the reset and not the number of fetches made.
        total = q.fetchCount();
        return seen;
    }

    // The single value of a one-row select.
    std::string value(const std::string& sql) {
        q.execSQL(sql);
        EXPECT_TRUE(q.next()) << sql;
        // The text is taken before the loop below reads on, because the end of the result closes
        // it and its columns are gone. Column 1 is used since a computed column has no name common
        // to the engines.
        std::string v = q.asText(q.fieldByColumn(1));
        while (q.next()) {
        }
        return v;
    }

    Query q;
    std::unique_ptr<QueryLink> link_;
};

TEST_P(QueryTest, ReadsSixtyRowsInBlocksOfTwentyFive) {
    numbers(60);
    int rows = 0;
    unsigned total = 0;
    // Rows 1 to 25 come with fetch 1, rows 26 to 50 with fetch 2 and the last ten with fetch 3.
    // The vector counts from 0, so its entries 24 and 25 lie on both sides of the first block's
    // end.
    const std::vector<unsigned> fetches = fetchesPerRow(25, rows, total);
    EXPECT_EQ(rows, 60);
    ASSERT_EQ(fetches.size(), 60u);
    EXPECT_EQ(fetches[0], 1u);
    EXPECT_EQ(fetches[24], 1u);
    EXPECT_EQ(fetches[25], 2u);
    EXPECT_EQ(fetches[49], 2u);
    EXPECT_EQ(fetches[50], 3u);
    EXPECT_EQ(fetches[59], 3u);
    // The fourth fetch delivers nothing and ends the result, which closes it.
    EXPECT_EQ(total, 0u) << "closeSQL resets the count";
    EXPECT_EQ(q.columnCount(), 0);
    // Asking for a column after the end is an error. While a result is open, a column number that
    // does not exist gives an empty value instead.
    EXPECT_THROW(q.fieldByColumn(1), DBException);
}

TEST_P(QueryTest, ExactlyOneBlockEndsOnTheSecondFetch) {
    numbers(25);
    q.execSQL("select N from numbers order by N", 25);
    for (int i = 1; i <= 25; ++i)
        ASSERT_TRUE(q.next()) << i;
    // The 25 rows fill the block exactly, and a full block does not show whether more follow.
    // Still one fetch so far; only another one can find the end.
    EXPECT_EQ(q.fetchCount(), 1u);
    EXPECT_EQ(q.rowsFetched(), 25u);
    EXPECT_FALSE(q.next()); // 26th call: the second fetch has no data
}

TEST_P(QueryTest, ShortResultEndsOnTheFourthNext) {
    numbers(3);
    q.execSQL("select N from numbers order by N", 25);
    EXPECT_TRUE(q.next());
    EXPECT_TRUE(q.next());
    EXPECT_TRUE(q.next());
    // Only 3 of the 25 places in the block are filled. next() has to stop at this number, or it
    // would hand out the unused places as rows.
    EXPECT_EQ(q.rowsFetched(), 3u);
    EXPECT_FALSE(q.next());
}

TEST_P(QueryTest, RowArraySizeOneFetchesOnEveryNext) {
    numbers(4);
    int rows = 0;
    unsigned total = 0;
    const std::vector<unsigned> fetches = fetchesPerRow(1, rows, total);
    // With one row to a block, each row costs a fetch of its own, so the count equals the row
    // number.
    EXPECT_EQ(fetches, (std::vector<unsigned>{1, 2, 3, 4}));
    EXPECT_EQ(q.rowArraySize(), 1u);
}

TEST_P(QueryTest, EmptyResultEndsAtOnce) {
    numbers(0);
    // The return value tells of a result with one column even though it has no rows; a statement
    // without a result, like the update in the next test, returns 0.
    EXPECT_EQ(q.execSQL("select N from numbers"), 1);
    EXPECT_FALSE(q.next());
}

TEST_P(QueryTest, StatementsWithoutResultBindNothing) {
    numbers(2);
    EXPECT_EQ(q.execSQL("update numbers set N=N+10"), 0);
    EXPECT_EQ(q.rowsAffected(), 2);
    EXPECT_EQ(q.columnCount(), 0);
    db().commit();
}

TEST_P(QueryTest, DeleteOfNoRowAnswersNoData) {
    numbers(1);
    q.execSQL("delete from numbers where N=99");
    // ODBC answers a delete that finds no row with SQL_NO_DATA. This is not an error, so nothing
    // is thrown and the count of affected rows is 0.
    EXPECT_EQ(q.lastResult(), SQL_NO_DATA);
    EXPECT_EQ(q.rowsAffected(), 0);
    q.execSQL("delete from numbers where N=1");
    EXPECT_EQ(q.lastResult(), SQL_SUCCESS);
    EXPECT_EQ(q.rowsAffected(), 1);
    db().rollback();
}

// Inherits q and the helpers of QueryTest, but not its tests, which belong to the fixture they
// name.
class ValueTest : public QueryTest {
protected:
    void SetUp() override {
        QueryTest::SetUp();
        if (IsSkipped())
            return;
        const Dialect& d = dialect();
        // The column types come from the dialect, so the same table and the same expected texts
        // serve both engines.
        q.execSQL("create table vals (ID " + d.columnType(ColumnType::Autonumber) + ", NAME " +
                  d.columnType(ColumnType::Text, 30) + ", MEMO " + d.columnType(ColumnType::Memo) +
                  ", FLAG " + d.columnType(ColumnType::Flag) + ", CHARGE " +
                  d.columnType(ColumnType::Charge) + ", WHEN_AT " +
                  d.columnType(ColumnType::DateTime) + ", N " + d.columnType(ColumnType::Integer) +
                  ")");
        db().commit();
    }

    // Inserts one row and returns its id.
    std::string insert(const std::string& name, const std::string& memo, const std::string& flag,
                       const std::string& charge, const std::string& when, const std::string& n) {
        // The arguments go into the statement as they are: the caller quotes texts through the
        // dialect and passes the word NULL for a missing value.
        q.execSQL("insert into vals (NAME,MEMO,FLAG,CHARGE,WHEN_AT,N) values(" + name + "," + memo +
                  "," + flag + "," + charge + "," + when + "," + n + ")");
        q.execSQL(dialect().lastIdSelect());
        EXPECT_TRUE(q.next());
        const std::string id = q.text("LAST_ID");
        // The id is a single row. This call finds the end and closes the result, so the query is
        // free for the next statement.
        EXPECT_FALSE(q.next());
        return id;
    }
};

TEST_P(ValueTest, ReadsTheSameTextsOnEveryEngine) {
    const Dialect& d = dialect();
    // The first time is midnight and must read as the bare date; the second has a time of day,
    // which must be kept to the second.
    const std::string midnight = d.dateTime(DateTime::encodeDate(2010, 8, 15));
    const std::string afternoon = d.dateTime(DateTime::encodeDateTime(2010, 8, 15, 13, 54, 3));
    const std::string a = insert(d.quote("a"), d.quote("memo"), "1", "12.5", midnight, "7");
    const std::string b = insert(d.quote("b"), "NULL", "0", "-45.25", afternoon, "NULL");
    const std::string c = insert(d.quote("c"), "NULL", "0", "10", "NULL", "-3");
    db().commit();
    EXPECT_EQ(a, "1");
    EXPECT_EQ(b, "2");

    q.execSQL("select ID,NAME,MEMO,FLAG,CHARGE,WHEN_AT,N from vals order by ID");
    std::vector<std::vector<std::string>> rows;
    // Read into a text that holds another value (a list's cell read again)
    // every value reads the same.
    std::string into = "a longer text held before, longer than any value";
    while (q.next()) {
        std::vector<std::string> row;
        for (unsigned col = 1; col <= 7; ++col) {
            row.push_back(q.asText(q.fieldByColumn(col)));
            q.readText(q.fieldByColumn(col), into);
            EXPECT_EQ(into, row.back()) << col;
        }
        rows.push_back(row);
    }
    // A missing value reads as an empty text in any column, and a charge has no needless decimals:
    // 10 stays "10", not "10.00".
    const std::vector<std::vector<std::string>> expected = {
        {"1", "a", "memo", "1", "12.5", "2010-08-15", "7"},
        {"2", "b", "", "0", "-45.25", "2010-08-15 13:54:03", ""},
        {"3", "c", "", "0", "10", "", "-3"},
    };
    EXPECT_EQ(rows, expected);
}

TEST_P(ValueTest, ComputedValuesReadLikeTheirColumns) {
    const Dialect& d = dialect();
    insert(d.quote("a"), "NULL", "1", "10", d.dateTime(DateTime::encodeDate(2010, 8, 15)), "1");
    insert(d.quote("b"), "NULL", "1", "2.5",
           d.dateTime(DateTime::encodeDateTime(2010, 8, 14, 13, 54, 3)), "2");
    db().commit();
    // SQLite gives no declared type for an expression, so the date and the plain number must be
    // recognized in another way than for a stored column.
    EXPECT_EQ(value("select max(WHEN_AT) as until from vals"), "2010-08-15");
    EXPECT_EQ(value("select min(WHEN_AT) from vals"), "2010-08-14 13:54:03");
    EXPECT_EQ(value("select sum(CHARGE) from vals"), "12.5");
    EXPECT_EQ(value("select sum(CHARGE) from vals where NAME='a'"), "10");
    EXPECT_EQ(value("select count(*) from vals"), "2");
    EXPECT_EQ(value("select sum(N) from vals"), "3");
    EXPECT_EQ(value("select max(FLAG) from vals"), "1");
    // MEMO is NULL in both rows, so they form one group and the condition picks max(WHEN_AT), the
    // date without a time. The result type of such a choice is not declared anywhere either.
    EXPECT_EQ(value("select " + d.iif(d.isNull("MEMO"), "max(WHEN_AT)", "min(WHEN_AT)") +
                    " as until from vals group by MEMO"),
              "2010-08-15");
}

TEST_P(ValueTest, NullsAndMissingColumnsReadEmpty) {
    const Dialect& d = dialect();
    insert(d.quote(""), "NULL", "0", "NULL", "NULL", "NULL");
    db().commit();
    q.execSQL("select * from vals");
    ASSERT_TRUE(q.next());
    for (const char* column : {"MEMO", "CHARGE", "WHEN_AT", "N", "NAME", "NO_SUCH_COLUMN"})
        EXPECT_EQ(q.text(column), "") << column;
    const FieldValue missing = q.fieldByName("NO_SUCH_COLUMN");
    EXPECT_EQ(missing.column, 0);
    // SQL_NULL_DATA is -1 as well, so the indicator cannot tell a missing column from a NULL
    // value. The column number does: it is 0 only for the missing one, as real columns count from
    // 1.
    EXPECT_EQ(missing.indicator, -1);
    EXPECT_EQ(missing.data, nullptr);
    EXPECT_EQ(q.fieldByColumn(99).column, 0);
    EXPECT_EQ(q.asText(q.fieldByColumn(0)), "");
    EXPECT_EQ(q.fieldByName("MEMO").indicator, SQL_NULL_DATA);
}

TEST_P(ValueTest, FieldByNameIgnoresCase) {
    const Dialect& d = dialect();
    insert(d.quote("Case"), "NULL", "1", "0", "NULL", "5");
    db().commit();
    // PostgreSQL turns an unquoted alias into lower case and SQLite keeps it as written. Only a
    // search that ignores case finds "NUMBER" on both.
    q.execSQL("select NAME, N as Number from vals");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("name"), "Case");
    EXPECT_EQ(q.text("NAME"), "Case");
    EXPECT_EQ(q.text("number"), "5");
    EXPECT_EQ(q.text("NUMBER"), "5");
    EXPECT_EQ(q.fieldByName("Name").column, 1);
}

TEST_P(ValueTest, TextsRoundTripUnchanged) {
    const Dialect& d = dialect();
    std::string long4000;
    // Each round adds 4 characters in 10 bytes, which makes 4000 characters or 10000 bytes. That
    // stays below the 4095 characters to which a memo is read.
    for (int i = 0; i < 1000; ++i)
        long4000 += "aé€𝄞"; // 1, 2, 3 and 4 bytes of UTF-8
    const std::vector<std::string> texts = {
        "O'Brien, \"Jr\"",
        "it''s; -- not a comment",
        "Zoë Ångström, Łódź 漢字",
        "C:\\docs\\2010-08\\12\\letter0.doc",
        "100% _match_ !",
        "line one\nline two\ttab",
        long4000,
    };
    for (const std::string& text : texts) {
        q.execSQL("delete from vals");
        // NAME holds 30 characters, so a longer text goes into MEMO only. size() counts bytes and
        // is therefore the stricter measure: the text with "Łódź" is over 30 bytes but under 30
        // characters, and is checked in MEMO alone.
        insert(d.quote(text.size() > 30 ? "long" : text), d.quote(text), "0", "0", "NULL", "0");
        q.execSQL("select NAME, MEMO from vals");
        ASSERT_TRUE(q.next());
        if (text.size() <= 30) {
            EXPECT_EQ(q.text("NAME"), text);
        }
        EXPECT_EQ(q.text("MEMO"), text) << text.substr(0, 40);
        EXPECT_FALSE(q.next());
    }
    db().commit();
}

TEST_P(ValueTest, MemoTextsAreReadUpTo4095Characters) {
    const Dialect& d = dialect();
    const std::string longer(5000, 'x');
    std::string wide;
    // The sign takes 3 bytes in UTF-8, so this text has 15000 bytes. The expected 4095 signs are
    // 12285 bytes: the limit counts characters, and no sign may be cut in half.
    for (int i = 0; i < 5000; ++i)
        wide += "€";
    insert(d.quote("a"), d.quote(longer), "0", "0", "NULL", "0");
    insert(d.quote("b"), d.quote(wide), "0", "0", "NULL", "0");
    db().commit();
    q.execSQL("select MEMO from vals order by ID");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("MEMO"), std::string(4095, 'x'));
    ASSERT_TRUE(q.next());
    std::string expected;
    for (int i = 0; i < 4095; ++i)
        expected += "€";
    EXPECT_EQ(q.text("MEMO"), expected) << "cut on a character boundary";
}

TEST_P(ValueTest, MidnightReadsAsTheDateAlone) {
    const Dialect& d = dialect();
    insert(d.quote("a"), "NULL", "0", "0", d.dateTimeText("2010-08-15"), "0");
    insert(d.quote("b"), "NULL", "0", "0", d.dateTimeText("2010-08-15 13:54:03"), "0");
    // The value 0 is a real date, 1899-12-30, and must not read as empty. The next row is the same
    // day with a time, which must appear together with the date.
    insert(d.quote("c"), "NULL", "0", "0", d.dateTime(0), "0");
    insert(d.quote("d"), "NULL", "0", "0", d.dateTimeText("1899-12-30 02:30:00"), "0");
    db().commit();
    q.execSQL("select WHEN_AT from vals order by ID");
    std::vector<std::string> seen;
    while (q.next())
        seen.push_back(q.text("WHEN_AT"));
    EXPECT_EQ(seen, (std::vector<std::string>{"2010-08-15", "2010-08-15 13:54:03", "1899-12-30",
                                              "1899-12-30 02:30:00"}));
}

TEST_P(QueryTest, UnboundColumnsReadEmptyAndUnsupportedTypesSaySo) {
    const std::string blobType = dialect().isSQLite() ? "BLOB" : "BYTEA";
    q.execSQL("create table bin (B " + blobType + ", N INTEGER)");
    // Each engine has its own way to write the same two bytes.
    q.execSQL(dialect().isSQLite() ? "insert into bin values(x'0102', 1)"
                                   : "insert into bin values('\\x0102'::bytea, 1)");
    db().commit();
    q.execSQL("select B, N from bin");
    ASSERT_TRUE(q.next());
    const FieldValue b = q.fieldByName("B");
    // A binary column is left unbound, and its indicator of -1 makes it look like NULL, so it
    // reads as empty. The column N behind it must still be delivered.
    EXPECT_FALSE(b.bound);
    EXPECT_EQ(b.indicator, -1);
    EXPECT_EQ(q.asText(b), "");
    EXPECT_EQ(q.text("N"), "1");
    if (dialect().isPostgreSQL()) {
        q.execSQL("select true as bit_column, interval '1 day' as iv");
        ASSERT_TRUE(q.next());
        const FieldValue bit = q.fieldByName("bit_column");
        // psqlODBC hands Booleans over as characters unless told otherwise.
        EXPECT_EQ(q.asText(bit), bit.sqlType == SQL_BIT ? "SQL TYPE NOT SUPPORTED" : "1");
    }
}

TEST_P(QueryTest, SmallIntegersFollowTheirUnsignedFlagAndBitsAreNotSupported) {
    if (!dialect().isSQLite())
        GTEST_SKIP() << "PostgreSQL has neither unsigned nor bit columns";
    q.execSQL("create table small (U SMALLINT UNSIGNED, S SMALLINT, T TINYINT, B BIT)");
    q.execSQL("insert into small values(65535, -1, -1, 1)");
    db().commit();
    q.execSQL("select U, S, T, B from small");
    ASSERT_TRUE(q.next());
    // 65535 and -1 have the same 16 bits in a small integer. Only the unsigned flag of the column
    // tells whether to print U as 65535 or S as -1.
    const FieldValue u = q.fieldByName("U");
    const FieldValue s = q.fieldByName("S");
    const FieldValue b = q.fieldByName("B");
    EXPECT_EQ(u.sqlType, SQL_SMALLINT);
    EXPECT_EQ(u.isUnsigned, SQL_TRUE);
    EXPECT_EQ(q.asText(u), "65535");
    EXPECT_EQ(s.isUnsigned, SQL_FALSE);
    EXPECT_EQ(q.asText(s), "-1");
    EXPECT_EQ(q.text("T"), "-1");
    EXPECT_EQ(b.sqlType, SQL_BIT);
    EXPECT_EQ(q.asText(b), "SQL TYPE NOT SUPPORTED");
}

TEST_P(QueryTest, ErrorsOfAnIdleQueryNameTheOperation) {
    Query idle;
    // The inner catch checks the text and throws again, so that the outer check still sees the
    // type of the exception.
    EXPECT_THROW(
        {
            try {
                idle.execSQL("select 1");
            } catch (const DBException& e) {
                EXPECT_STREQ(e.what(), "prepSQL - No connection");
                throw;
            }
        },
        DBException);
    // A query that was never linked misses its statement before anything else, so each of these
    // calls names itself and not the connection.
    const struct {
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {[&] { idle.doExecSQL(); }, "doExecSQL - No query to process"},
        {[&] { idle.next(); }, "next - No query to process"},
        {[&] { idle.fieldByColumn(1); }, "fieldByColumn - No query to process"},
        {[&] { idle.fieldByName("x"); }, "fieldByName - No query to process"},
    };
    for (const auto& c : cases) {
        try {
            c.call();
            ADD_FAILURE() << c.text;
        } catch (const DBException& e) {
            EXPECT_STREQ(e.what(), c.text);
        }
    }
    // A linked query that ran a statement without result has no columns.
    q.execSQL("create table e (N INTEGER)");
    try {
        q.fieldByName("N");
        ADD_FAILURE();
    } catch (const DBException& e) {
        EXPECT_STREQ(e.what(), "fieldByName - No query to process");
    }
    db().commit();
}

TEST_P(QueryTest, SyntaxErrorCarriesTheDiagnostics) {
    try {
        q.execSQL("selec nonsense");
        FAIL() << "no exception";
    } catch (const DBException& e) {
        const std::string text = e.what();
        ASSERT_FALSE(e.errors.empty());
        const database_error& first = e.errors.front();
        // Only the beginning is compared, because the driver may add further records after the
        // first.
        const std::string expectedStart =
            std::string("\n[1]:: SQL state:") + first.sqlState +
            ", Native error code:" + std::to_string(first.nativeError) +
            ", Message:" + first.message + "\n";
        EXPECT_EQ(text.substr(0, expectedStart.size()), expectedStart);
        EXPECT_NE(text.find("selec"), std::string::npos);
        EXPECT_EQ(std::string(first.sqlState).size(), 5u);
        EXPECT_EQ(conflictMessageId(e), 0);
    }
    // The query is usable again afterwards.
    numbers(1);
    q.execSQL("select N from numbers");
    EXPECT_TRUE(q.next());
}

TEST_P(QueryTest, PreparingAgainDiscardsTheResult) {
    numbers(3);
    q.execSQL("select N from numbers order by N");
    ASSERT_TRUE(q.next());
    // The first result still has two unread rows. Preparing again drops them together with their
    // columns, so N now reads empty like any unknown name, while T is 1 * 10.
    q.execSQL("select N * 10 as T from numbers order by N");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("T"), "10");
    EXPECT_EQ(q.text("N"), "");
}

TEST_P(QueryTest, WaitCursorIsTakenBackAlsoAfterAFailure) {
    static int argc = 1;
    static char name[] = "test";
    static char* argv[] = {name};
    // Qt allows one application object at a time and keeps using argc and argv while it lives.
    // Static variables make it once and keep all three until the program ends, although this test
    // runs for several engines.
    static QGuiApplication app(argc, argv); // the wait cursor needs a screen
    numbers(2);
    q.execSQL("select N from numbers");
    while (q.next()) {
    }
    // A null cursor means that none is set over the normal one. It must be so after a result read
    // to its end and again after a statement that threw.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_THROW(q.execSQL("select nothing from nowhere"), DBException);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

VELKORA_INSTANTIATE_ENGINES(QueryTest);
VELKORA_INSTANTIATE_ENGINES(ValueTest);

} // namespace
