#pragma once
// The plan as iCalendar without a window, for a practice that publishes its
// employees' weeks from a timer:
//
//   velkora --export-ics FILE [--employee NAME]... [--from YYYY-MM-DD]
//           [--to YYYY-MM-DD] [--busy-only] [--per-employee DIR] [--connect STRING]
//
// Without --employee every employee of every schedule is exported; --from
// defaults to today and --to to six days after --from (both days included).
// --per-employee also writes one calendar per employee into DIR (an existing
// folder). Exit codes: 0 written, 2 bad arguments (with the usage), 1 the
// export failed (the database or a file); messages go to standard error,
// what was written to standard output.

#include "platform/datetime.h"

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

class Odbc;

namespace IcsCommand {

inline constexpr int exitWritten = 0;
inline constexpr int exitFailed = 1;
inline constexpr int exitBadArguments = 2;

struct Arguments {
    std::string file;
    std::vector<std::string> employees; // names; empty: every employee
    TDateTime from = 0;                 // first and last day
    TDateTime to = 0;
    bool busyOnly = false;
    std::string folder;
};

// True when the command line asks for an export.
bool requested(int argc, const char* const* argv);

// The arguments, or nullopt with the reason in error. today is the default
// first day. --connect and its value are the connection's and are skipped.
std::optional<Arguments> parse(int argc, const char* const* argv, TDateTime today,
                               std::string& error);

// Exports on a connected database; messages to out and err; the exit code.
int exportPlan(Odbc& db, const Arguments& arguments, std::ostream& out, std::ostream& err);

// The whole command: parses, connects (the program's connection setting)
// and exports; the exit code.
int run(int argc, char* argv[]);

} // namespace IcsCommand
