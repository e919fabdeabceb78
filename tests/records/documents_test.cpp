// Documents: ids, unique names, inserts, deletes and the links to appointments.

#include "records/clients.h"
#include "records/tracks.h"

#include "recordstest.h"

#include <QDate>

#include <vector>

namespace {

// Splitting needs no database.

struct SplitCase {
    // The id as a caller would hand it over; the next two fields are the parts that splitDocId
    // must return for it.
    const char* docId;
    const char* personalId;
    const char* docName;
};

// The name part follows SQL quoting: the outer quotes go and a doubled quote inside becomes one.
// So 12,'''' gives a name of a single quote, and 12,'it''s.doc' gives it's.doc.
TEST(DocumentIdTest, SplitsPersonAndQuotedName) {
    // Blanks count only inside the quotes: around the person id and before the opening quote they
    // are dropped, within the name they stay. A comma inside the quotes does not separate, a name
    // without quotes is taken as it is, and a backslash has no special meaning.
    const SplitCase cases[] = {
        {"12,'letter0.doc'", "12", "letter0.doc"},
        {"12,'a, b.doc'", "12", "a, b.doc"},
        {"12,'it''s.doc'", "12", "it's.doc"},
        {"12,''''", "12", "'"},
        {"12,'  spaced  .doc  '", "12", "  spaced  .doc  "},
        {"12, 'after blank.doc'", "12", "after blank.doc"},
        {" 12 ,'x.doc' ", "12", "x.doc"},
        {"12,plain.doc", "12", "plain.doc"},
        {"12,'back\\slash.doc'", "12", "back\\slash.doc"},
        {"12,'\xc3\xa9t\xc3\xa9, \xe6\x9d\xb1.doc'", "12", "\xc3\xa9t\xc3\xa9, \xe6\x9d\xb1.doc"},
        {"12,''", "12", ""},
    };
    for (const SplitCase& c : cases) {
        SCOPED_TRACE(c.docId);
        // Both outputs start with a text no case expects, so a part that is not written shows up.
        // This matters for 12,'' where the result is an empty name and an untouched empty string
        // would pass unnoticed.
        std::string personalId = "old", docName = "old";
        EXPECT_TRUE(splitDocId(c.docId, personalId, docName));
        EXPECT_EQ(personalId, c.personalId);
        EXPECT_EQ(docName, c.docName);
    }
}

// An empty id is a regular answer, not an error: the result is false and both outputs are cleared,
// so no caller goes on with values from an earlier split.
TEST(DocumentIdTest, AnEmptyIdSplitsIntoNothing) {
    std::string personalId = "old", docName = "old";
    EXPECT_FALSE(splitDocId("", personalId, docName));
    EXPECT_EQ(personalId, "");
    EXPECT_EQ(docName, "");
}

TEST(DocumentIdTest, AnythingButTwoPartsIsAProgramError) {
    // In turn: one part, three parts, two words as the person, an unquoted name with a blank, text
    // after the closing quote, a quote never closed, a comma with nothing behind it, and a
    // condition in place of the person id. The accepted forms are thus exactly one person and one
    // name.
    for (const char* docId : {"12", "1,'a','b'", "1 2,'a'", "12,a b.doc", "12,'a'b", "12,'open",
                              "12,'a',", "1 or 1=1,'x'"}) {
        SCOPED_TRACE(docId);
        std::string personalId, docName;
        EXPECT_PROG_ERROR(splitDocId(docId, personalId, docName), "tracks.cpp",
                          "Invalid id cannot get document id");
    }
}

// makeDocId and splitDocId must be inverses, because ids are passed around as text and taken apart
// again by the functions that use them. The name of two quotes is the hard case: each is doubled
// and the outer pair added, so 7 is followed by a comma and six quotes.
TEST(DocumentIdTest, MadeIdsSplitBackIntoTheirParts) {
    for (const char* name : {"letter0.doc", "a, b 'c'.doc", "''", " lead", "trail ", "x\\y.odt"}) {
        std::string personalId, docName;
        // The split must succeed before the parts mean anything, so a failure ends the test here.
        ASSERT_TRUE(splitDocId(makeDocId("7", name), personalId, docName)) << name;
        EXPECT_EQ(personalId, "7");
        EXPECT_EQ(docName, name);
    }
    EXPECT_EQ(makeDocId("12", "it's.doc"), "12,'it''s.doc'");
}

// Gives each test two persons without documents, so that a test can show that a statement for one
// person leaves the other's documents alone.
class DocumentsTest : public RecordsTest {
protected:
    void SetUp() override {
        RecordsTest::SetUp();
        // A skip in the base SetUp only returns from that function. Without this check the inserts
        // below would still run, with no database prepared for them.
        if (IsSkipped())
            return;
        // One Person serves for both inserts. insertPerson writes the new id into PERSONAL_ID, so
        // the first id has to be copied out before the second call replaces it.
        Person p;
        p.LASTNAME = "client";
        insertPerson(q, p);
        person = p.PERSONAL_ID;
        insertPerson(q, p);
        otherPerson = p.PERSONAL_ID;
    }
    // Tests rely on the values set here: the size is 100, the comment equals the name, and the
    // path is the person id, a backslash and the name.
    void addDoc(const std::string& personalId, const std::string& name) {
        insertDoc(q, makeDocId(personalId, name), 100, personalId + "\\" + name, "tester", name);
    }
    std::string person;
    std::string otherPerson;
};

std::string yearMonthToday() {
    // This is the local month, worked out again at each call; insertDoc is expected to put the
    // same text in front of the path.
    return QDate::currentDate().toString("yyyy-MM").toStdString();
}

TEST_P(DocumentsTest, InsertDocFillsTheTwentyColumns) {
    const std::string name = "letter0.doc";
    insertDoc(q, makeDocId(person, name), 2048, person + "\\" + name, "tester", "the comment");
    q.execSQL("select * from docs", 25);
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("PERSONAL_ID"), person);
    EXPECT_EQ(q.text("DOC_NAME"), name);
    EXPECT_EQ(q.text("DOC_SIZE"), "2048");
    EXPECT_EQ(q.text("COMMENT"), "the comment");
    const std::string today = QDate::currentDate().toString("yyyy-MM-dd").toStdString();
    // Only the day is compared, since the time of day of the insert is not known here.
    EXPECT_THAT(q.text("LAST_UPDATE"), testing::StartsWith(today));
    EXPECT_THAT(q.text("LAST_UPDATE_UTC"), testing::StartsWith(today));
    EXPECT_THAT(q.text("CREATED_DATE"), testing::StartsWith(today));
    // The flags must hold a real 0, not NULL: text() gives an empty string for a column without a
    // value, as the next loop expects of the dates and the link.
    for (const char* flag : {"SIGNED", "PENDING_REVIEW", "PENDING_SCHEDULE", "PENDING_REPURCHASE",
                             "PENDING_INVOICE", "INV_HANDLED"})
        EXPECT_EQ(q.text(flag), "0") << flag;
    for (const char* empty :
         {"APP_ID", "REVIEWED_DATE", "PLANNED_DATE", "ORDERED_DATE", "CHARGE_DATE"})
        EXPECT_EQ(q.text(empty), "") << empty;
    EXPECT_EQ(q.text("CREATED_BY"), "tester");
    // The stored path is not the one passed in: insertDoc puts the month and a backslash before
    // it, as in 2024-05\12\letter0.doc for person 12.
    EXPECT_EQ(q.text("DOC_DATA"), yearMonthToday() + "\\" + person + "\\" + name);
    EXPECT_FALSE(q.next());
}

TEST_P(DocumentsTest, NamesWithCommasBlanksAndQuotesStayIntact) {
    // Each name holds something that could break an id or a statement: the separator comma,
    // quotes, leading and doubled blanks, SQL text, multi-byte characters, and the wildcards of
    // LIKE.
    const std::vector<std::string> names = {"a, b.doc",
                                            "it's 'mine'.doc",
                                            "  two  blanks .doc",
                                            "x'); delete from docs; --.doc",
                                            "\xc3\xa9t\xc3\xa9 \xe6\x9d\xb1.odt",
                                            "50% _off.doc"};
    // All names are stored before the first one is read, so a lookup that matched too much would
    // have other rows to find.
    for (const std::string& name : names)
        addDoc(person, name);
    for (const std::string& name : names) {
        const std::string docId = makeDocId(person, name);
        EXPECT_EQ(getDocField(q, docId, "DOC_NAME"), name);
        EXPECT_EQ(getDocField(q, docId, "COMMENT"), name);
        EXPECT_EQ(getDocField(q, docId, "DOC_DATA"),
                  yearMonthToday() + "\\" + person + "\\" + name);
    }
    // The name with quotes must match exactly one row in the delete as well: six documents become
    // five, it is no longer found, and its neighbour with a comma is untouched.
    removeDoc(q, makeDocId(person, "it's 'mine'.doc"));
    EXPECT_EQ(count("docs"), static_cast<int>(names.size()) - 1);
    EXPECT_USER_ERROR(getDocField(q, makeDocId(person, "it's 'mine'.doc"), "DOC_NAME"), 22);
    EXPECT_EQ(getDocField(q, makeDocId(person, "a, b.doc"), "DOC_SIZE"), "100");
}

// The limit counts characters, not bytes. The name has 40 accents, 40 x and the extension, 84
// characters in 124 bytes. The first 60 characters are the 40 accents and 20 x, which take 100
// bytes; a cut at 60 bytes would leave just 30 accents.
TEST_P(DocumentsTest, ALongNameFitsTheCommentCutToSixtyCharacters) {
    std::string name;
    for (int i = 0; i < 40; ++i)
        name += "\xc3\xa9"; // é: two bytes, one character
    name += std::string(40, 'x') + ".doc";
    addDoc(person, name);
    const std::string comment = getDocField(q, makeDocId(person, name), "COMMENT");
    std::string expected;
    for (int i = 0; i < 40; ++i)
        expected += "\xc3\xa9";
    expected += std::string(20, 'x');
    EXPECT_EQ(comment, expected);
    // Only the comment is cut; the name, by which the document is found, keeps its full length.
    EXPECT_EQ(getDocField(q, makeDocId(person, name), "DOC_NAME"), name);
}

// n times the two-byte character é.
std::string accents(std::size_t n) {
    std::string text;
    for (std::size_t i = 0; i < n; ++i)
        text += "\xc3\xa9";
    return text;
}

TEST_P(DocumentsTest, NamesAndPathsUpToTheirColumnsAreStoredAndFoundAgain) {
    // 255 characters (510 bytes) of name; 1016 characters of path, which
    // with "yyyy-mm\" fill DOC_DATA's 1024.
    const std::string name = accents(251) + ".doc";
    // The id and the backslash count towards the limit. For a two-digit person id that is 2 + 1 +
    // 1013 accents = 1016, and the eight characters of the month prefix bring it to 1024.
    const std::string path = person + "\\" + accents(1016 - person.size() - 1);
    insertDoc(q, makeDocId(person, name), 1, path, "tester", "longest");
    EXPECT_EQ(getDocField(q, makeDocId(person, name), "DOC_NAME"), name);
    EXPECT_EQ(getDocField(q, makeDocId(person, name), "DOC_DATA"), yearMonthToday() + "\\" + path);
}

// Too long a name or path is refused rather than cut, unlike the comment, since a cut name could
// no longer be found by its id and a cut path would point to another file.
TEST_P(DocumentsTest, ANameOrPathTooLongForItsColumnIsRefusedBeforeTheStatement) {
    struct Case {
        const char* title;
        std::string name;
        std::string path;
        std::string message;
    };
    const std::string tooLongName = accents(252) + ".doc";                         // 256 characters
    // Leaving out the subtraction for the backslash makes the path one character longer than the
    // longest allowed one: 2 + 1 + 1014 = 1017 for a two-digit id.
    const std::string tooLongPath = person + "\\" + accents(1016 - person.size()); // 1017
    const Case cases[] = {
        {"name", tooLongName, person + "\\x.doc",
         "The document name is too long (at most 255 characters): " + tooLongName},
        {"path", "x.doc", tooLongPath,
         "The document path is too long (at most 1016 characters): " + tooLongPath},
        {"both: the name first", tooLongName, tooLongPath,
         "The document name is too long (at most 255 characters): " + tooLongName},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        // The exception is caught by hand because its message is compared: it must hold the limit
        // and the whole refused text. In the case with both too long, the message shows that the
        // name is checked before the path.
        try {
            insertDoc(q, makeDocId(person, c.name), 1, c.path, "tester", "too long");
            // Reached only when insertDoc returns normally.
            ADD_FAILURE() << "no UserException";
        } catch (const UserException& e) {
            EXPECT_EQ(e.message(), c.message);
        }
    }
    EXPECT_EQ(count("docs"), 0);
    // The transaction is still usable: nothing reached the database.
    addDoc(person, "after.doc");
    EXPECT_EQ(count("docs"), 1);

    // The checks the other writers of DOC_NAME and DOC_DATA use.
    EXPECT_NO_THROW(checkDocName(accents(255)));
    // 255 accents are 510 bytes and pass while 256 fail, so this check counts characters too.
    EXPECT_THROW(checkDocName(accents(256)), UserException);
    EXPECT_NO_THROW(checkDocPath(std::string(1016, 'p')));
    EXPECT_THROW(checkDocPath(std::string(1017, 'p')), UserException);
}

// A document is identified by person and name together: the same name is accepted for another
// person, and only the repeated pair is a conflict.
TEST_P(DocumentsTest, ADuplicateDocumentIsConflict85) {
    addDoc(person, "letter0.doc");
    addDoc(otherPerson, "letter0.doc");
    EXPECT_CONFLICT(addDoc(person, "letter0.doc"), 85);
}

TEST_P(DocumentsTest, GetDocFieldOfNoPersonIsEmptyAndOfAMissingDocumentMessage22) {
    // This Query has been given no database, so the two calls can only succeed if getDocField
    // returns before it runs a statement.
    Query unlinked;
    EXPECT_EQ(getDocField(unlinked, "", "DOC_NAME"), "");
    // An id with a name but no person is treated like an empty id. A complete id without a
    // matching row is different: it ends in a user error.
    EXPECT_EQ(getDocField(unlinked, ",'x.doc'", "DOC_NAME"), "");
    EXPECT_USER_ERROR(getDocField(q, makeDocId(person, "none.doc"), "DOC_NAME"), 22);
}

// The checks must come first, because the Query used here has no database and would fail in
// another way if a statement were run.
TEST_P(DocumentsTest, DocumentChecksComeBeforeAnyStatement) {
    Query unlinked;
    EXPECT_PROG_ERROR(insertDoc(unlinked, "", 0, "p", "u", "c"), "tracks.cpp",
                      "Invalid id, cannot insert document");
    EXPECT_PROG_ERROR(insertDoc(unlinked, ",'a.doc'", 0, "p", "u", "c"), "tracks.cpp",
                      "Invalid id, cannot insert document");
    EXPECT_PROG_ERROR(removeDoc(unlinked, ",'a.doc'"), "tracks.cpp",
                      "Invalid id, cannot remove document");
    // removeDocs takes a person id, not a document id; an empty one must be refused and not turned
    // into a delete without a proper condition.
    EXPECT_PROG_ERROR(removeDocs(unlinked, ""), "tracks.cpp",
                      "Invalid id, cannot remove documents");
    // The document id is valid here, so it is the column name that is refused. It goes into the
    // statement as a name and cannot be quoted like a value, hence nothing but a plain column name
    // may pass.
    EXPECT_PROG_ERROR(getDocField(unlinked, "1,'a.doc'", "DOC_NAME,(select 1)"), "tracks.cpp",
                      "Invalid column DOC_NAME,(select 1)");
}

TEST_P(DocumentsTest, RemoveDocsDeletesAllOfThePerson) {
    addDoc(person, "a.doc");
    addDoc(person, "b.doc");
    // The same name under the other person shows that the delete goes by person and not by name.
    addDoc(otherPerson, "a.doc");
    removeDocs(q, person);
    EXPECT_EQ(count("docs"), 1);
    EXPECT_EQ(count("docs", "PERSONAL_ID=" + otherPerson), 1);
}

struct UniqueNameCase {
    const char* title;
    // Names the person already has; base and extension enclose the number that is searched for,
    // and expected is the complete name.
    std::vector<std::string> existing;
    std::string base;
    std::string extension;
    std::string expected;
};

// The search must go by the value of the number, although the database sorts names as text, where
// letter10.doc comes before letter2.doc. The cases also place names among the numbered ones that
// look similar but hold no number.
TEST_P(DocumentsTest, UniqueDocNameIsTheFirstFreeNumberFromZero) {
    std::vector<std::string> zeroToNine;
    for (int i = 0; i < 10; ++i)
        zeroToNine.push_back("letter" + std::to_string(i) + ".doc");
    std::vector<std::string> zeroToTen = zeroToNine;
    zeroToTen.push_back("letter10.doc");
    std::vector<std::string> zeroToTenWithoutFive = zeroToTen;
    // Index and number agree in this list, so this takes out letter5.doc. The gap must be found
    // although ten and the numbers around it are taken.
    zeroToTenWithoutFive.erase(zeroToTenWithoutFive.begin() + 5);
    // "letter1-.doc" sorts before "letter10.doc" and has the form of the
    // second ten's names (base, "1", one character, extension).
    std::vector<std::string> zeroToTenWithOneDash = zeroToTen;
    zeroToTenWithOneDash.push_back("letter1-.doc");

    // With letter0.doc and letter2.doc taken the answer is letter1.doc: the first gap counts, not
    // the highest number plus one. Only the plain form of a number counts, so letter00.doc does
    // not take 0, whereas Letter0.doc does, since case makes no difference. Wildcard characters in
    // the base stand for themselves: 50xx_off0.doc leaves 50%_off0.doc free.
    const std::vector<UniqueNameCase> cases = {
        {"none yet", {}, "letter", ".doc", "letter0.doc"},
        {"first taken", {"letter0.doc"}, "letter", ".doc", "letter1.doc"},
        {"a gap", {"letter0.doc", "letter2.doc"}, "letter", ".doc", "letter1.doc"},
        {"0 to 9", zeroToNine, "letter", ".doc", "letter10.doc"},
        {"0 to 10", zeroToTen, "letter", ".doc", "letter11.doc"},
        {"gap below ten", zeroToTenWithoutFive, "letter", ".doc", "letter5.doc"},
        {"name sorting between the numbers",
         {"letter-.doc", "letter0.doc"},
         "letter",
         ".doc",
         "letter1.doc"},
        {"name sorting before the numbers, none taken",
         {"letter-.doc"},
         "letter",
         ".doc",
         "letter0.doc"},
        {"name sorting between the numbers of the second ten", zeroToTenWithOneDash, "letter",
         ".doc", "letter11.doc"},
        {"names sorting among the numbers",
         {"letter!.doc", "letter0.doc", "letter1.doc", "letterA.doc", "letter~.doc"},
         "letter",
         ".doc",
         "letter2.doc"},
        {"leading zeros are other names",
         {"letter00.doc", "letter01.doc"},
         "letter",
         ".doc",
         "letter0.doc"},
        {"other extensions", {"letter0.odt", "letter0.doc.bak"}, "letter", ".doc", "letter0.doc"},
        {"% in the base is no wildcard",
         {"50xx_off0.doc", "50%_off1.doc"},
         "50%_off",
         ".doc",
         "50%_off0.doc"},
        {"_ in the base is no wildcard",
         {"axb0.doc", "a_b0.doc", "a_b1.doc"},
         "a_b",
         ".doc",
         "a_b2.doc"},
        {"_ in the extension is no wildcard", {"n0.dxc"}, "n", "._oc", "n0._oc"},
        {"quotes and commas", {"it's, mine0.doc"}, "it's, mine", ".doc", "it's, mine1.doc"},
        {"upper case counts as taken", {"Letter0.doc"}, "letter", ".doc", "letter1.doc"},
        {"no extension", {"note0", "note1"}, "note", "", "note2"},
    };
    int round = 0;
    for (const UniqueNameCase& c : cases) {
        SCOPED_TRACE(c.title);
        // One person per case; the other person's documents never count.
        Person p;
        p.LASTNAME = "case " + std::to_string(++round);
        insertPerson(q, p);
        for (const std::string& name : c.existing)
            addDoc(p.PERSONAL_ID, name);
        // Number 0 is taken for the other person in each case, so a search that ignored the person
        // would give a wrong name where 0 is expected.
        addDoc(otherPerson, c.base + "0" + c.extension);
        std::string name = "old";
        uniqueDocName(q, p.PERSONAL_ID, c.base, name, c.extension);
        EXPECT_EQ(name, c.expected);
        // Several cases share the base letter, so the other person's document has to go before the
        // next round adds the same name and runs into the conflict on duplicates.
        removeDocs(q, otherPerson);
        // The name is free: inserting it succeeds.
        EXPECT_NO_THROW(addDoc(p.PERSONAL_ID, name));
    }
}

// Twelve rounds lead from one digit to two, where the order as text and the order as numbers part.
// The index in the list equals the number expected in the name.
TEST_P(DocumentsTest, UniqueDocNamesFollowOneAnotherAsDocumentsAreAdded) {
    std::vector<std::string> given;
    for (int i = 0; i < 12; ++i) {
        std::string name;
        uniqueDocName(q, person, "letter", name, ".doc");
        given.push_back(name);
        // uniqueDocName reserves nothing: without this insert the next round would be given the
        // same name again.
        addDoc(person, name);
        if (i == 0)
            addDoc(person, "letter-.doc"); // sorts before every numbered name
    }
    EXPECT_EQ(given[0], "letter0.doc");
    EXPECT_EQ(given[1], "letter1.doc");
    EXPECT_EQ(given[10], "letter10.doc");
    EXPECT_EQ(given[11], "letter11.doc");
    // A removed document's number is free again.
    removeDoc(q, makeDocId(person, "letter1.doc"));
    std::string name;
    uniqueDocName(q, person, "letter", name, ".doc");
    EXPECT_EQ(name, "letter1.doc");
}

TEST_P(DocumentsTest, UniqueDocNameChecksThePerson) {
    // No database is attached, so the empty person must be refused before the search starts.
    Query unlinked;
    std::string name;
    EXPECT_PROG_ERROR(uniqueDocName(unlinked, "", "letter", name, ".doc"), "tracks.cpp",
                      "Invalid id, cannot get document name");
}

TEST_P(DocumentsTest, AppDocIdIsTheLinkedDocument) {
    std::string app;
    // insertApp writes the id of the new appointment into app, which the following calls use.
    insertApp(q, false, 255, app, "tester", "", person, person, "10");
    // An appointment without a document gives an empty id, not an error.
    EXPECT_EQ(getAppDocId(q, app), "");
    addDoc(person, "it's, linked.doc");
    addDoc(person, "other.doc");
    // The link is set directly in the table. The second document stays unlinked, so the lookup has
    // to choose by APP_ID and not just by person.
    q.execSQL("update docs set APP_ID=" + app + " where DOC_NAME='it''s, linked.doc'", 25);
    const std::string docId = getAppDocId(q, app);
    // The result has the quoted form that makeDocId builds, so it can be split or passed on to
    // getDocField as it is.
    EXPECT_EQ(docId, person + ",'it''s, linked.doc'");
    std::string personalId, docName;
    ASSERT_TRUE(splitDocId(docId, personalId, docName));
    EXPECT_EQ(getDocField(q, docId, "APP_ID"), app);
}

// The dates on a linked document decide which lists it returns to. Five documents cover the
// combinations: linked without a date, with an order date, with a planned date, not linked, and
// linked to another appointment.
TEST_P(DocumentsTest, CancelLinksPutsLinkedDocumentsBackIntoTheWorkLists) {
    std::string app, otherApp;
    insertApp(q, false, 255, app, "tester", "", person, person, "10");
    insertApp(q, false, 255, otherApp, "tester", "", person, person, "10");
    addDoc(person, "plain.doc");
    addDoc(person, "ordered.doc");
    addDoc(person, "planned.doc");
    addDoc(person, "unlinked.doc");
    addDoc(person, "elsewhere.doc");
    const Dialect& d = db().dialect();
    // The engines write dates differently, so the dialect supplies the text for the statement.
    const std::string when = d.dateTime(DateTime::encodeDateTime(2010, 8, 15, 0, 0, 0));
    q.execSQL("update docs set APP_ID=" + app +
                  " where DOC_NAME in ('plain.doc','ordered.doc','planned.doc')",
              25);
    q.execSQL("update docs set APP_ID=" + otherApp + " where DOC_NAME='elsewhere.doc'", 25);
    q.execSQL("update docs set ORDERED_DATE=" + when + " where DOC_NAME in ('ordered.doc')", 25);
    q.execSQL("update docs set PLANNED_DATE=" + when + " where DOC_NAME in ('planned.doc')", 25);

    cancelLinks(q, app);

    struct Expected {
        const char* name;
        const char* invoice;
        const char* repurchase;
        const char* schedule;
    };
    // A linked document always becomes pending for invoice; an ORDERED_DATE adds repurchase and a
    // PLANNED_DATE adds schedule. So ordered.doc gets 1, 1, 0 and planned.doc gets 1, 0, 1, while
    // the last two documents keep their zeros.
    const Expected expected[] = {
        {"plain.doc", "1", "0", "0"},     {"ordered.doc", "1", "1", "0"},
        {"planned.doc", "1", "0", "1"},   {"unlinked.doc", "0", "0", "0"},
        {"elsewhere.doc", "0", "0", "0"},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.name);
        const std::string docId = makeDocId(person, e.name);
        EXPECT_EQ(getDocField(q, docId, "PENDING_INVOICE"), e.invoice);
        EXPECT_EQ(getDocField(q, docId, "PENDING_REPURCHASE"), e.repurchase);
        EXPECT_EQ(getDocField(q, docId, "PENDING_SCHEDULE"), e.schedule);
    }
    // The links stay.
    EXPECT_EQ(count("docs", "APP_ID=" + app), 3);
}

// Tests written with TEST_P run only when they are instantiated with parameters, here the engines.
VELKORA_INSTANTIATE_ENGINES(DocumentsTest);

} // namespace
