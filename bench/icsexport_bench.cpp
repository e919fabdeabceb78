// How long the plan's export as iCalendar takes, compared with reading the
// same entries with the plan's own statement.
//
// The plan of fillgrid_bench: 200 employees, one week, 10,000 entries (half
// of them appointments). The read is the planner's fill statement over every
// employee and the week, each row read into a cell. The export reads the
// same entries with their names and identities, builds the calendar with
// libical (in Europe/Amsterdam, with its VTIMEZONE), checks it, and writes
// the file. The first export records 10,000 identities once; the export
// measured is the usual one of an unchanged plan, which only reads. Prints
// the times and the ratio.

#include "benchplan.h"
#include "data/odbc.h"
#include "data/query.h"
#include "data/schema.h"
#include "planner/cells.h"
#include "planner/icsexport.h"

#include <QCoreApplication>
#include <QFileInfo>

#include <chrono>
#include <cstdio>
#include <ctime>

using namespace BenchPlan;

int main(int argc, char* argv[]) {
    setenv("TZ", "Europe/Amsterdam", 1);
    tzset();
    QCoreApplication app(argc, argv);
    const BenchHome home;
    Odbc db;
    db.connect(connectionTo(home.file));
    if (!db.connected()) {
        std::fprintf(stderr, "cannot open %s\n", home.file.c_str());
        return 1;
    }
    db.setIsolation(1);
    db.setAutocommit(false);
    Schema::ensureSchema(db);
    seed(home.file);

    IcsExport::Job job;
    std::string who;
    for (int e = 1; e <= employeeCount; ++e) {
        job.employees.push_back({std::to_string(e), "person" + std::to_string(e)});
        who += std::string(who.empty() ? "" : " or ") + "entries.EMPLOYEE_ID=" + std::to_string(e);
    }
    job.from = DateTime::encodeDate(2024, 1, 8);
    job.until = DateTime::encodeDate(2024, 1, 13);
    job.file = home.dir.filePath("plan.ics").toStdString();

    Query q;
    db.link(&q);
    std::size_t rows = 0;
    const double read = medianMilliseconds([&] {
        rows = 0;
        const Dialect& sql = q.dialect();
        q.execSQL(Cells::entrySelect() + " where (" + who + ") and entries.DATE_FROM<" +
                      sql.dateTime(job.until) + " and entries.DATE_UNTIL>" +
                      sql.dateTime(job.from) + Cells::entryOrder(),
                  25);
        Cell cell;
        while (q.next()) {
            Cells::readEntryRow(q, cell);
            ++rows;
        }
    });
    db.unlink(&q);

    const auto start = std::chrono::steady_clock::now();
    IcsExport::Result result = IcsExport::run(db, job);
    const double first =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    const double exported = medianMilliseconds([&] { result = IcsExport::run(db, job); });

    std::printf("entries read by the plan's statement: %zu in %.1f ms\n", rows, read);
    std::printf("first export (records %zu identities): %.1f ms\n", result.events, first);
    std::printf("export of an unchanged plan: %zu events, %.1f ms, file %lld bytes\n",
                result.events, exported,
                static_cast<long long>(QFileInfo(QString::fromStdString(job.file)).size()));
    std::printf("ratio export / plan read: %.1f\n", exported / read);
    return result.events == rows ? 0 : 1;
}
