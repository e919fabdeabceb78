/*
 * Reads the rows that a change of the plan depends on, and writes back employee order numbers,
 * through SQL text run on the caller's Query. Ids go into that text unquoted, so they are checked
 * before a statement is built. The readers copy their rows into plain values and close the result
 * before returning, which leaves the Query free for the next call. A row lock asked for through
 * the dialect lasts only as long as the caller's transaction, so the check and the change it
 * guards belong in the same one.
 */
#include "records/stepstatements.h"

#include "data/query.h"
#include "records/recordsql.h"

#include <charconv>

using RecordSql::requireId;

namespace {

// Spans per statement: long enough to read a repeated range in a few
// statements, short enough for every engine's statement length.
constexpr std::size_t spansPerStatement = 40;

// Text that tryParseDb refuses gives 0 instead of an error, whatever the parser left in value.
TDateTime dateOf(const std::string& text) {
    TDateTime value = 0;
    return DateTime::tryParseDb(text, value) ? value : 0;
}

long long numberOf(const std::string& text) {
    long long value = 0;
    // from_chars leaves value alone when it finds no number or one out of range, so the result is
    // then the 0 set above; it stops at the first character that is not part of the number.
    std::from_chars(text.data(), text.data() + text.size(), value);
    return value;
}

} // namespace

namespace StepStatements {

std::vector<Entry> overlappingEntries(Query& q, const std::string& employeeId,
                                      const std::vector<Span>& spans) {
    requireId(employeeId, "Invalid id, cannot read entries");
    const Dialect& d = q.dialect();
    std::vector<Entry> rows;
    // 100 spans make three statements, of 40, 40 and 20 spans. Without spans the loop never runs,
    // so no statement with empty parentheses is built.
    for (std::size_t first = 0; first < spans.size(); first += spansPerStatement) {
        std::string which;
        // Both comparisons are strict because spans exclude their end: an entry from 10:00 to
        // 11:00 does not overlap a span from 9:00 to 10:00.
        for (std::size_t i = first; i < std::min(spans.size(), first + spansPerStatement); ++i)
            which += std::string(which.empty() ? "" : " or ") + "(entries.DATE_FROM<" +
                     d.dateTime(spans[i].second) + " and entries.DATE_UNTIL>" +
                     d.dateTime(spans[i].first) + ")";
        // The left join keeps entries that have no appointment; an inner join would drop them.
        q.execSQL("select entries.EMPLOYEE_ID,entries.DATE_FROM,entries.DATE_UNTIL,"
                  "entries.DATE_DIFF,entries.APP_ID,apps.CANCELLED from entries left join apps "
                  "on apps.APP_ID=entries.APP_ID where entries.EMPLOYEE_ID=" +
                      employeeId + " and (" + which +
                      ") order by entries.DATE_FROM,entries.DATE_UNTIL",
                  25);
        while (q.next()) {
            Entry entry;
            // Fields are read by position from 1, so these numbers must follow the select list.
            entry.EMPLOYEE_ID = q.asText(q.fieldByColumn(1));
            entry.DATE_FROM = dateOf(q.asText(q.fieldByColumn(2)));
            entry.DATE_UNTIL = dateOf(q.asText(q.fieldByColumn(3)));
            entry.DATE_DIFF = dateOf(q.asText(q.fieldByColumn(4)));
            entry.APP_ID = q.asText(q.fieldByColumn(5));
            const std::string cancelled = q.asText(q.fieldByColumn(6));
            entry.CANCELLED = !cancelled.empty() && cancelled != "0";
            rows.push_back(entry);
        }
        q.closeSQL();
    }
    return rows;
}

std::optional<bool> appointmentCancelled(Query& q, const std::string& appId) {
    requireId(appId, "Invalid id, cannot read appointment");
    q.execSQL("select CANCELLED from apps where APP_ID=" + appId + q.dialect().forUpdate(), 25);
    // Stays without a value when no row comes, which keeps a missing appointment apart from one
    // that is not cancelled.
    std::optional<bool> cancelled;
    if (q.next()) {
        const std::string flag = q.asText(q.fieldByColumn(1));
        cancelled = !flag.empty() && flag != "0";
    }
    q.closeSQL();
    return cancelled;
}

bool personExists(Query& q, const std::string& personalId) {
    requireId(personalId, "Invalid id, cannot read person");
    q.execSQL("select PERSONAL_ID from personal where PERSONAL_ID=" + personalId +
                  q.dialect().forUpdate(),
              25);
    const bool found = q.next();
    q.closeSQL();
    return found;
}

std::vector<EmployeeOrderRow> employeeOrders(Query& q, const std::string& scheduleId) {
    requireId(scheduleId, "Invalid id, cannot read employee order");
    q.execSQL("select PERSONAL_ID,EMPLOYEE_ORDER from employees where SCHEDULE_ID=" + scheduleId +
                  " order by PERSONAL_ID",
              25);
    std::vector<EmployeeOrderRow> rows;
    while (q.next())
        rows.push_back({q.asText(q.fieldByColumn(1)), numberOf(q.asText(q.fieldByColumn(2)))});
    q.closeSQL();
    return rows;
}

void setEmployeeOrder(Query& q, const std::string& scheduleId, const EmployeeOrderRow& row) {
    requireId(scheduleId, "Invalid id, cannot set employee order");
    requireId(row.PERSONAL_ID, "Invalid id, cannot set employee order");
    // Changes an existing row only; a person who is not in the schedule is not added.
    q.execSQL("update employees set EMPLOYEE_ORDER=" + std::to_string(row.EMPLOYEE_ORDER) +
                  " where SCHEDULE_ID=" + scheduleId + " and PERSONAL_ID=" + row.PERSONAL_ID,
              25);
}

} // namespace StepStatements
