#include "platform/office/officeprofile.h"

#include "platform/exceptions.h"
#include "platform/programfiles.h"

#include <QUrl>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

constexpr int slotCount = 16;

// FNV-1a: the same home folder gives the same pipe names in every build.
std::uint32_t stableHash(const std::string& text) {
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

} // namespace

OfficeProfile::OfficeProfile(const std::string& role, const std::string& homeFolder) {
    std::error_code ec;
    const fs::path home =
        fs::absolute(homeFolder.empty() ? ProgramFiles::homeFolder() : homeFolder, ec);
    const fs::path base = home / "office";
    fs::create_directories(base, ec);
    char hash[16];
    std::snprintf(hash, sizeof hash, "%08x", stableHash(home.lexically_normal().string()));
    for (int slot = 0; slot < slotCount; ++slot) {
        const std::string name = role + std::to_string(slot);
        // The lock dies with the process, however it ends; the office never
        // inherits it.
        const int fd =
            ::open((base / (name + ".lock")).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
        if (fd < 0)
            break;
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        lockFd_ = fd;
        slot_ = slot;
        folder_ = (base / name).string();
        pipeName_ = "velkora-" + std::to_string(::getuid()) + "-" + hash + "-" + name;
        return;
    }
    throw OleException("No office profile is free in " + base.string());
}

OfficeProfile::~OfficeProfile() {
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

OfficeProfile::OfficeProfile(OfficeProfile&& other) noexcept
    : folder_(std::move(other.folder_)), pipeName_(std::move(other.pipeName_)), slot_(other.slot_),
      lockFd_(other.lockFd_) {
    other.lockFd_ = -1;
    other.slot_ = -1;
}

std::string OfficeProfile::installationUrl() const {
    return fileUrl(folder_);
}

std::string fileUrl(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path))
        .toString(QUrl::FullyEncoded)
        .toStdString();
}
