// How long the planner takes to fill its grid and paint it once, compared
// with reading the same rows straight through the SQLite C API.
//
// 200 employees, one week of a Monday-Friday schedule in half hours,
// 10,000 entries (half of them appointments). Prints both times and the ratio.

#include "app/configfile.h"
#include "platform/datetime.h"
#include "windows/cells.h"
#include "windows/fmain.h"

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace {

constexpr int employeeCount = 200;
constexpr int clientCount = 100;
constexpr int entriesPerEmployee = 50;
constexpr int runs = 7;

void exec(sqlite3* db, const std::string& sql) {
    char* error = nullptr;
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
        std::fprintf(stderr, "sqlite: %s\n", error ? error : "?");
        sqlite3_free(error);
        std::exit(1);
    }
}

std::string at(int day, int halfHours) {
    return DateTime::toDbDateTime(DateTime::encodeDate(2024, 1, day) + halfHours / 48.0);
}

// The plan's rows, written straight into the file the planner made.
void seed(const std::string& path) {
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

// The same rows the planner reads, through the SQLite C API, every column as text.
std::size_t readDirect(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    std::string who;
    for (int e = 1; e <= employeeCount; ++e)
        who +=
            (who.empty() ? "entries.EMPLOYEE_ID=" : " or entries.EMPLOYEE_ID=") + std::to_string(e);
    const std::string sql = Cells::entrySelect() + " where (" + who + ") and entries.DATE_FROM<'" +
                            at(12, 36) + "' and entries.DATE_UNTIL>'" + at(8, 16) + "'" +
                            Cells::entryOrder();
    sqlite3_stmt* statement = nullptr;
    sqlite3_prepare_v2(db, sql.c_str(), -1, &statement, nullptr);
    std::size_t rows = 0;
    std::size_t bytes = 0;
    while (sqlite3_step(statement) == SQLITE_ROW) {
        ++rows;
        for (int c = 0; c < sqlite3_column_count(statement); ++c) {
            const unsigned char* text = sqlite3_column_text(statement, c);
            if (text)
                bytes += std::string(reinterpret_cast<const char*>(text)).size();
        }
    }
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return rows + (bytes == 0 ? 1 : 0);
}

double medianMilliseconds(const std::function<void()>& work) {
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

} // namespace

int main(int argc, char* argv[]) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir home;
    qputenv("VELKORA_HOME", home.path().toUtf8());
    const std::string file = home.filePath("bench.db").toStdString();
    const std::string connection = "Driver=SQLite3;Database=" + file + ";Timeout=1500";

    std::size_t cellsShown = 0;
    double planner = 0;
    double fillOnly = 0;
    double paintOnly = 0;
    {
        // The planner makes the tables; the rows go in behind its back.
        TFmain1 window(connection);
        if (!window.connected()) {
            std::fprintf(stderr, "cannot open %s\n", connection.c_str());
            return 1;
        }
        seed(file);
        window.setWindowState(Qt::WindowNoState);
        window.resize(1200, 800);
        window.show();
        // The schedule's settings: ten rows in sight, a week of five days.
        config.rows = 10;
        config.days = 5;
        window.Refresh();
        window.setCurrentDate(DateTime::encodeDate(2024, 1, 8));
        QImage image(window.RowGrid->size(), QImage::Format_ARGB32_Premultiplied);
        planner = medianMilliseconds([&] {
            window.refreshGrid();
            QPainter painter(&image);
            window.RowGrid->render(&painter);
        });
        fillOnly = medianMilliseconds([&] { window.refreshGrid(); });
        paintOnly = medianMilliseconds([&] {
            QPainter painter(&image);
            window.RowGrid->render(&painter);
        });
        for (const auto& row : window.RowGrid->Rows())
            cellsShown += row.size();
    }
    std::size_t rowsRead = 0;
    const double direct = medianMilliseconds([&] { rowsRead = readDirect(file); });

    std::printf("employees %d, entries %zu shown, %zu read directly\n", employeeCount, cellsShown,
                rowsRead);
    std::printf("fillGrid + full paint: %.1f ms (median of %d)\n", planner, runs);
    std::printf("  of which fill %.1f ms, paint %.1f ms\n", fillOnly, paintOnly);
    std::printf("sqlite3 C API read:    %.1f ms (median of %d)\n", direct, runs);
    std::printf("ratio: %.2f\n", direct > 0 ? planner / direct : 0.0);
    return cellsShown == static_cast<std::size_t>(employeeCount * entriesPerEmployee) ? 0 : 1;
}
