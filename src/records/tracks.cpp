/*
 * Turns operations on appointments, documents, schedules and entries into SQL text and runs it on
 * the caller's Query. Ids stand in that text unquoted and are therefore checked before a statement
 * is built, while names and other free texts are quoted through the dialect. A document has no
 * number of its own: its id is taken apart into person and name, and both together pick the row.
 * Entries are deleted before their appointment and employee rows before their schedule. No
 * transaction is opened here, so operations of several statements need the caller's to succeed or
 * fail as a whole.
 */
#include "records/tracks.h"

#include "data/query.h"
#include "data/schema.h"
#include "platform/delimitedtext.h"
#include "records/recordsql.h"

#include <cctype>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

using RecordSql::requireColumn;
using RecordSql::requireId;

namespace {

// An id into a statement: the id itself, or NULL when there is none.
std::string idOrNull(const std::string& id, const std::string& description) {
    // Only an empty id means none; any other text that is not a number is refused, not stored as
    // NULL.
    if (id.empty())
        return "NULL";
    requireId(id, description);
    return id;
}

// Splits a document id whose person part must be a usable id.
void splitRequired(const std::string& docId, std::string& personalId, std::string& docName,
                   const std::string& description) {
    // The result of splitDocId can be ignored: an empty document id leaves personalId empty, and
    // the check below judges that value.
    splitDocId(docId, personalId, docName);
    requireId(personalId, description);
}

// personalId is placed as it is, so callers must have checked it; docName may hold any characters
// because it is quoted here.
std::string docWhere(const Dialect& d, const std::string& personalId, const std::string& docName) {
    return "where PERSONAL_ID=" + personalId + " and DOC_NAME=" + d.quote(docName);
}

bool startsWithCaseless(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    // The casts matter: std::tolower is undefined for negative values, which bytes of non-ASCII
    // letters can be where char is signed.
    for (std::size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[i])) !=
            std::tolower(static_cast<unsigned char>(prefix[i])))
            return false;
    return true;
}

// The number n when name is base + n + extension (n in plain decimal, no
// leading zeros; letters compared without regard to ASCII case, as the
// database's like does); -1 otherwise.
long numberOfName(const std::string& name, const std::string& base, const std::string& extension) {
    // The name must be longer than both parts together, so at least one character is left for the
    // number and the base and extension cannot overlap. With base "letter" and extension ".doc",
    // "letter.doc" gives -1.
    if (name.size() <= base.size() + extension.size() || !startsWithCaseless(name, base))
        return -1;
    const std::string_view tail = std::string_view(name).substr(name.size() - extension.size());
    if (!startsWithCaseless(tail, extension))
        return -1;
    const std::string_view digits =
        std::string_view(name).substr(base.size(), name.size() - base.size() - extension.size());
    // Nine digits at most keep the number within a 32-bit long. "letter01.doc" is refused because
    // a generated name never has a leading zero, so it does not occupy "letter1.doc"; a single "0"
    // is allowed.
    if (digits.size() > 9 || (digits.size() > 1 && digits.front() == '0'))
        return -1;
    long number = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        // For "letter12.doc" the digits are "12" and number goes from 0 to 1 to 12.
        number = number * 10 + (c - '0');
    }
    return number;
}

} // namespace

// Appointments.

std::string getAppField(Query& q, const std::string& appId, const std::string& column) {
    requireId(appId, "Invalid id, cannot get " + column);
    // A column name cannot be quoted like a value, so it is checked before it becomes part of the
    // select list.
    requireColumn(column);
    q.execSQL("select " + column + " from apps " + "where APP_ID=" + appId, 25);
    if (!q.next())
        throw UserException(20);
    std::string value = q.asText(q.fieldByColumn(1));
    q.closeSQL();
    return value;
}

void insertApp(Query& q, bool paid, int color, std::string& newId, const std::string& createdBy,
               const std::string& infoText, const std::string& memberId,
               const std::string& clientId, const std::string& charge) {
    requireId(clientId, "Invalid id, cannot insert appointment");
    requireId(memberId, "Invalid id, cannot insert appointment");
    // The charge is placed unquoted like the ids, so it must be a plain number literal with a
    // point, whatever the user's locale writes.
    if (!RecordSql::isDecimal(charge))
        throw RecordSql::progError("Invalid charge, cannot insert appointment");
    const Dialect& d = q.dialect();
    q.execSQL("insert into apps "
              "(CANCELLED,PAID,COLOR,CHARGE,CLIENT_ID,MEMBER_ID,CREATED_DATE,CREATED_BY,INFOTEXT) "
              "values(0," +
                  std::string(paid ? "1" : "0") + "," + std::to_string(color) + "," + charge + "," +
                  clientId + "," + memberId + "," + d.now() + "," +
                  d.quote(RecordSql::fitted(createdBy, "apps", "CREATED_BY")) + "," +
                  d.quote(infoText) + ")",
              25);
    // Must follow the insert directly on the same Query: another insert in between would make this
    // the id of a different row.
    newId = RecordSql::readLastId(q);
}

void removeApp(Query& q, const std::string& appId) {
    requireId(appId, "Invalid id, cannot remove appointment");
    // The entries go first, so that none is left pointing to an appointment that no longer exists.
    // Documents linked to the appointment are not touched here; cancelLinks is what flags them.
    q.execSQL("delete from entries "
              "where APP_ID=" +
                  appId,
              25);
    q.execSQL("delete from apps "
              "where APP_ID=" +
                  appId,
              25);
}

void removeApps(Query& q, const std::string& personalId) {
    requireId(personalId, "Invalid id, cannot remove appointments");
    // The ids come first: the deletes below reuse the query and end the result.
    std::vector<std::string> appIds;
    q.execSQL("select APP_ID from apps "
              "where MEMBER_ID=" +
                  personalId,
              25);
    while (q.next())
        appIds.push_back(q.text("APP_ID"));
    // Deletes by appointment, so entries on other employees' rows go too when they belong to one
    // of this person's appointments. This has to happen while the ids are known, before the
    // appointments are deleted.
    for (const std::string& appId : appIds)
        q.execSQL("delete from entries "
                  "where APP_ID=" +
                      appId,
                  25);
    q.execSQL("delete from apps "
              "where MEMBER_ID=" +
                  personalId,
              25);
    // What remains are entries on the person's own row that belong to other members' appointments
    // or to none.
    q.execSQL("delete from entries "
              "where EMPLOYEE_ID=" +
                  personalId,
              25);
}

void cancelLinks(Query& q, const std::string& appId) {
    requireId(appId, "Invalid id, cannot cancel links");
    // Every linked document is flagged here, while the two updates below take only those that had
    // reached the step concerned. A document with an ORDERED_DATE but no PLANNED_DATE gets the
    // first two flags and not the third.
    q.execSQL("update docs "
              "set PENDING_INVOICE=1 where APP_ID=" +
                  appId,
              25);
    q.execSQL("update docs "
              "set PENDING_REPURCHASE=1 where ORDERED_DATE is not NULL and APP_ID=" +
                  appId,
              25);
    q.execSQL("update docs "
              "set PENDING_SCHEDULE=1 where PLANNED_DATE is not NULL and APP_ID=" +
                  appId,
              25);
}

std::string getAppDocId(Query& q, const std::string& appId) {
    if (appId.empty())
        return "";
    requireId(appId, "Invalid id, cannot get document id");
    // The select has no order, so when several documents are linked, which one comes first is up
    // to the database.
    q.execSQL("select PERSONAL_ID,DOC_NAME from docs "
              "where APP_ID=" +
                  appId,
              25);
    if (!q.next())
        return "";
    std::string docId = makeDocId(q.text("PERSONAL_ID"), q.text("DOC_NAME"));
    q.closeSQL();
    return docId;
}

std::string getAppUntil(Query& q, const std::string& appId) {
    if (appId.empty())
        return "";
    requireId(appId, "Invalid id, cannot get appointment end");
    // An aggregate without group by yields one row even when nothing matches, so an appointment
    // without entries arrives as a NULL value and not as a missing row.
    q.execSQL("select max(entries.DATE_UNTIL) as until from entries "
              " where APP_ID=" +
                  appId,
              25);
    std::string until;
    while (q.next())
        until = q.text("until");
    return until;
}

// Documents.

std::string makeDocId(const std::string& personalId, const std::string& docName) {
    // Quotes with a default Dialect and not the one of a Query, so the form of a document id does
    // not depend on the connected database.
    return personalId + "," + Dialect().quote(docName);
}

bool splitDocId(const std::string& docId, std::string& personalId, std::string& docName) {
    // Cleared before anything can fail, so the outputs never keep values of an earlier call, even
    // when this one throws.
    personalId.clear();
    docName.clear();
    if (docId.empty())
        return false;
    const std::optional<std::vector<std::string>> parts = splitDelimited(docId);
    if (!parts || parts->size() != 2)
        throw RecordSql::progError("Invalid id cannot get document id");
    // The parts come back without their quoting: 12,'a,b.doc' gives "12" and "a,b.doc". Whether
    // the person part is a number is not checked here; callers do that before using it in a
    // statement.
    personalId = (*parts)[0];
    docName = (*parts)[1];
    return true;
}

std::string getDocField(Query& q, const std::string& docId, const std::string& column) {
    std::string personalId, docName;
    splitDocId(docId, personalId, docName);
    // Covers an empty document id as well as one whose person part is empty; both give "" without
    // a statement being run.
    if (personalId.empty())
        return "";
    requireId(personalId, "Invalid id, cannot get " + column);
    requireColumn(column);
    q.execSQL("select " + column + " from docs " + docWhere(q.dialect(), personalId, docName), 1);
    if (!q.next())
        throw UserException(22);
    std::string value = q.asText(q.fieldByColumn(1));
    q.closeSQL();
    return value;
}

void uniqueDocName(Query& q, const std::string& personalId, const std::string& base,
                   std::string& name, const std::string& extension,
                   const std::function<bool(const std::string&)>& alsoTaken) {
    requireId(personalId, "Invalid id, cannot get document name");
    // Every name that may be base + number + extension; the base and the
    // extension are matched literally, whatever % or _ they hold.
    const Dialect& d = q.dialect();
    // The pattern only narrows the rows. For "letter" and ".doc" it also finds "letter-old.doc",
    // which numberOfName then sorts out because "-old" is not a number.
    q.execSQL(
        "select DOC_NAME from docs where " +
            d.like("DOC_NAME", Dialect::escapeLike(base) + "%" + Dialect::escapeLike(extension)) +
            " and PERSONAL_ID=" + personalId,
        25);
    std::set<long> taken;
    while (q.next()) {
        const long number = numberOfName(q.text("DOC_NAME"), base, extension);
        if (number >= 0)
            taken.insert(number);
    }
    long number = 0;
    // Takes the lowest gap: with 0, 1 and 3 taken the result is 2. alsoTaken is asked only about
    // numbers that no document row uses, and the search ends only once it answers false for one of
    // them. The length of the new name is not checked here; insertDoc does that.
    while (taken.count(number) != 0 ||
           (alsoTaken && alsoTaken(base + std::to_string(number) + extension)))
        ++number;
    name = base + std::to_string(number) + extension;
}

namespace {

std::size_t docColumnSize(const std::string& column) {
    // The limit comes from the schema, so the checks below follow a changed column size by
    // themselves.
    return static_cast<std::size_t>(Schema::textSize("docs", column));
}

bool fits(const std::string& text, std::size_t characters) {
    // If cutting changes nothing, the text fits. This counts characters as cutText does, not
    // bytes, so a name with umlauts is not refused too early.
    return RecordSql::cutText(text, characters) == text;
}

// DOC_DATA starts with the year-month of the placement and a backslash.
constexpr std::size_t yearMonthFolder = std::char_traits<char>::length("2010-08\\");

} // namespace

void checkDocName(const std::string& docName) {
    const std::size_t most = docColumnSize("DOC_NAME");
    if (!fits(docName, most))
        throw UserException("The document name is too long (at most " + std::to_string(most) +
                            " characters): " + docName);
}

void checkDocPath(const std::string& path) {
    // The prefix that insertDoc puts in front takes 8 of the column's characters, so a column of
    // 1024 leaves 1016 for the path.
    const std::size_t most = docColumnSize("DOC_DATA") - yearMonthFolder;
    if (!fits(path, most))
        throw UserException("The document path is too long (at most " + std::to_string(most) +
                            " characters): " + path);
}

void checkDocSize(const Dialect& d, std::int64_t size, const std::string& docName) {
    const std::int64_t most = d.integerMaximum();
    // The limit depends on the engine's integer type, so the same file may be accepted on one
    // database and refused on another. A negative size is refused with the same message.
    if (size < 0 || size > most)
        throw UserException("The document is too large for the database (at most " +
                            std::to_string(most) + " bytes): " + docName);
}

void insertDoc(Query& q, const std::string& docId, std::int64_t size, const std::string& path,
               const std::string& createdBy, const std::string& comment) {
    std::string personalId, docName;
    // All checks come before the statement, so a refused document leaves no row behind. Name and
    // path are refused when too long, since a cut one would no longer lead to the document or its
    // file; comment and creator are merely cut.
    splitRequired(docId, personalId, docName, "Invalid id, cannot insert document");
    checkDocName(docName);
    checkDocPath(path);
    const Dialect& d = q.dialect();
    checkDocSize(d, size, docName);
    // The insert below names no columns, so its values must stay in the exact order and number of
    // the columns of docs; a column added to the table needs a value there too.
    const std::string now = d.now();
    // COMMENT holds 60 characters; a longer name would fail the whole insert
    // (PostgreSQL) or read back cut (SQLite).
    q.execSQL("insert into docs "
              "values(" +
                  personalId + "," + d.quote(docName) + "," + std::to_string(size) + "," +
                  d.quote(RecordSql::fitted(comment, "docs", "COMMENT")) + "," + now + "," + now +
                  ",0,NULL,0,0,0,0,NULL,NULL,NULL,NULL,0," + now + "," +
                  d.quote(RecordSql::fitted(createdBy, "docs", "CREATED_BY")) + "," +
                  d.yearMonthTodayConcat("\\" + path) + ")",
              25);
}

void removeDoc(Query& q, const std::string& docId) {
    std::string personalId, docName;
    splitRequired(docId, personalId, docName, "Invalid id, cannot remove document");
    // Only the row is deleted; the file that DOC_DATA leads to is left to the caller.
    q.execSQL("delete from docs " + docWhere(q.dialect(), personalId, docName), 25);
}

void removeDocs(Query& q, const std::string& personalId) {
    requireId(personalId, "Invalid id, cannot remove documents");
    q.execSQL("delete from docs "
              "where PERSONAL_ID=" +
                  personalId,
              25);
}

// Schedules and employees.

void insertSchedule(Query& q, Schedule& schedule) {
    // The cut texts go into the statement only: schedule keeps its full SCHEDULE_NAME and
    // CREATED_BY, which may then differ from what is stored.
    const Dialect& d = q.dialect();
    q.execSQL("insert into schedules "
              "(SCHEDULE_NAME,WEEK_START,WEEK_STOP,DAY_START,DAY_STOP,DAY_UNITS,HIDDEN,"
              "CREATED_DATE,CREATED_BY,NOTETEXT) values(" +
                  d.quote(RecordSql::fitted(schedule.SCHEDULE_NAME, "schedules", "SCHEDULE_NAME")) +
                  "," + std::to_string(schedule.WEEK_START) + "," +
                  std::to_string(schedule.WEEK_STOP) + "," + std::to_string(schedule.DAY_START) +
                  "," + std::to_string(schedule.DAY_STOP) + "," +
                  std::to_string(schedule.DAY_UNITS) + "," + (schedule.HIDDEN ? "1" : "0") + "," +
                  d.now() + "," +
                  d.quote(RecordSql::fitted(schedule.CREATED_BY, "schedules", "CREATED_BY")) + "," +
                  d.quote(schedule.NOTETEXT) + ")",
              25);
    // Replaces whatever id the caller passed in, so a copied Schedule can be inserted as a new one
    // without clearing its id first.
    schedule.SCHEDULE_ID = RecordSql::readLastId(q);
}

void removeSchedule(Query& q, const std::string& scheduleId) {
    requireId(scheduleId, "Invalid id, cannot remove schedule");
    q.execSQL("delete from employees "
              "where SCHEDULE_ID=" +
                  scheduleId,
              25);
    q.execSQL("delete from schedules "
              "where SCHEDULE_ID=" +
                  scheduleId,
              25);
}

void insertEmployee(Query& q, const std::string& scheduleId, const std::string& personalId) {
    requireId(scheduleId, "Invalid id, cannot insert employee");
    requireId(personalId, "Invalid id, cannot insert employee");
    // The person's id is given twice: the second one is the starting order number, which puts new
    // employees in id order until setEmployeeOrder changes it. The values follow the column order
    // of the table.
    q.execSQL("insert into employees "
              "values(" +
                  scheduleId + "," + personalId + "," + personalId + ")",
              25);
}

void removeEmployee(Query& q, const std::string& scheduleId, const std::string& personalId) {
    requireId(scheduleId, "Invalid id, cannot remove employee");
    requireId(personalId, "Invalid id, cannot remove employee");
    q.execSQL("delete from employees "
              "where SCHEDULE_ID=" +
                  scheduleId + " and PERSONAL_ID=" + personalId,
              25);
}

void removeEmployees(Query& q, const std::string& personalId) {
    requireId(personalId, "Invalid id, cannot remove employees");
    q.execSQL("delete from employees "
              "where PERSONAL_ID=" +
                  personalId,
              25);
}

void checkEntries(Query& q, const std::string& personalId) {
    requireId(personalId, "Invalid id, cannot check entries");
    // There is no filter on the appointment, so cancelled entries and blocks without an
    // appointment count as well.
    q.execSQL("select APP_ID from entries "
              "where EMPLOYEE_ID=" +
                  personalId,
              25);
    if (q.next()) {
        // Closed before the throw, so that the caller who catches the exception gets the Query
        // back without an open result.
        q.closeSQL();
        throw UserException(25);
    }
}

// Entries.

void insertEntry(Query& q, Entry& entry) {
    requireId(entry.EMPLOYEE_ID, "Invalid employee id");
    const std::string appId = idOrNull(entry.APP_ID, "Invalid id, cannot insert entry");
    const Dialect& d = q.dialect();
    // Only these five values are stored, in the column order of the table. CANCELLED belongs to
    // the appointment, and ScheduleId and ScheduleName are not written.
    q.execSQL("insert into entries "
              "values(" +
                  entry.EMPLOYEE_ID + "," + d.dateTime(entry.DATE_FROM) + "," +
                  d.dateTime(entry.DATE_UNTIL) + "," + d.dateTime(entry.DATE_DIFF) + "," + appId +
                  ")",
              25);
}

void removeEntry(Query& q, const Entry& entry) {
    requireId(entry.EMPLOYEE_ID, "Invalid employee id");
    const std::string appId = idOrNull(entry.APP_ID, "Invalid id, cannot remove entry");
    const Dialect& d = q.dialect();
    // A block without appointment needs "is null", because "=NULL" matches no row in SQL. The
    // times are written by the same d.dateTime as in insertEntry, which the comparison for
    // equality relies on. The outcome must be read right after this statement, before the Query
    // runs another.
    q.execSQL("delete from entries "
              "where EMPLOYEE_ID=" +
                  entry.EMPLOYEE_ID + " and DATE_FROM=" + d.dateTime(entry.DATE_FROM) +
                  " and DATE_UNTIL=" + d.dateTime(entry.DATE_UNTIL) + " and APP_ID" +
                  (entry.APP_ID.empty() ? " is null" : "=" + appId),
              25);
    // The entry the user saw is gone or changed: another workstation was first.
    if (q.lastResult() == SQL_NO_DATA || q.rowsAffected() == 0)
        throw UserException(83);
}
