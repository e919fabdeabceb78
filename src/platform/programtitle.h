#pragma once
// The program's own titles. The toolkit's application display name is never
// set: on X11 it would be appended to every window title (" — Velkora"), and
// the titles must read exactly as designed.

#include <string>

// "Velkora": the application title, the caption of the standard error box.
std::string applicationTitle();

// "Velkora v" + major + "." + minor + release of the project version, e.g.
// "Velkora v4.05" for 4.0.5: the planner's title and the log's title line.
std::string versionText();
