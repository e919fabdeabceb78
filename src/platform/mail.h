#pragma once
// Sending one mail through an SMTP server: connect, send the message with an
// optional file attachment, disconnect.

#include <stdexcept>
#include <string>

namespace Mail {

// The account mail is sent from.
struct Account {
    std::string server;        // host, host:port or an smtp:// / smtps:// address
    std::string senderAddress; // envelope and From address
    std::string senderName;    // display name of the From header
};

struct Message {
    std::string recipient;
    std::string subject;
    std::string body;           // UTF-8 text, lines separated by "\n" or "\r\n"
    std::string attachmentPath; // "" = no attachment
};

// A failed delivery; what() is the transport's description.
class MailError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The SMTP address curl connects to: "smtp://" + server unless the server
// already names its scheme.
std::string serverUrl(const std::string& server);

// Delivers message through the account's server; throws MailError on failure.
// The connection lasts only as long as this call.
void send(const Account& account, const Message& message);

} // namespace Mail
