#include "planner/aboutbox.h"

#include "platform/programfiles.h"
#include "platform/programtitle.h"

#include <QString>

namespace {

// The licence as the About box names it.
std::string licenceName() {
    const std::string spdx = VELKORA_LICENSE;
    return spdx == "LicenseRef-proprietary" ? "proprietary, all rights reserved" : spdx;
}

} // namespace

std::string aboutText() {
    return versionText() + "\n\n" +
           "A planner for a small practice or workshop: client appointments on the working "
           "time of the staff, with an archive of persons, appointments, documents and "
           "schedules.\n\n" +
           "Licence: " + licenceName() + "\n" + "Web site: " + VELKORA_HOMEPAGE + "\n\n" +
           "Database, documents and templates: " + ProgramFiles::dataFolder() + "\n" +
           "Settings and log: " + ProgramFiles::homeFolder();
}

QIcon programIcon() {
    QIcon icon;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/icons/%1x%1/velkora.png").arg(size), QSize(size, size));
    return icon;
}

std::string helpPageWithoutBrowserText(const std::string& path) {
    return "No web browser is set up to show the help page. Open this file in a browser:\n" + path;
}
