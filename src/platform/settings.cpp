/*
 * Opens the INI file anew at each call, so no settings object outlives a read or a write.
 */
#include "platform/settings.h"

#include "platform/programfiles.h"

#include <QSettings>
#include <QString>

namespace Settings {

std::string path() {
    return ProgramFiles::programPath(".ini");
}

std::string value(const std::string& key, const std::string& fallback) {
    QSettings s(QString::fromStdString(path()), QSettings::IniFormat);
    // An invalid variant means the key is absent; a stored empty string is returned as such, not
    // replaced by the fallback.
    QVariant v = s.value(QString::fromStdString(key));
    return v.isValid() ? v.toString().toStdString() : fallback;
}

bool setValue(const std::string& key, const std::string& value) {
    QSettings s(QString::fromStdString(path()), QSettings::IniFormat);
    s.setValue(QString::fromStdString(key), QString::fromStdString(value));
    // Writes now, so that the status below covers the file access.
    s.sync();
    return s.status() == QSettings::NoError;
}

} // namespace Settings
