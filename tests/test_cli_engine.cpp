// The command-line tool's reply recognition (a pure function) and its request/reply engine over
// a scripted serial line with a stepped clock.
#include "fakes.h"
#include "link.h"
#include "replycheck.h"

#include "protocol/codec.h"

#include <QtTest>
#include <map>

using kvt::ExpectedReplyLength;
using kvt::cli::CheckReply;
using kvt::cli::Link;
using kvt::cli::ReplyCheck;
using kvt::test::frame;
using kvt::test::hex;

Q_DECLARE_METATYPE(ReplyCheck::Status)

namespace {

kvt::Request asRequest(const QString &text) { return kvt::Request::FromBytes(hex(text)); }

// A line whose bytes arrive at set times after the request; time moves only in the pump.
struct ScriptedLine
{
    kvt::test::FakeSerialLib lib;
    kvt::test::SteppedTicks ticks;
    std::multimap<std::uint32_t, QByteArray> arrivals; // ms after the next write -> bytes
    std::uint32_t writeAt = 0;
    int writesSeen = 0;
    int pumped = 0;
    Link link{lib, ticks, [this](int ms) { pump(ms); }};

    ScriptedLine()
    {
        lib.present = {1};
        QCOMPARE(link.open(1, {}), 0);
    }
    // Bytes for the n-th request (0 first), at ms after it was written.
    std::map<int, std::multimap<std::uint32_t, QByteArray>> perRequest;
    // The device goes away this many ms after the n-th request.
    std::map<int, std::uint32_t> hangUpAfter;

    void pump(int ms)
    {
        ++pumped;
        QVERIFY(ms > 0);
        // Time runs on in steps of at most 1 ms so that arrivals land where they are scheduled.
        ticks.advance(1);
        deliver();
    }
    void deliver()
    {
        if (lib.written.size() != writesSeen) {
            writesSeen = int(lib.written.size());
            writeAt = ticks.now;
            arrivals = perRequest[writesSeen - 1];
        }
        for (auto it = arrivals.begin(); it != arrivals.end() && it->first <= ticks.now - writeAt;) {
            lib.queueRead(it->second);
            it = arrivals.erase(it);
        }
        const auto h = hangUpAfter.find(writesSeen - 1);
        if (h != hangUpAfter.end() && h->second <= ticks.now - writeAt) {
            lib.hangUp(1);
            hangUpAfter.erase(h);
        }
    }
};

} // namespace

class TestCliEngine : public QObject
{
    Q_OBJECT

private slots:
    void expectedLength_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("length");
        QTest::newRow("03 one register") << "01 03 00 1E 00 01" << 7;
        QTest::newRow("03 four registers") << "01 03 02 A8 00 04" << 13;
        QTest::newRow("03 count high byte counts") << "01 03 00 00 01 00" << 5 + 512;
        QTest::newRow("06") << "01 06 00 17 00 01" << 8;
        QTest::newRow("10") << "01 10 00 14 00 03 06 24 03 06 09 05 07" << 8;
        QTest::newRow("unknown function") << "01 04 00 00 00 01" << 0;
        QTest::newRow("too short") << "01" << 0;
    }
    void expectedLength()
    {
        QFETCH(QString, request);
        QFETCH(int, length);
        QCOMPARE(ExpectedReplyLength(kvt::Request::FromBytes(hex(request))), length);
    }

    void checkReply_data()
    {
        QTest::addColumn<QString>("request");
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<ReplyCheck::Status>("status");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<int>("exceptionCode");

        const QString rd = QStringLiteral("01 03 00 1E 00 01");
        QTest::newRow("complete") << rd << frame("01 03 02 00 05") << ReplyCheck::Valid << 0 << 0;
        QTest::newRow("one byte short") << rd << frame("01 03 02 00 05").left(6) << ReplyCheck::Incomplete << 0 << 0;
        QTest::newRow("nothing") << rd << QByteArray() << ReplyCheck::Incomplete << 0 << 0;
        QByteArray bad = frame("01 03 02 00 05");
        bad[6] = char(bad[6] ^ 0x01);
        QTest::newRow("bad crc") << rd << bad << ReplyCheck::BadCrc << 0 << 0;
        QTest::newRow("other station") << rd << frame("02 03 02 00 05") << ReplyCheck::Mismatch << 0 << 0;
        QTest::newRow("other function") << rd << frame("01 04 02 00 05") << ReplyCheck::Mismatch << 0 << 0;
        QTest::newRow("byte count not the request's")
            << rd << frame("01 03 04 00 05") << ReplyCheck::Mismatch << 0 << 0;
        QTest::newRow("exception") << rd << frame("01 83 02") << ReplyCheck::Valid << 0 << 2;
        QTest::newRow("exception of another function") << rd << frame("01 86 02") << ReplyCheck::Mismatch << 0 << 0;
        QTest::newRow("noise before the reply")
            << rd << hex("FF 00") + frame("01 03 02 00 05") << ReplyCheck::Valid << 2 << 0;
        QTest::newRow("broadcast request takes any station")
            << "00 03 00 00 00 05" << frame("07 03 0A 11 3A 01 03 12 34 00 07 00 06") << ReplyCheck::Valid << 0 << 0;
        QTest::newRow("06 echo") << "01 06 00 17 00 01" << frame("01 06 00 17 00 01") << ReplyCheck::Valid << 0 << 0;
        QTest::newRow("06 echo with another value")
            << "01 06 00 17 00 01" << frame("01 06 00 17 00 00") << ReplyCheck::Mismatch << 0 << 0;
        QTest::newRow("10 echo") << "01 10 00 F0 00 07 0E 00 24 00 03 00 06 00 09 00 05 00 03 00 07"
                                 << frame("01 10 00 F0 00 07") << ReplyCheck::Valid << 0 << 0;
        QTest::newRow("10 echo of another count") << "01 10 00 F0 00 07 0E 00 24 00 03 00 06 00 09 00 05 00 03 00 07"
                                                  << frame("01 10 00 F0 00 06") << ReplyCheck::Mismatch << 0 << 0;
        QTest::newRow("unknown function, good crc")
            << "01 04 00 00 00 01" << frame("01 04 02 12 34") << ReplyCheck::Unframed << 0 << 0;
        QTest::newRow("unknown function, bad crc")
            << "01 04 00 00 00 01" << hex("01 04 02 12 34 00 00") << ReplyCheck::BadCrc << 0 << 0;
        QTest::newRow("good crc, two bytes too many")
            << rd << frame("01 03 04 00 05 00 06") << ReplyCheck::WrongLength << 0 << 0;
        QTest::newRow("good crc, two bytes short")
            << "01 03 00 1E 00 02" << frame("01 03 02 00 05") << ReplyCheck::WrongLength << 0 << 0;
        QTest::newRow("06 echo, good crc, too long")
            << "01 06 00 17 00 01" << frame("01 06 00 17 00 01 00") << ReplyCheck::WrongLength << 0 << 0;
    }
    void checkReply()
    {
        QFETCH(QString, request);
        QFETCH(QByteArray, received);
        QFETCH(ReplyCheck::Status, status);
        QFETCH(int, skipped);
        QFETCH(int, exceptionCode);
        // The request may come with or without its CRC.
        for (const QByteArray &req : {hex(request), frame(request)}) {
            const ReplyCheck c = CheckReply(req, received);
            QCOMPARE(c.status, status);
            if (status == ReplyCheck::Valid) {
                QCOMPARE(c.skipped, skipped);
                QCOMPARE(c.frame, received.mid(skipped));
                QCOMPARE(c.exception, exceptionCode != 0);
                QCOMPARE(int(c.exceptionCode), exceptionCode);
            }
        }
    }

    // Every cut of arbitrary bytes: never a crash, and Valid only for a frame that checks out.
    void checkReplyNeverTrustsBadBytes()
    {
        QByteArray junk;
        quint32 seed = 12345;
        for (int i = 0; i < 300; ++i) {
            seed = seed * 1103515245u + 12345u;
            junk.append(char(seed >> 16));
        }
        const QByteArray req = hex("01 03 00 28 00 02");
        for (int from = 0; from < 60; ++from)
            for (int len = 0; len < 40; ++len) {
                const ReplyCheck c = CheckReply(req, junk.mid(from, len));
                if (c.status == ReplyCheck::Valid)
                    QVERIFY(kvt::CheckCRC(c.frame, int(c.frame.size())));
            }
    }

    void replyInPiecesCompletesByLength()
    {
        ScriptedLine s;
        const QByteArray reply = frame("01 03 04 00 FB 02 76");
        s.perRequest[0] = {{3, reply.left(2)}, {9, reply.mid(2, 5)}, {15, reply.mid(7)}};
        const auto o = s.link.transact(asRequest("01 03 00 28 00 02"));
        QCOMPARE(o.exit, int(kvt::cli::ExitOk));
        QCOMPARE(o.reply, reply);
        QCOMPARE(s.lib.written.value(0), frame("01 03 00 28 00 02"));
        // Done when the last piece came, not at the timeout nor after a silence.
        QVERIFY2(s.ticks.now < 20, qPrintable(QString::number(s.ticks.now)));
    }

    void staleBytesAreDroppedBeforeTheRequest()
    {
        ScriptedLine s;
        s.lib.queueRead(frame("01 03 02 00 09")); // an old answer still in the driver
        s.perRequest[0] = {{4, frame("01 03 02 00 05")}};
        const auto o = s.link.transact(asRequest("01 03 00 1E 00 01"));
        QCOMPARE(o.exit, int(kvt::cli::ExitOk));
        QCOMPARE(o.reply, frame("01 03 02 00 05"));
    }

    void outcomes_data()
    {
        QTest::addColumn<QByteArray>("reply");
        QTest::addColumn<int>("retries");
        QTest::addColumn<int>("exit");
        QTest::addColumn<int>("writes");
        QTest::addColumn<QString>("message");
        QByteArray bad = frame("01 03 02 00 05");
        bad[5] = char(bad[5] ^ 0x10);
        QTest::newRow("no reply") << QByteArray() << 0 << 2 << 1 << "no reply within 500 ms";
        QTest::newRow("no reply, two retries") << QByteArray() << 2 << 2 << 3 << "no reply within 500 ms";
        QTest::newRow("bad crc") << bad << 0 << 4 << 1 << "CRC";
        QTest::newRow("bad crc, retried") << bad << 1 << 4 << 2 << "CRC";
        QTest::newRow("other station") << frame("02 03 02 00 05") << 0 << 4 << 1 << "does not match";
        QTest::newRow("half a reply") << frame("01 03 02 00 05").left(4) << 0 << 4 << 1 << "incomplete";
        QTest::newRow("exception is not retried") << frame("01 83 02") << 3 << 3 << 1 << "02: illegal data address";
        QTest::newRow("illegal function") << frame("01 83 01") << 0 << 3 << 1 << "01: illegal function";
        QTest::newRow("illegal data value") << frame("01 83 03") << 0 << 3 << 1 << "03: illegal data value";
        QTest::newRow("device failure") << frame("01 83 04") << 0 << 3 << 1 << "04: device failure";
    }
    void outcomes()
    {
        QFETCH(QByteArray, reply);
        QFETCH(int, retries);
        QFETCH(int, exit);
        QFETCH(int, writes);
        QFETCH(QString, message);
        ScriptedLine s;
        s.link.retries = retries;
        for (int i = 0; i < 5; ++i)
            if (!reply.isEmpty())
                s.perRequest[i] = {{5, reply}};
        const auto o = s.link.transact(asRequest("01 03 00 1E 00 01"));
        QCOMPARE(o.exit, exit);
        QCOMPARE(int(s.lib.written.size()), writes);
        QVERIFY2(o.message.contains(message), qPrintable(o.message));
        // A frame that can't become good is given up after a short silence, not the full timeout.
        if (exit == 4 && reply.size() >= 7)
            QVERIFY2(s.ticks.now < std::uint32_t(writes * 100), qPrintable(QString::number(s.ticks.now)));
        if (exit == 2)
            QVERIFY(s.ticks.now >= std::uint32_t(writes * 500));
    }

    void retryRecoversAfterABadReply()
    {
        ScriptedLine s;
        s.link.retries = 1;
        QByteArray bad = frame("01 03 02 00 05");
        bad[6] = char(bad[6] ^ 0x01);
        s.perRequest[0] = {{5, bad}};
        s.perRequest[1] = {{5, frame("01 03 02 00 05")}};
        const auto o = s.link.transact(asRequest("01 03 00 1E 00 01"));
        QCOMPARE(o.exit, 0);
        QCOMPARE(o.reply, frame("01 03 02 00 05"));
        QCOMPARE(s.lib.written.size(), 2);
    }

    void timeoutIsTheOneAsked()
    {
        ScriptedLine s;
        s.link.timeoutMs = 120;
        s.perRequest[0] = {{130, frame("01 03 02 00 05")}};
        QCOMPARE(s.link.transact(asRequest("01 03 00 1E 00 01")).exit, 2);
        QVERIFY(s.ticks.now >= 120 && s.ticks.now < 125);
        ScriptedLine t;
        t.link.timeoutMs = 140;
        t.perRequest[0] = {{130, frame("01 03 02 00 05")}};
        QCOMPARE(t.link.transact(asRequest("01 03 00 1E 00 01")).exit, 0);
    }

    void traceShowsBothFramesInTheMonitorsForm()
    {
        ScriptedLine s;
        QStringList lines;
        s.link.trace = [&](const QString &l) { lines << l; };
        s.perRequest[0] = {{2, frame("01 03 02 00 05")}};
        QCOMPARE(s.link.transact(asRequest("01 03 00 1E 00 01")).exit, 0);
        QCOMPARE(lines,
                 (QStringList{QStringLiteral("发送: "), QStringLiteral("01 03 00 1E 00 01 E4 0C"),
                              QStringLiteral("接收: "), kvt::GetHEXString(frame("01 03 02 00 05"))}));
    }

    // A device that goes away ends the request at once, is not retried, and ends every later one.
    void lostPortEndsAtOnce_data()
    {
        QTest::addColumn<int>("retries");
        QTest::addColumn<int>("hangUpMs");
        QTest::newRow("while waiting") << 0 << 30;
        QTest::newRow("with retries") << 3 << 30;
        QTest::newRow("after part of the reply") << 0 << 10;
    }
    void lostPortEndsAtOnce()
    {
        QFETCH(int, retries);
        QFETCH(int, hangUpMs);
        ScriptedLine s;
        s.link.retries = retries;
        s.link.timeoutMs = 60000;
        s.link.device = QStringLiteral("/dev/ttyUSB0");
        s.perRequest[0] = {{5, frame("01 03 02 00 05").left(3)}};
        s.hangUpAfter[0] = std::uint32_t(hangUpMs);
        const auto o = s.link.transact(asRequest("01 03 00 1E 00 01"));
        QCOMPARE(o.exit, int(kvt::cli::ExitPort));
        QCOMPARE(o.message, QStringLiteral("the port went away (adapter unplugged?): /dev/ttyUSB0"));
        QVERIFY2(s.ticks.now <= std::uint32_t(hangUpMs + 2), qPrintable(QString::number(s.ticks.now)));
        QCOMPARE(s.lib.written.size(), 1);
        QVERIFY(s.link.lost());
        // The next request fails the same way without touching the line.
        const int readsBefore = s.lib.count(QStringLiteral("sio_read"));
        const auto again = s.link.exchange(asRequest("01 03 00 1E 00 01"));
        QCOMPARE(again.exit, int(kvt::cli::ExitPort));
        QCOMPARE(s.lib.written.size(), 1);
        QCOMPARE(s.lib.count(QStringLiteral("sio_read")), readsBefore);
        s.link.close();
    }

    // Bytes behind a good reply fail the exchange; a quiet line after it passes.
    void bytesAfterTheReply_data()
    {
        QTest::addColumn<QByteArray>("second");
        QTest::addColumn<int>("secondMs");
        QTest::addColumn<int>("exit");
        const QByteArray reply = frame("01 03 02 00 05");
        QTest::newRow("doubled 5 ms apart") << reply << 9 << 4;
        QTest::newRow("doubled in the same read") << reply << 4 << 4;
        QTest::newRow("one stray byte 15 ms on") << hex("00") << 19 << 4;
        QTest::newRow("a late copy after the quiet time") << reply << 40 << 0;
    }
    void bytesAfterTheReply()
    {
        QFETCH(QByteArray, second);
        QFETCH(int, secondMs);
        QFETCH(int, exit);
        ScriptedLine s;
        QStringList lines;
        s.link.trace = [&](const QString &l) { lines << l; };
        const QByteArray reply = frame("01 03 02 00 05");
        s.perRequest[0] = {{4, reply}, {std::uint32_t(secondMs), second}};
        const auto o = s.link.exchange(asRequest("01 03 00 1E 00 01"));
        QCOMPARE(o.exit, exit);
        QCOMPARE(s.link.quietMs(), 20);
        if (exit == 4) {
            QCOMPARE(o.message, QStringLiteral("unexpected bytes after the reply: ") + kvt::GetHEXString(second));
            QVERIFY(o.reply.isEmpty());
        } else {
            QCOMPARE(o.reply, reply);
            // A copy that comes later still never reaches the next request.
            s.ticks.advance(30);
            s.deliver();
            s.perRequest[1] = {{4, frame("01 03 02 00 07")}};
            const auto next = s.link.exchange(asRequest("01 03 00 1E 00 01"));
            QCOMPARE(next.exit, 0);
            QCOMPARE(next.reply, frame("01 03 02 00 07"));
            QVERIFY(lines.contains(QStringLiteral("丢弃: ")));
            QCOMPARE(lines.at(lines.indexOf(QStringLiteral("丢弃: ")) + 1), kvt::GetHEXString(reply));
        }
    }

    void quietTimeFollowsTheRate_data()
    {
        QTest::addColumn<int>("baud");
        QTest::addColumn<int>("quiet");
        QTest::newRow("115200") << 115200 << 20;
        QTest::newRow("9600") << 9600 << 20;
        QTest::newRow("1200") << 1200 << 33; // 3.5 characters of 11 bits
        QTest::newRow("300") << 300 << 129;
    }
    void quietTimeFollowsTheRate()
    {
        QFETCH(int, baud);
        QFETCH(int, quiet);
        kvt::test::FakeSerialLib lib;
        kvt::test::SteppedTicks ticks;
        lib.present = {1};
        Link link(lib, ticks, [](int) {});
        QCOMPARE(link.open(1, {baud, 0, 1}), 0);
        QCOMPARE(link.quietMs(), quiet);
    }

    // A reply that comes after the time-out is discarded before the next request is sent and
    // before the port is closed, so neither the next request nor the next program takes it.
    void lateReplyAfterATimeout()
    {
        ScriptedLine s;
        QStringList lines;
        s.link.trace = [&](const QString &l) { lines << l; };
        s.link.timeoutMs = 200;
        const QByteArray late = frame("01 03 02 00 01");
        s.perRequest[0] = {{300, late}};
        QCOMPARE(s.link.exchange(asRequest("01 03 00 1E 00 01")).exit, int(kvt::cli::ExitNoReply));
        s.perRequest[1] = {{4, frame("01 03 02 0E 10")}};
        const auto o = s.link.exchange(asRequest("01 03 00 19 00 01"));
        QCOMPARE(o.exit, 0);
        QCOMPARE(o.reply, frame("01 03 02 0E 10"));
        // Sent again only once the line had been quiet for 250 ms after the late reply.
        QCOMPARE(s.lib.written.size(), 2);
        QVERIFY2(s.writeAt >= 300 + Link::SettleQuietMs, qPrintable(QString::number(s.writeAt)));
        QCOMPARE(lines.mid(2, 2), (QStringList{QStringLiteral("丢弃: "), kvt::GetHEXString(late)}));

        ScriptedLine t;
        t.link.timeoutMs = 200;
        t.perRequest[0] = {{300, late}};
        QCOMPARE(t.link.exchange(asRequest("01 03 00 1E 00 01")).exit, int(kvt::cli::ExitNoReply));
        t.link.close();
        QVERIFY(t.lib.reads.empty()); // taken off the line before the port was let go
        QVERIFY(t.ticks.now >= 300 + Link::SettleQuietMs);
    }

    // A line that never goes quiet after a time-out holds the link at most 2 s more.
    void settleIsBounded()
    {
        ScriptedLine s;
        s.link.timeoutMs = 100;
        s.perRequest[0] = {};
        for (std::uint32_t ms = 150; ms < 5000; ms += 50)
            s.perRequest[0].insert({ms, hex("FF")});
        QCOMPARE(s.link.exchange(asRequest("01 03 00 1E 00 01")).exit, int(kvt::cli::ExitNoReply));
        const std::uint32_t timedOut = s.ticks.now;
        s.link.close();
        QVERIFY(s.ticks.now - timedOut <= std::uint32_t(Link::SettleMaxMs + 2));
        QVERIFY(s.ticks.now - timedOut >= std::uint32_t(Link::SettleMaxMs));
    }

    void wrongLengthIsNamed()
    {
        ScriptedLine s;
        s.perRequest[0] = {{4, frame("01 03 04 00 05 00 06")}};
        const auto o = s.link.exchange(asRequest("01 03 00 1E 00 01"));
        QCOMPARE(o.exit, int(kvt::cli::ExitBadReply));
        QVERIFY2(o.message.startsWith(QStringLiteral("reply of 9 bytes where 7 were expected")), qPrintable(o.message));
    }

    // A noted signal ends any wait of the link with 128 + its number and no message.
    void signalEndsTheWait_data()
    {
        QTest::addColumn<int>("sig");
        QTest::addColumn<int>("atMs");
        QTest::newRow("SIGINT while waiting for the reply") << 2 << 50;
        QTest::newRow("SIGTERM while waiting for the reply") << 15 << 50;
        QTest::newRow("SIGINT in the quiet time") << 2 << 10;
    }
    void signalEndsTheWait()
    {
        QFETCH(int, sig);
        QFETCH(int, atMs);
        kvt::cli::ClearSignal();
        ScriptedLine s;
        s.link.timeoutMs = 60000;
        s.link.retries = 2;
        std::uint32_t noted = 0;
        Link link(s.lib, s.ticks, [&](int) {
            s.pump(1);
            if (s.ticks.now == std::uint32_t(atMs)) {
                kvt::cli::NoteSignal(sig);
                noted = s.ticks.now;
            }
        });
        s.link.close();
        QCOMPARE(link.open(1, {}), 0);
        s.perRequest[0] = {{4, frame("01 03 02 00 05")}};
        if (atMs > 20)
            s.perRequest[0].clear();
        const auto o = link.exchange(asRequest("01 03 00 1E 00 01"));
        kvt::cli::ClearSignal();
        QCOMPARE(o.exit, 128 + sig);
        QVERIFY(o.message.isEmpty());
        QCOMPARE(s.lib.written.size(), 1);
        QVERIFY(s.ticks.now <= noted + 1);
    }

    // A run's exchanges follow each other without a wait; its quiet time comes once, at the end.
    void runWaitsOnceAtItsEnd()
    {
        ScriptedLine s;
        for (int i = 0; i < 10; ++i) {
            s.perRequest[i] = {{4, frame("01 03 02 00 05")}};
            QCOMPARE(s.link.next(asRequest("01 03 00 1E 00 01")).exit, 0);
        }
        QCOMPARE(s.lib.written.size(), 10);
        const std::uint32_t exchanged = s.ticks.now;
        QVERIFY2(exchanged < 10 * 10, qPrintable(QString::number(exchanged)));
        QVERIFY(!s.link.finish());
        QVERIFY(s.ticks.now - exchanged >= std::uint32_t(s.link.quietMs()));
        // Nothing came since: the next finish waits no more.
        const std::uint32_t finished = s.ticks.now;
        QVERIFY(!s.link.finish());
        QCOMPARE(s.ticks.now, finished);
    }

    // Bytes on the line when the next request is due fail it unsent; a copy within the quiet
    // time fails the run's end. Before the run's first request, old bytes are only discarded.
    void strayBytesFailTheRun_data()
    {
        QTest::addColumn<int>("copyMs"); // after the request; -1: before the next request
        QTest::addColumn<bool>("atEnd");
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("stray"); // hex; empty: a copy of the reply
        QTest::addColumn<QString>("where");
        QTest::newRow("in the reply's read") << 4 << false << 4 << ""
                                             << "after";
        QTest::newRow("before the next request") << -1 << false << 4 << ""
                                                 << "after";
        QTest::newRow("noise before the next request") << -1 << false << 4 << "FF 00 3A"
                                                       << "before";
        QTest::newRow("within the quiet time") << 15 << true << 4 << ""
                                               << "after";
        QTest::newRow("after the quiet time") << 60 << true << 0 << ""
                                              << "after";
    }
    void strayBytesFailTheRun()
    {
        QFETCH(int, copyMs);
        QFETCH(bool, atEnd);
        QFETCH(int, exit);
        QFETCH(QString, stray);
        QFETCH(QString, where);
        ScriptedLine s;
        const QByteArray reply = frame("01 03 02 00 05");
        const QByteArray extra = stray.isEmpty() ? reply : hex(stray);
        s.lib.queueRead(hex("FF FF")); // from an earlier program: not this run's
        s.perRequest[0] = {{4, reply}};
        if (copyMs >= 0)
            s.perRequest[0].insert({std::uint32_t(copyMs), extra});
        QCOMPARE(s.link.next(asRequest("01 03 00 1E 00 01")).exit, 0);
        if (copyMs < 0)
            s.lib.queueRead(extra);
        kvt::cli::Outcome o;
        if (atEnd) {
            const auto end = s.link.finish();
            o = end ? *end : kvt::cli::Outcome{};
        } else {
            s.perRequest[1] = {{4, frame("01 03 02 00 07")}};
            o = s.link.next(asRequest("01 03 00 1F 00 01"));
            QCOMPARE(s.lib.written.size(), exit == 4 ? 1 : 2);
        }
        QCOMPARE(o.exit, exit);
        if (exit == 4)
            QCOMPARE(o.message,
                     QStringLiteral("unexpected bytes %1 the reply: ").arg(where) + kvt::GetHEXString(extra));
    }

    // The quiet time covers twice the module's longest turnaround, so that its own reply,
    // displaced by a copy, still comes within it; the guard sets its floor, 0 turns it off.
    void quietTimeFollowsTheModule_data()
    {
        QTest::addColumn<int>("guard");
        QTest::addColumn<int>("replyMs");
        QTest::addColumn<int>("quiet");
        // 8 bytes at 9600 bit/s take 9 ms on the line: a reply at 39 ms is 30 ms of the module's.
        QTest::newRow("quick module") << 20 << 12 << 20;
        QTest::newRow("30 ms module") << 20 << 39 << 60;
        QTest::newRow("guard above it") << 100 << 39 << 100;
        QTest::newRow("guard off") << 0 << 39 << 0;
    }
    void quietTimeFollowsTheModule()
    {
        QFETCH(int, guard);
        QFETCH(int, replyMs);
        QFETCH(int, quiet);
        ScriptedLine s;
        s.link.guardMs = guard;
        s.perRequest[0] = {{std::uint32_t(replyMs), frame("01 03 02 00 05")}};
        QCOMPARE(s.link.next(asRequest("01 03 00 1E 00 01")).exit, 0);
        QVERIFY2(std::abs(s.link.quietMs() - quiet) <= 2, qPrintable(QString::number(s.link.quietMs())));
        const std::uint32_t replied = s.ticks.now;
        QVERIFY(!s.link.finish());
        QVERIFY(s.ticks.now - replied + 1 >= std::uint32_t(s.link.quietMs()));
        if (guard == 0)
            QCOMPARE(s.ticks.now, replied);
    }

    // An echoing adapter: the request comes back ahead of the reply. Known (on) or found by the
    // first read (auto), it is taken off and the reply is the one of a clean line; a changed or
    // cut echo is a collision. A write's own exchange never decides: before a read, its echo is
    // its reply (a run's next() reads first, below).
    void echo_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("request");
        QTest::addColumn<QString>("reply");
        QTest::addColumn<QString>("echo"); // as it comes back; empty: the request itself
        QTest::addColumn<bool>("split");   // the reply in two pieces, 5 ms apart
        QTest::addColumn<int>("exit");
        QTest::addColumn<bool>("echoing"); // the link's decision afterwards
        const QString rd = QStringLiteral("01 03 00 1E 00 01"), wr = QStringLiteral("01 06 00 17 00 01");
        const QString wm = QStringLiteral("01 10 00 14 00 03 06 00 24 00 03 00 06");
        // clang-format off
        QTest::newRow("03, on") << "on" << rd << "01 03 02 00 05" << "" << false << 0 << true;
        QTest::newRow("06, on") << "on" << wr << wr << "" << false << 0 << true;
        QTest::newRow("10, on") << "on" << wm << "01 10 00 14 00 03" << "" << false << 0 << true;
        QTest::newRow("03, auto decides") << "auto" << rd << "01 03 02 00 05" << "" << false << 0 << true;
        QTest::newRow("03, auto, split reply") << "auto" << rd << "01 03 02 00 05" << "" << true << 0 << true;
        QTest::newRow("03, on, a changed byte") << "on" << rd << "01 03 02 00 05" << "01 03 00 1F 00 01" << false << 4 << true;
        QTest::newRow("03, on, cut echo") << "on" << rd << "01 03 02 00 05" << "01 03 00" << false << 4 << true;
        QTest::newRow("06, auto: no decision") << "auto" << wr << wr << "" << false << 0 << false;
        QTest::newRow("03, off") << "off" << rd << "01 03 02 00 05" << "-" << false << 0 << false;
        QTest::newRow("03, auto, no echo") << "auto" << rd << "01 03 02 00 05" << "-" << false << 0 << false;
        // clang-format on
    }
    void echo()
    {
        QFETCH(QString, mode);
        QFETCH(QString, request);
        QFETCH(QString, reply);
        QFETCH(QString, echo);
        QFETCH(bool, split);
        QFETCH(int, exit);
        QFETCH(bool, echoing);
        ScriptedLine s;
        QStringList lines;
        s.link.trace = [&](const QString &l) { lines << l; };
        s.link.echo = mode == QLatin1String("on") ? Link::Echo::On
            : mode == QLatin1String("off")        ? Link::Echo::Off
                                                  : Link::Echo::Auto;
        const QByteArray back = echo == QLatin1String("-") ? QByteArray()
            : echo.isEmpty()                               ? frame(request)
            : echo.count(QLatin1Char(' ')) == 5            ? frame(echo)
                                                           : hex(echo);
        const QByteArray r = frame(reply);
        s.perRequest[0] = {{1, back}};
        if (split)
            s.perRequest[0].insert({{6, r.left(3)}, {11, r.mid(3)}});
        else
            s.perRequest[0].insert({6, r});
        const auto o = s.link.transact(asRequest(request));
        QCOMPARE(o.exit, exit);
        if (exit == 0) {
            QCOMPARE(o.reply, r);
        } else {
            QCOMPARE(o.message, QStringLiteral("echo differs from the request (bus collision?)"));
        }
        QCOMPARE(s.link.echoing(), echoing);
        QCOMPARE(lines.contains(QStringLiteral("适配器回显: 已自动处理")), mode == QLatin1String("auto") && echoing);
        if (exit == 0 && !back.isEmpty() && echoing) {
            QVERIFY(lines.contains(QStringLiteral("回显: ")));
            QCOMPARE(lines.at(lines.indexOf(QStringLiteral("回显: ")) + 1), kvt::GetHEXString(back));
        }
        // A write with no decision took its echo for the reply: the reply behind it is stray.
        if (mode == QLatin1String("auto") && !echoing && !back.isEmpty())
            QVERIFY(s.link.finish());
        else if (exit == 0)
            QVERIFY(!s.link.finish());
    }

    // A run whose first exchange is a write, the echo still undecided: the station address is
    // read first, so that an echo with no module behind it is no reply rather than a success.
    // Told the mode, the write goes alone; once decided, later writes go alone too.
    void firstWriteDecidesTheEcho_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("request");
        QTest::addColumn<bool>("echoes"); // the adapter gives back what is sent
        QTest::addColumn<bool>("module"); // a module answers behind it
        QTest::addColumn<int>("exit");
        QTest::addColumn<int>("writes"); // frames on the line for the one write
        const QString wr = QStringLiteral("01 06 00 17 00 01");
        const QString wm = QStringLiteral("01 10 00 14 00 03 06 00 24 00 03 00 06");
        // clang-format off
        QTest::newRow("06, echo, module") << "auto" << wr << true << true << 0 << 2;
        QTest::newRow("10, echo, module") << "auto" << wm << true << true << 0 << 2;
        QTest::newRow("06, echo, no module") << "auto" << wr << true << false << 2 << 1;
        QTest::newRow("10, echo, no module") << "auto" << wm << true << false << 2 << 1;
        QTest::newRow("06, clean line") << "auto" << wr << false << true << 0 << 2;
        QTest::newRow("06, clean line, no module") << "auto" << wr << false << false << 2 << 1;
        QTest::newRow("06, told on") << "on" << wr << true << true << 0 << 1;
        QTest::newRow("06, told on, no module") << "on" << wr << true << false << 2 << 1;
        QTest::newRow("06, told off") << "off" << wr << false << true << 0 << 1;
        // clang-format on
    }
    void firstWriteDecidesTheEcho()
    {
        QFETCH(QString, mode);
        QFETCH(QString, request);
        QFETCH(bool, echoes);
        QFETCH(bool, module);
        QFETCH(int, exit);
        QFETCH(int, writes);
        ScriptedLine s;
        s.link.echo = mode == QLatin1String("on") ? Link::Echo::On
            : mode == QLatin1String("off")        ? Link::Echo::Off
                                                  : Link::Echo::Auto;
        const QByteArray read = frame(QStringLiteral("01 03 00 1E 00 01"));
        const kvt::Request w = asRequest(request);
        const QByteArray wReply = frame(w.function == 0x06 ? request : QStringLiteral("01 10 00 14 00 03"));
        // Each frame on the line: its echo at once, the module's reply 6 ms on.
        const auto script = [&](int n, const QByteArray &sent, const QByteArray &reply) {
            if (echoes)
                s.perRequest[n].insert({1, sent});
            if (module)
                s.perRequest[n].insert({6, reply});
        };
        const bool reads = mode == QLatin1String("auto");
        if (reads)
            script(0, read, frame(QStringLiteral("01 03 02 00 01")));
        script(reads ? 1 : 0, w.frame(), wReply);
        script(reads ? 2 : 1, w.frame(), wReply); // a second write in the same run
        const auto o = s.link.next(w);
        QCOMPARE(o.exit, exit);
        QCOMPARE(int(s.lib.written.size()), exit == 0 ? writes : 1);
        if (reads)
            QCOMPARE(s.lib.written.first(), read);
        if (exit != 0) {
            QVERIFY2(o.message.startsWith(QStringLiteral("no reply")), qPrintable(o.message));
            return;
        }
        QCOMPARE(s.lib.written.last(), w.frame());
        QCOMPARE(o.reply, wReply);
        QCOMPARE(s.link.echoing(), echoes);
        QVERIFY(!s.link.echoUndecided());
        QCOMPARE(s.link.next(w).exit, 0);
        QCOMPARE(int(s.lib.written.size()), writes + 1);
        QVERIFY(!s.link.finish());
    }

    void openSetsTheLineAndRefusesUnknownRates()
    {
        kvt::test::FakeSerialLib lib;
        kvt::test::SteppedTicks ticks;
        lib.present = {2};
        Link link(lib, ticks, [](int) {});
        QCOMPARE(link.open(2, {19200, 2, 2}), 0);
        QCOMPARE(lib.lastMode, kvt::sio::BIT_8 | kvt::sio::STOP_2 | kvt::sio::P_EVEN);
        link.close();
        QCOMPARE(link.open(2, {9600, 1, 1}), 0);
        QCOMPARE(lib.lastMode, kvt::sio::BIT_8 | kvt::sio::STOP_1 | kvt::sio::P_ODD);
        link.close();
        const int opensBefore = lib.count(QStringLiteral("sio_open"));
        QVERIFY(link.open(2, {56000, 0, 1}) != 0);
        QCOMPARE(lib.count(QStringLiteral("sio_open")), opensBefore); // refused before the port is touched
        QVERIFY(link.open(3, {}) != 0);
        QVERIFY(!link.isOpen());
    }
};

QTEST_GUILESS_MAIN(TestCliEngine)
#include "test_cli_engine.moc"
