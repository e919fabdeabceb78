#pragma once
// What another program sees of a SQLite database this process holds: the
// sqlite3 shell run as a separate process (locks of one process do not
// exclude each other's connections in that same process).

#include <QFile>
#include <QProcess>
#include <QString>

#include <string>

namespace ForeignLock {

// Runs sql through the sqlite3 shell on database, waiting at most timeoutMs
// for a lock; true when every statement succeeded.
inline bool shellRuns(const std::string& database, const QString& sql, int timeoutMs = 100) {
    QProcess shell;
    shell.setProcessChannelMode(QProcess::MergedChannels);
    shell.start(QStringLiteral("sqlite3"), {QStringLiteral("-bail"), QStringLiteral("-cmd"),
                                            QStringLiteral(".timeout %1").arg(timeoutMs),
                                            QString::fromStdString(database), sql});
    return shell.waitForFinished(30000) && shell.exitStatus() == QProcess::NormalExit &&
           shell.exitCode() == 0;
}

// True when another process could take the write lock now.
inline bool otherProcessGetsWriteLock(const std::string& database) {
    // A reader that comes and goes first: one that found itself the last
    // connection would remove the -wal and -shm files as it closed.
    shellRuns(database, QStringLiteral("select count(*) from sqlite_master;"));
    return shellRuns(database, QStringLiteral("BEGIN IMMEDIATE; ROLLBACK;"));
}

// True while the database's -wal and -shm files are there.
inline bool walFilesThere(const std::string& database) {
    return QFile::exists(QString::fromStdString(database + "-wal")) &&
           QFile::exists(QString::fromStdString(database + "-shm"));
}

} // namespace ForeignLock
