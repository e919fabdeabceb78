// The statements of the persons list on both engines: the row limit, the
// search fields as literal patterns, the employee filter, who sees hidden
// persons, the row re-read and the stores of one row.

#include "records/personstatements.h"

#include "records/clients.h"
#include "records/tracks.h"
#include "recordstest.h"

#include <vector>

namespace {

using namespace PersonStatements;

// Checks the persons list at two levels. The plain tests compare statement texts for a dialect
// without a database; the fixture's tests run the statements on each engine and look at the rows.
// There, addPerson stores a row and returns its id, typed fills a search from the three text
// fields, and listed runs it and gives the last names in list order. Unless filtered to employees,
// the list is newest first by id, so expected names stand in reverse order of adding.
class PersonStatementsTest : public RecordsTest {
protected:
    // insertPerson fills in the id of p, which is returned so that a test can address the row. The
    // default creator is also the user that typed searches as.
    std::string addPerson(const std::string& lastname, const std::string& address = "street 1",
                          const std::string& postcode = "1234AB", bool hidden = false,
                          const std::string& createdBy = "tester") {
        Person p;
        p.LASTNAME = lastname;
        p.ADDRESS = address;
        p.POSTCODE = postcode;
        p.HIDDEN = hidden;
        p.CREATED_BY = createdBy;
        insertPerson(q, p);
        return p.PERSONAL_ID;
    }
    // The LASTNAME of every listed row, in list order.
    std::vector<std::string> listed(const PersonSearch& search) {
        Query list;
        QueryLink link(db(), list);
        list.execSQL(listStatement(dialect(), search));
        std::vector<std::string> names;
        while (list.next())
            names.push_back(list.text("LASTNAME"));
        return names;
    }
};

// administrator and employeesOnly keep their defaults, which give an ordinary user's list over all
// persons; tests that need more set them on the result.
PersonSearch typed(const std::string& postcode, const std::string& lastname,
                   const std::string& address) {
    PersonSearch s;
    s.postcode = postcode;
    s.lastname = lastname;
    s.address = address;
    s.userName = "tester";
    return s;
}

} // namespace

// The limit is 100 doubled once per character of the three fields together, surrounding blanks
// left out: 1, a and b make 3 characters, so 100 * 8 = 800. Doubling stops at 8 characters, so
// 1234, ab and cd with exactly 8 and the longer last case both give 100 * 256 = 25600. The 3
// characters of été take 5 bytes; counting bytes would give 3200.
TEST(PersonStatements, TheRowLimitDoublesWithEveryTypedCharacterUpToEight) {
    struct Case {
        PersonSearch search;
        int limit;
    };
    const Case cases[] = {
        {typed("", "", ""), 100},
        {typed("  ", " ", "\t"), 100}, // blanks do not count
        {typed("1", "", ""), 200},
        {typed("1", "a", "b"), 800},
        {typed("", "abc", ""), 800},
        {typed("", "\xc3\xa9t\xc3\xa9", ""), 800}, // characters, not bytes
        {typed("1234", "ab", "cd"), 25600},
        {typed("1234AB", "smith", "long street"), 25600},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.search.postcode + "|" + c.search.lastname + "|" + c.search.address);
        EXPECT_EQ(rowLimit(c.search), c.limit);
        EXPECT_THAT(listStatement(Dialect(Engine::SQLite), c.search),
                    testing::EndsWith(" limit " + std::to_string(c.limit)));
    }
}

TEST(PersonStatements, StatementsOnBothDialects) {
    const Dialect sqlite(Engine::SQLite);
    const Dialect postgres(Engine::PostgreSQL);
    // The trimmed postcode 12 and O'Br make 6 characters, hence the limit 100 * 64 = 6400. The
    // postcode is matched as a prefix, the other two anywhere in the text, and an empty field
    // still adds its condition.
    PersonSearch s = typed(" 12", "O'Br", "");
    EXPECT_EQ(listStatement(sqlite, s),
              "select personal.PERSONAL_ID,personal.LASTNAME,personal.ADDRESS,personal.POSTCODE,"
              "personal.CITY,personal.TELEPHONE,personal.TELEPHONE2,personal.CREATED_BY,"
              "personal.CREATED_DATE,personal.HIDDEN,personal.MEMOTEXT from personal where "
              "personal.LASTNAME LIKE '%O''Br%' ESCAPE '!' and personal.ADDRESS LIKE '%%' ESCAPE "
              "'!' and personal.POSTCODE LIKE '12%' ESCAPE '!' and (personal.HIDDEN=0 or "
              "personal.CREATED_BY='tester') order by personal.PERSONAL_ID desc limit 6400");
    // The employee filter adds the join and orders by EMPLOYEE_ORDER; being administrator removes
    // the condition on HIDDEN. The limit stays, as neither is typed text.
    s.employeesOnly = true;
    s.scheduleId = "7";
    s.administrator = true;
    EXPECT_EQ(listStatement(postgres, s),
              "select personal.PERSONAL_ID,personal.LASTNAME,personal.ADDRESS,personal.POSTCODE,"
              "personal.CITY,personal.TELEPHONE,personal.TELEPHONE2,personal.CREATED_BY,"
              "personal.CREATED_DATE,personal.HIDDEN,personal.MEMOTEXT from personal inner join "
              "employees on personal.PERSONAL_ID=employees.PERSONAL_ID and "
              "employees.SCHEDULE_ID=7 where personal.LASTNAME ILIKE '%O''Br%' ESCAPE '!' and "
              "personal.ADDRESS ILIKE '%%' ESCAPE '!' and personal.POSTCODE ILIKE '12%' ESCAPE "
              "'!' order by employees.EMPLOYEE_ORDER limit 6400");
    // An empty schedule id becomes =NULL, which is true for no row, so the statement stays valid
    // and lists nobody.
    s.scheduleId = "";
    EXPECT_THAT(listStatement(postgres, s), testing::HasSubstr("employees.SCHEDULE_ID=NULL "));

    EXPECT_EQ(rowStatement(sqlite, "12"),
              "select PERSONAL_ID,LASTNAME,ADDRESS,POSTCODE,CITY,TELEPHONE,TELEPHONE2,HIDDEN,"
              "MEMOTEXT from personal where PERSONAL_ID=12");
    // SQLite has no for update clause, so the lock flag changes the text on PostgreSQL only.
    EXPECT_THAT(rowStatement(postgres, "12", true), testing::EndsWith("=12 for update"));
    EXPECT_THAT(rowStatement(sqlite, "12", true), testing::EndsWith("=12"));
    // The values are postcode, last name, address, city and two telephones, in that order. The
    // city is cut to 30 characters and the telephone to 16, so its 19 digits lose the last three.
    AddressData data{
        "1234AB", "O'Brien", "", "a city name longer than thirty characters", "0123456789012345678",
        ""};
    EXPECT_EQ(updateStatement(sqlite, "12", data),
              "update personal set POSTCODE='1234AB',LASTNAME='O''Brien',ADDRESS='',"
              "CITY='a city name longer than thirty',TELEPHONE='0123456789012345',"
              "TELEPHONE2='' where PERSONAL_ID=12");
    EXPECT_EQ(hiddenStatement(sqlite, "12", true),
              "update personal set HIDDEN=1 where PERSONAL_ID=12");
    EXPECT_EQ(memoStatement(postgres, "12", "it's"),
              "update personal set MEMOTEXT='it''s' where PERSONAL_ID=12");
    EXPECT_EQ(employeeStatement(sqlite, "12", "3"),
              "select PERSONAL_ID from employees where PERSONAL_ID=12 and SCHEDULE_ID=3");
    EXPECT_EQ(employeeStatement(sqlite, "12", ""),
              "select PERSONAL_ID from employees where PERSONAL_ID=12 and SCHEDULE_ID=NULL");
    EXPECT_EQ(docDataStatement(sqlite, "12"), "select DOC_DATA from docs where PERSONAL_ID=12");

    // Ids that are no numbers never reach a statement.
    for (const char* id : {"", "1 or 1=1", "12,'a.doc'"}) {
        SCOPED_TRACE(id);
        EXPECT_THROW(rowStatement(sqlite, id), ProgException);
        EXPECT_THROW(updateStatement(sqlite, id, data), ProgException);
        EXPECT_THROW(hiddenStatement(sqlite, id, false), ProgException);
        EXPECT_THROW(memoStatement(sqlite, id, ""), ProgException);
        EXPECT_THROW(employeeStatement(sqlite, id, ""), ProgException);
        // An empty schedule id is allowed and means NULL, so the x is added to make the first of
        // these a non-number too.
        EXPECT_THROW(employeeStatement(sqlite, "12", std::string(id) + "x"), ProgException);
        EXPECT_THROW(docDataStatement(sqlite, id), ProgException);
    }
}

// mode gives one letter per character of the postcode, and positions lists the letters whose
// characters are kept; the others become _, which matches any one character. With mode cxccaa and
// positions c, the 2 under x and the AB under aa are dropped, so 1234AB gives 1_34__.
TEST(PersonStatements, PostcodePatternsKeepTheModesPositions) {
    struct Case {
        const char* postcode;
        const char* mode;
        const char* positions;
        const char* pattern;
    };
    const Case cases[] = {
        {"1234AB", "ccccaa", "c", "1234__"},
        {"1234AB", "ccccaa", "ca", "1234AB"},
        {"1234AB", "cxccaa", "c", "1_34__"},
        {"12%4_B", "ccccaa", "ca", "12!%4!_B"}, // typed wildcards stand for themselves
        {"\xc3\x85"
         "1",
         "cc", "c",
         "\xc3\x85"
         "1"}, // a character of two bytes is one position
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.postcode);
        EXPECT_EQ(postcodePattern(c.postcode, c.mode, c.positions), c.pattern);
    }
    // The last argument is the user's name and whether that is an administrator; for an ordinary
    // user, persons hidden by other creators are left out before the limit picks one row.
    EXPECT_EQ(postcodeLookupStatement(Dialect(Engine::PostgreSQL), "1234__", {"omni", true}),
              "select * from personal where POSTCODE ILIKE '1234__' ESCAPE '!' limit 1");
    EXPECT_EQ(postcodeLookupStatement(Dialect(Engine::PostgreSQL), "1234__", {"ann's", false}),
              "select * from personal where POSTCODE ILIKE '1234__' ESCAPE '!' and "
              "(personal.HIDDEN=0 or personal.CREATED_BY='ann''s') limit 1");
}

TEST_P(PersonStatementsTest, ThreeHundredPersonsListTheNewestHundredWithEmptyFields) {
    for (int i = 0; i < 150; ++i)
        addPerson("person" + std::to_string(i));
    db().commit();
    // Empty fields give the limit 100, so of the 150 persons those numbered 0 to 49 fall off the
    // end.
    const std::vector<std::string> names = listed(typed("", "", ""));
    ASSERT_EQ(names.size(), 100u);
    EXPECT_EQ(names.front(), "person149");
    EXPECT_EQ(names.back(), "person50");
    // person1 has 7 characters and raises the limit to 12800, so no match is cut off.
    EXPECT_EQ(listed(typed("", "person1", "")).size(), 61u); // 1, 10-19, 100-149
}

// Typed %, _ and ! have to be escaped: 50% may not find 5000 off, nor a_b find axb. As the escape
// character is !, a backslash means nothing special to LIKE, and k\s finds back\slash but not
// backslash.
TEST_P(PersonStatementsTest, SearchTextsMatchOnlyWhatTheySayWhateverTheyContain) {
    for (const char* name : {"50% off", "5000 off", "a_b", "axb", "O'Brien", "back\\slash",
                             "backslash", "bang!", "Smith"})
        addPerson(name);
    db().commit();
    struct Case {
        std::string lastname;
        std::vector<std::string> names;
    };
    // The NUL case passes its length of 6, since a string built from the pointer alone would end
    // after Sm.
    const Case cases[] = {
        {"50%", {"50% off"}},
        {"a_b", {"a_b"}},
        {"_", {"a_b"}},
        {"%", {"50% off"}},
        {"O'Br", {"O'Brien"}},
        {"'", {"O'Brien"}},
        {"k\\s", {"back\\slash"}},
        {"!", {"bang!"}},
        {"g!", {"bang!"}},
        {std::string("Sm\0ith", 6), {"Smith"}}, // a NUL is dropped
        {"smith", {"Smith"}},                   // case does not count
        {"'; delete from personal; --", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lastname);
        EXPECT_EQ(listed(typed("", c.lastname, "")), c.names);
    }
    EXPECT_EQ(count("personal"), 9);
}

// The prefix match keeps out 981234, which holds 1234 further in. A NULL address does not match
// even the pattern %%, so that person is missing although the postcode 1234CD fits.
TEST_P(PersonStatementsTest, ThePostcodeIsAPrefixAndNullColumnsAreNeverListed) {
    addPerson("prefix", "street 1", "1234AB");
    addPerson("inside", "street 2", "981234");
    const std::string nullAddress = addPerson("null address", "x", "1234CD");
    q.execSQL("update personal set ADDRESS=NULL where PERSONAL_ID=" + nullAddress);
    db().commit();
    EXPECT_EQ(listed(typed("1234", "", "")), std::vector<std::string>{"prefix"});
    EXPECT_EQ(listed(typed("", "", "")), (std::vector<std::string>{"inside", "prefix"}));
    EXPECT_EQ(listed(typed("", "", "street 2")), std::vector<std::string>{"inside"});
}

// Creators are compared with regard to case: bob's hidden was created by Ann, so the user ann does
// not see it, while the administrator does.
TEST_P(PersonStatementsTest, HiddenPersonsShowToTheirCreatorAndTheAdministratorOnly) {
    addPerson("shown", "a", "1", false, "ann");
    addPerson("ann's hidden", "a", "1", true, "ann");
    addPerson("bob's hidden", "a", "1", true, "Ann");
    db().commit();
    struct Case {
        const char* user;
        bool administrator;
        std::vector<std::string> names;
    };
    const Case cases[] = {
        {"ann", false, {"ann's hidden", "shown"}},
        {"bob", false, {"shown"}},
        {"omni", true, {"bob's hidden", "ann's hidden", "shown"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.user);
        PersonSearch s = typed("", "", "");
        s.userName = c.user;
        s.administrator = c.administrator;
        EXPECT_EQ(listed(s), c.names);
    }
}

// The person first is an employee in both schedules, but the join is tied to one SCHEDULE_ID, so a
// list shows that person once.
TEST_P(PersonStatementsTest, TheEmployeeFilterListsTheSchedulesEmployeesInTheirOrder) {
    Schedule schedule;
    schedule.SCHEDULE_NAME = "week";
    schedule.CREATED_BY = "tester";
    insertSchedule(q, schedule);
    Schedule other = schedule;
    insertSchedule(q, other);
    const std::string first = addPerson("first");
    const std::string second = addPerson("second");
    addPerson("client");
    insertEmployee(q, schedule.SCHEDULE_ID, second);
    insertEmployee(q, schedule.SCHEDULE_ID, first);
    insertEmployee(q, other.SCHEDULE_ID, first);
    q.execSQL("update employees set EMPLOYEE_ORDER=5 where PERSONAL_ID=" + second);
    q.execSQL("update employees set EMPLOYEE_ORDER=9 where PERSONAL_ID=" + first);
    db().commit();
    PersonSearch s = typed("", "", "");
    s.employeesOnly = true;
    s.scheduleId = schedule.SCHEDULE_ID;
    EXPECT_EQ(listed(s), (std::vector<std::string>{"second", "first"}));
    s.lastname = "fir";
    EXPECT_EQ(listed(s), std::vector<std::string>{"first"});
    s.lastname = "";
    s.scheduleId = "";
    EXPECT_EQ(listed(s), std::vector<std::string>{});

    // The statement gives the id back when the person is an employee of that schedule and no row
    // otherwise, which scalar turns into an empty text.
    EXPECT_EQ(scalar(employeeStatement(dialect(), first, schedule.SCHEDULE_ID)), first);
    EXPECT_EQ(scalar(employeeStatement(dialect(), first, "")), "");
}

TEST_P(PersonStatementsTest, ARowIsReadUpdatedAndItsFlagsAndMemoStored) {
    const std::string id = addPerson("before");
    q.execSQL(updateStatement(dialect(), id,
                              {"9999ZZ", "O'Brien", "long road 5", "Town", "0123", "4567"}));
    q.execSQL(hiddenStatement(dialect(), id, true));
    q.execSQL(memoStatement(dialect(), id, "it's noted"));
    // Reads with the lock flag set: on PostgreSQL the row stays locked until the transaction ends,
    // which the commit below brings about.
    q.execSQL(rowStatement(dialect(), id, true));
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("POSTCODE"), "9999ZZ");
    EXPECT_EQ(q.text("LASTNAME"), "O'Brien");
    EXPECT_EQ(q.text("ADDRESS"), "long road 5");
    EXPECT_EQ(q.text("CITY"), "Town");
    EXPECT_EQ(q.text("TELEPHONE"), "0123");
    EXPECT_EQ(q.text("TELEPHONE2"), "4567");
    EXPECT_EQ(q.text("HIDDEN"), "1");
    EXPECT_EQ(q.text("MEMOTEXT"), "it's noted");
    db().commit();
}

VELKORA_INSTANTIATE_ENGINES(PersonStatementsTest);
