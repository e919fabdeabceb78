// The processor time of an idle planner: the real program, offscreen, on a
// planned week of a fresh database, left alone for a minute; once with
// autorefresh on (the watcher looks ten times a second for other
// workstations' commits) and once with it off (no looks), on SQLite and, when
// VELKORA_TEST_PG names a server, on PostgreSQL. Reads utime + stime of
// /proc/<pid>/stat. Prints the share of one processor (the aim: under 0.5 %
// with the watcher looking) and what one look costs the idle program (the
// difference of the two runs per look) against the raw look through the
// engine's own library.
//
//   idlecpu_bench [seconds]

#include "app/configfile.h"

#include "benchdatabase.h"
#include "planner/changewatcher.h"
#include "rawlook.h"

#include <QCoreApplication>
#include <QProcess>
#include <QThread>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#ifndef VELKORA_PROGRAM
#error "VELKORA_PROGRAM names the program"
#endif

namespace {

// User and system time of a process so far, in clock ticks.
long cpuTicks(qint64 pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    // After the command name in parentheses: state is field 3, utime and
    // stime are fields 14 and 15.
    std::istringstream rest(text.substr(text.rfind(')') + 2));
    std::string field;
    long ticks = 0;
    for (int number = 3; number <= 15 && rest >> field; ++number)
        if (number == 14 || number == 15)
            ticks += std::stol(field);
    return ticks;
}

// Processor seconds the program used in `seconds` of idling; negative when
// it did not run.
double idleSeconds(const BenchDatabase& database, bool autoRefresh, int seconds) {
    ConfigRecord settings = defaultConfig();
    settings.autoRefresh = autoRefresh;
    const std::string home = database.folder() + (autoRefresh ? "/on" : "/off");
    std::filesystem::create_directories(home);
    writeConfigFile(home + "/velkora.cfg", settings);

    QProcess program;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    env.insert("VELKORA_HOME", QString::fromStdString(home));
    env.remove("VELKORA_CONNECT");
    program.setProcessEnvironment(env);
    program.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    program.setStandardOutputFile(QProcess::nullDevice());
    program.start(VELKORA_PROGRAM,
                  {"--connect", QString::fromStdString(database.connectionString())});
    if (!program.waitForStarted(10000))
        return -1;
    // Start-up and the first showing settle first.
    QThread::sleep(5);
    const long before = cpuTicks(program.processId());
    QThread::sleep(static_cast<unsigned long>(seconds));
    const long after = cpuTicks(program.processId());
    const bool ran = program.state() == QProcess::Running;
    program.terminate();
    if (!program.waitForFinished(10000)) {
        program.kill();
        program.waitForFinished(5000);
    }
    return ran ? static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK))
               : -1;
}

void measure(Engine engine, int seconds) {
    const BenchDatabase database(engine);
    database.seedWeek();
    const double on = idleSeconds(database, true, seconds);
    const double off = idleSeconds(database, false, seconds);
    const double looks = seconds * 1000.0 / ChangeWatcher::intervalMs;
    const double perLook = (on - off) / looks * 1e6;
    const double raw = RawLook::median(database, 2000);
    std::printf("%-10s idle %d s: %.2f s of processor with the watcher looking (%.3f %% of one "
                "processor%s), %.2f s with autorefresh off (%.3f %%)\n",
                database.engineName(), seconds, on, 100 * on / seconds,
                100 * on / seconds < 0.5 ? ", under 0.5 %" : ", ABOVE 0.5 %", off,
                100 * off / seconds);
    std::printf("%-10s one look in the idle program: %.1f us of processor (%.0f looks); raw "
                "look %.1f us; ratio %.2f\n",
                database.engineName(), perLook, looks, raw, raw > 0 ? perLook / raw : 0.0);
}

} // namespace

int main(int argc, char* argv[]) {
    QCoreApplication app(argc, argv);
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    const int seconds = argc > 1 ? std::max(5, std::atoi(argv[1])) : 60;
    try {
        measure(Engine::SQLite, seconds);
        if (!BenchDatabase::postgresServer().empty())
            measure(Engine::PostgreSQL, seconds);
        else
            std::printf("PostgreSQL skipped: set VELKORA_TEST_PG (see scripts/postgres.sh)\n");
    } catch (const std::exception& e) {
        std::fprintf(stderr, "idlecpu_bench: %s\n", e.what());
        return 1;
    }
    return 0;
}
