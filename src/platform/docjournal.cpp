/*
 * Keeps a small text record on disk for each document command in progress, paired with a lock file
 * that is held through flock as long as the Record object lives. Constructing a Record takes the
 * lock and then writes the text; update rewrites it whole, and finish deletes both files. If the
 * object or its process goes without finish, both files stay and the lock falls free.
 * forEachAbandoned relies on this: it tries each lock file, and one it can lock has no living
 * owner, so its record is parsed and handed to the callback.
 */
#include "platform/docjournal.h"

#include "platform/containedpath.h"
#include "platform/docfiles.h"
#include "platform/programfiles.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace fs = std::filesystem;

namespace DocJournal {

namespace {

std::function<void(const char*)>& stepHook() {
    static std::function<void(const char*)> hook;
    return hook;
}

const char* kindName(Entry::Kind kind) {
    switch (kind) {
    case Entry::Kind::add:
        return "add";
    case Entry::Kind::move:
        return "move";
    case Entry::Kind::remove:
        return "remove";
    }
    return "";
}

// Compares against kindName, so writing and reading share one spelling; an unknown word gives
// nullopt, which makes parsed drop the record.
std::optional<Entry::Kind> kindOf(const std::string& name) {
    for (Entry::Kind kind : {Entry::Kind::add, Entry::Kind::move, Entry::Kind::remove})
        if (name == kindName(kind))
            return kind;
    return std::nullopt;
}

// Values on one line each: backslashes, line ends and tabs escaped.
std::string escaped(const std::string& text) {
    // The backslash itself must be escaped too, or a path part such as "\new" would come back with
    // a line end in it: it is stored as "\\new" and read back unchanged.
    std::string out;
    for (char c : text) {
        if (c == '\\')
            out += "\\\\";
        else if (c == '\n')
            out += "\\n";
        else if (c == '\t')
            out += "\\t";
        else
            out += c;
    }
    return out;
}

std::string unescaped(const std::string& text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        // A lone backslash at the very end has nothing to escape and is kept as it is.
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 'n' ? '\n' : next == 't' ? '\t' : next;
    }
    return out;
}

std::string idText(const FileId& id) {
    return std::to_string(id.device) + "\t" + std::to_string(id.inode);
}

// Text that is no number, or one too large, gives the zero id for both parts, never a half-filled
// one.
FileId idOf(const std::string& device, const std::string& inode) {
    FileId id;
    try {
        id.device = std::stoull(device);
        id.inode = std::stoull(inode);
    } catch (const std::exception&) {
        return {};
    }
    return id;
}

// Splits at raw tabs, which cannot occur inside an escaped path. There is one part more than there
// are tabs, so "a.odt\t5\t77" gives three, and empty text gives one empty part.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> parts;
    std::string part;
    for (char c : line) {
        if (c == '\t') {
            parts.push_back(part);
            part.clear();
        } else {
            part += c;
        }
    }
    parts.push_back(part);
    return parts;
}

std::string serialised(const std::string& documents, const Entry& entry) {
    std::ostringstream out;
    out << "documents=" << escaped(documents) << "\n"
        << "kind=" << kindName(entry.kind) << "\n"
        << "person=" << escaped(entry.personId) << "\n"
        << "name=" << escaped(entry.docName) << "\n"
        << "staged=" << escaped(entry.staged) << "\n"
        << "source=" << escaped(entry.source) << "\n"
        << "target=" << escaped(entry.target) << "\n"
        << "file=" << idText(entry.file) << "\n";
    for (const DocFile& file : entry.files)
        out << "remove=" << escaped(file.path) << "\t" << idText(file.id) << "\n";
    return out.str();
}

// The entry of a record's text when it names documents; nullopt otherwise.
std::optional<Entry> parsed(const std::string& text, const std::string& documents) {
    Entry entry;
    bool ours = false;
    bool known = false;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        // Only the first equals sign separates key and value, so a path may contain further ones.
        const auto equals = line.find('=');
        if (equals == std::string::npos)
            continue;
        const std::string key = line.substr(0, equals);
        const std::string value = line.substr(equals + 1);
        if (key == "documents") {
            ours = unescaped(value) == documents;
        } else if (key == "kind") {
            const std::optional<Entry::Kind> kind = kindOf(value);
            known = kind.has_value();
            if (kind)
                entry.kind = *kind;
        } else if (key == "person") {
            entry.personId = unescaped(value);
        } else if (key == "name") {
            entry.docName = unescaped(value);
        } else if (key == "staged") {
            entry.staged = unescaped(value);
        } else if (key == "source") {
            entry.source = unescaped(value);
        } else if (key == "target") {
            entry.target = unescaped(value);
        } else if (key == "file") {
            const std::vector<std::string> parts = fields(value);
            if (parts.size() == 2)
                entry.file = idOf(parts[0], parts[1]);
        } else if (key == "remove") {
            const std::vector<std::string> parts = fields(value);
            if (parts.size() == 3)
                entry.files.push_back({unescaped(parts[0]), idOf(parts[1], parts[2])});
        }
    }
    // A record of another documents folder or of an unknown kind is not ours to act on; the caller
    // leaves it in place.
    if (!ours || !known)
        return std::nullopt;
    return entry;
}

// Process id and 16 hex digits, such as "4711-00000000000000ff". The name has no dot, so stem() in
// forEachAbandoned gives it back exactly.
std::string uniqueName() {
    static std::mt19937_64 random{std::random_device{}()};
    char text[32];
    std::snprintf(text, sizeof text, "%d-%016llx", static_cast<int>(::getpid()),
                  static_cast<unsigned long long>(random()));
    return text;
}

fs::path recordPath(const std::string& name) {
    return fs::path(folder()) / (name + ".record");
}

fs::path lockPath(const std::string& name) {
    return fs::path(folder()) / (name + ".lock");
}

bool syncFolder(const fs::path& path) {
    const FileDescriptor dir(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    return dir.valid() && ::fsync(dir.get()) == 0;
}

// Writes text as the file path in one step: complete or not at all.
bool writeDurably(const fs::path& path, const std::string& text) {
    const fs::path temporary = path.string() + ".new";
    {
        // The inner block closes the file before the rename. O_TRUNC clears a leftover of an
        // earlier attempt.
        const FileDescriptor fd(
            ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
        if (!fd.valid())
            return false;
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t n = ::write(fd.get(), text.data() + done, text.size() - done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                return false;
            done += static_cast<std::size_t>(n);
        }
        // The contents must reach the disk before the rename, or a power failure could leave the
        // final name on an incomplete file. Syncing the folder afterwards makes the rename itself
        // last.
        if (::fsync(fd.get()) != 0)
            return false;
    }
    return ::rename(temporary.c_str(), path.c_str()) == 0 && syncFolder(path.parent_path());
}

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

} // namespace

std::string folder() {
    const fs::path path = fs::path(ProgramFiles::userStateFolder()) / "documents";
    std::error_code ec;
    // Errors are ignored here; they show when a file is opened in the folder.
    fs::create_directories(path, ec);
    fs::permissions(path, fs::perms::owner_all, ec);
    return path.string();
}

Record::Record(const Entry& entry) : entry_(entry), name_(uniqueName()) {
    const fs::path lock = lockPath(name_);
    // The lock comes before the record, so a record is never on disk without a lock file to find
    // it by. O_EXCL refuses a name already in use.
    lockFd_ = ::open(lock.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (lockFd_ < 0 || ::flock(lockFd_, LOCK_EX | LOCK_NB) != 0)
        fileError(46, lock.string());
    write();
}

Record::~Record() {
    // Closing releases the lock but leaves both files for recovery.
    if (lockFd_ >= 0)
        ::close(lockFd_);
}

Record::Record(Record&& other) noexcept
    : entry_(std::move(other.entry_)), name_(std::move(other.name_)), lockFd_(other.lockFd_) {
    // The moved-from object must not close the descriptor, as that would release the lock the new
    // one relies on; its finish does nothing either.
    other.lockFd_ = -1;
}

void Record::update(const Entry& entry) {
    entry_ = entry;
    write();
}

void Record::write() {
    const fs::path path = recordPath(name_);
    if (!writeDurably(path, serialised(documentsFolder(), entry_)))
        fileError(46, path.string());
}

void Record::finish() {
    if (lockFd_ < 0)
        return;
    // The record goes first, while the lock is still held. Killed in between, the command leaves
    // only a lock file, which forEachAbandoned clears away; the other way round the record would
    // stay unseen, since the search goes by lock files.
    std::error_code ec;
    fs::remove(recordPath(name_), ec);
    fs::remove(lockPath(name_), ec);
    ::close(lockFd_);
    lockFd_ = -1;
}

void forEachAbandoned(const std::function<bool(const Entry&)>& recover) {
    const std::string documents = documentsFolder();
    // Names are gathered first because the loop below deletes files from the same folder.
    std::vector<std::string> names;
    std::error_code ec;
    for (const auto& item : fs::directory_iterator(folder(), ec)) {
        const fs::path path = item.path();
        if (path.extension() == ".lock")
            names.push_back(path.stem().string());
    }
    for (const std::string& name : names) {
        const FileDescriptor lock(
            ::open(lockPath(name).c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK));
        // flock counts per open, so a Record living in this same process is skipped as well.
        if (!lock.valid() || ::flock(lock.get(), LOCK_EX | LOCK_NB) != 0)
            continue; // its program runs
        struct stat st {};
        // The owner may delete the file and release the lock between our open and our flock; we
        // then hold a file without a name, whose link count is 0.
        if (::fstat(lock.get(), &st) != 0 || st.st_nlink == 0)
            continue; // finished meanwhile
        const fs::path record = recordPath(name);
        if (!fs::exists(record, ec)) {
            // Killed before its record was written: nothing was begun.
            fs::remove(lockPath(name), ec);
            continue;
        }
        const std::optional<Entry> entry = parsed(readAll(record), documents);
        // When recover answers false, both files stay and the record is offered again on the next
        // call.
        if (!entry || !recover(*entry))
            continue;
        fs::remove(record, ec);
        fs::remove(lockPath(name), ec);
    }
}

void step(const char* name) {
    if (stepHook())
        stepHook()(name);
}

void setStepHook(std::function<void(const char*)> hook) {
    stepHook() = std::move(hook);
}

} // namespace DocJournal
