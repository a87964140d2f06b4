// --version of the three built programs: name and the project's version on stdout, exit 0;
// the window's --help and its refusal of options it does not know.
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

    // The window's own options: --help answers without a window; a word it does not know is
    // refused at once instead of being passed over.
    void windowHelpAndUnknownOptions_data()
    {
        QTest::addColumn<QStringList>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("out");
        QTest::addColumn<QString>("err");
        QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: kvt4410 [OPTIONS]\n"
                                << "";
        QTest::newRow("after a Qt option")
            << QStringList{"-style", "Fusion", "--help"} << 0 << "Usage: kvt4410 [OPTIONS]\n"
            << "";
        QTest::newRow("unknown option") << QStringList{"--bogus"} << 1 << ""
                                        << "kvt4410: unknown option --bogus (see --help)\n";
    }
    void windowHelpAndUnknownOptions()
    {
        QFETCH(QStringList, args);
        QFETCH(int, code);
        QFETCH(QString, out);
        QFETCH(QString, err);
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("kvt-no-such-platform"));
        p.setProcessEnvironment(env);
        p.start(qEnvironmentVariable("KVT4410_BIN_DIR") + QStringLiteral("/kvt4410"), args);
        QVERIFY2(p.waitForStarted(), qPrintable(p.errorString()));
        if (!p.waitForFinished(60000)) {
            p.kill();
            p.waitForFinished();
            QFAIL("still running: a window was opened");
        }
        QCOMPARE(p.exitCode(), code);
        const QString text = QString::fromUtf8(p.readAllStandardOutput());
        QVERIFY2(out.isEmpty() ? text.isEmpty() : text.startsWith(out), qPrintable(text));
        if (code == 0)
            for (const char *o : {"--version", "-platform", "-style", "KVT4410_PORTS"})
                QVERIFY2(text.contains(QLatin1String(o)), o);
        QCOMPARE(QString::fromUtf8(p.readAllStandardError()), err);
    }
};

QTEST_GUILESS_MAIN(TestVersion)
#include "test_e2e_version.moc"
