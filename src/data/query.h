#pragma once
// One SQL statement on the connection: prepares a text, binds every result
// column to a block buffer that receives rowArraySize rows per fetch
// (column-wise binding), executes, and lets the caller walk the rows with
// next() and read columns by position or name as text.
//
// Texts read back are the same on every engine:
//   texts       as stored (UTF-8); CHAR/VARCHAR cut to the column size,
//               memo columns to 4095 characters, never inside a character
//   integers    decimal; flags therefore "0" / "1"
//   decimals    charges: plain decimal with "." and without trailing zeros:
//               "10", "12.5", "-45.25", "0" (NUMERIC text and doubles alike)
//   date-times  "yyyy-mm-dd hh:mm:ss"; at midnight the date alone "yyyy-mm-dd"
//               (also for date-times an engine returns as text, e.g. max())
//   dates       "yyyy-mm-dd"; times "hh:mm:ss"
//   NULL        "" (also for columns that do not exist or are not bound)

#include "data/dialect.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <string>
#include <vector>

class Odbc;

// One column of the current row.
struct FieldValue {
    SQLUSMALLINT column = 0;    // 1-based; 0 when the column does not exist
    bool bound = false;         // the column has a buffer
    SQLSMALLINT cType = 0;      // C type it is fetched as
    SQLSMALLINT sqlType = 0;    // SQL type as described by the driver
    SQLLEN isUnsigned = 0;      // the driver's unsigned attribute
    SQLLEN indicator = -1;      // byte length of the value, -1 for NULL/missing/unbound
    const void* data = nullptr; // the value inside the row buffer
};

class Query {
public:
    Query() = default;
    // Unlinks itself when still linked and frees its statement.
    ~Query();
    Query(const Query&) = delete;
    Query& operator=(const Query&) = delete;

    // Prepares sql and binds its result columns; returns the column count.
    int prepSQL(const std::string& sql, unsigned rowArraySize = 25);
    // Executes the prepared statement; true when it asks for parameter data.
    bool doExecSQL();
    // prepSQL then doExecSQL ("execSQL - No query parameters allowed" when the
    // statement wants parameters); returns the column count. A read is
    // described and bound after it ran. A data-changing
    // statement (insert, update, delete, ...) runs inside the open change,
    // which it opens when none is open (Odbc::beforeDataChange).
    int execSQL(const std::string& sql, unsigned rowArraySize = 25);
    // Describes and binds the result columns (called by prepSQL).
    int bindVariables();
    // Moves to the next row; false at the end (the statement is then closed).
    bool next();

    FieldValue fieldByColumn(unsigned column) const;
    // Case-insensitive; a name that matches no column gives column 0.
    FieldValue fieldByName(const std::string& name) const;
    // The value as text (forms at the top of this file); never throws.
    std::string asText(const FieldValue& value) const;
    // The same written into out, whose room is used again (a list's cells).
    void readText(const FieldValue& value, std::string& out) const;
    // asText(fieldByName(name)).
    std::string text(const std::string& name) const { return asText(fieldByName(name)); }

    // Releases the current result: columns, buffers, cursor.
    void closeSQL();
    // Frees the statement handle and everything closeSQL frees.
    void freeSQL();

    // Rows changed by the latest insert/update/delete (SQLRowCount).
    SQLLEN rowsAffected() const;
    // The return code of the latest ODBC call (SQL_NO_DATA for a searched
    // update/delete that matched no row, on drivers that report it).
    SQLRETURN lastResult() const { return lastResult_; }

    // The connection this query is linked to (null when unlinked) and its dialect.
    Odbc* connection() const { return owner_; }
    const Dialect& dialect() const;

    int columnCount() const { return columnCount_; }
    std::string columnName(unsigned column) const;
    unsigned rowArraySize() const { return rowArraySize_; }
    // Rows delivered by the latest fetch, and fetch calls since the latest prepSQL.
    unsigned rowsFetched() const { return static_cast<unsigned>(rowsFetched_); }
    unsigned fetchCount() const { return fetchCount_; }
    bool hasStatement() const { return statement_ != SQL_NULL_HSTMT; }
    SQLHDBC connectionHandle() const { return connection_; }

private:
    // Allocates the statement when needed, closes the last one and prepares sql.
    void prepareStatement(const std::string& sql, unsigned rowArraySize);
    friend class Odbc;
    // Set by Odbc: the connection handle (none when unlinked or disconnected).
    void setConnection(Odbc* owner, SQLHDBC connection);
    void check(SQLRETURN rc);
    bool changedRows() const;
    SQLRETURN fetch();

    struct Column {
        std::string name;
        std::string lowerName;
        SQLSMALLINT sqlType = 0;
        SQLSMALLINT cType = 0;
        SQLULEN size = 0;
        SQLSMALLINT digits = 0;
        SQLLEN isUnsigned = 0;
        SQLLEN bufferLength = 0;
        std::size_t offset = 0;
        bool expression = false; // SQLite: a computed column the driver reports as text
        // SQLite: an integer or date-time column fetched as the text SQLite holds.
        bool storedInteger = false;
        bool storedReal = false;
        bool storedDateTime = false;
    };
    bool isComputedSQLiteColumn(SQLUSMALLINT column);
    std::byte* valueArea(const Column& c);
    SQLLEN* indicatorArea(const Column& c);

    Odbc* owner_ = nullptr;
    SQLHDBC connection_ = SQL_NULL_HDBC;
    SQLHSTMT statement_ = SQL_NULL_HSTMT;
    SQLRETURN lastResult_ = SQL_SUCCESS;
    int columnCount_ = 0;
    std::vector<Column> columns_;
    SQLULEN rowArraySize_ = 1;
    SQLULEN rowIndex_ = 0;
    SQLULEN rowsFetched_ = 1;
    unsigned fetchCount_ = 0;
    bool rowChange_ = false; // an update or delete: its row count tells whether it changed rows
    bool changesData_ = false;
    std::vector<std::byte> rows_;
};
