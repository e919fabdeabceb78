// The backup commands of the program itself, each run as the program with
// its home in a temporary folder: a full backup and its restore round trip,
// the refusals (a second workstation connected, a backup that is not
// complete, a PostgreSQL database), the copy to PostgreSQL, the daily copy
// the planner's start leaves to a process of its own, and kill -9 of that
// process half-way.

#include "app/backupcommands.h"
#include "data/schema.h"
#include "data/sqlitebackup.h"
#include "platform/backupmanifest.h"
#include "platform/exceptions.h"
#include "support/scopedenv.h"
#include "support/tabledump.h"
#include "support/testdatabase.h"
#include "support/widgetsenvironment.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <signal.h>

#include <QMessageBox>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#ifndef VELKORA_PROGRAM
#error "VELKORA_PROGRAM names the program under test"
#endif

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The variable exists only so that its initializer registers the environment before the test
// program's main runs. GoogleTest takes ownership of the object and deletes it, so nothing here
// may.
[[maybe_unused]] testing::Environment* const application =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

// The exit code is -1 for a run that crashed or was killed, which keeps it apart from the codes
// the program itself returns.
struct Outcome {
    int exitCode = -1;
    std::string output;
};

// Starts from the caller's environment, so library paths and the like stay, and overrides what
// would tie a run to this machine: no display is needed, and the home is the given folder.
QProcessEnvironment programEnvironment(const std::string& home) {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VELKORA_HOME", QString::fromStdString(home));
    // A connection set in the developer's own environment must not reach the program under test.
    env.remove("VELKORA_CONNECT");
    // In a build with the address sanitizer, a leak report at exit would change the exit code the
    // tests compare. This replaces whatever options were inherited.
    env.insert("ASAN_OPTIONS", "detect_leaks=0");
    return env;
}

// Runs the program to its end and returns what it printed. It blocks the test meanwhile, so a
// connection the test holds stays open for the whole run.
Outcome runProgram(const std::string& home, const QStringList& arguments,
                   const std::string& input = {}) {
    QProcess process;
    process.setProcessEnvironment(programEnvironment(home));
    process.setWorkingDirectory(QString::fromStdString(home));
    // Standard output and standard error arrive as one text, so the tests can look for a message
    // without knowing which of the two carried it.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(VELKORA_PROGRAM, arguments);
    process.waitForStarted(10000);
    if (!input.empty())
        process.write(QByteArray::fromStdString(input + "\n"));
    // Closing the channel gives the program an end of input after the text already written, so a
    // read from standard input cannot wait for ever.
    process.closeWriteChannel();
    process.waitForFinished(300000);
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            process.readAll().toStdString()};
}

// Picks the entries whose path begins with prefix and cuts the prefix off, so that a part of a
// backup compares with a scan of the folder it came from: under "documents/", the entry
// "documents/2027-01/1/letter.odt" becomes "2027-01/1/letter.odt".
std::vector<BackupManifest::Entry> under(const std::vector<BackupManifest::Entry>& entries,
                                         const std::string& prefix) {
    std::vector<BackupManifest::Entry> out;
    // Taken by value because the path is shortened below, while the caller's list must keep its
    // full paths.
    for (BackupManifest::Entry e : entries)
        if (e.path.rfind(prefix, 0) == 0) {
            e.path = e.path.substr(prefix.size());
            out.push_back(e);
        }
    return out;
}

void writeFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    // The stream is a temporary that closes at the end of this statement, so the text is written
    // out before a program started next reads the file.
    std::ofstream(path, std::ios::trunc) << text;
}

// A practice: its home (settings, documents) and its database in there.
class Practice : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(home.isValid());
        // The first call of db() opens the connection, which stays open after the set-up. A test
        // that needs the database free must reset first itself.
        Schema::ensureSchema(db());
        change("insert into personal (LASTNAME, MEMOTEXT) values ('anna', 'first')");
        // Together with the invoice these are the two documents, and the row above is the one
        // person, that the tests count later.
        writeFile(documents() / "2027-01" / "1" / "letter.odt", "letter of anna");
        writeFile(documents() / "2027-01" / "1" / "invoice.odt", "invoice of anna");
    }

    std::string folder() const { return home.path().toStdString(); }
    std::string databasePath() const { return folder() + "/Velkora.db"; }
    std::string connection() const {
        return "Driver=SQLite3;Database=" + databasePath() + ";Timeout=1500;JournalMode=WAL";
    }
    fs::path documents() const { return fs::path(folder()) / "documents"; }
    std::unique_ptr<Odbc> connect() const {
        // Autocommit is off, so a change stays invisible to the program's own process until it is
        // committed, as change() does.
        auto db = std::make_unique<Odbc>();
        db->connect(connection());
        db->setAutocommit(false);
        return db;
    }
    // Connects on demand: after first.reset() the next call opens the file anew. The tests rely on
    // this to read a database that a restore has meanwhile replaced.
    Odbc& db() {
        if (!first)
            first = connect();
        return *first;
    }
    void change(const std::string& sql) {
        Query q;
        QueryLink link(db(), q);
        q.execSQL(sql);
        db().commit();
    }
    Outcome program(QStringList arguments, const std::string& input = {}) {
        // Prepended in reverse order, so {"--backup", dir} becomes {"--connect", connection,
        // "--backup", dir}.
        arguments.prepend(QString::fromStdString(connection()));
        arguments.prepend("--connect");
        return runProgram(folder(), arguments, input);
    }
    // The one backup folder in parent.
    static std::string onlyBackup(const std::string& parent) {
        // Returns an empty string for no entry as well as for several, so a stray second folder
        // fails the test instead of one being picked by chance.
        std::vector<std::string> found;
        for (const auto& entry : fs::directory_iterator(parent))
            found.push_back(entry.path().string());
        return found.size() == 1 ? found.front() : std::string();
    }

    QTemporaryDir home;
    QTemporaryDir target;
    // Declared after the folders and so destroyed before them: the connection closes before the
    // home that holds its file is removed.
    std::unique_ptr<Odbc> first;
};

} // namespace

TEST_F(Practice, ABackupRestoredPutsBackDatabaseAndDocumentsAndKeepsTheReplacedAside) {
    // The fixture's connection is still open here, so this also shows that a backup, unlike a
    // restore, runs beside a connected workstation.
    const Outcome backup = program({"--backup", target.path()});
    ASSERT_EQ(backup.exitCode, BackupCommands::done) << backup.output;
    const std::string folder = onlyBackup(target.path().toStdString());
    ASSERT_FALSE(folder.empty());
    EXPECT_TRUE(BackupManifest::verify(folder).empty());
    const auto manifest = BackupManifest::read(folder);
    EXPECT_EQ(under(manifest, "documents/").size(), 2u);
    EXPECT_FALSE(under(manifest, "settings/velkora.cfg").empty());
    // Nothing was changed since the backup, so this dump stands for its contents.
    const std::vector<std::string> backedUp = dumpTable(db(), "personal");

    // Work goes on after the backup: data and documents change.
    change("insert into personal (LASTNAME) values ('bert')");
    change("update personal set MEMOTEXT='second' where LASTNAME='anna'");
    writeFile(documents() / "2027-01" / "1" / "letter.odt", "changed letter");
    fs::remove(documents() / "2027-01" / "1" / "invoice.odt");
    writeFile(documents() / "2027-02" / "2" / "new.odt", "new document");
    // The state after the later work is what the refused restore must leave alone and what the
    // successful one must keep aside.
    const std::vector<std::string> replaced = dumpTable(db(), "personal");
    const auto replacedDocuments = BackupManifest::scan(documents().string());

    // Refused while a second workstation is connected; nothing changes.
    const Outcome busy = program({"--restore", QString::fromStdString(folder)});
    // The second workstation is the fixture's own connection, open since the set-up.
    EXPECT_EQ(busy.exitCode, BackupCommands::refused) << busy.output;
    EXPECT_NE(busy.output.find("open at another workstation"), std::string::npos) << busy.output;
    EXPECT_EQ(dumpTable(db(), "personal"), replaced);
    EXPECT_EQ(BackupManifest::scan(documents().string()), replacedDocuments);

    // Without this the next restore would be refused like the one before.
    first.reset();
    const Outcome restored = program({"--restore", QString::fromStdString(folder)});
    ASSERT_EQ(restored.exitCode, BackupCommands::done) << restored.output;
    // The call of db() reconnects, so the rows come from the restored file and not from a
    // connection to the replaced one.
    EXPECT_EQ(dumpTable(db(), "personal"), backedUp);
    // Comparing the whole scan covers all three changes: the altered letter is back, the deleted
    // invoice exists again and the document added later is gone.
    EXPECT_EQ(BackupManifest::scan(documents().string()), under(manifest, "documents/"));

    // The replaced database and documents are kept aside.
    std::string asideDatabase;
    std::string asideDocuments;
    // The local variable folder, the backup's path, hides the method of the same name, hence
    // this->.
    for (const auto& entry : fs::directory_iterator(this->folder())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("Velkora.db.before-restore-", 0) == 0)
            asideDatabase = entry.path().string();
        if (name.rfind("documents.before-restore-", 0) == 0)
            asideDocuments = entry.path().string();
    }
    ASSERT_FALSE(asideDatabase.empty()) << restored.output;
    ASSERT_FALSE(asideDocuments.empty()) << restored.output;
    // An empty result means that the check found nothing wrong.
    EXPECT_EQ(SqliteBackup::quickCheck(asideDatabase), "");
    Odbc aside;
    aside.connect("Driver=SQLite3;Database=" + asideDatabase);
    EXPECT_EQ(dumpTable(aside, "personal"), replaced);
    EXPECT_EQ(BackupManifest::scan(asideDocuments), replacedDocuments);
}

TEST_F(Practice, ABackupThatIsNotCompleteIsRefusedWithNothingChanged) {
    ASSERT_EQ(program({"--backup", target.path()}).exitCode, BackupCommands::done);
    const std::string folder = onlyBackup(target.path().toStdString());
    // The file keeps its name and place, so only a comparison of contents with the manifest can
    // find the change.
    writeFile(fs::path(folder) / "documents" / "2027-01" / "1" / "letter.odt", "tampered");
    first.reset();
    const Outcome outcome = program({"--restore", QString::fromStdString(folder)});
    EXPECT_EQ(outcome.exitCode, BackupCommands::refused);
    EXPECT_NE(outcome.output.find("changed: documents/2027-01/1/letter.odt"), std::string::npos)
        << outcome.output;
    // The one row of the set-up is still there. With the search below for files set aside, this
    // shows that the refusal came before anything was replaced.
    EXPECT_EQ(dumpTable(db(), "personal").size(), 1u);
    for (const auto& entry : fs::directory_iterator(this->folder()))
        EXPECT_EQ(entry.path().filename().string().find("before-restore"), std::string::npos);
}

TEST_F(Practice, ThePlannersStartLeavesTodaysCopyToAProcessOfItsOwn) {
    QProcessEnvironment env = programEnvironment(folder());
    // Fixes the day the program takes for today, and with it the file name awaited below.
    env.insert("VELKORA_BACKUP_TODAY", "2027-02-03");
    QProcess planner;
    planner.setProcessEnvironment(env);
    planner.setWorkingDirectory(QString::fromStdString(folder()));
    planner.start(VELKORA_PROGRAM, {"--connect", QString::fromStdString(connection())});
    ASSERT_TRUE(planner.waitForStarted(10000));
    const fs::path copy = fs::path(folder()) / "backups" / "Velkora-2027-02-03.db";
    // Looks every 50 ms for up to a minute. The deadline uses the steady clock, which a change of
    // the system time does not move.
    const auto giveUp = std::chrono::steady_clock::now() + 60s;
    while (!fs::exists(copy) && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(50ms);
    EXPECT_EQ(planner.state(), QProcess::Running);
    // The planner would run on by itself. The copy is checked only after it has gone.
    planner.kill();
    planner.waitForFinished(10000);
    ASSERT_TRUE(fs::exists(copy));
    EXPECT_EQ(SqliteBackup::quickCheck(copy.string()), "");
}

TEST_F(Practice, AFailedDailyCopyIsLoggedAndToldOnce) {
    first.reset();
    // A database file that is no database any more.
    { std::ofstream(databasePath(), std::ios::trunc) << std::string(8192, 'x'); }
    // A write-ahead log left beside the file could let SQLite bring back pages of the old
    // database. Removing a file that is not there is no error.
    fs::remove(databasePath() + "-wal");
    fs::remove(databasePath() + "-shm");
    // The daily backup is started from this process and not through runProgram, so the settings go
    // into the test's own environment.
    const ScopedEnv homeFolder("VELKORA_HOME", folder());
    const ScopedEnv clock("VELKORA_BACKUP_TODAY", "2027-04-01");
    const ScopedEnv childLeaks("ASAN_OPTIONS", "detect_leaks=0");
    Exceptions::openLog("Velkora test");
    QWidget window;
    // Each round is a new DailyBackup, as at a new start of the planner, so what keeps the message
    // to a single one must outlast the object.
    for (int start = 0; start < 3; ++start) {
        DailyBackup daily(connection(), VELKORA_PROGRAM);
        daily.start(&window);
        ASSERT_TRUE(daily.waitForFinished(60000));
    }
    // The box is found as a child of the window. It is not modal, so a failed backup does not stop
    // the user's work.
    const auto boxes = window.findChildren<QMessageBox*>();
    ASSERT_EQ(boxes.size(), 1);
    EXPECT_TRUE(boxes.front()->text().contains("The daily backup of the database"));
    EXPECT_FALSE(boxes.front()->isModal());
    std::ifstream log(Exceptions::logPath());
    // The extra parentheses around the first iterator are needed: without them the line would
    // declare a function.
    const std::string logged((std::istreambuf_iterator<char>(log)),
                             std::istreambuf_iterator<char>());
    Exceptions::closeReporting();
    EXPECT_NE(logged.find("The daily backup of the database"), std::string::npos) << logged;
    EXPECT_TRUE(SqliteBackup::dailyCopies(SqliteBackup::backupsFolder(databasePath())).empty());
}

TEST_F(Practice, KillingTheCopyHalfWayLeavesTheEarlierCopiesAndNoCopyUnderItsName) {
    // Enough data that the copy takes a moment.
    change("create table ballast (b blob)");
    // The recursion counts from 1 to 60000 and each row holds 4000 random bytes, about 240 MB in
    // all.
    change("insert into ballast with recursive n(i) as (select 1 union all select i+1 from n "
           "where i<60000) select randomblob(4000) from n");
    first.reset();
    const std::string backups = SqliteBackup::backupsFolder(databasePath());
    // True only when the program ended within five minutes with exit code 0. It gets the path of
    // the database file here, not a connection string.
    const auto daily = [&](const char* day) {
        QProcess process;
        QProcessEnvironment env = programEnvironment(folder());
        env.insert("VELKORA_BACKUP_TODAY", day);
        process.setProcessEnvironment(env);
        process.start(VELKORA_PROGRAM, {"--daily-backup", QString::fromStdString(databasePath())});
        return process.waitForFinished(300000) && process.exitCode() == 0;
    };
    ASSERT_TRUE(daily("2027-03-01"));
    ASSERT_TRUE(daily("2027-03-02"));
    // The hash lets the test show later that this copy stayed the same byte for byte, which a
    // check of the database alone would not.
    const std::string earlier = BackupManifest::fileSha256(backups + "/Velkora-2027-03-01.db");

    const std::string partial = SqliteBackup::partialName(backups + "/Velkora-2027-03-03.db");
    QProcess copy;
    QProcessEnvironment env = programEnvironment(folder());
    env.insert("VELKORA_BACKUP_TODAY", "2027-03-03");
    copy.setProcessEnvironment(env);
    copy.start(VELKORA_PROGRAM, {"--daily-backup", QString::fromStdString(databasePath())});
    ASSERT_TRUE(copy.waitForStarted(10000));
    std::error_code ec;
    while (copy.state() == QProcess::Running && fs::file_size(partial, ec) < 4096 * 1000)
        std::this_thread::yield();
    ASSERT_EQ(copy.state(), QProcess::Running) << "the copy ended before it could be killed";
    ::kill(static_cast<pid_t>(copy.processId()), SIGKILL);
    copy.waitForFinished(10000);

    // An exact comparison: a half-made copy of the third day listed here would fail it as much as
    // a lost earlier one.
    EXPECT_EQ(SqliteBackup::dailyCopies(backups),
              (std::vector<std::string>{"Velkora-2027-03-01.db", "Velkora-2027-03-02.db"}));
    EXPECT_EQ(BackupManifest::fileSha256(backups + "/Velkora-2027-03-01.db"), earlier);
    EXPECT_EQ(SqliteBackup::quickCheck(backups + "/Velkora-2027-03-02.db"), "");

    // The next start of the day makes the copy and takes the half one away.
    ASSERT_TRUE(daily("2027-03-03"));
    // The unfinished file does not keep the day's copy from being made, and it does not stay
    // behind either.
    EXPECT_FALSE(fs::exists(partial));
    EXPECT_EQ(SqliteBackup::quickCheck(backups + "/Velkora-2027-03-03.db"), "");
}

TEST_F(Practice, AFullBackupKilledHalfWayIsNeverTakenForABackup) {
    change("create table ballast (b blob)");
    change("insert into ballast with recursive n(i) as (select 1 union all select i+1 from n "
           "where i<60000) select randomblob(4000) from n");
    first.reset();
    QProcess backup;
    backup.setProcessEnvironment(programEnvironment(folder()));
    backup.start(VELKORA_PROGRAM,
                 {"--connect", QString::fromStdString(connection()), "--backup", target.path()});
    ASSERT_TRUE(backup.waitForStarted(10000));
    std::string half;
    std::error_code ec;
    while (backup.state() == QProcess::Running && half.empty()) {
        // Waits for a file still being written to pass 4,096,000 bytes, a small part of the 240 MB
        // or so, and notes its folder as the unfinished backup.
        for (const auto& entry : fs::recursive_directory_iterator(target.path().toStdString(), ec))
            if (entry.path().extension() == ".partial" && entry.file_size(ec) > 4096 * 1000)
                half = entry.path().parent_path().string();
        std::this_thread::yield();
    }
    ASSERT_EQ(backup.state(), QProcess::Running) << "the backup ended before it could be killed";
    ::kill(static_cast<pid_t>(backup.processId()), SIGKILL);
    // SIGKILL cannot be caught, so the program gets no chance to tidy up. Waiting makes sure that
    // it no longer writes when the folder is examined.
    backup.waitForFinished(10000);

    // The missing manifest is what tells this folder from a finished backup, and the restore below
    // names it as its reason.
    EXPECT_FALSE(fs::exists(fs::path(half) / BackupManifest::fileName));
    const Outcome outcome = program({"--restore", QString::fromStdString(half)});
    EXPECT_EQ(outcome.exitCode, BackupCommands::refused) << outcome.output;
    EXPECT_NE(outcome.output.find("no manifest"), std::string::npos) << outcome.output;
    EXPECT_EQ(dumpTable(db(), "personal").size(), 1u);
}

TEST_F(Practice, TheCopyToPostgreSQLSaysEveryTableComparesEqual) {
    TestDatabase postgres(Engine::PostgreSQL);
    if (!postgres.available())
        GTEST_SKIP() << postgres.skipReason();
    first.reset();
    // The connection string comes on standard input, never in the process list.
    const Outcome copied = program({"--copy-database", "-"}, postgres.connectionString());
    EXPECT_EQ(copied.exitCode, BackupCommands::done) << copied.output;
    EXPECT_NE(copied.output.find("personal: 1 rows, 1 copied, checksum equal"), std::string::npos)
        << copied.output;
    // The target now holds the rows of the first copy. The second run must refuse instead of
    // adding to them or replacing them. It passes the connection as an argument, so both ways of
    // giving it are covered.
    const Outcome again =
        program({"--copy-database", QString::fromStdString(postgres.connectionString())});
    EXPECT_EQ(again.exitCode, BackupCommands::refused) << again.output;
    EXPECT_NE(again.output.find("already holds data"), std::string::npos) << again.output;
}

TEST(BackupCommands, OnAServerDatabaseTheBackupNamesTheServersTools) {
    const QTemporaryDir home;
    const QTemporaryDir target;
    // The refusal is expected for the kind of database alone, so no server has to answer under
    // this name.
    const std::string server = "Driver={PostgreSQL Unicode};Servername=db.example;Database=velkora";
    for (const char* option : {"--backup", "--restore"}) {
        const Outcome outcome =
            runProgram(home.path().toStdString(),
                       {"--connect", QString::fromStdString(server), option, target.path()});
        EXPECT_EQ(outcome.exitCode, BackupCommands::refused) << option;
        EXPECT_NE(outcome.output.find("pg_dump"), std::string::npos) << outcome.output;
    }
    // A refused backup must not leave even an empty folder that could be mistaken for one.
    EXPECT_TRUE(fs::is_empty(target.path().toStdString()));
}

TEST(BackupCommands, TheDatabaseFileOfAConnectionString) {
    // The plain case: the value ends at the semicolon, and an absolute path comes back as it is.
    EXPECT_EQ(BackupCommands::databaseFile("Driver=SQLite3;Database=/data/Velkora.db;Timeout=1"),
              "/data/Velkora.db");
    // Keys count in any case, the driver may have a longer name, and braces around a value are
    // taken off while the blank inside stays.
    EXPECT_EQ(BackupCommands::databaseFile("driver={SQLite3 ODBC Driver};database={/a b/v.db}"),
              "/a b/v.db");
    // A relative name is completed with the current folder, so the result depends on where the
    // program was started.
    EXPECT_EQ(BackupCommands::databaseFile("Driver=SQLite3;Database=v.db"),
              (fs::current_path() / "v.db").string());
    // An empty result means that no SQLite file is known: here the driver is another one, and
    // below a data source name does not tell which driver or file it stands for.
    EXPECT_EQ(BackupCommands::databaseFile("Driver={PostgreSQL Unicode};Database=velkora"), "");
    EXPECT_EQ(BackupCommands::databaseFile("DSN=practice"), "");
}
