// Number conversions shared by every register group.
#include "protocol/convert.h"
#include "protocol/requests.h"

#include <QLocale>
#include <QtTest>
#include <clocale>
#include <limits>

using namespace kvt;

class TestConvert : public QObject
{
    Q_OBJECT
private slots:
    void decimalText_data()
    {
        // Each row computes its value as a raw count over a divisor, so the input carries the same
        // binary rounding error as a real division, and the text must not show it.
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("text");
        QTest::newRow("tenths") << 253 / 10.0 << "25.3";
        QTest::newRow("whole") << 250 / 10.0 << "25";
        QTest::newRow("below one") << -5 / 10.0 << "-0.5";
        QTest::newRow("hundredths") << 2534 / 100.0 << "25.34";
        QTest::newRow("small negative") << -5 / 100.0 << "-0.05";
        // The product is formed in integers first: 4001 * 20 = 80020, and 80020 / 4000.0 = 20.005.
        QTest::newRow("three decimals") << 4001 * 20 / 4000.0 << "20.005";
        QTest::newRow("largest output") << 65535 * 20 / 4000.0 << "327.675";
        QTest::newRow("limit") << -32768 / 10.0 << "-3276.8";
        QTest::newRow("zero") << 0.0 << "0";
        // Negative zero compares equal to zero but prints with a sign in many formatters, so it
        // has its own row.
        QTest::newRow("negative zero") << -0.0 << "0";
        // Seven digits are more than the six significant ones QString::number gives by default,
        // which would turn this into an exponent.
        QTest::newRow("no grouping") << 1234567.0 << "1234567";
        QTest::newRow("large hundredths") << 2147483647 / 100.0 << "21474836.47";
        // 100.5 is exact in a float, so widening it to double brings in no extra digits.
        QTest::newRow("float tenths") << double(float(1005) / 10.0f) << "100.5";
    }
    void decimalText()
    {
        QFETCH(double, value);
        QFETCH(QString, text);
        QCOMPARE(DecimalText(value), text);
    }

    // The separator is a point whatever the user's locale.
    void decimalTextIgnoresLocale()
    {
        // A default-constructed QLocale is a copy of the current default, kept here to be put back
        // at the end.
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Qt's default locale and the C library's are separate settings, so both are switched;
        // setlocale changes nothing where the system lacks this locale.
        std::setlocale(LC_ALL, "de_DE.UTF-8");
        QCOMPARE(DecimalText(25.3), QStringLiteral("25.3"));
        QCOMPARE(ParseRounded(QStringLiteral("2.5"), -10, 10), std::optional<std::int64_t>(2));
        // A comma makes the text unreadable as a number; it is not cut down to 2.
        QVERIFY(!ParseDecimal(QStringLiteral("2,5")));
        // Both locales are process-wide, and the tests that follow would otherwise run under the
        // German ones.
        std::setlocale(LC_ALL, "C");
        QLocale::setDefault(saved);
    }

    void parseRounded_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<qint64>("value");
        QTest::newRow("whole") << "300" << true << qint64(300);
        // A half goes to the even neighbour: 12.5 lies between 12 and 13 and gives 12, while 13.5
        // gives 14.
        QTest::newRow("half to even down") << "12.5" << true << qint64(12);
        QTest::newRow("half to even up") << "13.5" << true << qint64(14);
        QTest::newRow("2.5") << "2.5" << true << qint64(2);
        QTest::newRow("-0.5") << "-0.5" << true << qint64(0);
        QTest::newRow("-1.5") << "-1.5" << true << qint64(-2);
        QTest::newRow("not half") << "4000.51" << true << qint64(4001);
        QTest::newRow("blanks around") << "  42 " << true << qint64(42);
        QTest::newRow("plus sign") << "+7" << true << qint64(7);
        QTest::newRow("leading point") << ".6" << true << qint64(1);
        QTest::newRow("exponent") << "1e3" << true << qint64(1000);
        QTest::newRow("at max") << "1000000" << true << qint64(1000000);
        QTest::newRow("beyond max") << "1000001" << false << qint64(0);
        QTest::newRow("at min") << "-1000000" << true << qint64(-1000000);
        // The limits apply to the rounded number: 1000000.4 becomes 1000000 and passes, 1000000.6
        // becomes 1000001 and is refused.
        QTest::newRow("rounds into range") << "1000000.4" << true << qint64(1000000);
        QTest::newRow("rounds out of range") << "1000000.6" << false << qint64(0);
        QTest::newRow("empty") << "" << false << qint64(0);
        QTest::newRow("single blank") << " " << false << qint64(0);
        QTest::newRow("letters") << "abc" << false << qint64(0);
        QTest::newRow("trailing garbage") << "12abc" << false << qint64(0);
        QTest::newRow("double minus") << "--5" << false << qint64(0);
        // Common number parsers accept "nan" and "inf", and nan compares false with both limits,
        // so a plain range test would not catch it.
        QTest::newRow("nan") << "nan" << false << qint64(0);
        QTest::newRow("inf") << "inf" << false << qint64(0);
        QTest::newRow("overflowing exponent") << "1e400" << false << qint64(0);
        QTest::newRow("comma") << "1,5" << false << qint64(0);
        QTest::newRow("hex") << "0x10" << false << qint64(0);
        QTest::newRow("long text") << QString(1000, QLatin1Char('9')) << false << qint64(0);
    }
    void parseRounded()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(qint64, value);
        const auto v = ParseRounded(text, -1000000, 1000000);
        QCOMPARE(bool(v), ok);
        // A refused text has no value to dereference; the zero in those rows is only a filler.
        if (ok)
            QCOMPARE(qint64(*v), value);
    }

    void hexBytes_data()
    {
        QTest::addColumn<qint64>("value");
        QTest::addColumn<QString>("byte");
        QTest::addColumn<QString>("word");
        // clang-format off
        QTest::newRow("300") << qint64(300) << "2C" << "01 2C";
        QTest::newRow("-1") << qint64(-1) << "FF" << "FF FF";
        QTest::newRow("0") << qint64(0) << "00" << "00 00";
        // Negative values come out in two's complement: -100 is 9C in one byte and FF 9C in two.
        QTest::newRow("-100") << qint64(-100) << "9C" << "FF 9C";
        QTest::newRow("-1000") << qint64(-1000) << "18" << "FC 18";
        QTest::newRow("-32768") << qint64(-32768) << "00" << "80 00";
        QTest::newRow("65535") << qint64(65535) << "FF" << "FF FF";
        // Values too large are cut to their low bits, not refused: 70000 is 0x11170, which leaves
        // 11 70 as a word and 70 as a byte.
        QTest::newRow("70000") << qint64(70000) << "70" << "11 70";
        // clang-format on
    }
    void hexBytes()
    {
        QFETCH(qint64, value);
        QFETCH(QString, byte);
        QFETCH(QString, word);
        QCOMPARE(HexByte(value), byte);
        QCOMPARE(HexWord(value), word);
    }

    void signedValues_data()
    {
        QTest::addColumn<int>("hi");
        QTest::addColumn<int>("lo");
        QTest::addColumn<int>("value");
        QTest::newRow("80 00") << 0x80 << 0x00 << -32768;
        QTest::newRow("FF FE") << 0xFF << 0xFE << -2;
        // Only the high byte carries the sign; a low byte of FF must add 255 and not count as -1.
        QTest::newRow("00 FF") << 0x00 << 0xFF << 255;
        QTest::newRow("FF FF") << 0xFF << 0xFF << -1;
        QTest::newRow("7F FF") << 0x7F << 0xFF << 32767;
    }
    void signedValues()
    {
        QFETCH(int, hi);
        QFETCH(int, lo);
        QFETCH(int, value);
        // The two conversions differ in form, one filling a float by reference and one returning
        // an integer, but must agree. A float holds every 16-bit integer exactly.
        float f = 0;
        byte_to_Integer(f, std::uint8_t(hi), std::uint8_t(lo));
        QCOMPARE(f, float(value));
        QCOMPARE(int(SignedWord(std::uint8_t(hi), std::uint8_t(lo))), value);
    }

    void signedLong()
    {
        QCOMPARE(SignedLong(0x00, 0x00, 0x09, 0xE6), 2534);
        QCOMPARE(SignedLong(0xFF, 0xFF, 0xFF, 0xFB), -5);
        QCOMPARE(SignedLong(0x80, 0x00, 0x00, 0x00), std::numeric_limits<std::int32_t>::min());
        // 300000 is 0x000493E0 and needs both words: 4 * 65536 + 37856.
        QCOMPARE(SignedLong(0x00, 0x04, 0x93, 0xE0), 300000);
    }

    void bcd_data()
    {
        QTest::addColumn<int>("byte");
        QTest::addColumn<int>("reading");
        QTest::newRow("24") << 0x24 << 24;
        QTest::newRow("05") << 0x05 << 5;
        QTest::newRow("00") << 0x00 << 0;
        QTest::newRow("99") << 0x99 << 99;
        // Reading stops at the first digit above 9: 1A gives 1, and A5 gives 0 because its high
        // digit already fails.
        QTest::newRow("1A low digit above 9") << 0x1A << 1;
        QTest::newRow("0A") << 0x0A << 0;
        QTest::newRow("A5 high digit above 9") << 0xA5 << 0;
        QTest::newRow("FF") << 0xFF << 0;
    }
    void bcd()
    {
        QFETCH(int, byte);
        QFETCH(int, reading);
        QCOMPARE(BcdReading(std::uint8_t(byte)), reading);
    }

    void bcdByte()
    {
        QCOMPARE(int(BcdByte(24)), 0x24);
        QCOMPARE(int(BcdByte(7)), 0x07);
        QCOMPARE(int(BcdByte(59)), 0x59);
        // All two-digit values are taken through both directions, so the conversions are proved
        // inverse over 0 to 99.
        for (int v = 0; v < 100; ++v)
            QCOMPARE(BcdReading(BcdByte(v)), v);
    }

    void hexPrefix_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("byte");
        // The digits are read as hexadecimal, which is what turns the decimal text "24" into the
        // BCD byte 0x24.
        QTest::newRow("decimal digits become BCD") << "24" << 0x24;
        QTest::newRow("one digit") << "3" << 0x03;
        // The whole text reads as 0x2024, and the low byte 0x24 is kept.
        QTest::newRow("four-digit year keeps the last two") << "2024" << 0x24;
        QTest::newRow("hex letters") << "1A" << 0x1A;
        QTest::newRow("lower case") << "ff" << 0xFF;
        // Unreadable or empty text gives 0 with no sign of failure, so a caller cannot tell it
        // from a typed zero.
        QTest::newRow("empty") << "" << 0;
        QTest::newRow("blanks ignored") << " 1 2 " << 0x12;
        QTest::newRow("stops at non-hex") << "3x9" << 0x03;
        QTest::newRow("unreadable") << "xyz" << 0;
    }
    void hexPrefix()
    {
        QFETCH(QString, text);
        QFETCH(int, byte);
        QCOMPARE(int(HexPrefixByte(text)), byte);
    }

    void station_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<int>("byte");
        QTest::newRow("1") << "1" << true << 0x01;
        // The address is cut to its low byte: 300 is 0x12C and leaves 2C. Only numbers outside 32
        // bits are refused, as 2147483648 is below.
        QTest::newRow("300") << "300" << true << 0x2C;
        QTest::newRow("-1") << "-1" << true << 0xFF;
        QTest::newRow("0") << "0" << true << 0x00;
        QTest::newRow("half to even") << "2.5" << true << 0x02;
        QTest::newRow("int32 max") << "2147483647" << true << 0xFF;
        QTest::newRow("beyond int32") << "2147483648" << false << 0;
        QTest::newRow("not a number") << "abc" << false << 0;
        QTest::newRow("blank") << " " << false << 0;
    }
    void station()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(int, byte);
        const auto st = StationFromText(text);
        QCOMPARE(bool(st), ok);
        if (ok)
            QCOMPARE(int(*st), byte);
    }

    void requestTexts()
    {
        // The text holds station, function, start register and register count, high byte first,
        // without the check bytes.
        QCOMPARE(ReadRequest(1, 0x1E, 1), QStringLiteral("01 03 00 1E 00 01"));
        QCOMPARE(ReadRequest(0x2C, 0x02A8, 4), QStringLiteral("2C 03 02 A8 00 04"));
        QCOMPARE(WriteSingleRequest(1, 0x50, std::uint16_t(0xFC18)), QStringLiteral("01 06 00 50 FC 18"));
        // The register count and the byte count both follow from the data: six bytes make 00 03
        // registers and a count of 06.
        QCOMPARE(WriteMultipleRequest(1, 0x14, QByteArray::fromHex("240306090507")),
                 QStringLiteral("01 10 00 14 00 03 06 24 03 06 09 05 07"));
    }

    void replyPositions()
    {
        // Nine bytes, positions 0 to 8. Positions count from the start of the whole reply, so its
        // data begins at 3.
        const QByteArray r = QByteArray::fromHex("010304FFFB0102AABB");
        QCOMPARE(SignedAt(r, 3).value(), std::int16_t(-5));
        QCOMPARE(UnsignedAt(r, 3).value(), std::uint16_t(0xFFFB));
        QCOMPARE(Signed32At(r, 3).value(), std::int32_t(0xFFFB0102));
        // A value must lie wholly inside the reply: a word at 8 would need byte 9, and a 32-bit
        // value at 6 would need bytes 6 to 9.
        QVERIFY(!SignedAt(r, 8));
        QVERIFY(!Signed32At(r, 6));
        QVERIFY(!ByteAt(r, 9));
        QVERIFY(!ByteAt(r, -1));
    }
};

QTEST_GUILESS_MAIN(TestConvert)
#include "test_convert.moc"
