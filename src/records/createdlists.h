#pragma once
// The statements of the recently created items: the appointments and the
// documents created from a start day on (the planner's current date less
// 100 days), across all persons, and the re-read of one document of that
// list. A document's "schedule" value is 1 while it is in the workflow
// (pending review or scheduling, or planned), else 0.
//
//   const TDateTime start = CreatedLists::startDay(currentDate);
//   q.execSQL(CreatedLists::appsStatement(d, start));

#include "platform/datetime.h"

#include <string>

class Dialect;

namespace CreatedLists {

// How many days back the lists reach.
inline constexpr int daysBack = 100;

// The first day listed: the date part of currentDate less daysBack days.
TDateTime startDay(TDateTime currentDate);

// APP_ID, CANCELLED, PERSONAL_ID, LASTNAME, ADDRESS, INFOTEXT, PAID and
// CREATED_DATE of the appointments created on or after start: unpaid before
// paid, the newest first.
std::string appsStatement(const Dialect& d, TDateTime start);

// PERSONAL_ID, DOC_NAME, LASTNAME, ADDRESS, COMMENT, schedule, CREATED_DATE,
// APP_ID, LAST_UPDATE, LAST_UPDATE_UTC, the appointment's CANCELLED (empty
// without one) and DOC_DATA of the documents created on or after start:
// those outside the workflow first, the newest first.
std::string docsStatement(const Dialect& d, TDateTime start);

// The same columns but the person's name and address for one document id
// (the person's id, a comma, the quoted name).
std::string docRowStatement(const Dialect& d, const std::string& docId);

} // namespace CreatedLists
