/*
 * Decides by name and administrator right whether a user may change an archive item;
 * requireCreator asks mayChange and turns a refusal into an exception naming the creator.
 */
#include "archive/ownership.h"

#include "platform/exceptions.h"
#include "platform/messages.h"

namespace Ownership {

bool mayChange(const std::string& createdBy, const std::string& userName, bool administrator) {
    return administrator || createdBy == userName;
}

void requireCreator(const std::string& createdBy, const std::string& userName, bool administrator,
                    int messageId) {
    if (!mayChange(createdBy, userName, administrator))
        throw UserException(loadStr(messageId) + createdBy);
}

} // namespace Ownership
