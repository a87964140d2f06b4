// "关于..." in the window's context menu and its box: the program, the version of the build as
// the built program's --version prints it, the licence, the Qt version and the settings file.
#include "mainfixture.h"
#include "window/shell/qtpreferencestore.h"
#include "window/trend/trendlauncher.h"

#include <QDir>
#include <QProcess>
#include <QtTest>

using namespace kvt;
using namespace kvt::test;

namespace {

// What the built window program prints for --version, without its line end.
QString builtVersion()
{
    const QString bin = qEnvironmentVariable("KVT4410_BIN_DIR");
    if (bin.isEmpty())
        return QStringLiteral("(KVT4410_BIN_DIR is not set)");
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("kvt-no-such-platform"));
    p.setProcessEnvironment(env);
    p.start(QDir(bin).filePath(QStringLiteral("kvt4410")), {QStringLiteral("--version")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QStringLiteral("(kvt4410 --version failed)");
    return QString::fromUtf8(p.readAllStandardOutput()).trimmed();
}

} // namespace

class TestE2eAbout : public QObject
{
    Q_OBJECT

private slots:
    void lastItemOfTheWindowsMenu()
    {
        MainFixture f({1}, false);
        QCOMPARE(f.w->contextMenuPolicy(), Qt::ActionsContextMenu);
        const QList<QAction *> items = f.w->actions();
        QVERIFY(items.size() >= 2);
        // Only the language menu came after it.
        QCOMPARE(items.indexOf(f.w->actionAbout) + 1, items.indexOf(f.w->languageMenu->menuAction()));
        QCOMPARE(f.w->actionAbout->text(), QStringLiteral("关于..."));
        QVERIFY(items.indexOf(f.w->trend->openAction()) < items.indexOf(f.w->actionAbout));
        QVERIFY(f.w->actionAbout->isEnabled());
    }

    void theBox()
    {
        MainFixture f({1}, false);
        f.settings.location = QStringLiteral("/home/user/.config/VB and VBA Program Settings/kvt4410.conf");
        const QString title = f.w->windowTitle();
        f.w->actionAbout->trigger();
        QCOMPARE(f.messages.messages.size(), 1);
        const RecordedMessage &box = f.messages.messages.first();
        QCOMPARE(box.title, QStringLiteral("关于"));
        const QStringList lines = box.text.split(QLatin1Char('\n'));
        QCOMPARE(lines.value(0), QStringLiteral("KVT-4410 调试软件"));
        QCOMPARE(lines.value(1), builtVersion());
        QVERIFY2(lines.contains(QStringLiteral("许可证: GPL-3.0-or-later")), qPrintable(box.text));
        QVERIFY2(lines.contains(QStringLiteral("Qt ") + QLatin1String(qVersion())), qPrintable(box.text));
        QVERIFY2(lines.contains(QStringLiteral("设置文件: ") + f.settings.location), qPrintable(box.text));
        // The caption keeps its own version.
        QCOMPARE(f.w->windowTitle(), title);
        QVERIFY(title.endsWith(QStringLiteral(" V1.0")));
    }

    void settingsFileOfTheStore()
    {
        // ./test and ctest point XDG_CONFIG_HOME at a folder of their own.
        const QString config = qEnvironmentVariable("XDG_CONFIG_HOME");
        if (config.isEmpty())
            QSKIP("XDG_CONFIG_HOME is not set");
        QCOMPARE(QtPreferenceStore().Location(QStringLiteral("kvt4410")),
                 QDir(config).filePath(QStringLiteral("VB and VBA Program Settings/kvt4410.conf")));
    }
};

QTEST_MAIN(TestE2eAbout)
#include "test_e2e_about.moc"
