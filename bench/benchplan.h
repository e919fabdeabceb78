#pragma once
// The plan the planner benchmarks run on: 200 employees, one week of a
// Monday-Friday schedule in half hours, 10,000 entries (every other half hour,
// half of them appointments), written straight into the database the
// planner uses; and the median timer.

#include "app/configfile.h"
#include "planner/fmain.h"
#include "platform/datetime.h"

#include <QApplication>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace BenchPlan {

inline constexpr int employeeCount = 200;
inline constexpr int clientCount = 100;
inline constexpr int entriesPerEmployee = 50;
inline constexpr int runs = 7;

inline void exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", error ? error : "?");
        sqlite3_free(error);
        std::exit(1);
    }
}

inline std::string at(int day, int halfHours) {
    return DateTime::toDbDateTime(DateTime::encodeDate(2024, 1, day) + halfHours / 48.0);
}

// The plan's rows for employees employees (50 entries each, every other
// one an appointment of one of the clients) as insert statements of many
// rows each, in the same text for both engines.
inline std::vector<std::string> planInserts(int employees = employeeCount) {
    std::vector<std::string> statements{
        "insert into schedules (SCHEDULE_ID,SCHEDULE_NAME,WEEK_START,WEEK_STOP,DAY_START,"
        "DAY_STOP,DAY_UNITS,HIDDEN,CREATED_DATE,CREATED_BY,NOTETEXT) values "
        "(1,'bench',0,5,16,36,48,0,'2024-01-01 00:00:00','bench','')"};
    constexpr int rowsPerStatement = 500;
    std::string values;
    int rows = 0;
    auto add = [&](const std::string& head, const std::string& row) {
        values += (rows == 0 ? head : std::string(",")) + row;
        if (++rows == rowsPerStatement) {
            statements.push_back(std::move(values));
            values.clear();
            rows = 0;
        }
    };
    auto flush = [&] {
        if (rows > 0)
            statements.push_back(std::move(values));
        values.clear();
        rows = 0;
    };
    const std::string person =
        "insert into personal (PERSONAL_ID,LASTNAME,FIRSTNAME,PREFIX,INITIALS,ADDRESS,POSTCODE,"
        "CITY,TELEPHONE,TELEPHONE2,BIRTHDATE,HIDDEN,CREATED_DATE,CREATED_BY,MEMOTEXT) values ";
    for (int p = 1; p <= employees + clientCount; ++p)
        add(person, std::string("(") + std::to_string(p) + ",'person" + std::to_string(p) +
                        "','','','','Main Street " + std::to_string(p) +
                        "','1234','Leeds','0501','','1899-12-30 00:00:00',0,"
                        "'2024-01-01 00:00:00','bench','')");
    flush();
    for (int p = 1; p <= employees; ++p)
        add("insert into employees values ",
            std::string("(1,") + std::to_string(p) + "," + std::to_string(p) + ")");
    flush();
    const std::string app = "insert into apps (APP_ID,CANCELLED,PAID,COLOR,CHARGE,CLIENT_ID,"
                            "MEMBER_ID,CREATED_DATE,CREATED_BY,INFOTEXT) values ";
    for (int a = 1; a <= employees * entriesPerEmployee / 2; ++a) {
        const std::string client = std::to_string(employees + 1 + a % clientCount);
        add(app, std::string("(") + std::to_string(a) + ",0,0,8453888,10," + client + "," + client +
                     ",'2024-01-01 00:00:00','bench','appointment " + std::to_string(a) + "')");
    }
    flush();
    int appId = 0;
    for (int e = 1; e <= employees; ++e) {
        for (int k = 0; k < entriesPerEmployee; ++k) {
            // Every other half hour of the five days.
            const int day = 8 + k / 10;
            const int unit = 16 + 2 * (k % 10);
            const std::string a = k % 2 == 0 ? std::to_string(++appId) : std::string("NULL");
            std::string row = "(";
            row += std::to_string(e);
            row += ",'";
            row += at(day, unit);
            row += "','";
            row += at(day, unit + 1);
            row += "','1899-12-30 00:30:00'," + a + ")";
            add("insert into entries values ", row);
        }
    }
    flush();
    return statements;
}

// The plan's rows, written straight into the SQLite file the planner made.
inline void seed(const std::string& path, int employees = employeeCount) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    exec(db, "begin");
    for (const std::string& statement : planInserts(employees))
        exec(db, statement);
    exec(db, "commit");
    sqlite3_close(db);
}

// The offscreen platform unless another one is chosen.
inline void useOffscreen() {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

// The program's home in a temporary folder, and the database file there.
struct BenchHome {
    BenchHome() { qputenv("VELKORA_HOME", dir.path().toUtf8()); }
    QTemporaryDir dir;
    std::string file = dir.filePath("bench.db").toStdString();
};

// The planner's connection to the benchmark's file.
inline std::string connectionTo(const std::string& file) {
    return "Driver=SQLite3;Database=" + file + ";Timeout=1500";
}

// Shows the plan's week: ten rows in sight, five days.
inline void showWeek(TFmain1& window) {
    window.setWindowState(Qt::WindowNoState);
    window.resize(1200, 800);
    window.show();
    // The window is exposed: from here on it paints what it shows.
    QApplication::processEvents();
    config.rows = 10;
    config.days = 5;
    window.Refresh();
    window.setCurrentDate(DateTime::encodeDate(2024, 1, 8));
}

// Seeds the file the planner made and shows the plan's week. False when the
// planner has no connection.
inline bool showPlan(TFmain1& window, const std::string& file) {
    if (!window.connected()) {
        std::fprintf(stderr, "cannot open %s\n", file.c_str());
        return false;
    }
    seed(file);
    showWeek(window);
    return true;
}

// The median of runs timings of work, in milliseconds.
inline double medianMilliseconds(const std::function<void()>& work) {
    std::vector<double> times;
    for (int run = 0; run < runs; ++run) {
        const auto start = std::chrono::steady_clock::now();
        work();
        const auto stop = std::chrono::steady_clock::now();
        times.push_back(std::chrono::duration<double, std::milli>(stop - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace BenchPlan
