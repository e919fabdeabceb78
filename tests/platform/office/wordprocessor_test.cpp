// The word processor against the real office, headless: the program's macros
// run by name on documents opened read-only, leave their mark in the open
// document and answer True; anything else is refused; the document's own
// macros never run; one office is started and reused; quitting ends it, and
// a program killed with its office running does not stand in the way of
// the next one.

#include "platform/exceptions.h"
#include "platform/office/wordprocessor.h"
#include "support/dialoganswerer.h"
#include "support/officeprobe.h"
#include "support/testdocuments.h"
#include "support/widgetsenvironment.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const char* const childHomeVariable = "VELKORA_OFFICE_CHILD_HOME";

const char* const allMacros[] = {
    "DocPending",   "PendingReview",  "PendingSchedule", "HandlePurchase",     "HandleInvoice",
    "HandleActive", "HandleStarting", "HandleEnding",    "CreatedAppointment", "CreatedDocument"};

fs::path makeTempFolder(const char* name) {
    std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("no temporary folder");
    return pattern;
}

// The one office of this test program, with its own home folder.
class SharedOffice : public testing::Environment {
public:
    static WordProcessor& get() {
        if (!office || !office->running()) {
            office.reset();
            const auto start = std::chrono::steady_clock::now();
            office = std::make_unique<WordProcessor>("automation", home().string());
            startSeconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        return *office;
    }
    static void reset() { office.reset(); }
    static fs::path home() {
        static const fs::path folder = makeTempFolder("velkora-office");
        return folder;
    }
    void TearDown() override {
        office.reset();
        std::error_code ec;
        fs::remove_all(home(), ec);
    }

    static inline std::unique_ptr<WordProcessor> office;
    static inline double startSeconds = 0;
};

const auto* const applicationEnvironment =
    testing::AddGlobalTestEnvironment(new ApplicationEnvironment<QCoreApplication>);
const auto* const officeEnvironment = testing::AddGlobalTestEnvironment(new SharedOffice);

class WordProcessorTest : public testing::Test {
protected:
    void SetUp() override {
        if (!WordProcessor::available())
            GTEST_SKIP() << "word processor not available: LibreOffice or its SDK is not installed";
        folder = makeTempFolder("velkora-docs");
    }
    void TearDown() override {
        std::error_code ec;
        if (!folder.empty())
            fs::remove_all(folder, ec);
    }

    std::string templateCopy(const std::string& name) {
        const fs::path target = folder / (name + ".odt");
        fs::copy_file(fs::path(VELKORA_BINARY_DIR) / "templates" / (name + ".odt"), target);
        return target.string();
    }

    fs::path folder;
};

double secondsOf(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

TEST_F(WordProcessorTest, StartsOnceAndReusesTheRunningOffice) {
    const std::string file = templateCopy("letter");
    auto macroCall = [&] {
        WordProcessor& office = SharedOffice::get();
        office.openDocument(file);
        EXPECT_EQ(office.runMacro("CreatedDocument", {"first"}), true);
        office.closeDocument();
    };
    const bool started = !SharedOffice::office;
    const double first = secondsOf(macroCall);
    const qint64 process = SharedOffice::get().processId();
    const double warm = secondsOf(macroCall);
    const double warmAgain = secondsOf(macroCall);

    EXPECT_EQ(SharedOffice::get().processId(), process);
    const std::size_t processes =
        WordProcessor::officeProcesses(SharedOffice::get().profile().pipeName()).size();
    EXPECT_GE(processes, 1u);
    EXPECT_LE(processes, 2u) << "one office (and its launcher), started once";
    std::printf("[ timing ] first macro call %.3f s (%s), warm calls %.3f s and %.3f s\n", first,
                started ? "office started with a new profile" : "office already running", warm,
                warmAgain);
    RecordProperty("first_call_seconds", std::to_string(first));
    RecordProperty("warm_call_seconds", std::to_string(warm));
    if (started) {
        EXPECT_LT(warm, first);
    }
}

TEST_F(WordProcessorTest, AMacroWithThreeTextsLeavesItsMarkAndAnswersTrue) {
    const std::string file = templateCopy("letter");
    const std::string before = readFile(file);
    WordProcessor& office = SharedOffice::get();
    office.openDocument(file);

    EXPECT_EQ(office.runMacro("PendingReview", {"Smith", "2024-05-17 09:30:00", "it's, ok"}), true);

    OfficeProbe probe(office.profile().pipeName());
    ASSERT_TRUE(probe.connected());
    const std::string text = probe.documentText(file);
    EXPECT_EQ(text.find("[[PendingReview]]"), std::string::npos) << text;
    EXPECT_NE(text.find(": Smith, 2024-05-17 09:30:00, it's, ok"), std::string::npos) << text;
    EXPECT_NE(text.find("PendingReview 20"), std::string::npos) << "name and date: " << text;
    const std::string property = probe.documentProperty(file, "PendingReview");
    EXPECT_EQ(property.size(), 19 + std::string(": Smith, 2024-05-17 09:30:00, it's, ok").size())
        << property;
    EXPECT_EQ(property.substr(19), ": Smith, 2024-05-17 09:30:00, it's, ok");
    office.closeDocument();

    EXPECT_EQ(readFile(file), before) << "the document is opened read-only and never saved";
}

TEST_F(WordProcessorTest, EveryMacroOfTheLibraryWritesAtItsPlaceholder) {
    const std::string file = templateCopy("invoice");
    WordProcessor& office = SharedOffice::get();
    office.openDocument(file);
    OfficeProbe probe(office.profile().pipeName());
    for (const char* macro : allMacros) {
        SCOPED_TRACE(macro);
        EXPECT_EQ(office.runMacro(macro, {std::string("for ") + macro}), true);
        const std::string text = probe.documentText(file);
        EXPECT_EQ(text.find(std::string("[[") + macro + "]]"), std::string::npos);
        EXPECT_NE(text.find(std::string(": for ") + macro), std::string::npos);
    }
    office.closeDocument();
}

TEST_F(WordProcessorTest, WithoutItsPlaceholderAMacroAddsALastLine) {
    const std::string file = (folder / "plain.odt").string();
    ASSERT_TRUE(TestDocuments::writeTextDocument(file, {"A document without placeholders."}));
    WordProcessor& office = SharedOffice::get();
    office.openDocument(file);

    EXPECT_EQ(office.runMacro("HandleActive", {}), true);

    const std::string text = OfficeProbe(office.profile().pipeName()).documentText(file);
    EXPECT_EQ(text.rfind("A document without placeholders.\nHandleActive ", 0), 0u) << text;
    EXPECT_EQ(text.back(), ' ') << "no texts after the colon: " << text;
    office.closeDocument();
}

TEST_F(WordProcessorTest, AMacroTheLibraryDoesNotHaveFails) {
    const std::string file = templateCopy("letter");
    WordProcessor& office = SharedOffice::get();
    office.openDocument(file);
    try {
        office.runMacro("NoSuchMacro", {"a"});
        ADD_FAILURE() << "a missing macro ran";
    } catch (const OleException& e) {
        EXPECT_NE(e.message().find("could not be found"), std::string::npos) << e.message();
        EXPECT_NE(e.message().find("NoSuchMacro"), std::string::npos) << e.message();
    }
    office.closeDocument();
}

TEST_F(WordProcessorTest, OnlyPlainNamesOfTheProgramsLibraryRun) {
    const std::string marker = (folder / "marker").string();
    const std::string file = (folder / "own.odt").string();
    ASSERT_TRUE(TestDocuments::writeDocumentWithOpenMacro(file, marker, {"text"}));
    WordProcessor& office = SharedOffice::get();
    office.openDocument(file);
    for (const char* name : {"Standard.Module1.Evil", "Evil?language=Basic&location=document",
                             "Module1.Evil", "", "1st", "Pending Review"}) {
        SCOPED_TRACE(name);
        try {
            office.runMacro(name, {});
            ADD_FAILURE() << "ran";
        } catch (const OleException& e) {
            EXPECT_EQ(e.message(), "Unknown name.");
        }
    }
    office.closeDocument();
    EXPECT_FALSE(fs::exists(marker));
}

TEST_F(WordProcessorTest, TheDocumentsOwnMacrosNeverRun) {
    const std::string marker = (folder / "marker").string();
    const std::string file = (folder / "own.odt").string();
    ASSERT_TRUE(TestDocuments::writeDocumentWithOpenMacro(file, marker, {"[[HandleEnding]]"}));
    WordProcessor& office = SharedOffice::get();

    // The document really carries a macro that runs on opening when allowed.
    OfficeProbe(office.profile().pipeName()).openWithDocumentMacros(file);
    ASSERT_TRUE(waitFor([&] { return fs::exists(marker); }, 5s))
        << "the test document's own macro did not run even when allowed";
    fs::remove(marker);

    office.openDocument(file);
    EXPECT_EQ(office.runMacro("HandleEnding", {"x"}), true);
    EXPECT_NE(OfficeProbe(office.profile().pipeName()).documentText(file).find("HandleEnding"),
              std::string::npos);
    office.closeDocument();
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(fs::exists(marker)) << "the document's own macro ran";
}

TEST_F(WordProcessorTest, TheObjectModelNamesReachTheirCalls) {
    const std::string file = templateCopy("letter");
    WordProcessor& office = SharedOffice::get();
    OfficeProbe probe(office.profile().pipeName());
    const int open = probe.openDocuments();

    EXPECT_EQ(office.call({"documents", "open"}, {file}), std::nullopt);
    EXPECT_EQ(probe.openDocuments(), open + 1);
    EXPECT_EQ(office.call({"ActiveDocument", "HandleStarting"}, {"a", "b", "c"}), true);
    EXPECT_EQ(office.call({"ActiveDocument", "Close"}, {}), std::nullopt);
    EXPECT_EQ(probe.openDocuments(), open);

    struct Refused {
        std::vector<std::string> path;
        std::vector<std::string> arguments;
        const char* message;
    };
    for (const Refused& refused :
         {Refused{{"Documents", "Open"}, {}, "Argument not optional."},
          Refused{{"Documents", "Delete"}, {file}, "Unknown name."},
          Refused{{"Application", "Documents", "Open"}, {file}, "Unknown name."},
          Refused{{"ActiveDocument", "HandleStarting"},
                  {},
                  "This command is not available because no document is open."}}) {
        try {
            office.call(refused.path, refused.arguments);
            ADD_FAILURE() << refused.message;
        } catch (const OleException& e) {
            EXPECT_EQ(e.message(), refused.message);
        }
    }
}

TEST_F(WordProcessorTest, QuitEndsTheOffice) {
    WordProcessor& office = SharedOffice::get();
    const std::string pipe = office.profile().pipeName();
    ASSERT_FALSE(WordProcessor::officeProcesses(pipe).empty());

    office.call({"Application", "Quit"}, {});

    EXPECT_FALSE(office.running());
    EXPECT_EQ(office.processId(), 0);
    EXPECT_TRUE(WordProcessor::officeProcesses(pipe).empty());
    SharedOffice::reset();
}

// Plays the program that is killed: starts its office, says so, and waits.
TEST(OfficeChild, StartsItsOfficeAndWaitsToBeKilled) {
    const char* home = std::getenv(childHomeVariable);
    if (!home)
        GTEST_SKIP() << "runs only as the killed program of the crash test";
    WordProcessor office("automation", home);
    std::ofstream(fs::path(home) / "ready") << office.profile().pipeName() << "\n";
    std::this_thread::sleep_for(300s);
}

TEST_F(WordProcessorTest, AProgramKilledWithItsOfficeRunningLeavesNoObstacle) {
    const fs::path home = folder / "home";
    fs::create_directories(home);
    QProcess child;
    child.setProgram(QString::fromLocal8Bit(fs::read_symlink("/proc/self/exe").c_str()));
    child.setArguments({"--gtest_filter=OfficeChild.StartsItsOfficeAndWaitsToBeKilled"});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(childHomeVariable, QString::fromStdString(home.string()));
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedChannels);
    child.start();
    ASSERT_TRUE(child.waitForStarted());
    ASSERT_TRUE(waitFor([&] { return fs::exists(home / "ready"); }, 180s));
    std::string pipe;
    std::ifstream(home / "ready") >> pipe;
    const std::vector<qint64> orphan = WordProcessor::officeProcesses(pipe);
    ASSERT_FALSE(orphan.empty());

    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(WordProcessor::officeProcesses(pipe), orphan) << "the office outlives its program";

    // The next program takes the same slot, ends the orphan and runs macros.
    const std::string file = templateCopy("letter");
    {
        WordProcessor office("automation", home.string());
        EXPECT_EQ(office.profile().pipeName(), pipe);
        for (qint64 pid : orphan)
            EXPECT_NE(office.processId(), pid);
        office.openDocument(file);
        EXPECT_EQ(office.runMacro("DocPending", {"after the crash"}), true);
        office.closeDocument();
        for (qint64 pid : orphan)
            EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid) + "/cmdline") &&
                         !readFile("/proc/" + std::to_string(pid) + "/cmdline").empty())
                << "the orphan " << pid << " still runs";
    }
    EXPECT_TRUE(WordProcessor::officeProcesses(pipe).empty());
}

} // namespace
