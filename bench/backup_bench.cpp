// The backups of a large practice: a SQLite database of 100,000 persons,
// 200,000 appointments and 1,000,000 entries. Its online copy with the check
// (SqliteBackup::copyDatabase) against a plain copy of the file, and, when
// VELKORA_TEST_PG names a server, its copy to an empty PostgreSQL database
// with the comparison of both sides (DatabaseCopy::copy).
//
//   backup_bench [persons] [entries]

#include "data/databasecopy.h"
#include "data/sqlitebackup.h"

#include "benchdatabase.h"
#include "besttime.h"

#include <sqlite3.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>

namespace fs = std::filesystem;

namespace {

// Turns a failed statement into an exception. The message is copied first because SQLite allocated
// it and it must be freed before the throw. Only the first 60 characters of the SQL are quoted,
// since the fill statements run long.
void exec(sqlite3* db, const std::string& sql) {
    char* message = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &message) != SQLITE_OK) {
        const std::string text = message ? message : "failed";
        sqlite3_free(message);
        throw std::runtime_error(sql.substr(0, 60) + ": " + text);
    }
}

// A prefix for an insert's select that supplies the rows i = 1 to count. With 3 it yields 1, then
// 2 and 3, and stops as 3<3 fails. The starting row has no condition, so a count of 0 still gives
// one row.
std::string numbers(long count) {
    return "with recursive n(i) as (select 1 union all select i+1 from n where i<" +
           std::to_string(count) + ") ";
}

// The rows written straight into the file (the program's tables are there).
void fill(const std::string& path, long persons, long entries) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    exec(db, "begin");
    exec(db, "insert into personal (LASTNAME, ADDRESS, POSTCODE, CITY, TELEPHONE, BIRTHDATE, "
             "HIDDEN, CREATED_DATE, CREATED_BY, MEMOTEXT) " +
                 numbers(persons) +
                 "select 'person ' || i, i || ' Long Street', '1234 AB', 'Leeds', '0123456789', "
                 "'1899-12-30 00:00:00', 0, '2026-12-01 09:00:00', 'omni', "
                 "'a note of some length about person ' || i from n");
    // One appointment per five entries: 1,000,000 entries make 200,000. The remainder plus 1 keeps
    // both person numbers within 1 to persons; with 100,000 persons, i = 100,000 wraps round to 1.
    exec(db, "insert into apps (CANCELLED, PAID, COLOR, CHARGE, CLIENT_ID, MEMBER_ID, "
             "CREATED_DATE, CREATED_BY, INFOTEXT) " +
                 numbers(entries / 5) + "select 0, i % 2, 8453888, 12.5, i % " +
                 std::to_string(persons) + " + 1, i % " + std::to_string(persons) +
                 " + 1, '2026-12-01 09:00:00', 'omni', 'checkup ' || i from n");
    // Integer division gives each of 200 employees one entry per hour: i = 199 is employee 200 at
    // hour 0, i = 200 is employee 1 at hour 1. No employee and hour pair repeats. Neighbouring
    // entries share an appointment: i = 5 to 9 all get number 2.
    exec(db, "insert into entries " + numbers(entries) +
                 "select i % 200 + 1, datetime('2027-01-04 08:00:00', '+' || (i / 200) || ' "
                 "hours'), datetime('2027-01-04 09:00:00', '+' || (i / 200) || ' hours'), "
                 "'1899-12-30 01:00:00', i / 5 + 1 from n");
    exec(db, "commit");
    // Moves the committed rows from the write-ahead log into the main file. Without it the file
    // size and the plain copy, which look at that file alone, could miss rows.
    exec(db, "pragma wal_checkpoint(truncate)");
    sqlite3_close(db);
}

} // namespace

int main(int argc, char* argv[]) {
    const long persons = argc > 1 ? std::atol(argv[1]) : 100000;
    const long entries = argc > 2 ? std::atol(argv[2]) : 1000000;
    try {
        const BenchDatabase source(Engine::SQLite);
        // Must be the file name BenchDatabase connects to, as its constructor has already made the
        // tables there.
        const std::string path = source.folder() + "/bench.db";
        fill(path, persons, entries);
        const double megabytes = static_cast<double>(fs::file_size(path)) / 1e6;
        std::printf("database: %ld persons, %ld entries, %.1f MB\n", persons, entries, megabytes);

        const std::string plain = source.folder() + "/plain.db";
        const double fileCopy = bestOf(3, [&] {
            // copy_file refuses an existing target, so the previous run's copy goes first; on the
            // first run there is nothing to remove.
            fs::remove(plain);
            fs::copy_file(path, plain);
        });
        const std::string copy = source.folder() + "/copy.db";
        const double backup = bestOf(3, [&] { SqliteBackup::copyDatabase(path, copy); });
        std::printf("plain file copy          %8.3f s\n", fileCopy);
        std::printf("online copy with check   %8.3f s  (%.1f x the file copy)\n", backup,
                    backup / fileCopy);

        if (BenchDatabase::postgresServer().empty()) {
            std::printf("PostgreSQL skipped: set VELKORA_TEST_PG (see scripts/postgres.sh)\n");
        } else {
            const BenchDatabase target(Engine::PostgreSQL);
            // Declared after target, so both connections close before its destructor drops the
            // database.
            auto from = source.connect();
            auto to = target.connect();
            DatabaseCopy::Result result;
            // Timed once, because a second run would no longer find the target empty.
            const double moved = bestOf(1, [&] { result = DatabaseCopy::copy(*from, *to); });
            // The comparison alone: both sides read again.
            const double compared = bestOf(1, [&] {
                for (const DatabaseCopy::TableCheck& t : result.tables) {
                    DatabaseCopy::tableSum(*from, t.table);
                    DatabaseCopy::tableSum(*to, t.table);
                }
            });
            std::printf("copy to PostgreSQL       %8.3f s  (%.0f x the file copy), tables "
                        "compare %s; of it the comparison %.3f s\n",
                        moved, moved / fileCopy, result.equal() ? "equal" : "DIFFERENT", compared);
        }
        std::printf("aim: the daily copy under a second per 100 MB (the start never waits for "
                    "it); the move to PostgreSQL in minutes, not hours\n");
    } catch (const std::exception& e) {
        // Unwinding has already removed the temporary folder and any PostgreSQL database by the
        // time this prints.
        std::fprintf(stderr, "backup_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
