// The window's request/reply cycle end to end: real window, real serial layer, simulated module.
#include "quickwait.h"
#include "e2efixture.h"
#include "protocol/codec.h"
#include "protocol/loggingclock_core.h"
#include "protocol/module.h"
#include "protocol/requests.h"
#include "window/units/livereadings.h"
#include "window/units/loggingclock.h"

#include <QLineEdit>
#include <QtTest>

using namespace kvt;
using namespace kvt::test;

namespace {
constexpr int kProbeId = 99; // an id the window itself never uses

// Registers a decoder that shows the 16-bit value at position 3 in a box of its own.
QLineEdit *attachDecoder(E2EFixture &f)
{
    // The window is the box's parent, so Qt deletes the box with it. The decoder keeps the bare
    // pointer and is registered with the window's own tx, so the box must not be deleted earlier.
    auto *box = new QLineEdit(f.w.get());
    f.w->tx->registerDecoder(kProbeId, [box](const QByteArray &r) {
        // A reply too short to hold the value leaves the box as it was. In 01 03 02 00 01 the
        // bytes at positions 3 and 4 are 00 01, so the box shows 1.
        if (const auto v = UnsignedAt(r, 3))
            box->setText(QString::number(*v));
    });
    return box;
}
} // namespace

// Each test builds its own fixture, so register values, log lines and simulated faults never carry
// over from one test to the next.
class TestE2ECycle : public QObject
{
    Q_OBJECT
private slots:
    void readAndWrite()
    {
        E2EFixture f;
        QVERIFY(f.open());
        QLineEdit *box = attachDecoder(f);
        // Set before sending, because the reply is matched to a decoder by this id.
        f.w->tx->PendingCommand = kProbeId;
        // The text carries no CRC; the monitor line checked below shows E4 0C appended to the
        // frame that was sent.
        f.w->tx->SendHexCommand(QStringLiteral("01 03 00 1E 00 01"));
        KVT_TRY_COMPARE(box->text(), QStringLiteral("1"), 3000);
        const QStringList lines = f.monitorLines();
        QVERIFY(lines.contains(QStringLiteral("发送: ")));
        QVERIFY(lines.contains(QStringLiteral("01 03 00 1E 00 01 E4 0C")));
        const QString reply = GetHEXString(kvt::test::frame("01 03 02 00 01"));
        // Polled rather than read at once, so the test does not depend on whether the box or the
        // log is filled first.
        KVT_TRY_VERIFY(f.monitorLines().contains(reply), 1000);
        QCOMPARE(f.monitorLines().at(f.monitorLines().indexOf(reply) - 1), QStringLiteral("接收: "));

        // A write: its echo is logged and decodes into nothing.
        box->setText(QStringLiteral("untouched"));
        // Takes the probe's id away, so its decoder is not chosen for the echo.
        f.w->tx->PendingCommand = 0;
        f.w->tx->SendHexCommand(QStringLiteral("01 06 00 18 0E 10"));
        const QString echo = GetHEXString(kvt::test::frame("01 06 00 18 0E 10"));
        // Sent and echoed frames are the same bytes: wait for the second line.
        KVT_TRY_COMPARE(f.monitorLines().count(echo), 2, 3000);
        // The last match is the module's echo, since the first one belongs to the sent frame. The
        // line before it must be the heading for received data.
        QCOMPARE(f.monitorLines().at(f.monitorLines().lastIndexOf(echo) - 1), QStringLiteral("接收: "));
        QCOMPARE(box->text(), QStringLiteral("untouched"));
        // 0E 10 is 3600. Reading the simulator's own register proves that the write arrived, which
        // the log alone would not.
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
        // An exception reply is the function code with its top bit set, 03 becoming 83, followed
        // by the code 02, illegal data address.
        const QString exception = GetHEXString(kvt::test::frame("01 83 02"));
        KVT_TRY_VERIFY(f.monitorLines().contains(exception), 3000);
        QCOMPARE(box->text(), QStringLiteral(" "));
    }

    // Reads (03) and writes (06, 10) pressed in the window through an adapter that gives back
    // every byte sent: the same values shown and written as on a clean line, the echo found once.
    void echoingAdapterGivesTheCleanLinesValues()
    {
        QStringList seen[2];
        // The clean line runs first and fills seen[0]; the echoing one fills seen[1].
        for (const bool echoes : {false, true}) {
            kvtsim::SimOptions o;
            o.echoBytes = echoes ? kvtsim::SimOptions::kEchoAll : -1;
            E2EFixture f(o);
            QVERIFY(f.open());
            f.w->tx->ShowEcho = true;
            // With both sensors faulty the boxes show a fixed error text, so the two runs can be
            // compared without depending on a measured value.
            f.sim->setSensorFault(0, true);
            f.sim->setSensorFault(1, true);
            QStringList &v = seen[echoes ? 1 : 0];
            const auto reg = [&f](quint16 r) {
                return QString::number(f.sim->registers().readRegister(r, f.sim->nowMs()).value());
            };

            QVERIFY(f.pressAndWait(QStringLiteral("Command19"))); // the logging interval, 03
            v << f.text(QStringLiteral("baocuntime"));
            f.setText(QStringLiteral("baocuntime"), QStringLiteral("60"));
            QVERIFY(f.pressAndWait(QStringLiteral("Command22"))); // 06
            v << reg(kvt::logging::Interval.reg);
            // Emptied so that the 60 found after the next read can only have come from the reply.
            f.setText(QStringLiteral("baocuntime"), QString());
            QVERIFY(f.pressAndWait(QStringLiteral("Command19")));
            v << f.text(QStringLiteral("baocuntime"));
            f.w->loggingClock->Command61->click();                // the lookup boxes from the PC's clock
            QVERIFY(f.pressAndWait(QStringLiteral("Command63"))); // 10
            v << reg(kvt::reg::LookupTime) << reg(kvt::reg::LookupTime + 1) << reg(kvt::reg::LookupTime + 2);
            const auto &temps = f.w->liveReadings->bindings().front(); // two registers, 03
            QVERIFY(f.replies() >= 4);
            // Counted just before the click, so that exactly one further reply ends the wait.
            const int before = f.replies();
            temps.button->click();
            QVERIFY(f.waitFor([&] { return f.replies() == before + 1; }));
            v << temps.ch1->text() << temps.ch2->text();

            const QStringList lines = f.monitorLines();
            QCOMPARE(lines.count(QStringLiteral("适配器回显: 已自动处理")), echoes ? 1 : 0);
            // Five exchanges: Command19 twice, Command22, Command63 and the temperature button.
            // Each gives one reply heading, and one echo heading if the adapter echoes.
            QCOMPARE(lines.count(QStringLiteral("回显: ")), echoes ? 5 : 0);
            QCOMPARE(lines.count(QStringLiteral("接收: ")), 5);
            QVERIFY(!f.w->txtMonitor->toPlainText().contains(QStringLiteral("校验错误")));
            QVERIFY(!f.w->txtMonitor->toPlainText().contains(QStringLiteral("无应答")));
            // The optional must hold a value on both lines: false on the clean one, not merely
            // unset.
            QCOMPARE(f.w->tx->EchoFound(), std::optional<bool>(echoes));
        }
        // Only the clean run is checked against fixed values; the final comparison carries them
        // over to the echoing run. Index 0 is the interval first read, 1 the register after the
        // write, 2 the interval read back and 6 the first temperature.
        QCOMPARE(seen[0].value(1), QStringLiteral("60"));
        QCOMPARE(seen[0].value(2), QStringLiteral("60"));
        QVERIFY(!seen[0].value(0).trimmed().isEmpty());
        QVERIFY(!seen[0].value(6).trimmed().isEmpty());
        QCOMPARE(seen[1], seen[0]);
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
        // Gives a request sent by mistake time to reach the module before the zero is checked.
        f.settle(200);
        QCOMPARE(requests, 0);
    }
};

QTEST_MAIN(TestE2ECycle)
#include "test_e2e_cycle.moc"
