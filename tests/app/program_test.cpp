// The program itself, started as a child process with its home in a
// temporary folder and its own SQLite database: damaged settings files never
// make it spin, and on X11 its windows carry exactly their own titles.

#include "app/configfile.h"
#include "support/dialoganswerer.h"
#include "support/otheruser.h"
#include "support/seededdatabase.h"
#include "support/widgetsenvironment.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#ifndef VELKORA_PROGRAM
#error "VELKORA_PROGRAM names the program under test"
#endif

namespace {

[[maybe_unused]] testing::Environment* const application =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr long memoryLimitKb = 300 * 1024;

// One run of the program; killed when the object goes.
class ProgramRun {
public:
    // wrapper runs the program (e.g. as another user) in place.
    ProgramRun(const QString& home, const std::string& connection,
               const QProcessEnvironment& extra = {}, const QStringList& wrapper = {}) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        env.insert("VELKORA_HOME", home);
        env.remove("VELKORA_CONNECT");
        // The run is killed at the end: there is no exit to check leaks at.
        env.insert("ASAN_OPTIONS", "detect_leaks=0");
        for (const QString& key : extra.keys())
            env.insert(key, extra.value(key));
        process_.setProcessEnvironment(env);
        process_.setWorkingDirectory(home);
        process_.setProcessChannelMode(QProcess::MergedChannels);
        const QStringList arguments{"--connect", QString::fromStdString(connection)};
        if (wrapper.isEmpty())
            process_.start(VELKORA_PROGRAM, arguments);
        else
            process_.start(wrapper.front(), wrapper.mid(1) << VELKORA_PROGRAM << arguments);
        started_ = process_.waitForStarted(10000);
        pid_ = static_cast<pid_t>(process_.processId());
    }
    ~ProgramRun() {
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished(10000);
        }
    }

    bool started() const { return started_; }
    // Without an event loop the process learns of the child's end only by asking.
    bool running() { return !process_.waitForFinished(0) && process_.state() == QProcess::Running; }
    pid_t pid() const { return pid_; }
    std::string output() { return process_.readAll().toStdString(); }

    // Resident memory in kB (0 when gone).
    long residentKb() const {
        std::ifstream status("/proc/" + std::to_string(pid()) + "/status");
        std::string line;
        while (std::getline(status, line))
            if (line.rfind("VmRSS:", 0) == 0)
                return std::stol(line.substr(6));
        return 0;
    }
    // User and system time used so far, in clock ticks.
    long cpuTicks() const {
        std::ifstream stat("/proc/" + std::to_string(pid()) + "/stat");
        std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
        // Fields after the command name in parentheses: state is field 3,
        // utime and stime are fields 14 and 15.
        std::istringstream rest(text.substr(text.rfind(')') + 2));
        std::string field;
        long utime = 0, stime = 0;
        for (int number = 3; number <= 15 && rest >> field; ++number) {
            if (number == 14)
                utime = std::stol(field);
            if (number == 15)
                stime = std::stol(field);
        }
        return utime + stime;
    }

private:
    QProcess process_;
    bool started_ = false;
    pid_t pid_ = 0;
};

// What a run did until it went idle: the peak memory seen and the share of
// one processor used in the last second.
struct Settled {
    bool idle = false;
    bool alive = true;
    long peakKb = 0;
    double cpuShare = 1;
};

// Watches the run until it uses less than 5 % of a processor for a whole
// second (it waits on a dialog or for input), it ends, it grows past the
// memory limit, or a minute has passed.
Settled waitUntilIdle(ProgramRun& run) {
    Settled s;
    const double ticksPerSecond = static_cast<double>(sysconf(_SC_CLK_TCK));
    const auto deadline = Clock::now() + 60s;
    long ticks = run.cpuTicks();
    while (Clock::now() < deadline) {
        QThread::msleep(1000);
        if (!run.running()) {
            s.alive = false;
            return s;
        }
        s.peakKb = std::max(s.peakKb, run.residentKb());
        const long now = run.cpuTicks();
        s.cpuShare = static_cast<double>(now - ticks) / ticksPerSecond;
        ticks = now;
        if (s.peakKb > memoryLimitKb)
            return s;
        if (s.cpuShare < 0.05) {
            s.idle = true;
            return s;
        }
    }
    return s;
}

void writeRandomFile(const std::string& path, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(ConfigLayout::size, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>(random() & 0xFF);
    std::ofstream(path, std::ios::binary) << bytes;
}

class ProgramTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(home_.isValid()); }

    // The program's home folder, emptied.
    void clearHome() {
        QDir(home_.path()).removeRecursively();
        QDir().mkpath(home_.path());
    }
    std::string homeFile(const std::string& name) const {
        return home_.path().toStdString() + "/" + name;
    }

    QTemporaryDir home_;
};

struct DamagedCase {
    const char* title;
    bool seeded;   // a schedule exists: its own file is read
    bool global;   // the global file is damaged, else the schedule's
    unsigned seed; // of the random bytes
};

TEST_F(ProgramTest, RandomSettingsFilesLeaveTheProgramIdleAndSmall) {
    const DamagedCase cases[] = {
        {"global 1", true, true, 1},           {"global 3", true, true, 3},
        {"global 7", true, true, 7},           {"schedule 1", true, false, 1},
        {"schedule 10", true, false, 10},      {"schedule 11", true, false, 11},
        {"global, first run", false, true, 2},
    };
    for (const DamagedCase& c : cases) {
        SCOPED_TRACE(c.title);
        clearHome();
        SeededDatabase database;
        ASSERT_TRUE(database.available()) << database.skipReason();
        if (c.seeded)
            database.seed();
        std::string damaged = homeFile("velkora.cfg");
        if (!c.global) {
            ASSERT_TRUE(writeConfigFile(damaged, defaultConfig()));
            damaged = homeFile("velkora." + database.week.SCHEDULE_ID);
        }
        writeRandomFile(damaged, c.seed);

        ProgramRun run(home_.path(), database.connectionString());
        ASSERT_TRUE(run.started());
        const Settled s = waitUntilIdle(run);
        std::cout << "[   INFO   ] " << c.title << ": peak " << s.peakKb / 1024 << " MB, "
                  << static_cast<int>(s.cpuShare * 100) << " % of a processor at the end\n";
        ASSERT_TRUE(s.alive) << run.output();
        EXPECT_TRUE(s.idle) << "still busy: " << s.cpuShare << " of a processor";
        EXPECT_LT(s.peakKb, memoryLimitKb);
        // The file was read, and the log names it with the fields that fell back.
        const std::string log = readFile(homeFile("velkora.log"));
        EXPECT_NE(log.find("| Invalid file " + damaged + " (default values for: "),
                  std::string::npos)
            << log;
    }
}

// ---------------------------------------------------------------- X11 titles

// A virtual X display for the run; empty when Xvfb is not installed.
class VirtualDisplay {
public:
    VirtualDisplay() {
        const QString xvfb = QStandardPaths::findExecutable("Xvfb");
        if (xvfb.isEmpty())
            return;
        for (int number = 90 + getpid() % 50; number < 190; ++number) {
            if (QFile::exists(QString("/tmp/.X11-unix/X%1").arg(number)) ||
                QFile::exists(QString("/tmp/.X%1-lock").arg(number)))
                continue;
            server_.start(xvfb, {QString(":%1").arg(number), "-nolisten", "tcp", "-screen", "0",
                                 "1280x1024x24"});
            if (!server_.waitForStarted(5000))
                return;
            for (int wait = 0; wait < 100; ++wait) {
                if (QFile::exists(QString("/tmp/.X11-unix/X%1").arg(number))) {
                    name_ = QString(":%1").arg(number);
                    return;
                }
                if (server_.state() == QProcess::NotRunning)
                    break;
                QThread::msleep(100);
            }
            server_.kill();
            server_.waitForFinished();
        }
    }
    ~VirtualDisplay() {
        if (server_.state() != QProcess::NotRunning) {
            server_.terminate();
            if (!server_.waitForFinished(5000)) {
                server_.kill();
                server_.waitForFinished();
            }
        }
    }
    const QString& name() const { return name_; }

    // The names of the display's windows, as the window manager reads them.
    std::vector<std::string> windowNames() const {
        QProcess tree;
        tree.start("xwininfo", {"-display", name_, "-root", "-tree"});
        tree.waitForFinished(10000);
        std::vector<std::string> names;
        std::istringstream lines(tree.readAllStandardOutput().toStdString());
        std::string line;
        // 0x200006 "Velkora v4.05 - [user] schedule: week": ("velkora" "Velkora") ...
        while (std::getline(lines, line)) {
            const auto open = line.find(" \"");
            const auto close = line.find("\": (");
            if (open != std::string::npos && close != std::string::npos && close > open)
                names.push_back(line.substr(open + 2, close - open - 2));
        }
        return names;
    }

private:
    QProcess server_;
    QString name_;
};

TEST_F(ProgramTest, OnX11ThePlannersTitleReadsExactlyAsDesigned) {
    if (QStandardPaths::findExecutable("xwininfo").isEmpty())
        GTEST_SKIP() << "xwininfo is not installed";
    VirtualDisplay display;
    if (display.name().isEmpty())
        GTEST_SKIP() << "no virtual X display (Xvfb)";
    SeededDatabase database;
    ASSERT_TRUE(database.available()) << database.skipReason();
    database.seed();
    ASSERT_TRUE(writeConfigFile(homeFile("velkora.cfg"), defaultConfig()));
    QProcessEnvironment x11;
    x11.insert("QT_QPA_PLATFORM", "xcb");
    x11.insert("DISPLAY", display.name());
    ProgramRun run(home_.path(), database.connectionString(), x11);
    ASSERT_TRUE(run.started());

    const std::string expected =
        "Velkora v4.05 - [" + database.db().userName() + "] schedule: week";
    std::vector<std::string> names;
    bool found = false;
    for (int attempt = 0; attempt < 120 && !found && run.running(); ++attempt) {
        QThread::msleep(500);
        names = display.windowNames();
        found = std::find(names.begin(), names.end(), expected) != names.end();
    }
    std::string all;
    for (const std::string& name : names)
        all += "\n  \"" + name + "\"";
    EXPECT_TRUE(found) << "windows:" << all << "\n" << run.output();
    for (const std::string& name : names)
        EXPECT_EQ(name.find("\xE2\x80\x94 Velkora"), std::string::npos) << name;
}

// The text of /proc/<pid>/cmdline, NULs as blanks.
std::string commandLineOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (char& c : text)
        if (c == '\0')
            c = ' ';
    return text;
}

mode_t modeOf(const std::filesystem::path& path) {
    struct stat info {};
    EXPECT_EQ(::lstat(path.c_str(), &info), 0) << path;
    return info.st_mode & 07777;
}

TEST_F(ProgramTest, APasswordOnTheCommandLineShowsNowhereAndTheFilesAreTheOwnersAlone) {
    const OtherUser other("velkora-other");
    // A home any user may walk through: only the files' own modes keep them.
    ASSERT_EQ(::chmod(home_.path().toLocal8Bit().constData(), 0755), 0);
    const std::string secret = "Sesame4711";
    const std::string database = homeFile("Velkora.db");
    VirtualDisplay display;
    const bool titles =
        !display.name().isEmpty() && !QStandardPaths::findExecutable("xwininfo").isEmpty();
    QProcessEnvironment x11;
    if (titles) {
        x11.insert("QT_QPA_PLATFORM", "xcb");
        x11.insert("DISPLAY", display.name());
    }
    {
        ProgramRun run(home_.path(),
                       "Driver=SQLite3;Database=" + database +
                           ";Timeout=1500;JournalMode=WAL;PWD=" + secret,
                       x11);
        ASSERT_TRUE(run.started());
        const Settled s = waitUntilIdle(run);
        ASSERT_TRUE(s.alive) << run.output();
        const std::string pid = std::to_string(run.pid());
        const std::string shown = commandLineOf(run.pid());
        EXPECT_NE(shown.find("--connect Driver=SQLite3;Database="), std::string::npos) << shown;
        EXPECT_EQ(shown.find(secret), std::string::npos) << shown;
        const CommandResult listed = runCommand("ps", {"-ww", "-o", "args=", "-p", pid.c_str()});
        EXPECT_NE(listed.output.find("--connect"), std::string::npos) << listed.output;
        EXPECT_EQ(listed.output.find(secret), std::string::npos) << listed.output;
        if (other.skipReason().empty()) {
            for (const CommandResult& seen :
                 {other.run("ps", {"-ww", "-o", "args=", "-p", pid.c_str()}),
                  other.run("cat", {QString::fromStdString("/proc/" + pid + "/cmdline")})}) {
                EXPECT_NE(seen.output.find("Database="), std::string::npos) << seen.output;
                EXPECT_EQ(seen.output.find(secret), std::string::npos) << seen.output;
            }
        }
        if (titles) {
            for (const std::string& name : display.windowNames())
                EXPECT_EQ(name.find(secret), std::string::npos) << name;
        }
        EXPECT_TRUE(std::filesystem::exists(database + "-wal"));

        // Every file and folder the program made is its owner's alone.
        int files = 0;
        for (const auto& entry :
             std::filesystem::recursive_directory_iterator(home_.path().toStdString())) {
            EXPECT_EQ(modeOf(entry.path()) & 077, 0u)
                << entry.path() << " mode " << std::oct << modeOf(entry.path());
            if (!entry.is_regular_file() || !other.skipReason().empty())
                continue;
            ++files;
            EXPECT_NE(other.run("cat", {QString::fromStdString(entry.path().string())}).exitCode, 0)
                << entry.path() << " readable by another user";
        }
        if (other.skipReason().empty()) {
            EXPECT_GE(files, 4) << "the database, its -wal and -shm, the settings";
        }
    }

    // A connection that fails at start with the password: its error goes to
    // the log and a message box, neither of which shows the password.
    {
        ProgramRun run(home_.path(),
                       "Driver={PostgreSQL Unicode};Servername=/nonexistent-velkora;Port=1;"
                       "Database=velkora;Username=planner;Password=" +
                           secret);
        ASSERT_TRUE(run.started());
        waitUntilIdle(run);
        EXPECT_EQ(commandLineOf(run.pid()).find(secret), std::string::npos);
    }
    const std::string log = readFile(homeFile("velkora.log"));
    EXPECT_NE(log.find("SQL state:08001"), std::string::npos) << "the failure was logged:\n" << log;
    EXPECT_EQ(log.find(secret), std::string::npos) << log;
    for (const auto& entry :
         std::filesystem::recursive_directory_iterator(home_.path().toStdString()))
        EXPECT_EQ(modeOf(entry.path()) & 077, 0u) << entry.path();
    if (other.skipReason().empty()) {
        EXPECT_NE(other.run("cat", {QString::fromStdString(homeFile("velkora.log"))}).exitCode, 0);
    } else {
        std::cout << "[   INFO   ] not checked as another user: " << other.skipReason() << "\n";
    }
}

TEST_F(ProgramTest, TwoUsersOfASharedGroupFolderBothUseItsDatabase) {
    const OtherUser first("velkora-other", "velkora-practice");
    const OtherUser second("velkora-other2", "velkora-practice");
    if (!first.skipReason().empty() || !second.skipReason().empty())
        GTEST_SKIP() << first.skipReason() << second.skipReason();
    // The practice's folder: its group's, set-group-id, reachable by the users.
    QTemporaryDir scratch(QDir::tempPath() + "/velkora-shared-XXXXXX");
    ASSERT_TRUE(scratch.isValid());
    ASSERT_EQ(::chmod(scratch.path().toLocal8Bit().constData(), 0755), 0);
    const QString shared = scratch.path() + "/practice";
    ASSERT_EQ(::mkdir(shared.toLocal8Bit().constData(), 0770), 0);
    const struct group* practice = ::getgrnam("velkora-practice");
    ASSERT_NE(practice, nullptr);
    ASSERT_EQ(::chown(shared.toLocal8Bit().constData(), 0, practice->gr_gid), 0);
    ASSERT_EQ(::chmod(shared.toLocal8Bit().constData(), 02770), 0);
    const std::string database = shared.toStdString() + "/Velkora.db";
    const std::string connection =
        "Driver=SQLite3;Database=" + database + ";Timeout=1500;JournalMode=WAL";
    QProcessEnvironment env;
    env.insert("HOME", shared);

    for (const OtherUser* user : {&first, &second}) {
        SCOPED_TRACE(user->name().toStdString());
        ProgramRun run(shared, connection, env, QStringList("setpriv") << user->asUser());
        ASSERT_TRUE(run.started());
        const Settled s = waitUntilIdle(run);
        ASSERT_TRUE(s.alive) << run.output();
        // The running program has the database open, and this user can write to it.
        EXPECT_TRUE(std::filesystem::exists(database + "-wal")) << run.output();
        const CommandResult write =
            user->run("sqlite3", {"-cmd", ".timeout 3000", QString::fromStdString(database),
                                  "create table if not exists visits (who text); "
                                  "insert into visits values ('" +
                                      user->name() + "');"});
        EXPECT_EQ(write.exitCode, 0) << write.output;
    }
    // What the first made is the group's, and nobody else's; the group may
    // read and write the database, the settings and the templates (the
    // daily backups stay their maker's own).
    int shares = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(shared.toStdString())) {
        struct stat info {};
        ASSERT_EQ(::lstat(entry.path().c_str(), &info), 0);
        EXPECT_EQ(info.st_gid, practice->gr_gid) << entry.path();
        EXPECT_EQ(info.st_mode & 007, 0u) << entry.path();
        const std::string name = entry.path().filename().string();
        const std::string folder = entry.path().parent_path().filename().string();
        if (entry.is_regular_file() &&
            (name.rfind("Velkora.db", 0) == 0 || name == "velkora.cfg" || folder == "templates")) {
            EXPECT_EQ(info.st_mode & 060, 060u) << entry.path();
            ++shares;
        }
    }
    EXPECT_GE(shares, 6) << "the database, its -wal and -shm, the settings, two templates";
    const CommandResult visits =
        runCommand("sqlite3", {QString::fromStdString(database), "select count(*) from visits;"});
    EXPECT_EQ(visits.output, "2\n");
}

} // namespace
