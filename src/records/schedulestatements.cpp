/*
 * Builds the SQL text for the list of schedules, for one row of it and for its edits, and runs
 * none of it. The caller hands in ids, texts and a Dialect and gets a finished statement back. An
 * id goes in unquoted after requireId and a text goes in through d.quote, so a new builder has to
 * do the same for its values. No state is kept between calls.
 */
#include "records/schedulestatements.h"

#include "data/dialect.h"
#include "records/recordsql.h"

namespace ScheduleStatements {

namespace {

using RecordSql::requireId;

// The text NULL turns the join condition into PERSONAL_ID=NULL, which is true for no row, so an
// empty id still gives the whole list.
std::string personValue(const std::string& personalId) {
    if (personalId.empty())
        return "NULL";
    requireId(personalId, "Invalid id, cannot read schedules");
    return personalId;
}

} // namespace

std::string listStatement(const Dialect& d, const std::string& personalId,
                          const std::string& userName, bool administrator) {
    // The person is tested in the on clause and not in a where, which would drop the schedules
    // without this employee instead of giving them a NULL EMPLOYEE.
    std::string sql = "select schedules.SCHEDULE_ID,schedules.SCHEDULE_NAME,"
                      "employees.PERSONAL_ID as EMPLOYEE,schedules.WEEK_START,"
                      "schedules.WEEK_STOP,schedules.DAY_START,schedules.DAY_STOP,"
                      "schedules.DAY_UNITS,schedules.CREATED_BY,schedules.CREATED_DATE,"
                      "schedules.HIDDEN,schedules.NOTETEXT from schedules left join employees on "
                      "schedules.SCHEDULE_ID=employees.SCHEDULE_ID and employees.PERSONAL_ID=" +
                      personValue(personalId);
    if (!administrator)
        sql += " where (schedules.HIDDEN=0 or schedules.CREATED_BY=" + d.quote(userName) + ")";
    return sql + " order by schedules.SCHEDULE_ID desc";
}

std::string rowStatement(const Dialect&, const std::string& scheduleId) {
    requireId(scheduleId, "Invalid id, cannot read schedule");
    return "select SCHEDULE_ID,SCHEDULE_NAME,WEEK_START,WEEK_STOP,DAY_START,DAY_STOP,DAY_UNITS,"
           "HIDDEN,NOTETEXT from schedules where SCHEDULE_ID=" +
           scheduleId;
}

std::string updateStatement(const Dialect& d, const std::string& scheduleId,
                            const ScheduleUpdate& update) {
    requireId(scheduleId, "Invalid id, cannot update schedule");
    // Each optional part ends with its own comma and the name closes the list without one, so the
    // set clause is valid with both parts, one or neither. A week of 0 to 5 alone gives
    // WEEK_START=0,WEEK_STOP=5, followed by SCHEDULE_NAME.
    std::string set;
    if (update.week)
        set += "WEEK_START=" + std::to_string(update.week->start) +
               ",WEEK_STOP=" + std::to_string(update.week->stop) + ",";
    if (update.day)
        set += "DAY_START=" + std::to_string(update.day->start) +
               ",DAY_STOP=" + std::to_string(update.day->stop) +
               ",DAY_UNITS=" + std::to_string(update.day->units) + ",";
    set += "SCHEDULE_NAME=" + d.quote(RecordSql::fitted(update.name, "schedules", "SCHEDULE_NAME"));
    return "update schedules set " + set + " where SCHEDULE_ID=" + scheduleId;
}

std::string hiddenStatement(const Dialect&, const std::string& scheduleId, bool hidden) {
    requireId(scheduleId, "Invalid id, cannot update schedule");
    return std::string("update schedules set HIDDEN=") + (hidden ? "1" : "0") +
           " where SCHEDULE_ID=" + scheduleId;
}

std::string noteStatement(const Dialect& d, const std::string& scheduleId,
                          const std::string& note) {
    requireId(scheduleId, "Invalid id, cannot update schedule");
    return "update schedules set NOTETEXT=" + d.quote(note) + " where SCHEDULE_ID=" + scheduleId;
}

std::string copiedEmployeesStatement(const Dialect& d, const std::string& scheduleId,
                                     const std::string& userName) {
    requireId(scheduleId, "Invalid id, cannot read employees");
    // Both tables must match, so an employee row without a row in personal is left out too.
    return "select employees.PERSONAL_ID from employees,personal where "
           "personal.PERSONAL_ID=employees.PERSONAL_ID and employees.SCHEDULE_ID=" +
           scheduleId + " and (personal.HIDDEN=0 or personal.CREATED_BY=" + d.quote(userName) + ")";
}

} // namespace ScheduleStatements
