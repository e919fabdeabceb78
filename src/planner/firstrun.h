#pragma once
// The default records of a new database: a schedule with ten employees, ten
// client persons and, when there are no codes yet, four appointment codes.

#include "records/tracks.h"

#include <string>

class Query;

namespace FirstRun {

// Monday-Sunday, 08:00-18:00 in one-hour units, hidden: the first schedule
// of a new database, and the one shown while a database has none.
Schedule builtInSchedule();

// True when the database holds no person at all.
bool isEmpty(Query& q);

// Inserts the default records as createdBy (the caller commits): the schedule
// named scheduleName (Monday-Sunday, 08:00-18:00 in hours, hidden), the
// persons "employee0".."employee9" made its employees, the persons
// "person0".."person9", and the four codes when the codes table is empty
// (then the code cache is reloaded). Returns the new schedule's id.
std::string seed(Query& q, const std::string& createdBy, const std::string& scheduleName);

} // namespace FirstRun
