/*
 * Builds the SQL behind four work lists that are all views of the docs table: a document is on a
 * list while that list's PENDING_ flag is 1. The list statements join the person, the appointment
 * and, where a date is derived, its entries; the re-read of one document repeats the flag test, so
 * it finds no row once the document has left. The remaining statements move a document along by
 * setting flags and dates, and they share updateDocument, which limits each change to one person's
 * document of one name.
 */
#include "records/pendinglist.h"

#include "data/dialect.h"
#include "records/recordsql.h"

namespace PendingList {

namespace {

// The joins every list reads through: the document's appointment (when it
// has one) and its person.
const std::string fromDocs = " from (docs left join apps on docs.APP_ID=apps.APP_ID)"
                             " inner join personal on docs.PERSONAL_ID=personal.PERSONAL_ID";
// Joining the entries yields one row per entry of the appointment, so a statement that reads
// through this must group its rows back to one per document. The left joins keep documents without
// an appointment or entries.
const std::string fromDocsAndEntries =
    " from ((docs left join apps on docs.APP_ID=apps.APP_ID)"
    " left join entries on docs.APP_ID=entries.APP_ID)"
    " inner join personal on docs.PERSONAL_ID=personal.PERSONAL_ID";

// The end of the appointment's last entry, or its charge date when one is set.
std::string chargeDateOrUntil(const Dialect& d, const std::string& lastUntil) {
    // lastUntil is an SQL expression, not a value: the list passes an aggregate over its joined
    // rows, the re-read passes a sub-select.
    return d.iif(d.isNull("CHARGE_DATE"), lastUntil, "CHARGE_DATE");
}

std::string documentWhere(const Dialect& d, const std::string& personId,
                          const std::string& docName) {
    // The id is placed unquoted and so must pass this check before it reaches the text.
    // PERSONAL_ID carries no table name, which works only in statements whose outer table is docs
    // alone.
    RecordSql::requireId(personId, "Invalid id, cannot address document");
    return " where PERSONAL_ID=" + personId + " and DOC_NAME=" + d.quote(docName);
}

std::string updateDocument(const Dialect& d, const std::string& assignments,
                           const std::string& personId, const std::string& docName) {
    return "update docs set " + assignments + documentWhere(d, personId, docName);
}

// The handled flag of the schedule list; 0 in a database without the column.
std::string handledColumn(bool withHandled) {
    return withHandled ? "INV_HANDLED" : "0 as INV_HANDLED";
}

} // namespace

// withHandled matters to the schedule list only; the other pages ignore it.
std::string listStatement(const Dialect& d, Page page, bool withHandled) {
    // Dates nobody set yet sort first, as they did in the original database.
    switch (page) {
    case Page::Review:
        return "select docs.PERSONAL_ID,DOC_NAME,LASTNAME,ADDRESS,COMMENT,SIGNED,REVIEWED_DATE,"
               "docs.APP_ID,LAST_UPDATE,LAST_UPDATE_UTC,apps.CANCELLED,DOC_DATA" +
               fromDocs + " where PENDING_REVIEW=1 order by docs.CREATED_DATE desc NULLS LAST";
    case Page::Schedule:
        return "select docs.PERSONAL_ID,DOC_NAME,LASTNAME,ADDRESS,COMMENT,SIGNED,PLANNED_DATE,"
               "docs.APP_ID,ORDERED_DATE,CHARGE_DATE,PENDING_REPURCHASE,PENDING_INVOICE," +
               handledColumn(withHandled) + ",LAST_UPDATE,LAST_UPDATE_UTC,apps.CANCELLED,DOC_DATA" +
               fromDocs +
               " where PENDING_SCHEDULE=1"
               " order by PLANNED_DATE NULLS FIRST,docs.CREATED_DATE desc NULLS LAST";
    case Page::Repurchase:
        // With entries ending on 10 and 12 May the document appears once, with until 12 May;
        // without entries until is NULL and the document sorts first. Each plain column selected
        // has to be repeated in the group by. The order by 1 refers to the first column, so until
        // must stay in front.
        return "select max(entries.DATE_UNTIL) as until,docs.PERSONAL_ID,DOC_NAME,LASTNAME,"
               "ADDRESS,COMMENT,SIGNED,ORDERED_DATE,docs.APP_ID,LAST_UPDATE,LAST_UPDATE_UTC,"
               "apps.CANCELLED,DOC_DATA" +
               fromDocsAndEntries +
               " where PENDING_REPURCHASE=1"
               " group by docs.PERSONAL_ID,DOC_NAME,LASTNAME,ADDRESS,COMMENT,SIGNED,ORDERED_DATE,"
               "docs.APP_ID,LAST_UPDATE,LAST_UPDATE_UTC,apps.CANCELLED,DOC_DATA"
               " order by 1 NULLS FIRST";
    case Page::Invoice:
        // CHARGE_DATE is grouped by although it is not selected on its own, because the until
        // expression uses it outside the aggregate.
        return "select " + chargeDateOrUntil(d, "max(entries.DATE_UNTIL)") +
               " as until,docs.PERSONAL_ID,DOC_NAME,LASTNAME,ADDRESS,COMMENT,INV_HANDLED,"
               "docs.APP_ID,LAST_UPDATE,LAST_UPDATE_UTC,apps.CANCELLED,DOC_DATA" +
               fromDocsAndEntries +
               " where PENDING_INVOICE=1"
               " group by docs.PERSONAL_ID,DOC_NAME,LASTNAME,ADDRESS,COMMENT,INV_HANDLED,"
               "CHARGE_DATE,docs.APP_ID,LAST_UPDATE,LAST_UPDATE_UTC,apps.CANCELLED,DOC_DATA"
               " order by 1 NULLS FIRST";
    }
    // Reached only by a value outside the enum; the caller then gets an empty statement.
    return {};
}

std::string rowStatement(const Dialect& d, Page page, const std::string& personId,
                         const std::string& docName, bool withHandled) {
    // A document without an appointment still gives a row here, with CANCELLED as NULL, just as
    // the left join does in the list.
    const std::string cancelled =
        "(select CANCELLED from apps where apps.APP_ID=docs.APP_ID) as CANCELLED";
    // This already starts with " where", so each page adds its flag test with " and".
    const std::string where = documentWhere(d, personId, docName);
    switch (page) {
    case Page::Review:
        return "select PERSONAL_ID,DOC_NAME,COMMENT,SIGNED,REVIEWED_DATE,APP_ID,LAST_UPDATE,"
               "LAST_UPDATE_UTC," +
               cancelled + ",DOC_DATA from docs" + where + " and PENDING_REVIEW=1";
    case Page::Schedule:
        return "select PERSONAL_ID,DOC_NAME,COMMENT,SIGNED,PLANNED_DATE,APP_ID,ORDERED_DATE,"
               "CHARGE_DATE,PENDING_REPURCHASE,PENDING_INVOICE," +
               handledColumn(withHandled) + ",LAST_UPDATE,LAST_UPDATE_UTC," + cancelled +
               ",DOC_DATA from docs" + where + " and PENDING_SCHEDULE=1";
    case Page::Repurchase:
        return "select PERSONAL_ID,DOC_NAME,COMMENT,SIGNED,ORDERED_DATE,APP_ID,LAST_UPDATE,"
               "LAST_UPDATE_UTC," +
               cancelled + ",DOC_DATA from docs" + where + " and PENDING_REPURCHASE=1";
    case Page::Invoice:
        // Gives the same date as the list without joining or grouping; max over no entries is
        // NULL, so the row is still returned.
        return "select " +
               chargeDateOrUntil(d, "(select max(entries.DATE_UNTIL) from entries"
                                    " where entries.APP_ID=docs.APP_ID)") +
               " as until,PERSONAL_ID,DOC_NAME,COMMENT,INV_HANDLED,APP_ID,LAST_UPDATE,"
               "LAST_UPDATE_UTC," +
               cancelled + ",DOC_DATA from docs" + where + " and PENDING_INVOICE=1";
    }
    return {};
}

std::string probeStatement(const std::string& column) {
    // A column name cannot be quoted like a value, so it is checked before it is pasted in.
    RecordSql::requireColumn(column);
    // A comparison with NULL is never true, so no row is touched, yet the engine must still
    // resolve the column name.
    return "update docs set " + column + "=" + column + " where PERSONAL_ID=NULL";
}

std::string scheduleStatement(const Dialect& d, const std::string& personId,
                              const std::string& docName) {
    // Both flags change in one update, so the document is never seen on both lists or on neither.
    return updateDocument(d, "REVIEWED_DATE=" + d.now() + ",PENDING_REVIEW=0,PENDING_SCHEDULE=1",
                          personId, docName);
}

std::string reviewedStatement(const Dialect& d, const std::string& personId,
                              const std::string& docName) {
    return updateDocument(d, "REVIEWED_DATE=" + d.now(), personId, docName);
}

std::string orderedStatement(const Dialect& d, const std::string& personId,
                             const std::string& docName) {
    return updateDocument(d, "ORDERED_DATE=" + d.now(), personId, docName);
}

std::string handledStatement(const Dialect& d, const std::string& personId,
                             const std::string& docName, const std::string& chargeText) {
    // A stored date fixes the until of the invoice list even if the entries move later; NULL
    // leaves it following the last entry. The document stays on the list, since PENDING_INVOICE is
    // not changed here.
    const std::string charge = chargeText.empty() ? "NULL" : d.dateTimeText(chargeText);
    return updateDocument(d, "INV_HANDLED=1,CHARGE_DATE=" + charge, personId, docName);
}

std::string plannedStatement(const Dialect& d, const std::string& personId,
                             const std::string& docName, const Planned& planned) {
    // Each part ends in a comma and PLANNED_DATE, always set, closes the list. With invoice true,
    // repurchase and charge false and appId "7" the result is
    // PENDING_REPURCHASE=0,PENDING_INVOICE=1,CHARGE_DATE=NULL,APP_ID=7,PLANNED_DATE= and the
    // current time.
    std::string set = std::string("PENDING_REPURCHASE=") + (planned.repurchase ? "1" : "0") +
                      ",PENDING_INVOICE=" + (planned.invoice ? "1" : "0") + ",";
    // Without an invoice CHARGE_DATE is left out, so a date stored earlier survives.
    if (planned.invoice)
        set += "CHARGE_DATE=" + (planned.charge ? d.dateTime(planned.chargeDate) : "NULL") + ",";
    if (!planned.appId.empty()) {
        RecordSql::requireId(planned.appId, "Invalid id, cannot link document");
        set += "APP_ID=" + planned.appId + ",";
    }
    return updateDocument(d, set + "PLANNED_DATE=" + d.now(), personId, docName);
}

std::string removeStatement(const Dialect& d, const std::string& flag, const std::string& personId,
                            const std::string& docName) {
    // Only the form of the name is this function's concern: the caller picks the flag, and any
    // column accepted here is set to 0.
    RecordSql::requireColumn(flag);
    return updateDocument(d, flag + "=0", personId, docName);
}

} // namespace PendingList
