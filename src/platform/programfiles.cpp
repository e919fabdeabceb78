#include "platform/programfiles.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

// The shipped data relative to the installed executable's folder, as the
// build's installation layout puts it.
#ifndef VELKORA_SHIPPED_FROM_BIN
#define VELKORA_SHIPPED_FROM_BIN "../share/velkora"
#endif

namespace ProgramFiles {

std::string executableFolder() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (ec)
        return fs::current_path().string();
    return exe.parent_path().string();
}

static bool writableFolder(const fs::path& folder) {
    return !folder.empty() && access(folder.c_str(), W_OK | X_OK) == 0;
}

static fs::path userConfigFolder() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    if (xdg && *xdg)
        return fs::path(xdg) / "velkora";
    const char* home = std::getenv("HOME");
    return fs::path(home && *home ? home : "/tmp") / ".config" / "velkora";
}

static fs::path installedDataFolder(const std::string& programFolder) {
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
    fs::path user = userConfigFolder();
    fs::create_directories(user, ec);
    return user.string();
}

std::string programPath(const std::string& extension) {
    return (fs::path(homeFolder()) / ("velkora" + extension)).string();
}

} // namespace ProgramFiles
