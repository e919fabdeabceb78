/*
 * Copies an SQLite database that may be in use, restores one from a copy, and keeps a row of dated
 * copies. Every copy takes one path: a temporary file is filled by SQLite's backup, checked,
 * flushed and renamed to its final name, and a failure removes it again. The daily run first
 * clears abandoned temporary files, then copies if the day has none yet, and thins out old copies
 * last, so a failed copy costs no earlier one. ExclusiveDatabase holds one locked connection and
 * uses it both as source for a copy and as destination for a restore.
 */
#include "data/sqlitebackup.h"

#include "platform/settings.h"

#include <sqlite3.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QRegularExpression>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <system_error>
#include <thread>

namespace fs = std::filesystem;

namespace SqliteBackup {

namespace {

// How long a copy waits for a moment when no workstation is writing (a
// rollback-journal database locks readers out while a commit is written).
constexpr auto busyPatience = std::chrono::seconds(30);
// The wait inside a single SQLite call; busyPatience bounds the repeated attempts around such
// calls in backupAll.
constexpr int busyTimeoutMs = 2000;

// A new connection of this process to the file; Failure when it cannot open.
sqlite3* openDatabase(const std::string& path, int flags, int waitMs) {
    // SQLite usually hands back a connection even when opening fails. It carries the error text
    // and must still be closed, so the text is copied first. Without a connection the text comes
    // from the result code, and closing null does nothing.
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.c_str(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const std::string reason = db ? sqlite3_errmsg(db) : sqlite3_errstr(rc);
        sqlite3_close(db);
        throw Failure("Cannot open " + path + ": " + reason);
    }
    sqlite3_busy_timeout(db, waitMs);
    return db;
}

// One SQLite connection of this process, closed with its owner.
class Connection {
public:
    Connection(const std::string& path, int flags)
        : db_(openDatabase(path, flags, busyTimeoutMs)) {}
    ~Connection() { sqlite3_close(db_); }
    // Not copyable, because two owners would close the same connection twice.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;
    sqlite3* get() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

std::string errorOf(sqlite3* db) {
    return sqlite3_errmsg(db);
}

// Runs SQL whose rows are not wanted. A lock conflict becomes Busy, so that callers can tell a
// database in use from a real fault. The message belongs to SQLite and is copied before it is
// freed.
void execute(sqlite3* db, const char* sql, const std::string& what) {
    char* message = nullptr;
    const int rc = sqlite3_exec(db, sql, nullptr, nullptr, &message);
    if (rc == SQLITE_OK)
        return;
    const std::string reason = message ? message : sqlite3_errstr(rc);
    sqlite3_free(message);
    if (rc == SQLITE_BUSY || rc == SQLITE_LOCKED)
        throw Busy(what + ": " + reason);
    throw Failure(what + ": " + reason);
}

// The rows of a one-column statement as texts.
std::vector<std::string> columnTexts(sqlite3* db, const char* sql) {
    sqlite3_stmt* statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) != SQLITE_OK)
        throw Failure(errorOf(db));
    std::vector<std::string> out;
    int rc = SQLITE_OK;
    while ((rc = sqlite3_step(statement)) == SQLITE_ROW) {
        // The pointer is valid only until the next step, so the text is copied at once; a NULL
        // value becomes an empty text.
        const unsigned char* text = sqlite3_column_text(statement, 0);
        out.emplace_back(text ? reinterpret_cast<const char*>(text) : "");
    }
    // Finalized before the result is judged, so that a failure leaves no open statement, which
    // would keep sqlite3_close from closing the connection.
    sqlite3_finalize(statement);
    if (rc != SQLITE_DONE)
        throw Failure(errorOf(db));
    return out;
}

// The whole database source into destination in a single step, so that the
// copy reads one snapshot (a copy taken in pieces starts again whenever
// another workstation commits, and might never end).
void backupAll(sqlite3* destination, sqlite3* source, const std::string& what) {
    // The steady clock keeps the limit right when the system time is changed. The limit is tested
    // after an attempt, so at least one is made.
    const auto giveUp = std::chrono::steady_clock::now() + busyPatience;
    for (;;) {
        sqlite3_backup* backup = sqlite3_backup_init(destination, "main", source, "main");
        if (!backup)
            throw Failure(what + ": " + errorOf(destination));
        // -1 asks for all remaining pages in this one step.
        const int step = sqlite3_backup_step(backup, -1);
        // Finish is needed after a failed step too, as it frees the backup and ends its
        // transactions. It does not report a mere lock conflict, which is why the reason below
        // falls back to the step's code.
        const int finish = sqlite3_backup_finish(backup);
        if (step == SQLITE_DONE && finish == SQLITE_OK)
            return;
        const bool busy = step == SQLITE_BUSY || step == SQLITE_LOCKED;
        if (!busy || std::chrono::steady_clock::now() > giveUp) {
            const std::string reason =
                finish != SQLITE_OK ? errorOf(destination) : std::string(sqlite3_errstr(step));
            if (busy)
                throw Busy(what + ": " + reason);
            throw Failure(what + ": " + reason);
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

void syncPath(const std::string& path, int flags) {
    const int fd = ::open(path.c_str(), flags | O_CLOEXEC);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// A database file written by fill under the temporary name, made a plain
// rollback-journal file, checked, flushed and renamed to target.
void writeChecked(const std::string& target, const std::function<void(sqlite3*)>& fill) {
    const std::string partial = partialName(target);
    std::error_code ec;
    // A leftover of an earlier run would otherwise be opened as the destination.
    fs::remove(partial, ec);
    try {
        {
            Connection destination(partial, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE |
                                                SQLITE_OPEN_NOMUTEX);
            ::chmod(partial.c_str(), 0600);
            // The surrounding block closes the destination before the check opens the file anew
            // and before the rename.
            fill(destination.get());
            // A copy of a WAL database would otherwise ask for -wal and -shm
            // files wherever it is opened.
            execute(destination.get(), "PRAGMA journal_mode=DELETE", "Copy to " + partial);
        }
        if (const std::string problem = quickCheck(partial); !problem.empty())
            throw Failure("The copy " + partial + " failed its check: " + problem);
        // The contents are flushed before the rename, so that after a power cut the final name
        // does not stand for unwritten data; flushing the folder afterwards makes the rename
        // itself last.
        syncPath(partial, O_RDONLY);
        fs::rename(partial, target, ec);
        if (ec)
            throw Failure("Cannot rename " + partial + " to " + target + ": " + ec.message());
        syncPath(fs::path(target).parent_path().string(), O_RDONLY | O_DIRECTORY);
    } catch (...) {
        // The connection is already closed when this runs. Removal errors go into ec and are
        // ignored, so the first failure is the one reported.
        fs::remove(partial, ec);
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            fs::remove(partial + suffix, ec);
        throw;
    }
}

// Accepts only temporary names of daily copies and their SQLite side files, such as a name ending
// in 2027-01-01.db.partial-wal, so other files in the folder are left alone.
bool isPartial(const std::string& name) {
    static const QRegularExpression pattern(
        QStringLiteral("^Velkora-\\d{4}-\\d{2}-\\d{2}\\.db\\.partial(-journal|-wal|-shm)?$"));
    return pattern.match(QString::fromStdString(name)).hasMatch();
}

bool isDailyCopy(const std::string& name) {
    static const QRegularExpression pattern(QStringLiteral("^Velkora-\\d{4}-\\d{2}-\\d{2}\\.db$"));
    return pattern.match(QString::fromStdString(name)).hasMatch();
}

void removeLeftPartials(const std::string& folder) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::error_code each;
        if (isPartial(entry.path().filename().string()) && entry.is_regular_file(each))
            fs::remove(entry.path(), each);
    }
}

void removeOldCopies(const std::string& folder, int keep) {
    const std::vector<std::string> copies = dailyCopies(folder);
    // At least one copy stays, even for a keep of 0 or less.
    const std::size_t kept = static_cast<std::size_t>(std::max(keep, 1));
    // With 16 copies and 14 kept, i takes 0 and 1, the two oldest. Adding on the left avoids a
    // subtraction that would wrap around when there are fewer copies than kept.
    for (std::size_t i = 0; i + kept < copies.size(); ++i) {
        std::error_code ec;
        fs::remove(fs::path(folder) / copies[i], ec);
    }
}

} // namespace

// The same folder as the target, so the rename stays within one file system.
std::string partialName(const std::string& target) {
    return target + ".partial";
}

// The source is opened before the temporary file is made, so a source that cannot be opened leaves
// nothing behind.
void copyDatabase(const std::string& source, const std::string& target) {
    std::error_code ec;
    if (!fs::is_regular_file(source, ec))
        throw Failure("There is no database file " + source + ".");
    // Opened for writing, never created: a read-only connection cannot open a
    // WAL database that no other workstation has open.
    Connection from(source, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX);
    writeChecked(target, [&](sqlite3* destination) {
        backupAll(destination, from.get(), "Copy of " + source);
    });
}

// Passing means exactly one row, "ok". Several findings are joined with "; ", and no rows at all
// give "no answer", because an empty result would read as a pass.
std::string quickCheck(const std::string& path) {
    try {
        Connection db(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
        std::vector<std::string> findings = columnTexts(db.get(), "PRAGMA quick_check");
        if (findings.size() == 1 && findings.front() == "ok")
            return {};
        std::string text;
        for (const std::string& f : findings)
            text += (text.empty() ? "" : "; ") + f;
        return text.empty() ? "no answer" : text;
    } catch (const Failure& e) {
        return e.what();
    }
}

// An unreadable file gives an empty list, the same as a database without schedules.
std::vector<std::string> scheduleIds(const std::string& path) {
    try {
        Connection db(path, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
        return columnTexts(db.get(), "select SCHEDULE_ID from schedules order by SCHEDULE_ID");
    } catch (const Failure&) {
        return {};
    }
}

// Made absolute first, since a bare file name has no parent folder to build on.
std::string backupsFolder(const std::string& databasePath) {
    fs::path folder = fs::absolute(databasePath).parent_path();
    return (folder / "backups").string();
}

// Year first and zero-padded, so that sorting by name in dailyCopies also sorts by day.
std::string dailyName(const QDate& day) {
    return "Velkora-" + day.toString(QStringLiteral("yyyy-MM-dd")).toStdString() + ".db";
}

QDate today() {
    if (const char* set = std::getenv("VELKORA_BACKUP_TODAY"); set && *set) {
        const QDate day = QDate::fromString(QString::fromUtf8(set), QStringLiteral("yyyy-MM-dd"));
        if (day.isValid())
            return day;
    }
    return QDate::currentDate();
}

int keptCopies() {
    const std::string text = Settings::value(Settings::backupCopies);
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    // Takes the default for empty text, trailing characters such as "14 days", and numbers outside
    // 1 to 100000. A number too large for long is clamped by strtol and fails the upper bound.
    if (text.empty() || *end != 0 || value < 1 || value > 100000)
        return defaultKeptCopies;
    return static_cast<int>(value);
}

std::vector<std::string> dailyCopies(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder, ec)) {
        std::error_code each;
        const std::string name = entry.path().filename().string();
        if (isDailyCopy(name) && entry.is_regular_file(each))
            names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    return names;
}

DailyResult writeDailyCopy(const std::string& databasePath, int keep, const QDate& day) {
    const std::string folder = backupsFolder(databasePath);
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        // When mkdir fails, the second look accepts a folder that another process created in
        // between.
        if (::mkdir(folder.c_str(), 0700) != 0 && !fs::is_directory(folder, ec))
            throw Failure("Cannot create the backups folder " + folder + ".");
    }
    removeLeftPartials(folder);
    const std::string target = (fs::path(folder) / dailyName(day)).string();
    DailyResult result = DailyResult::AlreadyDone;
    if (!fs::exists(target, ec)) {
        copyDatabase(databasePath, target);
        result = DailyResult::Written;
    }
    // Reached also when the day's copy already existed, so a lowered keep takes effect at the next
    // run.
    removeOldCopies(folder, keep);
    return result;
}

ExclusiveDatabase::ExclusiveDatabase(const std::string& path, int waitMs) : path_(path) {
    std::error_code ec;
    if (!fs::is_regular_file(path, ec))
        throw Failure("There is no database file " + path + ".");
    db_ = openDatabase(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, waitMs);
    try {
        // Exclusive locking mode keeps the lock after the transaction: an
        // open connection of another workstation (even an idle one, in WAL
        // mode) makes the first step fail.
        execute(db_, "PRAGMA locking_mode=EXCLUSIVE", "Lock of " + path);
        execute(db_, "BEGIN EXCLUSIVE", "Lock of " + path);
        // Ends the transaction but not the lock. SQLite refuses a backup into a connection with an
        // open transaction, so replaceWith depends on this commit.
        execute(db_, "COMMIT", "Lock of " + path);
    } catch (...) {
        // The destructor does not run for an object whose constructor throws, so the connection is
        // closed here.
        sqlite3_close(db_);
        db_ = nullptr;
        throw;
    }
}

ExclusiveDatabase::~ExclusiveDatabase() {
    sqlite3_close(db_);
}

// Reads through the locked connection itself, as a second one would be shut out by the lock.
void ExclusiveDatabase::copyTo(const std::string& target) {
    writeChecked(target,
                 [&](sqlite3* destination) { backupAll(destination, db_, "Copy of " + path_); });
}

void ExclusiveDatabase::replaceWith(const std::string& source) {
    // Checked before the first page is overwritten, so a damaged copy leaves the database as it
    // was.
    if (const std::string problem = quickCheck(source); !problem.empty())
        throw Failure("The copy " + source + " failed its check: " + problem);
    Connection from(source, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX);
    backupAll(db_, from.get(), "Restore of " + path_ + " from " + source);
}

} // namespace SqliteBackup
