/*
 * Gives a program a numbered slot of its own by locking a small file, and derives the slot's
 * profile folder, log path and pipe name from the role and the number. Nothing about a slot is
 * recorded elsewhere, so a later run that takes the same slot arrives at the same names. The lock
 * lasts as long as its descriptor stays open. Taking a slot and visiting the free ones go through
 * the same lock, so neither can touch a slot that is in use.
 */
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

// FNV-1a: the same folder gives the same pipe names in every build.
std::uint32_t stableHash(const std::string& text) {
    // The XOR comes before the multiplication, and the product is meant to wrap at 32 bits.
    // std::hash would not do here, as its values may differ between library versions.
    std::uint32_t hash = 2166136261u;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 16777619u;
    }
    return hash;
}

// Where the locks and logs (state) and the profiles (cache) of base live.
struct Folders {
    fs::path state;
    fs::path cache;
};

Folders foldersOf(const std::string& base) {
    std::error_code ec;
    Folders folders;
    if (base.empty()) {
        folders.state = fs::path(ProgramFiles::userStateFolder()) / "office";
        folders.cache = fs::path(ProgramFiles::userCacheFolder()) / "office";
    } else {
        // The path is hashed into the pipe name, so "x" and "./x" must become the same text first.
        // Symbolic links are not resolved.
        folders.state = folders.cache = fs::absolute(base, ec).lexically_normal() / "office";
    }
    for (const fs::path& folder : {folders.state, folders.cache}) {
        // Errors are not thrown here: without a state folder no lock can be opened, and the
        // constructor then reports that no profile is free.
        fs::create_directories(folder, ec);
        fs::permissions(folder, fs::perms::owner_all, ec);
    }
    return folders;
}

// User number, folder hash and slot name together keep users, base folders and slots apart on one
// machine.
std::string pipeNameOf(const Folders& folders, const std::string& slotName) {
    char hash[16];
    std::snprintf(hash, sizeof hash, "%08x", stableHash(folders.state.string()));
    return "velkora-" + std::to_string(::getuid()) + "-" + hash + "-" + slotName;
}

// The slot's lock, taken; -1 when another program holds it. The lock dies
// with the process, however it ends; the office never inherits it.
int lockSlot(const Folders& folders, const std::string& slotName) {
    const int fd = ::open((folders.state / (slotName + ".lock")).c_str(),
                          O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return -1;
    // Fails at once instead of waiting. The lock belongs to this opening of the file, so a second
    // object in the same process is refused too and moves on to the next slot.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

} // namespace

OfficeProfile::OfficeProfile(const std::string& role, const std::string& base) {
    const Folders folders = foldersOf(base);
    for (int slot = 0; slot < slotCount; ++slot) {
        const std::string name = role + std::to_string(slot);
        const int fd = lockSlot(folders, name);
        if (fd < 0)
            continue;
        lockFd_ = fd;
        slot_ = slot;
        folder_ = (folders.cache / name).string();
        logPath_ = (folders.state / (name + ".log")).string();
        pipeName_ = pipeNameOf(folders, name);
        return;
    }
    throw OleException("No office profile is free in " + folders.state.string());
}

OfficeProfile::~OfficeProfile() {
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

OfficeProfile::OfficeProfile(OfficeProfile&& other) noexcept
    : folder_(std::move(other.folder_)), pipeName_(std::move(other.pipeName_)),
      logPath_(std::move(other.logPath_)), slot_(other.slot_), lockFd_(other.lockFd_) {
    // The source must forget the descriptor, or its destructor would close it and free the slot
    // that the new object now holds.
    other.lockFd_ = -1;
    other.slot_ = -1;
}

std::string OfficeProfile::installationUrl() const {
    return fileUrl(folder_);
}

void OfficeProfile::forEachFreeSlot(
    const std::string& role, const std::string& base,
    const std::function<void(const std::string&, const std::string&)>& visit) {
    const Folders folders = foldersOf(base);
    for (int slot = 0; slot < slotCount; ++slot) {
        const std::string name = role + std::to_string(slot);
        std::error_code ec;
        // Locking creates a missing file, so slots that were never used are passed over first.
        if (!fs::exists(folders.state / (name + ".lock"), ec))
            continue;
        const int fd = lockSlot(folders, name);
        if (fd < 0)
            continue;
        visit(fileUrl((folders.cache / name).string()), pipeNameOf(folders, name));
        ::close(fd);
    }
}

std::string fileUrl(const std::string& path) {
    return QUrl::fromLocalFile(QString::fromStdString(path))
        .toString(QUrl::FullyEncoded)
        .toStdString();
}
