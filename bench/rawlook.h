#pragma once
// The floor of the look for other workstations' commits: the same question
// asked on a kept connection of the engine's own library, PRAGMA
// data_version through the SQLite C API or the change-count select through
// libpq.

#include "data/changewatch.h"

#include "benchdatabase.h"
#include "floors.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace RawLook {

// Single raw looks on the bench database (a SQLite file is bench.db in its
// folder), in microseconds, after 100 looks that warm up.
inline std::vector<double> times(const BenchDatabase& database, int looks) {
    using Clock = std::chrono::steady_clock;
    std::function<void()> look;
    std::size_t bytes = 0;
    std::unique_ptr<Floors::SqliteConnection> sqlite;
    std::unique_ptr<Floors::LibpqConnection> postgres;
    if (std::string(database.engineName()) == "SQLite") {
        sqlite = std::make_unique<Floors::SqliteConnection>(database.folder() + "/bench.db");
        look = [&] { sqlite->read("PRAGMA data_version", bytes); };
    } else {
        postgres = std::make_unique<Floors::LibpqConnection>(database.connectionString());
        const std::string sql = std::string("select CHANGE_COUNT from ") + ChangeCount::table;
        look = [&, sql] { postgres->read(sql, bytes); };
    }
    for (int i = 0; i < 100; ++i)
        look();
    std::vector<double> result;
    result.reserve(static_cast<std::size_t>(looks));
    for (int i = 0; i < looks; ++i) {
        const auto start = Clock::now();
        look();
        result.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    return result;
}

// The median of single raw looks, in microseconds.
inline double median(const BenchDatabase& database, int looks) {
    std::vector<double> t = times(database, looks);
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

} // namespace RawLook
