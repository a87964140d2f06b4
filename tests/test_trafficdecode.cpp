// Traffic in words: every row's read and write, the live readings, the clock and lookup
// requests, exceptions and registers the module does not have, in both languages.
#include "protocol/trafficdecode.h"

#include "protocol/codec.h"
#include "protocol/commsettings_core.h"
#include "protocol/inputchannels_core.h"
#include "protocol/loggingclock_core.h"
#include "protocol/registerrows.h"

#include <QtTest>

using namespace kvt;
using traffic::Words;

Q_DECLARE_METATYPE(kvt::traffic::Words)
Q_DECLARE_METATYPE(std::optional<QString>)

namespace {

// Takes hex without a CRC and gives the frame with it. The result is dereferenced unchecked, so
// the text must be valid hex.
QByteArray framed(const QString &hex) { return *FrameFromHexText(hex); }

// The reply of a read of row at index holding value in each register.
QByteArray readReply(const rows::Row &row, std::uint16_t value)
{
    QByteArray b = QByteArray::fromHex("01 03");
    // The count is in bytes, not registers: a row of one register holding 0x0021 gives 01 03 02 00
    // 21 before the CRC.
    b.append(char(2 * row.count));
    for (int i = 0; i < row.count; ++i) {
        // High byte first, as Modbus sends registers.
        b.append(char(value >> 8));
        b.append(char(value & 0xFF));
    }
    return WithCRC(b);
}

} // namespace

// literal() pins the exact wording on chosen frames, while everyRow() walks rows::AllRows() and
// checks the decoder against the row table, so a row added there is covered without a change here.
class TestTrafficDecode : public QObject
{
    Q_OBJECT
private slots:
    void literal_data()
    {
        QTest::addColumn<QString>("request"); // hex without CRC
        QTest::addColumn<QString>("reply");   // hex without CRC
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("line");
        // clang-format off
        QTest::newRow("module row") << "01 03 00 1E 00 01" << "01 03 02 00 05" << "读 站地址 → 5" << "read address -> 5";
        QTest::newRow("module list row") << "01 03 00 23 00 01" << "01 03 02 00 02" << "读 校验 → EVEN" << "read parity -> EVEN";
        QTest::newRow("read-only row") << "01 03 00 21 00 01" << "01 03 02 12 34" << "读 ID → 4660" << "read id -> 4660";
        // Scaled rows travel in tenths: 0x05DC is 1500, shown as 150.
        QTest::newRow("channel row") << "01 03 00 3C 00 01" << "01 03 02 05 DC" << "读 0x003C (CH1 上限) → 150" << "read 0x003C (ch1 upper) -> 150";
        QTest::newRow("channel 2 list row") << "01 03 00 DD 00 01" << "01 03 02 00 42" << "读 0x00DD (CH2 输入类型) → 4~20mA" << "read 0x00DD (ch2 input-type) -> 4~20mA";
        QTest::newRow("output row") << "01 03 02 1D 00 01" << "01 03 02 03 E8" << "读 0x021D (Iout2 DAC上限) → 100" << "read 0x021D (out2 out-upper) -> 100";
        // A code the list lacks is still shown, as four hex digits, instead of making the decode
        // fail.
        QTest::newRow("list code outside the list") << "01 03 00 1F 00 01" << "01 03 02 00 0C" << "读 波特率 → 0x000C" << "read baud -> 0x000C";
        // The 16-bit reading is in tenths: 0x00FB is 251, so 25.1.
        QTest::newRow("temperature") << "01 03 00 28 00 01" << "01 03 02 00 FB" << "读 CH1 温度/物理量 → 25.1" << "read ch1 temp -> 25.1";
        QTest::newRow("both temperatures") << "01 03 00 28 00 02" << "01 03 04 00 FB 02 71" << "读 CH1 温度/物理量 → 25.1, CH2 温度/物理量 → 62.5" << "read ch1 temp -> 25.1, ch2 temp -> 62.5";
        // The 32-bit reading is in hundredths, high register first: 0x000009CE is 2510, so 25.1
        // again.
        QTest::newRow("temperature 32-bit") << "01 03 02 AA 00 02" << "01 03 04 00 00 09 CE" << "读 CH2 温度/物理量 → 25.1" << "read ch2 temp -> 25.1";
        // 0xF800 is a fault mark, not a number; the word for it is the same in both languages.
        QTest::newRow("sensor fault") << "01 03 00 29 00 01" << "01 03 02 F8 00" << "读 CH2 温度/物理量 → 错误" << "read ch2 temp -> 错误";
        QTest::newRow("AD both") << "01 03 01 90 00 02" << "01 03 04 27 10 00 05" << "读 CH1 AD值 → 10000, CH2 AD值 → 5" << "read ch1 ad -> 10000, ch2 ad -> 5";
        // The hex digits are read as decimal ones, so 0x0024 is year 24, and the command line puts
        // 20 in front. The sixth register, 3, appears in neither text.
        QTest::newRow("clock") << "01 03 00 F0 00 07" << "01 03 0E 00 24 00 03 00 06 00 09 00 05 00 03 00 07" << "读 设备时间 → 24年3月6日9时5分7秒" << "read clock -> 2024-03-06T09:05:07";
        // Register 0x0014 has two meanings: a read gives the lookup position, a write of three
        // registers sets the lookup time.
        QTest::newRow("lookup position") << "01 03 00 14 00 01" << "01 03 02 00 07" << "读 查找位置 → 7" << "read lookup -> 7";
        // Asked of station 0 and answered by station 1, this reply still counts as an answer,
        // unlike "other station" in notAnAnswer_data().
        QTest::newRow("probe registers") << "00 03 00 00 00 05" << "01 03 0A 11 3A 01 03 12 34 00 01 00 05" << "读 0x0000 ×5" << "read 0x0000 x5";
        // Registers outside the table are named by address and count, without their values.
        QTest::newRow("unknown register") << "01 03 12 34 00 02" << "01 03 04 00 00 00 00" << "读 0x1234 ×2 (未知寄存器)" << "read 0x1234 x2 (unknown register)";
        // A write to a list row gives both the name and the code in decimal, while a number row
        // gives the number alone.
        QTest::newRow("write list row") << "01 06 00 1F 00 05" << "01 06 00 1F 00 05" << "写 波特率 = 9600 (代码 5)" << "write baud = 9600 (code 5)";
        QTest::newRow("write number row") << "07 06 00 1E 00 05" << "07 06 00 1E 00 05" << "写 站地址 = 5" << "write address = 5";
        QTest::newRow("write channel list row") << "01 06 00 DD 00 42" << "01 06 00 DD 00 42" << "写 0x00DD (CH2 输入类型) = 4~20mA (代码 66)" << "write 0x00DD (ch2 input-type) = 4~20mA (code 66)";
        // Registers are signed here: 0xFC18 is -1000, in tenths -100.
        QTest::newRow("write scaled row") << "01 06 00 51 FC 18" << "01 06 00 51 FC 18" << "写 0x0051 (CH2 下限) = -100" << "write 0x0051 (ch2 lower) = -100";
        QTest::newRow("logging on") << "01 06 00 17 00 01" << "01 06 00 17 00 01" << "写 记录功能 = 开" << "write logging = on";
        QTest::newRow("restart") << "01 06 00 25 5A A5" << "01 06 00 25 5A A5" << "写 重启模块 = 0x5AA5" << "write restart = 0x5AA5";
        QTest::newRow("write unknown") << "01 06 12 34 00 05" << "01 06 12 34 00 05" << "写 0x1234 = 5 (未知寄存器)" << "write 0x1234 = 5 (unknown register)";
        // The reply to a multiple write carries only the start and the count, so the time shown
        // has to come from the request's 14 data bytes.
        QTest::newRow("clock sync") << "01 10 00 F0 00 07 0E 00 24 00 03 00 06 00 09 00 05 00 03 00 07" << "01 10 00 F0 00 07" << "写 设备时间 = 24年3月6日9时5分7秒" << "write clock = 2024-03-06T09:05:07";
        QTest::newRow("lookup time") << "01 10 00 14 00 03 06 24 03 06 09 05 07" << "01 10 00 14 00 03" << "写 查找时间 = 24 03 06 09 05 07" << "write lookup time = 24 03 06 09 05 07";
        // An exception repeats the function with its top bit set: 0x03 becomes 0x83, and 0x06
        // becomes 0x86 in the next row.
        QTest::newRow("exception") << "01 03 00 20 00 01" << "01 83 02" << "异常 02: 非法数据地址" << "exception 02: illegal data address";
        QTest::newRow("write exception") << "01 06 00 1E 01 00" << "01 86 03" << "异常 03: 非法数据值" << "exception 03: illegal data value";
        // clang-format on
    }
    void literal()
    {
        QFETCH(QString, request);
        QFETCH(QString, reply);
        QFETCH(QString, window);
        QFETCH(QString, line);
        QCOMPARE(traffic::DecodeExchange(Request::FromBytes(framed(request)), framed(reply), Words::Window),
                 std::optional<QString>(window));
        QCOMPARE(traffic::DecodeExchange(Request::FromBytes(framed(request)), framed(reply), Words::CommandLine),
                 std::optional<QString>(line));
    }

    // Only a reply that answers its request is put in words.
    void notAnAnswer_data()
    {
        QTest::addColumn<QByteArray>("request"); // as sent, CRC included
        QTest::addColumn<QByteArray>("reply");
        // A read of one register, which only a two-byte reply fits. Most rows below spoil one
        // thing about that reply, and framed() gives them a valid CRC so that the CRC isn't what
        // rejects them.
        const QByteArray read = framed("01 03 00 1E 00 01");
        QTest::newRow("other station") << read << framed("02 03 02 00 05");
        QTest::newRow("other function") << read << framed("01 04 02 00 05");
        // Consistent in itself, four bytes announced and four sent, but one register was asked
        // for.
        QTest::newRow("byte count") << read << framed("01 03 04 00 05 00 00");
        QTest::newRow("short of its count") << read << framed("01 03 02 00");
        // Built with fromHex() instead of framed(), so the two zero bytes stay where the CRC
        // belongs.
        QTest::newRow("bad CRC") << read << QByteArray::fromHex("010302000500 00");
        QTest::newRow("exception of another station") << read << framed("02 83 02");
        QTest::newRow("exception of another function") << read << framed("01 86 02");
        // A single write is answered by its exact echo; another value at the same register is no
        // answer.
        QTest::newRow("other echo") << framed("01 06 00 1F 00 05") << framed("01 06 00 1F 00 06");
        // Here the reply is good and the request is too short to parse, which must give no text
        // either.
        QTest::newRow("request cut") << QByteArray::fromHex("0103") << framed("01 03 02 00 05");
        // The good frame after the stray byte is not searched for: the reply has to start at its
        // first byte.
        QTest::newRow("noise before it") << read << (QByteArray(1, '\xFF') + framed("01 03 02 00 05"));
        QTest::newRow("nothing") << read << QByteArray();
    }
    void notAnAnswer()
    {
        QFETCH(QByteArray, request);
        QFETCH(QByteArray, reply);
        QCOMPARE(traffic::DecodeExchange(Request::FromBytes(request), reply, Words::Window), std::optional<QString>());
        QCOMPARE(traffic::DecodeExchange(Request::FromBytes(request), reply, Words::CommandLine),
                 std::optional<QString>());
    }

    void exceptions_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("window");
        QTest::addColumn<QString>("line");
        // clang-format off
        QTest::newRow("01") << 0x01 << "异常 01: 非法功能码" << "exception 01: illegal function";
        QTest::newRow("02") << 0x02 << "异常 02: 非法数据地址" << "exception 02: illegal data address";
        QTest::newRow("03") << 0x03 << "异常 03: 非法数据值" << "exception 03: illegal data value";
        QTest::newRow("04") << 0x04 << "异常 04: 从站设备故障" << "exception 04: device failure";
        QTest::newRow("05") << 0x05 << "异常 05: 确认" << "exception 05: acknowledge";
        QTest::newRow("06") << 0x06 << "异常 06: 从站设备忙" << "exception 06: device busy";
        // Codes without a text of their own, as 07, 09, 0C and FF, give the number alone, with no
        // colon after it.
        QTest::newRow("07") << 0x07 << "异常 07" << "exception 07";
        QTest::newRow("08") << 0x08 << "异常 08: 存储奇偶校验错误" << "exception 08: memory parity error";
        QTest::newRow("09") << 0x09 << "异常 09" << "exception 09";
        QTest::newRow("0A") << 0x0A << "异常 0A: 网关路径不可用" << "exception 0A: gateway path unavailable";
        QTest::newRow("0B") << 0x0B << "异常 0B: 网关目标设备无响应" << "exception 0B: gateway target device failed to respond";
        QTest::newRow("0C") << 0x0C << "异常 0C" << "exception 0C";
        QTest::newRow("FF") << 0xFF << "异常 FF" << "exception FF";
        // clang-format on
    }
    void exceptions()
    {
        QFETCH(int, code);
        QFETCH(QString, window);
        QFETCH(QString, line);
        const Request request = Request::Read(1, 0x001E, 1);
        // The code is appended as a raw byte, so 0xFF works like the small ones.
        const QByteArray reply = WithCRC(QByteArray::fromHex("0183") + QByteArray(1, char(code)));
        QCOMPARE(traffic::DecodeExchange(request, reply, Words::Window), std::optional<QString>(window));
        QCOMPARE(traffic::DecodeExchange(request, reply, Words::CommandLine), std::optional<QString>(line));
    }

    // Every row, at every channel or output: its read names it and shows the value as the window
    // does; its write names it and the value written.
    void everyRow_data()
    {
        // The column holds bare pointers, so the rows must stay alive from here until everyRow()
        // has run.
        QTest::addColumn<const rows::Row *>("row");
        QTest::addColumn<int>("index");
        for (const rows::Row *r : rows::AllRows())
            for (int i = 0; i < r->indexCount(); ++i)
                QTest::addRow("%s %d", r->name, i + 1) << r << i;
    }
    void everyRow()
    {
        QFETCH(const rows::Row *, row);
        QFETCH(int, index);
        // A list row needs a code from its list, or it would be shown as bare hex. The other kinds
        // take 0x0021, which is 33.
        const std::uint16_t value = row->kind == rows::Kind::List ? *rows::ListValue(*row, 1) : 0x0021;
        const Request request = *rows::ReadOf(*row, 1, index);
        const QByteArray reply = readReply(*row, value);
        // The expected value comes from the row table's own formatting of the same reply, so this
        // proves the two agree; the exact texts are held by literal().
        const QString shown = *rows::Shown(*row, reply);
        // toUpper() also turns the prefix into "0X", so the x is put back: 0x003c, then 0X003C,
        // then 0x003C.
        const QString reg = QStringLiteral("0x%1")
                                .arg(*rows::Register(*row, index), 4, 16, QLatin1Char('0'))
                                .toUpper()
                                .replace(1, 1, "x");
        for (const Words words : {Words::Window, Words::CommandLine}) {
            const bool window = words == Words::Window;
            const QString name = window ? QString::fromUtf8(row->caption) : QLatin1String(row->name);
            // A module row is named directly, as in "读 站地址"; a channel or output row begins with
            // its register and has its name in brackets, as in "读 0x003C (CH1 上限)".
            const QString subject = row->scope == rows::Scope::Module ? name : reg + QStringLiteral(" (");
            const auto read = traffic::DecodeExchange(request, reply, words);
            QVERIFY2(read, row->name);
            QVERIFY2(read->startsWith((window ? QStringLiteral("读 ") : QStringLiteral("read ")) + subject),
                     qPrintable(*read));
            QVERIFY2(read->contains(name), qPrintable(*read));
            // The clock is left out for the command line, which writes it as 2024-03-06T09:05:07
            // while rows::Shown() gives the window's form.
            if (row != &logging::Clock || window)
                QVERIFY2(read->endsWith((window ? QStringLiteral(" → ") : QStringLiteral(" -> ")) + shown),
                         qPrintable(*read));
            if (!row->writable)
                continue;
            const Request write = *rows::WriteOf(*row, 1, index, value);
            // The request's own frame serves as the reply, since a single-register write is
            // answered by its echo.
            const auto written = traffic::DecodeExchange(write, write.frame(), words);
            QVERIFY2(written, row->name);
            QVERIFY2(written->startsWith((window ? QStringLiteral("写 ") : QStringLiteral("write ")) + subject),
                     qPrintable(*written));
            // Searched for, not matched at the end, because a list row adds its code after the
            // value, as in "= 9600 (代码 5)".
            QVERIFY2(written->contains(QStringLiteral(" = ") + shown), qPrintable(*written));
        }
    }

    // Every row has a window name of its own.
    void captionsAreTheirOwn()
    {
        // Module rows are shown in the window by caption alone, so two equal captions could not be
        // told apart there.
        QSet<QString> seen;
        for (const rows::Row *r : rows::AllRows()) {
            const QString c = QString::fromUtf8(r->caption);
            QVERIFY2(!c.isEmpty() && !seen.contains(c), r->name);
            seen << c;
        }
    }
};

QTEST_MAIN(TestTrafficDecode)
#include "test_trafficdecode.moc"
