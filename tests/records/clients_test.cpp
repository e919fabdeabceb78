// Persons: display text, single columns, inserts with their new ids, deletes.

#include "records/clients.h"

#include "recordstest.h"

#include <QDate>

#include <set>

namespace {

class ClientsTest : public RecordsTest {};

// Leaves PERSONAL_ID empty; insertPerson fills it in on the object it is given.
Person person(const std::string& lastName, const std::string& telephone = "",
              const std::string& telephone2 = "") {
    Person p;
    p.LASTNAME = lastName;
    p.TELEPHONE = telephone;
    p.TELEPHONE2 = telephone2;
    p.CREATED_BY = "tester";
    return p;
}

TEST_P(ClientsTest, ConsecutiveInsertsGetDifferentIdsThatReadBackTheirOwnRows) {
    std::set<std::string> ids;
    for (const char* name : {"first", "second", "third"}) {
        Person p = person(name);
        insertPerson(q, p);
        // The reads below need an id, so an empty one ends the test here.
        ASSERT_FALSE(p.PERSONAL_ID.empty());
        // insert() reports false in second when the set already holds the id, which is how a
        // reused id shows.
        EXPECT_TRUE(ids.insert(p.PERSONAL_ID).second) << "id reused: " << p.PERSONAL_ID;
        EXPECT_EQ(getPersonField(q, p.PERSONAL_ID, "LASTNAME"), name);
    }
    // Ends the write transaction before the other connection inserts: SQLite allows one writer at
    // a time, so an open one would block it. The commit on the second connection below does the
    // same in the other direction.
    db().commit();

    // Another workstation's insert in between does not change the id this
    // connection reads for its own insert.
    Query other;
    QueryLink link(second(), other);
    Person theirs = person("theirs");
    insertPerson(other, theirs);
    second().commit();
    Person mine = person("mine");
    insertPerson(q, mine);
    EXPECT_NE(mine.PERSONAL_ID, theirs.PERSONAL_ID);
    EXPECT_EQ(getPersonField(q, mine.PERSONAL_ID, "LASTNAME"), "mine");
    // Readable over this connection because the other one has committed its row.
    EXPECT_EQ(getPersonField(q, theirs.PERSONAL_ID, "LASTNAME"), "theirs");
    db().commit();
}

struct StoredText {
    const char* column;
    const char* text;
};

TEST_P(ClientsTest, TextsAreStoredUnchangedAndNeverRunAsSql) {
    // The texts mix quotes, semicolons, comment signs, backslashes, line breaks, LIKE wildcards
    // and characters of several bytes. Each has to come back byte for byte.
    const StoredText cases[] = {
        {"LASTNAME", "O'Brien"},
        {"LASTNAME", "x'); DROP TABLE personal;--"},
        {"LASTNAME", "''''"},
        {"LASTNAME", "M\xc3\xbcller-L\xc3\xbc"
                     "denscheid"}, // Müller-Lüdenscheid
        {"LASTNAME", "\xc5\xbb\xc3\xb3\xc5\x82\xc4\x87 \xe6\x9d\xb1\xe4\xba\xac"}, // Żółć 東京
        {"LASTNAME", "back\\slash \\' end"},
        {"ADDRESS", "O'Brien; DROP TABLE personal;--"},
        {"CITY", "'; delete from personal; --"},
        {"MEMOTEXT", "line one\nline 'two'\n\"three\" % _ ; --"},
    };
    for (const StoredText& c : cases) {
        SCOPED_TRACE(std::string(c.column) + ": " + c.text);
        Person p = person("name");
        // Chooses the member that belongs to the column; the conditional yields the member itself,
        // so the assignment goes into p. A column not listed in the chain would end up in
        // MEMOTEXT.
        const std::string column = c.column;
        (column == "LASTNAME"  ? p.LASTNAME
         : column == "ADDRESS" ? p.ADDRESS
         : column == "CITY"    ? p.CITY
                               : p.MEMOTEXT) = c.text;
        insertPerson(q, p);
        EXPECT_EQ(getPersonField(q, p.PERSONAL_ID, c.column), c.text);
    }
    db().commit();
    // Had one of the texts run as a statement, a table would be missing here or the row count
    // below would be too low.
    for (const Schema::Table& table : Schema::tables())
        EXPECT_TRUE(Schema::tableExists(q, table.name)) << table.name;
    EXPECT_EQ(count("personal"), static_cast<int>(std::size(cases)));
}

// Repeats whole pieces, so a character of several bytes stays intact; the constructor of
// std::string can only repeat a single byte.
std::string repeated(const std::string& piece, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += piece;
    return out;
}

struct FittedText {
    const char* column;
    std::string text;
    // What must be in the column afterwards; the same as text where nothing has to be cut.
    std::string stored;
};

// PostgreSQL refuses a text longer than its column and SQLite keeps it whole
// but reads it back cut: texts are cut to the column before they are written,
// so both engines hold, and show, the same text.
TEST_P(ClientsTest, TextsLongerThanTheirColumnsAreStoredCutAlikeOnEveryEngine) {
    // Shows that sizes count characters: 30 of these are 60 bytes and still fit LASTNAME, and of
    // 31 only the last is cut.
    const std::string e = "\xc3\xa9"; // one character, two bytes
    // The cut falls between characters: 29 x and two three-byte characters are 31, so the first of
    // the two stays whole. "Łódź " has five characters, so seven of them make 35 and six fill the
    // 30 of CITY. In ADDRESS 59 letters and two quotes make 61 of 60; a quote counts once,
    // whatever its escaping in SQL takes.
    const FittedText cases[] = {
        // 31 characters: the last one does not fit the 30 of LASTNAME.
        {"LASTNAME", "O'Brien; DROP TABLE personal;--", "O'Brien; DROP TABLE personal;-"},
        {"LASTNAME", repeated(e, 31), repeated(e, 30)},
        {"LASTNAME", repeated(e, 30), repeated(e, 30)},
        {"LASTNAME", std::string(29, 'x') + "\xe6\x9d\xb1\xe4\xba\xac",
         std::string(29, 'x') + "\xe6\x9d\xb1"},
        {"ADDRESS", std::string(59, 'a') + "''", std::string(59, 'a') + "'"},
        {"POSTCODE", "1234 AB 5678 9", "1234 AB 5678"},
        {"CITY", repeated("Łódź ", 7), repeated("Łódź ", 6)},
        {"TELEPHONE", "+31 (0)20 123 45 67", "+31 (0)20 123 45"},
        {"TELEPHONE2", std::string(17, '9'), std::string(16, '9')},
        {"CREATED_BY", std::string(300, 'u'), std::string(255, 'u')},
        {"MEMOTEXT", std::string(3000, 'm'), std::string(3000, 'm')}, // a memo has no size
    };
    for (const FittedText& c : cases) {
        // Only the start of the text goes into the trace, as the longest one has 3000 characters.
        SCOPED_TRACE(std::string(c.column) + ": " + c.text.substr(0, 40));
        Person p = person("name");
        const std::string column = c.column;
        (column == "LASTNAME"     ? p.LASTNAME
         : column == "ADDRESS"    ? p.ADDRESS
         : column == "POSTCODE"   ? p.POSTCODE
         : column == "CITY"       ? p.CITY
         : column == "TELEPHONE"  ? p.TELEPHONE
         : column == "TELEPHONE2" ? p.TELEPHONE2
         : column == "CREATED_BY" ? p.CREATED_BY
                                  : p.MEMOTEXT) = c.text;
        insertPerson(q, p);
        EXPECT_EQ(getPersonField(q, p.PERSONAL_ID, c.column), c.stored);
        // What the engine holds, not only what a read shows.
        EXPECT_EQ(scalar("select count(*) from personal where PERSONAL_ID=" + p.PERSONAL_ID +
                         " and " + c.column + "=" + db().dialect().quote(c.stored)),
                  "1");
    }
    db().commit();
    for (const Schema::Table& table : Schema::tables())
        EXPECT_TRUE(Schema::tableExists(q, table.name)) << table.name;
    EXPECT_EQ(count("personal"), static_cast<int>(std::size(cases)));
}

TEST_P(ClientsTest, InsertWritesTheFixedColumns) {
    Person p = person("employee3", "0501", "");
    p.ADDRESS = "Main street 1";
    p.POSTCODE = "1234 AB";
    p.CITY = "Town";
    p.HIDDEN = true;
    p.MEMOTEXT = "note";
    insertPerson(q, p);
    const std::string id = p.PERSONAL_ID;
    // The test sets no value for these three columns nor for BIRTHDATE below; the insert still
    // gives them a definite one.
    EXPECT_EQ(getPersonField(q, id, "FIRSTNAME"), "");
    EXPECT_EQ(getPersonField(q, id, "PREFIX"), "");
    EXPECT_EQ(getPersonField(q, id, "INITIALS"), "");
    EXPECT_EQ(getPersonField(q, id, "ADDRESS"), "Main street 1");
    EXPECT_EQ(getPersonField(q, id, "POSTCODE"), "1234 AB");
    EXPECT_EQ(getPersonField(q, id, "CITY"), "Town");
    EXPECT_EQ(getPersonField(q, id, "BIRTHDATE"), "1899-12-30");
    EXPECT_EQ(getPersonField(q, id, "HIDDEN"), "1");
    EXPECT_EQ(getPersonField(q, id, "CREATED_BY"), "tester");
    EXPECT_EQ(getPersonField(q, id, "MEMOTEXT"), "note");
    // Only the day is compared, since the time of the insert cannot be known beforehand.
    EXPECT_THAT(getPersonField(q, id, "CREATED_DATE"),
                testing::StartsWith(QDate::currentDate().toString("yyyy-MM-dd").toStdString()));

    // A person whose HIDDEN is left alone is stored with 0, against the 1 above.
    Person shown = person("shown");
    insertPerson(q, shown);
    EXPECT_EQ(getPersonField(q, shown.PERSONAL_ID, "HIDDEN"), "0");
}

struct DisplayCase {
    const char* lastName;
    const char* telephone;
    const char* telephone2;
    const char* text;
};

TEST_P(ClientsTest, DisplayTextIsNameAndBothTelephones) {
    // The brackets and the slash are written even when there is nothing to put between them, so a
    // person without any data gives " (/)" with its leading blank.
    const DisplayCase cases[] = {
        {"employee3", "0501", "", "employee3 (0501/)"},
        {"Smith", "020-1234", "06-9876", "Smith (020-1234/06-9876)"},
        {"", "", "", " (/)"},
    };
    for (const DisplayCase& c : cases) {
        Person p = person(c.lastName, c.telephone, c.telephone2);
        insertPerson(q, p);
        EXPECT_EQ(getPersonText(q, p.PERSONAL_ID), c.text);
    }
    // NULL columns read as empty texts.
    q.execSQL("insert into personal (LASTNAME) values('bare')", 25);
    // The id is asked for right after the insert, before another insert on this connection can
    // replace it. The telephones are missing from the statement and therefore NULL.
    EXPECT_EQ(getPersonText(q, scalar(db().dialect().lastIdSelect())), "bare (/)");
}

TEST_P(ClientsTest, AnEmptyIdHasNoTextAndRunsNoStatement) {
    Query unlinked; // any statement on it would throw "prepSQL - No connection"
    EXPECT_EQ(getPersonText(unlinked, ""), "");
}

// A well-formed id without a row is an error meant for the user, for the display text as well as
// for a single column. Malformed ids are program errors instead, as the last test shows.
TEST_P(ClientsTest, ADeletedPersonIsMessage19) {
    Person p = person("leaving");
    insertPerson(q, p);
    removePerson(q, p.PERSONAL_ID);
    EXPECT_USER_ERROR(getPersonText(q, p.PERSONAL_ID), 19);
    EXPECT_USER_ERROR(getPersonField(q, p.PERSONAL_ID, "LASTNAME"), 19);
    // Deleting again affects no row and is no error.
    EXPECT_NO_THROW(removePerson(q, p.PERSONAL_ID));
}

TEST_P(ClientsTest, RemovePersonDeletesOnlyThePersonalRow) {
    Person p = person("client");
    insertPerson(q, p);
    Person other = person("other");
    insertPerson(q, other);
    // This row holds the person's id in two of its three columns, so it would be the one to go if
    // the delete reached beyond personal.
    q.execSQL("insert into employees values(1," + p.PERSONAL_ID + "," + p.PERSONAL_ID + ")", 25);
    removePerson(q, p.PERSONAL_ID);
    EXPECT_EQ(count("personal"), 1);
    EXPECT_EQ(getPersonField(q, other.PERSONAL_ID, "LASTNAME"), "other");
    // The row stays although its person is gone: removePerson leaves rows in other tables to its
    // caller.
    EXPECT_EQ(count("employees"), 1);
}

TEST_P(ClientsTest, BadIdsAndColumnsAreProgramErrorsBeforeAnyStatement) {
    // Without a connection any statement would fail with a message of its own, so the expected
    // messages prove that the arguments are checked first.
    Query unlinked;
    EXPECT_PROG_ERROR(getPersonField(unlinked, "", "POSTCODE"), "clients.cpp",
                      "Invalid id, cannot get POSTCODE");
    // Starts with a digit, so a check of the first character alone would let it pass; the whole id
    // has to be a number.
    EXPECT_PROG_ERROR(getPersonField(unlinked, "1 or 1=1", "POSTCODE"), "clients.cpp",
                      "Invalid id, cannot get POSTCODE");
    // The id is valid here, so only the check of the column can raise the error. Its message
    // repeats the refused name in full.
    EXPECT_PROG_ERROR(getPersonField(unlinked, "1", "LASTNAME from personal; --"), "clients.cpp",
                      "Invalid column LASTNAME from personal; --");
    EXPECT_PROG_ERROR(removePerson(unlinked, ""), "clients.cpp",
                      "Invalid id, cannot remove person");
    EXPECT_PROG_ERROR(removePerson(unlinked, "0;delete from personal"), "clients.cpp",
                      "Invalid id, cannot remove person");
    // Unlike the empty id, which gives an empty text, an id that is not a number is refused here
    // too.
    EXPECT_PROG_ERROR(getPersonText(unlinked, "x"), "clients.cpp", "Invalid id, cannot get person");
}

// The TEST_P bodies above do not run until the suite is instantiated, which this does for the
// database engines.
VELKORA_INSTANTIATE_ENGINES(ClientsTest);

} // namespace
