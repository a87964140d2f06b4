// The window's preference store over QSettings. On Windows this is the registry key
// HKEY_CURRENT_USER\Software\VB and VBA Program Settings\<application>\<section>, where
// values saved by earlier versions of the tool already live.
#pragma once

#include "window/shell/preferencestore.h"

namespace kvt {

class QtPreferenceStore : public IPreferenceStore
{
public:
    static constexpr const char *kOrganisation = "VB and VBA Program Settings";

    QString GetSetting(const QString &appName, const QString &section, const QString &key,
                       const QString &defaultValue) override;
    void SaveSetting(const QString &appName, const QString &section, const QString &key, const QString &value) override;
    void DeleteSetting(const QString &appName, const QString &section, const QString &key) override;
    // The file (on Windows the registry key) QSettings uses.
    QString Location(const QString &appName) const override;
};

} // namespace kvt
