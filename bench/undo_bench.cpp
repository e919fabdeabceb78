// How long the undo of a 500-entry Set Range takes, compared with the Set
// Range itself, on SQLite and (with VELKORA_TEST_PG) PostgreSQL.
//
// A workstation without a window (grid, cell cache, editing, commands, undo
// on one connection) selects Monday 09:00-10:00 of ten employees every week
// for 50 weeks with Set Range and blocks it (500 entries: the selection is
// re-read and compared, the entries are written and committed); then the
// undo takes the 500 entries back (locks, one re-read per employee for the
// compare, the deletions, the commit, the selection and the re-fill), and
// the redo writes them again. Prints the medians and the ratio undo / Set
// Range.

#include "benchdatabase.h"

#include "app/configfile.h"
#include "app/fbase.h"
#include "controls/rowgrid.h"
#include "planner/plancommands.h"
#include "planner/planedit.h"
#include "planner/planundo.h"

#include <QApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <vector>

namespace {

constexpr int weeks = 50;
// With an odd count the median is a measured middle value: index 5 / 2 = 2, the third of five.
constexpr int runs = 5;

// The window's part, as the planner does it: commit, roll back, re-fill.
class BenchHost : public PlanHost {
public:
    // The queries are linked to the connection here and unlinked in the destructor, so the
    // connection must outlive this object.
    explicit BenchHost(Odbc& connection)
        : db(connection), cells(grid, cellQuery, employeeQuery, scheduleQuery),
          edit(*this, cells, grid, entryQuery, cellQuery), commands(edit), undo(edit) {
        for (Query* q : {&cellQuery, &entryQuery, &employeeQuery, &scheduleQuery})
            db.link(q);
        grid.OnClearRowCell = [this](TRowGrid*, RowCell& rc, bool& can) {
            cells.clearRowCell(rc, can);
        };
        cells.rollback = [this] { rollback(); };
    }
    ~BenchHost() override {
        // The grid is emptied while cells still exists. Members are destroyed in reverse order, so
        // grid outlives cells, and its clear handler calls into cells.
        grid.SetRowCount(0);
        for (Query* q : {&cellQuery, &entryQuery, &employeeQuery, &scheduleQuery})
            db.unlink(q);
    }
    bool changeOpen() const override { return changed; }
    void setChanged(bool value) override { changed = value; }
    void commit() override {
        db.commit();
        changed = false;
    }
    void save() override { commit(); }
    // The database goes back first; only then is the grid filled again, so that it shows what the
    // database holds and not the dropped changes.
    void rollback() override {
        db.rollback();
        changed = false;
        edit.afterRollback();
        refreshGrid();
    }
    void refreshGrid() override {
        const Schedule& s = currentSchedule;
        cells.units = UnitMap({s.WEEK_START, s.WEEK_STOP, s.DAY_START, s.DAY_STOP, s.DAY_UNITS}, D,
                              firstVisibleDate, lastVisibleDate);
        // Units count from 0 over five days: a day of 40 units gives 200 in the grid, the last
        // being 199.
        cells.lastUnit = 5 * (s.DAY_STOP - s.DAY_START) - 1;
        grid.SetUnits(5 * (s.DAY_STOP - s.DAY_START));
        cells.fillGrid();
    }
    void showCount() override {}
    // Every question is answered with yes, so no step waits for a person.
    bool confirm(const std::string&) override { return true; }
    void information(int) override {}
    TDateTime currentDate() const override { return D; }
    void showSchedule(const std::string&) override { refreshGrid(); }
    void showDate(TDateTime day) override {
        D = day;
        refreshGrid();
    }

    Odbc& db;
    Query cellQuery, entryQuery, employeeQuery, scheduleQuery;
    TRowGrid grid;
    // The declaration order matters, as members are built in it: cells takes the grid and queries
    // above, edit takes cells, and commands and undo take edit.
    PlanCells cells;
    PlanEdit edit;
    PlanCommands commands;
    PlanUndo undo;
    TDateTime D = 0;
    bool changed = false;
};

double milliseconds(const std::function<void()>& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
}

// The values come as a copy, so sorting leaves the caller's order alone. At least one value is
// needed.
double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

int entryCount(Odbc& db) {
    Query q;
    db.link(&q);
    q.execSQL("select count(*) from entries", 25);
    const int n = q.next() ? std::stoi(q.asText(q.fieldByColumn(1))) : -1;
    q.closeSQL();
    db.unlink(&q);
    // This ends the transaction the count was read in. The connection is the one BenchHost works
    // on, so changes still open there would be committed too; count only between finished steps.
    db.commit();
    return n;
}

bool measure(const BenchDatabase& bench) {
    bench.seedWeek();
    const auto db = bench.connect();
    // The global only borrows the connection, so it is set back to null below before db is
    // destroyed.
    database = db.get();
    firstVisibleDate = DateTime::encodeDate(2000, 1, 3);
    lastVisibleDate = DateTime::encodeDate(2999, 12, 31);
    config = ConfigRecord{};
    config.clearAfter = false;
    bool good = true;
    {
        // The inner block destroys the workstation while the connection and the global lists it
        // works with are still there.
        BenchHost ws(*db);
        schedules.clear();
        TFbase1::addSchedule(ws.scheduleQuery);
        // front() needs at least one schedule, which the seeded database has to supply.
        currentSchedule = schedules.front();
        ws.D = DateTime::encodeDate(2024, 1, 8); // a Monday
        ws.refreshGrid();
        std::vector<std::string> ids;
        for (const Person& person : employees)
            ids.push_back(person.PERSONAL_ID);
        // Times are fractions of a day: 9 / 24 = 0.375 is 09:00. The 50th Monday is 16 December
        // 2024, well inside the visible dates set above.
        const TDateTime from = ws.D + 9.0 / 24;
        const TDateTime until = ws.D + 10.0 / 24;
        const int expected = static_cast<int>(ids.size()) * weeks;

        std::vector<double> setRange, undo, redo;
        for (int run = 0; run < runs; ++run) {
            // What the previous run left selected is dropped outside the timing.
            ws.edit.deselectAll(false);
            // Selecting and blocking are timed together, since the undo has to take back the
            // result of both.
            setRange.push_back(milliseconds([&] {
                ws.commands.setRange(from, until, ids, 1, weeks);
                std::string none;
                ws.edit.entriesNew(false, none);
            }));
            // The counts stand between the timed steps and are not part of them. Once one is
            // wrong, good stays false, but the remaining steps still run and are timed.
            good = good && entryCount(*db) == expected;
            undo.push_back(milliseconds([&] { ws.undo.undo(); }));
            good = good && entryCount(*db) == 0;
            redo.push_back(milliseconds([&] { ws.undo.redo(); }));
            good = good && entryCount(*db) == expected;
            // This undo is not timed; it takes the redone entries back so that the next run starts
            // from an empty table again.
            ws.undo.undo();
            good = good && entryCount(*db) == 0 && !ws.changed;
        }
        const double set = median(setRange);
        const double back = median(undo);
        std::printf("%s: %d entries (%zu employees x %d weeks), median of %d\n", bench.engineName(),
                    expected, ids.size(), weeks, runs);
        std::printf("  Set Range + Block: %8.1f ms\n", set);
        std::printf("  undo:              %8.1f ms\n", back);
        std::printf("  redo:              %8.1f ms\n", median(redo));
        std::printf("  ratio undo / Set Range: %.2f\n", set > 0 ? back / set : 0.0);
    }
    database = nullptr;
    // The global lists are emptied so that the next engine does not start with this one's
    // employees and schedules.
    employees.clear();
    schedules.clear();
    return good;
}

} // namespace

int main(int argc, char* argv[]) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    bool good = true;
    try {
        good = measure(BenchDatabase(Engine::SQLite));
        if (!BenchDatabase::postgresServer().empty()) {
            const BenchDatabase postgres(Engine::PostgreSQL);
            // measure() stands on the left of && so that PostgreSQL is measured even when the
            // SQLite check has failed.
            good = measure(postgres) && good;
        } else {
            std::printf("PostgreSQL skipped: set VELKORA_TEST_PG (see scripts/postgres.sh)\n");
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "undo_bench: %s\n", e.what());
        return 1;
    }
    if (!good)
        std::fprintf(stderr, "undo_bench: the database did not hold what the steps left\n");
    return good ? 0 : 1;
}
