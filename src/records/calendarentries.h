#pragma once
// The plan's entries as calendar events: the statement that reads the entries
// of chosen employees and days with their appointment, client and employee,
// and the identities that keep each entry's event the same from one export
// to the next.
//
// Entries have no id of their own and a move is a delete and an insert, so
// the program keeps two small tables of its own, made at the first export
// when missing (also in an older database; start-up never writes them):
//
//   calendaridentity  one row: the database's identity, a random UUID, so
//                     that two practices' events never share a UID
//   calendarentries   one row per exported entry: its key (employee, start,
//                     end, appointment; 0 for a block), a fingerprint of what
//                     its event shows, the event's sequence number and the
//                     UTC time of its latest change
//
// An export that finds every entry with an unchanged fingerprint only reads.
// Otherwise it takes one lock ("calendar"), reads again and records: a
// changed fingerprint raises the sequence; an entry without a row takes over
// the row of a vanished entry of the same appointment (a moved entry keeps
// its UID; of a block, a vanished block of the same employee and length),
// preferring the same employee and the nearest start; the rest get new rows.
// Two workstations exporting at once take turns and agree on the UIDs.

#include "platform/datetime.h"

#include <cstddef>
#include <string>
#include <vector>

class Dialect;
class Odbc;
class Query;

namespace CalendarEntries {

inline constexpr const char* identityTable = "calendaridentity";
inline constexpr const char* entriesTable = "calendarentries";

// What to read: the entries of these employees (person ids) that overlap
// [from, until), cancelled appointments' entries only with cancelled set.
struct Request {
    std::vector<std::string> employeeIds;
    TDateTime from = 0;
    TDateTime until = 0;
    bool cancelled = false;
};

// One entry with what its event shows.
struct Entry {
    std::string employeeId;
    std::string employeeName;
    TDateTime from = 0; // local wall-clock time
    TDateTime until = 0;
    std::string appId; // "" for a block
    bool cancelled = false;
    std::string infoText;
    std::string color;    // the appointment's colour in decimal, "" for none
    std::string codeName; // the name of the code of that colour, "" for none
    std::string clientName;
    std::string address;
    std::string postcode;
    std::string city;

    // The event's identity, set by identify().
    std::string uid;
    int sequence = 0;
    TDateTime modifiedUtc = 0;

    bool isBlock() const { return appId.empty(); }
};

// The select of the request: the plan's entry statement (entries, their
// appointment and its client) with the employee's name, in employee and time
// order. Needs at least one employee id.
std::string entriesStatement(const Dialect& d, const Request& request);

// Reads the request's entries (none without employees), with the code names
// of the codes table. An entry that appears twice with the same
// key is one event and is read once.
std::vector<Entry> readEntries(Query& q, const Request& request);

// A fingerprint of everything an entry's event shows, employee and code
// names included.
std::string fingerprint(const Entry& entry);

// Makes the two tables when missing, with the database's identity, as one
// change of its own; returns the identity.
std::string ensureTables(Odbc& db);

// The request's entries, each with its identity, and the database's identity.
struct Identified {
    std::string identity;
    std::vector<Entry> entries;
};

// Reads the request's entries and gives each its identity (uid, sequence,
// modifiedUtc), recording new and changed entries as described above. The
// recording is a change of its own (committed; on failure rolled back and
// rethrown).
Identified readIdentified(Odbc& db, const Request& request);

// ---- the pairing, a plain step for tests

// A row of calendarentries.
struct Tracked {
    long long id = 0;
    std::string employeeId;
    std::string from; // database text of the key's date-times
    std::string until;
    std::string appId; // "0" for a block
    std::string fingerprint;
    int sequence = 0;
    std::string modified;
};

// What recording must do for one entry (by index into the entries).
struct Change {
    enum class Kind { Keep, Update, Insert } kind = Kind::Keep;
    std::size_t entry = 0;
    long long trackedId = 0; // the row kept or taken over
    int sequence = 0;
    std::string modified; // database text of the row's change time
};

// For each entry, in order: Keep a row with its key and fingerprint; Update
// a row with its key and another fingerprint, or a vanished row taken over
// (sequence + 1, modified = now); Insert otherwise (sequence 0). tracked are
// the rows of the request's span, vanished the rows whose entry is gone.
std::vector<Change> pair(const std::vector<Entry>& entries, const std::vector<Tracked>& tracked,
                         std::vector<Tracked> vanished, const std::string& now);

} // namespace CalendarEntries
