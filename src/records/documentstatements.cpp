/*
 * Builds the SQL text that reads and updates a person's rows in docs; nothing here runs a
 * statement. Each statement is narrowed to one person, and those for a single document take their
 * condition from documentWhere. Ids go in unquoted and are therefore checked first, while document
 * names and comments pass through the dialect's quoting.
 */
#include "records/documentstatements.h"

#include "data/dialect.h"
#include "records/recordsql.h"
#include "records/tracks.h"

namespace DocumentStatements {

namespace {

// Shared by the list and the re-read of one row, so both return the same fields in the same order.
const std::string rowColumns =
    "PERSONAL_ID,DOC_NAME,DOC_SIZE,COMMENT,SIGNED,LAST_UPDATE,LAST_UPDATE_UTC,REVIEWED_DATE,"
    "PLANNED_DATE,ORDERED_DATE,CHARGE_DATE,PENDING_REVIEW,PENDING_SCHEDULE,APP_ID,CREATED_BY,"
    "CREATED_DATE,DOC_DATA";

std::string documentWhere(const Dialect& d, const std::string& personalId,
                          const std::string& docName) {
    RecordSql::requireId(personalId, "Invalid id, cannot address document");
    return " where PERSONAL_ID=" + personalId + " and DOC_NAME=" + d.quote(docName);
}

std::string flag(bool value) {
    return value ? "1" : "0";
}

} // namespace

// Names that differ only in case, such as "a.odt" and "A.odt", tie on the caseless key; the
// ordinal key then fixes their order.
std::string listStatement(const Dialect& d, const std::string& personalId) {
    RecordSql::requireId(personalId, "Invalid id, cannot list documents");
    // Names in the order of the alphabet, whatever their case.
    return "select " + rowColumns + " from docs where PERSONAL_ID=" + personalId + " order by " +
           d.caseless("DOC_NAME") + "," + d.ordinal("DOC_NAME");
}

std::string placesStatement(const Dialect&, const std::string& personalId) {
    RecordSql::requireId(personalId, "Invalid id, cannot list documents");
    return "select DOC_NAME,DOC_DATA from docs where PERSONAL_ID=" + personalId;
}

std::string rowStatement(const Dialect& d, const std::string& personalId,
                         const std::string& docName) {
    return "select " + rowColumns + " from docs" + documentWhere(d, personalId, docName);
}

std::string commentStatement(const Dialect& d, const std::string& personalId,
                             const std::string& docName, const std::string& comment) {
    // The cut comes before the quoting, so that it can neither count added quote characters nor
    // remove the closing one.
    return "update docs set COMMENT=" + d.quote(RecordSql::cutText(comment, 60)) +
           documentWhere(d, personalId, docName);
}

std::string placementStatement(const Dialect& d, const std::string& personalId,
                               const std::string& docName, const Placement& placement) {
    // The column name is placed unquoted, so anything but these two names is refused.
    if (placement.flagColumn != "PENDING_SCHEDULE" && placement.flagColumn != "PENDING_REVIEW")
        throw RecordSql::progError("Invalid column " + placement.flagColumn);
    // The leading separator is dropped for the check: "\schedule\12\a.odt" is checked as
    // "schedule\12\a.odt". An empty path is passed as it is because substr(1) would throw on it.
    checkDocPath(placement.path.empty() ? placement.path : placement.path.substr(1));
    std::string sql = "update docs set " + placement.flagColumn + "=" + flag(placement.schedule);
    // An unchanged file keeps its size and times, and repurchase is then ignored.
    if (placement.modified) {
        checkDocSize(d, placement.newSize, docName);
        if (placement.repurchase)
            sql += ",PENDING_REPURCHASE=1";
        sql += ",DOC_SIZE=" + std::to_string(placement.newSize) + ",LAST_UPDATE=" + d.now() +
               ",LAST_UPDATE_UTC=" + d.now();
    }
    sql += ",SIGNED=" + flag(placement.isSigned) +
           ",DOC_DATA=" + d.yearMonthTodayConcat(placement.path);
    return sql + documentWhere(d, personalId, docName);
}

} // namespace DocumentStatements
