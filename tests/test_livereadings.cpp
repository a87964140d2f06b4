// Live readings: the widget-free value texts and decoders, then the two frames in the real
// window over the scripted serial library.
#include "protocol/livereadings_core.h"
#include "mainfixture.h"
#include "protocol/codec.h"
#include "window/common/transaction.h"
#include "window/trend/trendlauncher.h"
#include "window/trend/trendwindow.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QtTest>

using namespace kvt;
using namespace kvt::test;

namespace {

QString framed(const QString &text) { return GetHEXString(frame(text)); }

const QStringList kFields = {"ADCH1", "ADCH2", "PT_T1", "PT_T2"};

QLineEdit *field(MainFixture &f, const QString &name)
{
    auto *e = f.w->findChild<QLineEdit *>(name);
    if (!e)
        qFatal("no field %s", qPrintable(name));
    return e;
}

QCheckBox *modeBox(MainFixture &f, const QString &name)
{
    auto *c = f.w->findChild<QCheckBox *>(name);
    if (!c)
        qFatal("no check box %s", qPrintable(name));
    return c;
}

// The four fields as "ADCH1|ADCH2|PT_T1|PT_T2".
QString fields(MainFixture &f)
{
    QStringList s;
    for (const QString &n : kFields)
        s << field(f, n)->text();
    return s.join('|');
}

void setFields(MainFixture &f, const QString &joined)
{
    const QStringList s = joined.split('|');
    for (int i = 0; i < kFields.size(); ++i)
        field(f, kFields[i])->setText(s[i]);
}

} // namespace

Q_DECLARE_METATYPE(std::optional<QString>)

class TestLiveReadings : public QObject
{
    Q_OBJECT
    // Rows of the functions marked "shared window" share one window, put back before each row
    // to the window as built and compared with it (see SharedMainFixture): a window per row
    // took most of this test's time. Each such row sets what it depends on itself.
    SharedMainFixture m_rows;

private slots:
    void cleanup() { m_rows.rowDone(); }
    // Widget-free part.
    void decoders_data();
    void decoders();
    void valuesForScripts_data();
    void valuesForScripts();

    // The frames in the window.
    void controls_data();
    void controls();
    void readButtons_data();
    void readButtons();
    void readOnTheWireWithCrc();
    void repliesFillTheirFields_data();
    void repliesFillTheirFields();
    void modeBoxCountsAtDecoding_data();
    void modeBoxCountsAtDecoding();
    void exceptionReplyLeavesBlank();
    void portClosedLeavesBlank();
    void trendPollsFillTheTemperatures_data();
    void trendPollsFillTheTemperatures();
};

// ---- widget-free -----------------------------------------------------------------------------

void TestLiveReadings::decoders_data()
{
    QTest::addColumn<QString>("kind"); // temp or ad
    QTest::addColumn<bool>("wide");
    QTest::addColumn<int>("slot");
    QTest::addColumn<QString>("data");
    QTest::addColumn<std::optional<QString>>("text");
    using T = std::optional<QString>;
    const QString err = QStringLiteral("错误");

    QTest::newRow("tenths 00 FD") << "temp" << false << 0 << "00 FD" << T("25.3");
    QTest::newRow("tenths 00 FA whole") << "temp" << false << 0 << "00 FA" << T("25");
    QTest::newRow("tenths FF FB") << "temp" << false << 0 << "FF FB" << T("-0.5");
    QTest::newRow("tenths -2048 error") << "temp" << false << 0 << "F8 00" << T(err);
    QTest::newRow("tenths -2049") << "temp" << false << 0 << "F7 FF" << T("-204.9");
    QTest::newRow("tenths -32768") << "temp" << false << 0 << "80 00" << T("-3276.8");
    QTest::newRow("tenths 7F FF") << "temp" << false << 0 << "7F FF" << T("3276.7");
    QTest::newRow("tenths zero") << "temp" << false << 0 << "00 00" << T("0");
    QTest::newRow("tenths cut short") << "temp" << false << 0 << "00" << T();

    QTest::newRow("hundredths 09 E6") << "temp" << true << 0 << "00 00 09 E6" << T("25.34");
    QTest::newRow("hundredths -5") << "temp" << true << 0 << "FF FF FF FB" << T("-0.05");
    QTest::newRow("hundredths -20480 error") << "temp" << true << 0 << "FF FF B0 00" << T(err);
    QTest::newRow("hundredths -20479") << "temp" << true << 0 << "FF FF B0 01" << T("-204.79");
    QTest::newRow("hundredths -2048 is no error") << "temp" << true << 0 << "FF FF F8 00" << T("-20.48");
    QTest::newRow("hundredths zero") << "temp" << true << 0 << "00 00 00 00" << T("0");
    QTest::newRow("hundredths 10.10") << "temp" << true << 0 << "00 00 03 F2" << T("10.1");
    QTest::newRow("hundredths 16-bit wide reply") << "temp" << true << 0 << "00 FD" << T();

    QTest::newRow("ad16 30000") << "ad" << false << 0 << "75 30" << T("30000");
    QTest::newRow("ad16 30001 error") << "ad" << false << 0 << "75 31" << T(err);
    QTest::newRow("ad16 7F FF error") << "ad" << false << 0 << "7F FF" << T(err);
    QTest::newRow("ad16 -1") << "ad" << false << 0 << "FF FF" << T("-1");
    QTest::newRow("ad16 -32768") << "ad" << false << 0 << "80 00" << T("-32768");
    QTest::newRow("ad32 300000") << "ad" << true << 0 << "00 04 93 E0" << T("300000");
    QTest::newRow("ad32 300001 error") << "ad" << true << 0 << "00 04 93 E1" << T(err);
    QTest::newRow("ad32 -1") << "ad" << true << 0 << "FF FF FF FF" << T("-1");
    QTest::newRow("ad32 30001 no error") << "ad" << true << 0 << "00 00 75 31" << T("30001");

    // Both channels: the second value is decoded on its own.
    QTest::newRow("all tenths CH1") << "temp" << false << 0 << "00 FD F8 00" << T("25.3");
    QTest::newRow("all tenths CH2 error") << "temp" << false << 1 << "00 FD F8 00" << T(err);
    QTest::newRow("all tenths CH1 error, CH2 fine") << "temp" << false << 1 << "F8 00 00 FD" << T("25.3");
    QTest::newRow("all hundredths CH2") << "temp" << true << 1 << "00 00 09 E6 FF FF FF FB" << T("-0.05");
    QTest::newRow("all ad32 CH1") << "ad" << true << 0 << "00 00 01 00 00 04 93 E1" << T("256");
    QTest::newRow("all ad32 CH2 error") << "ad" << true << 1 << "00 00 01 00 00 04 93 E1" << T(err);
    QTest::newRow("all ad16 CH2") << "ad" << false << 1 << "00 01 FF FE" << T("-2");
    QTest::newRow("all ad16 CH2 cut short") << "ad" << false << 1 << "00 01 FF" << T();
    QTest::newRow("all ad32 CH2 cut short") << "ad" << true << 1 << "00 00 01 00 00 04 93" << T();
}

void TestLiveReadings::decoders()
{
    QFETCH(QString, kind);
    QFETCH(bool, wide);
    QFETCH(int, slot);
    QFETCH(QString, data);
    QFETCH(std::optional<QString>, text);
    // The decoders address fixed positions from the start; what follows the data plays no part.
    const QByteArray reply = hex("01 03 " + QString("%1 ").arg(data.split(' ').size(), 2, 16, QChar('0')) + data);
    if (kind == "temp")
        QCOMPARE(live::DecodeTemperature(reply, slot, wide), text);
    else
        QCOMPARE(live::DecodeAd(reply, slot, wide), text);
    // The value for scripts tells the same: a fault where the text is 错误, else the same number.
    const auto v =
        live::DecodeValue(kind == "temp" ? live::Quantity::Temperature : live::Quantity::Ad, reply, slot, wide);
    QCOMPARE(v.has_value(), text.has_value());
    if (v) {
        QCOMPARE(v->fault, *text == QStringLiteral("错误"));
        if (!v->fault)
            QCOMPARE(v->number(), text->toDouble());
    }
}

// Fixed decimals by the register's width, whole digits only for AD counts, empty for a fault.
void TestLiveReadings::valuesForScripts_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<QString>("data");
    QTest::addColumn<QString>("fixed");
    // clang-format off
    QTest::newRow("tenths 25") << "temp" << false << "00 FA" << "25.0";
    QTest::newRow("tenths 25.1") << "temp" << false << "00 FB" << "25.1";
    QTest::newRow("tenths -0.5") << "temp" << false << "FF FB" << "-0.5";
    QTest::newRow("tenths -204.7") << "temp" << false << "F8 01" << "-204.7";
    QTest::newRow("tenths fault") << "temp" << false << "F8 00" << "";
    QTest::newRow("hundredths 25") << "temp" << true << "00 00 09 C4" << "25.00";
    QTest::newRow("hundredths 25.1") << "temp" << true << "00 00 09 CE" << "25.10";
    QTest::newRow("hundredths -0.05") << "temp" << true << "FF FF FF FB" << "-0.05";
    QTest::newRow("hundredths fault") << "temp" << true << "FF FF B0 00" << "";
    QTest::newRow("ad16 30000") << "ad" << false << "75 30" << "30000";
    QTest::newRow("ad16 -2") << "ad" << false << "FF FE" << "-2";
    QTest::newRow("ad16 fault") << "ad" << false << "75 31" << "";
    QTest::newRow("ad32 300000") << "ad" << true << "00 04 93 E0" << "300000";
    QTest::newRow("ad32 fault") << "ad" << true << "00 04 93 E1" << "";
    // clang-format on
}

void TestLiveReadings::valuesForScripts()
{
    QFETCH(QString, kind);
    QFETCH(bool, wide);
    QFETCH(QString, data);
    QFETCH(QString, fixed);
    const QByteArray reply = hex("01 03 " + QString("%1 ").arg(data.split(' ').size(), 2, 16, QChar('0')) + data);
    const auto v = live::DecodeValue(kind == "temp" ? live::Quantity::Temperature : live::Quantity::Ad, reply, 0, wide);
    QVERIFY(v);
    QCOMPARE(v->fixedText(), fixed);
    QCOMPARE(v->fault, fixed.isEmpty());
}

// ---- the frames in the window ----------------------------------------------------------------

void TestLiveReadings::controls_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QRect>("geometry");
    QTest::addColumn<double>("pointSize"); // 0: the window font, inherited
    QTest::addColumn<QString>("toolTip");
    const QString tip = QStringLiteral("实时温度");
    // clang-format off
    QTest::newRow("ADCH1") << "ADCH1" << "Frame1" << "" << QRect(8, 24, 137, 25) << 0.0 << tip;
    QTest::newRow("Command14") << "Command14" << "Frame1" << "CH1读取" << QRect(152, 24, 65, 25) << 10.5 << "";
    QTest::newRow("ADCH2") << "ADCH2" << "Frame1" << "" << QRect(8, 56, 137, 25) << 0.0 << tip;
    QTest::newRow("Command9") << "Command9" << "Frame1" << "CH2读取" << QRect(152, 56, 65, 25) << 10.5 << "";
    QTest::newRow("Command8") << "Command8" << "Frame1" << "读取全部" << QRect(32, 88, 89, 25) << 10.5 << "";
    QTest::newRow("AD_High") << "AD_High" << "Frame1" << "32位" << QRect(152, 0, 57, 19) << 12.0 << "";
    QTest::newRow("PT_T1") << "PT_T1" << "Frame20" << "" << QRect(8, 24, 137, 25) << 0.0 << tip;
    QTest::newRow("Command41") << "Command41" << "Frame20" << "CH1读取" << QRect(152, 24, 65, 25) << 10.5 << "";
    QTest::newRow("PT_T2") << "PT_T2" << "Frame20" << "" << QRect(8, 56, 137, 25) << 0.0 << tip;
    QTest::newRow("Command43") << "Command43" << "Frame20" << "CH2读取" << QRect(152, 56, 65, 25) << 10.5 << "";
    QTest::newRow("Command45") << "Command45" << "Frame20" << "读取全部" << QRect(32, 88, 89, 25) << 10.5 << "";
    QTest::newRow("temp_High") << "temp_High" << "Frame20" << "0.01度" << QRect(152, 0, 73, 19) << 12.0 << "";
    // clang-format on
}

void TestLiveReadings::controls()
{
    QFETCH(QString, name);
    QFETCH(QString, parent);
    QFETCH(QString, caption);
    QFETCH(QRect, geometry);
    QFETCH(double, pointSize);
    QFETCH(QString, toolTip);
    MainFixture *shared = m_rows.take(); // shared window
    QVERIFY2(shared, qPrintable(m_rows.why()));
    MainFixture &f = *shared;
    auto *w = f.w->findChild<QWidget *>(name);
    QVERIFY(w);
    QCOMPARE(w->parentWidget()->objectName(), parent);
    QCOMPARE(w->geometry(), geometry);
    QCOMPARE(w->toolTip(), toolTip);
    // No size of its own means the window's font, not the frame's.
    QCOMPARE(w->font().pointSizeF(), pointSize != 0 ? pointSize : 14.25);
    if (auto *b = qobject_cast<QAbstractButton *>(w)) {
        QCOMPARE(b->text(), caption);
        if (auto *c = qobject_cast<QCheckBox *>(w))
            QVERIFY(!c->isChecked());
    }
    if (auto *e = qobject_cast<QLineEdit *>(w)) {
        QCOMPARE(e->text(), QString());
        QCOMPARE(e->alignment() & Qt::AlignHorizontal_Mask, Qt::AlignHCenter);
    }
}

void TestLiveReadings::readButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("adHigh");
    QTest::addColumn<bool>("tempHigh");
    QTest::addColumn<int>("id");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("after"); // the four fields after the press, all "x" before
    // clang-format off
    QTest::newRow("CH1 AD") << "Command14" << false << false << id::AdCh1 << "01 03 01 90 00 01" << " |x|x|x";
    QTest::newRow("CH2 AD") << "Command9" << false << false << id::AdCh2 << "01 03 01 91 00 01" << "x| |x|x";
    QTest::newRow("both AD") << "Command8" << false << false << id::AdAll << "01 03 01 90 00 02" << " | |x|x";
    QTest::newRow("CH1 AD 32") << "Command14" << true << false << id::AdCh1 << "01 03 03 34 00 02" << " |x|x|x";
    QTest::newRow("CH2 AD 32") << "Command9" << true << false << id::AdCh2 << "01 03 03 36 00 02" << "x| |x|x";
    QTest::newRow("both AD 32") << "Command8" << true << false << id::AdAll << "01 03 03 34 00 04" << " | |x|x";
    QTest::newRow("CH1 AD, only temp_High") << "Command14" << false << true << id::AdCh1 << "01 03 01 90 00 01"
                                           << " |x|x|x";
    QTest::newRow("CH1 temp") << "Command41" << false << false << id::TempCh1 << "01 03 00 28 00 01" << "x|x| |x";
    QTest::newRow("CH2 temp") << "Command43" << false << false << id::TempCh2 << "01 03 00 29 00 01" << "x|x|x| ";
    QTest::newRow("both temp") << "Command45" << false << false << id::TempAll << "01 03 00 28 00 02" << "x|x| | ";
    QTest::newRow("CH1 temp 32") << "Command41" << false << true << id::TempCh1 << "01 03 02 A8 00 02" << "x|x| |x";
    QTest::newRow("CH2 temp 32") << "Command43" << false << true << id::TempCh2 << "01 03 02 AA 00 02" << "x|x|x| ";
    QTest::newRow("both temp 32") << "Command45" << false << true << id::TempAll << "01 03 02 A8 00 04" << "x|x| | ";
    QTest::newRow("CH1 temp, only AD_High") << "Command41" << true << false << id::TempCh1 << "01 03 00 28 00 01"
                                           << "x|x| |x";
    // clang-format on
}

void TestLiveReadings::readButtons()
{
    QFETCH(QString, button);
    QFETCH(bool, adHigh);
    QFETCH(bool, tempHigh);
    QFETCH(int, id);
    QFETCH(QString, request);
    QFETCH(QString, after);
    MainFixture *shared = m_rows.take(); // shared window
    QVERIFY2(shared, qPrintable(m_rows.why()));
    MainFixture &f = *shared;
    modeBox(f, "AD_High")->setChecked(adHigh);
    modeBox(f, "temp_High")->setChecked(tempHigh);
    setFields(f, "x|x|x|x");

    f.click(button);

    QCOMPARE(f.lib.written.size(), 1);
    QCOMPARE(GetHEXString(f.lastWritten()), framed(request));
    QCOMPARE(f.w->tx->PendingCommand, id);
    QCOMPARE(fields(f), after);
    QVERIFY(f.messages.texts().isEmpty());
}

void TestLiveReadings::readOnTheWireWithCrc()
{
    MainFixture f;
    f.click("Command41");
    QCOMPARE(f.lastWritten(), hex("01 03 00 28 00 01 04 02"));
    modeBox(f, "temp_High")->setChecked(true);
    f.click("Command45");
    QCOMPARE(f.lastWritten(), hex("01 03 02 A8 00 04 C4 51"));
}

void TestLiveReadings::repliesFillTheirFields_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("after"); // all "x" before the press
    // clang-format off
    QTest::newRow("CH1 temp") << "Command41" << false << "01 03 02 00 FD" << "x|x|25.3|x";
    QTest::newRow("CH2 temp") << "Command43" << false << "01 03 02 FF FB" << "x|x|x|-0.5";
    QTest::newRow("CH2 temp error") << "Command43" << false << "01 03 02 F8 00" << "x|x|x|错误";
    QTest::newRow("both temp, CH2 error") << "Command45" << false << "01 03 04 00 FD F8 00" << "x|x|25.3|错误";
    QTest::newRow("both temp, CH1 error") << "Command45" << false << "01 03 04 F8 00 00 FA" << "x|x|错误|25";
    QTest::newRow("CH1 temp 32") << "Command41" << true << "01 03 04 00 00 09 E6" << "x|x|25.34|x";
    QTest::newRow("CH2 temp 32 error") << "Command43" << true << "01 03 04 FF FF B0 00" << "x|x|x|错误";
    QTest::newRow("both temp 32") << "Command45" << true << "01 03 08 00 00 09 E6 FF FF FF FB" << "x|x|25.34|-0.05";
    QTest::newRow("both temp 32, CH2 missing") << "Command45" << true << "01 03 04 00 00 09 E6" << "x|x|25.34| ";
    QTest::newRow("CH1 AD") << "Command14" << false << "01 03 02 75 30" << "30000|x|x|x";
    QTest::newRow("CH2 AD error") << "Command9" << false << "01 03 02 75 31" << "x|错误|x|x";
    QTest::newRow("both AD") << "Command8" << false << "01 03 04 80 00 FF FF" << "-32768|-1|x|x";
    QTest::newRow("CH1 AD 32") << "Command14" << true << "01 03 04 00 04 93 E0" << "300000|x|x|x";
    QTest::newRow("CH2 AD 32") << "Command9" << true << "01 03 04 FF FF FF FF" << "x|-1|x|x";
    QTest::newRow("both AD 32, CH2 error") << "Command8" << true << "01 03 08 00 00 01 00 00 04 93 E1"
                                          << "256|错误|x|x";
    // clang-format on
}

void TestLiveReadings::repliesFillTheirFields()
{
    QFETCH(QString, button);
    QFETCH(bool, wide);
    QFETCH(QString, reply);
    QFETCH(QString, after);
    MainFixture f;
    modeBox(f, "AD_High")->setChecked(wide);
    modeBox(f, "temp_High")->setChecked(wide);
    setFields(f, "x|x|x|x");
    f.click(button);
    f.reply(frame(reply));
    QCOMPARE(fields(f), after);
}

void TestLiveReadings::modeBoxCountsAtDecoding_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("atPress");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("after");
    // 00 00 09 E6: 25.34 in hundredths; its first two bytes alone are 0 in tenths.
    // clang-format off
    QTest::newRow("temp ticked after the press") << "Command41" << "temp_High" << false << "01 03 04 00 00 09 E6"
                                                 << " | |25.34| ";
    QTest::newRow("temp unticked after the press") << "Command41" << "temp_High" << true << "01 03 04 00 00 09 E6"
                                                   << " | |0| ";
    QTest::newRow("AD ticked after the press") << "Command8" << "AD_High" << false
                                               << "01 03 08 00 00 01 00 00 00 00 02" << "256|2| | ";
    QTest::newRow("AD unticked after the press") << "Command8" << "AD_High" << true
                                                 << "01 03 08 00 00 01 00 00 00 00 02" << "0|256| | ";
    // clang-format on
}

void TestLiveReadings::modeBoxCountsAtDecoding()
{
    QFETCH(QString, button);
    QFETCH(QString, box);
    QFETCH(bool, atPress);
    QFETCH(QString, reply);
    QFETCH(QString, after);
    MainFixture f;
    setFields(f, " | | | ");
    modeBox(f, box)->setChecked(atPress);
    f.click(button);
    modeBox(f, box)->setChecked(!atPress);
    f.reply(frame(reply));
    QCOMPARE(fields(f), after);
}

void TestLiveReadings::exceptionReplyLeavesBlank()
{
    MainFixture f;
    setFields(f, "1|2|3|4");
    f.click("Command41");
    f.reply(frame("01 83 02"));
    QCOMPARE(fields(f), QString("1|2| |4"));
    QVERIFY(f.monitor().contains(framed("01 83 02")));
}

void TestLiveReadings::portClosedLeavesBlank()
{
    MainFixture f({1}, false);
    f.w->Slaveaddr->setText("1");
    setFields(f, "1|2|3|4");
    f.click("Command8");
    QCOMPARE(fields(f), QString(" | |3|4"));
    QCOMPARE(f.messages.texts(), QStringList{kPortNotOpenText});
    QVERIFY(f.lib.written.isEmpty());
    QCOMPARE(f.w->tx->PendingCommand, id::AdAll);
}

void TestLiveReadings::trendPollsFillTheTemperatures_data()
{
    QTest::addColumn<bool>("atSend"); // temp_High when the poll goes out
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("after"); // all "x" before the poll
    // The box flipped before the reply: the reply is shown in the mode the poll went out in.
    // clang-format off
    QTest::newRow("0.1")  << false << "01 03 00 28 00 02" << "01 03 04 00 FD F8 00"             << "x|x|25.3|错误";
    QTest::newRow("0.01") << true  << "01 03 02 A8 00 04" << "01 03 08 00 00 09 E6 FF FF FF FB" << "x|x|25.34|-0.05";
    // clang-format on
}

void TestLiveReadings::trendPollsFillTheTemperatures()
{
    QFETCH(bool, atSend);
    QFETCH(QString, request);
    QFETCH(QString, reply);
    QFETCH(QString, after);
    MainFixture f;
    modeBox(f, "temp_High")->setChecked(atSend);
    setFields(f, "x|x|x|x");
    f.w->trend->open();
    f.w->trend->window()->StartStop->click();
    QCOMPARE(GetHEXString(f.lastWritten()), framed(request));
    modeBox(f, "temp_High")->setChecked(!atSend);
    f.reply(frame(reply));
    QCOMPARE(fields(f), after);
    QCOMPARE(f.w->trend->window()->record().size(), 1);
    f.w->trend->window()->StartStop->click();
}

QTEST_MAIN(TestLiveReadings)
#include "test_livereadings.moc"
