/*
 * Decides what may be entered for a person and derives masks, streets and missing address parts.
 * Only completePostcode reaches the database, through the query it is given; the rest compute from
 * their arguments. completionApplies is the test to make before completePostcode, which does not
 * repeat it.
 */
#include "archive/personrules.h"

#include "data/query.h"
#include "records/personstatements.h"

namespace PersonRules {

using PersonStatements::characterCount;
using PersonStatements::trimmed;

bool newPersonAllowed(const std::string& postcode, const std::string& lastname,
                      const std::string& mode) {
    const std::string p = trimmed(postcode);
    if (p.empty() && trimmed(lastname).empty())
        return false;
    // A name alone is enough, since an empty postcode passes. With a mode of six characters a
    // postcode of four is refused even when a name is given.
    return p.empty() || mode.empty() || characterCount(p) == characterCount(mode);
}

std::string newPersonEditColumn(const std::string& lastname, const std::string& address) {
    if (trimmed(lastname).empty())
        return "LASTNAME";
    if (trimmed(address).empty())
        return "ADDRESS";
    return "CITY";
}

std::string postcodeMask(const std::string& mode) {
    if (mode.empty())
        return "";
    // A mode of four characters gives >aaaa;0;*.
    return ">" + std::string(static_cast<std::size_t>(characterCount(mode)), 'a') + ";0;*";
}

std::string telephoneMask(int length) {
    if (length <= 0)
        return "";
    return std::string(static_cast<std::size_t>(length), '9') + ";0;*";
}

std::string streetOf(const std::string& address) {
    std::string street = trimmed(address);
    // The text is trimmed first, so the last blank stands before a word: "Mill Lane 12" is cut to
    // "Mill Lane" and returned with one blank after it.
    const std::size_t blank = street.find_last_of(' ');
    if (blank != std::string::npos)
        street = trimmed(street.substr(0, blank));
    return street.empty() ? street : street + " ";
}

bool completionApplies(const std::string& city, const std::string& address,
                       const std::string& postcode, const std::string& mode) {
    return (city.empty() || address.empty()) && !mode.empty() &&
           characterCount(trimmed(postcode)) == characterCount(mode);
}

void completePostcode(Query& q, const std::string& postcode, const std::string& mode,
                      const PersonStatements::Viewer& viewer, std::string& city,
                      std::string& address) {
    const std::string code = trimmed(postcode);
    q.execSQL(PersonStatements::postcodeLookupStatement(
        q.dialect(), PersonStatements::postcodePattern(code, mode, "c"), viewer));
    // Without a match on the c positions the narrower lookup is skipped.
    if (!q.next())
        return;
    // The city must be read before the second statement, which reuses q.
    if (city.empty())
        city = trimmed(q.text("CITY"));
    if (!address.empty())
        return;
    q.execSQL(PersonStatements::postcodeLookupStatement(
        q.dialect(), PersonStatements::postcodePattern(code, mode, "ca"), viewer));
    if (q.next())
        address = streetOf(q.text("ADDRESS"));
}

} // namespace PersonRules
