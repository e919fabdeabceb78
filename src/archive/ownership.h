#pragma once
// Who may change an archive item. A hidden item shows only to its creator
// and the administrator (the list statements filter it); a schedule is
// deleted and modified only by its creator or the administrator.

#include <string>

namespace Ownership {

// Message 35, "This item can only be deleted by the user: ".
inline constexpr int deleteMessage = 35;
// Message 36, "This item can only be modified by the user: ".
inline constexpr int modifyMessage = 36;

// True when userName is createdBy, compared exactly (case counts), or the
// user is the administrator.
bool mayChange(const std::string& createdBy, const std::string& userName, bool administrator);

// Raises a UserException with the message's text followed by createdBy
// unless mayChange.
void requireCreator(const std::string& createdBy, const std::string& userName, bool administrator,
                    int messageId);

} // namespace Ownership
