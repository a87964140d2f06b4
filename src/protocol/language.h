// The language of the texts: Chinese (the sources' own) unless English is asked for. The English
// translation is compiled into the programs; a QtCore program loads it with InstallTranslation.
#pragma once

#include <QString>
#include <optional>

namespace kvt::i18n {

enum class Language { Chinese, English };

// "zh" or "en" (any case, outer blanks ignored); nothing for any other text.
std::optional<Language> ParseLanguage(const QString &text);
QString LanguageCode(Language language); // "zh" / "en"

// The first of the command line's choice, the environment's and the saved setting that names a
// language; Chinese when none does. The system locale never counts: a build box in an English
// locale keeps the Chinese texts.
Language ChooseLanguage(const QString &option, const QString &environment, const QString &setting);

// Loads the translation of the language into the running application (English: the compiled-in
// ":/i18n/kvt4410_en.qm"); Chinese needs none. Remembers the language for CurrentLanguage().
// False when the translation could not be loaded (the texts then stay Chinese).
bool InstallTranslation(Language language);
// Takes the loaded translation out again (tests switch languages in one process).
void RemoveTranslation();
// The language the texts are in: the one installed last, Chinese at start.
Language CurrentLanguage();

} // namespace kvt::i18n
