// The entry point: the application object with its exception hook, the main
// window (which opens the connection), then the other windows, each created
// once; the message loop runs until the main window closes.

#include "app/application.h"
#include "app/fbase.h"
#include "data/connectionsetting.h"
#include "planner/ffind.h"
#include "planner/fmain.h"
#include "planner/fprint.h"
#include "planner/frange.h"
#include "settings/fcodes.h"
#include "settings/foptions.h"

#include <csignal>

namespace {

// A window of the start-up sequence that sets its program-wide instance.
template <class Window> StartupWindow startupWindow(const char* name, Window*& instance) {
    return {name, [&instance] {
                auto window = std::make_unique<Window>();
                instance = window.get();
                return window;
            }};
}

} // namespace

int main(int argc, char* argv[]) {
    // Writing to a pipe whose reader has gone (the word processor's, a
    // program's) fails like any other write instead of ending the program.
    std::signal(SIGPIPE, SIG_IGN);
    VelkoraApplication app(argc, argv);
    TFbase1::startDocumentServices();
    const std::string connection = ConnectionSetting::connectionString(argc, argv);

    const StartupWindow planner{"Fmain1", [&] { return std::make_unique<TFmain1>(connection); }};
    // The other windows, created once in this order and hidden when closed:
    // Foptions1, Farchive1, Fdetails1, Frange1, Fprint1, Ffind1, Fpending1,
    // Fcomplete1, Fcodes1, Fentries1, Fcreated1, Fschedule1.
    const std::vector<StartupWindow> windows{
        startupWindow("Foptions1", Foptions1), startupWindow("Frange1", Frange1),
        startupWindow("Fprint1", Fprint1),     startupWindow("Ffind1", Ffind1),
        startupWindow("Fcodes1", Fcodes1),
    };

    return runStartup(planner, windows, [] { runMainWindow(*Fmain1); });
}
