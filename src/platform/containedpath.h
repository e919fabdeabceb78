#pragma once
// The one way to a document file or folder. A path, as the database stores
// it (parts separated by backslashes) or as a full path, is walked part by
// part from the documents folder: a ".." part, an absolute path elsewhere, a
// link at any level, or anything but a folder or a plain file on the way is
// refused. The walk ends with the folder that holds the last part open, so
// that what follows works on what was checked, not on a name that might have
// been swapped for a link meanwhile.

#include <sys/stat.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

// The documents folder as the settings name it; links in the setting itself
// are the administrator's choice and are followed. By default the
// "documents" folder in the program's home folder; the window base installs
// the settings as the source.
void setDocumentsFolderSource(std::function<std::string()> source);
std::string documentsFolder();

// An open file descriptor, closed with its owner.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { reset(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.release()) {}
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int get() const { return fd_; }
    bool valid() const { return fd_ >= 0; }
    int release();
    void reset(int fd = -1);

private:
    int fd_ = -1;
};

// Why a path was refused, in words for the user.
class PathRefused : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class ContainedPath {
public:
    enum class Kind { absent, file, folder };

    // Walks path below the documents folder. With createFolders, missing
    // folders on the way are made (not the last part). Throws PathRefused.
    static ContainedPath resolve(const std::string& path, bool createFolders = false);
    // The parts of a path: slashes and backslashes separate, runs of them
    // count as one, "." parts are dropped.
    static std::vector<std::string> parts(const std::string& path);
    // The path lies below the documents folder by its text (whether or not
    // it would pass the walk).
    static bool below(const std::string& path);

    // What the last part is now; absent also when a folder on the way is
    // missing (then there is no folder open).
    Kind kind() const { return kind_; }
    // Its status (not following a link), valid unless absent.
    const struct stat& status() const { return status_; }
    // The folder holding the last part, open; invalid when it is missing.
    int folder() const { return folder_.get(); }
    // The last part's name; "" for the documents folder itself.
    const std::string& name() const { return name_; }
    // The documents folder as set + the parts joined by "/".
    const std::string& fullPath() const { return fullPath_; }

private:
    Kind kind_ = Kind::absent;
    struct stat status_ {};
    FileDescriptor folder_;
    std::string name_;
    std::string fullPath_;
};

// The documents folder opened once, to ask of many paths below it whether a
// plain file stands there, by the rules of the walk (no ".." part, no link at
// any level, nothing but folders on the way and a plain file at the end),
// without resolving the folder again for each path. Paths are relative, as
// the database stores them; an absolute path is never one of them.
class ContainedFiles {
public:
    ContainedFiles();
    bool plainFile(const std::string& path) const;

private:
    FileDescriptor root_;
};
