// Data logger and device clock: the widget-free requests, conversion and decoders, then the
// two frames in the real window over the scripted serial library.
#include "protocol/loggingclock_core.h"
#include "mainfixture.h"
#include "protocol/codec.h"
#include "window/common/transaction.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace kvt;
using namespace kvt::test;
namespace lg = kvt::logging;

namespace {

using Texts = lg::LookupTexts;

// Turns bytes into the upper-case, space-separated pairs used in the expected columns, so a failed
// comparison prints readable hex instead of raw bytes.
QString hexText(const QByteArray &b) { return GetHEXString(b); }

// The frame as it goes on the line, in hex, for readable comparisons.
QString framed(const QString &text) { return hexText(frame(text)); }

// The object names of the ten text boxes in Frame9 and Frame18. boxTexts() reads these, so a box
// left out here would escape the "nothing else changed" comparisons.
const QStringList kBoxes = {"baocuntime", "readtime", "listnum", "dateaddr", "date1",
                            "date2",      "date3",    "date4",   "date5",    "date6"};

// Takes a snapshot of the box texts, keyed by object name. Tests take one before and one after an
// action and compare the two maps, which names the box that differs.
QMap<QString, QString> boxTexts(MainFixture &f)
{
    QMap<QString, QString> m;
    for (const QString &n : kBoxes)
        m.insert(n, f.w->findChild<QLineEdit *>(n)->text());
    return m;
}

// Finds a text box by object name. QVERIFY cannot be used here because it expands to a plain
// return, which does not fit a function returning a value; an unknown name therefore ends the
// whole run through qFatal.
QLineEdit *box(MainFixture &f, const QString &name)
{
    auto *e = f.w->findChild<QLineEdit *>(name);
    if (!e)
        qFatal("no text box %s", qPrintable(name));
    return e;
}

} // namespace

// QtTest keeps table cells as QVariant-like typed data, so addColumn and QFETCH need this type
// registered. It has to stand at global scope and before the first use, because it specialises a
// Qt template.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestLoggingClock : public QObject
{
    Q_OBJECT
    // Rows of the functions marked "shared window" share one window, put back before each row
    // to the window as built and compared with it (see SharedMainFixture): a window per row
    // took most of this test's time. Each such row sets what it depends on itself.
    SharedMainFixture m_rows;

private slots:
    // QtTest calls this after every row of every test function, including those that never take
    // the shared window.
    void cleanup() { m_rows.rowDone(); }
    // Widget-free part.
    void readAndSwitchRequests_data();
    // QtTest pairs a slot with the one of the same name plus _data: the table is filled first,
    // then the test runs once per row. Renaming one without the other leaves the test without its
    // rows.
    void readAndSwitchRequests();
    void intervalFromText_data();
    void intervalFromText();
    void clockSync_data();
    void clockSync();
    void lookupTextsFor_data();
    void lookupTextsFor();
    void lookupWrite_data();
    void lookupWrite();
    void unsignedDecoders_data();
    void unsignedDecoders();
    void clockDecoder_data();
    void clockDecoder();
    void clockIso_data();
    void clockIso();

    // The frames in the window.
    void controls_data();
    // Functions that only need the window as built, plus what they set themselves, take the shared
    // one. Those that construct a MainFixture of their own feed replies, move the clock, press
    // several buttons or need the port closed.
    void controls();
    void readButtons_data();
    void readButtons();
    void repliesFillTheirBox_data();
    void repliesFillTheirBox();
    void intervalWrite_data();
    void intervalWrite();
    void syncUsesThePcClock();
    void nowThenSetDate();
    void typedLookupBoxes();
    void writesChangeNoBox_data();
    void writesChangeNoBox();
    void readWithPortClosed();
    void badStationSendsNothing_data();
    void badStationSendsNothing();
};

// ---------------------------------------------------------------------------------------------

void TestLoggingClock::readAndSwitchRequests_data()
{
    // The requests are built while the table is being filled, so the test body only compares two
    // strings. The texts hold no checksum; framed() adds that where bytes on the line are
    // compared.
    QTest::addColumn<QString>("got");
    QTest::addColumn<QString>("expected");
    // Modbus layout: station 01, function 03, first register 00 18, register count 00 01.
    QTest::newRow("interval read") << *rows::ReadText(lg::Interval, 1, 0) << "01 03 00 18 00 01";
    QTest::newRow("position read") << *rows::ReadText(lg::RecordPosition, 1, 0) << "01 03 00 19 00 01";
    QTest::newRow("lookup position read") << lg::LookupPositionReadRequest(1).text() << "01 03 00 14 00 01";
    QTest::newRow("clock read, seven registers") << *rows::ReadText(lg::Clock, 1, 0) << "01 03 00 F0 00 07";
    // Function 06 writes a single register, so the last two bytes are the value itself: 1 for on
    // and 0 for off, both to register 00 17.
    QTest::newRow("logging on") << lg::LoggingSwitchRequest(1, true).text() << "01 06 00 17 00 01";
    QTest::newRow("logging off") << lg::LoggingSwitchRequest(1, false).text() << "01 06 00 17 00 00";
    // The station is passed as a number and printed as hex; these two rows show that it goes
    // through up to FF.
    QTest::newRow("station 2C") << *rows::ReadText(lg::Interval, 0x2C, 0) << "2C 03 00 18 00 01";
    QTest::newRow("station FF clock") << *rows::ReadText(lg::Clock, 0xFF, 0) << "FF 03 00 F0 00 07";
    // 3600 is 14 * 256 + 16, hence 0E 10 with the high byte first. The next row uses the largest
    // value that one register holds.
    QTest::newRow("interval write 3600") << *rows::WriteText(lg::Interval, 1, 0, 3600) << "01 06 00 18 0E 10";
    QTest::newRow("interval write 65535") << *rows::WriteText(lg::Interval, 7, 0, 65535) << "07 06 00 18 FF FF";
}

void TestLoggingClock::readAndSwitchRequests()
{
    QFETCH(QString, got);
    QFETCH(QString, expected);
    QCOMPARE(got, expected);
}

void TestLoggingClock::intervalFromText_data()
{
    // The text is rounded first and checked against 0 to 65535 afterwards; several rows below sit
    // exactly where that order matters.
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("expected"); // -1: refused
    QTest::newRow("60") << "60" << 60;
    QTest::newRow("3600") << "3600" << 3600;
    // 40000 is more than 32767, so a conversion through a signed 16-bit number would refuse it or
    // turn it negative.
    QTest::newRow("40000, above the signed range") << "40000" << 40000;
    QTest::newRow("65535") << "65535" << 65535;
    QTest::newRow("0") << "0" << 0;
    // Halves go to the even neighbour: 12.5 gives 12 while 13.5 gives 14. Rounding halves away
    // from zero, as qRound does for positive numbers, would give 13 for the first.
    QTest::newRow("12.5 to even") << "12.5" << 12;
    QTest::newRow("13.5 to even") << "13.5" << 14;
    QTest::newRow("blanks around") << "  60 " << 60;
    // Accepted although negative, because it is already 0 when the range is checked.
    QTest::newRow("-0.5 rounds to 0") << "-0.5" << 0;
    QTest::newRow("-1") << "-1" << -1;
    QTest::newRow("65536") << "65536" << -1;
    // The counterpart at the top: 65535.5 goes to the even 65536, which no longer fits a register.
    QTest::newRow("65535.5 rounds over") << "65535.5" << -1;
    QTest::newRow("not a number") << "abc" << -1;
    // A read button sets its box to one blank until the reply arrives. Pressing the write button
    // then must be refused and not taken as 0.
    QTest::newRow("the blank a read leaves") << " " << -1;
    QTest::newRow("empty") << "" << -1;
    QTest::newRow("hex is not decimal") << "0x10" << -1;
}

void TestLoggingClock::intervalFromText()
{
    QFETCH(QString, text);
    QFETCH(int, expected);
    // An empty optional means refused, which keeps a valid 0 distinct from a refusal. The table's
    // -1 lies outside the accepted range, so it cannot be confused with a result.
    const auto v = rows::NumberValue(lg::Interval, text);
    if (expected < 0) {
        // The message shows the number that was wrongly accepted; value_or keeps the expression
        // valid when the optional is empty, as it should be here.
        QVERIFY2(!v, qPrintable(QString::number(v.value_or(0))));
    } else {
        // Has to come before the comparison, since dereferencing an empty optional is undefined.
        QVERIFY(v);
        QCOMPARE(int(*v), expected);
    }
}

void TestLoggingClock::clockSync_data()
{
    // Function 10 writes seven registers from 00 F0, with byte count 0E. The order is year, month,
    // day, hour, minute, weekday, second: the weekday stands before the second. Each register has
    // a zero high byte and two decimal digits as BCD in the low byte, so minute 30 is sent as 30
    // and not as 1E.
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QString>("expected");
    QTest::newRow("Wednesday 2024-03-06 09:05:07") << QDateTime(QDate(2024, 3, 6), QTime(9, 5, 7))
                                                   << "01 10 00 F0 00 07 0E 00 24 00 03 00 06 00 09 00 05 00 03 00 07";
    // Weekdays run from Monday 1 to Sunday 7, as in QDate::dayOfWeek. A scheme with Sunday as 0
    // would fail on this row.
    QTest::newRow("Sunday 2024-03-10 weekday 07") << QDateTime(QDate(2024, 3, 10), QTime(0, 0, 0))
                                                  << "01 10 00 F0 00 07 0E 00 24 00 03 00 10 00 00 00 00 00 07 00 00";
    QTest::newRow("Monday 2024-03-11 weekday 01") << QDateTime(QDate(2024, 3, 11), QTime(12, 30, 45))
                                                  << "01 10 00 F0 00 07 0E 00 24 00 03 00 11 00 12 00 30 00 01 00 45";
    QTest::newRow("Thursday 2009-12-31 23:59:59") << QDateTime(QDate(2009, 12, 31), QTime(23, 59, 59))
                                                  << "01 10 00 F0 00 07 0E 00 09 00 12 00 31 00 23 00 59 00 04 00 59";
    // Only the last two digits of the year are sent, so 2000 becomes 00. That day was a Saturday,
    // hence weekday 06.
    QTest::newRow("year 2000 gives 00") << QDateTime(QDate(2000, 1, 1), QTime(0, 0, 0))
                                        << "01 10 00 F0 00 07 0E 00 00 00 01 00 01 00 00 00 00 00 06 00 00";
}

void TestLoggingClock::clockSync()
{
    QFETCH(QDateTime, moment);
    QFETCH(QString, expected);
    QCOMPARE(lg::ClockSyncRequest(1, moment).text(), expected);
    // Seven registers of two bytes each, which must agree with the byte count 0E in the request.
    QCOMPARE(lg::ClockData(moment).size(), 14);
}

void TestLoggingClock::lookupTextsFor_data()
{
    // The six texts are year, month, day, hour, minute and second, without a weekday. The year is
    // cut to two digits and nothing is padded, so 2005 gives "5" and 2000 gives "0".
    QTest::addColumn<QDateTime>("moment");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("2005-01-02 03:04:05") << QDateTime(QDate(2005, 1, 2), QTime(3, 4, 5))
                                         << QStringList{"5", "1", "2", "3", "4", "5"};
    QTest::newRow("2024-03-06 09:05:07") << QDateTime(QDate(2024, 3, 6), QTime(9, 5, 7))
                                         << QStringList{"24", "3", "6", "9", "5", "7"};
    QTest::newRow("2000-12-31 23:59:59") << QDateTime(QDate(2000, 12, 31), QTime(23, 59, 59))
                                         << QStringList{"0", "12", "31", "23", "59", "59"};
}

void TestLoggingClock::lookupTextsFor()
{
    QFETCH(QDateTime, moment);
    QFETCH(QStringList, expected);
    const Texts t = lg::LookupTextsFor(moment);
    // Texts is a fixed-size sequence; copying it to a QStringList lets QCOMPARE report the index
    // that differs.
    QCOMPARE(QStringList(t.begin(), t.end()), expected);
}

void TestLoggingClock::lookupWrite_data()
{
    // The typed digits are read as hex digits, which makes decimal input come out as BCD: "24"
    // becomes the byte 24 hex, not 18.
    QTest::addColumn<QStringList>("boxes");
    QTest::addColumn<QString>("data");
    QTest::newRow("decimal digits become BCD") << QStringList{"24", "3", "6", "9", "5", "7"} << "24 03 06 09 05 07";
    // Only the low byte is kept: "2024" read as hex is 20 24, and the 20 is dropped.
    QTest::newRow("four-digit year") << QStringList{"2024", "12", "31", "23", "59", "59"} << "24 12 31 23 59 59";
    // An empty box counts as 00 and does not stop the write, unlike the interval box, where empty
    // text is refused.
    QTest::newRow("empty box") << QStringList{"24", "", "6", "9", "5", "7"} << "24 00 06 09 05 07";
    // Since the digits are read as hex, letters are accepted too, although 1A and FF are no BCD
    // numbers.
    QTest::newRow("hex digits, either case") << QStringList{"1A", "ff", "6", "9", "5", "7"} << "1A FF 06 09 05 07";
    // " 2 4 " gives 24 because blanks are skipped; "3x9" gives 03 because reading ends at the x;
    // "?" has no leading digit and gives 00.
    QTest::newRow("blanks ignored, stops at non-hex")
        << QStringList{" 2 4 ", "3x9", "?", "9", "5", "7"} << "24 03 00 09 05 07";
    QTest::newRow("blank only") << QStringList{" ", " ", " ", " ", " ", " "} << "00 00 00 00 00 00";
}

void TestLoggingClock::lookupWrite()
{
    QFETCH(QStringList, boxes);
    QFETCH(QString, data);
    const Texts t{boxes[0], boxes[1], boxes[2], boxes[3], boxes[4], boxes[5]};
    QCOMPARE(hexText(lg::LookupData(t)), data);
    // Six values go into three registers from 00 14, two to a register, hence count 00 03 and byte
    // count 06. The clock write uses a whole register for each value instead.
    QCOMPARE(lg::LookupWriteRequest(1, t).text(), "01 10 00 14 00 03 06 " + data);
}

void TestLoggingClock::unsignedDecoders_data()
{
    // The value is bytes 3 and 4 of the reply, high byte first and unsigned: 0E 10 gives 3600, and
    // FF FF gives 65535 rather than -1.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::newRow("0E 10") << frame("01 03 02 0E 10") << std::optional<QString>("3600");
    QTest::newRow("00 00") << frame("01 03 02 00 00") << std::optional<QString>("0");
    QTest::newRow("FF FF unsigned") << frame("01 03 02 FF FF") << std::optional<QString>("65535");
    // The count byte claims nine data bytes, yet the value still comes from 00 3C, which is 60.
    // What decides is whether bytes 3 and 4 exist.
    QTest::newRow("byte count not looked at") << frame("01 03 09 00 3C") << std::optional<QString>("60");
    // Built with hex() because frame() would append the checksum, and its first byte would then
    // stand at index 4 and be read as data.
    QTest::newRow("one data byte: missing") << hex("01 03 02 0E") << std::optional<QString>();
    QTest::newRow("empty") << QByteArray() << std::optional<QString>();
}

void TestLoggingClock::unsignedDecoders()
{
    QFETCH(QByteArray, reply);
    QFETCH(std::optional<QString>, expected);
    // The same table goes through three decoders, which must agree on value, unsigned reading and
    // length check.
    QCOMPARE(rows::DecodeText(lg::Interval, reply), expected);
    QCOMPARE(rows::DecodeText(lg::RecordPosition, reply), expected);
    QCOMPARE(lg::DecodeLookupPosition(reply), expected);
}

void TestLoggingClock::clockDecoder_data()
{
    // The low bytes of the seven registers are at indexes 4, 6, 8, 10, 12, 14 and 16. The weekday
    // at 14 is not shown, so the second must come from 16.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::newRow("2024-03-06, weekday 3, second 07")
        << frame("01 03 0E 00 24 00 03 00 06 00 09 00 05 00 03 00 07") << std::optional<QString>("24年3月6日9时5分7秒");
    QTest::newRow("24 12 31 23 59, second 59") << frame("01 03 0E 00 24 00 12 00 31 00 23 00 59 00 07 00 59")
                                               << std::optional<QString>("24年12月31日23时59分59秒");
    // Reading a field ends at the first digit above 9: 0A gives 0, 1A gives 1 and A5 gives 0. The
    // high bytes FF and 55 have no effect, and nothing checks the range, so minute 99 is shown as
    // it is.
    QTest::newRow("BCD readings 0A and 1A, high bytes ignored")
        << frame("01 03 0E FF 0A 00 1A 00 A5 00 00 00 99 00 01 55 0A") << std::optional<QString>("0年1月0日0时99分0秒");
    // Sixteen bytes end at index 15, one short of the second, so there is no text at all rather
    // than a partial one. The next row adds that byte and decodes; both use hex() so that no
    // checksum lengthens them.
    QTest::newRow("ends just before byte 16")
        << hex("01 03 0E 00 24 00 03 00 06 00 09 00 05 00 03 00") << std::optional<QString>();
    QTest::newRow("ends at byte 16") << hex("01 03 0E 00 24 00 03 00 06 00 09 00 05 00 03 00 08")
                                     << std::optional<QString>("24年3月6日9时5分8秒");
    QTest::newRow("exception reply") << frame("01 83 02") << std::optional<QString>();
}

void TestLoggingClock::clockDecoder()
{
    QFETCH(QByteArray, reply);
    QFETCH(std::optional<QString>, expected);
    // The direct decoder and the row's generic path must give the same text, including when there
    // is none.
    QCOMPARE(lg::DecodeClock(reply), expected);
    QCOMPARE(rows::DecodeText(lg::Clock, reply), expected);
}

// The same registers as a moment for scripts; fields that make no date or time give none.
void TestLoggingClock::clockIso_data()
{
    // Takes the same register positions as the text decoder, but the fields must form a real date
    // and time. The two-digit year is counted from 2000: 24 becomes 2024.
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<std::optional<QString>>("expected");
    QTest::newRow("2024-03-06 09:05:07") << frame("01 03 0E 00 24 00 03 00 06 00 09 00 05 00 03 00 07")
                                         << std::optional<QString>("2024-03-06T09:05:07");
    QTest::newRow("2026-12-31 06:24:48") << frame("01 03 0E 00 26 00 12 00 31 00 06 00 24 00 04 00 48")
                                         << std::optional<QString>("2026-12-31T06:24:48");
    // The registers that the text decoder shows as day 0 and minute 99 give no moment here.
    QTest::newRow("day 0") << frame("01 03 0E FF 0A 00 1A 00 A5 00 00 00 99 00 01 55 0A") << std::optional<QString>();
    QTest::newRow("29 February of a leap year")
        << frame("01 03 0E 00 24 00 02 00 29 00 00 00 00 00 04 00 00") << std::optional<QString>("2024-02-29T00:00:00");
    // Differs from the row before only in the year, 25 instead of 24, so the refusal comes from
    // the calendar and not from a plain limit on the day.
    QTest::newRow("29 February otherwise")
        << frame("01 03 0E 00 25 00 02 00 29 00 00 00 00 00 04 00 00") << std::optional<QString>();
    // BCD 60 reads as 60, one above the last valid minute.
    QTest::newRow("minute 60") << frame("01 03 0E 00 24 00 03 00 06 00 09 00 60 00 03 00 07")
                               << std::optional<QString>();
    QTest::newRow("ends just before byte 16")
        << hex("01 03 0E 00 24 00 03 00 06 00 09 00 05 00 03 00") << std::optional<QString>();
}

void TestLoggingClock::clockIso()
{
    QFETCH(QByteArray, reply);
    QFETCH(std::optional<QString>, expected);
    QCOMPARE(lg::DecodeClockIso(reply), expected);
}

// ---------------------------------------------------------------------------------------------

void TestLoggingClock::controls_data()
{
    QTest::addColumn<QString>("frameName");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("caption"); // button caption or text box tooltip
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<bool>("songFont"); // "宋体" 10.5 pt, else the window font
    QTest::addColumn<bool>("centred");

    // clang-format off
    QTest::newRow("Command16") << "Frame9" << "Command16" << "同步设备时间" << QRect(80, 0, 97, 25) << true << false;
    QTest::newRow("Command17") << "Frame9" << "Command17" << "记录开" << QRect(8, 32, 65, 25) << true << false;
    QTest::newRow("Command18") << "Frame9" << "Command18" << "记录关" << QRect(80, 32, 65, 25) << true << false;
    QTest::newRow("Command22") << "Frame9" << "Command22" << "记录间隔设置" << QRect(8, 64, 97, 25) << true << false;
    QTest::newRow("baocuntime") << "Frame9" << "baocuntime" << "时间单位为秒（1~65535）" << QRect(112, 72, 65, 39)
                                << false << true;
    QTest::newRow("Command19") << "Frame9" << "Command19" << "记录间隔读取" << QRect(8, 96, 97, 25) << true << false;
    QTest::newRow("Command33") << "Frame9" << "Command33" << "读取设备时间" << QRect(8, 128, 97, 25) << true << false;
    QTest::newRow("readtime") << "Frame9" << "readtime" << "设备当前时间" << QRect(8, 160, 193, 25) << true << true;
    QTest::newRow("Command36") << "Frame9" << "Command36" << "读取当前记录位置" << QRect(8, 192, 129, 25) << true
                               << false;
    QTest::newRow("listnum") << "Frame9" << "listnum" << "" << QRect(144, 192, 57, 25) << true << true;
    QTest::newRow("Command63") << "Frame18" << "Command63" << "设置日期" << QRect(8, 24, 89, 25) << false << false;
    // clang-format on
    for (int i = 0; i < 6; ++i) {
        const QString n = QStringLiteral("date%1").arg(i + 1);
        // The boxes are 40 pixels apart: date1 starts at 104 and date6 at 304, ending at 337, just
        // before Command61 at 344.
        QTest::newRow(qPrintable(n)) << "Frame18" << n << "" << QRect(104 + 40 * i, 24, 33, 27) << false << false;
    }
    // clang-format off
    QTest::newRow("Command61") << "Frame18" << "Command61" << "现在时间" << QRect(344, 24, 89, 25) << false << false;
    QTest::newRow("Command62") << "Frame18" << "Command62" << "读取位置" << QRect(8, 56, 89, 25) << false << false;
    QTest::newRow("dateaddr") << "Frame18" << "dateaddr" << "" << QRect(104, 56, 105, 27) << false << true;
    // clang-format on
}

void TestLoggingClock::controls()
{
    QFETCH(QString, frameName);
    QFETCH(QString, name);
    QFETCH(QString, caption);
    QFETCH(QRect, geometry);
    QFETCH(bool, songFont);
    QFETCH(bool, centred);

    // take() gives null when no usable window is available; why() then holds the reason, so it
    // must be checked before the reference below is formed.
    MainFixture *shared = m_rows.take(); // shared window
    QVERIFY2(shared, qPrintable(m_rows.why()));
    MainFixture &f = *shared;
    auto *fr = f.w->findChild<QGroupBox *>(frameName);
    QVERIFY(fr);
    QWidget *w = fr->findChild<QWidget *>(name);
    QVERIFY2(w, qPrintable(name));
    // findChild also searches deeper levels. The geometry is relative to the direct parent, so the
    // rectangle only means something if that parent is the frame itself.
    QCOMPARE(w->parentWidget(), fr);
    QCOMPARE(w->geometry(), geometry);
    // The type of the control decides what the caption column stands for: the text of a button or
    // the tooltip of a box.
    if (auto *b = qobject_cast<QPushButton *>(w)) {
        QCOMPARE(b->text(), caption);
    } else {
        auto *e = qobject_cast<QLineEdit *>(w);
        QVERIFY(e);
        // The boxes start empty, not with the single blank that a read button puts in.
        QCOMPARE(e->text(), QString());
        QCOMPARE(e->toolTip(), caption);
        QCOMPARE(bool(e->alignment() & Qt::AlignHCenter), centred);
    }
    // A control without a font of its own shows the window's, not the frame's.
    QCOMPARE(w->font().pointSizeF(), songFont ? 10.5 : 14.25);
    // The family is the same in both cases; only the size tells a control's own font from the
    // window's. value(0) gives an empty string for an empty list, so the comparison fails instead
    // of reading out of range.
    QCOMPARE(w->font().families().value(0), QStringLiteral("宋体"));
}

void TestLoggingClock::readButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("target");
    // The number that the button leaves in PendingCommand, by which the coming reply is matched to
    // its decoder.
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("request");
    // clang-format off
    QTest::newRow("Command19 interval") << "Command19" << "baocuntime" << 9 << "01 03 00 18 00 01";
    QTest::newRow("Command36 position") << "Command36" << "listnum" << 17 << "01 03 00 19 00 01";
    QTest::newRow("Command62 lookup") << "Command62" << "dateaddr" << 19 << "01 03 00 14 00 01";
    QTest::newRow("Command33 clock") << "Command33" << "readtime" << 12 << "01 03 00 F0 00 07";
    // clang-format on
}

void TestLoggingClock::readButtons()
{
    QFETCH(QString, button);
    QFETCH(QString, target);
    QFETCH(int, id);
    QFETCH(QString, request);

    MainFixture *shared = m_rows.take(); // shared window
    QVERIFY2(shared, qPrintable(m_rows.why()));
    MainFixture &f = *shared;
    // Some text must be there first, otherwise the change to a blank could not be told from a box
    // that was never filled.
    box(f, target)->setText(QStringLiteral("old"));
    f.click(button);
    QCOMPARE(f.w->tx->PendingCommand, id);
    // The old value goes at the press, before any reply, so a stale number cannot pass for the
    // answer.
    QCOMPARE(box(f, target)->text(), QStringLiteral(" "));
    QCOMPARE(f.lib.written.size(), 1);
    QCOMPARE(hexText(f.lastWritten()), framed(request));
    QVERIFY(f.messages.texts().isEmpty());
}

void TestLoggingClock::repliesFillTheirBox_data()
{
    // Each row presses a read button, feeds one reply and names the text expected in the target
    // box.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("target");
    QTest::addColumn<QByteArray>("reply");
    QTest::addColumn<QString>("shown");
    // clang-format off
    QTest::newRow("interval 0E 10") << "Command19" << "baocuntime" << frame("01 03 02 0E 10") << "3600";
    QTest::newRow("interval FF FF") << "Command19" << "baocuntime" << frame("01 03 02 FF FF") << "65535";
    QTest::newRow("position 00 00") << "Command36" << "listnum" << frame("01 03 02 00 00") << "0";
    QTest::newRow("position FF FF") << "Command36" << "listnum" << frame("01 03 02 FF FF") << "65535";
    QTest::newRow("lookup 0E 10") << "Command62" << "dateaddr" << frame("01 03 02 0E 10") << "3600";
    QTest::newRow("lookup FF FF") << "Command62" << "dateaddr" << frame("01 03 02 FF FF") << "65535";
    QTest::newRow("clock, second from the seventh register")
        << "Command33" << "readtime" << frame("01 03 0E 00 24 00 12 00 31 00 23 00 59 00 02 00 58")
        << "24年12月31日23时59分58秒";
    QTest::newRow("clock 0A and 1A") << "Command33" << "readtime"
                                     << frame("01 03 0E 00 0A 00 1A 00 06 00 09 00 05 00 03 00 1A")
                                     << "0年1月6日9时5分1秒";
    // Function 83 is 03 with the top bit set, the Modbus mark of an exception. The reply is too
    // short for the clock decoder, so the blank from the press remains.
    QTest::newRow("clock, exception reply keeps the blank") << "Command33" << "readtime" << frame("01 83 02") << " ";
    // The data bytes would give 3600, but the two bytes after them are not their checksum, so the
    // reply never reaches the box.
    QTest::newRow("bad CRC keeps the blank") << "Command19" << "baocuntime" << hex("01 03 02 0E 10 00 00") << " ";
    // clang-format on
}

void TestLoggingClock::repliesFillTheirBox()
{
    QFETCH(QString, button);
    QFETCH(QString, target);
    QFETCH(QByteArray, reply);
    QFETCH(QString, shown);

    MainFixture f;
    // Taken before the press, so that the comparison covers both the button and the reply.
    const auto before = boxTexts(f);
    f.click(button);
    f.reply(reply);
    QCOMPARE(box(f, target)->text(), shown);
    // The other boxes are not touched by this decoder.
    auto after = boxTexts(f);
    // The target is removed from both maps because it is meant to change; the other nine entries
    // must be equal.
    after.remove(target);
    auto expectedOthers = before;
    expectedOthers.remove(target);
    QCOMPARE(after, expectedOthers);
}

void TestLoggingClock::intervalWrite_data()
{
    // The number rules are covered by intervalFromText; these rows check that the button obeys
    // them, sending 9C 40 for 40000 and nothing for a refused text.
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("request"); // empty: refused
    // clang-format off
    QTest::newRow("60") << "60" << "01 06 00 18 00 3C";
    QTest::newRow("3600") << "3600" << "01 06 00 18 0E 10";
    QTest::newRow("40000") << "40000" << "01 06 00 18 9C 40";
    QTest::newRow("12.5") << "12.5" << "01 06 00 18 00 0C";
    QTest::newRow("-1") << "-1" << "";
    QTest::newRow("65536") << "65536" << "";
    QTest::newRow("text") << "abc" << "";
    QTest::newRow("blank") << " " << "";
    // clang-format on
}

void TestLoggingClock::intervalWrite()
{
    QFETCH(QString, text);
    QFETCH(QString, request);

    MainFixture *shared = m_rows.take(); // shared window
    QVERIFY2(shared, qPrintable(m_rows.why()));
    MainFixture &f = *shared;
    // A value other than 0, so that both outcomes show: a refused write leaves 17 in place, a sent
    // one sets 0.
    f.w->tx->PendingCommand = 17;
    box(f, "baocuntime")->setText(text);
    f.click("Command22");
    // The box keeps exactly what was typed, so 12.5 stays on screen although 12 is sent, and a
    // refused text can be corrected.
    QCOMPARE(box(f, "baocuntime")->text(), text);
    if (request.isEmpty()) {
        QVERIFY(f.lib.written.isEmpty());
        QCOMPARE(f.messages.texts(), QStringList{kInvalidValueText});
        QCOMPARE(f.messages.messages.value(0).icon, MsgIcon::Information);
        // The value is checked before the pending command is touched, so a refusal does not
        // disturb a read still waiting for its reply.
        QCOMPARE(f.w->tx->PendingCommand, 17);
    } else {
        QCOMPARE(f.lib.written.size(), 1);
        QCOMPARE(hexText(f.lastWritten()), framed(request));
        QVERIFY(f.messages.texts().isEmpty());
        QCOMPARE(f.w->tx->PendingCommand, 0);
    }
}

void TestLoggingClock::syncUsesThePcClock()
{
    MainFixture f;
    f.click("Command16");
    // The fixture's clock starts at Wednesday 2024-03-06 09:05:07, which is where these digits
    // come from.
    QCOMPARE(hexText(f.lastWritten()), framed("01 10 00 F0 00 07 0E 00 24 00 03 00 06 00 09 00 05 00 03 00 07"));

    // The moment is taken at each press.
    f.clock.moment = QDateTime(QDate(2009, 12, 27), QTime(23, 59, 59)); // a Sunday
    f.click("Command16");
    QCOMPARE(hexText(f.lastWritten()), framed("01 10 00 F0 00 07 0E 00 09 00 12 00 27 00 23 00 59 00 07 00 59"));
    // A sync expects no data back, so no read decoder may be left selected.
    QCOMPARE(f.w->tx->PendingCommand, 0);
}

void TestLoggingClock::nowThenSetDate()
{
    MainFixture f;
    // All fields below ten, so both the unpadded texts in the boxes and the padded bytes on the
    // line can be seen.
    f.clock.moment = QDateTime(QDate(2005, 1, 2), QTime(3, 4, 5));
    // Command61 only fills boxes from the PC clock; 9 must survive it, as an interval read may
    // still be waiting.
    f.w->tx->PendingCommand = 9;
    f.click("Command61");
    QStringList shown;
    for (int i = 1; i <= 6; ++i)
        shown << box(f, QStringLiteral("date%1").arg(i))->text();
    QCOMPARE(shown, (QStringList{"5", "1", "2", "3", "4", "5"}));
    QVERIFY(f.lib.written.isEmpty());
    QCOMPARE(f.w->tx->PendingCommand, 9);

    f.click("Command63");
    // The texts just shown are what gets sent: "5" becomes 05, two values to a register.
    QCOMPARE(hexText(f.lastWritten()), framed("01 10 00 14 00 03 06 05 01 02 03 04 05"));
    QCOMPARE(f.w->tx->PendingCommand, 0);
}

void TestLoggingClock::typedLookupBoxes()
{
    MainFixture f;
    // One row of awkward input: a four-digit year that is cut to 24, an empty minute that becomes
    // 00, and hex digits that pass unchanged.
    const QStringList typed{"2024", "12", "31", "23", "", "1A"};
    for (int i = 0; i < 6; ++i)
        box(f, QStringLiteral("date%1").arg(i + 1))->setText(typed[i]);
    f.click("Command63");
    QCOMPARE(hexText(f.lastWritten()), framed("01 10 00 14 00 03 06 24 12 31 23 00 1A"));
    // No text in these boxes is refused, so no message may appear, in contrast to the interval
    // box.
    QVERIFY(f.messages.texts().isEmpty());
    // The conversion works on the texts only; the boxes are not rewritten to what was sent, so
    // "2024" stays.
    for (int i = 0; i < 6; ++i)
        QCOMPARE(box(f, QStringLiteral("date%1").arg(i + 1))->text(), typed[i]);
}

void TestLoggingClock::writesChangeNoBox_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("request");
    // The answer to function 06 repeats the whole request, while that to function 10 holds only
    // the first register and the count. That is why the sync and date echoes are shorter than
    // their requests.
    QTest::addColumn<QByteArray>("echo");
    // clang-format off
    QTest::newRow("记录开") << "Command17" << "01 06 00 17 00 01" << frame("01 06 00 17 00 01");
    QTest::newRow("记录关") << "Command18" << "01 06 00 17 00 00" << frame("01 06 00 17 00 00");
    QTest::newRow("同步设备时间") << "Command16" << "01 10 00 F0 00 07 0E 00 24 00 03 00 06 00 09 00 05 00 03 00 07"
                            << frame("01 10 00 F0 00 07");
    QTest::newRow("设置日期") << "Command63" << "01 10 00 14 00 03 06 24 03 06 09 05 07" << frame("01 10 00 14 00 03");
    QTest::newRow("记录间隔设置") << "Command22" << "01 06 00 18 0E 10" << frame("01 06 00 18 0E 10");
    // clang-format on
}

void TestLoggingClock::writesChangeNoBox()
{
    QFETCH(QString, button);
    QFETCH(QString, request);
    QFETCH(QByteArray, echo);

    MainFixture f;
    // An answered interval read, and lookup boxes typed by the user.
    f.click("Command19");
    // Leaves 3600 in the interval box, which is also the value that the Command22 row then sends
    // as 0E 10.
    f.reply(frame("01 03 02 0E 10"));
    QCOMPARE(box(f, "baocuntime")->text(), QStringLiteral("3600"));
    const QStringList typed{"24", "3", "6", "9", "5", "7"};
    for (int i = 0; i < 6; ++i)
        box(f, QStringLiteral("date%1").arg(i + 1))->setText(typed[i]);
    box(f, "readtime")->setText(QStringLiteral("old"));
    box(f, "listnum")->setText(QStringLiteral("12"));
    // Taken after all the setup, so that only the write and its echo can cause a difference.
    const auto before = boxTexts(f);
    // Drops the request of the interval read, leaving the record to hold just what the button
    // under test sends.
    f.clearWritten();

    f.click(button);
    QCOMPARE(hexText(f.lastWritten()), framed(request));
    // The earlier read had set 9; the write must reset it, or the echo would be matched to the
    // interval decoder.
    QCOMPARE(f.w->tx->PendingCommand, 0);
    // An echo that a decoder would read as data (bytes 3 and 4) must not reach one.
    f.reply(echo);
    // For the echo 01 06 00 17 00 01, bytes 3 and 4 are 17 00, so a decoder would have put 5888
    // into a box.
    QCOMPARE(boxTexts(f), before);
    // Shows that the echo did arrive. Without this, unchanged boxes would also fit a reply that
    // was dropped.
    QVERIFY(f.monitor().contains(hexText(echo)));
}

void TestLoggingClock::readWithPortClosed()
{
    // The second argument leaves the port closed.
    MainFixture f({1}, false);
    f.w->Slaveaddr->setText(QStringLiteral("1"));
    box(f, "listnum")->setText(QStringLiteral("5"));
    f.click("Command36");
    // The blank and the pending number are set before the port is found closed, so a failed read
    // still clears the old value.
    QCOMPARE(box(f, "listnum")->text(), QStringLiteral(" "));
    QCOMPARE(f.w->tx->PendingCommand, 17);
    QVERIFY(f.lib.written.isEmpty());
    QCOMPARE(f.messages.texts(), QStringList{kPortNotOpenText});
}

void TestLoggingClock::badStationSendsNothing_data()
{
    QTest::addColumn<QString>("button");
    // A read sets its own number before the station is checked, and a write sets 0, so even a
    // refused press replaces the earlier value.
    QTest::addColumn<int>("pending"); // what PendingCommand holds afterwards
    QTest::newRow("read") << "Command33" << 12;
    QTest::newRow("switch") << "Command17" << 0;
    QTest::newRow("sync") << "Command16" << 0;
    QTest::newRow("interval") << "Command22" << 0;
    QTest::newRow("lookup") << "Command63" << 0;
}

void TestLoggingClock::badStationSendsNothing()
{
    QFETCH(QString, button);
    QFETCH(int, pending);

    MainFixture *shared = m_rows.take(); // shared window
    QVERIFY2(shared, qPrintable(m_rows.why()));
    MainFixture &f = *shared;
    f.w->Slaveaddr->setText(QStringLiteral("x"));
    // The interval row needs a valid number, since an empty box would raise the invalid-value
    // message instead of the station one.
    box(f, "baocuntime")->setText(QStringLiteral("60"));
    // 9 is neither 12 nor 0, so every row can show that the press replaced it.
    f.w->tx->PendingCommand = 9;
    f.click(button);
    QVERIFY(f.lib.written.isEmpty());
    QCOMPARE(f.messages.texts(), QStringList{kStationErrorText});
    QCOMPARE(f.w->tx->PendingCommand, pending);
}

// Creates the application object that widgets need and runs the private slots. The moc include
// after it is required because the Q_OBJECT class is declared in a source file and not in a
// header.
QTEST_MAIN(TestLoggingClock)
#include "test_loggingclock.moc"
