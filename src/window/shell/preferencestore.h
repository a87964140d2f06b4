// The window's preferences in the per-user settings store (port, line settings, address, trend
// and monitor choices, network ports): a text by application name, section and key.
#pragma once

#include <QString>

namespace kvt {

class IPreferenceStore
{
public:
    virtual ~IPreferenceStore() = default;
    virtual QString GetSetting(const QString &appName, const QString &section, const QString &key,
                               const QString &defaultValue) = 0;
    virtual void SaveSetting(const QString &appName, const QString &section, const QString &key,
                             const QString &value) = 0;
    // Takes the key away; a store that can't leaves it empty, which readers take as absent.
    virtual void DeleteSetting(const QString &appName, const QString &section, const QString &key)
    {
        SaveSetting(appName, section, key, QString());
    }
    // Where the store keeps an application's settings, as the user would look for it; empty when unknown.
    virtual QString Location(const QString &appName) const
    {
        Q_UNUSED(appName);
        return QString();
    }
};

} // namespace kvt
