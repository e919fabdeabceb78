#pragma once
// Row and file together again after a command on documents was cut short
// (the program killed, the machine stopped, a commit that failed). What the
// command began is in its record (DocJournal); what the database holds now
// decides: a row that names the new place keeps the file there, a row that
// still names the old place gets the file back there, a row that is gone
// lets the file go. Only files the record names, and only while they are the
// very files it names (device and inode), are ever removed or renamed: other
// files in the documents folder, a person's own among them, are never
// touched, and a file is never removed while the only copy of a document.
//
//   DocRecovery::recoverAbandoned(query);   // at start and before a command

#include "platform/docjournal.h"

class Query;

namespace DocRecovery {

// Brings the files of entry in line with the database; true when nothing
// is left to do. Database failures pass to the caller.
bool recover(Query& q, const DocJournal::Entry& entry);

// Recovers every record of the documents folder whose program has gone;
// one that cannot be recovered now (no database, a file that does not go)
// stays for the next time. Nothing is shown.
void recoverAbandoned(Query& q);

} // namespace DocRecovery
