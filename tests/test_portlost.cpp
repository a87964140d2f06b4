// A port whose device goes away, over the scripted line: the session reports it once, the
// window closes the port as "关闭" would with one box, and a scan just fails that try.
#include "mainfixture.h"
#include "window/detect/detectcontroller.h"

#include <QSignalSpy>
#include <QtTest>

using namespace kvt;
using namespace kvt::test;

class TestPortLost : public QObject
{
    Q_OBJECT
private slots:
    void sessionReportsOnceAfterTheLastBytes()
    {
        FakeSerialLib lib;
        SteppedTicks ticks;
        QtTimer timer;
        cComm comm(lib, ticks);
        comm.InitObject(&timer);
        lib.present = {1};
        QCOMPARE(comm.OpenComm(1, 9600, 0, 0), 0);
        QSignalSpy lost(&comm, &cComm::OnPortLost);
        QSignalSpy frames(&comm, &cComm::OnComm);
        lib.queueRead(hex("01 03"));
        lib.hangUp(1);
        comm.poll();
        QCOMPARE(comm.DataLen(), 2); // what came before the hang-up is kept
        QCOMPARE(lost.count(), 0);
        for (int i = 0; i < 5; ++i) {
            ticks.advance(50);
            comm.poll();
        }
        QCOMPARE(lost.count(), 1);
        QCOMPARE(frames.count(), 1);
        QCOMPARE(comm.GetData(), hex("01 03"));
    }

    void windowClosesThePortWithOneBox()
    {
        MainFixture f;
        QVERIFY(f.w->oComm->PortOpen());
        f.lib.hangUp(1);
        for (int i = 0; i < 10; ++i) {
            f.w->oComm->poll();
            f.ticks.advance(50);
        }
        QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("串口已断开!")});
        QCOMPARE(f.messages.messages.first().title, QStringLiteral("警告"));
        QCOMPARE(f.messages.messages.first().icon, MsgIcon::Information);
        QVERIFY(!f.w->oComm->PortOpen());
        QVERIFY(f.w->cmdOpenPort->isEnabled());
        QVERIFY(f.w->ComboPort->isEnabled());
        QVERIFY(!f.w->cmdClosePort->isEnabled());
        QVERIFY(f.w->Command1->isEnabled());
        // Plugged back in: "打开" opens it again.
        f.open();
        QVERIFY(f.w->oComm->PortOpen());
        f.reply(frame("01 03 02 00 05"));
        QCOMPARE(f.messages.texts().size(), 1);
    }

    // During a scan the try on the lost port ends at once as failed, the scan goes on, no box.
    void scanTreatsALostPortAsAFailedTry()
    {
        MainFixture f({1}, false); // the scan runs on the fixture's clock
        QStringList ends;
        f.w->Command1->click();
        cAutoComm *ac = f.w->detect->oAC();
        QVERIFY(ac);
        QVERIFY(f.w->detect->scanning());
        connect(ac, &cAutoComm::EndDetect, this, [&](qint32 port, qint32 rate, bool ok) {
            ends << QStringLiteral("%1 %2 %3").arg(port).arg(rate).arg(ok);
        });
        QVERIFY(f.ticks.runUntil([&] { return f.lib.written.size() == 1; }, 2000));
        QCOMPARE(ac->DetectState(), qint32(cAutoComm::Waiting));
        f.lib.hangUp(1);
        // The poll that finds the device gone ends the try there and then, not at the end of its wait.
        f.w->oComm->poll();
        QCOMPARE(ends, QStringList{QStringLiteral("1 300 0")});
        QCOMPARE(ac->DetectState(), qint32(cAutoComm::NextProbe));
        // The scan goes on with the next rate.
        QVERIFY(f.ticks.runUntil([&] { return f.lib.written.size() == 2; }, 2000));
        QCOMPARE(f.w->detect->oAC(), ac);
        QVERIFY(f.messages.texts().isEmpty());
    }
};

QTEST_MAIN(TestPortLost)
#include "test_portlost.moc"
