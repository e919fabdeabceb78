#pragma once
// The statements of the archive's schedules list: the list with the flag
// telling whether a person is an employee of each schedule and the hidden
// rule; the re-read and the stores of one row; and the employees a
// duplicate takes along. Ids are checked to be numbers and texts are quoted
// before they are placed into a statement.

#include <optional>
#include <string>

class Dialect;

namespace ScheduleStatements {

// The working week of a schedule: the first day (0 = Monday) and the day
// after the last.
struct WeekValues {
    int start = 0;
    int stop = 0;
    bool operator==(const WeekValues&) const = default;
};

// The working day of a schedule: the first unit shown, the unit after the
// last one shown, and the units a day is divided into.
struct DayValues {
    int start = 0;
    int stop = 0;
    int units = 0;
    bool operator==(const DayValues&) const = default;
};

// What storing an edited row writes: the week and the day values only when
// they are given, the name always.
struct ScheduleUpdate {
    std::optional<WeekValues> week;
    std::optional<DayValues> day;
    std::string name;
};

// The list, newest first: every column of the schedules, and as EMPLOYEE the
// person's id where personalId ("" for none: NULL everywhere) is an employee
// of the schedule; hidden schedules only for their creator and the
// administrator.
std::string listStatement(const Dialect& d, const std::string& personalId,
                          const std::string& userName, bool administrator);
// The columns of one schedule as the list re-reads them (no EMPLOYEE).
std::string rowStatement(const Dialect& d, const std::string& scheduleId);
// The update of an edited row: WEEK_START and WEEK_STOP, DAY_START, DAY_STOP
// and DAY_UNITS where given, then SCHEDULE_NAME (cut to its column).
std::string updateStatement(const Dialect& d, const std::string& scheduleId,
                            const ScheduleUpdate& update);
std::string hiddenStatement(const Dialect& d, const std::string& scheduleId, bool hidden);
std::string noteStatement(const Dialect& d, const std::string& scheduleId, const std::string& note);
// The employees of a schedule that a copy takes along: all but the hidden
// persons of other users (also for the administrator).
std::string copiedEmployeesStatement(const Dialect& d, const std::string& scheduleId,
                                     const std::string& userName);

} // namespace ScheduleStatements
