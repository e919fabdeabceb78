/*
 * Carries out the command-line export from arguments to exit code, without a window. run parses
 * first, so a bad command line ends before any connection is made; it then connects and calls
 * exportPlan, which checks for the plan's table, turns employee names into ids and hands a job to
 * IcsExport::run. Exceptions become the failure code at two levels: exportPlan catches those of
 * the export, run those of connecting.
 */
#include "planner/icscommand.h"

#include "data/connectionsetting.h"
#include "data/odbc.h"
#include "data/query.h"
#include "data/schema.h"
#include "planner/icsexport.h"

#include <QCoreApplication>
#include <QDate>
#include <QFileInfo>

#include <cstring>
#include <iostream>

namespace IcsCommand {

namespace {

const char* const usage =
    "usage: velkora --export-ics FILE [--employee NAME]... [--from YYYY-MM-DD] "
    "[--to YYYY-MM-DD] [--busy-only] [--per-employee DIR] [--connect STRING]";

// A day in the strict form YYYY-MM-DD.
std::optional<TDateTime> dayOf(const std::string& text) {
    // Length and dashes are tested first, then Qt rejects days that do not exist: 2024-02-30 has
    // the right shape but gives an invalid date.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-')
        return std::nullopt;
    const QDate day = QDate::fromString(QString::fromStdString(text), QStringLiteral("yyyy-MM-dd"));
    if (!day.isValid())
        return std::nullopt;
    return DateTime::fromQDate(day);
}

// Walks the arguments: options with a value as "--name value" or "--name=value".
class Walk {
public:
    Walk(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}

    // Steps before it tests, so the first call lands on argument 1 and skips the program name.
    // name() and value() read argv_[index_] unchecked, so they may only follow a call that
    // returned true.
    bool next() { return ++index_ < argc_; }
    // The option's name at the current argument ("--from" of "--from=x").
    std::string name() const {
        const std::string argument = argv_[index_];
        const std::size_t equals = argument.find('=');
        return argument.rfind("--", 0) == 0 && equals != std::string::npos
                   ? argument.substr(0, equals)
                   : argument;
    }
    // The option's value; false when there is none (the next argument is
    // another option: "--name=--value" gives such a value).
    bool value(std::string& out) {
        // Call this after name() and once per option: in the two-argument form it moves index_ on
        // to the value, which name() would then return.
        const std::string argument = argv_[index_];
        if (const std::size_t equals = argument.find('=');
            argument.rfind("--", 0) == 0 && equals != std::string::npos) {
            // Only the first '=' splits, so "--connect=DSN=plan" gives "DSN=plan". "--from=" gives
            // an empty value and true; parse refuses that itself.
            out = argument.substr(equals + 1);
            return true;
        }
        // On failure index_ stays where it is. A value with a single leading dash is accepted
        // here.
        if (index_ + 1 >= argc_ || std::strncmp(argv_[index_ + 1], "--", 2) == 0)
            return false;
        out = argv_[++index_];
        return true;
    }

private:
    int argc_;
    const char* const* argv_;
    int index_ = 0;
};

struct Staff {
    std::vector<IcsExport::Employee> all; // every employee of any schedule, by id
};

Staff readStaff(Query& q) {
    Staff staff;
    // The join drops persons who are in no schedule, and distinct folds the repeated rows of those
    // in several. The order by id also fixes the order in which employees are exported. Columns
    // are counted from 1.
    q.execSQL("select distinct personal.PERSONAL_ID,personal.LASTNAME from personal inner join "
              "employees on employees.PERSONAL_ID=personal.PERSONAL_ID order by "
              "personal.PERSONAL_ID",
              100);
    while (q.next())
        staff.all.push_back({q.asText(q.fieldByColumn(1)), q.asText(q.fieldByColumn(2))});
    return staff;
}

// The employees the names ask for (every one when there is no name); the
// first name that matches nobody goes to missing.
std::vector<IcsExport::Employee> chosen(const Staff& staff, const std::vector<std::string>& names,
                                        std::string& missing) {
    if (names.empty())
        return staff.all;
    std::vector<IcsExport::Employee> out;
    for (const std::string& name : names) {
        bool found = false;
        for (const IcsExport::Employee& employee : staff.all) {
            // The match is exact, including case. There is no break after a hit, so all employees
            // who share a name are taken.
            if (employee.name != name)
                continue;
            found = true;
            bool listed = false;
            // Compares ids, so a name given twice on the command line still yields each employee
            // once.
            for (const IcsExport::Employee& taken : out)
                listed = listed || taken.id == employee.id;
            if (!listed)
                out.push_back(employee);
        }
        // An empty missing means that everybody was found. This works because parse refuses empty
        // names.
        if (!found && missing.empty())
            missing = name;
    }
    return out;
}

} // namespace

bool requested(int argc, const char* const* argv) {
    // 13 is the length of "--export-ics=", so both forms of the option count, while a longer word
    // such as "--export-icsx" does not.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--export-ics") == 0 ||
            std::strncmp(argv[i], "--export-ics=", 13) == 0)
            return true;
    return false;
}

std::optional<Arguments> parse(int argc, const char* const* argv, TDateTime today,
                               std::string& error) {
    Arguments arguments;
    bool haveFile = false;
    std::optional<TDateTime> from;
    std::optional<TDateTime> to;
    Walk walk(argc, argv);
    // Returns nullopt, so that each check can set the reason and leave parse in one statement.
    auto fail = [&error](const std::string& reason) {
        error = reason;
        return std::nullopt;
    };
    while (walk.next()) {
        const std::string option = walk.name();
        std::string value;
        if (option == "--busy-only") {
            arguments.busyOnly = true;
            continue;
        }
        const bool takesValue = option == "--export-ics" || option == "--employee" ||
                                option == "--from" || option == "--to" ||
                                option == "--per-employee" || option == "--connect";
        // Tested before value() is called, so an unknown last argument is reported as unknown and
        // not as lacking a value.
        if (!takesValue)
            return fail("unknown argument '" + option + "'");
        if (!walk.value(value) || value.empty())
            return fail(option + " needs a value");
        if (option == "--export-ics") {
            if (haveFile)
                return fail("--export-ics is given twice");
            arguments.file = value;
            haveFile = true;
        } else if (option == "--employee") {
            // Names add up over repeated options, whereas a repeated --from, --to or
            // --per-employee replaces the earlier one.
            arguments.employees.push_back(value);
        } else if (option == "--from" || option == "--to") {
            const std::optional<TDateTime> day = dayOf(value);
            if (!day)
                return fail(option + " '" + value + "' is not a date of the form YYYY-MM-DD");
            (option == "--from" ? from : to) = day;
        } else if (option == "--per-employee") {
            // Checked while parsing, so a wrong folder is reported before the database is opened.
            if (!QFileInfo(QString::fromStdString(value)).isDir())
                return fail("--per-employee '" + value + "' is not a folder");
            arguments.folder = value;
        }
        // --connect: the connection setting reads it.
    }
    if (!haveFile)
        return fail("--export-ics FILE is missing");
    // With --from 2024-03-04 alone, --to becomes 2024-03-10, seven days in all. With --to alone
    // the first day is today, so an earlier --to fails the check below. Equal days pass and export
    // one day.
    arguments.from = from.value_or(DateTime::datePart(today));
    arguments.to = to.value_or(arguments.from + 6);
    if (arguments.to < arguments.from)
        return fail("--to lies before --from");
    return arguments;
}

int exportPlan(Odbc& db, const Arguments& arguments, std::ostream& out, std::ostream& err) {
    try {
        IcsExport::Job job;
        {
            // The block limits q to the name lookup: it is unlinked and gone before IcsExport::run
            // uses the same connection.
            Query q;
            db.link(&q);
            if (!Schema::tableExists(q, "entries")) {
                db.unlink(&q);
                err << "velkora: the database holds no plan\n";
                return exitFailed;
            }
            const Staff staff = readStaff(q);
            db.unlink(&q);
            std::string missing;
            job.employees = chosen(staff, arguments.employees, missing);
            if (!missing.empty()) {
                // A wrong name shows only after the database was read, yet it counts as a bad
                // argument and gets the usage text too.
                err << "velkora: no employee is named '" << missing << "'\n" << usage << "\n";
                return exitBadArguments;
            }
        }
        job.from = arguments.from;
        // arguments.to is the last day itself, the job wants the end of the span: for 2024-03-10
        // this is 2024-03-11 at 0:00, which covers the whole last day.
        job.until = arguments.to + 1;
        job.busyOnly = arguments.busyOnly;
        job.file = arguments.file;
        job.folder = arguments.folder;
        const IcsExport::Result result = IcsExport::run(db, job);
        out << "Wrote " << result.events << " events of " << job.employees.size()
            << " employees to";
        for (const std::string& file : result.files)
            out << " " << file;
        out << "\n";
        return exitWritten;
    } catch (const std::exception& e) {
        err << "velkora: the export failed: " << e.what() << "\n";
        return exitFailed;
    }
}

int run(int argc, char* argv[]) {
    // Made before any other Qt use and kept until the command ends. The core application needs no
    // display, so a timer can start the command.
    const QCoreApplication application(argc, argv);
    std::string error;
    const std::optional<Arguments> arguments = parse(argc, argv, DateTime::date(), error);
    if (!arguments) {
        std::cerr << "velkora: " << error << "\n" << usage << "\n";
        return exitBadArguments;
    }
    try {
        Odbc db;
        // Reads the command line again for --connect, which parse accepted but did not store.
        db.connect(ConnectionSetting::connectionString(argc, argv));
        if (!db.connected()) {
            std::cerr << "velkora: the database did not open\n";
            return exitFailed;
        }
        db.setIsolation(1);
        db.setAutocommit(false);
        return exportPlan(db, *arguments, std::cout, std::cerr);
    } catch (const std::exception& e) {
        // exportPlan handles its own exceptions, so what arrives here comes from setting up the
        // connection.
        std::cerr << "velkora: the database did not open: " << e.what() << "\n";
        return exitFailed;
    }
}

} // namespace IcsCommand
