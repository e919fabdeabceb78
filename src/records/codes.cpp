/*
 * Keeps the codes table in memory, keyed by colour, and answers look-ups from there. readCodes()
 * fills the map and raises both change flags; insertCode() and removeCode() write to the database
 * alone, so the map shows their effect after the next readCodes(). Look-ups that find nothing
 * return a default code instead of failing.
 */
#include "records/codes.h"

#include "data/query.h"
#include "records/recordsql.h"

#include <algorithm>
#include <vector>

std::map<std::string, Code> codes;
bool codesChangedForOptions = false;
bool codesChangedForArchive = false;

namespace {

// A static inside a function exists from its first use, so the source can be set even while other
// globals are still being initialised.
std::function<int()>& newCodeColorSource() {
    static std::function<int()> source;
    return source;
}

Code defaultCode() {
    const auto& source = newCodeColorSource();
    // No name, no charge, and the source's colour, or 0 while no source is set.
    return {"", std::to_string(source ? source() : 0), "0"};
}

} // namespace

void setNewCodeColorSource(std::function<int()> source) {
    newCodeColorSource() = std::move(source);
}

std::map<std::string, Code> codesByColor(Query& q) {
    // Jet sorted names without regard to case; the exact name breaks ties so
    // the order never depends on the engine or the server's collation.
    const Dialect& d = q.dialect();
    q.execSQL("select * from codes order by " + d.caseless("CODE_NAME") + "," +
                  d.ordinal("CODE_NAME"),
              25);
    std::map<std::string, Code> byColor;
    while (q.next()) {
        Code code{q.text("CODE_NAME"), q.text("CODE_COLOR"), q.text("APP_CHARGE")};
        byColor.emplace(code.color, code); // a colour already present keeps its first code
    }
    return byColor;
}

void readCodes(Query& q) {
    // The new map is complete before it is assigned; if reading fails, the old codes and both
    // flags stay as they were.
    codes = codesByColor(q);
    codesChangedForOptions = true;
    codesChangedForArchive = true;
}

void insertCode(Query& q, const std::string& name, int color) {
    if (name.empty())
        throw RecordSql::progError("Invalid id, cannot insert code");
    // There is no column list, so the values must follow the table's own order: name, colour,
    // charge. A new code starts with charge 0.
    q.execSQL("insert into codes "
              "values(" +
                  q.dialect().quote(RecordSql::fitted(name, "codes", "CODE_NAME")) + "," +
                  std::to_string(color) + ",0)",
              25);
}

void removeCode(Query& q, const std::string& name) {
    if (name.empty())
        throw RecordSql::progError("Invalid id, cannot remove code");
    q.execSQL("delete from codes "
              "where code_name=" +
                  q.dialect().quote(RecordSql::fitted(name, "codes", "CODE_NAME")),
              25);
}

Code codeByColor(const std::string& color) {
    // Colours are compared as decimal text, exactly as the database gave them.
    const auto found = codes.find(color);
    return found != codes.end() ? found->second : defaultCode();
}

Code codeByName(const std::string& name) {
    for (const auto& [color, code] : codes)
        if (code.name == name)
            return code;
    return defaultCode();
}

void forEachCode(const std::function<void(Code&)>& handler) {
    // The handler gets copies in name order: what it changes in a Code does not reach the map, and
    // it may refill the map while the loop runs.
    std::vector<Code> ordered;
    ordered.reserve(codes.size());
    for (const auto& [color, code] : codes)
        ordered.push_back(code);
    // std::string compares its characters as unsigned bytes: ordinal order.
    std::sort(ordered.begin(), ordered.end(),
              [](const Code& a, const Code& b) { return a.name < b.name; });
    for (Code& code : ordered)
        handler(code);
}
