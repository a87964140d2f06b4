// The window's detection against the simulated module on a pseudo-terminal: the module keeps
// to its own line settings, so only the try at its rate gets an answer.
#include "window/detect/detectcontroller.h"
#include "e2efixture.h"
#include "protocol/codec.h"

#include <QPointer>
#include <QSignalSpy>
#include <QtTest>

using namespace kvt;
using namespace kvt::test;

class TestE2eDetect : public QObject
{
    Q_OBJECT
private slots:
    void findsStrictModuleOnPort3At19200();
};

void TestE2eDetect::findsStrictModuleOnPort3At19200()
{
    kvtsim::SimOptions o;
    o.strictLine = true;
    o.settings.baudCode = 6; // 19200
    o.settings.stopCode = 0;
    // The window lists its ports at load, so the fixture makes it after the module's pty.
    E2EFixture f(o, 3);
    QVERIFY(f.sim->isOpen());
    QSignalSpy replies(f.sim.get(), &kvtsim::SimModule::replySent);
    QSignalSpy requests(f.sim.get(), &kvtsim::SimModule::requestReceived);
    frmMain &w = *f.w;
    QCOMPARE(w.ComboPort->count(), 1);
    QCOMPARE(w.ComboPort->currentText(), QStringLiteral("COM3"));
    w.Combt->setCurrentText(QStringLiteral("9600"));

    const int before = int(MonitorLines(w.txtMonitor->toPlainText()).size());
    w.Command1->click();
    QVERIFY(f.waitFor([&] { return w.Command1->isEnabled(); }, 30000));

    QCOMPARE(replies.size(), 1);
    const QByteArray answer = replies.first().first().toByteArray();
    QCOMPARE(answer.size(), 15);

    // Port 3 is the table's only port: 1 and 2 are no ports and get no try.
    QStringList expected;
    for (int r : {300, 600, 1200, 2400, 4800, 9600})
        expected << DetectStartLine(3, r) << DetectEndLine(3, r, false);
    expected << DetectStartLine(3, 19200) << QStringLiteral("收到: ") << QStringLiteral("    ") + GetHEXString(answer)
             << DetectEndLine(3, 19200, true) << QStringLiteral("检测完成!");
    QCOMPARE(MonitorLines(w.txtMonitor->toPlainText()).mid(before), expected);

    // Every try on port 3 carried the probe.
    QCOMPARE(requests.size(), 7);
    for (const auto &args : requests)
        QCOMPARE(args.first().toByteArray(), DetectController::BuildProbe());

    QCOMPARE(w.ComboPort->currentText(), QStringLiteral("COM3"));
    QCOMPARE(w.Combt->currentText(), QStringLiteral("19200"));
    QVERIFY(!w.oComm->PortOpen());
    QVERIFY(!w.detect->oAC());

    // "打开" then opens what the scan found.
    w.cmdOpenPort_Click();
    QVERIFY(w.oComm->PortOpen());
    QCOMPARE(w.oComm->CommPort(), 3);
    QCOMPARE(w.oComm->BaudCode(), qint16(13));
    QVERIFY(!w.Command1->isEnabled());
    w.cmdClosePort_Click();
}

QTEST_MAIN(TestE2eDetect)
#include "test_e2e_detect.moc"
