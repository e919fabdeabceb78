#pragma once
// Where the program keeps its own files and finds the data it ships.
//
// An installed program (<prefix>/bin/velkora) finds its shipped data in
// <prefix>/share/velkora and keeps every user's files in that user's
// configuration folder. A program run from its build folder finds both in
// that folder, where the build writes the default settings and templates.

#include <string>

namespace ProgramFiles {

// The program's home folder: VELKORA_HOME when set; else, for an installed
// program, $XDG_CONFIG_HOME/velkora (~/.config/velkora); else the folder of
// the executable when writable, otherwise the same configuration folder. The
// folder chosen is created when missing.
std::string homeFolder();

// The home folder of a program whose executable lies in programFolder.
std::string homeFolderFor(const std::string& programFolder);

// The folder of the practice's data (the embedded database, its backups, the
// documents and templates): VELKORA_HOME when set, else
// $XDG_DATA_HOME/velkora (~/.local/share/velkora), installed or run from a
// build folder alike, so that a rebuild never touches the data. Created,
// readable by the user only, when missing.
std::string dataFolder();

// The home folder + "velkora" + extension, e.g. programPath(".cfg").
std::string programPath(const std::string& extension);

// The folder of the executable itself.
std::string executableFolder();

// True when programFolder is the bin folder of an installation, i.e. the
// shipped data lies beside it in ../share/velkora.
bool installedAt(const std::string& programFolder);

// The folder of the shipped data (default settings velkora.cfg, templates/,
// macros/, help/) for a program in programFolder: <prefix>/share/velkora for
// an installation, else programFolder itself (a build folder).
std::string shippedFolderFor(const std::string& programFolder);

// A file or folder the program ships, e.g. shippedPath("velkora.cfg"),
// shippedPath("templates"); the path whether or not it exists.
std::string shippedPath(const std::string& name);

// The user's own folders for what the program keeps per user and never
// shares: $XDG_STATE_HOME/velkora (~/.local/state/velkora) for locks and
// logs, $XDG_CACHE_HOME/velkora (~/.cache/velkora) for what can be made
// again. Created, readable by the user only, on first use.
std::string userStateFolder();
std::string userCacheFolder();

// The program's Basic macro library as the installation ships it (read,
// never written).
std::string macroLibraryFolder();

// Puts the document templates the program ships into folder when it is
// missing or empty (the first run of a user or of an installation); a
// folder that holds anything is left alone. The number of files copied.
int installShippedTemplates(const std::string& folder,
                            const std::string& shipped = shippedPath("templates"));

} // namespace ProgramFiles
