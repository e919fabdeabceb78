#pragma once
// The statements behind undoing and redoing a change of the plan: the
// entries of an employee that overlap some spans (every column, and whether
// their appointment is cancelled), the state of an appointment, whether a
// person exists, and the order numbers of a schedule's employees. Ids are checked to be numbers
// before they are placed into a statement.

#include "records/tracks.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

class Query;

namespace StepStatements {

// One span of time [from, until) on an employee's row.
using Span = std::pair<TDateTime, TDateTime>;

// The rows of entries of the employee that overlap any of the spans, every
// column read; CANCELLED tells whether the row's appointment is cancelled.
// Many spans are read in a few statements.
std::vector<Entry> overlappingEntries(Query& q, const std::string& employeeId,
                                      const std::vector<Span>& spans);

// Whether the appointment is cancelled; none when it does not exist. The row
// is held for the running change (on PostgreSQL), so that it cannot go
// before the change that needs it is committed.
std::optional<bool> appointmentCancelled(Query& q, const std::string& appId);

// Whether the person exists; held for the running change like an appointment.
bool personExists(Query& q, const std::string& personalId);

// One employee's place in a schedule.
struct EmployeeOrderRow {
    std::string PERSONAL_ID;
    long long EMPLOYEE_ORDER = 0;
    bool operator==(const EmployeeOrderRow&) const = default;
};

// The employees of the schedule with their order numbers, by person id.
std::vector<EmployeeOrderRow> employeeOrders(Query& q, const std::string& scheduleId);
// Gives the employee of the schedule the order number.
void setEmployeeOrder(Query& q, const std::string& scheduleId, const EmployeeOrderRow& row);

} // namespace StepStatements
