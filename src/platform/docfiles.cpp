/*
 * Finds, copies, renames, links, stamps and deletes document files. Each operation first walks its
 * path to a ContainedPath and then acts on the open parent folder and the last name, not on the
 * full path text. Some functions report trouble through fileError(), which shows a box and ends
 * the operation; those built on quietPath() show nothing and answer with a value. For a staged
 * copy, copyToStaged() fills a file under a temporary name beside the target and publishStaged()
 * then renames it, so the target name appears only once the contents are complete. A FileId lets a
 * later step check that a name still leads to the same file.
 */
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
#include <random>
#include <vector>

namespace {

constexpr std::size_t copyChunk = 64 * 1024;

// Both separators count, as stored paths use backslashes: "a\b.doc" gives "b.doc".
std::string fileName(const std::string& path) {
    const auto slash = path.find_last_of("/\\");
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

FileInfo infoOf(const std::string& path, const struct stat& st) {
    FileInfo info;
    info.name = fileName(path);
    info.size = static_cast<std::int64_t>(st.st_size);
    info.folder = S_ISDIR(st.st_mode);
    // Read-only means that no write bit is set for owner, group or others: mode 0444 is, 0644 is
    // not. Whether this user may write is not asked.
    info.readOnly = (st.st_mode & 0222) == 0;
    info.lastWrite = {static_cast<std::int64_t>(st.st_mtim.tv_sec),
                      static_cast<std::int64_t>(st.st_mtim.tv_nsec)};
    return info;
}

// A date-time in whole seconds, rounded to the nearest one.
std::int64_t wholeSeconds(TDateTime value) {
    // A double of days rarely holds a second exactly; truncating could make two equal times differ
    // by one.
    return std::llround(value * 86400.0);
}

// Tries again when a signal interrupts the read. 0 is the end of the file, a negative result a
// real error.
ssize_t readSome(int fd, char* buffer, std::size_t size) {
    ssize_t n;
    do {
        n = ::read(fd, buffer, size);
    } while (n < 0 && errno == EINTR);
    return n;
}

void refuseFolder(const ContainedPath& path, int messageId, const std::string& shown) {
    if (path.kind() == ContainedPath::Kind::folder)
        fileError(messageId, shown, "It is a folder, not a file.");
}

// The plain file path names, opened as flags say without following a link
// and without waiting on a pipe or a device; 43 + path when it is not one.
FileDescriptor openPlainFile(const ContainedPath& path, const std::string& shown, int flags) {
    refuseFolder(path, 43, shown);
    if (path.kind() != ContainedPath::Kind::file)
        fileError(43, shown);
    FileDescriptor fd(
        ::openat(path.folder(), path.name().c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    // The entry may have changed since the walk, so the opened descriptor is asked again; what is
    // read or stamped later is the very file that was tested here.
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode))
        fileError(43, shown);
    return fd;
}

// A copy's source: inside the documents folder it is walked like any
// document; outside it (a template, a file the user chose) it must at least
// be a plain file and not a link.
FileDescriptor openSource(const std::string& source) {
    // below() judges by the text alone, and a relative path counts as inside, so it gets the full
    // walk.
    if (ContainedPath::below(source))
        return openPlainFile(containedPath(source, 43), source, O_RDONLY);
    FileDescriptor fd(::open(source.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    struct stat st {};
    if (!fd.valid() || ::fstat(fd.get(), &st) != 0)
        fileError(43, source);
    if (!S_ISREG(st.st_mode))
        fileError(43, source, "It is not a plain file.");
    return fd;
}

// The whole of in written to out: 44 + source when reading fails, 45 +
// target when writing does.
void copyContents(const FileDescriptor& in, TFileStreamProgress& out, const std::string& source,
                  const std::string& target, const std::function<bool()>& cancelled = {}) {
    std::vector<char> buffer(copyChunk);
    for (;;) {
        const ssize_t n = readSome(in.get(), buffer.data(), buffer.size());
        // Reading goes on to the real end of the file, whatever size was measured before.
        if (n < 0)
            fileError(44, source);
        if (n == 0)
            break;
        if (out.write(buffer.data(), n) != n)
            fileError(45, target);
        // Asked after each chunk written, so at most 64 KiB pass between two questions. The
        // exception leaves before the caller reaches commit().
        if (cancelled && cancelled())
            throw CopyCancelled();
    }
}

} // namespace

// The path follows directly on the message text, and the reason goes on a line of its own. Message
// 42 is shown as information, the others as warnings. Callers rely on this never returning:
// containedPath() has no return value after it, and findFile() would go on with an absent path.
void fileError(int messageId, const std::string& path, const std::string& reason) {
    const std::string text = loadStr(messageId) + path + (reason.empty() ? "" : "\n" + reason);
    if (messageId == 42)
        informationBox(text);
    else
        warningBox(text);
    silentAbort();
}

// messageId names the operation that failed, and the text of the refusal becomes the reason below
// it. A path that is merely absent is no error here; callers test kind() themselves.
ContainedPath containedPath(const std::string& path, int messageId, bool createFolders) {
    try {
        return ContainedPath::resolve(path, createFolders);
    } catch (const PathRefused& refused) {
        fileError(messageId, path, refused.what());
    }
}

FileInfo findFile(const std::string& file) {
    // An empty path would resolve to the documents folder itself, so it is turned away first.
    if (file.empty())
        fileError(42, file);
    const ContainedPath path = containedPath(file, 43);
    if (path.kind() == ContainedPath::Kind::absent)
        fileError(42, file);
    // A folder is a valid find as well; callers tell it by info.folder.
    return infoOf(file, path.status());
}

FileInfo findSourceFile(const std::string& file) {
    // An empty name goes to findFile() too, for the same message.
    if (file.empty() || ContainedPath::below(file))
        return findFile(file);
    struct stat st {};
    // lstat does not follow a link in the last part, so such a link fails the plain file test
    // below.
    if (::lstat(file.c_str(), &st) != 0)
        fileError(42, file);
    if (!S_ISREG(st.st_mode))
        fileError(43, file, "It is not a plain file.");
    return infoOf(file, st);
}

// Asks the user when the file is newer or older than stamp and gives up on a no; equal seconds
// pass without a question.
FileInfo checkFileVersion(const std::string& file, TDateTime stamp) {
    const FileInfo info = findFile(file);
    // Starts as stamp, so a file time that cannot be converted brings one warning and then counts
    // as equal.
    TDateTime fileStamp = stamp;
    try {
        fileStamp = fileTimeToDateTime(info.lastWrite);
    } catch (const ProgException&) {
        warningBox(loadStr(49) + file);
    }
    // The file's nanoseconds were dropped in the conversion: a file written at 10:00:05.7 matches
    // a stamp of 10:00:05.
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
    // The year is tested here because encodeDate() would return 0 for it instead of failing.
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
    // Infinity and NaN have no day number, and converting them to an integer in the decoding would
    // be undefined.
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
    // The second may become 60, which mktime carries over: 23:59:59.600 becomes 00:00:00 of the
    // next day.
    local.tm_sec = second + (msec >= 500 ? 1 : 0);
    // -1 lets mktime work out whether daylight saving time applies on that date.
    local.tm_isdst = -1;
    // -1 is also a valid result, the second before 1970 began in UTC, so only errno tells a
    // failure; it must be cleared first.
    errno = 0;
    const std::time_t seconds = std::mktime(&local);
    if (seconds == static_cast<std::time_t>(-1) && errno != 0)
        throw PROG_EXCEPTION("SystemTimeToFileTime conversion error");
    return {static_cast<std::int64_t>(seconds), 0};
}

void setDocFileTime(const std::string& file, TDateTime time) {
    // Converted before the file is opened, so a time that cannot be expressed throws without
    // touching it.
    const FileTime fileTime = dateTimeToFileTime(time);
    const FileDescriptor fd = openPlainFile(containedPath(file, 43), file, O_WRONLY);
    // The first entry is the access time, which UTIME_OMIT leaves as it is; the second is the time
    // of last change.
    const struct timespec times[2] = {
        {0, UTIME_OMIT},
        {static_cast<time_t>(fileTime.seconds), static_cast<long>(fileTime.nanoseconds)}};
    if (::futimens(fd.get(), times) != 0)
        fileError(45, file);
}

void copyDocFile(const std::string& source, const std::string& target, QProgressBar* bar) {
    // The source is opened before anything is done about the target, so a bad source leaves
    // nothing behind.
    const FileDescriptor in = openSource(source);
    struct stat st {};
    ::fstat(in.get(), &st);
    const ContainedPath targetPath = containedPath(target, 46);
    refuseFolder(targetPath, 46, target);
    if (targetPath.kind() != ContainedPath::Kind::absent)
        fileError(46, target, "A document of this name exists already.");
    TFileStreamProgress out(targetPath, bar, static_cast<std::int64_t>(st.st_size));
    if (!out.isOpen())
        fileError(46, target);
    copyContents(in, out, source, target);
    // The target was absent before the copy, but one may have appeared while it ran;
    // targetExists() tells that case from a failed write.
    if (!out.commit()) {
        if (out.targetExists())
            fileError(46, target, "A document of this name exists already.");
        fileError(45, target);
    }
}

void ensureFolder(const std::string& folder) {
    // The walk makes the missing folders on the way but not the last one, which is made below.
    const ContainedPath path = containedPath(folder, 46, true);
    if (path.kind() == ContainedPath::Kind::folder)
        return;
    // Another workstation may have made it between the walk and the creation.
    if (path.kind() == ContainedPath::Kind::absent && path.folder() >= 0 &&
        (::mkdirat(path.folder(), path.name().c_str(), 0777) == 0 || errno == EEXIST) &&
        containedPath(folder, 46).kind() == ContainedPath::Kind::folder)
        return;
    fileError(46, folder);
}

void deleteDocFile(const std::string& file) {
    // The message number 47 stands for deletion in all the failures here.
    const ContainedPath path = containedPath(file, 47);
    refuseFolder(path, 47, file);
    // With flag 0 unlinkat removes no folder, even if one has taken the name since the walk.
    if (path.kind() != ContainedPath::Kind::file ||
        ::unlinkat(path.folder(), path.name().c_str(), 0) != 0)
        fileError(47, file);
}

void renameDocFile(const std::string& source, const std::string& target) {
    const ContainedPath from = containedPath(source, 48);
    refuseFolder(from, 48, source);
    const ContainedPath to = containedPath(target, 48);
    // A negative folder() means that the target's folder is missing; an empty name means that the
    // target is the documents folder itself.
    if (from.kind() != ContainedPath::Kind::file || to.folder() < 0 || to.name().empty())
        fileError(48, source);
    if (to.kind() != ContainedPath::Kind::absent)
        fileError(48, source, "A document named " + target + " exists already.");
    // The kernel tests and renames in one step, so a target that appeared after the check above is
    // not overwritten. That check serves the clearer message.
    int result = ::renameat2(from.folder(), from.name().c_str(), to.folder(), to.name().c_str(),
                             RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace rename: test, then rename.
        struct stat st {};
        result =
            ::fstatat(to.folder(), to.name().c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0
                ? -1
                : ::renameat(from.folder(), from.name().c_str(), to.folder(), to.name().c_str());
    }
    if (result != 0)
        fileError(48, source);
}

// AT_REMOVEDIR works on an empty folder only, so a folder still in use gives false, as does a
// missing or refused one.
bool removeEmptyDocFolder(const std::string& folder) {
    try {
        const ContainedPath path = ContainedPath::resolve(folder);
        // The documents folder itself always stays.
        return path.kind() == ContainedPath::Kind::folder && !path.name().empty() &&
               path.folder() >= 0 &&
               ::unlinkat(path.folder(), path.name().c_str(), AT_REMOVEDIR) == 0;
    } catch (const PathRefused&) {
        return false;
    }
}

// Makes the missing folders on the way as a side effect, which copyToStaged() and publishStaged()
// count on. Absolute paths are refused here, although resolve() would take one inside the
// documents folder.
std::string documentPath(const std::string& relativePath) {
    if (relativePath.empty() || relativePath.front() == '/' || relativePath.front() == '\\')
        fileError(43, relativePath, "It is not a path within the documents folder.");
    const ContainedPath path = containedPath(relativePath, 43, true);
    if (path.folder() < 0)
        fileError(46, path.fullPath());
    return path.fullPath();
}

// Opens the documents folder anew for each call; to ask about many paths, keep one ContainedFiles
// instead.
bool documentFileAvailable(const std::string& relativePath) {
    return ContainedFiles().plainFile(relativePath);
}

// ---------------------------------------------------------------- the commands' steps

namespace {

// nullopt means refused. A missing file is not that: it comes back as a path of kind absent.
std::optional<ContainedPath> quietPath(const std::string& path) {
    try {
        return ContainedPath::resolve(path);
    } catch (const PathRefused&) {
        return std::nullopt;
    }
}

// Device and inode stay the same when a file is renamed within its file system and are shared by
// its hard links; a copy gets an inode of its own.
DocJournal::FileId idOfStatus(const struct stat& st) {
    return {static_cast<std::uint64_t>(st.st_dev), static_cast<std::uint64_t>(st.st_ino)};
}

// No id for a refused path, a missing file or a folder. Compared with a real id, nullopt is
// unequal, so those cases count as "not that file" in the callers.
std::optional<DocJournal::FileId> plainFileId(const std::optional<ContainedPath>& path) {
    if (!path || path->kind() != ContainedPath::Kind::file)
        return std::nullopt;
    return idOfStatus(path->status());
}

// After a false result errno still tells why; publishStaged() reads it, so no call that could
// change it may come between.
bool renameNoReplace(const ContainedPath& from, const ContainedPath& to) {
    int result = ::renameat2(from.folder(), from.name().c_str(), to.folder(), to.name().c_str(),
                             RENAME_NOREPLACE);
    if (result != 0 && (errno == EINVAL || errno == ENOSYS)) {
        // A file system without the no-replace rename: a link never
        // replaces, and the old name goes once the new one is there.
        result = ::linkat(from.folder(), from.name().c_str(), to.folder(), to.name().c_str(), 0);
        if (result == 0)
            ::unlinkat(from.folder(), from.name().c_str(), 0);
    }
    return result == 0;
}

} // namespace

// Gives one spelling for comparing and storing: "a\.\b//c" becomes "a/b/c". Leading separators are
// lost, and ".." parts are kept.
std::string normalDocPath(const std::string& path) {
    std::string out;
    for (const std::string& part : ContainedPath::parts(path))
        out += (out.empty() ? "" : "/") + part;
    return out;
}

std::optional<DocJournal::FileId> docFileId(const std::string& path) {
    if (path.empty())
        return std::nullopt;
    return plainFileId(quietPath(path));
}

// Compares the identity of the two parent folders and the last names, so different spellings of
// one path match, and neither file needs to exist. The names must agree in case.
bool sameDocEntry(const std::string& a, const std::string& b) {
    const std::optional<ContainedPath> first = quietPath(a);
    const std::optional<ContainedPath> second = quietPath(b);
    if (!first || !second || first->folder() < 0 || second->folder() < 0)
        return false;
    struct stat one {
    }, two{};
    if (::fstat(first->folder(), &one) != 0 || ::fstat(second->folder(), &two) != 0)
        return false;
    return one.st_dev == two.st_dev && one.st_ino == two.st_ino && first->name() == second->name();
}

// True means that the name no longer needs removing, also when nothing was there or the path is
// refused; false means that another file or a folder holds it, or that removal failed.
bool removeDocFileIf(const std::string& path, const DocJournal::FileId& id) {
    const std::optional<ContainedPath> file = quietPath(path);
    if (!file || file->kind() == ContainedPath::Kind::absent)
        return true;
    if (plainFileId(file) != id)
        return false;
    // ENOENT means that someone else removed it after the walk, which is the wanted result.
    return ::unlinkat(file->folder(), file->name().c_str(), 0) == 0 || errno == ENOENT;
}

// True when both names now lead to the same file, so the source name is still there; false when
// the file was moved and the source name given up. The caller needs the answer to know whether the
// old name remains.
bool linkDocFile(const std::string& source, const std::string& target) {
    const ContainedPath from = containedPath(source, 48);
    const ContainedPath to = containedPath(target, 48);
    if (from.kind() != ContainedPath::Kind::file || to.folder() < 0 || to.name().empty())
        fileError(48, source);
    if (to.kind() != ContainedPath::Kind::absent)
        fileError(48, source, "A document named " + target + " exists already.");
    if (::linkat(from.folder(), from.name().c_str(), to.folder(), to.name().c_str(), 0) == 0)
        return true;
    // The target was absent during the walk and has appeared since.
    if (errno == EEXIST)
        fileError(48, source, "A document named " + target + " exists already.");
    // A file system without links: the file moves at once.
    if (!renameNoReplace(from, to))
        fileError(48, source);
    return false;
}

bool renameDocFileIf(const std::string& source, const std::string& target,
                     const DocJournal::FileId& id) {
    const std::optional<ContainedPath> from = quietPath(source);
    const std::optional<ContainedPath> to = quietPath(target);
    // The comparison with id also covers a source that is missing, refused or a folder. Nothing is
    // shown to the user in any of these cases.
    if (plainFileId(from) != id || !to || to->folder() < 0 || to->name().empty() ||
        to->kind() != ContainedPath::Kind::absent)
        return false;
    return renameNoReplace(*from, *to);
}

// A folder takes the name as much as a file does.
bool docPathTaken(const std::string& path) {
    const std::optional<ContainedPath> resolved = quietPath(path);
    return resolved && resolved->kind() != ContainedPath::Kind::absent;
}

// The name lies in the target's own folder, so that the later rename stays within one folder:
// "a\b.doc" may give "a/.b.doc.k3x9q0ma.part". Nothing is created here, and copyToStaged() refuses
// a name already in use.
std::string stagedPathFor(const std::string& target) {
    // Seeded once in each run of the program, from the system's random source, so that
    // workstations sharing a folder draw different names.
    static std::mt19937 random{std::random_device{}()};
    static const char letters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    std::string suffix(8, 'x');
    for (char& c : suffix)
        c = letters[random() % (sizeof letters - 1)];
    const std::string path = normalDocPath(target);
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : path.substr(0, slash + 1);
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    return folder + "." + name + "." + suffix + ".part";
}

// Returns the identity of the finished staged file, by which removeDocFileIf() and
// renameDocFileIf() can recognise it later.
DocJournal::FileId copyToStaged(const std::string& source, const std::string& staged,
                                const std::string& target, QProgressBar* bar,
                                const std::function<bool()>& cancelled) {
    const FileDescriptor in = openSource(source);
    struct stat st {};
    ::fstat(in.get(), &st);
    // Must come before the staged path is resolved, since that walk makes no folders. The messages
    // below show the target, not the temporary name.
    const std::string shown = documentPath(target); // its folders
    const ContainedPath stagedPath = containedPath(staged, 46);
    if (stagedPath.kind() != ContainedPath::Kind::absent)
        fileError(46, shown, "A file of this name exists already.");
    TFileStreamProgress out(stagedPath, bar, static_cast<std::int64_t>(st.st_size),
                            TFileStreamProgress::Staged{});
    if (!out.isOpen())
        fileError(46, shown);
    copyContents(in, out, source, shown, cancelled);
    if (!out.commit())
        fileError(45, shown);
    // Taken after commit() by walking the staged name again, so the id is that of the file now
    // standing there; no plain file there counts as a failed write.
    const std::optional<DocJournal::FileId> id = docFileId(staged);
    if (!id)
        fileError(45, shown);
    return *id;
}

// The last step of a staged copy: the complete file gets its real name, and an existing document
// is never replaced.
void publishStaged(const std::string& staged, const std::string& target) {
    const std::string shown = documentPath(target);
    const ContainedPath from = containedPath(staged, 46);
    const ContainedPath to = containedPath(target, 46);
    refuseFolder(to, 46, shown);
    if (from.kind() != ContainedPath::Kind::file || to.folder() < 0 || to.name().empty())
        fileError(46, shown);
    if (to.kind() != ContainedPath::Kind::absent)
        fileError(46, shown, "A document of this name exists already.");
    // The target can still appear after the check above; EEXIST then gives the same reason as that
    // check, while other failures show none.
    if (!renameNoReplace(from, to))
        fileError(46, shown, errno == EEXIST ? "A document of this name exists already." : "");
}
