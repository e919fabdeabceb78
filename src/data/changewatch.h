#pragma once
// Whether other workstations committed changes since the last look, cheaply
// enough to ask twice a second.
//
//   SQLite      "PRAGMA data_version" moves when another connection commits,
//               never for the connection's own commits.
//   PostgreSQL  the ODBC driver delivers no notifications. Instead the
//               one-row table changecount counts committed changes: every
//               commit of the program that wrote something adds one inside
//               its own transaction (Odbc::commit), so the count moves exactly
//               when the data becomes visible. A count that moved by more than
//               the connection's own counted commits means others committed.
//               A database without the table reports nothing; the periodic
//               refresh still shows other workstations' work.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

class Odbc;

namespace ChangeCount {

inline constexpr const char* table = "changecount";

// The statements that make the table with its one row, starting at 0.
std::vector<std::string> createSql();
// The statement that counts one committed change.
std::string countSql();
// True when the connection's database has the table (PostgreSQL only).
bool present(Odbc& db);

} // namespace ChangeCount

class ChangeWatch {
public:
    // Takes what the database has committed so far as seen.
    explicit ChangeWatch(Odbc& db);

    // True when another connection committed a change since the previous
    // call (or the construction). Reads one number; throws DBException when
    // the database cannot be asked, ConnectionLost when it has gone (the
    // connection lost, the SQLite file removed or replaced). Nothing while
    // the connection is lost.
    bool othersChanged();

    Odbc& connection() const { return db_; }

private:
    // The engine's change mark: data_version or the change count; none when
    // the database keeps no count.
    std::optional<std::int64_t> mark();

    Odbc& db_;
    bool counted_ = false; // PostgreSQL with the change count
    std::optional<std::int64_t> seen_;
    std::uint64_t ownSeen_ = 0; // the connection's counted commits at seen_
};
