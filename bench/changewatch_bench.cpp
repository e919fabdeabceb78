// The cost of the planner's look for other workstations' commits: one
// ChangeWatch::othersChanged on a SQLite file and, when VELKORA_TEST_PG names
// a server, on a fresh PostgreSQL database, against the raw look on a kept
// connection of the engine's own library (PRAGMA data_version through the
// SQLite C API, the change-count select through libpq), and the ratio of the
// medians; on PostgreSQL also what raising the change count adds to a commit
// of one insert.
//
//   changewatch_bench [looks]

#include "data/changewatch.h"

#include "benchdatabase.h"
#include "rawlook.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double microseconds(Clock::duration d) {
    return std::chrono::duration<double, std::micro>(d).count();
}

struct Spread {
    double mean = 0, median = 0, p99 = 0;
};

Spread spread(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    double total = 0;
    for (double t : times)
        total += t;
    return {total / static_cast<double>(times.size()), times[times.size() / 2],
            times[times.size() * 99 / 100]};
}

// Mean, median and 99th percentile of single looks, while another
// workstation commits now and then, against the raw look.
void measureLooks(const BenchDatabase& database, int looks) {
    auto db = database.connect();
    auto other = database.connect();
    ChangeWatch watch(*db);
    for (int i = 0; i < 100; ++i)
        watch.othersChanged();
    std::vector<double> times;
    times.reserve(static_cast<std::size_t>(looks));
    int reported = 0;
    for (int i = 0; i < looks; ++i) {
        if (i % 1000 == 500) {
            database.execute(*other, "insert into schedules (SCHEDULE_NAME) values('b')");
            other->commit();
        }
        const auto start = Clock::now();
        reported += watch.othersChanged() ? 1 : 0;
        times.push_back(microseconds(Clock::now() - start));
    }
    const Spread program = spread(times);
    const Spread raw = spread(RawLook::times(database, looks));
    std::printf("%-10s one look: mean %6.1f us, median %6.1f us, 99%% %6.1f us over %d looks "
                "(%d commits of another workstation seen)\n",
                database.engineName(), program.mean, program.median, program.p99, looks, reported);
    std::printf("%-10s raw look (%s): mean %6.1f us, median %6.1f us, 99%% %6.1f us\n",
                database.engineName(),
                std::string(database.engineName()) == "SQLite" ? "C API" : "libpq", raw.mean,
                raw.median, raw.p99);
    std::printf("%-10s ratio look / raw look (medians): %.2f\n", database.engineName(),
                raw.median > 0 ? program.median / raw.median : 0.0);
}

// Mean time of a commit of one insert, in microseconds.
double commitTime(const BenchDatabase& database, Odbc& db, int commits) {
    const auto start = Clock::now();
    for (int i = 0; i < commits; ++i) {
        database.execute(db, "insert into schedules (SCHEDULE_NAME) values('c')");
        db.commit();
    }
    return microseconds(Clock::now() - start) / commits;
}

// What the change count adds to a PostgreSQL commit: the same commits with
// the count and, after it is dropped, without.
void measureCommits(const BenchDatabase& database) {
    constexpr int commits = 2000;
    auto db = database.connect();
    commitTime(database, *db, 100);
    const double counted = commitTime(database, *db, commits);
    database.execute(*db, "drop table changecount");
    db->commit();
    db = database.connect();
    commitTime(database, *db, 100);
    const double plain = commitTime(database, *db, commits);
    std::printf("%-10s commit of one insert: %6.1f us with the change count, %6.1f us "
                "without (+%.1f us)\n",
                database.engineName(), counted, plain, counted - plain);
}

} // namespace

int main(int argc, char* argv[]) {
    const int looks = argc > 1 ? std::max(1000, std::atoi(argv[1])) : 20000;
    try {
        measureLooks(BenchDatabase(Engine::SQLite), looks);
        if (!BenchDatabase::postgresServer().empty()) {
            const BenchDatabase postgres(Engine::PostgreSQL);
            measureLooks(postgres, looks);
            measureCommits(postgres);
        } else {
            std::printf("PostgreSQL skipped: set VELKORA_TEST_PG (see scripts/postgres.sh)\n");
        }
        std::printf("aim: one look below 1000 us on both engines\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "changewatch_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
