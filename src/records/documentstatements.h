#pragma once
// The statements of the archive's documents list: the person's documents,
// the re-read of one of them, the comment edited in place, and the update
// that places a document after it was opened or its details were changed
// (the work list it goes to, its sign flag, its size and times when the
// file changed, and its folder of the current month). Ids are checked to be
// numbers, names and texts go in as quoted texts.
//
//   DocumentStatements::listStatement(d, "12");
//   DocumentStatements::commentStatement(d, "12", "letter0.odt", "for the bank");

#include <cstdint>
#include <string>

class Dialect;

namespace DocumentStatements {

// The person's documents by name.
std::string listStatement(const Dialect& d, const std::string& personalId);

// The columns of one document as the list re-reads them.
std::string rowStatement(const Dialect& d, const std::string& personalId,
                         const std::string& docName);

// COMMENT set to comment, cut to the 60 characters it holds.
std::string commentStatement(const Dialect& d, const std::string& personalId,
                             const std::string& docName, const std::string& comment);

// The name and the stored path of each of the person's documents.
std::string placesStatement(const Dialect& d, const std::string& personalId);

// Where a document goes after Open or Details.
struct Placement {
    std::string flagColumn; // PENDING_SCHEDULE or PENDING_REVIEW
    bool schedule = false;  // the value of the flag column
    bool isSigned = false;
    bool modified = false;   // the file was changed: size and times follow
    bool repurchase = false; // with modified: PENDING_REPURCHASE set
    std::int64_t newSize = 0;
    std::string path; // below the year-month folder: "\schedule\12\a.odt"
};
// The flag column, then with modified PENDING_REPURCHASE (when asked),
// DOC_SIZE, LAST_UPDATE and LAST_UPDATE_UTC now; SIGNED; and DOC_DATA the
// current year-month followed by the path.
std::string placementStatement(const Dialect& d, const std::string& personalId,
                               const std::string& docName, const Placement& placement);

} // namespace DocumentStatements
