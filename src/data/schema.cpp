/*
 * Holds the planner's tables as data and turns that description into SQL for the engine in use.
 * The list is built once; the create statements, the text sizes and the completeness check all
 * read it, so an edit there reaches all of them, though a table already in a database keeps its
 * old shape. At start one catalog question decides whether anything is absent; only then is a lock
 * taken, each table looked at again, the absent ones created and the change committed. A failure
 * in the check or the creation rolls back and is rethrown.
 */
#include "data/schema.h"

#include "data/changewatch.h"
#include "data/odbc.h"
#include "data/query.h"

namespace Schema {

namespace {

using T = ColumnType;

// The notNull mark records that the column is a key; columnDefinition leaves it out of the SQL for
// this type.
Column key(const char* name) {
    return {name, T::Autonumber, 0, true};
}
// A plain integer by which rows point at another table. No foreign key is declared, so the
// database itself does not refuse an id without a matching row.
Column reference(const char* name, bool notNull = false) {
    return {name, T::Integer, 0, notNull};
}
Column text(const char* name, int size, bool notNull = false) {
    return {name, T::Text, size, notNull};
}
Column memo(const char* name) {
    return {name, T::Memo};
}
Column integer(const char* name) {
    return {name, T::Integer};
}
Column flag(const char* name) {
    return {name, T::Flag};
}
Column charge(const char* name) {
    return {name, T::Charge};
}
Column dateTime(const char* name) {
    return {name, T::DateTime};
}

// Free text sizes: user names, document names and their relative paths.
constexpr int userNameSize = 255;
constexpr int nameSize = 255;
constexpr int pathSize = 1024;
constexpr int codeNameSize = 50;

// Each entry gives name, columns, key and indexes, in that order. The key string stays empty where
// an autonumber column is the key, and also for entries, which has no primary key. Every column
// named in a key string is marked not null above it; keep that so when a key changes.
std::vector<Table> makeTables() {
    return {
        {"personal",
         {key("PERSONAL_ID"), text("LASTNAME", 30), text("FIRSTNAME", 30), text("PREFIX", 16),
          text("INITIALS", 16), text("ADDRESS", 60), text("POSTCODE", 12), text("CITY", 30),
          text("TELEPHONE", 16), text("TELEPHONE2", 16), dateTime("BIRTHDATE"), flag("HIDDEN"),
          dateTime("CREATED_DATE"), text("CREATED_BY", userNameSize), memo("MEMOTEXT")},
         "",
         {}},
        {"apps",
         {key("APP_ID"), flag("CANCELLED"), flag("PAID"), integer("COLOR"), charge("CHARGE"),
          reference("CLIENT_ID"), reference("MEMBER_ID"), dateTime("CREATED_DATE"),
          text("CREATED_BY", userNameSize), memo("INFOTEXT")},
         "",
         {{"apps_member", "MEMBER_ID"}}},
        {"entries",
         {reference("EMPLOYEE_ID"), dateTime("DATE_FROM"), dateTime("DATE_UNTIL"),
          dateTime("DATE_DIFF"), reference("APP_ID")},
         "",
         // The planner reads an employee's entries by time, the archive an
         // appointment's entries.
         {{"entries_employee", "EMPLOYEE_ID,DATE_FROM"}, {"entries_app", "APP_ID"}}},
        {"schedules",
         {key("SCHEDULE_ID"), text("SCHEDULE_NAME", 16), integer("WEEK_START"),
          integer("WEEK_STOP"), integer("DAY_START"), integer("DAY_STOP"), integer("DAY_UNITS"),
          flag("HIDDEN"), dateTime("CREATED_DATE"), text("CREATED_BY", userNameSize),
          memo("NOTETEXT")},
         "",
         {}},
        {"employees",
         {reference("SCHEDULE_ID", true), reference("PERSONAL_ID", true),
          integer("EMPLOYEE_ORDER")},
         "SCHEDULE_ID,PERSONAL_ID",
         {}},
        {"docs",
         {reference("PERSONAL_ID", true),
          text("DOC_NAME", nameSize, true),
          integer("DOC_SIZE"),
          text("COMMENT", 60),
          dateTime("LAST_UPDATE"),
          dateTime("LAST_UPDATE_UTC"),
          flag("SIGNED"),
          reference("APP_ID"),
          flag("PENDING_REVIEW"),
          flag("PENDING_SCHEDULE"),
          flag("PENDING_REPURCHASE"),
          flag("PENDING_INVOICE"),
          dateTime("REVIEWED_DATE"),
          dateTime("PLANNED_DATE"),
          dateTime("ORDERED_DATE"),
          dateTime("CHARGE_DATE"),
          flag("INV_HANDLED"),
          dateTime("CREATED_DATE"),
          text("CREATED_BY", userNameSize),
          text("DOC_DATA", pathSize)},
         "PERSONAL_ID,DOC_NAME",
         {{"docs_app", "APP_ID"}}},
        {"codes",
         {text("CODE_NAME", codeNameSize, true), integer("CODE_COLOR"), charge("APP_CHARGE")},
         "CODE_NAME",
         {}},
    };
}

std::string columnDefinition(const Column& column, const Dialect& dialect) {
    std::string out = column.name + " " + dialect.columnType(column.type, column.size);
    // An autonumber key carries its own NOT NULL.
    if (column.notNull && column.type != ColumnType::Autonumber)
        out += " NOT NULL";
    return out;
}

// The engine's catalog question "does this table exist", as a count.
std::string tableCountSql(const std::string& name, const Dialect& dialect) {
    // NOCASE makes the comparison follow SQLite's own rule for table names, so a table stored as
    // "Codes" is found as "codes" and not created a second time.
    if (dialect.isSQLite())
        return "select count(*) as PRESENT from sqlite_master where type='table' and name=" +
               dialect.quote(name) + " COLLATE NOCASE";
    // to_regclass gives null, not an error, for a name it cannot resolve, so asking for an absent
    // table does not abort the transaction in progress.
    return "select case when to_regclass(" + dialect.quote(name) +
           ") is null then 0 else 1 end as PRESENT";
}

// How many of the tables named exist, in one question to the catalog.
std::string presentCountSql(const std::vector<std::string>& names, const Dialect& dialect) {
    // For two names a and b, SQLite gets the list 'a','b' for one "in" test, while PostgreSQL gets
    // two case terms joined by "+", each worth 0 or 1. Both yield the number of tables found. The
    // names must not be an empty list, which would leave PostgreSQL nothing to select.
    std::string list;
    for (const std::string& name : names) {
        if (!list.empty())
            list += dialect.isSQLite() ? "," : "+";
        if (dialect.isSQLite())
            list += dialect.quote(name);
        else
            list +=
                "(case when to_regclass(" + dialect.quote(name) + ") is null then 0 else 1 end)";
    }
    if (dialect.isSQLite())
        return "select count(*) as PRESENT from sqlite_master where type='table' and name "
               "COLLATE NOCASE in (" +
               list + ")";
    return "select " + list + " as PRESENT";
}

} // namespace

// Built at the first call and kept until the program ends, so references into the list stay valid.
const std::vector<Table>& tables() {
    static const std::vector<Table> all = makeTables();
    return all;
}

// Both names are compared exactly, case included. For example docs and DOC_DATA give 1024, while
// personal and MEMOTEXT give 0 because a memo has no size.
int textSize(const std::string& table, const std::string& column) {
    for (const Table& t : tables()) {
        if (t.name != table)
            continue;
        for (const Column& c : t.columns)
            if (c.name == column)
                return c.type == ColumnType::Text ? c.size : 0;
    }
    return 0;
}

std::string createTableSql(const Table& table, const Dialect& dialect) {
    std::string sql = "create table " + table.name + " (";
    bool first = true;
    for (const Column& column : table.columns) {
        if (!first)
            sql += ", ";
        sql += columnDefinition(column, dialect);
        first = false;
    }
    // Only keys that are not an autonumber are written here: employees ends with ", PRIMARY KEY
    // (SCHEDULE_ID,PERSONAL_ID))", while personal gets its key from the column type.
    if (!table.key.empty())
        sql += ", PRIMARY KEY (" + table.key + ")";
    return sql + ")";
}

std::vector<std::string> createIndexSql(const Table& table) {
    std::vector<std::string> statements;
    for (const Index& index : table.indexes)
        statements.push_back("create index " + index.name + " on " + table.name + " (" +
                             index.columns + ")");
    return statements;
}

// Reads the result to its end; an answer without rows counts as absent.
bool tableExists(Query& q, const std::string& name) {
    q.execSQL(tableCountSql(name, q.dialect()), 25);
    bool present = false;
    while (q.next())
        present = q.text("PRESENT") != "0";
    return present;
}

// Compares the count found with the count expected, as text: "7" on SQLite, "8" on PostgreSQL with
// the change count. One absent table makes it false, and so does an answer without rows.
bool complete(Query& q) {
    std::vector<std::string> names;
    for (const Table& table : tables())
        names.push_back(table.name);
    if (q.dialect().isPostgreSQL())
        names.emplace_back(ChangeCount::table);
    q.execSQL(presentCountSql(names, q.dialect()), 25);
    std::string present;
    while (q.next())
        present = q.text("PRESENT");
    return present == std::to_string(names.size());
}

// Indexes are made only together with their table, so an index added to the list later does not
// reach a database that already has the table.
std::vector<std::string> createMissingTables(Query& q) {
    std::vector<std::string> created;
    for (const Table& table : tables()) {
        if (tableExists(q, table.name))
            continue;
        q.execSQL(createTableSql(table, q.dialect()), 25);
        for (const std::string& statement : createIndexSql(table))
            q.execSQL(statement, 25);
        created.push_back(table.name);
    }
    // The change count is not added to the returned names, which cover the tables of the list
    // alone.
    if (q.dialect().isPostgreSQL() && !tableExists(q, ChangeCount::table))
        for (const std::string& statement : ChangeCount::createSql())
            q.execSQL(statement, 25);
    return created;
}

std::vector<std::string> ensureSchema(Odbc& db) {
    Query q;
    db.link(&q);
    // Takes the query off the connection on every way out, exceptions included. It is declared
    // after q and so destroyed before it, while the query still exists.
    struct Unlink {
        Odbc& db;
        Query& q;
        ~Unlink() {
            if (db.isLinked(&q))
                db.unlink(&q);
        }
    } unlink{db, q};

    try {
        // A database with every table is only looked at: no write lock, so
        // a workstation starts while another holds a change.
        if (complete(q)) {
            db.commit();
            return {};
        }
        // One workstation at a time checks and creates (SQLite: the write
        // lock; PostgreSQL: an advisory lock held until the commit).
        try {
            db.lockKey("schema", "1");
        } catch (const DBException& e) {
            // Only the conflict with id 84 becomes the busy message for the user; other errors go
            // on unchanged. Both pass through the outer handler, which rolls back.
            if (conflictMessageId(e) == 84)
                throw UserException(databaseBusyText());
            throw;
        }
        // Each table is looked up again under the lock, because another workstation may have
        // created some since the first check.
        std::vector<std::string> created = createMissingTables(q);
        db.commit();
        return created;
    } catch (...) {
        try {
            db.rollback();
        } catch (...) {
            // the original failure is the one to report
        }
        // Rethrows the failure that led here, even when the rollback failed too, since that second
        // exception has ended with its own handler.
        throw;
    }
}

} // namespace Schema
