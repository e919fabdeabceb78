#pragma once
// A fresh SQLite database on which the planner starts without a first run:
// the program's tables, one person employed on the shown schedule "week".

#include "data/schema.h"
#include "records/clients.h"
#include "records/tracks.h"
#include "support/testdatabase.h"

class SeededDatabase : public TestDatabase {
public:
    SeededDatabase() : TestDatabase(Engine::SQLite) {}

    void seed() {
        Schema::ensureSchema(db());
        Query q;
        QueryLink link(db(), q);
        Person anna;
        anna.LASTNAME = "anna";
        insertPerson(q, anna);
        week.SCHEDULE_NAME = "week";
        week.HIDDEN = false;
        week.WEEK_STOP = 5;
        week.DAY_START = 8;
        week.DAY_STOP = 18;
        week.DAY_UNITS = 24;
        insertSchedule(q, week);
        insertEmployee(q, week.SCHEDULE_ID, anna.PERSONAL_ID);
        db().commit();
    }

    Schedule week;
};
