/*
 * Builds named factories for the windows of the start-up sequence. Building the list constructs no
 * window: each entry pairs a name with a callable, and the window is made when that callable runs.
 * Two templates supply the callables for the secondary windows, the second wrapping the first to
 * notify the planner afterwards.
 */
#include "planner/startupwindows.h"

#include "archive/farchive.h"
#include "archive/fdetails.h"
#include "planner/ffind.h"
#include "planner/fmain.h"
#include "planner/fprint.h"
#include "planner/frange.h"
#include "settings/fcodes.h"
#include "settings/foptions.h"
#include "worklists/fcomplete.h"
#include "worklists/fcreated.h"
#include "worklists/fentries.h"
#include "worklists/fpending.h"
#include "worklists/fschedule.h"

#include <memory>

namespace {

// A window of the start-up sequence that sets its program-wide instance.
template <class Window> StartupWindow startupWindow(const char* name, Window*& instance) {
    return {name, [&instance] {
                auto window = std::make_unique<Window>();
                // The global is a plain observer while the returned pointer owns the window. It is
                // set after the constructor returns, so code inside the constructor still sees the
                // old value.
                instance = window.get();
                return window;
            }};
}

// The same, then the planner learns that the window exists.
template <class Window>
StartupWindow startupWindowThen(const char* name, Window*& instance, void (TFmain1::*made)()) {
    return {name, [name, &instance, made] {
                auto window = startupWindow(name, instance).create();
                // Fmain1 is tested when the window is made, not when the list is built; without a
                // planner the notice is skipped.
                if (Fmain1)
                    (Fmain1->*made)();
                return window;
            }};
}

} // namespace

namespace StartupWindows {

StartupWindow planner(const std::string& connection) {
    return {"Fmain1", [connection] { return std::make_unique<TFmain1>(connection); }};
}

std::vector<StartupWindow> others() {
    return {
        startupWindow("Foptions1", Foptions1),
        startupWindow("Farchive1", Farchive1),
        startupWindow("Fdetails1", Fdetails1),
        startupWindow("Frange1", Frange1),
        startupWindow("Fprint1", Fprint1),
        startupWindow("Ffind1", Ffind1),
        startupWindowThen("Fpending1", Fpending1, &TFmain1::pendingWindowCreated),
        startupWindow("Fcomplete1", Fcomplete1),
        startupWindow("Fcodes1", Fcodes1),
        startupWindow("Fentries1", Fentries1),
        startupWindow("Fcreated1", Fcreated1),
        startupWindowThen("Fschedule1", Fschedule1, &TFmain1::scheduleWindowCreated),
    };
}

} // namespace StartupWindows
