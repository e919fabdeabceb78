// Copies of the embedded database through SQLite's online backup: taken while
// another workstation (a process of its own) books and moves entries without
// pause, a copy is one committed state holding everything committed before
// it began; the daily copies keep the newest 14 over 15 days of starts; a
// failing copy leaves the earlier ones and no half copy behind; the
// exclusive lock is refused while a workstation is connected.

#include "data/schema.h"
#include "data/sqlitebackup.h"
#include "platform/backupmanifest.h"
#include "platform/settings.h"
#include "support/scopedenv.h"
#include "support/testdatabase.h"

#include <gtest/gtest.h>

#include <sqlite3.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDate>
#include <QTemporaryDir>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::string databasePath(const TestDatabase& t) {
    return t.folder() + "/velkora.db";
}

// One number read from a database file with SQLite itself.
long long number(const std::string& path, const std::string& sql) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* statement = nullptr;
    long long value = -1;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
        value = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return value;
}

// The file format versions in the header: 1 rollback journal, 2 WAL.
int fileFormat(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    char header[20] = {};
    file.read(header, sizeof header);
    return header[18];
}

long long committedBookings(Odbc& db) {
    Query q;
    QueryLink link(db, q);
    q.execSQL("select count(*) as N from entries");
    long long n = 0;
    while (q.next())
        n = std::stoll(q.text("N"));
    return n;
}

// One booking of the next entry, moving the previous one to employee 2.
void book(Query& q, long n) {
    const std::string from = "'2027-01-01 08:00:00'";
    q.execSQL("insert into entries values (1, datetime(" + from + ", '+" + std::to_string(n) +
              " minutes'), datetime(" + from + ", '+" + std::to_string(n + 1) +
              " minutes'), '1899-12-30 00:01:00', " + std::to_string(n) + ")");
    if (n > 1)
        q.execSQL("update entries set EMPLOYEE_ID=2 where APP_ID=" + std::to_string(n - 1));
}

// A workstation of its own that books one entry per change and moves the
// previous one, without pause, until it is killed.
pid_t startBookingWorkstation(const std::string& connection) {
    const pid_t pid = fork();
    if (pid != 0)
        return pid;
    Odbc db;
    db.connect(connection);
    db.setAutocommit(false);
    Query q;
    db.link(&q);
    for (long n = 1;; ++n) {
        try {
            book(q, n);
            db.commit();
        } catch (const std::exception&) {
            db.rollback();
            --n;
        }
    }
}

class DailyCopies : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(database.available());
        Schema::ensureSchema(database.db());
        Query q;
        QueryLink link(database.db(), q);
        q.execSQL("insert into personal (LASTNAME) values ('anna')");
        database.db().commit();
    }

    void startOn(const QDate& day) {
        const ScopedEnv clock("VELKORA_BACKUP_TODAY",
                              day.toString(QStringLiteral("yyyy-MM-dd")).toStdString());
        SqliteBackup::writeDailyCopy(databasePath(database), SqliteBackup::keptCopies(),
                                     SqliteBackup::today());
    }
    std::string folder() const { return SqliteBackup::backupsFolder(databasePath(database)); }

    TestDatabase database{Engine::SQLite};
};

} // namespace

TEST(SqliteBackup, CopyWhileAnotherWorkstationBooksHoldsEveryCommittedRowAndPassesItsCheck) {
    TestDatabase database(Engine::SQLite);
    ASSERT_TRUE(database.available());
    Schema::ensureSchema(database.db());
    const pid_t writer = startBookingWorkstation(database.connectionString());
    ASSERT_GT(writer, 0);
    struct Stop {
        pid_t pid;
        ~Stop() {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    } stop{writer};
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (committedBookings(database.db()) < 200 && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));

    for (int round = 0; round < 5; ++round) {
        const long long before = committedBookings(database.db());
        const std::string copy = database.folder() + "/copy" + std::to_string(round) + ".db";
        SqliteBackup::copyDatabase(databasePath(database), copy);
        EXPECT_EQ(SqliteBackup::quickCheck(copy), "");
        const long long rows = number(copy, "select count(*) from entries");
        EXPECT_GE(rows, before);
        // One state: every booking in it, each change whole (the move of the
        // previous entry came with the booking of the next).
        EXPECT_EQ(number(copy, "select max(APP_ID) from entries"), rows);
        EXPECT_EQ(number(copy, "select count(distinct APP_ID) from entries where APP_ID<=" +
                                   std::to_string(before)),
                  before);
        EXPECT_EQ(number(copy, "select count(*) from entries where EMPLOYEE_ID=1"), 1);
        EXPECT_FALSE(fs::exists(SqliteBackup::partialName(copy)));
        // The copy is a plain file: it opens without -wal and -shm files.
        EXPECT_EQ(fileFormat(copy), 1);
    }
    EXPECT_GT(committedBookings(database.db()), 200);
}

TEST_F(DailyCopies, FifteenDaysOfStartsKeepTheNewestFourteen) {
    const QDate first(2027, 3, 1);
    for (int day = 0; day < 15; ++day) {
        startOn(first.addDays(day));
        startOn(first.addDays(day)); // a second start on the same day writes nothing
    }
    const std::vector<std::string> copies = SqliteBackup::dailyCopies(folder());
    ASSERT_EQ(copies.size(), 14u);
    EXPECT_EQ(copies.front(), "Velkora-2027-03-02.db");
    EXPECT_EQ(copies.back(), "Velkora-2027-03-15.db");
    for (const std::string& name : copies) {
        EXPECT_EQ(SqliteBackup::quickCheck(folder() + "/" + name), "") << name;
        EXPECT_EQ(number(folder() + "/" + name, "select count(*) from personal"), 1) << name;
    }
    EXPECT_EQ(fs::status(folder()).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(DailyCopies, TheSettingSetsHowManyAreKept) {
    const QTemporaryDir home;
    const ScopedEnv homeFolder("VELKORA_HOME", home.path().toStdString());
    ASSERT_TRUE(Settings::setValue(Settings::backupCopies, "3"));
    EXPECT_EQ(SqliteBackup::keptCopies(), 3);
    for (int day = 1; day <= 5; ++day)
        startOn(QDate(2027, 4, day));
    EXPECT_EQ(SqliteBackup::dailyCopies(folder()),
              (std::vector<std::string>{"Velkora-2027-04-03.db", "Velkora-2027-04-04.db",
                                        "Velkora-2027-04-05.db"}));
}

TEST_F(DailyCopies, AFailedCopyLeavesTheEarlierOnesAndNoHalfCopy) {
    startOn(QDate(2027, 5, 1));
    startOn(QDate(2027, 5, 2));
    const std::string kept = folder() + "/Velkora-2027-05-02.db";
    const std::string before = BackupManifest::fileSha256(kept);

    // A database file that is no database any more.
    database.db().disconnect();
    { std::ofstream(databasePath(database), std::ios::trunc) << std::string(8192, 'x'); }
    fs::remove(databasePath(database) + "-wal");
    fs::remove(databasePath(database) + "-shm");
    const ScopedEnv clock("VELKORA_BACKUP_TODAY", "2027-05-03");
    EXPECT_THROW(SqliteBackup::writeDailyCopy(databasePath(database), 14, SqliteBackup::today()),
                 SqliteBackup::Failure);
    EXPECT_EQ(SqliteBackup::dailyCopies(folder()),
              (std::vector<std::string>{"Velkora-2027-05-01.db", "Velkora-2027-05-02.db"}));
    EXPECT_EQ(BackupManifest::fileSha256(kept), before);
    EXPECT_FALSE(fs::exists(SqliteBackup::partialName(folder() + "/Velkora-2027-05-03.db")));
}

TEST_F(DailyCopies, AHalfCopyLeftByAKilledCopyIsRemovedByTheNext) {
    const std::string half = SqliteBackup::partialName(folder() + "/Velkora-2027-06-01.db");
    fs::create_directories(folder());
    std::ofstream(half) << "half";
    startOn(QDate(2027, 6, 1));
    EXPECT_FALSE(fs::exists(half));
    EXPECT_EQ(SqliteBackup::quickCheck(folder() + "/Velkora-2027-06-01.db"), "");
}

TEST(SqliteBackup, TheExclusiveLockIsRefusedWhileAWorkstationIsConnected) {
    TestDatabase database(Engine::SQLite);
    ASSERT_TRUE(database.available());
    Schema::ensureSchema(database.db());
    // The second workstation has read once and sits idle.
    EXPECT_GE(committedBookings(database.second()), 0);
    database.db().disconnect();
    EXPECT_THROW(SqliteBackup::ExclusiveDatabase(databasePath(database), 200), SqliteBackup::Busy);
    database.second().disconnect();
    {
        SqliteBackup::ExclusiveDatabase lock(databasePath(database), 200);
        // Nobody else gets in meanwhile.
        EXPECT_ANY_THROW({
            auto other = database.connect();
            committedBookings(*other);
        });
    }
    EXPECT_EQ(committedBookings(*database.connect()), 0);
}

TEST(SqliteBackup, ReplaceWithPutsTheWholeCopyInPlace) {
    TestDatabase database(Engine::SQLite);
    ASSERT_TRUE(database.available());
    Schema::ensureSchema(database.db());
    Query q;
    {
        QueryLink link(database.db(), q);
        q.execSQL("insert into personal (LASTNAME) values ('kept')");
        database.db().commit();
    }
    const std::string copy = database.folder() + "/copy.db";
    SqliteBackup::copyDatabase(databasePath(database), copy);
    {
        QueryLink link(database.db(), q);
        q.execSQL("insert into personal (LASTNAME) values ('later')");
        database.db().commit();
    }
    database.db().disconnect();
    {
        SqliteBackup::ExclusiveDatabase lock(databasePath(database));
        lock.copyTo(database.folder() + "/aside.db");
        lock.replaceWith(copy);
    }
    EXPECT_EQ(number(databasePath(database), "select count(*) from personal"), 1);
    EXPECT_EQ(number(database.folder() + "/aside.db", "select count(*) from personal"), 2);
}
