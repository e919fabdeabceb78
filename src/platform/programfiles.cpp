/*
 * Works out where the program finds its shipped data and where it keeps its own files. The
 * executable's folder decides the layout: if the data folder of an installation lies at its fixed
 * relative place, shipped files come from there and the user's files go to the XDG folders;
 * otherwise the program's own folder serves for shipped files and, if writable, as home.
 * VELKORA_HOME overrides the home and data folders but not state and cache. Nothing is remembered
 * between calls, and asking for a user folder may create it.
 */
#include "platform/programfiles.h"

#include "platform/filemodes.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

namespace fs = std::filesystem;

// The shipped data relative to the installed executable's folder, as the
// build's installation layout puts it.
#ifndef VELKORA_SHIPPED_FROM_BIN
#define VELKORA_SHIPPED_FROM_BIN "../share/velkora"
#endif

namespace ProgramFiles {

std::string executableFolder() {
    std::error_code ec;
    // The link names the running binary whatever the working directory is; the current folder only
    // stands in when it can't be read.
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return fs::current_path().string();
    return exe.parent_path().string();
}

static bool writableFolder(const fs::path& folder) {
    // Creating a file in a folder takes both rights, write and search.
    return !folder.empty() && access(folder.c_str(), W_OK | X_OK) == 0;
}

static fs::path userHome() {
    if (const char* home = std::getenv("HOME"); home && *home)
        return home;
    std::vector<char> buffer(16384);
    struct passwd entry {};
    struct passwd* found = nullptr;
    // The call also returns 0 when the user has no entry, hence the test of found. pw_dir points
    // into buffer, so it is copied into the returned path before buffer goes.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && *found->pw_dir)
        return found->pw_dir;
    return "/tmp";
}

// $<variable>/velkora, or ~/<fallback>/velkora when the variable is unset.
static fs::path userFolder(const char* variable, const char* fallback) {
    const char* xdg = std::getenv(variable);
    // A relative value is treated like an unset one, so the result doesn't depend on the working
    // directory.
    if (xdg && *xdg && fs::path(xdg).is_absolute())
        return fs::path(xdg) / "velkora";
    return userHome() / fallback / "velkora";
}

static fs::path userConfigFolder() {
    return userFolder("XDG_CONFIG_HOME", ".config");
}

// Made when missing; the user's alone.
static std::string privateFolder(const fs::path& folder) {
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        // Parents get the default mode and only the last folder 0700; one that already exists
        // keeps the mode it has.
        fs::create_directories(folder.parent_path(), ec);
        ::mkdir(folder.c_str(), 0700);
    }
    return folder.string();
}

static fs::path installedDataFolder(const std::string& programFolder) {
    // With the default layout /usr/bin gives /usr/share/velkora. The ".." is resolved in the text
    // alone, without following links.
    return (fs::path(programFolder) / VELKORA_SHIPPED_FROM_BIN).lexically_normal();
}

bool installedAt(const std::string& programFolder) {
    std::error_code ec;
    return fs::is_directory(installedDataFolder(programFolder), ec);
}

std::string shippedFolderFor(const std::string& programFolder) {
    if (installedAt(programFolder))
        return installedDataFolder(programFolder).string();
    return programFolder;
}

std::string shippedPath(const std::string& name) {
    return (fs::path(shippedFolderFor(executableFolder())) / name).string();
}

int installShippedTemplates(const std::string& folder, const std::string& shipped) {
    std::error_code ec;
    // Only a missing or empty folder is filled, so templates the user changed or deleted aren't
    // brought back while any file remains.
    if (folder.empty() || !fs::is_directory(shipped, ec) || fs::equivalent(folder, shipped, ec) ||
        (fs::exists(folder, ec) && !fs::is_empty(folder, ec)))
        return 0;
    fs::create_directories(folder, ec);
    int copied = 0;
    for (const auto& entry : fs::directory_iterator(shipped, ec)) {
        // Each entry has its own error code, so one file that can't be copied is left out of the
        // count and the rest go on. Subfolders are skipped.
        std::error_code each;
        const fs::path target = fs::path(folder) / entry.path().filename();
        if (entry.is_regular_file(each) &&
            fs::copy_file(entry.path(), target, fs::copy_options::skip_existing, each)) {
            FileModes::asMadeHere(target.string());
            ++copied;
        }
    }
    return copied;
}

std::string homeFolder() {
    return homeFolderFor(executableFolder());
}

std::string homeFolderFor(const std::string& programFolder) {
    std::error_code ec;
    if (const char* over = std::getenv("VELKORA_HOME"); over && *over) {
        fs::create_directories(over, ec);
        return fs::path(over).string();
    }
    // An installed program never writes beside itself, even where it could
    // (the superuser, an installation in the user's own folders).
    const fs::path exeFolder = programFolder;
    if (!installedAt(programFolder) && writableFolder(exeFolder))
        return exeFolder.string();
    return privateFolder(userConfigFolder());
}

std::string dataFolder() {
    // Unlike homeFolderFor, this never picks the program's folder: without the override the data
    // goes to the XDG folder even when the program isn't installed.
    if (const char* over = std::getenv("VELKORA_HOME"); over && *over) {
        std::error_code ec;
        fs::create_directories(over, ec);
        return fs::path(over).string();
    }
    return privateFolder(userFolder("XDG_DATA_HOME", ".local/share"));
}

std::string userStateFolder() {
    return privateFolder(userFolder("XDG_STATE_HOME", ".local/state"));
}

std::string userCacheFolder() {
    return privateFolder(userFolder("XDG_CACHE_HOME", ".cache"));
}

std::string macroLibraryFolder() {
    // Where the build writes it; the one place an installed layout changes.
    return VELKORA_MACRO_LIBRARY;
}

std::string programPath(const std::string& extension) {
    return (fs::path(homeFolder()) / ("velkora" + extension)).string();
}

} // namespace ProgramFiles
