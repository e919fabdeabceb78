/*
 * Builds the SQL for searching, re-reading and changing persons, plus the small text helpers it
 * rests on. A search runs through trimming, escaping and quoting before it becomes a like pattern,
 * and the length of the trimmed texts also sets the row limit. The rule for hidden persons lives
 * in visibleCondition, which the list and the postcode look-up both append; the statements that
 * address a person by id do not apply it.
 */
#include "records/personstatements.h"

#include "data/dialect.h"
#include "records/recordsql.h"

#include <algorithm>
#include <vector>

namespace PersonStatements {

namespace {

using RecordSql::cutText;
using RecordSql::requireId;

// The text NULL makes the comparison SCHEDULE_ID=NULL, which is never true, so a missing schedule
// selects no employees instead of breaking the statement.
std::string scheduleValue(const std::string& scheduleId) {
    if (scheduleId.empty())
        return "NULL";
    requireId(scheduleId, "Invalid id, cannot read employees");
    return scheduleId;
}

// The characters of a UTF-8 text, each with its continuation bytes.
std::vector<std::string> characters(const std::string& text) {
    std::vector<std::string> out;
    for (char c : text) {
        // Bytes of the form 10xxxxxx continue a character, so the two bytes of "é" end up in one
        // element. A continuation byte at the very start has nothing to join and becomes an
        // element of its own.
        if ((static_cast<unsigned char>(c) & 0xC0) == 0x80 && !out.empty())
            out.back() += c;
        else
            out.emplace_back(1, c);
    }
    return out;
}

// The cast matters where char is signed: bytes of 0x80 and above would be negative, and UTF-8
// letters at the ends would be trimmed as blanks.
bool isBlank(char c) {
    // The blanks and control characters of the single-byte range.
    return static_cast<unsigned char>(c) <= ' ';
}

} // namespace

std::string trimmed(const std::string& text) {
    const auto first = std::find_if_not(text.begin(), text.end(), isBlank);
    // The reverse search stops at the last character to keep, and base() points just behind it.
    // For a text of blanks only, first is the end and last the beginning, so the comparison below
    // yields "".
    const auto last = std::find_if_not(text.rbegin(), text.rend(), isBlank).base();
    return first < last ? std::string(first, last) : std::string();
}

int characterCount(const std::string& text) {
    return static_cast<int>(std::count_if(text.begin(), text.end(), [](char c) {
        return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    }));
}

// Counts characters, not bytes, over all three fields together: "12" and "Li" make four, which
// gives 100 << 4 = 1600 rows. The cap at 8 holds the limit at 25600 and keeps the shift small.
int rowLimit(const PersonSearch& search) {
    const int typed = characterCount(trimmed(search.postcode)) +
                      characterCount(trimmed(search.lastname)) +
                      characterCount(trimmed(search.address));
    return 100 << std::min(typed, 8);
}

std::string listStatement(const Dialect& d, const PersonSearch& search) {
    std::string sql = "select personal.PERSONAL_ID,personal.LASTNAME,personal.ADDRESS,"
                      "personal.POSTCODE,personal.CITY,personal.TELEPHONE,personal.TELEPHONE2,"
                      "personal.CREATED_BY,personal.CREATED_DATE,personal.HIDDEN,"
                      "personal.MEMOTEXT from personal";
    // Only the current schedule's employees: without a current schedule, none.
    if (search.employeesOnly)
        sql += " inner join employees on personal.PERSONAL_ID=employees.PERSONAL_ID"
               " and employees.SCHEDULE_ID=" +
               scheduleValue(search.scheduleId);
    // Escaping comes before the wildcards are added below, so only those added act as wildcards.
    const std::string lastname = Dialect::escapeLike(trimmed(search.lastname));
    const std::string address = Dialect::escapeLike(trimmed(search.address));
    const std::string postcode = Dialect::escapeLike(trimmed(search.postcode));
    // Name and address match anywhere in the column, the postcode only from its start. An empty
    // field becomes a pattern of wildcards alone.
    sql += " where " + d.like("personal.LASTNAME", "%" + lastname + "%") + " and " +
           d.like("personal.ADDRESS", "%" + address + "%") + " and " +
           d.like("personal.POSTCODE", postcode + "%");
    // The condition starts with " and ", so it has to follow the where clause and precede the
    // order by.
    sql += visibleCondition(d, {search.userName, search.administrator});
    sql += search.employeesOnly ? " order by employees.EMPLOYEE_ORDER"
                                : " order by personal.PERSONAL_ID desc";
    return sql + d.limit(rowLimit(search));
}

// The lock clause must come last in the statement; its text is left to the dialect.
std::string rowStatement(const Dialect& d, const std::string& personalId, bool lockRow) {
    requireId(personalId, "Invalid id, cannot read person");
    return "select PERSONAL_ID,LASTNAME,ADDRESS,POSTCODE,CITY,TELEPHONE,TELEPHONE2,HIDDEN,"
           "MEMOTEXT from personal where PERSONAL_ID=" +
           personalId + (lockRow ? d.forUpdate() : std::string());
}

std::string updateStatement(const Dialect& d, const std::string& personalId,
                            const AddressData& data) {
    requireId(personalId, "Invalid id, cannot update person");
    // Each text is cut before it is quoted, so the width applies to the text itself and the
    // closing quote is kept.
    return "update personal set POSTCODE=" + d.quote(cutText(data.POSTCODE, 12)) +
           ",LASTNAME=" + d.quote(cutText(data.LASTNAME, 30)) +
           ",ADDRESS=" + d.quote(cutText(data.ADDRESS, 60)) +
           ",CITY=" + d.quote(cutText(data.CITY, 30)) +
           ",TELEPHONE=" + d.quote(cutText(data.TELEPHONE, 16)) +
           ",TELEPHONE2=" + d.quote(cutText(data.TELEPHONE2, 16)) +
           " where PERSONAL_ID=" + personalId;
}

std::string hiddenStatement(const Dialect&, const std::string& personalId, bool hidden) {
    requireId(personalId, "Invalid id, cannot update person");
    return std::string("update personal set HIDDEN=") + (hidden ? "1" : "0") +
           " where PERSONAL_ID=" + personalId;
}

std::string memoStatement(const Dialect& d, const std::string& personalId,
                          const std::string& memo) {
    requireId(personalId, "Invalid id, cannot update person");
    // Unlike the address fields, the memo is stored uncut.
    return "update personal set MEMOTEXT=" + d.quote(memo) + " where PERSONAL_ID=" + personalId;
}

std::string employeeStatement(const Dialect&, const std::string& personalId,
                              const std::string& scheduleId) {
    requireId(personalId, "Invalid id, cannot read employees");
    return "select PERSONAL_ID from employees where PERSONAL_ID=" + personalId +
           " and SCHEDULE_ID=" + scheduleValue(scheduleId);
}

std::string docDataStatement(const Dialect&, const std::string& personalId) {
    requireId(personalId, "Invalid id, cannot read documents");
    return "select DOC_DATA from docs where PERSONAL_ID=" + personalId;
}

std::string postcodePattern(const std::string& postcode, const std::string& mode,
                            const std::string& positions) {
    // Both texts are split into characters so that positions line up even when one takes several
    // bytes.
    const std::vector<std::string> code = characters(postcode);
    const std::vector<std::string> marks = characters(mode);
    std::string pattern;
    for (std::size_t i = 0; i < marks.size(); ++i) {
        // With postcode "12AB" and mode "ccaa", positions "c" gives "12__" and "ca" gives "12AB".
        // The pattern is as long as the mode: a missing postcode character becomes "_", and extra
        // ones are ignored.
        if (i < code.size() && positions.find(marks[i]) != std::string::npos)
            pattern += Dialect::escapeLike(code[i]);
        else
            pattern += '_';
    }
    return pattern;
}

// The parentheses keep the or from loosening the conditions in front of it.
std::string visibleCondition(const Dialect& d, const Viewer& viewer) {
    if (viewer.administrator)
        return {};
    return " and (personal.HIDDEN=0 or personal.CREATED_BY=" + d.quote(viewer.userName) + ")";
}

std::string postcodeLookupStatement(const Dialect& d, const std::string& pattern,
                                    const Viewer& viewer) {
    // The pattern goes in as given, so its "_" still act as wildcards; literal characters must
    // already be escaped, as postcodePattern does.
    return "select * from personal where " + d.like("POSTCODE", pattern) +
           visibleCondition(d, viewer) + d.limit(1);
}

} // namespace PersonStatements
