#pragma once
// Copies of the embedded database, made with SQLite's online backup while
// other workstations go on working. Only a process of its own calls these
// (the program started for the copy, or a command-line run): SQLite's locks
// are POSIX locks of the process, and a connection opened beside the ODBC
// driver's would drop the driver's locks when it closed.
//
// A copy is written under a temporary name, checked with PRAGMA quick_check
// and only then renamed to its own name, so that a copy that fails, or a
// process killed half-way, never stands under a copy's name nor replaces a
// good one.
//
// The daily copies lie in the folder "backups" beside the database, named
// Velkora-YYYY-MM-DD.db; the newest `keep` of them are kept.

#include <QDate>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

struct sqlite3;

namespace SqliteBackup {

// A copy, check or restore that failed; the text says what and where.
class Failure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The database is open at another workstation (its lock could not be taken).
class Busy : public Failure {
public:
    using Failure::Failure;
};

// Copies the database file source into target through SQLite's backup in one
// read transaction (every row committed before the copy began, nothing
// later), checks the copy and renames it into place. A target that exists is
// replaced only by a checked copy. Throws Failure; the temporary file is
// removed then.
void copyDatabase(const std::string& source, const std::string& target);

// "" when PRAGMA quick_check of the database file passes, else its findings
// (or why the file could not be read).
std::string quickCheck(const std::string& path);

// The temporary name a copy is written under before it is checked.
std::string partialName(const std::string& target);

// The ids of the schedules in a database file (a copy), for its settings files.
std::vector<std::string> scheduleIds(const std::string& path);

// The folder of the daily copies of the database file databasePath.
std::string backupsFolder(const std::string& databasePath);
// The name of the daily copy of a day: Velkora-2027-01-01.db.
std::string dailyName(const QDate& day);
// Today, or the day VELKORA_BACKUP_TODAY names (yyyy-mm-dd): the clock the
// daily copies follow, set by tests that live through many days.
QDate today();
// How many daily copies are kept: the "backup copies" setting, 14 unless set
// to a number of at least 1.
int keptCopies();
inline constexpr int defaultKeptCopies = 14;

enum class DailyResult {
    Written,    // today's copy was made and checked
    AlreadyDone // today's copy was there
};

// Today's copy into the backups folder unless it is there; then removes the
// oldest daily copies beyond keep and any temporary file a killed copy left.
// The copies of other days stay untouched when this one fails (Failure).
DailyResult writeDailyCopy(const std::string& databasePath, int keep, const QDate& day);

// The daily copies in folder, oldest first.
std::vector<std::string> dailyCopies(const std::string& folder);

// The database held with its exclusive lock: no other workstation has it
// open, and none can open it, while this object lives. Throws Busy when
// another connection holds it (within waitMs), Failure for other faults.
class ExclusiveDatabase {
public:
    explicit ExclusiveDatabase(const std::string& path, int waitMs = 2000);
    ~ExclusiveDatabase();
    ExclusiveDatabase(const ExclusiveDatabase&) = delete;
    ExclusiveDatabase& operator=(const ExclusiveDatabase&) = delete;

    // A checked copy of the database as it is now, at target (temporary name
    // first, as copyDatabase).
    void copyTo(const std::string& target);
    // Replaces the whole content of the database by that of the database
    // file source, as one transaction (all or nothing).
    void replaceWith(const std::string& source);

private:
    std::string path_;
    sqlite3* db_ = nullptr;
};

} // namespace SqliteBackup
