/*
 * Carries out the backup options of the command line without a window, and starts the daily one as
 * a child process of the running program. run() tests the options in a fixed order and hands the
 * first one present to a function that returns an exit code, with say() printing the message.
 * backup() and restore() share one folder layout: the database at the top, documents and settings
 * in subfolders, and a manifest that restore() verifies before it changes anything. DailyBackup
 * launches the program with --daily-backup, and its finished() judges the exit code and error text
 * that dailyBackup() leaves behind.
 */
#include "app/backupcommands.h"

#include "app/configfile.h"
#include "data/connectionsetting.h"
#include "data/databasecopy.h"
#include "data/odbc.h"
#include "data/sqlitebackup.h"
#include "platform/backupmanifest.h"
#include "platform/exceptions.h"
#include "platform/programfiles.h"

#include <sys/stat.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QMessageBox>
#include <QWidget>

#include <cctype>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>

namespace fs = std::filesystem;

namespace BackupCommands {

namespace {

// The answer of backup() and restore() when databaseFile() returns an empty path.
const char* const serverTools =
    "The database is no embedded SQLite file. A PostgreSQL database is backed up with the "
    "server's own tools: pg_dump (for example pg_dump --format=custom --file=velkora.dump "
    "velkora), and put back with pg_restore.";

// The cast to unsigned char is needed because std::tolower is undefined for negative values, which
// a plain char with a non-ASCII byte can have.
std::string lowerCase(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The value of option (--name VALUE or --name=VALUE); nullopt when absent.
std::optional<std::string> optionValue(int argc, char** argv, const char* name) {
    const std::size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        // An option that comes last without a value gives an empty string, not nullopt: it still
        // counts as asked for, so backup(), restore() and copyDatabase() can refuse it with a
        // message instead of the program starting as usual.
        if (std::strcmp(argv[i], name) == 0)
            return i + 1 < argc ? std::string(argv[i + 1]) : std::string();
        // The '=' must follow the name directly, so a longer option with the same beginning does
        // not match. For --backup (8 characters), "--backup=/srv/b" has its '=' at index 8 and its
        // value from index 9.
        if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=')
            return std::string(argv[i] + length + 1);
    }
    return std::nullopt;
}

// The value's characters in the process's own argument memory, which the
// process list shows, overwritten.
void hideOptionValue(int argc, char** argv, const char* name) {
    const std::size_t length = std::strlen(name);
    for (int i = 1; i < argc; ++i) {
        char* value = nullptr;
        if (std::strcmp(argv[i], name) == 0 && i + 1 < argc)
            value = argv[i + 1];
        else if (std::strncmp(argv[i], name, length) == 0 && argv[i][length] == '=')
            value = argv[i] + length + 1;
        // A lone "-" stays readable, since it only points to standard input. The value is
        // overwritten at its own length, so its terminator and the neighbouring arguments stay as
        // they are.
        if (value && std::strcmp(value, "-") != 0)
            std::memset(value, '*', std::strlen(value));
    }
}

// The exit code picks the stream: success goes to standard output, everything else to standard
// error, where DailyBackup::finished() collects the reason. Returning the code lets callers report
// and leave in one statement.
int say(int code, const std::string& text) {
    (code == done ? std::cout : std::cerr) << Exceptions::withoutSecrets(text) << std::endl;
    return code;
}

// Local time with fixed-width fields from year to second, so names that differ only in the stamp
// sort by time. Two calls within one second give the same text, which is why backup() passes the
// name through freshFolder().
std::string stamp() {
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd-HHmmss")).toStdString();
}

// A new folder name in parent that does not exist yet.
fs::path freshFolder(const fs::path& parent, const std::string& base) {
    fs::path folder = parent / base;
    // The first repeat gets the suffix 2: base, then base-2, then base-3.
    for (int n = 2; fs::exists(folder); ++n)
        folder = parent / (base + "-" + std::to_string(n));
    return folder;
}

std::string documentsFolder() {
    openConfig("");
    // The path is copied into its own string while the settings are open, so the result does not
    // depend on config after closeConfig().
    const std::string folder = config.documentsPath;
    closeConfig();
    return folder;
}

void makePrivateFolder(const fs::path& folder) {
    std::error_code ec;
    fs::create_directories(folder.parent_path(), ec);
    // The folder has its owner-only mode from the moment it exists. mkdir also fails when the
    // folder is already there, so the last path component must be new; an error in making the
    // parents is ignored above because it shows up here.
    if (::mkdir(folder.c_str(), 0700) != 0)
        throw SqliteBackup::Failure("Cannot create the folder " + folder.string() + ".");
}

// The settings files of the installation: velkora.cfg, velkora.ini and the
// files of the schedules the database has.
int copySettings(const fs::path& into, const std::string& databaseCopy) {
    makePrivateFolder(into);
    std::vector<std::string> extensions{".cfg", ".ini"};
    // The ids come from the database copy, not the live file, so the settings match the data saved
    // beside them. An id "3" adds the extension ".3".
    for (const std::string& id : SqliteBackup::scheduleIds(databaseCopy))
        extensions.push_back("." + id);
    int copied = 0;
    for (const std::string& extension : extensions) {
        const fs::path file = ProgramFiles::programPath(extension);
        std::error_code ec;
        // Not every installation has each of these files; an absent one is skipped and not
        // counted, while a file that exists but cannot be copied fails the whole backup.
        if (!fs::is_regular_file(file, ec))
            continue;
        fs::copy_file(file, into / file.filename(), ec);
        if (ec)
            throw SqliteBackup::Failure("Cannot copy " + file.string() + ": " + ec.message());
        ++copied;
    }
    return copied;
}

int backup(const std::string& connection, const std::string& target) {
    const std::string database = databaseFile(connection);
    if (database.empty())
        return say(refused, serverTools);
    if (target.empty())
        return say(refused, "--backup needs the folder to write the backup into.");
    fs::path folder;
    try {
        std::error_code ec;
        fs::create_directories(target, ec);
        folder = freshFolder(fs::absolute(target), "Velkora-backup-" + stamp());
        makePrivateFolder(folder);
        const fs::path copy = folder / fs::path(database).filename();
        SqliteBackup::copyDatabase(database, copy.string());
        const std::string documents = documentsFolder();
        if (fs::is_directory(documents, ec))
            BackupManifest::copyTree(documents, (folder / "documents").string());
        const int settings = copySettings(folder / "settings", copy.string());
        // The manifest is written last, when the database, documents and settings are already in
        // the folder, so that it can cover them all.
        if (!BackupManifest::write(folder.string()))
            throw SqliteBackup::Failure("Cannot write the manifest in " + folder.string() + ".");
        return say(done, "Backup written to " + folder.string() + ": the database " + database +
                             ", the documents folder " + documents + " and " +
                             std::to_string(settings) + " settings files.");
    } catch (const std::exception& e) {
        // A half-written backup is removed, so a failed run leaves no folder that looks like a
        // backup. The path is still empty if the failure came before a name was chosen.
        std::error_code ec;
        if (!folder.empty())
            fs::remove_all(folder, ec);
        return say(failed, std::string("The backup failed: ") + e.what());
    }
}

// The database copy of a backup: its one .db file at the top.
std::string backupDatabase(const std::string& backup) {
    std::string found;
    for (const BackupManifest::Entry& e : BackupManifest::read(backup)) {
        // Entries with a slash lie in subfolders, so a .db file among the documents is not taken
        // for the database.
        if (e.path.find('/') != std::string::npos || fs::path(e.path).extension() != ".db")
            continue;
        if (!found.empty())
            throw std::runtime_error("The backup " + backup + " holds more than one database.");
        found = (fs::path(backup) / e.path).string();
    }
    if (found.empty())
        throw std::runtime_error("The backup " + backup + " holds no database.");
    return found;
}

// Puts the documents of the backup in place of folder; the current ones
// are renamed to aside. Undone by putBack.
struct DocumentsSwap {
    // restore() places incoming and aside next to folder, under the same parent, so that the
    // exchange needs only renames and no second copying.
    fs::path folder;
    fs::path incoming;
    fs::path aside;
    bool hadFolder = false;
    // True only between a completed swap() and putBack(). It tells putBack() whether there is
    // anything to undo and keeps dropIncoming() from acting after a successful exchange.
    bool swapped = false;

    // Does the slow copying while the current documents are still in place. A backup without
    // documents gets an empty folder, so that swap() has something to move in.
    void prepare(const fs::path& backupDocuments) {
        std::error_code ec;
        if (fs::is_directory(backupDocuments, ec))
            BackupManifest::copyTree(backupDocuments.string(), incoming.string());
        else
            makePrivateFolder(incoming);
    }
    void swap() {
        std::error_code ec;
        hadFolder = fs::exists(folder, ec);
        if (hadFolder) {
            fs::rename(folder, aside, ec);
            if (ec)
                throw std::runtime_error("Cannot move " + folder.string() +
                                         " aside: " + ec.message());
        }
        // If this second rename fails, the old documents are moved back at once. That attempt has
        // its own error variable, so the message still gives the first cause.
        fs::rename(incoming, folder, ec);
        if (ec) {
            std::error_code back;
            fs::rename(aside, folder, back);
            throw std::runtime_error("Cannot put the documents in place: " + ec.message());
        }
        swapped = true;
    }
    // Reverses swap() in the opposite order: the restored documents return to incoming, then the
    // old ones to folder. Where there was no earlier folder, the second rename fails and its error
    // is ignored. It must run before dropIncoming(), which deletes incoming only once swapped is
    // false again.
    void putBack() {
        std::error_code ec;
        if (swapped) {
            fs::rename(folder, incoming, ec);
            fs::rename(aside, folder, ec);
            swapped = false;
        }
    }
    void dropIncoming() {
        std::error_code ec;
        if (!swapped)
            fs::remove_all(incoming, ec);
    }
};

int restore(const std::string& connection, const std::string& backup) {
    const std::string database = databaseFile(connection);
    if (database.empty())
        return say(refused, serverTools);
    if (backup.empty())
        return say(refused, "--restore needs the backup folder to put back.");
    // Everything that can fail without touching the current data comes first: the manifest, the
    // check of the database copy and the copying of the documents. Only then is the database
    // locked.
    const std::vector<std::string> problems = BackupManifest::verify(backup);
    if (!problems.empty()) {
        std::string text = "The backup " + backup + " is not complete; nothing was changed:";
        for (const std::string& p : problems)
            text += "\n  " + p;
        return say(refused, text);
    }
    // One stamp serves all the names, so the database and documents set aside by the same restore
    // can be matched.
    const std::string when = stamp();
    std::string copy;
    DocumentsSwap documents;
    try {
        copy = backupDatabase(backup);
        if (const std::string problem = SqliteBackup::quickCheck(copy); !problem.empty())
            return say(refused, "The database of the backup fails its check (" + problem +
                                    "); nothing was changed.");
        documents.folder = documentsFolder();
        documents.incoming = documents.folder.string() + ".restoring-" + when;
        documents.aside = documents.folder.string() + ".before-restore-" + when;
        documents.prepare(fs::path(backup) / "documents");
    } catch (const std::exception& e) {
        documents.dropIncoming();
        return say(failed, std::string("The restore failed; nothing was changed: ") + e.what());
    }

    const std::string databaseAside = database + ".before-restore-" + when;
    std::error_code ec;
    try {
        // With no database there is nothing to lock or keep aside. The documents are still
        // exchanged first, so a failed database copy can be undone by putBack() in the handlers
        // below.
        if (!fs::exists(database, ec)) {
            fs::create_directories(fs::path(database).parent_path(), ec);
            documents.swap();
            SqliteBackup::copyDatabase(copy, database);
            return say(done, "Restored " + backup + " (there was no database before).");
        }
        SqliteBackup::ExclusiveDatabase lock(database);
        // The order matters: the current database is copied aside under the lock before anything
        // is replaced, then the documents are exchanged, and the database comes last. If replacing
        // it throws, the handlers move the documents back. The lock object is gone by the time a
        // handler runs.
        lock.copyTo(databaseAside);
        documents.swap();
        lock.replaceWith(copy);
    } catch (const SqliteBackup::Busy&) {
        documents.putBack();
        documents.dropIncoming();
        return say(refused, "The database " + database +
                                " is open at another workstation; nothing was changed. Close "
                                "the program everywhere and restore again.");
    } catch (const std::exception& e) {
        documents.putBack();
        documents.dropIncoming();
        return say(failed, std::string("The restore failed; the database and the documents "
                                       "are as they were: ") +
                               e.what());
    }
    return say(done,
               "Restored " + backup + ". The replaced database is kept as " + databaseAside +
                   (documents.hadFolder ? ", the replaced documents as " + documents.aside.string()
                                        : std::string()) +
                   ". The settings of the backup are in " +
                   (fs::path(backup) / "settings").string() + ".");
}

std::string readTargetConnection(const std::string& value) {
    if (value != "-")
        return value;
    // Only one line is read. A carriage return left by a Windows line ending is cut off, since it
    // would otherwise become part of the connection string. Empty input gives an empty string,
    // which copyDatabase() refuses.
    std::string line;
    std::getline(std::cin, line);
    while (!line.empty() && (line.back() == '\r' || line.back() == '\n'))
        line.pop_back();
    return line;
}

void connectLikeTheProgram(Odbc& db, const std::string& connection) {
    db.connect(connection);
    if (!db.connected())
        throw DBException("The database could not be opened.");
    // Both connections get the same settings. With autocommit off, statements stay in an open
    // transaction until a commit or rollback.
    db.setIsolation(1);
    db.setAutocommit(false);
}

int copyDatabase(const std::string& connection, const std::string& targetConnection) {
    if (databaseFile(connection).empty())
        return say(refused, "--copy-database copies the embedded SQLite database; the program "
                            "is set to another database.");
    if (targetConnection.empty())
        return say(refused, "--copy-database needs the PostgreSQL connection string.");
    // The driver would make a new, empty database of a missing file.
    std::error_code ec;
    if (!fs::is_regular_file(databaseFile(connection), ec))
        return say(refused, "There is no database file " + databaseFile(connection) + ".");
    try {
        Odbc source;
        connectLikeTheProgram(source, connection);
        Odbc target;
        connectLikeTheProgram(target, targetConnection);
        const DatabaseCopy::Result result = DatabaseCopy::copy(source, target);
        std::string text;
        for (const DatabaseCopy::TableCheck& t : result.tables) {
            text += t.table + ": " + std::to_string(t.source.rows) + " rows, " +
                    std::to_string(t.target.rows) + " copied, checksum " +
                    (t.equal() ? "equal" : "DIFFERENT") + "\n";
        }
        // The table list is printed in either case, so a difference can be traced to its table;
        // one unequal result turns the exit code into failed.
        if (!result.equal())
            return say(failed, text + "The copy differs from the embedded database.");
        return say(done, text +
                             "Every table was copied and compares equal. Point each "
                             "workstation at the new database (--connect or "
                             "VELKORA_CONNECT); keep " +
                             databaseFile(connection) + " as a backup.");
    } catch (const DatabaseCopy::Refused& e) {
        return say(refused, e.what());
    } catch (const std::exception& e) {
        return say(failed, std::string("The copy failed and was rolled back: ") + e.what());
    }
}

// Prints nothing on success. On failure the text goes to standard error, where the waiting
// DailyBackup picks it up.
int dailyBackup(const std::string& database) {
    try {
        const QDate day = SqliteBackup::today();
        SqliteBackup::writeDailyCopy(database, SqliteBackup::keptCopies(), day);
        return done;
    } catch (const std::exception& e) {
        return say(failed, e.what());
    }
}

} // namespace

std::string databaseFile(const std::string& connection) {
    // The driver name only has to contain "sqlite" in any case, so "SQLite3" matches. An in-memory
    // database has no file and gives an empty path like a server database.
    if (lowerCase(ConnectionSetting::connectionValue(connection, "Driver")).find("sqlite") ==
        std::string::npos)
        return {};
    const std::string file = ConnectionSetting::connectionValue(connection, "Database");
    if (file.empty() || file == ":memory:")
        return {};
    // A relative name is resolved against the current directory. The tidying is purely textual:
    // "/data/./x/../a.db" becomes "/data/a.db", with no look at symbolic links.
    return fs::absolute(file).lexically_normal().string();
}

std::optional<int> run(int argc, char** argv) {
    // This option carries the database path itself, so no connection string is looked up.
    if (const auto file = optionValue(argc, argv, "--daily-backup"))
        return dailyBackup(*file);
    if (const auto folder = optionValue(argc, argv, "--backup"))
        return backup(ConnectionSetting::connectionString(argc, argv), *folder);
    if (const auto folder = optionValue(argc, argv, "--restore"))
        return restore(ConnectionSetting::connectionString(argc, argv), *folder);
    if (const auto target = optionValue(argc, argv, "--copy-database")) {
        // Overwritten before the copy begins, so the password does not stay visible while it runs;
        // target already holds its own copy of the value.
        hideOptionValue(argc, argv, "--copy-database");
        return copyDatabase(ConnectionSetting::connectionString(argc, argv),
                            readTargetConnection(*target));
    }
    return std::nullopt;
}

} // namespace BackupCommands

namespace {

// Remembers beside the copies that a day's failure was told.
std::string failureNote(const std::string& database) {
    // The day is part of the name, so a note silences further boxes for that day only.
    return (fs::path(SqliteBackup::backupsFolder(database)) /
            (SqliteBackup::dailyName(SqliteBackup::today()) + ".failed"))
        .string();
}

} // namespace

DailyBackup::DailyBackup(std::string connection, std::string program)
    : connection_(std::move(connection)), program_(std::move(program)) {
    QObject::connect(&process_, &QProcess::finished, this, &DailyBackup::finished);
}

DailyBackup::~DailyBackup() {
    // Closing the program can take up to 12 seconds here: 10 for the copy to end by itself, then 2
    // after it is killed.
    if (running() && !process_.waitForFinished(10000)) {
        process_.kill();
        process_.waitForFinished(2000);
    }
}

bool DailyBackup::waitForFinished(int ms) {
    // QProcess::waitForFinished returns false when no process runs, so that case is answered
    // first.
    return !running() || process_.waitForFinished(ms);
}

void DailyBackup::start(QWidget* window) {
    window_ = window;
    // Kept in a member because finished() needs the path later for its message and the note.
    databasePath_ = BackupCommands::databaseFile(connection_);
    std::error_code ec;
    if (databasePath_.empty() || running() || !fs::is_regular_file(databasePath_, ec))
        return;
    const fs::path today = fs::path(SqliteBackup::backupsFolder(databasePath_)) /
                           SqliteBackup::dailyName(SqliteBackup::today());
    if (fs::exists(today, ec))
        return;
    const QString program = program_.empty() ? QCoreApplication::applicationFilePath()
                                             : QString::fromStdString(program_);
    // Separate channels keep the child's ordinary output out of the reason that finished() reads
    // from standard error.
    process_.setProcessChannelMode(QProcess::SeparateChannels);
    // The arguments go as a list without a shell, so a path with spaces needs no quoting.
    process_.start(program, {"--daily-backup", QString::fromStdString(databasePath_)});
}

void DailyBackup::finished(int exitCode, QProcess::ExitStatus status) {
    // The exit status is tested as well because the exit code means nothing after a crash. A
    // success removes the day's note, so a later failure on that day would be told again.
    if (status == QProcess::NormalExit && exitCode == BackupCommands::done) {
        std::error_code ec;
        fs::remove(failureNote(databasePath_), ec);
        return;
    }
    std::string reason = process_.readAllStandardError().trimmed().toStdString();
    if (reason.empty())
        reason = status == QProcess::CrashExit ? "the copy ended abnormally"
                                               : "exit code " + std::to_string(exitCode);
    const std::string text = "The daily backup of the database " + databasePath_ +
                             " failed: " + reason + ". The earlier copies in " +
                             SqliteBackup::backupsFolder(databasePath_) + " are kept.";
    // Each failure reported here is logged, but the box appears only if no note exists yet for the
    // day.
    trace(text);
    const std::string note = failureNote(databasePath_);
    std::error_code ec;
    if (fs::exists(note, ec))
        return;
    std::ofstream(note) << reason << '\n';
    if (!window_)
        return;
    // Not modal: the copy ends at a moment of its own, perhaps mid-drag.
    auto* box = new QMessageBox(QMessageBox::Warning, window_->windowTitle(),
                                QString::fromStdString(text), QMessageBox::Ok, window_);
    // The box outlives this function: it deletes itself when closed, or goes with its parent
    // window.
    box->setAttribute(Qt::WA_DeleteOnClose);
    box->setModal(false);
    box->show();
}
