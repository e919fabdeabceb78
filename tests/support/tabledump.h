#pragma once
// A table as the program reads it, for comparing two databases: one line per
// row, each value as text (NULL apart from an empty text), the lines sorted so
// that the order an engine returns rows in does not count.

#include "support/testdatabase.h"

#include <algorithm>
#include <string>
#include <vector>

inline std::vector<std::string> dumpTable(Odbc& db, const std::string& table) {
    Query q;
    QueryLink link(db, q);
    q.execSQL("select * from " + table, 100);
    std::vector<std::string> rows;
    while (q.next()) {
        std::string row;
        for (int c = 1; c <= q.columnCount(); ++c) {
            const FieldValue v = q.fieldByColumn(static_cast<unsigned>(c));
            row += v.indicator == SQL_NULL_DATA ? "<null>|" : q.asText(v) + "|";
        }
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}
