// The module's line settings end to end: the real window over the real serial layer, talking to
// the simulated module on its pty, with real timers.
#include "quickwait.h"
#include "e2efixture.h"
#include "protocol/commsettings_core.h"
#include "protocol/module.h"

#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

using namespace kvt;
using namespace kvt::test;

namespace {

// Presses the read and write buttons of the line settings in the real window and compares the
// controls with the registers of a simulated module. Reads are checked against a module started
// with chosen codes, writes by looking into the register and then reading back through the window.
// The last two tests cover an address the module refuses and one that takes effect at a restart.
// Each test builds its own fixture, so no setting carries over to the next.
QComboBox *list(E2EFixture &f, const QString &name) { return f.w->findChild<QComboBox *>(name); }

// A register that cannot be read gives 0xDEAD, a value no test here expects, so the comparison
// fails with a recognisable number.
quint16 stored(E2EFixture &f, quint16 reg)
{
    return f.sim->registers().readRegister(reg, f.sim->nowMs()).value_or(0xDEAD);
}

} // namespace

class TestE2eCommSettings : public QObject
{
    Q_OBJECT

private slots:
    void readsShowTheModuleSettings();
    void writeThenReadBack_data();
    void writeThenReadBack();
    void moduleRefusesAnAddressOutsideItsRange();
    void restartPutsTheNewAddressInForce();
};

void TestE2eCommSettings::readsShowTheModuleSettings()
{
    // The options go to the fixture's constructor, so the module holds these codes before the
    // window asks. Code 6 must show as 19200, parity 2 as EVEN and stop 2 as 2.0.
    kvtsim::SimOptions o;
    o.settings.address = 1;
    o.settings.baudCode = 6;
    o.settings.parityCode = 2;
    o.settings.stopCode = 2;
    o.settings.hardwareId = 0xBEEF;
    E2EFixture f(o);
    QVERIFY(f.open());

    QVERIFY(f.pressAndWait("Command20"));
    QCOMPARE(f.text("fhGPRSaddr"), QString("1"));
    QVERIFY(f.pressAndWait("Command7"));
    QCOMPARE(list(f, "bt")->currentText(), QString("19200"));
    QVERIFY(f.pressAndWait("Command55"));
    QCOMPARE(list(f, "usart_PS")->currentText(), QString("EVEN"));
    QVERIFY(f.pressAndWait("Command65"));
    QCOMPARE(list(f, "usart_stop")->currentText(), QString("2.0"));
    QVERIFY(f.pressAndWait("Command29"));
    // 0xBEEF is 48879; it lies above 32767, so this also shows that the register is displayed
    // unsigned.
    QCOMPARE(f.text("random_ID"), QString("48879"));
    QVERIFY(f.messages.texts().isEmpty());
}

void TestE2eCommSettings::writeThenReadBack_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("value"); // typed, or the entry chosen
    QTest::addColumn<QString>("writeButton");
    QTest::addColumn<QString>("readButton");
    QTest::addColumn<int>("reg");
    QTest::addColumn<int>("code");
    // clang-format off
    QTest::newRow("station address") << "fhGPRSaddr" << "7" << "Command21" << "Command20" << int(comm::StationAddress.reg) << 7;
    // A half goes to the even neighbour: 12.5 is stored as 12, where rounding halves up would give
    // 13.
    QTest::newRow("station address rounded") << "fhGPRSaddr" << "12.5" << "Command21" << "Command20"
                                             << int(comm::StationAddress.reg) << 12;
    // For the lists the code is also the position of the entry, which the read-back relies on:
    // 57600 is entry 10.
    QTest::newRow("baud 57600") << "bt" << "57600" << "Command6" << "Command7" << int(comm::BaudCode.reg) << 10;
    QTest::newRow("baud 1200") << "bt" << "1200" << "Command6" << "Command7" << int(comm::BaudCode.reg) << 2;
    QTest::newRow("parity ODD") << "usart_PS" << "ODD" << "Command60" << "Command55" << int(comm::Parity.reg) << 1;
    QTest::newRow("stop 1.5") << "usart_stop" << "1.5" << "Command64" << "Command65" << int(comm::StopBits.reg) << 1;
    // clang-format on
}

void TestE2eCommSettings::writeThenReadBack()
{
    QFETCH(QString, control);
    QFETCH(QString, value);
    QFETCH(QString, writeButton);
    QFETCH(QString, readButton);
    QFETCH(int, reg);
    QFETCH(int, code);
    E2EFixture f;
    QVERIFY(f.open());
    // A null result means the control is a list, not a text box; both branches below turn on this.
    auto *box = f.w->findChild<QLineEdit *>(control);
    if (box)
        box->setText(value);
    else
        list(f, control)->setCurrentText(value);

    QVERIFY(f.pressAndWait(writeButton));
    QCOMPARE(stored(f, quint16(reg)), quint16(code));

    // Reading clears the control first, so what shows now came from the module.
    QVERIFY(f.pressAndWait(readButton));
    // The box shows the stored number, not the typed text: after 12.5 it reads 12.
    if (box)
        QCOMPARE(box->text(), QString::number(code));
    else
        QCOMPARE(list(f, control)->currentIndex(), code);
    QVERIFY(f.messages.texts().isEmpty());
}

void TestE2eCommSettings::moduleRefusesAnAddressOutsideItsRange()
{
    // 300 fits the register, so the tool sends it; the module keeps only 1 to 254.
    E2EFixture f;
    QVERIFY(f.open());
    f.setText("fhGPRSaddr", "300");
    QVERIFY(f.pressAndWait("Command21"));
    QVERIFY(f.monitorLines().last().startsWith("01 86 ")); // the module's exception reply
    // The refused write leaves the old address in the register, while the window keeps the typed
    // 300 and raises no message box.
    QCOMPARE(stored(f, comm::StationAddress.reg), quint16(1));
    QCOMPARE(f.text("fhGPRSaddr"), QString("300"));
    QVERIFY(f.messages.texts().isEmpty());
}

void TestE2eCommSettings::restartPutsTheNewAddressInForce()
{
    E2EFixture f;
    QVERIFY(f.open());
    f.setText("fhGPRSaddr", "9");
    QVERIFY(f.pressAndWait("Command21"));
    // The register already holds 9, but the module answers as station 1 until it restarts.
    QCOMPARE(f.sim->registers().activeStation(), quint8(1));

    QVERIFY(f.pressAndWait("Command38"));
    // This has to be checked right after the press, while the restart is still running; the next
    // line waits for its end.
    QVERIFY(f.sim->registers().isRestarting(f.sim->nowMs()));
    KVT_TRY_VERIFY(!f.sim->registers().isRestarting(f.sim->nowMs()), 3000);
    QCOMPARE(f.sim->registers().activeStation(), quint8(9));

    // The PC side is not changed by the write: the user points Slaveaddr at the new address.
    QCOMPARE(f.w->Slaveaddr->text(), QString("1"));
    f.w->Slaveaddr->setText("9");
    // Emptied so that the 9 checked below can only come from the module's reply.
    f.setText("fhGPRSaddr", "");
    QVERIFY(f.pressAndWait("Command20"));
    QCOMPARE(f.text("fhGPRSaddr"), QString("9"));
}

QTEST_MAIN(TestE2eCommSettings)
#include "test_e2e_commsettings.moc"
