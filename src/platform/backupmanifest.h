#pragma once
// The manifest of a backup folder: every file below it with its size and
// SHA-256, kept as manifest.json in the folder, so that a restore can prove
// the backup complete and unchanged before it puts anything in place.
// Links and anything but folders and plain files are never followed nor
// listed (document folders hold neither).

#include <cstdint>
#include <string>
#include <vector>

namespace BackupManifest {

inline constexpr const char* fileName = "manifest.json";

struct Entry {
    std::string path; // relative to the folder, parts separated by "/"
    std::uint64_t size = 0;
    std::string sha256; // lower-case hex

    bool operator==(const Entry&) const = default;
};

// The plain files below folder (the manifest itself left out), by path.
// Throws std::runtime_error when a file cannot be read.
std::vector<Entry> scan(const std::string& folder);

// The SHA-256 of a file in lower-case hex; "" when it cannot be read.
std::string fileSha256(const std::string& path);

// Writes the manifest of folder (scan) into it; false when it cannot.
bool write(const std::string& folder);

// The entries of folder's manifest; throws std::runtime_error when it is
// missing or unreadable.
std::vector<Entry> read(const std::string& folder);

// What is wrong with folder against its manifest (a missing, changed or
// unlisted file, or no manifest at all), one text each; empty when complete.
std::vector<std::string> verify(const std::string& folder);

// Copies the folders and plain files below from into to (created, private to
// the user); throws std::runtime_error on the first failure.
void copyTree(const std::string& from, const std::string& to);

} // namespace BackupManifest
