#pragma once
// Where the program keeps its own files: the configuration, the log and the
// settings live in the program's home folder.

#include <string>

namespace ProgramFiles {

// The folder of the executable when it is writable, else
// $XDG_CONFIG_HOME/velkora (created on first use); VELKORA_HOME overrides both.
std::string homeFolder();

// The home folder of a program whose executable lies in programFolder:
// VELKORA_HOME when set, else that folder when writable, else the user's
// configuration folder. The folder chosen is created when missing.
std::string homeFolderFor(const std::string& programFolder);

// The home folder + "velkora" + extension, e.g. programPath(".cfg").
std::string programPath(const std::string& extension);

// The folder of the executable itself (where the build installs defaults).
std::string executableFolder();

// The user's own folders for what the program keeps per user and never
// shares: $XDG_STATE_HOME/velkora (~/.local/state/velkora) for locks and
// logs, $XDG_CACHE_HOME/velkora (~/.cache/velkora) for what can be made
// again. Created, readable by the user only, on first use.
std::string userStateFolder();
std::string userCacheFolder();

// The program's Basic macro library as the installation ships it (read,
// never written).
std::string macroLibraryFolder();

} // namespace ProgramFiles
