#pragma once
// Why the program cannot start on its database, in plain words with what to
// do about it: a connection that does not open (a driver that is not
// installed, a data source that is not defined, a server that refuses or
// does not answer, a SQLite file that cannot be opened), or a database whose
// tables cannot be set up. The driver's own words follow for the
// administrator, without any password.

#include "platform/exceptions.h"

#include <string>

namespace StartFailure {

// The Debian package of a driver the program knows ("" for others):
// SQLite3 -> libsqliteodbc, PostgreSQL Unicode / ANSI -> odbc-postgresql.
std::string driverPackage(const std::string& driver);

// The connection string did not connect.
std::string connectText(const DBException& e, const std::string& connectionString);
// Connected, but the tables could not be made.
std::string setupText(const DBException& e);

} // namespace StartFailure
