// The window's language at start-up and its choice in the context menu.
#pragma once

#include "protocol/language.h"

#include <QMenu>
#include <QString>

namespace kvt {

class IPreferenceStore;

// Where the choice of the context menu is kept: section Config, key Language ("zh" / "en").
inline constexpr const char *kLanguageKey = "Language";

// --lang, then KVT4410_LANG, then the saved choice; Chinese otherwise (never the locale).
i18n::Language StartLanguage(const QString &option, IPreferenceStore &settings, const QString &appName);

// English: the window's translation, and Qt's own texts left English (its Chinese catalogue
// not loaded); Chinese: Qt's Chinese catalogue and no translation of the window's.
void InstallLanguage(i18n::Language language);

// "语言 / Language" with "中文" and "English"; the one not in effect says it takes effect after
// a restart. Choosing one saves it.
QMenu *MakeLanguageMenu(QWidget *parent, IPreferenceStore &settings, const QString &appName);

} // namespace kvt
