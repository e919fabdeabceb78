#pragma once
// Which database the program opens: the connection string is a setting.
//   1. the command-line option --connect "<ODBC connection string>"
//      (also --connect=<string>),
//   2. else the environment variable VELKORA_CONNECT,
//   3. else the "connection string" key of the settings file,
//   4. else the embedded default database Velkora.db in the data folder
//      (ProgramFiles::dataFolder()), wherever the program was started from.

#include <optional>
#include <string>

namespace ConnectionSetting {

// The embedded default's settings; its file is named by defaultConnection().
inline constexpr const char* defaultConnectionOptions = "Timeout=1500;JournalMode=WAL";
inline constexpr const char* defaultDatabaseName = "Velkora.db";
// Its Timeout: how long (ms) a SQLite write waits for another workstation's
// change before it is refused; also given to SQLite connections that set none.
inline constexpr const char* defaultTimeout = "1500";

// The embedded default: the SQLite file Velkora.db in folder (the data
// folder when empty), created on first start.
std::string defaultConnection(const std::string& folder = {});

// The connection string for this run of the program.
std::string connectionString(int argc, const char* const* argv);

// Takes the --connect option's string from the program's arguments before
// anything else reads them, and removes a password in it (PWD=, Password=)
// from the arguments themselves, which every user of the machine can read
// (ps, /proc/<pid>/cmdline). The string returned keeps the password, and
// connectionString(argc, argv) gives it from then on too.
std::optional<std::string> takeConnectionOption(int argc, char** argv);

// The connection string for a run whose option was taken: the option, else
// the environment, the settings file, the embedded default.
std::string connectionString(const std::optional<std::string>& option);

// The connection string without its password pairs (PWD=, Password=).
std::string withoutPassword(const std::string& connection);

// The same without the settings file: option, environment, then fallback.
std::string connectionString(int argc, const char* const* argv, const std::string& fallback);

// The value of a key of an ODBC connection string ("" when absent); keys are
// case-insensitive, values may be enclosed in braces.
std::string connectionValue(const std::string& connection, const std::string& key);
// The connection string with key set to value (added when absent).
std::string withConnectionValue(const std::string& connection, const std::string& key,
                                const std::string& value);

} // namespace ConnectionSetting
