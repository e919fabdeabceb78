// Refreshes each list of the pending-documents window with 10,000 documents
// on it (every document on all four lists, a file for every other one)
// against the same list statement read raw with Query (every column of
// every row as text), and prints the ratio per list: what the list adds to
// the read (cells, conversions, the files looked up, the repaint). On SQLite
// always, on PostgreSQL when VELKORA_BENCH_PG (or VELKORA_TEST_PG) holds the
// ODBC connection string of a server (scripts/postgres.sh prints one).
//
//   pending_bench [documents]

#include "app/configfile.h"
#include "controls/rowcontrol.h"
#include "data/connectionsetting.h"
#include "data/odbc.h"
#include "data/query.h"
#include "data/schema.h"
#include "records/pendinglist.h"
#include "worklists/fpending.h"

#include "besttime.h"

#include <QApplication>
#include <QTemporaryDir>

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// Links a query for this one statement. Nothing is committed here: the caller commits, or has
// autocommit on.
void execute(Odbc& db, const std::string& sql) {
    Query q;
    db.link(&q);
    q.execSQL(sql);
    db.unlink(&q);
}

// Persons, appointments with one entry each (every tenth cancelled) and the
// documents, written in batches of rows.
void seed(Odbc& db, int documents, const std::string& folder) {
    const Dialect& d = db.dialect();
    // 10,000 documents give 1,000 persons and 2,500 appointments. The lower bound of 1 keeps the
    // modulus in the id formulas below from being zero.
    const int persons = std::max(1, documents / 10);
    const int apps = std::max(1, documents / 4);
    std::string sql;
    // sql collects value rows joined by commas, and flush puts the insert head before them.
    // Clearing it makes the next batch start without a comma. An empty sql sends nothing.
    auto flush = [&](const std::string& head) {
        if (!sql.empty())
            execute(db, head + sql);
        sql.clear();
    };
    for (int p = 1; p <= persons; ++p) {
        // The database numbers these rows itself. The inserts below refer to persons as 1 to
        // persons and to appointments as 1 to apps, so both tables must start empty and number
        // from 1.
        sql += std::string(sql.empty() ? "" : ",") + "('person " + std::to_string(p) +
               "','Main Street " + std::to_string(p % 500) + "',0)";
        if (p % 500 == 0 || p == persons)
            flush("insert into personal (LASTNAME,ADDRESS,HIDDEN) values ");
    }
    const TDateTime start = DateTime::encodeDate(2024, 5, 1);
    for (int a = 1; a <= apps; ++a) {
        sql += std::string(sql.empty() ? "" : ",") + "(" + (a % 10 == 0 ? "1" : "0") + ",0," +
               std::to_string(1 + a % persons) + "," + std::to_string(1 + a % persons) + ")";
        if (a % 500 == 0 || a == apps)
            flush("insert into apps (CANCELLED,PAID,CLIENT_ID,MEMBER_ID) values ");
    }
    for (int a = 1; a <= apps; ++a) {
        // A date-time counts in days, so appointment a starts a hours after midnight on 1 May and
        // lasts one hour: number 25 starts on 2 May at 01:00.
        const TDateTime from = start + a / 24.0;
        sql += std::string(sql.empty() ? "" : ",") + "(" + std::to_string(1 + a % persons) + "," +
               d.dateTime(from) + "," + d.dateTime(from + 1.0 / 24) + "," + d.dateTime(1.0 / 24) +
               "," + std::to_string(a) + ")";
        if (a % 500 == 0 || a == apps)
            flush("insert into entries values ");
    }
    for (int i = 0; i < documents; ++i) {
        const int person = 1 + i % persons;
        const std::string name = "doc" + std::to_string(i) + ".odt";
        // The stored path separates with backslashes, while the file written below uses slashes:
        // document 0 is stored as 2024-05\1\doc0.odt and lies under folder in 2024-05/1/doc0.odt.
        const std::string path = "2024-05\\" + std::to_string(person) + "\\" + name;
        const std::string when = d.dateTime(start + i / 1440.0);
        // Every third without appointment; some signed, planned, ordered, charged.
        const std::string app = i % 3 == 0 ? "NULL" : std::to_string(1 + i % apps);
        const std::string date = i % 2 ? when : "NULL";
        // No columns are named, so the values must follow the column order of docs. Document 20 of
        // 10,000 belongs to person 21 and appointment 21; it has a 0 and three NULL dates because
        // 20 is even, then a date because 4 divides it and a 1 because 5 does.
        sql += std::string(sql.empty() ? "" : ",") + "(" + std::to_string(person) + "," +
               d.quote(name) + ",100," + d.quote(name) + "," + when + "," + when + "," +
               (i % 2 ? "1" : "0") + "," + app + ",1,1,1,1," + date + "," + date + "," + date +
               "," + (i % 4 ? "NULL" : when) + "," + (i % 5 ? "0" : "1") + "," + when +
               ",'bench'," + d.quote(path) + ")";
        if ((i + 1) % 500 == 0 || i + 1 == documents)
            flush("insert into docs values ");
        if (i % 2 == 0) {
            const std::string file = folder + "/2024-05/" + std::to_string(person) + "/" + name;
            std::filesystem::create_directories(std::filesystem::path(file).parent_path());
            std::ofstream(file) << "x";
        }
    }
    db.commit();
}

// A fresh database of the engine; the connection string.
struct BenchDatabase {
    std::string connection;
    std::string server;   // PostgreSQL: the server
    std::string postgres; // PostgreSQL: the database made here

    ~BenchDatabase() {
        if (postgres.empty())
            return;
        // The drop runs on a connection made with the server's own string, with autocommit on
        // because it cannot run inside a transaction. FORCE ends sessions still open on the
        // database.
        Odbc admin;
        admin.connect(server);
        admin.setAutocommit(true);
        execute(admin, "DROP DATABASE IF EXISTS " + postgres + " WITH (FORCE)");
    }
};

void run(const std::string& engine, const std::string& connection, int documents,
         const std::string& folder) {
    Odbc db;
    db.connect(connection);
    db.setIsolation(1);
    db.setAutocommit(false);
    // The window takes no connection as an argument. This global pointer is set before the window
    // is built and cleared only after the inner block has destroyed it.
    database = &db;
    Schema::ensureSchema(db);
    const auto seeding = Clock::now();
    seed(db, documents, folder);
    std::printf("%s: %d documents written in %.1f s\n", engine.c_str(), documents,
                std::chrono::duration<double>(Clock::now() - seeding).count());
    {
        TFpending1 window;
        window.show();
        QApplication::processEvents();
        Query raw;
        db.link(&raw);
        std::printf("%-10s %-11s %6s %10s %10s %7s\n", "engine", "list", "rows", "raw s",
                    "refresh s", "ratio");
        for (const PendingPageKind& kind : pendingPages()) {
            TPendingPage& page = window.page(kind.page);
            const std::string sql = PendingList::listStatement(db.dialect(), kind.page);
            long rows = 0;
            const double read = bestOf(5, [&] {
                // Reset in each of the five runs, so that rows ends as the count of one read and
                // not the sum.
                rows = 0;
                const int columns = raw.execSQL(sql, 25);
                while (raw.next()) {
                    ++rows;
                    for (int c = 1; c <= columns; ++c)
                        raw.asText(raw.fieldByColumn(static_cast<unsigned>(c)));
                }
                // With autocommit off the select runs in a transaction. Both timings include the
                // commit that ends it, so the ratio compares like with like.
                db.commit();
            });
            // The page is brought to the front and its events are handled before the timing, so
            // that its first showing is not counted.
            window.RowControl->setCurrentWidget(page.Sheet);
            QApplication::processEvents();
            // RowCount includes the heading row, so 10,000 documents give 10,001 and row 5,000 is
            // chosen. The lower bound of 1 keeps the heading out.
            const std::string middle = page.rowId(std::max(1, page.Rows->RowCount() / 2));
            const double refresh = bestOf(5, [&] {
                page.Rows->refresh(middle);
                QApplication::processEvents(); // the grid repaints
                db.commit();
            });
            std::printf("%-10s %-11s %6ld %10.4f %10.4f %7.2f\n", engine.c_str(), kind.caption,
                        rows, read, refresh, read > 0 ? refresh / read : 0.0);
            if (page.Rows->RowCount() - 1 != rows)
                std::printf("  the list shows %d rows\n", page.Rows->RowCount() - 1);
        }
        db.unlink(&raw);
    }
    database = nullptr;
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    setenv("VELKORA_HOME", dir.path().toLocal8Bit().constData(), 1);
    // Qt is told of the program name alone; argc keeps the full count for the argument read below.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const int documents = argc > 1 ? std::atoi(argv[1]) : 10000;
    const std::string folder = dir.path().toStdString();
    config.documentsPath = folder + "/documents";
    config.highlightUnsigned = true;

    run("SQLite", "Driver=SQLite3;Database=" + folder + "/bench.db;Timeout=1500;JournalMode=WAL",
        documents, config.documentsPath);

    const char* server = std::getenv("VELKORA_BENCH_PG");
    if (!server || !*server)
        server = std::getenv("VELKORA_TEST_PG");
    // A missing server is no failure, as the SQLite figures are already printed.
    if (!server || !*server) {
        std::printf("PostgreSQL: set VELKORA_BENCH_PG to a server's connection string\n");
        return 0;
    }
    BenchDatabase pg;
    pg.server = server;
    // The process id keeps simultaneous runs from sharing a database. Once the name is set, the
    // destructor of pg drops the database, after run has returned.
    pg.postgres = "velkora_pending_bench_" + std::to_string(::getpid());
    {
        Odbc admin;
        admin.connect(pg.server);
        admin.setAutocommit(true);
        execute(admin, "CREATE DATABASE " + pg.postgres);
    }
    pg.connection = ConnectionSetting::withConnectionValue(pg.server, "Database", pg.postgres);
    // Clears the files of the SQLite run, so that both engines seed into an empty folder.
    std::filesystem::remove_all(config.documentsPath);
    run("PostgreSQL", pg.connection, documents, config.documentsPath);
    return 0;
}
