#pragma once
// A small table for the list tests: items (ITEM_ID, NAME, CITY, NOTE) whose
// row i holds "name<i>", "city<i>" and "note<i>".

#include "data/query.h"

#include <string>

inline void createItems(Query& q) {
    const Dialect& d = q.dialect();
    q.execSQL("create table items (ITEM_ID " + d.columnType(ColumnType::Integer) +
              " primary key, NAME " + d.columnType(ColumnType::Text, 30) + ", CITY " +
              d.columnType(ColumnType::Text, 30) + ", NOTE " + d.columnType(ColumnType::Text, 30) +
              ")");
}

// Inserts the items from..to (the caller commits).
inline void addItems(Query& q, int from, int to) {
    for (int id = from; id <= to; ++id) {
        const std::string n = std::to_string(id);
        q.execSQL("insert into items values(" + n + ",'name" + n + "','city" + n + "','note" + n +
                  "')");
    }
}
