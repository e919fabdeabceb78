// The SQLite database file removed, replaced or read-only under a running
// connection: a removed or replaced file (noticed by its device and inode,
// from the path alone) takes no further change and the change watcher's look
// says so; a read-only file refuses changes in plain words. Every refusal
// leaves the connection usable for reading and no change open.

#include "data/changewatch.h"
#include "support/connectionlosttest.h"
#include "support/testdatabase.h"

#include <QFile>
#include <QTemporaryDir>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <optional>

namespace {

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

// What a connection of the user does with a read-only database file: ""
// when it reads, its write is refused with the read-only text and nothing
// stays open; else what went wrong.
std::string readOnlyCheck(const std::string& path) {
    try {
        Odbc db;
        db.connect("Driver=SQLite3;Timeout=1500;JournalMode=WAL;Database=" + path);
        db.setAutocommit(false);
        Query q;
        QueryLink link(db, q);
        q.execSQL("select count(*) as N from items");
        if (!q.next() || q.text("N") != "1")
            return "the data cannot be read";
        q.closeSQL();
        try {
            q.execSQL("insert into items values (2)");
            return "the write was not refused";
        } catch (const ConnectionLost& e) {
            if (e.what() != readOnlyText(db.databaseFile()))
                return std::string("refused with: ") + e.what();
        }
        db.rollback();
        if (db.inChange())
            return "a change stays open";
    } catch (const std::exception& e) {
        return std::string("failed: ") + e.what();
    }
    return {};
}

// Read-only for the user who runs the program. Run as root, who may write
// any file, the check runs in a child process of another user (nobody).
TEST_F(DatabaseFileTest, AReadOnlyFileRefusesChangesInPlainWords) {
    link_.reset();
    base_->db().disconnect();
    QTemporaryDir shared;
    ::chmod(shared.path().toLocal8Bit().constData(), 0777);
    const std::string copy = shared.path().toStdString() + "/readonly.db";
    ASSERT_TRUE(QFile::copy(QString::fromStdString(file()), QString::fromStdString(copy)));
    ::chmod(copy.c_str(), geteuid() == 0 ? 0644 : 0444);
    int report[2];
    ASSERT_EQ(pipe(report), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        close(report[0]);
        const bool other = geteuid() != 0 || (setgid(65534) == 0 && setuid(65534) == 0);
        const std::string failure = other ? readOnlyCheck(copy) : "cannot become nobody";
        [[maybe_unused]] const ssize_t n = write(report[1], failure.data(), failure.size());
        _exit(failure.empty() ? 0 : 1);
    }
    close(report[1]);
    std::string failure;
    char buffer[512];
    for (ssize_t n; (n = read(report[0], buffer, sizeof buffer)) > 0;)
        failure.append(buffer, static_cast<std::size_t>(n));
    close(report[0]);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_EQ(failure, "");
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

} // namespace
