#include "platform/docfiles.h"

#include "platform/exceptions.h"
#include "platform/filestreamprogress.h"
#include "platform/messages.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <vector>

namespace {

constexpr std::size_t copyChunk = 64 * 1024;

// An open file descriptor, closed with its owner.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }

private:
    int fd_;
};

std::string fileName(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

FileInfo infoOf(const std::string& path, const struct stat& st) {
    FileInfo info;
    info.name = fileName(path);
    info.size = static_cast<std::int64_t>(st.st_size);
    info.folder = S_ISDIR(st.st_mode);
    info.readOnly = (st.st_mode & 0222) == 0;
    info.lastWrite = {static_cast<std::int64_t>(st.st_mtim.tv_sec),
                      static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
    return info;
}

// A date-time in whole seconds, rounded to the nearest one.
std::int64_t wholeSeconds(TDateTime value) {
    return std::llround(value * 86400.0);
}

bool isSeparator(char c) {
    return c == '/' || c == '\\';
}

std::vector<std::string> pathParts(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (!isSeparator(c)) {
            part += c;
        } else if (!part.empty()) {
            parts.push_back(std::move(part));
            part.clear();
        }
    }
    if (!part.empty())
        parts.push_back(std::move(part));
    return parts;
}

ssize_t readSome(int fd, char* buffer, std::size_t size) {
    ssize_t n;
    do {
        n = ::read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

} // namespace

void fileError(int messageId, const std::string& path) {
    const std::string text = loadStr(messageId) + path;
    if (messageId == 42)
        informationBox(text);
    else
        warningBox(text);
    silentAbort();
}

FileInfo findFile(const std::string& file) {
    struct stat st {};
    if (file.empty() || ::stat(file.c_str(), &st) != 0)
        fileError(42, file);
    return infoOf(file, st);
}

FileInfo checkFileVersion(const std::string& file, TDateTime stamp) {
    const FileInfo info = findFile(file);
    TDateTime fileStamp = stamp;
    try {
        fileStamp = fileTimeToDateTime(info.lastWrite);
    } catch (const ProgException&) {
        warningBox(loadStr(49) + file);
    }
    const std::int64_t fileSeconds = wholeSeconds(fileStamp);
    const std::int64_t stampSeconds = wholeSeconds(stamp);
    if (fileSeconds > stampSeconds) {
        if (!yesNoBox(loadStr(50) + file + "\n" + loadStr(81), QMessageBox::Warning))
            silentAbort();
    } else if (fileSeconds < stampSeconds) {
        if (!yesNoBox(loadStr(51), QMessageBox::Warning))
            silentAbort();
    }
    return info;
}

TDateTime fileTimeToDateTime(FileTime time) {
    const std::time_t seconds = static_cast<std::time_t>(time.seconds);
    std::tm local{};
    if (!localtime_r(&seconds, &local) || local.tm_year + 1900 < 1 || local.tm_year + 1900 > 9999)
        throw PROG_EXCEPTION("FileTimeToSystemTime conversion error");
    const TDateTime day =
        DateTime::encodeDate(local.tm_year + 1900, local.tm_mon + 1, local.tm_mday);
    // The day and the time of day added as in the toolkit (negative days
    // carry the time as a positive fraction).
    const TDateTime timeOfDay = DateTime::encodeTime(local.tm_hour, local.tm_min, local.tm_sec);
    return day >= 0 ? day + timeOfDay : day - timeOfDay;
}

FileTime dateTimeToFileTime(TDateTime time) {
    if (!std::isfinite(time))
        throw PROG_EXCEPTION("SystemTimeToFileTime conversion error");
    int year, month, day, hour, minute, second, msec;
    DateTime::decodeDate(time, year, month, day);
    DateTime::decodeTime(time, hour, minute, second, msec);
    std::tm local{};
    local.tm_year = year - 1900;
    local.tm_mon = month - 1;
    local.tm_mday = day;
    local.tm_hour = hour;
    local.tm_min = minute;
    local.tm_sec = second + (msec >= 500 ? 1 : 0);
    local.tm_isdst = -1;
    errno = 0;
    const std::time_t seconds = std::mktime(&local);
    if (seconds == static_cast<std::time_t>(-1) && errno != 0)
        throw PROG_EXCEPTION("SystemTimeToFileTime conversion error");
    return {static_cast<std::int64_t>(seconds), 0};
}

void setDocFileTime(const std::string& file, TDateTime time) {
    const FileTime fileTime = dateTimeToFileTime(time);
    Descriptor fd(::open(file.c_str(), O_WRONLY | O_CLOEXEC));
    if (!fd.valid())
        fileError(43, file);
    const struct timespec times[2] = {
        {0, UTIME_OMIT},
        {static_cast<time_t>(fileTime.seconds), static_cast<long>(fileTime.nanoseconds)}};
    if (::futimens(fd.get(), times) != 0)
        fileError(45, file);
}

void copyDocFile(const std::string& source, const std::string& target, QProgressBar* bar) {
    Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (!in.valid() || ::fstat(in.get(), &st) != 0 || S_ISDIR(st.st_mode))
        fileError(43, source);
    TFileStreamProgress out(target, bar, static_cast<std::int64_t>(st.st_size));
    if (!out.isOpen())
        fileError(46, target);
    std::vector<char> buffer(copyChunk);
    for (;;) {
        const ssize_t n = readSome(in.get(), buffer.data(), buffer.size());
        if (n < 0)
            fileError(44, source);
        if (n == 0)
            break;
        if (out.write(buffer.data(), n) != n)
            fileError(45, target);
    }
    if (!out.commit())
        fileError(45, target);
}

void ensureFolder(const std::string& folder) {
    if (isFolder(folder))
        return;
    // Another workstation may have made it between the test and the creation.
    if (::mkdir(folder.c_str(), 0777) != 0 && !isFolder(folder))
        fileError(46, folder);
}

void deleteDocFile(const std::string& file) {
    if (::unlink(file.c_str()) != 0)
        fileError(47, file);
}

void renameDocFile(const std::string& source, const std::string& target) {
    int result = ::renameat2(AT_FDCWD, source.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE);
    if (result != 0 && errno == EINVAL) {
        // A file system without the no-replace rename: test, then rename.
        struct stat st {};
        result =
            ::lstat(target.c_str(), &st) == 0 ? -1 : std::rename(source.c_str(), target.c_str());
    }
    if (result != 0)
        fileError(48, source);
}

std::string documentPathBelow(const std::string& folder, const std::string& relativePath) {
    if (relativePath.empty() || isSeparator(relativePath.front()) ||
        hasParentReference(relativePath))
        fileError(43, relativePath);
    const std::vector<std::string> parts = pathParts(relativePath);
    std::string path = folder;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        path += "/" + parts[i];
        if (i + 1 < parts.size())
            ensureFolder(path);
    }
    return path;
}

bool hasParentReference(const std::string& path) {
    for (const std::string& part : pathParts(path))
        if (part == "..")
            return true;
    return false;
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

ReadOnlyScope::ReadOnlyScope(std::string file) : file_(std::move(file)) {
    struct stat st {};
    if (::stat(file_.c_str(), &st) != 0 || S_ISDIR(st.st_mode))
        return;
    mode_ = st.st_mode & 07777;
    changed_ = (mode_ & 0222) != 0 && ::chmod(file_.c_str(), mode_ & ~mode_t(0222)) == 0;
}

ReadOnlyScope::~ReadOnlyScope() {
    if (changed_)
        ::chmod(file_.c_str(), mode_);
}
