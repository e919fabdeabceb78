/*
 * Splits ODBC connection strings into key=value pairs and builds on that split to read a value,
 * replace one or drop the passwords. It also chooses the string a run uses, falling from the
 * command line through the environment to the settings file and the embedded default.
 * takeConnectionOption has to run before the arguments are looked up again: it may overwrite the
 * option in argv, and keeps the full string with its address in one process-wide record. Later
 * lookups recognise the overwritten argument by that address.
 */
#include "data/connectionsetting.h"

#include "platform/programfiles.h"
#include "platform/settings.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

namespace ConnectionSetting {
namespace {

struct Pair {
    std::string key;
    std::string value; // as written, braces included
};

std::string lowerCase(std::string s) {
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string trimmed(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos)
        return {};
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// key=value pairs separated by ';'; a value in braces may hold ';'.
std::vector<Pair> pairs(const std::string& connection) {
    // "Driver=SQLite3;Database={/a;b/V.db}" gives (Driver, SQLite3) and (Database, {/a;b/V.db}):
    // the ';' inside the braces does not end the value.
    std::vector<Pair> out;
    std::size_t i = 0;
    while (i < connection.size()) {
        const std::size_t eq = connection.find('=', i);
        if (eq == std::string::npos) {
            // A remainder without '=' is kept as a key with an empty value, so rebuilding the
            // string writes it as "key=".
            const std::string rest = trimmed(connection.substr(i));
            if (!rest.empty())
                out.push_back({rest, {}});
            break;
        }
        Pair p{trimmed(connection.substr(i, eq - i)), {}};
        std::size_t j = eq + 1;
        while (j < connection.size() && connection[j] == ' ')
            ++j;
        if (j < connection.size() && connection[j] == '{') {
            const std::size_t close = connection.find('}', j);
            // An unclosed brace takes the whole rest of the string as its value.
            const std::size_t stop = close == std::string::npos ? connection.size() : close + 1;
            p.value = connection.substr(j, stop - j);
            j = connection.find(';', stop);
        } else {
            const std::size_t semi = connection.find(';', j);
            p.value = trimmed(
                connection.substr(j, semi == std::string::npos ? std::string::npos : semi - j));
            j = semi;
        }
        if (!p.key.empty())
            out.push_back(p);
        // j is at the ';' that ended the pair, or npos after the last one, which ends the loop.
        i = j == std::string::npos ? connection.size() : j + 1;
    }
    return out;
}

bool isPasswordKey(const std::string& key) {
    const std::string lower = lowerCase(key);
    return lower == "pwd" || lower == "password";
}

// Where the option's string lies in argv (nullptr when it is not given).
template <class Argument> Argument* optionText(int argc, Argument* const* argv) {
    // The search starts behind the program name, and the first match wins. A bare --connect as the
    // last argument has no string and is passed over.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--connect") == 0 && i + 1 < argc)
            return argv[i + 1];
        if (std::strncmp(argv[i], "--connect=", 10) == 0)
            return argv[i] + 10;
    }
    return nullptr;
}

// The option as given before its password was removed from the arguments,
// and where it lies there.
struct Taken {
    // Compared as an address, never read through: the text there may have lost its password.
    const char* at = nullptr;
    std::string option;
};
Taken& taken() {
    static Taken value;
    return value;
}

} // namespace

// Values go back as written, braces included, so the result splits into the same pairs again.
// Blanks around keys are not kept.
std::string withoutPassword(const std::string& connection) {
    std::string out;
    for (const Pair& p : pairs(connection)) {
        if (isPasswordKey(p.key))
            continue;
        if (!out.empty())
            out += ';';
        out += p.key + "=" + p.value;
    }
    return out;
}

std::optional<std::string> takeConnectionOption(int argc, char** argv) {
    char* text = optionText(argc, argv);
    if (!text)
        return std::nullopt;
    // Copied first, because the bytes at text may be overwritten below.
    std::string option = text;
    bool password = false;
    for (const Pair& p : pairs(option))
        password = password || isPasswordKey(p.key);
    if (password) {
        const std::string shown = withoutPassword(option);
        // In place: the arguments' memory is what others read; the rest is
        // cleared, so nothing of the password stays behind it.
        const std::size_t length = option.size();
        // "DSN=x;PWD=abc" has 13 characters; "DSN=x" takes the first five and the other eight
        // become zero. The argument's own terminator is not touched.
        std::memset(text, 0, length);
        std::memcpy(text, shown.data(), std::min(shown.size(), length));
    }
    // Recorded without a password too; the lookup then returns the same text either way.
    taken() = {text, option};
    return option;
}

std::string connectionString(const std::optional<std::string>& option) {
    if (option)
        return *option;
    // An argument list with only a program name holds no option, so the lookup goes straight on to
    // the environment.
    const char* none[] = {"velkora"};
    return connectionString(1, none);
}

std::string connectionString(int argc, const char* const* argv, const std::string& fallback) {
    // Only the very argument that was taken gives the stored string; an option in another argv is
    // read as it stands.
    if (const char* text = optionText(argc, argv))
        return text == taken().at ? taken().option : std::string(text);
    // A variable that is set but empty counts as not set.
    if (const char* env = std::getenv("VELKORA_CONNECT"); env && *env)
        return env;
    return fallback;
}

std::string defaultConnection(const std::string& folder) {
    const std::string path =
        (folder.empty() ? ProgramFiles::dataFolder() : folder) + "/" + defaultDatabaseName;
    // Braces keep a folder name with ';' one value.
    const bool braced = path.find_first_of(";{}") != std::string::npos;
    // With the folder "/srv/a;b" the database part becomes "Database={/srv/a;b/Velkora.db}".
    return std::string("Driver=SQLite3;Database=") + (braced ? "{" + path + "}" : path) + ";" +
           defaultConnectionOptions;
}

std::string connectionString(int argc, const char* const* argv) {
    // The setting is read up front, even when the option or the environment then decides, because
    // it is passed on as the fallback.
    const std::string setting = Settings::value(Settings::connectionString);
    return connectionString(argc, argv, setting.empty() ? defaultConnection() : setting);
}

// The first pair with the key wins, and one enclosing pair of braces is removed. An absent key and
// an empty value both give "".
std::string connectionValue(const std::string& connection, const std::string& key) {
    const std::string wanted = lowerCase(key);
    for (const Pair& p : pairs(connection)) {
        if (lowerCase(p.key) == wanted) {
            if (p.value.size() >= 2 && p.value.front() == '{' && p.value.back() == '}')
                return p.value.substr(1, p.value.size() - 2);
            return p.value;
        }
    }
    return {};
}

std::string withConnectionValue(const std::string& connection, const std::string& key,
                                const std::string& value) {
    // Setting Timeout to 9 turns "DSN=a;timeout=5" into "DSN=a;timeout=9", keeping the key's
    // spelling and place, and "DSN=a" into "DSN=a;Timeout=9". The value is inserted as given, so
    // one that holds ';' must come in braces.
    const std::string wanted = lowerCase(key);
    std::string out;
    bool replaced = false;
    for (const Pair& p : pairs(connection)) {
        if (!out.empty())
            out += ';';
        if (lowerCase(p.key) == wanted) {
            out += p.key + "=" + value;
            replaced = true;
        } else {
            out += p.key + "=" + p.value;
        }
    }
    if (!replaced)
        out += (out.empty() ? "" : ";") + key + "=" + value;
    return out;
}

} // namespace ConnectionSetting
