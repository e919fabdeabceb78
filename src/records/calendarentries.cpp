/*
 * Reads the plan's entries for a request and gives each one a UID, sequence number and change time
 * that carry over from one export to the next. readIdentified() drives it: it makes sure of the
 * tables, reads the entries, reads the recorded rows of the same span and lets pair() compare the
 * two by key. When every entry is kept, nothing is written; otherwise the reads and the pairing
 * are repeated under the lock, record() writes the differences, and the rows are read once more.
 * giveIdentities() then turns row numbers into UIDs, so it needs rows read after the recording.
 * All steps share one Query, and each result is copied out before the next statement runs.
 */
#include "records/calendarentries.h"

#include "data/odbc.h"
#include "data/query.h"
#include "data/schema.h"
#include "records/codes.h"
#include "records/recordsql.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QUuid>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <map>
#include <set>

namespace CalendarEntries {

namespace {

// Column positions of entriesStatement().
enum Column : unsigned {
    // Positions count from 1 and follow the select list of entriesStatement() one by one; a column
    // added or moved there must be added or moved here too.
    cEmployee = 1,
    cFrom,
    cUntil,
    cAppId,
    cCancelled,
    cInfo,
    cColor,
    cClient,
    cAddress,
    cPostcode,
    cCity,
    cEmployeeName
};

// Rows of calendarentries come in this column order.
const char* const trackedColumns =
    "ENTRY_UID,EMPLOYEE_ID,DATE_FROM,DATE_UNTIL,APP_ID,FINGERPRINT,EVENT_SEQUENCE,MODIFIED_UTC";

// Many rows at a time: an export reads whole weeks of a practice.
constexpr unsigned blockRows = 200;

// Keeps a query linked to the connection for a scope.
class Linked {
public:
    // The Query must be declared before its Linked, so that it is still alive when the destructor
    // unlinks it.
    Linked(Odbc& db, Query& q) : db_(db), q_(q) { db_.link(&q_); }
    ~Linked() {
        // A query that has lost its link in the meantime is left alone.
        if (db_.isLinked(&q_))
            db_.unlink(&q_);
    }
    Linked(const Linked&) = delete;
    Linked& operator=(const Linked&) = delete;

private:
    Odbc& db_;
    Query& q_;
};

std::string column(const Query& q, unsigned position) {
    return q.asText(q.fieldByColumn(position));
}

// Empty or unreadable text gives 0, the same value an unset date has in Entry.
TDateTime dateOf(const std::string& text) {
    TDateTime value = 0;
    return DateTime::tryParseDb(text, value) ? value : 0;
}

// One form of a key's date-time, whatever form the engine read it in.
std::string keyTime(const std::string& text) {
    // Parsing and writing again gives a row's stored text the spelling that keyOf(const Entry&)
    // makes from a TDateTime; without it equal times could differ as text and every entry would
    // look new.
    return DateTime::toDbDateTime(dateOf(text));
}

std::string keyOf(const std::string& employee, const std::string& from, const std::string& until,
                  const std::string& app) {
    // The separator keeps neighbouring parts apart, so that the end of one part cannot be read as
    // the start of the next.
    return employee + '|' + from + '|' + until + '|' + app;
}

// A block has an empty appId in an Entry but "0" in a recorded row. Writing "0" here lets both
// forms meet under one key: a block of employee 7 gives "7|from|until|0" from either side.
std::string keyOf(const Entry& entry) {
    return keyOf(entry.employeeId, DateTime::toDbDateTime(entry.from),
                 DateTime::toDbDateTime(entry.until), entry.isBlock() ? "0" : entry.appId);
}

std::string keyOf(const Tracked& row) {
    return keyOf(row.employeeId, keyTime(row.from), keyTime(row.until), row.appId);
}

// Date-times count days, so half a day gives 0.5 * 1440 = 720 minutes. Rounding removes the small
// errors of binary fractions, which lets lengths be compared for equality.
long long minutesOf(const std::string& text) {
    return std::llround(dateOf(text) * 1440.0);
}

// The ids go into the statement unquoted, hence the check of each one before it is added. An empty
// vector gives an empty list, which makes no valid "in ()", so callers must have at least one id.
std::string idList(const std::vector<std::string>& ids) {
    std::string list;
    for (const std::string& id : ids) {
        RecordSql::requireId(id, "Invalid id, cannot export entries");
        list += (list.empty() ? "" : ",") + id;
    }
    return list;
}

// The request's span and employees on a table with EMPLOYEE_ID, DATE_FROM
// and DATE_UNTIL.
std::string spanCondition(const Dialect& d, const std::string& table, const Request& request) {
    // The span is half open: an entry belongs to it when it starts before until and ends after
    // from. For a request from 9:00 to 12:00, an entry from 8:00 to 9:00 is left out and one from
    // 8:30 to 9:30 is read.
    return table + ".EMPLOYEE_ID in (" + idList(request.employeeIds) + ") and " + table +
           ".DATE_FROM<" + d.dateTime(request.until) + " and " + table + ".DATE_UNTIL>" +
           d.dateTime(request.from);
}

// Reads by position, so each select passed to readTrackedRows() must list its columns in the order
// of trackedColumns.
Tracked readTrackedRow(const Query& q) {
    Tracked row;
    row.id = std::atoll(column(q, 1).c_str());
    row.employeeId = column(q, 2);
    row.from = column(q, 3);
    row.until = column(q, 4);
    row.appId = column(q, 5);
    row.fingerprint = column(q, 6);
    row.sequence = std::atoi(column(q, 7).c_str());
    row.modified = column(q, 8);
    return row;
}

std::vector<Tracked> readTrackedRows(Query& q, const std::string& sql) {
    std::vector<Tracked> rows;
    q.execSQL(sql, blockRows);
    while (q.next())
        rows.push_back(readTrackedRow(q));
    return rows;
}

// The rows of the request's span.
std::vector<Tracked> readTracked(Query& q, const Request& request) {
    return readTrackedRows(q, std::string("select ") + trackedColumns + " from " + entriesTable +
                                  " where " + spanCondition(q.dialect(), entriesTable, request));
}

// The rows whose entry is no longer there (moved, or deleted).
std::vector<Tracked> readVanished(Query& q) {
    std::string columns;
    // The same columns in the same order as trackedColumns, each prefixed with the table's alias
    // because the joined entries table has columns of the same names.
    for (const char* name : {"ENTRY_UID", "EMPLOYEE_ID", "DATE_FROM", "DATE_UNTIL", "APP_ID",
                             "FINGERPRINT", "EVENT_SEQUENCE", "MODIFIED_UTC"})
        columns += std::string(columns.empty() ? "" : ",") + "t." + name;
    // The join compares the whole key, with a block's missing APP_ID counted as 0; a row that
    // finds no partner has a null e.EMPLOYEE_ID. There is no span condition, so an entry moved
    // into the request's span from a day outside it can still find its old row.
    return readTrackedRows(q, "select " + columns + " from " + entriesTable +
                                  " t left join entries e on e.EMPLOYEE_ID=t.EMPLOYEE_ID and "
                                  "e.DATE_FROM=t.DATE_FROM and e.DATE_UNTIL=t.DATE_UNTIL and "
                                  "coalesce(e.APP_ID,0)=t.APP_ID where e.EMPLOYEE_ID is null");
}

std::string nowUtc() {
    return QDateTime::currentDateTimeUtc().toString("yyyy-MM-dd HH:mm:ss").toStdString();
}

bool allKept(const std::vector<Change>& changes) {
    for (const Change& change : changes)
        if (change.kind != Change::Kind::Keep)
            return false;
    return true;
}

// Writes each change that is not Keep. The changes refer to entries by index, so both must come
// from the same reading. It does not commit; readIdentified() calls it inside asOneChange().
void record(Query& q, const std::vector<Entry>& entries, const std::vector<Change>& changes,
            const std::string& now) {
    const Dialect& d = q.dialect();
    for (const Change& change : changes) {
        if (change.kind == Change::Kind::Keep)
            continue;
        const Entry& entry = entries[change.entry];
        const std::string app = entry.isBlock() ? "0" : entry.appId;
        RecordSql::requireId(entry.employeeId, "Invalid id, cannot record entry");
        RecordSql::requireId(app, "Invalid id, cannot record entry");
        // These values are already SQL text and stand in the order of both the names of the update
        // and the column list of the insert below; the three must change together.
        const std::string values[] = {entry.employeeId,
                                      d.dateTime(entry.from),
                                      d.dateTime(entry.until),
                                      app,
                                      d.quote(fingerprint(entry)),
                                      std::to_string(change.sequence),
                                      d.dateTimeText(now)};
        if (change.kind == Change::Kind::Update) {
            // The key columns are set as well, because a row taken over from a moved entry must
            // get the new key. ENTRY_UID stays as it is, and with it the event's UID.
            const char* names[] = {"EMPLOYEE_ID", "DATE_FROM",      "DATE_UNTIL",  "APP_ID",
                                   "FINGERPRINT", "EVENT_SEQUENCE", "MODIFIED_UTC"};
            std::string sets;
            for (std::size_t i = 0; i < std::size(names); ++i)
                sets += std::string(sets.empty() ? "" : ",") + names[i] + "=" + values[i];
            q.execSQL(std::string("update ") + entriesTable + " set " + sets +
                      " where ENTRY_UID=" + std::to_string(change.trackedId));
        } else {
            std::string list;
            for (const std::string& value : values)
                list += (list.empty() ? "" : ",") + value;
            // ENTRY_UID is left out since the database numbers the row itself. The new number
            // becomes known when readIdentified() reads the rows again.
            q.execSQL(std::string("insert into ") + entriesTable +
                      " (EMPLOYEE_ID,DATE_FROM,DATE_UNTIL,APP_ID,FINGERPRINT,EVENT_SEQUENCE,"
                      "MODIFIED_UTC) values(" +
                      list + ")");
        }
    }
}

// tracked must hold the rows as they are after recording, and must outlive byKey, which points
// into it.
void giveIdentities(std::vector<Entry>& entries, const std::vector<Change>& changes,
                    const std::vector<Tracked>& tracked, const std::string& identity) {
    std::map<std::string, const Tracked*> byKey;
    for (const Tracked& row : tracked)
        byKey[keyOf(row)] = &row;
    for (const Change& change : changes) {
        Entry& entry = entries[change.entry];
        long long id = change.trackedId;
        // Kept and updated entries already know their row; 0 marks an inserted one, whose number
        // is looked up by its key. A missing row here is an error, since an event without a stable
        // UID would appear as a new one at each export.
        if (id == 0) {
            const auto found = byKey.find(keyOf(entry));
            if (found == byKey.end())
                throw RecordSql::progError("Calendar entry not recorded");
            id = found->second->id;
        }
        // Row 42 gives a UID that starts with "42-" and goes on with the database's identity. The
        // row number is unique within one database and the identity tells databases apart.
        entry.uid = std::to_string(id) + "-" + identity + "@velkora";
        entry.sequence = change.sequence;
        entry.modifiedUtc = dateOf(change.modified);
    }
}

// Takes the first identity that is not empty. The result is "" for an empty table, which
// ensureTables() takes as the sign to make one.
std::string readIdentity(Query& q) {
    q.execSQL(std::string("select DATABASE_ID from ") + identityTable, 25);
    std::string identity;
    while (q.next())
        if (identity.empty())
            identity = column(q, 1);
    return identity;
}

// Whether the table is there, as seen after taking the lock. PostgreSQL's
// name look-ups remember, within a transaction, a table found missing earlier
// in it (the look before the wait for the lock), so a table that the
// workstation holding the lock made meanwhile would still look missing; its
// catalog rows, read as data, show it.
bool tablePresent(Query& q, const std::string& name) {
    if (!q.dialect().isPostgreSQL())
        return Schema::tableExists(q, name);
    // The look-up covers the schemas on the connection's search path, without the implicitly
    // searched system ones, so a table of the same name in some other schema does not count.
    q.execSQL("select count(*) as PRESENT from pg_catalog.pg_tables where tablename=" +
                  q.dialect().quote(name) + " and schemaname=any(current_schemas(false))",
              25);
    bool present = false;
    while (q.next())
        present = q.text("PRESENT") != "0";
    return present;
}

// Each table is checked on its own, so a database that has just one of them gets the other. It
// runs under the lock, where another workstation may have made both since the first look.
void createTables(Query& q) {
    const Dialect& d = q.dialect();
    if (!tablePresent(q, identityTable))
        q.execSQL(Schema::createTableSql(
            {identityTable, {{"DATABASE_ID", ColumnType::Text, 36, true}}, "", {}}, d));
    if (!tablePresent(q, entriesTable)) {
        // FINGERPRINT holds a SHA-1 in hexadecimal: 20 bytes at two digits each make 40
        // characters. A block is stored with APP_ID 0, not null, so that it takes part in the
        // unique key.
        q.execSQL(Schema::createTableSql({entriesTable,
                                          {{"ENTRY_UID", ColumnType::Autonumber, 0, true},
                                           {"EMPLOYEE_ID", ColumnType::Integer, 0, true},
                                           {"DATE_FROM", ColumnType::DateTime, 0, true},
                                           {"DATE_UNTIL", ColumnType::DateTime, 0, true},
                                           {"APP_ID", ColumnType::Integer, 0, true},
                                           {"FINGERPRINT", ColumnType::Text, 40},
                                           {"EVENT_SEQUENCE", ColumnType::Integer},
                                           {"MODIFIED_UTC", ColumnType::DateTime}},
                                          "",
                                          {}},
                                         d));
        // One row per entry key, which is also how exports look rows up.
        q.execSQL(std::string("create unique index calendarentries_key on ") + entriesTable +
                  " (EMPLOYEE_ID,DATE_FROM,DATE_UNTIL,APP_ID)");
    }
}

// Runs change as one change of the connection: commits, or rolls back and rethrows.
template <class Change> auto asOneChange(Odbc& db, Change change) {
    // The lock is taken before change runs, so whatever change reads is read after any wait. Lock
    // and commit stand inside the try, so a failure of either is rolled back too. The result is
    // held in a variable across the commit, so change must return a value.
    try {
        db.lockKey("calendar", "1");
        auto result = change();
        db.commit();
        return result;
    } catch (...) {
        try {
            db.rollback();
        } catch (...) {
            // the original failure is the one to report
        }
        // The inner handler has ended by now, so this rethrows the failure that led here, not one
        // from the rollback.
        throw;
    }
}

} // namespace

// Left joins keep entries without an appointment, client or staff row, with nulls in those
// columns. personal is joined twice, once for the client and once, as staff, for the employee.
std::string entriesStatement(const Dialect& d, const Request& request) {
    std::string sql =
        "select entries.EMPLOYEE_ID,entries.DATE_FROM,entries.DATE_UNTIL,entries.APP_ID,"
        "apps.CANCELLED,apps.INFOTEXT,apps.COLOR,personal.LASTNAME,personal.ADDRESS,"
        "personal.POSTCODE,personal.CITY,staff.LASTNAME as EMPLOYEE_NAME from ((entries left "
        "join apps on apps.APP_ID=entries.APP_ID) left join personal on "
        "apps.MEMBER_ID=personal.PERSONAL_ID) left join personal staff on "
        "staff.PERSONAL_ID=entries.EMPLOYEE_ID where " +
        spanCondition(d, "entries", request);
    // A block has no apps row, so its CANCELLED is null; without the null test, leaving out
    // cancelled appointments would leave out the blocks too.
    if (!request.cancelled)
        sql += " and (apps.CANCELLED is null or apps.CANCELLED=0)";
    return sql + " order by entries.EMPLOYEE_ID,entries.DATE_FROM,entries.DATE_UNTIL";
}

std::vector<Entry> readEntries(Query& q, const Request& request) {
    std::vector<Entry> entries;
    // Without employees the statement would hold an empty "in ()" list.
    if (request.employeeIds.empty())
        return entries;
    // Runs its own statement on q, so it has to be finished before the entries are selected on the
    // same query.
    const std::map<std::string, Code> codes = codesByColor(q);
    std::set<std::string> seen;
    q.execSQL(entriesStatement(q.dialect(), request), blockRows);
    while (q.next()) {
        Entry entry;
        entry.employeeId = column(q, cEmployee);
        entry.from = dateOf(column(q, cFrom));
        entry.until = dateOf(column(q, cUntil));
        entry.appId = column(q, cAppId);
        // The key needs just the four fields set above. pair() and the unique index both expect
        // one entry per key, so a repeated row is dropped here.
        if (!seen.insert(keyOf(entry)).second)
            continue;
        // An empty text, as a block without an appointment has, counts as not cancelled.
        const std::string cancelled = column(q, cCancelled);
        entry.cancelled = !cancelled.empty() && cancelled != "0";
        entry.infoText = column(q, cInfo);
        entry.color = column(q, cColor);
        if (const auto code = codes.find(entry.color); !entry.isBlock() && code != codes.end())
            entry.codeName = code->second.name;
        entry.clientName = column(q, cClient);
        entry.address = column(q, cAddress);
        entry.postcode = column(q, cPostcode);
        entry.city = column(q, cCity);
        entry.employeeName = column(q, cEmployeeName);
        entries.push_back(std::move(entry));
    }
    return entries;
}

// The uid, sequence and change time are left out, as they follow from the comparison of
// fingerprints. Adding, dropping or reordering a part changes the fingerprint of every entry, and
// the next export would then raise the sequence of all it reads.
std::string fingerprint(const Entry& entry) {
    QCryptographicHash hash(QCryptographicHash::Sha1);
    for (const std::string& part :
         {entry.employeeId, entry.employeeName, DateTime::toDbDateTime(entry.from),
          DateTime::toDbDateTime(entry.until), entry.appId,
          std::string(entry.cancelled ? "1" : "0"), entry.infoText, entry.color, entry.codeName,
          entry.clientName, entry.address, entry.postcode, entry.city}) {
        hash.addData(QByteArrayView(part.data(), static_cast<qsizetype>(part.size())));
        // The separator after each part keeps "ab" followed by "c" from hashing like "a" followed
        // by "bc", so text that moves from one field to the next is noticed.
        hash.addData(QByteArrayView("\x1f", 1));
    }
    return hash.result().toHex().toStdString();
}

std::string ensureTables(Odbc& db) {
    Query q;
    const Linked linked(db, q);
    // The usual case after the first export: both tables and the identity exist, and no lock is
    // taken.
    if (Schema::tableExists(q, identityTable) && Schema::tableExists(q, entriesTable)) {
        std::string identity = readIdentity(q);
        if (!identity.empty())
            return identity;
    }
    return asOneChange(db, [&] {
        createTables(q);
        std::string identity = readIdentity(q);
        // Looked at again under the lock: a workstation that held it before may have stored an
        // identity, and that one must be used by both.
        if (identity.empty()) {
            identity = QUuid::createUuid().toString(QUuid::WithoutBraces).toStdString();
            q.execSQL(std::string("insert into ") + identityTable + " (DATABASE_ID) values(" +
                      q.dialect().quote(identity) + ")");
        }
        return identity;
    });
}

Identified readIdentified(Odbc& db, const Request& request) {
    Identified result{ensureTables(db), {}};
    Query q;
    const Linked linked(db, q);
    std::vector<Entry>& entries = result.entries;
    entries = readEntries(q, request);
    if (entries.empty())
        return result;
    std::vector<Tracked> tracked = readTracked(q, request);
    // A trial run without vanished rows or a time, just to learn whether anything differs. Its
    // changes are used further on only if all are Keep, and those need neither.
    std::vector<Change> changes = pair(entries, tracked, {}, {});
    if (!allKept(changes)) {
        // Recording: read again under the lock, so that two workstations
        // take turns and the second finds the first one's rows.
        asOneChange(db, [&] {
            const std::string now = nowUtc();
            entries = readEntries(q, request);
            tracked = readTracked(q, request);
            // The vanished rows are read under the lock as well, so a row that another workstation
            // has just taken over is not offered again.
            changes = pair(entries, tracked, readVanished(q), now);
            record(q, entries, changes, now);
            // Read once more to get the numbers the database gave to inserted rows.
            tracked = readTracked(q, request);
            return 0;
        });
    }
    giveIdentities(entries, changes, tracked, result.identity);
    return result;
}

// Works in two passes: exact keys first, then the entries left over choose among the vanished
// rows. vanished is taken by value because rows are removed from it as they are taken. Touches no
// database.
std::vector<Change> pair(const std::vector<Entry>& entries, const std::vector<Tracked>& tracked,
                         std::vector<Tracked> vanished, const std::string& now) {
    std::map<std::string, const Tracked*> byKey;
    for (const Tracked& row : tracked)
        byKey[keyOf(row)] = &row;
    std::vector<Change> changes(entries.size());
    std::vector<std::size_t> unmatched;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        Change& change = changes[i];
        change.entry = i;
        const auto found = byKey.find(keyOf(entries[i]));
        if (found == byKey.end()) {
            unmatched.push_back(i);
            continue;
        }
        const Tracked& row = *found->second;
        change.trackedId = row.id;
        // The kind stays at its default, Keep, and the row's own sequence and time are passed on,
        // so an unchanged event comes out as it did before.
        if (row.fingerprint == fingerprint(entries[i])) {
            change.sequence = row.sequence;
            change.modified = row.modified;
        } else {
            change.kind = Change::Kind::Update;
            change.sequence = row.sequence + 1;
            change.modified = now;
        }
    }
    // Example: appointment 5 moves from Monday 9:00 to Tuesday 9:00 with the same employee. Its
    // new key has no row, but the old row with appId 5 has vanished and lies 1440 minutes away.
    // The entry takes that row over, and a sequence of 3 becomes 4.
    for (std::size_t i : unmatched) {
        const Entry& entry = entries[i];
        const long long from = std::llround(entry.from * 1440.0);
        const long long length = std::llround((entry.until - entry.from) * 1440.0);
        // The best vanished row: the same appointment (a block: the same
        // employee and length), the same employee first, then the nearest start.
        auto best = vanished.end();
        long long bestScore = std::numeric_limits<long long>::max();
        for (auto row = vanished.begin(); row != vanished.end(); ++row) {
            const bool sameEmployee = row->employeeId == entry.employeeId;
            if (entry.isBlock()) {
                if (row->appId != "0" || !sameEmployee ||
                    minutesOf(row->until) - minutesOf(row->from) != length)
                    continue;
            } else if (row->appId != entry.appId) {
                continue;
            }
            // Another employee weighs more than any distance in time.
            const long long score = std::llabs(minutesOf(row->from) - from) +
                                    (sameEmployee ? 0 : std::numeric_limits<long long>::max() / 2);
            // The same employee a week away scores 10080 and still beats another employee at the
            // same minute, who scores half the largest number. That half leaves room for the
            // distance to be added without overflow. On equal scores the earlier row stays.
            if (score < bestScore) {
                bestScore = score;
                best = row;
            }
        }
        Change& change = changes[i];
        change.modified = now;
        if (best == vanished.end()) {
            // trackedId and sequence keep their 0; giveIdentities() relies on that 0 to look the
            // new row up.
            change.kind = Change::Kind::Insert;
            continue;
        }
        change.kind = Change::Kind::Update;
        change.trackedId = best->id;
        change.sequence = best->sequence + 1;
        // A row can be taken over once, or two events would share a UID. The fields are copied
        // first because erasing invalidates best.
        vanished.erase(best);
    }
    return changes;
}

} // namespace CalendarEntries
