#pragma once
// The statements of the appointment lists of one day: the appointments of
// the current schedule that are active on the day, that start on it and
// that end on it, and the documents of one appointment that the lists' macro
// runs on. Only entries on employees of the schedule count, so an
// appointment's first and last entry are those of that schedule; an
// appointment without such entries is in no list, and without a schedule
// every list is empty.
//
//   q.execSQL(DayLists::listStatement(d, DayLists::List::Ending, day, "3"));

#include "platform/datetime.h"

#include <string>

class Dialect;

namespace DayLists {

enum class List {
    Active,   // an entry overlaps the day
    Starting, // the first entry starts on the day
    Ending    // the last entry ends on the day
};

// APP_ID, CANCELLED, PERSONAL_ID, LASTNAME, ADDRESS, INFOTEXT (and the first
// start and last end) of the appointments on the list for the day (its date
// part), ordered by name; scheduleId "" is no schedule.
std::string listStatement(const Dialect& d, List list, TDateTime day,
                          const std::string& scheduleId);

// LAST_UPDATE_UTC and DOC_DATA of the documents linked to the appointment.
std::string documentsStatement(const Dialect& d, const std::string& appId);

} // namespace DayLists
