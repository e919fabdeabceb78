#pragma once
// Moves a practice from its embedded database to PostgreSQL: every table of
// the SQLite database is copied into an empty PostgreSQL database. The tables
// are made there as on a first start, every row goes over in one transaction
// with its id kept, and the sequences continue after the highest ids (also
// ids of rows deleted since, which SQLite never hands out again). Afterwards
// both sides are read again and compared by row count and a checksum of
// every table.
//
// The source's write lock is held from the first read to the comparison, so
// that the copy is one state of the data and no workstation changes it
// meanwhile (their changes wait, then are refused as locked).

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

class Odbc;

namespace DatabaseCopy {

// A copy that was not begun: nothing was written to the target.
class Refused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A table's rows and checksum on one side.
struct TableSum {
    std::uint64_t rows = 0;
    std::string sha256; // over the rows as the program reads them, in byte order

    bool operator==(const TableSum&) const = default;
};

struct TableCheck {
    std::string table;
    TableSum source;
    TableSum target;
    bool equal() const { return source == target; }
};

struct Result {
    std::vector<TableCheck> tables;
    bool equal() const;
};

// The rows of a table as the program reads them (each value as text, NULL
// apart from an empty text) and their checksum, independent of the order an
// engine returns them in. columns: the columns to read (all of the table's
// when empty).
TableSum tableSum(Odbc& db, const std::string& table, const std::vector<std::string>& columns = {});

// Copies source (SQLite) into target (PostgreSQL). Refused when the engines
// are not those, when a table of the target already holds rows, or when a
// text of the source is longer than its column on the target can hold; a
// failure on the way rolls everything back. Then compares both sides.
Result copy(Odbc& source, Odbc& target);

} // namespace DatabaseCopy
