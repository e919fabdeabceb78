#pragma once
// The floors the benchmarks measure the program against: the same statement
// read through raw ODBC at its best for this driver (every column bound as
// SQL_C_CHAR, 25-row blocks), through the SQLite C API, or through libpq.
// Each returns the number of rows and adds the text bytes to bytes, so that
// nothing is optimised away.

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

// Raw ODBC: connect, prepare, bind every column as text of width bytes,
// fetch 25 rows at a time, touch every value.
inline long odbcRead(const std::string& connection, const std::string& sql, std::size_t& bytes,
                     SQLLEN width = 4 * 255 + 1) {
    SQLHENV env = SQL_NULL_HENV;
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLHSTMT stmt = SQL_NULL_HSTMT;
    odbcCheck(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env), "env");
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    odbcCheck(SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc), "dbc");
    std::string text = connection;
    odbcCheck(SQLDriverConnect(dbc, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS,
                               nullptr, 0, nullptr, SQL_DRIVER_NOPROMPT),
              "connect");
    odbcCheck(SQLAllocHandle(SQL_HANDLE_STMT, dbc, &stmt), "stmt");
    constexpr SQLULEN block = 25;
    SQLULEN fetched = 0;
    SQLSetStmtAttr(stmt, SQL_ATTR_ROW_ARRAY_SIZE, reinterpret_cast<SQLPOINTER>(block), 0);
    SQLSetStmtAttr(stmt, SQL_ATTR_ROWS_FETCHED_PTR, &fetched, 0);
    std::string query = sql;
    odbcCheck(SQLPrepare(stmt, reinterpret_cast<SQLCHAR*>(query.data()), SQL_NTS), "prepare");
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
    long rows = 0;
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
    SQLFreeHandle(SQL_HANDLE_STMT, stmt);
    SQLDisconnect(dbc);
    SQLFreeHandle(SQL_HANDLE_DBC, dbc);
    SQLFreeHandle(SQL_HANDLE_ENV, env);
    return rows;
}

// The SQLite C API: every column as text.
inline long sqliteRead(const std::string& path, const std::string& sql, std::size_t& bytes) {
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK)
        throw std::runtime_error("cannot open " + path);
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) != SQLITE_OK) {
        const std::string error = sqlite3_errmsg(db);
        sqlite3_close(db);
        throw std::runtime_error("SQLite C API: " + error);
    }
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
    sqlite3_close(db);
    return rows;
}

// libpq keyword/value connection text from an ODBC connection string of the
// PostgreSQL driver (Servername, Port, Database, Username, Password).
inline std::string libpqConnection(const std::string& odbc) {
    auto value = [&](const char* key) {
        std::string lower = odbc;
        for (char& ch : lower)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        std::string wanted = std::string(key) + "=";
        for (char& ch : wanted)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        std::size_t at = 0;
        while ((at = lower.find(wanted, at)) != std::string::npos) {
            if (at == 0 || lower[at - 1] == ';') {
                const std::size_t start = at + wanted.size();
                const std::size_t end = odbc.find(';', start);
                return odbc.substr(start,
                                   end == std::string::npos ? std::string::npos : end - start);
            }
            ++at;
        }
        return std::string();
    };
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

// libpq: the whole result in text form, every value touched.
inline long libpqRead(const std::string& odbcConnection, const std::string& sql,
                      std::size_t& bytes) {
    PGconn* conn = PQconnectdb(libpqConnection(odbcConnection).c_str());
    if (PQstatus(conn) != CONNECTION_OK) {
        const std::string error = PQerrorMessage(conn);
        PQfinish(conn);
        throw std::runtime_error("libpq: " + error);
    }
    PGresult* result = PQexec(conn, sql.c_str());
    if (PQresultStatus(result) != PGRES_TUPLES_OK) {
        const std::string error = PQresultErrorMessage(result);
        PQclear(result);
        PQfinish(conn);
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
    PQfinish(conn);
    return rows;
}

} // namespace Floors
