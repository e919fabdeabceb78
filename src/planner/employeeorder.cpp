/*
 * Moves an employee to another's place within one schedule by shifting the rows between them by
 * one. moveEmployee reads both positions through readOrder before it updates anything, so if
 * either cannot be read the order stays as it was.
 */
#include "planner/employeeorder.h"

#include "data/query.h"
#include "records/recordsql.h"

#include <charconv>

namespace EmployeeOrder {

bool readOrder(Query& q, const std::string& scheduleId, const std::string& personalId,
               long long& order) {
    RecordSql::requireId(scheduleId, "Invalid id, cannot read employee order");
    RecordSql::requireId(personalId, "Invalid id, cannot read employee order");
    q.execSQL("select EMPLOYEE_ORDER from employees where SCHEDULE_ID=" + scheduleId +
                  " and PERSONAL_ID=" + personalId,
              25);
    bool found = false;
    if (q.next()) {
        const std::string text = q.asText(q.fieldByColumn(1));
        // An empty or non-numeric position counts as not found and leaves order unchanged.
        found = std::from_chars(text.data(), text.data() + text.size(), order).ec == std::errc();
    }
    q.closeSQL();
    return found;
}

bool moveEmployee(Query& q, const std::string& scheduleId, const std::string& sourceId,
                  const std::string& targetId) {
    long long o1 = 0;
    long long o2 = 0;
    if (!readOrder(q, scheduleId, sourceId, o1) || !readOrder(q, scheduleId, targetId, o2))
        return false;
    const std::string inSchedule = " where SCHEDULE_ID=" + scheduleId;
    if (o1 < o2) {
        // Moving from 2 to 5 lowers the rows above 2 and below 6, so 3, 4 and 5 become 2, 3 and 4.
        q.execSQL("update employees set EMPLOYEE_ORDER=EMPLOYEE_ORDER-1" + inSchedule +
                      " and EMPLOYEE_ORDER>" + std::to_string(o1) + " and EMPLOYEE_ORDER<" +
                      std::to_string(o2 + 1),
                  25);
    } else {
        // Moving from 5 to 2 raises 2, 3 and 4 to 3, 4 and 5. With equal positions the range is
        // empty and nothing shifts.
        q.execSQL("update employees set EMPLOYEE_ORDER=EMPLOYEE_ORDER+1" + inSchedule +
                      " and EMPLOYEE_ORDER>" + std::to_string(o2 - 1) + " and EMPLOYEE_ORDER<" +
                      std::to_string(o1),
                  25);
    }
    // The source is addressed by its id, because after the shift a neighbour may hold its old
    // position.
    q.execSQL("update employees set EMPLOYEE_ORDER=" + std::to_string(o2) + inSchedule +
                  " and PERSONAL_ID=" + sourceId,
              25);
    return true;
}

} // namespace EmployeeOrder
