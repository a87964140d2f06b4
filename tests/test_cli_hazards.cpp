// kvt4410-cli on a hostile line, end to end: the simulated module behind the fault relay, or
// taken away, with the tool run in-process or as its own program.
#include "quickwait.h"
#include "cliapp.h"
#include "clirun.h"
#include "faultrelay.h"
#include "simmodule.h"
#include "virtualclock.h"

#include "protocol/loggingclock_core.h"
#include "protocol/module.h"
#include "serial/qtseriallib.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <memory>

using kvt::test::FaultRelay;
using kvtsim::SimModule;

namespace {

using Result = kvt::test::CliResult;

// The line of one test: its modules and relays. The in-process tool's ticks and the timers of
// the modules and relays run on a clock that follows real time and skips ahead while no byte is
// on its way, so its waits for quiet, for replies that cannot come and for held-back, split or
// doubled replies cost no real time, while every byte reaches its reader before time moves on.
struct Line
{
    kvt::test::VirtualClock clock;
    QList<QPointer<SimModule>> sims;
    QList<QPointer<FaultRelay>> relays;

    Line()
    {
        clock.followRealTime([] { return false; });
    }
    bool atRest() const
    {
        for (const auto &s : sims)
            if (s && !s->lineAtRest())
                return false;
        for (const auto &r : relays)
            if (r && !r->atRest())
                return false;
        return true;
    }
    bool nothingInTransit() const
    {
        for (const auto &s : sims)
            if (s && !s->nothingInTransit())
                return false;
        for (const auto &r : relays)
            if (r && !r->nothingInTransit())
                return false;
        return true;
    }
    quint64 bytesSent() const
    {
        quint64 n = 0;
        for (const auto &s : sims)
            n += s ? s->bytesSent() : 0;
        for (const auto &r : relays)
            n += r ? r->bytesSent() : 0;
        return n;
    }
    void pump(int ms)
    {
        clock.pumpTool(ms,
                       kvt::test::LineWatch{[this] { return atRest(); },
                                            [this] { return nothingInTransit(); },
                                            [this] { return bytesSent(); },
                                            {}});
    }
};

Line &line()
{
    static Line l; // made after the application object, as its timer needs
    return l;
}

// A relay's timer on the line's clock.
class LineTimer : public kvt::test::RelayTimer
{
public:
    explicit LineTimer(QObject *parent)
        : RelayTimer(parent)
        , m_timer(line().clock.createTimer(this, Qt::PreciseTimer))
    {
        m_timer->setSingleShot(true);
        connect(m_timer, &kvt::ITimer::timeout, this, &RelayTimer::timeout);
    }
    void start(int ms) override { m_timer->start(ms); }
    void stop() override { m_timer->stop(); }
    bool isActive() const override { return m_timer->isActive(); }

private:
    kvt::ITimer *m_timer;
};

struct Relay : FaultRelay
{
    explicit Relay(const QString &moduleDevice)
        : FaultRelay(moduleDevice, nullptr,
                     kvt::test::RelayTime{[](QObject *parent) { return new LineTimer(parent); },
                                          [] { return line().clock.now(); }})
    {
        line().relays << this;
    }
};

// One run in this process, on its own serial library, as a new program would open the port.
Result run(const QStringList &args)
{
    kvt::cli::Env env;
    env.ticks = &line().clock;
    env.pump = [](int ms) { line().pump(ms); };
    env.now = [] { return QDateTime(QDate(2024, 3, 6), QTime(9, 5, 7)); };
    return kvt::test::RunCli(args, env);
}

// The tool as its own program; the event loop runs meanwhile, so the module and the relay answer.
struct Program
{
    QProcess p;
    explicit Program(const QStringList &args)
    {
        p.setProgram(qEnvironmentVariable("KVT4410_BIN_DIR") + QStringLiteral("/kvt4410-cli"));
        p.setArguments(args);
        p.start();
    }
    bool finish(int ms = 20000)
    {
        return ::kvt::test::WaitFor([this] { return p.state() == QProcess::NotRunning; }, ms);
    }
    QString out() { return QString::fromUtf8(p.readAllStandardOutput()); }
    QString err() { return QString::fromUtf8(p.readAllStandardError()); }
};

// Lock files QSerialPort may hold for a device (one directory of these is used).
QStringList lockFiles(const QString &device)
{
    QString name = QFileInfo(device).canonicalFilePath();
    if (name.isEmpty())
        name = device;
    if (name.startsWith(QLatin1String("/dev/")))
        name = name.mid(5);
    name = QStringLiteral("LCK..") + name.replace(QLatin1Char('/'), QLatin1Char('_'));
    QStringList found;
    for (const QString &dir : {QStringLiteral("/var/lock"), QStringLiteral("/etc/locks"),
                               QStringLiteral("/var/spool/locks"), QStringLiteral("/var/spool/uucp"), QDir::tempPath()})
        if (QFileInfo::exists(dir + QLatin1Char('/') + name))
            found << dir + QLatin1Char('/') + name;
    return found;
}

std::unique_ptr<SimModule> startSim(kvtsim::SimOptions o = {})
{
    o.timers = &line().clock;
    o.clockMs = [] { return line().clock.now(); };
    auto sim = std::make_unique<SimModule>(o);
    line().sims << sim.get();
    QString error;
    if (!sim->open(&error))
        qFatal("sim: %s", qPrintable(error));
    // A value of its own, so a reply taken for the wrong request shows.
    sim->registers().writeRegisters(kvt::logging::Interval.reg, {3600}, sim->nowMs());
    return sim;
}

QStringList portArg(const QString &device) { return {QStringLiteral("--port"), device}; }

} // namespace

class TestCliHazards : public QObject
{
    Q_OBJECT
private slots:
    void init() { kvt::cli::ClearSignal(); }

    // One fault on the reply to `get interval`; the tool fails it or reads it right, never wrong.
    void getThroughAHostileLine_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("message");
        QTest::newRow("clean") << "" << 0 << "";
        QTest::newRow("doubled 5 ms apart")
            << "double" << 4 << "kvt4410-cli: unexpected bytes after the reply: 01 03 02 0E 10 ";
        QTest::newRow("split, 5 ms pause") << "split" << 0 << "";
        QTest::newRow("garbled CRC") << "garble" << 4 << "kvt4410-cli: reply failed its CRC check: ";
        QTest::newRow("later than the time-out") << "delay" << 2 << "kvt4410-cli: no reply within 200 ms";
    }
    void getThroughAHostileLine()
    {
        QFETCH(QString, fault);
        QFETCH(int, exit);
        QFETCH(QString, message);
        auto sim = startSim();
        Relay relay(sim->devicePath());
        QVERIFY(relay.ok());
        if (fault == QLatin1String("double"))
            relay.doubleReply(1, 5);
        else if (fault == QLatin1String("split"))
            relay.splitReply(1, 3, 5);
        else if (fault == QLatin1String("garble"))
            relay.garbleReply(1, 6, 0x01);
        else if (fault == QLatin1String("delay"))
            relay.delayReply(1, 300);
        const Result r = run(QStringList{QStringLiteral("get"), QStringLiteral("interval"), QStringLiteral("--timeout"),
                                         QStringLiteral("200")}
                             + portArg(relay.device()));
        QCOMPARE(r.code, exit);
        if (exit == 0) {
            QCOMPARE(r.out, QStringList{QStringLiteral("3600")});
        } else {
            QVERIFY(r.out.isEmpty());
            QVERIFY2(r.errText().startsWith(message), qPrintable(r.errText()));
        }
    }

    // The reply to request 4 comes twice: dump fails and leaves no file, never a shifted one.
    void dumpWithADoubledReplyWritesNoFile_data()
    {
        QTest::addColumn<int>("doubled");
        QTest::newRow("none") << 0;
        QTest::newRow("request 4, 5 ms apart") << 4;
    }
    void dumpWithADoubledReplyWritesNoFile()
    {
        QFETCH(int, doubled);
        auto sim = startSim();
        Relay relay(sim->devicePath());
        QVERIFY(relay.ok());
        if (doubled)
            relay.doubleReply(doubled, 5);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("config.json"));
        const Result r = run(QStringList{QStringLiteral("dump"), file} + portArg(relay.device()));
        if (!doubled) {
            QCOMPARE(r.code, 0);
            QVERIFY(QFileInfo::exists(file));
            return;
        }
        QCOMPARE(r.code, 4);
        QVERIFY2(r.errText().contains(QStringLiteral("unexpected bytes after the reply")), qPrintable(r.errText()));
        QVERIFY(!QFileInfo::exists(file));
        // No wait after each exchange: the run went on and met the copy later.
        QVERIFY(relay.requests() > doubled);
    }

    // A reply sent twice, by a quick and by a slow module, the copy after 0 to 200 ms, at the first,
    // a middle and the last request of a dump: the run fails (exit 4, no file) or, with the copy
    // after the run's quiet time, writes the file a clean line gives; never one value shifted.
    void dumpNeverShifts_data()
    {
        QTest::addColumn<int>("turnaround");
        QTest::addColumn<int>("gap");
        QTest::addColumn<QString>("where");
        for (const int turnaround : {3, 30})
            for (const int gap : {0, 5, 30, 60, 100, 200})
                for (const char *where : {"first", "middle", "last"})
                    QTest::addRow("%d ms module, copy after %d ms, %s request", turnaround, gap, where)
                        << turnaround << gap << QString::fromLatin1(where);
    }
    void dumpNeverShifts()
    {
        QFETCH(int, turnaround);
        QFETCH(int, gap);
        QFETCH(QString, where);
        kvtsim::SimOptions o;
        o.replyDelayMs = turnaround;
        auto sim = startSim(o);
        Relay relay(sim->devicePath());
        QVERIFY(relay.ok());
        QTemporaryDir dir;
        const QString clean = dir.filePath(QStringLiteral("clean.json")), file = dir.filePath(QStringLiteral("x.json"));
        const QStringList line =
            portArg(relay.device()) + QStringList{QStringLiteral("--baud"), QStringLiteral("115200")};
        QCOMPARE(run(QStringList{QStringLiteral("dump"), clean} + line).code, 0);
        const int requests = relay.requests();
        const int at = where == QLatin1String("first") ? 1 : where == QLatin1String("middle") ? requests / 2 : requests;
        relay.doubleReply(at, gap);
        const Result r = run(QStringList{QStringLiteral("dump"), file} + line);
        if (at < requests || gap <= 5)
            QCOMPARE(r.code, 4); // the copy came within the run or its quiet time
        if (r.code == 4) {
            // Seen as a stray frame, or as a reply that can't be the value asked for.
            QVERIFY(!r.errText().isEmpty());
            QVERIFY(!QFileInfo::exists(file));
            return;
        }
        QCOMPARE(r.code, 0);
        QFile a(clean), b(file);
        QVERIFY(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        QCOMPARE(b.readAll(), a.readAll());
    }

    // Two gets of different registers back to back, the first reply copied 40 ms later: the
    // second never shows the first one's value.
    void twoGetsNeverShareAReply()
    {
        auto sim = startSim();
        sim->registers().writeRegisters(kvt::logging::Interval.reg, {1234}, sim->nowMs());
        Relay relay(sim->devicePath());
        QVERIFY(relay.ok());
        relay.doubleReply(1, 40);
        const Result first =
            run(QStringList{QStringLiteral("get"), QStringLiteral("interval")} + portArg(relay.device()));
        const Result second =
            run(QStringList{QStringLiteral("get"), QStringLiteral("address")} + portArg(relay.device()));
        QVERIFY(first.code == 0 || first.code == 4);
        if (first.code == 0)
            QCOMPARE(first.out, QStringList{QStringLiteral("1234")});
        QVERIFY(second.code == 0 || second.code == 4);
        if (second.code == 0)
            QCOMPARE(second.out, QStringList{QStringLiteral("1")});
        QVERIFY(!second.out.contains(QStringLiteral("1234")));
    }

    // watch --ad asks for temperatures and AD counts alike (4 bytes each): a doubled temperature
    // reply never lands in the AD columns.
    void watchNeverLogsTemperaturesAsAd()
    {
        auto sim = startSim();
        Relay relay(sim->devicePath());
        QVERIFY(relay.ok());
        relay.doubleReply(3, 2); // the temperatures of the second poll
        const Result r = run(QStringList{QStringLiteral("watch"), QStringLiteral("--ad"), QStringLiteral("--interval"),
                                         QStringLiteral("0"), QStringLiteral("--count"), QStringLiteral("4")}
                             + portArg(relay.device()));
        QCOMPARE(r.code, 4);
        // The second poll's row has no values; every other row has its own, AD values as AD values.
        QCOMPARE(r.out.size(), 5);
        QCOMPARE(r.out[2].section(QLatin1Char(','), 1), QStringLiteral(",,,"));
        static const QRegularExpression row(QStringLiteral("^\\S+,-?\\d+\\.\\d,-?\\d+\\.\\d,-?\\d+,-?\\d+$"));
        for (const int i : {1, 3, 4})
            QVERIFY2(row.match(r.out[i]).hasMatch(), qPrintable(r.out[i]));
        QVERIFY2(r.errText().contains(QStringLiteral("poll 2: unexpected bytes after the reply")),
                 qPrintable(r.errText()));
    }

    // A reply 100 ms after the time-out never reaches the next program on the line.
    void lateReplyIsNotTakenByTheNextProgram_data()
    {
        QTest::addColumn<bool>("ownProgram");
        QTest::newRow("in-process") << false;
        QTest::newRow("programs") << true;
    }
    void lateReplyIsNotTakenByTheNextProgram()
    {
        QFETCH(bool, ownProgram);
        auto sim = startSim();
        Relay relay(sim->devicePath());
        QVERIFY(relay.ok());
        relay.delayReply(1, 300);
        relay.delayReply(2, 150); // the next reply is slow enough for a late one to get in first
        const QStringList first = QStringList{QStringLiteral("get"), QStringLiteral("address"),
                                              QStringLiteral("--timeout"), QStringLiteral("200")}
            + portArg(relay.device());
        const QStringList second =
            QStringList{QStringLiteral("get"), QStringLiteral("interval")} + portArg(relay.device());
        if (ownProgram) {
            Program a(first);
            QVERIFY(a.finish());
            QCOMPARE(a.p.exitCode(), 2);
            Program b(second);
            QVERIFY(b.finish());
            QCOMPARE(b.out(), QStringLiteral("3600\n"));
            QCOMPARE(b.p.exitCode(), 0);
        } else {
            QCOMPARE(run(first).code, 2);
            const Result r = run(second);
            QCOMPARE(r.out, QStringList{QStringLiteral("3600")});
            QCOMPARE(r.code, 0);
        }
        QCOMPARE(relay.replies(), 2);
    }

    // The device goes away under `watch` with a 60 s time-out: exit 5 at once, the port named.
    void lostDeviceEndsWatch_data()
    {
        QTest::addColumn<bool>("moduleDies");
        QTest::addColumn<int>("interval");
        QTest::newRow("module killed") << true << 100;
        // An hour between readings: noticed only at the next one, the test would run out of time.
        QTest::newRow("module killed between readings") << true << 3600000;
        QTest::newRow("line vanishes mid-request") << false << 100;
    }
    void lostDeviceEndsWatch()
    {
        QFETCH(bool, moduleDies);
        QFETCH(int, interval);
        auto sim = startSim();
        std::unique_ptr<FaultRelay> relay;
        QString device = sim->devicePath();
        if (moduleDies) {
            // On the tool's clock: with an hour between readings, the kill still comes after the first.
            kvt::ITimer *kill = line().clock.createTimer(sim.get());
            kill->setSingleShot(true);
            connect(kill, &kvt::ITimer::timeout, sim.get(), [&] { sim->closePort(); });
            kill->start(450);
        } else {
            relay = std::make_unique<Relay>(sim->devicePath());
            QVERIFY(relay->ok());
            device = relay->device();
            relay->vanishAtRequest(4);
        }
        const Result r = run(QStringList{QStringLiteral("watch"), QStringLiteral("--interval"),
                                         QString::number(interval), QStringLiteral("--timeout"),
                                         QStringLiteral("60000"), QStringLiteral("--retries"), QStringLiteral("3")}
                             + portArg(device));
        QCOMPARE(r.code, 5);
        // Exit 5, not the 2 or 4 of a minute's time-out.
        QCOMPARE(r.err, QStringList{QStringLiteral("kvt4410-cli: the port went away (adapter unplugged?): ") + device});
        if (interval > 1000) {
            QCOMPARE(r.out.size(), 2); // noticed while waiting for the next reading
        } else {
            QVERIFY(r.out.size() >= 3); // the header and the readings before
        }
        if (!moduleDies)
            QCOMPARE(r.out.size(), 4);
    }

    // `apply` cut short by a lost line says how much of the file the module holds.
    void applyCutShortSaysHowManyWereWritten()
    {
        auto sim = startSim();
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("config.json"));
        QCOMPARE(run(QStringList{QStringLiteral("dump"), file} + portArg(sim->devicePath())).code, 0);
        Relay relay(sim->devicePath());
        QVERIFY(relay.ok());
        relay.vanishAtRequest(6);
        // Requests are counted: no read to find an echo first.
        const Result r = run(QStringList{QStringLiteral("apply"), file, QStringLiteral("--echo"), QStringLiteral("off")}
                             + portArg(relay.device()));
        QCOMPARE(r.code, 5);
        QCOMPARE(r.err.size(), 2);
        QVERIFY2(r.err[0].endsWith(QStringLiteral(": the port went away (adapter unplugged?): ") + relay.device()),
                 qPrintable(r.err[0]));
        static const QRegularExpression nOfM(QStringLiteral("^kvt4410-cli: 5 of (\\d+) values written$"));
        const auto m = nOfM.match(r.err[1]);
        QVERIFY2(m.hasMatch(), qPrintable(r.err[1]));
        QVERIFY(m.captured(1).toInt() > 5);
    }

    // SIGINT, SIGTERM, SIGHUP and SIGPIPE during `watch`: complete lines only, no word on stderr, the lock file gone.
    void signalEndsWatchCleanly_data()
    {
        QTest::addColumn<int>("sig");
        QTest::addColumn<int>("exit");
        QTest::newRow("SIGINT") << int(SIGINT) << 130;
        QTest::newRow("SIGTERM") << int(SIGTERM) << 143;
        QTest::newRow("SIGHUP") << int(SIGHUP) << 129;
        QTest::newRow("SIGPIPE") << int(SIGPIPE) << 141;
    }
    void signalEndsWatchCleanly()
    {
        QFETCH(int, sig);
        QFETCH(int, exit);
        auto sim = startSim();
        Program w(QStringList{QStringLiteral("watch"), QStringLiteral("--interval"), QStringLiteral("50")}
                  + portArg(sim->devicePath()));
        QString out;
        QVERIFY(::kvt::test::WaitFor(
            [&] {
                out += w.out();
                return out.count(QLatin1Char('\n')) >= 3;
            },
            10000));
        QVERIFY(!lockFiles(sim->devicePath()).isEmpty()); // the check below would otherwise prove nothing
        QCOMPARE(::kill(pid_t(w.p.processId()), sig), 0);
        QVERIFY(w.finish());
        QCOMPARE(w.p.exitStatus(), QProcess::NormalExit);
        QCOMPARE(w.p.exitCode(), exit);
        out += w.out();
        QCOMPARE(w.err(), QString());
        QVERIFY(out.endsWith(QLatin1Char('\n')));
        const QStringList lines = out.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.first(), QStringLiteral("time,ch1,ch2"));
        static const QRegularExpression reading(QStringLiteral("^\\S+,-?[\\d.]+,-?[\\d.]+$"));
        for (const QString &l : lines.mid(1))
            QVERIFY2(reading.match(l).hasMatch(), qPrintable(l));
        QCOMPARE(lockFiles(sim->devicePath()), QStringList());
    }

    // The same in-process: a noted signal ends the command with its code and no message.
    void signalEndsApplyWithItsCount()
    {
        auto sim = startSim();
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("config.json"));
        QCOMPARE(run(QStringList{QStringLiteral("dump"), file} + portArg(sim->devicePath())).code, 0);
        Relay relay(sim->devicePath());
        QVERIFY(relay.ok());
        connect(&relay, &FaultRelay::requestSeen, this, [&] {
            if (relay.requests() == 3)
                kvt::cli::NoteSignal(SIGINT);
        });
        // Requests are counted: no read to find an echo first.
        const Result r = run(QStringList{QStringLiteral("apply"), file, QStringLiteral("--echo"), QStringLiteral("off")}
                             + portArg(relay.device()));
        kvt::cli::ClearSignal();
        QCOMPARE(r.code, 130);
        static const QRegularExpression nOfM(QStringLiteral("^kvt4410-cli: [23] of \\d+ values written$"));
        QCOMPARE(r.err.size(), 1);
        QVERIFY2(nOfM.match(r.err[0]).hasMatch(), qPrintable(r.err[0]));
        QVERIFY(r.out.isEmpty());
        QVERIFY(relay.requests() <= 3);
    }

    // A dump stopped by a signal says so, and leaves no file.
    void signalEndsDumpWithItsReason()
    {
        auto sim = startSim();
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("config.json"));
        Relay relay(sim->devicePath());
        QVERIFY(relay.ok());
        connect(&relay, &FaultRelay::requestSeen, this, [&] {
            if (relay.requests() == 3)
                kvt::cli::NoteSignal(SIGINT);
        });
        const Result r = run(QStringList{QStringLiteral("dump"), file} + portArg(relay.device()));
        kvt::cli::ClearSignal();
        QCOMPARE(r.code, 130);
        QCOMPARE(r.err.size(), 1);
        QVERIFY2(r.err[0].startsWith(QStringLiteral("kvt4410-cli: "))
                     && r.err[0].endsWith(QStringLiteral(": stopped by a signal")),
                 qPrintable(r.err[0]));
        QVERIFY(!QFileInfo::exists(file));
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList());
    }

    // A link and its target are one device: one lock, and messages name the device.
    void linkAndTargetLockEachOther()
    {
        QTemporaryDir dir;
        kvtsim::SimOptions o;
        o.linkPath = dir.filePath(QStringLiteral("ttyKVT"));
        auto sim = startSim(o);
        const QString target = QFileInfo(o.linkPath).canonicalFilePath();
        QVERIFY(target.startsWith(QLatin1String("/dev/pts/")));

        kvt::PortTable byLink, byTarget;
        byLink.set(1, o.linkPath);
        byTarget.set(1, target);
        {
            kvt::QtSerialLib a(byLink), b(byTarget);
            QCOMPARE(a.sio_open(1), 0);
            QVERIFY(b.sio_open(1) != 0);
            const Result r = run(QStringList{QStringLiteral("get"), QStringLiteral("address")} + portArg(target));
            QCOMPARE(r.code, 5);
            QCOMPARE(r.err,
                     QStringList{QStringLiteral("kvt4410-cli: cannot open %1: in use by another program").arg(target)});
        }
        {
            kvt::QtSerialLib a(byTarget), b(byLink);
            QCOMPARE(a.sio_open(1), 0);
            QVERIFY(b.sio_open(1) != 0);
            const Result r = run(QStringList{QStringLiteral("get"), QStringLiteral("address")} + portArg(o.linkPath));
            QCOMPARE(r.code, 5);
            QCOMPARE(r.err,
                     QStringList{QStringLiteral("kvt4410-cli: cannot open %1: in use by another program").arg(target)});
        }
        const Result ok = run(QStringList{QStringLiteral("get"), QStringLiteral("address")} + portArg(o.linkPath));
        QCOMPARE(ok.code, 0);
        QCOMPARE(ok.out, QStringList{QStringLiteral("1")});

        // A link whose target has gone is no port at all.
        const QString dangling = dir.filePath(QStringLiteral("ttyGone"));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("nothing-here")), dangling));
        const Result gone = run(QStringList{QStringLiteral("get"), QStringLiteral("address")} + portArg(dangling));
        QCOMPARE(gone.code, 5);
        QCOMPARE(gone.err, QStringList{QStringLiteral("kvt4410-cli: cannot open %1: no such port").arg(dangling)});
    }
};

QTEST_GUILESS_MAIN(TestCliHazards)
#include "test_cli_hazards.moc"
