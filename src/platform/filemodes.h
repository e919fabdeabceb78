#pragma once
// The modes of the files the program makes (the database, documents,
// templates, settings, log, printouts): readable by their owner only, files
// 0600 and folders 0700, so that no other user of the machine reads the
// practice's persons. A practice whose OS users share its data puts it in a
// folder shared by a group on purpose (set-group-id, group-writable); there
// the group's rights follow: files 0660, folders 0770, and the group is the
// folder's, as the set-group-id bit makes it.

#include <string>
#include <vector>

namespace FileModes {

// From now on files and folders are made for their owner only.
void usePrivateModes();

// True for a folder whose set-group-id bit shares what is made in it.
bool sharedGroupFolder(const std::string& folder);

// Private modes, or the group's rights as well when one of folders (the
// practice's data folder, the embedded database's folder) is a shared group
// folder. True when the group's rights follow.
bool useModesFor(const std::vector<std::string>& folders);

// Gives a file or folder the program has just copied (a copy keeps its
// source's modes) the modes of one made in its folder.
void asMadeHere(const std::string& path);

// When path's folder is a shared group folder and path is the user's own,
// gives the group the owner's rights on it (the embedded database, which
// its driver makes 0644 whatever the program asks, and its -wal and -shm).
void shareWhereShared(const std::string& path);

} // namespace FileModes
