/*
 * Formats a day by the system's locale for reading, and a moment in a fixed pattern independent of
 * that locale.
 */
#include "worklists/listdates.h"

#include <QDate>
#include <QLocale>

namespace ListDates {

std::string longDate(TDateTime day) {
    return QLocale::system().toString(DateTime::toQDate(day), QLocale::LongFormat).toStdString();
}

std::string shortDateTime(TDateTime value) {
    int hour = 0, minute = 0, second = 0, msec = 0;
    DateTime::decodeTime(value, hour, minute, second, msec);
    // Milliseconds do not count: 00:00:00.500 still gives the date alone.
    if (hour == 0 && minute == 0 && second == 0)
        return DateTime::formatDateTime("yyyy'-'mm'-'dd", value);
    return DateTime::formatDateTime("yyyy'-'mm'-'dd' 'hh':'nn':'ss", value);
}

} // namespace ListDates
