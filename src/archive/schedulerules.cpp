/*
 * Turns the typed texts of a schedule row into values fit to store, and supplies the values of new
 * and duplicated schedules. storedValues reads the five numbers through cellNumber and hands them
 * to weekValues and dayValues, each of which refuses a range or pulls it into bounds. No state is
 * kept between calls.
 */
#include "archive/schedulerules.h"

#include "platform/messages.h"
#include "records/recordsql.h"

#include <algorithm>
#include <charconv>

namespace ScheduleRules {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t';
}

} // namespace

std::optional<int> cellNumber(const std::string& text) {
    const char* first = text.data();
    const char* last = first + text.size();
    while (first < last && isBlank(*first))
        ++first;
    while (last > first && isBlank(last[-1]))
        --last;
    if (first < last && *first == '+')
        ++first; // from_chars takes a minus only
    int value = 0;
    const auto [end, error] = std::from_chars(first, last, value);
    // An empty or blank cell, a number too large for int and trailing text such as "8h" all end
    // here, so no partly read value is used.
    if (first == last || error != std::errc() || end != last)
        return std::nullopt;
    return value;
}

std::optional<ScheduleStatements::WeekValues> weekValues(int start, int stop) {
    if (start < 0 || stop < 1)
        return std::nullopt;
    stop = std::min(stop, 7);
    // Start gives way to the stop already limited: 9 to 12 becomes stop 7 and start 6. Stop is at
    // least 1 here, so start cannot drop below 0.
    if (start >= stop)
        start = stop - 1;
    return ScheduleStatements::WeekValues{start, stop};
}

std::optional<ScheduleStatements::DayValues> dayValues(int start, int stop, int units) {
    if (units % 2 != 0 || start < 0 || stop < 1 || units < 1)
        return std::nullopt;
    stop = std::min(stop, units);
    if (start >= stop)
        start = stop - 1;
    return ScheduleStatements::DayValues{start, stop, units};
}

ScheduleStatements::ScheduleUpdate storedValues(const ScheduleCells& cells) {
    ScheduleStatements::ScheduleUpdate update;
    update.name = RecordSql::cutText(cells.name, nameLength);
    const auto ws = cellNumber(cells.weekStart);
    const auto we = cellNumber(cells.weekStop);
    const auto ds = cellNumber(cells.dayStart);
    const auto de = cellNumber(cells.dayStop);
    const auto du = cellNumber(cells.dayUnits);
    if (!ws || !we || !ds || !de || !du)
        return update;
    // The two are judged apart: odd units leave the day unset while a valid week is still stored.
    update.week = weekValues(*ws, *we);
    update.day = dayValues(*ds, *de, *du);
    return update;
}

Schedule newSchedule(const std::string& userName) {
    return Schedule{.SCHEDULE_ID = {},
                    .SCHEDULE_NAME = loadStr(37),
                    .WEEK_START = 0,
                    .WEEK_STOP = 7,
                    .DAY_START = 8,
                    .DAY_STOP = 18,
                    .DAY_UNITS = 24,
                    .HIDDEN = true,
                    .CREATED_BY = userName,
                    .NOTETEXT = {}};
}

Schedule copyOf(const Schedule& original, const std::string& userName) {
    // The name and the five numbers stay; the rest is the new schedule's own.
    Schedule copy = original;
    // Emptied so that the copy does not go by the original's id.
    copy.SCHEDULE_ID.clear();
    copy.HIDDEN = true;
    copy.CREATED_BY = userName;
    copy.NOTETEXT.clear();
    return copy;
}

} // namespace ScheduleRules
