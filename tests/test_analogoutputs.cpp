// Analog outputs: registers per output, the two value modes, limits, decoders, and Frame21 of
// the window over the scripted serial line.
#include "window/units/analogoutputs.h"
#include "protocol/analogoutputs_core.h"
#include "mainfixture.h"
#include "protocol/codec.h"
#include "protocol/convert.h"
#include "window/common/transaction.h"

#include <QCheckBox>
#include <QLabel>
#include <QtTest>

using namespace kvt;
using namespace kvt::test;
using output::ValueMode;

// Qt Test carries a column's value from a _data function to its test inside a QVariant, which
// needs the type registered. The macro specialises a Qt template, so it has to stand at global
// scope, ahead of the anonymous namespace.
Q_DECLARE_METATYPE(const kvt::rows::Row *)
Q_DECLARE_METATYPE(kvt::output::ValueMode)

namespace {

// Turns a missing result into a text of its own, so a decoder that returns nothing is told apart
// from one that returns an empty string, and a failed comparison prints readable text on both
// sides.
QString shown(const std::optional<QString> &v) { return v ? *v : QStringLiteral("<none>"); }
// Gives a value to be sent as two hex bytes and a refusal as "refused", so accepted and refused
// inputs can share one text column in the tables below.
QString shownWord(const std::optional<std::uint16_t> &v) { return v ? HexWord(*v) : QStringLiteral("refused"); }

// The result is null when no child has both this name and this type; the callers here dereference
// it unchecked, so a renamed control ends the run with a crash instead of a failed row.
template<class T> T *ctl(MainFixture &f, const char *name) { return f.w->findChild<T *>(QLatin1String(name)); }
// The output is the list position, 0 for Iout1 to 3 for Vout2; -1 clears the choice, which
// noOutputChosen relies on.
void choose(MainFixture &f, int output) { ctl<QComboBox>(f, "DACch")->setCurrentIndex(output); }
void setMode(MainFixture &f, ValueMode m) { ctl<QCheckBox>(f, "AD_OR_MA")->setChecked(m == ValueMode::Electrical); }

// The real window with an output chosen.
struct Window : MainFixture
{
    // The output is chosen in the body because the base class must have built the window first.
    // Unless told otherwise a test starts on Iout1 with the port open.
    explicit Window(int output = 0, bool openPort = true)
        : MainFixture({1}, openPort)
    {
        choose(*this, output);
    }
    // The members ctl and setMode hide the free functions of the same names, so they have to call
    // them with a leading ::; unqualified, the names would resolve to the members themselves.
    template<class T> T *ctl(const char *name) { return ::ctl<T>(*this, name); }
    void setMode(ValueMode m) { ::setMode(*this, m); }
};

} // namespace

// Checks the outputs in two layers. The first half calls the row functions directly: request
// texts, typed values to words, reply bytes to texts. The second half works the controls of
// Frame21 and compares the bytes written, the pending command id, the boxes and the messages. The
// numbers of the first half return in the second, so a failure in both points at the conversion
// and one in the second alone at the window.
class TestAnalogOutputs : public QObject
{
    Q_OBJECT
    // Rows of the functions marked "shared window" share one window, put back before each row
    // to the window as built and compared with it (see SharedMainFixture): a window per row
    // took most of this test's time. Each such row sets what it depends on itself.
    SharedMainFixture m_rows;

private slots:
    // Qt Test calls this after every data row, so it also runs for functions that build a window
    // of their own and never take the shared one.
    void cleanup() { m_rows.rowDone(); }
    // --- registers and request texts ---

    void requests_data()
    {
        QTest::addColumn<const rows::Row *>("row");
        QTest::addColumn<int>("output");
        QTest::addColumn<QString>("read");
        QTest::addColumn<int>("readId");
        // The base is the register of the first output; the other three follow it one by one. The
        // id is what a read leaves in PendingCommand for the decoder.
        const struct
        {
            const rows::Row *s;
            int base;
            int id;
            const char *name;
        } settings[] = {
            {&output::Value, 0x01A4, 14, "value"},
            {&output::Source, 0x0208, 28, "source"},
            {&output::UpperLimit, 0x021C, 30, "upper"},
            {&output::LowerLimit, 0x0230, 31, "lower"},
        };
        const char *outputs[] = {"Iout1", "Iout2", "Vout1", "Vout2"};
        // Makes 16 rows, four settings by four outputs. For the source of Vout1, k is 2: 0x0208 +
        // 2 = 0x020A, so the read text is "01 03 02 0A 00 01".
        for (const auto &s : settings)
            for (int k = 0; k < 4; ++k)
                QTest::addRow("%s %s", s.name, outputs[k])
                    << s.s << k << QStringLiteral("01 03 ") + HexWord(s.base + k) + QStringLiteral(" 00 01") << s.id;
    }
    void requests()
    {
        QFETCH(const rows::Row *, row);
        QFETCH(int, output);
        QFETCH(QString, read);
        QFETCH(int, readId);
        QCOMPARE(shown(rows::ReadText(*row, 1, output)), read);
        QCOMPARE(row->readId, readId);
        QString write = read;
        // The write text is derived from the read text by position: characters 3 and 4 are the
        // function code, and 03 for a read becomes 06 for a single write.
        write.replace(3, 2, QStringLiteral("06"));
        // Characters 12 to 16 are the last word: the register count in a read, the value in a
        // write. The address between the two replacements stays, which is the point: both requests
        // must name the same register.
        write.replace(12, 5, QStringLiteral("AB CD"));
        QCOMPARE(shown(rows::WriteText(*row, 1, output, 0xABCD)), write);
        // Nothing below output 1 or beyond output 4.
        QVERIFY(!rows::ReadText(*row, 1, -1));
        QVERIFY(!rows::WriteText(*row, 1, -1, 0));
        QVERIFY(!rows::ReadText(*row, 1, 4));
    }

    // Literal frames for two outputs, so the base addresses above are not taken on trust.
    void requestTexts()
    {
        // Output index 2 is the third output: 0x01A4 + 2 = 0x01A6. The index counts from 0 here as
        // it does in the list of the window.
        QCOMPARE(shown(rows::ReadText(output::Value, 1, 2)), QStringLiteral("01 03 01 A6 00 01"));
        QCOMPARE(shown(rows::ReadText(output::Source, 1, 2)), QStringLiteral("01 03 02 0A 00 01"));
        QCOMPARE(shown(rows::ReadText(output::UpperLimit, 1, 2)), QStringLiteral("01 03 02 1E 00 01"));
        QCOMPARE(shown(rows::ReadText(output::LowerLimit, 1, 3)), QStringLiteral("01 03 02 33 00 01"));
        // A station other than 1 shows that the first byte follows the argument: 0x2C in front,
        // then register 0x0208 + 1 = 0x0209 and the value 2.
        QCOMPARE(shown(rows::WriteText(output::Source, 0x2C, 1, 2)), QStringLiteral("2C 06 02 09 00 02"));
    }

    // --- typed values ---

    void outputValue_data()
    {
        // The mode decides scale and range. Counts go out as they are, 0 to 65535. Electrical
        // values are multiplied by 200 and may run from -32768 to 65535 after that.
        QTest::addColumn<ValueMode>("mode");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sent");
        const auto C = ValueMode::Counts;
        const auto E = ValueMode::Electrical;
        // clang-format off
        QTest::newRow("counts 4000") << C << "4000" << "0F A0";
        QTest::newRow("counts 65535") << C << "65535" << "FF FF";
        QTest::newRow("counts 0") << C << "0" << "00 00";
        // Halves go to the even neighbour: 4000.5 becomes 4000 (0F A0) while 4001.5 becomes 4002
        // (0F A2). Rounding halves up would turn the first into 4001.
        QTest::newRow("counts 4000.5 to even") << C << "4000.5" << "0F A0";
        QTest::newRow("counts 4001.5 to even") << C << "4001.5" << "0F A2";
        // The range is checked after rounding, so -0.4 becomes 0 and is accepted, while 65535.5
        // below becomes 65536 and is refused.
        QTest::newRow("counts -0.4 rounds to 0") << C << "-0.4" << "00 00";
        QTest::newRow("counts -1") << C << "-1" << "refused";
        QTest::newRow("counts 65536") << C << "65536" << "refused";
        QTest::newRow("counts 65535.5 rounds out") << C << "65535.5" << "refused";
        // A read puts a single space into the box until its reply comes; sending that back must be
        // refused and not taken as 0.
        QTest::newRow("counts blank of a read") << C << " " << "refused";
        QTest::newRow("counts text") << C << "4k" << "refused";
        // 20 x 200 = 4000 = 0x0FA0. By the same factor 4 gives 800 (03 20) and 12 gives 2400 (09
        // 60).
        QTest::newRow("volts 20") << E << "20" << "0F A0";
        QTest::newRow("volts 4") << E << "4" << "03 20";
        QTest::newRow("volts 12") << E << "12" << "09 60";
        QTest::newRow("volts 20.005") << E << "20.005" << "0F A1";
        // 0.004 x 200 = 0.8, which rounds to 1. Rounding before scaling would send 0.
        QTest::newRow("volts scaled before rounding") << E << "0.004" << "00 01";
        QTest::newRow("volts half count to even") << E << "0.0025" << "00 00";
        // Negative values go out in two's complement: -1 x 200 = -200 = 0xFF38.
        QTest::newRow("volts -1") << E << "-1" << "FF 38";
        // The ends of the electrical range: 327.675 x 200 = 65535 and -163.84 x 200 = -32768 still
        // fit; 327.68 gives 65536 and -163.85 gives -32770, and both are refused.
        QTest::newRow("volts 327.675") << E << "327.675" << "FF FF";
        QTest::newRow("volts -163.84") << E << "-163.84" << "80 00";
        QTest::newRow("volts 327.68 too high") << E << "327.68" << "refused";
        QTest::newRow("volts -163.85 too low") << E << "-163.85" << "refused";
        QTest::newRow("volts blank of a read") << E << " " << "refused";
        QTest::newRow("volts text") << E << "mA" << "refused";
        // clang-format on
    }
    void outputValue()
    {
        QFETCH(ValueMode, mode);
        QFETCH(QString, text);
        QFETCH(QString, sent);
        QCOMPARE(shownWord(rows::NumberValue(output::Value, text, mode)), sent);
    }

    void limitValue_data()
    {
        // Limits are rounded to a whole number first and then multiplied by ten, the reverse of
        // the order used for electrical output values.
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("sent");
        // clang-format off
        QTest::newRow("100") << "100" << "03 E8";
        QTest::newRow("-50") << "-50" << "FE 0C";
        // 12.5 rounds to the even 12, then 12 x 10 = 120 = 0x0078. 25.5 rounds to 26 and gives 260
        // = 0x0104.
        QTest::newRow("12.5 to even") << "12.5" << "00 78";
        QTest::newRow("25.5 to even") << "25.5" << "01 04";
        // The largest whole number whose tenfold fits a signed word: 3276 x 10 = 32760 = 0x7FF8.
        // 3277 would need 32770, past 32767.
        QTest::newRow("3276") << "3276" << "7F F8";
        QTest::newRow("-3276") << "-3276" << "80 08";
        QTest::newRow("3277") << "3277" << "refused";
        // A read can show -3276.8, yet typing it is refused: it rounds to -3277, and -32770 is
        // below -32768.
        QTest::newRow("-3276.8 as shown") << "-3276.8" << "refused";
        QTest::newRow("blank of a read") << " " << "refused";
        // clang-format on
    }
    void limitValue()
    {
        QFETCH(QString, text);
        QFETCH(QString, sent);
        for (const rows::Row *row : {&output::UpperLimit, &output::LowerLimit})
            QCOMPARE(shownWord(rows::NumberValue(*row, text)), sent);
    }

    void sourceValue()
    {
        // The list position is the code sent. The list has three entries, so 0 to 2 are valid, and
        // -1 is what a combo box reports with nothing chosen.
        QCOMPARE(rows::ListValue(output::Source, 0), std::optional<std::uint16_t>(0));
        QCOMPARE(rows::ListValue(output::Source, 2), std::optional<std::uint16_t>(2));
        QVERIFY(!rows::ListValue(output::Source, -1));
        QVERIFY(!rows::ListValue(output::Source, 3));
    }

    // --- decoders ---

    void decodeValue_data()
    {
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("counts");
        QTest::addColumn<QString>("electrical");
        // clang-format off
        QTest::newRow("0F A0") << "0F A0" << "4000" << "20";
        QTest::newRow("0F A1") << "0F A1" << "4001" << "20.005";
        // The word is read as unsigned in both modes: 0xFFFF is 65535, and 65535 / 200 = 327.675.
        // As a signed word it would have shown -1.
        QTest::newRow("FF FF unsigned") << "FF FF" << "65535" << "327.675";
        QTest::newRow("80 00 unsigned") << "80 00" << "32768" << "163.84";
        QTest::newRow("00 01") << "00 01" << "1" << "0.005";
        QTest::newRow("00 00") << "00 00" << "0" << "0";
        // The header announces two data bytes but none follow. The decoder has to return nothing
        // here, not an empty text and not a read past the end.
        QTest::newRow("bytes missing") << "" << "<none>" << "<none>";
        // clang-format on
    }
    void decodeValue()
    {
        QFETCH(QString, data);
        QFETCH(QString, counts);
        QFETCH(QString, electrical);
        // The bytes are station 1, function 03 and a byte count of 2, then the row's data, without
        // a checksum: the decoders are handed the reply's content alone.
        const QByteArray r = hex(QStringLiteral("01 03 02 ") + data);
        QCOMPARE(shown(rows::DecodeText(output::Value, r, ValueMode::Counts)), counts);
        QCOMPARE(shown(rows::DecodeText(output::Value, r, ValueMode::Electrical)), electrical);
    }

    void decodeSourceAndLimit_data()
    {
        // The same word goes through both kinds of decoder. The source looks at the low byte only,
        // the limits take the whole word as signed tenths.
        QTest::addColumn<QString>("data");
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("limit");
        QTest::newRow("00 01") << "00 01" << 1 << "0.1";
        QTest::newRow("00 00") << "00 00" << 0 << "0";
        // Low byte 02 picks position 2; as tenths 0x0102 is 258, shown as 25.8.
        QTest::newRow("01 02 high byte ignored") << "01 02" << 2 << "25.8";
        // Codes past the last entry, 2, give no position; the test writes that as -1. As a limit
        // the same word is a plain 0.3.
        QTest::newRow("00 03") << "00 03" << -1 << "0.3";
        QTest::newRow("03 E8") << "03 E8" << -1 << "100";
        QTest::newRow("FE 0C") << "FE 0C" << -1 << "-50";
        QTest::newRow("00 7D") << "00 7D" << -1 << "12.5";
        QTest::newRow("FF FB") << "FF FB" << -1 << "-0.5";
        // The low byte of 0x8000 is 0, a valid source, while the signed word is -32768 and shows
        // as -3276.8.
        QTest::newRow("80 00") << "80 00" << 0 << "-3276.8";
    }
    void decodeSourceAndLimit()
    {
        QFETCH(QString, data);
        QFETCH(int, source);
        QFETCH(QString, limit);
        const QByteArray r = hex(QStringLiteral("01 03 02 ") + data);
        QCOMPARE(rows::DecodePosition(output::Source, r).value_or(-1), source);
        for (const rows::Row *row : {&output::UpperLimit, &output::LowerLimit})
            QCOMPARE(shown(rows::DecodeText(*row, r)), limit);
    }

    // --- Frame21 ---

    void controls_data()
    {
        // One row per control of the frame. The caption is compared for buttons and labels; for
        // boxes and lists the column stays empty and is not looked at.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<double>("points"); // 0: the inherited font
        QTest::addColumn<QString>("tooltip");
        const QString limitTip = QStringLiteral("-3276.8~3276.7");
        // clang-format off
        QTest::newRow("AD_OR_MA") << "AD_OR_MA" << "AD值" << QRect(120, 0, 97, 19) << 9.0 << "";
        QTest::newRow("Label1") << "Label1" << "通道选择" << QRect(16, 24, 73, 17) << 10.5 << "";
        QTest::newRow("DACch") << "DACch" << "" << QRect(88, 24, 81, 22) << 10.5 << "";
        QTest::newRow("Command27") << "Command27" << "设置值" << QRect(8, 56, 65, 25) << 10.5 << "";
        QTest::newRow("DAC1") << "DAC1" << "" << QRect(88, 56, 57, 25) << 0.0 << "AD值：0~4000/电压电流值可带小数点";
        QTest::newRow("Command28") << "Command28" << "读取" << QRect(160, 56, 57, 25) << 10.5 << "";
        QTest::newRow("Command47") << "Command47" << "设置输入源" << QRect(8, 88, 73, 25) << 9.0 << "";
        QTest::newRow("DACOUT_Type1") << "DACOUT_Type1" << "" << QRect(88, 88, 65, 22) << 10.5 << "";
        QTest::newRow("Command46") << "Command46" << "读取" << QRect(160, 88, 57, 25) << 10.5 << "";
        QTest::newRow("Command51") << "Command51" << "DAC上限设置" << QRect(8, 120, 89, 25) << 10.5 << "";
        QTest::newRow("ADCOUT1_H") << "ADCOUT1_H" << "" << QRect(104, 120, 57, 25) << 0.0 << limitTip;
        QTest::newRow("Command50") << "Command50" << "读取" << QRect(168, 120, 49, 25) << 10.5 << "";
        QTest::newRow("Command53") << "Command53" << "DAC下限设置" << QRect(8, 152, 89, 25) << 10.5 << "";
        QTest::newRow("ADCOUT1_L") << "ADCOUT1_L" << "" << QRect(104, 152, 57, 25) << 0.0 << limitTip;
        QTest::newRow("Command52") << "Command52" << "读取" << QRect(168, 152, 49, 25) << 10.5 << "";
        // clang-format on
    }
    void controls()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QRect, geometry);
        QFETCH(double, points);
        QFETCH(QString, tooltip);
        MainFixture *shared = m_rows.take(); // shared window
        QVERIFY2(shared, qPrintable(m_rows.why()));
        MainFixture &f = *shared;
        auto *frame = f.w->findChild<QGroupBox *>(QStringLiteral("Frame21"));
        QVERIFY(frame);
        // Searching direct children only matters for the next check: geometry is relative to the
        // parent, so a control nested deeper would be measured from another origin.
        auto *c = frame->findChild<QWidget *>(name, Qt::FindDirectChildrenOnly);
        QVERIFY2(c, qPrintable(name));
        QCOMPARE(c->geometry(), geometry);
        QCOMPARE(c->toolTip(), tooltip);
        // No size of its own means the window's font, not the frame's.
        QCOMPARE(c->font().pointSizeF(), points != 0 ? points : 14.25);
        // The casts pick the checks that suit the control; the mode check box and the push buttons
        // are both QAbstractButton, so one branch covers their captions.
        if (auto *b = qobject_cast<QAbstractButton *>(c))
            QCOMPARE(b->text(), caption);
        if (auto *l = qobject_cast<QLabel *>(c))
            QCOMPARE(l->text(), caption);
        if (auto *e = qobject_cast<QLineEdit *>(c)) {
            QCOMPARE(e->text(), QString());
            // The mask drops the vertical part of the alignment, which is not under test.
            QCOMPARE(e->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
        }
        // Lists start with nothing chosen, which is why a command pressed in a fresh window has to
        // ask for an output first. This holds only if the shared window really was put back before
        // the row.
        if (auto *l = qobject_cast<QComboBox *>(c)) {
            QVERIFY(!l->isEditable());
            QCOMPARE(l->currentIndex(), -1);
        }
    }

    void lists()
    {
        MainFixture f;
        const auto items = [&](const char *name) {
            QStringList out;
            auto *c = f.w->findChild<QComboBox *>(QLatin1String(name));
            for (int i = 0; i < c->count(); ++i)
                out << c->itemText(i);
            return out;
        };
        // The order of the entries is part of the contract: the list position is added to the base
        // register for DACch and sent as the value for DACOUT_Type1.
        QCOMPARE(items("DACch"), QStringList({"Iout1(CH1)", "Iout2(CH2)", "Vout1(CH3)", "Vout2(CH4)"}));
        QCOMPARE(items("DACOUT_Type1"), QStringList({"设定值", "CH1", "CH2"}));
        QVERIFY(!f.w->findChild<QCheckBox *>(QStringLiteral("AD_OR_MA"))->isChecked());
    }

    void captionFollowsMode()
    {
        Window f;
        auto *box = f.ctl<QCheckBox>("AD_OR_MA");
        // Changing the mode must leave a typed number alone: 4000 stays 4000 and is not converted
        // to 20. Nothing is sent either.
        f.ctl<QLineEdit>("DAC1")->setText(QStringLiteral("4000"));
        // A real click goes through the same path as a user's, where setChecked would skip the
        // mouse handling of the box.
        QTest::mouseClick(box, Qt::LeftButton);
        QVERIFY(box->isChecked());
        QCOMPARE(box->text(), QStringLiteral("电压/电流值"));
        QTest::mouseClick(box, Qt::LeftButton);
        QCOMPARE(box->text(), QStringLiteral("AD值"));
        QCOMPARE(f.ctl<QLineEdit>("DAC1")->text(), QStringLiteral("4000"));
        QVERIFY(f.lib.written.isEmpty());
    }

    void readCycle_data()
    {
        QTest::addColumn<int>("output");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("target");
        QTest::addColumn<QString>("request");
        QTest::addColumn<int>("id");
        QTest::addColumn<QString>("data");
        QTest::addColumn<QString>("shows");
        // clang-format off
        QTest::newRow("value Vout1") << 2 << "Command28" << "DAC1" << "01 03 01 A6 00 01" << 14 << "FF FF" << "65535";
        QTest::newRow("source Vout1") << 2 << "Command46" << "DACOUT_Type1" << "01 03 02 0A 00 01" << 28 << "00 01"
                                      << "CH1";
        // Code 3 matches no entry, so the list ends with nothing chosen and its text is empty.
        QTest::newRow("source 3") << 0 << "Command46" << "DACOUT_Type1" << "01 03 02 08 00 01" << 28 << "00 03" << "";
        QTest::newRow("upper Vout1") << 2 << "Command50" << "ADCOUT1_H" << "01 03 02 1E 00 01" << 30 << "00 7D"
                                     << "12.5";
        QTest::newRow("lower Vout1") << 2 << "Command52" << "ADCOUT1_L" << "01 03 02 32 00 01" << 31 << "80 00"
                                     << "-3276.8";
        QTest::newRow("value Vout2") << 3 << "Command28" << "DAC1" << "01 03 01 A7 00 01" << 14 << "0F A0" << "4000";
        QTest::newRow("source Vout2") << 3 << "Command46" << "DACOUT_Type1" << "01 03 02 0B 00 01" << 28 << "00 00"
                                      << "设定值";
        QTest::newRow("upper Vout2") << 3 << "Command50" << "ADCOUT1_H" << "01 03 02 1F 00 01" << 30 << "03 E8"
                                     << "100";
        QTest::newRow("lower Iout1") << 0 << "Command52" << "ADCOUT1_L" << "01 03 02 30 00 01" << 31 << "FE 0C"
                                     << "-50";
        // clang-format on
    }
    void readCycle()
    {
        QFETCH(int, output);
        QFETCH(QString, button);
        QFETCH(QString, target);
        QFETCH(QString, request);
        QFETCH(int, id);
        QFETCH(QString, data);
        QFETCH(QString, shows);
        Window f(output);
        // The target is either a list or an edit box, so one of the two lookups returns null and
        // the checks below branch on that.
        auto *list = f.w->findChild<QComboBox *>(target);
        auto *box = f.w->findChild<QLineEdit *>(target);
        // A leftover entry or text is put in first; otherwise the clearing at the press could not
        // be seen.
        if (list)
            list->setCurrentIndex(2);
        if (box)
            box->setText(QStringLiteral("77"));
        f.click(button);
        QCOMPARE(f.lib.written, QList<QByteArray>{frame(request)});
        // The id is how the reply finds its decoder: the frame itself names no register, so a
        // wrong id would show the value in another box.
        QCOMPARE(f.w->tx->PendingCommand, id);
        // The target is emptied as the request goes out, before any reply, so an old value can't
        // pass for the new one if none comes.
        if (list)
            QCOMPARE(list->currentIndex(), -1);
        if (box)
            QCOMPARE(box->text(), QStringLiteral(" "));
        f.reply(frame(QStringLiteral("01 03 02 ") + data));
        QCOMPARE(list ? list->currentText() : box->text(), shows);
        QVERIFY(f.messages.texts().isEmpty());
    }

    // The value is shown in the mode that holds when the reply is decoded.
    void valueShownInModeAtDecode()
    {
        Window f(1);
        f.click("Command28");
        // The mode is switched between request and reply: 0x0FA1 is 4001 counts, and 4001 / 200 =
        // 20.005 must be shown.
        f.setMode(ValueMode::Electrical);
        f.reply(frame("01 03 02 0F A1"));
        QCOMPARE(f.ctl<QLineEdit>("DAC1")->text(), QStringLiteral("20.005"));
        f.setMode(ValueMode::Counts);
        f.reply(frame("01 03 02 0F A1")); // the same id decodes a repeated frame again
        QCOMPARE(f.ctl<QLineEdit>("DAC1")->text(), QStringLiteral("4001"));
    }

    void writes_data()
    {
        QTest::addColumn<int>("output");
        QTest::addColumn<bool>("electrical");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("request");
        // clang-format off
        QTest::newRow("counts 4000 Iout1") << 0 << false << "DAC1" << "4000" << "Command27" << "01 06 01 A4 0F A0";
        QTest::newRow("counts 4000.5 Vout2") << 3 << false << "DAC1" << "4000.5" << "Command27" << "01 06 01 A7 0F A0";
        QTest::newRow("volts 20 Vout1") << 2 << true << "DAC1" << "20" << "Command27" << "01 06 01 A6 0F A0";
        QTest::newRow("volts -1 Iout2") << 1 << true << "DAC1" << "-1" << "Command27" << "01 06 01 A5 FF 38";
        QTest::newRow("upper 100 Iout1") << 0 << false << "ADCOUT1_H" << "100" << "Command51" << "01 06 02 1C 03 E8";
        // The electrical mode is on, yet the limit is still sent in tenths: -50 x 10 = -500 =
        // 0xFE0C. The mode belongs to the output value alone.
        QTest::newRow("lower -50 Iout1") << 0 << true << "ADCOUT1_L" << "-50" << "Command53" << "01 06 02 30 FE 0C";
        QTest::newRow("upper 12.5 Vout2") << 3 << false << "ADCOUT1_H" << "12.5" << "Command51" << "01 06 02 1F 00 78";
        // clang-format on
    }
    void writes()
    {
        QFETCH(int, output);
        QFETCH(bool, electrical);
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, button);
        QFETCH(QString, request);
        Window f(output);
        f.setMode(electrical ? ValueMode::Electrical : ValueMode::Counts);
        auto *e = f.w->findChild<QLineEdit *>(box);
        e->setText(text);
        // An id left from an earlier read is planted so that its reset to 0 can be seen. Left at
        // 14, the echo of the write would be decoded as a value and overwrite the box.
        f.w->tx->PendingCommand = 14;
        f.click(button);
        QCOMPARE(f.lib.written, QList<QByteArray>{frame(request)});
        QCOMPARE(f.w->tx->PendingCommand, 0);
        QCOMPARE(e->text(), text);
        f.reply(frame(request)); // the echo decodes into nothing
        QCOMPARE(e->text(), text);
        QVERIFY(f.messages.texts().isEmpty());
    }

    void sourceWrite()
    {
        Window f(1);
        auto *src = f.ctl<QComboBox>("DACOUT_Type1");
        src->setCurrentIndex(2);
        f.click("Command47");
        // Output index 1 gives register 0x0209 and the chosen position 2 is the value. The
        // checksum is written out here instead of being computed by frame.
        QCOMPARE(f.lib.written, QList<QByteArray>{hex("01 06 02 09 00 02 D9 B1")});
        QCOMPARE(src->currentIndex(), 2);
    }

    void refusedValues_data()
    {
        QTest::addColumn<bool>("electrical");
        QTest::addColumn<QString>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("button");
        // clang-format off
        QTest::newRow("counts -1") << false << "DAC1" << "-1" << "Command27";
        QTest::newRow("counts blank") << false << "DAC1" << " " << "Command27";
        // 400 x 200 = 80000, past 65535. In the upper limit row 3277 x 10 = 32770 is past 32767.
        QTest::newRow("volts 400") << true << "DAC1" << "400" << "Command27";
        QTest::newRow("upper 3277") << false << "ADCOUT1_H" << "3277" << "Command51";
        QTest::newRow("lower text") << false << "ADCOUT1_L" << "low" << "Command53";
        // clang-format on
    }
    void refusedValues()
    {
        QFETCH(bool, electrical);
        QFETCH(QString, box);
        QFETCH(QString, text);
        QFETCH(QString, button);
        MainFixture *shared = m_rows.take(); // shared window
        QVERIFY2(shared, qPrintable(m_rows.why()));
        MainFixture &f = *shared;
        // The shared window comes without a chosen output, and a missing output would be refused
        // with a different message, so it is chosen first.
        choose(f, 0);
        setMode(f, electrical ? ValueMode::Electrical : ValueMode::Counts);
        f.w->findChild<QLineEdit *>(box)->setText(text);
        // A pending id has to survive a refusal: nothing was sent, so a reply still on its way
        // belongs to the earlier read.
        f.w->tx->PendingCommand = 30;
        f.click(button);
        QVERIFY(f.lib.written.isEmpty());
        QCOMPARE(f.w->tx->PendingCommand, 30);
        QCOMPARE(f.messages.texts(), QStringList{kInvalidValueText});
    }

    // With no output chosen every command would address the register below output 1's.
    void noOutputChosen_data()
    {
        QTest::addColumn<QString>("button");
        for (const char *b :
             {"Command28", "Command27", "Command46", "Command47", "Command50", "Command51", "Command52", "Command53"})
            QTest::newRow(b) << QString::fromLatin1(b);
    }
    void noOutputChosen()
    {
        QFETCH(QString, button);
        MainFixture *shared = m_rows.take(); // shared window
        QVERIFY2(shared, qPrintable(m_rows.why()));
        MainFixture &f = *shared;
        choose(f, -1);
        // Everything but the output is made valid, so the missing output is the one thing left to
        // refuse.
        ctl<QComboBox>(f, "DACOUT_Type1")->setCurrentIndex(1);
        for (const char *box : {"DAC1", "ADCOUT1_H", "ADCOUT1_L"})
            ctl<QLineEdit>(f, box)->setText(QStringLiteral("10"));
        f.w->tx->PendingCommand = 9;
        f.click(button);
        QVERIFY(f.lib.written.isEmpty());
        QCOMPARE(f.w->tx->PendingCommand, 9);
        QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("请先选择\r\n")});
        QCOMPARE(f.messages.messages.first().icon, MsgIcon::None);
        // A refused read must not clear its target either, unlike a read that is sent.
        QCOMPARE(ctl<QComboBox>(f, "DACOUT_Type1")->currentIndex(), 1);
        QCOMPARE(ctl<QLineEdit>(f, "DAC1")->text(), QStringLiteral("10"));
    }

    void sourceWriteWithoutEntry_data()
    {
        // The source list is left with nothing chosen. The same request to choose appears with the
        // port closed, so the choice is checked before the port.
        QTest::addColumn<int>("output");
        QTest::addColumn<bool>("portOpen");
        QTest::newRow("port open") << 0 << true;
        QTest::newRow("port closed") << 3 << false;
        QTest::newRow("no output, port closed") << -1 << false;
    }
    void sourceWriteWithoutEntry()
    {
        QFETCH(int, output);
        QFETCH(bool, portOpen);
        MainFixture *shared = m_rows.take({1}, portOpen); // shared window
        QVERIFY2(shared, qPrintable(m_rows.why()));
        MainFixture &f = *shared;
        choose(f, output);
        f.w->tx->PendingCommand = 28;
        f.click("Command47");
        QVERIFY(f.lib.written.isEmpty());
        QCOMPARE(f.w->tx->PendingCommand, 28);
        QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("请先选择\r\n")});
    }

    // A few frames as they go on the line, CRC included.
    void literalFrames()
    {
        // One window sends four commands in a row, and written collects them in order. Output and
        // mode change in between, so this also shows that nothing of an earlier command sticks to
        // a later one.
        Window f(2);
        f.click("Command28");
        f.ctl<QComboBox>("DACch")->setCurrentIndex(0);
        f.ctl<QLineEdit>("ADCOUT1_H")->setText(QStringLiteral("100"));
        f.click("Command51");
        f.ctl<QLineEdit>("ADCOUT1_L")->setText(QStringLiteral("-50"));
        f.click("Command53");
        f.ctl<QComboBox>("DACch")->setCurrentIndex(1);
        f.setMode(ValueMode::Electrical);
        f.ctl<QLineEdit>("DAC1")->setText(QStringLiteral("-1"));
        f.click("Command27");
        QCOMPARE(f.lib.written,
                 (QList<QByteArray>{hex("01 03 01 A6 00 01 65 D5"), hex("01 06 02 1C 03 E8 49 0A"),
                                    hex("01 06 02 30 FE 0C C8 18"), hex("01 06 01 A5 FF 38 D8 37")}));
    }

    void outputTakenAtEachPress()
    {
        // The register is worked out at the press: 0x021C for Iout1, then 0x021C + 3 = 0x021F for
        // Vout2, with no reply needed in between.
        Window f(0);
        f.click("Command50");
        f.ctl<QComboBox>("DACch")->setCurrentIndex(3);
        f.click("Command50");
        QCOMPARE(f.lib.written, (QList<QByteArray>{frame("01 03 02 1C 00 01"), frame("01 03 02 1F 00 01")}));
    }
};

// The tests build widgets, so they need the main function that creates a QApplication.
QTEST_MAIN(TestAnalogOutputs)
#include "test_analogoutputs.moc"
