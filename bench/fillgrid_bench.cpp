// How long the planner takes to fill its grid and paint it, and to refresh
// the plan with F5, compared with reading the plan's statement straight
// through the SQLite C API or libpq (the floor) and through raw ODBC at its
// best for the driver.
//
// One week of a Monday-Friday schedule in half hours, 50 entries per
// employee (half of them appointments): 200 employees (10,000 entries) and
// ten times that, 2,000 employees (100,000 entries), on SQLite and, when
// VELKORA_TEST_PG names a server, on PostgreSQL.
//
//   fill + paint  refreshGrid and a paint of the whole grid into an image
//   F5            the window's Refresh command (commit, the employees and
//                 the entries read again, the grid filled, the labels) and
//                 the window's repaint, as the user sees it
//
//   fillgrid_bench [--loop fill|paint|repaint|f5]   (the last: SQLite, 200
//            employees, that part 200 times, for a profiler; repaint: the window's)

#include "benchdatabase.h"
#include "benchplan.h"
#include "floors.h"
#include "planner/cells.h"
#include "planner/fmain.h"
#include "planner/plancells.h"
#include "planner/stripgrid.h"

#include <QAction>
#include <QApplication>
#include <QImage>
#include <QPainter>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

using namespace BenchPlan;

namespace {

// Writes the plan's rows into the database the planner will open.
void seedPlan(const BenchDatabase& database, Engine engine, int employees) {
    const std::vector<std::string> statements = planInserts(employees);
    if (engine == Engine::SQLite) {
        seed(database.folder() + "/bench.db", employees);
        return;
    }
    Floors::LibpqConnection pg(database.connectionString());
    auto run = [&](const std::string& sql) {
        PGresult* result = PQexec(pg.handle(), sql.c_str());
        const bool ok = PQresultStatus(result) == PGRES_COMMAND_OK;
        const std::string error = PQresultErrorMessage(result);
        PQclear(result);
        if (!ok)
            throw std::runtime_error("seed: " + error);
    };
    run("begin");
    for (const std::string& statement : statements)
        run(statement);
    run("commit");
    // As the server's autovacuum would soon do.
    run("analyze");
}

// The statement the planner sends for the shown week, as it builds it.
std::string planStatement(TFmain1& window, int employees) {
    const PlanCells& cells = window.cells();
    const Dialect& sql = window.cellQuery.dialect();
    std::string who;
    for (int e = 1; e <= employees; ++e) {
        if (e > 1)
            who += ',';
        who += std::to_string(e);
    }
    return Cells::entrySelect() + " where entries.EMPLOYEE_ID in (" + who +
           ") and entries.DATE_FROM<" + sql.dateTime(cells.rangeEnd) + " and entries.DATE_UNTIL>" +
           sql.dateTime(cells.rangeStart) + Cells::entryOrder();
}

std::size_t cellsShown(TFmain1& window) {
    std::size_t n = 0;
    for (const auto& row : window.RowGrid->Rows())
        n += row.size();
    return n;
}

struct Figures {
    double fillPaint = 0, fill = 0, paint = 0, refresh = 0, floor = 0, odbc = 0;
};

// The parts of the window's work that are measured.
struct Window {
    TFmain1& planner;
    QImage image{planner.RowGrid->size(), QImage::Format_ARGB32_Premultiplied};

    void fill() { planner.refreshGrid(); }
    void paint() {
        QPainter painter(&image);
        planner.RowGrid->render(&painter);
    }
    // F5 and the repaint of what it changed on the screen.
    void refresh() {
        planner.viewRefresh1->trigger();
        QCoreApplication::sendPostedEvents();
        planner.repaint();
    }
};

Figures measure(Engine engine, int employees) {
    const BenchDatabase database(engine);
    seedPlan(database, engine, employees);
    TFmain1 planner(database.connectionString());
    if (!planner.connected())
        throw std::runtime_error(std::string(database.engineName()) + ": no connection");
    showWeek(planner);
    Window window{planner};
    Figures f;
    f.fillPaint = medianMilliseconds([&] {
        window.fill();
        window.paint();
    });
    f.fill = medianMilliseconds([&] { window.fill(); });
    f.paint = medianMilliseconds([&] { window.paint(); });
    f.refresh = medianMilliseconds([&] { window.refresh(); });
    const std::size_t shown = cellsShown(planner);

    const std::string sql = planStatement(planner, employees);
    std::size_t bytes = 0;
    long rows = 0;
    if (engine == Engine::SQLite) {
        Floors::SqliteConnection direct(database.folder() + "/bench.db");
        f.floor = medianMilliseconds([&] { rows = direct.read(sql, bytes); });
    } else {
        Floors::LibpqConnection direct(database.connectionString());
        f.floor = medianMilliseconds([&] { rows = direct.read(sql, bytes); });
    }
    {
        Floors::OdbcConnection odbc(database.connectionString());
        f.odbc = medianMilliseconds([&] { odbc.read(sql, bytes); });
    }

    const char* floorName = engine == Engine::SQLite ? "SQLite C API" : "libpq";
    std::printf("%s, %d employees, %zu entries shown, %ld read by the floor\n",
                database.engineName(), employees, shown, rows);
    std::printf("  fill + paint (refreshGrid, whole grid): %7.1f ms  (fill %.1f, paint %.1f)\n",
                f.fillPaint, f.fill, f.paint);
    std::printf("  F5 (Refresh command, window repaint):   %7.1f ms\n", f.refresh);
    std::printf("  plan statement, %-13s (floor): %7.1f ms\n", floorName, f.floor);
    std::printf("  plan statement, raw ODBC:               %7.1f ms\n", f.odbc);
    std::printf("  ratio fill + paint / floor: %.2f   F5 / floor: %.2f   fill / raw ODBC: %.2f"
                "   raw ODBC / floor: %.2f\n",
                f.fillPaint / f.floor, f.refresh / f.floor, f.fill / f.odbc, f.odbc / f.floor);
    if (shown != static_cast<std::size_t>(employees * entriesPerEmployee))
        throw std::runtime_error("the grid shows " + std::to_string(shown) + " entries, not " +
                                 std::to_string(employees * entriesPerEmployee));
    return f;
}

void measureEngine(Engine engine) {
    const Figures small = measure(engine, employeeCount);
    const Figures large = measure(engine, employeeCount * 10);
    std::printf("%s growth (10x employees and entries): fill + paint %.2f, F5 %.2f, floor %.2f\n\n",
                engine == Engine::SQLite ? "SQLite" : "PostgreSQL",
                large.fillPaint / small.fillPaint, large.refresh / small.refresh,
                large.floor / small.floor);
}

// One part of the work, many times over, for a profiler.
int loop(const std::string& part) {
    const BenchDatabase database(Engine::SQLite);
    seedPlan(database, Engine::SQLite, employeeCount);
    TFmain1 planner(database.connectionString());
    showWeek(planner);
    Window window{planner};
    int paints = 0;
    auto old = planner.RowGrid->OnPaint;
    planner.RowGrid->OnPaint = [&](TRowGrid* g) {
        ++paints;
        old(g);
    };
    for (int i = 0; i < 200; ++i) {
        if (part == "fill")
            window.fill();
        else if (part == "paint")
            window.paint();
        else if (part == "repaint") {
            planner.RowGrid->update();
            planner.EmplRows->update();
            planner.repaint();
        } else
            window.refresh();
    }
    std::printf("grid paints %d\n", paints);
    return 0;
}

} // namespace

int main(int argc, char* argv[]) {
    useOffscreen();
    QApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const BenchHome home;
    try {
        if (argc > 2 && std::strcmp(argv[1], "--loop") == 0)
            return loop(argv[2]);
        measureEngine(Engine::SQLite);
        if (!BenchDatabase::postgresServer().empty())
            measureEngine(Engine::PostgreSQL);
        else
            std::printf("PostgreSQL skipped: set VELKORA_TEST_PG (see scripts/postgres.sh)\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "fillgrid_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
