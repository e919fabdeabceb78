#pragma once
// Help > About and the program's icon: what the program is, its version and
// licence, and where it keeps the practice's data and its settings.

#include <QIcon>

#include <string>

// The text of the About box; its first line is the version text.
std::string aboutText();

// The program's icon in the sizes the desktop asks for (16 to 256 pixels).
QIcon programIcon();

// The box that says where the help page is, when no browser can show it.
std::string helpPageWithoutBrowserText(const std::string& path);
