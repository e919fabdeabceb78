#pragma once
// The texts of a work list's day: the long date of its caption and the
// short date (with the time of day when it has one) of its macro question.

#include "platform/datetime.h"

#include <string>

namespace ListDates {

// The system's long date format ("Friday, 17 May 2024").
std::string longDate(TDateTime day);
// "2024-05-17", or "2024-05-17 09:30:00" for a date with a time of day.
std::string shortDateTime(TDateTime value);

} // namespace ListDates
