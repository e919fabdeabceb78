// The entry point: the application object with its exception hook, the main
// window (which opens the connection), then the other windows, each created
// once, right after the plan's first painting; the message loop runs until
// the main window closes.

#include "app/afterfirstpaint.h"
#include "app/application.h"
#include "app/backupcommands.h"
#include "app/fbase.h"
#include "app/startupmark.h"
#include "data/connectionsetting.h"
#include "planner/fmain.h"
#include "planner/icscommand.h"
#include "planner/startupwindows.h"
#include "platform/endsignals.h"
#include "platform/exceptions.h"
#include "platform/filemodes.h"
#include "platform/programfiles.h"

#include <csignal>
#include <filesystem>
#include <optional>
#include <string>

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
    // What the first painted plan does not need follows its painting.
    AfterFirstPaint afterFirstPaint;
    TFbase1::startDocumentServices();
    StartupMark::watchFirstPaint("RowGrid");
    const std::string connection = ConnectionSetting::connectionString(connectOption);
    // A practice that shares its data folder with a group shares what is made there.
    FileModes::useModesFor(
        {ProgramFiles::dataFolder(),
         std::filesystem::path(BackupCommands::databaseFile(connection)).parent_path().string()});

    // Today's copy of the embedded database, once the planner has opened it.
    DailyBackup dailyBackup(connection);
    return runStartup(StartupWindows::planner(connection), StartupWindows::others(), [&] {
        AfterFirstPaint::run([&] { dailyBackup.start(Fmain1); });
        runMainWindow(*Fmain1);
    });
}
