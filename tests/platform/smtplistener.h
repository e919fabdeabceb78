/*
 * Receives mail over a real socket and takes it apart again, so a test can compare what a mail
 * client sent with what it was meant to send. The constructor opens the port and starts the
 * thread; run() accepts a client and serve() leads the SMTP dialogue through readLine() and
 * reply(). An accepted message goes into a list shared with the test's thread under a mutex, and
 * messages() hands out a copy. The data of such a message can then go to parseMail(), which splits
 * headers from body, walks the parts between the boundaries and decodes each one.
 */
#pragma once
// A small SMTP server on 127.0.0.1 for tests: it accepts one client at a time
// on its own thread, answers 220/250/354/221 and keeps every message it
// receives, so that the program's real mail client can be tested end to end.

#include <QByteArray>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// The object must outlive its clients' work: the thread uses its members until the destructor has
// joined it. The socket, the port and the reply code are set before the thread starts and stay
// unchanged while it runs, so they need no lock.
class SmtpListener {
public:
    struct Received {
        // Everything after the first colon of the MAIL line, so angle brackets and any parameters
        // are still in it. The recipients are kept in the same form, in the order they came.
        std::string from;
        std::vector<std::string> recipients;
        std::string data; // the DATA section without the final "." line, dots unstuffed
    };

    // dataReply is the answer to the end of a message (250 accepts it, 554 refuses it).
    explicit SmtpListener(int dataReply = 250) : dataReply_(dataReply) {
        listen_ = ::socket(AF_INET, SOCK_STREAM, 0);
        if (listen_ < 0)
            throw std::runtime_error("socket");
        int yes = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // Port 0 lets the system choose a free port, so that several listeners can run at once.
        // getsockname below finds out which one it is.
        address.sin_port = 0;
        // The destructor does not run when a constructor throws, so the socket has to be closed by
        // hand before the exception leaves.
        if (::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listen_, 4) != 0) {
            ::close(listen_);
            throw std::runtime_error("bind/listen");
        }
        socklen_t length = sizeof address;
        ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
        // Started last, when the socket is already listening and the members are set. A client
        // that connects before the first accept waits in the queue.
        thread_ = std::thread([this] { run(); });
    }

    ~SmtpListener() {
        // The order matters: the flag makes the loops end at their next poll timeout, join waits
        // for that, and only then is the socket closed, so the thread never polls a closed
        // descriptor.
        stop_ = true;
        thread_.join();
        ::close(listen_);
    }

    // The thread holds a pointer to this object and the destructor closes the socket, so neither
    // can be shared with a copy.
    SmtpListener(const SmtpListener&) = delete;
    SmtpListener& operator=(const SmtpListener&) = delete;

    int port() const { return port_; }
    // The value for the "smtp server" setting.
    std::string server() const { return "127.0.0.1:" + std::to_string(port_); }

    // Counts accepted connections, including those that never deliver a message.
    int connections() const { return connections_; }
    // Returns a copy made under the lock, so the caller can walk through it while the thread adds
    // further messages.
    std::vector<Received> messages() const {
        std::lock_guard lock(mutex_);
        return messages_;
    }

private:
    void run() {
        while (!stop_) {
            pollfd p{listen_, POLLIN, 0};
            // Waits at most 20 ms, so that stop_ is looked at again even when no client comes.
            if (::poll(&p, 1, 20) <= 0)
                continue;
            int client = ::accept(listen_, nullptr, nullptr);
            if (client < 0)
                continue;
            ++connections_;
            serve(client);
            ::close(client);
        }
    }

    // One line (without CR LF) from the client; false when it went away.
    bool readLine(int client, std::string& buffer, std::string& line) {
        // The buffer belongs to the caller and lives for the whole connection, since one recv may
        // bring part of a line or several lines. "NOOP" and "QUIT" arriving together are returned
        // by two calls, the second without reading from the socket.
        for (;;) {
            std::size_t end = buffer.find("\r\n");
            if (end != std::string::npos) {
                line = buffer.substr(0, end);
                buffer.erase(0, end + 2);
                return true;
            }
            pollfd p{client, POLLIN, 0};
            // The timeout only serves to notice stop_; a silent client is waited for as long as
            // the listener runs.
            int ready = ::poll(&p, 1, 100);
            if (stop_)
                return false;
            if (ready <= 0)
                continue;
            char chunk[4096];
            ssize_t n = ::recv(client, chunk, sizeof chunk, 0);
            // 0 means the client closed the connection and a negative value an error; an
            // unfinished line in the buffer is dropped.
            if (n <= 0)
                return false;
            buffer.append(chunk, static_cast<std::size_t>(n));
        }
    }

    // MSG_NOSIGNAL keeps a client that has already gone from ending the whole test process with
    // SIGPIPE.
    static void reply(int client, const std::string& text) {
        std::string line = text + "\r\n";
        ::send(client, line.data(), line.size(), MSG_NOSIGNAL);
    }

    static std::string upper(std::string text) {
        // The character goes through unsigned char because toupper is undefined for negative
        // values, which bytes above 127 have where char is signed.
        std::transform(text.begin(), text.end(), text.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        return text;
    }

    void serve(int client) {
        std::string buffer;
        std::string line;
        Received current;
        reply(client, "220 localhost test SMTP");
        while (readLine(client, buffer, line)) {
            // SMTP commands may come in any case, so "mail" is compared as "MAIL". The line itself
            // is left as it was sent.
            std::string command = upper(line.substr(0, 4));
            if (command == "EHLO") {
                // The hyphen after the code announces another line of the same reply; the blank in
                // the next one marks the last.
                reply(client, "250-localhost");
                reply(client, "250 8BITMIME");
            } else if (command == "HELO" || command == "RSET" || command == "NOOP") {
                reply(client, "250 OK");
            } else if (command == "MAIL") {
                // Starts afresh, so that a second message over the same connection does not
                // inherit the first one's recipients.
                current = {};
                current.from = line.substr(line.find(':') + 1);
                reply(client, "250 OK");
            } else if (command == "RCPT") {
                current.recipients.push_back(line.substr(line.find(':') + 1));
                reply(client, "250 OK");
            } else if (command == "DATA") {
                reply(client, "354 End data with <CR><LF>.<CR><LF>");
                // readLine has taken off each CR LF, so it is put back here. A line "..x" was sent
                // for ".x" to tell it from the closing dot and loses its first dot again.
                std::string data;
                while (readLine(client, buffer, line) && line != ".")
                    data += (line.starts_with("..") ? line.substr(1) : line) + "\r\n";
                current.data = data;
                if (dataReply_ == 250) {
                    std::lock_guard lock(mutex_);
                    // Stored before the reply is sent, so a client that has seen the 250 can rely
                    // on messages() containing its mail. A refused message is not stored.
                    messages_.push_back(current);
                    reply(client, "250 OK queued");
                } else {
                    reply(client, std::to_string(dataReply_) + " Message refused");
                }
            } else if (command == "QUIT") {
                reply(client, "221 Bye");
                return;
            } else {
                reply(client, "502 Command not implemented");
            }
        }
    }

    int dataReply_;
    int listen_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    // Mutable because messages() is const but still has to lock it.
    mutable std::mutex mutex_;
    std::vector<Received> messages_;
    std::thread thread_;
};

// A received message taken apart: its headers and its decoded MIME parts.
struct MailPart {
    std::map<std::string, std::string> headers; // names in lower case
    std::string body;                           // decoded content
};

// These are the headers of the whole message, while each part carries its own. For a message
// without a boundary the single part has a copy of them.
struct ParsedMail {
    std::map<std::string, std::string> headers;
    std::vector<MailPart> parts; // one part for a message without multipart body
};

inline std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

inline std::string decodeQuotedPrintable(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '=') {
            out += text[i];
        } else if (text.compare(i + 1, 2, "\r\n") == 0) {
            i += 2; // soft line break
        } else if (i + 2 < text.size()) {
            // The two hexadecimal digits after "=" give one byte, so "=C3=BC" becomes the two
            // UTF-8 bytes of ü. The condition above makes sure that both digits are there.
            out += static_cast<char>(std::stoi(text.substr(i + 1, 2), nullptr, 16));
            i += 2;
        }
    }
    return out;
}

// Splits "headers CR LF CR LF body" and unfolds continued header lines.
inline void splitEntity(const std::string& entity, std::map<std::string, std::string>& headers,
                        std::string& body) {
    std::size_t end = entity.find("\r\n\r\n");
    std::string head = entity.substr(0, end);
    body = end == std::string::npos ? std::string() : entity.substr(end + 4);
    // Remembers the latest header, to which a continued line is added.
    std::string name;
    std::size_t start = 0;
    while (start < head.size()) {
        std::size_t stop = head.find("\r\n", start);
        if (stop == std::string::npos)
            stop = head.size();
        std::string line = head.substr(start, stop - start);
        start = stop + 2;
        if (!line.empty() && (line[0] == ' ' || line[0] == '\t') && !name.empty()) {
            // The leading blanks and tabs of the continuation shrink to one blank: "a" followed by
            // a line with a tab and "b" gives "a b".
            headers[name] += " " + line.substr(line.find_first_not_of(" \t"));
        } else if (std::size_t colon = line.find(':'); colon != std::string::npos) {
            name = lowerCase(line.substr(0, colon));
            // Assigns, so of several headers with the same name the last one remains.
            headers[name] = line.substr(line.find_first_not_of(' ', colon + 1));
        }
    }
}

inline std::string decodedBody(const std::map<std::string, std::string>& headers,
                               const std::string& body) {
    auto encoding = headers.find("content-transfer-encoding");
    if (encoding == headers.end())
        return body;
    std::string kind = lowerCase(encoding->second);
    // The line breaks in the encoded body need no removal first, as fromBase64 skips characters
    // outside its alphabet.
    if (kind == "base64")
        return QByteArray::fromBase64(QByteArray::fromStdString(body)).toStdString();
    if (kind == "quoted-printable")
        return decodeQuotedPrintable(body);
    return body;
}

inline ParsedMail parseMail(const std::string& data) {
    ParsedMail mail;
    std::string body;
    splitEntity(data, mail.headers, body);
    // The index operator adds an empty entry when the header is missing; the search below then
    // finds no boundary and the body is taken as one part.
    std::string type = mail.headers["content-type"];
    // The parameter's name may be in any case, but the boundary's own case counts. So the search
    // uses a lower-case copy, whose positions match those in the original, and the value is cut
    // from the original.
    std::size_t at = lowerCase(type).find("boundary=");
    if (at == std::string::npos) {
        mail.parts.push_back({mail.headers, decodedBody(mail.headers, body)});
        return mail;
    }
    std::string boundary = type.substr(at + 9);
    // A value such as "abc"; charset=x is cut at the semicolon and loses its quotes, which leaves
    // abc and the delimiter --abc.
    boundary = boundary.substr(0, boundary.find(';'));
    boundary.erase(std::remove(boundary.begin(), boundary.end(), '"'), boundary.end());
    std::string delimiter = "--" + boundary;
    std::size_t pos = body.find(delimiter);
    // At the top of each round pos is at the start of a delimiter. Text before the first one
    // belongs to no part and is passed over.
    while (pos != std::string::npos) {
        pos += delimiter.size();
        if (body.compare(pos, 2, "--") == 0)
            break;
        pos += 2; // CR LF after the delimiter
        // The CR LF before a delimiter belongs to the delimiter, so it is searched for together
        // with it and stays out of the part's content.
        std::size_t next = body.find("\r\n" + delimiter, pos);
        if (next == std::string::npos)
            break;
        MailPart part;
        std::string content;
        splitEntity(body.substr(pos, next - pos), part.headers, content);
        part.body = decodedBody(part.headers, content);
        mail.parts.push_back(std::move(part));
        // Skips that CR LF, which puts pos on the delimiter again for the next round.
        pos = next + 2;
    }
    return mail;
}
