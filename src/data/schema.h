#pragma once
// The seven tables of the planner's database. The program creates the tables
// that are missing, in the dialect of the engine (a new SQLite file, an empty
// PostgreSQL database); a table that exists is never altered, so databases
// made by older versions keep their own columns.
//
// Four tables (entries, employees, docs, codes) are written by inserts
// without a column list: their columns must stay exactly in this order.
//
// On PostgreSQL one more table, changecount, holds the count of committed
// changes by which workstations notice each other's work (see ChangeWatch);
// it is made with the others when missing, also in an older database.

#include "data/dialect.h"

#include <string>
#include <vector>

class Odbc;
class Query;

namespace Schema {

struct Column {
    std::string name;
    ColumnType type = ColumnType::Integer;
    int size = 0;         // characters, for Text columns
    bool notNull = false; // keys
};

struct Index {
    std::string name;
    std::string columns; // comma-separated
};

struct Table {
    std::string name;
    std::vector<Column> columns; // in table order
    std::string key;             // columns of the primary key when not an autonumber
    std::vector<Index> indexes;  // non-unique look-up indexes made with the table
};

// The tables in creation order: personal, apps, entries, schedules, employees,
// docs, codes.
const std::vector<Table>& tables();

// Characters a text column of the program's tables holds; 0 for a column
// that is no sized text (memo, number, date) or that the tables do not have.
int textSize(const std::string& table, const std::string& column);

// The create statement of table in the dialect.
std::string createTableSql(const Table& table, const Dialect& dialect);
// The create statements of its look-up indexes.
std::vector<std::string> createIndexSql(const Table& table);

// True when a table of that name exists (as the program's statements resolve
// it: SQLite names ignore case; PostgreSQL looks along the search path).
bool tableExists(Query& q, const std::string& name);

// True when every table is there (on PostgreSQL the change count too).
bool complete(Query& q);

// Creates every missing table with its keys and indexes through q, inside the
// connection's current change (the caller commits), and on PostgreSQL the
// change count when missing. Returns the names of the seven tables created.
std::vector<std::string> createMissingTables(Query& q);

// Creates the missing tables as one change and commits it; rolls back and
// rethrows on failure. A database with every table is only read: nothing is
// written and no lock taken. Workstations starting at the same time on an
// empty database take turns, so each table is created once; one that finds
// another workstation holding the database past the lock wait gets
// UserException databaseBusyText(). Returns the names of the seven tables
// created.
std::vector<std::string> ensureSchema(Odbc& db);

} // namespace Schema
