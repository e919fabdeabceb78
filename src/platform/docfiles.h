#pragma once
// Document files: looking a file up, its version against the stamp the
// database keeps, its time as a date-time, copying with a progress bar, and
// creating, deleting and renaming files and folders below the documents
// folder. A failing operation tells the user itself (the message and the
// path) and ends the calling operation with the silent abort.

#include "platform/datetime.h"

#include <sys/types.h>

#include <cstdint>
#include <string>

class QProgressBar;

// A file's last-write time as the file system keeps it.
struct FileTime {
    std::int64_t seconds = 0; // since 1970-01-01 00:00:00 UTC
    std::int64_t nanoseconds = 0;

    bool operator==(const FileTime&) const = default;
};

// What a look-up finds about one file.
struct FileInfo {
    std::string name; // without its folder
    std::int64_t size = 0;
    bool folder = false;
    bool readOnly = false; // no write permission bit at all
    FileTime lastWrite;
};

// Shows the file error messageId + path (a warning box) and raises the
// silent abort.
[[noreturn]] void fileError(int messageId, const std::string& path);

// The file's information; information box 42 + file and the silent abort
// when it cannot be found.
FileInfo findFile(const std::string& file);

// The file's information after comparing its last-write time with stamp in
// whole seconds: a later file asks message 50, an earlier one message 51;
// No ends the operation silently.
FileInfo checkFileVersion(const std::string& file, TDateTime stamp);

// File times and date-times meet on the local wall clock, the clock the
// database stamps documents with. A time that has no such reading raises
// ProgException.
TDateTime fileTimeToDateTime(FileTime time);
FileTime dateTimeToFileTime(TDateTime time);

// Sets the file's last-write time (43 when it cannot be opened for writing,
// 45 when the time cannot be set).
void setDocFileTime(const std::string& file, TDateTime time);

// Copies source to target, moving bar (may be null) as it goes. The target
// appears complete or not at all: 43 source cannot be opened, 44 source
// cannot be read, 46 target cannot be created, 45 target cannot be written.
void copyDocFile(const std::string& source, const std::string& target, QProgressBar* bar);

// The folder exists afterwards (created when missing, also by another
// workstation meanwhile); 46 + folder when it cannot be made.
void ensureFolder(const std::string& folder);
// 47 + file when it cannot be deleted.
void deleteDocFile(const std::string& file);
// 48 + source when it cannot be renamed; an existing target is never replaced.
void renameDocFile(const std::string& source, const std::string& target);

// The full path of relativePath below folder, its folders created: parts are
// separated by backslashes or slashes, runs counting as one. A path that
// would leave the folder (absolute, or with a ".." part) is refused with
// 43 + relativePath.
std::string documentPathBelow(const std::string& folder, const std::string& relativePath);

// A path with a ".." part, which may lead anywhere.
bool hasParentReference(const std::string& path);

bool isFolder(const std::string& path);

// Makes a file read-only for as long as it lives and puts its permissions
// back afterwards, also when the operation in between fails.
class ReadOnlyScope {
public:
    explicit ReadOnlyScope(std::string file);
    ~ReadOnlyScope();
    ReadOnlyScope(const ReadOnlyScope&) = delete;
    ReadOnlyScope& operator=(const ReadOnlyScope&) = delete;

private:
    std::string file_;
    mode_t mode_ = 0;
    bool changed_ = false;
};
