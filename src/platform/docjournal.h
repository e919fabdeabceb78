#pragma once
// The record of begun file operations on documents. A command that changes
// a document's file and its row writes what it is about to do to files here
// before it touches a file, keeps the record while it runs, and removes it
// when row and file are together again. A program that is killed leaves its
// record behind; the next command on documents, or the next start, finds it
// and brings the files in line with what the database holds (see
// DocRecovery). Records live in the user's private state folder and name the
// documents folder they concern; a record whose program still runs is never
// taken (its lock file is locked while the record lives).

#include <sys/types.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace DocJournal {

// One file as the file system knows it: the same device and inode are the
// same file under any name.
struct FileId {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    bool operator==(const FileId&) const = default;
};

struct DocFile {
    std::string path; // below the documents folder, as the database stores it
    FileId id;
};

// What one command began.
struct Entry {
    enum class Kind { add, move, remove };
    Kind kind = Kind::add;
    std::string personId;
    std::string docName;
    // add: the copy staged beside its place, then published as target.
    // move: the file's old place (source) and new place (target).
    std::string staged;
    std::string source;
    std::string target;
    FileId file; // add: the staged copy; move: the document's file
    // remove: the files that go once their rows are gone.
    std::vector<DocFile> files;
};

// A live record, locked while it lives. Without finish() the record stays
// for recovery.
class Record {
public:
    // Writes entry for the current documents folder; fileError 46 + the
    // record's path when it cannot be written.
    explicit Record(const Entry& entry);
    ~Record();
    Record(Record&& other) noexcept;
    Record& operator=(Record&&) = delete;
    Record(const Record&) = delete;
    Record& operator=(const Record&) = delete;

    const Entry& entry() const { return entry_; }
    // Rewrites the record with what the command knows now.
    void update(const Entry& entry);
    // Row and file are together: the record goes.
    void finish();

private:
    void write();

    Entry entry_;
    std::string name_;
    int lockFd_ = -1;
};

// The folder the records live in.
std::string folder();

// Every record of the current documents folder whose program has gone:
// recover is called with it held; a true answer removes it.
void forEachAbandoned(const std::function<bool(const Entry&)>& recover);

// The commands mark their steps here; a test installs a hook (that may end
// the process at a step). Without one, nothing happens.
void step(const char* name);
void setStepHook(std::function<void(const char* name)> hook);

} // namespace DocJournal
