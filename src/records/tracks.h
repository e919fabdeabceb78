#pragma once
// The record layer for appointments (apps), their time entries (entries),
// schedules with their employee rows (schedules, employees) and documents
// (docs). Each operation checks its ids, builds its statements in the
// engine's dialect and runs them on the caller's Query; transactions and
// messages are the callers' business.
//
// Ids are decimal texts, "" for none. A document id is the person's id, a
// comma and the quoted document name: 12,'letter0.doc'.

#include "platform/datetime.h"

#include <cstdint>
#include <functional>
#include <string>

class Dialect;
class Query;

struct Schedule {
    std::string SCHEDULE_ID;
    std::string SCHEDULE_NAME;
    int WEEK_START = 0; // first working day, 0 = Monday
    int WEEK_STOP = 0;  // one past the last working day
    int DAY_START = 0;  // first unit of the day shown
    int DAY_STOP = 0;   // one past the last unit shown
    int DAY_UNITS = 0;  // units a day is divided into
    bool HIDDEN = true;
    std::string CREATED_BY;
    std::string NOTETEXT;
};

// One block of time on an employee's row, and the schedule it was made in.
struct Entry {
    std::string EMPLOYEE_ID;
    TDateTime DATE_FROM = 0;
    TDateTime DATE_UNTIL = 0; // exclusive
    TDateTime DATE_DIFF = 0;  // stored length, a day count
    std::string APP_ID;       // "" for a block without appointment
    bool CANCELLED = false;   // the appointment is cancelled
    std::string ScheduleId;
    std::string ScheduleName;
};

// Appointments.

// One column of the appointment; UserException 20 when it is gone.
std::string getAppField(Query& q, const std::string& appId, const std::string& column);
// Inserts a new, not cancelled appointment; charge is a decimal number text.
void insertApp(Query& q, bool paid, int color, std::string& newId, const std::string& createdBy,
               const std::string& infoText, const std::string& memberId,
               const std::string& clientId, const std::string& charge);
// Deletes the appointment's entries, then the appointment.
void removeApp(Query& q, const std::string& appId);
// Deletes everything the person takes part in: the entries of each of the
// person's appointments, the appointments, then the entries on the person's
// own row.
void removeApps(Query& q, const std::string& personalId);
// Puts the documents linked to the appointment back into the work lists.
void cancelLinks(Query& q, const std::string& appId);
// The id of the first document linked to the appointment, "" for none.
std::string getAppDocId(Query& q, const std::string& appId);
// The latest DATE_UNTIL of the appointment's entries, "" for none.
std::string getAppUntil(Query& q, const std::string& appId);

// Documents.

// personalId + "," + the quoted docName.
std::string makeDocId(const std::string& personalId, const std::string& docName);
// Takes a document id apart (a quoted name keeps commas, blanks and quotes);
// false with both outputs empty for an empty id; ProgException "Invalid id
// cannot get document id" unless it has exactly two parts.
bool splitDocId(const std::string& docId, std::string& personalId, std::string& docName);
// One column of the document; "" when the id has no person; UserException 22
// when the document is gone.
std::string getDocField(Query& q, const std::string& docId, const std::string& column);
// The first name base + number + extension, counting from 0, that none of
// the person's documents has and that alsoTaken (when given) does not call
// taken: a name whose file is there already, left by a document that went.
void uniqueDocName(Query& q, const std::string& personalId, const std::string& base,
                   std::string& name, const std::string& extension,
                   const std::function<bool(const std::string& name)>& alsoTaken = {});
// Inserts the document row: DOC_DATA is the year-month of today, "\" and path.
// A name or path too long for its column is refused first (checkDocName,
// checkDocPath).
void insertDoc(Query& q, const std::string& docId, std::int64_t size, const std::string& path,
               const std::string& createdBy, const std::string& comment);
// Every statement that writes DOC_NAME or DOC_DATA checks its values first:
// a name longer than DOC_NAME holds (255 characters) could never be found
// again on one engine and is refused by the other, so both refuse it here
// with a UserException that names it. path is what follows the year-month
// folder and its backslash ("12\letter0.doc"); with them it must fit DOC_DATA
// (1024 characters). Lengths count UTF-8 characters.
void checkDocName(const std::string& docName);
// A file size DOC_SIZE cannot hold on this engine is refused with a
// UserException naming the file and the largest size.
void checkDocSize(const Dialect& d, std::int64_t size, const std::string& docName);
void checkDocPath(const std::string& path);
void removeDoc(Query& q, const std::string& docId);
// All documents of the person.
void removeDocs(Query& q, const std::string& personalId);

// Schedules and employees.

// Inserts the schedule and sets its SCHEDULE_ID.
void insertSchedule(Query& q, Schedule& schedule);
// Deletes the schedule's employee rows and the schedule; its entries stay.
void removeSchedule(Query& q, const std::string& scheduleId);
// Adds the person to the schedule, ordered by the person's id.
void insertEmployee(Query& q, const std::string& scheduleId, const std::string& personalId);
void removeEmployee(Query& q, const std::string& scheduleId, const std::string& personalId);
// The person leaves every schedule.
void removeEmployees(Query& q, const std::string& personalId);
// UserException 25 when the person is the employee of any entry.
void checkEntries(Query& q, const std::string& personalId);

// Entries.

// Inserts the entry; an empty APP_ID is stored as NULL.
void insertEntry(Query& q, Entry& entry);
// Deletes exactly this entry (employee, span and appointment). When no row
// goes, another workstation changed it meanwhile: UserException 83.
void removeEntry(Query& q, const Entry& entry);
