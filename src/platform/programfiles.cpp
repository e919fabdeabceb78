#include "platform/programfiles.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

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

std::string homeFolder() {
    return homeFolderFor(executableFolder());
}

std::string homeFolderFor(const std::string& programFolder) {
    std::error_code ec;
    if (const char* over = std::getenv("VELKORA_HOME"); over && *over) {
        fs::create_directories(over, ec);
        return fs::path(over).string();
    }
    const fs::path exeFolder = programFolder;
    if (writableFolder(exeFolder))
        return exeFolder.string();
    fs::path user = userConfigFolder();
    fs::create_directories(user, ec);
    return user.string();
}

std::string programPath(const std::string& extension) {
    return (fs::path(homeFolder()) / ("velkora" + extension)).string();
}

} // namespace ProgramFiles
