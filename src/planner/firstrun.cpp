/*
 * Checks whether a database has persons and writes the starting records. The schedule goes in
 * first, because the employees are linked to it by the id its insert leaves in the record. Nothing
 * here commits, so a failure halfway can still be rolled back by the caller.
 */
#include "planner/firstrun.h"

#include "data/query.h"
#include "records/clients.h"
#include "records/codes.h"
#include "records/tracks.h"

namespace {

struct DefaultCode {
    const char* name;
    int color;
    const char* charge; // a decimal literal in the C locale
};

constexpr DefaultCode defaultCodes[] = {
    {"appointment", 0x80FF00, "10"},
    {"charge 12.50", 0xFF0080, "12.50"},
    {"not available", 0x80FFFF, "0"},
    {"req attention", 255, "10"},
};

std::string addPerson(Query& q, const std::string& lastName, const std::string& createdBy) {
    Person person;
    person.LASTNAME = lastName;
    person.CREATED_BY = createdBy;
    insertPerson(q, person);
    // The record starts without an id; insertPerson has filled it in.
    return person.PERSONAL_ID;
}

} // namespace

namespace FirstRun {

Schedule builtInSchedule() {
    Schedule schedule;
    schedule.WEEK_START = 0;
    schedule.WEEK_STOP = 7;
    schedule.DAY_START = 8;
    schedule.DAY_STOP = 18;
    schedule.DAY_UNITS = 24;
    schedule.HIDDEN = true;
    return schedule;
}

bool isEmpty(Query& q) {
    q.execSQL("select * from personal", 25);
    // One fetched row settles the question, so the rest of the table is not read.
    const bool empty = !q.next();
    q.closeSQL();
    return empty;
}

std::string seed(Query& q, const std::string& createdBy, const std::string& scheduleName) {
    Schedule schedule = builtInSchedule();
    schedule.SCHEDULE_NAME = scheduleName;
    schedule.CREATED_BY = createdBy;
    insertSchedule(q, schedule);

    for (int k = 0; k <= 9; ++k) {
        const std::string id = addPerson(q, "employee" + std::to_string(k), createdBy);
        insertEmployee(q, schedule.SCHEDULE_ID, id);
    }
    for (int k = 0; k <= 9; ++k)
        addPerson(q, "person" + std::to_string(k), createdBy);

    q.execSQL("select * from codes", 25);
    const bool noCodes = !q.next();
    q.closeSQL();
    if (noCodes) {
        // The charge is joined in unquoted, so "12.50" reaches the SQL as the number 12.50
        // whatever the locale, while the name goes through the dialect's quoting.
        for (const DefaultCode& code : defaultCodes)
            q.execSQL("insert into codes values(" + q.dialect().quote(code.name) + "," +
                          std::to_string(code.color) + "," + code.charge + ")",
                      25);
        readCodes(q);
    }
    return schedule.SCHEDULE_ID;
}

} // namespace FirstRun
