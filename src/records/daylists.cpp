/*
 * Builds the query for the appointments active, starting or ending on a day for one schedule, and
 * the query for an appointment's documents. Entries are joined and filtered by schedule, then
 * grouped to one row per appointment with its first start and last end. Active tests single
 * entries before the grouping; Starting and Ending test the grouped values after it.
 */
#include "records/daylists.h"

#include "data/dialect.h"
#include "records/recordsql.h"

namespace DayLists {

namespace {

std::string scheduleValue(const std::string& scheduleId) {
    // A comparison with NULL is never true, so without a schedule only rows with no employee id
    // pass.
    if (scheduleId.empty())
        return "NULL";
    RecordSql::requireId(scheduleId, "Invalid schedule id, cannot list entries");
    return scheduleId;
}

} // namespace

std::string listStatement(const Dialect& d, List list, TDateTime day,
                          const std::string& scheduleId) {
    const std::string from = d.date(day);
    const std::string until = d.date(DateTime::datePart(day) + 1);
    // Every appointment with its entries, if any; an entry counts only on an
    // employee of the schedule.
    std::string sql = "select apps.APP_ID,apps.CANCELLED,personal.PERSONAL_ID,personal.LASTNAME,"
                      "personal.ADDRESS,apps.INFOTEXT,"
                      "min(entries.DATE_FROM) as FIRST_FROM,max(entries.DATE_UNTIL) as LAST_UNTIL "
                      "from ((apps left join entries on entries.APP_ID=apps.APP_ID) "
                      "left join employees on employees.PERSONAL_ID=entries.EMPLOYEE_ID) "
                      "inner join personal on personal.PERSONAL_ID=apps.MEMBER_ID "
                      "where (entries.EMPLOYEE_ID is null or employees.SCHEDULE_ID=" +
                      scheduleValue(scheduleId) + ")";
    // An entry counts when it overlaps the day, so one ending exactly at the day's first midnight
    // does not. This also limits FIRST_FROM and LAST_UNTIL to the overlapping entries.
    if (list == List::Active)
        sql += " and entries.DATE_FROM<" + until + " and entries.DATE_UNTIL>" + from;
    sql += " group by apps.APP_ID,apps.CANCELLED,personal.PERSONAL_ID,personal.LASTNAME,"
           "personal.ADDRESS,apps.INFOTEXT";
    // An appointment with entries on 4 and 5 March starts on the 4th only.
    if (list == List::Starting)
        sql += " having min(entries.DATE_FROM)>=" + from + " and min(entries.DATE_FROM)<" + until;
    // An end at midnight belongs to the day that begins then.
    if (list == List::Ending)
        sql += " having max(entries.DATE_UNTIL)>=" + from + " and max(entries.DATE_UNTIL)<" + until;
    return sql + " order by " + d.caseless("personal.LASTNAME");
}

std::string documentsStatement(const Dialect&, const std::string& appId) {
    RecordSql::requireId(appId, "Invalid appointment id, cannot list its documents");
    return "select LAST_UPDATE_UTC,DOC_DATA from docs where APP_ID=" + appId;
}

} // namespace DayLists
