#include "planner/cells.h"

#include "data/query.h"
#include "records/recordsql.h"

#include <charconv>
#include <cstring>
#include <string_view>

namespace {

// Column positions of entrySelect().
enum EntryColumn : unsigned {
    cEmployee = 1,
    cFrom,
    cUntil,
    cDiff,
    cAppId,
    cCancelled,
    cInfo,
    cColor,
    cPerson,
    cLastName,
    cAddress,
    cCity
};

// Text that does not parse as a database date-time becomes 0 instead of stopping the read.
TDateTime dateOf(const std::string& text) {
    TDateTime value = 0;
    return DateTime::tryParseDb(text, value) ? value : 0;
}

// A date-time column of the current row. Every entry of the plan has three:
// they are taken from the engine's timestamp or SQLite's text without a
// text made of them; any other form goes the way of every column.
TDateTime dateAt(const Query& q, unsigned position) {
    const FieldValue v = q.fieldByColumn(position);
    if (v.data && v.indicator != SQL_NULL_DATA) {
        if (v.cType == SQL_C_TYPE_TIMESTAMP) {
            SQL_TIMESTAMP_STRUCT ts;
            std::memcpy(&ts, v.data, sizeof ts);
            return DateTime::encodeDateTime(ts.year, ts.month, ts.day, ts.hour, ts.minute,
                                            ts.second);
        }
        TDateTime value = 0;
        if (v.cType == SQL_C_CHAR && v.indicator > 0 && v.indicator <= 19 &&
            DateTime::tryParseDb(std::string_view(static_cast<const char*>(v.data),
                                                  static_cast<std::size_t>(v.indicator)),
                                 value))
            return value;
    }
    return dateOf(q.asText(v));
}

// A flag is set when its text is neither empty nor zero.
bool flagOf(const std::string& text) {
    return !text.empty() && text != "0";
}

// COLOR is only taken when the column holds a value.
void takeColor(const std::string& text, int& color) {
    if (text.empty())
        return;
    long long value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Narrowing through unsigned keeps the low 32 bits, so 4294967295 becomes -1. Text that does
    // not parse leaves the colour as it was.
    if (error == std::errc())
        color = static_cast<int>(static_cast<unsigned>(value));
}

std::string column(const Query& q, unsigned position) {
    return q.asText(q.fieldByColumn(position));
}

bool sameMinutes(TDateTime a, TDateTime b) {
    return toMinutes(a) == toMinutes(b);
}

// A row of the other cancelled state matches only when it is the cell's own entry.
bool matches(const Cell& cell, const Cell& row) {
    // For a free cell readCell has set CANCELLED to false and cleared APP_ID, so the first
    // uncancelled row is accepted here.
    if (row.entry.CANCELLED == cell.entry.CANCELLED)
        return true;
    return row.entry.APP_ID == cell.entry.APP_ID &&
           row.entry.EMPLOYEE_ID == cell.entry.EMPLOYEE_ID &&
           sameMinutes(row.entry.DATE_FROM, cell.entry.DATE_FROM) &&
           sameMinutes(row.entry.DATE_UNTIL, cell.entry.DATE_UNTIL);
}

} // namespace

namespace Cells {

std::string entrySelect() {
    return "select entries.EMPLOYEE_ID,entries.DATE_FROM,entries.DATE_UNTIL,entries.DATE_DIFF,"
           "entries.APP_ID,apps.CANCELLED,apps.INFOTEXT,apps.COLOR,personal.PERSONAL_ID,"
           "personal.LASTNAME,personal.ADDRESS,personal.CITY from (entries left join apps on "
           "apps.APP_ID=entries.APP_ID) left join personal on "
           "apps.MEMBER_ID=personal.PERSONAL_ID";
}

std::string entryOrder() {
    // Blocks (no appointment) sort after the cancelled and the plain entries of
    // the same span, as they did where an absent flag counted as the smallest.
    return " order by entries.EMPLOYEE_ID,entries.DATE_FROM,entries.DATE_UNTIL,"
           "apps.CANCELLED desc nulls last";
}

void readEntryColumns(const Query& q, Entry& entry) {
    entry.EMPLOYEE_ID = column(q, cEmployee);
    entry.DATE_FROM = dateAt(q, cFrom);
    entry.DATE_UNTIL = dateAt(q, cUntil);
    entry.DATE_DIFF = dateAt(q, cDiff);
    entry.APP_ID = column(q, cAppId);
    entry.CANCELLED = flagOf(column(q, cCancelled));
}

void readDataColumns(const Query& q, Data& data) {
    data.INFOTEXT = column(q, cInfo);
    takeColor(column(q, cColor), data.COLOR);
    data.PERSONAL_ID = column(q, cPerson);
    data.LASTNAME = column(q, cLastName);
    data.ADDRESS = column(q, cAddress);
    data.CITY = column(q, cCity);
}

void readEntryRow(const Query& q, Cell& cell, bool dataToo) {
    readEntryColumns(q, cell.entry);
    if (dataToo)
        readDataColumns(q, cell.data);
}

void readCell(Query& q, Cell& cell) {
    // The id goes into the statement as bare text, so it is checked before the SQL is built.
    RecordSql::requireId(cell.entry.EMPLOYEE_ID, "Invalid id, cannot read cell");
    const Dialect& sql = q.dialect();
    // Strict comparisons select overlaps: for a cell from 9:00 to 10:00 an entry from 9:30 to
    // 11:00 qualifies, while one starting at 10:00 only touches it and does not.
    q.execSQL(entrySelect() + " where entries.EMPLOYEE_ID=" + cell.entry.EMPLOYEE_ID +
                  " and entries.DATE_FROM<" + sql.dateTime(cell.entry.DATE_UNTIL) +
                  " and entries.DATE_UNTIL>" + sql.dateTime(cell.entry.DATE_FROM) + entryOrder(),
              25);
    // Depends on Found from the previous read, so it must run before the reset below. Without it,
    // values left from an earlier entry would steer the match of a free cell.
    if (!cell.Found) {
        cell.entry.CANCELLED = false;
        cell.entry.APP_ID.clear();
    }
    cell.Changed = false;
    cell.Found = false;
    while (q.next()) {
        // A scratch row leaves the cell's own values intact for matches until a row is accepted;
        // the client's columns are read only for that one.
        Cell row;
        readEntryRow(q, row, false);
        if (!matches(cell, row))
            continue;
        cell.Found = true;
        // The cell also takes over the entry's span, so a free cell from 9:00 to 9:15 may become
        // one from 9:00 to 10:00.
        readEntryRow(q, cell, true);
        break;
    }
    // Release the cursor at once: an open read would hold the database.
    q.closeSQL();
}

void readData(Query& q, Cell& cell) {
    // A cell without an appointment returns unchanged, Found included.
    if (cell.entry.APP_ID.empty())
        return;
    RecordSql::requireId(cell.entry.APP_ID, "Invalid id, cannot read appointment");
    // This is an inner join, so an appointment whose client row is absent gives no row and Found
    // becomes false.
    q.execSQL("select CANCELLED,INFOTEXT,COLOR,PERSONAL_ID,LASTNAME,ADDRESS,CITY,TELEPHONE,"
              "TELEPHONE2,POSTCODE from apps,personal where apps.MEMBER_ID=personal.PERSONAL_ID "
              "and APP_ID=" +
                  cell.entry.APP_ID,
              25);
    cell.Found = q.next();
    if (cell.Found) {
        // These positions follow the select above, not EntryColumn: CANCELLED is 1 here and 6
        // there.
        cell.entry.CANCELLED = flagOf(column(q, 1));
        cell.data.INFOTEXT = column(q, 2);
        takeColor(column(q, 3), cell.data.COLOR);
        cell.data.PERSONAL_ID = column(q, 4);
        cell.data.LASTNAME = column(q, 5);
        cell.data.ADDRESS = column(q, 6);
        cell.data.CITY = column(q, 7);
        cell.data.TELEPHONE = column(q, 8);
        cell.data.TELEPHONE2 = column(q, 9);
        cell.data.POSTCODE = column(q, 10);
    }
    q.closeSQL();
}

} // namespace Cells
