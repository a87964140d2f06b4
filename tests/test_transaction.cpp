// The request/reply cycle: framing, sending, the reply timer, checks and dispatch by id.
#include "fakes.h"
#include "virtualclock.h"
#include "protocol/codec.h"
#include "protocol/requests.h"
#include "window/common/requeststeps.h"
#include "window/common/transaction.h"

#include <QtTest>

using namespace kvt;
using namespace kvt::test;

namespace {

// Runs the transaction class against a fake serial library and a virtual clock, so a request, its
// reply and the timeouts are stepped by hand. A test usually sets PendingCommand, sends, feeds
// bytes through arrive, then calls tick to have the collected bytes checked, logged and decoded.
// Reporting a frame and handling it are separate steps: until tick or the timer's own timeout, the
// bytes sit in the session. The fixture records what was written, logged, shown in boxes and
// decoded, and the tests compare these records. The clock is declared before the timers and the
// session because they hold references to it.
struct Cycle
{
    FakeSerialLib lib;
    VirtualClock clock; // the session's ticks and both timers
    RecordingMessageSink messages;
    VirtualTimer pollTimer{clock};
    VirtualTimer timer1{clock};
    VirtualTimer noReplyTimer{clock};
    VirtualTimer settleTimer{clock};
    QString slaveAddr = QStringLiteral("1");
    QStringList monitor;
    cComm comm{lib, clock};
    cTransaction tx{comm,
                    timer1,
                    noReplyTimer,
                    settleTimer,
                    messages,
                    [this] { return slaveAddr; },
                    [this](const QString &l) { monitor << l; }};
    // Filled by the decoder registered under id 22. Other ids used here, such as 0, 7 and 99, have
    // no decoder, so a reply under them can be logged but adds nothing to this list.
    QList<QByteArray> decoded; // what the test decoder saw

    explicit Cycle(bool open = true)
    {
        lib.present = {1};
        timer1.setInterval(300);
        comm.InitObject(&pollTimer);
        if (open)
            comm.OpenComm(1, 9600, 0, 0);
        // The tests call poll themselves, so the session's own timer must stay stopped. Otherwise
        // advancing the clock could add polls and change how the queued bytes are split into
        // frames.
        pollTimer.stop();
        tx.registerDecoder(22, [this](const QByteArray &r) { decoded << r; });
    }
    // Bytes arrive; polls run until the session reports the frame.
    void arrive(const QByteArray &bytes)
    {
        lib.queueRead(bytes);
        // The loop ends before advancing the clock once the frame is reported, so the reply timer
        // just started has not run down yet. Ten rounds of 50 ms take at most 500 ms, so one call
        // alone cannot use up the 1000 ms no-reply interval.
        for (int i = 0; i < 10; ++i) {
            comm.poll();
            if (comm.RecvIdle())
                break;
            clock.advance(50);
        }
    }
    void tick() { tx.onTimer1Tick(); }
    // Polls until a frame of any length has been collected and reported.
    void arriveAll(const QByteArray &bytes)
    {
        // Needed for input that takes more than one poll to read, where being idle is not enough
        // and the read queue must be empty too. There is no limit on rounds, so the bytes must end
        // in a reported frame. The 50 ms after the last poll is well below the 300 ms reply timer,
        // so handling still waits for tick.
        lib.queueRead(bytes);
        do {
            comm.poll();
            clock.advance(50);
        } while (!comm.RecvIdle() || !lib.reads.empty());
    }
    void noReplyTick() { tx.onNoReplyTick(); }
    // Counts entries equal to the whole text, so a longer line that merely contains it would not
    // be counted.
    int noReplies() const { return int(monitor.count(QStringLiteral("无应答"))); }
};

} // namespace

// Qt Test runs the private slots as tests, and a slot whose name ends in _data supplies the rows
// for the slot of the same name. Tests that need the cycle build a new Cycle, so an echo verdict,
// a pending id or a running timer does not carry over from one test or row to the next.
class TestTransaction : public QObject
{
    Q_OBJECT
private slots:
    void sendFramesAndLogs()
    {
        Cycle c;
        // The command text carries no CRC: six bytes go in and eight go out, with E4 0C appended.
        // The monitor shows the framed bytes, not the text that was passed in.
        c.tx.SendHexCommand(QStringLiteral("01 03 00 1E 00 01"));
        QCOMPARE(c.lib.written, QList<QByteArray>{hex("01 03 00 1E 00 01 E4 0C")});
        QCOMPARE(c.monitor, QStringList{QStringLiteral("发送: \r\n01 03 00 1E 00 01 E4 0C")});
        QVERIFY(c.messages.messages.isEmpty());
    }

    void lowerCaseConstantTokensAccepted()
    {
        Cycle c;
        c.tx.SendHexCommand(QStringLiteral("01 03 02 a8 00 04"));
        QCOMPARE(c.lib.written.value(0), frame("01 03 02 A8 00 04"));
    }

    void closedPortSendsNothing()
    {
        Cycle c(false);
        c.tx.PendingCommand = 22;
        c.tx.SendHexCommand(QStringLiteral("01 03 00 28 00 01"));
        QVERIFY(c.lib.written.isEmpty());
        QVERIFY(c.monitor.isEmpty());
        QCOMPARE(c.messages.texts(), QStringList{QStringLiteral("串口未打开!")});
        QCOMPARE(c.messages.messages[0].icon, MsgIcon::Information);
        // A refused send leaves the pending id as the caller set it; the send path does not clear
        // it on failure.
        QCOMPARE(c.tx.PendingCommand, 22);
    }

    // Listening to another master's line: nothing goes out, whichever way it is asked for.
    void listeningSendsNothing()
    {
        Cycle c;
        c.tx.SetListening(true);
        bool ran = false;
        c.tx.Press([&] { ran = true; });
        QVERIFY(!ran);
        c.tx.SendHexCommand(QStringLiteral("01 03 00 1E 00 01"));
        bool done = false;
        // The two user actions, Press and SendHexCommand, each raise a box, which gives the two
        // texts below. A poll is turned away with Busy and no box, and its callback is not called.
        QCOMPARE(c.tx.SendPoll(QStringLiteral("01 03 00 1E 00 01"), true, [&](const auto &) { done = true; }),
                 cTransaction::PollSent::Busy);
        QVERIFY(c.lib.written.isEmpty());
        QCOMPARE(c.messages.texts(),
                 (QStringList{QStringLiteral("监听模式下不能发送"), QStringLiteral("监听模式下不能发送")}));
        // What arrives is no reply of the cycle's.
        c.tx.PendingCommand = 22;
        // The frame is valid and id 22 has a decoder, yet it is neither decoded nor logged.
        // Listening therefore has to be checked on the receiving side as well as when sending.
        c.arrive(frame("01 03 02 00 05"));
        c.tick();
        QVERIFY(c.decoded.isEmpty());
        QVERIFY(c.monitor.isEmpty());
        QVERIFY(!done);
        c.tx.SetListening(false);
        c.tx.SendHexCommand(QStringLiteral("01 03 00 1E 00 01"));
        QCOMPARE(c.lib.written.size(), 1);
    }

    void stationAddress_data()
    {
        QTest::addColumn<QString>("text");
        // An int rather than a byte, so that -1 can mark the rows where the address must be
        // refused.
        QTest::addColumn<int>("byte");
        QTest::newRow("1") << "1" << 0x01;
        // The number is cut to its low eight bits: 300 - 256 = 44, which is 0x2C. In the same way
        // -1 becomes 0xFF. Neither is refused.
        QTest::newRow("300") << "300" << 0x2C;
        QTest::newRow("-1") << "-1" << 0xFF;
        QTest::newRow("0") << "0" << 0x00;
        QTest::newRow("not a number") << "x1" << -1;
        // This is 2 to the power 32. Cutting it to eight bits would give station 0, so the parse
        // has to fail on the 32-bit range before the low byte is taken.
        QTest::newRow("beyond 32 bits") << "4294967296" << -1;
    }
    void stationAddress()
    {
        QFETCH(QString, text);
        QFETCH(int, byte);
        Cycle c;
        c.slaveAddr = text;
        const auto st = c.tx.StationAddress();
        if (byte < 0) {
            QVERIFY(!st);
            QCOMPARE(c.messages.texts(), QStringList{QStringLiteral("站地址错误")});
            QCOMPARE(c.messages.messages[0].icon, MsgIcon::Information);
        } else {
            QCOMPARE(int(st.value()), byte);
            QVERIFY(c.messages.messages.isEmpty());
        }
    }

    // The reply is handled one reply-timer interval after the session reports it.
    void replyTimerFollowsOnComm()
    {
        Cycle c;
        c.tx.PendingCommand = 22;
        c.arrive(frame("01 03 02 00 FD"));
        QVERIFY(c.timer1.isActive());
        // The interval is the one the fixture set; the cycle starts the timer without changing it.
        QCOMPARE(c.timer1.interval(), 300);
        QVERIFY(c.decoded.isEmpty());
        c.tick();
        QVERIFY(!c.timer1.isActive());
        QCOMPARE(c.decoded, QList<QByteArray>{frame("01 03 02 00 FD")});
        QCOMPARE(c.monitor.last(), QStringLiteral("接收: \r\n") + GetHEXString(frame("01 03 02 00 FD")));
        // ReplyBuf keeps the whole frame, CRC included, after the decoder has run.
        QCOMPARE(c.tx.ReplyBuf, frame("01 03 02 00 FD"));
        QCOMPARE(c.tx.PendingCommand, 22); // the id stays
    }

    void replyTimerOwnTiming()
    {
        Cycle c;
        c.tx.PendingCommand = 22;
        c.arrive(frame("01 03 02 00 FD"));
        const qint64 t0 = c.clock.now();
        // No call to tick here: the clock fires the reply timer itself, which shows that the timer
        // is connected to the handler. The 2000 ms is only a limit on the wait, and the lower
        // bound of 290 leaves a little slack under the 300 ms interval.
        QVERIFY(c.clock.runUntil([&] { return c.decoded.size() == 1; }, 2000));
        QVERIFY2(c.clock.now() - t0 >= 290, qPrintable(QString::number(c.clock.now() - t0)));
    }

    void droppedWithoutTrace_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("one byte") << hex("01");
        QTest::newRow("wrong CRC") << hex("01 03 02 00 FD 00 00");
        // The buffer is judged as one frame from its first byte. A valid reply behind a stray
        // byte, or two valid frames back to back as in the next row, fails the CRC as a whole and
        // is not searched for a good part.
        QTest::newRow("noise before the reply") << (hex("55") + frame("01 03 02 00 FD"));
        QTest::newRow("two frames in one take") << (frame("01 03 02 00 FD") + frame("01 03 02 00 FE"));
        QTest::newRow("no bytes") << QByteArray();
    }
    void droppedWithoutTrace()
    {
        QFETCH(QByteArray, bytes);
        Cycle c;
        c.tx.PendingCommand = 22;
        c.arrive(bytes);
        c.tick();
        QVERIFY(c.decoded.isEmpty());
        // A garbled frame leaves one trace; nothing received leaves none.
        const QStringList trace =
            bytes.isEmpty() ? QStringList{} : QStringList{QStringLiteral("接收(校验错误): \r\n") + GetHEXString(bytes)};
        QCOMPARE(c.monitor, trace);
        QCOMPARE(c.comm.DataLen(), 0); // taken and dropped
    }

    void exceptionReplyLoggedNotDecoded()
    {
        Cycle c;
        c.tx.PendingCommand = 22;
        // 0x83 is function 03 with the high bit set, the Modbus form of an exception reply. Its
        // CRC is right, so it is logged as a normal reply, but it holds no register data and must
        // not reach decoder 22.
        c.arrive(frame("01 83 02"));
        c.tick();
        QVERIFY(c.decoded.isEmpty());
        QCOMPARE(c.monitor, QStringList{QStringLiteral("接收: \r\n") + GetHEXString(frame("01 83 02"))});
    }

    void writeEchoLoggedNotDecoded()
    {
        Cycle c;
        // No decoder is registered under 0, so a write's confirmation is logged and goes no
        // further.
        c.tx.PendingCommand = 0;
        c.arrive(frame("01 06 00 1E 00 05"));
        c.tick();
        QVERIFY(c.decoded.isEmpty());
        QCOMPARE(c.monitor.size(), 1);
        QVERIFY(c.monitor[0].startsWith(QStringLiteral("接收: \r\n01 06 00 1E 00 05")));
    }

    void unknownIdDecodesNothing()
    {
        Cycle c;
        c.tx.PendingCommand = 99;
        c.arrive(frame("01 03 02 00 FD"));
        c.tick();
        QVERIFY(c.decoded.isEmpty());
        QCOMPARE(c.monitor.size(), 1);
    }

    void unrequestedFrameDecodedAgain()
    {
        Cycle c;
        c.tx.PendingCommand = 22;
        c.arrive(frame("01 03 02 00 FD"));
        c.tick();
        // No request was sent for this frame. Because the id stays at 22 after the first reply,
        // the same decoder takes the second one too.
        c.arrive(frame("01 03 02 00 FE"));
        c.tick();
        QCOMPARE(c.decoded.size(), 2);
        QCOMPARE(c.decoded[1], frame("01 03 02 00 FE"));
    }

    void latestOnCommRestartsTheTimer()
    {
        Cycle c;
        c.tx.PendingCommand = 22;
        // A pause inside a reply can make the session report too early, here after 3 of 7 bytes.
        // The reply timer gives the other 4 bytes time to join them in the session's buffer, and
        // the handler then takes the complete frame in one go.
        c.arrive(hex("01 03 02"));
        QVERIFY(c.timer1.isActive());
        c.arrive(hex("00 FD") + frame("01 03 02 00 FD").right(2));
        c.tick();
        QCOMPARE(c.decoded, QList<QByteArray>{frame("01 03 02 00 FD")});
    }

    // While detection has the line, replies stay in the session and the timer is the detector's.
    void detectionOwnsTheLine()
    {
        Cycle c;
        // An id of -1 means that detection is using the line. The cycle then neither starts nor
        // stops timer1 and takes no bytes, since detection relies on both.
        c.tx.PendingCommand = -1;
        c.arrive(frame("01 03 02 00 FD"));
        QVERIFY(!c.timer1.isActive());
        c.timer1.start();
        c.tick();
        QVERIFY(c.timer1.isActive()); // left for the detector
        QVERIFY(c.decoded.isEmpty());
        QCOMPARE(c.comm.DataLen(), 7);
        // Calling the handler directly must respect the same rule as the timer tick: all 7 bytes,
        // five plus the CRC, stay in the session.
        c.tx.HandleResponse();
        QCOMPARE(c.comm.DataLen(), 7);
    }

    void monitorOff()
    {
        Cycle c;
        // Switching the monitor off silences the log alone; the request still goes out and its
        // reply is still decoded.
        c.tx.AllowMonitor = false;
        c.tx.PendingCommand = 22;
        c.tx.SendHexCommand(QStringLiteral("01 03 00 28 00 01"));
        c.arrive(frame("01 03 02 00 FD"));
        c.tick();
        QVERIFY(c.monitor.isEmpty());
        QCOMPARE(c.decoded.size(), 1);
    }

    // A request that gets no byte at all within its second is reported once.
    void silentRequestReportedOnce()
    {
        Cycle c;
        c.tx.PendingCommand = 22;
        QVERIFY(!c.noReplyTimer.isActive());
        c.tx.SendHexCommand(QStringLiteral("01 03 00 28 00 01"));
        QVERIFY(c.noReplyTimer.isActive());
        QVERIFY(c.noReplyTimer.isSingleShot());
        QCOMPARE(c.noReplyTimer.interval(), 1000);
        // The handler is called directly, without the clock, so it has to stop the timer itself
        // for the check below to hold.
        c.noReplyTick();
        QCOMPARE(c.monitor,
                 QStringList({QStringLiteral("发送: \r\n") + GetHEXString(frame("01 03 00 28 00 01")),
                              QStringLiteral("无应答")}));
        QVERIFY(!c.noReplyTimer.isActive());
        // Reporting the silence does not clear the id, which is why the late reply below still
        // finds its decoder.
        QCOMPARE(c.tx.PendingCommand, 22);
        // A reply that comes later still counts as today.
        c.arrive(frame("01 03 02 00 FD"));
        c.tick();
        QCOMPARE(c.decoded, QList<QByteArray>{frame("01 03 02 00 FD")});
        QCOMPARE(c.monitor.last(), QStringLiteral("接收: \r\n") + GetHEXString(frame("01 03 02 00 FD")));
        QCOMPARE(c.noReplies(), 1);
    }

    // Any byte after the request, whatever it is and even before its frame has ended, is an answer.
    void anyByteIsAnAnswer_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("ended");
        QTest::newRow("valid reply") << frame("01 03 02 00 FD") << true;
        QTest::newRow("one garbled byte") << hex("55") << true;
        QTest::newRow("still arriving") << hex("01 03") << false;
    }
    void anyByteIsAnAnswer()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, ended);
        Cycle c;
        c.tx.PendingCommand = 22;
        c.tx.SendHexCommand(QStringLiteral("01 03 00 28 00 01"));
        if (ended) {
            c.arrive(bytes);
            c.tick();
        } else {
            c.lib.queueRead(bytes);
            // A single poll takes the two bytes in without the pause that would end the frame. The
            // no-reply check must therefore look at bytes received, not at whether a frame was
            // reported.
            c.comm.poll();
            QVERIFY(!c.comm.RecvIdle());
        }
        c.noReplyTick();
        QCOMPARE(c.noReplies(), 0);
    }

    // Only the latest request is timed: bytes that answered an earlier one don't answer it.
    void latestRequestOnly()
    {
        Cycle c;
        c.tx.PendingCommand = 22;
        c.tx.SendHexCommand(QStringLiteral("01 03 00 28 00 01"));
        c.arrive(frame("01 03 02 00 FD"));
        c.tick();
        // Sending again starts a new wait and forgets that bytes came in for the earlier request,
        // so silence after this one is reported.
        c.tx.SendHexCommand(QStringLiteral("01 03 00 29 00 01"));
        QVERIFY(c.noReplyTimer.isActive());
        c.noReplyTick();
        QCOMPARE(c.noReplies(), 1);
        QCOMPARE(c.monitor.last(), QStringLiteral("无应答"));
    }

    void closingOrDetectionSilencesIt()
    {
        {
            Cycle c;
            c.tx.SendHexCommand(QStringLiteral("01 03 00 28 00 01"));
            c.tx.CancelNoReply();
            QVERIFY(!c.noReplyTimer.isActive());
        }
        {
            // Closed without the window's cancel: a closed port awaits nothing.
            Cycle c;
            c.tx.SendHexCommand(QStringLiteral("01 03 00 28 00 01"));
            c.comm.CloseComm();
            // The timer is not cancelled in this case, so the handler has to notice the closed
            // port when it fires.
            c.noReplyTick();
            QCOMPARE(c.noReplies(), 0);
        }
        {
            Cycle c;
            c.tx.SendHexCommand(QStringLiteral("01 03 00 28 00 01"));
            c.tx.PendingCommand = -1; // detection took the line
            c.noReplyTick();
            QCOMPARE(c.noReplies(), 0);
            // While the id is -1 a request can still be sent, but the no-reply timer is not
            // started for it.
            c.tx.SendHexCommand(QStringLiteral("00 03 00 00 00 05"));
            QVERIFY(!c.noReplyTimer.isActive());
        }
        {
            Cycle c;
            c.tx.AllowMonitor = false;
            c.tx.SendHexCommand(QStringLiteral("01 03 00 28 00 01"));
            c.noReplyTick();
            QVERIFY(c.monitor.isEmpty());
        }
    }

    // A garbled frame's trace shows at most 256 bytes, then how many there were.
    void garbledTraceIsCut_data()
    {
        // 256 is the last size shown whole. At 257 the trace holds the first 256 bytes followed by
        // the total of 257.
        QTest::addColumn<int>("size");
        QTest::newRow("256") << 256;
        QTest::newRow("257") << 257;
        QTest::newRow("20480, a full buffer") << 20480;
    }
    void garbledTraceIsCut()
    {
        QFETCH(int, size);
        QByteArray noise(size, '\0');
        for (int i = 0; i < size; ++i)
            noise[i] = char(i * 7 + 3);
        // Guards the test data: should the pattern happen to end in a matching CRC, the frame
        // would count as valid and the cut would not be tested.
        QVERIFY(!CheckCRC(noise, size));
        Cycle c;
        c.tx.PendingCommand = 22;
        c.arriveAll(noise);
        // The whole burst must be in the session before the handler runs, or the count in the
        // trace would cover just a part of it.
        QCOMPARE(c.comm.DataLen(), size);
        c.tick();
        QVERIFY(c.decoded.isEmpty());
        QCOMPARE(c.tx.PendingCommand, 22);
        QString text = GetHEXString(noise.left(256));
        if (size > 256)
            text += QStringLiteral(" …(共 %1 字节)").arg(size);
        QCOMPARE(c.monitor, QStringList{QStringLiteral("接收(校验错误): \r\n") + text});
    }

    void refusalTexts()
    {
        Cycle c;
        c.tx.RefuseSelection();
        c.tx.RefuseValue();
        QCOMPARE(c.messages.texts(),
                 QStringList({QStringLiteral("请先选择\r\n"), QStringLiteral("数值无效或超出范围!")}));
        QCOMPARE(c.messages.messages[0].icon, MsgIcon::None);
        QCOMPARE(c.messages.messages[1].icon, MsgIcon::Information);
    }

    // Sharing the line with the trend's polls.
    void pollReplyGoesToThePollAlone()
    {
        Cycle c;
        c.tx.SetSharing(true);
        c.tx.PendingCommand = 22;
        QList<std::optional<QByteArray>> done;
        QCOMPARE(c.tx.SendPoll(QStringLiteral("01 03 00 28 00 02"), false, [&](const auto &r) { done << r; }),
                 cTransaction::PollSent::Ok);
        QCOMPARE(c.lib.written, QList<QByteArray>{frame(QStringLiteral("01 03 00 28 00 02"))});
        QVERIFY(c.tx.LineBusy());
        // The second poll is turned away rather than queued, and its callback is dropped. That is
        // why the list below holds one reply and not two.
        QCOMPARE(c.tx.SendPoll(QStringLiteral("01 03 00 28 00 02"), false, [&](const auto &r) { done << r; }),
                 cTransaction::PollSent::Busy);
        const QByteArray reply = frame(QStringLiteral("01 03 04 00 FD 00 FA"));
        c.arrive(reply);
        c.tick();
        QCOMPARE(done, (QList<std::optional<QByteArray>>{reply}));
        QVERIFY(c.decoded.isEmpty()); // PendingCommand's decoder is not the poll's
        QVERIFY(c.monitor.isEmpty()); // the poll was sent without logging
        QVERIFY(!c.tx.LineBusy());
        QCOMPARE(c.tx.PendingCommand, 22);
    }

    void pressWaitsForThePollInFlight()
    {
        Cycle c;
        c.tx.SetSharing(true);
        std::optional<QByteArray> pollReply;
        c.tx.SendPoll(QStringLiteral("01 03 00 28 00 02"), true, [&](const auto &r) { pollReply = r; });
        c.slaveAddr = QStringLiteral("7"); // read when the press goes out, not when it was made
        c.tx.WhenLineFree([&] {
            // The id is set inside the waiting action, not before it, so it changes at the moment
            // the request goes out. The action also reads the station then, which turns "7" into
            // the leading 07.
            c.tx.PendingCommand = 22;
            c.tx.SendHexCommand(
                QStringLiteral("%1 03 00 28 00 01").arg(*c.tx.StationAddress(), 2, 16, QLatin1Char('0')));
        });
        QCOMPARE(c.lib.written.size(), 1);
        c.arrive(frame(QStringLiteral("01 03 04 00 FD 00 FA")));
        c.tick();
        QVERIFY(pollReply);
        // One tick does both: it gives the poll its reply and then, with the line free, sends the
        // waiting press.
        QCOMPARE(c.lib.written.size(), 2);
        QCOMPARE(c.lib.written.last(), frame(QStringLiteral("07 03 00 28 00 01")));
        const QByteArray answer = frame(QStringLiteral("07 03 02 01 00"));
        c.arrive(answer);
        c.tick();
        QCOMPARE(c.decoded, QList<QByteArray>{answer});
        QCOMPARE(c.monitor.size(), 4); // both requests and both replies, logging on
    }

    // A poll's reply that comes after its no-reply time, once the waiting press went out, is
    // not decoded into the press's field.
    void lateReplyOfAPollIsNotThePresss()
    {
        Cycle c;
        c.tx.SetSharing(true);
        QList<std::optional<QByteArray>> done;
        c.tx.SendPoll(QStringLiteral("01 03 00 28 00 02"), false, [&](const auto &r) { done << r; });
        c.tx.WhenLineFree([&] {
            c.tx.PendingCommand = 22;
            c.tx.SendHexCommand(QStringLiteral("01 03 00 28 00 01"));
        });
        // Silence ends the poll: its callback gets an empty optional, so the caller learns the
        // outcome instead of waiting on. The line is not handed on at once, because the reply may
        // still be on its way.
        c.noReplyTick();
        QCOMPARE(done, (QList<std::optional<QByteArray>>{std::nullopt}));
        QCOMPARE(c.noReplies(), 0); // the poll does not log
        // The press waits until the line has been quiet for a while after the poll's silence.
        QCOMPARE(c.lib.written.size(), 1);
        c.clock.advance(cTransaction::SettleQuietMs);
        QCOMPARE(c.lib.written.size(), 2);
        // This reply carries 4 data bytes for two registers, while the press asked for one
        // register, or 2 bytes. It does not fit the request in flight, so it is logged but not
        // decoded, and it still ends the flight.
        const QByteArray late = frame(QStringLiteral("01 03 04 00 FD 00 FA"));
        c.arrive(late);
        c.tick();
        QVERIFY(c.decoded.isEmpty());
        QCOMPARE(c.monitor.last(), QStringLiteral("接收: \r\n") + GetHEXString(late)); // the press logs
        QVERIFY(!c.tx.LineBusy());
    }

    void garbledReplyEndsTheFlight()
    {
        Cycle c;
        c.tx.SetSharing(true);
        QList<std::optional<QByteArray>> done;
        c.tx.SendPoll(QStringLiteral("01 03 00 28 00 02"), true, [&](const auto &r) { done << r; });
        bool pressed = false;
        c.tx.WhenLineFree([&] { pressed = true; });
        QVERIFY(!pressed);
        c.arrive(hex("01 03 04 00 FD 00 FA 00 00"));
        c.tick();
        // A garbled reply is reported to the poll like silence, as an empty optional. Unlike after
        // silence, the press runs in the same tick with no quiet time, since the clock is not
        // advanced here.
        QCOMPARE(done, (QList<std::optional<QByteArray>>{std::nullopt}));
        QVERIFY(pressed);
        QVERIFY(c.monitor.last().startsWith(QStringLiteral("接收(校验错误): ")));
    }

    // A press while a poll is in flight: its refusal comes at once; a press that passes goes out
    // once the poll is done, with what its boxes hold then.
    void pressWhilePollInFlight()
    {
        Cycle c;
        c.tx.SetSharing(true);
        c.tx.SendPoll(QStringLiteral("01 03 00 28 00 02"), false, [](const auto &) {});
        // The builder returns no request, which SendWrite turns into the refusal for a bad value.
        // For the box to appear now, Press must run the action at once, even though nothing may be
        // sent yet.
        c.tx.Press(
            [&] { SendWrite(c.tx, false, Refusal::Value, {}, [](std::uint8_t) { return std::optional<QString>(); }); });
        QCOMPARE(c.messages.texts(), QStringList{QStringLiteral("数值无效或超出范围!")});
        QString count = QStringLiteral("01");
        int blanks = 0;
        c.tx.PendingCommand = 7;
        // An action given to Press during a flight runs twice: once to find a refusal, and again
        // when the line is free. The first run must not blank fields, change the id or send, so
        // code placed outside the SendRead and SendWrite steps would take effect both times.
        c.tx.Press([&] {
            SendRead(
                c.tx, 22, {}, [&] { ++blanks; },
                [&](std::uint8_t st) {
                    return std::optional<QString>(
                        QStringLiteral("%1 03 00 28 00 %2").arg(st, 2, 16, QLatin1Char('0')).arg(count));
                });
        });
        QCOMPARE(c.lib.written.size(), 1);
        QCOMPARE(blanks, 0);
        QCOMPARE(c.tx.PendingCommand, 7); // the poll's reply is not decoded by the press's id
        // The builder reads count by reference, so the second run sends 02 although the press was
        // made with 01.
        count = QStringLiteral("02");
        c.arrive(frame(QStringLiteral("01 03 04 00 FD 00 FA")));
        c.tick();
        QCOMPARE(c.lib.written.size(), 2);
        QCOMPARE(c.lib.written.last(), frame(QStringLiteral("01 03 00 28 00 02")));
        QCOMPARE(blanks, 1);
        QCOMPARE(c.tx.PendingCommand, 22);
        QCOMPARE(c.messages.messages.size(), 1); // the refused press never went out
        // Outside a flight a press runs at once.
        c.arrive(frame(QStringLiteral("01 03 04 00 FD 00 FA")));
        c.tick();
        c.tx.Press([&] {
            SendRead(c.tx, 22, {}, {},
                     [](std::uint8_t) { return std::optional<QString>(QStringLiteral("01 03 00 28 00 01")); });
        });
        QCOMPARE(c.lib.written.size(), 3);
    }

    void pollOnAClosedPortGoesNowhere()
    {
        Cycle c(false);
        c.tx.SetSharing(true);
        bool called = false;
        // The result itself tells the caller that the port is closed, so the callback is not
        // called as well.
        QCOMPARE(c.tx.SendPoll(QStringLiteral("01 03 00 28 00 02"), true, [&](const auto &) { called = true; }),
                 cTransaction::PollSent::PortClosed);
        QVERIFY(c.lib.written.isEmpty());
        QVERIFY(!called);
        QVERIFY(c.messages.messages.isEmpty()); // the trend says why, not a box per poll
    }

    // An echoing adapter gives back the request before the reply: the reply is decoded as on a
    // line without echo, and nothing else on the wire changes.
    void echoedExchange_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("echo");
        QTest::addColumn<int>("decided"); // EchoFound after it: -1 unset, 0 no echo, 1 echo
        const QString write10 = QStringLiteral("01 10 00 14 00 03 06 24 03 06 09 05 07");
        // clang-format off
        QTest::newRow("03") << "01 03 00 28 00 02" << "01 03 04 00 FD 00 FA" << false << 0;
        QTest::newRow("03 echoed") << "01 03 00 28 00 02" << "01 03 04 00 FD 00 FA" << true << 1;
        // A good write reply with function 06 is identical to the request, so one copy could be
        // either the echo or the reply, and the verdict stays open. Two copies settle it as an
        // echo.
        QTest::newRow("06") << "01 06 00 1E 00 05" << "01 06 00 1E 00 05" << false << -1;
        QTest::newRow("06 echoed") << "01 06 00 1E 00 05" << "01 06 00 1E 00 05" << true << 1;
        // The reply repeats just the first six bytes of the request, yet a write without an echo
        // still leaves the verdict unset. Among these rows, the plain read is the one that decides
        // for no echo.
        QTest::newRow("10") << write10 << "01 10 00 14 00 03" << false << -1;
        QTest::newRow("10 echoed") << write10 << "01 10 00 14 00 03" << true << 1;
        // clang-format on
    }
    void echoedExchange()
    {
        QFETCH(QString, request);
        QFETCH(QString, reply);
        QFETCH(bool, echo);
        QFETCH(int, decided);
        Cycle c;
        c.tx.PendingCommand = 22;
        // Two rounds are needed: the first finds the echo, and the second shows that a known echo
        // is still removed but its notice is not logged again.
        for (int round = 0; round < 2; ++round) {
            c.tx.SendHexCommand(request);
            // Echo and reply arrive together as one reported frame. For the read that is 8 + 9 =
            // 17 bytes, of which the decoder must see the last 9.
            c.arrive((echo ? frame(request) : QByteArray()) + frame(reply));
            c.tick();
        }
        QCOMPARE(c.lib.written, (QList<QByteArray>{frame(request), frame(request)}));
        QCOMPARE(c.decoded, (QList<QByteArray>{frame(reply), frame(reply)}));
        const QString sent = QStringLiteral("发送: \r\n") + GetHEXString(frame(request));
        const QString got = QStringLiteral("接收: \r\n") + GetHEXString(frame(reply));
        // Found once, logged once; a line without echo logs as it always has.
        const QStringList expected = echo ? QStringList{sent, QStringLiteral("适配器回显: 已自动处理"), got, sent, got}
                                          : QStringList{sent, got, sent, got};
        QCOMPARE(c.monitor, expected);
        QCOMPARE(c.tx.EchoFound().has_value() ? int(*c.tx.EchoFound()) : -1, decided);
    }

    // "显示回显" gives the echo a line of its own before the reply.
    void echoLine()
    {
        Cycle c;
        c.tx.ShowEcho = true;
        c.tx.PendingCommand = 22;
        c.tx.SendHexCommand(QStringLiteral("01 03 00 1E 00 01"));
        c.arrive(frame("01 03 00 1E 00 01") + frame("01 03 02 00 05"));
        c.tick();
        QCOMPARE(
            c.monitor,
            (QStringList{QStringLiteral("发送: \r\n01 03 00 1E 00 01 E4 0C"), QStringLiteral("适配器回显: 已自动处理"),
                         QStringLiteral("回显: \r\n01 03 00 1E 00 01 E4 0C"),
                         QStringLiteral("接收: \r\n") + GetHEXString(frame("01 03 02 00 05"))}));
    }

    // The first read decides; a write with a single copy of its request decides nothing, and its
    // copy is the reply. A new opening of the port decides again.
    void echoDecidedByTheFirstRead()
    {
        Cycle c;
        c.tx.PendingCommand = 22;
        c.tx.SendHexCommand(QStringLiteral("01 06 00 1E 00 05"));
        c.arrive(frame("01 06 00 1E 00 05"));
        c.tick();
        QVERIFY(!c.tx.EchoFound());
        QCOMPARE(c.decoded.size(), 1);
        c.tx.SendHexCommand(QStringLiteral("01 03 00 1E 00 01"));
        c.arrive(frame("01 03 00 1E 00 01") + frame("01 03 02 00 05"));
        c.tick();
        QCOMPARE(c.tx.EchoFound(), std::optional<bool>(true));
        QCOMPARE(c.decoded.value(1), frame("01 03 02 00 05"));
        // Echoing now: the write's copy is the echo, and with no module behind it nothing answers.
        c.tx.SendHexCommand(QStringLiteral("01 06 00 1E 00 05"));
        // The same eight bytes were decoded as a reply at the start of this test. With the port
        // now known to echo, they are removed as the echo, so the decoded count stays at 2 and the
        // request still counts as unanswered.
        c.arrive(frame("01 06 00 1E 00 05"));
        c.tick();
        QCOMPARE(c.decoded.size(), 2);
        c.noReplyTick();
        QCOMPARE(c.noReplies(), 1);
        // Clears the verdict, so the next read is judged afresh; here its reply comes without an
        // echo and the verdict turns to false.
        c.tx.PortOpened();
        QVERIFY(!c.tx.EchoFound());
        c.tx.SendHexCommand(QStringLiteral("01 03 00 1E 00 01"));
        c.arrive(frame("01 03 02 00 05"));
        c.tick();
        QCOMPARE(c.tx.EchoFound(), std::optional<bool>(false));
        QCOMPARE(c.decoded.size(), 3);
    }

    // An echo alone is no reply: the request's own bytes are never decoded as data.
    void echoAloneIsNoReply()
    {
        Cycle c;
        c.tx.PendingCommand = 22;
        c.tx.SendHexCommand(QStringLiteral("01 03 00 28 00 02"));
        c.arrive(frame("01 03 00 28 00 02"));
        c.tick();
        QVERIFY(c.decoded.isEmpty());
        // Removing the echo must not count as an answer. If it did, an adapter that echoes with no
        // device behind it would never lead to a no-reply line.
        QVERIFY(c.noReplyTimer.isActive());
        c.noReplyTick();
        QCOMPARE(c.monitor.last(), QStringLiteral("无应答"));
    }

    // Echo and reply split over the line: in one frame of the cycle, or the echo handed alone.
    void echoWithSplitReply_data()
    {
        QTest::addColumn<bool>("echoAlone");
        QTest::newRow("one frame") << false;
        QTest::newRow("echo alone, then the reply") << true;
    }
    void echoWithSplitReply()
    {
        QFETCH(bool, echoAlone);
        Cycle c;
        c.tx.PendingCommand = 22;
        const QByteArray reply = frame("01 03 04 00 FD 00 FA");
        c.tx.SendHexCommand(QStringLiteral("01 03 00 28 00 02"));
        if (echoAlone) {
            c.arrive(frame("01 03 00 28 00 02"));
            c.tick();
            // The tick takes the echo out of the session but keeps the request open, so the reply
            // that follows in two parts of 3 and 6 bytes is still matched to it.
            QVERIFY(c.decoded.isEmpty());
            c.arrive(reply.left(3));
        } else {
            // Here nothing is handled between the two arrivals, so the echo and both parts of the
            // reply, 8 + 3 + 6 bytes, are judged together.
            c.arrive(frame("01 03 00 28 00 02") + reply.left(3));
        }
        c.arrive(reply.mid(3));
        c.tick();
        QCOMPARE(c.decoded, QList<QByteArray>{reply});
    }

    // On a port taken as echoing, an echo that is not the request is a collision on the bus.
    void echoCollision_data()
    {
        QTest::addColumn<QByteArray>("echo");
        const QByteArray request = frame("01 03 00 28 00 02");
        QByteArray changed = request;
        // Changes the low byte of the register address from 28 to 29 and keeps the old CRC. The
        // length still matches the request, so the echo has to be compared by content.
        changed[3] = char(0x29);
        QTest::newRow("partial echo") << request.left(5);
        QTest::newRow("changed byte") << changed;
        QTest::newRow("partial echo, no reply") << request.left(5);
    }
    void echoCollision()
    {
        QFETCH(QByteArray, echo);
        Cycle c;
        c.tx.PendingCommand = 22;
        const QByteArray reply = frame("01 03 04 00 FD 00 FA");
        c.tx.SendHexCommand(QStringLiteral("01 03 00 28 00 02"));
        // A clean exchange comes first to settle that the port echoes. Without that verdict a
        // wrong echo could not be told from an ordinary garbled reply.
        c.arrive(frame("01 03 00 28 00 02") + reply);
        c.tick();
        QCOMPARE(c.decoded.size(), 1);
        c.tx.SendHexCommand(QStringLiteral("01 03 00 28 00 02"));
        // The first and third rows hold the same five bytes, so the row's name decides whether a
        // reply follows. Where it does, the reply is valid but is still not decoded, because the
        // request may not have reached the bus intact.
        c.arrive(echo + (QTest::currentDataTag() == QByteArray("partial echo, no reply") ? QByteArray() : reply));
        c.tick();
        QCOMPARE(c.decoded.size(), 1);
        QCOMPARE(c.monitor.last(), QStringLiteral("回显与发送不符(总线冲突?)"));
    }

    void replyFitsRequest_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("fits");
        // clang-format off
        QTest::newRow("read") << "01 03 00 28 00 02" << "01 03 04 00 FD 00 FA" << true;
        QTest::newRow("read, other count") << "01 03 00 28 00 01" << "01 03 04 00 FD 00 FA" << false;
        QTest::newRow("read, other station") << "01 03 00 28 00 02" << "02 03 04 00 FD 00 FA" << false;
        // A request to station 0 accepts a reply from a different station, here 5. For other
        // stations the first byte must match, as the row above shows.
        QTest::newRow("station 0 takes any") << "00 03 00 28 00 01" << "05 03 02 00 FD" << true;
        QTest::newRow("exception") << "01 03 00 28 00 02" << "01 83 02" << false;
        QTest::newRow("write echo") << "01 06 00 1E 00 05" << "01 06 00 1E 00 05" << true;
        QTest::newRow("write, other value") << "01 06 00 1E 00 05" << "01 06 00 1E 00 06" << false;
        QTest::newRow("multiple write") << "01 10 00 14 00 03 06 24 03 06 09 05 07" << "01 10 00 14 00 03" << true;
        // The count byte says 4 but 3 data bytes follow. The test frames both texts, so the CRC is
        // right and the length alone gives the mismatch away.
        QTest::newRow("count byte lies") << "01 03 00 28 00 02" << "01 03 04 00 FD 00" << false;
        // The reverse case: the length suits two registers, but the count byte says 2 instead of
        // 4. Checking the total length alone would accept it.
        QTest::newRow("count byte of one register, length of two") << "01 03 00 28 00 02" << "01 03 02 00 FD 00 FA" << false;
        // clang-format on
    }
    void replyFitsRequest()
    {
        QFETCH(QString, request);
        QFETCH(QString, reply);
        QFETCH(bool, fits);
        QCOMPARE(ReplyFitsRequest(frame(request), frame(reply)), fits);
    }
};

QTEST_GUILESS_MAIN(TestTransaction)
#include "test_transaction.moc"
