#pragma once
// The statements of the archive's appointments list: the appointments of one
// person with the aggregates of their entries (appointments without entries
// listed too), optionally counting only entries on employees of the current
// schedule; the re-read of one appointment; and the writes of its commands
// (the code's colour and charge, the paid and cancelled states, the info
// text). Ids are checked to be numbers and amounts are plain numbers made
// here before they are placed into a statement; texts are quoted.

#include "records/currency.h"

#include <string>

class Dialect;

namespace AppStatements {

// The person's appointments, newest first: APP_ID, CANCELLED, PAID, COLOR,
// CHARGE, CREATED_BY, CREATED_DATE, INFOTEXT and min_entries_date_from,
// max_entries_date_until, count_entries_date_from and sum_entries_date_diff
// (the entries' durations in minutes). With scheduleFilter only entries on
// employees of the schedule (none when scheduleId is "") count, and an
// appointment whose entries all lie elsewhere is not listed.
std::string listStatement(const Dialect& d, const std::string& memberId, bool scheduleFilter,
                          const std::string& scheduleId);
// APP_ID, CANCELLED, PAID, COLOR, CHARGE and INFOTEXT of one appointment.
std::string rowStatement(const Dialect& d, const std::string& appId);
// The code chosen: its colour and its charge.
std::string codeStatement(const Dialect& d, const std::string& appId, int color,
                          Currency::Amount charge);
// The states of the details dialog and the charge with its sign.
std::string detailsStatement(const Dialect& d, const std::string& appId, bool cancelled, bool paid,
                             Currency::Amount charge);
std::string infoStatement(const Dialect& d, const std::string& appId, const std::string& info);

} // namespace AppStatements
