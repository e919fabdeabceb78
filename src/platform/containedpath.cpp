/*
 * Turns a path text into open descriptors below one folder. resolve() splits the text, strips the
 * documents folder from an absolute path and opens each folder relative to the one before, so what
 * stays open at the end is the parent of the last part. The documents folder comes from a
 * replaceable source that is asked at each call, while a ContainedFiles holds on to the folder it
 * opened when it was constructed. A forbidden path leaves as PathRefused; a missing folder just
 * ends the walk with Kind::absent.
 */
#include "platform/containedpath.h"

#include "platform/programfiles.h"

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

// The static is made at the first call, so a source can be installed at any point of the program's
// start; until then it is empty, which documentsFolder() tests.
std::function<std::string()>& folderSource() {
    static std::function<std::string()> source;
    return source;
}

// The parts of a path, backslashes counting as separators and runs of them
// as one; "." parts say nothing and are dropped.
std::vector<std::string> partsOf(const std::string& path) {
    std::vector<std::string> parts;
    std::string part;
    auto flush = [&] {
        // Runs of separators and a trailing one give empty parts, which are dropped here:
        // "\a//./b" gives {a, b}. A ".." part is kept, so whoever walks the parts must refuse it.
        if (!part.empty() && part != ".")
            parts.push_back(part);
        part.clear();
    };
    for (char c : path) {
        if (c == '/' || c == '\\')
            flush();
        else
            part += c;
    }
    flush();
    return parts;
}

bool isAbsolute(const std::string& path) {
    return !path.empty() && (path.front() == '/' || path.front() == '\\');
}

// The parts of path after prefix, when path starts with all of prefix's parts.
bool stripPrefix(const std::vector<std::string>& prefix, std::vector<std::string>& parts) {
    // Whole parts are compared, so /srv/doc is no prefix of /srv/docs/a. The size test must come
    // first, or std::equal would read past the end of parts.
    if (parts.size() < prefix.size() || !std::equal(prefix.begin(), prefix.end(), parts.begin()))
        return false;
    parts.erase(parts.begin(), parts.begin() + static_cast<std::ptrdiff_t>(prefix.size()));
    return true;
}

// No parts give "", and {a, b} gives "/a/b".
std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts)
        text += "/" + part;
    return text;
}

// Empty when the folder does not exist or cannot be resolved; callers take that as having no
// folder to walk from.
std::string resolvedFolder(const std::string& folder) {
    char resolved[PATH_MAX];
    return ::realpath(folder.c_str(), resolved) ? std::string(resolved) : std::string();
}

[[noreturn]] void refuseOutside() {
    throw PathRefused("It lies outside the documents folder " + documentsFolder() + ".");
}

[[noreturn]] void refuseLink(const std::string& part) {
    throw PathRefused("It passes through the link " + part + ", which is never followed.");
}

[[noreturn]] void refuseNotPlain(const std::string& part) {
    throw PathRefused(part + " is neither a folder nor a plain file.");
}

// Opens the folder part below folder, never following a link; creates it
// when it is missing and create is set. Invalid when it is missing.
FileDescriptor openFolder(int folder, const std::string& part, bool create) {
    // The first round may find the folder missing and make it, the second then opens it.
    for (int attempt = 0; attempt < 2; ++attempt) {
        FileDescriptor next(
            ::openat(folder, part.c_str(), O_PATH | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.valid())
            return next;
        struct stat st {};
        if (::fstatat(folder, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            if (S_ISLNK(st.st_mode))
                refuseLink(part);
            if (!S_ISDIR(st.st_mode))
                throw PathRefused(part + " is not a folder.");
            continue; // a folder made meanwhile
        }
        // errno is that of fstatat here. Only a missing entry is worth creating; another failure
        // ends the walk.
        if (errno != ENOENT || !create)
            return {};
        // Another workstation may make it at the same moment.
        if (::mkdirat(folder, part.c_str(), 0777) != 0 && errno != EEXIST)
            return {};
    }
    return {};
}

} // namespace

void setDocumentsFolderSource(std::function<std::string()> source) {
    folderSource() = std::move(source);
}

std::string documentsFolder() {
    std::string folder = folderSource() ? folderSource()() : std::string();
    if (folder.empty())
        folder = ProgramFiles::dataFolder() + "/documents";
    // The parts are appended with a slash of their own, so trailing separators go; a lone "/"
    // stays.
    while (folder.size() > 1 && (folder.back() == '/' || folder.back() == '\\'))
        folder.pop_back();
    return folder;
}

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept {
    if (this != &other)
        reset(other.release());
    return *this;
}

int FileDescriptor::release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
}

// The old descriptor is closed first, so fd must not be the one already held.
void FileDescriptor::reset(int fd) {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = fd;
}

std::vector<std::string> ContainedPath::parts(const std::string& path) {
    return partsOf(path);
}

// Every relative path counts as below, even one with "..", which resolve() refuses later.
bool ContainedPath::below(const std::string& path) {
    std::vector<std::string> parts = partsOf(path);
    if (!isAbsolute(path))
        return true;
    const std::string folder = documentsFolder();
    std::vector<std::string> copy = parts;
    if (stripPrefix(partsOf(folder), copy))
        return true;
    const std::string resolved = resolvedFolder(folder);
    return !resolved.empty() && stripPrefix(partsOf(resolved), parts);
}

ContainedPath ContainedPath::resolve(const std::string& path, bool createFolders) {
    std::vector<std::string> parts = partsOf(path);
    // Tested before a folder is made or opened. Without "..", each step of the walk can only go
    // down.
    if (std::find(parts.begin(), parts.end(), "..") != parts.end())
        refuseOutside();
    const std::string folder = documentsFolder();
    if (createFolders) {
        std::error_code ec;
        // Must precede realpath, which needs an existing folder. A failure shows up as an empty
        // resolved.
        fs::create_directories(folder, ec);
    }
    const std::string resolved = resolvedFolder(folder);
    // If /data/docs is a link to /mnt/docs, both /data/docs/a/b and /mnt/docs/a/b leave {a, b}.
    if (isAbsolute(path)) {
        std::vector<std::string> copy = parts;
        if (stripPrefix(partsOf(folder), copy))
            parts = std::move(copy);
        else if (resolved.empty() || !stripPrefix(partsOf(resolved), parts))
            refuseOutside();
    }

    ContainedPath result;
    // Set before the early returns, so that messages can name the path even when a folder is
    // missing.
    result.fullPath_ = (folder == "/" ? std::string() : folder) + joined(parts);
    if (resolved.empty())
        return result;
    FileDescriptor current(::open(resolved.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!current.valid())
        return result;
    // Here folder() is the documents folder itself, not its parent, and name() stays empty;
    // callers that create, rename or remove by name must test for that.
    if (parts.empty()) {
        ::fstat(current.get(), &result.status_);
        result.kind_ = Kind::folder;
        result.folder_ = std::move(current);
        return result;
    }
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        // The parent stays open until openFolder() has returned; the assignment then closes it.
        current = openFolder(current.get(), parts[i], createFolders);
        if (!current.valid())
            return result;
    }
    result.name_ = parts.back();
    struct stat st {};
    // When this fails, kind stays absent but the folder is still handed over, so the caller can
    // create the name in it.
    if (::fstatat(current.get(), result.name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
        if (S_ISLNK(st.st_mode))
            refuseLink(result.name_);
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode))
            refuseNotPlain(result.name_);
        result.kind_ = S_ISDIR(st.st_mode) ? Kind::folder : Kind::file;
        result.status_ = st;
    }
    result.folder_ = std::move(current);
    return result;
}

ContainedFiles::ContainedFiles() {
    const std::string resolved = resolvedFolder(documentsFolder());
    if (!resolved.empty())
        root_.reset(::open(resolved.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
}

bool ContainedFiles::plainFile(const std::string& path) const {
    if (!root_.valid() || path.empty() || isAbsolute(path))
        return false;
    const std::vector<std::string> parts = partsOf(path);
    if (parts.empty() || std::find(parts.begin(), parts.end(), "..") != parts.end())
        return false;
    // RESOLVE_BENEATH refuses an absolute path, so the leading slash of joined() is cut off.
    const std::string relative = joined(parts).substr(1);
    // The kernel walks the parts below the folder and refuses any link.
    struct open_how how {};
    // O_PATH only locates the entry, so a pipe or device found there is not itself opened.
    how.flags = O_PATH | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_BENEATH | RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS;
    const long fd = ::syscall(SYS_openat2, root_.get(), relative.c_str(), &how, sizeof how);
    if (fd < 0) {
        if (errno != ENOSYS)
            return false;
        // A kernel without it: the walk part by part.
        try {
            // This walk starts from the folder setting again, not from root_.
            return ContainedPath::resolve(path).kind() == ContainedPath::Kind::file;
        } catch (const PathRefused&) {
            return false;
        }
    }
    const FileDescriptor file(static_cast<int>(fd));
    struct stat st {};
    return ::fstat(file.get(), &st) == 0 && S_ISREG(st.st_mode);
}
