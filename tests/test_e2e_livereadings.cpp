// Live readings end to end: the real window over the real serial layer, talking to the
// simulated module on its pty, with real timers.
#include "e2efixture.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QtTest>

using namespace kvt;
using namespace kvt::test;

namespace {

// The name must be that of a check box in the window, as the result of the lookup is used
// directly.
void setMode(E2EFixture &f, const QString &box, bool on) { f.w->findChild<QCheckBox *>(box)->setChecked(on); }

// Values of the module's last reply, read straight from its bytes.
qint64 value16(const QByteArray &r, int pos) { return qint16(quint16(quint8(r[pos]) << 8 | quint8(r[pos + 1]))); }
qint64 value32(const QByteArray &r, int pos)
{
    // Each byte goes through quint8 first, so one of 80 or above is not sign-extended over its
    // neighbours. Only the assembled word is taken as signed: 00 00 09 C4 gives 2500, FF FF FF 9C
    // gives -100.
    return qint32(quint32(quint8(r[pos])) << 24 | quint32(quint8(r[pos + 1])) << 16 | quint32(quint8(r[pos + 2])) << 8
                  | quint8(r[pos + 3]));
}

} // namespace

// Expected readings are worked out from the bytes the module really sent, so the tests follow
// whatever value it simulates and still check the window's decoding, scaling and choice of box.
class TestE2eLiveReadings : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs each _data slot first and then calls the slot of the same name once for every
    // row.
    void singleChannel_data();
    void singleChannel();
    void bothChannels_data();
    void bothChannels();
    void sensorFaultShowsError_data();
    void sensorFaultShowsError();
};

void TestE2eLiveReadings::singleChannel_data()
{
    // Column names and types must match the QFETCH lines of the test, which look them up at run
    // time.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<QString>("field");
    QTest::addColumn<double>("scale"); // shown = raw / scale
    QTest::addColumn<double>("low");   // what the simulated sensor can show
    QTest::addColumn<double>("high");
    // Default input: PT100, -200 to 850 degrees over 250000 converter counts.
    // clang-format off
    QTest::newRow("CH1 temp 16") << "Command41" << "temp_High" << false << "PT_T1" << 10.0 << 24.0 << 26.0;
    // The wide form carries hundredths of a degree, the 16-bit form tenths: 25 degrees is 2500 or
    // 250 on the wire.
    QTest::newRow("CH1 temp 32") << "Command41" << "temp_High" << true << "PT_T1" << 100.0 << 24.0 << 26.0;
    QTest::newRow("CH2 temp 16") << "Command43" << "temp_High" << false << "PT_T2" << 10.0 << 61.5 << 63.5;
    QTest::newRow("CH2 temp 32") << "Command43" << "temp_High" << true << "PT_T2" << 100.0 << 61.5 << 63.5;
    QTest::newRow("CH1 AD 16") << "Command14" << "AD_High" << false << "ADCH1" << 1.0 << 5300.0 << 5420.0;
    // 25 degrees is (25 + 200) / 1050 * 250000, about 53571 counts. The 16-bit rows expect a tenth
    // of that, about 5357.
    QTest::newRow("CH1 AD 32") << "Command14" << "AD_High" << true << "ADCH1" << 1.0 << 53000.0 << 54200.0;
    QTest::newRow("CH2 AD 16") << "Command9" << "AD_High" << false << "ADCH2" << 1.0 << 6230.0 << 6350.0;
    QTest::newRow("CH2 AD 32") << "Command9" << "AD_High" << true << "ADCH2" << 1.0 << 62300.0 << 63500.0;
    // clang-format on
}

void TestE2eLiveReadings::singleChannel()
{
    QFETCH(QString, button);
    QFETCH(QString, box);
    QFETCH(bool, wide);
    QFETCH(QString, field);
    QFETCH(double, scale);
    QFETCH(double, low);
    QFETCH(double, high);
    E2EFixture f;
    QVERIFY(f.open());
    setMode(f, box, wide);
    // Created after the port is open and the mode is set, so it counts only replies to the button
    // press.
    QSignalSpy sent(f.sim.get(), &kvtsim::SimModule::replySent);

    QVERIFY(f.pressAndWait(button));

    QCOMPARE(sent.size(), 1);
    const QByteArray r = sent.last().at(0).toByteArray();
    // Address, function and byte count take three bytes and the CRC two, leaving four data bytes
    // in wide mode and two otherwise.
    QCOMPARE(r.size(), wide ? 9 : 7);
    const double expected = double(wide ? value32(r, 3) : value16(r, 3)) / scale;
    bool ok = false;
    const double shown = f.text(field).toDouble(&ok);
    // An error text in the field fails the conversion, and the message then prints what was shown.
    QVERIFY2(ok, qPrintable(f.text(field)));
    QCOMPARE(shown, expected);
    // The comparison above would also pass if the module sent a wrong value; the range catches
    // that.
    QVERIFY2(shown >= low && shown <= high, qPrintable(f.text(field)));
}

void TestE2eLiveReadings::bothChannels_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    QTest::addColumn<double>("scale");
    // clang-format off
    QTest::newRow("temp 16") << "Command45" << "temp_High" << false << "PT_T1" << "PT_T2" << 10.0;
    QTest::newRow("temp 32") << "Command45" << "temp_High" << true << "PT_T1" << "PT_T2" << 100.0;
    QTest::newRow("AD 16") << "Command8" << "AD_High" << false << "ADCH1" << "ADCH2" << 1.0;
    QTest::newRow("AD 32") << "Command8" << "AD_High" << true << "ADCH1" << "ADCH2" << 1.0;
    // clang-format on
}

void TestE2eLiveReadings::bothChannels()
{
    QFETCH(QString, button);
    QFETCH(QString, box);
    QFETCH(bool, wide);
    QFETCH(QString, first);
    QFETCH(QString, second);
    QFETCH(double, scale);
    E2EFixture f;
    QVERIFY(f.open());
    setMode(f, box, wide);
    QSignalSpy sent(f.sim.get(), &kvtsim::SimModule::replySent);

    QVERIFY(f.pressAndWait(button));

    QCOMPARE(sent.size(), 1);
    const QByteArray r = sent.last().at(0).toByteArray();
    // Both channels come in one reply: three leading bytes, two values of two or four bytes, and
    // two of CRC make 9 or 13.
    QCOMPARE(r.size(), wide ? 13 : 9);
    const int step = wide ? 4 : 2;
    auto raw = [&](int pos) { return double(wide ? value32(r, pos) : value16(r, pos)); };
    QCOMPARE(f.text(first).toDouble(), raw(3) / scale);
    // The second value follows the first directly, at position 5 in 16-bit mode and 7 in wide
    // mode.
    QCOMPARE(f.text(second).toDouble(), raw(3 + step) / scale);
    // The simulated channels sit apart (about 25 and 62.5 degrees), so a swap would show.
    QVERIFY(f.text(first).toDouble() < f.text(second).toDouble());
}

void TestE2eLiveReadings::sensorFaultShowsError_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("box");
    QTest::addColumn<bool>("wide");
    QTest::addColumn<QString>("healthy");
    QTest::addColumn<QString>("faulty");
    // clang-format off
    QTest::newRow("temp 16") << "Command45" << "temp_High" << false << "PT_T1" << "PT_T2";
    QTest::newRow("temp 32") << "Command45" << "temp_High" << true << "PT_T1" << "PT_T2";
    QTest::newRow("AD 16") << "Command8" << "AD_High" << false << "ADCH1" << "ADCH2";
    QTest::newRow("AD 32") << "Command8" << "AD_High" << true << "ADCH1" << "ADCH2";
    // clang-format on
}

void TestE2eLiveReadings::sensorFaultShowsError()
{
    QFETCH(QString, button);
    QFETCH(QString, box);
    QFETCH(bool, wide);
    QFETCH(QString, healthy);
    QFETCH(QString, faulty);
    E2EFixture f;
    QVERIFY(f.open());
    // Index 1 is the second channel, which is why the faulty column names PT_T2 and ADCH2. The
    // fault is set before the press so that the reply already carries it.
    f.sim->setSensorFault(1, true);
    setMode(f, box, wide);

    QVERIFY(f.pressAndWait(button));

    QCOMPARE(f.text(faulty), QStringLiteral("错误"));
    bool ok = false;
    f.text(healthy).toDouble(&ok);
    // Any number will do here: the point is that a fault on one channel leaves the other one
    // readable.
    QVERIFY2(ok, qPrintable(f.text(healthy)));
    // The fault shows in its own field only and raises no message.
    QVERIFY(f.messages.texts().isEmpty());
}

QTEST_MAIN(TestE2eLiveReadings)
#include "test_e2e_livereadings.moc"
