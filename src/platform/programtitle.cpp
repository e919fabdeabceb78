/*
 * Builds the title texts from one fixed name and the version numbers the build defines.
 */
#include "platform/programtitle.h"

std::string applicationTitle() {
    return "Velkora";
}

std::string versionText() {
    return applicationTitle() + " v" + std::to_string(VELKORA_VERSION_MAJOR) + "." +
           std::to_string(VELKORA_VERSION_MINOR) + std::to_string(VELKORA_VERSION_PATCH);
}
