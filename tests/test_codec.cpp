// Frame codec: CRC-16/MODBUS, CRC check, hex text both ways, number lists.
#include "fakes.h"
#include "protocol/codec.h"

#include <QtTest>

using namespace kvt;
using kvt::test::hex;

// Feeds the frame codec known bytes and texts and compares the results with values written out in
// the tables. The functions ending in _data supply rows to the test of the same name, which Qt
// Test runs once per row. The CRC tests build on one another: first the calculation, then the
// check of a received frame, then the bit flips. The text tests cover the way from typed hex to a
// frame with its CRC added.
class TestCodec : public QObject
{
    Q_OBJECT
private slots:
    void crc_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<int>("lo");
        QTest::addColumn<int>("hi");
        // The CRC is 0x4B37. Its low byte comes first, as on the wire, which is why lo is 37 and
        // hi is 4B.
        QTest::newRow("check value 123456789") << QByteArray("123456789") << 0x37 << 0x4B;
        QTest::newRow("detection probe") << hex("00 03 00 00 00 05") << 0x84 << 0x18;
        QTest::newRow("read one register") << hex("01 03 00 00 00 01") << 0x84 << 0x0A;
        QTest::newRow("station address read") << hex("01 03 00 1E 00 01") << 0xE4 << 0x0C;
        // With nothing to process the CRC keeps its start value FFFF.
        QTest::newRow("no bytes") << QByteArray() << 0xFF << 0xFF;
    }
    void crc()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(int, lo);
        QFETCH(int, hi);
        quint8 l = 0, h = 0;
        GetCRC(bytes, int(bytes.size()), l, h);
        QCOMPARE(int(l), lo);
        QCOMPARE(int(h), hi);
    }

    void crcCoversOnlyNums()
    {
        quint8 l = 0, h = 0;
        // Eight bytes are passed but six are counted, so the two 99 bytes must not change the
        // result: it equals that of the "read one register" row.
        GetCRC(hex("01 03 00 00 00 01 99 99"), 6, l, h);
        QCOMPARE(int(l), 0x84);
        QCOMPARE(int(h), 0x0A);
        // A negative count is treated like zero and yields the start value.
        GetCRC(hex("01 02"), -3, l, h);
        QCOMPARE(int(l), 0xFF);
        QCOMPARE(int(h), 0xFF);
    }

    void checkCrc_data()
    {
        QTest::addColumn<QByteArray>("frame");
        QTest::addColumn<bool>("ok");
        QTest::newRow("empty") << QByteArray() << false;
        QTest::newRow("one byte") << hex("05") << false;
        // FF FF does match the CRC of zero bytes, so the comparison alone would accept it. The
        // check needs at least one byte before the CRC.
        QTest::newRow("two bytes that are the CRC of nothing") << hex("FF FF") << false;
        QTest::newRow("one byte and its CRC") << hex("05 7F 43") << true;
        QTest::newRow("valid request") << hex("01 03 00 00 00 01 84 0A") << true;
        QTest::newRow("CRC bytes swapped") << hex("01 03 00 00 00 01 0A 84") << false;
        // The check looks at the bytes alone. Whether a reply reports an error, here function 03
        // with bit 80 set, is left to the caller.
        QTest::newRow("exception reply passes") << kvt::test::frame("01 83 02") << true;
    }
    void checkCrc()
    {
        QFETCH(QByteArray, frame);
        QFETCH(bool, ok);
        QCOMPARE(CheckCRC(frame, int(frame.size())), ok);
    }

    // Any single flipped bit, CRC bytes included, must be caught.
    void checkCrcCatchesEveryBitFlip()
    {
        // Seven bytes of eight bits give 56 damaged frames. The good frame is checked first, since
        // a frame that was wrong from the start would let the loop pass for nothing.
        const QByteArray good = hex("01 03 02 00 0A 38 43");
        QVERIFY(CheckCRC(good, int(good.size())));
        for (int i = 0; i < good.size(); ++i) {
            for (int bit = 0; bit < 8; ++bit) {
                QByteArray bad = good;
                bad[i] = char(quint8(bad[i]) ^ (1u << bit));
                QVERIFY2(!CheckCRC(bad, int(bad.size())), qPrintable(QStringLiteral("byte %1 bit %2").arg(i).arg(bit)));
            }
        }
    }

    void hexString_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("text");
        // The length is given because the data ends in a 00 byte, at which a plain C string would
        // stop.
        QTest::newRow("three bytes") << QByteArray("\x0A\xFF\x00", 3) << "0A FF 00";
        QTest::newRow("one byte") << QByteArray("\x07", 1) << "07";
        QTest::newRow("none") << QByteArray() << "";
    }
    void hexString()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, text);
        QCOMPARE(GetHEXString(bytes), text);
    }

    void parseHex_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("written");
        QTest::newRow("outer blanks and lower case") << " 01 03 a8 00 04 " << true << "01 03 A8 00 04";
        // The value is what counts, not the number of digits: 0FF is 255 and fits a byte, while
        // 100 further down is 256 and is refused.
        QTest::newRow("leading zero") << "0FF" << true << "FF";
        QTest::newRow("one digit tokens") << "1 a" << true << "01 0A";
        // Blanks are trimmed at the ends only. Two in the middle enclose an empty token, and one
        // bad token refuses the whole text.
        QTest::newRow("empty token") << "01  03" << false << "";
        QTest::newRow("not hex") << "G1" << false << "";
        QTest::newRow("above FF") << "100" << false << "";
        QTest::newRow("no token") << "" << false << "";
        QTest::newRow("blanks only") << "   " << false << "";
        QTest::newRow("tab is not a delimiter") << "01\t03" << false << "";
    }
    void parseHex()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, written);
        const auto bytes = GetByteArrForHexString(text, QStringLiteral(" "));
        QCOMPARE(bool(bytes), ok);
        if (ok)
            QCOMPARE(GetHEXString(*bytes), written);
    }

    void numberList()
    {
        const auto list = initArr_Long(QStringLiteral("300,600,1200,2400,4800,9600,19200,38400,56000,57600,115200"));
        QVERIFY(list);
        QCOMPARE(list->size(), 11);
        QCOMPARE(list->first(), 300);
        QCOMPARE(list->last(), 115200);
        QVERIFY(!initArr_Long(QStringLiteral("300,,600")));
        QVERIFY(!initArr_Long(QStringLiteral("300,x")));
        // Too large for a 32-bit number. As with an empty or non-numeric entry, the whole list is
        // refused and not just that entry.
        QVERIFY(!initArr_Long(QStringLiteral("99999999999")));
    }

    void frameFromText()
    {
        // Six bytes go in and eight come out: the CRC is appended low byte first, E4 then 0C.
        QCOMPARE(GetHEXString(FrameFromHexText(QStringLiteral("01 03 00 1E 00 01")).value()),
                 QStringLiteral("01 03 00 1E 00 01 E4 0C"));
        QVERIFY(!FrameFromHexText(QStringLiteral("01 0x")));
    }
};

// The codec needs no widgets, so the application object without a GUI is enough and the test runs
// without a display.
QTEST_GUILESS_MAIN(TestCodec)
#include "test_codec.moc"
