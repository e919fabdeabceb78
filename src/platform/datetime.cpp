/*
 * Converts between calendar parts, Qt values, text and TDateTime doubles. Decoding goes through
 * split(), which gives a whole day and milliseconds, and civilFromDays() turns the day into a
 * date; encoding runs the other way through daysFromCivil(). Before day zero the time is
 * subtracted from the day rather than added, and code that joins a day and a time must keep to
 * that or split() reads back another time. formatDateTime() scans its pattern once and calls
 * itself for composite tokens; the database forms are built on it and use digits only, while day
 * and month names follow the system locale.
 */
#include "platform/datetime.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTime>

#include <cctype>
#include <cmath>
#include <cstdio>

namespace DateTime {
namespace {

constexpr long long msecsPerDay = 86400000;

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant's algorithm).
long long daysFromCivil(long long y, unsigned m, unsigned d) {
    // The year is taken to start in March, which puts the leap day at its end, so January and
    // February belong to the year before.
    y -= m <= 2;
    // Division truncates towards zero; the shift by 399 makes it round down for negative years,
    // which keeps yoe within 0 to 399.
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    // (153 * m + 2) / 5 gives the days before a month counted from March = 0: April is 1, and 155
    // / 5 = 31.
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Brings the count from 0000-03-01 to 1970-01-01. For 1970-01-01 itself era is 4, yoe 369 and
    // doe 135080, and 584388 + 135080 - 719468 = 0.
    return era * 146097 + static_cast<long long>(doe) - 719468;
}

// The inverse of daysFromCivil(), with the same eras of 146097 days and the same year starting in
// March.
void civilFromDays(long long z, int& year, int& month, int& day) {
    z += 719468;
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = static_cast<unsigned>(z - era * 146097);
    // The corrections take out the leap days before dividing. Day 1460 of an era is a 29 February
    // and gives (1460 - 1) / 365 = 3, still the fourth year; without them it would give 4.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long y = static_cast<long long>(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    // Month counted from March = 0: day 30 gives 152 / 153 = 0, day 31 gives 157 / 153 = 1, the
    // first of April.
    const unsigned mp = (5 * doy + 2) / 153;
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(y + (month <= 2));
}

// 1899-12-30 counted from 1970-01-01.
const long long zeroDay = daysFromCivil(1899, 12, 30);

bool leapYear(int y) {
    return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
}

// m indexes the table and must be 1 to 12; encodeDate() tests the month before it calls this.
int daysInMonth(int y, int m) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return m == 2 && leapYear(y) ? 29 : days[m - 1];
}

// The whole day (counted from 1899-12-30) and the milliseconds of the day.
// As in the toolkit the day is the truncated value and the time the absolute
// fraction, so -1.25 is 1899-12-29 06:00.
void split(TDateTime value, long long& day, long long& msec) {
    day = static_cast<long long>(std::trunc(value));
    msec = std::llround(std::fabs(value - std::trunc(value)) * msecsPerDay);
    // Rounding can fill the day: 1.9999999999 gives 86400000 ms, which becomes day 2 at 00:00. For
    // negative values the carry goes down, away from zero.
    if (msec >= msecsPerDay) {
        msec -= msecsPerDay;
        day += value < 0 ? -1 : 1;
    }
}

std::string twoDigits(int v) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02d", v);
    return buf;
}

std::string digits(int v, int width) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%0*d", width, v);
    return buf;
}

// word must be in lower case, since only the characters of s are lowered.
bool startsWithNoCase(const std::string& s, std::size_t pos, const char* word) {
    for (std::size_t i = 0; word[i]; ++i) {
        if (pos + i >= s.size() || std::tolower(static_cast<unsigned char>(s[pos + i])) != word[i])
            return false;
    }
    return true;
}

// Number of repetitions of the (case-insensitive) letter at pos.
std::size_t runLength(const std::string& s, std::size_t pos) {
    const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(s[pos])));
    std::size_t n = 0;
    while (pos + n < s.size() && std::tolower(static_cast<unsigned char>(s[pos + n])) == c)
        ++n;
    return n;
}

std::string monthName(int month, QLocale::FormatType type) {
    return QLocale::system().monthName(month, type).toStdString();
}

} // namespace

// The 0 for a refused date is also the value of 1899-12-30; a caller that must tell them apart has
// to look at the parts, as tryParseDb() does.
TDateTime encodeDate(int year, int month, int day) {
    if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 ||
        day > daysInMonth(year, month))
        return 0;
    return static_cast<double>(daysFromCivil(year, month, day) - zeroDay);
}

// 18:30:00 gives 66600 / 86400 = 0.7708. The hour 24 and the second 60 are out of range and give
// 0.
TDateTime encodeTime(int hour, int minute, int second, int msec) {
    if (hour < 0 || hour > 23 || minute < 0 || minute > 59 || second < 0 || second > 59 ||
        msec < 0 || msec > 999)
        return 0;
    return ((hour * 60.0 + minute) * 60.0 + second + msec / 1000.0) / 86400.0;
}

TDateTime encodeDateTime(int year, int month, int day, int hour, int minute, int second) {
    // Date and time are checked separately, so an impossible time leaves the date at midnight.
    // 1899-12-29 06:00 gives -1 and 0.25, joined to -1.25.
    const TDateTime d = encodeDate(year, month, day);
    const TDateTime t = encodeTime(hour, minute, second);
    // Before 1899-12-30 the time still counts forward within the day.
    return d < 0 ? d - t : d + t;
}

// Uses the rounded split, so when the time rounds up to midnight the date moves on too and agrees
// with decodeTime().
void decodeDate(TDateTime value, int& year, int& month, int& day) {
    long long d = 0, ms = 0;
    split(value, d, ms);
    civilFromDays(d + zeroDay, year, month, day);
}

void decodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec) {
    long long d = 0, ms = 0;
    split(value, d, ms);
    hour = static_cast<int>(ms / 3600000);
    minute = static_cast<int>(ms / 60000 % 60);
    second = static_cast<int>(ms / 1000 % 60);
    msec = static_cast<int>(ms % 1000);
}

// Truncates without rounding, unlike decodeDate(): 1.9999999999 stays 1 here.
TDateTime datePart(TDateTime value) {
    return std::trunc(value);
}

TDateTime timePart(TDateTime value) {
    return std::fabs(value - std::trunc(value));
}

TDateTime fromQDate(const QDate& value) {
    if (!value.isValid())
        return 0;
    return encodeDate(value.year(), value.month(), value.day());
}

TDateTime fromQDateTime(const QDateTime& value) {
    if (!value.isValid())
        return 0;
    const QTime t = value.time();
    const TDateTime d = fromQDate(value.date());
    const TDateTime tt = encodeTime(t.hour(), t.minute(), t.second(), t.msec());
    // The sign rule of encodeDateTime(), repeated because that function takes no milliseconds.
    return d < 0 ? d - tt : d + tt;
}

QDate toQDate(TDateTime value) {
    int y = 0, m = 0, d = 0;
    decodeDate(value, y, m, d);
    return QDate(y, m, d);
}

QDateTime toQDateTime(TDateTime value) {
    int h = 0, n = 0, s = 0, ms = 0;
    decodeTime(value, h, n, s, ms);
    return QDateTime(toQDate(value), QTime(h, n, s, ms));
}

TDateTime now() {
    return fromQDateTime(QDateTime::currentDateTime());
}

TDateTime date() {
    return fromQDate(QDate::currentDate());
}

int dayOfWeek(TDateTime value) {
    long long d = 0, ms = 0;
    split(value, d, ms);
    const long long unixDay = d + zeroDay; // 1970-01-01 was a Thursday (5)
    // The remainder of a negative number is negative in C++, hence the second + 7. For 1899-12-30
    // unixDay is -25569: the inner remainder is -1, which becomes 6 and then 7, a Saturday.
    return static_cast<int>(((unixDay + 4) % 7 + 7) % 7) + 1;
}

int weekOfYear(TDateTime value) {
    // The first days of January can belong to week 52 or 53 of the year before.
    return toQDate(value).weekNumber();
}

// Qt numbers Monday = 1 ... Sunday = 7.
static int qtDay(int dayOfWeek) {
    return dayOfWeek == 1 ? 7 : dayOfWeek - 1;
}

std::string shortDayName(int dayOfWeek) {
    if (dayOfWeek < 1 || dayOfWeek > 7)
        return {};
    return QLocale::system().dayName(qtDay(dayOfWeek), QLocale::ShortFormat).toStdString();
}

std::string longDayName(int dayOfWeek) {
    if (dayOfWeek < 1 || dayOfWeek > 7)
        return {};
    return QLocale::system().dayName(qtDay(dayOfWeek), QLocale::LongFormat).toStdString();
}

std::string formatDateTime(const std::string& pattern, TDateTime value) {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0, msec = 0;
    decodeDate(value, year, month, day);
    decodeTime(value, hour, minute, second, msec);

    std::string lower = pattern;
    for (char& ch : lower)
        ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    // Looked up before the scan, because the marker usually stands after the hour it changes.
    const bool twelveHour =
        lower.find("am/pm") != std::string::npos || lower.find("a/p") != std::string::npos;
    std::string out;
    bool afterHour = false; // "m" right after an hour token means minutes
    std::size_t i = 0;
    while (i < pattern.size()) {
        const char raw = pattern[i];
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(raw)));
        // Only the same kind of quote closes the literal, so "o'clock" in double quotes keeps its
        // apostrophe. An unclosed literal runs to the end.
        if (raw == '\'' || raw == '"') {
            const std::size_t end = pattern.find(raw, i + 1);
            const std::size_t stop = end == std::string::npos ? pattern.size() : end;
            out.append(pattern, i + 1, stop - i - 1);
            i = stop == pattern.size() ? stop : stop + 1;
            continue;
        }
        if (c == 'a') {
            if (startsWithNoCase(pattern, i, "am/pm")) {
                out += hour < 12 ? "am" : "pm";
                i += 5;
            } else if (startsWithNoCase(pattern, i, "a/p")) {
                out += hour < 12 ? "a" : "p";
                i += 3;
            } else {
                out += raw;
                ++i;
            }
            continue;
        }
        // A run of one letter is a single token whose length picks the form; other characters are
        // taken one by one.
        const std::size_t n =
            std::isalpha(static_cast<unsigned char>(raw)) ? runLength(pattern, i) : 1;
        switch (c) {
        case 'y':
            out += n <= 2 ? twoDigits(year % 100) : digits(year, 4);
            afterHour = false;
            break;
        case 'm':
            // Separators and quoted text leave afterHour set, so "hh:mm" means minutes. In
            // "hhmmyyyymmdd" the first mm clears it and the second is the month: 08:05 on
            // 2024-03-09 gives 080520240309.
            if (afterHour) {
                out += n == 1 ? std::to_string(minute) : twoDigits(minute);
            } else if (n == 1) {
                out += std::to_string(month);
            } else if (n == 2) {
                out += twoDigits(month);
            } else {
                out += monthName(month, n == 3 ? QLocale::ShortFormat : QLocale::LongFormat);
            }
            afterHour = false;
            break;
        case 'd':
            if (n == 1)
                out += std::to_string(day);
            else if (n == 2)
                out += twoDigits(day);
            else if (n == 3)
                out += shortDayName(dayOfWeek(value));
            else if (n == 4)
                out += longDayName(dayOfWeek(value));
            else
                out += formatDateTime("yyyy'-'mm'-'dd", value);
            afterHour = false;
            break;
        case 'h': {
            int h = hour;
            if (twelveHour) {
                // Hours 0 and 12 both show as 12, and 13 shows as 1.
                h = hour % 12;
                if (h == 0)
                    h = 12;
            }
            out += n == 1 ? std::to_string(h) : twoDigits(h);
            afterHour = true;
            i += n;
            continue;
        }
        case 'n':
            out += n == 1 ? std::to_string(minute) : twoDigits(minute);
            afterHour = false;
            break;
        case 's':
            out += n == 1 ? std::to_string(second) : twoDigits(second);
            afterHour = false;
            break;
        case 'z':
            // 7 ms gives "007" for zzz and "7" for a shorter run.
            out += n >= 3 ? digits(msec, 3) : std::to_string(msec);
            afterHour = false;
            break;
        case 'c':
            out += formatDateTime("yyyy'-'mm'-'dd", value);
            // At exact midnight the date stands alone.
            if (timePart(value) != 0)
                out += " " + formatDateTime("hh':'nn':'ss", value);
            afterHour = false;
            break;
        case 't':
            out += formatDateTime(n == 1 ? "h':'nn" : "hh':'nn':'ss", value);
            afterHour = false;
            break;
        case '/':
            out += '-';
            break;
        default:
            out.append(n, raw);
            break;
        }
        i += n;
    }
    return out;
}

// Milliseconds are dropped, not rounded to a second: 12:00:00.900 is written as 12:00:00.
std::string toDbDateTime(TDateTime value) {
    return formatDateTime("yyyy'-'mm'-'dd' 'hh':'nn':'ss", value);
}

std::string toDbDate(TDateTime value) {
    return formatDateTime("yyyy'-'mm'-'dd", value);
}

// value is written only on success.
bool tryParseDb(std::string_view text, TDateTime& value) {
    // Takes exactly len digits, without sign or blanks, and fails when the text is too short.
    auto number = [&](std::size_t pos, std::size_t len, int& out) {
        if (pos + len > text.size())
            return false;
        out = 0;
        for (std::size_t k = pos; k < pos + len; ++k) {
            if (!std::isdigit(static_cast<unsigned char>(text[k])))
                return false;
            out = out * 10 + (text[k] - '0');
        }
        return true;
    };
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    if (!number(0, 4, y) || text.size() < 10 || text[4] != '-' || !number(5, 2, mo) ||
        text[7] != '-' || !number(8, 2, d))
        return false;
    // encodeDate() gives 0 for an impossible date such as 2023-02-30, but also for 1899-12-30,
    // which is valid.
    if (encodeDate(y, mo, d) == 0 && !(y == 1899 && mo == 12 && d == 30))
        return false;
    if (text.size() > 10) {
        if ((text[10] != ' ' && text[10] != 'T') || text.size() < 16 || !number(11, 2, h) ||
            text[13] != ':' || !number(14, 2, mi))
            return false;
        // Seconds are either complete or left out, so after the date only lengths 16 and 19 pass.
        if (text.size() > 16 && (text.size() != 19 || text[16] != ':' || !number(17, 2, s)))
            return false;
        // encodeTime() would quietly turn an hour of 25 into midnight, so the range is tested
        // here.
        if (h > 23 || mi > 59 || s > 59)
            return false;
    }
    value = encodeDateTime(y, mo, d, h, mi, s);
    return true;
}

} // namespace DateTime
