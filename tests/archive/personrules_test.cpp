// The persons page's rules without its window: New's refusal with message 28
// and where its editor starts, the edit masks, the street taken from an
// address, and the postcode completion on both engines.

#include "archive/personrules.h"

#include "records/clients.h"
#include "records/recordstest.h"

namespace {

using namespace PersonRules;

// Checks the person rules with tables of cases. The plain tests pass strings to the functions and
// need no database. The tests on this fixture insert neighbours through addPerson, commit them,
// and then let completePostcode read them through the inherited query. Completion hands its result
// back in the city and address arguments, so a case is judged by what those two strings hold
// afterwards.
class PostcodeCompletionTest : public RecordsTest {
protected:
    // Does not commit: a test adds its rows first and commits them together before it completes a
    // postcode.
    void addPerson(const std::string& postcode, const std::string& city, const std::string& address,
                   const std::string& createdBy = "tester", bool hidden = false) {
        Person p;
        p.LASTNAME = "neighbour";
        p.POSTCODE = postcode;
        p.CITY = city;
        p.ADDRESS = address;
        p.CREATED_BY = createdBy;
        p.HIDDEN = hidden;
        insertPerson(q, p);
    }
    const PersonStatements::Viewer tester{"tester", false};
};

} // namespace

TEST(PersonRules, NewNeedsAPostcodeOfTheModesLengthOrANameAndPlacesTheEditor) {
    struct Case {
        const char* postcode;
        const char* lastname;
        const char* address;
        const char* mode;
        bool allowed;
        // Compared for allowed cases only, so the refused ones leave it empty.
        const char* column; // after POSTCODE
    };
    // The mode "ccccaa" asks for six characters: "123" has three and is refused even with the name
    // Smith, while " 1234AB " passes because blanks at the ends do not count.
    const Case cases[] = {
        {"", "", "", "ccccaa", false, ""},
        {"", "", "some street", "ccccaa", false, ""},
        {"  ", " ", "", "", false, ""},
        {"123", "", "", "ccccaa", false, ""},
        {"123", "Smith", "", "ccccaa", false, ""}, // a name does not excuse a bad postcode
        {"1234567", "", "", "ccccaa", false, ""},
        {"1234AB", "", "", "ccccaa", true, "LASTNAME"},
        {" 1234AB ", "", "", "ccccaa", true, "LASTNAME"},
        {"123", "", "", "", true, "LASTNAME"}, // without a mode any postcode does
        {"", "Smith", "", "ccccaa", true, "ADDRESS"},
        {"", "Smith", "Main 1", "ccccaa", true, "CITY"},
        {"1234AB", "Smith", "Main 1", "ccccaa", true, "CITY"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.postcode) + "|" + c.lastname + "|" + c.address);
        EXPECT_EQ(newPersonAllowed(c.postcode, c.lastname, c.mode), c.allowed);
        if (c.allowed) {
            EXPECT_EQ(newPersonEditColumn(c.lastname, c.address), c.column);
        }
    }
}

TEST(PersonRules, MasksFollowTheModeAndTheTelephoneLength) {
    // One mask place for each character of the mode, whether it is c or a: six give ">aaaaaa", two
    // give ">aa". An empty mode gives no mask at all.
    EXPECT_EQ(postcodeMask("ccccaa"), ">aaaaaa;0;*");
    EXPECT_EQ(postcodeMask("cc"), ">aa;0;*");
    EXPECT_EQ(postcodeMask(""), "");
    EXPECT_EQ(telephoneMask(4), "9999;0;*");
    EXPECT_EQ(telephoneMask(16), "9999999999999999;0;*");
    // Zero digits must give an empty mask, not ";0;*" without places.
    EXPECT_EQ(telephoneMask(0), "");
}

TEST(PersonRules, StreetsLoseTheirHouseNumberAndGetABlankForTheNewOne) {
    // A number is cut only after a street: " 12" is trimmed to "12", has nothing before it, stays
    // whole and gets the blank. Blank input stays empty, without the added blank.
    const std::pair<const char*, const char*> cases[] = {
        {"Main street 12", "Main street "},
        {"  Main street 12a  ", "Main street "},
        {"Main  12", "Main "},
        {"Boulevard", "Boulevard "},
        {"", ""},
        {"   ", ""},
        {" 12", "12 "},
    };
    for (const auto& [address, street] : cases)
        EXPECT_EQ(streetOf(address), street) << address;
}

TEST(PersonRules, CompletionAppliesToAnEmptyCityOrAddressAndAPostcodeOfTheModesLength) {
    // One empty field of the two is enough. Without a mode there is no completion, although New
    // then takes "123".
    EXPECT_TRUE(completionApplies("", "Main 1", "1234AB", "ccccaa"));
    EXPECT_TRUE(completionApplies("Town", "", " 1234AB ", "ccccaa"));
    EXPECT_FALSE(completionApplies("Town", "Main 1", "1234AB", "ccccaa"));
    EXPECT_FALSE(completionApplies("", "", "1234A", "ccccaa"));
    EXPECT_FALSE(completionApplies("", "", "1234AB", ""));
}

TEST_P(PostcodeCompletionTest, TheCityComesFromTheAreaAndTheStreetFromTheExactPostcode) {
    // The blanks around the town must be gone in the result. Both 1234 rows name the same town, so
    // the expected city holds whichever is found first.
    addPerson("1234XY", " Area town ", "Other road 1");
    // Which person of the area is found first is the engine's choice.
    addPerson("1234AB", "Area town", "Main street 12");
    addPerson("9999AB", "Far town", "Far road 3");
    db().commit();
    struct Case {
        const char* name;
        const char* postcode;
        std::string city, address;
        std::string wantCity, wantAddress;
    };
    // "1234CD" shares only the area 1234, which gives a city but no street. "12%4_B" has the right
    // length and as a like pattern would match 1234AB, so the empty result shows that typed
    // wildcards count as plain characters.
    const Case cases[] = {
        {"both empty", "1234AB", "", "", "Area town", "Main street "},
        {"lower case", "1234ab", "", "", "Area town", "Main street "},
        {"city kept", "1234AB", "Mine", "", "Mine", "Main street "},
        {"address kept", "1234AB", "", "Mine 1", "Area town", "Mine 1"},
        {"area only", "1234CD", "", "", "Area town", ""},
        {"unknown area", "5555AB", "", "", "", ""},
        {"wildcards typed", "12%4_B", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Completion writes into its arguments, so it gets copies and the case stays constant.
        std::string city = c.city;
        std::string address = c.address;
        completePostcode(q, c.postcode, "ccccaa", tester, city, address);
        EXPECT_EQ(city, c.wantCity);
        EXPECT_EQ(address, c.wantAddress);
    }
}

TEST_P(PostcodeCompletionTest, AHiddenPersonOfAnotherUserLendsNeitherCityNorStreet) {
    // Both rows are hidden and differ in their creator; the cases then vary the viewer.
    addPerson("4321AB", "Secret town", "Hidden lane 4", "other", true);
    addPerson("5678AB", "Own town", "Own lane 2", "tester", true);
    db().commit();
    struct Case {
        const char* postcode;
        PersonStatements::Viewer viewer;
        std::string wantCity, wantAddress;
    };
    const Case cases[] = {
        {"4321AB", tester, "", ""},
        {"4321AB", {"omni", true}, "Secret town", "Hidden lane "}, // the administrator sees all
        {"4321AB", {"other", false}, "Secret town", "Hidden lane "},
        {"5678AB", tester, "Own town", "Own lane "}, // one's own hidden person
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.postcode) + " as " + c.viewer.userName);
        // Both start empty, so whatever they hold later was lent by a person in the table.
        std::string city, address;
        completePostcode(q, c.postcode, "ccccaa", c.viewer, city, address);
        EXPECT_EQ(city, c.wantCity);
        EXPECT_EQ(address, c.wantAddress);
    }
}

VELKORA_INSTANTIATE_ENGINES(PostcodeCompletionTest);
