/*
 * Picks the language of the texts and swaps the translator in the running application. g_current
 * and g_translator change together: English is recorded only once its translation is loaded and
 * installed, and removal goes back to Chinese.
 */
#include "protocol/language.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTranslator>

namespace kvt::i18n {

namespace {

Language g_current = Language::Chinese;
QPointer<QTranslator> g_translator;

} // namespace

std::optional<Language> ParseLanguage(const QString &text)
{
    const QString t = text.trimmed().toLower();
    if (t == QLatin1String("zh"))
        return Language::Chinese;
    if (t == QLatin1String("en"))
        return Language::English;
    return std::nullopt;
}

QString LanguageCode(Language language)
{
    return language == Language::English ? QStringLiteral("en") : QStringLiteral("zh");
}

Language ChooseLanguage(const QString &option, const QString &environment, const QString &setting)
{
    for (const QString &choice : {option, environment, setting})
        if (const auto l = ParseLanguage(choice))
            return *l;
    return Language::Chinese;
}

bool InstallTranslation(Language language)
{
    // Done first, so translators never pile up and a failed load leaves the texts Chinese.
    RemoveTranslation();
    if (language == Language::Chinese)
        return true;
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    auto *translator = new QTranslator(app);
    if (!translator->load(QStringLiteral(":/i18n/kvt4410_en.qm")) || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    g_translator = translator;
    g_current = language;
    return true;
}

void RemoveTranslation()
{
    // The application owns the translator and may have deleted it already; the QPointer is then
    // null, which prevents a second delete.
    if (g_translator) {
        QCoreApplication::removeTranslator(g_translator);
        delete g_translator.data();
    }
    g_current = Language::Chinese;
}

Language CurrentLanguage() { return g_current; }

} // namespace kvt::i18n
