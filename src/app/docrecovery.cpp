/*
 * Brings document files back into line with the database after an add, a move or a removal that
 * was journalled but left unsettled. The path stored in the person's document row decides the
 * outcome: recover reads these paths, looks up the entry's document and passes both to the routine
 * for the entry's kind. That routine renames or removes files by the identity kept in the journal,
 * then tidies emptied folders. recoverAbandoned applies this to each entry the journal hands it.
 */
#include "app/docrecovery.h"

#include "data/odbc.h"
#include "data/query.h"
#include "platform/docfiles.h"
#include "platform/exceptions.h"
#include "records/documentstatements.h"

#include <map>
#include <optional>

namespace DocRecovery {

namespace {

using DocJournal::Entry;
using DocJournal::FileId;

// Each document of the person by name, its stored path in one spelling.
std::map<std::string, std::string> placesOf(Query& q, const std::string& personId) {
    std::map<std::string, std::string> places;
    q.execSQL(DocumentStatements::placesStatement(q.dialect(), personId), 25);
    // Rows that share a DOC_NAME collapse into one place, the last one read.
    while (q.next())
        places[q.text("DOC_NAME")] = normalDocPath(q.text("DOC_DATA"));
    q.closeSQL();
    return places;
}

// A normal path "docs/7/a.txt" gives "docs/7". With no slash, or only a leading one, the result is
// empty and removeFolderIfEmpty leaves everything alone.
std::string folderOf(const std::string& path) {
    const std::string normal = normalDocPath(path);
    const std::size_t slash = normal.rfind('/');
    return slash == std::string::npos ? std::string() : normal.substr(0, slash);
}

void removeFolderIfEmpty(const std::string& path) {
    const std::string folder = folderOf(path);
    if (!folder.empty())
        removeEmptyDocFolder(folder);
}

// Two names of one file, not one name spelt twice.
bool twoNamesOfOneFile(const std::string& a, const std::string& b) {
    // The test of first is needed because two files without an id would compare as equal empty
    // optionals.
    const std::optional<FileId> first = docFileId(a);
    return first && first == docFileId(b) && !sameDocEntry(a, b);
}

bool recoverAdd(const Entry& entry, const std::optional<std::string>& rowPath) {
    const bool committed =
        rowPath && !entry.target.empty() && *rowPath == normalDocPath(entry.target);
    // This must come before the staged file is removed: while the target is missing, the staged
    // file may be the only copy.
    if (committed && !docFileId(entry.target))
        renameDocFileIf(entry.staged, entry.target, entry.file);
    bool done = removeDocFileIf(entry.staged, entry.file);
    if (!committed && !entry.target.empty()) {
        // The call stands left of && so that the target is tried even when removing the staged
        // file failed.
        done = removeDocFileIf(entry.target, entry.file) && done;
        removeFolderIfEmpty(entry.target);
    }
    removeFolderIfEmpty(entry.staged);
    return done;
}

bool recoverMove(const Entry& entry, const std::optional<std::string>& rowPath) {
    const std::string source = normalDocPath(entry.source);
    const std::string target = normalDocPath(entry.target);
    // An empty rowPath equals no string, so a document without a row passes both comparisons and
    // reaches the last case.
    if (rowPath == target) {
        // The move was committed: the file belongs at its new place.
        if (!docFileId(target))
            renameDocFileIf(source, target, entry.file);
        else if (twoNamesOfOneFile(source, target))
            removeDocFileIf(source, entry.file);
        removeFolderIfEmpty(source);
        return true;
    }
    if (rowPath == source) {
        // It was not: the file stays where the row says.
        if (!docFileId(source))
            renameDocFileIf(target, source, entry.file);
        else if (twoNamesOfOneFile(source, target))
            removeDocFileIf(target, entry.file);
        removeFolderIfEmpty(target);
        return true;
    }
    // The row went or names a third place: only a second name goes.
    if (twoNamesOfOneFile(source, target))
        removeDocFileIf(target, entry.file);
    return true;
}

// Files are matched by path, not by document name, so a file stays as long as any of the person's
// rows names it.
bool recoverRemoval(const Entry& entry, const std::map<std::string, std::string>& places) {
    bool done = true;
    for (const DocJournal::DocFile& file : entry.files) {
        const std::string path = normalDocPath(file.path);
        bool named = false;
        for (const auto& place : places)
            named = named || place.second == path;
        if (named)
            continue; // the delete was not committed: the document stays
        done = removeDocFileIf(path, file.id) && done;
        removeFolderIfEmpty(path);
    }
    return done;
}

} // namespace

bool recover(Query& q, const Entry& entry) {
    const std::map<std::string, std::string> places = placesOf(q, entry.personId);
    std::optional<std::string> rowPath;
    if (const auto row = places.find(entry.docName); row != places.end())
        rowPath = row->second;
    switch (entry.kind) {
    case Entry::Kind::add:
        return recoverAdd(entry, rowPath);
    case Entry::Kind::move:
        return recoverMove(entry, rowPath);
    case Entry::Kind::remove:
        return recoverRemoval(entry, places);
    }
    return false;
}

void recoverAbandoned(Query& q) {
    if (!q.connection() || !q.connection()->connected())
        return;
    // A database or program exception counts as false for that entry alone and does not leave the
    // callback.
    DocJournal::forEachAbandoned([&q](const Entry& entry) {
        try {
            return recover(q, entry);
        } catch (const DBException&) {
            return false;
        } catch (const ProgException&) {
            return false;
        }
    });
}

} // namespace DocRecovery
