/*
 * Records a folder tree as file sizes and hashes and later compares the tree with that record. One
 * recursive walk serves both scan, which hashes the plain files, and copyTree, which recreates the
 * tree elsewhere. write stores the result of scan as JSON; verify reads it back, scans again and
 * returns the differences as texts. A std::runtime_error from either step becomes the single text
 * that verify returns.
 */
#include "platform/backupmanifest.h"

#include <sys/stat.h>

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <algorithm>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace BackupManifest {

namespace {

QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// Plain files and folders below folder, never through a link.
template <class Visit> void walk(const fs::path& folder, const fs::path& relative, Visit&& visit) {
    std::error_code ec;
    fs::directory_iterator it(folder / relative, ec);
    if (ec)
        throw std::runtime_error("Cannot list " + (folder / relative).string() + ": " +
                                 ec.message());
    for (const auto& entry : it) {
        const fs::path part = relative / entry.path().filename();
        std::error_code each;
        // symlink_status looks at the link itself, so a link to a folder or file matches neither
        // branch below and is skipped.
        const fs::file_status status = entry.symlink_status(each);
        if (fs::is_directory(status)) {
            // A folder is reported before its contents, because copyTree must create it before a
            // file can be copied into it.
            visit(part, true);
            walk(folder, part, visit);
        } else if (fs::is_regular_file(status)) {
            visit(part, false);
        }
    }
}

} // namespace

std::string fileSha256(const std::string& path) {
    QFile file(qs(path));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    QCryptographicHash hash(QCryptographicHash::Sha256);
    // An empty file still hashes to 64 hex digits, so an empty string can only mean a failure.
    if (!hash.addData(&file))
        return {};
    return hash.result().toHex().toStdString();
}

std::vector<Entry> scan(const std::string& folder) {
    std::vector<Entry> entries;
    walk(folder, {}, [&](const fs::path& relative, bool isFolder) {
        // Just the top-level manifest is left out; a file such as sub/manifest.json is listed like
        // any other.
        if (isFolder || relative == fileName)
            return;
        const fs::path full = fs::path(folder) / relative;
        std::error_code ec;
        Entry e{relative.generic_string(), fs::file_size(full, ec), fileSha256(full.string())};
        if (ec || e.sha256.empty())
            throw std::runtime_error("Cannot read " + full.string() + ".");
        entries.push_back(std::move(e));
    });
    // Directory iteration has no fixed order; sorting makes equal trees give equal lists.
    std::sort(entries.begin(), entries.end(),
              [](const Entry& a, const Entry& b) { return a.path < b.path; });
    return entries;
}

bool write(const std::string& folder) {
    QJsonArray files;
    for (const Entry& e : scan(folder))
        files.append(QJsonObject{
            {"path", qs(e.path)}, {"size", QString::number(e.size)}, {"sha256", qs(e.sha256)}});
    // QSaveFile writes to a temporary file and replaces the manifest in commit, so a failed write
    // leaves the old one. The scan has finished by now and cannot pick up that temporary file.
    QSaveFile file(qs((fs::path(folder) / fileName).string()));
    if (!file.open(QIODevice::WriteOnly))
        return false;
    file.write(QJsonDocument(QJsonObject{{"files", files}}).toJson());
    return file.commit();
}

std::vector<Entry> read(const std::string& folder) {
    const std::string path = (fs::path(folder) / fileName).string();
    QFile file(qs(path));
    if (!file.open(QIODevice::ReadOnly))
        throw std::runtime_error("The backup has no manifest " + path + ".");
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    if (!document.isObject() || !document.object().value("files").isArray())
        throw std::runtime_error("The manifest " + path + " cannot be read.");
    std::vector<Entry> entries;
    for (const QJsonValue& value : document.object().value("files").toArray()) {
        // A value that is not an object becomes an empty one, whose missing size fails the
        // conversion and raises the exception below. A missing hash passes here, and verify then
        // reports the file as changed if it exists.
        const QJsonObject o = value.toObject();
        bool sized = false;
        const std::uint64_t size = o.value("size").toString().toULongLong(&sized);
        const std::string relative = o.value("path").toString().toStdString();
        if (!sized || relative.empty())
            throw std::runtime_error("The manifest " + path + " cannot be read.");
        entries.push_back({relative, size, o.value("sha256").toString().toStdString()});
    }
    return entries;
}

std::vector<std::string> verify(const std::string& folder) {
    std::vector<std::string> problems;
    std::vector<Entry> listed;
    std::vector<Entry> present;
    try {
        listed = read(folder);
        present = scan(folder);
    } catch (const std::runtime_error& e) {
        return {e.what()};
    }
    std::map<std::string, Entry> found;
    for (Entry& e : present)
        found.emplace(e.path, std::move(e));
    for (const Entry& e : listed) {
        const auto it = found.find(e.path);
        if (it == found.end()) {
            problems.push_back("missing: " + e.path);
            continue;
        }
        if (it->second.size != e.size || it->second.sha256 != e.sha256)
            problems.push_back("changed: " + e.path);
        // A listed file is taken out whether changed or not, so only unlisted ones remain for the
        // last loop. A manifest that lists a.txt twice therefore gets "missing: a.txt" for the
        // second entry.
        found.erase(it);
    }
    for (const auto& [path, e] : found)
        problems.push_back("not in the manifest: " + path);
    return problems;
}

void copyTree(const std::string& from, const std::string& to) {
    std::error_code ec;
    fs::create_directories(to, ec);
    if (ec)
        throw std::runtime_error("Cannot create " + to + ": " + ec.message());
    ::chmod(to.c_str(), 0700);
    walk(from, {}, [&](const fs::path& relative, bool isFolder) {
        const fs::path target = fs::path(to) / relative;
        std::error_code each;
        if (isFolder) {
            // create_directory accepts a folder that already exists, whereas copy_file with none
            // fails on an existing target file instead of overwriting it.
            fs::create_directory(target, each);
            ::chmod(target.c_str(), 0700);
        } else {
            // The file's own permissions go with it (a read-only document
            // stays read-only).
            fs::copy_file(fs::path(from) / relative, target, fs::copy_options::none, each);
        }
        if (each)
            throw std::runtime_error("Cannot copy " + (fs::path(from) / relative).string() +
                                     " to " + target.string() + ": " + each.message());
    });
}

} // namespace BackupManifest
