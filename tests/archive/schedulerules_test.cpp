// The value rules of a schedule row: which numbers of an edited row are
// stored and how, the name cut to sixteen characters, the statement that
// writes them, and the values of a new schedule and of a copy.

#include "archive/schedulerules.h"

#include "data/dialect.h"
#include "platform/exceptions.h"
#include "platform/messages.h"
#include "records/schedulestatements.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

using ScheduleStatements::DayValues;
using ScheduleStatements::WeekValues;

namespace {

// An empty optional means that the stored numbers stay as they are. Turning it into the word kept
// lets the table below compare plain text.
std::string describe(const std::optional<WeekValues>& week) {
    return week ? std::to_string(week->start) + "/" + std::to_string(week->stop) : "kept";
}

// The units belong to the day, so all three numbers are stored together or not at all.
std::string describe(const std::optional<DayValues>& day) {
    return day ? std::to_string(day->start) + "/" + std::to_string(day->stop) + "/" +
                     std::to_string(day->units)
               : "kept";
}

} // namespace

TEST(ScheduleRules, AnEditedRowStoresItsNumbersOnlyWhenValidAndKeptInTheirBounds) {
    // The cells hold the texts of the row in this order: name, week start, week stop, day start,
    // day stop, units.
    struct Case {
        ScheduleRules::ScheduleCells cells;
        const char* week; // start/stop, or "kept"
        const char* day;  // start/stop/units, or "kept"
        const char* name;
    };
    const std::string twenty = "abcdefghijklmnopqrst";
    // The stop is limited first, to 7 for a week or to the units for a day, and the start is then
    // held below it. So 5 to 3 becomes 2/3, and 30 to 40 with 24 units becomes 23/24. A stop of 0
    // or 23 units leaves only its own group kept. A cell that is empty, no number or too large for
    // an int keeps both groups. The umlaut name shows that the cut counts characters, not bytes:
    // 18 become 16.
    const Case cases[] = {
        {{"week", "5", "3", "8", "18", "24"}, "2/3", "8/18/24", "week"},
        {{"week", "0", "9", "8", "18", "24"}, "0/7", "8/18/24", "week"},
        {{"week", "7", "7", "8", "18", "24"}, "6/7", "8/18/24", "week"},
        {{"odd", "0", "5", "8", "18", "23"}, "0/5", "kept", "odd"},
        {{"half", "0", "5", "8", "18", "12"}, "0/5", "8/12/12", "half"},
        {{"late", "0", "5", "14", "12", "24"}, "0/5", "11/12/24", "late"},
        {{"both", "0", "5", "30", "40", "24"}, "0/5", "23/24/24", "both"},
        {{"no week", "0", "0", "8", "18", "24"}, "kept", "8/18/24", "no week"},
        {{"no units", "0", "7", "0", "18", "0"}, "0/7", "kept", "no units"},
        {{"no stop", "0", "7", "0", "0", "24"}, "0/7", "kept", "no stop"},
        {{"blanks", " 1 ", "6", "8 ", " 18", "24"}, "1/6", "8/18/24", "blanks"},
        {{twenty, "0", "7", "8", "18", "24"}, "0/7", "8/18/24", "abcdefghijklmnop"},
        {{"äöüßäöüßäöüßäöüßäö", "0", "7", "8", "18", "24"}, "0/7", "8/18/24", "äöüßäöüßäöüßäöüß"},
        {{"empty", "", "7", "8", "18", "24"}, "kept", "kept", "empty"},
        {{"letters", "0", "7", "8", "x", "24"}, "kept", "kept", "letters"},
        {{"mixed", "0", "7", "8", "18", "2a"}, "kept", "kept", "mixed"},
        {{"huge", "0", "7", "8", "18", "99999999999"}, "kept", "kept", "huge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cells.name);
        const ScheduleStatements::ScheduleUpdate stored = ScheduleRules::storedValues(c.cells);
        EXPECT_EQ(describe(stored.week), c.week);
        EXPECT_EQ(describe(stored.day), c.day);
        EXPECT_EQ(stored.name, c.name);
    }
}

TEST(ScheduleRules, TheUpdateWritesWhatIsGivenAndAlwaysTheQuotedName) {
    // The statement is only built and compared as text, so a dialect is enough and no database is
    // opened.
    const Dialect d = Dialect::forDbms("SQLite");
    ScheduleStatements::ScheduleUpdate update;
    update.name = "it's";
    // With week and day empty the statement leaves out all five numbers. The quote in the name is
    // doubled, so it cannot end the text early.
    EXPECT_EQ(ScheduleStatements::updateStatement(d, "12", update),
              "update schedules set SCHEDULE_NAME='it''s' where SCHEDULE_ID=12");
    update.week = WeekValues{2, 3};
    update.day = DayValues{8, 12, 12};
    EXPECT_EQ(ScheduleStatements::updateStatement(d, "12", update),
              "update schedules set WEEK_START=2,WEEK_STOP=3,DAY_START=8,DAY_STOP=12,"
              "DAY_UNITS=12,SCHEDULE_NAME='it''s' where SCHEDULE_ID=12");
    // The id goes into the statement unquoted, so anything that is not a plain id must raise an
    // exception before a statement is made.
    EXPECT_THROW(ScheduleStatements::updateStatement(d, "12 or 1=1", update), ProgException);
}

TEST(ScheduleRules, ANewScheduleAndACopyAreHiddenAndTheUsers) {
    const Schedule fresh = ScheduleRules::newSchedule("ann");
    EXPECT_EQ(fresh.SCHEDULE_NAME, loadStr(37));
    // The name comes from the message table; the literal next to it pins down the text itself.
    EXPECT_EQ(fresh.SCHEDULE_NAME, "schedule");
    // The five numbers are compared in one check. The extra parentheses keep the macro from
    // splitting the braces at their commas.
    EXPECT_EQ((std::vector<int>{fresh.WEEK_START, fresh.WEEK_STOP, fresh.DAY_START, fresh.DAY_STOP,
                                fresh.DAY_UNITS}),
              (std::vector<int>{0, 7, 8, 18, 24}));
    EXPECT_TRUE(fresh.HIDDEN);
    EXPECT_EQ(fresh.CREATED_BY, "ann");
    EXPECT_EQ(fresh.NOTETEXT, "");

    // Every value differs from those of a new schedule, so a copy that fell back to the defaults
    // would be noticed. A day stop of 40 is within its 48 units.
    const Schedule original{.SCHEDULE_ID = "4",
                            .SCHEDULE_NAME = "shop",
                            .WEEK_START = 1,
                            .WEEK_STOP = 6,
                            .DAY_START = 18,
                            .DAY_STOP = 40,
                            .DAY_UNITS = 48,
                            .HIDDEN = false,
                            .CREATED_BY = "bob",
                            .NOTETEXT = "a note"};
    const Schedule copy = ScheduleRules::copyOf(original, "ann");
    // The copy has no id yet, so it cannot be mistaken for the original. Name and numbers are
    // taken over, while owner, hidden state and note are set anew.
    EXPECT_EQ(copy.SCHEDULE_ID, "");
    EXPECT_EQ(copy.SCHEDULE_NAME, "shop");
    EXPECT_EQ((std::vector<int>{copy.WEEK_START, copy.WEEK_STOP, copy.DAY_START, copy.DAY_STOP,
                                copy.DAY_UNITS}),
              (std::vector<int>{1, 6, 18, 40, 48}));
    EXPECT_TRUE(copy.HIDDEN);
    EXPECT_EQ(copy.CREATED_BY, "ann");
    EXPECT_EQ(copy.NOTETEXT, "");
}
