// The per-user settings store: a text by application name, section and key.
#pragma once

#include <QString>

namespace kvt {

class ISettingsStore
{
public:
    virtual ~ISettingsStore() = default;
    virtual QString GetSetting(const QString &appName, const QString &section, const QString &key,
                               const QString &defaultValue) = 0;
    virtual void SaveSetting(const QString &appName, const QString &section, const QString &key,
                             const QString &value) = 0;
};

} // namespace kvt
