#pragma once
// The value rules of a schedule row, apart from any window: which of an
// edited row's numbers are stored and how they are kept consistent (a week
// of at most seven days with its first day before its last; a day of an even
// number of units with its first unit before its last and its last within
// the day), the name cut to its column, and the values of a new schedule
// and of a duplicate.
//
//   ScheduleRules::storedValues({"week", "5", "3", "8", "18", "24"});
//   // week 2..3, day 8..18 of 24, name "week"

#include "records/schedulestatements.h"
#include "records/tracks.h"

#include <optional>
#include <string>

namespace ScheduleRules {

// The longest name a schedule has, in characters.
inline constexpr std::size_t nameLength = 16;

// The texts of an edited schedule row's cells.
struct ScheduleCells {
    std::string name;
    std::string weekStart, weekStop;
    std::string dayStart, dayStop, dayUnits;
};

// A cell's whole number (blanks around it allowed); none for any other text.
std::optional<int> cellNumber(const std::string& text);

// The week as stored: none unless start >= 0 and stop >= 1; else stop at
// most 7 and start below stop (stop - 1 when it is not).
std::optional<ScheduleStatements::WeekValues> weekValues(int start, int stop);
// The day as stored: none unless units is even and at least 1, start >= 0
// and stop >= 1; else stop at most units and start below stop.
std::optional<ScheduleStatements::DayValues> dayValues(int start, int stop, int units);

// What storing the edited row writes: when any of the five numbers is no
// number, neither the week nor the day (only the name); the name is cut to
// nameLength characters.
ScheduleStatements::ScheduleUpdate storedValues(const ScheduleCells& cells);

// A new schedule of the user: hidden, named "schedule" (message 37), the
// whole week from 8 to 18 of 24 units, no note.
Schedule newSchedule(const std::string& userName);
// A copy of the schedule for the user: its name and numbers, hidden, no note.
Schedule copyOf(const Schedule& original, const std::string& userName);

} // namespace ScheduleRules
