// The serial session against the scripted library and a stepped clock.
#include "fakes.h"
#include "serial/ccomm.h"
#include "serial/global.h"

#include <QSignalSpy>
#include <QtTest>

#include <array>
#include <atomic>
#include <thread>
#include <vector>

using namespace kvt;
using namespace kvt::test;

namespace {

// The scripted library, the stepped clock and the timer are passed to comm by reference or
// pointer. Members are destroyed in reverse order, so comm must stay declared last: its end still
// stops the timer and closes the port, and both have to exist then.
struct Session
{
    FakeSerialLib lib;
    SteppedTicks ticks;
    QtTimer timer;
    cComm comm{lib, ticks};
    Session()
    {
        // Port 3 is left out on purpose: openResults uses it as the port that isn't there.
        lib.present = {1, 2, 5};
        comm.InitObject(&timer);
    }
    // One poll, then the clock moves on by the poll interval.
    void pollAndStep(std::uint32_t ms = 50)
    {
        comm.poll();
        ticks.advance(ms);
    }
};

} // namespace

// Qt Test runs the private slots in the order they are declared and pairs each name with its _data
// slot. Moving another test above the first one could build the baud table before the threads get
// to it. Each serial test makes its own session, so no port, buffer or clock state passes from one
// test to the next.
class TestSession : public QObject
{
    Q_OBJECT
private slots:
    // First in this binary, so that the table is built here: the command line's ports look it
    // up side by side, and a table built twice at once was a leak (or a wrong rate).
    void baudTableFromManyThreadsAtOnce()
    {
        constexpr int kThreads = 8;
        std::atomic<int> ready{0};
        std::array<int, kThreads> codes{};
        std::array<int, kThreads> rates{};
        std::vector<std::thread> threads;
        // The index is captured by value because the loop goes on changing its own i while the
        // threads run. Each thread writes only its own slot of the two arrays, so the results need
        // no lock.
        for (int i = 0; i < kThreads; ++i)
            threads.emplace_back([&, i] {
                ++ready;
                // A spinning start line: no thread goes on until all eight have counted themselves
                // in, which makes the lookups fall as close together as possible.
                while (ready < kThreads) {
                }
                codes[size_t(i)] = GetBaudCode(9600);
                rates[size_t(i)] = BaudOfCode(16);
            });
        // Join before comparing. A failed QCOMPARE returns from the test at once, and destroying a
        // thread that is still joinable would end the whole program.
        for (auto &t : threads)
            t.join();
        for (int i = 0; i < kThreads; ++i) {
            QCOMPARE(codes[size_t(i)], 12);
            QCOMPARE(rates[size_t(i)], 115200);
        }
    }
    void baudTable_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("code");
        QTest::newRow("50") << 50 << 0;
        QTest::newRow("300") << 300 << 5;
        QTest::newRow("9600") << 9600 << 12;
        QTest::newRow("57600") << 57600 << 15;
        QTest::newRow("921600") << 921600 << 19;
        // Rates without a code give -1, which can't be mistaken for a code, since 0 is the valid
        // code of 50 baud.
        QTest::newRow("43000 missing") << 43000 << -1;
        QTest::newRow("56000 missing") << 56000 << -1;
        QTest::newRow("0 missing") << 0 << -1;
    }
    void baudTable()
    {
        QFETCH(int, rate);
        QFETCH(int, code);
        QCOMPARE(GetBaudCode(rate), code);
    }

    // InitObject sets the 50 ms interval but doesn't start the timer; the first successful open
    // does that.
    void initObjectTakesTheTimer()
    {
        Session s;
        QCOMPARE(s.timer.interval(), 50);
        QVERIFY(!s.timer.isActive());
        QVERIFY(!s.comm.PortOpen());
        QCOMPARE(s.comm.DataLen(), 0);
    }

    // The results of OpenComm as the tests here see them: 0 opened, 1 the library could not open
    // or set up the port, 2 a port is already open, 3 the rate has no code. Its arguments are
    // port, rate, stop bits choice and parity choice.
    void openResults()
    {
        Session s;
        QCOMPARE(s.comm.OpenComm(3, 9600, 0, 0), 1); // absent port
        QVERIFY(!s.comm.PortOpen());
        QVERIFY(!s.timer.isActive());
        // The library's close is called even though its open failed.
        QCOMPARE(s.lib.count("sio_close"), 1);

        QCOMPARE(s.comm.OpenComm(1, 9600, 0, 0), 0);
        QVERIFY(s.comm.PortOpen());
        QVERIFY(s.timer.isActive());

        const int callsBefore = int(s.lib.calls.size());
        // Each argument differs from the open session's, so any value taken over too early would
        // show: the port would become 2, the code 5 and the mode word 31 instead of 1, 12 and 3.
        QCOMPARE(s.comm.OpenComm(2, 300, 1, 2), 2); // already open: nothing changes
        QCOMPARE(int(s.lib.calls.size()), callsBefore);
        QCOMPARE(s.comm.CommPort(), 1);
        QCOMPARE(int(s.comm.BaudCode()), 12);
        QCOMPARE(int(s.comm.ModeWord()), 3);
    }

    void unsupportedRatesTouchNothing_data()
    {
        QTest::addColumn<int>("rate");
        QTest::newRow("43000") << 43000;
        QTest::newRow("56000") << 56000;
    }
    void unsupportedRatesTouchNothing()
    {
        QFETCH(int, rate);
        Session s;
        QCOMPARE(s.comm.OpenComm(1, 9600, 0, 0), 0);
        s.comm.CloseComm();
        // Clearing the log here makes the check below see only the calls of the refused open, not
        // those of the first open and close.
        s.lib.calls.clear();
        QVERIFY(s.timer.isActive()); // closing leaves the poll running
        QCOMPARE(s.comm.OpenComm(2, rate, 0, 0), 3);
        QVERIFY(s.lib.calls.isEmpty());
        QVERIFY(s.timer.isActive());
        QVERIFY(!s.comm.PortOpen());
    }

    // Each row fails one setup step after sio_open has succeeded, so the port is really held by
    // then and has to be given back.
    void libraryRefusalClosesThePort_data()
    {
        QTest::addColumn<QString>("op");
        QTest::newRow("ioctl") << "sio_ioctl";
        QTest::newRow("flowctrl") << "sio_flowctrl";
        QTest::newRow("DTR") << "sio_DTR";
        QTest::newRow("RTS") << "sio_RTS";
    }
    void libraryRefusalClosesThePort()
    {
        QFETCH(QString, op);
        Session s;
        // The fake returns this negative code from the named call; OpenComm turns it into its own
        // result 1.
        s.lib.failOp[op] = -8;
        QCOMPARE(s.comm.OpenComm(1, 9600, 0, 0), 1);
        QVERIFY(!s.comm.PortOpen());
        QVERIFY(!s.timer.isActive());
        QVERIFY(!s.lib.openPorts.contains(1));
        QCOMPARE(s.lib.count("sio_SetWriteTimeouts"), 0); // later steps are not done
    }

    // The mode word is a sum: 3 in each row, plus 4 for the second stop bits choice, plus 8 for
    // odd or 24 for even parity. So 8E2 is 3 + 4 + 24 = 31.
    void modeWords_data()
    {
        QTest::addColumn<int>("stop");
        QTest::addColumn<int>("parity");
        QTest::addColumn<int>("mode");
        QTest::newRow("8N1") << 0 << 0 << 3;
        QTest::newRow("8O1") << 0 << 1 << 11;
        QTest::newRow("8E1") << 0 << 2 << 27;
        QTest::newRow("8N2") << 1 << 0 << 7;
        QTest::newRow("8O2") << 1 << 1 << 15;
        QTest::newRow("8E2") << 1 << 2 << 31;
    }
    void modeWords()
    {
        QFETCH(int, stop);
        QFETCH(int, parity);
        QFETCH(int, mode);
        Session s;
        QCOMPARE(s.comm.OpenComm(1, 19200, stop, parity), 0);
        QCOMPARE(s.lib.lastMode, mode);
        QCOMPARE(s.lib.lastSpeedCode, 13);
        // Settings applied in order, DTR and RTS on, no flow control.
        QStringList ops;
        for (const auto &c : s.lib.calls)
            ops << c.op;
        // Only the first five calls are compared, which leaves later ones, such as setting the
        // write timeouts, out of this check.
        QCOMPARE(ops.mid(0, 5), QStringList({"sio_open", "sio_ioctl", "sio_flowctrl", "sio_DTR", "sio_RTS"}));
        for (const auto &c : s.lib.calls) {
            if (c.op == "sio_flowctrl")
                QCOMPARE(c.a, 0);
            if (c.op == "sio_DTR" || c.op == "sio_RTS")
                QCOMPARE(c.a, 1);
        }
    }

    // Stop bits 7 and parity 9 match no known choice, so neither changes its bits and the word of
    // the open before, 3 + 4 + 24 = 31, is used again. The mode word therefore outlives CloseComm.
    void otherChoicesLeaveModeBits()
    {
        Session s;
        QCOMPARE(s.comm.OpenComm(1, 9600, 1, 2), 0);
        s.comm.CloseComm();
        QCOMPARE(s.comm.OpenComm(1, 9600, 7, 9), 0);
        QCOMPARE(s.lib.lastMode, 31);
    }

    // The expected values follow 512000 / rate, rounded, but not below 512: 300 baud gives
    // 1706.67, so 1707; 600 gives 853.33, so 853; 1200 would give 427 and is raised to 512.
    void writeTimeouts_data()
    {
        QTest::addColumn<int>("rate");
        QTest::addColumn<int>("during");
        QTest::newRow("300") << 300 << 1707;
        QTest::newRow("600") << 600 << 853;
        QTest::newRow("1200") << 1200 << 512;
        QTest::newRow("9600") << 9600 << 512;
        QTest::newRow("115200") << 115200 << 512;
    }
    void writeTimeouts()
    {
        QFETCH(int, rate);
        QFETCH(int, during);
        Session s;
        QCOMPARE(s.comm.OpenComm(1, rate, 0, 0), 0);
        QCOMPARE(s.lib.writeTimeout.value(1), 100);
        QSignalSpy sent(&s.comm, &cComm::OnSend);
        const QByteArray bytes = hex("01 03 00 1E 00 01 E4 0C");
        s.comm.SendData(bytes);
        // The longer timeout holds only while the write runs. The port has 100 before it and must
        // have 100 again after it.
        QCOMPARE(s.lib.writeTimeoutsDuringWrite, QList<int>{during});
        QCOMPARE(s.lib.writeTimeout.value(1), 100);
        QCOMPARE(s.lib.written, QList<QByteArray>{bytes});
        QCOMPARE(sent.count(), 1);
        QCOMPARE(sent.at(0).at(0).toByteArray(), bytes);
    }

    // Polls 50 ms apart: bytes read at 0 and 150 ms are one frame, since the poll at 100 ms
    // finds exactly 100 ms, which is not more than the gap.
    void silenceRule()
    {
        Session s;
        QCOMPARE(s.comm.OpenComm(1, 9600, 0, 0), 0);
        QSignalSpy frames(&s.comm, &cComm::OnComm);
        s.lib.queueRead(hex("01 03"));
        // The two empty reads are what the polls at 50 and 100 ms get. Without them the second
        // piece would be read at 50 ms and the gap would never come near its limit.
        s.lib.reads.push_back(QByteArray());
        s.lib.reads.push_back(QByteArray());
        s.lib.queueRead(hex("02 00"));
        s.pollAndStep(); // 0: bytes
        s.pollAndStep(); // 50
        s.pollAndStep(); // 100: exactly the gap
        QCOMPARE(frames.count(), 0);
        s.pollAndStep(); // 150: more bytes, same frame
        s.pollAndStep(); // 200
        s.pollAndStep(); // 250: 100 ms, still not more
        QCOMPARE(frames.count(), 0);
        s.pollAndStep(); // 300: 150 ms of silence
        QCOMPARE(frames.count(), 1);
        QCOMPARE(s.comm.GetData(), hex("01 03 02 00"));
        s.pollAndStep();
        QCOMPARE(frames.count(), 1); // one OnComm per frame
    }

    void framesSplitBySilence()
    {
        Session s;
        QCOMPARE(s.comm.OpenComm(1, 9600, 0, 0), 0);
        QSignalSpy frames(&s.comm, &cComm::OnComm);
        s.lib.queueRead(hex("AA"));
        // Polls at 0, 50, 100 and 150 ms: the last is the first to find more than 100 ms of
        // silence. The second frame runs the same way from 200 to 350 ms.
        for (int i = 0; i < 4; ++i)
            s.pollAndStep();
        QCOMPARE(frames.count(), 1);
        s.lib.queueRead(hex("BB"));
        for (int i = 0; i < 4; ++i)
            s.pollAndStep();
        QCOMPARE(frames.count(), 2);
        // Both frames wait in the buffer until taken.
        QCOMPARE(s.comm.GetData(), hex("AA BB"));
    }

    // The silence must be counted in unsigned 32-bit arithmetic. The byte comes at 4294967235 and
    // the third poll is at 39, and 39 - 4294967235 modulo 2^32 is 100, still not more than the
    // gap. Comparing the two tick values directly would go wrong at the wrap.
    void tickCounterWraps()
    {
        Session s;
        QCOMPARE(s.comm.OpenComm(1, 9600, 0, 0), 0);
        QSignalSpy frames(&s.comm, &cComm::OnComm);
        s.ticks.now = 0xFFFFFFFFu - 60;
        s.lib.queueRead(hex("01"));
        s.pollAndStep(); // -60
        s.pollAndStep(); // -10
        s.pollAndStep(); // +40 after the wrap: 100 ms since the bytes
        QCOMPARE(frames.count(), 0);
        s.pollAndStep(); // 150 ms
        QCOMPARE(frames.count(), 1);
    }

    // A negative read result must not be used as a length, and silence with nothing received
    // doesn't end a frame: five polls span 200 ms and OnComm stays quiet.
    void readErrorsCountAsNothing()
    {
        Session s;
        QCOMPARE(s.comm.OpenComm(1, 9600, 0, 0), 0);
        QSignalSpy frames(&s.comm, &cComm::OnComm);
        s.lib.readError = -8;
        for (int i = 0; i < 5; ++i)
            s.pollAndStep();
        QCOMPARE(frames.count(), 0);
        QCOMPARE(s.comm.DataLen(), 0);
    }

    // GetData on an empty buffer returns one byte, not none: the buffer's first, which is zero at
    // the start and later whatever the last data left there. DataLen is what tells a caller
    // whether anything has arrived.
    void getDataTwice()
    {
        Session s;
        QCOMPARE(s.comm.GetData(), QByteArray(1, '\0')); // nothing ever received
        QCOMPARE(s.comm.OpenComm(1, 9600, 0, 0), 0);
        s.lib.queueRead(hex("5A 01 02"));
        s.comm.poll();
        QCOMPARE(s.comm.DataLen(), 3);
        QCOMPARE(s.comm.GetData(), hex("5A 01 02"));
        QCOMPARE(s.comm.DataLen(), 0);
        QCOMPARE(s.comm.GetData(), hex("5A")); // the leftover first byte
    }

    // Neither closing nor opening empties the buffer, so bytes from port 1 are handed out while
    // port 2 is open. A caller that wants a fresh start has to take them first.
    void bytesKeptAcrossCloseAndOpen()
    {
        Session s;
        QCOMPARE(s.comm.OpenComm(1, 9600, 0, 0), 0);
        s.lib.queueRead(hex("01 02"));
        s.comm.poll();
        s.comm.CloseComm();
        QVERIFY(!s.comm.PortOpen());
        QCOMPARE(s.comm.OpenComm(2, 9600, 0, 0), 0);
        QCOMPARE(s.comm.DataLen(), 2);
        QCOMPARE(s.comm.GetData(), hex("01 02"));
    }

    void fullBufferDropsTheRest()
    {
        Session s;
        QCOMPARE(s.comm.OpenComm(1, 9600, 0, 0), 0);
        QSignalSpy frames(&s.comm, &cComm::OnComm);
        // 25 polls of 1024 bytes: 25600 bytes offered, 20480 fit.
        for (int i = 0; i < 25; ++i) {
            // Each piece is exactly what one poll takes at most, so piece i fills bytes i * 1024
            // to i * 1024 + 1023, and twenty pieces fill the 20480 bytes.
            s.lib.queueRead(QByteArray(1024, char('A' + i % 20)));
            s.comm.poll();
            // Steps of 10 ms keep the pieces well within the 100 ms gap, so they count as one
            // frame.
            s.ticks.advance(10);
        }
        QCOMPARE(s.comm.DataLen(), cComm::RecvBufSize);
        QCOMPARE(frames.count(), 0);
        // The last piece was offered at 240 ms. These polls run from 250 to 400 ms, enough silence
        // to end the frame even when counted from that piece.
        for (int i = 0; i < 4; ++i)
            s.pollAndStep();
        QCOMPARE(frames.count(), 1); // the frame still ends by silence
        const QByteArray got = s.comm.GetData();
        QCOMPARE(got.size(), cComm::RecvBufSize);
        QCOMPARE(got.at(0), 'A');
        QCOMPARE(got.at(20479), char('A' + 19)); // the 20th chunk's last byte; later chunks dropped
        // After taking the bytes the buffer works again.
        s.lib.queueRead(hex("01 02 03"));
        s.comm.poll();
        QCOMPARE(s.comm.GetData(), hex("01 02 03"));
    }

    // A poll reads once and doesn't loop until the line is empty; the rest of a longer burst is
    // left to later polls.
    void oneReadTakesAtMost1024()
    {
        Session s;
        QCOMPARE(s.comm.OpenComm(1, 9600, 0, 0), 0);
        s.lib.queueRead(QByteArray(3000, 'x'));
        s.comm.poll();
        QCOMPARE(s.comm.DataLen(), 1024);
    }

    // The list has 100 places whatever is found: the ports in rising order, then zeros. The return
    // value tells how many count, and causes runs parallel to the list.
    void portList()
    {
        Session none;
        none.lib.present.clear();
        QVector<qint32> list;
        QCOMPARE(none.comm.GetComPortList(list), 0);
        QCOMPARE(list, QVector<qint32>(100, 0));

        // Ports that exist are listed whether or not they open now, each with why it doesn't.
        Session some;
        some.lib.present = {2, 7, 50, 100};
        some.lib.openPorts = {7};                  // held by another program: its open fails
        some.lib.refuse = {{50, sio::ERR_ACCESS}}; // the user may not open it
        QVector<OpenCause> causes;
        QCOMPARE(some.comm.GetComPortList(list, &causes), 4);
        QCOMPARE(list.size(), 100);
        QCOMPARE(list.mid(0, 5), (QVector<qint32>{2, 7, 50, 100, 0}));
        QCOMPARE(causes.size(), 100);
        QCOMPARE(causes.mid(0, 4),
                 (QVector<OpenCause>{OpenCause::None, OpenCause::InUse, OpenCause::AccessDenied, OpenCause::None}));
        // All 100 numbers are tried, and each try is followed by a close, whether the open worked
        // or not.
        QCOMPARE(some.lib.count("sio_open"), 100);
        QCOMPARE(some.lib.count("sio_close"), 100);
    }

    void portListLeavesNetworkPortsAlone()
    {
        // Listing opens every port number: a network port would be connected to each time.
        Session s;
        s.lib.present = {1, 2, 3};
        // The third device is written in capitals, so the scheme must be recognised in either
        // case. Port 4 has no device entry and counts as not a network port.
        s.lib.devices = {{1, QStringLiteral("/dev/ttyS0")},
                         {2, QStringLiteral("rtu+tcp://127.0.0.1:4001")},
                         {3, QStringLiteral("MODBUS+TCP://[::1]")}};
        QVector<qint32> list;
        QCOMPARE(s.comm.GetComPortList(list), 1);
        QCOMPARE(list.first(), 1);
        // 100 numbers less the two network ports, which are also missing from the list although
        // they are present.
        QCOMPARE(s.lib.count("sio_open"), 98);
        QVERIFY(s.comm.IsNetworkPort(2));
        QVERIFY(s.comm.IsNetworkPort(3));
        QVERIFY(!s.comm.IsNetworkPort(1));
        QVERIFY(!s.comm.IsNetworkPort(4));
    }

    void wireFormsOfANetworkPort()
    {
        // A protocol that frames its own way: two bytes of header, no CRC on the wire.
        Session s;
        s.lib.present = {7};
        // Marks the direction and cuts off the last two bytes, the CRC. The 8-byte request thus
        // becomes S> and its first six bytes.
        s.lib.wire = [](const QByteArray &bytes, bool sent) {
            return QByteArray(sent ? "S>" : "R<") + bytes.left(bytes.size() - 2);
        };
        QCOMPARE(s.comm.OpenComm(7, 9600, 0, 0), 0);
        const QByteArray request = frame("01 03 00 1E 00 01");
        s.comm.SendData(request);
        QCOMPARE(s.comm.WireOf(request, true), QByteArray("S>") + hex("01 03 00 1E 00 01"));
        // Only what was sent has that form.
        QCOMPARE(s.comm.WireOf(frame("01 03 00 1F 00 01"), true), frame("01 03 00 1F 00 01"));

        const QByteArray reply = frame("01 03 02 00 05");
        s.lib.queueRead(reply);
        for (int i = 0; i < 4; ++i)
            s.pollAndStep();
        const QByteArray got = s.comm.GetData();
        QCOMPARE(got, reply);
        QCOMPARE(s.comm.WireOf(got, false), QByteArray("R<") + hex("01 03 02 00 05"));
        // A later frame without a wire form of its own is the line's bytes again.
        s.lib.wire = nullptr;
        // The same bytes arrive once more, so a form remembered from the first reply would still
        // match. It must be gone when a new frame comes without one.
        s.lib.queueRead(reply);
        for (int i = 0; i < 4; ++i)
            s.pollAndStep();
        QCOMPARE(s.comm.WireOf(s.comm.GetData(), false), reply);
    }

    void wireFormIsTheLinesOnASerialPort()
    {
        // The fake's wire function is left unset here, so WireOf has to return its argument as it
        // is, in both directions.
        Session s;
        QCOMPARE(s.comm.OpenComm(1, 9600, 0, 0), 0);
        const QByteArray request = frame("01 03 00 1E 00 01");
        s.comm.SendData(request);
        QCOMPARE(s.comm.WireOf(request, true), request);
        s.lib.queueRead(frame("01 03 02 00 05"));
        for (int i = 0; i < 4; ++i)
            s.pollAndStep();
        const QByteArray got = s.comm.GetData();
        QCOMPARE(s.comm.WireOf(got, false), got);
    }

    // Doesn't use the shared fixture, because there the library and the timer would end together
    // with the session. Here comm ends with the inner block, and the other two remain to be looked
    // at.
    void endOfSessionStopsPollAndCloses()
    {
        FakeSerialLib lib;
        lib.present = {1};
        SteppedTicks ticks;
        QtTimer timer;
        {
            cComm comm(lib, ticks);
            comm.InitObject(&timer);
            QCOMPARE(comm.OpenComm(1, 9600, 0, 0), 0);
            QVERIFY(timer.isActive());
        }
        QVERIFY(!timer.isActive());
        QVERIFY(lib.openPorts.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestSession)
#include "test_session.moc"
