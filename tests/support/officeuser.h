#pragma once
// Plays the user at the office window of a document being edited: waits
// until the document is open (its lock file appears), notes whether the
// office was started with the program's start macro, does something to the
// file (saves it with Ctrl+S, say), and ends the office. The offices are
// those whose profile lies in the given profiles folder, so other offices on
// the machine are left alone.

#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QStringList>

#include <signal.h>
#include <sys/types.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace OfficeUsers {

inline std::vector<std::string> commandLine(const std::filesystem::path& process) {
    std::ifstream in(process / "cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    for (std::string argument; std::getline(in, argument, '\0');)
        arguments.push_back(argument);
    return arguments;
}

// The processes of the office that edits with the "edit" profile below profiles.
inline std::vector<pid_t> editingOffices(const std::string& profiles) {
    const std::string profile = "-env:UserInstallation=file://" + profiles + "/edit";
    std::vector<pid_t> pids;
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        for (const std::string& argument : commandLine(entry.path()))
            if (argument.rfind(profile, 0) == 0)
                pids.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return pids;
}

// The desktop's tool that plays keys into windows, as a user would type them.
inline bool keysToolAvailable() {
    return !QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty();
}

inline QString keysTool(const QStringList& arguments) {
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(10000)) {
        tool.kill();
        tool.waitForFinished(2000);
        return {};
    }
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

// Plays the user who presses keys in the office window of file, once it
// shows and the start macro had the moment a user would take. False when
// no such window showed within a minute.
inline bool pressInWindow(const std::string& file, const QString& keys) {
    using namespace std::chrono_literals;
    const QString title = QRegularExpression::escape(
        QString::fromStdString(std::filesystem::path(file).filename().string()));
    QString window;
    const auto deadline = std::chrono::steady_clock::now() + 60s;
    while (window.isEmpty() && std::chrono::steady_clock::now() < deadline) {
        const QStringList found =
            keysTool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                      QStringLiteral("--name"), title})
                .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!found.isEmpty())
            window = found.last();
        else
            std::this_thread::sleep_for(200ms);
    }
    if (window.isEmpty())
        return false;
    std::this_thread::sleep_for(2s);
    keysTool({QStringLiteral("windowfocus"), window});
    std::this_thread::sleep_for(300ms);
    keysTool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});
    return true;
}

// Plays the user who presses Ctrl+S in the office window of file: the
// office itself saves the document with everything done to it while open.
// True once the file on disk changed and the office finished writing it.
inline bool saveWithKeys(const std::string& file) {
    using namespace std::chrono_literals;
    namespace fs = std::filesystem;
    const fs::file_time_type before = fs::last_write_time(file);
    if (!pressInWindow(file, QStringLiteral("ctrl+s")))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    std::error_code ec;
    while (fs::last_write_time(file, ec) == before && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    if (fs::last_write_time(file, ec) == before)
        return false;
    // Written once the size stays the same for a moment.
    for (std::uintmax_t size = 0; size != fs::file_size(file, ec);) {
        size = fs::file_size(file, ec);
        std::this_thread::sleep_for(500ms);
    }
    return true;
}

// Plays the user who closes the document's window of file with Ctrl+W,
// having changed nothing. True once every office of the profiles folder
// ended by itself, within the limit; what still runs then is left to the
// OfficeUser, who ends it.
inline bool closeWithKeys(const std::string& file, const std::string& profiles,
                          std::chrono::seconds limit = std::chrono::seconds(60)) {
    if (!pressInWindow(file, QStringLiteral("ctrl+w")))
        return false;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!editingOffices(profiles).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return editingOffices(profiles).empty();
}

} // namespace OfficeUsers

class OfficeUser {
public:
    OfficeUser(const std::string& file, std::string profiles, std::function<void()> whileOpen)
        : profiles_(std::move(profiles)),
          thread_([this, file, whileOpen] { run(file, whileOpen); }) {}
    ~OfficeUser() { thread_.join(); }

    std::atomic<bool> sawDocumentOpen{false};
    std::atomic<bool> sawStartMacro{false};

private:
    void run(const std::string& file, const std::function<void()>& whileOpen) {
        using namespace std::chrono_literals;
        const std::filesystem::path path(file);
        const std::filesystem::path lock =
            path.parent_path() / (".~lock." + path.filename().string() + "#");
        const auto deadline = std::chrono::steady_clock::now() + 90s;
        while (!std::filesystem::exists(lock) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(50ms);
        sawDocumentOpen = std::filesystem::exists(lock);
        for (pid_t pid : OfficeUsers::editingOffices(profiles_))
            for (const std::string& argument :
                 OfficeUsers::commandLine("/proc/" + std::to_string(pid)))
                if (argument == "macro:///Velkora.Macros.DocPending")
                    sawStartMacro = true;
        std::this_thread::sleep_for(1s);
        whileOpen();
        for (pid_t pid : OfficeUsers::editingOffices(profiles_))
            ::kill(pid, SIGTERM);
        const auto killDeadline = std::chrono::steady_clock::now() + 15s;
        while (!OfficeUsers::editingOffices(profiles_).empty() &&
               std::chrono::steady_clock::now() < killDeadline)
            std::this_thread::sleep_for(50ms);
        for (pid_t pid : OfficeUsers::editingOffices(profiles_))
            ::kill(pid, SIGKILL);
    }

    std::string profiles_;
    std::thread thread_;
};
