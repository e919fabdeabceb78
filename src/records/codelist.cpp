/*
 * Builds the SQL texts for listing, reading and changing codes, and the names that go into them;
 * nothing here runs a statement. Names are quoted by the dialect, while charges and colours go in
 * as bare numbers.
 */
#include "records/codelist.h"

#include "data/dialect.h"
#include "records/currency.h"
#include "records/recordsql.h"

#include <cstdio>

namespace CodeList {

std::string fittedName(const std::string& name) {
    return RecordSql::cutText(name, nameLength);
}

std::string provisionalName(int color) {
    // The mask keeps the low 24 bits, so the text has six digits whatever the int holds: -1 gives
    // "FFFFFF" and 255 gives "0000FF".
    char text[16];
    std::snprintf(text, sizeof text, "%06X", static_cast<unsigned>(color) & 0xFFFFFFu);
    return text;
}

std::string listStatement(const Dialect& d) {
    // Names without regard to case, as the planner's code cache orders them.
    return "select * from codes order by " + d.caseless("CODE_NAME") + "," + d.ordinal("CODE_NAME");
}

std::string rowStatement(const Dialect& d, const std::string& id) {
    return "select * from codes "
           "where CODE_NAME=" +
           d.quote(fittedName(id));
}

std::string updateStatement(const Dialect& d, const std::string& id, const std::string& name,
                            const std::string& charge) {
    // The charge goes in unquoted: only a number produced here may.
    const std::string number = RecordSql::isDecimal(charge) ? charge : Currency::toData(charge);
    return "update codes "
           "set "
           "CODE_NAME=" +
           d.quote(fittedName(name)) + "," + "APP_CHARGE=" + number + " " +
           "where CODE_NAME=" + d.quote(id);
}

std::string colorStatement(const Dialect& d, const std::string& name, int color) {
    // Masked like the provisional name, so a negative colour or one with higher bits set is stored
    // as a number from 0 to 16777215.
    return "update codes "
           "set CODE_COLOR=" +
           std::to_string(color & 0xFFFFFF) + " where CODE_NAME=" + d.quote(name);
}

} // namespace CodeList
