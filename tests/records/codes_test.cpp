// The code cache: reading, the one-code-per-colour rule, lookups and order.

#include "records/codes.h"

#include "records/codelist.h"

#include "recordstest.h"

#include <vector>

namespace {

// Exercises the global code cache against a real table on each engine: addCode writes rows through
// insertCode, readCodes loads them, and the lookups then answer from the cache. A write to the
// table does not reach the cache before the next readCodes, so tests reload after a change. The
// cache, its two changed flags and the source of new colours outlive a test, so the fixture resets
// them before the base class sets up and again after it tears down.
class CodesTest : public RecordsTest {
protected:
    void SetUp() override {
        resetCache();
        RecordsTest::SetUp();
    }
    void TearDown() override {
        RecordsTest::TearDown();
        resetCache();
    }
    static void resetCache() {
        codes.clear();
        codesChangedForOptions = false;
        codesChangedForArchive = false;
        setNewCodeColorSource(nullptr);
    }
    // insertCode takes no charge and stores 0, so a charge is set by a second statement. It is
    // pasted in unquoted and must be a number; an empty one leaves the 0.
    void addCode(const std::string& name, int color, const std::string& charge = "") {
        insertCode(q, name, color);
        if (!charge.empty())
            q.execSQL("update codes set APP_CHARGE=" + charge +
                          " where CODE_NAME=" + db().dialect().quote(name),
                      25);
    }
    // Copies each name in the order of the walk, which need not be the order in which readCodes
    // picked the codes.
    static std::vector<std::string> namesInOrder() {
        std::vector<std::string> names;
        forEachCode([&](Code& code) { names.push_back(code.name); });
        return names;
    }
};

TEST_P(CodesTest, ReadCodesFillsTheCacheWithTextsAsStored) {
    // The four codes of a first run.
    addCode("appointment", 8453888, "10");
    addCode("charge 12.50", 16711808, "12.50");
    addCode("not available", 8454143, "0");
    addCode("req attention", 255, "10");
    readCodes(q);
    ASSERT_EQ(codes.size(), 4u);
    const Code charged = codeByColor("16711808");
    EXPECT_EQ(charged.name, "charge 12.50");
    EXPECT_EQ(charged.color, "16711808");
    // A charge comes back without trailing zeros: 12.50 went in and 12.5 is read.
    EXPECT_EQ(charged.charge, "12.5");
    EXPECT_EQ(codeByColor("8453888").charge, "10");
    EXPECT_EQ(codeByColor("8454143").charge, "0");
    EXPECT_EQ(codeByName("req attention").color, "255");
}

TEST_P(CodesTest, InsertCodeWritesChargeZeroAndLeavesTheCacheAlone) {
    addCode("it's new", 4210752);
    EXPECT_TRUE(codes.empty());
    EXPECT_EQ(scalar("select APP_CHARGE from codes"), "0");
    readCodes(q);
    EXPECT_EQ(codeByName("it's new").charge, "0");
    removeCode(q, "it's new");
    EXPECT_EQ(codes.size(), 1u); // until the next reload
    EXPECT_EQ(count("codes"), 0);
    readCodes(q);
    EXPECT_TRUE(codes.empty());
}

TEST_P(CodesTest, EveryReloadSetsBothChangedFlags) {
    addCode("appointment", 1);
    readCodes(q);
    EXPECT_TRUE(codesChangedForOptions);
    EXPECT_TRUE(codesChangedForArchive);
    codesChangedForOptions = false;
    codesChangedForArchive = false;
    readCodes(q); // nothing changed in the table
    EXPECT_TRUE(codesChangedForOptions);
    EXPECT_TRUE(codesChangedForArchive);
}

TEST_P(CodesTest, AnUnknownColourGivesTheDefaultCode) {
    EXPECT_EQ(codeByColor("255").name, ""); // empty cache
    EXPECT_EQ(codeByColor("255").color, "0");
    EXPECT_EQ(codeByColor("255").charge, "0");
    // The default code takes its colour from this source; with none set, as after resetCache, the
    // colour was 0 above.
    setNewCodeColorSource([] { return 8453888; });
    addCode("req attention", 255, "10");
    readCodes(q);
    const Code unknown = codeByColor("256");
    EXPECT_EQ(unknown.name, "");
    EXPECT_EQ(unknown.color, "8453888");
    EXPECT_EQ(unknown.charge, "0");
    EXPECT_EQ(codeByColor(" 255").name, ""); // the colour text must match exactly
    EXPECT_EQ(codeByColor("255").name, "req attention");
}

// Order without case picks alpha over beta and Gamma for colour 255, and those two are not cached
// at all. The walk goes by byte value instead: Z (0x5A) comes before a (0x61), so Zulu precedes
// alpha.
TEST_P(CodesTest, OneCodePerColourTheNameSortedFirstWithoutRegardToCase) {
    addCode("beta", 255, "2");
    addCode("Gamma", 255, "3");
    addCode("alpha", 255, "1");
    addCode("Zulu", 65280, "4");
    readCodes(q);
    EXPECT_EQ(codes.size(), 2u);
    EXPECT_EQ(codeByColor("255").name, "alpha");
    EXPECT_EQ(codeByColor("255").charge, "1");
    EXPECT_EQ(codeByName("beta").name, ""); // not cached
    EXPECT_EQ(namesInOrder(), (std::vector<std::string>{"Zulu", "alpha"}));
}

// On a PostgreSQL server with a linguistic collation "alpha" sorts before
// "Alpha" and "été" before "f"; the cache keeps the same code per colour as
// on SQLite all the same.
TEST_P(CodesTest, TheCodeKeptPerColourDoesNotDependOnTheServersCollation) {
    if (db().dialect().isPostgreSQL()) {
        if (scalar("select count(*) from pg_collation where collname='en-US-x-icu'") == "0")
            GTEST_SKIP() << "the server has no ICU collations";
        // Gives the column an order that differs from byte order, so the expectations hold only if
        // reading does not rely on the column's own collation.
        q.execSQL("alter table codes alter column CODE_NAME type VARCHAR(50) COLLATE "
                  "\"en-US-x-icu\"",
                  25);
    }
    addCode("alpha", 1);
    addCode("Alpha", 1);
    addCode("\xc3\xa9t\xc3\xa9", 2); // été
    addCode("f", 2);
    addCode("Zulu", 3);
    addCode("apple", 3);
    readCodes(q);
    // Alpha and alpha are equal without case, so byte order decides and A (0x41) wins over a
    // (0x61). The first byte of été, 0xC3, is above f (0x66), so f wins. Zulu and apple differ
    // even without case, so apple wins.
    EXPECT_EQ(codeByColor("1").name, "Alpha");
    EXPECT_EQ(codeByColor("2").name, "f");
    EXPECT_EQ(codeByColor("3").name, "apple");
    EXPECT_EQ(namesInOrder(), (std::vector<std::string>{"Alpha", "apple", "f"}));
}

TEST_P(CodesTest, ForEachCodeWalksNamesInOrdinalOrder) {
    const std::vector<std::string> stored = {
        "appointment", "Zulu", "charge 12.50", "app", "\xc3\xa9t\xc3\xa9", "Appointment", "_under"};
    int color = 1;
    for (const std::string& name : stored)
        addCode(name, color++);
    readCodes(q);
    // Byte order puts capitals first, then the underscore (0x5F), small letters and last the
    // non-ASCII é. A name comes before a longer one that begins with it: app before appointment.
    EXPECT_EQ(namesInOrder(),
              (std::vector<std::string>{"Appointment", "Zulu", "_under", "app", "appointment",
                                        "charge 12.50", "\xc3\xa9t\xc3\xa9"}));
    // The handler may change its copy without touching the cache.
    forEachCode([](Code& code) { code.name = "changed"; });
    EXPECT_EQ(codeByColor("1").name, "appointment");
}

TEST_P(CodesTest, TheCodesEditorListsNamesWithoutRegardToCase) {
    int color = 1;
    for (const char* name : {"b0", "C0", "a1", "A0"})
        addCode(name, color++);
    q.execSQL(CodeList::listStatement(db().dialect()), 25);
    std::vector<std::string> names;
    while (q.next())
        names.push_back(q.text("CODE_NAME"));
    // Plain byte order would give A0, C0, a1, b0 instead.
    EXPECT_EQ(names, (std::vector<std::string>{"A0", "a1", "b0", "C0"}));
}

TEST_P(CodesTest, CodeByNameIsExact) {
    addCode("appointment", 8453888, "10");
    readCodes(q);
    EXPECT_EQ(codeByName("appointment").color, "8453888");
    const Code other = codeByName("Appointment");
    EXPECT_EQ(other.name, "");
    EXPECT_EQ(other.charge, "0");
    EXPECT_EQ(codeByName("appointment ").name, "");
    EXPECT_EQ(codeByName("").name, "");
}

TEST_P(CodesTest, ADuplicateNameIsConflict85) {
    addCode("appointment", 1);
    // The name alone must be unique: the second insert fails although its colour differs.
    EXPECT_CONFLICT(addCode("appointment", 2), 85);
}

TEST_P(CodesTest, ALongNameIsCutAlikeOnEveryEngineAndRemovedByTheSameName) {
    // Longer than the column: PostgreSQL would refuse it, SQLite would read it
    // back cut and then find nothing to delete under the name it was given.
    const std::string name = "a code name far too long for its column, " + std::string(40, 'x');
    // The name has 41 characters and 40 x's, 81 in all; the first 50 keep 9 of the x's.
    const std::string stored = name.substr(0, 50);
    addCode(name, 255);
    readCodes(q);
    EXPECT_EQ(codeByColor("255").name, stored);
    EXPECT_EQ(scalar("select count(*) from codes where CODE_NAME=" + db().dialect().quote(stored)),
              "1");
    // The same long name, or the cut one read from the cache, finds the code.
    removeCode(q, name);
    EXPECT_EQ(count("codes"), 0);
    addCode(name, 255);
    readCodes(q);
    removeCode(q, codeByColor("255").name);
    EXPECT_EQ(count("codes"), 0);
    // Two names that differ only after the cut are one code.
    addCode(name, 1);
    EXPECT_CONFLICT(addCode(stored + "yyy", 2), 85);
}

TEST_P(CodesTest, NamesAreQuotedAndEmptyNamesRefused) {
    const std::string name = "x'); delete from codes; --";
    addCode("kept", 1);
    addCode(name, 2);
    readCodes(q);
    EXPECT_EQ(codeByColor("2").name, name);
    removeCode(q, name);
    EXPECT_EQ(count("codes"), 1);
    // A query linked to no database is enough, since the empty name has to be refused before a
    // statement is run.
    Query unlinked;
    EXPECT_PROG_ERROR(insertCode(unlinked, "", 1), "codes.cpp", "Invalid id, cannot insert code");
    EXPECT_PROG_ERROR(removeCode(unlinked, ""), "codes.cpp", "Invalid id, cannot remove code");
}

VELKORA_INSTANTIATE_ENGINES(CodesTest);

} // namespace
