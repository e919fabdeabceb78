#pragma once
// Dates and times as the planner counts them: TDateTime is a double of whole
// days since 1899-12-30, the fraction is the time of day. The unit arithmetic
// of the planner depends on this form, so it is kept everywhere.

#include <string>
#include <string_view>

class QDate;
class QDateTime;

using TDateTime = double;

namespace DateTime {

// Calendar parts -> TDateTime. Out-of-range parts give 0 (1899-12-30).
TDateTime encodeDate(int year, int month, int day);
TDateTime encodeTime(int hour, int minute, int second, int msec = 0);
TDateTime encodeDateTime(int year, int month, int day, int hour, int minute, int second);

// TDateTime -> calendar parts (the time rounded to the millisecond).
void decodeDate(TDateTime value, int& year, int& month, int& day);
void decodeTime(TDateTime value, int& hour, int& minute, int& second, int& msec);

// Whole-day part and time-of-day part (also right for dates before 1899-12-30).
TDateTime datePart(TDateTime value);
TDateTime timePart(TDateTime value);

// Conversions at the Qt boundary (local time, no time zone arithmetic).
TDateTime fromQDateTime(const QDateTime& value);
TDateTime fromQDate(const QDate& value);
QDateTime toQDateTime(TDateTime value);
QDate toQDate(TDateTime value);

// The current local date-time and the current date (time 00:00:00).
TDateTime now();
TDateTime date();

// Day of the week with Sunday = 1 ... Saturday = 7.
int dayOfWeek(TDateTime value);
// ISO 8601 week number (weeks start on Monday; week 1 holds the first Thursday).
int weekOfYear(TDateTime value);

// Weekday names of the system locale, dayOfWeek numbering (Sunday = 1).
std::string shortDayName(int dayOfWeek);
std::string longDayName(int dayOfWeek);

// Formats with the toolkit's date-time patterns: d dd ddd dddd, m mm mmm mmmm
// (minutes when right after h/hh), yy yyyy, h hh, n nn, s ss, z zzz, 'quoted'
// and "quoted" literals; any other character is copied. Letters are
// case-insensitive as in the toolkit (HH:mm:ss works too).
// Examples: "yyyy'-'mm'-'dd' 'hh':'mm':'ss", "h':'mm", "ddd','d", "hhmmyyyymmdd".
std::string formatDateTime(const std::string& pattern, TDateTime value);

// The database text forms: "yyyy-mm-dd hh:mm:ss", and "yyyy-mm-dd" alone.
std::string toDbDateTime(TDateTime value);
std::string toDbDate(TDateTime value);

// Parses "yyyy-mm-dd", "yyyy-mm-dd hh:mm" or "yyyy-mm-dd hh:mm:ss" (a 'T'
// between date and time is accepted too); false for anything else.
bool tryParseDb(std::string_view text, TDateTime& value);

} // namespace DateTime
