// The selection store and the cell key: equality in rounded minutes, the
// bucket order of getAll, reHash and deselect with their program errors.

#include "planner/cell.h"
#include "planner/hashtable.h"
#include "platform/datetime.h"
#include "platform/exceptions.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

namespace {

using hash_space::HashTable;

// Checks how a Cell becomes a key and how the table keeps cells under it. The cells come from
// makeCell with times from hour, go in through insert and are looked up by find, which compares
// the employee and both rounded minutes. With reHash a stored copy is refreshed or moved to a new
// key, and the cell passed in gets its Selected and Changed flags. Without its check, reHash
// leaves a cell that is not stored alone; with it, a missing cell is an error, as it is for
// deselect.
Cell makeCell(const std::string& employee, double from, double until, bool found = true,
              const std::string& appId = "7") {
    Cell cell;
    cell.Found = found;
    cell.entry.EMPLOYEE_ID = employee;
    cell.entry.DATE_FROM = from;
    cell.entry.DATE_UNTIL = until;
    // An empty range carries no appointment, so appId is dropped when found is false. A found cell
    // with an empty appId is a block.
    cell.entry.APP_ID = found ? appId : "";
    cell.data.LASTNAME = "Smith";
    cell.data.INFOTEXT = "checkup";
    return cell;
}

double mondayDate() {
    return DateTime::encodeDate(2024, 1, 8);
}
// Hours are added as parts of a day: hour(9) is the Monday plus 9 / 24 = 0.375.
double hour(double h) {
    return mondayDate() + h / 24.0;
}

TEST(CellKey, MinutesRoundToTheNearestAndHalvesToEven) {
    // 08:59:59.6 is 539.99 minutes and keys as 540.
    const double almostNine =
        DateTime::encodeDate(2024, 1, 8) + DateTime::encodeTime(8, 59, 59, 600);
    EXPECT_EQ(toMinutes(almostNine) - toMinutes(mondayDate()), 540);
    EXPECT_EQ(toMinutes(0.5 / 1440.0), 0); // half a minute: to even
    EXPECT_EQ(toMinutes(1.5 / 1440.0), 2);
    // The begins differ by 0.4 seconds but round to the same minute, so the keys are equal.
    // Another employee at the same times has another key.
    EXPECT_TRUE(makeCell("3", almostNine, hour(10)).sameKey(makeCell("3", hour(9), hour(10))));
    EXPECT_FALSE(makeCell("3", hour(9), hour(10)).sameKey(makeCell("4", hour(9), hour(10))));
}

// With m as the minutes of the Monday's midnight, the sum is 12 + (m + 540) + (m + 600). It is
// added up as long long and only then cut to the unsigned that hashValue returns.
TEST(CellKey, HashIsEmployeePlusBothMinutes) {
    const Cell cell = makeCell("12", hour(9), hour(10));
    const long long sum = 12 + toMinutes(hour(9)) + toMinutes(hour(10));
    EXPECT_EQ(cell.hashValue(), static_cast<unsigned>(sum));
}

// Changed counts only on a selected cell: alone it leaves the level at 0, while Selected gives 1
// and both together give 2.
TEST(CellLevel, FollowsTheFlags) {
    Cell cell;
    EXPECT_EQ(cell.level(), 0);
    cell.Changed = true;
    EXPECT_EQ(cell.level(), 0);
    cell.Selected = true;
    EXPECT_EQ(cell.level(), 2);
    cell.Changed = false;
    EXPECT_EQ(cell.level(), 1);
}

TEST(HashTable, RefusesABadBucketCount) {
    try {
        HashTable<Cell> table(0);
        // Reached only if the constructor accepts zero buckets, so a missing exception fails the
        // test instead of passing unnoticed.
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_EQ(e.message(), "hash:Invalid constructor arguments");
    }
}

TEST(HashTable, FindsInsertedCellsAndListsThemBucketByBucket) {
    HashTable<Cell> table(113);
    // Keys that fall into buckets 5, 1 and 5 again (two cells share bucket 5).
    const double base = 0;
    // With both times at 0 the hash is just the employee number, which lets a test choose the
    // bucket: 118 % 113 = 5.
    auto keyed = [&](int employee, long long fromMinutes, long long untilMinutes) {
        return makeCell(std::to_string(employee), base + fromMinutes / 1440.0,
                        base + untilMinutes / 1440.0);
    };
    const Cell a = keyed(5, 0, 0);
    const Cell b = keyed(1, 0, 0);
    const Cell c = keyed(5 + 113, 0, 0);
    table.insert(a);
    table.insert(b);
    table.insert(c);
    EXPECT_EQ(table.count(), 3);
    auto all = table.getAll();
    ASSERT_EQ(all.size(), 3u);
    // The buckets are listed in ascending order, so employee 1 comes first although 5 was inserted
    // before it. Within bucket 5 the cells keep the order of their insertion: 5, then 118.
    EXPECT_EQ(all[0].entry.EMPLOYEE_ID, "1");
    EXPECT_EQ(all[1].entry.EMPLOYEE_ID, "5");
    EXPECT_EQ(all[2].entry.EMPLOYEE_ID, "118");
    // A newly built cell finds the stored one, because equal keys are enough.
    Cell probe = keyed(5, 0, 0);
    EXPECT_TRUE(table.find(probe));
    EXPECT_FALSE(table.find(keyed(6, 0, 0)));
    table.clear();
    EXPECT_EQ(table.count(), 0);
    EXPECT_TRUE(table.getAll().empty());
}

// The two cells differ in appointment and cancelled flag, which are not part of the key. The table
// therefore takes one for the other.
TEST(HashTable, HoldsOnlyOneOfTwoEntriesWithTheSameKey) {
    HashTable<Cell> table(113);
    Cell plain = makeCell("3", hour(9), hour(10), true, "7");
    Cell cancelled = makeCell("3", hour(9), hour(10), true, "8");
    cancelled.entry.CANCELLED = true;
    table.insert(plain);
    EXPECT_TRUE(table.find(cancelled));
    // Refreshing the stored copy under the same key replaces it.
    table.reHash(cancelled, cancelled, false);
    EXPECT_EQ(table.count(), 1);
    EXPECT_TRUE(table.getAll()[0].entry.CANCELLED);
}

TEST(HashTable, ReHashWithoutCheckOnlyRefreshesSelectedCells) {
    HashTable<Cell> table(113);
    Cell cell = makeCell("3", hour(9), hour(10));
    // Nothing is stored yet, so the call must neither insert the cell nor mark it as selected.
    EXPECT_FALSE(table.reHash(cell, cell, false));
    EXPECT_FALSE(cell.Selected);
    EXPECT_EQ(table.count(), 0);
    table.insert(cell);
    cell.data.INFOTEXT = "new text";
    // Now the key is stored: the copy in the table takes the new text, and the cell passed in is
    // marked as selected.
    table.reHash(cell, cell, false);
    EXPECT_TRUE(cell.Selected);
    EXPECT_EQ(table.count(), 1);
    EXPECT_EQ(table.getAll()[0].data.INFOTEXT, "new text");
}

TEST(HashTable, ReHashWithCheckOfAMissingCellIsAProgramError) {
    HashTable<Cell> table(113);
    Cell cell = makeCell("3", hour(9), hour(10));
    try {
        table.reHash(cell, cell, true);
        ADD_FAILURE() << "no exception";
    } catch (const ProgException& e) {
        // Only the end of the message is compared, so the text before the bracket may vary.
        EXPECT_THAT(e.message(), testing::EndsWith(") invalid hash cell"));
    }
}

// The first argument names the stored key and the second brings the new content. The copy under 9
// to 12 is taken out and the one under 10 to 11 is replaced, so two cells become one. Changed is
// set because the range has turned into an entry.
TEST(HashTable, ReHashMovesTheCopyToTheNewKeyAndTakesOutWhatWasThere) {
    HashTable<Cell> table(113);
    Cell range = makeCell("3", hour(9), hour(12), false);
    Cell entry = makeCell("3", hour(10), hour(11));
    table.insert(range);
    table.insert(entry);
    // The range was re-read and picked up the entry inside it.
    Cell reread = entry;
    EXPECT_TRUE(table.reHash(range, reread, true));
    EXPECT_TRUE(reread.Changed);
    EXPECT_EQ(table.count(), 1);
    EXPECT_TRUE(table.find(entry));
    EXPECT_FALSE(table.find(range));
}

struct ChangeCase {
    const char* name;
    // A plain function pointer, so the lambdas in the table of cases must not capture anything.
    void (*change)(Cell&);
    bool changed;
};

class ReHashCheck : public testing::TestWithParam<ChangeCase> {};

// Each case alters one thing in a copy of the stored cell. The return value and the Changed flag
// must agree on whether that counts as a change.
TEST_P(ReHashCheck, ComparesWhatThePlanShows) {
    HashTable<Cell> table(113);
    Cell seen = makeCell("3", hour(9), hour(10));
    // Set here so that the telephone case replaces one number with another and still has to report
    // no change.
    seen.data.TELEPHONE = "0501";
    table.insert(seen);
    Cell reread = seen;
    GetParam().change(reread);
    EXPECT_EQ(table.reHash(seen, reread, true), GetParam().changed);
    EXPECT_EQ(reread.Changed, GetParam().changed);
    // None of the cases touches the employee or the times, so the key stays and the copy is
    // replaced in its place.
    EXPECT_EQ(table.count(), 1);
}

// Telephone numbers and postcode are the fields whose change is not reported. The case name
// becomes part of the test name, so it must be unique and consist of letters, digits or
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Fields, ReHashCheck,
    testing::Values(ChangeCase{"same", [](Cell&) {}, false},
                    ChangeCase{"infotext", [](Cell& c) { c.data.INFOTEXT = "x"; }, true},
                    ChangeCase{"color", [](Cell& c) { c.data.COLOR = 255; }, true},
                    ChangeCase{"cancelled", [](Cell& c) { c.entry.CANCELLED = true; }, true},
                    ChangeCase{"appointment", [](Cell& c) { c.entry.APP_ID = "9"; }, true},
                    ChangeCase{"client", [](Cell& c) { c.data.PERSONAL_ID = "44"; }, true},
                    ChangeCase{"lastname", [](Cell& c) { c.data.LASTNAME = "Jones"; }, true},
                    ChangeCase{"address", [](Cell& c) { c.data.ADDRESS = "Main St"; }, true},
                    ChangeCase{"city", [](Cell& c) { c.data.CITY = "Leeds"; }, true},
                    ChangeCase{"telephone", [](Cell& c) { c.data.TELEPHONE = "0999"; }, false},
                    ChangeCase{"telephone2", [](Cell& c) { c.data.TELEPHONE2 = "1"; }, false},
                    ChangeCase{"postcode", [](Cell& c) { c.data.POSTCODE = "AB1"; }, false},
                    ChangeCase{"deleted", [](Cell& c) { c.Found = false; }, true}),
    [](const testing::TestParamInfo<ChangeCase>& info) { return std::string(info.param.name); });

// Both cells have Found off and the same key, so the differing text alone must not count.
TEST(HashTable, AnEmptyRangeIsChangedOnlyWhenItsKeyOrFoundFlagMoves) {
    HashTable<Cell> table(113);
    Cell range = makeCell("3", hour(9), hour(10), false);
    table.insert(range);
    Cell reread = range;
    reread.data.INFOTEXT = "ignored for a range";
    EXPECT_FALSE(table.reHash(range, reread, true));
}

TEST(HashTable, DeselectTakesTheCellOutAndReportsTheCount) {
    HashTable<Cell> table(113);
    // The count can never be -1, so the 0 expected later proves that the callback was called.
    int shown = -1;
    table.onCountChanged = [&](int count) { shown = count; };
    Cell cell = makeCell("3", hour(9), hour(10));
    table.insert(cell);
    // Set by hand, so that the check after deselect shows the flag being cleared.
    cell.Selected = true;
    table.deselect(cell);
    EXPECT_FALSE(cell.Selected);
    EXPECT_EQ(table.count(), 0);
    EXPECT_EQ(shown, 0);
    try {
        // The cell has already left the table, so taking it out a second time must throw.
        table.deselect(cell);
        ADD_FAILURE() << "no exception";
    } catch (const ProgException& e) {
        EXPECT_THAT(e.message(), testing::EndsWith(") invalid selection"));
    }
}

// The parts are name, address, city and information text. The empty address leaves no doubled
// separator, the flag moves the city before the name, and the information text stays last in both
// orders. A block and an empty range give no text at all, although both carry a name.
TEST(InfoText, JoinsTheNonEmptyPartsInTheChosenOrder) {
    Cell cell = makeCell("3", hour(9), hour(10));
    cell.data.ADDRESS = "";
    cell.data.CITY = "Leeds";
    EXPECT_EQ(infoText(cell, false), "Smith / Leeds / checkup");
    EXPECT_EQ(infoText(cell, true), "Leeds / Smith / checkup");
    Cell block = makeCell("3", hour(9), hour(10), true, "");
    EXPECT_EQ(infoText(block, false), "");
    Cell range = makeCell("3", hour(9), hour(10), false);
    EXPECT_EQ(infoText(range, false), "");
}

} // namespace
