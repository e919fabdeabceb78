#pragma once
// Where the program keeps its own files: the configuration, the log and the
// settings live in the program's home folder.

#include <string>

namespace ProgramFiles {

// The folder of the executable when it is writable, else
// $XDG_CONFIG_HOME/velkora (created on first use); VELKORA_HOME overrides both.
std::string homeFolder();

// The home folder + "velkora" + extension, e.g. programPath(".cfg").
std::string programPath(const std::string& extension);

// The folder of the executable itself (where the build installs defaults).
std::string executableFolder();

} // namespace ProgramFiles
