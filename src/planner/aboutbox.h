#pragma once
// Help > About and the program's icon: what the program is, its version and
// licence, and where it keeps the practice's data and its settings.

#include <QIcon>

#include <string>

// The text of the About box; its first line is the version text. database is
// the SQLite file the program works on, "" for a database server.
std::string aboutText(const std::string& database);

// The absolute path of the file a SQLite connection string names ("" for
// other drivers); nothing else of the string, which may hold a password.
std::string sqliteDatabaseFile(const std::string& connectionString);

// The program's icon in the sizes the desktop asks for (16 to 256 pixels).
QIcon programIcon();

// The box that says where the help page is, when no browser can show it.
std::string helpPageWithoutBrowserText(const std::string& path);
