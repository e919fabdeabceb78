/*
 * Drives the error reporting from a thrown exception to its visible results: the boxes shown, the
 * log lines, the error file, the mail sent and the state of the connection. Log, tracing flag,
 * terminating flag and the database pointer are program-wide, so the fixtures set them up around
 * each test in a temporary home folder of its own. A DialogAnswerer has to exist before the call
 * that opens boxes, because its answers are what let that call return. Mail settings are likewise
 * stored before initMail() is called, and a local SmtpListener then shows what was really sent.
 */
#include "platform/exceptions.h"

#include "data/odbc.h"
#include "data/query.h"
#include "platform/messages.h"
#include "platform/programfiles.h"
#include "platform/settings.h"

#include "../platform/smtplistener.h"
#include "support/dialoganswerer.h"
#include "support/widgetsenvironment.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTimer>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// Registration runs during static initialisation, before any test starts. The framework owns the
// environment afterwards, so it is not deleted here, and the pointer exists only to hold the
// result of that call.
[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new WidgetsEnvironment);

// Handed to openLog() and expected back in two places: as the line that heads the log when an
// error is logged or tracing goes on, and as the second line of a report's body, after the mail
// server.
const std::string title = "Velkora v4.05 test";

// The texts of the log's lines without their "|date|time| " prefix.
std::vector<std::string> logTexts(const std::string& log) {
    // Static, so the pattern is compiled on the first call only.
    static const QRegularExpression line(
        R"(^\|\d{4}-\d\d-\d\d\|\d\d:\d\d:\d\d\| (.*)$)",
        QRegularExpression::DotMatchesEverythingOption); // messages may hold "\n"
    std::vector<std::string> texts;
    std::size_t start = 0;
    // Splits at "\r\n" only, so a bare "\n" stays inside its message. For "a\r\nb\r\n" the ends
    // found are 1 and 4 and the starts 0 and 3; the search from 6 finds nothing and stops. Text
    // after the last "\r\n" is not returned.
    for (std::size_t end; (end = log.find("\r\n", start)) != std::string::npos; start = end + 2) {
        auto match = line.match(QString::fromStdString(log.substr(start, end - start)));
        // A line without the prefix keeps its place as a marker instead of being skipped, so a
        // comparison of the whole list fails on it.
        texts.push_back(match.hasMatch() ? match.captured(1).toStdString() : "<malformed>");
    }
    return texts;
}

// Counts whole lines that are equal, not lines that contain the text. It serves tests where other
// lines may stand in between.
long countOf(const std::vector<std::string>& texts, const std::string& text) {
    return std::count(texts.begin(), texts.end(), text);
}

class ReportingTest : public testing::Test {
protected:
    // The order matters: the home folder is set before openLog(), since the log path lies in it,
    // and reporting left open is closed first. If the folder is not valid, the assertion ends
    // SetUp and the test body is skipped, but TearDown still runs.
    void SetUp() override {
        ASSERT_TRUE(home_.isValid());
        qputenv("VELKORA_HOME", home_.path().toUtf8());
        Exceptions::setApplicationTerminating(false);
        Exceptions::closeReporting();
        database = nullptr;
        openLog(title);
        initMail();
    }

    // Closes the log while its folder still exists: home_ is removed with the fixture object,
    // which happens after TearDown. The tracing flag is cleared here because a test with an
    // unexpected error leaves it on for the next one.
    void TearDown() override {
        Exceptions::closeReporting();
        Exceptions::setApplicationTerminating(false);
        tracing = false;
        database = nullptr;
        qunsetenv("VELKORA_HOME");
    }

    // Reads the file again on each call, while reporting still has it open, so the tests also
    // depend on a traced line being in the file once trace() has returned.
    std::string log() const { return readFile(Exceptions::logPath()); }
    std::vector<std::string> logLines() const { return logTexts(log()); }
    std::string home() const { return home_.path().toStdString(); }

    // The listener must outlive the failures that follow, because only its address is stored.
    // initMail() has to run again here: the call in SetUp came before these settings were made.
    void configureMail(const SmtpListener& listener) {
        Settings::setValue(Settings::smtpServer, listener.server());
        Settings::setValue(Settings::senderAddress, "planner@practice.example");
        Settings::setValue(Settings::senderName, "Velkora planner");
        Settings::setValue(Settings::reportAddress, "support@maker.example");
        initMail();
    }

    // An unexpected error answered with OK in the error box and No to the
    // terminate question; returns the boxes shown.
    std::vector<SeenBox> failAndContinue(QObject* sender, const std::exception& e) {
        DialogAnswerer user({QMessageBox::Ok, QMessageBox::No});
        Exceptions::handleException(sender, e);
        EXPECT_EQ(user.unexpected, 0);
        return user.seen;
    }

private:
    QTemporaryDir home_;
};

} // namespace

// Opening creates the file at once, before anything is traced, and leaves tracing off.
TEST_F(ReportingTest, TheLogIsTheProgramPathWithLogInTheHomeFolder) {
    EXPECT_EQ(Exceptions::logPath(), (fs::path(home()) / "velkora.log").string());
    EXPECT_TRUE(Exceptions::logOpen());
    EXPECT_TRUE(fs::exists(Exceptions::logPath()));
    EXPECT_FALSE(tracing);
}

TEST_F(ReportingTest, TraceWritesDateTimeAndTextWithCrLf) {
    trace("first");
    trace("second line");
    std::string text = log();
    // The pattern covers the file from start to end, so a heading written by openLog() would fail
    // it. The lines arrive although tracing is off: that flag governs TRACE_METHOD, not trace().
    EXPECT_TRUE(QRegularExpression(R"(^\|\d{4}-\d\d-\d\d\|\d\d:\d\d:\d\d\| first\r\n)"
                                   R"(\|\d{4}-\d\d-\d\d\|\d\d:\d\d:\d\d\| second line\r\n$)")
                    .match(QString::fromStdString(text))
                    .hasMatch())
        << text;
}

TEST_F(ReportingTest, ReopeningTheLogAppendsToIt) {
    trace("before");
    Exceptions::closeReporting();
    trace("while closed");
    openLog(title);
    trace("after");
    // The line traced while closed is dropped, not kept back for the next opening.
    EXPECT_EQ(logLines(), (std::vector<std::string>{"before", "after"}));
}

TEST_F(ReportingTest, ALogThatCannotBeOpenedIsReportedOnceAndTheProgramGoesOn) {
    Exceptions::closeReporting();
    // The file has to go first, as a folder cannot be created over it. A folder makes opening fail
    // for every user, whereas removed write permission would not stop root.
    fs::remove(Exceptions::logPath());
    fs::create_directory(Exceptions::logPath()); // a folder in the log's place
    {
        DialogAnswerer user({QMessageBox::Ok});
        openLog(title);
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_EQ(user.seen[0].caption, "Confirm...");
        EXPECT_EQ(user.seen[0].text, "Warning: cannot append to/create logfile.");
        EXPECT_EQ(user.seen[0].icon, QMessageBox::Warning);
    }
    EXPECT_FALSE(Exceptions::logOpen());
    trace("nowhere");

    // Both boxes of an unexpected error still appear and tracing still goes on; only the error
    // file is left out. Exactly two boxes also means that the log warning is not shown a second
    // time.
    EXPECT_EQ(failAndContinue(nullptr, PROG_EXCEPTION("no log")).size(), 2u);
    EXPECT_TRUE(Exceptions::lastErrorFile().empty());
    EXPECT_TRUE(tracing);
}

TEST_F(ReportingTest, TracedMethodsWriteOnlyWhileTracing) {
    TRACE_METHOD("TFbase1", "refreshForms");
    EXPECT_TRUE(log().empty());
    {
        DialogAnswerer user({QMessageBox::Ok});
        setTracing(true);
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_EQ(user.seen[0].caption, "Confirm...");
        EXPECT_EQ(user.seen[0].text, "Tracing to: " + Exceptions::logPath());
        EXPECT_EQ(user.seen[0].icon, QMessageBox::Information);
    }
    TRACE_METHOD("TFbase1", "refreshForms");
    {
        DialogAnswerer user({QMessageBox::Ok});
        setTracing(false);
        ASSERT_EQ(user.seen.size(), 1u);
        EXPECT_EQ(user.seen[0].text, "Debug mode disabled");
    }
    TRACE_METHOD("TFmain1", "Refresh");
    // Of three traced methods only the one between the two setTracing() calls is written.
    // Switching on adds the title before it, and switching off adds no line.
    EXPECT_EQ(logLines(), (std::vector<std::string>{title, "----------->TFbase1::refreshForms"}));
}

TEST_F(ReportingTest, AUserExceptionShowsOnlyItsMessage) {
    SmtpListener listener;
    configureMail(listener);
    trace("start");
    // The log is given a line first, so that equality afterwards shows that nothing was added and
    // nothing was lost. Mail is fully configured for a similar reason: no connection then means
    // the error was not reported, rather than that it could not be.
    const std::string before = log();

    DialogAnswerer user({QMessageBox::Ok});
    Exceptions::handleException(nullptr, UserException(19));

    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].caption, "Confirm...");
    EXPECT_EQ(user.seen[0].text, "Person does not exist (anymore).");
    EXPECT_EQ(user.seen[0].icon, QMessageBox::Information);
    EXPECT_EQ(log(), before);
    EXPECT_FALSE(tracing);
    EXPECT_EQ(listener.connections(), 0);
    EXPECT_EQ(Exceptions::reportsSent(), 0);
}

TEST_F(ReportingTest, AMacroFailureShowsMacroAndItsMessage) {
    DialogAnswerer user({QMessageBox::Ok});
    Exceptions::handleException(nullptr, OleException("Unknown macro PendingReview"));

    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].caption, "Confirm...");
    EXPECT_EQ(user.seen[0].text, "Macro: Unknown macro PendingReview");
    EXPECT_EQ(user.seen[0].icon, QMessageBox::Warning);
    EXPECT_TRUE(log().empty());
}

TEST_F(ReportingTest, TheSilentAbortShowsAndLogsNothing) {
    DialogAnswerer user({});
    try {
        silentAbort();
    } catch (...) {
        // Must be called inside the catch block, where the exception being handled is still
        // current.
        Exceptions::handleCurrentException(nullptr);
    }
    // Gives a box that was only queued the chance to appear before the check.
    QApplication::processEvents();
    EXPECT_TRUE(user.seen.empty());
    EXPECT_TRUE(log().empty());
}

TEST_F(ReportingTest, TheFirstUnexpectedErrorIsLoggedCopiedAndSwitchesTracingOn) {
    // Any QObject serves as the sender; its class name is what the log line shows. Without a
    // sender the line says NO_SENDER.
    QTimer window;
    std::vector<SeenBox> seen =
        failAndContinue(&window, ProgException("fbase.cpp:12) Invalid window style"));

    std::vector<std::string> lines = logLines();
    // Stops the test here on a wrong count, because the checks below index the lines. The order is
    // title, error, name of the error file, "done", switch to debug mode.
    ASSERT_EQ(lines.size(), 5u) << log();
    EXPECT_EQ(lines[0], title);
    EXPECT_EQ(lines[1], "Sender: QTimer ## exception: ProgException ## message: fbase.cpp:12) "
                        "Invalid window style");
    const std::string errorFile = Exceptions::lastErrorFile();
    EXPECT_EQ(lines[2], "writing temporary error file: " + errorFile);
    EXPECT_EQ(lines[3], "done");
    EXPECT_EQ(lines[4], "switched to debug mode");
    EXPECT_TRUE(tracing);

    // The error file is a new file next to the log holding the log up to the
    // line that names it.
    EXPECT_EQ(fs::path(errorFile).parent_path(), fs::path(home()));
    const std::string copy = readFile(errorFile);
    // The copy ends with the third of the five lines: "done" and the switch to debug mode are
    // written after the copying.
    EXPECT_EQ(logTexts(copy), std::vector<std::string>(lines.begin(), lines.begin() + 3));
    EXPECT_EQ(log().substr(0, copy.size()), copy);

    // The standard error box, then the terminate question.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].caption, "Velkora");
    EXPECT_EQ(seen[0].text, "fbase.cpp:12) Invalid window style");
    EXPECT_EQ(seen[0].icon, QMessageBox::Critical);
    EXPECT_EQ(seen[1].caption, "Confirm...");
    EXPECT_EQ(seen[1].text,
              "Contact the program administrator if the\nproblem persists. Terminate? "
              "(recommended).");
    EXPECT_EQ(seen[1].icon, QMessageBox::Warning);
    EXPECT_EQ(seen[1].buttons, QMessageBox::Yes | QMessageBox::No);
    EXPECT_FALSE(Exceptions::applicationTerminating());
}

TEST_F(ReportingTest, TheSecondErrorDoesNotSwitchTracingAgainAndGetsItsOwnErrorFile) {
    failAndContinue(nullptr, PROG_EXCEPTION("first"));
    const std::string firstFile = Exceptions::lastErrorFile();
    failAndContinue(nullptr, DBException("\n[1]:: SQL state:HY000, Native error code:5, "
                                         "Message:database is locked\n"));

    std::vector<std::string> lines = logLines();
    EXPECT_EQ(countOf(lines, "switched to debug mode"), 1);
    // The first error enters the handler with tracing off and leaves no entry line. It switches
    // tracing on, so the second one does: two errors, one entry line. The title, by contrast, is
    // written for both.
    EXPECT_EQ(countOf(lines, "----------->Exceptions::handleException"), 1);
    EXPECT_EQ(countOf(lines, title), 2);
    EXPECT_NE(Exceptions::lastErrorFile(), firstFile);
    EXPECT_TRUE(fs::exists(firstFile));
    EXPECT_EQ(countOf(lines, "Sender: NO_SENDER ## exception: DBException ## message: \n[1]:: "
                             "SQL state:HY000, Native error code:5, Message:database is locked\n"),
              1)
        << log();
}

TEST_F(ReportingTest, ForeignExceptionsAreNamedByTheirClass) {
    failAndContinue(nullptr, std::runtime_error("boom"));
    try {
        // An int has no what() and is no std::exception, so it is logged under the plain name
        // Exception with an empty message.
        throw 42;
    } catch (...) {
        DialogAnswerer user({QMessageBox::Ok, QMessageBox::No});
        Exceptions::handleCurrentException(nullptr);
        EXPECT_EQ(user.seen.size(), 2u);
    }
    std::vector<std::string> lines = logLines();
    EXPECT_EQ(countOf(lines, "Sender: NO_SENDER ## exception: std::runtime_error ## message: boom"),
              1);
    EXPECT_EQ(countOf(lines, "Sender: NO_SENDER ## exception: Exception ## message: "), 1);
}

TEST_F(ReportingTest, AnErrorWhileTerminatingIsLoggedButShowsNothing) {
    SmtpListener listener;
    configureMail(listener);
    Exceptions::setApplicationTerminating(true);

    DialogAnswerer user({});
    Exceptions::handleException(nullptr, PROG_EXCEPTION("late"));
    QApplication::processEvents();

    EXPECT_TRUE(user.seen.empty());
    // Terminating silences the boxes and the mail only; the error is still logged and still
    // switches tracing on.
    EXPECT_EQ(countOf(logLines(), "switched to debug mode"), 1);
    EXPECT_EQ(listener.connections(), 0);
}

TEST_F(ReportingTest, OnlyTheFirstTwoErrorsAreReportedTheSecondWithTheErrorFile) {
    SmtpListener listener;
    configureMail(listener);
    ASSERT_TRUE(Exceptions::mailReady());

    failAndContinue(nullptr, PROG_EXCEPTION("first failure"));
    failAndContinue(nullptr, PROG_EXCEPTION("second failure"));
    // Taken before the third failure, which replaces lastErrorFile() with a file of its own.
    const std::string secondFile = Exceptions::lastErrorFile();
    failAndContinue(nullptr, PROG_EXCEPTION("third failure"));

    // Three failures give two reports and two connections. The first mail has the text part alone,
    // the second also carries the error file, whose contents are compared in full below.
    EXPECT_EQ(Exceptions::reportsSent(), 2);
    EXPECT_EQ(listener.connections(), 2);
    auto received = listener.messages();
    ASSERT_EQ(received.size(), 2u);
    EXPECT_EQ(received[0].recipients, std::vector<std::string>{"<support@maker.example>"});

    ParsedMail first = parseMail(received[0].data);
    EXPECT_EQ(first.headers["subject"], "Velkora bug report (access)");
    ASSERT_EQ(first.parts.size(), 1u);
    EXPECT_TRUE(first.parts[0].body.starts_with(listener.server() + "\r\n" + title + "\r\n"));
    EXPECT_TRUE(first.parts[0].body.ends_with(") first failure")) << first.parts[0].body;

    ParsedMail second = parseMail(received[1].data);
    ASSERT_EQ(second.parts.size(), 2u);
    EXPECT_TRUE(second.parts[0].body.ends_with(") second failure"));
    EXPECT_EQ(second.parts[1].body, readFile(secondFile));
    EXPECT_NE(second.parts[1].body.find("second failure"), std::string::npos);
}

// The listener is running and its address is set, so zero connections can only come from the
// missing report address. Both ways in are tried: the report made by an error and a direct
// sendReport().
TEST_F(ReportingTest, WithoutAReportAddressNoConnectionIsEverMade) {
    SmtpListener listener;
    Settings::setValue(Settings::smtpServer, listener.server());
    Settings::setValue(Settings::senderAddress, "planner@practice.example");
    initMail();
    EXPECT_FALSE(Exceptions::mailReady());

    failAndContinue(nullptr, PROG_EXCEPTION("unreported"));
    sendReport("First run success", "Velkora success report");

    EXPECT_EQ(listener.connections(), 0);
    EXPECT_EQ(Exceptions::reportsSent(), 0);
}

TEST_F(ReportingTest, AnEmptyMailServerSendsNothing) {
    Settings::setValue(Settings::reportAddress, "support@maker.example");
    initMail();
    failAndContinue(nullptr, PROG_EXCEPTION("unreported"));
    EXPECT_EQ(Exceptions::reportsSent(), 0);
    EXPECT_FALSE(Exceptions::mailReady());
}

TEST_F(ReportingTest, ASubjectOfItsOwnIsNotCountedAndAMissingAttachmentIsLeftOut) {
    SmtpListener listener;
    configureMail(listener);

    // A subject given by the caller still gets " (access)" added, but the mail stays out of
    // reportsSent(). The missing file costs the mail its second part, not its delivery.
    sendReport("First run success", "Velkora success report", home() + "/no-such-file.log");

    EXPECT_EQ(Exceptions::reportsSent(), 0);
    auto received = listener.messages();
    ASSERT_EQ(received.size(), 1u);
    ParsedMail mail = parseMail(received[0].data);
    EXPECT_EQ(mail.headers["subject"], "Velkora success report (access)");
    ASSERT_EQ(mail.parts.size(), 1u);
    EXPECT_EQ(mail.parts[0].body, listener.server() + "\r\n" + title + "\r\nFirst run success");
}

TEST_F(ReportingTest, AFailedReportIsLoggedAndStillCounted) {
    std::string closedServer;
    {
        // The inner scope ends the listener, so its address is a real one on which nothing answers
        // any more. The address is copied out before that.
        SmtpListener gone;
        closedServer = gone.server();
    }
    Settings::setValue(Settings::smtpServer, closedServer);
    Settings::setValue(Settings::reportAddress, "support@maker.example");
    initMail();

    sendReport("First run failure");

    // The counter counts attempts: a report that could not be delivered uses one up as well.
    EXPECT_EQ(Exceptions::reportsSent(), 1);
    std::vector<std::string> lines = logLines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].starts_with("could not send mail: ")) << lines[0];
}

TEST_F(ReportingTest, CredentialsNeverReachTheLog) {
    trace("connect failed: Driver={PostgreSQL Unicode};Server=db;UID=planner;PWD=s3cret;Port=5432");
    // A value in braces may hold a semicolon, so masking has to run to the closing brace: stopping
    // at the first ";" would leave "b}" in the log. Key names match in either case, and the other
    // keys keep their values.
    trace("password={a;b} and Password=x");
    std::vector<std::string> lines = logLines();
    EXPECT_EQ(
        lines[0],
        "connect failed: Driver={PostgreSQL Unicode};Server=db;UID=planner;PWD=***;Port=5432");
    EXPECT_EQ(lines[1], "password=*** and Password=***");
    EXPECT_EQ(log().find("s3cret"), std::string::npos);
}

// The connection is detached from the program-wide pointer while the dialogs
// run and comes back afterwards.
class ConnectionReportingTest : public ReportingTest {
protected:
    // The base comes first, since it provides the folder for the database file and sets the
    // program-wide pointer to null. That pointer is set only once the connection stands; odbc_
    // remains the owner.
    void SetUp() override {
        ReportingTest::SetUp();
        connection_ = "Driver=SQLite3;Database=" + home() + "/velkora.db;Timeout=1500";
        odbc_ = std::make_unique<Odbc>();
        odbc_->connect(connection_);
        ASSERT_TRUE(odbc_->connected());
        database = odbc_.get();
    }
    // Reverse order of SetUp: the shared pointer is cleared before its object is destroyed, and
    // the connection is closed before the folder can be removed.
    void TearDown() override {
        database = nullptr;
        odbc_.reset();
        ReportingTest::TearDown();
    }

    // Counts over a connection of its own, so it sees only committed rows and also works after
    // odbc_ has been disconnected. next() has to fetch the row before it is read, and columns
    // count from 1.
    long rowsOfT() {
        Odbc reader;
        reader.connect(connection_);
        Query q;
        reader.link(&q);
        q.execSQL("select count(*) from t");
        q.next();
        long rows = std::stol(q.asText(q.fieldByColumn(1)));
        reader.unlink(&q);
        return rows;
    }

    std::string connection_;
    std::unique_ptr<Odbc> odbc_;
};

TEST_F(ConnectionReportingTest, AnsweringNoKeepsTheProgramRunningWithTheConnectionReattached) {
    std::vector<Odbc*> duringDialogs;
    DialogAnswerer user({QMessageBox::Ok, QMessageBox::No},
                        [&] { duringDialogs.push_back(database); });

    Exceptions::handleException(nullptr, PROG_EXCEPTION("keep going"));

    // One entry for each of the two boxes, both null: the pointer stays detached from the error
    // box through to the answer to the question.
    EXPECT_EQ(duringDialogs, (std::vector<Odbc*>{nullptr, nullptr}));
    EXPECT_EQ(database, odbc_.get());
    EXPECT_TRUE(odbc_->connected());
    EXPECT_FALSE(Exceptions::applicationTerminating());
}

// A database that went away is no program fault: its plain words with one
// OK, the driver's words in the log, no question, no report, the connection
// kept away from timers while the box is up.
TEST_F(ConnectionReportingTest, ALostDatabaseIsToldInPlainWordsWithOneOk) {
    SmtpListener listener;
    configureMail(listener);
    database_error record;
    std::snprintf(record.sqlState, sizeof record.sqlState, "08S01");
    std::snprintf(record.message, sizeof record.message, "the connection has been lost");
    std::vector<Odbc*> duringBox;
    DialogAnswerer user({QMessageBox::Ok}, [&] { duringBox.push_back(database); });

    // The first argument is what the user reads, while the record reaches only the log, as its
    // state in brackets followed by its message.
    Exceptions::handleException(nullptr, ConnectionLost(connectionLostText(true), true, {record}));

    ASSERT_EQ(user.seen.size(), 1u);
    EXPECT_EQ(user.seen[0].text, connectionLostText(true));
    EXPECT_EQ(user.seen[0].buttons, QMessageBox::Ok);
    EXPECT_EQ(user.seen[0].icon, QMessageBox::Warning);
    EXPECT_EQ(duringBox, std::vector<Odbc*>{nullptr});
    EXPECT_EQ(database, odbc_.get());
    EXPECT_NE(log().find("[08S01] the connection has been lost"), std::string::npos) << log();
    EXPECT_FALSE(tracing);
    EXPECT_EQ(listener.connections(), 0);
    EXPECT_FALSE(Exceptions::applicationTerminating());
}

TEST_F(ConnectionReportingTest, AnsweringYesRollsBackDisconnectsAndTerminates) {
    {
        Query q;
        odbc_->link(&q);
        q.execSQL("create table t (id integer)");
        // Committing the table first leaves only the insert open to the rollback. Otherwise the
        // table would go too, and rowsOfT() would have nothing to count.
        odbc_->commit();
        odbc_->beginChange();
        // Left uncommitted on purpose: the row is pending when the error arrives, and the count of
        // 0 below proves that it was rolled back rather than committed on disconnecting.
        q.execSQL("insert into t values (1)");
        odbc_->unlink(&q);
    }
    DialogAnswerer user({QMessageBox::Ok, QMessageBox::Yes});

    Exceptions::handleException(nullptr, PROG_EXCEPTION("give up"));

    EXPECT_EQ(user.seen.size(), 2u);
    // The pointer comes back after Yes as well, but now to a closed connection, so a non-null
    // pointer does not mean that the database can be used.
    EXPECT_EQ(database, odbc_.get());
    EXPECT_FALSE(odbc_->connected());
    EXPECT_TRUE(Exceptions::applicationTerminating());
    EXPECT_EQ(rowsOfT(), 0);

    // Later errors are only logged.
    DialogAnswerer later({});
    Exceptions::handleException(nullptr, PROG_EXCEPTION("after the end"));
    QApplication::processEvents();
    EXPECT_TRUE(later.seen.empty());
}

// The macro puts file and line before the message. Only the two ends are checked, so the test does
// not depend on the line it stands on.
TEST(ExceptionClasses, ProgExceptionNamesItsPlace) {
    ProgException e = PROG_EXCEPTION("Invalid id, cannot get LASTNAME");
    EXPECT_TRUE(std::string(e.what()).ends_with(") Invalid id, cannot get LASTNAME"));
    EXPECT_NE(std::string(e.what()).find("exceptions_test.cpp:"), std::string::npos);
}

TEST(ExceptionClasses, ACopiedDBExceptionKeepsItsRecords) {
    database_error record;
    std::snprintf(record.sqlState, sizeof record.sqlState, "%s", "23000");
    record.nativeError = 19;
    DBException original("\n[1]:: SQL state:23000", {record});
    // An exception is copied when it is thrown by value from a variable or caught by value, so the
    // records have to travel with the message.
    DBException copy = original;
    ASSERT_EQ(copy.errors.size(), 1u);
    EXPECT_STREQ(copy.errors[0].sqlState, "23000");
    EXPECT_EQ(copy.errors[0].nativeError, 19);
    EXPECT_EQ(copy.message(), original.message());
}
