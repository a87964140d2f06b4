// One exchange: the request as values and its bytes, the length of a request frame, and every
// answer of the reply matcher the window, the command line and the simulated module go by.
#include "fakes.h"

#include "protocol/exchange.h"

#include <QtTest>

using kvt::ExpectedReplyLength;
using kvt::MatchReply;
using kvt::ReplyMatch;
using kvt::Request;
using kvt::RequestFrameLength;
using kvt::test::frame;
using kvt::test::hex;

// Lets QtTest carry these types as data columns and hand them back through QFETCH.
Q_DECLARE_METATYPE(Request)
Q_DECLARE_METATYPE(ReplyMatch::Answer)
Q_DECLARE_METATYPE(ReplyMatch::Field)

class TestExchange : public QObject
{
    Q_OBJECT

private slots:
    // The text column is the request without its CRC; replyLength counts the whole reply with it.
    // A read of n registers is answered by station, function, byte count, 2n data bytes and two
    // CRC bytes: 5 + 2 * 1 = 7.
    void requestBytes_data()
    {
        QTest::addColumn<Request>("request");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("replyLength");
        // clang-format off
        QTest::newRow("read") << Request::Read(1, 0x1E, 1) << "01 03 00 1E 00 01" << 7;
        // A count of 0x0100 is 256 registers, so 512 data bytes. Were the high byte of the count
        // lost, the length would come out as 5.
        QTest::newRow("read, count high byte") << Request::Read(0x2C, 0x02A8, 0x0100) << "2C 03 02 A8 01 00" << 5 + 512;
        // A single write is answered by its own echo: six bytes and the CRC.
        QTest::newRow("write") << Request::WriteSingle(1, 0x25, 0xA55A) << "01 06 00 25 A5 5A" << 8;
        // Only the register values are given: six bytes make a count of 3 and a byte count of 06.
        // The reply repeats address and count but no values, so it is 8 bytes whatever the number
        // written.
        QTest::newRow("write multiple") << Request::WriteMultiple(1, 0x14, hex("00 24 00 03 00 06"))
                                        << "01 10 00 14 00 03 06 00 24 00 03 00 06" << 8;
        // The extra byte stays in the request and goes into its frame, yet the reply length still
        // follows from the count field: 5 + 2 = 7.
        QTest::newRow("typed read, a byte too many") << Request::FromBytes(hex("01 03 00 1E 00 01 FF"))
                                                     << "01 03 00 1E 00 01 FF" << 7;
        // Without a register count the reply length cannot be worked out, and 0 stands for not
        // known.
        QTest::newRow("typed read, too short") << Request::FromBytes(hex("01 03 00 1E")) << "01 03 00 1E" << 0;
        // The request is complete, but its function is not one whose reply length is worked out,
        // so this is 0 as well.
        QTest::newRow("typed, another function") << Request::FromBytes(hex("01 04 00 00 00 01")) << "01 04 00 00 00 01" << 0;
        QTest::newRow("typed, one byte") << Request::FromBytes(hex("01")) << "01" << 0;
        // clang-format on
    }
    void requestBytes()
    {
        QFETCH(Request, request);
        QFETCH(QString, text);
        QFETCH(int, replyLength);
        QCOMPARE(request.text(), text);
        QCOMPARE(request.bytes(), hex(text));
        // The frame helper appends the CRC to the bytes in the text, so this checks the CRC that
        // Request adds itself.
        QCOMPARE(request.frame(), frame(text));
        QCOMPARE(ExpectedReplyLength(request), replyLength);
        // Read back from its bytes, it is the same request.
        const Request back = Request::FromBytes(request.bytes());
        // Holds for the typed requests too, including those that are too short or too long: no
        // byte may be dropped or added on the way.
        QCOMPARE(back.bytes(), request.bytes());
        QCOMPARE(int(back.station), int(request.station));
        QCOMPARE(int(back.function), int(request.function));
        QCOMPARE(ExpectedReplyLength(back), replyLength);
    }

    // The length counts the CRC and is measured from the offset at. -1 means that more bytes are
    // needed to tell, 0 that the function is not known.
    void requestFrameLength_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("at");
        QTest::addColumn<int>("length");
        // clang-format off
        QTest::newRow("read") << hex("01 03") << 0 << 8;
        // The function code alone fixes the length at 8, so it is known long before the frame is
        // complete.
        QTest::newRow("write") << hex("01 06 00") << 0 << 8;
        QTest::newRow("one byte") << hex("01") << 0 << -1;
        // Six bytes are there, but the byte count is the seventh, so the length is still open.
        QTest::newRow("write multiple, no byte count yet") << hex("01 10 00 14 00 03") << 0 << -1;
        // Seven bytes up to and including the byte count, six data bytes and two of CRC make 15.
        QTest::newRow("write multiple") << hex("01 10 00 14 00 03 06") << 0 << 15;
        // Counting starts at offset 2, behind the noise: 7 + 2 + 2 = 11. The two FF bytes are not
        // part of the length.
        QTest::newRow("after noise") << hex("FF FF 01 10 00 14 00 01 02") << 2 << 11;
        // Not -1, because waiting for further bytes would not make the function known.
        QTest::newRow("another function") << hex("01 04 00 00") << 0 << 0;
        // clang-format on
    }
    void requestFrameLength()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, at);
        QFETCH(int, length);
        QCOMPARE(RequestFrameLength(bytes, at), length);
    }

    void matchReply_data()
    {
        QTest::addColumn<Request>("request");
        QTest::addColumn<QByteArray>("received");
        QTest::addColumn<ReplyMatch::Answer>("answer");
        QTest::addColumn<ReplyMatch::Field>("field");
        QTest::addColumn<int>("missing");
        QTest::addColumn<int>("skipped");
        QTest::addColumn<int>("code");

        // A valid reply to rd has 7 bytes and one to rd2 has 9; the rows on length and byte count
        // below play these two against each other.
        const Request rd = Request::Read(1, 0x1E, 1), rd2 = Request::Read(1, 0x28, 2);
        const Request wr = Request::WriteSingle(1, 0x17, 1);
        const Request wm = Request::WriteMultiple(1, 0xF0, hex("00 24 00 03 00 06"));
        // ExpectedReplyLength is 0 for this one, so its replies can be judged by station, function
        // and CRC but not by length.
        const Request other = Request::FromBytes(hex("01 04 00 00 00 01"));
        QByteArray bad = frame("01 03 02 00 05");
        // Index 6 is the last CRC byte of the seven-byte frame. Flipping one bit there leaves
        // station, function, byte count and data as they should be, so only the CRC can be at
        // fault.
        bad[6] = char(bad[6] ^ 0x01);
        // clang-format off
        QTest::newRow("read") << rd << frame("01 03 02 00 05") << ReplyMatch::Valid << ReplyMatch::NoField << 0 << 0 << 0;
        // The reply is found behind two stray bytes, which are reported as skipped and left out of
        // the frame.
        QTest::newRow("read after noise") << rd << hex("FF 00") + frame("01 03 02 00 05") << ReplyMatch::Valid << ReplyMatch::NoField << 0 << 2 << 0;
        QTest::newRow("read of two") << rd2 << frame("01 03 04 00 FD 00 FA") << ReplyMatch::Valid << ReplyMatch::NoField << 0 << 0 << 0;
        // A request to station 0 accepts a reply from station 7, where any other request would
        // give a Station mismatch.
        QTest::newRow("broadcast takes any station") << Request::Read(0, 0, 1) << frame("07 03 02 00 07") << ReplyMatch::Valid << ReplyMatch::NoField << 0 << 0 << 0;
        QTest::newRow("write") << wr << frame("01 06 00 17 00 01") << ReplyMatch::Valid << ReplyMatch::NoField << 0 << 0 << 0;
        QTest::newRow("write multiple") << wm << frame("01 10 00 F0 00 03") << ReplyMatch::Valid << ReplyMatch::NoField << 0 << 0 << 0;
        // With no length to go by, what was received counts as a whole frame once its CRC fits.
        QTest::newRow("another function, whole frame") << other << frame("01 04 02 12 34") << ReplyMatch::Valid << ReplyMatch::NoField << 0 << 0 << 0;
        // 83 is function 03 with the high bit set, and 02 is the exception code. These five bytes
        // are complete, although a normal reply would have 7.
        QTest::newRow("exception") << rd << frame("01 83 02") << ReplyMatch::Exception << ReplyMatch::NoField << 0 << 0 << 2;
        QTest::newRow("exception to a write") << wr << frame("01 86 03") << ReplyMatch::Exception << ReplyMatch::NoField << 0 << 0 << 3;
        QTest::newRow("bad crc") << rd << bad << ReplyMatch::BadCrc << ReplyMatch::NoField << 0 << 0 << 0;
        QTest::newRow("another function, bad crc") << other << hex("01 04 02 12 34 00 00") << ReplyMatch::BadCrc << ReplyMatch::NoField << 0 << 0 << 0;
        QTest::newRow("other station") << rd << frame("02 03 02 00 05") << ReplyMatch::Mismatch << ReplyMatch::Station << 0 << 0 << 0;
        QTest::newRow("other station, another function") << other << frame("02 04 02 12 34") << ReplyMatch::Mismatch << ReplyMatch::Station << 0 << 0 << 0;
        QTest::newRow("other function") << rd << frame("01 04 02 00 05") << ReplyMatch::Mismatch << ReplyMatch::Function << 0 << 0 << 0;
        // 86 answers a write, not the read that was sent, so it is a mismatch and not an exception
        // to this request.
        QTest::newRow("exception of another function") << rd << frame("01 86 02") << ReplyMatch::Mismatch << ReplyMatch::Function << 0 << 0 << 0;
        // Nine bytes are just what rd2 expects and the CRC fits; only the byte count, 2 instead of
        // 4, gives it away.
        QTest::newRow("byte count of one register, length of two") << rd2 << frame("01 03 02 00 FD 00 FA") << ReplyMatch::Mismatch << ReplyMatch::ByteCount << 0 << 0 << 0;
        QTest::newRow("byte count of two registers, length of one") << rd << frame("01 03 04 00 05") << ReplyMatch::Mismatch << ReplyMatch::ByteCount << 0 << 0 << 0;
        QTest::newRow("write, other register") << wr << frame("01 06 00 18 00 01") << ReplyMatch::Mismatch << ReplyMatch::Echo << 0 << 0 << 0;
        QTest::newRow("write, other value") << wr << frame("01 06 00 17 00 00") << ReplyMatch::Mismatch << ReplyMatch::Echo << 0 << 0 << 0;
        QTest::newRow("write multiple, other count") << wm << frame("01 10 00 F0 00 02") << ReplyMatch::Mismatch << ReplyMatch::Echo << 0 << 0 << 0;
        // Here the byte count agrees with the data that follows, so the frame is sound in itself
        // but has 9 bytes where 7 were expected.
        QTest::newRow("two bytes too many") << rd << frame("01 03 04 00 05 00 06") << ReplyMatch::Mismatch << ReplyMatch::Length << 0 << 0 << 0;
        // Two bytes fewer than expected, yet a whole frame with a fitting CRC: a Length mismatch,
        // not Incomplete with 2 missing.
        QTest::newRow("two bytes short") << rd2 << frame("01 03 02 00 05") << ReplyMatch::Mismatch << ReplyMatch::Length << 0 << 0 << 0;
        QTest::newRow("write, a byte too many") << wr << frame("01 06 00 17 00 01 00") << ReplyMatch::Mismatch << ReplyMatch::Length << 0 << 0 << 0;
        QTest::newRow("nothing") << rd << QByteArray() << ReplyMatch::Incomplete << ReplyMatch::NoField << 7 << 0 << 0;
        QTest::newRow("one byte short") << rd << frame("01 03 02 00 05").left(6) << ReplyMatch::Incomplete << ReplyMatch::NoField << 1 << 0 << 0;
        QTest::newRow("write multiple, three bytes") << wm << hex("01 10 00") << ReplyMatch::Incomplete << ReplyMatch::NoField << 5 << 0 << 0;
        // The function byte already marks an exception, so missing counts towards its 5 bytes (5 -
        // 3 = 2) and not towards the 7 of a normal reply.
        QTest::newRow("exception, three bytes") << rd << hex("01 83 02") << ReplyMatch::Incomplete << ReplyMatch::NoField << 2 << 0 << 0;
        // Missing is 0 because the length is not known, not because the reply is complete; the
        // answer has to be looked at first.
        QTest::newRow("another function, length not known") << other << hex("01 04 02") << ReplyMatch::Incomplete << ReplyMatch::NoField << 0 << 0 << 0;
        // clang-format on
    }
    void matchReply()
    {
        QFETCH(Request, request);
        QFETCH(QByteArray, received);
        QFETCH(ReplyMatch::Answer, answer);
        QFETCH(ReplyMatch::Field, field);
        QFETCH(int, missing);
        QFETCH(int, skipped);
        QFETCH(int, code);
        // The same answer for the request as values, as its bytes and as its frame.
        for (const Request &r : {request, Request::FromBytes(request.bytes()), Request::FromBytes(request.frame())}) {
            // The request rebuilt from its frame carries two CRC bytes at its end; they must not
            // disturb the fields read from the front.
            const ReplyMatch m = MatchReply(r, received);
            QCOMPARE(m.answer, answer);
            QCOMPARE(m.field, field);
            QCOMPARE(m.missing, missing);
            QCOMPARE(m.expected, ExpectedReplyLength(request));
            // Skipped bytes and exception code are compared only for these two answers; the zeros
            // in the other rows are not checked.
            if (answer == ReplyMatch::Valid || answer == ReplyMatch::Exception) {
                QCOMPARE(m.skipped, skipped);
                QCOMPARE(m.frame, received.mid(skipped));
                QCOMPARE(int(m.exceptionCode), code);
            } else {
                // A reply that was refused or is unfinished hands out no frame, so there is
                // nothing a caller could decode by mistake.
                QVERIFY(m.frame.isEmpty());
            }
        }
    }

    // A reply in pieces: Incomplete, counting down, until the last byte makes it Valid.
    void replyGrowsByteByByte()
    {
        const Request rd = Request::Read(1, 0x28, 2);
        const QByteArray reply = frame("01 03 04 00 FB 02 76");
        for (int n = 0; n < reply.size(); ++n) {
            // Each call gets everything received so far, from 0 to 8 of the 9 bytes, so missing
            // runs from 9 down to 1. No beginning of the reply may pass as a shorter frame or as a
            // mismatch.
            const ReplyMatch m = MatchReply(rd, reply.left(n));
            QCOMPARE(m.answer, ReplyMatch::Incomplete);
            QCOMPARE(m.missing, int(reply.size()) - n);
        }
        QCOMPARE(MatchReply(rd, reply).answer, ReplyMatch::Valid);
    }
};

// Nothing here needs a window, so a QCoreApplication is enough and no display is required.
QTEST_GUILESS_MAIN(TestExchange)
#include "test_exchange.moc"
