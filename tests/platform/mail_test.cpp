/*
 * Sends mails with Mail::send to a local SMTP listener and parses what arrived, so the checks
 * concern what a recipient gets and not how the message was built. The account names server and
 * sender, while the message carries recipient, subject, text and the path of an attachment, where
 * an empty path means none. Besides delivery, the tests cover texts that are hard to transport,
 * such as long lines, binary bytes and line breaks in headers. Failures have to surface as
 * MailError.
 */
#include "platform/mail.h"

#include "smtplistener.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <fstream>

namespace {

Mail::Account accountFor(const SmtpListener& listener) {
    return {listener.server(), "planner@practice.example", "Velkora planner"};
}

std::string writeFile(const QTemporaryDir& dir, const std::string& name, const std::string& bytes) {
    std::string path = dir.filePath(QString::fromStdString(name)).toStdString();
    // Binary mode keeps "\r\n" and control bytes as they are on any platform. The temporary stream
    // closes at the end of the statement, so the file is complete before its path is returned.
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
}

} // namespace

TEST(MailServerUrl, AddsTheSmtpSchemeUnlessOneIsGiven) {
    struct Case {
        std::string server, url;
    } cases[] = {
        {"mail.example.org", "smtp://mail.example.org"},
        {"127.0.0.1:2525", "smtp://127.0.0.1:2525"},
        {"smtp://mail.example.org:587", "smtp://mail.example.org:587"},
        {"smtps://mail.example.org", "smtps://mail.example.org"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Mail::serverUrl(c.server), c.url) << c.server;
}

TEST(MailSend, DeliversOneTextMessageWithItsHeaders) {
    SmtpListener listener;
    Mail::send(accountFor(listener), {"support@maker.example", "Velkora bug report (access)",
                                      "host\nVelkora v4.05\nInvalid id, cannot get LASTNAME", ""});

    EXPECT_EQ(listener.connections(), 1);
    auto received = listener.messages();
    ASSERT_EQ(received.size(), 1u);
    // The envelope holds the bare address in angle brackets; the display name belongs only in the
    // From header checked below.
    EXPECT_EQ(received[0].from, "<planner@practice.example>");
    EXPECT_EQ(received[0].recipients, std::vector<std::string>{"<support@maker.example>"});
    ParsedMail mail = parseMail(received[0].data);
    EXPECT_EQ(mail.headers["subject"], "Velkora bug report (access)");
    EXPECT_EQ(mail.headers["from"], "Velkora planner <planner@practice.example>");
    EXPECT_EQ(mail.headers["to"], "<support@maker.example>");
    // The time is given in UTC, whatever the zone of the machine.
    EXPECT_NE(mail.headers["date"].find("+0000"), std::string::npos);
    ASSERT_EQ(mail.parts.size(), 1u);
    // Each "\n" of the text arrives as "\r\n", the line end that mail requires.
    EXPECT_EQ(mail.parts[0].body, "host\r\nVelkora v4.05\r\nInvalid id, cannot get LASTNAME");
}

TEST(MailSend, AttachesTheFileUnchanged) {
    QTemporaryDir dir;
    // Binary bytes and a line that starts with a dot survive the transport.
    std::string bytes = "|2024-05-17|09:30:00| Sender: NO_SENDER\r\n.\r\n..dots\r\n";
    // The length is given explicitly, because the leading zero byte would otherwise end the string
    // at once and add nothing.
    bytes += std::string("\0\x01\xff\xfe", 4);
    std::string path = writeFile(dir, "velkora-error-abc123.log", bytes);
    SmtpListener listener;

    Mail::send(accountFor(listener), {"support@maker.example", "report", "see attachment", path});

    auto received = listener.messages();
    ASSERT_EQ(received.size(), 1u);
    ParsedMail mail = parseMail(received[0].data);
    ASSERT_EQ(mail.parts.size(), 2u);
    EXPECT_EQ(mail.parts[0].body, "see attachment");
    EXPECT_NE(mail.parts[1].headers["content-disposition"].find("velkora-error-abc123.log"),
              std::string::npos);
    // Unlike the text part, the attachment must not have its line ends or dots altered. A line
    // with a single dot is also how SMTP marks the end of a message, so an unescaped one would cut
    // the mail short.
    EXPECT_EQ(mail.parts[1].body, bytes);
}

TEST(MailSend, LongLinesAndNonAsciiTextsArriveIntact) {
    SmtpListener listener;
    // Far above the 998 characters that a mail line may have, so the line must be broken up for
    // transport and joined again on decoding.
    std::string longLine(2500, 'x');
    std::string body = "Müller = Straße\n" + longLine;

    Mail::send(accountFor(listener), {"support@maker.example", "Fehler bei Müller", body, ""});

    auto received = listener.messages();
    ASSERT_EQ(received.size(), 1u);
    // Walks through the raw message as transmitted; "end - start" leaves out the "\r\n", which the
    // limit does not count either.
    for (std::size_t start = 0, end;
         (end = received[0].data.find("\r\n", start)) != std::string::npos; start = end + 2)
        EXPECT_LE(end - start, 998u) << "SMTP line limit";
    ParsedMail mail = parseMail(received[0].data);
    // A non-ASCII subject must travel as an encoded word. Its 18 UTF-8 bytes become 24 base64
    // characters, 36 with the frame, which fits into the 75 allowed for one word.
    EXPECT_EQ(mail.headers["subject"],
              "=?UTF-8?B?" + QByteArray("Fehler bei Müller").toBase64().toStdString() + "?=");
    EXPECT_EQ(mail.parts[0].body, "Müller = Straße\r\n" + longLine);
}

TEST(MailSend, LineBreaksInHeaderTextsCannotAddHeadersOrRecipients) {
    SmtpListener listener;
    Mail::Account account = accountFor(listener);
    // A line break in a header would start a new header, here an additional recipient.
    account.senderName = "Planner\r\nBcc: someone@else.example";

    Mail::send(account, {"support@maker.example", "report\r\nBcc: other@else.example", "text", ""});

    auto received = listener.messages();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].recipients.size(), 1u);
    ParsedMail mail = parseMail(received[0].data);
    // Asks with count, since indexing the map would create the entry.
    EXPECT_EQ(mail.headers.count("bcc"), 0u);
    // Carriage return and line feed each become a space, hence the two spaces; the rest stays as
    // harmless subject text.
    EXPECT_EQ(mail.headers["subject"], "report  Bcc: other@else.example");
}

TEST(MailSend, AServerThatRefusesTheMessageIsAFailure) {
    // Makes the listener answer with this SMTP code, a permanent failure, instead of accepting the
    // message.
    SmtpListener listener(554);
    try {
        Mail::send(accountFor(listener), {"support@maker.example", "report", "text", ""});
        // Records a fatal failure and returns from the test; it does not throw, so the catch below
        // does not swallow it.
        FAIL() << "no MailError";
    } catch (const Mail::MailError& e) {
        // The server's code must appear in the error text, so that whoever reads it learns the
        // reason.
        EXPECT_NE(std::string(e.what()).find("554"), std::string::npos) << e.what();
    }
    EXPECT_TRUE(listener.messages().empty());
}

TEST(MailSend, AnUnreachableServerIsAFailure) {
    int closedPort;
    {
        // The inner scope ends the listener, so its port was valid a moment ago but no longer
        // accepts connections.
        SmtpListener gone;
        closedPort = gone.port();
    }
    Mail::Account account{"127.0.0.1:" + std::to_string(closedPort), "a@b.example", ""};
    EXPECT_THROW(Mail::send(account, {"support@maker.example", "s", "t", ""}), Mail::MailError);
}

TEST(MailSend, NoServerOrNoRecipientSendsNothing) {
    SmtpListener listener;
    EXPECT_THROW(Mail::send({"", "a@b.example", ""}, {"support@maker.example", "s", "t", ""}),
                 Mail::MailError);
    // Here the server is reachable, so the zero below shows that the recipient is checked before
    // connecting.
    EXPECT_THROW(Mail::send(accountFor(listener), {"", "s", "t", ""}), Mail::MailError);
    EXPECT_EQ(listener.connections(), 0);
}
