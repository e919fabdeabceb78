// The document and macro services of the window base: macros run on
// documents opened read-only in the real office, with their texts split as
// the program writes them; other files start nothing; a vanished, killed or
// stopped office is replaced, a stopped one neither freezes the window nor
// holds up quitting; the document's permissions are never touched;
// programs and scripts are never started; no path leaves the documents
// folder; viewing keeps the file's permissions; editing waits for the
// program with the window painted but closed to input, and tells a changed
// file from an unchanged one.

#include "app/configfile.h"
#include "app/fbase.h"
#include "platform/messages.h"
#include "support/dialoganswerer.h"
#include "support/officehome.h"
#include "support/officekill.h"
#include "support/officelimits.h"
#include "support/officeprobe.h"
#include "support/standinprogram.h"
#include "support/testdocuments.h"

#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new OfficeHomeEnvironment);

// A window whose paint events are counted.
class PaintCounter : public QWidget {
public:
    using QWidget::QWidget;
    int paints = 0;

protected:
    void paintEvent(QPaintEvent*) override { ++paints; }
};

// The temporary folder is the documents folder.
class DocumentsTest : public testing::Test {
protected:
    void SetUp() override {
        // The window is really shown because several tests count paint events or check that it
        // stays visible while the program waits.
        window.resize(400, 300);
        window.show();
        folder = dir.path().toStdString();
        config.documentsPath = folder;
    }
    // The configuration is shared by the whole program, while the temporary folder goes away with
    // the fixture, so the path must not outlive the test.
    void TearDown() override { config.documentsPath.clear(); }

    // The second name replaces the whole file name, extension included, so a genuine ODT file can
    // be stored as letter.docx or letterdoc. Copying onto an existing file throws, so a test needs
    // a different name for each copy in its folder.
    std::string templateCopy(const std::string& name, const std::string& as = {}) {
        const fs::path target = fs::path(folder) / (as.empty() ? name + ".odt" : as);
        fs::copy_file(fs::path(VELKORA_BINARY_DIR) / "templates" / (name + ".odt"), target);
        return target.string();
    }
    std::string writeFile(const std::string& name, const std::string& content) {
        const std::string path = folder + "/" + name;
        // The stream is a temporary object that is closed at the end of the statement, so the
        // content is in the file before the path is returned.
        std::ofstream(path) << content;
        return path;
    }
    // The stamp the database would hold for the file as it is.
    static TDateTime stampOf(const std::string& file) {
        return fileTimeToDateTime(findFile(file).lastWrite);
    }
    static mode_t modeOf(const std::string& file) {
        struct stat st {};
        ::stat(file.c_str(), &st);
        // The mask keeps the permission bits together with the set-id and sticky bits and drops
        // the file type. If stat fails, the zeroed structure makes the result 0, which matches
        // none of the expected modes.
        return st.st_mode & 07777;
    }
    // This needs a running word processor object. Tests that end or lose the office copy the name
    // beforehand, because wordApp is empty or replaced afterwards.
    std::string pipe() const { return TFbase1::wordApp->profile().pipeName(); }

    TFbase1 window;
    QTemporaryDir dir;
    std::string folder;
};

// The tests that need the real office.
class OfficeDocumentsTest : public DocumentsTest {
protected:
    void SetUp() override {
        // The skip leaves before the window and the folder are set up. googletest then leaves out
        // the test body but still calls TearDown, which merely clears the path.
        if (!WordProcessor::available())
            GTEST_SKIP() << "word processor not available: LibreOffice or its SDK is not installed";
        DocumentsTest::SetUp();
    }
};

// ---------------------------------------------------------------- macros

TEST_F(OfficeDocumentsTest, AMacroRunsOnTheDocumentOpenedReadOnly) {
    // One file is writable and one is already read-only; both must come out with the mode and the
    // bytes they went in with.
    for (const mode_t mode : {mode_t(0640), mode_t(0444)}) {
        SCOPED_TRACE(mode);
        // The mode is written in decimal here, so 0640 becomes letter416.odt and 0444 becomes
        // letter292.odt. The two rounds thus use separate files.
        const std::string file = templateCopy("letter", "letter" + std::to_string(mode) + ".odt");
        ::chmod(file.c_str(), mode);
        const std::string before = readFile(file);
        // An empty list of answers means that no dialog is expected; whatever does appear is
        // recorded in seen, which has to stay empty.
        DialogAnswerer user({});

        EXPECT_TRUE(window.macroExecute(file, "PendingReview", "'Smith', '2024-05-17 09:30:00', x",
                                        stampOf(file)));

        EXPECT_TRUE(user.seen.empty());
        EXPECT_EQ(modeOf(file), mode);
        EXPECT_EQ(readFile(file), before);
        ASSERT_TRUE(TFbase1::wordApp);
        EXPECT_TRUE(TFbase1::wordApp->running()) << "the office stays for the next macro";
        EXPECT_EQ(OfficeProbe(pipe()).openDocuments(), 0) << "the document is closed";
        EXPECT_FALSE(window.Panel1->isVisible());
    }
}

TEST_F(DocumentsTest, WithoutTheOfficeAMacroSaysTheWordProcessorIsNotAvailable) {
    if (WordProcessor::available())
        GTEST_SKIP() << "the word processor is available here";
    const std::string file = templateCopy("letter");
    DialogAnswerer user({QMessageBox::Ok});

    EXPECT_FALSE(window.macroExecute(file, "PendingReview", "a", stampOf(file)));

    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].text, "Macro: word processor not available");
    EXPECT_FALSE(TFbase1::wordApp);
}

TEST_F(DocumentsTest, OtherFilesStartNoWordProcessor) {
    // An office left running by an earlier test would make the later check of wordApp meaningless,
    // so it is ended first.
    window.quitWordProcessor();
    DialogAnswerer user({});
    // The content is a genuine ODT document in all four cases, so the name alone decides. It must
    // end in a matching extension: an .odt in the middle or a name without a dot does not count.
    // Such files, and an empty path, give false without a message.
    for (const char* name : {"letter.docx", "letter.rtf", "letter.odt.txt", "letterdoc"}) {
        const std::string file = templateCopy("letter", name);
        EXPECT_FALSE(window.macroExecute(file, "PendingReview", "a", stampOf(file))) << name;
    }
    EXPECT_FALSE(window.macroExecute("", "PendingReview", "a", 0));
    EXPECT_FALSE(TFbase1::wordApp);
    EXPECT_TRUE(user.seen.empty());
}

TEST_F(OfficeDocumentsTest, AMacroTheLibraryDoesNotHaveAnswersFalseWithTheMacroMessage) {
    const std::string file = templateCopy("letter");
    DialogAnswerer user({QMessageBox::Ok});

    EXPECT_FALSE(window.macroExecute(file, "NoSuchMacro", "a", stampOf(file)));

    ASSERT_EQ(user.seen.size(), 1u);
    // Searching backwards from position 0 can match only at the start, so this compares the
    // beginning of the message and leaves the rest of the office's wording open.
    EXPECT_EQ(user.seen[0].text.rfind("Macro: The following Basic script could not be found", 0),
              0u)
        << user.seen[0].text;
    EXPECT_EQ(user.seen[0].icon, QMessageBox::Warning);
    ASSERT_TRUE(TFbase1::wordApp);
    EXPECT_EQ(OfficeProbe(pipe()).openDocuments(), 0);
}

TEST_F(OfficeDocumentsTest, ArgumentsAreTheDelimitedTextsOfTheCaller) {
    const std::string file = templateCopy("invoice");
    // The path is passed as a delimited text, in quotes like a macro argument. The document stays
    // open for all cases, so each call can be followed by a look at the property the macro has
    // just written.
    ASSERT_TRUE(window.openDocument("'" + file + "'", true));
    OfficeProbe probe(pipe());
    struct Case {
        std::string arguments;
        std::string texts; // as the macro records them
    };
    // Commas separate arguments unless they stand inside quotes, and a doubled quote inside quotes
    // becomes a single one: 'O''Brien',x y gives the two texts O'Brien and x y. Sixteen arguments
    // arrive complete; with seventeen the call still answers true, but no texts are recorded.
    const Case cases[] = {
        {"", ""},
        {"a", "a"},
        {"'2024-05-17 09:30:00'", "2024-05-17 09:30:00"},
        {"'O''Brien',x y", "O'Brien, x, y"},
        {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16",
         "1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16"},
        {"1,2,3,4,5,6,7,8,9,10,11,12,13,14,15,16,17", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments);
        EXPECT_TRUE(window.doExecMacro("ActiveDocument.HandlePurchase", c.arguments));
        const std::string recorded = probe.documentProperty(file, "HandlePurchase");
        // The record begins with the date and time, so the texts start at position 21. The length
        // is asserted first because substr throws when its start lies beyond the end; a record of
        // exactly 21 characters correctly gives an empty text.
        ASSERT_GE(recorded.size(), 21u) << recorded;
        EXPECT_EQ(recorded.substr(21), c.texts) << "after the date and time: " << recorded;
    }
    window.closeDocument();
    EXPECT_EQ(probe.openDocuments(), 0);
}

TEST_F(OfficeDocumentsTest, TheDocumentsOwnMacroNeverRuns) {
    const std::string marker = folder + "/marker";
    const std::string file = folder + "/own.odt";
    // The document brings a macro of its own that would create the marker file when it is opened,
    // besides the bookmark text that the requested macro works with.
    ASSERT_TRUE(TestDocuments::writeDocumentWithOpenMacro(file, marker, {"[[CreatedDocument]]"}));

    EXPECT_TRUE(window.macroExecute(file, "CreatedDocument", "x", stampOf(file)));

    // The pause gives a macro that starts late the time to write its marker; without it the check
    // could pass too early.
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(OfficeDocumentsTest, AVanishedOfficeIsReplacedByTheRetry) {
    const std::string file = templateCopy("letter");
    ASSERT_TRUE(window.macroExecute(file, "HandleActive", "", stampOf(file)));
    const std::string officePipe = pipe();
    const qint64 killed = TFbase1::wordApp->processId();
    // The id must be positive because its negative is passed to kill: with 0 the signal would hit
    // the test's own process group. The negative value reaches the whole group of the office, not
    // just its first process.
    ASSERT_GT(killed, 0);
    ::kill(-static_cast<pid_t>(killed), SIGKILL);
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    // kill returns before the processes are gone, so the test waits up to ten seconds for them to
    // vanish; otherwise the next macro might still meet the dying office.
    while (!WordProcessor::officeProcesses(officePipe).empty() &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    DialogAnswerer user({});

    EXPECT_TRUE(window.macroExecute(file, "HandleActive", "again", stampOf(file)));

    // The text after the check is evaluated only when the check fails, that is when seen has an
    // entry, so front is not called on an empty list.
    EXPECT_TRUE(user.seen.empty()) << user.seen.front().text;
    ASSERT_TRUE(TFbase1::wordApp);
    EXPECT_NE(TFbase1::wordApp->processId(), killed);
}

// The signal goes to the whole process group. The assertion returns from this helper alone, so a
// caller goes on after a failure here.
void signalOffice(int signal) {
    ASSERT_TRUE(TFbase1::wordApp);
    ::kill(-static_cast<pid_t>(TFbase1::wordApp->processId()), signal);
}

TEST_F(OfficeDocumentsTest, AKilledOfficeFailsTheMacroAndTheNextMacroGetsAFreshOne) {
    const std::string file = templateCopy("letter");
    ASSERT_TRUE(window.macroExecute(file, "HandleActive", "", stampOf(file)));
    const qint64 killed = TFbase1::wordApp->processId();
    // The document is opened separately so that doExecMacro can be called directly. macroExecute
    // would replace the lost office and try again, which would hide the failure this test wants to
    // see.
    ASSERT_TRUE(window.openDocument("'" + file + "'", true));
    signalOffice(SIGSTOP); // the macro call below is surely under way when the office dies
    DelayedOfficeKill killer(killed);
    try {
        window.doExecMacro("ActiveDocument.HandleActive", "x");
        ADD_FAILURE() << "a killed office answered";
    } catch (const OleException& e) {
        EXPECT_NE(e.message().find("connection to the word processor was lost"), std::string::npos)
            << e.message();
    }
    std::printf("[ timing ] office killed during a macro: reported %.3f s later\n",
                killer.secondsSinceKill());
    EXPECT_FALSE(TFbase1::wordApp) << "the dead office is let go";
    DialogAnswerer user({});
    // Closing after the office is gone must be harmless: there is no document left to close and
    // the user gets no message about it.
    window.closeDocument();
    EXPECT_TRUE(user.seen.empty()) << "nothing more to close";

    EXPECT_TRUE(window.macroExecute(file, "HandleActive", "again", stampOf(file)));
    ASSERT_TRUE(TFbase1::wordApp);
    EXPECT_NE(TFbase1::wordApp->processId(), killed);
    EXPECT_TRUE(user.seen.empty());
}

TEST_F(OfficeDocumentsTest, AStoppedOfficeNeitherFreezesTheWindowNorHoldsUpQuitting) {
    const std::string file = templateCopy("letter");
    ::chmod(file.c_str(), 0640);
    ASSERT_TRUE(window.macroExecute(file, "HandleActive", "", stampOf(file)));
    ASSERT_TRUE(window.openDocument("'" + file + "'", true));
    const std::string pipe = TFbase1::wordApp->profile().pipeName();
    auto* canvas = new PaintCounter(&window);
    canvas->resize(50, 50);
    canvas->show();
    // The first paint of the new canvas is handled before the count is taken, so a higher count
    // later can come only from painting done during the wait.
    QCoreApplication::processEvents();
    const int paintsBefore = canvas->paints;
    signalOffice(SIGSTOP);
    // Something that wants painting while the program waits, and a check
    // that the document's permissions stay as they are meanwhile.
    canvas->update();
    mode_t modeWhileWaiting = 0;
    // The test's own thread is held in the macro call, so a second thread looks at the mode after
    // one second, halfway through the limit of two. The result is read only after join, which
    // makes the plain variable sufficient.
    std::thread watcher([&] {
        std::this_thread::sleep_for(1s);
        modeWhileWaiting = modeOf(file);
    });

    // The short limits last as long as this object. Keeping it in an optional lets the test end
    // them with reset, start an office under the normal limits and set a new limit with emplace.
    std::optional<ShortOfficeLimits> limits(std::in_place, 2s);
    const auto start = std::chrono::steady_clock::now();
    try {
        window.doExecMacro("ActiveDocument.HandleActive", "x");
        ADD_FAILURE() << "a stopped office answered";
    } catch (const OleException& e) {
        EXPECT_EQ(e.message(), "The word processor did not finish the macro HandleActive within 2 "
                               "seconds and was ended");
    }
    const double failed =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    watcher.join();
    std::printf("[ timing ] a macro on a stopped office failed after %.3f s (limit 2 s)\n", failed);
    // The lower bound shows that the office was given its full limit, and the upper one that
    // ending it adds less than two seconds.
    EXPECT_GE(failed, 2.0);
    EXPECT_LT(failed, 4.0);
    EXPECT_GT(canvas->paints, paintsBefore) << "the window was painted while it waited";
    EXPECT_EQ(modeWhileWaiting, 0640u) << "the document is never made read-only";
    EXPECT_FALSE(TFbase1::wordApp);
    EXPECT_TRUE(WordProcessor::officeProcesses(pipe).empty());

    // Opening on a stopped office: after the limit the retry's fresh office
    // runs the macro. The stopped office is held to a limit short enough for
    // the test, the fresh one on a busy machine gets more.
    limits.reset();
    ASSERT_TRUE(window.macroExecute(file, "HandleActive", "", stampOf(file)));
    signalOffice(SIGSTOP);
    limits.emplace(8s);
    DialogAnswerer user({});
    double replaced = 0;
    {
        const auto again = std::chrono::steady_clock::now();
        // This goes through macroExecute, unlike the failing call above: the attempt on the
        // stopped office runs into the limit, and the retry then completes the macro in a new
        // office, so the user sees no message.
        EXPECT_TRUE(window.macroExecute(file, "HandleActive", "", stampOf(file)));
        replaced = std::chrono::duration<double>(std::chrono::steady_clock::now() - again).count();
    }
    EXPECT_TRUE(user.seen.empty());
    std::printf("[ timing ] a macro on a stopped office ran in a fresh one after %.3f s\n",
                replaced);
    limits.reset();

    // Quitting while the office is stopped does not wait for it.
    ASSERT_TRUE(TFbase1::wordApp);
    const std::string stoppedPipe = TFbase1::wordApp->profile().pipeName();
    signalOffice(SIGSTOP);
    const auto quitStart = std::chrono::steady_clock::now();
    window.quitWordProcessor();
    const double quit =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - quitStart).count();
    std::printf("[ timing ] quitting with a stopped office took %.3f s\n", quit);
    // A stopped process cannot react to a request to quit, so staying below one second shows that
    // the program ends it without waiting for an answer.
    EXPECT_LT(quit, 1.0);
    EXPECT_TRUE(WordProcessor::officeProcesses(stoppedPipe).empty());
    EXPECT_EQ(modeOf(file), 0640u);
}

TEST_F(OfficeDocumentsTest, QuittingEndsTheOffice) {
    const std::string file = templateCopy("letter");
    ASSERT_TRUE(window.macroExecute(file, "HandleEnding", "", stampOf(file)));
    const std::string officePipe = pipe();

    window.quitWordProcessor();

    EXPECT_FALSE(TFbase1::wordApp);
    EXPECT_TRUE(WordProcessor::officeProcesses(officePipe).empty());
    // The panel is hidden again but keeps its last text, which shows that message 54 was displayed
    // while the office was being ended.
    EXPECT_EQ(window.Panel1->text().toStdString(), loadStr(54));
    EXPECT_FALSE(window.Panel1->isVisible());
}

TEST_F(DocumentsTest, NoToTheVersionQuestionEndsTheMacroSilently) {
    window.quitWordProcessor();
    const std::string file = templateCopy("letter");
    DialogAnswerer user({QMessageBox::No});

    // Times count in days, so 1.0 / 86400 is one second. A stamp that is one second older than the
    // file raises the version question, and the answer No ends the call with an AbortException
    // before an office is started.
    EXPECT_THROW(window.macroExecute(file, "HandleEnding", "", stampOf(file) - 1.0 / 86400),
                 AbortException);

    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].text, loadStr(50) + file + "\n" + loadStr(81));
    EXPECT_FALSE(TFbase1::wordApp);
}

// ---------------------------------------------------------------- shell

TEST_F(DocumentsTest, ProgramsAndScriptsAreNeverStarted) {
    StandinProgram standin({"text/plain", "application/x-shellscript", "application/x-desktop",
                            "application/vnd.oasis.opendocument.text",
                            "application/x-ms-dos-executable", "application/x-msdownload",
                            "application/x-bat"});
    // The list covers scripts, a launcher and program files, one of them with an extension in
    // capitals. The last entry is an ordinary document that is refused merely for its execute bit,
    // which is set below.
    std::vector<std::string> files = {
        writeFile("run.sh", "echo started > marker\n"),
        writeFile("launcher.desktop", "[Desktop Entry]\nType=Application\nExec=touch marker\n"),
        writeFile("setup.exe", "MZ"),
        writeFile("job.BAT", "echo"),
        writeFile("go.cmd", "echo"),
        templateCopy("letter", "letter.odt")};
    ::chmod(files.back().c_str(), 0755); // a document with an execute bit
    DialogAnswerer user({});
    for (const std::string& file : files)
        for (const bool edit : {false, true}) {
            // The size starts at -1 as a marker: shellExecute writes it only after a changed edit,
            // so a refused file must leave it as it is.
            std::int64_t size = -1;
            EXPECT_FALSE(window.shellExecute(file, size, "", edit, stampOf(file))) << file;
            EXPECT_EQ(size, -1);
        }
    std::int64_t size = -1;
    EXPECT_FALSE(window.shellExecute("", size, "", true, 0));

    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(standin.calls().empty());
    EXPECT_TRUE(user.seen.empty());
}

TEST_F(DocumentsTest, APathWithParentPartsIsRefused) {
    StandinProgram standin({"text/plain"});
    writeFile("notes.txt", "x");
    // The folder docs exists, so the path leads to a real file inside the documents folder. It is
    // refused for its parent part alone, not because it is missing or lies outside.
    fs::create_directory(folder + "/docs");
    const std::string path = folder + "/docs/../notes.txt";
    for (const bool edit : {false, true}) {
        DialogAnswerer user({QMessageBox::Ok});
        std::int64_t size = -1;
        EXPECT_THROW(window.shellExecute(path, size, "", edit, 0), AbortException);
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_EQ(user.seen[0].text.rfind("Error opening " + path + "\n", 0), 0u);
    }
    DialogAnswerer user({QMessageBox::Ok});
    EXPECT_THROW(window.macroExecute(folder + "/docs/../x.odt", "DocPending", "", 0),
                 AbortException);
    EXPECT_EQ(user.seen.size(), 1u);
    std::this_thread::sleep_for(200ms);
    EXPECT_TRUE(standin.calls().empty());
}

TEST_F(DocumentsTest, NoWayOutOfTheDocumentsFolderIsOpened) {
    StandinProgram standin(
        {"text/plain", "application/vnd.oasis.opendocument.text", "inode/directory"});
    // The outside folder lies next to the documents folder and its name begins with the same
    // characters, so comparing the two paths as plain text without regard to the separator would
    // take it for a folder inside.
    const fs::path outside =
        fs::path(folder).parent_path() / (fs::path(folder).filename().string() + "-outside");
    fs::create_directories(outside);
    const std::string secret = (outside / "secret.odt").string();
    std::ofstream(secret) << "secret";
    ::chmod(secret.c_str(), 0640);
    fs::create_symlink(secret, folder + "/link.odt");
    fs::create_directory_symlink(outside, folder + "/linked");
    // A named pipe has no end of its own: opening it for reading can block until something writes
    // to it. It must therefore be recognised by its file type before it is opened.
    ASSERT_EQ(::mkfifo((folder + "/pipe.odt").c_str(), 0640), 0);
    const std::string wayOut[] = {folder + "/link.odt",
                                  folder + "/linked/secret.odt",
                                  folder + "/linked",
                                  folder + "/pipe.odt",
                                  secret,
                                  folder + "/x/../../" + outside.filename().string() +
                                      "/secret.odt"};
    for (const std::string& path : wayOut) {
        SCOPED_TRACE(path);
        for (const bool edit : {false, true}) {
            DialogAnswerer user({QMessageBox::Ok});
            std::int64_t size = -1;
            EXPECT_THROW(window.shellExecute(path, size, "DocPending", edit, 0), AbortException);
            ASSERT_EQ(user.seen.size(), 1u);
            EXPECT_EQ(user.seen[0].text.rfind("Error opening " + path + "\n", 0), 0u)
                << user.seen[0].text;
        }
        DialogAnswerer user({QMessageBox::Ok});
        // macroExecute gives up early on names that are not documents, so the added extension
        // makes sure that the path check is reached even for the linked folder.
        EXPECT_THROW(window.macroExecute(path + ".odt", "DocPending", "", 0), AbortException);
        EXPECT_EQ(user.seen.size(), 1u);
    }
    std::this_thread::sleep_for(300ms);
    EXPECT_TRUE(standin.calls().empty());
    EXPECT_FALSE(TFbase1::wordApp);
    EXPECT_EQ(readFile(secret), "secret");
    EXPECT_EQ(modeOf(secret), 0640u);
    // This folder is not part of the temporary one, so it is not removed along with it and has to
    // be deleted here.
    fs::remove_all(outside);
}

TEST_F(DocumentsTest, AViewerOrFolderOpenerThatFailsIsReportedWith43AndThePath) {
    // As xdg-open ends where the machine has no file manager.
    StandinProgram standin({"text/plain", "inode/directory"}, 0);
    std::ofstream(standin.script(), std::ios::trunc) << "#!/bin/sh\nexit 3\n";
    const std::string notes = writeFile("notes.txt", "x");
    for (const std::string& path : {folder, notes}) {
        SCOPED_TRACE(path);
        std::int64_t size = -1;
        DialogAnswerer user({QMessageBox::Ok});
        EXPECT_THROW(window.shellExecute(path, size, "", false, stampOf(path)), AbortException);
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_EQ(user.seen[0].icon, QMessageBox::Warning);
        EXPECT_EQ(user.seen[0].text.rfind(loadStr(43) + path, 0), 0u) << user.seen[0].text;
    }
}

TEST_F(DocumentsTest, TheOfficeViewsInAProfileOfTheProgramsOwnWithMacrosPinnedAndNoRecovery) {
    // The stand-in answers to the office's name.
    StandinProgram standin({"text/plain"}, 0);
    const std::string office = fs::path(standin.script()).parent_path() / "soffice";
    fs::create_symlink(standin.script(), office);
    // Writing a path to a stream puts it in double quotes, so the command in the Exec line stays
    // one word even if the temporary path contains blanks.
    std::ofstream(standin.desktopFile(), std::ios::trunc)
        << "[Desktop Entry]\nType=Application\nName=Office\nExec=" << office << " %U\n";
    const std::string notes = writeFile("notes.txt", "x");
    std::int64_t size = -1;
    EXPECT_FALSE(window.shellExecute(notes, size, "", false, stampOf(notes)));
    // Viewing does not wait for the program, so the call may not be recorded yet when shellExecute
    // returns.
    ASSERT_TRUE(standin.waitForCalls(1));
    const std::string call = standin.calls().front();
    // The blanks at the end of some entries are part of the comparison: they make sure that the
    // argument ends there, so /view0 does not also match /view01.
    for (const char* argument : {"-env:UserInstallation=file://", "/view0 ", "--view ",
                                 "--norestore ", "-env:CONFIGURATION_LAYERS="})
        EXPECT_NE(call.find(argument), std::string::npos) << argument << " in " << call;
}

TEST_F(DocumentsTest, ViewingKeepsTheFilesPermissions) {
    StandinProgram standin({"text/plain", "inode/directory"}, 0);
    const std::string writable = writeFile("notes.txt", "x");
    const std::string readOnly = writeFile("fixed.txt", "x");
    ::chmod(writable.c_str(), 0644);
    ::chmod(readOnly.c_str(), 0444);
    std::int64_t size = -1;

    EXPECT_FALSE(window.shellExecute(writable, size, "", false, stampOf(writable)));
    EXPECT_FALSE(window.shellExecute(readOnly, size, "", false, stampOf(readOnly)));
    // Editing is requested here, but a folder has no content to compare afterwards, so the request
    // is treated as viewing and answers false.
    EXPECT_FALSE(window.shellExecute(folder, size, "", true, 0)) << "a folder is only viewed";

    ASSERT_TRUE(standin.waitForCalls(3));
    std::vector<std::string> calls = standin.calls();
    // The three viewers run independently and may record their calls in any order. After sorting,
    // the folder comes first because its path is the beginning of the other two, and fixed.txt
    // comes before notes.txt.
    std::sort(calls.begin(), calls.end());
    EXPECT_EQ(calls, (std::vector<std::string>{folder, readOnly, writable}));
    EXPECT_EQ(modeOf(writable), 0644u);
    EXPECT_EQ(modeOf(readOnly), 0444u);
    EXPECT_EQ(size, -1);
}

TEST_F(DocumentsTest, EditingWaitsWithTheWindowPaintedButClosedToInput) {
    StandinProgram standin({"text/plain"}, 0.6);
    standin.changeFiles(true);
    const std::string file = writeFile("notes.txt", "some notes");
    auto* edit = new QLineEdit(&window);
    auto* canvas = new PaintCounter(&window);
    canvas->resize(50, 50);
    canvas->show();
    QCoreApplication::processEvents();
    const int paintsBefore = canvas->paints;
    canvas->update();
    // The key press and the close request are queued before the wait begins, so they are pending
    // when the program starts to handle events. Both must be discarded and not saved up for later.
    // Qt takes ownership of posted events.
    QCoreApplication::postEvent(
        edit, new QKeyEvent(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QStringLiteral("a")));
    // As the window manager asks a window to close.
    QCoreApplication::postEvent(window.windowHandle(), new QCloseEvent);
    bool timerRan = false;
    // 50 ms is far below the 600 ms of the edit, so an ordinary event loop would run this timer
    // during the wait. That it does not run shows that the wait lets painting through but no
    // program logic.
    QTimer::singleShot(50, [&] { timerRan = true; });
    std::int64_t size = -1;

    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(window.shellExecute(file, size, "DocPending", true, stampOf(file)));
    const auto waited = std::chrono::steady_clock::now() - start;

    EXPECT_EQ(size, static_cast<int>(std::string("some notes changed").size()));
    EXPECT_GE(waited, 600ms) << "returns when the program ends";
    EXPECT_EQ(standin.calls(), std::vector<std::string>{file});
    EXPECT_GT(canvas->paints, paintsBefore) << "painted while waiting";
    EXPECT_TRUE(edit->text().isEmpty()) << "the key press was dropped";
    EXPECT_TRUE(window.isVisible()) << "the close request was dropped";
    EXPECT_FALSE(timerRan) << "no timer ran while waiting";
    EXPECT_EQ(window.Panel1->text().toStdString(), loadStr(52));
    EXPECT_FALSE(window.Panel1->isVisible());
}

TEST_F(DocumentsTest, EditingWithoutAChangeAnswersFalse) {
    StandinProgram standin({"text/plain"}, 0.1);
    standin.changeFiles(false);
    const std::string file = writeFile("notes.txt", "some notes");
    const FileInfo before = findFile(file);
    std::int64_t size = -1;

    // The program does start and end, as the single call shows, but the file is the same
    // afterwards. The answer is therefore false and the size is not written.
    EXPECT_FALSE(window.shellExecute(file, size, "", true, stampOf(file)));

    EXPECT_EQ(size, -1);
    EXPECT_EQ(standin.calls().size(), 1u);
    EXPECT_EQ(findFile(file).lastWrite, before.lastWrite);
}

TEST_F(DocumentsTest, EditingAFileNoProgramOpensSaysSo) {
    StandinProgram standin({"text/plain"});
    // Both search paths point to a folder that does not exist, so a program for images installed
    // on the machine cannot be found and the result does not depend on it.
    ScopedEnv dataDirs("XDG_DATA_DIRS", folder + "/none");
    ScopedEnv configDirs("XDG_CONFIG_DIRS", folder + "/none");
    const std::string file = writeFile("scan.png", "x");
    DialogAnswerer user({QMessageBox::Ok});
    std::int64_t size = -1;

    EXPECT_THROW(window.shellExecute(file, size, "", true, stampOf(file)), AbortException);

    ASSERT_EQ(user.seen.size(), 1u);
    // The whole text is compared here: where no program is found, the message ends with the path
    // and no reason follows on a second line.
    EXPECT_EQ(user.seen[0].text, "Error opening " + file);
}

TEST_F(DocumentsTest, DocumentPathsLieBelowTheDocumentsFolder) {
    const std::string documents = folder + "/documents";
    fs::create_directory(documents);
    config.documentsPath = documents;
    // The relative path uses backslashes, which become slashes below the documents folder. The
    // folders 2024-05 and 3 are created on the way, so the caller can write the file at once.
    EXPECT_EQ(TFbase1::docFilePath("2024-05\\3\\letter0.odt"),
              documents + "/2024-05/3/letter0.odt");
    EXPECT_TRUE(fs::is_directory(documents + "/2024-05/3"));
    DialogAnswerer user({QMessageBox::Ok});
    // The first parent part leads back to the documents folder and the second one out of it. The
    // path is refused with one message and an AbortException.
    EXPECT_THROW(TFbase1::docFilePath("2024-05\\..\\..\\x.odt"), AbortException);
    EXPECT_EQ(user.seen.size(), 1u);
    config.documentsPath.clear();
}

} // namespace
