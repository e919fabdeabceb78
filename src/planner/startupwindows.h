#pragma once
// The windows of the program's start: the planner, which opens the
// connection, and the twelve others in their fixed order, each setting its
// program-wide instance when made.

#include "app/application.h"

#include <string>
#include <vector>

namespace StartupWindows {

// The planner window on connection (the program's setting when empty).
StartupWindow planner(const std::string& connection);

// Foptions1, Farchive1, Fdetails1, Frange1, Fprint1, Ffind1, Fpending1,
// Fcomplete1, Fcodes1, Fentries1, Fcreated1, Fschedule1; the planner's
// "&Pending..." and "&Schedule..." wait for their windows.
std::vector<StartupWindow> others();

} // namespace StartupWindows
