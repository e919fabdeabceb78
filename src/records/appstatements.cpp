/*
 * Builds the SQL text that reads and changes appointments and leaves running it to the caller. Ids
 * go into the text unquoted, so they pass through requireId first, while amounts come from
 * Currency::Amount and the info text through the dialect's quoting. The list statement joins and
 * aggregates entries; the others address one row of apps by APP_ID.
 */
#include "records/appstatements.h"

#include "data/dialect.h"
#include "records/recordsql.h"

namespace AppStatements {

namespace {

using RecordSql::requireId;

// Returns the id it has checked, so that the check can stand inside the concatenation and no
// statement is returned around a bad id.
std::string checkedId(const std::string& appId) {
    requireId(appId, "Invalid id, cannot change appointment");
    return appId;
}

std::string flag(bool on) {
    return on ? "1" : "0";
}

} // namespace

std::string listStatement(const Dialect& d, const std::string& memberId, bool scheduleFilter,
                          const std::string& scheduleId) {
    requireId(memberId, "Invalid id, cannot list appointments");
    // SCHEDULE_ID=NULL is never true in SQL, so with the filter on and no schedule only rows
    // without an employee id stay.
    std::string schedule = "NULL";
    if (scheduleFilter && !scheduleId.empty()) {
        requireId(scheduleId, "Invalid id, cannot list appointments");
        schedule = scheduleId;
    }
    // Used in both the select and the group by, which must name the same plain columns.
    const std::string columns =
        "apps.APP_ID,apps.CANCELLED,apps.PAID,apps.COLOR,apps.CHARGE,apps.CREATED_BY,"
        "apps.CREATED_DATE,apps.INFOTEXT";
    // Every appointment with its entries, if any.
    std::string sql = "select " + columns +
                      ",min(entries.DATE_FROM) as min_entries_date_from,"
                      "max(entries.DATE_UNTIL) as max_entries_date_until,"
                      "count(entries.DATE_FROM) as count_entries_date_from,"
                      "sum(" +
                      d.durationMinutes("entries.DATE_DIFF") +
                      ") as sum_entries_date_diff "
                      "from apps left join entries on entries.APP_ID=apps.APP_ID";
    if (scheduleFilter)
        sql += " left join employees on entries.EMPLOYEE_ID=employees.PERSONAL_ID";
    sql += " where apps.MEMBER_ID=" + memberId;
    // Joined rows are dropped before the grouping: an appointment with two entries on the schedule
    // and one elsewhere counts 2.
    if (scheduleFilter)
        sql += " and (entries.EMPLOYEE_ID is null or employees.SCHEDULE_ID=" + schedule + ")";
    return sql + " group by " + columns + " order by apps.APP_ID desc";
}

std::string rowStatement(const Dialect&, const std::string& appId) {
    return "select APP_ID,CANCELLED,PAID,COLOR,CHARGE,INFOTEXT from apps where APP_ID=" +
           checkedId(appId);
}

std::string codeStatement(const Dialect&, const std::string& appId, int color,
                          Currency::Amount charge) {
    return "update apps set COLOR=" + std::to_string(color) + ",CHARGE=" + charge.plain() +
           " where APP_ID=" + checkedId(appId);
}

std::string detailsStatement(const Dialect&, const std::string& appId, bool cancelled, bool paid,
                             Currency::Amount charge) {
    return "update apps set CANCELLED=" + flag(cancelled) + ",PAID=" + flag(paid) +
           ",CHARGE=" + charge.plain() + " where APP_ID=" + checkedId(appId);
}

std::string infoStatement(const Dialect& d, const std::string& appId, const std::string& info) {
    return "update apps set INFOTEXT=" + d.quote(info) + " where APP_ID=" + checkedId(appId);
}

} // namespace AppStatements
