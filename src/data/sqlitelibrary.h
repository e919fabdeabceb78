#pragma once
// The settings of the SQLite library for the whole process, made before the
// ODBC driver first opens a database in it (the driver loads the same shared
// library). The program never opens the database file itself.

namespace SqliteLibrary {

// SQLite keeps no statistics of its memory use. With statistics, every
// allocation and release of the driver (a text for each value it reads)
// takes SQLite's memory lock, about a fifth of a list's read once Qt's
// threads make every lock a real one. Nothing in the program reads the
// statistics or sets a heap limit. Once SQLite runs in the process this
// changes nothing; true when the setting holds.
bool keepNoMemoryStatistics();

} // namespace SqliteLibrary
