#pragma once
// The rules of the archive's persons page apart from its widgets: when the
// search fields make a new person, where the editor starts on it, the edit
// masks, and the completion of city and street from the postcode.

#include "records/personstatements.h"

#include <string>

class Query;

namespace PersonRules {

// A new person needs a postcode or a name, and a postcode as long as the
// postcode mode when there is one (texts trimmed). False: message 28.
bool newPersonAllowed(const std::string& postcode, const std::string& lastname,
                      const std::string& mode);
// After the postcode, the editor goes to LASTNAME when no name was typed,
// else to ADDRESS when no address was typed, else to CITY.
std::string newPersonEditColumn(const std::string& lastname, const std::string& address);

// The edit masks of the list: the postcode's one optional letter or digit
// per character of the mode, upper case ("" without a mode); the telephone
// numbers' `length` optional digits ("" for 0).
std::string postcodeMask(const std::string& mode);
std::string telephoneMask(int length);

// A street taken from another person's address: the house number (after the
// last blank) dropped, and one blank added for the new number; an address
// without a blank stays whole; "" stays "".
std::string streetOf(const std::string& address);

// Leaving the postcode cell of an edited row completes it when city or
// address is empty, there is a postcode mode, and the trimmed postcode is as
// long as the mode.
bool completionApplies(const std::string& city, const std::string& address,
                       const std::string& postcode, const std::string& mode);

// The completion: the city of any person whose postcode matches on the
// mode's c positions (when city is empty), and, when such a person exists,
// the street of a person whose postcode matches on the c and a positions
// (when address is empty), each among the persons the viewer may see.
// city and address keep what they had otherwise.
void completePostcode(Query& q, const std::string& postcode, const std::string& mode,
                      const PersonStatements::Viewer& viewer, std::string& city,
                      std::string& address);

} // namespace PersonRules
