/*
 * Looks for a sign that a web page can be shown, cheapest first: the environment, then the
 * desktop's association, then known browser names on the PATH. The first hit ends the search.
 */
#include "platform/webbrowser.h"

#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <cstdlib>

namespace {

bool onPath(const QString& program) {
    return !QStandardPaths::findExecutable(program).isEmpty();
}

// The desktop file xdg-mime names for HTML pages ("" for none).
QString htmlHandler() {
    const QString xdgMime = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
    if (xdgMime.isEmpty())
        return {};
    QProcess query;
    query.start(xdgMime,
                {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("text/html")});
    // Also covers a query that fails to start. A hanging one is killed after 5 seconds and given
    // one more to end, so the answer is delayed but not blocked.
    if (!query.waitForFinished(5000) || query.exitCode() != 0) {
        query.kill();
        query.waitForFinished(1000);
        return {};
    }
    return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
}

} // namespace

bool desktopShowsWebPages() {
    // Only a non-empty value is asked for; the program it names is not looked up.
    if (const char* browser = std::getenv("BROWSER"); browser && *browser)
        return true;
    if (!htmlHandler().isEmpty())
        return true;
    // Not sensible-browser: Debian has it without any browser to start.
    for (const char* program : {"x-www-browser", "firefox", "firefox-esr", "chromium",
                                "google-chrome", "epiphany", "konqueror"})
        if (onPath(QString::fromLatin1(program)))
            return true;
    return false;
}
