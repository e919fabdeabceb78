#pragma once
// The plan as an iCalendar file (RFC 5545, built and checked with libical):
// one event per entry of the chosen employees and days, in the machine's
// time zone with its VTIMEZONE, so that calendars keep the wall-clock times
// across a change of daylight saving time.
//
// An event shows the client's name and the code's name (SUMMARY), the
// appointment's info text (DESCRIPTION), the client's address (LOCATION),
// the code (CATEGORIES, and COLOR as the nearest CSS colour name) and the
// employee (ATTENDEE with CN). A block is a busy "Block" event; a cancelled
// appointment's entry, exported only on request, has STATUS:CANCELLED. Busy
// time only: every event is a plain "Busy" with the employee and nothing of
// the client, the code or the appointment, for calendars outside the practice.
//
// Files are written whole or not at all (a temporary file renamed over the
// old one), so a calendar that subscribes never reads half a file.

#include "records/calendarentries.h"

#include <string>
#include <vector>

class Odbc;

namespace IcsExport {

// An employee to export: person id and the name the calendar shows.
struct Employee {
    std::string id;
    std::string name;
};

struct Job {
    std::vector<Employee> employees;
    TDateTime from = 0; // [from, until): local date-times
    TDateTime until = 0;
    bool cancelled = false; // include cancelled appointments' entries
    bool busyOnly = false;
    std::string file;   // one calendar of every chosen employee ("" for none)
    std::string folder; // one calendar per employee in this folder ("" for none)
};

struct Result {
    std::size_t events = 0; // in the one file, else in the employees' files
    std::vector<std::string> files;
};

// The name of the machine's time zone: TZ (":Europe/Amsterdam" too), else
// the zone /etc/localtime links to, else /etc/timezone; "" when unknown.
std::string localZoneName();

// The calendar of the entries. name is the calendar's display name; since
// is where its VTIMEZONE may begin. Without a known zone (or in UTC) the
// times are written in UTC. Throws ProgException when libical does not
// accept the result.
std::string calendarText(const CalendarEntries::Identified& entries, const std::string& name,
                         bool busyOnly, TDateTime since);

// The file name of an employee's calendar in the folder: stable while the
// employee exists, whatever the name.
std::string employeeFileName(const Employee& employee);

// Writes text to path atomically; UserException naming the file on failure.
void writeFile(const std::string& path, const std::string& text);

// Reads, identifies (see CalendarEntries) and writes the job's calendars.
Result run(Odbc& db, const Job& job);

} // namespace IcsExport
