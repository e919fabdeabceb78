// Date <-> grid unit conversions over a table of schedules and views.

#include "planner/unitmap.h"
#include "platform/datetime.h"
#include "platform/exceptions.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

double at(int y, int m, int d, int hour = 0, int minute = 0) {
    return DateTime::encodeDateTime(y, m, d, hour, minute, 0);
}

// 2024-01-08 is a Monday.
constexpr int Y = 2024, M = 1;
double farPastDay() {
    return at(2000, 1, 1);
}
double farFutureDay() {
    return at(2999, 12, 31);
}

UnitMap::Geometry monFri30min() {
    return {0, 5, 16, 36, 48};
} // 08:00-18:00, half hours
UnitMap::Geometry tueSatHours() {
    return {1, 6, 8, 18, 24};
} // 08:00-18:00, hours
UnitMap::Geometry monFriHours() {
    return {0, 5, 8, 18, 24};
}

struct UnitCase {
    const char* name;
    UnitMap::Geometry geometry;
    double current; // first shown day
    double moment;  // date-time converted
    bool isStart;
    int unit; // expected unit
};

class DateToUnit : public testing::TestWithParam<UnitCase> {};

TEST_P(DateToUnit, GivesTheUnitAndBack) {
    const UnitCase& c = GetParam();
    UnitMap map(c.geometry, c.current, farPastDay(), farFutureDay());
    EXPECT_EQ(map.dateToUnit(c.isStart, c.moment), c.unit);
    // The inverse gives the start (or the end) of that unit again.
    const double back = map.unitToDate(c.unit, !c.isStart);
    EXPECT_NEAR(back, c.moment, 1e-9) << c.name;
}

INSTANTIATE_TEST_SUITE_P(
    Schedules, DateToUnit,
    testing::Values(
        // The worked example: Tuesday 09:00, Monday-Friday, 30-minute units from Monday.
        UnitCase{"tuesday0900", monFri30min(), at(Y, M, 8), at(Y, M, 9, 9), true, 22},
        UnitCase{"firstUnit", monFri30min(), at(Y, M, 8), at(Y, M, 8, 8), true, 0},
        // 09:00-10:00 covers units 22 and 23: the end at 10:00 is unit 23.
        UnitCase{"endOnBoundary", monFri30min(), at(Y, M, 8), at(Y, M, 9, 10), false, 23},
        UnitCase{"lastUnitOfWeek", monFri30min(), at(Y, M, 8), at(Y, M, 12, 18), false, 99},
        // Tuesday-Saturday in hours, viewed from Tuesday.
        UnitCase{"tueSatFirst", tueSatHours(), at(Y, M, 9), at(Y, M, 9, 8), true, 0},
        UnitCase{"tueSatSaturdayEnd", tueSatHours(), at(Y, M, 9), at(Y, M, 13, 18), false, 49},
        // Week view starting on a Wednesday: Wed, Thu, Fri, then Monday of the next week.
        UnitCase{"wednesdayStart", monFriHours(), at(Y, M, 10), at(Y, M, 10, 8), true, 0},
        UnitCase{"nextMonday", monFriHours(), at(Y, M, 10), at(Y, M, 15, 8), true, 30},
        UnitCase{"nextTuesdayNoon", monFriHours(), at(Y, M, 10), at(Y, M, 16, 12), true, 44},
        // Day view on a Thursday: its own units 0..9.
        UnitCase{"dayViewThursday", monFriHours(), at(Y, M, 11), at(Y, M, 11, 17), true, 9},
        // Before the week of the current date: the Friday before is negative.
        UnitCase{"previousFriday", monFriHours(), at(Y, M, 8), at(Y, M, 5, 17), true, -1},
        UnitCase{"previousFridayStart", monFriHours(), at(Y, M, 8), at(Y, M, 5, 8), true, -10}),
    [](const testing::TestParamInfo<UnitCase>& info) { return std::string(info.param.name); });

TEST(DateToUnitRange, HiddenHoursAndDaysRaiseMessage15) {
    UnitMap map(monFri30min(), at(Y, M, 8), farPastDay(), farFutureDay());
    const double hidden[] = {
        at(Y, M, 9, 7, 30), // before 08:00
        at(Y, M, 9, 18),    // 18:00 starts a hidden unit
        at(Y, M, 13, 10),   // Saturday
        at(Y, M, 14, 10),   // Sunday
    };
    for (double x : hidden) {
        try {
            map.dateToUnit(true, x);
            ADD_FAILURE() << "no message 15 for " << DateTime::toDbDateTime(x);
        } catch (const UserException& e) {
            EXPECT_EQ(e.messageId(), 15);
        }
    }
}

TEST(DateToUnitRange, StartAndEndRoundIntoTheirUnits) {
    UnitMap map(monFri30min(), at(Y, M, 8), farPastDay(), farFutureDay());
    const double start = at(Y, M, 9, 9, 10); // inside unit 22
    EXPECT_EQ(map.dateToUnit(true, start), 22);
    // An end inside a unit keeps that unit covered; an end on a boundary does not
    // cover the unit that starts there.
    EXPECT_EQ(map.dateToUnit(false, start), 22);
    EXPECT_EQ(map.dateToUnit(false, at(Y, M, 9, 9, 30)), 22);
    EXPECT_EQ(map.dateToUnit(false, at(Y, M, 9, 9, 31)), 23);
}

TEST(UnitToDate, IsClampedIntoTheDateLimits) {
    // The earliest day the plan can show is Monday 2000-01-03.
    const double first = at(2000, 1, 3);
    const double last = at(2000, 1, 14);
    UnitMap map(monFriHours(), first, first, last);
    EXPECT_DOUBLE_EQ(map.unitToDate(-5, false), first + 8.0 / 24);
    EXPECT_DOUBLE_EQ(map.unitToDate(0, false), first + 8.0 / 24);
    // Far beyond the last day: the end of its shown hours.
    EXPECT_DOUBLE_EQ(map.unitToDate(500, true), last + 18.0 / 24);
}

TEST(UnitToDate, DayLabelsOfAWeekView) {
    // Week view of seven shown days from a Thursday on Monday-Friday.
    UnitMap map(monFriHours(), at(Y, M, 11), farPastDay(), farFutureDay());
    const double expected[] = {at(Y, M, 11), at(Y, M, 12), at(Y, M, 15), at(Y, M, 16),
                               at(Y, M, 17), at(Y, M, 18), at(Y, M, 19)};
    for (int k = 0; k < 7; ++k)
        EXPECT_DOUBLE_EQ(map.unitToDate(k * 10, false), expected[k] + 8.0 / 24) << k;
}

TEST(UnitMapping, WeekdayAndWeekStart) {
    EXPECT_EQ(UnitMapping::weekday(at(Y, M, 8)), 0);
    EXPECT_EQ(UnitMapping::weekday(at(Y, M, 14, 23, 59)), 6);
    EXPECT_EQ(UnitMapping::weekday(0.0), 5); // 1899-12-30 was a Saturday
    EXPECT_DOUBLE_EQ(UnitMapping::weekStart(at(Y, M, 14, 12)), at(Y, M, 8));
}

} // namespace

// A schedule whose day starts at midnight: every day start from a week before
// to a week after the first shown day (a Wednesday, so that whole weeks lie on
// both sides) maps to its unit and back, the days before the view included.
TEST(DateToUnitRange, MidnightDayStartsMapBothWaysAroundTheFirstShownDay) {
    for (const int unitsPerDay : {24, 48, 1}) {
        const UnitMap::Geometry allDay{0, 7, 0, unitsPerDay, unitsPerDay};
        const double first = at(Y, M, 10); // a Wednesday
        UnitMap map(allDay, first, farPastDay(), farFutureDay());
        for (int day = -7; day <= 7; ++day) {
            const double start = first + day;
            const std::string where =
                std::to_string(unitsPerDay) + " units, day " + std::to_string(day);
            int unit = 0;
            ASSERT_NO_THROW(unit = map.dateToUnit(true, start)) << where;
            EXPECT_EQ(unit, day * unitsPerDay) << where;
            EXPECT_NEAR(map.unitToDate(unit, false), start, 1e-9) << where;
            // The day's last unit ends at the next midnight.
            const int last = map.dateToUnit(false, start + 1);
            EXPECT_EQ(last, (day + 1) * unitsPerDay - 1) << where;
            EXPECT_NEAR(map.unitToDate(last, true), start + 1, 1e-9) << where;
        }
    }
}
