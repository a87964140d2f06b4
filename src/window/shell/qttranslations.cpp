/*
 * Keeps at most one Qt catalogue installed, remembered in a guarded pointer that both functions
 * test first, so a repeated install or removal changes nothing.
 */
#include "window/shell/qttranslations.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QPointer>
#include <QTranslator>

namespace kvt {

namespace {
// Guarded because the translator is a child of the application and dies with it; the pointer then
// reads null instead of dangling.
QPointer<QTranslator> g_qtTranslator;
} // namespace

bool InstallQtTranslations()
{
    auto *app = QCoreApplication::instance();
    if (!app)
        return false;
    if (g_qtTranslator)
        return true;
    auto *translator = new QTranslator(app);
    const QLocale chinese(QLocale::Chinese, QLocale::China);
    const QStringList folders{QLibraryInfo::path(QLibraryInfo::TranslationsPath),
                              QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations"))};
    for (const QString &folder : folders) {
        if (translator->load(chinese, QStringLiteral("qtbase"), QStringLiteral("_"), folder)
            && QCoreApplication::installTranslator(translator)) {
            g_qtTranslator = translator;
            return true;
        }
    }
    // Neither folder gave a catalogue, so the translator must not stay behind as an idle child of
    // the application.
    delete translator;
    return false;
}

void RemoveQtTranslations()
{
    if (g_qtTranslator) {
        QCoreApplication::removeTranslator(g_qtTranslator);
        delete g_qtTranslator.data();
    }
}

} // namespace kvt
