/*
 * Picks the start-up language, loads its texts and builds the menu that changes it. The menu only
 * writes the setting, which StartLanguage reads on the next start, so a running window keeps its
 * texts. InstallLanguage has to run before MakeLanguageMenu, which takes its captions and the
 * current language once, while building.
 */
#include "window/shell/language.h"

#include "window/shell/qttranslations.h"
#include "window/shell/preferencestore.h"

#include <QActionGroup>
#include <QCoreApplication>

namespace kvt {

i18n::Language StartLanguage(const QString &option, IPreferenceStore &settings, const QString &appName)
{
    // All three sources are read before the call, whichever decides; a missing setting arrives as
    // an empty string.
    return i18n::ChooseLanguage(
        option, qEnvironmentVariable("KVT4410_LANG"),
        settings.GetSetting(appName, QStringLiteral("Config"), QLatin1String(kLanguageKey), QString()));
}

void InstallLanguage(i18n::Language language)
{
    i18n::InstallTranslation(language);
    if (language == i18n::Language::English)
        RemoveQtTranslations();
    else
        InstallQtTranslations();
}

QMenu *MakeLanguageMenu(QWidget *parent, IPreferenceStore &settings, const QString &appName)
{
    auto *menu = new QMenu(QCoreApplication::translate("kvt::frmMain", "语言 / Language"), parent);
    menu->setObjectName(QStringLiteral("languageMenu"));
    // The group is exclusive by default, so checking one language unchecks the other.
    auto *group = new QActionGroup(menu);
    const i18n::Language current = i18n::CurrentLanguage();
    const QString later = QCoreApplication::translate("kvt::frmMain", "(重新启动后生效 / takes effect after restart)");
    for (const i18n::Language l : {i18n::Language::Chinese, i18n::Language::English}) {
        // Each language by its own name, whatever the language loaded: not a text to translate.
        const QString name = l == i18n::Language::Chinese ? QStringLiteral("中文") : QStringLiteral("English");
        // With Chinese loaded, the entries are a plain "中文" and "English" followed by the restart
        // note.
        QAction *a = menu->addAction(l == current ? name : name + QLatin1Char(' ') + later);
        a->setObjectName(QStringLiteral("language_") + i18n::LanguageCode(l));
        a->setCheckable(true);
        a->setChecked(l == current);
        group->addAction(a);
        // The store is captured by reference and must outlive the menu, while appName is copied.
        // Picking the checked entry also triggers, so a changed choice can be taken back before
        // the restart.
        QObject::connect(a, &QAction::triggered, menu, [&settings, appName, l] {
            settings.SaveSetting(appName, QStringLiteral("Config"), QLatin1String(kLanguageKey), i18n::LanguageCode(l));
        });
    }
    return menu;
}

} // namespace kvt
