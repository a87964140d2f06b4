// The window's request/reply cycle end to end: real window, real serial layer, simulated module.
#include "quickwait.h"
#include "e2efixture.h"
#include "protocol/codec.h"
#include "protocol/requests.h"

#include <QLineEdit>
#include <QtTest>

using namespace kvt;
using namespace kvt::test;

namespace {
constexpr int kProbeId = 99; // an id the window itself never uses

// Registers a decoder that shows the 16-bit value at position 3 in a box of its own.
QLineEdit *attachDecoder(E2EFixture &f)
{
    auto *box = new QLineEdit(f.w.get());
    f.w->tx->registerDecoder(kProbeId, [box](const QByteArray &r) {
        if (const auto v = UnsignedAt(r, 3))
            box->setText(QString::number(*v));
    });
    return box;
}
} // namespace

class TestE2ECycle : public QObject
{
    Q_OBJECT
private slots:
    void readAndWrite()
    {
        E2EFixture f;
        QVERIFY(f.open());
        QLineEdit *box = attachDecoder(f);
        f.w->tx->PendingCommand = kProbeId;
        f.w->tx->SendHexCommand(QStringLiteral("01 03 00 1E 00 01"));
        KVT_TRY_COMPARE(box->text(), QStringLiteral("1"), 3000);
        const QStringList lines = f.monitorLines();
        QVERIFY(lines.contains(QStringLiteral("发送: ")));
        QVERIFY(lines.contains(QStringLiteral("01 03 00 1E 00 01 E4 0C")));
        const QString reply = GetHEXString(kvt::test::frame("01 03 02 00 01"));
        KVT_TRY_VERIFY(f.monitorLines().contains(reply), 1000);
        QCOMPARE(f.monitorLines().at(f.monitorLines().indexOf(reply) - 1), QStringLiteral("接收: "));

        // A write: its echo is logged and decodes into nothing.
        box->setText(QStringLiteral("untouched"));
        f.w->tx->PendingCommand = 0;
        f.w->tx->SendHexCommand(QStringLiteral("01 06 00 18 0E 10"));
        const QString echo = GetHEXString(kvt::test::frame("01 06 00 18 0E 10"));
        // Sent and echoed frames are the same bytes: wait for the second line.
        KVT_TRY_COMPARE(f.monitorLines().count(echo), 2, 3000);
        QCOMPARE(f.monitorLines().at(f.monitorLines().lastIndexOf(echo) - 1), QStringLiteral("接收: "));
        QCOMPARE(box->text(), QStringLiteral("untouched"));
        QCOMPARE(f.sim->registers().readRegister(0x18, f.sim->nowMs()).value(), quint16(3600));
    }

    void wrongCrcDroppedWithoutTrace()
    {
        E2EFixture f;
        QVERIFY(f.open());
        QLineEdit *box = attachDecoder(f);
        f.sim->setCorruptCrc(true);
        f.w->tx->PendingCommand = kProbeId;
        f.w->tx->SendHexCommand(QStringLiteral("01 03 00 1E 00 01"));
        KVT_TRY_VERIFY(!f.w->tx->ReplyBuf.isEmpty(), 3000); // the reply was taken ...
        f.settle(200);
        QVERIFY(box->text().isEmpty()); // ... and dropped
        QVERIFY(!f.monitorLines().contains(QStringLiteral("接收: ")));
    }

    void exceptionReplyLoggedNotDecoded()
    {
        E2EFixture f;
        QVERIFY(f.open());
        QLineEdit *box = attachDecoder(f);
        box->setText(QStringLiteral(" "));
        f.w->tx->PendingCommand = kProbeId;
        f.w->tx->SendHexCommand(QStringLiteral("01 03 7F 00 00 01")); // outside the map
        const QString exception = GetHEXString(kvt::test::frame("01 83 02"));
        KVT_TRY_VERIFY(f.monitorLines().contains(exception), 3000);
        QCOMPARE(box->text(), QStringLiteral(" "));
    }

    void closedPortSendsNothing()
    {
        E2EFixture f;
        int requests = 0;
        QObject::connect(f.sim.get(), &kvtsim::SimModule::requestReceived, [&] { ++requests; });
        const QString before = f.w->txtMonitor->toPlainText();
        f.w->tx->SendHexCommand(QStringLiteral("01 03 00 1E 00 01"));
        QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("串口未打开!")});
        QCOMPARE(f.w->txtMonitor->toPlainText(), before);
        f.settle(200);
        QCOMPARE(requests, 0);
    }
};

QTEST_MAIN(TestE2ECycle)
#include "test_e2e_cycle.moc"
