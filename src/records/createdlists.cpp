/*
 * Builds the queries for recently created appointments and documents, and for reading one document
 * again. startDay gives the day the two lists start from; docRowStatement has no date limit, so a
 * document is found whatever its age. Both document queries take columns from docColumns, which
 * relies on docs and apps being in their from clause.
 */
#include "records/createdlists.h"

#include "data/dialect.h"
#include "records/recordsql.h"
#include "records/tracks.h"

namespace CreatedLists {

namespace {

// The document's columns after the person's, from docs left-joined with apps.
std::string docColumns(const Dialect& d) {
    const std::string inWorkflow =
        d.iif("docs.PENDING_REVIEW=1 or docs.PENDING_SCHEDULE=1 or docs.PLANNED_DATE is not null",
              "1", "0");
    return "docs.COMMENT," + inWorkflow +
           " as schedule,docs.CREATED_DATE,docs.APP_ID,docs.LAST_UPDATE,docs.LAST_UPDATE_UTC,"
           "apps.CANCELLED,docs.DOC_DATA";
}

} // namespace

TDateTime startDay(TDateTime currentDate) {
    // The time is dropped before subtracting: 30 April 15:00 gives 20 January 00:00 in a common
    // year.
    return DateTime::datePart(currentDate) - daysBack;
}

std::string appsStatement(const Dialect& d, TDateTime start) {
    // The inner join leaves out an appointment whose person has no row in personal.
    return "select apps.APP_ID,apps.CANCELLED,personal.PERSONAL_ID,personal.LASTNAME,"
           "personal.ADDRESS,apps.INFOTEXT,apps.PAID,apps.CREATED_DATE "
           "from apps inner join personal on personal.PERSONAL_ID=apps.MEMBER_ID "
           "where apps.CREATED_DATE>=" +
           d.date(start) + " order by apps.PAID,apps.CREATED_DATE desc";
}

std::string docsStatement(const Dialect& d, TDateTime start) {
    // The 6 in the order by is the schedule value: four columns here, then COMMENT, then schedule.
    // A column added before it shifts that number.
    return "select docs.PERSONAL_ID,docs.DOC_NAME,personal.LASTNAME,personal.ADDRESS," +
           docColumns(d) +
           " from (docs left join apps on apps.APP_ID=docs.APP_ID) "
           "inner join personal on personal.PERSONAL_ID=docs.PERSONAL_ID "
           "where docs.CREATED_DATE>=" +
           d.date(start) + " order by 6,docs.CREATED_DATE desc";
}

std::string docRowStatement(const Dialect& d, const std::string& docId) {
    std::string personalId, docName;
    splitDocId(docId, personalId, docName);
    // The id goes in unquoted and the name quoted, so only the id needs this check.
    RecordSql::requireId(personalId, "Invalid id, cannot read the document");
    return "select docs.PERSONAL_ID,docs.DOC_NAME," + docColumns(d) +
           " from docs left join apps on apps.APP_ID=docs.APP_ID "
           "where docs.PERSONAL_ID=" +
           personalId + " and docs.DOC_NAME=" + d.quote(docName);
}

} // namespace CreatedLists
