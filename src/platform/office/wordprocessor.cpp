/*
 * Runs a headless office process, drives it over a named pipe and sees to its end. A WordProcessor
 * holds a profile slot and an Instance, which joins the process, the thread that talks to it and
 * the session. call() maps two-part names to opening, closing, quitting or a macro; document and
 * macro requests go through limited(), which runs them on the office thread and ends the office
 * when the time limit passes or the connection is lost. Processes are recognised by an exact
 * command-line argument, so offices left by an earlier run are found too. An office that was ended
 * is not started again by the same object.
 */
#include "platform/office/wordprocessor.h"

#include "platform/containedpath.h"
#include "platform/exceptions.h"
#include "platform/office/officethread.h"
#include "platform/office/unosession.h"
#include "platform/paintedwait.h"
#include "platform/programfiles.h"

#include <QProcess>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

const char* const officeProgram = VELKORA_OFFICE_PROGRAM "/soffice";

// Processes asked to end get this long before they are ended by force.
constexpr auto endGrace = 5s;

// The office is started with this text and officeProcesses() searches for it, so both must take it
// from here.
std::string acceptArgument(const std::string& pipeName) {
    return "--accept=pipe,name=" + pipeName + ";urp;StarOffice.ComponentContext";
}

// The text given to the office at its start is also what processesWith() looks for later;
// endOrphans() builds the same text from a URL, so the two must stay alike.
std::string installationArgument(const OfficeProfile& profile) {
    return "-env:UserInstallation=" + profile.installationUrl();
}

std::vector<std::string> commandLine(qint64 pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    std::string argument;
    // The kernel separates the arguments with NUL bytes. A process that has gone, or a zombie,
    // gives an empty list and so matches nothing.
    while (std::getline(in, argument, '\0'))
        arguments.push_back(argument);
    return arguments;
}

// The processes with argument on their command line.
std::vector<qint64> processesWith(const std::string& argument) {
    std::vector<qint64> pids;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit))
            continue;
        const qint64 pid = std::stoll(name);
        const std::vector<std::string> arguments = commandLine(pid);
        // Whole arguments are compared, so a profile folder ending in edit1 does not match one
        // ending in edit10.
        if (std::find(arguments.begin(), arguments.end(), argument) != arguments.end())
            pids.push_back(pid);
    }
    return pids;
}

// Ends the processes with argument: asked first, then forced.
void endProcessesWith(const std::string& argument) {
    std::vector<qint64> pids = processesWith(argument);
    for (qint64 pid : pids)
        ::kill(static_cast<pid_t>(pid), SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + endGrace;
    while (!pids.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
        // The list is read afresh each round, so the SIGKILL below goes to the processes found
        // last and not to ones that have already ended.
        pids = processesWith(argument);
    }
    for (qint64 pid : pids)
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    // A killed process takes a moment to vanish. With both waits used up the function returns
    // after about ten seconds, even if a process is still there.
    const auto killDeadline = std::chrono::steady_clock::now() + endGrace;
    while (!processesWith(argument).empty() && std::chrono::steady_clock::now() < killDeadline)
        std::this_thread::sleep_for(20ms);
}

// A process stopped by a signal (or a debugger): it cannot answer.
bool stopped(qint64 pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat;
    std::getline(in, stat);
    // The command name stands in parentheses and may contain some itself, so the last one counts:
    // in "812 (soffice.bin) T 1" the state letter T is two places after it.
    const auto close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() &&
           (stat[close + 2] == 'T' || stat[close + 2] == 't');
}

// Letter case is ignored, so "documents" and "Documents" name the same thing in call().
bool sameName(const std::string& a, const char* b) {
    const std::string other = b;
    return std::equal(a.begin(), a.end(), other.begin(), other.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

// Accepts ASCII letters, digits and underscores, with no digit in front. A dot or a question mark
// would change the meaning of the macro addresses that are built from the name.
bool isIdentifier(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front())))
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](unsigned char c) { return c < 128 && (std::isalnum(c) || c == '_'); });
}

std::string seconds(std::chrono::milliseconds limit) {
    const double value = static_cast<double>(limit.count()) / 1000.0;
    char text[32];
    // 20000 ms gives "20 seconds", 1500 ms "1.5 seconds" and 1000 ms "1 second".
    std::snprintf(text, sizeof text, value == std::floor(value) ? "%.0f" : "%.1f", value);
    return std::string(text) + (value == 1.0 ? " second" : " seconds");
}

// A missing or unreadable file reads as "", just like an empty one, so writeText() and the marker
// test in prepareEditProfile() see it as different from their content.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Replaces a file whose content differs.
void writeText(const fs::path& path, const std::string& content) {
    if (readText(path) == content)
        return;
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// The office's output, kept across its starts and crashes; a log grown large
// starts afresh.
void startLog(const std::string& path) {
    std::error_code ec;
    // On failure file_size() returns the largest possible value, so ec has to be tested as well; a
    // log that does not exist yet is then opened for appending. The bound is 1048576 bytes.
    const bool large = fs::file_size(path, ec) > 1024 * 1024 && !ec;
    std::ofstream log(path, large ? std::ios::trunc : std::ios::app);
    const std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    log << "---- office started " << stamp << "\n";
}

// The settings every office of the program runs with, in a configuration
// layer of their own above the office's defaults and below the profile, and
// final: what a user changes in the profile cannot undo them. Macros stored
// in documents never run (very high macro security, no trusted place, no
// trusted author).
const char* const pinnedSettings =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:component-data xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" oor:name="Common" oor:package="org.openoffice.Office">
 <node oor:name="Security">
  <node oor:name="Scripting">
   <prop oor:name="MacroSecurityLevel" oor:finalized="true"><value>3</value></prop>
   <prop oor:name="SecureURL" oor:finalized="true"><value/></prop>
   <node oor:name="TrustedAuthors" oor:finalized="true"/>
  </node>
 </node>
</oor:component-data>
)";

// An office that edits in a window of its own has no start centre: closing
// its last document window ends it, so that the program's wait ends with
// the document's window.
const char* const noStartCentre =
    R"(<?xml version="1.0" encoding="UTF-8"?>
<oor:component-data xmlns:oor="http://openoffice.org/2001/registry" xmlns:xs="http://www.w3.org/2001/XMLSchema" oor:name="Setup" oor:package="org.openoffice">
 <node oor:name="Office">
  <node oor:name="Factories">
   <node oor:name="com.sun.star.frame.StartModule" oor:op="remove"/>
  </node>
 </node>
</oor:component-data>
)";

// The office's own list of configuration layers with the given layers
// before the profile's; "" when the office's list cannot be read.
std::string configurationLayers(const std::string& layerUrls) {
    std::ifstream in(VELKORA_OFFICE_PROGRAM "/fundamentalrc");
    const std::string key = "CONFIGURATION_LAYERS=";
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key, 0) != 0)
            continue;
        std::string layers = line.substr(key.size());
        const auto user = layers.find(" user:");
        if (user == std::string::npos)
            return {};
        // Later layers override earlier ones, so the place decides the rank. With layerUrls "
        // xcsxcu:b" the list "xcsxcu:a user:c" becomes "xcsxcu:a xcsxcu:b user:c"; layerUrls must
        // therefore begin with a space.
        return layers.insert(user, layerUrls);
    }
    return {};
}

// FNV-1a over the shipped library's files: a changed library, a new stamp.
std::string libraryStamp(const std::string& folder) {
    std::uint64_t hash = 1469598103934665603ull;
    std::error_code ec;
    std::vector<fs::path> files;
    for (const auto& entry : fs::directory_iterator(folder, ec))
        files.push_back(entry.path());
    // A directory is listed in no fixed order; without sorting, the same files could give
    // different stamps. Names are hashed along with the contents, so renaming a file changes the
    // stamp too.
    std::sort(files.begin(), files.end());
    for (const fs::path& file : files)
        for (unsigned char c : file.filename().string() + "\n" + readText(file)) {
            hash ^= c;
            hash *= 1099511628211ull;
        }
    char text[24];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(hash));
    return text;
}

// The shipped library's folder as a URL; fails when it is missing.
std::string libraryUrl() {
    const std::string folder = ProgramFiles::macroLibraryFolder();
    std::error_code ec;
    // script.xlb is the index of a Basic library; without it the office would have nothing to
    // link.
    if (!fs::is_regular_file(fs::path(folder) / "script.xlb", ec))
        throw OleException("The program's macro library is missing: " + folder);
    return fileUrl(folder);
}

} // namespace

// One running office: its process group, the thread that talks to it and
// the connection (used on that thread only).
struct WordProcessor::Instance {
    QProcess process;
    OfficeThread thread;
    // Calls on the office thread hold copies of this pointer, so a call that ends late still has
    // its session after the instance has gone.
    std::shared_ptr<UnoSession> session;
    // The search key for the processes on this profile, usable even when QProcess no longer knows
    // its child.
    std::string installation;

    explicit Instance(const OfficeProfile& profile) : installation(installationArgument(profile)) {
        // An office left behind on this slot by a program that was killed.
        endProcessesWith(installation);
        process.setProgram(QString::fromUtf8(officeProgram));
        QStringList arguments;
        std::vector<std::string> words = profileArguments(profile);
        for (const char* word : {"--headless", "--invisible", "--norestore", "--nologo",
                                 "--nodefault", "--nolockcheck"})
            words.emplace_back(word);
        words.push_back(acceptArgument(profile.pipeName()));
        for (const std::string& word : words)
            arguments << QString::fromStdString(word);
        process.setArguments(arguments);
        // Written before the start, so that the heading stands above the output the office appends
        // to the same file.
        startLog(profile.logPath());
        process.setStandardOutputFile(QString::fromStdString(profile.logPath()), QIODevice::Append);
        process.setStandardErrorFile(QString::fromStdString(profile.logPath()), QIODevice::Append);
        process.setStandardInputFile(QProcess::nullDevice());
        // The office and its launcher form a process group of their own, so
        // that ending it reaches both.
        process.setChildProcessModifier([] { ::setsid(); });
        process.start();
        if (!process.waitForStarted(10000))
            throw OleException("The word processor cannot be started: " +
                               process.errorString().toStdString());
    }

    ~Instance() {
        kill();
        // The connection goes on the thread that used it; it is dead by now,
        // so that is quick.
        if (session)
            thread.run([session = std::move(session)]() mutable { session.reset(); }, endGrace);
    }

    // waitForFinished(0) lets QProcess notice an exit without an event loop. It returns false for
    // a process already known to have finished, hence the state test in front.
    bool ended() { return process.state() == QProcess::NotRunning || process.waitForFinished(0); }

    // Looks at every process on the profile, not just at the child, because the launcher may be
    // running while the office behind it is stopped.
    bool anyStopped() const {
        const std::vector<qint64> pids = processesWith(installation);
        return std::any_of(pids.begin(), pids.end(), stopped);
    }

    // Ends the whole process group at once, and whatever else runs on the
    // profile.
    void kill() {
        // setsid() made the child's process id the id of its group as well. Once QProcess has seen
        // the exit the id is 0, and kill() with 0 would signal the program's own group, hence the
        // test.
        const qint64 group = process.processId();
        if (group > 0)
            ::kill(-static_cast<pid_t>(group), SIGKILL);
        endProcessesWith(installation);
        // Lets QProcess collect the killed child, for at most 5000 ms.
        process.waitForFinished(static_cast<int>(std::chrono::milliseconds(endGrace).count()));
    }

    // Connects and links the library, trying again while the office comes up
    // or drops a connection half-way, until the start limit.
    void connect(const std::string& pipeName, const std::string& library) {
        // These are shared with the call and not referred to, because the call may still run after
        // this function has thrown; the flag then ends its loop.
        auto cancelled = std::make_shared<std::atomic<bool>>(false);
        auto connected = std::make_shared<std::shared_ptr<UnoSession>>();
        auto lastError = std::make_shared<std::string>();
        // The wait also stops as soon as ended() reports an exit, so an office that dies at once
        // does not use up the start limit. Office errors other than a lost connection leave the
        // loop and are thrown on from here.
        const auto outcome = thread.run(
            [=] {
                while (!*cancelled) {
                    try {
                        std::unique_ptr<UnoSession> attempt = UnoSession::connect(pipeName);
                        if (attempt) {
                            // Linking is part of the attempt: if the connection is lost here the
                            // loop starts over, so a session is handed out only with its library
                            // linked.
                            attempt->linkLibrary(libraryName, library);
                            *connected = std::move(attempt);
                            return;
                        }
                    } catch (const OfficeConnectionLost& e) {
                        *lastError = e.message();
                    }
                    std::this_thread::sleep_for(50ms);
                }
            },
            limits().start, [this] { return ended(); });
        if (outcome == OfficeThread::Outcome::done) {
            session = std::move(*connected);
            return;
        }
        *cancelled = true;
        kill();
        if (outcome == OfficeThread::Outcome::gaveUp)
            throw OleException("The word processor ended while starting");
        throw OleException("The word processor did not start within " + seconds(limits().start) +
                           (lastError->empty() ? "" : " (" + *lastError + ")"));
    }
};

bool WordProcessor::available() {
    // The automation interface must be built in, and this user must be able to execute the office
    // program.
    return UnoSession::available() && ::access(officeProgram, X_OK) == 0;
}

std::string WordProcessor::program() {
    return officeProgram;
}

OfficeLimits& WordProcessor::limits() {
    // One set for the whole process; a change made through the reference applies to the requests
    // that follow.
    static OfficeLimits limits;
    return limits;
}

WordProcessor::WordProcessor(const std::string& role, const std::string& base)
    : profile_(role, base) {
    if (!available())
        throw OleException("word processor not available");
    // Looked up before the office starts, so that a missing library fails without a process to
    // end.
    const std::string library = libraryUrl();
    instance_ = std::make_unique<Instance>(profile_);
    // If this throws, the member instance_ is destroyed and its destructor ends the office.
    instance_->connect(profile_.pipeName(), library);
}

WordProcessor::~WordProcessor() {
    quit();
}

std::optional<bool> WordProcessor::call(const std::vector<std::string>& path,
                                        const std::vector<std::string>& arguments) {
    if (path.size() == 2 && sameName(path[0], "Documents") && sameName(path[1], "Open")) {
        if (arguments.empty())
            throw OleException("Argument not optional.");
        // Only the file name is used; further arguments are ignored.
        openDocument(arguments.front());
        return std::nullopt;
    }
    // Must be tested before the general ActiveDocument case below, which would take Close for the
    // name of a macro.
    if (path.size() == 2 && sameName(path[0], "ActiveDocument") && sameName(path[1], "Close")) {
        closeDocument();
        return std::nullopt;
    }
    if (path.size() == 2 && sameName(path[0], "Application") && sameName(path[1], "Quit")) {
        quit();
        return std::nullopt;
    }
    // Another member of ActiveDocument is a macro of the program's library: {"ActiveDocument",
    // "Fill"} runs Fill with the arguments and returns its Boolean, if it gave one.
    if (path.size() == 2 && sameName(path[0], "ActiveDocument"))
        return runMacro(path[1], arguments);
    throw OleException("Unknown name.");
}

template <class Result, class Call>
Result WordProcessor::limited(const std::string& what, std::chrono::milliseconds limit, Call call) {
    if (!running())
        throw OleException("The word processor is not running");
    // The call owns all it uses: it may end after this returned.
    auto result = std::make_shared<std::optional<Result>>();
    OfficeThread::Outcome outcome;
    try {
        // The lambda copies call along with the rest, so call itself must capture by value. Office
        // errors other than a lost connection pass through and leave the office running.
        outcome = instance_->thread.run(
            [session = instance_->session, result, call] { *result = call(*session); }, limit);
    } catch (const OfficeConnectionLost&) {
        end();
        throw;
    }
    // An exception would have left through run(), so *result is set here. When Result is itself an
    // optional, a macro without a Boolean gives a filled outer optional around an empty inner one.
    if (outcome == OfficeThread::Outcome::done)
        return std::move(**result);
    // Ending the office lets the overrun call return; from now on running() is false and further
    // requests throw.
    end();
    throw OleException("The word processor did not " + what + " within " + seconds(limit) +
                       " and was ended");
}

void WordProcessor::openDocument(const std::string& file) {
    // A file URL needs a full path, so a relative name is resolved against this program's working
    // directory.
    const std::string url = fileUrl(fs::absolute(file).string());
    // limited() needs a value to store, so a request without a result returns true, which is
    // dropped here.
    limited<bool>("open the document", limits().load, [url](UnoSession& session) {
        session.openDocument(url);
        return true;
    });
}

std::optional<bool> WordProcessor::runMacro(const std::string& name,
                                            const std::vector<std::string>& arguments) {
    // Only the program's own library runs, and only by a plain name.
    if (!isIdentifier(name))
        throw OleException("Unknown name.");
    // location=application selects the libraries of the office's profile, where connect() linked
    // this one, and not those of the document.
    const std::string uri = std::string("vnd.sun.star.script:") + libraryName + "." + moduleName +
                            "." + name + "?language=Basic&location=application";
    return limited<std::optional<bool>>(
        "finish the macro " + name, limits().macro,
        [uri, arguments](UnoSession& session) { return session.invoke(uri, arguments); });
}

void WordProcessor::closeDocument() {
    limited<bool>("close the document", limits().close, [](UnoSession& session) {
        session.closeDocument();
        return true;
    });
}

void WordProcessor::quit() {
    if (!instance_)
        return;
    // A stopped process would let the request run into its limit, so it is not asked and goes
    // straight to end().
    if (running() && !instance_->anyStopped()) {
        try {
            limited<bool>("end", limits().quit, [](UnoSession& session) {
                session.terminate();
                return true;
            });
            // terminate() only asks. The office gets up to the quit limit once more to exit by
            // itself before end() uses force.
            if (instance_)
                waitPainted([this] { return instance_->ended(); },
                            std::chrono::steady_clock::now() + limits().quit);
        } catch (const OleException&) {
            // Ended below all the same.
        }
    }
    end();
}

void WordProcessor::end() {
    // The destructor of Instance does the killing. The profile slot stays with profile_ until the
    // WordProcessor itself goes.
    instance_.reset();
}

bool WordProcessor::running() const {
    // False while the office is still starting, since connect() sets session only when it has
    // succeeded.
    return instance_ && instance_->session && instance_->process.state() != QProcess::NotRunning;
}

qint64 WordProcessor::processId() const {
    return instance_ ? instance_->process.processId() : 0;
}

std::string WordProcessor::startMacroUrl(const std::string& name) {
    // An unsuitable name gives "" and no exception, unlike runMacro(), so a caller has to test the
    // result.
    if (!isIdentifier(name))
        return {};
    return std::string("macro:///") + libraryName + "." + moduleName + "." + name;
}

std::vector<std::string> WordProcessor::profileArguments(const OfficeProfile& profile,
                                                         bool endsWithItsDocument) {
    std::vector<std::string> arguments{installationArgument(profile)};
    // The layer folders lie beside the slot folders and are shared by the slots there; writeText()
    // leaves a file alone that already has the right content.
    const fs::path layer = fs::path(profile.folder()).parent_path() / "pinned";
    writeText(layer / "data" / "org" / "openoffice" / "Office" / "Common.xcu", pinnedSettings);
    std::string urls = " xcsxcu:" + fileUrl(layer.string());
    if (endsWithItsDocument) {
        const fs::path windowed = fs::path(profile.folder()).parent_path() / "windowed";
        writeText(windowed / "data" / "org" / "openoffice" / "Setup.xcu", noStartCentre);
        // Both layers end up between the office's own and the profile, with this one after the
        // pinned settings; the leading space separates them in the list.
        urls += " xcsxcu:" + fileUrl(windowed.string());
    }
    const std::string layers = configurationLayers(urls);
    if (!layers.empty())
        arguments.push_back("-env:CONFIGURATION_LAYERS=" + layers);
    return arguments;
}

void WordProcessor::prepareEditProfile(const OfficeProfile& profile) {
    if (!available())
        return;
    const std::string library = libraryUrl();
    // Made of the library's URL and a hash of its files, so a library that was moved or changed
    // has the profile prepared again.
    const std::string stamp =
        "library " + library + " " + libraryStamp(ProgramFiles::macroLibraryFolder()) + "\n";
    const fs::path marker = fs::path(profile.folder()) / "velkora-prepared";
    if (readText(marker) == stamp)
        return;
    // A local instance, so that its destructor ends this office on each way out, exceptions
    // included.
    Instance office(profile);
    office.connect(profile.pipeName(), library);
    auto settled = office.thread.run(
        [session = office.session] {
            session->setSetting("/org.openoffice.Office.Common/Misc", "ShowTipOfTheDay", false);
            session->terminate();
        },
        limits().start);
    if (settled != OfficeThread::Outcome::done)
        throw OleException("The word processor did not prepare its profile within " +
                           seconds(limits().start));
    // Gives the office time to exit in its own way after terminate(), before the destructor ends
    // whatever is left by force.
    waitPainted([&] { return office.ended(); }, std::chrono::steady_clock::now() + limits().quit);
    // Written last, so that a preparation that threw leaves no new marker and is repeated the next
    // time.
    writeText(marker, stamp);
}

void WordProcessor::endOrphans(const std::string& base) {
    // Slots that a running program holds are passed over. A visited slot is held while its
    // processes are ended, so no other instance of the program can take it and start an office
    // there meanwhile.
    for (const char* role : {"automation", "edit"})
        OfficeProfile::forEachFreeSlot(role, base, [](const std::string& url, const std::string&) {
            endProcessesWith("-env:UserInstallation=" + url);
        });
}

namespace {

// Whether the lock file's text names this machine's office of profile: the
// office writes ",<user>,<host>,<time>,<profile URL>;".
bool lockOfProfile(std::string text, const OfficeProfile& profile) {
    while (!text.empty() && std::isspace(static_cast<unsigned char>(text.back())))
        text.pop_back();
    // Zeroed and one byte longer than gethostname() may fill, so the name is terminated even when
    // it is cut off.
    char host[256] = {};
    if (::gethostname(host, sizeof host - 1) != 0)
        return false;
    const std::string owner = "," + profile.installationUrl() + ";";
    // The profile's URL must end the text, and the host must stand between commas: on pc1 the
    // search is for ",pc1,", which a lock written on pc10 does not contain.
    return text.size() > owner.size() &&
           text.compare(text.size() - owner.size(), owner.size(), owner) == 0 &&
           text.find("," + std::string(host) + ",") != std::string::npos;
}

} // namespace

void WordProcessor::removeLeftLock(const OfficeProfile& profile, const ContainedPath& document) {
    if (document.folder() < 0 || document.name().empty())
        return;
    // The launcher the program waited for may end a moment before the office.
    const std::string installation = installationArgument(profile);
    const auto deadline = std::chrono::steady_clock::now() + 2s;
    while (!processesWith(installation).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(20ms);
    // An office still running on the profile may be using the document, so its lock stays.
    if (!processesWith(installation).empty())
        return;
    // For a.odt this is .~lock.a.odt#, in the same folder.
    const std::string name = ".~lock." + document.name() + "#";
    // Opened relative to the document's folder descriptor. O_NOFOLLOW refuses a symbolic link, and
    // O_NONBLOCK keeps a FIFO of that name from blocking the open.
    const FileDescriptor lock(
        ::openat(document.folder(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat status {};
    if (!lock.valid() || ::fstat(lock.get(), &status) != 0 || !S_ISREG(status.st_mode) ||
        status.st_size > 4096)
        return;
    std::string text(static_cast<std::size_t>(status.st_size), '\0');
    // A short read or an error leaves the lock in place. An empty file gets past this test but
    // then fails lockOfProfile().
    if (::read(lock.get(), text.data(), text.size()) != static_cast<ssize_t>(text.size()))
        return;
    if (lockOfProfile(text, profile))
        ::unlinkat(document.folder(), name.c_str(), 0);
}

// Finds offices by the pipe they were told to listen on, whatever profile they run with and
// whichever program started them.
std::vector<qint64> WordProcessor::officeProcesses(const std::string& pipeName) {
    return processesWith(acceptArgument(pipeName));
}
