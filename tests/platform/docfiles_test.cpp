// Document files: file times on the wall clock, the version check against
// the stamp in whole seconds, copying with a progress bar and without ever
// leaving a partial file or replacing a document, folders, deleting and
// renaming, and paths that must stay inside the documents folder: no file
// function follows a link, leaves the folder or opens anything but a folder
// or a plain file.

#include "platform/containedpath.h"
#include "platform/docfiles.h"
#include "platform/exceptions.h"
#include "platform/filestreamprogress.h"
#include "platform/messages.h"
#include "support/dialoganswerer.h"
#include "support/scopedenv.h"
#include "support/widgetsenvironment.h"

#include <gtest/gtest.h>

#include <QProgressBar>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

namespace fs = std::filesystem;

namespace {

// Registering the environment while globals are initialised puts it in place before the first test
// runs. GoogleTest takes ownership of it, so the pointer must not be deleted here, and it is kept
// only to give the call a place at namespace scope.
[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

// The temporary folder is the documents folder.
class DocFilesTest : public testing::Test {
protected:
    // The source is a callable that captures this fixture, so it must not outlive the test.
    // TearDown clears it before the temporary folder and the fixture are gone. A test may install
    // another source in its body and needs no cleanup of its own.
    void SetUp() override {
        setDocumentsFolderSource([this] { return dir.path().toStdString(); });
    }
    void TearDown() override { setDocumentsFolderSource(nullptr); }

    std::string path(const std::string& name) const {
        return (fs::path(dir.path().toStdString()) / name).string();
    }
    // The stream is a temporary that is closed at the end of its statement, so the content is on
    // disk before the path is returned. Binary mode keeps the bytes exactly as given.
    std::string writeFile(const std::string& name, const std::string& content) const {
        std::ofstream(path(name), std::ios::binary) << content;
        return path(name);
    }
    // Sets the modification time to the nanosecond and leaves the access time alone through
    // UTIME_OMIT. The first array element is the access time, the second the modification time. A
    // failed ASSERT here ends only this helper, and the calling test goes on, marked as failed.
    static void setModified(const std::string& file, FileTime time) {
        const struct timespec times[2] = {
            {0, UTIME_OMIT},
            {static_cast<time_t>(time.seconds), static_cast<long>(time.nanoseconds)}};
        ASSERT_EQ(::utimensat(AT_FDCWD, file.c_str(), times, 0), 0);
    }
    static mode_t modeOf(const std::string& file) {
        struct stat st {};
        ::stat(file.c_str(), &st);
        // The mask drops the file type bits and keeps the permissions with setuid, setgid and
        // sticky, so the result compares directly with a value such as 0640.
        return st.st_mode & 07777;
    }
    // Hidden names are listed too, while "." and ".." are not, so a leftover temporary file shows
    // up whatever it is called. The order is unspecified: compare the count, or the whole list
    // when one entry is expected.
    std::vector<std::string> folderEntries() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir.path().toStdString()))
            names.push_back(entry.path().filename().string());
        return names;
    }

    QTemporaryDir dir;
};

// The fixed seed gives the same bytes on each run, so a failure can be repeated. Data without a
// repeating pattern lets the comparison catch chunks that are lost, doubled or swapped.
std::string randomBytes(std::size_t size) {
    std::mt19937 random(12345);
    std::string data(size, '\0');
    for (char& c : data)
        c = static_cast<char>(random() & 0xFF);
    return data;
}

// ---------------------------------------------------------------- file times

TEST_F(DocFilesTest, FileTimesAreReadOnTheLocalWallClock) {
    // The C library takes up a changed TZ reliably only after tzset, so each change of the
    // variable here is followed by that call.
    ScopedEnv zone("TZ", "Europe/Berlin");
    tzset();
    // 2024-07-01 12:00:00 in Berlin (summer time) is 10:00:00 UTC.
    const TDateTime noon = DateTime::encodeDateTime(2024, 7, 1, 12, 0, 0);
    // Berlin is two hours ahead of UTC in July and one in January, so one fixed offset could not
    // satisfy both checks: 12:00 becomes 10:00 UTC, and 08:30:15 becomes 07:30:15 UTC.
    const FileTime fileTime = dateTimeToFileTime(noon);
    EXPECT_EQ(fileTime.seconds, 1719828000);
    EXPECT_DOUBLE_EQ(fileTimeToDateTime(fileTime), noon);
    // Winter time: 2024-01-15 08:30:15 is 07:30:15 UTC.
    EXPECT_EQ(dateTimeToFileTime(DateTime::encodeDateTime(2024, 1, 15, 8, 30, 15)).seconds,
              1705303815);
    ScopedEnv utc("TZ", "UTC");
    tzset();
    // The file time is a count of seconds independent of the zone. The same value that read as
    // 12:00 in Berlin must read as 10:00 once the zone is UTC.
    EXPECT_DOUBLE_EQ(fileTimeToDateTime(fileTime), DateTime::encodeDateTime(2024, 7, 1, 10, 0, 0));
}

TEST_F(DocFilesTest, TimesWithoutAWallClockReadingFail) {
    try {
        // 400000000000 seconds are more than 12000 years after 1970, far past the last four-digit
        // year. ADD_FAILURE is needed because a conversion that returned quietly would otherwise
        // pass the test.
        fileTimeToDateTime({400000000000LL, 0}); // beyond the year 9999
        ADD_FAILURE() << "converted";
    } catch (const ProgException& e) {
        EXPECT_NE(e.message().find("FileTimeToSystemTime conversion error"), std::string::npos);
    }
    try {
        // NaN compares false with both ends of a range, so a check written as "too small or too
        // large" would let it through.
        dateTimeToFileTime(std::nan(""));
        ADD_FAILURE() << "converted";
    } catch (const ProgException& e) {
        EXPECT_NE(e.message().find("SystemTimeToFileTime conversion error"), std::string::npos);
    }
}

// The stamp is checked in both directions: as the file time found on disk, nanoseconds included if
// the comparison covers them, and converted back to the date the caller passed in.
TEST_F(DocFilesTest, SetDocFileTimeStampsTheFile) {
    const std::string file = writeFile("letter.odt", "x");
    const TDateTime stamp = DateTime::encodeDateTime(2023, 11, 5, 14, 7, 9);
    setDocFileTime(file, stamp);
    EXPECT_EQ(findFile(file).lastWrite, dateTimeToFileTime(stamp));
    EXPECT_DOUBLE_EQ(fileTimeToDateTime(findFile(file).lastWrite), stamp);
}

TEST_F(DocFilesTest, SetDocFileTimeOfAMissingFileSaysSo) {
    // The answerer is given its replies in advance and records each box in seen. The failure has
    // two halves that are checked apart: the user gets a message, then AbortException ends the
    // action.
    DialogAnswerer user({QMessageBox::Ok});
    const std::string file = path("gone.odt");
    EXPECT_THROW(setDocFileTime(file, DateTime::encodeDate(2024, 1, 1)), AbortException);
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].text, "Error opening " + file);
    EXPECT_EQ(user.seen[0].caption, "Confirm...");
    EXPECT_EQ(user.seen[0].icon, QMessageBox::Warning);
}

// ---------------------------------------------------------------- versions

TEST_F(DocFilesTest, TheVersionCheckComparesWholeSeconds) {
    const std::string file = writeFile("letter.odt", "x");
    const TDateTime stamp = DateTime::encodeDateTime(2024, 5, 17, 9, 30, 0);
    const FileTime stampTime = dateTimeToFileTime(stamp);
    // These two strings must stay alive as long as the table below, which holds pointers into
    // them. The question about a newer file names the file between two message parts, while the
    // one about an older file is a single message.
    const std::string newer = loadStr(50) + file + "\n" + loadStr(81);
    const std::string older = loadStr(51);
    struct Case {
        std::int64_t seconds;
        std::int64_t nanoseconds;
        QMessageBox::StandardButton answer; // NoButton: no question expected
        const char* question;
    };
    // Offsets are added to the stamp. A file 0.9 seconds later still counts as the same version,
    // so the fraction is cut off and not rounded up to the next second. One full second either way
    // brings a question, with its own text for each direction.
    const Case cases[] = {
        {0, 0, QMessageBox::NoButton, nullptr},
        {0, 900000000, QMessageBox::NoButton, nullptr}, // the same second
        {1, 0, QMessageBox::Yes, newer.c_str()},
        {1, 0, QMessageBox::No, newer.c_str()},
        {-1, 0, QMessageBox::Yes, older.c_str()},
        {-1, 0, QMessageBox::No, older.c_str()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.seconds) + " s " + std::to_string(c.answer));
        setModified(file, {stampTime.seconds + c.seconds, c.nanoseconds});
        DialogAnswerer user({c.answer});
        // Yes goes on with the file as found and returns its data, whose name is the bare file
        // name without the folder. No aborts. The cases without a question take the same path as
        // Yes.
        if (c.answer == QMessageBox::No) {
            EXPECT_THROW(checkFileVersion(file, stamp), AbortException);
        } else {
            EXPECT_EQ(checkFileVersion(file, stamp).name, "letter.odt");
        }
        if (!c.question) {
            EXPECT_TRUE(user.seen.empty());
            continue;
        }
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_EQ(user.seen[0].text, c.question);
        EXPECT_EQ(user.seen[0].icon, QMessageBox::Warning);
        EXPECT_EQ(user.seen[0].buttons, QMessageBox::Yes | QMessageBox::No);
        EXPECT_EQ(user.unexpected, 0);
    }
}

TEST_F(DocFilesTest, AMissingFileIsNotAvailable) {
    DialogAnswerer user({QMessageBox::Ok});
    const std::string file = path("missing.odt");
    EXPECT_THROW(findFile(file), AbortException);
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].text, "Not available " + file);
    EXPECT_EQ(user.seen[0].icon, QMessageBox::Information);
}

// ---------------------------------------------------------------- copying

TEST_F(DocFilesTest, CopyingMovesTheBarFromStartToEnd) {
    const std::string data = randomBytes(20 * 1024 * 1024);
    const std::string source = writeFile("big.odt", data);
    const std::string target = path("copy.odt");
    QProgressBar bar;
    // The bar starts away from 0 because valueChanged is sent only when the value really changes.
    // From 50, the reset to 0 is seen as the first recorded position.
    bar.setValue(50);
    std::vector<int> positions;
    bool visibleWhileCopying = false;
    // Visibility is sampled inside the signal because the bar is hidden again by the time
    // copyDocFile returns. One sighting during the copy is enough.
    QObject::connect(&bar, &QProgressBar::valueChanged, [&](int value) {
        positions.push_back(value);
        visibleWhileCopying = visibleWhileCopying || bar.isVisible();
    });

    copyDocFile(source, target, &bar);

    EXPECT_EQ(readFile(target), data);
    ASSERT_GT(positions.size(), 100u) << "the bar moves as the copy goes";
    EXPECT_EQ(positions.front(), 0);
    EXPECT_TRUE(std::is_sorted(positions.begin(), positions.end()));
    EXPECT_EQ(positions.back(), bar.maximum());
    // The bar counts chunks of 64 KiB and not bytes: 20 MiB make 320 steps. The positions must
    // never go back and must end exactly at that maximum.
    EXPECT_EQ(bar.maximum(), 20 * 1024 * 1024 / (64 * 1024));
    EXPECT_TRUE(visibleWhileCopying);
    EXPECT_FALSE(bar.isVisible());
}

TEST_F(DocFilesTest, AnEmptyFileIsCopiedWithoutMovingTheBar) {
    const std::string source = writeFile("empty.odt", "");
    const std::string target = path("copy.odt");
    QProgressBar bar;
    // The value is set before the signal is connected, so this change is not counted as a move.
    // With no bytes there is no first chunk to derive a range from, and the bar keeps Qt's default
    // maximum of 100.
    bar.setValue(0);
    int moves = 0;
    QObject::connect(&bar, &QProgressBar::valueChanged, [&] { ++moves; });

    copyDocFile(source, target, &bar);

    EXPECT_TRUE(fs::exists(target));
    EXPECT_EQ(fs::file_size(target), 0u);
    EXPECT_EQ(moves, 0);
    EXPECT_EQ(bar.value(), 0);
    EXPECT_EQ(bar.maximum(), 100);
}

TEST_F(DocFilesTest, CopyingWithoutABarCopiesAllTheSame) {
    // The size is no multiple of the 64 KiB chunk: one full chunk is followed by 34464 bytes, so
    // the short last chunk must be written as well.
    const std::string data = randomBytes(100000);
    const std::string source = writeFile("doc.odt", data);
    copyDocFile(source, path("copy.odt"), nullptr);
    EXPECT_EQ(readFile(path("copy.odt")), data);
}

TEST_F(DocFilesTest, ATargetThatCannotBeCreatedLeavesNothing) {
    const std::string source = writeFile("doc.odt", "content");
    // A plain file in place of a folder makes creation fail for any user, root included, which
    // missing permissions would not. The two entries expected afterwards are this file and the
    // source.
    writeFile("notafolder", "a file where the folder should be");
    const std::string target = path("notafolder/copy.odt");
    DialogAnswerer user({QMessageBox::Ok});

    EXPECT_THROW(copyDocFile(source, target, nullptr), AbortException);

    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].text, "Error creating " + target + "\nnotafolder is not a folder.");
    EXPECT_EQ(folderEntries().size(), 2u) << "no partial or temporary file";
}

TEST_F(DocFilesTest, AWriteFailureHalfwayLeavesNoPartialFile) {
    const std::string data = randomBytes(4 * 1024 * 1024);
    const std::string source = writeFile("doc.odt", data);
    const std::string target = path("copy.odt");
    QProgressBar bar;
    DialogAnswerer user({QMessageBox::Ok});
    {
        // Files of this process may not grow beyond 1 MB for a moment: a
        // write failure that even root meets.
        struct sigaction ignore {
        }, previous{};
        // Writing past the limit raises SIGXFSZ, which by default ends the process. With the
        // signal ignored, the write returns an error instead. It must be ignored before the limit
        // is lowered and restored only after the limit is back.
        ignore.sa_handler = SIG_IGN;
        sigaction(SIGXFSZ, &ignore, &previous);
        rlimit limit{}, saved{};
        getrlimit(RLIMIT_FSIZE, &saved);
        limit = saved;
        // Only the soft limit is lowered, since an unprivileged process could not raise a lowered
        // hard limit again. The 4 MiB source was written earlier, and at 64 KiB a chunk, 16 chunks
        // fit into the target before a write fails.
        limit.rlim_cur = 1024 * 1024;
        setrlimit(RLIMIT_FSIZE, &limit);
        EXPECT_THROW(copyDocFile(source, target, &bar), AbortException);
        setrlimit(RLIMIT_FSIZE, &saved);
        sigaction(SIGXFSZ, &previous, nullptr);
    }
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].text, "Error writing " + target);
    EXPECT_FALSE(fs::exists(target));
    EXPECT_EQ(folderEntries().size(), 1u) << "no temporary file left";
    EXPECT_FALSE(bar.isVisible());
}

TEST_F(DocFilesTest, AMissingSourceCannotBeOpened) {
    DialogAnswerer user({QMessageBox::Ok});
    const std::string source = path("missing.odt");
    EXPECT_THROW(copyDocFile(source, path("copy.odt"), nullptr), AbortException);
    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].text, "Error opening " + source);
    EXPECT_FALSE(fs::exists(path("copy.odt")));
}

TEST_F(DocFilesTest, TheStreamCountsChunksOfItsFirstWrite) {
    QProgressBar bar;
    {
        // The third argument is the expected total in bytes. The first write of 10 bytes fixes the
        // step, so the maximum becomes 100 / 10 = 10. The next 20 bytes count as two steps and
        // move the bar from 1 to 3.
        TFileStreamProgress stream(path("out.odt"), &bar, 100);
        ASSERT_TRUE(stream.isOpen());
        EXPECT_TRUE(bar.isVisible());
        EXPECT_EQ(bar.value(), 0);
        stream.write("0123456789", 10);
        EXPECT_EQ(bar.maximum(), 10);
        EXPECT_EQ(bar.value(), 1);
        stream.write("01234567890123456789", 20);
        EXPECT_EQ(bar.value(), 3);
        // Commit succeeds although 30 of the announced 100 bytes were written: the total serves
        // the bar and is not checked against the content. The bar is hidden once the stream is
        // destroyed.
        EXPECT_TRUE(stream.commit());
    }
    EXPECT_FALSE(bar.isVisible());
    EXPECT_EQ(fs::file_size(path("out.odt")), 30u);
}

// ---------------------------------------------------------------- folders and names

TEST_F(DocFilesTest, EnsureFolderCreatesOrAcceptsAFolder) {
    const std::string folder = path("2024-05");
    {
        DialogAnswerer user({});
        ensureFolder(folder);
        EXPECT_TRUE(fs::is_directory(folder));
        // The second call meets the folder made by the first and must accept it silently, so
        // callers need not check beforehand. A plain file of that name is a different matter and
        // is refused below.
        ensureFolder(folder);
        EXPECT_TRUE(user.seen.empty());
    }

    writeFile("file", "x");
    DialogAnswerer refused({QMessageBox::Ok});
    EXPECT_THROW(ensureFolder(path("file")), AbortException);
    ASSERT_EQ(refused.seen.size(), 1u);
    EXPECT_EQ(refused.seen[0].text, "Error creating " + path("file"));
}

TEST_F(DocFilesTest, DeleteAndRenameReportTheirFailures) {
    const std::string a = writeFile("a.odt", "first");
    const std::string b = writeFile("b.odt", "second");
    {
        DialogAnswerer user({QMessageBox::Ok});
        EXPECT_THROW(renameDocFile(a, b), AbortException);
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_EQ(user.seen[0].text,
                  "Error renaming " + a + "\nA document named " + b + " exists already.");
        EXPECT_EQ(readFile(b), "second") << "an existing document is never replaced";
    }
    // This rename works only if the refused one above left the first file in place under its old
    // name.
    renameDocFile(a, path("c.odt"));
    EXPECT_EQ(readFile(path("c.odt")), "first");
    deleteDocFile(path("c.odt"));
    EXPECT_FALSE(fs::exists(path("c.odt")));
    {
        DialogAnswerer user({QMessageBox::Ok});
        EXPECT_THROW(deleteDocFile(path("c.odt")), AbortException);
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_EQ(user.seen[0].text, "Error deleting " + path("c.odt"));
    }
}

TEST_F(DocFilesTest, DocumentPathsAreBuiltBelowTheFolder) {
    const std::string folder = dir.path().toStdString();
    // Stored paths may use backslashes, slashes or doubled backslashes, and all come out with
    // single slashes below the folder. The call has a side effect: it creates the missing folders
    // on the way, but not the document itself.
    EXPECT_EQ(documentPath("2024-05\\12\\letter0.odt"), folder + "/2024-05/12/letter0.odt");
    EXPECT_TRUE(fs::is_directory(folder + "/2024-05/12"));
    EXPECT_FALSE(fs::exists(folder + "/2024-05/12/letter0.odt")) << "only the folders are made";
    EXPECT_EQ(documentPath("2024-05\\\\schedule\\\\12\\a.odt"),
              folder + "/2024-05/schedule/12/a.odt");
    EXPECT_EQ(documentPath("2024-06/7/b.odt"), folder + "/2024-06/7/b.odt");
}

TEST_F(DocFilesTest, AMissingDocumentsFolderIsMadeForTheFirstDocument) {
    const std::string folder = path("documents");
    // The source returns the folder with a trailing slash, which must not end up doubled in the
    // result. The folder does not exist yet either, so documentPath has to create it along with
    // the month's folder.
    setDocumentsFolderSource([folder] { return folder + "/"; });
    EXPECT_EQ(documentPath("2024-05\\a.odt"), folder + "/2024-05/a.odt");
    EXPECT_TRUE(fs::is_directory(folder + "/2024-05"));
}

TEST_F(DocFilesTest, PathsThatLeaveTheFolderAreRefused) {
    const std::string folder = path("documents");
    fs::create_directory(folder);
    setDocumentsFolderSource([folder] { return folder; });
    // Some of these begin with a harmless folder and climb out later. The whole path must be
    // judged before anything is created, or a 2024-05 folder would remain and the check for an
    // empty folder at the end would fail.
    for (const char* relative : {"..\\outside.odt", "2024-05\\..\\..\\outside\\x.odt",
                                 "/etc/passwd", "\\root\\x.odt", "2024-05/../../x.odt"}) {
        SCOPED_TRACE(relative);
        DialogAnswerer user({QMessageBox::Ok});
        EXPECT_THROW(documentPath(relative), AbortException);
        ASSERT_EQ(user.seen.size(), 1u);
        // Searching backwards from position 0 can match only at the start, so this is a "begins
        // with" test. The reason after the line break may vary from path to path.
        EXPECT_EQ(user.seen[0].text.rfind(std::string("Error opening ") + relative + "\n", 0), 0u)
            << user.seen[0].text;
    }
    EXPECT_FALSE(fs::exists(path("outside")));
    EXPECT_TRUE(fs::is_empty(folder));
}

// ---------------------------------------------------------------- containment

// A documents folder with every kind of way out, and a folder outside it
// whose file must never be touched.
class ContainmentTest : public DocFilesTest {
protected:
    // This replaces the base SetUp and installs its own source: the documents folder is now one
    // level down, with the outside folder beside it in the same temporary directory. The inherited
    // TearDown still clears the source.
    void SetUp() override {
        fs::create_directories(documents());
        fs::create_directories(outside());
        std::ofstream(secret()) << "secret";
        ::chmod(secret().c_str(), 0640);
        // A fixed time in the past makes a later write or stamping of the file visible, even if
        // its content stays the same.
        setModified(secret(), {1700000000, 0});
        fs::create_symlink(secret(), documents() + "/link.odt");
        fs::create_directory_symlink(outside(), documents() + "/linked");
        // Opening a pipe for reading normally blocks until a writer comes, so a function that
        // opened it without care would hang the test and not merely fail it.
        ASSERT_EQ(::mkfifo((documents() + "/pipe.odt").c_str(), 0640), 0);
        fs::create_directory(documents() + "/sub");
        std::ofstream(documents() + "/good.odt") << "good";
        setDocumentsFolderSource([this] { return documents(); });
    }

    std::string documents() const { return path("documents"); }
    std::string outside() const { return path("outside"); }
    std::string secret() const { return outside() + "/secret.odt"; }

    // Each a way out: the kind of path, and the path itself.
    std::vector<std::pair<std::string, std::string>> waysOut() const {
        return {{"a link to a file outside", documents() + "/link.odt"},
                {"a folder link", documents() + "/linked/secret.odt"},
                {"a named pipe", documents() + "/pipe.odt"},
                {"an absolute path outside", secret()},
                {"a path with ..", documents() + "/sub/../../outside/secret.odt"},
                {"a stored path with ..", "sub\\..\\..\\outside\\secret.odt"}};
    }

    // Content, permissions, modification time and the list of entries are checked together, so a
    // write, a new stamp, a deletion, a rename or a stray new file outside each shows up.
    void expectOutsideUntouched() const {
        EXPECT_EQ(readFile(secret()), "secret");
        EXPECT_EQ(modeOf(secret()), 0640u);
        struct stat st {};
        ::stat(secret().c_str(), &st);
        EXPECT_EQ(st.st_mtim.tv_sec, 1700000000);
        std::vector<std::string> entries;
        for (const auto& entry : fs::directory_iterator(outside()))
            entries.push_back(entry.path().filename().string());
        EXPECT_EQ(entries, std::vector<std::string>{"secret.odt"});
    }
};

TEST_F(ContainmentTest, EveryFileFunctionRefusesAWayOut) {
    const TDateTime stamp = DateTime::encodeDateTime(2024, 1, 2, 3, 4, 5);
    const std::string good = documents() + "/good.odt";
    struct Function {
        const char* name;
        int messageId;
        std::function<void(const std::string&)> call;
    };
    // Each entry binds the other arguments to valid ones, so the path under test is the sole cause
    // for refusal. The message number depends on the operation, because the text must start with
    // that operation's own error before the path.
    const Function functions[] = {
        {"findFile", 43, [](const std::string& p) { findFile(p); }},
        {"checkFileVersion", 43, [&](const std::string& p) { checkFileVersion(p, stamp); }},
        {"setDocFileTime", 43, [&](const std::string& p) { setDocFileTime(p, stamp); }},
        {"copyDocFile to", 46, [&](const std::string& p) { copyDocFile(good, p, nullptr); }},
        {"ensureFolder", 46, [](const std::string& p) { ensureFolder(p); }},
        {"deleteDocFile", 47, [](const std::string& p) { deleteDocFile(p); }},
        {"renameDocFile from", 48,
         [&](const std::string& p) { renameDocFile(p, documents() + "/renamed.odt"); }},
    };
    for (const Function& function : functions)
        for (const auto& [kind, wayOut] : waysOut()) {
            SCOPED_TRACE(std::string(function.name) + " with " + kind);
            DialogAnswerer user({QMessageBox::Ok});
            EXPECT_THROW(function.call(wayOut), AbortException);
            ASSERT_EQ(user.seen.size(), 1u);
            const std::string& text = user.seen[0].text;
            EXPECT_EQ(text.rfind(loadStr(function.messageId) + wayOut + "\n", 0), 0u) << text;
            // The length must exceed the fixed beginning, so an empty line after the path would
            // not pass as a reason.
            EXPECT_GT(text.size(), (loadStr(function.messageId) + wayOut + "\n").size())
                << "a reason is given";
            EXPECT_EQ(user.seen[0].icon, QMessageBox::Warning);
        }
    // The other end of a rename, and a copy's source inside the folder.
    for (const auto& [kind, wayOut] : waysOut()) {
        SCOPED_TRACE(kind);
        // Two answers are ready because up to two calls follow, and each refusal shows a box of
        // its own.
        DialogAnswerer user({QMessageBox::Ok, QMessageBox::Ok});
        EXPECT_THROW(renameDocFile(good, wayOut), AbortException);
        // An absolute path outside is left out because a copy may read from there: that is how a
        // document is brought in. As a copy's target the same path is refused above.
        if (kind != "an absolute path outside") {
            EXPECT_THROW(copyDocFile(wayOut, documents() + "/copy.odt", nullptr), AbortException);
        }
        EXPECT_FALSE(user.seen.empty());
    }
    expectOutsideUntouched();
    EXPECT_EQ(readFile(good), "good");
    EXPECT_FALSE(fs::exists(documents() + "/renamed.odt"));
    EXPECT_FALSE(fs::exists(documents() + "/copy.odt"));
}

TEST_F(ContainmentTest, TheListsFileCheckKeepsEveryRuleOfTheWalk) {
    // The stored paths of a list, checked against one opened folder.
    std::ofstream(documents() + "/sub/inner.odt") << "inner";
    fs::create_symlink("good.odt", documents() + "/sub/relative-link.odt");
    const struct {
        const char* stored;
        bool plainFile;
    } cases[] = {
        {"good.odt", true},
        {"sub\\inner.odt", true},
        {"sub/inner.odt", true},
        {"sub\\\\inner.odt", true},
        {".\\good.odt", true},
        {"missing.odt", false},
        {"sub", false},
        {"link.odt", false},
        {"linked\\secret.odt", false},
        {"sub\\relative-link.odt", false},
        {"pipe.odt", false},
        {"sub\\..\\good.odt", false},
        {"..\\outside\\secret.odt", false},
        {"", false},
    };
    // One object serves all the cases, so the checks must not depend on each other: a refused path
    // may not disturb the next one. documentFileAvailable has to give the same answer for each
    // path.
    const ContainedFiles files;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        EXPECT_EQ(files.plainFile(c.stored), c.plainFile);
        EXPECT_EQ(documentFileAvailable(c.stored), c.plainFile);
    }
    // The file exists and lies inside the folder, yet its absolute path is refused here, unlike in
    // findFile, which takes absolute paths below the folder too.
    EXPECT_FALSE(files.plainFile(documents() + "/good.odt")) << "stored paths are relative";
    EXPECT_FALSE(files.plainFile(secret()));
    expectOutsideUntouched();
}

TEST_F(ContainmentTest, TheFolderMayBeNamedThroughALinkAndByStoredPaths) {
    // The setting may itself name the folder through a link: the
    // administrator's choice; below it nothing is followed.
    fs::create_directory_symlink(documents(), path("alias"));
    setDocumentsFolderSource([this] { return path("alias"); });
    EXPECT_EQ(findFile(path("alias") + "/good.odt").size, 4);
    EXPECT_EQ(findFile(documents() + "/good.odt").size, 4) << "the resolved folder is the same";
    EXPECT_EQ(findFile("good.odt").size, 4) << "a stored path, below the folder";
    // The two files of the same name differ in length, 6 bytes against 4, so the size tells which
    // one was found.
    std::ofstream(documents() + "/sub/good.odt") << "in sub";
    EXPECT_EQ(findFile("sub\\good.odt").size, 6);
    DialogAnswerer user({QMessageBox::Ok});
    // The path would end at good.odt inside the folder and is refused all the same: ".." is
    // rejected as such, without working out where it leads.
    EXPECT_THROW(findFile("sub\\..\\good.odt"), AbortException) << ".. never passes";
}

TEST_F(ContainmentTest, AFileTheUserChoseOutsideMayBeCopiedIn) {
    // The source of a copy may lie outside the documents folder, but the target may not.
    copyDocFile(secret(), documents() + "/imported.odt", nullptr);
    EXPECT_EQ(readFile(documents() + "/imported.odt"), "secret");
    expectOutsideUntouched();
    DialogAnswerer user({QMessageBox::Ok, QMessageBox::Ok});
    const std::string fifo = outside() + "/fifo.odt";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0640), 0);
    EXPECT_THROW(copyDocFile(fifo, documents() + "/x.odt", nullptr), AbortException);
    // The link points to the very file that was copied directly above. Named through a link inside
    // the documents folder it is refused, so what counts is the way to the file and not the file
    // itself.
    EXPECT_THROW(copyDocFile(documents() + "/link.odt", documents() + "/y.odt", nullptr),
                 AbortException);
    ASSERT_EQ(user.seen.size(), 2u);
    EXPECT_EQ(user.seen[0].text, "Error opening " + fifo + "\nIt is not a plain file.");
    EXPECT_FALSE(fs::exists(documents() + "/x.odt"));
}

// ---------------------------------------------------------------- no replacing

TEST_F(DocFilesTest, ACopyNeverReplacesADocument) {
    const std::string source = writeFile("new.odt", "new content");
    const std::string target = writeFile("letter0.odt", "the stored document");
    DialogAnswerer user({QMessageBox::Ok});

    EXPECT_THROW(copyDocFile(source, target, nullptr), AbortException);

    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].text,
              "Error creating " + target + "\nA document of this name exists already.");
    // The refusal must come without touching the stored document. The two entries counted next are
    // the source and the target, so an intermediate file would be noticed.
    EXPECT_EQ(readFile(target), "the stored document");
    EXPECT_EQ(folderEntries().size(), 2u) << "no temporary file left";
}

TEST_F(DocFilesTest, ADocumentMadeDuringTheCopyIsNotReplacedEither) {
    const std::string target = path("letter0.odt");
    {
        TFileStreamProgress stream(target, nullptr, 4);
        ASSERT_TRUE(stream.isOpen());
        stream.write("copy", 4);
        // The target appears after the stream was opened and written, when a check made at opening
        // has already passed. Commit must therefore refuse by itself, and targetExists tells the
        // caller this cause from other failures.
        std::ofstream(target) << "another workstation's document";
        EXPECT_FALSE(stream.commit());
        EXPECT_TRUE(stream.targetExists());
    }
    EXPECT_EQ(readFile(target), "another workstation's document");
    // Checked after the block because the stream's destructor has run by then: the uncommitted
    // copy must be gone and the other document must be the sole entry.
    EXPECT_EQ(folderEntries(), std::vector<std::string>{"letter0.odt"});
}

} // namespace
