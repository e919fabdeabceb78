/*
 * Copies the tables of the program's schema from a SQLite database into an empty PostgreSQL one
 * and then sums both sides, so that the caller can compare them. Everything that can refuse the
 * copy up front (wrong engines, texts too long, data in the target) is checked before the first
 * write. Creating the tables, inserting the rows and raising the id sequences then run between one
 * beginChange and one commit on the target. Values travel as SQL literals made from their text
 * form. The sums are taken after the commit, while the source is still held in the state that was
 * copied.
 */
#include "data/databasecopy.h"

#include "data/odbc.h"
#include "data/query.h"
#include "data/schema.h"

#include <QCryptographicHash>

#include <algorithm>
#include <cctype>

namespace DatabaseCopy {

namespace {

// Rows per fetch and per insert statement.
constexpr unsigned blockRows = 500;
// Memo columns are read up to this many characters (see Query).
constexpr int memoCharacters = 4095;

// A Query linked to a connection for the scope.
class Linked {
public:
    // The connection is given the address of q_, which is why a Linked cannot be copied. The
    // destructor's body runs before q_ is destroyed, so the query is unlinked while it still
    // exists.
    explicit Linked(Odbc& db) : db_(db) { db_.link(&q_); }
    ~Linked() {
        if (db_.isLinked(&q_))
            db_.unlink(&q_);
    }
    Linked(const Linked&) = delete;
    Linked& operator=(const Linked&) = delete;
    Query& operator*() { return q_; }
    Query* operator->() { return &q_; }

private:
    Odbc& db_;
    Query q_;
};

std::string lowerCase(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Names are compared exactly, case included; an unknown one is refused instead of being treated as
// an empty table.
const Schema::Table& tableNamed(const std::string& name) {
    for (const Schema::Table& t : Schema::tables())
        if (t.name == name)
            return t;
    throw Refused("There is no table " + name + " in the program's database.");
}

// The schema's columns of table that the database has (an older database may
// lack some), in table order.
std::vector<Schema::Column> presentColumns(Odbc& db, const Schema::Table& table) {
    Linked q(db);
    // The condition is never true, so the statement gives the column names without any row.
    q->prepSQL("select * from " + table.name + " where 1=0");
    std::vector<std::string> names;
    for (int i = 1; i <= q->columnCount(); ++i)
        names.push_back(lowerCase(q->columnName(static_cast<unsigned>(i))));
    q->closeSQL();
    std::vector<Schema::Column> present;
    // Compared in lower case, since PostgreSQL folds unquoted names to lower case while SQLite
    // reports them as they were declared.
    for (const Schema::Column& c : table.columns)
        if (std::find(names.begin(), names.end(), lowerCase(c.name)) != names.end())
            present.push_back(c);
    return present;
}

std::vector<Schema::Column> columnsNamed(const Schema::Table& table,
                                         const std::vector<std::string>& names) {
    // The result follows the table's order, not that of names, so the same names give the same
    // column order on both databases. Names the table does not have are left out.
    std::vector<Schema::Column> out;
    for (const Schema::Column& c : table.columns)
        if (std::find(names.begin(), names.end(), c.name) != names.end())
            out.push_back(c);
    return out;
}

std::string columnList(const std::vector<Schema::Column>& columns) {
    std::string list;
    for (const Schema::Column& c : columns)
        list += (list.empty() ? "" : ",") + c.name;
    return list;
}

std::string selectAll(const std::string& table, const std::vector<Schema::Column>& columns) {
    return "select " + columnList(columns) + " from " + table;
}

bool isNull(const Query& q, unsigned column) {
    return q.fieldByColumn(column).indicator == SQL_NULL_DATA;
}

// A date-time the program reads as "" is no date on either engine.
bool readsAsNull(const Query& q, unsigned column, const Schema::Column& c) {
    return isNull(q, column) ||
           (c.type == ColumnType::DateTime && q.asText(q.fieldByColumn(column)).empty());
}

// Looks at the characters, not at the form: "-1.5e3" passes, while "1,5", "12 a" and an empty text
// do not.
bool isNumberText(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char ch) {
        return std::isdigit(static_cast<unsigned char>(ch)) || ch == '-' || ch == '+' ||
               ch == '.' || ch == 'e' || ch == 'E';
    });
}

// Texts and date-times are quoted by the target's dialect. Every other type is written without
// quotes, so its text has to look like a number first; the exception otherwise thrown ends the
// copy and rolls the target back.
std::string literal(const Query& q, unsigned column, const Schema::Column& c,
                    const std::string& table, const Dialect& target) {
    if (readsAsNull(q, column, c))
        return "NULL";
    const std::string text = q.asText(q.fieldByColumn(column));
    switch (c.type) {
    case ColumnType::Text:
    case ColumnType::Memo:
        return target.quote(text);
    case ColumnType::DateTime:
        return target.dateTimeText(text);
    default:
        if (!isNumberText(text))
            throw std::runtime_error(table + "." + c.name + " holds \"" + text +
                                     "\", which is no number.");
        return text;
    }
}

// Texts longer than the target's column, or than the program reads, would
// not arrive whole: the copy is refused before anything is written.
void requireTextsFit(Odbc& source, const Schema::Table& table,
                     const std::vector<Schema::Column>& columns) {
    for (const Schema::Column& c : columns) {
        if (c.type != ColumnType::Text && c.type != ColumnType::Memo)
            continue;
        // A text column is limited by its declared size, a memo by what the program reads of it.
        // With a size of 50, a text of 50 characters passes and one of 51 is refused.
        const int limit = c.type == ColumnType::Text ? c.size : memoCharacters;
        Linked q(source);
        q->execSQL("select max(length(" + c.name + ")) as LONGEST from " + table.name);
        long longest = 0;
        while (q->next())
            longest = std::atol(q->text("LONGEST").c_str());
        if (longest > limit)
            throw Refused("A text in " + table.name + "." + c.name + " has " +
                          std::to_string(longest) + " characters, more than the " +
                          std::to_string(limit) + " it can hold; nothing was written.");
    }
}

// A missing table is fine, since copy() creates it later, and so is one that exists without rows.
// The first table with a row stops the copy.
void requireEmptyTarget(Odbc& target) {
    Linked q(target);
    for (const Schema::Table& table : Schema::tables()) {
        if (!Schema::tableExists(*q, table.name))
            continue;
        q->execSQL("select count(*) as N from " + table.name);
        std::string count = "0";
        while (q->next())
            count = q->text("N");
        if (count != "0")
            throw Refused("The target database already holds data (" + count + " rows in " +
                          table.name + "); nothing was written.");
    }
}

// Rows are gathered into inserts of blockRows each: 1200 rows go out as 500, 500 and 200. Reading
// and writing use separate connections, so an insert in the middle of the fetch does not disturb
// the source's cursor.
void copyRows(Odbc& source, Odbc& target, const Schema::Table& table,
              const std::vector<Schema::Column>& columns) {
    Linked from(source);
    Linked to(target);
    const std::string insert =
        "insert into " + table.name + " (" + columnList(columns) + ") values ";
    std::string values;
    unsigned pending = 0;
    const auto flush = [&] {
        // With nothing gathered (an empty table, or a row count that is a multiple of blockRows)
        // the last call would otherwise send an insert without values.
        if (pending == 0)
            return;
        to->execSQL(insert + values);
        values.clear();
        pending = 0;
    };
    from->execSQL(selectAll(table.name, columns), blockRows);
    while (from->next()) {
        // An empty list means the first row of a statement, so two rows become "(1,'a'),(2,'b')".
        values += values.empty() ? "(" : ",(";
        for (std::size_t i = 0; i < columns.size(); ++i) {
            if (i > 0)
                values += ',';
            values += literal(*from, static_cast<unsigned>(i + 1), columns[i], table.name,
                              target.dialect());
        }
        values += ')';
        if (++pending == blockRows)
            flush();
    }
    // Sends the last, incomplete block.
    flush();
}

// Takes the larger of the highest id still in the table and the highest SQLite has given out. If
// rows up to 7 remain but 9 was once used, the result is 9.
long long highestId(Odbc& source, const Schema::Table& table, const std::string& key) {
    Linked q(source);
    long long highest = 0;
    q->execSQL("select max(" + key + ") as TOP from " + table.name);
    while (q->next())
        highest = std::atoll(q->text("TOP").c_str());
    // SQLite never gives out again the id of a row deleted since.
    try {
        // SQLite creates sqlite_sequence only along with the first AUTOINCREMENT table; without it
        // this query fails, and the maximum found above stands.
        q->execSQL("select seq as TOP from sqlite_sequence where name=" +
                   source.dialect().quote(table.name));
        while (q->next())
            highest = std::max(highest, std::atoll(q->text("TOP").c_str()));
    } catch (const DBException&) {
        // no table had an id yet
    }
    return highest;
}

// Rows inserted with their ids do not move PostgreSQL's sequences. Without this step the program's
// next insert would be given an id that a copied row already has.
void raiseSequences(Odbc& source, Odbc& target) {
    Linked q(target);
    for (const Schema::Table& table : Schema::tables()) {
        for (const Schema::Column& c : table.columns) {
            if (c.type != ColumnType::Autonumber)
                continue;
            const long long highest = highestId(source, table, c.name);
            // A sequence starts at 1 and does not accept 0, so that of a table without ids is left
            // as it is.
            if (highest <= 0)
                continue;
            // The last argument, true, marks the value as used: after 9 the next id is 10. The
            // column name is lowered because pg_get_serial_sequence takes it literally, whereas it
            // folds the table name itself.
            q->execSQL("select setval(pg_get_serial_sequence(" +
                       target.dialect().quote(table.name) + "," +
                       target.dialect().quote(lowerCase(c.name)) + ")," + std::to_string(highest) +
                       ",true) as N");
            // setval does its work when the select runs; the loop only reads the result to its
            // end.
            while (q->next()) {
            }
        }
    }
}

bool tablePresent(Odbc& db, const std::string& name) {
    Linked q(db);
    return Schema::tableExists(*q, name);
}

} // namespace

// An empty list counts as equal, as when the source has none of the schema's tables.
bool Result::equal() const {
    return std::all_of(tables.begin(), tables.end(), [](const TableCheck& t) { return t.equal(); });
}

// Each row becomes one byte string; the strings are sorted and hashed, so equal contents give
// equal sums whatever order the engine returns them in. Without names, the columns the database
// has are used. All rows of the table are in memory at once for the sort.
TableSum tableSum(Odbc& db, const std::string& tableName, const std::vector<std::string>& names) {
    const Schema::Table& table = tableNamed(tableName);
    const std::vector<Schema::Column> columns =
        names.empty() ? presentColumns(db, table) : columnsNamed(table, names);
    std::vector<std::string> rows;
    Linked q(db);
    q->execSQL(selectAll(table.name, columns), blockRows);
    while (q->next()) {
        std::string row;
        for (std::size_t i = 0; i < columns.size(); ++i) {
            const auto column = static_cast<unsigned>(i + 1);
            // The marks keep NULL apart from an empty text and one column from the next: ("ab",
            // NULL) gives \0Vab\0N. Their length of 2 is given because a plain literal would end
            // at its leading zero byte.
            if (readsAsNull(*q, column, columns[i]))
                row += std::string("\0N", 2);
            else
                row += std::string("\0V", 2) + q->asText(q->fieldByColumn(column));
        }
        rows.push_back(std::move(row));
    }
    // The engines return rows in orders of their own.
    std::sort(rows.begin(), rows.end());
    QCryptographicHash hash(QCryptographicHash::Sha256);
    for (const std::string& row : rows) {
        hash.addData(QByteArrayView(row.data(), static_cast<qsizetype>(row.size())));
        // Closes each row, so that where one row ends and the next begins counts in the hash too.
        hash.addData(QByteArrayView("\0R", 2));
    }
    return {rows.size(), hash.result().toHex().toStdString()};
}

Result copy(Odbc& source, Odbc& target) {
    if (!source.dialect().isSQLite())
        throw Refused("The database to copy is no embedded (SQLite) database.");
    if (!target.dialect().isPostgreSQL())
        throw Refused("The target is no PostgreSQL database.");

    // One state of the source from the first read to the comparison.
    source.beginChange();
    // Runs on return as well as on an exception, and therefore after the sums below are taken. An
    // exception leaving a destructor would end the program, so none gets out.
    struct EndRead {
        Odbc& db;
        ~EndRead() {
            try {
                db.rollback();
            } catch (...) {
                // the copy's own outcome is the one to report
            }
        }
    } endRead{source};

    // The columns are settled once and used for both the copy and the sums, so a column that an
    // older source lacks is not counted as a difference.
    struct Copied {
        const Schema::Table* table;
        std::vector<Schema::Column> columns;
    };
    std::vector<Copied> copied;
    // Goes through all tables before the target is touched, so a text that is too long in the last
    // one still leaves nothing written.
    for (const Schema::Table& table : Schema::tables()) {
        if (!tablePresent(source, table.name))
            continue;
        copied.push_back({&table, presentColumns(source, table)});
        requireTextsFit(source, table, copied.back().columns);
    }
    requireEmptyTarget(target);

    try {
        target.beginChange();
        {
            // The block unlinks this query before copyRows links its own.
            Linked q(target);
            Schema::createMissingTables(*q);
        }
        for (const Copied& c : copied)
            copyRows(source, target, *c.table, c.columns);
        // Follows the rows, and precedes the commit so that a failure here still undoes the copy.
        raiseSequences(source, target);
        target.commit();
    } catch (...) {
        try {
            target.rollback();
        } catch (...) {
            // the original failure is the one to report
        }
        // Rethrows the failure that led here; one from the rollback has already been swallowed by
        // the inner handler.
        throw;
    }

    // Read back from the target after the commit, so the sums cover what was really stored. A
    // difference is reported in the result, not thrown, and the copied rows stay.
    Result result;
    for (const Copied& c : copied) {
        std::vector<std::string> names;
        for (const Schema::Column& column : c.columns)
            names.push_back(column.name);
        result.tables.push_back({c.table->name, tableSum(source, c.table->name, names),
                                 tableSum(target, c.table->name, names)});
    }
    return result;
}

} // namespace DatabaseCopy
