#pragma once
// The program's exception classes, its central failure handler and the
// reporting around it: the log file, the trace lines of traced methods, the
// temporary error file and the error report mail.

#include <exception>
#include <functional>
#include <string>
#include <vector>

class QObject;

// The toolkit's base exception: a message text. Controls raise it directly for
// misuse ("RowGrid::ClearRow, row index out of bounds").
class Exception : public std::exception {
public:
    explicit Exception(std::string message) : Message(std::move(message)) {}
    const char* what() const noexcept override { return Message.c_str(); }
    const std::string& message() const noexcept { return Message; }
    // The class name written to the log.
    virtual const char* className() const noexcept { return "Exception"; }

protected:
    std::string Message;
};

// A message for the user: a string-table id (1-86) or a ready text.
class UserException : public Exception {
public:
    explicit UserException(int messageId);
    explicit UserException(std::string text) : Exception(std::move(text)) {}
    explicit UserException(const char* text) : Exception(text) {}
    const char* className() const noexcept override { return "UserException"; }
    int messageId() const noexcept { return Id; }

private:
    int Id = 0;
};

// A broken internal expectation: "file:line) description".
class ProgException : public Exception {
public:
    explicit ProgException(std::string text) : Exception(std::move(text)) {}
    const char* className() const noexcept override { return "ProgException"; }
};

// Builds the conventional ProgException text at the place of the throw.
#define PROG_EXCEPTION(description)                                                                \
    ProgException(std::string(__FILE__) + ":" + std::to_string(__LINE__) + ") " + (description))

// One ODBC diagnostic record.
struct database_error {
    char sqlState[6] = {};
    char message[512] = {};
    int nativeError = 0;
};

// A driver failure with its diagnostic text and records.
class DBException : public Exception {
public:
    explicit DBException(std::string text) : Exception(std::move(text)) {}
    DBException(std::string text, std::vector<database_error> records)
        : Exception(std::move(text)), errors(std::move(records)) {}
    const char* className() const noexcept override { return "DBException"; }

    std::vector<database_error> errors;
};

// The database can no longer be reached or written (the server went away, the
// session was ended, the database file was removed, replaced or is
// read-only). Its message is for the user in plain words and says whether a
// change was lost with it; the central handler shows it with one OK and asks
// nothing. The diagnostic records of the failure that revealed it stay.
class ConnectionLost : public DBException {
public:
    ConnectionLost(std::string text, bool changeLost, std::vector<database_error> records = {})
        : DBException(std::move(text), std::move(records)), ChangeLost(changeLost) {}
    const char* className() const noexcept override { return "ConnectionLost"; }
    // A change was open when the database went and is not saved.
    bool changeLost() const noexcept { return ChangeLost; }

private:
    bool ChangeLost;
};

// A failure of the word-processor automation.
class OleException : public Exception {
public:
    explicit OleException(std::string text) : Exception(std::move(text)) {}
    const char* className() const noexcept override { return "EOleException"; }
};

// The silent abort: ends the current operation after its own message has been
// shown (file errors); the central handler lets it pass without a word.
class AbortException : public Exception {
public:
    AbortException() : Exception("Operation aborted") {}
    const char* className() const noexcept override { return "EAbort"; }
};

[[noreturn]] inline void silentAbort() {
    throw AbortException();
}

// Trace lines of traced methods are written; false at start, switched on by
// the Debug menu item or by the first unexpected error.
extern bool tracing;

namespace Exceptions {

// What the central handler does with the program's connection, given by the
// connection itself: detach keeps it away from timers while the handler's
// dialogs run, reattach puts it back, close drops the open change and
// disconnects before the program ends.
struct ConnectionHandling {
    std::function<void()> detach;
    std::function<void()> reattach;
    std::function<void()> close;
};
void setConnectionHandling(ConnectionHandling handling);

// The central handler: every failure that reaches the user passes here.
// A UserException shows its message; an OleException shows "Macro: " and its
// message; anything else is logged, copied into an error file, shown, answered
// with a terminate question and reported by mail. Never throws.
void handleException(QObject* sender, const std::exception& e);
// The same for the exception being handled in a catch (...) block; a thrown
// object that is no std::exception is handled as an Exception without message.
void handleCurrentException(QObject* sender);

// Opens the log (the program's path with ".log") and keeps titleLine, the
// first line of every error record and every report.
void openLog(const std::string& titleLine);
// Appends "|" date "|" time "| " text to the log when it is open.
void trace(const std::string& text);
// The line of a traced method: "----------->" class "::" method (only while
// tracing; use TRACE_METHOD).
void traceMethod(const char* className, const char* method);
// The Debug menu item: tracing on or off, with an information box saying so.
void setTracing(bool on);

// Sets up the report mail from the settings (smtp server, sender address,
// sender name, report address); without a report address nothing is ever sent.
void initMail();
// Sends one report mail: subject "" = "Velkora bug report" (counted as an
// error report), " (access)" appended; the body is preceded by the mail host
// and the title line; the attachment is added when that file exists.
void sendReport(const std::string& body, const std::string& subject = {},
                const std::string& attachmentPath = {});
// Releases the mail set-up and closes the log.
void closeReporting();

// State of the reporting, for the main window and for checks.
std::string logPath();
bool logOpen();
const std::string& titleLine();
int reportsSent();
bool mailReady();
// The error file written for the last unexpected error ("" when none).
const std::string& lastErrorFile();

// The program has been asked to end (after Yes to the terminate question, or
// by the main window when it cannot connect); errors are then only logged.
bool applicationTerminating();
void setApplicationTerminating(bool on);
// Asks the application to end: sets the flag, leaves the event loop and
// processes the pending events.
void terminateApplication();

// Texts that look like credentials ("PWD=...", "Password=...") with their
// values masked, so that neither the log nor a report carries them.
std::string withoutSecrets(const std::string& text);

} // namespace Exceptions

using Exceptions::closeReporting;
using Exceptions::initMail;
using Exceptions::openLog;
using Exceptions::sendReport;
using Exceptions::setTracing;
using Exceptions::trace;

// First statement of a traced method: TRACE_METHOD("TFbase1", "refreshForms").
#define TRACE_METHOD(className, method)                                                            \
    do {                                                                                           \
        if (tracing)                                                                               \
            Exceptions::traceMethod(className, method);                                            \
    } while (false)
