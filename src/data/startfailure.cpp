/*
 * Turns a database error at program start into a text that tells the user what to do. The connect
 * text is chosen from the error records and the driver or data source named in the connection
 * string; the setup text is for tables that could not be created. Both end with the driver's own
 * first message, passed through withoutSecrets.
 */
#include "data/startfailure.h"

#include "data/connectionsetting.h"

#include <algorithm>
#include <cctype>

namespace StartFailure {

namespace {

// The cast to unsigned char is needed because tolower is undefined for negative char values.
std::string lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Looks through all error records, as the telling state need not be in the first one.
bool hasState(const DBException& e, const std::string& state) {
    return std::any_of(e.errors.begin(), e.errors.end(),
                       [&](const database_error& r) { return r.sqlState == state; });
}

// The search is case-sensitive, so the words must be spelled as the driver manager writes them.
bool mentions(const DBException& e, const std::string& words) {
    return std::any_of(e.errors.begin(), e.errors.end(), [&](const database_error& r) {
        return std::string(r.message).find(words) != std::string::npos;
    });
}

// The driver's first message, for the administrator.
std::string driverWords(const DBException& e) {
    std::string words = e.errors.empty() ? e.message() : std::string(e.errors.front().message);
    while (!words.empty() && std::isspace(static_cast<unsigned char>(words.back())))
        words.pop_back();
    while (!words.empty() && std::isspace(static_cast<unsigned char>(words.front())))
        words.erase(0, 1);
    // A message of nothing but white space gives an empty text, so no heading stands without words
    // after it.
    return words.empty() ? std::string()
                         : "\n\nThe driver says: " + Exceptions::withoutSecrets(words);
}

} // namespace

// Compares the whole name without regard to case: "SQLite3" gives libsqliteodbc, while a name not
// listed gives an empty text and connectText then names no package.
std::string driverPackage(const std::string& driver) {
    const std::string name = lower(driver);
    if (name == "sqlite3")
        return "libsqliteodbc";
    if (name == "postgresql unicode" || name == "postgresql ansi")
        return "odbc-postgresql";
    return {};
}

std::string connectText(const DBException& e, const std::string& connectionString) {
    using ConnectionSetting::connectionValue;
    const std::string head = "The program cannot start: it could not connect to its database.\n\n";
    const std::string driver = connectionValue(connectionString, "Driver");
    const std::string source = connectionValue(connectionString, "DSN");
    // The driver manager found no such driver or data source, or could not load it.
    if (hasState(e, "IM002") || hasState(e, "IM003") || mentions(e, "Can't open lib")) {
        // The data source is blamed only when no driver is named; with both in the string, the
        // texts below speak of the driver.
        if (driver.empty() && !source.empty())
            return head + "The ODBC data source \"" + source +
                   "\" is not defined. Check the connection string, or the data sources in "
                   "odbc.ini." +
                   driverWords(e);
        if (driver.empty())
            return head +
                   "The connection string names no ODBC driver. Check the connection "
                   "string." +
                   driverWords(e);
        const std::string package = driverPackage(driver);
        if (!package.empty())
            return head + "The ODBC driver \"" + driver +
                   "\" is not installed. Install the Debian package " + package +
                   " (sudo apt-get install " + package + "), then start the program again." +
                   driverWords(e);
        return head + "The ODBC driver \"" + driver +
               "\" is not installed. Check the connection string, or install that driver." +
               driverWords(e);
    }
    // Reached when the driver itself was not the trouble. SQLite has a file to check and no
    // server; a string naming only a data source has an empty driver here and gets the server
    // advice.
    if (lower(driver) == "sqlite3")
        return head +
               "Check the connection string: the database file named there and its "
               "folder must exist and be readable and writable for you." +
               driverWords(e);
    return head +
           "Check the connection string (server, port, database, user name and "
           "password) and that the database server is running." +
           driverWords(e);
}

std::string setupText(const DBException& e) {
    return "The program cannot start: it could not set up its tables in the database.\n\n"
           "Check that the database user of the connection string may create tables there, "
           "or ask the administrator." +
           driverWords(e);
}

} // namespace StartFailure
