#pragma once
// Which database the program opens: the connection string is a setting.
//   1. the command-line option --connect "<ODBC connection string>"
//      (also --connect=<string>),
//   2. else the environment variable VELKORA_CONNECT,
//   3. else the "connection string" key of the settings file,
//   4. else the embedded default database in the current folder.

#include <string>

namespace ConnectionSetting {

// The embedded default: a SQLite file in the current folder, created on first start.
inline constexpr const char* defaultConnection =
    "Driver=SQLite3;Database=Velkora.db;Timeout=1500;JournalMode=WAL";
// Its Timeout: how long (ms) a SQLite write waits for another workstation's
// change before it is refused; also given to SQLite connections that set none.
inline constexpr const char* defaultTimeout = "1500";

// The connection string for this run of the program.
std::string connectionString(int argc, const char* const* argv);

// The same without the settings file: option, environment, then fallback.
std::string connectionString(int argc, const char* const* argv, const std::string& fallback);

// The value of a key of an ODBC connection string ("" when absent); keys are
// case-insensitive, values may be enclosed in braces.
std::string connectionValue(const std::string& connection, const std::string& key);
// The connection string with key set to value (added when absent).
std::string withConnectionValue(const std::string& connection, const std::string& key,
                                const std::string& value);

} // namespace ConnectionSetting
