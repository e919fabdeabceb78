// How soon another workstation's commit shows on the planner: the planner
// window (offscreen, the active window, 200 employees and 10,000 entries in
// the shown week) and a second connection that commits one new entry at a
// random moment; the time from that commit until the planner's grid holds
// the entry. Prints the median and the worst of the rounds and, as the floor,
// what the planner's look for others' commits costs by itself.
//
//   commitlatency_bench [rounds]

#include "benchplan.h"
#include "data/changewatch.h"
#include "data/odbc.h"
#include "data/query.h"
#include "planner/changewatcher.h"

#include <QApplication>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <random>
#include <vector>

using namespace BenchPlan;
using Clock = std::chrono::steady_clock;

namespace {

std::size_t cellsShown(TFmain1& window) {
    std::size_t n = 0;
    for (const auto& row : window.RowGrid->Rows())
        n += row.size();
    return n;
}

// Runs the planner's event loop for about ms milliseconds.
void spin(int ms) {
    const auto until = Clock::now() + std::chrono::milliseconds(ms);
    while (Clock::now() < until) {
        QApplication::processEvents(QEventLoop::AllEvents, 5);
        QThread::usleep(500);
    }
}

double milliseconds(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

} // namespace

int main(int argc, char* argv[]) {
    useOffscreen();
    QApplication app(argc, argv);
    const int rounds = argc > 1 ? std::atoi(argv[1]) : 40;
    const BenchHome home;
    TFmain1 window(connectionTo(home.file));
    if (!showPlan(window, home.file))
        return 1;
    QApplication::setActiveWindow(&window);
    window.activateWindow();
    spin(300);

    Odbc other;
    other.connect(connectionTo(home.file));
    Query insert;
    other.link(&insert);
    std::mt19937 random(11);
    std::uniform_int_distribution<int> phase(0, ChangeWatcher::intervalMs);
    std::vector<double> latencies;
    int missed = 0;
    for (int round = 0; round < rounds; ++round) {
        spin(phase(random) + 20);
        const std::size_t before = cellsShown(window);
        // A free half hour (the odd ones are free) of one employee.
        const int employee = 1 + round % employeeCount;
        const int day = 8 + round % 5;
        const int unit = 17 + 2 * (round / 5 % 10);
        insert.execSQL("insert into entries values (" + std::to_string(employee) + ",'" +
                       at(day, unit) + "','" + at(day, unit + 1) + "','1899-12-30 00:30:00',NULL)");
        other.commit();
        const auto committed = Clock::now();
        while (cellsShown(window) == before && Clock::now() - committed < std::chrono::seconds(3))
            QApplication::processEvents(QEventLoop::AllEvents, 1);
        if (cellsShown(window) == before) {
            ++missed;
            continue;
        }
        latencies.push_back(milliseconds(Clock::now() - committed));
    }
    other.unlink(&insert);

    // The floor: one look of the watcher, alone.
    Odbc looker;
    looker.connect(connectionTo(home.file));
    ChangeWatch watch(looker);
    const int looks = 2000;
    const auto start = Clock::now();
    for (int i = 0; i < looks; ++i)
        watch.othersChanged();
    const double lookUs = milliseconds(Clock::now() - start) * 1000.0 / looks;

    std::sort(latencies.begin(), latencies.end());
    if (latencies.empty()) {
        std::printf("FAILED: no commit of the other workstation was shown\n");
        return 1;
    }
    const double median = latencies[latencies.size() / 2];
    const double worst = latencies.back();
    std::printf("SQLite, %d employees, %d entries shown, look every %d ms\n", employeeCount,
                employeeCount * entriesPerEmployee, ChangeWatcher::intervalMs);
    std::printf("commit to screen: median %.1f ms, worst %.1f ms over %zu rounds (%d missed)\n",
                median, worst, latencies.size(), missed);
    std::printf("floor: one look %.1f us; target median <= 150 ms, worst <= 250 ms: %s\n", lookUs,
                median <= 150 && worst <= 250 ? "met" : "NOT met");
    return missed == 0 ? 0 : 1;
}
