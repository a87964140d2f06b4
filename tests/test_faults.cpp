// Faults on the line, end to end: the real window over the real serial layer talking to the
// simulated module on a pseudo-terminal. The port vanishing, a flood of noise, and a reply torn
// in two must neither crash nor decode anything; the window must work again afterwards.
#include "quickwait.h"
#include "e2efixture.h"
#include "window/units/commsettings.h"
#include "protocol/codec.h"
#include "serial/qtseriallib.h"

#include <QProcess>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <termios.h>
#include <unistd.h>

using namespace kvt;
using namespace kvt::test;

namespace {

// A pseudo-terminal between the window and the simulated module: passes bytes both ways and
// can put any amount of noise on the window's side of the line (the module's own noise fault
// is limited to a short burst).
class NoisyLine : public QObject
{
public:
    explicit NoisyLine(const QString &moduleDevice)
    {
        char name[256] = {};
        if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0)
            return;
        m_windowDevice = QString::fromLocal8Bit(name);
        raw(m_slave);
        ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
        m_module = ::open(QFile::encodeName(moduleDevice).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_module < 0)
            return;
        raw(m_module);
        m_fromWindow = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
        connect(m_fromWindow, &QSocketNotifier::activated, this, [this] {
            const QByteArray b = readAll(m_master);
            if (!b.isEmpty()) {
                m_toWindow += m_noise;
                m_noise.clear();
                [[maybe_unused]] const ssize_t n = ::write(m_module, b.constData(), size_t(b.size()));
            }
        });
        m_fromModule = new QSocketNotifier(m_module, QSocketNotifier::Read, this);
        connect(m_fromModule, &QSocketNotifier::activated, this, [this] { m_toWindow += readAll(m_module); });
        connect(&m_pump, &QTimer::timeout, this, [this] {
            if (m_toWindow.isEmpty())
                return;
            const ssize_t n =
                ::write(m_master, m_toWindow.constData(), size_t(std::min<qsizetype>(m_toWindow.size(), 4096)));
            if (n > 0)
                m_toWindow.remove(0, n);
        });
        m_pump.start(1);
    }
    ~NoisyLine() override
    {
        for (int fd : {m_module, m_slave, m_master})
            if (fd >= 0)
                ::close(fd);
    }

    bool ok() const { return m_module >= 0 && m_master >= 0; }
    QString windowDevice() const { return m_windowDevice; }
    // Noise that reaches the window ahead of the reply to the next request.
    void noiseBeforeNextReply(const QByteArray &noise) { m_noise = noise; }
    bool drained() const { return m_toWindow.isEmpty(); }
    // Nothing on its way through the relay, or bytes already wait for the window to read them.
    bool atRest() const
    {
        if (pending(m_slave) > 0)
            return true;
        return m_toWindow.isEmpty() && pending(m_master) == 0 && pending(m_module) == 0;
    }

private:
    static void raw(int fd)
    {
        termios t{};
        if (::tcgetattr(fd, &t) == 0) {
            ::cfmakeraw(&t);
            ::tcsetattr(fd, TCSANOW, &t);
        }
    }
    static int pending(int fd)
    {
        int n = 0;
        return fd >= 0 && ::ioctl(fd, FIONREAD, &n) == 0 ? n : 0;
    }
    static QByteArray readAll(int fd)
    {
        QByteArray out;
        char buf[4096];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n <= 0)
                break;
            out.append(buf, int(n));
        }
        return out;
    }

    int m_master = -1, m_slave = -1, m_module = -1;
    QString m_windowDevice;
    QSocketNotifier *m_fromWindow = nullptr, *m_fromModule = nullptr;
    QByteArray m_toWindow, m_noise;
    QTimer m_pump;
};

// CPU time of this process so far, user and system, in ms.
double cpuMs()
{
    rusage u{};
    ::getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1000.0 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1000.0;
}

QByteArray stationReply(quint8 address)
{
    return WithCRC(QByteArray::fromHex("010302") + QByteArray(1, 0) + QByteArray(1, char(address)));
}

} // namespace

class TestFaults : public QObject
{
    Q_OBJECT
private slots:
    void portVanishesWhileOpen()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        kvtsim::SimOptions o;
        o.linkPath = dir.filePath(QStringLiteral("ttyKVT"));
        E2EFixture r(o, 1, false);
        QVERIFY(r.sim->isOpen());
        r.createWindow(o.linkPath, QStringLiteral("kvt4410-faults"));
        QVERIFY(r.open(QStringLiteral("115200")));
        CommSettingsUnit *cs = r.w->commSettings;
        cs->Command20->click();
        KVT_TRY_COMPARE(cs->fhGPRSaddr->text(), QStringLiteral("1"), 3000);

        r.sim->closePort();
        // The window closes the port as "关闭" would and says so once.
        KVT_TRY_COMPARE(r.messages.texts(), QStringList{QStringLiteral("串口已断开!")}, 2000);
        QCOMPARE(r.messages.messages.first().title, QStringLiteral("警告"));
        QCOMPARE(r.messages.messages.first().icon, MsgIcon::Information);
        QVERIFY(!r.w->oComm->PortOpen());
        QVERIFY(r.w->cmdOpenPort->isEnabled());
        QVERIFY(r.w->ComboPort->isEnabled());
        QVERIFY(!r.w->cmdClosePort->isEnabled());
        r.settle(400);
        QCOMPARE(r.messages.texts().size(), 1);

        // A new module behind the same name, "打开": the window works again.
        kvtsim::SimOptions o2 = o;
        o2.settings.address = 7;
        r.sim = r.makeSim(o2);
        QVERIFY(r.sim->isOpen());
        QVERIFY(QFileInfo(o.linkPath).isSymLink());
        QVERIFY(r.open(QStringLiteral("115200"), QStringLiteral("1")));
        r.w->Slaveaddr->setText(QStringLiteral("7"));
        cs->Command20->click();
        KVT_TRY_COMPARE(cs->fhGPRSaddr->text(), QStringLiteral("7"), 3000);
        KVT_TRY_VERIFY(
            r.w->txtMonitor->toPlainText().contains(GetHEXString(WithCRC(QByteArray::fromHex("07030200 07")))), 1000);
    }

    // A device gone with the port open must not keep a core busy.
    void lostPortLeavesTheProcessIdle()
    {
        // The module as its own program, killed as a user would kill it.
        QProcess sim;
        sim.start(qEnvironmentVariable("KVT4410_BIN_DIR") + QStringLiteral("/kvt4410-sim"), {});
        QVERIFY(sim.waitForStarted());
        KVT_TRY_VERIFY(sim.canReadLine(), 5000);
        const QString device = QString::fromLocal8Bit(sim.readLine()).trimmed();
        // Idleness is measured against real time: this window runs on Qt's own timers.
        E2EFixture r({}, 1, false);
        r.createWindow(device, QStringLiteral("kvt4410-faults"), E2EFixture::TimeSource::Real);
        QVERIFY(r.open(QStringLiteral("115200")));
        r.w->commSettings->Command20->click();
        KVT_TRY_COMPARE(r.w->commSettings->fhGPRSaddr->text(), QStringLiteral("1"), 3000);
        sim.kill();
        QVERIFY(sim.waitForFinished());
        const double before = cpuMs();
        QElapsedTimer wall;
        wall.start();
        QTest::qWait(5000);
        const double used = cpuMs() - before;
        const qint64 spent = wall.elapsed();
        qInfo("cpu %.1f ms in %lld ms", used, spent);
        QVERIFY2(used < 0.05 * double(spent), qPrintable(QStringLiteral("%1 ms of CPU in %2 ms").arg(used).arg(spent)));
        QCOMPARE(r.messages.texts(), QStringList{QStringLiteral("串口已断开!")});
    }

    void floodOfNoiseIsDroppedAndTheNextReplyDecoded()
    {
        E2EFixture r({}, 1, false);
        QVERIFY(r.sim->isOpen());
        NoisyLine line(r.sim->devicePath());
        QVERIFY(line.ok());
        r.alsoAtRest = [&line] { return line.atRest(); };
        r.createWindow(line.windowDevice(), QStringLiteral("kvt4410-faults"));
        QVERIFY(r.open(QStringLiteral("115200")));
        CommSettingsUnit *cs = r.w->commSettings;

        // What the session holds, seen after every poll.
        int most = 0;
        QObject::connect(r.w->timerPCComm, &ITimer::timeout, [&] { most = std::max(most, r.w->oComm->DataLen()); });
        QList<QByteArray> taken;
        QObject::connect(r.w->Timer1, &ITimer::timeout, [&] { taken << r.w->tx->ReplyBuf; });

        QByteArray noise(100 * 1024, '\0');
        quint32 seed = 4410;
        for (char &c : noise) {
            seed = seed * 1103515245u + 12345u;
            c = char(seed >> 16);
        }
        line.noiseBeforeNextReply(noise);
        cs->Command20->click();
        // The session drains 1 KB per poll: the noisy frame lasts about five seconds.
        KVT_TRY_VERIFY(!taken.isEmpty(), 20000);
        QVERIFY(line.drained());
        QCOMPARE(most, cComm::RecvBufSize);
        QCOMPARE(taken.first().size(), cComm::RecvBufSize);
        QCOMPARE(taken.first(), noise.left(cComm::RecvBufSize));
        QCOMPARE(cs->fhGPRSaddr->text(), QStringLiteral(" "));
        QVERIFY(!r.w->txtMonitor->toPlainText().contains(QStringLiteral("接收: ")));

        cs->Command20->click();
        KVT_TRY_COMPARE(cs->fhGPRSaddr->text(), QStringLiteral("1"), 3000);
        KVT_TRY_VERIFY(r.w->txtMonitor->toPlainText().contains(GetHEXString(stationReply(1))), 1000);
        QVERIFY(r.messages.texts().isEmpty());
        r.alsoAtRest = nullptr;
    }

    void replyTornInTwoDecodesNothing()
    {
        E2EFixture f;
        QVERIFY(f.open(QStringLiteral("115200")));
        CommSettingsUnit *cs = f.w->commSettings;
        // Longer than the silence gap and the reply timer together: the halves are two frames.
        f.sim->setSplitReply(1000);
        QByteArray wire;
        QObject::connect(f.sim.get(), &kvtsim::SimModule::replySent, [&](const QByteArray &b) { wire += b; });
        QList<QByteArray> taken;
        QObject::connect(f.w->Timer1, &ITimer::timeout, [&] { taken << f.w->tx->ReplyBuf; });

        cs->Command20->click();
        KVT_TRY_COMPARE(taken.size(), 2, 5000);
        f.settle(500);
        QCOMPARE(taken.size(), 2);
        QCOMPARE(wire, stationReply(1));
        QCOMPARE(taken[0] + taken[1], wire);
        QVERIFY(!taken[0].isEmpty() && !taken[1].isEmpty());
        for (const QByteArray &half : taken)
            QVERIFY(!CheckCRC(half, int(half.size())));
        QCOMPARE(cs->fhGPRSaddr->text(), QStringLiteral(" "));
        QVERIFY(!f.monitorLines().contains(QStringLiteral("接收: ")));
    }
};

QTEST_MAIN(TestFaults)
#include "test_faults.moc"
