#pragma once
// The statements of the archive's persons list: the list with its search
// fields, its row limit, the employee filter and the hidden-person rule; the
// re-read and the stores of one row; and the small look-ups of its commands.
//
// Search texts are user input: they reach a statement only inside a quoted
// like pattern in which % _ and the escape character stand for themselves,
// so "50%" finds the text "50%" and never more. Ids are checked to be
// numbers before they are placed into a statement.

#include <string>

class Dialect;

namespace PersonStatements {

// What the list shows: the three search fields as typed, the employee filter
// (with the current schedule's id, "" for none) and who is looking.
struct PersonSearch {
    std::string postcode;
    std::string lastname;
    std::string address;
    bool employeesOnly = false;
    std::string scheduleId;
    std::string userName;
    bool administrator = false;
};

// text without the blanks and control characters at both ends.
std::string trimmed(const std::string& text);
// The number of characters (not bytes) of a UTF-8 text.
int characterCount(const std::string& text);

// The most rows the list shows: 100 with empty search fields, doubling with
// every typed character (trimmed) up to 25600 at eight characters or more.
int rowLimit(const PersonSearch& search);

// The list: newest persons first, or the current schedule's employees in
// their order; a person whose searched column is NULL is not listed; hidden
// persons only for their creator and the administrator.
std::string listStatement(const Dialect& d, const PersonSearch& search);

// The columns of one person as the list re-reads them; with lockRow the row
// is locked for the change that follows (PostgreSQL).
std::string rowStatement(const Dialect& d, const std::string& personalId, bool lockRow = false);

// The address data of an edited row, each text cut to its column (POSTCODE
// 12, LASTNAME 30, ADDRESS 60, CITY 30, TELEPHONE and TELEPHONE2 16).
struct AddressData {
    std::string POSTCODE, LASTNAME, ADDRESS, CITY, TELEPHONE, TELEPHONE2;
};
std::string updateStatement(const Dialect& d, const std::string& personalId,
                            const AddressData& data);
std::string hiddenStatement(const Dialect& d, const std::string& personalId, bool hidden);
std::string memoStatement(const Dialect& d, const std::string& personalId, const std::string& memo);

// A row when the person is an employee of the schedule ("" for none: no row).
std::string employeeStatement(const Dialect& d, const std::string& personalId,
                              const std::string& scheduleId);
// The DOC_DATA of every document of the person.
std::string docDataStatement(const Dialect& d, const std::string& personalId);

// The like pattern of a postcode under the postcode mode: position by
// position the postcode's character where the mode has one of `positions`
// ("c", or "ca"), else one arbitrary character. The postcode must have as
// many characters as the mode.
std::string postcodePattern(const std::string& postcode, const std::string& mode,
                            const std::string& positions);
// Who reads the persons: a hidden person is visible only to the user who
// made it and to the administrator.
struct Viewer {
    std::string userName;
    bool administrator = false;
};
// " and (personal.HIDDEN=0 or personal.CREATED_BY=<user>)", "" for the administrator.
std::string visibleCondition(const Dialect& d, const Viewer& viewer);
// One person the viewer may see whose postcode matches the pattern.
std::string postcodeLookupStatement(const Dialect& d, const std::string& pattern,
                                    const Viewer& viewer);

} // namespace PersonStatements
