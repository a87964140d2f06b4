// --version of the three built programs: name and the project's version on stdout, exit 0.
#include "kvt_version.h"

#include <QProcess>
#include <QtTest>

class TestVersion : public QObject
{
    Q_OBJECT

private slots:
    void printsNameAndVersion_data()
    {
        QTest::addColumn<QString>("program");
        for (const char *p : {"kvt4410", "kvt4410-cli", "kvt4410-sim"})
            QTest::newRow(p) << QString::fromLatin1(p);
    }
    void printsNameAndVersion()
    {
        QFETCH(QString, program);
        const QString bin = qEnvironmentVariable("KVT4410_BIN_DIR");
        QVERIFY2(!bin.isEmpty(), "KVT4410_BIN_DIR is not set");

        QProcess p;
        // No platform plugin by that name: a program that got as far as a window would fail.
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("kvt-no-such-platform"));
        env.remove(QStringLiteral("DISPLAY"));
        env.remove(QStringLiteral("WAYLAND_DISPLAY"));
        p.setProcessEnvironment(env);
        p.start(bin + QLatin1Char('/') + program, {QStringLiteral("--version")});
        QVERIFY2(p.waitForStarted(), qPrintable(p.errorString()));
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            QFAIL("still running after --version");
        }
        QCOMPARE(p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(p.exitCode(), 0);
        QCOMPARE(QString::fromUtf8(p.readAllStandardOutput()), program + QStringLiteral(" " KVT_VERSION "\n"));
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()), QString());
    }
};

QTEST_GUILESS_MAIN(TestVersion)
#include "test_e2e_version.moc"
