#pragma once
// The order of a schedule's employees (employees.EMPLOYEE_ORDER): moving one
// employee to another's place renumbers the ones in between.

#include <string>

class Query;

namespace EmployeeOrder {

// The EMPLOYEE_ORDER of the person in the schedule; false when the person
// is no employee of it.
bool readOrder(Query& q, const std::string& scheduleId, const std::string& personalId,
               long long& order);

// Moves the source employee to the target employee's place: moving down, the
// employees after the source up to the target move up by one; moving up,
// those from the target up to the source move down by one; the source takes
// the target's number. Nothing changes (false) when either is missing.
bool moveEmployee(Query& q, const std::string& scheduleId, const std::string& sourceId,
                  const std::string& targetId);

} // namespace EmployeeOrder
