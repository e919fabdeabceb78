// The entry point: the application object with its exception hook, the main
// window (which opens the connection), then the other windows, each created
// once; the message loop runs until the main window closes.

#include "app/application.h"
#include "app/backupcommands.h"
#include "app/fbase.h"
#include "app/startupmark.h"
#include "archive/farchive.h"
#include "archive/fdetails.h"
#include "data/connectionsetting.h"
#include "planner/ffind.h"
#include "planner/fmain.h"
#include "planner/fprint.h"
#include "planner/frange.h"
#include "planner/icscommand.h"
#include "platform/endsignals.h"
#include "platform/exceptions.h"
#include "platform/filemodes.h"
#include "platform/programfiles.h"
#include "settings/fcodes.h"
#include "settings/foptions.h"
#include "worklists/fcomplete.h"
#include "worklists/fcreated.h"
#include "worklists/fentries.h"
#include "worklists/fpending.h"
#include "worklists/fschedule.h"

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>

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
    // Before anything is written or reads the arguments: files for their
    // owner only, and no password left in the process list.
    FileModes::usePrivateModes();
    const std::optional<std::string> connectOption =
        ConnectionSetting::takeConnectionOption(argc, argv);
    // The backup commands run without a window and end the program.
    if (const std::optional<int> exitCode = BackupCommands::run(argc, argv))
        return *exitCode;
    // A write to an office that has gone must be an error the program reports,
    // not the end of the program.
    std::signal(SIGPIPE, SIG_IGN);
    // The plan as iCalendar, without a window.
    if (IcsCommand::requested(argc, argv))
        return IcsCommand::run(argc, argv);
    VelkoraApplication app(argc, argv);
    // The end of the session ends the program as a terminate answer does:
    // the windows go, an open change is rolled back.
    const EndSignals endSignals([](int) { Exceptions::terminateApplication(); });
    TFbase1::startDocumentServices();
    StartupMark::watchFirstPaint("RowGrid");
    const std::string connection = ConnectionSetting::connectionString(connectOption);
    // A practice that shares its data folder with a group shares what is made there.
    FileModes::useModesFor(
        {ProgramFiles::dataFolder(),
         std::filesystem::path(BackupCommands::databaseFile(connection)).parent_path().string()});

    const StartupWindow planner{"Fmain1", [&] { return std::make_unique<TFmain1>(connection); }};
    // The other windows, created once in this order and hidden when closed:
    // Foptions1, Farchive1, Fdetails1, Frange1, Fprint1, Ffind1, Fpending1,
    // Fcomplete1, Fcodes1, Fentries1, Fcreated1, Fschedule1.
    const std::vector<StartupWindow> windows{
        startupWindow("Foptions1", Foptions1),
        startupWindow("Farchive1", Farchive1),
        startupWindow("Fdetails1", Fdetails1),
        startupWindow("Frange1", Frange1),
        startupWindow("Fprint1", Fprint1),
        startupWindow("Ffind1", Ffind1),
        // The planner's "&Pending..." waits for the window and its lists.
        {"Fpending1",
         [] {
             auto window = startupWindow("Fpending1", Fpending1).create();
             Fmain1->pendingWindowCreated();
             return window;
         }},
        startupWindow("Fcomplete1", Fcomplete1),
        startupWindow("Fcodes1", Fcodes1),
        startupWindow("Fentries1", Fentries1),
        startupWindow("Fcreated1", Fcreated1),
        // The planner's "&Schedule..." waits for the wizard.
        {"Fschedule1",
         [] {
             auto window = startupWindow("Fschedule1", Fschedule1).create();
             Fmain1->scheduleWindowCreated();
             return window;
         }},
    };

    // Today's copy of the embedded database, once the planner has opened it.
    DailyBackup dailyBackup(connection);
    return runStartup(planner, windows, [&] {
        dailyBackup.start(Fmain1);
        runMainWindow(*Fmain1);
    });
}
