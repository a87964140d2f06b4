// Automatic detection over a scripted serial line, with the session's ticks and the timers on
// one virtual clock.
#include "quickwait.h"
#include "serial/detect/cautocomm.h"
#include "window/detect/detectcontroller.h"
#include "window/shell/portpanel.h"
#include "fakes.h"
#include "mainfixture.h"
#include "protocol/codec.h"
#include "serial/global.h"
#include "virtualclock.h"

#include <QComboBox>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

#include <cstring>
#include <memory>

using namespace kvt;
using namespace kvt::test;

namespace {

// The check bytes are spelled out rather than computed, so comparing BuildProbe() with this also
// tests its checksum. The request asks station 0 for five registers from register 0.
const QByteArray kProbe = hex(QStringLiteral("00 03 00 00 00 05 84 18"));
// What a module sends back to the probe: five registers.
const QByteArray kAnswer = frame(QStringLiteral("00 03 0A 44 10 01 03 00 05 00 00 12 34"));

// A line with a module behind one port: it answers a write made at one of its rates, after
// the probe's time on the line and its turnaround, one byte per character time, as a line does.
class ScriptedLine : public FakeSerialLib
{
public:
    // Port numbers start at 1, so 0 means that no port has a module.
    int modulePort = 0;
    // An empty set makes the module silent at every rate; several rates let a scan that is told to
    // continue find it again.
    QSet<int> moduleRates;
    QByteArray answer = kAnswer;
    int turnaroundMs = 3;
    bool echo = false; // the module's port gives back what is written, at every rate

    // One record per write, kept whatever the port and whether or not the module answers.
    struct Probe
    {
        int port;
        int rate;
        QByteArray bytes;
    };
    QList<Probe> probes;

    // It must be set before anything is written to the module's port, as both the write and the
    // read of an answer take the time from it.
    const VirtualClock *clock = nullptr; // the line's time: the test's virtual clock

    int sio_write(int port, const char *buf, int len) override
    {
        const int r = FakeSerialLib::sio_write(port, buf, len);
        const int rate = baud.value(port, 0);
        probes.append({port, rate, QByteArray(buf, len)});
        // The echo can be read at once and at any rate, while the answer below is timed and needs
        // a matching rate.
        if (echo && port == modulePort && openPorts.contains(port))
            m_echo.append(buf, len);
        if (port == modulePort && moduleRates.contains(rate) && openPorts.contains(port)) {
            // A new write replaces what was left of an earlier answer, and the read position
            // starts over with it.
            m_pending = answer;
            m_sent = 0;
            m_rate = rate;
            // A byte takes ten bits on the line. At 300 bit/s the eight probe bytes take 267 ms,
            // so with the turnaround the answer starts 270 ms after the write and its first byte
            // is complete about 33 ms later.
            m_start = double(clock->now()) + 10.0 * len * 1000.0 / rate + turnaroundMs;
        }
        return r;
    }

    int sio_read(int port, char *buf, int len) override
    {
        calls.append({QStringLiteral("sio_read"), port, len, 0});
        if (!openPorts.contains(port))
            return sio::ERR_NOTOPEN;
        // The echo is handed out first and in a read of its own, so it is not joined to the answer
        // within one call.
        if (port == modulePort && !m_echo.isEmpty()) {
            const int n = qMin(len, int(m_echo.size()));
            std::memcpy(buf, m_echo.constData(), size_t(n));
            m_echo.remove(0, n);
            return n;
        }
        // An open port with nothing to deliver gives 0 bytes, which is distinct from the error for
        // a closed port.
        if (port != modulePort || m_sent >= m_pending.size())
            return 0;
        const double now = double(clock->now());
        int due = 0;
        // Counts the bytes that have fully arrived by now. At 9600 bit/s a byte takes 1.04 ms, so
        // 5 ms after the start four bytes are due and the fifth is not.
        while (m_sent + due < m_pending.size() && m_start + 10.0 * (m_sent + due + 1) * 1000.0 / m_rate <= now)
            ++due;
        // Bytes that do not fit the caller's buffer stay pending, as m_sent moves on only by what
        // was copied.
        due = qMin(due, len);
        std::memcpy(buf, m_pending.constData() + m_sent, size_t(due));
        m_sent += due;
        return due;
    }

    int sio_close(int port) override
    {
        // Whatever was still on its way is lost with the port.
        if (port == modulePort) {
            // m_sent can stay as it is: with nothing pending the read finds no bytes left, and the
            // next answered write sets it to 0.
            m_pending.clear();
            m_echo.clear();
        }
        return FakeSerialLib::sio_close(port);
    }

    // Rates in the order they were written, with repeats kept, so a test can check both the
    // sequence and that no rate was probed twice.
    QList<int> probeRates(int port) const
    {
        QList<int> out;
        for (const auto &p : probes)
            if (p.port == port)
                out << p.rate;
        return out;
    }

private:
    QByteArray m_pending;
    QByteArray m_echo;
    int m_sent = 0;
    int m_rate = 9600;
    double m_start = 0;
};

// The lines a port without an answer adds, from its first rate up to (not including) `upTo`.
QStringList silentTries(int port, const QVector<qint32> &rates, int upTo = 0)
{
    // Two lines per rate. For a stop at 9600 the rates 300 to 4800 give ten lines; with the
    // default of 0, which matches no rate, the whole table is listed.
    QStringList out;
    for (int r : rates) {
        if (r == upTo)
            break;
        out << DetectStartLine(port, r) << DetectEndLine(port, r, false);
    }
    return out;
}

// The order counts: it is the order of the tries, and the expected lines are built from it. The
// 56000 entry is tried like the others although the session refuses it.
const QVector<qint32> kRates{300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 56000, 57600, 115200};

// The real window over the scripted line; detection runs on the fixture's virtual clock.
struct DetectWindow : MainFixture
{
    // Hides the base's member of the same name but refers to the same object. The cast holds
    // because the constructor below is what gives the base a ScriptedLine.
    ScriptedLine &lib; // the fixture's line, with its module
    int linesBefore = 0;
    qint64 pressedAt = 0;

    explicit DetectWindow(const QSet<int> &listed)
        : MainFixture(listed, false, std::make_unique<ScriptedLine>())
        , lib(static_cast<ScriptedLine &>(MainFixture::lib))
    {
        // The line has no clock while the window loads; that does no harm because modulePort is
        // still 0 and no write reaches the timed part.
        lib.clock = &ticks;
    }

    void press()
    {
        // The marks are taken before the click, so whatever the click itself adds to the monitor
        // or the call list belongs to the scan. The list of probes is not cleared.
        linesBefore = int(MonitorLines(w->txtMonitor->toPlainText()).size());
        lib.calls.clear();
        pressedAt = ticks.now();
        w->Command1->click();
    }
    // Virtual ms since the press.
    qint64 sincePress() const { return ticks.now() - pressedAt; }
    bool waitDone(int timeoutMs)
    {
        // The button is disabled by the time the click returns and enabled again at the end of the
        // scan, so this can be called straight after press().
        return ticks.runUntil([this] { return w->Command1->isEnabled(); }, timeoutMs);
    }
    QStringList detectLines() const { return MonitorLines(w->txtMonitor->toPlainText()).mid(linesBefore); }
};

// The detector on its own, over a session and a timer of the test's.
struct DetectorRig
{
    // Declared first because the line, the timers and the session all use it: members are
    // destroyed in reverse order, so the clock outlives them.
    VirtualClock clock; // the session's ticks and both timers
    ScriptedLine lib;
    VirtualTimer pollTimer{clock};
    VirtualTimer timer1{clock};
    std::unique_ptr<cComm> comm;
    cAutoComm detector;
    QStringList events;
    // The value of isContinue as the detector passed it, noted before the receiver changes it.
    QList<bool> continueWhenRaised;
    QList<bool> continueAnswers; // what the receiver sets, one per answer
    bool done = false;

    DetectorRig()
    {
        lib.clock = &clock;
        comm = std::make_unique<cComm>(lib, clock);
        comm->InitObject(&pollTimer);
        QObject::connect(&detector, &cAutoComm::StartDetect,
                         [this](qint32 p, qint32 r) { events << QStringLiteral("start %1 %2").arg(p).arg(r); });
        QObject::connect(&detector, &cAutoComm::EndDetect, [this](qint32 p, qint32 r, bool ok) {
            events << QStringLiteral("end %1 %2 %3").arg(p).arg(r).arg(ok ? "ok" : "timeout");
        });
        // The receiver answers through a reference, so it must run before the emit returns; a
        // queued call would come too late.
        QObject::connect(
            &detector, &cAutoComm::RecvData, &detector,
            [this](QByteArray &data, bool &isContinue) {
                // The port and rate are asked of the detector itself, which proves that they still
                // name the current try while its answer is reported.
                events << QStringLiteral("recv %1 %2 %3")
                              .arg(detector.ComPort())
                              .arg(detector.Baudrate())
                              .arg(GetHEXString(data));
                continueWhenRaised << isContinue;
                // Once the list is used up the reply is false, which ends the scan; takeFirst()
                // must not be called on an empty list.
                isContinue = continueAnswers.isEmpty() ? false : continueAnswers.takeFirst();
            },
            Qt::DirectConnection);
        QObject::connect(&detector, &cAutoComm::AllOK, [this] {
            events << QStringLiteral("all ok");
            done = true;
        });
    }
    bool waitDone(int timeoutMs)
    {
        return clock.runUntil([this] { return done; }, timeoutMs);
    }
};

} // namespace

// Every test builds its own window or rig, so no port, timer or clock state passes from one to the
// next.
class TestDetect : public QObject
{
    Q_OBJECT
private slots:
    void initCommTakesOverSessionAndTimer();
    void waitCoversAnswerAndSilenceGap();
    void continueGoesOnWithNextRateOfSamePort();
    void refusedRateEndsOnlyThatTry();
    void scanWithoutModule();
    void answerSelectsPortAndRate_data();
    void answerSelectsPortAndRate();
    void echoingLine_data();
    void echoingLine();
    void menuItemScansAsTheButtonDoes_data();
    void menuItemScansAsTheButtonDoes();
    void scanTriesOnlyTheTablesPorts_data();
    void scanTriesOnlyTheTablesPorts();
};

void TestDetect::initCommTakesOverSessionAndTimer()
{
    DetectorRig rig;
    rig.lib.present = {1};
    // The port is opened, and the timer below started at another interval, so that the checks
    // after InitComm() show it closing the one and resetting the other.
    QCOMPARE(rig.comm->OpenComm(1, 9600, 0, 0), 0);
    rig.timer1.setInterval(50);
    rig.timer1.start();

    rig.detector.InitComm(*rig.comm, rig.timer1, kProbe);
    QVERIFY(!rig.comm->PortOpen());
    QVERIFY(!rig.lib.openPorts.contains(1));
    QVERIFY(!rig.timer1.isActive());
    QCOMPARE(rig.timer1.interval(), 300);
    QCOMPARE(rig.detector.ProbeBuf(), kProbe);
    QCOMPARE(rig.detector.BaudList(), kRates);
    QCOMPARE(rig.detector.DetectState(), qint32(cAutoComm::Idle));

    // Idle: the timer's ticks move nothing.
    rig.timer1.start();
    // 400 ms is more than the timer's 300 ms interval, so at least one tick really reaches the
    // idle detector.
    rig.clock.advance(400);
    QVERIFY(rig.events.isEmpty());
    QVERIFY(rig.lib.probes.isEmpty());

    // Started: the first try comes one interval after the start.
    rig.detector.InitComm(*rig.comm, rig.timer1, kProbe);
    // InitComm() has just stopped the timer left running by the idle check, so the interval is
    // measured from the start alone.
    const qint64 t0 = rig.clock.now();
    rig.detector.StartAutoDetect();
    QVERIFY(rig.clock.runUntil([&] { return !rig.events.isEmpty(); }, 2000));
    // The bound leaves 20 ms of slack below the 300 ms interval.
    QVERIFY2(rig.clock.now() - t0 >= 280, qPrintable(QString::number(rig.clock.now() - t0)));
    QCOMPARE(rig.events.first(), QStringLiteral("start 1 300"));
    QCOMPARE(rig.detector.ComPort(), 1);
    QCOMPARE(rig.detector.Baudrate(), 300);
    // The probe is already out when the start event is seen, so a try opens the port and writes in
    // one step.
    QCOMPARE(rig.lib.probes.size(), 1);
    QCOMPARE(rig.lib.probes[0].bytes, kProbe);
    QCOMPARE(rig.lib.probes[0].rate, 300);
}

void TestDetect::waitCoversAnswerAndSilenceGap()
{
    // Worst case from the probe's write to the session's report: probe and answer on the line,
    // the poll that reads the last byte (50 ms) and the silence after it (150 ms).
    for (int rate : kRates) {
        const int wait = cAutoComm::ProbeWaitMs(8, rate);
        // Eight probe bytes and fifteen answer bytes at ten bits each. At 300 bit/s that is 767 ms
        // on the line and 967 ms in all, so the wait must lie between 1017 and 1267 ms.
        const double onComm = 10.0 * (8 + 15) * 1000.0 / rate + 50 + 150;
        QVERIFY2(wait >= onComm + 50, qPrintable(QStringLiteral("%1 bit/s: wait %2 ms").arg(rate).arg(wait)));
        // and not slower than needed: the scan of a silent port stays in seconds.
        QVERIFY2(wait <= onComm + 300, qPrintable(QStringLiteral("%1 bit/s: wait %2 ms").arg(rate).arg(wait)));
    }
    // The wait must depend on both the rate and the probe's length; a fixed value could pass
    // neither check.
    QVERIFY(cAutoComm::ProbeWaitMs(8, 300) > cAutoComm::ProbeWaitMs(8, 600));
    QVERIFY(cAutoComm::ProbeWaitMs(16, 9600) > cAutoComm::ProbeWaitMs(8, 9600));
}

void TestDetect::continueGoesOnWithNextRateOfSamePort()
{
    DetectorRig rig;
    rig.lib.present = {2};
    rig.lib.modulePort = 2;
    rig.lib.moduleRates = {300, 600};
    rig.lib.answer = hex(QStringLiteral("12 34 56")); // not a Modbus frame: any bytes count
    // The receiver asks to go on after the answer at 300 and to stop after the one at 600, so 1200
    // is not reached.
    rig.continueAnswers = {true, false};

    rig.detector.InitComm(*rig.comm, rig.timer1, kProbe);
    rig.detector.StartAutoDetect();
    QVERIFY(rig.waitDone(10000));

    const QStringList expected{"start 1 300",         "end 1 300 timeout", // absent: the port's other rates are skipped
                               "start 2 300",         "recv 2 300 12 34 56", "end 2 300 ok", "start 2 600",
                               "recv 2 600 12 34 56", "end 2 600 ok",        "all ok"};
    QCOMPARE(rig.events, expected);
    // The flag must start as false at each answer: the true given for the first one must not carry
    // over into the second.
    QCOMPARE(rig.continueWhenRaised, (QList<bool>{false, false}));
    // Both answers have the same bytes, and they stay readable after the scan has ended.
    QCOMPARE(rig.detector.AnswerBuf(), hex(QStringLiteral("12 34 56")));
    QVERIFY(!rig.comm->PortOpen());
    QVERIFY(!rig.timer1.isActive());
    QCOMPARE(rig.timer1.interval(), 300);
}

void TestDetect::refusedRateEndsOnlyThatTry()
{
    // The session has no 56000 in its table; the port's higher rates are still tried, and an
    // answer at a high rate comes in during its own try.
    DetectorRig rig;
    rig.lib.present = {1};
    rig.lib.modulePort = 1;
    // Both rates lie above the refused 56000, so an answer there proves that the refusal did not
    // give up the port.
    rig.lib.moduleRates = {57600, 115200};
    rig.continueAnswers = {true, false};

    // Try times in virtual ms.
    QMap<int, qint64> tryMs;
    // One start time is enough because tries do not overlap, and the rate alone can be the key
    // because only port 1 is scanned before the scan stops at 115200.
    qint64 tryStart = 0;
    QObject::connect(&rig.detector, &cAutoComm::StartDetect, [&](qint32, qint32) { tryStart = rig.clock.now(); });
    QObject::connect(&rig.detector, &cAutoComm::EndDetect,
                     [&](qint32, qint32 r, bool) { tryMs[r] = rig.clock.now() - tryStart; });

    rig.detector.InitComm(*rig.comm, rig.timer1, kProbe);
    rig.detector.StartAutoDetect();
    QVERIFY(rig.waitDone(20000));

    QStringList expected;
    for (int r : kRates) {
        expected << QStringLiteral("start 1 %1").arg(r);
        // The receiver's first reply lets the scan go on after 57600; the second ends it at
        // 115200, the last rate of the table.
        if (r == 57600 || r == 115200)
            expected << QStringLiteral("recv 1 %1 %2").arg(r).arg(GetHEXString(kAnswer))
                     << QStringLiteral("end 1 %1 ok").arg(r);
        else
            expected << QStringLiteral("end 1 %1 timeout").arg(r);
    }
    expected << "all ok";
    QCOMPARE(rig.events, expected);

    // Nothing went out at 56000, every other rate got its probe.
    QCOMPARE(rig.lib.probeRates(1), (QList<int>{300, 600, 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200}));
    // Each silent try on an open port lasts its wait.
    for (int r : {300, 1200, 9600, 38400}) {
        const int wait = cAutoComm::ProbeWaitMs(8, r);
        // Checked from both sides: a shorter try could miss a late answer, and a longer one would
        // mean that waits add up.
        QVERIFY2(tryMs.value(r) >= wait * 95 / 100 && tryMs.value(r) < wait + 250,
                 qPrintable(QStringLiteral("%1 bit/s: %2 ms, wait %3").arg(r).arg(tryMs.value(r)).arg(wait)));
    }
    // Even the shortest wait is above 250 ms, so a try under 100 ms shows that a refused rate is
    // not waited out.
    QVERIFY(tryMs.value(56000) < 100);
}

void TestDetect::scanWithoutModule()
{
    // COM1 and COM3 listed at load, gone by the time of the scan.
    DetectWindow f({1, 3});
    QCOMPARE(f.w->ComboPort->count(), 2);
    // COM3 and 9600 are picked so that the end of the test can tell whether a scan without a
    // result leaves the user's choice alone.
    f.w->ComboPort->setCurrentIndex(1);
    f.w->Combt->setCurrentText(QStringLiteral("9600"));
    // Both fields are looked up by object name and may be absent, in which case their checks are
    // skipped.
    auto *bt = f.w->findChild<QComboBox *>(QStringLiteral("bt"));
    auto *addr = f.w->findChild<QLineEdit *>(QStringLiteral("fhGPRSaddr"));
    if (bt)
        bt->setCurrentIndex(5);
    if (addr)
        addr->setText(QStringLiteral("7"));
    // The ports go away only after the window has filled its list, so COM1 and COM3 can still be
    // chosen but no longer opened.
    f.lib.present.clear();

    // A QPointer turns null when its object is deleted, which is how the test follows the life of
    // each detector.
    QPointer<cAutoComm> atLoad = f.w->detect->oAC();
    QVERIFY(atLoad);
    QCOMPARE(atLoad->DetectState(), qint32(cAutoComm::Idle));

    f.press();
    QVERIFY(!f.w->Command1->isEnabled());
    QVERIFY(!f.w->Command1->isVisible());
    QCOMPARE(f.w->tx->PendingCommand, id::Detecting);
    if (bt)
        QCOMPARE(bt->currentIndex(), 0);
    if (addr)
        QCOMPARE(addr->text(), QStringLiteral(" "));
    // The press puts a new detector in place of the one made at load. It is fetched before the
    // clock moves, so that the connections below are there before its first try.
    QPointer<cAutoComm> scanning = f.w->detect->oAC();
    QVERIFY(scanning && scanning != atLoad.data());
    // The old detector may outlive the click for a moment, so its deletion is waited for and not
    // checked at once.
    KVT_TRY_VERIFY(atLoad.isNull(), 5000);

    qint64 firstStart = -1, end1 = -1, start2 = -1;
    QObject::connect(scanning, &cAutoComm::StartDetect, [&](qint32 p, qint32) {
        if (p == 1)
            firstStart = f.sincePress();
        if (p == 2)
            start2 = f.sincePress();
    });
    QObject::connect(scanning, &cAutoComm::EndDetect, [&](qint32 p, qint32, bool) {
        if (p == 1)
            end1 = f.sincePress();
    });
    QVERIFY(f.waitDone(5000));

    QStringList expected;
    // An absent port is given up after its first rate, which makes one pair of lines for each of
    // the 16 ports.
    for (int p = 1; p <= 16; ++p)
        expected << DetectStartLine(p, 300) << DetectEndLine(p, 300, false);
    expected << QStringLiteral("检测完成!");
    QCOMPARE(f.detectLines(), expected);

    QVERIFY2(firstStart >= 280, qPrintable(QString::number(firstStart)));
    // The step from an absent port to the next must be a short timer step, not the long wait of a
    // silent port.
    QVERIFY2(start2 - end1 >= 8 && start2 - end1 < 150, qPrintable(QString::number(start2 - end1)));
    QCOMPARE(f.lib.count(QStringLiteral("sio_open")), 16); // one try per absent port
    // No port could be opened, so nothing may have been written.
    QVERIFY(f.lib.probes.isEmpty());

    QCOMPARE(f.w->ComboPort->currentText(), QStringLiteral("COM3"));
    QCOMPARE(f.w->Combt->currentText(), QStringLiteral("9600"));
    QVERIFY(f.w->Command1->isEnabled());
    QVERIFY(!f.w->Command1->isVisible());
    KVT_TRY_VERIFY(scanning.isNull(), 5000);
    QVERIFY(!f.w->detect->oAC());
    QVERIFY(!f.w->Timer1->isActive());
    // A scan that runs out of ports leaves the short interval in the timer; one that ends with an
    // answer leaves 300, as answerSelectsPortAndRate() shows.
    QCOMPARE(f.w->Timer1->interval(), 10);
    QCOMPARE(f.w->tx->PendingCommand, id::Detecting);
}

void TestDetect::answerSelectsPortAndRate_data()
{
    QTest::addColumn<QList<int>>("listed");
    // The listed ports fill the window's list at load; the present ones are those that can be
    // opened when the scan runs.
    QTest::addColumn<QList<int>>("present");
    QTest::addColumn<int>("modulePort");
    QTest::addColumn<int>("moduleRate");
    QTest::addColumn<QString>("portBefore");
    QTest::addColumn<QString>("portAfter");

    // clang-format off
    QTest::newRow("module on COM1 at 300") << QList<int>{1} << QList<int>{1} << 1 << 300 << "COM1" << "COM1";
    QTest::newRow("COM1 and COM3 listed, answer on 3")
        << QList<int>{1, 3} << QList<int>{3} << 3 << 300 << "COM1" << "COM3";
    // Port 5 answers but is not in the list, so the port choice stays at COM3 while the rate still
    // changes to the one found.
    QTest::newRow("answering port not listed") << QList<int>{1, 3} << QList<int>{5} << 5 << 300 << "COM3" << "COM3";
    // The last rate of the table: the ten before it are tried first, which makes this the longest
    // row.
    QTest::newRow("module on COM1 at 115200") << QList<int>{1} << QList<int>{1} << 1 << 115200 << "COM1" << "COM1";
    // clang-format on
}

void TestDetect::answerSelectsPortAndRate()
{
    QFETCH(QList<int>, listed);
    QFETCH(QList<int>, present);
    QFETCH(int, modulePort);
    QFETCH(int, moduleRate);
    QFETCH(QString, portBefore);
    QFETCH(QString, portAfter);

    DetectWindow f(QSet<int>(listed.begin(), listed.end()));
    f.w->ComboPort->setCurrentText(portBefore);
    // Setting a text that is not in the list can leave the box unchanged without notice, so the
    // starting choice is confirmed first.
    QCOMPARE(f.w->ComboPort->currentText(), portBefore);
    f.w->Combt->setCurrentText(QStringLiteral("9600"));
    f.lib.present = QSet<int>(present.begin(), present.end());
    f.lib.modulePort = modulePort;
    f.lib.moduleRates = {moduleRate};

    f.press();
    QVERIFY(f.waitDone(15000));

    QStringList expected;
    // Ports below the module's are absent in every row and cost one try each; for a module on port
    // 3 that is two pairs of lines.
    for (int p = 1; p < modulePort; ++p)
        expected << DetectStartLine(p, 300) << DetectEndLine(p, 300, false);
    expected << silentTries(modulePort, kRates, moduleRate);
    // The answer's lines stand between the start and end lines of its own try, with the bytes
    // indented on a line of their own.
    expected << DetectStartLine(modulePort, moduleRate) << QStringLiteral("收到: ")
             << QStringLiteral("    ") + GetHEXString(kAnswer) << DetectEndLine(modulePort, moduleRate, true)
             << QStringLiteral("检测完成!");
    QCOMPARE(f.detectLines(), expected);
    // The monitor must show no sent line: the probes go out without being logged.
    QVERIFY(!f.w->txtMonitor->toPlainText().contains(QStringLiteral("发送")));

    QCOMPARE(f.w->ComboPort->currentText(), portAfter);
    QCOMPARE(f.w->Combt->currentText(), QString::number(moduleRate));
    QVERIFY(f.w->Command1->isEnabled());
    QVERIFY(!f.w->Command1->isVisible());
    QVERIFY(!f.w->oComm->PortOpen());
    QVERIFY(f.lib.openPorts.isEmpty());
    QVERIFY(!f.w->Timer1->isActive());
    QCOMPARE(f.w->Timer1->interval(), 300);
    KVT_TRY_VERIFY(!f.w->detect->oAC(), 5000);
    // Taking the last element of an empty list is not allowed, so the list is checked first.
    QVERIFY(!f.lib.probes.isEmpty());
    QCOMPARE(f.lib.probes.last().bytes, kProbe);
    QCOMPARE(f.lib.probes.last().rate, moduleRate);
    // The probe seen on the line and the one the controller builds are both held against the same
    // fixed bytes.
    QCOMPARE(DetectController::BuildProbe(), kProbe);
}

void TestDetect::menuItemScansAsTheButtonDoes_data()
{
    QTest::addColumn<int>("modulePort"); // 0: no module anywhere
    QTest::newRow("no module") << 0;
    QTest::newRow("module on COM1 at 300") << 1;
}

void TestDetect::menuItemScansAsTheButtonDoes()
{
    QFETCH(int, modulePort);
    // One scan started by Command1, one by the port panel's "自动查找", on like windows.
    QList<QStringList> runs;
    // Each way of starting gets a fresh window, so the second run cannot profit from what the
    // first one selected.
    for (bool fromMenu : {false, true}) {
        DetectWindow f({1, 3});
        f.w->Combt->setCurrentText(QStringLiteral("9600"));
        if (modulePort == 0)
            f.lib.present.clear();
        f.lib.modulePort = modulePort;
        f.lib.moduleRates = {300};
        if (fromMenu) {
            // This path does not go through press(), so the mark that detectLines() counts from
            // has to be set here.
            f.linesBefore = int(MonitorLines(f.w->txtMonitor->toPlainText()).size());
            // The item's enabled state is brought up to date by this call, so it comes before the
            // state is checked, here and again during the scan.
            f.w->portMenu->updateItems();
            QAction *item = f.w->portMenu->autoDetectAction();
            QCOMPARE(item->text(), QStringLiteral("自动查找"));
            QVERIFY(item->isEnabled());
            item->trigger();
            QVERIFY(f.w->detect->scanning());
            QVERIFY(!f.w->Command1->isEnabled());
            QCOMPARE(f.w->tx->PendingCommand, id::Detecting);
            // No second scan over the running one.
            f.w->portMenu->updateItems();
            QVERIFY(!item->isEnabled());
        } else {
            f.press();
        }
        QVERIFY(f.waitDone(15000));
        QVERIFY(f.w->Command1->isHidden());
        QVERIFY(!f.w->oComm->PortOpen());
        // COM1 is right in both rows: it is the starting choice when nothing is found and the
        // module's port otherwise.
        QCOMPARE(f.w->ComboPort->currentText(), QStringLiteral("COM1"));
        QCOMPARE(f.w->Combt->currentText(), modulePort ? QStringLiteral("300") : QStringLiteral("9600"));
        runs << f.detectLines();
    }
    QStringList expected;
    if (modulePort == 0) {
        for (int p = 1; p <= 16; ++p)
            expected << DetectStartLine(p, 300) << DetectEndLine(p, 300, false);
    } else {
        expected << DetectStartLine(1, 300) << QStringLiteral("收到: ")
                 << QStringLiteral("    ") + GetHEXString(kAnswer) << DetectEndLine(1, 300, true);
    }
    expected << QStringLiteral("检测完成!");
    QCOMPARE(runs[0], expected);
    // The first run is held against the expected lines and the second against the first, so a
    // difference between button and menu shows up as such.
    QCOMPARE(runs[1], runs[0]);
}

void TestDetect::scanTriesOnlyTheTablesPorts_data()
{
    QTest::addColumn<int>("modulePort"); // 0: no module anywhere
    QTest::addColumn<int>("moduleRate");
    QTest::newRow("no module on either port") << 0 << 300;
    QTest::newRow("module on the second at 9600") << 5 << 9600;
}

void TestDetect::scanTriesOnlyTheTablesPorts()
{
    QFETCH(int, modulePort);
    QFETCH(int, moduleRate);
    // A table of two ports, 2 and 5; the other numbers are no ports at all.
    DetectWindow f({2, 5});
    // With a table set, the scan must leave out the numbers that are not in it: no lines for ports
    // 1, 3 and 4, and no try at opening them.
    f.lib.table = QSet<int>{2, 5};
    f.lib.modulePort = modulePort;
    f.lib.moduleRates = {moduleRate};
    // A starting rate other than the module's 9600 makes the selection after a find visible as a
    // change.
    f.w->Combt->setCurrentText(QStringLiteral("300"));
    f.press();
    QVERIFY(f.waitDone(60000));

    // Both ports can be opened, so a silent one goes through all eleven rates instead of being
    // given up after the first.
    QStringList expected = silentTries(2, kRates);
    if (modulePort == 0) {
        expected << silentTries(5, kRates);
    } else {
        expected << silentTries(5, kRates, moduleRate) << DetectStartLine(5, moduleRate) << QStringLiteral("收到: ")
                 << QStringLiteral("    ") + GetHEXString(kAnswer) << DetectEndLine(5, moduleRate, true);
    }
    expected << QStringLiteral("检测完成!");
    QCOMPARE(f.detectLines(), expected);
    QList<int> opened;
    // A port may be opened more than once, so only its first opening is kept; the result is the
    // order in which the ports were visited.
    for (const auto &c : f.lib.calls)
        if (c.op == QLatin1String("sio_open") && !opened.contains(c.port))
            opened << c.port;
    QCOMPARE(opened, (QList<int>{2, 5}));

    if (modulePort == 0) {
        // Comparing the whole list of texts also proves that exactly one message was shown.
        QCOMPARE(f.messages.texts(),
                 QStringList{QStringLiteral("未找到模块!\r\n请检查接线、电源和波特率,自动查找时只接一个模块")});
        QCOMPARE(f.messages.messages[0].title, QStringLiteral("警告"));
        QCOMPARE(f.messages.messages[0].icon, MsgIcon::Information);
        QCOMPARE(f.w->ComboPort->currentText(), QStringLiteral("COM2"));
        QCOMPARE(f.w->Combt->currentText(), QStringLiteral("300"));
    } else {
        // A scan that finds the module shows no message; the changed port and rate are the only
        // result the user gets.
        QVERIFY(f.messages.messages.isEmpty());
        QCOMPARE(f.w->ComboPort->currentText(), QStringLiteral("COM5"));
        QCOMPARE(f.w->Combt->currentText(), QString::number(moduleRate));
    }
    // The box came after the scan had ended: the button is back, the port closed.
    QVERIFY(f.w->Command1->isEnabled());
    QVERIFY(!f.w->oComm->PortOpen());
    // A second scan that finds nothing says so again, once.
    f.messages.clear();
    // Taking the module away makes the second scan fail in both rows, so the row that found it
    // before is now told as well.
    f.lib.modulePort = 0;
    f.press();
    QVERIFY(f.waitDone(60000));
    QCOMPARE(f.messages.messages.size(), 1);
}

void TestDetect::echoingLine_data()
{
    QTest::addColumn<bool>("module");
    QTest::newRow("module at 9600") << true;
    QTest::newRow("no module") << false;
}

// On an echoing adapter the probe's echo is no answer: the module is found at its own rate,
// "收到: " shows only its answer, and an echo alone finds nothing.
void TestDetect::echoingLine()
{
    QFETCH(bool, module);
    DetectWindow f(QSet<int>{1});
    f.lib.present = {1};
    f.lib.modulePort = 1;
    // The echo comes back at all rates, so the tries below 9600 do receive bytes and must still
    // end as timeouts.
    f.lib.echo = true;
    if (module)
        f.lib.moduleRates = {9600};
    f.press();
    QVERIFY(f.waitDone(30000));
    QStringList expected;
    if (module) {
        // Only the module's frame may appear here, without the eight echoed probe bytes that
        // arrived before it.
        expected << silentTries(1, kRates, 9600) << DetectStartLine(1, 9600) << QStringLiteral("收到: ")
                 << QStringLiteral("    ") + GetHEXString(kAnswer) << DetectEndLine(1, 9600, true);
        QCOMPARE(f.w->Combt->currentText(), QStringLiteral("9600"));
    } else {
        // An echo alone must not stop the scan: port 1 goes through its whole table, then the
        // absent ports up to the last take one try each.
        expected << silentTries(1, kRates);
        for (int p = 2; p <= cAutoComm::LastPort; ++p)
            expected << DetectStartLine(p, 300) << DetectEndLine(p, 300, false);
    }
    expected << QStringLiteral("检测完成!");
    QCOMPARE(f.detectLines(), expected);
}

// The tests drive real widgets and so need the full application object, unlike the two test
// programs above that run without a GUI.
QTEST_MAIN(TestDetect)
#include "test_detect.moc"
