// Editing a document in the real office on a virtual display: the program
// starts the office with a profile of its own and the start macro, waits
// while the document window is open, and afterwards tells a changed file
// from an unchanged one. Macros stored in the document never run there,
// even after a user lowered the office's macro security.

#include "app/configfile.h"
#include "app/fbase.h"
#include "platform/docfiles.h"
#include "platform/office/officeprofile.h"
#include "platform/shell.h"
#include "support/dialoganswerer.h"
#include "support/officeuser.h"
#include "support/savedproperty.h"
#include "support/testdocuments.h"
#include "support/widgetsenvironment.h"
#include "support/xvfbdisplay.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <QTemporaryDir>

#include <signal.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The settings in a home folder of the test's own, the office's profiles
// and locks in user folders of its own.
class EditEnvironment : public WidgetsEnvironment {
public:
    void SetUp() override {
        const std::string folder = home.path().toStdString();
        setenv("VELKORA_HOME", folder.c_str(), 1);
        setenv("XDG_STATE_HOME", (folder + "/state").c_str(), 1);
        setenv("XDG_CACHE_HOME", (folder + "/cache").c_str(), 1);
        WidgetsEnvironment::SetUp();
    }
    static inline QTemporaryDir home;
    static std::string profiles() { return home.path().toStdString() + "/cache/velkora/office"; }
};

[[maybe_unused]] testing::Environment* const widgets =
    testing::AddGlobalTestEnvironment(new EditEnvironment);

// The processes of the office that edits with a profile below the home folder.
std::vector<pid_t> editingOffices() {
    if (EditEnvironment::home.path().isEmpty())
        return {};
    return OfficeUsers::editingOffices(EditEnvironment::profiles());
}

class OfficeEditTest : public testing::Test {
protected:
    void SetUp() override {
        if (!WordProcessor::available())
            GTEST_SKIP() << "word processor not available: LibreOffice or its SDK is not installed";
        display = std::make_unique<XvfbDisplay>();
        if (!display->running())
            GTEST_SKIP() << "Xvfb is not installed: no display for editing in the office";
        config.documentsPath = folder.path().toStdString();
        file = folder.path().toStdString() + "/letter.odt";
        fs::copy_file(fs::path(VELKORA_BINARY_DIR) / "templates" / "letter.odt", file);
        const std::optional<Shell::Program> program = Shell::associatedProgram(file);
        if (!program || !program->office())
            GTEST_SKIP() << "the desktop does not open .odt files with LibreOffice";
        window.show();
    }

    bool edit(std::int64_t& size) { return edit(file, size); }
    bool edit(const std::string& path, std::int64_t& size) {
        const TDateTime stamp = fileTimeToDateTime(findFile(path).lastWrite);
        return window.shellExecute(path, size, "DocPending", true, stamp);
    }

    void TearDown() override { config.documentsPath.clear(); }

    QTemporaryDir folder;
    std::unique_ptr<XvfbDisplay> display;
    std::string file;
    TFbase1 window;
};

TEST_F(OfficeEditTest, TheProgramWaitsForTheOfficeWindowAndSeesNoChange) {
    const std::string before = readFile(file);
    std::int64_t size = -1;
    bool changed = true;
    const auto start = std::chrono::steady_clock::now();
    {
        OfficeUser user(file, EditEnvironment::profiles(), [] {});
        changed = edit(size);
        EXPECT_TRUE(user.sawDocumentOpen) << "the program returned before the document opened";
        EXPECT_TRUE(user.sawStartMacro);
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("[ timing ] editing in the office, profile prepared on first use: %.1f s\n",
                seconds);
    EXPECT_FALSE(changed);
    EXPECT_EQ(size, -1);
    EXPECT_EQ(readFile(file), before);
    const std::string macros =
        readFile(EditEnvironment::profiles() + "/edit0/user/basic/script.xlc");
    EXPECT_NE(macros.find("library:name=\"Velkora\""), std::string::npos)
        << "the edit profile has the program's library";
    EXPECT_TRUE(editingOffices().empty());
}

TEST_F(OfficeEditTest, AFileSavedWhileTheWindowIsOpenIsReportedWithItsSize) {
    std::int64_t size = -1;
    bool changed = false;
    {
        OfficeUser user(file, EditEnvironment::profiles(),
                        [this] { std::ofstream(file, std::ios::app) << "saved meanwhile"; });
        changed = edit(size);
        EXPECT_TRUE(user.sawDocumentOpen);
    }
    EXPECT_TRUE(changed);
    EXPECT_EQ(size, static_cast<int>(fs::file_size(file)));
    EXPECT_TRUE(editingOffices().empty());
}

TEST_F(OfficeEditTest, WhatTheStartMacroWroteIsInTheFileTheUserSaves) {
    if (!OfficeUsers::keysToolAvailable())
        GTEST_SKIP() << "xdotool is not installed: no keys to play into the office window";
    std::int64_t size = -1;
    bool changed = false;
    bool saved = false;
    {
        OfficeUser user(file, EditEnvironment::profiles(),
                        [&] { saved = OfficeUsers::saveWithKeys(file); });
        changed = edit(size);
    }
    ASSERT_TRUE(saved) << "the office did not save on Ctrl+S";
    EXPECT_TRUE(changed);
    EXPECT_EQ(size, static_cast<int>(fs::file_size(file)));
    EXPECT_THAT(savedDocumentProperty(file, "DocPending"), testing::StartsWith("20"))
        << "the start macro's mark is in the saved document";
    // The office was ended, not closed: the program clears the lock it left.
    const std::string lock = folder.path().toStdString() + "/.~lock.letter.odt#";
    EXPECT_FALSE(fs::exists(lock)) << readFile(lock);
    EXPECT_TRUE(editingOffices().empty());
}

// Whether the file is there within the limit.
bool fileAppears(const std::string& path, std::chrono::seconds limit = 90s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(path) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(100ms);
    return fs::exists(path);
}

// The office's settings file of a profile with the macro security lowered
// to "low" (every macro runs without a question), as a user would set it.
void lowerMacroSecurity(const std::string& profileFolder) {
    const std::string low =
        "<item oor:path=\"/org.openoffice.Office.Common/Security/Scripting\">"
        "<prop oor:name=\"MacroSecurityLevel\" oor:op=\"fuse\"><value>0</value></prop></item>\n"
        "<item oor:path=\"/org.openoffice.Office.Common/Misc\">"
        "<prop oor:name=\"ShowTipOfTheDay\" oor:op=\"fuse\"><value>false</value></prop></item>\n";
    const std::string path = profileFolder + "/user/registrymodifications.xcu";
    std::string settings = readFile(path);
    if (settings.empty())
        settings = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                   "<oor:items xmlns:xs=\"http://www.w3.org/2001/XMLSchema\" "
                   "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                   "xmlns:oor=\"http://openoffice.org/2001/registry\">\n</oor:items>\n";
    settings.insert(settings.rfind("</oor:items>"), low);
    fs::create_directories(profileFolder + "/user");
    std::ofstream(path, std::ios::trunc) << settings;
}

TEST_F(OfficeEditTest, TheDocumentsOwnMacroNeverRunsEvenWithTheSecurityLowered) {
    const std::string marker = folder.path().toStdString() + "/marker";
    const std::string own = folder.path().toStdString() + "/own.odt";
    ASSERT_TRUE(TestDocuments::writeDocumentWithOpenMacro(own, marker, {"[[DocPending]]"}));
    std::int64_t size = -1;
    {
        // A first editing session prepares the profile; its user then lowers
        // the macro security.
        OfficeUser user(file, EditEnvironment::profiles(), [] {});
        edit(size);
    }
    lowerMacroSecurity(EditEnvironment::profiles() + "/edit0");
    {
        OfficeUser user(own, EditEnvironment::profiles(), [] {});
        edit(own, size);
        EXPECT_TRUE(user.sawDocumentOpen);
    }
    std::this_thread::sleep_for(500ms);
    EXPECT_FALSE(fs::exists(marker)) << "the document's own macro ran in edit mode";

    // The control: the desktop's office with a profile of its own, lowered
    // the same way, runs the same macro when it opens such a document.
    const std::string control = folder.path().toStdString() + "/control";
    const std::string copy = folder.path().toStdString() + "/copy.odt";
    ASSERT_TRUE(TestDocuments::writeDocumentWithOpenMacro(copy, marker, {"[[DocPending]]"}));
    lowerMacroSecurity(control);
    const std::optional<Shell::Program> program = Shell::associatedProgram(copy);
    ASSERT_TRUE(program);
    std::vector<std::string> command = program->command(copy);
    command.insert(command.begin() + 1, "-env:UserInstallation=" + fileUrl(control));
    QProcess office;
    office.setProgram(QString::fromStdString(command.front()));
    for (std::size_t i = 1; i < command.size(); ++i)
        office.setArguments(office.arguments() << QString::fromStdString(command[i]));
    office.setChildProcessModifier([] { ::setsid(); });
    office.start();
    ASSERT_TRUE(office.waitForStarted());
    EXPECT_TRUE(fileAppears(marker)) << "the control office did not run the document's macro";
    for (const auto& entry : fs::directory_iterator("/proc"))
        for (const std::string& argument : OfficeUsers::commandLine(entry.path()))
            if (argument == "-env:UserInstallation=" + fileUrl(control))
                ::kill(std::stoi(entry.path().filename().string()), SIGKILL);
    office.waitForFinished();
}

// The processes of offices started with a profile whose URL begins with profile.
std::vector<pid_t> officesOf(const std::string& profile) {
    std::vector<pid_t> pids;
    for (const auto& entry : fs::directory_iterator("/proc")) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos)
            continue;
        for (const std::string& argument : OfficeUsers::commandLine(entry.path()))
            if (argument.rfind("-env:UserInstallation=" + profile, 0) == 0)
                pids.push_back(static_cast<pid_t>(std::stoi(name)));
    }
    return pids;
}

void endOffices(const std::string& profile) {
    for (pid_t pid : officesOf(profile))
        ::kill(pid, SIGKILL);
    const auto deadline = std::chrono::steady_clock::now() + 15s;
    while (!officesOf(profile).empty() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(50ms);
}

// Whether a window whose title names file shows within the limit.
bool windowShows(const std::string& file, std::chrono::seconds limit = 90s) {
    const QString title =
        QRegularExpression::escape(QString::fromStdString(fs::path(file).filename().string()));
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        if (!OfficeUsers::keysTool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                    QStringLiteral("--name"), title})
                 .isEmpty())
            return true;
        std::this_thread::sleep_for(200ms);
    }
    return false;
}

// Whether an office of profile shows a window within the limit.
bool officeWindowShows(const std::string& profile, std::chrono::seconds limit = 90s) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < deadline) {
        for (pid_t pid : officesOf(profile))
            if (!OfficeUsers::keysTool({QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                                        QStringLiteral("--pid"), QString::number(pid)})
                     .isEmpty())
                return true;
        std::this_thread::sleep_for(200ms);
    }
    return false;
}

TEST_F(OfficeEditTest, TheViewerRunsNoDocumentMacroInItsProfileEvenWithTheSecurityLowered) {
    if (!OfficeUsers::keysToolAvailable())
        GTEST_SKIP() << "xdotool is not installed";
    const std::string viewProfiles = fileUrl(EditEnvironment::profiles()) + "/view";
    const std::string marker = folder.path().toStdString() + "/marker";
    const std::string own = folder.path().toStdString() + "/own.odt";
    ASSERT_TRUE(TestDocuments::writeDocumentWithOpenMacro(own, marker, {"text"}));
    std::int64_t size = -1;
    // A first view prepares the profile; its user then lowers the macro
    // security as far as it goes.
    EXPECT_FALSE(
        window.shellExecute(file, size, "", false, fileTimeToDateTime(findFile(file).lastWrite)));
    EXPECT_TRUE(windowShows(file));
    EXPECT_FALSE(officesOf(viewProfiles).empty()) << "the viewer runs in the program's profile";
    endOffices(viewProfiles);
    lowerMacroSecurity(EditEnvironment::profiles() + "/view0");

    EXPECT_FALSE(
        window.shellExecute(own, size, "", false, fileTimeToDateTime(findFile(own).lastWrite)));
    // The document's window, or the office's notice that its macros stay off.
    EXPECT_TRUE(officeWindowShows(viewProfiles)) << "the viewer showed nothing";
    std::this_thread::sleep_for(2s);
    EXPECT_FALSE(fs::exists(marker)) << "the document's own macro ran in the viewer";
    endOffices(viewProfiles);

    // The control: a viewer with a profile of its own, lowered the same way
    // and without the program's settings, runs the same macro.
    const std::string control = folder.path().toStdString() + "/control";
    lowerMacroSecurity(control);
    QProcess office;
    office.setProgram(QString::fromStdString(WordProcessor::program()));
    office.setArguments({QString::fromStdString("-env:UserInstallation=" + fileUrl(control)),
                         "--view", "--norestore", QString::fromStdString(own)});
    office.setChildProcessModifier([] { ::setsid(); });
    office.start();
    ASSERT_TRUE(office.waitForStarted());
    EXPECT_TRUE(fileAppears(marker)) << "the control viewer did not run the document's macro";
    endOffices(fileUrl(control));
    office.waitForFinished();
}

} // namespace
