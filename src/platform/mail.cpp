/*
 * Builds a MIME mail from an account and a message and delivers it with libcurl over SMTP. The
 * entry point send checks the server and recipient, makes the envelope and header lists, lets
 * buildBody assemble the text and the optional attachment, sets the transfer options and performs
 * the transfer in the calling thread. Text helpers keep header values on one line, encode
 * non-ASCII ones and normalise line ends. Failed curl calls become MailError, and the owning
 * handles release the curl objects on that path as well as on success.
 */
#include "platform/mail.h"

#include <curl/curl.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <memory>

namespace Mail {
namespace {

// Header values come from settings and program texts: a line break in them
// would start a header of its own.
std::string singleLine(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    // Replaces one character by one space, so "a\r\nb" becomes "a", two spaces and "b", and the
    // length reserved above fits exactly.
    for (char c : text)
        out += (c == '\r' || c == '\n') ? ' ' : c;
    return out;
}

bool isAscii(const std::string& text) {
    // The bytes are read as unsigned char because plain char may be signed; a UTF-8 byte would
    // then be negative and pass the comparison below.
    for (unsigned char c : text)
        if (c >= 0x80)
            return false;
    return true;
}

// Turns three bytes into four digits of six bits. "Man" is 0x4D616E, which splits into 19, 22, 5
// and 46 and gives "TWFu". Empty input gives an empty string.
std::string base64(const std::string& data) {
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size because size() - 2 would wrap around for inputs shorter than two
    // bytes.
    for (; i + 2 < data.size(); i += 3) {
        unsigned n = (static_cast<unsigned char>(data[i]) << 16) |
                     (static_cast<unsigned char>(data[i + 1]) << 8) |
                     static_cast<unsigned char>(data[i + 2]);
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += digits[(n >> 6) & 63];
        out += digits[n & 63];
    }
    // One or two bytes are left. The missing bits count as zero and "=" fills the group up to four
    // characters: "M" gives "TQ==" and "Ma" gives "TWE=".
    if (i < data.size()) {
        unsigned n = static_cast<unsigned char>(data[i]) << 16;
        if (i + 1 < data.size())
            n |= static_cast<unsigned char>(data[i + 1]) << 8;
        out += digits[(n >> 18) & 63];
        out += digits[(n >> 12) & 63];
        out += i + 1 < data.size() ? digits[(n >> 6) & 63] : '=';
        out += '=';
    }
    return out;
}

// A header text in RFC 2047 form when it is not plain ASCII.
std::string headerText(const std::string& text) {
    // Line breaks are replaced before the test and the encoding, so the encoded form does not
    // carry them either.
    std::string line = singleLine(text);
    return isAscii(line) ? line : "=?UTF-8?B?" + base64(line) + "?=";
}

std::string withCrLf(const std::string& text) {
    std::string out;
    out.reserve(text.size() + text.size() / 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A "\r" is put in only where none precedes the "\n": "a\nb" becomes "a\r\nb", while
        // "a\r\nb" stays as it is. This lets a body mix both kinds of line end.
        if (text[i] == '\n' && (i == 0 || text[i - 1] != '\r'))
            out += '\r';
        out += text[i];
    }
    return out;
}

std::string angleAddress(const std::string& address) {
    return "<" + singleLine(address) + ">";
}

struct CurlDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct MimeDeleter {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};
struct ListDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using CurlHandle = std::unique_ptr<CURL, CurlDeleter>;
using MimeHandle = std::unique_ptr<curl_mime, MimeDeleter>;
using ListHandle = std::unique_ptr<curl_slist, ListDeleter>;

// Adds a copy of line, so callers may pass temporaries. On failure the list keeps its old contents
// and its owner.
void append(ListHandle& list, const std::string& line) {
    curl_slist* grown = curl_slist_append(list.get(), line.c_str());
    if (!grown)
        throw MailError("out of memory");
    // For a list that is not empty, curl returns the same head pointer. Without release first,
    // reset would free the very list that has just been extended.
    list.release();
    list.reset(grown);
}

// Turns a curl result into an exception; what names the part of the mail concerned and comes first
// in the text.
void check(CURLcode rc, const char* what) {
    if (rc != CURLE_OK)
        throw MailError(std::string(what) + ": " + curl_easy_strerror(rc));
}

// Returns a MIME tree that belongs to the caller and must live until the transfer is over. If a
// step throws, the local handle frees the parts built so far.
MimeHandle buildBody(CURL* curl, const Message& message) {
    MimeHandle mime(curl_mime_init(curl));
    if (!mime)
        throw MailError("cannot build the message");
    curl_mimepart* text = curl_mime_addpart(mime.get());
    std::string body = withCrLf(message.body);
    // curl copies the data here, so the local body may end with this function. The explicit size
    // keeps a null byte in the text from cutting it short.
    check(curl_mime_data(text, body.c_str(), body.size()), "message text");
    check(curl_mime_type(text, "text/plain; charset=UTF-8"), "message text");
    check(curl_mime_encoder(text, "quoted-printable"), "message text");
    if (!message.attachmentPath.empty()) {
        curl_mimepart* file = curl_mime_addpart(mime.get());
        // An attachment that cannot be read makes the whole mail fail with MailError; it is not
        // silently left out.
        check(curl_mime_filedata(file, message.attachmentPath.c_str()), "attachment");
        // The recipient sees the last path component as the file name, not the local folders.
        std::string name = std::filesystem::path(message.attachmentPath).filename().string();
        check(curl_mime_filename(file, singleLine(name).c_str()), "attachment");
        check(curl_mime_type(file, "application/octet-stream"), "attachment");
        check(curl_mime_encoder(file, "base64"), "attachment");
    }
    return mime;
}

std::string fromHeader(const Account& account) {
    std::string address = angleAddress(account.senderAddress);
    // Without a display name the header holds just the address in angle brackets; a name is placed
    // before it, encoded if necessary.
    if (account.senderName.empty())
        return "From: " + address;
    return "From: " + headerText(account.senderName) + " " + address;
}

// The Date header in the fixed English form mail requires, whatever the user's locale.
std::string dateHeader() {
    static constexpr const char* days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                             "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::time_t now = std::time(nullptr);
    std::tm utc{};
    // The time is broken down in UTC, which is why the offset in the format can be the constant
    // +0000. tm_mon counts from 0 and indexes the table directly, while tm_year counts from 1900.
    gmtime_r(&now, &utc);
    char text[64];
    std::snprintf(text, sizeof text, "Date: %s, %02d %s %04d %02d:%02d:%02d +0000",
                  days[utc.tm_wday], utc.tm_mday, months[utc.tm_mon], utc.tm_year + 1900,
                  utc.tm_hour, utc.tm_min, utc.tm_sec);
    return text;
}

void initialiseCurlOnce() {
    // The static local runs the global set-up once, even with several threads calling. Its result
    // is kept, so after a failure later calls throw too, without another attempt.
    static const bool done = [] { return curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK; }();
    if (!done)
        throw MailError("cannot initialise the mail transport");
}

} // namespace

std::string serverUrl(const std::string& server) {
    if (server.starts_with("smtp://") || server.starts_with("smtps://"))
        return server;
    return "smtp://" + server;
}

void send(const Account& account, const Message& message) {
    if (account.server.empty())
        throw MailError("no mail server configured");
    if (message.recipient.empty())
        throw MailError("no recipient");
    initialiseCurlOnce();
    CurlHandle curl(curl_easy_init());
    if (!curl)
        throw MailError("cannot create the mail transport");
    CURL* c = curl.get();

    // curl keeps pointers to the lists and the MIME tree instead of copying them, so these handles
    // must stay in scope until curl_easy_perform has returned.
    ListHandle recipients;
    append(recipients, angleAddress(message.recipient));
    ListHandle headers;
    append(headers, dateHeader());
    append(headers, fromHeader(account));
    append(headers, "To: " + angleAddress(message.recipient));
    append(headers, "Subject: " + headerText(message.subject));
    MimeHandle mime = buildBody(c, message);

    std::string url = serverUrl(account.server);
    std::string from = angleAddress(account.senderAddress);
    char failure[CURL_ERROR_SIZE] = {};
    check(curl_easy_setopt(c, CURLOPT_URL, url.c_str()), "mail server");
    // Only the mail protocols: a server setting must not turn into another kind of request.
    check(curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "smtp,smtps"), "mail server");
    check(curl_easy_setopt(c, CURLOPT_USE_SSL, static_cast<long>(CURLUSESSL_TRY)), "mail server");
    check(curl_easy_setopt(c, CURLOPT_MAIL_FROM, from.c_str()), "sender");
    check(curl_easy_setopt(c, CURLOPT_MAIL_RCPT, recipients.get()), "recipient");
    // For SMTP these lines become the headers of the mail itself, while the sender and recipient
    // options above form the envelope the server acts on.
    check(curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get()), "headers");
    check(curl_easy_setopt(c, CURLOPT_MIMEPOST, mime.get()), "message");
    check(curl_easy_setopt(c, CURLOPT_ERRORBUFFER, failure), "mail server");
    // The error handler sends while the user waits: never hang on a dead server.
    check(curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 10L), "mail server");
    // This limit covers the whole transfer including the connection phase, so a large attachment
    // on a slow line also has to fit into 30 seconds.
    check(curl_easy_setopt(c, CURLOPT_TIMEOUT, 30L), "mail server");
    // Keeps curl from using signals for its timeouts, which would affect the whole process.
    check(curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L), "mail server");

    CURLcode rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        // The buffer was zeroed, so an empty first character means that curl left no detailed text
        // and the general description of the code is used.
        std::string text = failure[0] ? std::string(failure) : std::string(curl_easy_strerror(rc));
        long reply = 0;
        // A code of 0 means that no server reply arrived, for example when the host name could not
        // be resolved; the suffix is then left out.
        if (curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &reply) == CURLE_OK && reply != 0)
            text += " (server reply " + std::to_string(reply) + ")";
        throw MailError(text);
    }
}

} // namespace Mail
