#include "platform/exceptions.h"

#include "platform/mail.h"
#include "platform/messages.h"
#include "platform/programfiles.h"
#include "platform/programtitle.h"
#include "platform/settings.h"

#include <QApplication>
#include <QDateTime>
#include <QWidget>

#include <cxxabi.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <typeinfo>
#include <vector>

UserException::UserException(int messageId) : Exception(loadStr(messageId)), Id(messageId) {}

bool tracing = false;

namespace Exceptions {
namespace {

namespace fs = std::filesystem;

struct MailSetup {
    Mail::Account account;
    std::string recipient;
};

// The program-wide reporting state: one log stream, the mail set-up and the
// number of error reports sent since the start.
struct Reporting {
    std::string titleLine;
    std::string logPath;
    std::fstream log;
    std::optional<MailSetup> mail;
    bool sending = false;
    int reportsSent = 0;
    std::string lastErrorFile;
    bool terminating = false;
};

// This function and state() keep their object as a local static built on first use, so the order
// in which source files initialise their globals does not matter.
ConnectionHandling& connectionHandling() {
    static ConnectionHandling handling;
    return handling;
}

Reporting& state() {
    static Reporting reporting;
    return reporting;
}

// The cast gives null both without an application object and with a plain QCoreApplication, so a
// run without windows tries no dialogs.
bool widgetsAvailable() {
    return qobject_cast<QApplication*>(QCoreApplication::instance()) != nullptr;
}

std::string className(const std::type_info& type) {
    int status = 0;
    // __cxa_demangle allocates the name with malloc, so it has to be released with free. If it
    // fails, the raw type name is used.
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(type.name());
}

std::string senderName(const QObject* sender) {
    return sender ? sender->metaObject()->className() : "NO_SENDER";
}

// A unique, empty file in the log's folder; "" with errorText set on failure.
std::string createUniqueFile(std::string& errorText) {
    std::string pattern =
        (fs::path(state().logPath).parent_path() / "velkora-error-XXXXXX.log").string();
    // mkstemps writes the chosen name into its argument, so it needs a writable buffer with an end
    // byte. The 4 is the length of the fixed ending .log after the six X.
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    int fd = mkstemps(name.data(), 4);
    if (fd < 0) {
        errorText = std::strerror(errno);
        return {};
    }
    // Only the name is needed from here on; the empty file stays in place to reserve it, and
    // copyLogTo opens it again.
    close(fd);
    return name.data();
}

// The whole log, from its first byte, into the file target.
void copyLogTo(const std::string& target) {
    // Pending lines have to reach the file before a second stream reads it.
    state().log.flush();
    std::ifstream source(state().logPath, std::ios::binary);
    if (!source)
        throw std::runtime_error("cannot read " + state().logPath);
    std::ofstream copy(target, std::ios::binary | std::ios::trunc);
    if (!copy)
        throw std::runtime_error("cannot open " + target);
    // This operator sets the fail bit when it copies no bytes, so an empty log would count as a
    // write error; writeErrorFile traces a line just before.
    copy << source.rdbuf();
    copy.flush();
    if (!copy)
        throw std::runtime_error("cannot write " + target);
}

// Keeps a copy of the log next to it, so that a report can carry the trace
// that led to this error even after the log has grown further.
void writeErrorFile() {
    Reporting& r = state();
    // Cleared at the start and set after a complete copy, so the name stands either for the copy
    // made for this error or for nothing.
    r.lastErrorFile.clear();
    if (!logOpen())
        return;
    std::string failure;
    std::string name = createUniqueFile(failure);
    if (name.empty()) {
        trace("could not write error file: " + failure);
        return;
    }
    trace("writing temporary error file: " + name);
    try {
        copyLogTo(name);
        r.lastErrorFile = name;
        trace("done");
    } catch (const std::exception& e) {
        trace("could not write error file: " + std::string(e.what()));
    }
}

void bringActiveWindowToFront() {
    if (QWidget* window = QApplication::activeWindow()) {
        window->raise();
        window->activateWindow();
    }
}

// Keeps the program-wide connection away from timers while the handler's
// dialogs run their modal loop; puts it back when the dialogs are done.
class DetachedConnection {
public:
    DetachedConnection() {
        if (connectionHandling().detach)
            connectionHandling().detach();
    }
    // Runs also when a dialog throws, so the connection does not stay detached.
    ~DetachedConnection() {
        if (connectionHandling().reattach)
            connectionHandling().reattach();
    }
    DetachedConnection(const DetachedConnection&) = delete;
    DetachedConnection& operator=(const DetachedConnection&) = delete;
};

// The first report goes without an attachment, the second carries the copy of the log, and later
// errors send nothing.
void reportByMail(const std::string& message) {
    if (state().reportsSent == 0)
        sendReport(message, {}, {});
    else if (state().reportsSent == 1)
        sendReport(message, {}, state().lastErrorFile);
}

// Yes to the terminate question: the open change is dropped, the connection
// closed and the program ends.
void closeConnectionAndTerminate() {
    // A failed disconnect is only traced; it must not keep the program from ending.
    if (connectionHandling().close) {
        try {
            connectionHandling().close();
        } catch (const std::exception& e) {
            trace("could not disconnect: " + std::string(e.what()));
        }
    }
    terminateApplication();
}

void handleUnexpected(QObject* sender, const std::exception& e) {
    Reporting& r = state();
    const std::string message = e.what();
    trace(r.titleLine);
    trace("Sender: " + senderName(sender) + " ## exception: " + className(typeid(e)) +
          " ## message: " + message);
    writeErrorFile();
    if (!tracing) {
        tracing = true;
        trace("switched to debug mode");
    }
    if (applicationTerminating())
        return;

    bringActiveWindowToFront();
    bool terminate = false;
    {
        DetachedConnection detached;
        messageBox(withoutSecrets(message), QMessageBox::Critical, QMessageBox::Ok,
                   BoxOptions::withCaption(applicationTitle()));
        terminate = yesNoBox(loadStr(79), QMessageBox::Warning);
        reportByMail(message);
    }
    if (terminate)
        closeConnectionAndTerminate();
}

// A database that went away is no fault of the program: the log keeps the
// driver's words, the user reads plain ones and answers with OK; the program
// connects again at the next action.
void handleLostDatabase(QObject* sender, const ConnectionLost& e) {
    std::string records;
    for (const database_error& record : e.errors)
        records += std::string(" [") + record.sqlState + "] " + record.message;
    trace("Sender: " + senderName(sender) + " ## database lost ## " + e.message() + records);
    if (applicationTerminating() || !widgetsAvailable())
        return;
    DetachedConnection detached;
    messageBox(e.message(), QMessageBox::Warning, QMessageBox::Ok,
               BoxOptions::withCaption(applicationTitle()));
}

void dispatch(QObject* sender, const std::exception& e) {
    if (tracing)
        trace("----------->Exceptions::handleException");
    if (dynamic_cast<const AbortException*>(&e))
        return;
    if (const auto* user = dynamic_cast<const UserException*>(&e)) {
        if (widgetsAvailable() && !applicationTerminating())
            informationBox(user->message());
        return;
    }
    if (const auto* lost = dynamic_cast<const ConnectionLost*>(&e)) {
        handleLostDatabase(sender, *lost);
        return;
    }
    if (const auto* ole = dynamic_cast<const OleException*>(&e)) {
        if (widgetsAvailable() && !applicationTerminating())
            warningBox("Macro: " + ole->message());
        return;
    }
    handleUnexpected(sender, e);
}

// word must be in lower case, since only text is lowered, and at must not lie beyond the end of
// text, or the subtraction wraps around.
bool startsWithNoCase(const std::string& text, std::size_t at, const std::string& word) {
    if (text.size() - at < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(text[at + i])) != word[i])
            return false;
    return true;
}

} // namespace

void setConnectionHandling(ConnectionHandling handling) {
    connectionHandling() = std::move(handling);
}

// Copies text but puts *** in place of each value it recognises; trace and the body of sendReport
// pass through it. For example, UID=me;PWD={a;b};DB=x becomes UID=me;PWD=***;DB=x, with the key
// kept in its own case.
std::string withoutSecrets(const std::string& text) {
    static const char* const keys[] = {"pwd=", "password="};
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const char* matched = nullptr;
        // A key counts only where no letter or digit stands before it, so it is not found in the
        // middle of a longer word.
        bool wordStart = i == 0 || !std::isalnum(static_cast<unsigned char>(text[i - 1]));
        for (const char* key : keys)
            if (wordStart && startsWithNoCase(text, i, key))
                matched = key;
        if (!matched) {
            out += text[i++];
            continue;
        }
        std::size_t keyLength = std::strlen(matched);
        out.append(text, i, keyLength);
        i += keyLength;
        // A braced value may hold ";"; otherwise the value ends at ";" or blank.
        if (i < text.size() && text[i] == '{') {
            std::size_t close = text.find('}', i);
            // Without a closing brace the end of the value is unknown, so the rest of the text is
            // dropped.
            i = close == std::string::npos ? text.size() : close + 1;
        } else {
            while (i < text.size() && text[i] != ';' &&
                   !std::isspace(static_cast<unsigned char>(text[i])))
                ++i;
        }
        out += "***";
    }
    return out;
}

void handleException(QObject* sender, const std::exception& e) {
    try {
        dispatch(sender, e);
    } catch (...) {
        // The handler itself must not fail; there is nowhere left to report to.
    }
}

void handleCurrentException(QObject* sender) {
    try {
        // Throws the current exception again to get its type back. It must be called from within a
        // catch block: without a current exception this statement ends the program.
        throw;
    } catch (const std::exception& e) {
        handleException(sender, e);
    } catch (...) {
        // A thrown value of another type has no text to show, so it is handled as an Exception
        // with an empty message.
        handleException(sender, Exception(""));
    }
}

void openLog(const std::string& line) {
    Reporting& r = state();
    // Kept even when the log cannot be opened, because sendReport puts it into the mail.
    r.titleLine = line;
    r.logPath = ProgramFiles::programPath(".log");
    tracing = false;
    if (r.log.is_open())
        r.log.close();
    r.log.clear();
    // Appending mode: other instances of the program may write to the same log.
    r.log.open(r.logPath, std::ios::in | std::ios::out | std::ios::app | std::ios::binary);
    if (!r.log.is_open() && widgetsAvailable())
        messageBox(loadStr(74), QMessageBox::Warning, QMessageBox::Ok, BoxOptions::inForeground());
}

void trace(const std::string& text) {
    Reporting& r = state();
    if (!r.log.is_open())
        return;
    const QDateTime now = QDateTime::currentDateTime();
    r.log << '|' << now.toString("yyyy-MM-dd").toStdString() << '|'
          << now.toString("HH:mm:ss").toStdString() << "| " << withoutSecrets(text) << "\r\n";
    // Flushed after each line, so that the log reaches up to the last step if the program crashes
    // and other readers see it at once.
    r.log.flush();
    r.log.clear(); // a full disk must not silence later lines for good
}

void traceMethod(const char* className, const char* method) {
    if (tracing)
        trace(std::string("----------->") + className + "::" + method);
}

void setTracing(bool on) {
    tracing = on;
    if (on)
        trace(state().titleLine);
    if (!widgetsAvailable())
        return;
    informationBox(on ? "Tracing to: " + state().logPath : std::string("Debug mode disabled"));
}

void initMail() {
    Reporting& r = state();
    // Starting again at 0 lets reportByMail send its two reports anew.
    r.reportsSent = 0;
    r.mail.reset();
    MailSetup setup;
    setup.recipient = Settings::value(Settings::reportAddress);
    // Without a report address the program never sends anything.
    if (setup.recipient.empty())
        return;
    setup.account.server = Settings::value(Settings::smtpServer);
    setup.account.senderAddress = Settings::value(Settings::senderAddress);
    setup.account.senderName = Settings::value(Settings::senderName);
    r.mail = std::move(setup);
}

void sendReport(const std::string& body, const std::string& subject,
                const std::string& attachmentPath) {
    Reporting& r = state();
    // The sending flag turns away a report that is asked for while Mail::send is still at work on
    // another.
    if (!r.mail || r.mail->account.server.empty() || r.sending)
        return;
    r.sending = true;
    Mail::Message message;
    message.recipient = r.mail->recipient;
    message.subject = (subject.empty() ? std::string("Velkora bug report") : subject) + " (access)";
    message.body = withoutSecrets(r.mail->account.server + "\n" + r.titleLine + "\n" + body);
    // With the error code, a file that cannot be examined does not throw; the report then goes
    // without the attachment.
    std::error_code ec;
    if (!attachmentPath.empty() && fs::is_regular_file(attachmentPath, ec))
        message.attachmentPath = attachmentPath;
    try {
        Mail::send(r.mail->account, message);
    } catch (const std::exception& e) {
        trace("could not send mail: " + std::string(e.what()));
    }
    r.sending = false;
    // Reports with a subject of their own do not count. A failed attempt does, so reportByMail
    // tries an unreachable mail server twice and then leaves it alone.
    if (subject.empty())
        ++r.reportsSent;
}

// Afterwards trace and sendReport return at once, so late calls during the shutdown have no
// effect.
void closeReporting() {
    Reporting& r = state();
    r.mail.reset();
    if (r.log.is_open())
        r.log.close();
}

std::string logPath() {
    return state().logPath;
}
bool logOpen() {
    return state().log.is_open();
}
const std::string& titleLine() {
    return state().titleLine;
}
int reportsSent() {
    return state().reportsSent;
}
bool mailReady() {
    return state().mail.has_value() && !state().mail->account.server.empty();
}
// The reference follows the shared state: the next unexpected error clears or replaces the text,
// so a caller that wants to keep it needs a copy.
const std::string& lastErrorFile() {
    return state().lastErrorFile;
}

bool applicationTerminating() {
    // A program without windows counts as terminating as well, which is what keeps the handlers
    // from opening a dialog there.
    return state().terminating || QCoreApplication::instance() == nullptr ||
           QCoreApplication::closingDown() || !widgetsAvailable();
}

void setApplicationTerminating(bool on) {
    state().terminating = on;
}

void terminateApplication() {
    // Set before the events are processed, so an error raised by one of them is logged without a
    // dialog. exit only asks the event loop to end, so control returns to the caller.
    state().terminating = true;
    if (QCoreApplication::instance()) {
        QCoreApplication::exit(0);
        QCoreApplication::processEvents();
    }
}

} // namespace Exceptions
