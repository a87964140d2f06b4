// Input channel settings: the type table, registers per channel, typed values, decoders, and
// the four frames of the window over the scripted serial line.
#include "window/units/inputchannels.h"
#include "protocol/inputchannels_core.h"
#include "mainfixture.h"
#include "protocol/codec.h"
#include "protocol/convert.h"
#include "window/common/transaction.h"

#include <QtTest>

using namespace kvt;
using namespace kvt::test;

// Checks how input channel settings turn list positions and typed text into register words and
// back, first on the row functions alone, then through the real window with a scripted serial
// line. The window tests choose a channel in CHx, press a button and look at three things
// together: the bytes in lib.written, the id in tx->PendingCommand and the messages shown. A read
// leaves its id pending so that the reply finds its control, a write sets it to 0, and a press
// refused for its value or channel leaves it as it was.
Q_DECLARE_METATYPE(const kvt::rows::Row *)

namespace {

// Reply frame with the register data given, as the decoders see it.
QByteArray readReply(const QString &data) { return frame(QStringLiteral("01 03 02 ") + data); }

// A reply whose register holds code in its low byte.
QByteArray codeReply(int code) { return readReply(QStringLiteral("00 ") + HexByte(code)); }
// The input-type row's list position for a code, as its decoder gives it.
std::optional<std::uint8_t> positionOf(int code)
{
    // DecodePosition gives an optional, and the test here is for presence: position 0, PT100, is a
    // result like the others and must not be taken for a miss.
    const auto p = rows::DecodePosition(input::InputType, codeReply(code));
    return p ? std::optional<std::uint8_t>(std::uint8_t(*p)) : std::nullopt;
}
// The way back from positionOf: the code a write sends for a list position, or nothing for a
// position outside the list. One byte is enough, since the codes in the table end at 0x42.
std::optional<std::uint8_t> codeAt(int position)
{
    const auto v = rows::ListValue(input::InputType, position);
    return v ? std::optional<std::uint8_t>(std::uint8_t(*v)) : std::nullopt;
}

// Gives a missing text a marker that a data row can name, so that "no text" and an empty string
// stay apart in a comparison. shownWord does the same for register words.
QString shown(const std::optional<QString> &v) { return v ? *v : QStringLiteral("<none>"); }
QString shownWord(const std::optional<std::uint16_t> &v) { return v ? HexWord(*v) : QStringLiteral("refused"); }

// Channel 0 is CH1 and 1 is CH2; -1 leaves the list with nothing chosen, which the refusal tests
// rely on.
void choose(MainFixture &f, int channel) { f.w->CHx->setCurrentIndex(channel); }
// The lookup goes by object name and type together, so the result is null when either of them
// differs.
template<class T> T *ctl(MainFixture &f, const char *name) { return f.w->findChild<T *>(QLatin1String(name)); }

// The real window, with a channel chosen and the unit's controls at hand.
struct Window : MainFixture
{
    explicit Window(int channel = 0, bool openPort = true)
        : MainFixture({1}, openPort)
    {
        // Done in the body, because choose() needs the window that the base class has made by
        // then.
        choose(*this, channel);
    }
    InputChannelsUnit &u() { return *w->inputChannels; }
    template<class T> T *ctl(const char *name) { return ::ctl<T>(*this, name); }
};

} // namespace

// Qt Test runs the private slots in the order they are declared, and runs a slot once per row of
// the function of the same name ending in _data. A failed QCOMPARE or QVERIFY returns from the
// slot at once, so a check that guards a pointer or an optional must stand before its first use.
class TestInputChannels : public QObject
{
    Q_OBJECT
    // Rows of the functions marked "shared window" share one window, put back before each row
    // to the window as built and compared with it (see SharedMainFixture): a window per row
    // took most of this test's time. Each such row sets what it depends on itself.
    SharedMainFixture m_rows;

private slots:
    // Qt Test calls this after each row, failed ones included, so a row that stopped halfway still
    // gives the shared window back. It also runs after functions that never took the window, so
    // rowDone() has to cope with that.
    void cleanup() { m_rows.rowDone(); }
    // --- the input-type table ---

    void inputTypeTable_data()
    {
        // QFETCH finds a column by its name and type, here and in the other data functions, so
        // both must match the test function that follows.
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("item");
        QTest::addColumn<int>("code");
        // The ends of each code group and the gap in the voltage codes.
        QTest::newRow("first RTD") << 0 << "PT100" << 0x00;
        QTest::newRow("PT1000") << 1 << "PT1000" << 0x01;
        // In the RTD rows the code equals the position, 10 being 0x0A. From position 11 on the two
        // part.
        QTest::newRow("last RTD") << 10 << "G53" << 0x0A;
        QTest::newRow("first voltage") << 11 << "0~15mV" << 0x20;
        QTest::newRow("signed mV") << 12 << "±15mV" << 0x21;
        QTest::newRow("before gap") << 14 << "±100mV" << 0x23;
        // No single offset covers the voltages: before the gap the code is the position plus 21
        // (0x20 is 32, at position 11), after it the position plus 23 (0x26 is 38, at position
        // 15).
        QTest::newRow("after gap") << 15 << "0~1V" << 0x26;
        QTest::newRow("last voltage") << 18 << "±2V" << 0x29;
        QTest::newRow("first current") << 19 << "0~20mA" << 0x40;
        QTest::newRow("last current") << 21 << "4~20mA" << 0x42;
    }
    // Checks one entry three ways: the item at the position, the code sent for it, and the
    // position that a reply with this code selects. A list and a code table that have slipped
    // against each other show up here.
    void inputTypeTable()
    {
        QFETCH(int, position);
        QFETCH(QString, item);
        QFETCH(int, code);
        QCOMPARE(input::InputTypeItems().value(position), item);
        QCOMPARE(codeAt(position), std::optional<std::uint8_t>(std::uint8_t(code)));
        QCOMPARE(positionOf(code), std::optional<std::uint8_t>(std::uint8_t(position)));
    }

    // The first loop shows that each position's code decodes back to that same position, so no two
    // positions share a code. The second tries all 256 byte values: if just 22 decode, no code
    // beyond those of the list is accepted.
    void inputTypeTableIsOneToOne()
    {
        const QStringList items = input::InputTypeItems();
        QCOMPARE(items.size(), 22);
        for (int pos = 0; pos < items.size(); ++pos) {
            const auto code = codeAt(pos);
            QVERIFY2(code, qPrintable(items[pos]));
            QCOMPARE(positionOf(*code), std::optional<std::uint8_t>(std::uint8_t(pos)));
        }
        int known = 0;
        for (int code = 0; code < 256; ++code)
            known += positionOf(code).has_value();
        QCOMPARE(known, 22);
    }

    void codesOutsideTheTable_data()
    {
        // Each code lies one step outside a group, in the gap (36 and 37 are 0x24 and 0x25) or at
        // the top of the byte. They must give no position at all, not the nearest one, or an
        // unknown type would be shown as a known one.
        QTest::addColumn<int>("code");
        QTest::newRow("after G53") << 0x0B;
        QTest::newRow("before voltages") << 0x1F;
        QTest::newRow("gap 36") << 0x24;
        QTest::newRow("gap 37") << 0x25;
        QTest::newRow("after voltages") << 0x2A;
        QTest::newRow("after currents") << 0x43;
        QTest::newRow("FF") << 0xFF;
    }
    void codesOutsideTheTable()
    {
        QFETCH(int, code);
        QVERIFY(!positionOf(code));
    }

    void positionsOutsideTheList()
    {
        // -1 is also what a combo box reports with nothing chosen, so it must never reach a
        // register as a value. 22 and 7 are the lengths of the two lists, one past their last
        // positions.
        QVERIFY(!codeAt(-1));
        QVERIFY(!codeAt(22));
        QVERIFY(!rows::ListValue(input::UpdateRate, -1));
        QVERIFY(!rows::ListValue(input::UpdateRate, 7));
        // The last rate is still accepted, so the upper bound is not one too low either.
        QCOMPARE(rows::ListValue(input::UpdateRate, 6), std::optional<std::uint16_t>(6));
    }

    // --- registers and request texts ---

    void requests_data()
    {
        // A pointer to a row can be a column type because of the Q_DECLARE_METATYPE at the top.
        QTest::addColumn<const rows::Row *>("row");
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("read");
        QTest::addColumn<int>("readId");
        // CH2's register directly follows CH1's in each row, as 00 DD follows 00 DC. The read id
        // belongs to the row and not to the channel, so both channels share it.
        QTest::newRow("type CH1") << &input::InputType << 0 << "01 03 00 DC 00 01" << 7;
        QTest::newRow("type CH2") << &input::InputType << 1 << "01 03 00 DD 00 01" << 7;
        QTest::newRow("rate CH1") << &input::UpdateRate << 0 << "01 03 02 58 00 01" << 27;
        QTest::newRow("rate CH2") << &input::UpdateRate << 1 << "01 03 02 59 00 01" << 27;
        QTest::newRow("offset CH1") << &input::FullScaleOffset << 0 << "01 03 02 F8 00 01" << 6;
        QTest::newRow("offset CH2") << &input::FullScaleOffset << 1 << "01 03 02 F9 00 01" << 6;
        QTest::newRow("upper CH1") << &input::UpperLimit << 0 << "01 03 00 3C 00 01" << 4;
        QTest::newRow("upper CH2") << &input::UpperLimit << 1 << "01 03 00 3D 00 01" << 4;
        QTest::newRow("lower CH1") << &input::LowerLimit << 0 << "01 03 00 50 00 01" << 5;
        QTest::newRow("lower CH2") << &input::LowerLimit << 1 << "01 03 00 51 00 01" << 5;
    }
    void requests()
    {
        QFETCH(const rows::Row *, row);
        QFETCH(int, channel);
        QFETCH(QString, read);
        QFETCH(int, readId);
        QCOMPARE(shown(rows::ReadText(*row, 1, channel)), read);
        QCOMPARE(row->readId, readId);
        // The write goes to the same register with function 06.
        QString write = read;
        // Each byte takes two digits and a blank, so byte n starts at 3 * n: the function code at
        // 3, the last two bytes at 12. For "type CH1" the expected text becomes 01 06 00 DC 12 34.
        write.replace(3, 2, QStringLiteral("06"));
        write.replace(12, 5, QStringLiteral("12 34"));
        // 0x1234 is no input-type code and still goes through: WriteText takes the word as given.
        // Whether a value is allowed is decided earlier, by ListValue and NumberValue.
        QCOMPARE(shown(rows::WriteText(*row, 1, channel, 0x1234)), write);
        // No register outside the two channels, in particular not the one below CH1.
        QVERIFY(!rows::ReadText(*row, 1, -1));
        // For the input type, channel -1 would mean register 00 DB and channel 2 would mean 00 DE,
        // neither of which belongs to this row.
        QVERIFY(!rows::WriteText(*row, 1, -1, 0));
        QVERIFY(!rows::ReadText(*row, 1, 2));
    }

    // --- typed values ---

    void limitValue_data()
    {
        // The text is rounded to a whole number first, halves to even, and only then multiplied by
        // ten: 25.5 becomes 26, then 260, which is 01 04. Scaled before rounding it would be 255,
        // 00 FF.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sent");
        // clang-format off
        QTest::newRow("100") << "100" << "03 E8";
        QTest::newRow("-100") << "-100" << "FC 18";
        QTest::newRow("25.5 rounds up to even") << "25.5" << "01 04";
        QTest::newRow("12.5 rounds down to even") << "12.5" << "00 78";
        QTest::newRow("-0.5 rounds to 0") << "-0.5" << "00 00";
        QTest::newRow("tenths are dropped") << "100.4" << "03 E8";
        // The bounds follow from the factor of ten in a signed 16-bit word: 3276 gives 32760, 7F
        // F8, while 3277 would need 32770, above 32767. At the other end -3276 gives -32760, 80
        // 08.
        QTest::newRow("highest") << "3276" << "7F F8";
        QTest::newRow("lowest") << "-3276" << "80 08";
        QTest::newRow("3276.5 rounds to 3276") << "3276.5" << "7F F8";
        QTest::newRow("3276.6 rounds to 3277") << "3276.6" << "refused";
        QTest::newRow("3277") << "3277" << "refused";
        QTest::newRow("-3277") << "-3277" << "refused";
        // A register holding 7F FF is shown as 3276.7, but that text rounds to 3277 and is
        // refused. What a read shows is therefore not always a text that a write takes.
        QTest::newRow("3276.7 as shown") << "3276.7" << "refused";
        QTest::newRow("beyond 32 bits") << "1e12" << "refused";
        // A read blanks its box to a single space. Refusing that text keeps a press of the write
        // button before the reply has come from sending a 0 nobody typed.
        QTest::newRow("blank of a read") << " " << "refused";
        QTest::newRow("empty") << "" << "refused";
        QTest::newRow("not a number") << "12a" << "refused";
        QTest::newRow("comma") << "1,5" << "refused";
        // clang-format on
    }
    void limitValue()
    {
        QFETCH(QString, text);
        QFETCH(QString, sent);
        // Both limits must convert alike, so each text runs through both rows.
        for (const rows::Row *row : {&input::UpperLimit, &input::LowerLimit})
            QCOMPARE(shownWord(rows::NumberValue(*row, text)), sent);
    }

    void fullScaleOffsetValue_data()
    {
        // The offset goes out without a factor, as a signed 16-bit word: -5 is 65536 - 5 = 65531,
        // FF FB. Halves go to the even neighbour here too, so 2.5 and 3.5 become 2 and 4.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sent");
        // clang-format off
        QTest::newRow("-5") << "-5" << "FF FB";
        QTest::newRow("-1000") << "-1000" << "FC 18";
        QTest::newRow("1000") << "1000" << "03 E8";
        QTest::newRow("not scaled") << "12" << "00 0C";
        QTest::newRow("2.5 to even") << "2.5" << "00 02";
        QTest::newRow("3.5 to even") << "3.5" << "00 04";
        QTest::newRow("highest") << "32767" << "7F FF";
        QTest::newRow("lowest") << "-32768" << "80 00";
        // The range is tested after rounding: 32767.5 lies between 32767 and 32768, goes to the
        // even one, and is then one too high.
        QTest::newRow("32767.5 rounds out") << "32767.5" << "refused";
        QTest::newRow("32768") << "32768" << "refused";
        QTest::newRow("-32769") << "-32769" << "refused";
        QTest::newRow("blank of a read") << " " << "refused";
        QTest::newRow("not a number") << "x" << "refused";
        // clang-format on
    }
    void fullScaleOffsetValue()
    {
        QFETCH(QString, text);
        QFETCH(QString, sent);
        QCOMPARE(shownWord(rows::NumberValue(input::FullScaleOffset, text)), sent);
    }

    // --- decoders ---

    void decodeLists_data()
    {
        // One reply runs through both list decoders, which look only at the low byte of the
        // register. The same byte can mean different things: 07 is position 7 of the types but one
        // past the last rate, and 42 is position 21 of the types but no rate.
        QTest::addColumn<QString>("reply");
        QTest::addColumn<int>("type");
        QTest::addColumn<int>("rate");
        // -1: no position, the list stays as it is
        QTest::newRow("00 42") << "01 03 02 00 42" << 21 << -1;
        QTest::newRow("high byte ignored") << "01 03 02 01 42" << 21 << -1;
        QTest::newRow("00 0A") << "01 03 02 00 0A" << 10 << -1;
        QTest::newRow("00 20") << "01 03 02 00 20" << 11 << -1;
        QTest::newRow("00 24 not in table") << "01 03 02 00 24" << -1 << -1;
        QTest::newRow("00 00") << "01 03 02 00 00" << 0 << 0;
        QTest::newRow("00 06") << "01 03 02 00 06" << 6 << 6;
        QTest::newRow("00 07") << "01 03 02 00 07" << 7 << -1;
        QTest::newRow("FF 03") << "01 03 02 FF 03" << 3 << 3;
        QTest::newRow("one data byte") << "01 03 02 00" << -1 << -1;
    }
    void decodeLists()
    {
        QFETCH(QString, reply);
        QFETCH(int, type);
        QFETCH(int, rate);
        // hex() and not frame(): with a CRC appended, the reply with one data byte would be long
        // enough again, and the first CRC byte would stand where the low byte belongs.
        const QByteArray r = hex(reply);
        QCOMPARE(rows::DecodePosition(input::InputType, r).value_or(-1), type);
        QCOMPARE(rows::DecodePosition(input::UpdateRate, r).value_or(-1), rate);
    }

    void decodeNumbers_data()
    {
        // One signed word gives two texts: the offset as it is, the limit as a tenth of it, with
        // no decimal where the tenth is zero. So 03 ED is 1005 and 100.5, while 03 E8 is 1000 and
        // 100.
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("offset");
        QTest::addColumn<QString>("limit");
        // clang-format off
        QTest::newRow("FF FB") << "FF FB" << "-5" << "-0.5";
        QTest::newRow("03 E8") << "03 E8" << "1000" << "100";
        QTest::newRow("03 ED") << "03 ED" << "1005" << "100.5";
        QTest::newRow("FC 18") << "FC 18" << "-1000" << "-100";
        QTest::newRow("80 00") << "80 00" << "-32768" << "-3276.8";
        QTest::newRow("7F FF") << "7F FF" << "32767" << "3276.7";
        QTest::newRow("00 05") << "00 05" << "5" << "0.5";
        QTest::newRow("00 00") << "00 00" << "0" << "0";
        QTest::newRow("bytes missing") << "" << "<none>" << "<none>";
        // clang-format on
    }
    void decodeNumbers()
    {
        QFETCH(QString, data);
        QFETCH(QString, offset);
        QFETCH(QString, limit);
        // No CRC here either, so the row without data leaves three bytes and neither decoder has a
        // word to show.
        const QByteArray r = hex(QStringLiteral("01 03 02 ") + data);
        QCOMPARE(shown(rows::DecodeText(input::FullScaleOffset, r)), offset);
        for (const rows::Row *row : {&input::UpperLimit, &input::LowerLimit})
            QCOMPARE(shown(rows::DecodeText(*row, r)), limit);
    }

    // --- the window ---

    void controls_data()
    {
        // The caption is compared for buttons only, so it stays empty in the rows of lists and
        // boxes. Positions are relative to the frame, which is why the same coordinates come back
        // in each one.
        QTest::addColumn<QString>("frame");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("ownFont"); // "宋体" 10.5 set on the control, else inherited
        // clang-format off
        QTest::newRow("Command31") << "Frame12" << "Command31" << "设置" << QRect(8, 24, 49, 25) << false;
        QTest::newRow("IN_Type") << "Frame12" << "IN_Type" << "" << QRect(64, 24, 97, 22) << true;
        QTest::newRow("Command30") << "Frame12" << "Command30" << "读取" << QRect(168, 24, 49, 25) << false;
        QTest::newRow("Command58") << "Frame22" << "Command58" << "设置" << QRect(8, 24, 49, 25) << false;
        QTest::newRow("UP_speed") << "Frame22" << "UP_speed" << "" << QRect(64, 24, 97, 22) << true;
        QTest::newRow("Command59") << "Frame22" << "Command59" << "读取" << QRect(168, 24, 49, 25) << false;
        QTest::newRow("Command3") << "Frame2" << "Command3" << "设置" << QRect(8, 24, 65, 25) << false;
        QTest::newRow("Fullset") << "Frame2" << "Fullset" << "" << QRect(80, 24, 57, 25) << false;
        QTest::newRow("Command2") << "Frame2" << "Command2" << "读取" << QRect(152, 24, 65, 25) << false;
        QTest::newRow("Command11") << "Frame8" << "Command11" << "上限设置" << QRect(8, 24, 73, 25) << true;
        QTest::newRow("Conversion_H") << "Frame8" << "Conversion_H" << "" << QRect(88, 24, 57, 25) << false;
        QTest::newRow("Command10") << "Frame8" << "Command10" << "上限读取" << QRect(152, 24, 65, 25) << true;
        QTest::newRow("Command13") << "Frame8" << "Command13" << "下限设置" << QRect(8, 56, 73, 25) << true;
        QTest::newRow("Conversion_L") << "Frame8" << "Conversion_L" << "" << QRect(88, 56, 57, 25) << false;
        QTest::newRow("Command12") << "Frame8" << "Command12" << "下限读取" << QRect(152, 56, 65, 25) << true;
        // clang-format on
    }
    void controls()
    {
        QFETCH(QString, frame);
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, geometry);
        QFETCH(bool, ownFont);
        MainFixture *shared = m_rows.take(); // shared window
        // take() gives null when it has no window to lend, and why() then says the reason. The
        // check returns from the test, so the reference below is never bound to null.
        QVERIFY2(shared, qPrintable(m_rows.why()));
        MainFixture &f = *shared;
        choose(f, 0);
        auto *fr = f.w->findChild<QGroupBox *>(frame);
        QVERIFY(fr);
        // Restricted to direct children: a control nested deeper would have its geometry relative
        // to some other parent, and the comparison would mean nothing.
        auto *c = fr->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
        QVERIFY2(c, qPrintable(name + " not in " + frame));
        QCOMPARE(c->geometry(), geometry);
        // Without a font of its own a control shows the window's, not the frame's.
        QCOMPARE(c->font().pointSizeF(), ownFont ? 10.5 : 14.25);
        if (auto *b = qobject_cast<QPushButton *>(c))
            QCOMPARE(b->text(), caption);
        if (auto *e = qobject_cast<QLineEdit *>(c)) {
            // A box starts out truly empty; the single space appears only once a read has blanked
            // it.
            QCOMPARE(e->text(), QString());
            QCOMPARE(e->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        }
        if (auto *l = qobject_cast<QComboBox *>(c)) {
            QVERIFY(!l->isEditable());
            // Nothing is chosen in a new window, so a write pressed straight away has no entry to
            // send.
            QCOMPARE(l->currentIndex(), -1);
        }
    }

    void listsAndTooltips()
    {
        Window f;
        auto *type = f.ctl<QComboBox>("IN_Type");
        QCOMPARE(type->count(), 22);
        QCOMPARE(type->itemText(0), QStringLiteral("PT100"));
        QCOMPARE(type->itemText(16), QStringLiteral("±1V"));
        QCOMPARE(type->itemText(21), QStringLiteral("4~20mA"));
        QStringList rates;
        auto *rate = f.ctl<QComboBox>("UP_speed");
        // The order matters as much as the texts, because for the rate the list position itself is
        // the register value: 1000HZ at position 6 is sent as 00 06.
        for (int i = 0; i < rate->count(); ++i)
            rates << rate->itemText(i);
        QCOMPARE(rates, QStringList({"20HZ", "45HZ", "90HZ", "175HZ", "330HZ", "600HZ", "1000HZ"}));
        QCOMPARE(f.ctl<QLineEdit>("Fullset")->toolTip(),
                 QStringLiteral("RTD模式输入值为温度的100倍，电流电压输入为整数，设置范围为(-1000~+1000)"));
        QCOMPARE(f.w->CHx->currentIndex(), 0);
    }

    // Read: id set, control blanked, whole frame out; then the reply fills the control.
    void readCycle_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("shows");
        // clang-format off
        QTest::newRow("type CH2") << 1 << "Command30" << "IN_Type" << "01 03 00 DD 00 01" << 7 << "00 42" << "4~20mA";
        QTest::newRow("type high byte") << 0 << "Command30" << "IN_Type" << "01 03 00 DC 00 01" << 7 << "01 42"
                                        << "4~20mA";
        QTest::newRow("type G53") << 0 << "Command30" << "IN_Type" << "01 03 00 DC 00 01" << 7 << "00 0A" << "G53";
        // 0x24 has no position, so the list keeps the -1 that the press gave it and its current
        // text is empty. The row "rate 7" below ends the same way.
        QTest::newRow("type unknown") << 1 << "Command30" << "IN_Type" << "01 03 00 DD 00 01" << 7 << "00 24" << "";
        QTest::newRow("rate CH2") << 1 << "Command59" << "UP_speed" << "01 03 02 59 00 01" << 27 << "00 06"
                                  << "1000HZ";
        QTest::newRow("rate 20HZ") << 0 << "Command59" << "UP_speed" << "01 03 02 58 00 01" << 27 << "00 00" << "20HZ";
        QTest::newRow("rate 7") << 0 << "Command59" << "UP_speed" << "01 03 02 58 00 01" << 27 << "00 07" << "";
        QTest::newRow("offset CH2") << 1 << "Command2" << "Fullset" << "01 03 02 F9 00 01" << 6 << "FF FB" << "-5";
        QTest::newRow("upper CH1") << 0 << "Command10" << "Conversion_H" << "01 03 00 3C 00 01" << 4 << "03 ED"
                                   << "100.5";
        QTest::newRow("lower CH2") << 1 << "Command12" << "Conversion_L" << "01 03 00 51 00 01" << 5 << "80 00"
                                   << "-3276.8";
        // clang-format on
    }
    void readCycle()
    {
        QFETCH(int, channel);
        QFETCH(QString, button);
        QFETCH(QString, target);
        QFETCH(QString, request);
        QFETCH(int, id);
        QFETCH(QString, data);
        QFETCH(QString, shows);
        Window f(channel);
        // One name is looked up under two types. Each target is either a list or a line edit, so
        // exactly one of the two pointers is set, and the steps below go by which one it is.
        auto *list = f.w->findChild<QComboBox *>(target);
        auto *box = f.w->findChild<QLineEdit *>(target);
        if (list)
            list->setCurrentIndex(3); // something else than any reply here shows
        if (box)
            box->setText(QStringLiteral("77"));

        f.click(button);
        QCOMPARE(f.lib.written, QList<QByteArray>{frame(request)});
        // The id is what ties the reply to its control. Replies for the upper and the lower limit
        // have the same form, and only 4 or 5 here tells which box to fill.
        QCOMPARE(f.w->tx->PendingCommand, id);
        if (list)
            QCOMPARE(list->currentIndex(), -1);
        if (box)
            QCOMPARE(box->text(), QStringLiteral(" "));

        f.reply(readReply(data));
        QCOMPARE(list ? list->currentText() : box->text(), shows);
        QVERIFY(f.messages.texts().isEmpty());
    }

    void readLeavesControlWhenBytesAreMissing()
    {
        Window f;
        // The press blanks the box first, so a space at the end means that the short reply put
        // nothing in it.
        f.click("Command10");
        f.reply(frame("01 03")); // valid CRC, four bytes: the value at 3 lacks its low byte
        QCOMPARE(f.ctl<QLineEdit>("Conversion_H")->text(), QStringLiteral(" "));
        QVERIFY(f.monitor().contains(GetHEXString(frame("01 03")))); // taken and logged
        // The same for a list: it is blanked to -1 by the press and must not jump to an entry on a
        // reply without a full register.
        f.click("Command30");
        f.reply(frame("01 03"));
        QCOMPARE(f.ctl<QComboBox>("IN_Type")->currentIndex(), -1);
    }

    void listWrites_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("list");
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("request");
        // clang-format off
        QTest::newRow("4~20mA CH2") << 1 << "IN_Type" << 21 << "Command31" << "01 06 00 DD 00 42";
        QTest::newRow("0~1V CH1") << 0 << "IN_Type" << 15 << "Command31" << "01 06 00 DC 00 26";
        QTest::newRow("1000HZ CH1") << 0 << "UP_speed" << 6 << "Command58" << "01 06 02 58 00 06";
        QTest::newRow("45HZ CH2") << 1 << "UP_speed" << 1 << "Command58" << "01 06 02 59 00 01";
        // clang-format on
    }
    void listWrites()
    {
        QFETCH(int, channel);
        QFETCH(QString, list);
        QFETCH(int, position);
        QFETCH(QString, button);
        QFETCH(QString, request);
        Window f(channel);
        auto *l = f.w->findChild<QComboBox *>(list);
        l->setCurrentIndex(position);
        // A read id from before, which the write has to clear. Taken as register data, bytes 3 and
        // 4 of the echo 01 06 00 DD 00 42 are DD 00, and the low byte 00 is the code of PT100: the
        // list would leave the 4~20mA just written.
        f.w->tx->PendingCommand = 7;
        f.click(button);
        QCOMPARE(f.lib.written, QList<QByteArray>{frame(request)});
        QCOMPARE(f.w->tx->PendingCommand, 0);
        QCOMPARE(l->currentIndex(), position);
        // The echo is logged, decoded into nothing.
        f.reply(frame(request));
        QCOMPARE(l->currentIndex(), position);
        QVERIFY(f.messages.texts().isEmpty());
    }

    void numberWrites_data()
    {
        QTest::addColumn<int>("channel");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("request");
        // clang-format off
        QTest::newRow("lower -100 CH1") << 0 << "Conversion_L" << "-100" << "Command13" << "01 06 00 50 FC 18";
        QTest::newRow("offset -5 CH1") << 0 << "Fullset" << "-5" << "Command3" << "01 06 02 F8 FF FB";
        QTest::newRow("offset 1000 CH2") << 1 << "Fullset" << "1000" << "Command3" << "01 06 02 F9 03 E8";
        QTest::newRow("upper 25.5 CH2") << 1 << "Conversion_H" << "25.5" << "Command11" << "01 06 00 3D 01 04";
        QTest::newRow("upper -3276 CH1") << 0 << "Conversion_H" << "-3276" << "Command11" << "01 06 00 3C 80 08";
        // clang-format on
    }
    void numberWrites()
    {
        QFETCH(int, channel);
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, button);
        QFETCH(QString, request);
        MainFixture *shared = m_rows.take(); // shared window
        QVERIFY2(shared, qPrintable(m_rows.why()));
        MainFixture &f = *shared;
        choose(f, channel);
        auto *e = f.w->findChild<QLineEdit *>(box);
        e->setText(text);
        // Set to the offset's read id, so that the 0 expected below can only come from the press.
        f.w->tx->PendingCommand = 6;
        f.click(button);
        QCOMPARE(f.lib.written, QList<QByteArray>{frame(request)});
        QCOMPARE(f.w->tx->PendingCommand, 0);
        // The box keeps the text as typed even where another number went out: 25.5 stays, although
        // 26 was sent.
        QCOMPARE(e->text(), text);
        QVERIFY(f.messages.texts().isEmpty());
    }

    void refusedNumbers_data()
    {
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        // clang-format off
        QTest::newRow("limit 3277") << "Conversion_H" << "3277" << "Command11";
        QTest::newRow("limit blank of a read") << "Conversion_L" << " " << "Command13";
        QTest::newRow("offset 32768") << "Fullset" << "32768" << "Command3";
        QTest::newRow("offset text") << "Fullset" << "abc" << "Command3";
        // clang-format on
    }
    void refusedNumbers()
    {
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, button);
        MainFixture *shared = m_rows.take(); // shared window
        QVERIFY2(shared, qPrintable(m_rows.why()));
        MainFixture &f = *shared;
        choose(f, 0);
        f.w->findChild<QLineEdit *>(box)->setText(text);
        // 4 is the id of an upper limit read. The value is tested before any state changes, so a
        // refused press does not take the id away from a read still waiting for its reply.
        f.w->tx->PendingCommand = 4;
        f.click(button);
        QVERIFY(f.lib.written.isEmpty());
        QCOMPARE(f.w->tx->PendingCommand, 4);
        QCOMPARE(f.messages.texts(), QStringList{kInvalidValueText});
        // A value that can't be sent is reported with the information icon; the message about a
        // missing choice has none.
        QCOMPARE(f.messages.messages.first().icon, MsgIcon::Information);
    }

    // With no channel chosen every command would address the register below CH1's.
    void noChannelChosen_data()
    {
        QTest::addColumn<QString>("button");
        for (const char *b : {"Command30", "Command31", "Command59", "Command58", "Command2", "Command3", "Command10",
                              "Command11", "Command12", "Command13"})
            QTest::newRow(b) << QString::fromLatin1(b);
    }
    void noChannelChosen()
    {
        QFETCH(QString, button);
        MainFixture *shared = m_rows.take(); // shared window
        QVERIFY2(shared, qPrintable(m_rows.why()));
        MainFixture &f = *shared;
        choose(f, -1);
        // Valid entries everywhere, so that the channel is the only reason left to refuse. With
        // the lists at -1 the write buttons would show the same text for the missing entry, and
        // the channel test would not be reached.
        ctl<QComboBox>(f, "IN_Type")->setCurrentIndex(2);
        ctl<QComboBox>(f, "UP_speed")->setCurrentIndex(2);
        for (const char *box : {"Fullset", "Conversion_H", "Conversion_L"})
            ctl<QLineEdit>(f, box)->setText(QStringLiteral("10"));
        // 13 is none of the read ids of these rows (4, 5, 6, 7 and 27), so a read that set its id
        // before testing the channel would be noticed.
        f.w->tx->PendingCommand = 13;
        f.click(button);
        QVERIFY(f.lib.written.isEmpty());
        QCOMPARE(f.w->tx->PendingCommand, 13);
        QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("请先选择\r\n")});
        QCOMPARE(f.messages.messages.first().icon, MsgIcon::None);
        // Nothing was blanked either.
        QCOMPARE(ctl<QComboBox>(f, "IN_Type")->currentIndex(), 2);
        QCOMPARE(ctl<QLineEdit>(f, "Conversion_H")->text(), QStringLiteral("10"));
    }

    // The value list is examined first, before the channel and before the port.
    void listWriteWithoutEntry_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("channel");
        QTest::addColumn<bool>("portOpen");
        QTest::newRow("type, port open") << "Command31" << 0 << true;
        QTest::newRow("type, port closed") << "Command31" << 1 << false;
        QTest::newRow("type, no channel, port closed") << "Command31" << -1 << false;
        QTest::newRow("rate, port closed") << "Command58" << 0 << false;
        QTest::newRow("rate, no channel") << "Command58" << -1 << true;
    }
    void listWriteWithoutEntry()
    {
        QFETCH(QString, button);
        QFETCH(int, channel);
        QFETCH(bool, portOpen);
        MainFixture *shared = m_rows.take({1}, portOpen); // shared window
        QVERIFY2(shared, qPrintable(m_rows.why()));
        MainFixture &f = *shared;
        // The lists stay at -1, as in a new window, so there is no entry to send. With channel -1
        // the channel test would show the very same text, which is why the messages are counted
        // below and not just looked for.
        choose(f, channel);
        f.w->tx->PendingCommand = 27;
        f.click(button);
        QVERIFY(f.lib.written.isEmpty());
        QCOMPARE(f.w->tx->PendingCommand, 27);
        // One message only: neither the channel test nor the port test runs after it.
        QCOMPARE(f.messages.texts().count(QStringLiteral("请先选择\r\n")), 1);
        QVERIFY(!f.messages.texts().contains(kPortNotOpenText));
    }

    void readWithPortClosedStaysBlank()
    {
        Window f(1, false);
        f.ctl<QLineEdit>("Fullset")->setText(QStringLiteral("5"));
        // A read sets its id and blanks its box before the port is tested. With the port closed
        // nothing goes out, yet 6 is pending and the old 5 is gone from the box.
        f.click("Command2");
        QCOMPARE(f.ctl<QLineEdit>("Fullset")->text(), QStringLiteral(" "));
        QCOMPARE(f.w->tx->PendingCommand, 6);
        QVERIFY(f.messages.texts().contains(kPortNotOpenText));
        QVERIFY(f.lib.written.isEmpty());
    }

    // A few frames as they go on the line, CRC included.
    void literalFrames()
    {
        Window f(1);
        f.click("Command30");
        // Chosen after the read and not before it, because pressing Command30 sets the list back
        // to -1.
        f.ctl<QComboBox>("IN_Type")->setCurrentIndex(21);
        f.click("Command31");
        f.w->CHx->setCurrentIndex(0);
        f.ctl<QComboBox>("UP_speed")->setCurrentIndex(6);
        f.click("Command58");
        f.ctl<QLineEdit>("Conversion_L")->setText(QStringLiteral("-100"));
        f.click("Command13");
        f.ctl<QLineEdit>("Fullset")->setText(QStringLiteral("-5"));
        f.click("Command3");
        // The expected bytes are written out with their CRC through hex(), so they do not depend
        // on the CRC that frame() adds elsewhere. No reply is fed in between the presses, and the
        // five frames still go out in the order pressed.
        QCOMPARE(f.lib.written,
                 (QList<QByteArray>{hex("01 03 00 DD 00 01 14 30"), hex("01 06 00 DD 00 42 99 C1"),
                                    hex("01 06 02 58 00 06 89 A3"), hex("01 06 00 50 FC 18 C8 D1"),
                                    hex("01 06 02 F8 FF FB 09 F0")}));
    }

    // One set of controls serves both channels: the channel is taken at each press.
    void channelTakenAtEachPress()
    {
        // The two requests differ only in the register, 02 58 and 02 59, so a channel kept from
        // the first press would show as the same frame twice.
        Window f(0);
        f.click("Command59");
        f.w->CHx->setCurrentIndex(1);
        f.click("Command59");
        QCOMPARE(f.lib.written, (QList<QByteArray>{frame("01 03 02 58 00 01"), frame("01 03 02 59 00 01")}));
    }
};

// Supplies main() with the application object that widgets need. The .moc include after it brings
// in the meta-object code for the class above, which has to be compiled here because the class is
// declared in a .cpp file.
QTEST_MAIN(TestInputChannels)
#include "test_inputchannels.moc"
