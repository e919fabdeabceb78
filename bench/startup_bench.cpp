// Start to the first painted plan: the real program, offscreen, on a fresh
// database with one schedule of ten employees and their entries around
// today, from the moment it is started until its plan grid has finished its
// first painting (the program writes that moment when VELKORA_STARTUP_MARK
// names a file); against the floor, a bare Qt program (startupfloor) that
// reads the plan's statement for the same employees and weeks through the
// engine's own library and paints 10 rows. Median of several starts of each,
// the ratio; on SQLite and, when VELKORA_TEST_PG names a server, on
// PostgreSQL.
//
//   startup_bench [starts]

#include "app/configfile.h"
#include "data/dialect.h"
#include "planner/cells.h"
#include "platform/datetime.h"

#include "benchdatabase.h"
#include "floors.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#ifndef VELKORA_PROGRAM
#error "VELKORA_PROGRAM names the program"
#endif
#ifndef VELKORA_STARTUP_FLOOR
#error "VELKORA_STARTUP_FLOOR names the bare program"
#endif

namespace {

long long monotonicNanoseconds() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Milliseconds from the start of program until it wrote its mark file;
// negative when it wrote none within 30 seconds.
double startToMark(const QString& program, const QStringList& arguments, const std::string& home,
                   const std::string& mark) {
    std::filesystem::remove(mark);
    QProcess process;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VELKORA_HOME", QString::fromStdString(home));
    env.insert("VELKORA_STARTUP_MARK", QString::fromStdString(mark));
    env.remove("VELKORA_CONNECT");
    process.setProcessEnvironment(env);
    process.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    process.setStandardOutputFile(QProcess::nullDevice());
    const long long start = monotonicNanoseconds();
    process.start(program, arguments);
    long long marked = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
        std::ifstream file(mark);
        if (file >> marked && marked > 0)
            break;
        marked = 0;
        QThread::usleep(500);
    }
    process.terminate();
    if (!process.waitForFinished(10000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return marked > 0 ? static_cast<double>(marked - start) / 1e6 : -1;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The employees' ids of the seeded schedule.
std::vector<std::string> employeeIds(const BenchDatabase& database) {
    auto db = database.connect();
    Query q;
    db->link(&q);
    std::vector<std::string> ids;
    q.execSQL("select PERSONAL_ID from employees order by PERSONAL_ID", 25);
    while (q.next())
        ids.push_back(q.text("PERSONAL_ID"));
    db->unlink(&q);
    return ids;
}

// Entries of every employee, one hour each on the working days (Monday to
// Friday, as the schedule) from two weeks before today to two weeks after
// it; the plan's statement for that range.
std::string seedEntries(const BenchDatabase& database, const std::vector<std::string>& ids) {
    auto db = database.connect();
    const Dialect& d = db->dialect();
    const TDateTime today = DateTime::date();
    std::string values;
    for (const std::string& id : ids)
        for (int day = -14; day <= 14; ++day) {
            // Day 0 of the clock (30 December 1899) was a Saturday.
            const long weekday = (static_cast<long>(today) + day + 5) % 7; // Monday 0
            if (weekday >= 5)
                continue;
            for (int hour = 9; hour <= 15; hour += 2) {
                const TDateTime from = today + day + hour / 24.0;
                values += std::string(values.empty() ? "" : ",") + "(" + id + "," +
                          d.dateTime(from) + "," + d.dateTime(from + 1.0 / 24) + "," +
                          d.dateTime(1.0 / 24) + ",NULL)";
            }
        }
    database.execute(*db, "insert into entries values " + values);
    db->commit();
    std::string who;
    for (const std::string& id : ids)
        who += (who.empty() ? "" : ",") + id;
    return Cells::entrySelect() + " where entries.EMPLOYEE_ID in (" + who +
           ") and entries.DATE_FROM<" + d.dateTime(today + 14) + " and entries.DATE_UNTIL>" +
           d.dateTime(today - 14) + Cells::entryOrder();
}

struct Figures {
    double program = 0, floor = 0;
};

Figures measure(Engine engine, int starts) {
    const BenchDatabase database(engine);
    database.seedWeek();
    const std::string sql = seedEntries(database, employeeIds(database));
    const std::string home = database.folder() + "/home";
    std::filesystem::create_directories(home);
    ConfigRecord settings = defaultConfig();
    writeConfigFile(home + "/velkora.cfg", settings);
    const std::string mark = database.folder() + "/mark";
    const bool sqlite = engine == Engine::SQLite;
    const QStringList floorArguments{
        sqlite ? "sqlite" : "postgresql",
        QString::fromStdString(sqlite ? database.folder() + "/bench.db"
                                      : Floors::libpqConnection(database.connectionString())),
        QString::fromStdString(sql), QString::fromStdString(mark)};
    const QStringList programArguments{"--connect",
                                       QString::fromStdString(database.connectionString())};
    // One start of each first: the files are in the page cache for both.
    startToMark(VELKORA_PROGRAM, programArguments, home, mark);
    startToMark(VELKORA_STARTUP_FLOOR, floorArguments, home, mark);
    std::vector<double> program, floor;
    for (int i = 0; i < starts; ++i) {
        program.push_back(startToMark(VELKORA_PROGRAM, programArguments, home, mark));
        floor.push_back(startToMark(VELKORA_STARTUP_FLOOR, floorArguments, home, mark));
    }
    if (*std::min_element(program.begin(), program.end()) < 0)
        throw std::runtime_error(std::string(database.engineName()) +
                                 ": a start of the program wrote no mark of its first painting");
    if (*std::min_element(floor.begin(), floor.end()) < 0)
        throw std::runtime_error(
            std::string(database.engineName()) +
            ": a start of the bare program wrote no mark of its first painting");
    const Figures f{median(program), median(floor)};
    std::printf("%-10s start to the first painted plan: %.1f ms; bare Qt program reading the "
                "same statement and painting 10 rows: %.1f ms (medians of %d); ratio %.2f\n",
                database.engineName(), f.program, f.floor, starts,
                f.floor > 0 ? f.program / f.floor : 0.0);
    return f;
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int starts = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
    try {
        measure(Engine::SQLite, starts);
        if (!BenchDatabase::postgresServer().empty())
            measure(Engine::PostgreSQL, starts);
        else
            std::printf("PostgreSQL skipped: set VELKORA_TEST_PG (see scripts/postgres.sh)\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "startup_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
