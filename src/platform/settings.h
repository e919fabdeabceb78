#pragma once
// Plain-text settings of the installation (the mail account, the report
// address, the administrator name, the connection string), kept as
// key = value lines in velkora.ini in the program's home folder.

#include <string>

namespace Settings {

// The value of key, or fallback when the file or the key is missing.
std::string value(const std::string& key, const std::string& fallback = {});

// Stores key = value; false when the file cannot be written.
bool setValue(const std::string& key, const std::string& value);

// The settings file's path.
std::string path();

// Well-known keys.
inline constexpr const char* smtpServer = "smtp server";
inline constexpr const char* senderAddress = "sender address";
inline constexpr const char* senderName = "sender name";
inline constexpr const char* reportAddress = "report address";
inline constexpr const char* administratorName = "administrator name";
inline constexpr const char* connectionString = "connection string";
// How many daily copies of the embedded database are kept.
inline constexpr const char* backupCopies = "backup copies";

} // namespace Settings
