#include "platform/filemodes.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

namespace FileModes {
namespace {

mode_t& chosenMask() {
    static mode_t mask = 077;
    return mask;
}

void useMask(mode_t mask) {
    chosenMask() = mask;
    ::umask(mask);
}

std::string folderOf(const std::string& path) {
    return std::filesystem::path(path).parent_path().string();
}

} // namespace

void usePrivateModes() {
    useMask(077);
}

void asMadeHere(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || info.st_uid != ::geteuid() ||
        !(S_ISREG(info.st_mode) || S_ISDIR(info.st_mode)))
        return;
    const bool folder = S_ISDIR(info.st_mode);
    mode_t mode = (folder ? 0777 : 0666) & ~chosenMask();
    if (sharedGroupFolder(folderOf(path)))
        mode |= ((mode & 0700) >> 3) | (folder ? S_ISGID : 0);
    ::chmod(path.c_str(), mode);
}

void shareWhereShared(const std::string& path) {
    struct stat info {};
    if (!sharedGroupFolder(folderOf(path)) || ::lstat(path.c_str(), &info) != 0 ||
        info.st_uid != ::geteuid() || !S_ISREG(info.st_mode))
        return;
    ::chmod(path.c_str(), (info.st_mode & 07777) | ((info.st_mode & 0600) >> 3));
}

bool sharedGroupFolder(const std::string& folder) {
    struct stat info {};
    return !folder.empty() && ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           (info.st_mode & S_ISGID) != 0;
}

bool useModesFor(const std::vector<std::string>& folders) {
    for (const std::string& folder : folders) {
        if (sharedGroupFolder(folder)) {
            useMask(007);
            return true;
        }
    }
    usePrivateModes();
    return false;
}

} // namespace FileModes
