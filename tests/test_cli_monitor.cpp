// monitor over a scripted line: what it prints for what it hears, and that it never writes.
#include "clirun.h"
#include "fakes.h"

#include "protocol/codec.h"

#include <QtTest>
#include <csignal>

using kvt::test::frame;
using kvt::test::hex;

namespace {

// The session owns its serial library and ends it with the run; the fake stays to be looked at.
class Borrowed : public kvt::ISerialLib
{
public:
    explicit Borrowed(kvt::ISerialLib &lib)
        : m(lib)
    {}
    int sio_open(int p) override { return m.sio_open(p); }
    int sio_close(int p) override { return m.sio_close(p); }
    int sio_ioctl(int p, int s, int mode) override { return m.sio_ioctl(p, s, mode); }
    int sio_flowctrl(int p, int mode) override { return m.sio_flowctrl(p, mode); }
    int sio_DTR(int p, int mode) override { return m.sio_DTR(p, mode); }
    int sio_RTS(int p, int mode) override { return m.sio_RTS(p, mode); }
    int sio_getbaud(int p) override { return m.sio_getbaud(p); }
    int sio_GetWriteTimeouts(int p, int &t) override { return m.sio_GetWriteTimeouts(p, t); }
    int sio_SetWriteTimeouts(int p, int t) override { return m.sio_SetWriteTimeouts(p, t); }
    int sio_write(int p, const char *b, int n) override { return m.sio_write(p, b, n); }
    int sio_read(int p, char *b, int n) override { return m.sio_read(p, b, n); }

private:
    // Not owned: the fake has to outlive every Borrowed made from it. HeardLine keeps the fake as
    // a member, so its counts and written bytes can still be read after the run.
    kvt::ISerialLib &m;
};

// A line that gives its chunks one read at a time, then goes away (or a signal comes).
struct HeardLine
{
    std::unique_ptr<kvt::test::FakeSerialLib> lib = std::make_unique<kvt::test::FakeSerialLib>();
    kvt::test::SteppedTicks ticks;
    kvt::cli::Env env;
    int pumps = 0;
    // Compared after the pump count is raised, so 0 never matches and a positive value raises the
    // signal exactly once.
    int signalAfterPumps = 0; // 0: the device goes after the chunks instead

    explicit HeardLine(const QList<QByteArray> &chunks)
    {
        lib->present = {1};
        for (const QByteArray &c : chunks) {
            lib->queueRead(c);
            // The empty read makes monitor see silence between chunks, so a frame cut across two
            // of them has to be joined over a pause.
            lib->queueRead(QByteArray()); // a pause between bursts
        }
        // This lambda and the pump capture this, so a HeardLine has to stay where it was built for
        // as long as env is used.
        env.serial = [this](const kvt::PortTable &) {
            kvt::cli::SerialAccess a;
            a.lib = std::make_unique<Borrowed>(*lib);
            return a;
        };
        env.ports.set(1, QStringLiteral("/dev/scripted"));
        env.ticks = &ticks;
        env.pump = [this](int ms) {
            // No real waiting: the scripted clock moves only by what monitor asks to wait, which
            // keeps timeouts repeatable.
            ticks.advance(std::uint32_t(ms));
            if (++pumps == signalAfterPumps)
                kvt::cli::NoteSignal(SIGINT);
        };
        // The same instant is spelled out as 12:00:01.250 in line(); change both together.
        env.now = [] { return QDateTime(QDate(2026, 12, 31), QTime(12, 0, 1, 250)); };
    }
    kvt::test::CliResult run(const QStringList &extra)
    {
        // Set before the run starts, yet the queued chunks must still be heard first, as the
        // expected lines show. With a signal planned the port stays up, so the signal is what ends
        // the run.
        if (!signalAfterPumps)
            lib->hangUp(1);
        // The noted signal lives outside this object. Clearing it before the run keeps an old one
        // from ending it early, and clearing it afterwards keeps it from the next test.
        kvt::cli::ClearSignal();
        auto r = kvt::test::RunCli(
            QStringList{QStringLiteral("monitor"), QStringLiteral("--port"), QStringLiteral("1")} + extra, env);
        kvt::cli::ClearSignal();
        return r;
    }
};

// Builds the expected text line. The station is the frame's first byte, so bytes must not be
// empty; the cast keeps addresses above 127 from turning negative where char is signed.
QString line(const char *kind, const QByteArray &bytes, const char *decoded = nullptr)
{
    QString l = QStringLiteral("12:00:01.250 %1 station %2: %3")
                    .arg(QLatin1String(kind))
                    .arg(std::uint8_t(bytes[0]))
                    .arg(kvt::GetHEXString(bytes));
    if (decoded)
        l += QStringLiteral(" | ") + QString::fromUtf8(decoded);
    return l;
}

} // namespace

class TestCliMonitor : public QObject
{
    Q_OBJECT

private slots:
    void linesForWhatIsHeard_data()
    {
        QTest::addColumn<QList<QByteArray>>("chunks");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<int>("unanswered");
        const QByteArray req = frame(QStringLiteral("01 03 00 1E 00 01"));
        // Two data bytes holding 5. A read reply doesn't carry its register, so the "read address"
        // text can only come from the request before it.
        const QByteArray rep = frame(QStringLiteral("01 03 02 00 05"));
        const QByteArray write = frame(QStringLiteral("02 06 00 1E 00 07"));
        // 86 is function 06 with the high bit set, which marks an exception; 02 is its code.
        const QByteArray exc = frame(QStringLiteral("02 86 02"));
        const QStringList pair = {line("request", req), line("reply", rep, "read address -> 5")};
        // clang-format off
        QTest::newRow("one exchange in one burst") << QList<QByteArray>{req + rep} << pair << 0;
        // The cuts fall inside both frames, and the second chunk holds the end of the request with
        // the first byte of the reply.
        QTest::newRow("split anywhere") << QList<QByteArray>{req.left(3), req.mid(3) + rep.left(1), rep.mid(1, 2), rep.mid(3)}
                                        << pair << 0;
        QTest::newRow("noise first") << QList<QByteArray>{hex(QStringLiteral("FF FF")) + req, rep}
                                     << (QStringList{QStringLiteral("noise: FF FF")} + pair) << 0;
        // The next request is what shows that the write got no answer, so "no reply" is expected
        // before that request's own line.
        QTest::newRow("a request left unanswered")
            << QList<QByteArray>{write, req + rep}
            << (QStringList{line("request", write), line("no reply", write)} + pair) << 1;
        // An exception still answers the request, so the unanswered count stays 0.
        QTest::newRow("an exception reply")
            << QList<QByteArray>{write + exc}
            << QStringList{line("request", write), line("reply", exc, "exception 02: illegal data address")} << 0;
        QTest::newRow("the line ends on a request") << QList<QByteArray>{req + rep + req}
                                                    << (pair + QStringList{line("request", req), line("no reply", req)}) << 1;
        // clang-format on
    }
    void linesForWhatIsHeard()
    {
        QFETCH(QList<QByteArray>, chunks);
        QFETCH(QStringList, expected);
        QFETCH(int, unanswered);
        HeardLine l(chunks);
        const auto r = l.run({});
        QCOMPARE(r.out, expected);
        QCOMPARE(r.code, 5); // the scripted device goes at the end
        QCOMPARE(l.lib->count(QStringLiteral("sio_write")), 0);
        QVERIFY(l.lib->written.isEmpty());
        const qsizetype noise = expected.isEmpty() || !expected[0].startsWith(QLatin1String("noise")) ? 0 : 2;
        // Frames are the expected lines less the noise line and one "no reply" line for each
        // unanswered request. "noise first" gives 3 - 1 - 0 = 2, "a request left unanswered" 4 - 0
        // - 1 = 3.
        QCOMPARE(r.err.value(0),
                 QStringLiteral("frames %1, noise bytes %2, unanswered requests %3")
                     .arg(expected.size() - noise / 2 - unanswered)
                     .arg(noise)
                     .arg(unanswered));
    }

    // JSON lines, one station only; a signal ends it with the figures and 130.
    void jsonForOneStationUntilSignal()
    {
        const QByteArray req1 = frame(QStringLiteral("01 03 00 1E 00 01"));
        const QByteArray rep1 = frame(QStringLiteral("01 03 02 00 05"));
        const QByteArray req2 = frame(QStringLiteral("02 03 00 1E 00 01"));
        const QByteArray rep2 = frame(QStringLiteral("02 03 02 00 06"));
        HeardLine l({req1 + rep1, hex(QStringLiteral("00")) + req2, rep2});
        // Has to be late enough for all three chunks to be heard before the signal.
        l.signalAfterPumps = 20;
        const auto r = l.run({QStringLiteral("--json"), QStringLiteral("--station"), QStringLiteral("2")});
        QCOMPARE(r.code, 130);
        const QString t = QDateTime(QDate(2026, 12, 31), QTime(12, 0, 1, 250)).toString(Qt::ISODateWithMs);
        // Compared as text, so key order and spacing count. Noise has no station and is printed
        // despite --station 2, while station 1's exchange is left out.
        QCOMPARE(
            r.out,
            (QStringList{
                QStringLiteral(R"({"decoded":null,"hex":"00","kind":"noise","station":null,"time":"%1"})").arg(t),
                QStringLiteral(R"({"decoded":null,"hex":"%1","kind":"request","station":2,"time":"%2"})")
                    .arg(kvt::GetHEXString(req2), t),
                QStringLiteral(R"({"decoded":"read address -> 6","hex":"%1","kind":"reply","station":2,"time":"%2"})")
                    .arg(kvt::GetHEXString(rep2), t),
                // The run's end, as for any command that a signal stops.
                QStringLiteral(R"({"exit":130,"message":"stopped by signal 2","ok":false})")}));
        // The filter limits what is printed, not what is counted: station 1's two frames are in
        // the 4.
        QCOMPARE(r.err, QStringList{QStringLiteral("frames 4, noise bytes 1, unanswered requests 0")});
        QVERIFY(l.lib->written.isEmpty());
    }

    void stationMustBeAnAddress()
    {
        HeardLine l({});
        const auto r = l.run({QStringLiteral("--station"), QStringLiteral("300")});
        QCOMPARE(r.code, 1);
        // 300 doesn't fit a frame's one-byte address, and it is refused before the port is opened.
        QCOMPARE(l.lib->count(QStringLiteral("sio_open")), 0);
    }
};

QTEST_GUILESS_MAIN(TestCliMonitor)
#include "test_cli_monitor.moc"
