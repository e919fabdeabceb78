#pragma once
// The backups of the practice's data and the move to PostgreSQL, as the
// program's command line offers them; each runs without a window, prints
// what it did or why not, and ends with an exit code:
//
//   --backup DIR              a full backup in a new dated folder in DIR: the
//                             database copy, the documents folder, the
//                             settings files and manifest.json
//   --restore BACKUP          checks the backup against its manifest, takes
//                             the database's exclusive lock, keeps the current
//                             database and documents aside, puts the backup's
//                             in place
//   --copy-database "<PostgreSQL connection string>"   (or "-": the string
//                             is read from standard input, so that a password
//                             never shows in the process list)
//   --daily-backup FILE       today's copy of the database file into its
//                             backups folder (the program starts itself with
//                             it at its first start of a day)
//
// DailyBackup starts that last one in the background when the planner has
// opened the database, so that the start never waits for the copy.

#include <QObject>
#include <QProcess>

#include <optional>
#include <string>

class QWidget;

namespace BackupCommands {

enum ExitCode : int {
    done = 0,
    failed = 1, // something went wrong; what was there before is untouched
    refused = 2 // not begun: wrong engine, target not empty, database in use, bad backup
};

// The exit code of the backup option on the command line; nullopt when the
// command line asks for none of them (the program then starts as usual).
std::optional<int> run(int argc, char** argv);

// The embedded database file a connection string names, as an absolute path
// ("" when it names no SQLite file: a server database or a data source name).
std::string databaseFile(const std::string& connection);

} // namespace BackupCommands

// Today's copy of the embedded database, made by the program started again
// with --daily-backup. A copy that fails is written to the log and told to
// the user once (a note beside the copies remembers it for the day).
class DailyBackup : public QObject {
public:
    explicit DailyBackup(std::string connection, std::string program = {});
    // Waits a little for a running copy, then ends it (its temporary file is
    // removed by the next copy).
    ~DailyBackup() override;

    // Starts the copy unless today's is there or the database is no SQLite
    // file; a failure is told in a box over window (none: only logged).
    void start(QWidget* window);
    bool running() const { return process_.state() != QProcess::NotRunning; }
    // Waits for a running copy; true when it has ended.
    bool waitForFinished(int ms);

private:
    void finished(int exitCode, QProcess::ExitStatus status);

    std::string connection_;
    std::string program_;
    std::string databasePath_;
    QWidget* window_ = nullptr;
    QProcess process_;
};
