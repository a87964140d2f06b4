// What the window tells the user when things go wrong, end to end: why "打开" opened nothing,
// that a request got no answer, and what came back garbled. Real window, real serial layer,
// the simulated module on a pseudo-terminal.
#include "quickwait.h"
#include "e2efixture.h"
#include "window/units/commsettings.h"
#include "protocol/commsettings_core.h"
#include "protocol/codec.h"
#include "protocol/ids.h"

#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using namespace kvt;
using namespace kvt::test;

namespace {

const QString kNoReply = QStringLiteral("无应答");
const QString kGarbled = QStringLiteral("接收(校验错误): ");
const QByteArray kReadStation = frame(QStringLiteral("01 03 00 1E 00 01"));

void checkWarning(const RecordingMessageSink &messages, const QString &text)
{
    QCOMPARE(messages.texts(), QStringList{text});
    QCOMPARE(messages.messages[0].title, QStringLiteral("警告"));
    QCOMPARE(messages.messages[0].icon, MsgIcon::Information);
}

void checkClosedPanel(frmMain &w)
{
    QVERIFY(!w.oComm->PortOpen());
    QVERIFY(w.cmdOpenPort->isEnabled());
    QVERIFY(!w.cmdClosePort->isEnabled());
    QVERIFY(!w.Command1->isEnabled());
}

} // namespace

class TestE2EFeedback : public QObject
{
    Q_OBJECT
private slots:
    void rateNotInTheTable()
    {
        E2EFixture f;
        QVERIFY(!f.open(QStringLiteral("56000")));
        checkWarning(f.messages, QStringLiteral("本软件不支持该波特率!"));
        checkClosedPanel(*f.w);
    }

    // Listed at load, then the module's port vanished with its name.
    void portGone()
    {
        QTemporaryDir dir;
        kvtsim::SimOptions o;
        o.linkPath = dir.filePath(QStringLiteral("ttyKVT"));
        E2EFixture r(o, 1, false);
        QVERIFY(r.sim->isOpen());
        r.createWindow(o.linkPath, QStringLiteral("kvt4410-feedback"));
        QCOMPARE(r.w->ComboPort->currentText(), QStringLiteral("COM1"));
        r.sim->closePort();
        QVERIFY(!QFileInfo::exists(o.linkPath));
        r.w->Combt->setCurrentIndex(r.w->Combt->findText(QStringLiteral("9600")));
        r.w->cmdOpenPort->click();
        checkWarning(r.messages, QStringLiteral("串口不存在!"));
        checkClosedPanel(*r.w);
    }

    // Another program, the command-line tool waiting for a silent module, holds the port.
    void portHeldByAnotherProcess()
    {
        E2EFixture f;
        f.sim->setNoReply(true);
        QSignalSpy requests(f.sim.get(), &kvtsim::SimModule::requestReceived);
        QProcess holder;
        holder.start(QCoreApplication::applicationDirPath() + QStringLiteral("/kvt4410-cli"),
                     {QStringLiteral("get"), QStringLiteral("address"), QStringLiteral("--port"), f.sim->devicePath(),
                      QStringLiteral("--timeout"), QStringLiteral("1000")});
        QVERIFY2(holder.waitForStarted(5000), qPrintable(holder.errorString()));
        QVERIFY(requests.wait(10000)); // the port is the other program's for the next second
        QVERIFY(!f.open(QStringLiteral("9600")));
        // Let it give up by itself, so that it takes its lock file with it.
        QVERIFY(holder.waitForFinished(30000));
        QCOMPARE(holder.exitCode(), 2);
        checkWarning(f.messages, QStringLiteral("串口被占用!"));
        checkClosedPanel(*f.w);

        // Released, it opens without a word.
        f.messages.clear();
        QVERIFY(f.open(QStringLiteral("9600")));
        QVERIFY(f.messages.messages.isEmpty());
    }

    // A valid exchange logs exactly as before: no "无应答" after the second has passed.
    void validExchangeUnchanged()
    {
        E2EFixture f;
        QVERIFY(f.open(QStringLiteral("115200")));
        const int base = int(f.monitorLines().size());
        QVERIFY(f.pressAndWait(QStringLiteral("Command20")));
        f.settle(1200);
        QCOMPARE(f.monitorLines().mid(base),
                 QStringList({QStringLiteral("发送: "), GetHEXString(kReadStation), QStringLiteral("接收: "),
                              GetHEXString(frame(QStringLiteral("01 03 02 00 01")))}));
        QCOMPARE(f.text(QStringLiteral("fhGPRSaddr")), QStringLiteral("1"));
    }

    void silentModuleGetsOneNoReply()
    {
        E2EFixture f;
        QVERIFY(f.open(QStringLiteral("115200")));
        f.sim->setNoReply(true);
        const int base = int(f.monitorLines().size());
        // Times on the fixture's clock, which the window's timers run on.
        f.click(QStringLiteral("Command20"));
        const qint64 sent = f.time.now();
        KVT_TRY_VERIFY(f.monitorLines().contains(kNoReply), 5000);
        QVERIFY2(f.time.now() - sent >= 990, qPrintable(QString::number(f.time.now() - sent)));
        f.settle(1200);
        QCOMPARE(f.monitorLines().mid(base),
                 QStringList({QStringLiteral("发送: "), GetHEXString(kReadStation), kNoReply}));
        QCOMPARE(f.text(QStringLiteral("fhGPRSaddr")), QStringLiteral(" "));
        QVERIFY(f.messages.messages.isEmpty());
    }

    // Only the latest request is timed: two requests half a second apart give one line.
    void secondRequestCancelsTheFirstTimer()
    {
        E2EFixture f;
        QVERIFY(f.open(QStringLiteral("115200")));
        f.sim->setNoReply(true);
        const int base = int(f.monitorLines().size());
        f.click(QStringLiteral("Command20"));
        f.settle(500);
        f.click(QStringLiteral("Command20"));
        KVT_TRY_VERIFY(f.monitorLines().contains(kNoReply), 5000);
        f.settle(1500);
        const QString request = GetHEXString(kReadStation);
        QCOMPARE(f.monitorLines().mid(base),
                 QStringList({QStringLiteral("发送: "), request, QStringLiteral("发送: "), request, kNoReply}));
    }

    // Closing the port, even to open it again at once, cancels the timer.
    void closingCancelsIt()
    {
        E2EFixture f;
        QVERIFY(f.open(QStringLiteral("115200")));
        f.sim->setNoReply(true);
        f.click(QStringLiteral("Command20"));
        f.settle(200);
        f.click(QStringLiteral("cmdClosePort"));
        QVERIFY(f.open(QStringLiteral("115200")));
        f.settle(1500);
        QVERIFY(!f.monitorLines().contains(kNoReply));
    }

    // A reply after 1.2 s is reported missing at one second and still decoded when it comes.
    void lateReplyStillDecoded()
    {
        E2EFixture f;
        QVERIFY(f.open(QStringLiteral("115200")));
        f.sim->setReplyDelay(1200);
        const int base = int(f.monitorLines().size());
        QVERIFY(f.pressAndWait(QStringLiteral("Command20"), 6000));
        QCOMPARE(f.text(QStringLiteral("fhGPRSaddr")), QStringLiteral("1"));
        QCOMPARE(f.monitorLines().mid(base),
                 QStringList({QStringLiteral("发送: "), GetHEXString(kReadStation), kNoReply, QStringLiteral("接收: "),
                              GetHEXString(frame(QStringLiteral("01 03 02 00 01")))}));
    }

    // Garbled replies leave one trace, are never decoded and leave PendingCommand alone.
    void garbledRepliesTraced_data()
    {
        QTest::addColumn<int>("burst"); // 0: a reply with a wrong CRC
        QTest::newRow("wrong CRC") << 0;
        QTest::newRow("20480 bytes of noise") << 20480;
    }
    void garbledRepliesTraced()
    {
        QFETCH(int, burst);
        E2EFixture f;
        QVERIFY(f.open(QStringLiteral("115200")));
        if (burst > 0)
            f.sim->setNoiseBurst(burst);
        else
            f.sim->setCorruptCrc(true);
        QByteArray wire;
        QObject::connect(f.sim.get(), &kvtsim::SimModule::replySent, [&](const QByteArray &b) { wire += b; });
        const int base = int(f.monitorLines().size());
        f.click(QStringLiteral("Command20"));
        KVT_TRY_VERIFY(f.monitorLines().contains(kGarbled), 20000);
        f.settle(1200);
        QString trace = GetHEXString(wire.left(256));
        if (burst > 0) {
            QCOMPARE(wire.size(), burst);
            trace += QStringLiteral(" …(共 20480 字节)");
        } else {
            QCOMPARE(wire.size(), 7);
        }
        QCOMPARE(f.monitorLines().mid(base),
                 QStringList({QStringLiteral("发送: "), GetHEXString(kReadStation), kGarbled, trace}));
        QCOMPARE(f.w->tx->ReplyBuf, wire);
        QCOMPARE(f.text(QStringLiteral("fhGPRSaddr")), QStringLiteral(" "));
        QCOMPARE(f.w->tx->PendingCommand, comm::StationAddress.readId);

        // The line cleared, the next reply is decoded as ever.
        f.sim->setNoiseBurst(0);
        f.sim->setCorruptCrc(false);
        QVERIFY(f.pressAndWait(QStringLiteral("Command20")));
        QCOMPARE(f.text(QStringLiteral("fhGPRSaddr")), QStringLiteral("1"));
    }
};

QTEST_MAIN(TestE2EFeedback)
#include "test_e2e_feedback.moc"
