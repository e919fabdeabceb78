#pragma once
// The plan the planner benchmarks run on: 200 employees, one week of a
// Monday-Friday schedule in half hours, 10,000 entries (every other half hour,
// half of them appointments), written straight into the SQLite file the
// planner made; and the median timer.

#include "app/configfile.h"
#include "planner/fmain.h"
#include "platform/datetime.h"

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

// The plan's rows, written straight into the file the planner made.
inline void seed(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    exec(db, "begin");
    exec(db, "insert into schedules (SCHEDULE_ID,SCHEDULE_NAME,WEEK_START,WEEK_STOP,DAY_START,"
             "DAY_STOP,DAY_UNITS,HIDDEN,CREATED_DATE,CREATED_BY,NOTETEXT) values "
             "(1,'bench',0,5,16,36,48,0,'2024-01-01 00:00:00','bench','')");
    for (int p = 1; p <= employeeCount + clientCount; ++p) {
        exec(db, "insert into personal (PERSONAL_ID,LASTNAME,FIRSTNAME,PREFIX,INITIALS,ADDRESS,"
                 "POSTCODE,CITY,TELEPHONE,TELEPHONE2,BIRTHDATE,HIDDEN,CREATED_DATE,CREATED_BY,"
                 "MEMOTEXT) values (" +
                     std::to_string(p) + ",'person" + std::to_string(p) +
                     "','','','','Main Street " + std::to_string(p) +
                     "','1234','Leeds','0501','','1899-12-30 00:00:00',0,"
                     "'2024-01-01 00:00:00','bench','')");
        if (p <= employeeCount)
            exec(db, "insert into employees values (1," + std::to_string(p) + "," +
                         std::to_string(p) + ")");
    }
    int app = 0;
    for (int e = 1; e <= employeeCount; ++e) {
        for (int k = 0; k < entriesPerEmployee; ++k) {
            // Every other half hour of the five days.
            const int day = 8 + k / 10;
            const int unit = 16 + 2 * (k % 10);
            std::string appId = "NULL";
            if (k % 2 == 0) {
                appId = std::to_string(++app);
                const int client = employeeCount + 1 + app % clientCount;
                exec(db, "insert into apps (APP_ID,CANCELLED,PAID,COLOR,CHARGE,CLIENT_ID,"
                         "MEMBER_ID,CREATED_DATE,CREATED_BY,INFOTEXT) values (" +
                             appId + ",0,0,8453888,10," + std::to_string(client) + "," +
                             std::to_string(client) +
                             ",'2024-01-01 00:00:00','bench','appointment " + appId + "')");
            }
            exec(db, "insert into entries values (" + std::to_string(e) + ",'" + at(day, unit) +
                         "','" + at(day, unit + 1) + "','1899-12-30 00:30:00'," + appId + ")");
        }
    }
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

// Seeds the file the planner made and shows the plan's week: ten rows in
// sight, five days. False when the planner has no connection.
inline bool showPlan(TFmain1& window, const std::string& file) {
    if (!window.connected()) {
        std::fprintf(stderr, "cannot open %s\n", file.c_str());
        return false;
    }
    seed(file);
    window.setWindowState(Qt::WindowNoState);
    window.resize(1200, 800);
    window.show();
    config.rows = 10;
    config.days = 5;
    window.Refresh();
    window.setCurrentDate(DateTime::encodeDate(2024, 1, 8));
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
