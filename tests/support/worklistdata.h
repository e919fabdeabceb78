#pragma once
// The data of the work-list tests, written through the record layer: the
// appointments around one day on two schedules for the lists of the day,
// and the appointments and documents created around the start of the
// recently created lists. The caller commits.

#include "data/query.h"
#include "platform/datetime.h"
#include "records/clients.h"
#include "records/tracks.h"

#include <map>
#include <string>

namespace WorkListData {

// The planner's current date of the tests: Friday 2024-05-17.
inline TDateTime day(int offset = 0, double hour = 0) {
    return DateTime::encodeDate(2024, 5, 17) + offset + hour / 24.0;
}

inline std::string person(Query& q, const std::string& name, const std::string& address = {}) {
    Person p;
    p.LASTNAME = name;
    p.ADDRESS = address;
    insertPerson(q, p);
    return p.PERSONAL_ID;
}

inline Schedule schedule(Query& q, const std::string& name) {
    Schedule s;
    s.SCHEDULE_NAME = name;
    s.WEEK_STOP = 7;
    s.DAY_START = 0;
    s.DAY_STOP = 24;
    s.DAY_UNITS = 24;
    s.HIDDEN = false;
    insertSchedule(q, s);
    return s;
}

inline std::string app(Query& q, const std::string& client, const std::string& info,
                       bool cancelled = false, bool paid = false) {
    std::string id;
    insertApp(q, paid, 0x80FF00, id, "tester", info, client, client, "10");
    if (cancelled)
        q.execSQL("update apps set CANCELLED=1 where APP_ID=" + id);
    return id;
}

inline void entry(Query& q, const std::string& employee, const std::string& appId, TDateTime from,
                  TDateTime until) {
    Entry e;
    e.EMPLOYEE_ID = employee;
    e.APP_ID = appId;
    e.DATE_FROM = from;
    e.DATE_UNTIL = until;
    e.DATE_DIFF = until - from;
    insertEntry(q, e);
}

// Sets a row's CREATED_DATE.
inline void createdOn(Query& q, const std::string& table, const std::string& where,
                      TDateTime when) {
    q.execSQL("update " + table + " set CREATED_DATE=" + q.dialect().dateTime(when) + " where " +
              where);
}

// A document of the person below the person's folder, linked to appId
// ("" for none); returns its document id.
inline std::string document(Query& q, const std::string& personId, const std::string& name,
                            const std::string& appId = {}) {
    const std::string docId = makeDocId(personId, name);
    insertDoc(q, docId, 100, personId + "\\" + name, "tester", name);
    if (!appId.empty())
        q.execSQL("update docs set APP_ID=" + appId + " where PERSONAL_ID=" + personId +
                  " and DOC_NAME=" + q.dialect().quote(name));
    return docId;
}

// The lists of the day: two schedules, "week" (emma, ed, gina) and "other"
// (olga, gina), and one appointment per case, its client named after it.
struct Day {
    Schedule week;
    Schedule other;
    std::map<std::string, std::string> apps;    // client name -> APP_ID
    std::map<std::string, std::string> clients; // client name -> PERSONAL_ID
};

inline Day seedDay(Query& q) {
    Day data;
    data.week = schedule(q, "week");
    data.other = schedule(q, "other");
    const std::string emma = person(q, "emma");
    const std::string ed = person(q, "ed");
    const std::string gina = person(q, "gina");
    const std::string olga = person(q, "olga");
    for (const std::string& employee : {emma, ed, gina})
        insertEmployee(q, data.week.SCHEDULE_ID, employee);
    for (const std::string& employee : {olga, gina})
        insertEmployee(q, data.other.SCHEDULE_ID, employee);
    auto add = [&](const std::string& name, bool cancelled = false) {
        data.clients[name] = person(q, name, name + " street 1");
        data.apps[name] = app(q, data.clients[name], "info " + name, cancelled);
        return data.apps[name];
    };
    // Through the night into the day.
    entry(q, emma, add("adams"), day(-1, 23), day(0, 1));
    // On the day and two days later.
    const std::string baker = add("Baker");
    entry(q, ed, baker, day(0, 9), day(0, 10));
    entry(q, emma, baker, day(2, 9), day(2, 10));
    // No entries at all.
    add("clark");
    // Only on the other schedule's employee.
    entry(q, olga, add("davis"), day(0, 9), day(0, 10));
    // The day before on the other schedule, the day itself on this one.
    const std::string evans = add("evans");
    entry(q, olga, evans, day(-1, 9), day(-1, 10));
    entry(q, emma, evans, day(0, 11), day(0, 12));
    entry(q, emma, add("frank", true), day(0, 13), day(0, 14));
    // On the employee of both schedules.
    entry(q, gina, add("green"), day(0, 15), day(0, 16));
    // Over four days.
    entry(q, emma, add("hill"), day(-2, 10), day(2, 10));
    return data;
}

} // namespace WorkListData
