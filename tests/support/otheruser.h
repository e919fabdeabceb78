#pragma once
// A second OS user of this machine, for tests of who may read the program's
// files and its process list. Made with useradd when missing, which takes
// the superuser; without it the tests that need the user are skipped.

#include <QProcess>
#include <QString>
#include <QStringList>

#include <unistd.h>

#include <string>

struct CommandResult {
    int exitCode = -1;
    std::string output;
};

inline CommandResult runCommand(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    CommandResult result;
    if (process.waitForFinished(60000) && process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    result.output = process.readAll().toStdString();
    return result;
}

class OtherUser {
public:
    // The user name, member of group (made too) when group is given.
    explicit OtherUser(QString name, QString group = {})
        : name_(std::move(name)), group_(std::move(group)) {
        if (::geteuid() != 0) {
            skipReason_ = "a second OS user needs the superuser to be made and to act as";
            return;
        }
        if (!group_.isEmpty() && runCommand("getent", {"group", group_}).exitCode != 0)
            runCommand("groupadd", {"--system", group_});
        if (runCommand("getent", {"passwd", name_}).exitCode != 0) {
            QStringList arguments{"--system", "--no-create-home", "--shell", "/usr/sbin/nologin"};
            if (!group_.isEmpty())
                arguments << "--groups" << group_;
            const CommandResult made = runCommand("useradd", arguments << name_);
            // Another test run may have made it meanwhile.
            if (made.exitCode != 0 && runCommand("getent", {"passwd", name_}).exitCode != 0)
                skipReason_ = "useradd failed: " + made.output;
        } else if (!group_.isEmpty()) {
            runCommand("usermod", {"--append", "--groups", group_, name_});
        }
    }

    // Why the user is not there ("" when it is).
    const std::string& skipReason() const { return skipReason_; }
    const QString& name() const { return name_; }

    // The arguments that run a program as this user in place (same process id).
    QStringList asUser() const {
        return {"--reuid=" + name_, "--regid=" + name_, "--init-groups", "--"};
    }
    // Runs program as this user.
    CommandResult run(const QString& program, const QStringList& arguments) const {
        return runCommand("setpriv", asUser() << program << arguments);
    }

private:
    QString name_;
    QString group_;
    std::string skipReason_;
};
