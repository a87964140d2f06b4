// The real serial layer over QSerialPort on a pseudo-terminal.
#include "quickwait.h"
#include "fakes.h"
#include "serial/ccomm.h"
#include "serial/porttable.h"
#include "serial/qtseriallib.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

using namespace kvt;
using namespace kvt::test;

namespace {

// The other end of the line: the pty's master, with a slave descriptor kept open so the
// master does not see a hang-up while the port is closed.
struct Pty
{
    int master = -1;
    int slave = -1;
    QString path;
    Pty()
    {
        char name[128] = {};
        if (openpty(&master, &slave, name, nullptr, nullptr) != 0)
            return;
        termios t{};
        tcgetattr(slave, &t);
        cfmakeraw(&t);
        tcsetattr(slave, TCSANOW, &t);
        fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
        path = QString::fromLocal8Bit(name);
    }
    ~Pty()
    {
        if (slave >= 0)
            ::close(slave);
        if (master >= 0)
            ::close(master);
    }
    void write(const QByteArray &b) { QCOMPARE(::write(master, b.constData(), size_t(b.size())), ssize_t(b.size())); }
    QByteArray readFor(int ms)
    {
        QByteArray out;
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            char buf[256];
            const ssize_t n = ::read(master, buf, sizeof buf);
            if (n > 0)
                out.append(buf, int(n));
            else
                QTest::qWait(5);
        }
        return out;
    }
    speed_t speed() const
    {
        termios t{};
        tcgetattr(master, &t);
        return cfgetospeed(&t);
    }
};

// Times this thread gave up the processor of its own accord (sleeping, waiting for input).
long voluntarySwitches()
{
    rusage u{};
    getrusage(RUSAGE_THREAD, &u);
    return u.ru_nvcsw;
}

} // namespace

class TestSerialPty : public QObject
{
    Q_OBJECT
private slots:
    void portTableFromEnvironmentForm()
    {
        const PortTable t = PortTable::fromList(QStringLiteral("1=/dev/ttyUSB0, 3=/tmp/kvt-sim,x=/bad,0=/zero,5="));
        QCOMPARE(t.device(1), QStringLiteral("/dev/ttyUSB0"));
        QCOMPARE(t.device(3), QStringLiteral("/tmp/kvt-sim"));
        QVERIFY(t.device(2).isEmpty());
        QCOMPARE(t.entries().size(), 2);
    }

    // A port table is read strictly: each entry that can't be taken is named with its place
    // and why; the others still make the table.
    void portTableRefusesMalformedEntries_data()
    {
        QTest::addColumn<QString>("list");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<QString>("error");
        // clang-format off
        QTest::newRow("port twice") << "1=/a,1=/b" << "1=/a" << "KVT4410_PORTS: entry 2 \"1=/b\": port 1 is listed twice (entry 1 has it)";
        QTest::newRow("device twice") << "1=/a,2=/a" << "1=/a" << "KVT4410_PORTS: entry 2 \"2=/a\": device /a is listed twice (entry 1 has it)";
        QTest::newRow("semicolon") << "3=/z,1=/x;2=/y" << "3=/z" << "KVT4410_PORTS: entry 2 \"1=/x;2=/y\": a device path with \";\" in it: entries are separated by commas";
        QTest::newRow("a letter") << "a=/x" << "" << "KVT4410_PORTS: entry 1 \"a=/x\": the port number must be 1 to 9999";
        QTest::newRow("no path") << "1=" << "" << "KVT4410_PORTS: entry 1 \"1=\": no device path after =";
        QTest::newRow("port 0") << "0=/x" << "" << "KVT4410_PORTS: entry 1 \"0=/x\": the port number must be 1 to 9999";
        QTest::newRow("port 10000") << "10000=/x,9999=/y" << "9999=/y" << "KVT4410_PORTS: entry 1 \"10000=/x\": the port number must be 1 to 9999";
        QTest::newRow("sign") << "+1=/x" << "" << "KVT4410_PORTS: entry 1 \"+1=/x\": the port number must be 1 to 9999";
        QTest::newRow("no =") << "/dev/ttyUSB0" << "" << "KVT4410_PORTS: entry 1 \"/dev/ttyUSB0\": not N=PATH";
        QTest::newRow("empty entry") << "1=/a,,2=/b" << "1=/a 2=/b" << "KVT4410_PORTS: entry 2 \"\": empty (two commas, or one at an end)";
        QTest::newRow("spaces are fine") << " 1 = /a , 2=/b " << "1=/a 2=/b" << "";
        QTest::newRow("empty: no ports") << "" << "" << "";
        // clang-format on
    }
    void portTableRefusesMalformedEntries()
    {
        QFETCH(QString, list);
        QFETCH(QString, kept);
        QFETCH(QString, error);
        const PortTable t = PortTable::fromList(list);
        QStringList entries;
        for (auto it = t.entries().cbegin(); it != t.entries().cend(); ++it)
            entries << QStringLiteral("%1=%2").arg(it.key()).arg(it.value());
        QCOMPARE(entries.join(QLatin1Char(' ')), kept);
        QCOMPARE(t.errors(), error.isEmpty() ? QStringList() : QStringList{error});
    }

    void environmentReplacesTheTable()
    {
        qputenv("KVT4410_PORTS", "7=/tmp/nowhere");
        const PortTable t = PortTable::fromEnvironment();
        qunsetenv("KVT4410_PORTS");
        QCOMPARE(t.entries().keys(), QList<int>{7});
    }

    void openSendReceive()
    {
        Pty pty;
        QVERIFY(!pty.path.isEmpty());
        QTemporaryDir dir;
        const QString link = dir.filePath(QStringLiteral("kvt-port"));
        QVERIFY(QFile::link(pty.path, link));
        // Stale bytes queued before the open must not reach the first reply.
        pty.write(hex("EE EE EE"));
        QTest::qWait(20);

        QtSerialLib lib(PortTable::fromList(QStringLiteral("3=") + link));
        SystemTickCounter ticks;
        QtTimer pollTimer;
        cComm comm(lib, ticks);
        comm.InitObject(&pollTimer);
        QVector<qint32> ports;
        QCOMPARE(comm.GetComPortList(ports), 1);
        QCOMPARE(ports[0], 3);

        QCOMPARE(comm.OpenComm(3, 19200, 0, 2), 0); // even parity: a pty can't, and counts as applied
        QVERIFY(comm.PortOpen());
        QCOMPARE(pty.speed(), speed_t(B19200));
        QCOMPARE(comm.OpenComm(3, 19200, 0, 0), 2);

        comm.SendData(hex("01 03 00 1E 00 01 E4 0C"));
        QCOMPARE(pty.readFor(100), hex("01 03 00 1E 00 01 E4 0C"));

        QSignalSpy frames(&comm, &cComm::OnComm);
        pty.write(hex("01 03 02"));
        QTest::qWait(30);
        pty.write(hex("00 05 78 47"));
        KVT_TRY_COMPARE(frames.count(), 1, 1000);
        QTest::qWait(200);
        QCOMPARE(frames.count(), 1);
        QCOMPARE(comm.GetData(), hex("01 03 02 00 05 78 47"));

        comm.CloseComm();
        QVERIFY(!comm.PortOpen());
        // Reopening works, at another rate.
        QCOMPARE(comm.OpenComm(3, 9600, 1, 0), 0);
        QCOMPARE(pty.speed(), speed_t(B9600));
    }

    void missingPortFails()
    {
        QtSerialLib lib(PortTable::fromList(QStringLiteral("1=/nonexistent/kvt")));
        SystemTickCounter ticks;
        QtTimer pollTimer;
        cComm comm(lib, ticks);
        comm.InitObject(&pollTimer);
        QCOMPARE(comm.OpenComm(1, 9600, 0, 0), 1);
        QCOMPARE(comm.OpenComm(2, 9600, 0, 0), 1); // not in the table
        QVERIFY(!pollTimer.isActive());
        QVERIFY(!lib.lastOpenError().isEmpty());
    }

    // A port this program already holds is not offered twice, and a second holder is refused.
    void portHeldElsewhereIsRefused()
    {
        Pty pty;
        QtSerialLib first(PortTable::fromList(QStringLiteral("1=") + pty.path));
        QtSerialLib second(PortTable::fromList(QStringLiteral("1=") + pty.path));
        QCOMPARE(first.sio_open(1), 0);
        QVERIFY(second.sio_open(1) != 0);
        first.sio_close(1);
        QCOMPARE(second.sio_open(1), 0);
        second.sio_close(1);
    }

    // The session reports why an open failed beside its result.
    void openCauses()
    {
        Pty pty;
        QtSerialLib holder(PortTable::fromList(QStringLiteral("1=") + pty.path));
        QCOMPARE(holder.sio_open(1), 0);
        QtSerialLib lib(PortTable::fromList(QStringLiteral("1=/nonexistent/kvt,3=") + pty.path));
        SystemTickCounter ticks;
        QtTimer pollTimer;
        cComm comm(lib, ticks);
        comm.InitObject(&pollTimer);

        QCOMPARE(comm.OpenComm(1, 9600, 0, 0), 1);
        QCOMPARE(comm.LastOpenCause(), OpenCause::NoSuchPort);
        QCOMPARE(comm.OpenComm(2, 9600, 0, 0), 1); // not in the table
        QCOMPARE(comm.LastOpenCause(), OpenCause::NoSuchPort);
        QCOMPARE(lib.sio_open(2), sio::ERR_BADPORT);
        QCOMPARE(comm.OpenComm(3, 9600, 0, 0), 1); // another holder
        QCOMPARE(comm.LastOpenCause(), OpenCause::InUse);
        QCOMPARE(lib.lastOpenCause(), OpenCause::InUse);
        QCOMPARE(lib.sio_open(3), sio::ERR_INUSE);
        QCOMPARE(comm.OpenComm(3, 56000, 0, 0), 3);
        QCOMPARE(comm.LastOpenCause(), OpenCause::RateRefused);
        QVERIFY(!pollTimer.isActive());

        holder.sio_close(1);
        QCOMPARE(comm.OpenComm(3, 9600, 0, 2), 0); // a pty's refused parity counts as applied
        QCOMPARE(comm.LastOpenCause(), OpenCause::None);
        QCOMPARE(comm.OpenComm(3, 9600, 0, 0), 2);
        QCOMPARE(comm.LastOpenCause(), OpenCause::InUse);
    }

    void readNeverWaits()
    {
        Pty pty;
        QtSerialLib lib(PortTable::fromList(QStringLiteral("1=") + pty.path));
        QCOMPARE(lib.sio_open(1), 0);
        char buf[16];
        // Waiting would put the thread to sleep; a read that returns at once never does, however
        // busy the machine (being preempted is not counted here).
        const long sleepsBefore = voluntarySwitches();
        QCOMPARE(lib.sio_read(1, buf, 16), 0);
        QCOMPARE(voluntarySwitches() - sleepsBefore, 0L);
        pty.write(hex("01 02"));
        int got = 0;
        QVERIFY(::kvt::test::WaitFor([&] { return (got = lib.sio_read(1, buf, 16)) != 0; }, 1000));
        QCOMPARE(got, 2);
        QVERIFY(lib.sio_read(2, buf, 16) < 0); // not open
        lib.sio_close(1);
    }
};

QTEST_GUILESS_MAIN(TestSerialPty)
#include "test_serial_pty.moc"
