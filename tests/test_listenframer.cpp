// Framing a line the tool only listens to: recorded byte streams with noise, split frames,
// back-to-back frames, USB-like bursts and requests without a reply.
#include "protocol/codec.h"
#include "protocol/listenframer.h"

#include <QtTest>

using namespace kvt;
using listen::Heard;

namespace {

QByteArray f(const char *hex) { return WithCRC(QByteArray::fromHex(hex)); }

QString said(const Heard &h)
{
    static const char *kinds[] = {"request", "reply", "noise", "no reply"};
    return QLatin1String(kinds[h.kind]) + QLatin1Char(' ') + GetHEXString(h.bytes);
}

QString hexOf(const QByteArray &b) { return GetHEXString(b); }

} // namespace

class TestListenFramer : public QObject
{
    Q_OBJECT
private slots:
    void streams_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("chunk"); // bytes per feed; 0: all at once
        QTest::addColumn<QStringList>("heard");
        const QByteArray read = f("01 03 00 1E 00 01"), answer = f("01 03 02 00 05");
        const QByteArray both = f("01 03 00 28 00 02"), values = f("01 03 04 00 FB 02 71");
        const QByteArray write = f("05 06 00 1F 00 05");
        const QByteArray clock = f("01 10 00 F0 00 07 0E 00 24 00 03 00 06 00 09 00 05 00 03 00 07");
        const QByteArray clockEcho = f("01 10 00 F0 00 07");
        const QByteArray refused = f("01 83 02");
        const auto req = [](const QByteArray &b) { return QStringLiteral("request ") + hexOf(b); };
        const auto rep = [](const QByteArray &b) { return QStringLiteral("reply ") + hexOf(b); };
        // clang-format off
        QTest::newRow("one exchange") << read + answer << 0 << QStringList{req(read), rep(answer)};
        QTest::newRow("byte by byte") << read + answer << 1 << QStringList{req(read), rep(answer)};
        QTest::newRow("USB bursts of 5") << read + answer + both + values << 5 << QStringList{req(read), rep(answer), req(both), rep(values)};
        QTest::newRow("USB bursts of 13") << read + answer + write + write + clock + clockEcho << 13
                                          << QStringList{req(read), rep(answer), req(write), rep(write), req(clock), rep(clockEcho)};
        QTest::newRow("back to back") << both + values + read + answer << 0 << QStringList{req(both), rep(values), req(read), rep(answer)};
        QTest::newRow("exception") << read + refused << 0 << QStringList{req(read), rep(refused)};
        QTest::newRow("noise first") << QByteArray::fromHex("FF 00 13") + read + answer << 0
                                     << QStringList{"noise FF 00 13", req(read), rep(answer)};
        QTest::newRow("noise between") << read + answer + QByteArray::fromHex("00 00") + write + write << 2
                                       << QStringList{req(read), rep(answer), "noise 00 00", req(write), rep(write)};
        QTest::newRow("reply cut short") << read + answer.left(4) + read + answer << 0
                                         << QStringList{req(read), "noise " + hexOf(answer.left(4)), "no reply " + hexOf(read), req(read), rep(answer)};
        QTest::newRow("request without reply") << read + both + values << 3
                                               << QStringList{req(read), "no reply " + hexOf(read), req(both), rep(values)};
        QTest::newRow("bad CRC is noise") << QByteArray::fromHex("01 03 00 1E 00 01 00 00") + read + answer << 0
                                          << QStringList{"noise 01 03 00 1E 00 01 00 00", req(read), rep(answer)};
        QTest::newRow("last request unanswered") << read + answer + write << 0
                                                 << QStringList{req(read), rep(answer), req(write), "no reply " + hexOf(write)};
        // clang-format on
    }
    void streams()
    {
        QFETCH(QByteArray, stream);
        QFETCH(int, chunk);
        QFETCH(QStringList, heard);
        listen::Framer framer;
        QStringList got;
        const int step = chunk > 0 ? chunk : int(stream.size());
        for (int at = 0; at < stream.size(); at += step)
            for (const Heard &h : framer.feed(stream.mid(at, step)))
                got << said(h);
        for (const Heard &h : framer.finish())
            got << said(h);
        QCOMPARE(got, heard);
    }

    // A reply names the request it answers.
    void replyCarriesItsRequest()
    {
        listen::Framer framer;
        const auto heard = framer.feed(f("07 03 00 3C 00 02") + f("07 03 04 03 E8 00 00"));
        QCOMPARE(heard.size(), 2);
        QVERIFY(heard[1].request);
        QCOMPARE(heard[1].request->station, std::uint8_t(7));
        QCOMPARE(heard[1].request->reg, std::uint16_t(0x003C));
        QCOMPARE(heard[1].request->count, std::uint16_t(2));
    }
};

QTEST_MAIN(TestListenFramer)
#include "test_listenframer.moc"
