#pragma once
// The floors the benchmarks measure the program against: the same statement
// read through raw ODBC at its best for this driver (every column bound as
// SQL_C_CHAR, 25-row blocks), through the SQLite C API, or through libpq.
// Each returns the number of rows and adds the text bytes to bytes, so that
// nothing is optimised away.

#include "data/connectionsetting.h"

#include <libpq-fe.h>
#include <sql.h>
#include <sqlext.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

namespace Floors {

inline void odbcCheck(SQLRETURN rc, const char* what) {
    if (!SQL_SUCCEEDED(rc) && rc != SQL_NO_DATA)
        throw std::runtime_error(std::string("raw ODBC: ") + what + " failed");
}

// A raw ODBC connection: the environment, the connection, nothing else.
class OdbcConnection {
public:
    explicit OdbcConnection(const std::string& connection) {
        odbcCheck(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env_), "env");
        SQLSetEnvAttr(env_, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        odbcCheck(SQLAllocHandle(SQL_HANDLE_DBC, env_, &dbc_), "dbc");
        std::string text = connection;
        const SQLRETURN rc =
            SQLDriverConnect(dbc_, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                             nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc)) {
            release();
            throw std::runtime_error("raw ODBC: connect failed");
        }
        connected_ = true;
    }
    ~OdbcConnection() { release(); }
    OdbcConnection(const OdbcConnection&) = delete;
    OdbcConnection& operator=(const OdbcConnection&) = delete;

    // Prepare, bind every column as text of width bytes, fetch 25 rows at a
    // time, touch every value; the number of rows.
    long read(const std::string& sql, std::size_t& bytes, SQLLEN width = 4 * 255 + 1) {
        SQLHSTMT stmt = SQL_NULL_HSTMT;
        odbcCheck(SQLAllocHandle(SQL_HANDLE_STMT, dbc_, &stmt), "stmt");
        constexpr SQLULEN block = 25;
        SQLULEN fetched = 0;
        SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(block), 0);
        SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
        std::string query = sql;
        long rows = 0;
        try {
            odbcCheck(SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(query.data()), SQL_NTS),
                      "prepare");
            SQLSMALLINT columns = 0;
            SQLNumResultCols(stmt, &columns);
            std::vector<std::vector<char>> values(
                static_cast<std::size_t>(columns),
                std::vector<char>(static_cast<std::size_t>(width) * block));
            std::vector<std::vector<SQLLEN>> lengths(static_cast<std::size_t>(columns),
                                                     std::vector<SQLLEN>(block));
            for (SQLSMALLINT c = 0; c < columns; ++c)
                SQLBindCol(stmt, static_cast<SQLUSMALLINT>(c + 1), SQL_C_CHAR,
                           values[static_cast<std::size_t>(c)].data(), width,
                           lengths[static_cast<std::size_t>(c)].data());
            odbcCheck(SQLExecute(stmt), "execute");
            while (true) {
                const SQLRETURN rc = SQLFetch(stmt);
                if (rc == SQL_NO_DATA)
                    break;
                odbcCheck(rc, "fetch");
                for (SQLULEN r = 0; r < fetched; ++r) {
                    ++rows;
                    for (std::size_t c = 0; c < values.size(); ++c) {
                        const SQLLEN length = lengths[c][r];
                        if (length != SQL_NULL_DATA)
                            bytes += std::string(values[c].data() + r * static_cast<SQLULEN>(width),
                                                 static_cast<std::size_t>(length))
                                         .size();
                    }
                }
            }
        } catch (...) {
            SQLFreeHandle(SQL_HANDLE_STMT, stmt);
            throw;
        }
        SQLFreeHandle(SQL_HANDLE_STMT, stmt);
        // A read-only transaction ends, as the program ends its own.
        SQLEndTran(SQL_HANDLE_DBC, dbc_, SQL_COMMIT);
        return rows;
    }

private:
    void release() {
        if (connected_)
            SQLDisconnect(dbc_);
        connected_ = false;
        if (dbc_ != SQL_NULL_HDBC)
            SQLFreeHandle(SQL_HANDLE_DBC, dbc_);
        if (env_ != SQL_NULL_HENV)
            SQLFreeHandle(SQL_HANDLE_ENV, env_);
        dbc_ = SQL_NULL_HDBC;
        env_ = SQL_NULL_HENV;
    }

    SQLHENV env_ = SQL_NULL_HENV;
    SQLHDBC dbc_ = SQL_NULL_HDBC;
    bool connected_ = false;
};

// Raw ODBC, connecting for this one read.
inline long odbcRead(const std::string& connection, const std::string& sql, std::size_t& bytes,
                     SQLLEN width = 4 * 255 + 1) {
    OdbcConnection odbc(connection);
    return odbc.read(sql, bytes, width);
}

// The SQLite C API on an open database: every column as text.
inline long sqliteRead(sqlite3* db, const std::string& sql, std::size_t& bytes) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK)
        throw std::runtime_error(std::string("SQLite C API: ") + sqlite3_errmsg(db));
    long rows = 0;
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < columns; ++c) {
            const unsigned char* text = sqlite3_column_text(statement, c);
            if (text)
                bytes += std::string(reinterpret_cast<const char*>(text)).size();
        }
    }
    sqlite3_finalize(statement);
    return rows;
}

// The SQLite C API, opening the file for this one read.
inline long sqliteRead(const std::string& path, const std::string& sql, std::size_t& bytes) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        throw std::runtime_error("cannot open " + path);
    }
    try {
        const long rows = sqliteRead(db, sql, bytes);
        sqlite3_close(db);
        return rows;
    } catch (...) {
        sqlite3_close(db);
        throw;
    }
}

// A read-only SQLite connection kept open for several reads.
class SqliteConnection {
public:
    explicit SqliteConnection(const std::string& path) {
        if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
            sqlite3_close(db_);
            throw std::runtime_error("cannot open " + path);
        }
    }
    ~SqliteConnection() { sqlite3_close(db_); }
    SqliteConnection(const SqliteConnection&) = delete;
    SqliteConnection& operator=(const SqliteConnection&) = delete;
    long read(const std::string& sql, std::size_t& bytes) { return sqliteRead(db_, sql, bytes); }
    sqlite3* handle() { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// libpq keyword/value connection text from an ODBC connection string of the
// PostgreSQL driver (Servername, Port, Database, Username, Password).
inline std::string libpqConnection(const std::string& odbc) {
    auto value = [&](const char* key) { return ConnectionSetting::connectionValue(odbc, key); };
    std::string text;
    auto add = [&](const char* name, const std::string& v) {
        if (!v.empty())
            text += std::string(name) + "='" + v + "' ";
    };
    add("host", value("Servername"));
    add("port", value("Port"));
    add("dbname", value("Database"));
    add("user", value("Username"));
    add("password", value("Password"));
    return text;
}

// libpq on an open connection: the whole result in text form, every value touched.
inline long libpqRead(PGconn* conn, const std::string& sql, std::size_t& bytes) {
    PGresult* result = PQexec(conn, sql.c_str());
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        const std::string error = PQresultErrorMessage(result);
        PQclear(result);
        throw std::runtime_error("libpq: " + error);
    }
    const int rows = PQntuples(result);
    const int columns = PQnfields(result);
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            if (!PQgetisnull(result, r, c))
                bytes += std::string(PQgetvalue(result, r, c),
                                     static_cast<std::size_t>(PQgetlength(result, r, c)))
                             .size();
    PQclear(result);
    return rows;
}

// A libpq connection kept open for several reads, from an ODBC connection string.
class LibpqConnection {
public:
    explicit LibpqConnection(const std::string& odbcConnection)
        : conn_(PQconnectdb(libpqConnection(odbcConnection).c_str())) {
        if (PQstatus(conn_) != CONNECTION_OK) {
            const std::string error = PQerrorMessage(conn_);
            PQfinish(conn_);
            throw std::runtime_error("libpq: " + error);
        }
    }
    ~LibpqConnection() { PQfinish(conn_); }
    LibpqConnection(const LibpqConnection&) = delete;
    LibpqConnection& operator=(const LibpqConnection&) = delete;
    long read(const std::string& sql, std::size_t& bytes) { return libpqRead(conn_, sql, bytes); }
    PGconn* handle() { return conn_; }

private:
    PGconn* conn_ = nullptr;
};

// libpq, connecting for this one read.
inline long libpqRead(const std::string& odbcConnection, const std::string& sql,
                      std::size_t& bytes) {
    LibpqConnection conn(odbcConnection);
    return conn.read(sql, bytes);
}

} // namespace Floors
