// The SQLite database file removed, replaced or read-only under a running
// connection: a removed or replaced file (noticed by its device and inode,
// from the path alone) takes no further change and the change watcher's look
// says so; a read-only file refuses changes in plain words. Every refusal
// leaves the connection usable for reading and no change open.

#include "data/changewatch.h"
#include "support/connectionlosttest.h"
#include "support/testdatabase.h"

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <optional>

namespace {

constexpr const char* readOnlyChildRole = "VELKORA_READONLY_DATABASE";

int rowsOf(const std::string& connection, const std::string& where = "1=1") {
    Odbc fresh;
    fresh.connect(connection);
    Query q;
    QueryLink link(fresh, q);
    q.execSQL("select count(*) as N from items where " + where);
    return q.next() ? std::stoi(q.text("N")) : -1;
}

class DatabaseFileTest : public testing::Test {
protected:
    void SetUp() override {
        base_ = std::make_unique<TestDatabase>(Engine::SQLite);
        link_ = std::make_unique<QueryLink>(db(), q_);
        q_.execSQL("create table items (ID INTEGER PRIMARY KEY)");
        q_.execSQL("insert into items values (1)");
        db().commit();
    }
    void TearDown() override {
        link_.reset();
        base_.reset();
    }
    Odbc& db() { return base_->db(); }
    std::string file() const { return base_->folder() + "/velkora.db"; }

    // A write is refused with the text, nothing stays open, reads go on.
    void expectWritesRefused(const std::string& text) {
        const auto refused = lossOf([&] { q_.execSQL("insert into items values (2)"); });
        ASSERT_TRUE(refused);
        EXPECT_EQ(std::string(refused->what()), text);
        db().rollback();
        EXPECT_FALSE(db().inChange());
        q_.execSQL("select count(*) as N from items");
        ASSERT_TRUE(q_.next());
        q_.closeSQL();
    }

    std::unique_ptr<TestDatabase> base_;
    Query q_;
    std::unique_ptr<QueryLink> link_;
};

TEST_F(DatabaseFileTest, ARemovedFileTakesNoChangeAndTheWatchSaysSo) {
    ChangeWatch watch(db());
    // A change open when the file goes is not saved into the removed file.
    q_.execSQL("insert into items values (3)");
    ASSERT_EQ(std::remove(file().c_str()), 0);
    const auto atCommit = lossOf([&] { db().commit(); });
    ASSERT_TRUE(atCommit);
    EXPECT_TRUE(atCommit->changeLost());
    EXPECT_EQ(std::string(atCommit->what()), fileGoneText(db().databaseFile(), true));
    db().rollback();

    expectWritesRefused(fileGoneText(db().databaseFile(), false));
    EXPECT_TRUE(lossOf([&] { watch.othersChanged(); }));
    EXPECT_TRUE(lossOf([&] { db().beginChange(); }));
    EXPECT_FALSE(db().inChange());
}

TEST_F(DatabaseFileTest, AReplacedFileTakesNoChangeOfTheOldConnection) {
    ChangeWatch watch(db());
    // Another database file of the same tables moved over the path.
    const std::string other = base_->folder() + "/other.db";
    {
        Odbc maker;
        maker.connect("Driver=SQLite3;Database=" + other + ";JournalMode=DELETE");
        Query m;
        QueryLink link(maker, m);
        m.execSQL("create table items (ID INTEGER PRIMARY KEY)");
        maker.commit();
    }
    ASSERT_EQ(std::rename(other.c_str(), file().c_str()), 0);
    EXPECT_TRUE(lossOf([&] { watch.othersChanged(); }));
    expectWritesRefused(fileGoneText(db().databaseFile(), false));
    EXPECT_EQ(rowsOf(base_->connectionString(), "ID=2"), 0) << "the new file got nothing";
}

TEST_F(DatabaseFileTest, TheFileUnchangedKeepsEveryChange) {
    ChangeWatch watch(db());
    q_.execSQL("insert into items values (2)");
    db().commit();
    EXPECT_FALSE(watch.othersChanged());
    EXPECT_EQ(rowsOf(base_->connectionString()), 2);
}

// Read-only for the user who runs the program: the test runs its check as
// another user (nobody) when it runs as root, who may write any file.
TEST_F(DatabaseFileTest, AReadOnlyFileRefusesChangesInPlainWords) {
    link_.reset();
    base_->db().disconnect();
    QTemporaryDir shared;
    ::chmod(shared.path().toLocal8Bit().constData(), 0777);
    const std::string copy = shared.path().toStdString() + "/readonly.db";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(file()), QString::fromStdString(copy)));
    ::chmod(copy.c_str(), 0644);
    QProcess child;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(readOnlyChildRole, QString::fromStdString(copy));
    child.setProcessEnvironment(env);
    child.setProcessChannelMode(QProcess::MergedChannels);
    const QStringList test{"--gtest_filter=ReadOnlyChild.*"};
    const QString self = QString::fromStdString(std::filesystem::read_symlink("/proc/self/exe"));
    if (geteuid() == 0)
        child.start("setpriv",
                    QStringList{"--reuid=nobody", "--regid=nogroup", "--clear-groups", self} +
                        test);
    else
        child.start(self, test);
    ASSERT_TRUE(child.waitForFinished(60000));
    const std::string out = child.readAll().toStdString();
    EXPECT_EQ(child.exitCode(), 0) << out;
    EXPECT_NE(out.find("[  PASSED  ] 1 test"), std::string::npos) << out;
}

TEST(ReadOnlyChild, RefusesTheWriteAndGoesOnReading) {
    const char* path = std::getenv(readOnlyChildRole);
    if (!path)
        GTEST_SKIP() << "run by DatabaseFileTest.AReadOnlyFileRefusesChangesInPlainWords";
    if (geteuid() != 0)
        ::chmod(path, 0444);
    Odbc db;
    db.connect(std::string("Driver=SQLite3;Timeout=1500;JournalMode=WAL;Database=") + path);
    db.setAutocommit(false);
    Query q;
    QueryLink link(db, q);
    q.execSQL("select count(*) as N from items");
    ASSERT_TRUE(q.next());
    EXPECT_EQ(q.text("N"), "1");
    q.closeSQL();
    const auto refused = lossOf([&] { q.execSQL("insert into items values (2)"); });
    ASSERT_TRUE(refused);
    EXPECT_EQ(std::string(refused->what()), readOnlyText(db.databaseFile()));
    db.rollback();
    EXPECT_FALSE(db.inChange());
}

} // namespace
