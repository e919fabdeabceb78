#pragma once
// The desktop around the program: which files start programs (never started
// from here), which program the desktop associates with a file, starting it
// for viewing or for editing, and waiting for it with the windows painted
// but closed to input.

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QProcess;

namespace Shell {

// A file that starts a program rather than opening a document: the masks
// *.cmd, *.exe, *.com, *.bat and other programs, scripts and desktop
// launchers by name or content, and any file with an execute permission
// bit. Folders are not programs.
bool startsProgram(const std::string& path);

// The program the desktop associates with a file (or a folder).
struct Program {
    std::string desktopFile;       // the desktop entry it comes from
    std::vector<std::string> exec; // the entry's command words, field codes unexpanded

    // The office suite: edited with a profile of its own, viewed read-only.
    bool office() const;
    // The command that opens path: the program first.
    std::vector<std::string> command(const std::string& path) const;
};

// From the file's MIME type and the desktop's associations (xdg-mime);
// nullopt when the desktop has none.
std::optional<Program> associatedProgram(const std::string& path);

// The words of a desktop entry's Exec value (its quoting rules applied).
std::vector<std::string> splitExec(const std::string& exec);

// The command that opens path for editing. The office gets officeArguments
// (its own profile, so that it is a process of its own that lives until its
// window closes, and the settings the program pins) and, when startMacroUrl
// is not empty, the macro to run on the document at its start.
std::vector<std::string> editCommand(const Program& program, const std::string& path,
                                     const std::vector<std::string>& officeArguments,
                                     const std::string& startMacroUrl);

// Opens path for viewing: the office read-only, other files and folders
// with the desktop's default action. False when nothing started, or the
// program ended at once with a failure (watched a moment, 1.5 seconds at
// most); a program that runs on is left running. The office views with
// officeArguments (its own profile and the settings the program pins) and
// shows no recovery of other documents.
bool openForViewing(const std::string& path,
                    const std::function<std::vector<std::string>()>& officeArguments = {});

// Returns when process has ended, the windows painted meanwhile (see
// ::waitPainted).
void waitPainted(QProcess& process);

} // namespace Shell
