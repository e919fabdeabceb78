/*
 * Builds the texts and the icon that stand for the program itself. The main window passes its
 * connection string to sqliteDatabaseFile when it starts connecting and keeps the resulting path
 * for aboutText, where an empty path is worded as a server database.
 */
#include "planner/aboutbox.h"

#include "platform/programfiles.h"
#include "platform/programtitle.h"

#include <QFileInfo>
#include <QString>
#include <QStringList>

namespace {

// The licence as the About box names it.
std::string licenceName() {
    const std::string spdx = VELKORA_LICENSE;
    return spdx == "LicenseRef-proprietary" ? "proprietary, all rights reserved" : spdx;
}

} // namespace

std::string aboutText(const std::string& database) {
    return versionText() + "\n\n" +
           "A planner for a small practice or workshop: client appointments on the working "
           "time of the staff, with an archive of persons, appointments, documents and "
           "schedules.\n\n" +
           "Licence: " + licenceName() + "\n" + "Web site: " + VELKORA_HOMEPAGE + "\n\n" +
           "Database: " +
           (database.empty() ? std::string("on the server of the connection setting") : database) +
           "\n" + "Data folder: " + ProgramFiles::dataFolder() + "\n" +
           "Settings and log: " + ProgramFiles::homeFolder();
}

std::string sqliteDatabaseFile(const std::string& connectionString) {
    std::string driver;
    std::string file;
    for (const QString& part : QString::fromStdString(connectionString).split(QLatin1Char(';'))) {
        const qsizetype equals = part.indexOf(QLatin1Char('='));
        // Skips parts without a key, such as the empty one after a closing semicolon.
        if (equals < 0)
            continue;
        const QString key = part.left(equals).trimmed().toLower();
        QString value = part.mid(equals + 1).trimmed();
        // Driver names are commonly written in braces: "Driver={SQLite3}" gives the key "driver"
        // and the value "SQLite3", which the test below accepts.
        if (value.startsWith(QLatin1Char('{')) && value.endsWith(QLatin1Char('}')))
            value = value.mid(1, value.size() - 2);
        if (key == QLatin1String("driver"))
            driver = value.toStdString();
        else if (key == QLatin1String("database"))
            file = value.toStdString();
    }
    // A prefix test: rfind from position 0 can match only at the start, so "SQLite3" passes like
    // "SQLite". The case of the letters counts here, unlike in the keys.
    if (driver.rfind("SQLite", 0) != 0 || file.empty())
        return {};
    return QFileInfo(QString::fromStdString(file)).absoluteFilePath().toStdString();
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
