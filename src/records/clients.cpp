/*
 * Reads, adds and deletes rows of personal through the Query the caller hands in. An id given by
 * the caller is checked before it is placed unquoted into a statement, and the two readers throw
 * when no row comes back. insertPerson needs no id: it quotes the person's texts and learns the
 * new id from the database.
 */
#include "records/clients.h"

#include "data/query.h"
#include "records/recordsql.h"

using RecordSql::requireColumn;
using RecordSql::requireId;

std::string getPersonText(Query& q, const std::string& id) {
    if (id.empty())
        return "";
    requireId(id, "Invalid id, cannot get person");
    q.execSQL("select LASTNAME,TELEPHONE,TELEPHONE2 from personal "
              "where PERSONAL_ID=" +
                  id,
              25);
    if (!q.next())
        throw UserException(19);
    // Built while the row is still open; without telephone numbers the name is followed by (/).
    std::string text =
        q.text("LASTNAME") + " (" + q.text("TELEPHONE") + "/" + q.text("TELEPHONE2") + ")";
    q.closeSQL();
    return text;
}

std::string getPersonField(Query& q, const std::string& id, const std::string& column) {
    requireId(id, "Invalid id, cannot get " + column);
    // A column name cannot be quoted like a value, so it must pass this check before it enters the
    // select.
    requireColumn(column);
    q.execSQL("select " + column + " from personal " + "where PERSONAL_ID=" + id, 25);
    if (!q.next())
        throw UserException(19);
    // Only one column is selected, so position 1 is the one asked for.
    std::string value = q.asText(q.fieldByColumn(1));
    q.closeSQL();
    return value;
}

void insertPerson(Query& q, Person& person) {
    const Dialect& d = q.dialect();
    // Texts longer than their columns are cut, so that every engine keeps the same text.
    const auto text = [&](const std::string& value, const char* column) {
        return d.quote(RecordSql::fitted(value, "personal", column));
    };
    // MEMOTEXT is quoted but not cut, unlike the person's other texts.
    q.execSQL("insert into personal "
              "(LASTNAME,FIRSTNAME,PREFIX,INITIALS,ADDRESS,POSTCODE,CITY,TELEPHONE,TELEPHONE2,"
              "BIRTHDATE,HIDDEN,CREATED_DATE,CREATED_BY,MEMOTEXT) values(" +
                  text(person.LASTNAME, "LASTNAME") + ",'','',''," +
                  text(person.ADDRESS, "ADDRESS") + "," + text(person.POSTCODE, "POSTCODE") + "," +
                  text(person.CITY, "CITY") + "," + text(person.TELEPHONE, "TELEPHONE") + "," +
                  text(person.TELEPHONE2, "TELEPHONE2") + "," + d.date(0) + "," +
                  (person.HIDDEN ? "1" : "0") + "," + d.now() + "," +
                  text(person.CREATED_BY, "CREATED_BY") + "," + d.quote(person.MEMOTEXT) + ")",
              25);
    // Must come after the insert and on the same Query, as it reads back the id of the row just
    // added.
    person.PERSONAL_ID = RecordSql::readLastId(q);
}

void removePerson(Query& q, const std::string& id) {
    requireId(id, "Invalid id, cannot remove person");
    q.execSQL("delete from personal "
              "where PERSONAL_ID=" +
                  id,
              25);
}
