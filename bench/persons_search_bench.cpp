// Searching persons while typing, on 100,000 persons: one keystroke in the
// archive's name field is the persons list statement with its row limit,
// the grid's refresh and its repaint. For 1 to 8 typed characters it prints
// the keystroke's time against the same statement read through the SQLite
// C API (every column as text) and the ratio; then, when VELKORA_TEST_PG
// names a PostgreSQL server, the keystroke on PostgreSQL.
//
//   persons_search_bench [persons]

#include "app/configfile.h"
#include "archive/farchive.h"
#include "archive/personspage.h"
#include "data/odbc.h"
#include "data/query.h"
#include "data/schema.h"
#include "records/personstatements.h"

#include <QApplication>
#include <QLineEdit>
#include <QTableView>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int runs = 11;
// What the user types into the name field, one character more each time.
const std::string typed = "molenaar";

const char* const stems[] = {
    "molenaar", "molen",  "mol",     "moll",     "mulder",   "meijer", "mertens",  "jansen",
    "bakker",   "visser", "smit",    "de vries", "van dijk", "bos",    "vos",      "peters",
    "hendriks", "dekker", "brouwer", "de wit",   "dijkstra", "smits",  "de graaf", "van der meer"};
const char* const streets[] = {"Kerkstraat",  "Molenweg",   "Dorpsstraat", "Schoolstraat",
                               "Stationsweg", "Marktplein", "Julianalaan", "Beatrixstraat"};

// The persons: names made of a stem with a prefix and a number, so that
// each further character of "molenaar" finds fewer of them.
std::vector<std::string> insertStatements(int persons, const std::string& createdBy) {
    std::mt19937 random(17);
    std::vector<std::string> rows;
    std::string values;
    for (int i = 1; i <= persons; ++i) {
        const std::string stem = stems[random() % std::size(stems)];
        const std::string name =
            (random() % 3 == 0 ? "ter " : "") + stem + " " + std::to_string(random() % 1000);
        const std::string address = std::string(streets[random() % std::size(streets)]) + " " +
                                    std::to_string(1 + random() % 200);
        char postcode[8];
        std::snprintf(
            postcode, sizeof postcode, "%04u%c%c", static_cast<unsigned>(1000 + random() % 9000),
            'A' + static_cast<char>(random() % 26), 'A' + static_cast<char>(random() % 26));
        values += (values.empty() ? "" : ",") + std::string("(") + std::to_string(i) + ",'" + name +
                  "','','','','" + address + "','" + postcode +
                  "','Utrecht','0301234567','','1899-12-30 00:00:00'," + (i % 50 == 0 ? "1" : "0") +
                  ",'2024-01-01 00:00:00','" + createdBy + "','a note')";
        if (i % 1000 == 0 || i == persons) {
            rows.push_back("insert into personal (PERSONAL_ID,LASTNAME,FIRSTNAME,PREFIX,INITIALS,"
                           "ADDRESS,POSTCODE,CITY,TELEPHONE,TELEPHONE2,BIRTHDATE,HIDDEN,"
                           "CREATED_DATE,CREATED_BY,MEMOTEXT) values " +
                           values);
            values.clear();
        }
    }
    return rows;
}

double median(std::vector<double> times) {
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

double medianOf(const std::function<void()>& work, const std::function<void()>& before = {}) {
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        if (before)
            before();
        const auto start = Clock::now();
        work();
        times.push_back(std::chrono::duration<double, std::milli>(Clock::now() - start).count());
    }
    return median(times);
}

// The statement of the list for a search text, as the page builds it.
std::string listStatement(const Dialect& dialect, const std::string& lastname,
                          const std::string& user) {
    PersonStatements::PersonSearch search;
    search.lastname = lastname;
    search.userName = user;
    return PersonStatements::listStatement(dialect, search);
}

// What the reads produced, so that nothing is optimised away.
std::size_t readBytes = 0;

// The same rows through the SQLite C API, every column as text.
std::size_t readDirect(sqlite3* db, const std::string& sql) {
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    std::size_t rows = 0;
    std::size_t bytes = 0;
    const int columns = sqlite3_column_count(statement);
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < columns; ++c)
            if (const unsigned char* text = sqlite3_column_text(statement, c))
                bytes += std::string(reinterpret_cast<const char*>(text)).size();
    }
    sqlite3_finalize(statement);
    readBytes += bytes;
    return rows;
}

// The same rows through Query alone (ODBC, blocks of 25), every column as text.
std::size_t readQuery(Query& q, const std::string& sql) {
    std::size_t rows = 0;
    std::size_t bytes = 0;
    const int columns = q.execSQL(sql, 25);
    while (q.next()) {
        ++rows;
        for (int c = 1; c <= columns; ++c)
            bytes += q.asText(q.fieldByColumn(static_cast<unsigned>(c))).size();
    }
    readBytes += bytes;
    return rows;
}

// One keystroke in the archive's name field: the field held all but the
// last character, the list follows the text (search while typing) and the
// grid is painted.
double keystroke(TFarchive1& archive, const std::string& text) {
    QLineEdit& field = *archive.Persons->Lastname;
    return medianOf(
        [&] {
            field.setText(QString::fromStdString(text));
            archive.Persons->Rows->Table()->viewport()->repaint();
        },
        [&] {
            field.setText(QString::fromStdString(text.substr(0, text.size() - 1)));
            QApplication::processEvents();
        });
}

// The archive shown on its persons page on the connection in `database`.
std::unique_ptr<TFarchive1> showArchive() {
    auto archive = std::make_unique<TFarchive1>();
    archive->Persons->resetSearch();
    archive->show();
    archive->Persons->Rows->refresh("");
    QApplication::processEvents();
    return archive;
}

void runTyping(TFarchive1& archive, const std::function<double(const std::string&)>& baseline,
               const char* engine) {
    std::printf("\n%s: keystrokes in the name field (median of %d)\n", engine, runs);
    std::printf("chars  row limit  rows listed  keystroke ms  Query ms  %s\n",
                baseline ? "C API ms  ratio" : "");
    Query alone;
    database->link(&alone);
    for (std::size_t n = 1; n <= typed.size(); ++n) {
        const std::string text = typed.substr(0, n);
        const double ms = keystroke(archive, text);
        const std::string sql = listStatement(database->dialect(), text, database->userName());
        const double query = medianOf([&] { readQuery(alone, sql); });
        const int listed = archive.Persons->Rows->RowCount() - 1;
        PersonStatements::PersonSearch search;
        search.lastname = text; // the row limit of this many characters
        if (baseline) {
            const double direct = baseline(text);
            std::printf("%5zu  %9d  %11d  %12.2f  %8.2f  %8.2f  %5.2f\n", n,
                        PersonStatements::rowLimit(search), listed, ms, query, direct,
                        direct > 0 ? ms / direct : 0.0);
        } else {
            std::printf("%5zu  %9d  %11d  %12.2f  %8.2f\n", n, PersonStatements::rowLimit(search),
                        listed, ms, query);
        }
    }
    database->unlink(&alone);
}

void runSQLite(int persons) {
    QTemporaryDir dir;
    const std::string path = dir.path().toStdString() + "/persons.db";
    Odbc connection;
    connection.connect("Driver=SQLite3;Database=" + path + ";Timeout=1500");
    Schema::ensureSchema(connection);
    const std::string user = connection.userName();
    {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_exec(db, "begin", nullptr, nullptr, nullptr);
        for (const std::string& sql : insertStatements(persons, user))
            sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr);
        sqlite3_exec(db, "commit", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
    database = &connection;
    auto archive = showArchive();
    sqlite3* direct = nullptr;
    sqlite3_open_v2(path.c_str(), &direct, SQLITE_OPEN_READONLY, nullptr);
    runTyping(
        *archive,
        [&](const std::string& text) {
            const std::string sql = listStatement(connection.dialect(), text, user);
            return medianOf([&] { readDirect(direct, sql); });
        },
        "SQLite");
    sqlite3_close(direct);
    archive.reset();
    database = nullptr;
}

// A fresh database on the server named by the connection string.
void runPostgreSQL(const std::string& server, int persons) {
    const std::string name = "velkora_bench_" + std::to_string(QCoreApplication::applicationPid());
    Odbc admin;
    admin.connect(server);
    admin.setAutocommit(true);
    {
        Query q;
        admin.link(&q);
        q.execSQL("create database " + name);
        admin.unlink(&q);
    }
    std::string connectionString = server;
    const std::size_t at = connectionString.find("Database=postgres");
    if (at != std::string::npos)
        connectionString.replace(at, 17, "Database=" + name);
    {
        Odbc connection;
        connection.connect(connectionString);
        connection.setIsolation(1);
        connection.setAutocommit(false);
        Schema::ensureSchema(connection);
        {
            Query q;
            connection.link(&q);
            for (const std::string& sql : insertStatements(persons, connection.userName()))
                q.execSQL(sql);
            q.execSQL("select setval('personal_personal_id_seq', " + std::to_string(persons) + ")");
            connection.commit();
            q.execSQL("analyze personal");
            connection.commit();
            connection.unlink(&q);
        }
        database = &connection;
        auto archive = showArchive();
        runTyping(*archive, {}, "PostgreSQL");
        archive.reset();
        connection.rollback();
        database = nullptr;
    }
    Query q;
    admin.link(&q);
    q.execSQL("drop database " + name);
    admin.unlink(&q);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    const int persons = argc > 1 ? std::atoi(argv[1]) : 100000;
    config.search = true;
    config.postcodeMode = "ccccaa";
    std::printf("%d persons; typed into the name field: \"%s\"\n", persons, typed.c_str());
    runSQLite(persons);
    const QByteArray server = qgetenv("VELKORA_TEST_PG");
    if (!server.isEmpty())
        runPostgreSQL(server.toStdString(), persons);
    else
        std::printf("\nPostgreSQL: VELKORA_TEST_PG is not set\n");
    return 0;
}
