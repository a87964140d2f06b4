// The simulated module: its request handler without a pty, its framing, and the pty end to end.
#include "quickwait.h"
#include "fakes.h"
#include "protocol/analogoutputs_core.h"
#include "protocol/loggingclock_core.h"
#include "protocol/codec.h"
#include "protocol/module.h"
#include "simmodule.h"
#include "simregisters.h"
#include "virtualclock.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

using kvt::test::frame;
using kvt::test::hex;
using kvtsim::SimFramer;
using kvtsim::SimModule;
using kvtsim::SimOptions;
using kvtsim::SimRegisters;

namespace {

// Turns silence into the text "none", so one string comparison covers both a reply and its
// absence, and a failed test prints the bytes in readable form.
QString hexOf(const std::optional<QByteArray> &f) { return f ? kvt::GetHEXString(*f) : QStringLiteral("none"); }

// Register values of a read reply, or empty when the reply is not a good 03 reply.
QVector<quint16> values(const std::optional<QByteArray> &r)
{
    // An empty list stands for silence, an exception (function 83 is not 03), a bad CRC and a
    // frame under 5 bytes alike, so a comparison with expected registers fails without indexing
    // into nothing.
    QVector<quint16> out;
    if (!r || r->size() < 5 || quint8(r->at(1)) != 0x03 || !kvt::CheckCRC(*r, int(r->size())))
        return out;
    // Byte 2 counts data bytes, two to a register, high byte first. A count of 04 gives two
    // registers: bytes 3 and 4, then bytes 5 and 6.
    for (int i = 0; i < quint8(r->at(2)) / 2; ++i)
        out.append(quint16((quint8(r->at(3 + 2 * i)) << 8) | quint8(r->at(4 + 2 * i))));
    return out;
}

QVector<quint16> readRegs(SimRegisters &s, quint16 first, int count, qint64 now)
{
    // Builds the request as text for frame(), which adds the CRC. The station is fixed at 01, so
    // this helper gets nothing once a restart has put another address in force. Only the low byte
    // of the count is filled in, so count must stay below 256. Example: first 0x01A5, count 1
    // gives "01 03 01 a5 00 01".
    const QString req = QStringLiteral("01 03 %1 %2 00 %3")
                            .arg(first >> 8, 2, 16, QLatin1Char('0'))
                            .arg(first & 0xFF, 2, 16, QLatin1Char('0'))
                            .arg(count, 2, 16, QLatin1Char('0'));
    return values(s.handle(frame(req), now));
}

// The high word is shifted as an unsigned value and the result reinterpreted as signed, so
// negative readings survive: 0xFFFF and 0xB000 give 0xFFFFB000, which is -20480.
qint32 join(quint16 hi, quint16 lo) { return qint32((quint32(hi) << 16) | lo); }

// A plain POSIX client on the pty's slave side, read through the Qt event loop.
class PtyClient
{
public:
    ~PtyClient() { close(); }

    // Non-blocking mode is what lets drain() read until nothing is left without hanging the event
    // loop, and O_NOCTTY keeps the pty from becoming the test's controlling terminal. If only
    // setLine() fails, the result is false but the descriptor stays open until close(). Call
    // close() before opening again, since m_fd and m_notifier are overwritten here.
    bool open(const QString &path, speed_t speed, bool twoStop = false)
    {
        m_fd = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
        if (m_fd < 0)
            return false;
        // The notifier fires only while an event loop runs, so bytes are collected during waits
        // and not while a test is in straight-line code.
        m_notifier = new QSocketNotifier(m_fd, QSocketNotifier::Read);
        QObject::connect(m_notifier, &QSocketNotifier::activated, [this] { drain(); });
        m_clock.start();
        return setLine(speed, twoStop);
    }

    bool setLine(speed_t speed, bool twoStop)
    {
        // Starts from the current settings and changes just what is needed. Raw mode turns off
        // echo, line editing and newline translation, which would otherwise alter binary frames or
        // send them back. CLOCAL ignores modem control lines and CREAD enables reception.
        termios tio{};
        if (::tcgetattr(m_fd, &tio) != 0)
            return false;
        ::cfmakeraw(&tio);
        tio.c_cflag |= CLOCAL | CREAD;
        tio.c_cflag = twoStop ? (tio.c_cflag | CSTOPB) : (tio.c_cflag & ~tcflag_t(CSTOPB));
        ::cfsetispeed(&tio, speed);
        ::cfsetospeed(&tio, speed);
        // TCSANOW applies the change at once, so a request sent right after setLine() already goes
        // out under the new settings. The strict-line test switches rate and stop bits this way on
        // an open port.
        return ::tcsetattr(m_fd, TCSANOW, &tio) == 0;
    }

    void send(const QByteArray &f)
    {
        // Clearing the buffers first makes waitFor() and msToByte() count from this request. Bytes
        // of an earlier reply that arrive after this point are counted with the new one, so a test
        // should wait out one exchange before starting the next.
        m_rx.clear();
        m_arrivals.clear();
        // Taken before the write, so measured times include the write itself. A partial write
        // counts as a failure; QCOMPARE then leaves only this helper, and the calling test goes on
        // to its next statement.
        m_sentAt = m_clock.elapsed();
        QCOMPARE(::write(m_fd, f.constData(), size_t(f.size())), ssize_t(f.size()));
    }

    // Waits until n bytes came or the time ran out; returns what came.
    QByteArray waitFor(int n, int timeoutMs)
    {
        (void)::kvt::test::WaitFor([&] { return m_rx.size() >= n; }, timeoutMs);
        // A timeout gives a short buffer and no error, so callers compare the size or the content.
        // The buffer can also hold more than n bytes. Silence is tested as waitFor(1, 50) giving
        // size 0.
        return m_rx;
    }

    qint64 msToByte(int i) const // from the send to the arrival of byte i
    {
        // Each entry holds the total received by its time, so the first total above i belongs to
        // the read that brought byte i. With entries (5, 3) and (12, 7) and m_sentAt at 2, byte 2
        // came after 3 ms and byte 3 after 10 ms.
        for (const auto &a : m_arrivals)
            if (a.second > i)
                return a.first - m_sentAt;
        // Byte i has not arrived. The value is negative, so the "not earlier than" checks in the
        // timing tests fail on it.
        return -1;
    }

    void close()
    {
        // The notifier goes before the descriptor is closed, so it does not go on watching a
        // number the system may hand out again. Resetting both members makes a second call
        // harmless, which matters because the destructor calls this after an explicit close().
        delete m_notifier;
        m_notifier = nullptr;
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = -1;
    }

    int fd() const { return m_fd; }

private:
    void drain()
    {
        char buf[256];
        for (;;) {
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            // With no more data a non-blocking read returns -1 with EAGAIN, and the pass simply
            // ends. On EIO the descriptor would stay ready, and the event loop would call drain()
            // over and over unless the notifier is switched off.
            if (n <= 0) {
                if (n < 0 && errno == EIO && m_notifier)
                    m_notifier->setEnabled(false); // port gone
                return;
            }
            m_rx.append(buf, qsizetype(n));
            // One entry is made per read, not per byte, so bytes fetched together share a time.
            // The time is when the event loop got to them, which can be later than their arrival
            // but not earlier.
            m_arrivals.append({m_clock.elapsed(), int(m_rx.size())});
        }
    }

    int m_fd = -1;
    // Owned by this object and deleted in close(); null whenever the port is closed.
    QSocketNotifier *m_notifier = nullptr;
    QByteArray m_rx;
    QList<QPair<qint64, int>> m_arrivals; // time, total bytes by then
    QElapsedTimer m_clock;
    // Measured on m_clock, like the times in m_arrivals, so the two can be subtracted.
    qint64 m_sentAt = 0;
};

// True once the module has taken `count` requests and has nothing queued or going out: a reply
// to them would then be on its way already, so a short look finds it if there is one.
bool handled(const SimModule &sim, const QSignalSpy &requests, int count)
{
    // The count is a running total since the spy was made, so the spy must exist before the first
    // send and a test passes 1, then 2. Waiting for the request as well as the resting line
    // matters: before the module has read anything its line is at rest too. The result is false if
    // 3 seconds pass first.
    return ::kvt::test::WaitFor([&] { return requests.size() >= count && sim.lineAtRest(); }, 3000);
}

// The module's timers and time on `clock`, which follows real time and skips ahead while no
// byte is on its way: for tests where only the bytes count, not their real spacing.
void onClock(kvt::test::VirtualClock &clock, SimOptions &o)
{
    // The options keep a pointer and a reference to the clock, so the clock has to outlive the
    // module; the tests declare it first. This must run before the SimModule is built from the
    // options, and follow() after it, because follow() needs the finished module.
    o.timers = &clock;
    o.clockMs = [&clock] { return clock.now(); };
}

void follow(kvt::test::VirtualClock &clock, const SimModule &sim)
{
    // The callbacks keep a reference to the module, so the clock must not be run once the module
    // is gone. The last one adds received bytes and sent replies, a number that grows with traffic
    // in either direction.
    clock.followRealTime(kvt::test::LineWatch{[&sim] { return sim.lineAtRest(); },
                                              [&sim] { return sim.nothingInTransit(); },
                                              {},
                                              [&sim] { return sim.bytesReceived() + sim.repliesSent(); }});
}

} // namespace

// QtTest runs the private slots in the order declared here, and a slot ending in _data supplies
// the rows for the slot it is named after. A new test has to be declared here to run at all. Each
// test builds its own registers, framer or module, so none depends on what an earlier one left
// behind. The tests without a pty pass the time in as an argument and therefore never wait.
class TestSim : public QObject
{
    Q_OBJECT
private slots:
    void handler_data();
    void handler();
    void badCrcIgnored();
    void writeThenRead_data();
    void writeThenRead();
    void restartAppliesSettingsAfterSilence();
    void broadcastWriteIsDoneSilently();
    void liveReadingsAgreeAndVary_data();
    void liveReadingsAgreeAndVary();
    void physicalRangeFollowsLimits();
    void sensorFault_data();
    void sensorFault();
    void loggingAndLookup();
    void outputFollowsItsSource();
    void framer_data();
    void framer();
    void randomInputIsSafe();

    void ptyRoundTripAndLink();
    void tapHearsBothDirections();
    void ptyPacing_data();
    void ptyPacing();
    void ptyStrictLine();
    void ptyFaults_data();
    void ptyFaults();
    void ptyClose();
    void ptyNewOpenerGetsNoStaleReply();
    void ptyNoiseBurstUpTo64K();
    void ptySeveralStations();
    void ptyRequestSpendsItsLineTime_data();
    void ptyRequestSpendsItsLineTime();
};

// ---- handler, no pty ----

void TestSim::handler_data()
{
    // Rows leave out the CRC of both request and reply, because handler() passes the two through
    // frame(). The replies also pin down the state of a newly built SimRegisters.
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("reply"); // "none" for silence

    // clang-format off
    QTest::newRow("station address") << "01 03 00 1E 00 01" << "01 03 02 00 01";
    QTest::newRow("baud code") << "01 03 00 1F 00 01" << "01 03 02 00 05";
    QTest::newRow("hardware id") << "01 03 00 21 00 01" << "01 03 02 12 34";
    QTest::newRow("stop and parity") << "01 03 00 22 00 02" << "01 03 04 00 00 00 00";
    // Station 00 is answered for this read, and the reply carries the module's real address. 0A is
    // ten data bytes, five registers: the third is the hardware id that 0x0021 also reports, the
    // last two are the address and baud code in force.
    QTest::newRow("probe at station 00")
        << "00 03 00 00 00 05" << "01 03 0A 11 3A 01 03 12 34 00 01 00 05";
    QTest::newRow("input types") << "01 03 00 DC 00 02" << "01 03 04 00 00 00 00";
    // Limits are in tenths: 03 E8 is 1000, which means 100.0.
    QTest::newRow("upper limit CH2") << "01 03 00 3D 00 01" << "01 03 02 03 E8";
    // The seven clock registers are year, month, day, hour, minute, weekday and second, with the
    // second last. The power-up value reads as 1 January 2000, 00:00:00, and weekday 6 is the
    // Saturday that date fell on.
    QTest::newRow("clock at power-up") << "01 03 00 F0 00 07" << "01 03 0E 00 00 00 01 00 01 00 00 00 00 00 06 00 00";
    QTest::newRow("write interval") << "01 06 00 18 00 3C" << "01 06 00 18 00 3C";
    // The lookup time packs two BCD fields into each register: year and month, day and hour,
    // minute and second. The six data bytes mean 2024-03-06 09:05:07. The reply repeats only the
    // start and the count, not the data.
    QTest::newRow("write lookup time") << "01 10 00 14 00 03 06 24 03 06 09 05 07" << "01 10 00 14 00 03";
    // The clock, unlike the lookup time, takes one field per register, so seven registers need 0E,
    // 14 bytes.
    QTest::newRow("write clock") << "01 10 00 F0 00 07 0E 00 24 00 03 00 06 00 09 00 05 00 03 00 07"
                                 << "01 10 00 F0 00 07";
    QTest::newRow("restart") << QStringLiteral("01 06 00 25 %1 %2")
                                    // clang-format on
                                    .arg(kvt::kRestartConfirmValue >> 8, 2, 16, QLatin1Char('0'))
                                    .arg(kvt::kRestartConfirmValue & 0xFF, 2, 16, QLatin1Char('0'))
                             << QStringLiteral("01 06 00 25 %1 %2")
                                    .arg(kvt::kRestartConfirmValue >> 8, 2, 16, QLatin1Char('0'))
                                    .arg(kvt::kRestartConfirmValue & 0xFF, 2, 16, QLatin1Char('0'))
                                    .toUpper();

    // clang-format off
    QTest::newRow("function 04") << "01 04 00 28 00 01" << "01 84 01";
    // An exception reply is the function with its top bit set, followed by a code: 01 for a
    // function not supported, 02 for a register that cannot be read or written, 03 for a bad
    // value, count or length. Here 05 comes back as 85.
    QTest::newRow("function 05") << "01 05 00 17 FF 00" << "01 85 01";
    QTest::newRow("gap at 0x0020") << "01 03 00 20 00 01" << "01 83 02";
    QTest::newRow("read runs off the map") << "01 03 01 90 00 03" << "01 83 02";
    QTest::newRow("unmapped 0x1000") << "01 03 10 00 00 01" << "01 83 02";
    QTest::newRow("read count 0") << "01 03 00 1E 00 00" << "01 83 03";
    QTest::newRow("read count 126") << "01 03 00 00 00 7E" << "01 83 03";
    // Together with the row above, this fixes the order of the checks. 126 registers are refused
    // for the count itself with 03; 125 is an allowed count, but registers 0x0000 to 0x007C
    // include the gap at 0x0020, so the answer is 02.
    QTest::newRow("read count 125 is checked against the map") << "01 03 00 00 00 7D" << "01 83 02";
    QTest::newRow("read too long") << "01 03 00 1E 00 01 00" << "01 83 03";
    QTest::newRow("write read-only hardware id") << "01 06 00 21 00 01" << "01 86 02";
    QTest::newRow("write live temperature") << "01 06 00 28 00 01" << "01 86 02";
    QTest::newRow("write unmapped") << "01 06 00 20 00 01" << "01 86 02";
    // The edges of the allowed values matter here: code 12 is refused, while writeThenRead()
    // stores 0x0B. In the same way, update rate 7 is refused and 6 is stored.
    QTest::newRow("write baud code 12") << "01 06 00 1F 00 0C" << "01 86 03";
    // Address 0 is taken by the broadcast and the probe, so no module may have it.
    QTest::newRow("write address 0") << "01 06 00 1E 00 00" << "01 86 03";
    // The allowed input types are not a simple range from 0: 0x24 is refused here, while
    // writeThenRead() stores the larger 0x42.
    QTest::newRow("write input type 36") << "01 06 00 DC 00 24" << "01 86 03";
    QTest::newRow("write update rate 7") << "01 06 02 58 00 07" << "01 86 03";
    QTest::newRow("restart with another value") << "01 06 00 25 12 34" << "01 86 03";
    QTest::newRow("multiple count 0") << "01 10 00 18 00 00 00" << "01 90 03";
    // One register needs two data bytes, but the byte count says four. The bytes are really there,
    // so only the disagreement between the two counts can cause the refusal.
    QTest::newRow("multiple byte count mismatch") << "01 10 00 18 00 01 04 00 3C 00 3D" << "01 90 03";
    // Register 0x0018 is writable and 0x0019 is not, so a request that begins well is still
    // refused with 02 for its second register.
    QTest::newRow("multiple over the map") << "01 10 00 18 00 02 04 00 3C 00 3D" << "01 90 02";
    QTest::newRow("clock month 13") << "01 10 00 F1 00 01 02 00 13" << "01 90 03";
    // The month 02 and the day 30 are each valid BCD and in range by themselves. Only the check of
    // the whole date can reject them.
    QTest::newRow("clock 30 February") << "01 10 00 F1 00 02 04 00 02 00 30" << "01 90 03";
    QTest::newRow("clock not BCD") << "01 06 00 F6 00 1A" << "01 86 03";
    // clang-format on
    {
        // 0x7C is 124 registers and F8 their 248 data bytes, so the two counts agree and only the
        // size is wrong. Modbus allows at most 123 registers in a function 10 request.
        QString big = QStringLiteral("01 10 00 00 00 7C F8");
        for (int i = 0; i < 248; ++i)
            big += QStringLiteral(" 00");
        QTest::newRow("multiple count 124") << big << "01 90 03";
    }

    // clang-format off
    QTest::newRow("other station read") << "02 03 00 1E 00 01" << "none";
    // The address decides before the function does: a request for another station gets no
    // exception, however bad it is. On a shared line such an answer would collide with the one
    // from the station addressed.
    QTest::newRow("other station bad function") << "02 04 00 1E 00 01" << "none";
    QTest::newRow("broadcast write") << "00 06 00 18 00 3C" << "none";
    QTest::newRow("broadcast bad write") << "00 06 00 21 00 01" << "none";
    QTest::newRow("broadcast bad function") << "00 04 00 00 00 01" << "none";
    // With the CRC added this is 3 bytes and gets silence. The next row is 4 bytes, enough to name
    // a function, and is answered with an exception.
    QTest::newRow("too short for a request") << "01" << "none";
    QTest::newRow("read without its fields") << "01 03" << "01 83 03";
    // clang-format on
}

void TestSim::handler()
{
    QFETCH(QString, request);
    QFETCH(QString, reply);
    SimRegisters sim;
    // Each row gets a new module at time 0, so a write in one row cannot affect the next. The
    // comparison includes the CRC of the reply.
    const auto got = sim.handle(frame(request), 0);
    const QString want = reply == QLatin1String("none") ? reply : kvt::GetHEXString(frame(reply));
    QCOMPARE(hexOf(got), want);
}

void TestSim::badCrcIgnored()
{
    SimRegisters sim;
    QByteArray f = frame(QStringLiteral("01 03 00 1E 00 01"));
    QVERIFY(sim.handle(f, 0).has_value());
    // Bytes 0 to 5 are the request and bytes 6 and 7 its CRC. The same frame was answered just
    // before, so the single flipped bit is the only reason for the silence.
    f[6] = char(f[6] ^ 0x01);
    QVERIFY(!sim.handle(f, 0).has_value());
    f = frame(QStringLiteral("01 06 00 18 00 3C"));
    f[7] = char(f[7] ^ 0x80);
    QVERIFY(!sim.handle(f, 0).has_value());
    QCOMPARE(readRegs(sim, kvt::logging::Interval.reg, 1, 0), QVector<quint16>{60}); // not written
}

void TestSim::writeThenRead_data()
{
    // The neighbour columns catch an index that is off by one: a write meant for CH2 that also
    // lands on CH1 changes the neighbour.
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("readBack");
    QTest::addColumn<int>("neighbour");      // a register of the other channel or output
    QTest::addColumn<int>("neighbourValue"); // which must keep its value

    using namespace kvtsim::regs;
    QTest::newRow("interval") << int(LoggingInterval) << 3600 << 3600 << int(RecordPosition) << 0;
    QTest::newRow("station address, stored at once") << int(StationAddress) << 7 << 7 << int(BaudCode) << 5;
    QTest::newRow("baud code") << int(BaudCode) << 0x0B << 0x0B << int(StationAddress) << 1;
    QTest::newRow("parity code") << int(ParityCode) << 2 << 2 << int(StopBitCode) << 0;
    // QtTest checks the type of each streamed value against addColumn<int>. Adding an offset to a
    // register constant already gives int, whereas a bare constant needs the int() cast.
    QTest::newRow("input type CH2") << InputType + 1 << 0x42 << 0x42 << int(InputType) << 0;
    QTest::newRow("update rate CH1") << int(UpdateRate) << 6 << 6 << UpdateRate + 1 << 0;
    // Negative settings travel as two's complement: 0xFFFB is -5. In the same way, 0xFC18 in the
    // next row is -1000 and 0xFE0C further down is -500.
    QTest::newRow("full-scale offset CH2") << FullScaleOffset + 1 << 0xFFFB << 0xFFFB << int(FullScaleOffset) << 0;
    QTest::newRow("lower limit CH1") << int(LowerLimit) << 0xFC18 << 0xFC18 << LowerLimit + 1 << 0;
    QTest::newRow("output value 3") << OutputValue + 2 << 4000 << 4000 << OutputValue + 3 << 0;
    QTest::newRow("output source 4") << OutputSource + 3 << 2 << 2 << OutputSource + 2 << 0;
    // 1005 is chosen over 1000 because 1000 is what the output limits start with, as the neighbour
    // column shows. A write that did nothing would go unnoticed with it.
    QTest::newRow("output upper 1") << int(OutputUpper) << 0x03E8 + 5 << 0x03ED << OutputUpper + 1 << 1000;
    QTest::newRow("output lower 2") << OutputLower + 1 << 0xFE0C << 0xFE0C << int(OutputLower) << 0;
    QTest::newRow("lookup day and hour") << LookupTime + 1 << 0x0609 << 0x0609 << LookupTime + 2 << 0;
    QTest::newRow("logging switch") << int(LoggingSwitch) << 1 << 1 << int(LoggingInterval) << 60;
}

void TestSim::writeThenRead()
{
    QFETCH(int, reg);
    QFETCH(int, value);
    QFETCH(int, readBack);
    QFETCH(int, neighbour);
    QFETCH(int, neighbourValue);
    SimRegisters sim;
    const QByteArray w = frame(QStringLiteral("01 06 %1 %2 %3 %4")
                                   .arg(reg >> 8, 2, 16, QLatin1Char('0'))
                                   .arg(reg & 0xFF, 2, 16, QLatin1Char('0'))
                                   .arg(value >> 8, 2, 16, QLatin1Char('0'))
                                   .arg(value & 0xFF, 2, 16, QLatin1Char('0')));
    // A successful function 06 write is answered with the request itself, byte for byte.
    QCOMPARE(hexOf(sim.handle(w, 10)), kvt::GetHEXString(w)); // echo
    QCOMPARE(readRegs(sim, quint16(reg), 1, 20), QVector<quint16>{quint16(readBack)});
    QCOMPARE(readRegs(sim, quint16(neighbour), 1, 20), QVector<quint16>{quint16(neighbourValue)});

    // The same through function 10.
    SimRegisters sim2;
    const QByteArray w10 = frame(QStringLiteral("01 10 %1 %2 00 01 02 %3 %4")
                                     .arg(reg >> 8, 2, 16, QLatin1Char('0'))
                                     .arg(reg & 0xFF, 2, 16, QLatin1Char('0'))
                                     .arg(value >> 8, 2, 16, QLatin1Char('0'))
                                     .arg(value & 0xFF, 2, 16, QLatin1Char('0')));
    // The function 10 reply is the first six bytes of the request, address, function, start and
    // count, under a new CRC. A second module is used so that the value read afterwards cannot
    // come from the function 06 write.
    QCOMPARE(hexOf(sim2.handle(w10, 10)), kvt::GetHEXString(kvt::WithCRC(w10.left(6))));
    QCOMPARE(readRegs(sim2, quint16(reg), 1, 20), QVector<quint16>{quint16(readBack)});
}

void TestSim::restartAppliesSettingsAfterSilence()
{
    SimRegisters sim;
    const QByteArray toOld = frame(QStringLiteral("01 03 00 1E 00 01"));
    const QByteArray toNew = frame(QStringLiteral("07 03 00 1E 00 01"));
    QVERIFY(sim.handle(frame(QStringLiteral("01 06 00 1E 00 07")), 0));
    QVERIFY(sim.handle(frame(QStringLiteral("01 06 00 1F 00 06")), 10));
    QVERIFY(sim.handle(frame(QStringLiteral("01 06 00 22 00 02")), 20));

    // Stored and reported, but not yet in force.
    QCOMPARE(values(sim.handle(toOld, 30)), QVector<quint16>{7});
    QVERIFY(!sim.handle(toNew, 30));
    // Registers 0x0003 and 0x0004 report the address and baud code in force, while 0x001E and
    // 0x001F report the stored ones. Until the restart the two pairs differ: 1 and 5 against 7 and
    // 6.
    QCOMPARE(readRegs(sim, 0x0003, 2, 30), (QVector<quint16>{1, 5}));
    QCOMPARE(sim.active().baudCode, quint16(5));

    const QByteArray restart = frame(QStringLiteral("01 06 00 25 %1 %2")
                                         .arg(kvt::kRestartConfirmValue >> 8, 2, 16, QLatin1Char('0'))
                                         .arg(kvt::kRestartConfirmValue & 0xFF, 2, 16, QLatin1Char('0')));
    QCOMPARE(hexOf(sim.handle(restart, 100)), kvt::GetHEXString(restart)); // replies first
    // During the restart the old address, the new address and the probe to station 00 all go
    // unanswered.
    QVERIFY(!sim.handle(toOld, 150));
    QVERIFY(!sim.handle(toNew, 600));
    QVERIFY(!sim.handle(frame(QStringLiteral("00 03 00 00 00 05")), 1000));
    QVERIFY(sim.isRestarting(1050));

    // The restart was confirmed at 100. The module is still restarting at 1050 and answers at
    // 1150, so the silence lasts roughly one second, and these two times are the margins the test
    // allows.
    QCOMPARE(values(sim.handle(toNew, 1150)), QVector<quint16>{7});
    QVERIFY(!sim.handle(toOld, 1160));
    QCOMPARE(sim.active().baudCode, quint16(6));
    QCOMPARE(sim.active().stopCode, quint16(2));
    // The probe's answer now names the new address and baud code.
    const auto probe = sim.handle(frame(QStringLiteral("00 03 00 00 00 05")), 1200);
    QVERIFY(probe);
    QCOMPARE(quint8(probe->at(0)), quint8(7));
    // mid(3) drops the three leading registers, which do not depend on the line settings, and
    // leaves the address and the baud code.
    QCOMPARE(values(probe).mid(3), (QVector<quint16>{7, 6}));
}

void TestSim::broadcastWriteIsDoneSilently()
{
    SimRegisters sim;
    // 0E 10 is 3600, different from the 60 a new module starts with. The read that follows can
    // show it only if the unanswered write was carried out.
    QVERIFY(!sim.handle(frame(QStringLiteral("00 10 00 18 00 01 02 0E 10")), 0));
    QCOMPARE(readRegs(sim, kvt::logging::Interval.reg, 1, 0), QVector<quint16>{3600});
}

void TestSim::liveReadingsAgreeAndVary_data()
{
    QTest::addColumn<int>("channel");
    QTest::addColumn<double>("lo"); // plausible room for a bench sensor, degrees
    QTest::addColumn<double>("hi");
    QTest::newRow("CH1") << 0 << 20.0 << 30.0;
    QTest::newRow("CH2") << 1 << 55.0 << 70.0;
}

void TestSim::liveReadingsAgreeAndVary()
{
    QFETCH(int, channel);
    QFETCH(double, lo);
    QFETCH(double, hi);
    SimRegisters sim;
    QSet<qint32> seen;
    // All four reads of a round use the same t and must therefore describe one sample. Steps of
    // 1500 ms up to 60000 give 41 samples.
    for (qint64 t = 0; t <= 60000; t += 1500) {
        const auto t16 = readRegs(sim, kvt::reg::Temp16, 2, t);
        const auto t32 = readRegs(sim, kvt::reg::Temp32, 4, t);
        const auto a16 = readRegs(sim, kvt::reg::Ad16, 2, t);
        const auto a32 = readRegs(sim, kvt::reg::Ad32, 4, t);
        QCOMPARE(t16.size(), 2);
        QCOMPARE(t32.size(), 4);
        QCOMPARE(a16.size(), 2);
        QCOMPARE(a32.size(), 4);
        const qint32 tenths = qint16(t16[channel]);
        // A 32-bit reading takes two registers, high word first, so channel 1 is in words 2 and 3.
        // Its unit is a hundredth of a degree; the 16-bit one is in tenths.
        const qint32 hundredths = join(t32[2 * channel], t32[2 * channel + 1]);
        const qint32 ad16 = qint16(a16[channel]);
        const qint32 ad32 = join(a32[2 * channel], a32[2 * channel + 1]);
        // Both values come from one sample, so they may differ only by rounding to a tenth, at
        // most 5 hundredths. For example 2537 rounds to 254 tenths, and 2540 is 3 away.
        QVERIFY2(qAbs(hundredths - tenths * 10) <= 5,
                 qPrintable(QStringLiteral("%1 vs %2").arg(hundredths).arg(tenths)));
        QVERIFY2(qAbs(ad32 - ad16 * 10) <= 5, qPrintable(QStringLiteral("%1 vs %2").arg(ad32).arg(ad16)));
        QVERIFY(hundredths > lo * 100 && hundredths < hi * 100);
        QVERIFY(ad16 > 0 && ad16 <= 30000 && ad32 <= 300000);
        // A single-register read of the low word gives the same sample.
        QCOMPARE(readRegs(sim, quint16(kvt::reg::Temp32 + 2 * channel + 1), 1, t),
                 QVector<quint16>{t32[2 * channel + 1]});
        seen.insert(hundredths);
    }
    // More than five different values among the 41 samples are enough; neighbouring samples may be
    // equal.
    QVERIFY2(seen.size() > 5, "readings do not change over time");
}

void TestSim::physicalRangeFollowsLimits()
{
    SimRegisters sim;
    // CH2 as 4~20mA scaled to 100.0 .. 200.0
    QVERIFY(sim.handle(frame(QStringLiteral("01 06 00 DD 00 42")), 0));
    // 07 D0 is 2000, the upper limit 200.0, and the next write sets the lower limit to 1000,
    // 100.0. The input type written before decides that the reading is scaled between these
    // limits.
    QVERIFY(sim.handle(frame(QStringLiteral("01 06 00 3D 07 D0")), 0));
    QVERIFY(sim.handle(frame(QStringLiteral("01 06 00 51 03 E8")), 0));
    for (qint64 t = 0; t < 30000; t += 5000) {
        // A failed read gives an empty list and value(0) then returns 0, which is outside the
        // range and fails the check.
        const qint16 v = qint16(readRegs(sim, kvt::reg::Temp16 + 1, 1, t).value(0));
        QVERIFY2(v > 1000 && v < 2000, qPrintable(QString::number(v)));
    }
    // CH1 stayed a PT100 at room temperature.
    const qint16 ch1 = qint16(readRegs(sim, kvt::reg::Temp16, 1, 0).value(0));
    QVERIFY(ch1 > 200 && ch1 < 300);
}

void TestSim::sensorFault_data()
{
    QTest::addColumn<int>("channel");
    QTest::newRow("CH1") << 0;
    QTest::newRow("CH2") << 1;
}

void TestSim::sensorFault()
{
    QFETCH(int, channel);
    const int other = 1 - channel;
    SimRegisters sim;
    sim.setSensorFault(channel, true);
    const auto t16 = readRegs(sim, kvt::reg::Temp16, 2, 500);
    const auto t32 = readRegs(sim, kvt::reg::Temp32, 4, 500);
    const auto a16 = readRegs(sim, kvt::reg::Ad16, 2, 500);
    const auto a32 = readRegs(sim, kvt::reg::Ad32, 4, 500);
    // The fault value is the same in both widths: -2048 tenths and -20480 hundredths are both
    // -204.8 degrees. The AD readings go the other way, above the 30000 and 300000 that a working
    // sensor stays within.
    QCOMPARE(qint16(t16[channel]), qint16(-2048));
    QCOMPARE(join(t32[2 * channel], t32[2 * channel + 1]), -20480);
    QVERIFY(qint16(a16[channel]) > 30000);
    QVERIFY(join(a32[2 * channel], a32[2 * channel + 1]) > 300000);
    // The healthy channel reads normally.
    QVERIFY(qint16(t16[other]) != -2048 && qint16(t16[other]) > 0);
    QVERIFY(qint16(a16[other]) <= 30000);
    QVERIFY(join(a32[2 * other], a32[2 * other + 1]) <= 300000);

    sim.setSensorFault(channel, false);
    // The fault is a switch and not a latched state: the next read after clearing it is normal
    // again.
    QVERIFY(qint16(readRegs(sim, quint16(kvt::reg::Temp16 + channel), 1, 600).value(0)) != -2048);
}

void TestSim::loggingAndLookup()
{
    SimRegisters sim;
    // Wednesday 2024-03-06 09:05:00, interval 10 s, logging on, all at t = 0.
    QVERIFY(sim.handle(frame(QStringLiteral("01 10 00 F0 00 07 0E 00 24 00 03 00 06 00 09 00 05 00 03 00 00")), 0));
    QVERIFY(sim.handle(frame(QStringLiteral("01 06 00 18 00 0A")), 0));
    QVERIFY(sim.handle(frame(QStringLiteral("01 06 00 17 00 01")), 0));

    // The position is the number of records so far. With a 10 s interval it is still 0 at 9 s, and
    // at 35 s it is 3, from the records at 10, 20 and 30 s.
    QCOMPARE(readRegs(sim, kvt::logging::RecordPosition.reg, 1, 9000), QVector<quint16>{0});
    QCOMPARE(readRegs(sim, kvt::logging::RecordPosition.reg, 1, 35000), QVector<quint16>{3});
    QCOMPARE(readRegs(sim, kvt::logging::Clock.reg, 7, 35000),
             (QVector<quint16>{0x24, 0x03, 0x06, 0x09, 0x05, 0x03, 0x35}));
    // Switching off ends the session at 35 s. The 65 seconds up to the next read would otherwise
    // have added more records.
    QVERIFY(sim.handle(frame(QStringLiteral("01 06 00 17 00 00")), 35000));
    QCOMPARE(readRegs(sim, kvt::logging::RecordPosition.reg, 1, 100000), QVector<quint16>{3}); // stopped

    // Writes the whole lookup time and varies only minute and second. Reading LookupTime
    // afterwards gives the position of the record found, or 0xFFFF for none, and not the time just
    // written.
    const auto lookup = [&](const QString &mmss) {
        QVERIFY(sim.handle(frame(QStringLiteral("01 10 00 14 00 03 06 24 03 06 09 ") + mmss), 100000));
    };
    // The record in force at that moment is found, not the nearest: 09:05:25 lies between 09:05:20
    // and 09:05:30 and gives record 1. An exact hit counts as well, so 05 30 gives 2.
    lookup(QStringLiteral("05 25")); // records at :10, :20, :30 are 0, 1, 2
    QCOMPARE(readRegs(sim, kvt::reg::LookupTime, 1, 100000), QVector<quint16>{1});
    lookup(QStringLiteral("05 30"));
    QCOMPARE(readRegs(sim, kvt::reg::LookupTime, 1, 100000), QVector<quint16>{2});
    lookup(QStringLiteral("05 05")); // before the first record
    QCOMPARE(readRegs(sim, kvt::reg::LookupTime, 1, 100000), QVector<quint16>{0xFFFF});
    // The last record does not extend past the end of its session: logging stopped at 09:05:35, so
    // 09:06:00 finds nothing.
    lookup(QStringLiteral("06 00")); // after logging stopped
    QCOMPARE(readRegs(sim, kvt::reg::LookupTime, 1, 100000), QVector<quint16>{0xFFFF});
    lookup(QStringLiteral("05 3A")); // not a time
    QCOMPARE(readRegs(sim, kvt::reg::LookupTime, 1, 100000), QVector<quint16>{0xFFFF});

    // A second session continues the positions.
    QVERIFY(sim.handle(frame(QStringLiteral("01 06 00 17 00 01")), 100000));
    // The session starts at 100 s, clock time 09:06:40, and records at 110 s and 120 s. These
    // become positions 3 and 4, so the next position is 5 at 121 s, and the record at 09:07:00 is
    // number 4.
    QCOMPARE(readRegs(sim, kvt::logging::RecordPosition.reg, 1, 121000), QVector<quint16>{5});
    lookup(QStringLiteral("06 01")); // clock 09:06:40 at switch-on, but the lookup is before it
    QCOMPARE(readRegs(sim, kvt::reg::LookupTime, 1, 121000), QVector<quint16>{0xFFFF});
    lookup(QStringLiteral("07 00")); // second record of the second session
    QCOMPARE(readRegs(sim, kvt::reg::LookupTime, 1, 121000), QVector<quint16>{4});
}

void TestSim::outputFollowsItsSource()
{
    SimRegisters sim;
    QVERIFY(sim.handle(frame(QStringLiteral("01 06 01 A5 0F A0")), 0)); // output 2 set to 4000
    QCOMPARE(readRegs(sim, kvt::output::Value.reg + 1, 1, 0), QVector<quint16>{4000});
    // Output 2 from CH1 over 0.0 .. 100.0: about a quarter of 4000 at 25 degrees.
    QVERIFY(sim.handle(frame(QStringLiteral("01 06 02 09 00 01")), 0));
    const quint16 c = readRegs(sim, kvt::output::Value.reg + 1, 1, 0).value(0);
    // The reading is in tenths and the output range ends at 1000 tenths, so dividing by 1000 gives
    // the share of full scale: 250, or 25.0 degrees, gives 0.25 and thus 1000 of 4000. Both reads
    // use time 0 and so the same sample.
    const double expect = qint16(readRegs(sim, kvt::reg::Temp16, 1, 0).value(0)) / 1000.0 * 4000;
    QVERIFY2(qAbs(c - expect) <= 1.0, qPrintable(QStringLiteral("%1 vs %2").arg(c).arg(expect)));
    sim.setSensorFault(0, true);
    // An output that follows a faulty channel goes to 0; it neither keeps its last value nor
    // returns to the 4000 written earlier.
    QCOMPARE(readRegs(sim, kvt::output::Value.reg + 1, 1, 0), QVector<quint16>{0});
}

void TestSim::framer_data()
{
    // The first two columns are what feed() is given and what it must return by itself, and the
    // third is what flush() must return afterwards.
    QTest::addColumn<QByteArrayList>("chunks");
    QTest::addColumn<QByteArrayList>("frames"); // complete before any silence
    QTest::addColumn<QString>("atSilence");     // hex of the frame the silence ends, or "none"

    const QByteArray rd = frame(QStringLiteral("01 03 00 1E 00 01"));
    const QByteArray wr = frame(QStringLiteral("01 06 00 18 00 3C"));
    const QByteArray wm = frame(QStringLiteral("01 10 00 14 00 03 06 24 03 06 09 05 07"));
    const QByteArray f04 = frame(QStringLiteral("01 04 00 00 00 01"));
    QByteArrayList single;
    for (char c : rd)
        single.append(QByteArray(1, c));

    QTest::newRow("whole read") << QByteArrayList{rd} << QByteArrayList{rd} << "none";
    QTest::newRow("byte by byte") << single << QByteArrayList{rd} << "none";
    QTest::newRow("back to back") << QByteArrayList{rd + wr + wm} << QByteArrayList{rd, wr, wm} << "none";
    // The length of a function 10 request is known only from its seventh byte, the byte count. The
    // first cut falls right after it and the second inside the data: 7 + 6 + 2 gives 15 bytes in
    // all.
    QTest::newRow("function 10 waits for its data")
        << QByteArrayList{wm.left(7), wm.mid(7, 3), wm.mid(10)} << QByteArrayList{wm} << "none";
    // The framer does not work out a length for function 04, so only the silence can tell it that
    // the frame is complete.
    QTest::newRow("other function needs the silence")
        << QByteArrayList{f04} << QByteArrayList{} << kvt::GetHEXString(f04);
    // With junk in front, the request is not recognised as the bytes arrive. At the silence it is
    // found at the end of what was collected, and the junk is dropped.
    QTest::newRow("junk before a request")
        << QByteArrayList{hex(QStringLiteral("FF 13")) + rd} << QByteArrayList{} << kvt::GetHEXString(rd);
    // Eight bytes with 03 in second place have the shape of a read request, yet neither feed() nor
    // flush() may hand them out.
    QTest::newRow("junk only") << QByteArrayList{hex(QStringLiteral("12 03 56 00 00 00 01 02"))} << QByteArrayList{}
                               << "none";
    QTest::newRow("request then partial") << QByteArrayList{rd + wr.left(3)} << QByteArrayList{rd} << "none";
}

void TestSim::framer()
{
    QFETCH(QByteArrayList, chunks);
    QFETCH(QByteArrayList, frames);
    QFETCH(QString, atSilence);
    SimFramer fr;
    QByteArrayList got;
    for (const QByteArray &c : chunks)
        got += fr.feed(c);
    QCOMPARE(got, frames);
    QCOMPARE(hexOf(fr.flush()), atSilence);
    // flush() must leave nothing behind, or the remains of a broken request would become the start
    // of the next one.
    QVERIFY(!fr.hasPending());
}

void TestSim::randomInputIsSafe()
{
    // Every reply must be a well-formed frame from station 1: the echo, data or an exception 01..03.
    QRandomGenerator rng(4410);
    // The seed is fixed, so a failure comes back at the same round. One module and one framer
    // serve all rounds, so settings written by random requests stay in effect for later ones.
    SimRegisters sim;
    SimFramer fr;
    static const quint8 fns[] = {0x03, 0x06, 0x10, 0x01, 0x04, 0x2B};
    for (int i = 0; i < 20000; ++i) {
        QByteArray f;
        // Most inputs are 0 to 39 bytes long; about one in eight is 220 to 259, which reaches the
        // length of large function 10 requests.
        const int len = int(rng.bounded(0, 40)) + (rng.bounded(8) == 0 ? 220 : 0);
        for (int j = 0; j < len; ++j)
            f.append(char(rng.bounded(256)));
        if (f.size() > 0)
            f[0] = char(rng.bounded(3));
        // Functions 03, 06 and 10 are mixed with others, so that both normal replies and
        // exceptions come up. The station byte above is 0, 1 or 2: broadcast, this module or
        // another one.
        if (f.size() > 1)
            f[1] = char(fns[rng.bounded(6)]);
        if (f.size() > 2 && rng.bounded(2))
            f[2] = char(rng.bounded(3)); // land in the map more often
        // Three in four inputs get a valid CRC. Without it nearly all would be dropped at the CRC
        // check and never reach the code behind it.
        if (rng.bounded(4))
            f = kvt::WithCRC(f);
        QByteArrayList inputs = fr.feed(f);
        if (const auto flushed = fr.flush())
            inputs.append(*flushed);
        // The raw input goes to the handler as well, since the framer may hold back or cut up what
        // does not look like a request. The handler must cope with either.
        inputs.append(f);
        for (const QByteArray &in : inputs) {
            const qint64 now = qint64(i) * 7;
            // Keep the line settings so that station 1 stays the target.
            if (in.size() > 3 && quint8(in[3]) == 0x25 && quint8(in[2]) == 0)
                continue;
            // The skip above leaves out requests that start at the restart register 0x0025. Random
            // writes to the station address may stay, because a stored address takes effect only
            // at a restart.
            const auto r = sim.handle(in, now);
            if (!r)
                continue;
            QVERIFY(kvt::CheckCRC(*r, int(r->size())));
            QCOMPARE(quint8(r->at(0)), sim.activeStation());
            const quint8 fn = quint8(r->at(1));
            if (fn & 0x80) {
                QCOMPARE(r->size(), 5);
                QVERIFY(quint8(r->at(2)) >= 1 && quint8(r->at(2)) <= 3);
                QCOMPARE(fn & 0x7F, quint8(in[1]));
            } else {
                QCOMPARE(fn, quint8(in[1]));
                if (fn == 0x03)
                    QCOMPARE(r->size(), 5 + quint8(r->at(2)));
                else
                    QCOMPARE(r->size(), 8);
            }
        }
    }
}

// ---- pty ----

void TestSim::ptyRoundTripAndLink()
{
    QTemporaryDir dir;
    SimOptions o;
    // The link is made in a temporary directory of its own, so parallel runs do not meet, and the
    // directory is declared before the module so that it still exists when the module removes the
    // link.
    o.linkPath = dir.filePath(QStringLiteral("kvt"));
    SimModule sim(o);
    QString error;
    QVERIFY2(sim.open(&error), qPrintable(error));
    QVERIFY(sim.devicePath().startsWith(QLatin1String("/dev/pts/")));
    QCOMPARE(QFileInfo(o.linkPath).symLinkTarget(), sim.devicePath());

    PtyClient client;
    QVERIFY(client.open(o.linkPath, B9600));
    QSignalSpy requests(&sim, &SimModule::requestReceived);
    const QByteArray req = frame(QStringLiteral("01 03 00 21 00 01"));
    client.send(req);
    QCOMPARE(kvt::GetHEXString(client.waitFor(7, 2000)), kvt::GetHEXString(frame(QStringLiteral("01 03 02 12 34"))));
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.at(0).at(0).toByteArray(), req);

    // A write, then the value read back over the line.
    client.send(frame(QStringLiteral("01 06 00 18 00 3C")));
    QCOMPARE(client.waitFor(8, 2000).size(), 8);
    client.send(frame(QStringLiteral("01 03 00 18 00 01")));
    QCOMPARE(kvt::GetHEXString(client.waitFor(7, 2000)), kvt::GetHEXString(frame(QStringLiteral("01 03 02 00 3C"))));

    client.close();
    sim.closePort();
    QVERIFY(!QFileInfo(o.linkPath).isSymLink());
}

// The tap gets each request and each reply as they pass, in line order; what a listener
// writes to it reaches no module.
void TestSim::tapHearsBothDirections()
{
    SimOptions o;
    o.tap = true;
    SimModule sim(o);
    QString error;
    QVERIFY2(sim.open(&error), qPrintable(error));
    QVERIFY(sim.tapPath().startsWith(QLatin1String("/dev/pts/")));
    QVERIFY(sim.tapPath() != sim.devicePath());
    PtyClient master, listener;
    // The listener is opened before the master sends anything, so it gets the exchange from the
    // first byte. The 15 bytes expected below are the 8 of the request followed by the 7 of the
    // reply.
    QVERIFY(listener.open(sim.tapPath(), B9600));
    QVERIFY(master.open(sim.devicePath(), B9600));
    QSignalSpy requests(&sim, &SimModule::requestReceived);

    const QByteArray req = frame(QStringLiteral("01 03 00 21 00 01"));
    const QByteArray rep = frame(QStringLiteral("01 03 02 12 34"));
    master.send(req);
    QCOMPARE(kvt::GetHEXString(master.waitFor(7, 2000)), kvt::GetHEXString(rep));
    QCOMPARE(kvt::GetHEXString(listener.waitFor(15, 2000)), kvt::GetHEXString(req + rep));

    // A request written to the tap is not one the module hears.
    listener.send(frame(QStringLiteral("01 06 00 18 00 3C")));
    // Waiting until the module has read all 8 bytes from the tap is what gives the next check its
    // meaning. Without it, an unchanged request count could just mean that the bytes had not been
    // looked at yet.
    QVERIFY(kvt::test::WaitFor([&] { return sim.tapBytesHeard() == 8; }, 2000));
    QCOMPARE(requests.size(), 1);
    SimModule plain;
    QVERIFY(plain.open());
    QVERIFY(plain.tapPath().isEmpty());
}

void TestSim::ptyPacing_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("rate");
    // Low rates make the line time long compared with scheduling delays: 15 bytes take 125 ms at
    // 1200.
    QTest::newRow("1200") << int(B1200) << 1200;
    QTest::newRow("2400") << int(B2400) << 2400;
}

void TestSim::ptyPacing()
{
    QFETCH(int, speed);
    QFETCH(int, rate);
    SimModule sim;
    QVERIFY(sim.open());
    PtyClient client;
    QVERIFY(client.open(sim.devicePath(), speed_t(speed)));
    client.send(frame(QStringLiteral("00 03 00 00 00 05"))); // 15-byte reply
    QCOMPARE(client.waitFor(15, 3000).size(), 15);
    // The last byte may not arrive before the reply's time on the line.
    const qint64 lineMs = 15 * 10 * 1000 / rate;
    QVERIFY2(client.msToByte(14) >= lineMs * 9 / 10,
             qPrintable(QStringLiteral("reply took %1 ms, line time %2 ms").arg(client.msToByte(14)).arg(lineMs)));
    // and the first one comes well before the last.
    QVERIFY(client.msToByte(0) < client.msToByte(14) - lineMs / 2);
}

void TestSim::ptyStrictLine()
{
    SimOptions o;
    o.strictLine = true;
    SimModule sim(o);
    QVERIFY(sim.open());
    PtyClient client;
    const QByteArray req = frame(QStringLiteral("00 03 00 00 00 05"));

    QSignalSpy requests(&sim, &SimModule::requestReceived);
    QVERIFY(client.open(sim.devicePath(), B19200));
    client.send(req);
    // The module has taken the request and is at rest, so the 50 ms look that follows tests for
    // real silence and not for a slow reply.
    QVERIFY(handled(sim, requests, 1));
    QCOMPARE(client.waitFor(1, 50).size(), 0);

    QVERIFY(client.setLine(B9600, true)); // right rate, wrong stop bits
    client.send(req);
    QVERIFY(handled(sim, requests, 2));
    QCOMPARE(client.waitFor(1, 50).size(), 0);

    // This matches what the module has in force from the start, 9600 with one stop bit. The port
    // was not reopened, so the line settings must be looked at for each request and not just at
    // the open.
    QVERIFY(client.setLine(B9600, false));
    client.send(req);
    QCOMPARE(client.waitFor(15, 2000).size(), 15);

    // Without the option any line setting gets an answer.
    sim.setStrictLine(false);
    QVERIFY(client.setLine(B19200, true));
    client.send(req);
    QCOMPARE(client.waitFor(15, 2000).size(), 15);
}

void TestSim::ptyFaults_data()
{
    QTest::addColumn<QString>("fault");
    QTest::newRow("corrupt CRC") << "crc";
    QTest::newRow("no reply") << "silent";
    QTest::newRow("noise before the reply") << "noise";
    QTest::newRow("reply split with a pause") << "split";
    QTest::newRow("reply delayed") << "delay";
    QTest::newRow("noise burst instead of the reply") << "burst";
}

void TestSim::ptyFaults()
{
    QFETCH(QString, fault);
    // A delay and a pause are measured in real time; the other faults only in bytes.
    const bool realTime = fault == QLatin1String("delay") || fault == QLatin1String("split");
    kvt::test::VirtualClock clock;
    SimOptions o;
    if (!realTime)
        onClock(clock, o);
    SimModule sim(o);
    if (!realTime)
        follow(clock, sim);
    QVERIFY(sim.open());
    PtyClient client;
    QVERIFY(client.open(sim.devicePath(), B9600));
    QSignalSpy requests(&sim, &SimModule::requestReceived);
    const QByteArray good = frame(QStringLiteral("01 03 02 00 01"));
    if (fault == QLatin1String("crc"))
        sim.setCorruptCrc(true);
    else if (fault == QLatin1String("silent"))
        sim.setNoReply(true);
    else if (fault == QLatin1String("noise"))
        sim.setNoiseBytes(3);
    else if (fault == QLatin1String("delay"))
        sim.setReplyDelay(400);
    else if (fault == QLatin1String("burst"))
        sim.setNoiseBurst(300);
    else
        sim.setSplitReply(250);

    client.send(frame(QStringLiteral("01 03 00 1E 00 01")));
    if (fault == QLatin1String("crc")) {
        const QByteArray r = client.waitFor(7, 2000);
        QCOMPARE(r.size(), 7);
        // Address, function, count and data are intact; only the two CRC bytes may differ.
        QCOMPARE(r.left(5), good.left(5));
        QVERIFY(!kvt::CheckCRC(r, 7));
    } else if (fault == QLatin1String("silent")) {
        QVERIFY(handled(sim, requests, 1));
        QCOMPARE(client.waitFor(1, 50).size(), 0);
    } else if (fault == QLatin1String("noise")) {
        const QByteArray r = client.waitFor(10, 2000);
        QCOMPARE(r.size(), 10);
        QCOMPARE(r.mid(3), good);
    } else if (fault == QLatin1String("delay")) {
        QCOMPARE(client.waitFor(7, 3000), good);
        // Counted from the send, so it includes the time of the request as well as the 400 ms. The
        // check is a lower bound only, since a busy machine can add more.
        const qint64 first = client.msToByte(0);
        QVERIFY2(first >= 400, qPrintable(QStringLiteral("first byte after %1 ms").arg(first)));
    } else if (fault == QLatin1String("burst")) {
        QCOMPARE(client.waitFor(300, 3000).size(), 300);
        // No reply follows the junk: once the module has nothing queued or going out, no byte
        // is on its way, and whatever it sent has arrived.
        KVT_TRY_VERIFY(sim.lineAtRest(), 3000);
        // Asks for one byte more than the burst has. Normally this runs into its 100 ms timeout
        // and returns the 300 bytes.
        const QByteArray r = client.waitFor(301, 100);
        QCOMPARE(r.size(), 300);
        QVERIFY(!r.contains(good));
        QVERIFY(!kvt::CheckCRC(r, 300));
    } else {
        QCOMPARE(client.waitFor(7, 3000), good);
        // The pause falls after the third byte, between indexes 2 and 3. It is set to 250 ms; 200
        // is accepted because the event loop may notice the first part late, which shortens the
        // measured gap.
        const qint64 gap = client.msToByte(3) - client.msToByte(2);
        QVERIFY2(gap >= 200, qPrintable(QStringLiteral("gap %1 ms").arg(gap)));
    }

    // Switched off again at run time, the next reply is clean.
    sim.setCorruptCrc(false);
    sim.setNoReply(false);
    sim.setNoiseBytes(0);
    sim.setSplitReply(0);
    sim.setReplyDelay(0);
    sim.setNoiseBurst(0);
    client.send(frame(QStringLiteral("01 03 00 1E 00 01")));
    QCOMPARE(client.waitFor(7, 2000), good);
}

// A burst is cut at 64 KiB; options given at construction work as the setters do.
void TestSim::ptyNoiseBurstUpTo64K()
{
    kvt::test::VirtualClock clock;
    SimOptions o;
    o.noiseBurst = 100000;
    onClock(clock, o);
    SimModule sim(o);
    follow(clock, sim);
    QVERIFY(sim.open());
    PtyClient client;
    // The highest rate in these tests keeps the line time short: 65536 bytes of ten bits take
    // about 0.7 seconds.
    QVERIFY(client.open(sim.devicePath(), B921600));
    QSignalSpy sent(&sim, &SimModule::replySent);
    client.send(frame(QStringLiteral("01 03 00 1E 00 01")));
    QVERIFY(sent.wait(20000));
    const QByteArray burst = sent.first().at(0).toByteArray();
    // replySent carries the bytes that went out. Comparing them with what the client received then
    // shows that the burst arrived whole and in order.
    QCOMPARE(burst.size(), SimModule::kMaxNoiseBurst);
    QCOMPARE(client.waitFor(SimModule::kMaxNoiseBurst, 5000), burst);
}

void TestSim::ptyClose()
{
    SimModule sim;
    QVERIFY(sim.open());
    PtyClient client;
    QVERIFY(client.open(sim.devicePath(), B9600));
    QSignalSpy closed(&sim, &SimModule::portClosed);
    sim.closePort();
    // The signal comes during closePort() itself, since no event loop runs between the call and
    // this check.
    QCOMPARE(closed.size(), 1);
    QVERIFY(!sim.isOpen());
    pollfd p{client.fd(), POLLIN, 0};
    QCOMPARE(::poll(&p, 1, 500), 1);
    // POLLHUP is reported although only POLLIN was asked for. poll() looks at the descriptor
    // directly, so the hangup is seen without the client's notifier.
    QVERIFY(p.revents & POLLHUP);
    // devicePath() still returns the old path after closing, and the device behind it must be
    // gone.
    QVERIFY(::access(QFile::encodeName(sim.devicePath()).constData(), F_OK) != 0);
}

void TestSim::ptyNewOpenerGetsNoStaleReply()
{
    SimModule sim;
    QVERIFY(sim.open());
    QSignalSpy sent(&sim, &SimModule::replySent);
    {
        PtyClient early; // asks, then goes away without reading
        QVERIFY(early.open(sim.devicePath(), B9600));
        early.send(frame(QStringLiteral("01 03 00 1E 00 01")));
        early.close();
    }
    // The reply is sent even though the client that asked has left. Without waiting for it here,
    // the new client could be opened before there was anything stale to receive.
    QVERIFY(sent.wait(2000));
    PtyClient next;
    QVERIFY(next.open(sim.devicePath(), B9600));
    // Once the module has seen the open, a stale reply would be there already.
    (void)::kvt::test::WaitFor([&] { return sim.nothingInTransit(); }, 2000);
    QCOMPARE(next.waitFor(1, 50).size(), 0);
    // Asks for another register than the first client did, so a leftover reply, 01 03 02 00 01,
    // could not pass for the right one.
    next.send(frame(QStringLiteral("01 03 00 21 00 01")));
    QCOMPARE(next.waitFor(7, 2000), frame(QStringLiteral("01 03 02 12 34")));
}

// Starts the tests with a QCoreApplication: an event loop for the notifiers and timers, and no
// display needed. The moc include must come after the class, because Q_OBJECT in a .cpp file needs
// the generated code in the same translation unit.
QTEST_GUILESS_MAIN(TestSim)
#include "test_sim.moc"

// Three modules on one line: each answers its own address from registers of its own, and an
// address no module has stays unanswered.
void TestSim::ptySeveralStations()
{
    SimOptions o;
    o.stations = {1, 5, 9};
    SimModule sim(o);
    QVERIFY(sim.open());
    QCOMPARE(sim.moduleCount(), 3);
    PtyClient client;
    QVERIFY(client.open(sim.devicePath(), B19200));
    const auto station = [](int n) { return QStringLiteral("%1").arg(n, 2, 16, QLatin1Char('0')); };
    // A write to station 5 changes station 5 only.
    client.send(frame(QStringLiteral("05 06 00 18 00 78")));
    QCOMPARE(client.waitFor(8, 2000), frame(QStringLiteral("05 06 00 18 00 78")));
    for (int n : {1, 5, 9}) {
        client.send(frame(station(n) + QStringLiteral(" 03 00 18 00 01")));
        // 0x78 written to station 5 is 120; the other two must still show the 60 they started
        // with.
        const int interval = n == 5 ? 120 : 60;
        QCOMPARE(kvt::GetHEXString(client.waitFor(7, 2000)),
                 kvt::GetHEXString(frame(station(n) + QStringLiteral(" 03 02 00 ")
                                         + QStringLiteral("%1").arg(interval, 2, 16, QLatin1Char('0')))));
        // The station address register holds each one's own.
        client.send(frame(station(n) + QStringLiteral(" 03 00 1E 00 01")));
        QCOMPARE(kvt::GetHEXString(client.waitFor(7, 2000)),
                 kvt::GetHEXString(frame(station(n) + QStringLiteral(" 03 02 00 ") + station(n))));
    }
    QSignalSpy requests(&sim, &SimModule::requestReceived);
    for (int n : {2, 4, 6, 10}) {
        client.send(frame(station(n) + QStringLiteral(" 03 00 1E 00 01")));
        // The target is worked out before the wait begins: one more than the requests seen so far.
        // The spy was made after the answered requests, so it counts only those meant to stay
        // silent.
        QVERIFY(handled(sim, requests, int(requests.size()) + 1));
        QCOMPARE(client.waitFor(1, 50).size(), 0);
    }
    QCOMPARE(sim.registers(1).stored().address, quint16(5));
    // Each module's hardware id is 0x1234 plus its index, so modules on one line can be told
    // apart. registers() takes that index, not the station address: index 1 is station 5.
    QCOMPARE(sim.registers(2).stored().hardwareId, quint16(0x1234 + 2));
    // A broadcast write reaches them all; they stay silent.
    client.send(frame(QStringLiteral("00 06 00 18 00 1E")));
    QVERIFY(handled(sim, requests, int(requests.size()) + 1));
    QCOMPARE(client.waitFor(1, 50).size(), 0);
    // 0x1E is 30. The registers are read directly and with the module's own time, because a read
    // over the line would test the framing again.
    for (int i = 0; i < 3; ++i)
        QCOMPARE(sim.registers(i).readRegister(kvt::logging::Interval.reg, sim.nowMs()), std::optional<quint16>(30));
}

void TestSim::ptyRequestSpendsItsLineTime_data()
{
    QTest::addColumn<int>("speed");
    QTest::addColumn<int>("rate");
    QTest::newRow("1200") << int(B1200) << 1200;
    QTest::newRow("9600") << int(B9600) << 9600;
}

// A pty delivers the request at once; the module still answers no earlier than a line would
// let it: the request's bytes and the 3.5-character gap, then the reply's bytes.
void TestSim::ptyRequestSpendsItsLineTime()
{
    QFETCH(int, speed);
    QFETCH(int, rate);
    SimModule sim;
    QVERIFY(sim.open());
    PtyClient client;
    QVERIFY(client.open(sim.devicePath(), speed_t(speed)));
    client.send(frame(QStringLiteral("01 03 00 1E 00 01"))); // 8 bytes out, 7 back
    QCOMPARE(client.waitFor(7, 3000).size(), 7);
    // Ten bits for each of 8 bytes, plus 35 bits for the gap of 3.5 characters. At 1200 this is
    // 66.7 + 29.2 = 95.8 ms, and the 7 reply bytes bring the exchange to 154.2 ms.
    const double requestMs = 8 * 10 * 1000.0 / rate + 35 * 1000.0 / rate;
    const double lineMs = requestMs + 7 * 10 * 1000.0 / rate; // 22.9 ms at 9600
    // The bound is cut to whole milliseconds because msToByte() counts in them: at 1200 the first
    // byte may come from 95 ms on.
    QVERIFY2(
        client.msToByte(0) >= qint64(requestMs),
        qPrintable(
            QStringLiteral("first byte after %1 ms, the request needs %2 ms").arg(client.msToByte(0)).arg(requestMs)));
    // Five percent is allowed for rounding and timers, so at 1200 the last byte may come from 146
    // ms on. There is no upper bound, since a loaded machine can only make the exchange slower.
    QVERIFY2(
        client.msToByte(6) >= qint64(lineMs * 0.95),
        qPrintable(QStringLiteral("exchange took %1 ms, the line needs %2 ms").arg(client.msToByte(6)).arg(lineMs)));
}
