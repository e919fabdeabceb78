#pragma once
// Document files: looking a file up, its version against the stamp the
// database keeps, its time as a date-time, copying with a progress bar, and
// creating, deleting and renaming files and folders below the documents
// folder. Every path goes through ContainedPath: one that leaves the folder,
// passes a link or names anything but a folder or a plain file is refused
// with the operation's message, the path and the reason. A failing operation
// tells the user itself (the message and the path) and ends the calling
// operation with the silent abort.

#include "platform/containedpath.h"
#include "platform/datetime.h"
#include "platform/docjournal.h"
#include "platform/exceptions.h"

#include <cstdint>
#include <functional>
#include <optional>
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

// Shows the file error messageId + path (a warning box), with reason on a
// line of its own when given, and raises the silent abort.
[[noreturn]] void fileError(int messageId, const std::string& path, const std::string& reason = {});

// The path walked below the documents folder (ContainedPath::resolve);
// a refusal is the file error messageId + path + the reason.
ContainedPath containedPath(const std::string& path, int messageId, bool createFolders = false);

// The file's (or folder's) information; information box 42 + file and the
// silent abort when it cannot be found, 43 when the path is refused.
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

// The information of a copy's source: inside the documents folder as
// findFile; outside it (a template, a file the user chose) it must be a
// plain file, not a link. 42 + file when it is missing, 43 when it is no
// plain file.
FileInfo findSourceFile(const std::string& file);

// Sets the file's last-write time (43 when it cannot be opened for writing,
// 45 when the time cannot be set).
void setDocFileTime(const std::string& file, TDateTime time);

// Copies source to target, moving bar (may be null) as it goes. The source
// may lie outside the documents folder (a template, a file the user chose)
// but must be a plain file itself; the target lies inside. The target
// appears complete or not at all, and never in place of an existing file:
// 43 source cannot be opened, 44 source cannot be read, 46 target cannot be
// created or exists already, 45 target cannot be written.
void copyDocFile(const std::string& source, const std::string& target, QProgressBar* bar);

// The folder exists afterwards (created when missing, also by another
// workstation meanwhile); 46 + folder when it cannot be made.
void ensureFolder(const std::string& folder);
// 47 + file when it cannot be deleted.
void deleteDocFile(const std::string& file);
// 48 + source when it cannot be renamed; an existing target is never replaced.
void renameDocFile(const std::string& source, const std::string& target);
// Removes the folder below the documents folder when it is empty; true when
// it went. Nothing is shown: a folder that still holds files stays.
bool removeEmptyDocFolder(const std::string& folder);

// The full path of relativePath below the documents folder, its folders
// created: parts are separated by backslashes or slashes, runs counting as
// one. An absolute path, or one that would leave the folder, is refused with
// 43 + relativePath.
std::string documentPath(const std::string& relativePath);

// Whether the document's file (a path as the database stores it, below the
// documents folder) is there as a plain file. A path that would leave the
// folder or passes a link is not; nothing is created and nothing is shown.
bool documentFileAvailable(const std::string& relativePath);

// ---- steps of the commands that keep a document's row and file together

// A path below the documents folder in one spelling: parts joined by "/",
// runs of separators as one ("2024-05\\12//a.odt" -> "2024-05/12/a.odt").
std::string normalDocPath(const std::string& path);

// The plain file at path below the documents folder; nullopt when there is
// none (nothing is shown).
std::optional<DocJournal::FileId> docFileId(const std::string& path);

// Both paths name the same entry of the same folder (not merely the same
// file under two names).
bool sameDocEntry(const std::string& a, const std::string& b);

// Removes the file at path only when it is the file id; true when it went
// or was not there. Nothing is shown.
bool removeDocFileIf(const std::string& path, const DocJournal::FileId& id);

// Gives the document's file at source the further name target (a hard link),
// never replacing a file; where the file system has no links, the file is
// renamed instead. False when it was renamed. 48 + source on failure.
bool linkDocFile(const std::string& source, const std::string& target);

// Renames source to target only when source is the file id and target is
// free; true when it was done. Nothing is shown.
bool renameDocFileIf(const std::string& source, const std::string& target,
                     const DocJournal::FileId& id);

// Something lies at path below the documents folder: a new document may
// not take that name. A path that cannot be walked is not taken (what uses
// it reports why).
bool docPathTaken(const std::string& path);

// A hidden name beside target for its staged copy (a path below the
// documents folder in the same spelling).
std::string stagedPathFor(const std::string& target);

// Copies source to the new file staged (made here, never replacing one)
// beside target, the document it will be; complete and on disk when this
// returns; its identity. A failure removes what was written. Messages as
// copyDocFile, naming target.
// cancelled, when given, is asked after each part: true ends the copy
// with CopyCancelled, nothing of it left.
DocJournal::FileId copyToStaged(const std::string& source, const std::string& staged,
                                const std::string& target, QProgressBar* bar,
                                const std::function<bool()>& cancelled = {});

// The user cancelled a copy: a silent end of the command.
class CopyCancelled : public AbortException {};

// Gives the staged copy its document's name, never in place of an existing
// file: 46 + target "exists already".
void publishStaged(const std::string& staged, const std::string& target);
