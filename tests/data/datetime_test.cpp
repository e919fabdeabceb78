/*
 * Checks the conversions around TDateTime, a number of days whose fraction is the time of day:
 * calendar parts, Qt types, week and day numbers, display patterns and the database's text form.
 * Most numbers are compared within 1e-9 days, about a tenth of a millisecond, since fractions of a
 * day are seldom exact in a double. Failures are signalled by 0, an empty text or a false return,
 * depending on the function.
 */
#include "platform/datetime.h"

#include <QDateTime>
#include <QLocale>

#include <gtest/gtest.h>

using namespace DateTime;

namespace {

struct Moment {
    int year, month, day, hour, minute, second;
    double value; // days since 1899-12-30
};

// Example: 13:54:03 is 50043 seconds, or about 0.579 of a day, added to day 40405. In -1.25 the
// whole part is the day before the zero date and the quarter is 06:00 of that day; plain
// subtraction would give 18:00 on the 28th instead.
const Moment moments[] = {
    {1899, 12, 30, 0, 0, 0, 0.0},
    {1899, 12, 31, 12, 0, 0, 1.5},
    {1900, 1, 1, 6, 0, 0, 2.25},
    {2000, 2, 29, 0, 0, 0, 36585.0},
    {2010, 8, 15, 13, 54, 3, 40405 + (13 * 3600 + 54 * 60 + 3) / 86400.0},
    {1899, 12, 29, 6, 0, 0, -1.25}, // before the zero date the time counts forward
};

} // namespace

TEST(DateTime, EncodesAndDecodesCalendarParts) {
    for (const Moment& m : moments) {
        SCOPED_TRACE(m.value);
        EXPECT_NEAR(encodeDateTime(m.year, m.month, m.day, m.hour, m.minute, m.second), m.value,
                    1e-9);
        int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
        decodeDate(m.value, y, mo, d);
        decodeTime(m.value, h, mi, s, ms);
        EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s, ms}),
                  (std::vector<int>{m.year, m.month, m.day, m.hour, m.minute, m.second, 0}));
    }
}

TEST(DateTime, RejectsImpossibleParts) {
    // The 0 for impossible parts is also the value of 1899-12-30 and of midnight, so a caller
    // cannot tell these apart by the result alone.
    EXPECT_EQ(encodeDate(2010, 2, 29), 0);
    EXPECT_EQ(encodeDate(2010, 13, 1), 0);
    EXPECT_EQ(encodeTime(24, 0, 0), 0);
    EXPECT_NE(encodeDate(2012, 2, 29), 0);
}

TEST(DateTime, RoundsTimeToTheMillisecondWithoutLosingADay) {
    // 23:59:59.9999 rounds up to the next midnight, not to 24:00:00.
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0, ms = 0;
    // A tenth of a millisecond before midnight. decodeDate and decodeTime are called separately,
    // so both must round the same way; if only the time rounded up, the result would be midnight
    // at the start of the 15th, a day too early.
    const TDateTime almost = encodeDate(2010, 8, 15) + (86400 - 0.0001) / 86400.0;
    decodeDate(almost, y, mo, d);
    decodeTime(almost, h, mi, s, ms);
    EXPECT_EQ((std::vector<int>{y, mo, d, h, mi, s}), (std::vector<int>{2010, 8, 16, 0, 0, 0}));
}

TEST(DateTime, ConvertsToAndFromQt) {
    const QDateTime qt(QDate(2010, 8, 15), QTime(13, 54, 3));
    const TDateTime value = fromQDateTime(qt);
    EXPECT_NEAR(value, encodeDateTime(2010, 8, 15, 13, 54, 3), 1e-9);
    // This comparison is exact, so the conversion has to round: cutting off the double's tiny
    // error could leave the time a millisecond short.
    EXPECT_EQ(toQDateTime(value), qt);
    EXPECT_EQ(toQDate(value), QDate(2010, 8, 15));
    EXPECT_EQ(fromQDate(QDate(1899, 12, 30)), 0);
    // An invalid QDate gives the same 0 as the zero date.
    EXPECT_EQ(fromQDate(QDate()), 0);
}

// Days run from 1 for Sunday to 7 for Saturday. The last case has the value -6, where a plain C++
// remainder would be negative and miss the range.
TEST(DateTime, DayOfWeekCountsFromSunday) {
    const struct {
        int y, m, d, expected;
    } cases[] = {
        {1899, 12, 30, 7}, // Saturday
        {2010, 8, 15, 1},  // Sunday
        {2010, 8, 16, 2},  // Monday
        {2010, 3, 22, 2},  // Monday
        {1899, 12, 24, 1}, // a Sunday before the zero date
    };
    for (const auto& c : cases)
        EXPECT_EQ(dayOfWeek(encodeDate(c.y, c.m, c.d)), c.expected)
            << c.y << "-" << c.m << "-" << c.d;
}

// ISO weeks start on Monday and belong to the year that holds their Thursday, so days around New
// Year can take the week number of the neighbouring year. 2010-03-22 is 77 days, or 11 weeks,
// after the Monday of week 1, hence 12.
TEST(DateTime, WeekNumbersFollowIso) {
    const struct {
        int y, m, d, week;
    } cases[] = {
        {2010, 1, 1, 53},                      // Friday: still the last week of 2009
        {2010, 1, 4, 1},                       // the first Monday
        {2010, 3, 22, 12},  {2008, 12, 29, 1}, // Monday of week 1 of 2009
        {2015, 12, 31, 53},
    };
    for (const auto& c : cases)
        EXPECT_EQ(weekOfYear(encodeDate(c.y, c.m, c.d)), c.week) << c.y << "-" << c.m << "-" << c.d;
}

TEST(DateTime, DayNamesComeFromTheSystemLocale) {
    const QLocale locale = QLocale::system();
    // Qt counts from Monday as 1 to Sunday as 7, so day 2 here is Qt's 1 and day 1 is Qt's 7.
    // Numbers outside 1 to 7 give an empty name.
    EXPECT_EQ(longDayName(2), locale.dayName(1, QLocale::LongFormat).toStdString());   // Monday
    EXPECT_EQ(shortDayName(1), locale.dayName(7, QLocale::ShortFormat).toStdString()); // Sunday
    EXPECT_EQ(longDayName(0), "");
    EXPECT_EQ(longDayName(8), "");
}

TEST(DateTime, FormatsThePatternsOfTheProgram) {
    // Single-digit parts show whether a pattern pads with zeros, and the month 3 differs from the
    // minute 5, so a mixed-up mm is noticed.
    const TDateTime t = encodeDateTime(2010, 3, 7, 9, 5, 3);
    // Day names depend on the locale, so the expected texts are built from the name functions and
    // not written out.
    const std::string monday = longDayName(dayOfWeek(encodeDate(2010, 3, 22)));
    const std::string sunday = shortDayName(1);
    const struct {
        const char* pattern;
        std::string expected;
    } cases[] = {
        {"yyyy'-'mm'-'dd' 'hh':'mm':'ss", "2010-03-07 09:05:03"},
        {"yyyy'-'mm'-'dd", "2010-03-07"},
        {"h':'mm", "9:05"},
        {"hh'.'mm", "09.05"},
        {"hhmmyyyymmdd", "0905201003"
                         "07"}, // mm after hh is minutes, later mm the month
        {"ddd','d", sunday + ",7"},
        {"HH:mm:ss", "09:05:03"},
        {"hh:nn", "09:05"},
        {"d-m-yy", "7-3-10"},
        {"\"at\" h", "at 9"},
        {"zzz", "000"},
        {"yyyy/mm/dd", "2010-03-07"},
        {"h:mm am/pm", "9:05 am"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(formatDateTime(c.pattern, t), c.expected) << c.pattern;
    EXPECT_EQ(formatDateTime("dddd(dd)", encodeDate(2010, 3, 22)), monday + "(22)");
    // Half past midnight is 12:30 on the 12-hour clock, not 0:30.
    EXPECT_EQ(formatDateTime("h:mm am/pm", encodeDateTime(2010, 3, 7, 0, 30, 0)), "12:30 am");
    // The pattern "c" leaves the time out when it is exactly midnight.
    EXPECT_EQ(formatDateTime("c", encodeDate(2010, 3, 7)), "2010-03-07");
    EXPECT_EQ(formatDateTime("c", t), "2010-03-07 09:05:03");
}

TEST(DateTime, WritesAndParsesTheDatabaseForms) {
    const TDateTime t = encodeDateTime(2010, 8, 15, 13, 54, 3);
    EXPECT_EQ(toDbDateTime(t), "2010-08-15 13:54:03");
    EXPECT_EQ(toDbDate(t), "2010-08-15");

    // The whole text must match: a space or T may separate the time, and the seconds or the whole
    // time may be missing, but trailing text is refused. Since 1899-12-30 parses to 0, only the
    // returned bool tells success from failure.
    const struct {
        const char* text;
        bool ok;
        double value;
    } cases[] = {
        {"2010-08-15 13:54:03", true, t},
        {"2010-08-15T13:54:03", true, t},
        {"2010-08-15", true, encodeDate(2010, 8, 15)},
        {"2010-08-15 13:54", true, encodeDateTime(2010, 8, 15, 13, 54, 0)},
        {"1899-12-30", true, 0},
        {"2010-02-30", false, 0},
        {"2010-08-15 24:00:00", false, 0},
        {"2010-08-15' or 1=1", false, 0},
        {"15-08-2010", false, 0},
        {"", false, 0},
    };
    for (const auto& c : cases) {
        // Starting from -1 makes sure that the 0 expected for 1899-12-30 was written by the
        // parser.
        TDateTime value = -1;
        EXPECT_EQ(tryParseDb(c.text, value), c.ok) << c.text;
        if (c.ok) {
            EXPECT_NEAR(value, c.value, 1e-9) << c.text;
        }
    }
}

TEST(DateTime, NowAndDateAreToday) {
    const TDateTime before = fromQDateTime(QDateTime::currentDateTime());
    const TDateTime n = now();
    // The lower bound allows 1e-6 days, about 0.09 seconds, for rounding; the upper one allows
    // five seconds between the two clock readings.
    EXPECT_GE(n, before - 1e-6);
    EXPECT_LT(n - before, 1.0 / 86400 * 5);
    EXPECT_EQ(date(), datePart(n)) << "unless the test ran across midnight";
    EXPECT_EQ(timePart(date()), 0);
}
