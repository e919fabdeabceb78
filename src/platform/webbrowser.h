#pragma once
// Whether the desktop can show a web page: the help page is opened through
// the desktop, which hands it on silently even when nothing can show it.

#include <string>

// True when $BROWSER names a program, the desktop associates a program with
// HTML pages (xdg-mime), or one of the usual browsers is on the PATH.
bool desktopShowsWebPages();
