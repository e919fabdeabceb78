#include "data/odbc.h"

#include "data/changewatch.h"
#include "data/connectionsetting.h"
#include "data/query.h"
#include "data/sqlitelibrary.h"
#include "platform/filemodes.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

Odbc* database = nullptr;

namespace {

// The central error handler keeps the connection away from timers while its
// dialogs run (nested handlers keep the outermost detach) and closes it when
// the user chooses to end the program.
Odbc* detachedDatabase = nullptr;
int detachDepth = 0;

const bool connectionHandlingInstalled = [] {
    Exceptions::setConnectionHandling({
        [] {
            if (detachDepth++ == 0) {
                detachedDatabase = database;
                database = nullptr;
            }
        },
        [] {
            if (detachDepth > 0 && --detachDepth == 0)
                database = detachedDatabase;
        },
        [] {
            Odbc* connection = database ? database : detachedDatabase;
            if (!connection)
                return;
            try {
                connection->rollback();
            } catch (...) {
                // The program ends anyway; an unfinished change is dropped by the server.
            }
            connection->disconnect();
        },
    });
    return true;
}();

// Room for 255 characters of UTF-8 and the terminating zero.
constexpr SQLSMALLINT infoBufferSize = 255 * 4 + 1;

bool startsWithKeyword(const std::string& sql, std::initializer_list<const char*> words) {
    std::size_t i = 0;
    while (i < sql.size() && (std::isspace(static_cast<unsigned char>(sql[i])) || sql[i] == '('))
        ++i;
    for (const char* w : words) {
        const std::size_t n = std::strlen(w);
        if (sql.size() - i < n)
            continue;
        bool same = true;
        for (std::size_t k = 0; k < n && same; ++k)
            same = std::tolower(static_cast<unsigned char>(sql[i + k])) == w[k];
        if (same && (i + n == sql.size() || !std::isalnum(static_cast<unsigned char>(sql[i + n]))))
            return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------- OdbcHandle

OdbcHandle::~OdbcHandle() {
    if (handle_ != SQL_NULL_HANDLE)
        SQLFreeHandle(type_, handle_);
}

void OdbcHandle::allocate(SQLHANDLE input) {
    SQLHANDLE h = SQL_NULL_HANDLE;
    const SQLRETURN rc = SQLAllocHandle(type_, input, &h);
    // On failure the diagnostics are on the input handle (none for an environment).
    if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) {
        const SQLSMALLINT inputType = type_ == SQL_HANDLE_STMT  ? SQL_HANDLE_DBC
                                      : type_ == SQL_HANDLE_DBC ? SQL_HANDLE_ENV
                                                                : SQL_HANDLE_ENV;
        Odbc::checkResult(rc, inputType, input);
    }
    handle_ = h;
}

void OdbcHandle::free() {
    if (handle_ == SQL_NULL_HANDLE)
        return;
    const SQLRETURN rc = SQLFreeHandle(type_, handle_);
    // A handle that could not be freed stays usable for another try.
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_INVALID_HANDLE) {
        SQLHANDLE old = handle_;
        handle_ = SQL_NULL_HANDLE;
        if (rc == SQL_INVALID_HANDLE)
            Odbc::checkResult(rc, type_, old);
        return;
    }
    Odbc::checkResult(rc, type_, handle_);
}

// ---------------------------------------------------------------- checkResult

void Odbc::checkResult(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle, std::string& info) {
    std::string text;
    switch (rc) {
    case SQL_SUCCESS:
    case SQL_NO_DATA:
        info = text;
        return;
    case SQL_SUCCESS_WITH_INFO:
    case SQL_ERROR:
        break;
    case SQL_STILL_EXECUTING:
        throw DBException("Function still executing");
    case SQL_NEED_DATA:
        throw DBException("Function needs more data");
    case SQL_INVALID_HANDLE:
        throw DBException("Invalid handle");
    default:
        throw DBException("Unexpected return value");
    }

    text += "\n";
    std::vector<database_error> records;
    SQLRETURN diag = SQL_SUCCESS;
    for (SQLSMALLINT number = 1;; ++number) {
        database_error record;
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR message[sizeof record.message] = {};
        SQLSMALLINT length = 0;
        diag = SQLGetDiagRec(handleType, handle, number, state, &native, message, sizeof message,
                             &length);
        if (diag != SQL_SUCCESS && diag != SQL_SUCCESS_WITH_INFO)
            break;
        std::memcpy(record.sqlState, state, sizeof record.sqlState);
        record.sqlState[5] = '\0';
        std::memcpy(record.message, message, sizeof record.message);
        record.message[sizeof record.message - 1] = '\0';
        record.nativeError = native;
        text += "[" + std::to_string(number) + "]:: SQL state:" + record.sqlState +
                ", Native error code:" + std::to_string(record.nativeError) +
                ", Message:" + record.message + "\n";
        records.push_back(record);
    }
    if (diag != SQL_NO_DATA)
        text += "ODBC Diagnostics retrieval failed\n";

    if (rc == SQL_SUCCESS_WITH_INFO) {
        info = text;
        return;
    }
    if (records.empty())
        text += "Unknown ODBC error\n";
    throw DBException(text, std::move(records));
}

void Odbc::checkResult(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle) {
    std::string info;
    checkResult(rc, handleType, handle, info);
}

// ---------------------------------------------------------------- Odbc

Odbc::Odbc(OdbcParams params) : params_(params) {
    SqliteLibrary::keepNoMemoryStatistics();
    // Should setting the version fail, the environment handle is freed again
    // by its owner as the constructor unwinds.
    environment_.allocate(SQL_NULL_HANDLE);
    checkResult(SQLSetEnvAttr(
                    environment_.get(), SQL_ATTR_ODBC_VERSION,
                    reinterpret_cast<SQLPOINTER>(static_cast<std::uintptr_t>(params_.odbcVersion)),
                    0),
                SQL_HANDLE_ENV, environment_.get());
}

Odbc::~Odbc() {
    if (connected_) {
        try {
            rollback();
        } catch (const std::exception& e) {
            Exceptions::handleException(nullptr, e);
        }
    }
    try {
        disconnect();
        environment_.free();
    } catch (const std::exception& e) {
        Exceptions::handleException(nullptr, e);
    }
    for (Query* q : queries_)
        q->setConnection(nullptr, SQL_NULL_HDBC);
    queries_.clear();
}

// A database in a folder shared by a practice's group (set-group-id) is the
// group's to write as well; its driver makes it 0644 whatever is asked.
static void shareWithThePracticesGroup(const std::string& file) {
    if (file.empty())
        return;
    for (const char* part : {"", "-wal", "-shm"})
        FileModes::shareWhereShared(file + part);
}

void Odbc::connect(const std::string& connectionString) {
    disconnect();
    if (!connection_)
        connection_.allocate(environment_.get());
    if (connected_)
        return;

    std::string completed;
    if (driverConnect(connectionString, completed) == SQL_NO_DATA)
        return; // the driver's dialog was cancelled; connected() stays false

    connectionString_ = connectionString;
    connected_ = true;
    changeOpen_ = false;
    changeWritten_ = changeCounted_ = false;
    changeCountPresent_ = false;
    lost_ = lostChange_ = lostWrites_ = false;
    try {
        readInfo();
        if (dialect_.isPostgreSQL())
            requireStatementRollback(completed);
        else if (dialect_.isSQLite())
            boundLockWait(connectionString, completed);
        setupSession();
        rememberDatabaseFile();
        shareWithThePracticesGroup(filePath_);
    } catch (...) {
        disconnect();
        throw;
    }
    for (Query* q : queries_)
        q->setConnection(this, connection_.get());
}

void Odbc::restore() {
    if (!lost_)
        return;
    if (lostChange_)
        throwLost();
    // The dead connection's statements and handle go; the driver has nothing
    // left on the server to end.
    for (Query* q : queries_) {
        try {
            q->freeSQL();
        } catch (const DBException&) {
            // a statement of a dead connection goes all the same
        }
        q->setConnection(this, SQL_NULL_HDBC);
    }
    SQLDisconnect(connection_.get());
    try {
        connection_.free();
    } catch (const DBException&) {
        // kept and connected again below
    }
    try {
        if (!connection_)
            connection_.allocate(environment_.get());
        std::string completed;
        driverConnect(connectionString_, completed);
        lost_ = false;
        setupSession();
    } catch (const DBException& e) {
        lost_ = true;
        SQLDisconnect(connection_.get());
        throw ConnectionLost(notAnsweringText(), false, e.errors);
    }
    changeOpen_ = changeWritten_ = changeCounted_ = changeCountPresent_ = false;
    for (Query* q : queries_)
        q->setConnection(this, connection_.get());
}

SQLRETURN Odbc::driverConnect(const std::string& connectionString, std::string& completed) {
    SQLCHAR out[4096] = {};
    SQLSMALLINT outLength = 0;
    std::string in = connectionString;
    const SQLRETURN rc = SQLDriverConnect(
        connection_.get(), params_.window, reinterpret_cast<SQLCHAR*>(in.data()),
        static_cast<SQLSMALLINT>(in.size()), out, sizeof out, &outLength, params_.completion);
    checkResult(rc, SQL_HANDLE_DBC, connection_.get());
    completed.assign(reinterpret_cast<const char*>(out),
                     std::min<std::size_t>(std::max<SQLSMALLINT>(outLength, 0), sizeof out - 1));
    return rc;
}

void Odbc::reconnect(const std::string& connectionString, std::string& completed) {
    disconnect();
    connection_.allocate(environment_.get());
    driverConnect(connectionString, completed);
    connectionString_ = connectionString;
    connected_ = true;
}

// The conflict rule needs a refused statement to undo only itself. A
// connection string that asks psqlODBC for another rollback level is
// connected again with statement-level rollback.
void Odbc::requireStatementRollback(const std::string& completedConnection) {
    const int level = postgresRollbackLevel(completedConnection);
    if (level == -1 || level == 2)
        return;
    std::string completed;
    reconnect(withStatementRollback(completedConnection), completed);
    const int now = postgresRollbackLevel(completed);
    if (now != -1 && now != 2)
        throw DBException("connect - the PostgreSQL driver must roll back single statements "
                          "(Protocol=7.4-2); this connection rolls back at level " +
                          std::to_string(now));
}

// A write that meets another workstation's change waits for it at most the
// connection's Timeout. Without one the SQLite driver waits 100 seconds, the
// window frozen without a word: such a connection is made again with the
// default connection's bound. A Timeout given in the string or the data
// source (the driver reports it back) is kept.
void Odbc::boundLockWait(const std::string& connectionString, const std::string& completed) {
    using namespace ConnectionSetting;
    if (!connectionValue(connectionString, "Timeout").empty() ||
        !connectionValue(completed, "Timeout").empty())
        return;
    std::string again;
    reconnect(withConnectionValue(connectionString, "Timeout", defaultTimeout), again);
}

void Odbc::readInfo() {
    dbmsName_ = infoText(SQL_DBMS_NAME);
    userName_ = infoText(SQL_USER_NAME);
    databaseName_ = infoText(SQL_DATABASE_NAME);
    if (userName_.empty())
        userName_ = loginName();
    dialect_ = Dialect::forDbms(dbmsName_);
}

std::string Odbc::infoText(SQLUSMALLINT infoType) {
    SQLCHAR buffer[infoBufferSize] = {};
    SQLSMALLINT length = 0;
    checkResult(SQLGetInfo(connection_.get(), infoType, buffer, sizeof buffer, &length),
                SQL_HANDLE_DBC, connection_.get());
    return reinterpret_cast<const char*>(buffer);
}

void Odbc::setupSession() {
    // Changes run in transactions on every engine (see the header).
    autocommit_ = true;
    if (dialect_.isSQLite()) {
        autocommit_ = false;
    } else {
        // Settings made before auto-commit goes off are not undone by a rollback.
        // A row held by another workstation gives an error after lock_timeout
        // instead of freezing the window; backslashes in quoted texts stay plain.
        execDirect("SET lock_timeout = '2s'");
        execDirect("SET standard_conforming_strings = on");
        setIsolation(1);
        setAutocommit(false);
    }
}

void Odbc::execDirect(const std::string& sql) {
    OdbcHandle statement(SQL_HANDLE_STMT);
    statement.allocate(connection_.get());
    std::string text = sql;
    const SQLRETURN rc = SQLExecDirect(statement.get(), reinterpret_cast<SQLCHAR*>(text.data()),
                                       static_cast<SQLINTEGER>(text.size()));
    check(rc, SQL_HANDLE_STMT, statement.get());
    statement.free();
}

void Odbc::disconnect() {
    if (connected_) {
        for (Query* q : queries_)
            q->freeSQL();
        const SQLRETURN rc = SQLDisconnect(connection_.get());
        // A lost connection has nothing left to close on the server.
        if (!lost_)
            checkResult(rc, SQL_HANDLE_DBC, connection_.get());
        connected_ = false;
        changeOpen_ = false;
        changeWritten_ = changeCounted_ = false;
        lost_ = lostChange_ = lostWrites_ = false;
        for (Query* q : queries_)
            q->setConnection(this, SQL_NULL_HDBC);
    }
    connection_.free();
}

void Odbc::link(Query* query) {
    if (isLinked(query))
        throw DBException("link - Query object was already linked");
    query->setConnection(this, connected_ ? connection_.get() : SQL_NULL_HDBC);
    queries_.push_back(query);
}

void Odbc::unlink(Query* query) {
    const auto it = std::find(queries_.begin(), queries_.end(), query);
    if (it == queries_.end())
        throw DBException("unlink - Query object was never linked");
    queries_.erase(it);
    query->freeSQL();
    query->setConnection(nullptr, SQL_NULL_HDBC);
}

bool Odbc::isLinked(const Query* query) const {
    return std::find(queries_.begin(), queries_.end(), query) != queries_.end();
}

void Odbc::setAutocommit(bool on) {
    if (!connection_)
        throw DBException("setAutocommit - no connection");
    autocommit_ = on;
    // The SQLite driver stays in auto-commit: its own implicit transactions
    // would hold the database and hide other workstations' changes.
    if (connected_ && dialect_.isSQLite())
        return;
    const SQLULEN value = on ? SQL_AUTOCOMMIT_ON : SQL_AUTOCOMMIT_OFF;
    checkResult(SQLSetConnectAttr(connection_.get(), SQL_ATTR_AUTOCOMMIT,
                                  reinterpret_cast<SQLPOINTER>(value), SQL_IS_UINTEGER),
                SQL_HANDLE_DBC, connection_.get());
    if (on)
        changeOpen_ = false;
}

SQLUINTEGER Odbc::isolationValue(int level) {
    switch (level) {
    case 0:
        return SQL_TXN_READ_UNCOMMITTED;
    case 1:
        return SQL_TXN_READ_COMMITTED;
    case 2:
        return SQL_TXN_REPEATABLE_READ;
    case 3:
        return SQL_TXN_SERIALIZABLE;
    default:
        return 0;
    }
}

void Odbc::setIsolation(int level) {
    if (!connection_)
        throw DBException("setIsolation - no connection");
    // SQLite transactions are always serializable; the driver accepts no other level.
    if (connected_ && dialect_.isSQLite())
        return;
    const SQLLEN value = isolationValue(level);
    checkResult(SQLSetConnectAttr(connection_.get(), SQL_ATTR_TXN_ISOLATION,
                                  reinterpret_cast<SQLPOINTER>(value), SQL_IS_INTEGER),
                SQL_HANDLE_DBC, connection_.get());
}

void Odbc::endTransaction(SQLSMALLINT completionType) {
    check(SQLEndTran(SQL_HANDLE_DBC, connection_.get(), completionType), SQL_HANDLE_DBC,
          connection_.get());
}

void Odbc::beginChange() {
    if (!connected_)
        throw DBException("beginChange - no connection");
    if (lostChange_)
        throwLost();
    if (changeOpen_)
        return;
    restore();
    if (dialect_.isSQLite()) {
        checkDatabaseFile();
        execDirect("BEGIN IMMEDIATE");
    }
    changeOpen_ = true;
    changeWritten_ = changeCounted_ = false;
}

void Odbc::beforeDataChange() {
    if (lostChange_)
        throwLost();
    if (!connected_ || changeOpen_ || autocommit_)
        return;
    if (dialect_.isSQLite())
        beginChange(); // BEGIN IMMEDIATE: the write lock before the first change
    else
        changeOpen_ = true; // the driver has opened its transaction
}

void Odbc::afterDataChange(bool succeeded, bool changedRows) {
    if (succeeded) {
        changeWritten_ = changeWritten_ || changeOpen_;
        changeCounted_ = changeCounted_ || (changeOpen_ && changedRows);
        return;
    }
    if (connected_ && dialect_.isSQLite() && changeOpen_ && !changeWritten_)
        rollback();
}

void Odbc::commit() {
    if (!connected_)
        throw DBException("commit - no connection");
    if (lostChange_)
        throwLost();
    if (dialect_.isSQLite()) {
        if (changeOpen_) {
            // A change made in a file that others no longer use is not saved.
            checkDatabaseFile();
            execDirect("COMMIT");
        }
    } else if (changeOpen_ || !lost_) {
        const bool counted = changeCounted_ && countChange();
        endTransaction(SQL_COMMIT);
        // psqlODBC answers the commit of a connection it has already seen
        // die with success, without sending anything: the transaction ended
        // on the server without being saved.
        if (connectionDead()) {
            noteLoss();
            throwLost();
        }
        if (counted)
            ++countedCommits_;
    }
    changeOpen_ = false;
    changeWritten_ = changeCounted_ = false;
}

// Raises the change count inside the transaction that commits, so that other
// workstations see the count move together with the data. The row stays
// locked only for the moment of the commit.
bool Odbc::countChange() {
    try {
        if (!changeCountPresent_)
            changeCountPresent_ = ChangeCount::present(*this);
        if (!changeCountPresent_)
            return false;
        execDirect(ChangeCount::countSql());
        return true;
    } catch (const ConnectionLost&) {
        throw; // the change went with the connection
    } catch (const DBException&) {
        // The failed statement undoes only itself; other workstations then
        // see this change at their periodic refresh.
        return false;
    }
}

void Odbc::rollback() {
    if (!connection_)
        throw DBException("rollback - no connection");
    if (!connected_)
        return; // nothing can be open on a connection that never opened
    if (lost_) {
        // The server dropped the change with the connection.
        changeOpen_ = changeWritten_ = changeCounted_ = lostChange_ = lostWrites_ = false;
        return;
    }
    // The change stays open when the rollback itself fails, as it does in
    // the engine.
    if (dialect_.isSQLite()) {
        if (!changeOpen_)
            return;
        try {
            execDirect("ROLLBACK");
        } catch (const DBException& e) {
            // SQLite ends a transaction itself after some failures; then
            // there is nothing left to roll back.
            if (std::string(e.what()).find("no transaction is active") == std::string::npos)
                throw;
        }
    } else {
        try {
            endTransaction(SQL_ROLLBACK);
        } catch (const ConnectionLost&) {
            // the rollback is what found the connection gone: nothing is left open
        }
    }
    changeOpen_ = changeWritten_ = changeCounted_ = lostChange_ = lostWrites_ = false;
}

// ---------------------------------------------------------------- a lost database

bool Odbc::connectionDead() const {
    if (!connected_ || !connection_ || !dialect_.isPostgreSQL())
        return false;
    SQLUINTEGER dead = SQL_CD_FALSE;
    const SQLRETURN rc =
        SQLGetConnectAttr(connection_.get(), SQL_ATTR_CONNECTION_DEAD, &dead, 0, nullptr);
    return (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO) && dead == SQL_CD_TRUE;
}

void Odbc::check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle) {
    try {
        checkResult(rc, handleType, handle);
    } catch (const DBException& e) {
        failed(e);
    }
}

// Connection failures (SQLSTATE class 08), the server shutting down or
// ending the session (57P01..57P03), or a connection the driver calls dead.
bool Odbc::showsLoss(const DBException& e) const {
    if (dynamic_cast<const ConnectionLost*>(&e))
        return true;
    for (const database_error& record : e.errors) {
        const std::string state = record.sqlState;
        if (state.rfind("08", 0) == 0 || state.rfind("57P0", 0) == 0)
            return true;
    }
    return connectionDead();
}

void Odbc::failed(const DBException& e) {
    if (const auto* lost = dynamic_cast<const ConnectionLost*>(&e))
        throw ConnectionLost(*lost);
    if (connected_ && dialect_.isSQLite() && !e.errors.empty() && e.errors.front().nativeError == 8)
        throw ConnectionLost(readOnlyText(filePath_), changeWritten_, e.errors);
    if (!connected_ || !showsLoss(e))
        throw DBException(e);
    noteLoss();
    throwLost(e.errors);
}

void Odbc::noteLoss() {
    lost_ = true;
    if (changeOpen_) {
        lostChange_ = true;
        lostWrites_ = lostWrites_ || changeWritten_;
    }
    changeOpen_ = changeWritten_ = changeCounted_ = false;
}

void Odbc::throwLost(std::vector<database_error> records) {
    throw ConnectionLost(connectionLostText(lostWrites_), lostWrites_, std::move(records));
}

void Odbc::rememberDatabaseFile() {
    filePath_.clear();
    fileKnown_ = false;
    if (!dialect_.isSQLite())
        return;
    const std::string name = ConnectionSetting::connectionValue(connectionString_, "Database");
    if (name.empty() || name == ":memory:")
        return;
    char resolved[PATH_MAX];
    filePath_ = realpath(name.c_str(), resolved) ? std::string(resolved) : name;
    struct stat info {};
    if (::stat(filePath_.c_str(), &info) != 0)
        return;
    fileKnown_ = true;
    fileDevice_ = info.st_dev;
    fileInode_ = info.st_ino;
}

void Odbc::checkDatabaseFile() {
    if (!connected_ || !fileKnown_)
        return;
    struct stat info {};
    const bool same = ::stat(filePath_.c_str(), &info) == 0 && info.st_dev == fileDevice_ &&
                      info.st_ino == fileInode_;
    if (!same)
        throw ConnectionLost(fileGoneText(filePath_, changeWritten_), changeWritten_);
}

void Odbc::lockKey(const std::string& kind, const std::string& id) {
    const bool numeric =
        !id.empty() && id.size() <= 10 && std::all_of(id.begin(), id.end(), [](char c) {
            return std::isdigit(static_cast<unsigned char>(c));
        });
    if (!numeric || std::stoll(id) > 2147483647LL)
        throw PROG_EXCEPTION("Invalid id, cannot lock " + kind);
    beginChange();
    if (dialect_.isPostgreSQL())
        execDirect("select pg_advisory_xact_lock(hashtext(" + dialect_.quote(kind) + ")," + id +
                   ")");
}

// ---------------------------------------------------------------- helpers

std::string connectionLostText(bool changeLost) {
    const std::string again =
        "The program connects again at your next action, as soon as the database answers.";
    if (changeLost)
        return "The connection to the database was lost, and the change you were making was "
               "lost with it: it was not saved.\n\n" +
               again + " Then make the change again.";
    return "The connection to the database was lost, so this was not done. No change was "
           "lost.\n\n" +
           again;
}

std::string connectionLostNotice() {
    return "The connection to the database was lost. The program connects again as soon as "
           "the database answers.";
}

std::string notAnsweringText() {
    return "The database does not answer, so this could not be done. No change was lost.\n\n"
           "Try again when the database server is running again.";
}

std::string fileGoneText(const std::string& path, bool changeLost) {
    return "The database file " + path +
           " has been removed or replaced while the program was running. " +
           (changeLost ? "The change you were making was not saved. " : "No change was lost. ") +
           "The program no longer writes to it.\n\nPut the database file back (or ask the "
           "administrator), then start the program again.";
}

std::string databaseBusyText() {
    return "Another workstation holds the database (it is in the middle of a change), so the "
           "program cannot set it up now.\n\nStart the program again when the other "
           "workstation is done.";
}

std::string readOnlyText(const std::string& path) {
    return "The database file " + path +
           " is read-only, so no change can be saved. You can still look at the data.\n\n"
           "To make changes, the file and its folder must be writable for you: ask the "
           "administrator.";
}

bool isRowChange(const std::string& sql) {
    return startsWithKeyword(sql, {"update", "delete"});
}

bool isDataChange(const std::string& sql) {
    return startsWithKeyword(sql,
                             {"insert", "update", "delete", "replace", "create", "drop", "alter"});
}

int conflictMessageId(const DBException& e) {
    if (e.errors.empty())
        return 0;
    const database_error& first = e.errors.front();
    const std::string state = first.sqlState;
    const std::string message = first.message;
    // PostgreSQL: lock not available, serialization failure, deadlock; unique violation.
    if (state == "55P03" || state == "40001" || state == "40P01")
        return 84;
    if (state == "23505")
        return 85;
    // SQLite: SQLITE_BUSY (5), SQLITE_LOCKED (6); SQLITE_CONSTRAINT (19) from a key.
    if (first.nativeError == 5 || first.nativeError == 6)
        return 84;
    if (first.nativeError == 19 && (message.find("UNIQUE") != std::string::npos ||
                                    message.find("PRIMARY KEY") != std::string::npos ||
                                    message.find("not unique") != std::string::npos))
        return 85;
    return 0;
}

namespace {

// Where the value of the Protocol keyword stands in a connection string:
// {start, length}, or npos when the keyword is absent.
std::pair<std::size_t, std::size_t> protocolValue(const std::string& text) {
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find(';', at), text.size());
        const std::size_t equals = text.find('=', at);
        if (equals < end) {
            std::string key = text.substr(at, equals - at);
            key.erase(0, key.find_first_not_of(' '));
            key.erase(key.find_last_not_of(' ') + 1);
            std::transform(key.begin(), key.end(), key.begin(),
                           [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
            if (key == "protocol" || key == "a1")
                return {equals + 1, end - equals - 1};
        }
        at = end + 1;
    }
    return {std::string::npos, 0};
}

} // namespace

int postgresRollbackLevel(const std::string& connectionString) {
    const auto [start, length] = protocolValue(connectionString);
    if (start == std::string::npos)
        return -1;
    const std::string value = connectionString.substr(start, length);
    const std::size_t dash = value.rfind('-');
    if (dash == std::string::npos || dash + 2 != value.size() || value[dash + 1] < '0' ||
        value[dash + 1] > '2')
        return -1;
    return value[dash + 1] - '0';
}

std::string withStatementRollback(const std::string& connectionString) {
    const auto [start, length] = protocolValue(connectionString);
    if (start == std::string::npos) {
        std::string text = connectionString;
        if (!text.empty() && text.back() != ';')
            text += ';';
        return text + "Protocol=7.4-2";
    }
    std::string value = connectionString.substr(start, length);
    const std::size_t dash = value.rfind('-');
    if (dash != std::string::npos && dash + 2 == value.size())
        value.erase(dash);
    return connectionString.substr(0, start) + value + "-2" +
           connectionString.substr(start + length);
}

std::string loginName() {
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name)
        return pw->pw_name;
    for (const char* var : {"LOGNAME", "USER"}) {
        if (const char* v = std::getenv(var); v && *v)
            return v;
    }
    return {};
}
