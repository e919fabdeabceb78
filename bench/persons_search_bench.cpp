// Searching persons while typing, on 100,000 persons and on ten times as
// many: one keystroke in the archive's name field is the persons list
// statement with its row limit, the grid's refresh and its repaint. For 1 to
// 8 typed characters it prints the keystroke's time against its floor: the
// same statement read through the engine's own library (the SQLite C API,
// libpq on a kept connection; every column as text) plus the same visible
// cells drawn with a bare QPainter (background, the two grid lines, the text
// in its rectangle), and the ratio; Query alone beside. On SQLite always, on
// PostgreSQL when VELKORA_TEST_PG names a server; the growth of the
// one-character keystroke.
//
//   persons_search_bench [persons]

#include "app/configfile.h"
#include "archive/farchive.h"
#include "archive/personspage.h"
#include "data/odbc.h"
#include "data/query.h"
#include "data/schema.h"
#include "records/personstatements.h"

#include "floors.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTableView>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// The drawing floor: the cells the grid shows now, drawn with a bare QPainter
// into an image of the table's size: each cell's background, its right and
// bottom line and its text, left and centred in the cell.
double barePaint(TDataRows& rows) {
    QTableView& table = *rows.Table();
    QWidget& viewport = *table.viewport();
    const QAbstractItemModel& model = *table.model();
    struct Cell {
        QRect rect;
        std::string text;
    };
    std::vector<Cell> cells;
    for (int r = 0; r < model.rowCount(); ++r)
        for (int c = 0; c < model.columnCount(); ++c) {
            const QRect rect = table.visualRect(model.index(r, c));
            if (rect.isValid() && rect.intersects(viewport.rect()))
                cells.push_back({rect, rows.Cells(c, r + 1)});
        }
    QImage image(viewport.size(), QImage::Format_ARGB32_Premultiplied);
    const QFont font = viewport.font();
    const QColor line = viewport.palette().color(QPalette::Mid);
    return medianOf([&] {
        QPainter painter(&image);
        painter.setFont(font);
        for (const Cell& cell : cells) {
            painter.fillRect(cell.rect, Qt::white);
            painter.setPen(line);
            painter.drawLine(cell.rect.topRight(), cell.rect.bottomRight());
            painter.drawLine(cell.rect.bottomLeft(), cell.rect.bottomRight());
            painter.setPen(Qt::black);
            painter.drawText(cell.rect.adjusted(2, 0, -2, 0), Qt::AlignLeft | Qt::AlignVCenter,
                             QString::fromStdString(cell.text));
        }
    });
}

using NativeRead = std::function<void(const std::string& sql)>;

// The keystrokes of one to eight characters; the ratio of the keystroke of one.
struct Typed {
    double keystroke = 0, floor = 0;
};

Typed runTyping(TFarchive1& archive, const NativeRead& native, const char* engine,
                const char* nativeName, int persons) {
    std::printf("\n%s, %d persons: keystrokes in the name field (median of %d)\n", engine, persons,
                runs);
    std::printf("chars  row limit  rows listed  keystroke ms  Query ms  %s ms  paint ms  floor ms  "
                "ratio\n",
                nativeName);
    Query alone;
    database->link(&alone);
    Typed first;
    for (std::size_t n = 1; n <= typed.size(); ++n) {
        const std::string text = typed.substr(0, n);
        const double ms = keystroke(archive, text);
        const std::string sql = listStatement(database->dialect(), text, database->userName());
        const double query = medianOf([&] { readQuery(alone, sql); });
        database->commit();
        const int listed = archive.Persons->Rows->RowCount() - 1;
        PersonStatements::PersonSearch search;
        search.lastname = text; // the row limit of this many characters
        const double read = medianOf([&] { native(sql); });
        const double paint = barePaint(*archive.Persons->Rows);
        const double floor = read + paint;
        std::printf("%5zu  %9d  %11d  %12.2f  %8.2f  %*.2f  %8.2f  %8.2f  %5.2f\n", n,
                    PersonStatements::rowLimit(search), listed, ms, query,
                    static_cast<int>(std::strlen(nativeName)) + 3, read, paint, floor,
                    floor > 0 ? ms / floor : 0.0);
        if (n == 1)
            first = {ms, floor};
    }
    database->unlink(&alone);
    return first;
}

Typed runSQLite(int persons) {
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
    Floors::SqliteConnection native(path);
    const Typed first = runTyping(
        *archive,
        [&](const std::string& sql) {
            std::size_t bytes = 0;
            native.read(sql, bytes);
            readBytes += bytes;
        },
        "SQLite", "C API", persons);
    archive.reset();
    database = nullptr;
    return first;
}

// A fresh database on the server named by the connection string.
Typed runPostgreSQL(const std::string& server, int persons) {
    const std::string name = "velkora_bench_" + std::to_string(QCoreApplication::applicationPid());
    Odbc admin;
    admin.connect(server);
    admin.setAutocommit(true);
    {
        Query q;
        admin.link(&q);
        q.execSQL("drop database if exists " + name);
        q.execSQL("create database " + name);
        admin.unlink(&q);
    }
    std::string connectionString = server;
    const std::size_t at = connectionString.find("Database=postgres");
    if (at != std::string::npos)
        connectionString.replace(at, 17, "Database=" + name);
    Typed first;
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
        {
            Floors::LibpqConnection native(connectionString);
            first = runTyping(
                *archive,
                [&](const std::string& sql) {
                    std::size_t bytes = 0;
                    native.read(sql, bytes);
                    readBytes += bytes;
                },
                "PostgreSQL", "libpq", persons);
        }
        archive.reset();
        connection.rollback();
        database = nullptr;
    }
    Query q;
    admin.link(&q);
    q.execSQL("drop database " + name + " with (force)");
    admin.unlink(&q);
    return first;
}

void printGrowth(const char* engine, const Typed& small, const Typed& large) {
    std::printf("%s growth of the one-character keystroke (10x persons): %.2f (floor %.2f)\n",
                engine, small.keystroke > 0 ? large.keystroke / small.keystroke : 0.0,
                small.floor > 0 ? large.floor / small.floor : 0.0);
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
    std::printf("typed into the name field: \"%s\"\n", typed.c_str());
    const Typed small = runSQLite(persons);
    const Typed large = runSQLite(persons * 10);
    printGrowth("SQLite", small, large);
    const QByteArray server = qgetenv("VELKORA_TEST_PG");
    if (!server.isEmpty()) {
        const Typed pgSmall = runPostgreSQL(server.toStdString(), persons);
        const Typed pgLarge = runPostgreSQL(server.toStdString(), persons * 10);
        printGrowth("PostgreSQL", pgSmall, pgLarge);
    } else {
        std::printf("\nPostgreSQL: VELKORA_TEST_PG is not set\n");
    }
    return 0;
}
