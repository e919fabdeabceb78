#include "platform/office/wordprocessor.h"

#include "platform/exceptions.h"
#include "platform/office/unosession.h"

#include <QFile>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The library's source is compiled into the program.
static void initMacroResources() {
    Q_INIT_RESOURCE(macros);
}

namespace {

const char* const officeProgram = VELKORA_OFFICE_PROGRAM "/soffice";

// A first start builds the profile, which takes a few seconds, more on a
// busy machine.
constexpr auto startTimeout = 120s;
constexpr auto endTimeout = 15s;

std::string acceptArgument(const std::string& pipeName) {
    return "--accept=pipe,name=" + pipeName + ";urp;StarOffice.ComponentContext";
}

std::vector<std::string> commandLine(qint64 pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/cmdline", std::ios::binary);
    std::vector<std::string> arguments;
    std::string argument;
    while (std::getline(in, argument, '\0'))
        arguments.push_back(argument);
    return arguments;
}

bool sameName(const std::string& a, const char* b) {
    const std::string other = b;
    return std::equal(a.begin(), a.end(), other.begin(), other.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) ==
               std::tolower(static_cast<unsigned char>(y));
    });
}

bool isIdentifier(const std::string& name) {
    if (name.empty() || std::isdigit(static_cast<unsigned char>(name.front())))
        return false;
    return std::all_of(name.begin(), name.end(),
                       [](unsigned char c) { return c < 128 && (std::isalnum(c) || c == '_'); });
}

std::string xmlEscaped(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    for (char c : text) {
        switch (c) {
        case '&':
            out += "&amp;";
            break;
        case '<':
            out += "&lt;";
            break;
        case '>':
            out += "&gt;";
            break;
        case '"':
            out += "&quot;";
            break;
        case '\'':
            out += "&apos;";
            break;
        default:
            out += c;
        }
    }
    return out;
}

// Replaces a file of the library; the files stay read-only for the office.
void writeReadOnly(const fs::path& path, const std::string& content) {
    std::error_code ec;
    fs::remove(path, ec);
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << content;
    out.close();
    if (!out)
        throw OleException("The macro library cannot be written: " + path.string());
    fs::permissions(path, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read,
                    ec);
}

// The office's output, kept across its starts and crashes; a log grown large
// starts afresh.
void startLog(const std::string& path) {
    std::error_code ec;
    const bool large = fs::file_size(path, ec) > 1024 * 1024 && !ec;
    std::ofstream log(path, large ? std::ios::trunc : std::ios::app);
    const std::time_t now = std::time(nullptr);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H:%M:%S", std::localtime(&now));
    log << "---- office started " << stamp << "\n";
}

// Ends every office process listening on pipeName: asked first, then forced.
void endOffices(const std::string& pipeName) {
    std::vector<qint64> pids = WordProcessor::officeProcesses(pipeName);
    for (qint64 pid : pids)
        ::kill(static_cast<pid_t>(pid), SIGTERM);
    const auto deadline = std::chrono::steady_clock::now() + 5s;
    while (!pids.empty() && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(20ms);
        pids = WordProcessor::officeProcesses(pipeName);
    }
    for (qint64 pid : pids)
        ::kill(static_cast<pid_t>(pid), SIGKILL);
    const auto killDeadline = std::chrono::steady_clock::now() + 5s;
    while (!WordProcessor::officeProcesses(pipeName).empty() &&
           std::chrono::steady_clock::now() < killDeadline)
        std::this_thread::sleep_for(20ms);
}

} // namespace

// One running office: its process group and the connection to it.
struct WordProcessor::Instance {
    QProcess process;
    std::unique_ptr<UnoSession> session;
    std::string pipeName;

    Instance(const OfficeProfile& profile, const std::string& pipe) : pipeName(pipe) {
        endOffices(pipeName);
        process.setProgram(QString::fromUtf8(officeProgram));
        QStringList arguments;
        for (const std::string& argument :
             {"-env:UserInstallation=" + profile.installationUrl(), acceptArgument(pipeName),
              std::string("--headless"), std::string("--invisible"), std::string("--norestore"),
              std::string("--nologo"), std::string("--nodefault"), std::string("--nolockcheck")})
            arguments << QString::fromStdString(argument);
        process.setArguments(arguments);
        const std::string log = profile.folder() + ".log";
        startLog(log);
        process.setStandardOutputFile(QString::fromStdString(log), QIODevice::Append);
        process.setStandardErrorFile(QString::fromStdString(log), QIODevice::Append);
        process.setStandardInputFile(QProcess::nullDevice());
        // The office and its launcher form a process group of their own, so
        // that ending it reaches both.
        process.setChildProcessModifier([] { ::setsid(); });
        process.start();
        if (!process.waitForStarted(10000))
            throw OleException("The word processor cannot be started: " +
                               process.errorString().toStdString());
        connect();
    }

    ~Instance() { stop(); }

    void connect() {
        const auto deadline = std::chrono::steady_clock::now() + startTimeout;
        for (;;) {
            try {
                if ((session = UnoSession::connect(pipeName)))
                    return;
            } catch (const OleException& e) {
                // A connection the office dropped half-way: it is asked again.
                trace("word processor connection: " + e.message());
            }
            if (process.state() == QProcess::NotRunning) {
                stop();
                throw OleException("The word processor ended while starting");
            }
            if (std::chrono::steady_clock::now() > deadline) {
                stop();
                throw OleException("The word processor does not answer");
            }
            process.waitForFinished(50);
        }
    }

    void stop() {
        const qint64 group = process.processId();
        if (session) {
            try {
                session->terminate();
            } catch (const OleException&) {
                // Ended below all the same.
            }
            session.reset();
        }
        if (process.state() != QProcess::NotRunning &&
            !process.waitForFinished(
                static_cast<int>(std::chrono::milliseconds(endTimeout).count()))) {
            if (group > 0)
                ::kill(-static_cast<pid_t>(group), SIGKILL);
            process.waitForFinished(5000);
        }
        endOffices(pipeName);
    }
};

bool WordProcessor::available() {
    return UnoSession::available() && ::access(officeProgram, X_OK) == 0;
}

WordProcessor::WordProcessor(const std::string& role, const std::string& homeFolder)
    : profile_(role, homeFolder) {
    if (!available())
        throw OleException("word processor not available");
    const std::string library = writeMacroLibrary(profile_.folder() + ".macros");
    instance_ = std::make_unique<Instance>(profile_, profile_.pipeName());
    instance_->session->linkLibrary(libraryName, fileUrl(library));
}

WordProcessor::~WordProcessor() {
    quit();
}

std::optional<bool> WordProcessor::call(const std::vector<std::string>& path,
                                        const std::vector<std::string>& arguments) {
    if (path.size() == 2 && sameName(path[0], "Documents") && sameName(path[1], "Open")) {
        if (arguments.empty())
            throw OleException("Argument not optional.");
        openDocument(arguments.front());
        return std::nullopt;
    }
    if (path.size() == 2 && sameName(path[0], "ActiveDocument") && sameName(path[1], "Close")) {
        closeDocument();
        return std::nullopt;
    }
    if (path.size() == 2 && sameName(path[0], "Application") && sameName(path[1], "Quit")) {
        quit();
        return std::nullopt;
    }
    if (path.size() == 2 && sameName(path[0], "ActiveDocument"))
        return runMacro(path[1], arguments);
    throw OleException("Unknown name.");
}

UnoSession& WordProcessor::session() {
    if (!instance_ || !instance_->session)
        throw OleException("The word processor is not running");
    return *instance_->session;
}

void WordProcessor::openDocument(const std::string& file) {
    session().openDocument(fileUrl(fs::absolute(file).string()));
}

std::optional<bool> WordProcessor::runMacro(const std::string& name,
                                            const std::vector<std::string>& arguments) {
    // Only the program's own library runs, and only by a plain name.
    if (!isIdentifier(name))
        throw OleException("Unknown name.");
    return session().invoke(std::string("vnd.sun.star.script:") + libraryName + "." + moduleName +
                                "." + name + "?language=Basic&location=application",
                            arguments);
}

void WordProcessor::closeDocument() {
    session().closeDocument();
}

void WordProcessor::quit() {
    instance_.reset();
}

bool WordProcessor::running() const {
    return instance_ && instance_->session && instance_->process.state() != QProcess::NotRunning;
}

qint64 WordProcessor::processId() const {
    return instance_ ? instance_->process.processId() : 0;
}

std::string WordProcessor::startMacroUrl(const std::string& name) {
    if (!isIdentifier(name))
        return {};
    return std::string("macro:///") + libraryName + "." + moduleName + "." + name;
}

void WordProcessor::prepareEditProfile(const OfficeProfile& profile) {
    const fs::path marker = fs::path(profile.folder()) / "velkora-prepared";
    std::error_code ec;
    if (fs::exists(marker, ec) || !available())
        return;
    const std::string library = writeMacroLibrary(profile.folder() + ".macros");
    Instance instance(profile, profile.pipeName());
    instance.session->linkLibrary(libraryName, fileUrl(library));
    instance.session->setSetting("/org.openoffice.Office.Common/Misc", "ShowTipOfTheDay", false);
    instance.stop();
    std::ofstream(marker) << "prepared\n";
}

std::string WordProcessor::writeMacroLibrary(const std::string& folder) {
    initMacroResources();
    QFile source(QStringLiteral(":/macros/Velkora/Macros.bas"));
    if (!source.open(QIODevice::ReadOnly))
        throw OleException("The macro library is missing from the program");
    const std::string basic = source.readAll().toStdString();

    const fs::path library = fs::absolute(fs::path(folder) / libraryName);
    std::error_code ec;
    fs::create_directories(library, ec);
    const std::string header = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n";
    writeReadOnly(library / "script.xlb",
                  header +
                      "<!DOCTYPE library:library PUBLIC \"-//OpenOffice.org//DTD OfficeDocument "
                      "1.0//EN\" \"library.dtd\">\n"
                      "<library:library xmlns:library=\"http://openoffice.org/2000/library\" "
                      "library:name=\"" +
                      std::string(libraryName) +
                      "\" library:readonly=\"true\" library:passwordprotected=\"false\">\n"
                      " <library:element library:name=\"" +
                      moduleName + "\"/>\n</library:library>\n");
    writeReadOnly(library / (std::string(moduleName) + ".xba"),
                  header +
                      "<!DOCTYPE script:module PUBLIC \"-//OpenOffice.org//DTD OfficeDocument "
                      "1.0//EN\" \"module.dtd\">\n"
                      "<script:module xmlns:script=\"http://openoffice.org/2000/script\" "
                      "script:name=\"" +
                      moduleName + "\" script:language=\"StarBasic\">" + xmlEscaped(basic) +
                      "</script:module>\n");
    return library.string();
}

std::vector<qint64> WordProcessor::officeProcesses(const std::string& pipeName) {
    const std::string accept = acceptArgument(pipeName);
    std::vector<qint64> pids;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::all_of(name.begin(), name.end(), ::isdigit))
            continue;
        const qint64 pid = std::stoll(name);
        const std::vector<std::string> arguments = commandLine(pid);
        if (std::find(arguments.begin(), arguments.end(), accept) != arguments.end())
            pids.push_back(pid);
    }
    return pids;
}
