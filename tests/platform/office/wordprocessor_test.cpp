// The word processor against the real office, headless: the program's macros
// run by name on documents opened read-only, leave their mark in the open
// document and answer True; anything else is refused; the document's own
// macros never run, whatever the profile says; one office is started and
// reused; quitting ends it; a call fails within its limit when the office is
// stopped, and at once when it is killed; offices of killed programs are
// ended by the next program; every user keeps offices in folders of their
// own.

#include "platform/containedpath.h"
#include "platform/exceptions.h"
#include "platform/office/wordprocessor.h"
#include "platform/programfiles.h"
#include "support/dialoganswerer.h"
#include "support/officekill.h"
#include "support/officelimits.h"
#include "support/officeprobe.h"
#include "support/pdftext.h"
#include "support/testdocuments.h"
#include "support/widgetsenvironment.h"

#include <gtest/gtest.h>

#include <QProcess>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The parent test sets one of these in the environment of a second copy of this program. Each
// OfficeChild test skips itself when its variable is missing, so a plain run of the whole program
// passes over them instead of sleeping for minutes.
const char* const childHomeVariable = "VELKORA_OFFICE_CHILD_HOME";
const char* const childFileVariable = "VELKORA_OFFICE_CHILD_FILE";

// Each name is used twice: as the macro to run and, in double square brackets, as the placeholder
// expected in the invoice template. A name added here therefore needs both the macro and a
// placeholder in that template.
const char* const allMacros[] = {
    "DocPending",   "PendingReview",  "PendingSchedule", "HandlePurchase",     "HandleInvoice",
    "HandleActive", "HandleStarting", "HandleEnding",    "CreatedAppointment", "CreatedDocument"};

// mkdtemp writes the unique ending over the six X characters in place, which is why it is given
// the string's own buffer; after the call the pattern holds the real path. The folder is open to
// the current user alone.
fs::path makeTempFolder(const char* name) {
    std::string pattern = std::string("/tmp/") + name + "-XXXXXX";
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("no temporary folder");
    return pattern;
}

// The one office of this test program, with its own home folder.
class SharedOffice : public testing::Environment {
public:
    // Starts the office on first use and replaces one that no longer runs. The returned reference
    // is good only until the next replacement or reset(), so a test that ended its office must
    // call get() again.
    static WordProcessor& get() {
        if (!office || !office->running()) {
            // The old object has to go before the new one is built. Assigning over it would
            // construct the second office on the same home folder while the first object still
            // existed.
            office.reset();
            const auto start = std::chrono::steady_clock::now();
            office = std::make_unique<WordProcessor>("automation", home().string());
            startSeconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        return *office;
    }
    static void reset() { office.reset(); }
    // The folder is made on the first call and stays the same afterwards, so an office started
    // after a crash or a quit comes back to the same home.
    static fs::path home() {
        static const fs::path folder = makeTempFolder("velkora-office");
        return folder;
    }
    void TearDown() override {
        // The office ends before its home is deleted, so no process still writes there. The error
        // code keeps a failed removal from throwing out of the teardown.
        office.reset();
        std::error_code ec;
        fs::remove_all(home(), ec);
    }

    static inline std::unique_ptr<WordProcessor> office;
    static inline double startSeconds = 0;
};

// The variables exist only to run the registrations before main. GoogleTest owns both objects,
// sets them up in this order and tears them down in reverse, so the office is ended while the Qt
// application environment still stands.
const auto* const applicationEnvironment =
    testing::AddGlobalTestEnvironment(new ApplicationEnvironment<QCoreApplication>);
const auto* const officeEnvironment = testing::AddGlobalTestEnvironment(new SharedOffice);

class WordProcessorTest : public testing::Test {
protected:
    // The skip returns from SetUp before a folder is made, and GoogleTest then leaves out the test
    // body but still calls TearDown.
    void SetUp() override {
        if (!WordProcessor::available())
            GTEST_SKIP() << "word processor not available: LibreOffice or its SDK is not installed";
        folder = makeTempFolder("velkora-docs");
    }
    void TearDown() override {
        std::error_code ec;
        // The path is empty when SetUp skipped the test, so there is nothing to remove.
        if (!folder.empty())
            fs::remove_all(folder, ec);
    }

    // Without a second name the copy keeps the template's: "letter" becomes letter.odt in the
    // test's folder. Copying throws if the target already exists, so a test that needs the same
    // template twice must pass different names.
    std::string templateCopy(const std::string& name, const std::string& as = {}) {
        const fs::path target = folder / (as.empty() ? name + ".odt" : as);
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

// The condition is tried before the clock is looked at, so it runs at least once even with a zero
// timeout. The wait may overrun the timeout by one pause and by the time the condition itself
// takes.
bool waitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(20ms);
    }
    return true;
}

// Signals every process of the office's group.
void signalOffice(const WordProcessor& office, int signal) {
    // Process id 0 must not get past this check: kill with 0 signals the caller's own group, which
    // would stop or kill this test program. The assertion leaves only this function, not the test
    // that called it.
    ASSERT_GT(office.processId(), 0);
    ::kill(-static_cast<pid_t>(office.processId()), signal);
}

// This test program again, running the test filter with the environment
// added; its output goes to this one's.
std::unique_ptr<QProcess> startChild(const std::string& filter,
                                     const std::vector<std::pair<std::string, std::string>>& env) {
    // The call returns without waiting, so the caller must check waitForStarted or
    // waitForFinished. The result has to be kept: destroying a QProcess kills a program that still
    // runs.
    auto child = std::make_unique<QProcess>();
    // The link is resolved here, in the parent, to the path of this test's executable.
    child->setProgram(QString::fromLocal8Bit(fs::read_symlink("/proc/self/exe").c_str()));
    child->setArguments({QString::fromStdString("--gtest_filter=" + filter)});
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const auto& [name, value] : env)
        environment.insert(QString::fromStdString(name), QString::fromStdString(value));
    // Inserted after the caller's pairs, so it wins over an ASAN_OPTIONS entry among them or one
    // inherited from the system environment.
    environment.insert("ASAN_OPTIONS", "detect_leaks=0");
    child->setProcessEnvironment(environment);
    child->setProcessChannelMode(QProcess::ForwardedChannels);
    child->start();
    return child;
}

TEST_F(WordProcessorTest, StartsOnceAndReusesTheRunningOffice) {
    const std::string file = templateCopy("letter");
    // The office is fetched inside the timed work, so the first call includes the start of an
    // office when none is there yet.
    auto macroCall = [&] {
        WordProcessor& office = SharedOffice::get();
        office.openDocument(file);
        EXPECT_EQ(office.runMacro("CreatedDocument", {"first"}), true);
        office.closeDocument();
    };
    // Must be read before the first macro call, because get() fills the pointer.
    const bool started = !SharedOffice::office;
    const double first = secondsOf(macroCall);
    const qint64 process = SharedOffice::get().processId();
    const double warm = secondsOf(macroCall);
    const double warmAgain = secondsOf(macroCall);

    EXPECT_EQ(SharedOffice::get().processId(), process);
    // The processes are looked up by the pipe name of the profile, so offices of other profiles on
    // the machine are not counted.
    const std::size_t processes =
        WordProcessor::officeProcesses(SharedOffice::get().profile().pipeName()).size();
    EXPECT_GE(processes, 1u);
    EXPECT_LE(processes, 2u) << "one office (and its launcher), started once";
    std::printf("[ timing ] first macro call %.3f s (%s), warm calls %.3f s and %.3f s\n", first,
                started ? "office started with a new profile" : "office already running", warm,
                warmAgain);
    RecordProperty("first_call_seconds", std::to_string(first));
    RecordProperty("warm_call_seconds", std::to_string(warm));
    // If an earlier test had already started the office, the first call was a warm one too, and
    // which of the two is faster would be chance.
    if (started) {
        EXPECT_LT(warm, first);
    }
}

TEST_F(WordProcessorTest, AMacroWithThreeTextsLeavesItsMarkAndAnswersTrue) {
    const std::string file = templateCopy("letter");
    const std::string before = readFile(file);
    WordProcessor& office = SharedOffice::get();
    office.openDocument(file);

    // The last text holds an apostrophe and a comma on purpose. The mark joins the texts with a
    // comma and a space, so the checks below also show that such characters inside a text arrive
    // unchanged.
    EXPECT_EQ(office.runMacro("PendingReview", {"Smith", "2024-05-17 09:30:00", "it's, ok"}), true);

    // The probe connects to the same office through its pipe, so it sees the open document with
    // its unsaved changes, which the file on disk would not show. It must ask before
    // closeDocument.
    OfficeProbe probe(office.profile().pipeName());
    ASSERT_TRUE(probe.connected());
    const std::string text = probe.documentText(file);
    EXPECT_EQ(text.find("[[PendingReview]]"), std::string::npos) << text;
    EXPECT_NE(text.find(": Smith, 2024-05-17 09:30:00, it's, ok"), std::string::npos) << text;
    EXPECT_NE(text.find("PendingReview 20"), std::string::npos) << "name and date: " << text;
    const std::string property = probe.documentProperty(file, "PendingReview");
    // The macro puts 19 characters before the texts, as many as "2024-05-17 09:30:00" has. They
    // are counted but not compared; only what follows them is fixed. If the property is shorter
    // than 19 characters, the substr below throws and the test fails there.
    EXPECT_EQ(property.size(), 19 + std::string(": Smith, 2024-05-17 09:30:00, it's, ok").size())
        << property;
    EXPECT_EQ(property.substr(19), ": Smith, 2024-05-17 09:30:00, it's, ok");
    office.closeDocument();

    EXPECT_EQ(readFile(file), before) << "the document is opened read-only and never saved";
}

// A macro's effect shows: a filled copy of the document as PDF in the folder
// "out" beside it, named after the document and the macro; the document
// itself stays as it was.
TEST_F(WordProcessorTest, AMacroLeavesAFilledPdfCopyInTheOutFolder) {
    const std::string file = templateCopy("letter");
    const std::string before = readFile(file);
    WordProcessor& office = SharedOffice::get();
    office.openDocument(file);
    // The two runs differ only in their second text, so finding "second" in the PDF proves that
    // the later run replaced the file written by the first.
    EXPECT_EQ(office.runMacro("PendingReview", {"Smith", "first"}), true);
    // Again: the copy is replaced, not refused.
    EXPECT_EQ(office.runMacro("PendingReview", {"Smith", "second"}), true);
    EXPECT_EQ(office.runMacro("HandleInvoice", {"Jones"}), true);
    office.closeDocument();

    // The copy's name is the document's name without its extension, a hyphen and the macro:
    // letter.odt and PendingReview give out/letter-PendingReview.pdf. Different macros therefore
    // do not overwrite each other's copies.
    const fs::path review = folder / "out" / "letter-PendingReview.pdf";
    const fs::path invoice = folder / "out" / "letter-HandleInvoice.pdf";
    ASSERT_TRUE(fs::is_regular_file(review));
    ASSERT_TRUE(fs::is_regular_file(invoice));
    const auto pages = pdfPages(QString::fromStdString(review.string()), false);
    // An assertion rather than an expectation, because the next line reads the first page and
    // would be out of bounds on an empty result.
    ASSERT_FALSE(pages.empty());
    EXPECT_NE(pages[0].find(": Smith, second"), std::string::npos) << pages[0];
    EXPECT_EQ(pages[0].find("[[PendingReview]]"), std::string::npos) << pages[0];
    const auto invoicePages = pdfPages(QString::fromStdString(invoice.string()), false);
    ASSERT_FALSE(invoicePages.empty());
    EXPECT_NE(invoicePages[0].find(": Jones"), std::string::npos) << invoicePages[0];
    EXPECT_EQ(readFile(file), before) << "the document is opened read-only and never saved";
    keepPrintout(QString::fromStdString(review.string()), "macro-letter-PendingReview.pdf");
}

TEST_F(WordProcessorTest, EveryMacroOfTheLibraryWritesAtItsPlaceholder) {
    const std::string file = templateCopy("invoice");
    WordProcessor& office = SharedOffice::get();
    // The document stays open through the whole loop, so each macro has to find its own
    // placeholder in a text that the macros before it have already changed.
    office.openDocument(file);
    OfficeProbe probe(office.profile().pipeName());
    for (const char* macro : allMacros) {
        SCOPED_TRACE(macro);
        // Every macro gets a text with its own name in it, for example "for HandleActive", so a
        // mark left by an earlier macro cannot satisfy the check of a later one.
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
    // Searching backwards from position 0 can match only at the very start, so this is a test for
    // a prefix: the original line comes first and the macro's line follows directly after it.
    EXPECT_EQ(text.rfind("A document without placeholders.\nHandleActive ", 0), 0u) << text;
    // With no texts the line ends in the separator itself, a colon and a space, so the last
    // character is the space.
    EXPECT_EQ(text.back(), ' ') << "no texts after the colon: " << text;
    office.closeDocument();
}

TEST_F(WordProcessorTest, AMacroTheLibraryDoesNotHaveFails) {
    const std::string file = templateCopy("letter");
    WordProcessor& office = SharedOffice::get();
    office.openDocument(file);
    // The failure after the call is reached only if nothing was thrown. An exception of another
    // type is not caught here and fails the test through GoogleTest.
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
    // The document carries a macro of its own that creates the marker file, so the file's absence
    // at the end shows that none of the refused names reached it.
    ASSERT_TRUE(TestDocuments::writeDocumentWithOpenMacro(file, marker, {"text"}));
    WordProcessor& office = SharedOffice::get();
    office.openDocument(file);
    // The names cover dotted paths into a document's library, a query that would redirect the call
    // to the document, an empty name, a leading digit and a space.
    for (const char* name : {"Standard.Module1.Evil", "Evil?language=Basic&location=document",
                             "Module1.Evil", "", "1st", "Pending Review"}) {
        SCOPED_TRACE(name);
        try {
            office.runMacro(name, {});
            ADD_FAILURE() << "ran";
        } catch (const OleException& e) {
            // The exact message matters. A well-formed name that the library lacks fails with
            // "could not be found" instead, so this one shows that the name was refused for its
            // form.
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
    // Without this step the final check would prove nothing, since a broken test document would
    // never create the marker either.
    ASSERT_TRUE(waitFor([&] { return fs::exists(marker); }, 5s))
        << "the test document's own macro did not run even when allowed";
    // Clears the trace of the permitted run, so a marker found later can only come from the
    // opening below.
    fs::remove(marker);

    office.openDocument(file);
    EXPECT_EQ(office.runMacro("HandleEnding", {"x"}), true);
    EXPECT_NE(OfficeProbe(office.profile().pipeName()).documentText(file).find("HandleEnding"),
              std::string::npos);
    office.closeDocument();
    // A macro started by opening could still be running when the calls return; the pause gives it
    // time to create the marker before its absence is checked.
    std::this_thread::sleep_for(300ms);
    EXPECT_FALSE(fs::exists(marker)) << "the document's own macro ran";
}

TEST_F(WordProcessorTest, DocumentMacrosStayOffWhateverTheProfileSays) {
    const std::string marker = (folder / "marker").string();
    const std::string file = (folder / "own.odt").string();
    ASSERT_TRUE(TestDocuments::writeDocumentWithOpenMacro(file, marker, {"text"}));
    OfficeProbe probe(SharedOffice::get().profile().pipeName());

    // The probe asks for level 0 and the office answers 3, so the request had no effect. The
    // control office further down answers 0 to the same request.
    EXPECT_EQ(probe.setMacroSecurityLevel(0), 3) << "a user cannot lower it";
    probe.openAsTheSettingsSay(file);
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(fs::exists(marker)) << "the document's macro ran as the settings allowed";

    // The control: the same document in an office without the program's
    // settings, its security lowered the same way, runs its macro.
    const fs::path profile = folder / "plain";
    // The process id keeps two test programs that run at the same time from meeting on one pipe.
    const std::string pipe = "velkora-test-plain-" + std::to_string(::getpid());
    QProcess plain;
    plain.setProgram(QString::fromStdString(WordProcessor::program()));
    plain.setArguments(
        {QString::fromStdString("-env:UserInstallation=" + fileUrl(profile)),
         QString::fromStdString("--accept=pipe,name=" + pipe + ";urp;StarOffice.ComponentContext"),
         "--headless", "--invisible", "--norestore", "--nologo", "--nodefault"});
    plain.setProcessChannelMode(QProcess::ForwardedChannels);
    // Runs in the child before the office is loaded and makes it the leader of a new session and
    // group. The kill with a negative id further down depends on that: it reaches the launcher and
    // the processes it started together.
    plain.setChildProcessModifier([] { ::setsid(); });
    plain.start();
    ASSERT_TRUE(plain.waitForStarted());
    {
        // Each attempt builds a new probe, because the office accepts connections only once it is
        // up. The inner block ends the probe's life before the office is killed.
        std::unique_ptr<OfficeProbe> other;
        ASSERT_TRUE(waitFor(
            [&] {
                other = std::make_unique<OfficeProbe>(pipe);
                return other->connected();
            },
            120s));
        EXPECT_EQ(other->setMacroSecurityLevel(0), 0);
        other->openAsTheSettingsSay(file);
    }
    EXPECT_TRUE(waitFor([&] { return fs::exists(marker); }, 10s))
        << "the control office did not run the document's macro";
    ::kill(-static_cast<pid_t>(plain.processId()), SIGKILL);
    plain.waitForFinished();
}

TEST_F(WordProcessorTest, TheObjectModelNamesReachTheirCalls) {
    const std::string file = templateCopy("letter");
    WordProcessor& office = SharedOffice::get();
    OfficeProbe probe(office.profile().pipeName());
    // Later counts are compared with this one, so the test does not depend on how many documents
    // the shared office already holds.
    const int open = probe.openDocuments();

    // The lower-case names reach the same call as the capitalised ones below, so case does not
    // matter. An empty optional means the call has no result, while a macro answers true.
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
    // The last case depends on the Close above: its path is the one that succeeded a moment ago
    // and is refused now only because no document is open. The third shows that Documents is not
    // reached through Application, although Quit is.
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
    // Copied before quitting, because the search for leftover processes needs the name after the
    // office has ended.
    const std::string pipe = office.profile().pipeName();
    ASSERT_FALSE(WordProcessor::officeProcesses(pipe).empty());

    office.call({"Application", "Quit"}, {});

    EXPECT_FALSE(office.running());
    EXPECT_EQ(office.processId(), 0);
    EXPECT_TRUE(WordProcessor::officeProcesses(pipe).empty());
    // Drops the object of the ended office, so the next test finds no office and starts one.
    SharedOffice::reset();
}

TEST_F(WordProcessorTest, AKilledOfficeFailsTheCallAtOnceAndTheNextOfficeIsFresh) {
    const std::string file = templateCopy("letter");
    WordProcessor& office = SharedOffice::get();
    const qint64 killed = office.processId();
    const std::string pipe = office.profile().pipeName();
    office.openDocument(file);
    // Holds the office still so that the macro call is surely under way
    // when it is killed.
    signalOffice(office, SIGSTOP);
    // Created before the macro call, because that call blocks this thread; the kill has to come
    // from elsewhere while it waits.
    DelayedOfficeKill killer(killed);
    try {
        office.runMacro("HandleActive", {"x"});
        ADD_FAILURE() << "the call came back from a killed office";
    } catch (const OleException& e) {
        EXPECT_NE(e.message().find("connection to the word processor was lost"), std::string::npos)
            << e.message();
    }
    const double seconds = killer.secondsSinceKill();
    std::printf("[ timing ] office killed during a macro call: the call failed %.3f s later\n",
                seconds);
    RecordProperty("kill_to_error_seconds", std::to_string(seconds));
    EXPECT_LT(seconds, 2.0);
    EXPECT_FALSE(office.running());
    EXPECT_TRUE(WordProcessor::officeProcesses(pipe).empty());

    // get() finds the office no longer running and replaces it, so the reference named office must
    // not be used from here on.
    WordProcessor& fresh = SharedOffice::get();
    EXPECT_NE(fresh.processId(), killed);
    fresh.openDocument(file);
    EXPECT_EQ(fresh.runMacro("HandleActive", {"again"}), true);
    fresh.closeDocument();
}

TEST_F(WordProcessorTest, AStoppedOfficeFailsTheCallWithinItsLimitAndQuitsAtOnce) {
    const std::string file = templateCopy("letter");
    struct Stop {
        const char* call;
        std::function<void(WordProcessor&)> run;
        const char* message;
    };
    // Each entry pairs a call with the full message expected from it. The messages name the limit
    // in seconds, so they go with the 2 second limit set in the loop and must change with it.
    const Stop stops[] = {
        {"open", [&](WordProcessor& o) { o.openDocument(file); },
         "The word processor did not open the document within 2 seconds and was ended"},
        {"macro", [](WordProcessor& o) { o.runMacro("HandleActive", {}); },
         "The word processor did not finish the macro HandleActive within 2 seconds and was "
         "ended"},
        {"close", [](WordProcessor& o) { o.closeDocument(); },
         "The word processor did not close the document within 2 seconds and was ended"},
    };
    // Every round ends its office, so the next get() starts a fresh one and the rounds do not
    // affect each other.
    for (const Stop& stop : stops) {
        SCOPED_TRACE(stop.call);
        WordProcessor& office = SharedOffice::get();
        const std::string pipe = office.profile().pipeName();
        if (std::string(stop.call) != "open")
            office.openDocument(file);
        signalOffice(office, SIGSTOP);
        // Only the stopped call is held to the short limit: a fresh office
        // on a busy machine may need longer to open the document before.
        const ShortOfficeLimits limits(2s);
        const auto start = std::chrono::steady_clock::now();
        try {
            stop.run(office);
            ADD_FAILURE() << "a stopped office answered";
        } catch (const OleException& e) {
            EXPECT_EQ(e.message(), stop.message);
        }
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        std::printf("[ timing ] %s call on a stopped office failed after %.3f s (limit 2 s)\n",
                    stop.call, seconds);
        // The lower bound shows that the call really waited for its limit, the upper one that
        // ending a stopped office afterwards adds less than two seconds.
        EXPECT_GE(seconds, 2.0);
        EXPECT_LT(seconds, 4.0);
        EXPECT_FALSE(office.running());
        EXPECT_TRUE(WordProcessor::officeProcesses(pipe).empty()) << "the office was ended";
    }

    // Quitting a stopped office does not wait for it.
    WordProcessor& office = SharedOffice::get();
    const std::string pipe = office.profile().pipeName();
    signalOffice(office, SIGSTOP);
    // The reset destroys the office object, so the reference above is dead afterwards; the pipe
    // name was copied for the check that follows.
    const double quitting = secondsOf([] { SharedOffice::reset(); });
    std::printf("[ timing ] quitting with a stopped office took %.3f s\n", quitting);
    RecordProperty("stopped_quit_seconds", std::to_string(quitting));
    EXPECT_LT(quitting, 1.0);
    EXPECT_TRUE(WordProcessor::officeProcesses(pipe).empty());
}

// Plays the program that is killed: starts its office, says so, and waits.
TEST(OfficeChild, StartsItsOfficeAndWaitsToBeKilled) {
    const char* home = std::getenv(childHomeVariable);
    if (!home)
        GTEST_SKIP() << "runs only as the killed program of the crash test";
    WordProcessor office("automation", home);
    // Written only after the constructor has returned, so the file tells the waiting parent that
    // the office is up. The temporary stream closes at the end of the statement, which puts the
    // name on disk before the long sleep.
    std::ofstream(fs::path(home) / "ready") << office.profile().pipeName() << "\n";
    // Longer than the 180 seconds the parent waits for the ready file, yet finite, so a child
    // whose parent has failed ends by itself.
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
    // Taken while the child still lives; the same list is compared after the kill and used to
    // recognise the orphan's processes later.
    const std::vector<qint64> orphan = WordProcessor::officeProcesses(pipe);
    ASSERT_FALSE(orphan.empty());

    ::kill(static_cast<pid_t>(child.processId()), SIGKILL);
    // The signal above goes to the child alone, not to a group, and SIGKILL leaves it no chance to
    // run destructors, so nothing ends its office on the way out.
    ASSERT_TRUE(child.waitForFinished(10000));
    EXPECT_EQ(WordProcessor::officeProcesses(pipe), orphan) << "the office outlives its program";

    // The next program takes the same slot, ends the orphan and runs macros.
    const std::string file = templateCopy("letter");
    {
        WordProcessor office("automation", home.string());
        // An equal pipe name shows that the new office took over the dead program's slot instead
        // of moving on to the next one.
        EXPECT_EQ(office.profile().pipeName(), pipe);
        for (qint64 pid : orphan)
            EXPECT_NE(office.processId(), pid);
        office.openDocument(file);
        EXPECT_EQ(office.runMacro("DocPending", {"after the crash"}), true);
        office.closeDocument();
        // A process that has ended but was not yet collected by its parent still has a folder in
        // /proc, with an empty command line. It counts as ended here.
        for (qint64 pid : orphan)
            EXPECT_FALSE(fs::exists("/proc/" + std::to_string(pid) + "/cmdline") &&
                         !readFile("/proc/" + std::to_string(pid) + "/cmdline").empty())
                << "the orphan " << pid << " still runs";
    }
    EXPECT_TRUE(WordProcessor::officeProcesses(pipe).empty());
}

// Plays a program killed while it ran both offices: the automation office
// and an edit office (a headless one on the edit profile stands in for the
// office window).
TEST(OfficeChild, LeavesBothOfficesAndWaitsToBeKilled) {
    const char* home = std::getenv(childHomeVariable);
    if (!home)
        GTEST_SKIP() << "runs only as the killed program of the orphan test";
    WordProcessor office("automation", home);
    OfficeProfile edit("edit", home);
    const std::string editPipe = edit.pipeName();
    QStringList arguments;
    for (const std::string& argument : WordProcessor::profileArguments(edit))
        arguments << QString::fromStdString(argument);
    arguments << "--headless"
              << "--invisible"
              << "--norestore"
              << "--nologo"
              << "--nodefault"
              << QString::fromStdString("--accept=pipe,name=" + editPipe +
                                        ";urp;StarOffice.ComponentContext");
    // Started detached, so this program holds no QProcess for the edit office and does not end it
    // through one.
    ASSERT_TRUE(
        QProcess::startDetached(QString::fromStdString(WordProcessor::program()), arguments));
    ASSERT_TRUE(waitFor([&] { return !WordProcessor::officeProcesses(editPipe).empty(); }, 60s));
    // Both names go on one line with a space between them, and the parent reads them back in this
    // order: automation first, then edit.
    std::ofstream(fs::path(home) / "ready")
        << office.profile().pipeName() << " " << editPipe << "\n";
    std::this_thread::sleep_for(300s);
}

TEST_F(WordProcessorTest, AnyProgramsStartEndsTheOfficesKilledProgramsLeft) {
    const fs::path home = folder / "home";
    fs::create_directories(home);
    auto child = startChild("OfficeChild.LeavesBothOfficesAndWaitsToBeKilled",
                            {{childHomeVariable, home.string()}});
    ASSERT_TRUE(child->waitForStarted());
    ASSERT_TRUE(waitFor([&] { return fs::exists(home / "ready"); }, 180s));
    std::string automationPipe, editPipe;
    std::ifstream(home / "ready") >> automationPipe >> editPipe;
    // Another program runs its own office beside it, on the next slot.
    WordProcessor running("automation", home.string());
    // The child still holds slot 0, so this office gets slot 1. It has to start before the kill:
    // started later, it would take slot 0 and end the orphan itself, leaving endOrphans less to
    // prove.
    EXPECT_EQ(running.profile().slot(), 1);
    ::kill(static_cast<pid_t>(child->processId()), SIGKILL);
    ASSERT_TRUE(child->waitForFinished(10000));
    // Both offices must have outlived the child, otherwise finding them gone after endOrphans
    // would say nothing.
    ASSERT_FALSE(WordProcessor::officeProcesses(automationPipe).empty());
    ASSERT_FALSE(WordProcessor::officeProcesses(editPipe).empty());

    const double seconds = secondsOf([&] { WordProcessor::endOrphans(home.string()); });

    std::printf("[ timing ] ending the offices of a killed program took %.3f s\n", seconds);
    EXPECT_TRUE(WordProcessor::officeProcesses(automationPipe).empty());
    EXPECT_TRUE(WordProcessor::officeProcesses(editPipe).empty());
    ASSERT_TRUE(running.running()) << "the office of a running program is left alone";
    const std::string file = templateCopy("letter");
    running.openDocument(file);
    EXPECT_EQ(running.runMacro("HandleEnding", {}), true);
    running.closeDocument();
}

// Plays one program of one user: runs a macro in an office of its own
// folders, says where, and ends.
TEST(OfficeChild, RunsAMacroInTheUsersOwnFolders) {
    const char* file = std::getenv(childFileVariable);
    if (!file)
        GTEST_SKIP() << "runs only as a program of the per-user test";
    // No home is given, so the folders come from the environment, which the parent sets
    // differently for each user.
    WordProcessor office;
    // Both programs of a user run at the same time.
    std::this_thread::sleep_for(2s);
    office.openDocument(file);
    const std::optional<bool> result = office.runMacro("CreatedDocument", {"mine"});
    office.closeDocument();
    // Three lines in a fixed order, slot, profile folder and answer, which the parent reads back
    // with getline. An empty result is written as false, like a false one.
    std::ofstream(std::string(file) + ".result") << office.profile().slot() << "\n"
                                                 << office.profile().folder() << "\n"
                                                 << (result == true ? "true" : "false") << "\n";
}

TEST_F(WordProcessorTest, EveryUserKeepsOfficesInFoldersOfTheirOwn) {
    const fs::path program = folder / "program";
    fs::create_directories(program);
    struct Program {
        std::string user;
        std::string file;
        std::unique_ptr<QProcess> process;
    };
    std::vector<Program> programs;
    for (const char* user : {"anna", "anna", "bert"}) {
        const fs::path home = folder / user;
        fs::create_directories(home);
        // The number of programs so far goes into the file name, because two of them belong to one
        // user and would otherwise copy to the same target.
        Program p{user, templateCopy("letter", user + std::to_string(programs.size()) + ".odt"),
                  nullptr};
        p.process = startChild("OfficeChild.RunsAMacroInTheUsersOwnFolders",
                               {{childFileVariable, p.file},
                                {"HOME", home.string()},
                                {"XDG_STATE_HOME", (home / "state").string()},
                                {"XDG_CACHE_HOME", (home / "cache").string()},
                                {"VELKORA_HOME", program.string()}});
        programs.push_back(std::move(p));
    }
    std::set<std::string> profiles;
    for (Program& p : programs) {
        SCOPED_TRACE(p.file);
        // All the programs were started in the loop above, so waiting for them one after another
        // here does not stop them from overlapping.
        ASSERT_TRUE(p.process->waitForFinished(240000));
        EXPECT_EQ(p.process->exitCode(), 0);
        std::ifstream result(p.file + ".result");
        std::string slot, profile, answer;
        std::getline(result, slot);
        std::getline(result, profile);
        std::getline(result, answer);
        EXPECT_EQ(answer, "true");
        // The slot is taken from the child's own report, since either program of the same user may
        // get slot 0. Slot 1 gives a folder ending in cache/velkora/office/automation1.
        EXPECT_EQ(profile,
                  (folder / p.user / "cache/velkora/office" / ("automation" + slot)).string());
        profiles.insert(profile);
    }
    EXPECT_EQ(profiles.size(), 3u) << "two slots for the user with two programs";
    for (const char* user : {"anna", "bert"}) {
        const fs::path state = folder / user / "state/velkora";
        EXPECT_TRUE(fs::exists(state / "office/automation0.lock"));
        struct stat st {};
        ::stat(state.c_str(), &st);
        // The mask keeps only the permission bits and drops the file type that st_mode also holds.
        EXPECT_EQ(st.st_mode & 0777, 0700u) << "the user's alone";
    }
    EXPECT_TRUE(fs::exists(folder / "anna/state/velkora/office/automation1.lock"));
    EXPECT_FALSE(fs::exists(program / "office")) << "nothing in the program's folder";
}

TEST_F(WordProcessorTest, TheEditProfileFollowsTheShippedLibrary) {
    const fs::path base = folder / "home";
    OfficeProfile edit("edit", base.string());
    const fs::path marker = fs::path(edit.folder()) / "velkora-prepared";
    const double first = secondsOf([&] { WordProcessor::prepareEditProfile(edit); });
    const std::string links = readFile(edit.folder() + "/user/basic/script.xlc");
    // The profile's list of Basic libraries must point at the shipped library folder by URL.
    EXPECT_NE(links.find(fileUrl(ProgramFiles::macroLibraryFolder())), std::string::npos) << links;
    const std::string stamp = readFile(marker.string());
    // An empty stamp would make the comparison after the second preparation worthless.
    ASSERT_FALSE(stamp.empty());

    const double unchanged = secondsOf([&] { WordProcessor::prepareEditProfile(edit); });
    EXPECT_LT(unchanged, 0.5) << "nothing to do while the library is the same";

    // A profile prepared for another library (an older program) is prepared again.
    std::ofstream(marker) << "library file:///elsewhere/Velkora 0000000000000000\n";
    // The foreign stamp makes the profile count as outdated. The marker must then hold exactly the
    // first stamp again, so the stamp depends on the library and not on the time of preparation.
    const double again = secondsOf([&] { WordProcessor::prepareEditProfile(edit); });
    EXPECT_EQ(readFile(marker.string()), stamp);
    std::printf("[ timing ] edit profile prepared in %.2f s, checked in %.3f s, again in %.2f s\n",
                first, unchanged, again);
    EXPECT_TRUE(WordProcessor::officeProcesses(edit.pipeName()).empty());
}

} // namespace

// A lock the ended edit office left beside a document goes; a lock any
// other office wrote, one that is not a plain file, or one whose office
// still runs stays.
TEST(LeftOfficeLock, OnlyThisMachinesEndedOfficeOfTheProfileLosesItsLock) {
    const fs::path home = makeTempFolder("velkora-lock");
    // The source applies to the whole program and refers to the local variable home, so it has to
    // be taken back before this test returns.
    setDocumentsFolderSource([&] { return (home / "documents").string(); });
    fs::create_directories(home / "documents" / "2024-05");
    const OfficeProfile profile("edit", home.string());
    char host[256] = {};
    // One byte less than the buffer is offered and the buffer starts zeroed, so the name is
    // terminated even if it is cut short.
    ASSERT_EQ(::gethostname(host, sizeof host - 1), 0);
    const std::string url = profile.installationUrl();
    const fs::path lock = home / "documents" / "2024-05" / ".~lock.letter.odt#";
    std::ofstream(home / "documents" / "2024-05" / "letter.odt") << "document";
    // Writes a lock with the given text, lets the word processor judge it and reports whether it
    // went. The lock is then removed in either case, so the next text starts without one.
    const auto leftLockRemoved = [&](const std::string& text) {
        std::ofstream(lock) << text;
        WordProcessor::removeLeftLock(profile, ContainedPath::resolve("2024-05\\letter.odt"));
        const bool removed = !fs::exists(lock);
        fs::remove(lock);
        return removed;
    };
    // The text lists, between commas, the user, the machine, the time and the profile's URL. Only
    // the first case matches in both machine and URL. The third adds a single "x" to the URL, so
    // comparing just its beginning would wrongly accept it.
    const struct {
        std::string text;
        bool removed;
    } cases[] = {
        {",anna," + std::string(host) + ",15.12.2026 20:07," + url + ";\n", true},
        {",anna,other-workstation,15.12.2026 20:07," + url + ";\n", false},
        {",anna," + std::string(host) + ",15.12.2026 20:07," + url + "x;\n", false},
        {",anna," + std::string(host) + ",15.12.2026 20:07,file:///home/anna/office;\n", false},
        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(leftLockRemoved(c.text), c.removed) << c.text;

    // A link named like the lock is neither followed nor removed.
    const fs::path outside = home / "outside";
    // The text names this machine and this profile, so the link itself is the only reason left to
    // keep the lock.
    std::ofstream(outside) << ",anna," << host << ",15.12.2026 20:07," << url << ";";
    fs::create_symlink(outside, lock);
    WordProcessor::removeLeftLock(profile, ContainedPath::resolve("2024-05\\letter.odt"));
    EXPECT_TRUE(fs::is_symlink(lock));
    EXPECT_TRUE(fs::exists(outside));
    fs::remove(lock);

    // While an office of the profile runs, its lock is in use.
    QProcess office;
    // The shell takes the argument after its script as $0 and does not read it as an option, so a
    // harmless sleep can be started with the profile's URL on its command line.
    office.start("sh", {"-c", "sleep 30", "-env:UserInstallation=" + QString::fromStdString(url)});
    ASSERT_TRUE(office.waitForStarted());
    // Machine and URL match as in the first case above, where the lock was removed; this time the
    // running process has to keep it.
    EXPECT_FALSE(leftLockRemoved(",anna," + std::string(host) + ",15.12.2026 20:07," + url + ";"));
    office.kill();
    office.waitForFinished();

    // Taken back before the folder is deleted and home goes out of scope, because the stored
    // function refers to it.
    setDocumentsFolderSource(nullptr);
    fs::remove_all(home);
}
