#pragma once
// The program's single connection to its database through the ODBC 3 driver
// manager (unixODBC). It owns the environment and connection handles, keeps
// the list of linked statement objects and turns every ODBC return code into
// silence or a DBException carrying the driver's diagnostic records.
//
// Transactions (see beginChange):
//   SQLite      the driver stays in auto-commit, so every read sees the latest
//               committed data; a change runs inside "BEGIN IMMEDIATE", opened
//               by beginChange or at the latest by the first data-changing
//               statement a Query executes; commit/rollback end it. A write
//               waits for another workstation's change at most Timeout ms
//               (the default connection's bound when the string sets none).
//   PostgreSQL  driver-managed transactions: auto-commit off, read committed,
//               lock_timeout 2 s (a row held by another workstation gives an
//               error instead of freezing the window); commit/rollback end the
//               transaction through SQLEndTran.
//
// A database that goes away (the server stopped or restarted, the session
// ended, the SQLite file removed, replaced or read-only) makes the failing
// call throw ConnectionLost, whose plain text says whether a change was lost
// with it. A change open at the loss stays failed until it is rolled back:
// its commit and every statement throw ConnectionLost, so that nothing of it
// is reported saved. After the rollback the next statement or change
// connects again (restore).

#include "data/dialect.h"
#include "platform/exceptions.h"

#include <sql.h>
#include <sqlext.h>

#include <cstdint>
#include <list>
#include <string>

class Query;

// Owns one ODBC handle and frees it when it goes (quietly; free() reports).
class OdbcHandle {
public:
    explicit OdbcHandle(SQLSMALLINT type = SQL_HANDLE_ENV) : type_(type) {}
    ~OdbcHandle();
    OdbcHandle(const OdbcHandle&) = delete;
    OdbcHandle& operator=(const OdbcHandle&) = delete;

    // Allocates the handle on input (SQL_NULL_HANDLE for the environment),
    // result through Odbc::checkResult.
    void allocate(SQLHANDLE input);
    // Frees the handle, result through Odbc::checkResult; no-op when absent.
    void free();
    SQLHANDLE get() const { return handle_; }
    SQLSMALLINT type() const { return type_; }
    explicit operator bool() const { return handle_ != SQL_NULL_HANDLE; }

private:
    SQLSMALLINT type_;
    SQLHANDLE handle_ = SQL_NULL_HANDLE;
};

// The constructor's argument.
struct OdbcParams {
    SQLHWND window = nullptr;                      // parent window for driver dialogs (none here)
    SQLUINTEGER odbcVersion = SQL_OV_ODBC3;        // environment's ODBC-version attribute
    SQLUSMALLINT completion = SQL_DRIVER_NOPROMPT; // driver completion: never prompt
};

class Odbc {
public:
    explicit Odbc(OdbcParams params = {});
    // Rolls back, disconnects and frees the environment; failures go to the
    // central handler.
    ~Odbc();
    Odbc(const Odbc&) = delete;
    Odbc& operator=(const Odbc&) = delete;

    // Opens the connection (disconnecting first); links every query to it and
    // sets up the engine's transaction mode. A driver connect answering
    // no-data leaves connected() false without an exception.
    void connect(const std::string& connectionString);
    // Frees every linked query's statement, disconnects, frees the connection.
    void disconnect();

    // Adds / removes a statement object ("link - Query object was already
    // linked", "unlink - Query object was never linked").
    void link(Query* query);
    void unlink(Query* query);
    bool isLinked(const Query* query) const;

    // Connection attributes. SQLite keeps the driver in auto-commit whatever is
    // asked (see the top of this file); the wish is remembered.
    void setAutocommit(bool on);
    void setIsolation(int level);
    // The ODBC isolation value sent for a level: 0..3 -> 1, 2, 4, 8; else 0.
    static SQLUINTEGER isolationValue(int level);

    // Starts a change that re-reads and compares before it writes: SQLite opens
    // "BEGIN IMMEDIATE" (the write lock) unless a change is already open;
    // PostgreSQL only marks the change open (lock rows with lockKey or
    // Dialect::forUpdate on the re-read).
    void beginChange();
    // Commits the change: SQLite "COMMIT" while a transaction is open,
    // PostgreSQL SQLEndTran commit. On PostgreSQL a change that wrote
    // something first adds one to the database's change count (see
    // ChangeWatch); a count that cannot be raised never stops the commit,
    // unless the connection went with it. A change lost with the connection
    // (also one psqlODBC answers with success after it saw the connection
    // die), or made in a SQLite file that was removed or replaced, throws
    // ConnectionLost.
    void commit();
    // Rolls the change back: SQLite "ROLLBACK" while a transaction is open,
    // PostgreSQL SQLEndTran rollback. Throws "rollback - no connection"
    // without a connection handle; does nothing while not connected. On a
    // lost connection it only ends the change: the server dropped it.
    void rollback();
    // True while a change is open (SQLite: BEGIN IMMEDIATE sent and not ended;
    // PostgreSQL: beginChange or a data-changing statement since the last end),
    // also while a change lost with the connection waits for its rollback.
    bool inChange() const { return changeOpen_ || lostChange_; }
    // Called by Query before it executes a data-changing statement: opens the
    // SQLite transaction when none is open, marks the change open.
    void beforeDataChange();
    // Called by Query after a data-changing statement: a success counts as
    // written; one that changed no row (an update or delete that matched
    // nothing) raises no change count, so other workstations do not refresh. A refused statement
    // undoes only itself; on SQLite a refused statement of a change that has written nothing yet
    // ends the change at once, so that no other workstation waits on its write lock.
    void afterDataChange(bool succeeded, bool changedRows = true);
    // Serialises changes of one key among workstations until the end of the
    // transaction: PostgreSQL takes a transaction-scoped advisory lock on
    // (kind, id), waiting at most lock_timeout (then a conflict, message 84);
    // SQLite takes the database's write lock through beginChange. id must be
    // a decimal number (ProgException otherwise).
    void lockKey(const std::string& kind, const std::string& id);

    // The connection was lost (the driver reports it dead); restore() connects again.
    bool lost() const { return lost_; }
    // Connects again with the same connection string after a loss; nothing
    // when the connection is not lost. A change lost with the connection must
    // be rolled back first (ConnectionLost until then); a database that does
    // not answer yet gives ConnectionLost and the connection stays lost.
    void restore();
    // The driver reports the connection closed or dead (false where it cannot tell).
    bool connectionDead() const;
    // SQLite: the database file is still the one that was opened (same
    // device and inode). ConnectionLost when it has been removed or replaced;
    // nothing on PostgreSQL. Only looks at the path (stat), never opens it.
    void checkDatabaseFile();
    // The SQLite database file this connection opened ("" on PostgreSQL).
    const std::string& databaseFile() const { return filePath_; }

    // checkResult for a call on this connection: a failure that shows the
    // database gone becomes ConnectionLost (see the top of this file).
    void check(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle);
    // Rethrows a failed call's exception, as ConnectionLost when it shows the
    // database gone.
    [[noreturn]] void failed(const DBException& e);

    // Every ODBC call's result: silence for success, success-with-info
    // (diagnostics handed to info) and no-data; DBException otherwise.
    static void checkResult(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle,
                            std::string& info);
    static void checkResult(SQLRETURN rc, SQLSMALLINT handleType, SQLHANDLE handle);

    bool connected() const { return connected_; }
    const std::string& dbmsName() const { return dbmsName_; }
    // The driver's user name, or the operating-system login name when the
    // driver reports none (SQLite).
    const std::string& userName() const { return userName_; }
    const std::string& databaseName() const { return databaseName_; }
    const OdbcParams& params() const { return params_; }
    // The dialect of the connected engine (SQLite before the first connect).
    const Dialect& dialect() const { return dialect_; }
    Engine engine() const { return dialect_.engine(); }
    SQLHDBC connectionHandle() const { return connection_.get(); }
    bool autocommit() const { return autocommit_; }
    // Commits of this connection that raised the change count.
    std::uint64_t countedCommits() const { return countedCommits_; }

private:
    void readInfo();
    std::string infoText(SQLUSMALLINT infoType);
    void setupSession();
    // The driver connect on the connection handle; the driver's completed
    // connection string goes to completed.
    SQLRETURN driverConnect(const std::string& connectionString, std::string& completed);
    void reconnect(const std::string& connectionString, std::string& completed);
    void requireStatementRollback(const std::string& completedConnection);
    void boundLockWait(const std::string& connectionString, const std::string& completed);
    void endTransaction(SQLSMALLINT completionType);
    void execDirect(const std::string& sql);
    bool countChange();
    bool showsLoss(const DBException& e) const;
    void noteLoss();
    [[noreturn]] void throwLost(std::vector<database_error> records = {});
    void rememberDatabaseFile();

    OdbcParams params_;
    bool connected_ = false;
    std::string dbmsName_;
    std::string userName_;
    std::string databaseName_;
    Dialect dialect_;
    bool autocommit_ = true;
    bool changeOpen_ = false;
    bool changeWritten_ = false;
    bool changeCounted_ = false; // a statement of the change changed rows
    bool changeCountPresent_ = false;
    std::uint64_t countedCommits_ = 0;
    std::string connectionString_; // the string the connection was opened with
    bool lost_ = false;
    bool lostChange_ = false; // a change was open at the loss; cleared by rollback
    bool lostWrites_ = false; // ... and had written something
    std::string filePath_;    // SQLite: the database file, absolute
    bool fileKnown_ = false;
    std::uint64_t fileDevice_ = 0;
    std::uint64_t fileInode_ = 0;
    OdbcHandle environment_{SQL_HANDLE_ENV};
    OdbcHandle connection_{SQL_HANDLE_DBC};
    std::list<Query*> queries_;
};

// The program-wide connection (null until the planner creates it).
extern Odbc* database;

// The conflict rule's classification of a DBException's first diagnostic
// record: 84 when the data is locked or busy (another workstation is changing
// it), 85 when a unique key is violated (the record is already present), 0 for
// anything else.
int conflictMessageId(const DBException& e);

// True for statements that change data or schema (insert, update, delete,
// replace, create, drop, alter), judged by the first keyword.
bool isDataChange(const std::string& sql);
// True for updates and deletes, whose row count says whether they changed anything.
bool isRowChange(const std::string& sql);

// The rollback level a psqlODBC connection string asks for with its
// Protocol keyword ("7.4-1" -> 1): 0 leaves the transaction aborted after a
// failed statement, 1 rolls the whole transaction back, 2 (the default, -1
// returned when none is given) only the failed statement.
int postgresRollbackLevel(const std::string& connectionString);
// The connection string with its Protocol asking for statement-level rollback.
std::string withStatementRollback(const std::string& connectionString);

// The plain texts of a lost database: the connection lost with or without a
// change, and a database that does not answer when connecting again.
std::string connectionLostText(bool changeLost);
// The same while idle, for a notice on the window.
std::string connectionLostNotice();
std::string notAnsweringText();
// The SQLite database file removed or replaced, or read-only.
std::string fileGoneText(const std::string& path, bool changeLost);
std::string readOnlyText(const std::string& path);
// Another workstation holds the database while this one must write to start.
std::string databaseBusyText();

// The operating-system login name ("" when unknown).
std::string loginName();
