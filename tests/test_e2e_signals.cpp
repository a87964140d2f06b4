// SIGTERM, SIGINT and SIGHUP end the window as its close does: the port closed and its lock
// file gone, no question asked, also with unexported trend samples; the program itself leaves
// with a normal exit.
#include "window/shell/signalend.h"
#include "window/trend/trendlauncher.h"
#include "window/trend/trendwindow.h"
#include "e2efixture.h"
#include "quickwait.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QtTest>

#include <csignal>

using namespace kvt;
using namespace kvt::test;

namespace {

// Lock files QSerialPort may hold for a device (one directory of these is used).
QStringList lockFilesOf(const QString &device)
{
    QString name = QFileInfo(device).canonicalFilePath();
    if (name.startsWith(QLatin1String("/dev/")))
        name = name.mid(5);
    name = QStringLiteral("LCK..") + name.replace(QLatin1Char('/'), QLatin1Char('_'));
    QStringList found;
    for (const QString &dir : {QStringLiteral("/var/lock"), QStringLiteral("/run/lock"), QStringLiteral("/etc/locks"),
                               QStringLiteral("/var/spool/locks"), QStringLiteral("/var/spool/uucp"), QDir::tempPath()})
        if (QFileInfo::exists(dir + QLatin1Char('/') + name))
            found << dir + QLatin1Char('/') + name;
    return found;
}

// The signals a process catches, from /proc (bit n - 1 for signal n).
quint64 caughtSignals(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n'))
        if (line.startsWith("SigCgt:"))
            return line.mid(7).trimmed().toULongLong(nullptr, 16);
    return 0;
}

void signalRows()
{
    QTest::addColumn<int>("sig");
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

} // namespace

class TestE2eSignals : public QObject
{
    Q_OBJECT
private slots:
    void signalClosesTheWindowQuietly_data() { signalRows(); }
    void signalClosesTheWindowQuietly();
    void programLeavesNormally_data() { signalRows(); }
    void programLeavesNormally();
};

void TestE2eSignals::signalClosesTheWindowQuietly()
{
    QFETCH(int, sig);
    E2EFixture f({}, 1, false);
    QStringList asked;
    f.confirm = [&](const QString &q) {
        asked << q;
        return false;
    };
    f.createWindow();
    frmMain &w = *f.w;
    w.show();
    QVERIFY(f.open(QStringLiteral("9600"), QStringLiteral("1")));
    const QString device = f.sim->devicePath();
    QVERIFY(!lockFilesOf(device).isEmpty()); // the check below would otherwise prove nothing
    w.trend->openAction()->trigger();
    trend::TrendWindow *tw = w.trend->window();
    QVERIFY(tw);
    trend::Sample s;
    s.ms = f.clock.moment.toMSecsSinceEpoch();
    tw->addSample(s);
    QVERIFY(tw->unexported());

    SignalEnd ending([&] { return f.w.get(); });
    QVERIFY(ending.installed());
    QSignalSpy received(&ending, &SignalEnd::received);
    QCOMPARE(::raise(sig), 0);
    KVT_TRY_COMPARE(received.size(), 1, 5000);
    QCOMPARE(received.first().first().toInt(), sig);

    QVERIFY(!w.isVisible());
    QVERIFY(!tw->isVisible());
    QVERIFY(!w.oComm->PortOpen());
    QCOMPARE(lockFilesOf(device), QStringList());
    QVERIFY(asked.isEmpty());
    // What the open saved is there, as after any close.
    QCOMPARE(f.settings.values.value(QStringLiteral("kvt4410-e2e/Config/Slaveaddr")), QStringLiteral("1"));
}

void TestE2eSignals::programLeavesNormally()
{
    QFETCH(int, sig);
    const QString bin = qEnvironmentVariable("KVT4410_BIN_DIR");
    QVERIFY2(!bin.isEmpty(), "KVT4410_BIN_DIR is not set");
    QTemporaryDir config;
    QVERIFY(config.isValid());
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    env.insert(QStringLiteral("XDG_CONFIG_HOME"), config.path());
    // One port there, so that no box at start-up waits for a click.
    kvtsim::SimModule sim{kvtsim::SimOptions{}};
    QString error;
    QVERIFY2(sim.open(&error), qPrintable(error));
    env.insert(QStringLiteral("KVT4410_PORTS"), QStringLiteral("1=") + sim.devicePath());
    p.setProcessEnvironment(env);
    p.start(bin + QStringLiteral("/kvt4410"), {});
    QVERIFY2(p.waitForStarted(), qPrintable(p.errorString()));
    const quint64 wanted = (1ULL << (SIGTERM - 1)) | (1ULL << (SIGINT - 1)) | (1ULL << (SIGHUP - 1));
    const bool catching = WaitFor([&] { return (caughtSignals(p.processId()) & wanted) == wanted; }, 60000);
    if (!catching) {
        p.kill();
        p.waitForFinished();
        QFAIL("the program never caught SIGTERM, SIGINT and SIGHUP");
    }
    QCOMPARE(::kill(pid_t(p.processId()), sig), 0);
    if (!p.waitForFinished(60000)) {
        p.kill();
        p.waitForFinished();
        QFAIL("still running after the signal");
    }
    QCOMPARE(p.exitStatus(), QProcess::NormalExit);
    QCOMPARE(p.exitCode(), 0);
}

QTEST_MAIN(TestE2eSignals)
#include "test_e2e_signals.moc"
