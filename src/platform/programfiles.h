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

} // namespace ProgramFiles
