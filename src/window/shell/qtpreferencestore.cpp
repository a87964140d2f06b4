/*
 * Reads and writes preferences through QSettings, with a fresh object for each call, so nothing is
 * cached here between calls. All methods must use the same format, scope, organisation and
 * application name, or they would look in different places.
 */
#include "window/shell/qtpreferencestore.h"

#include <QDir>
#include <QSettings>

namespace kvt {

namespace {

// QSettings takes the slash as a group separator, so the section becomes a group that holds the
// key.
QString settingPath(const QString &section, const QString &key) { return section + QLatin1Char('/') + key; }

} // namespace

QString QtPreferenceStore::GetSetting(const QString &appName, const QString &section, const QString &key,
                                      const QString &defaultValue)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(kOrganisation), appName);
    // The default applies only when the key is absent; a saved empty text comes back empty.
    return s.value(settingPath(section, key), defaultValue).toString();
}

void QtPreferenceStore::SaveSetting(const QString &appName, const QString &section, const QString &key,
                                    const QString &value)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(kOrganisation), appName);
    s.setValue(settingPath(section, key), value);
    // Writes the change out now instead of leaving it to QSettings' own timing.
    s.sync();
}

void QtPreferenceStore::DeleteSetting(const QString &appName, const QString &section, const QString &key)
{
    QSettings s(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(kOrganisation), appName);
    // Really removes the key, where the base class would only store an empty text.
    s.remove(settingPath(section, key));
    s.sync();
}

QString QtPreferenceStore::Location(const QString &appName) const
{
    const QSettings s(QSettings::NativeFormat, QSettings::UserScope, QLatin1String(kOrganisation), appName);
    return QDir::toNativeSeparators(s.fileName());
}

} // namespace kvt
