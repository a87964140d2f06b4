// The live trend end to end: the real window and serial layer polling the simulated module on
// a pseudo-terminal, sharing the line with the user's presses.
#include "quickwait.h"
#include "e2efixture.h"
#include "window/trend/trendlauncher.h"
#include "window/units/inputchannels.h"
#include "window/units/livereadings.h"
#include "protocol/codec.h"

#include <QSignalSpy>
#include <QValueAxis>
#include <QtTest>

using namespace kvt;
using namespace kvt::test;
using kvt::trend::TrendWindow;

namespace {

const QByteArray kPoll16 = frame(QStringLiteral("01 03 00 28 00 02"));
const QByteArray kPress41 = frame(QStringLiteral("01 03 00 28 00 01"));

struct TrendRig
{
    E2EFixture f;
    QSignalSpy requests;
    TrendWindow *tw = nullptr;

    explicit TrendRig(const kvtsim::SimOptions &o = {})
        : f(o)
        , requests(f.sim.get(), &kvtsim::SimModule::requestReceived)
    {
        f.w->show();
        if (!f.open(QStringLiteral("115200")))
            qWarning("port did not open");
        f.w->trend->openAction()->trigger();
        tw = f.w->trend->window();
    }
    int count(const QByteArray &request) const
    {
        int n = 0;
        for (const auto &args : requests)
            n += args.at(0).toByteArray() == request;
        return n;
    }
    QByteArray last() const { return requests.isEmpty() ? QByteArray() : requests.last().at(0).toByteArray(); }
    void start() { tw->StartStop->click(); }
    bool waitSamples(int n, int ms = 5000)
    {
        return WaitFor([&] { return tw->record().size() >= n; }, ms);
    }
};

} // namespace

class TestE2eTrend : public QObject
{
    Q_OBJECT

private slots:
    void oneWindowFromTheMenuOrCtrlT()
    {
        E2EFixture f;
        f.w->show();
        QAction *a = f.w->trend->openAction();
        QCOMPARE(a->text(), QStringLiteral("实时曲线..."));
        QCOMPARE(a->shortcut(), QKeySequence(QStringLiteral("Ctrl+T")));
        QVERIFY(f.w->actions().contains(a));
        QCOMPARE(f.w->contextMenuPolicy(), Qt::ActionsContextMenu);
        QVERIFY(!f.w->trend->window());
        f.w->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(f.w.get()));
        QTest::keyClick(f.w.get(), Qt::Key_T, Qt::ControlModifier);
        TrendWindow *first = f.w->trend->window();
        QVERIFY(first);
        QVERIFY(first->isVisible());
        QCOMPARE(first->windowTitle(), QStringLiteral("实时曲线"));
        a->trigger();
        QCOMPARE(f.w->trend->window(), first);
        QCOMPARE(f.w->findChildren<TrendWindow *>().size(), 1);
    }

    void axisTitleFollowsTheInputTypeRead()
    {
        TrendRig r;
        r.tw->refresh();
        QCOMPARE(r.tw->valueAxis(0)->titleText(), QStringLiteral("CH1"));
        // CH1 read as the module has it (PT100): degrees; CH2 was not read.
        r.f.w->CHx->setCurrentIndex(0);
        r.f.click(QStringLiteral("Command30"));
        KVT_TRY_COMPARE(r.f.w->inputChannels->IN_Type->currentText(), QStringLiteral("PT100"), 3000);
        r.tw->refresh();
        QCOMPARE(r.tw->valueAxis(0)->titleText(), QStringLiteral("CH1 (℃)"));
        QCOMPARE(r.tw->valueAxis(1)->titleText(), QStringLiteral("CH2"));
        // Choosing another type in the list is not a read.
        r.f.w->inputChannels->IN_Type->setCurrentIndex(21); // "4~20mA"
        r.f.w->CHx->setCurrentIndex(1);
        r.tw->refresh();
        QCOMPARE(r.tw->valueAxis(0)->titleText(), QStringLiteral("CH1 (℃)"));
        QCOMPARE(r.tw->valueAxis(1)->titleText(), QStringLiteral("CH2"));
    }

    void pollsFillTheRecordAndTheFields()
    {
        TrendRig r;
        r.start();
        QVERIFY(r.waitSamples(2));
        QCOMPARE(r.last(), kPoll16);
        const auto &s = r.tw->record().at(r.tw->record().size() - 1);
        QCOMPARE(s.decimals, std::uint8_t(1));
        QVERIFY(s.has(0) && s.has(1));
        // The frame's own fields show the latest poll, by the same decoder as "读取全部".
        QCOMPARE(r.f.w->liveReadings->PT_T1->text().toDouble(), s.value(0));
        QCOMPARE(r.f.w->liveReadings->PT_T2->text().toDouble(), s.value(1));
        // Logging is off: the monitor gains nothing from polls.
        QCOMPARE(r.f.monitorLines().size(), 2);
        r.tw->LogToMonitor->setChecked(true);
        // The poll in flight was sent unlogged; the one after it is logged.
        const qsizetype before = r.tw->record().size();
        QVERIFY(r.waitSamples(int(before) + 2));
        const QStringList lines = r.f.monitorLines();
        QVERIFY(lines.contains(QStringLiteral("发送: ")));
        QVERIFY(lines.contains(GetHEXString(kPoll16)));
        QVERIFY(lines.contains(QStringLiteral("接收: ")));
    }

    void aPressWaitsForThePollInFlight()
    {
        kvtsim::SimOptions o;
        o.replyDelayMs = 400;
        TrendRig r(o);
        r.start();
        KVT_TRY_COMPARE(r.count(kPoll16), 1, 2000);
        r.f.click(QStringLiteral("Command41"));
        // The press is refused nothing, but waits: the line carries only the poll for now.
        r.f.settle(200);
        QCOMPARE(r.requests.size(), 1);
        KVT_TRY_COMPARE(r.count(kPress41), 1, 3000);
        QCOMPARE(r.tw->record().size(), 1); // the poll's reply was handled before the press went
        const QString afterPoll = r.f.w->liveReadings->PT_T2->text();
        KVT_TRY_VERIFY(r.f.w->liveReadings->PT_T1->text().trimmed().toDouble() != 0.0, 3000);
        QCOMPARE(r.f.w->liveReadings->PT_T2->text(), afterPoll); // the press reads CH1 only
        QVERIFY(r.f.messages.messages.isEmpty());
    }

    void aPollKeepsTheModeItWasSentWith()
    {
        kvtsim::SimOptions o;
        o.replyDelayMs = 300;
        TrendRig r(o);
        r.start();
        KVT_TRY_COMPARE(r.count(kPoll16), 1, 2000);
        r.f.w->liveReadings->temp_High->setChecked(true); // before the 16-bit reply is decoded
        QVERIFY(r.waitSamples(1));
        QCOMPARE(r.tw->record().at(0).decimals, std::uint8_t(1));
        // 16-bit tenths, shown as tenths: a 32-bit reading of the same bytes would be far off.
        const double shown = r.f.w->liveReadings->PT_T1->text().toDouble();
        QCOMPARE(shown, r.tw->record().at(0).value(0));
        // The next poll goes out with the box as it stands then.
        KVT_TRY_COMPARE(r.count(frame(QStringLiteral("01 03 02 A8 00 04"))), 1, 3000);
        QVERIFY(r.waitSamples(2));
        QCOMPARE(r.tw->record().at(1).decimals, std::uint8_t(2));
    }

    void aSensorFaultBreaksTheLineAndCounts()
    {
        TrendRig r;
        r.f.sim->setSensorFault(1, true);
        r.start();
        QVERIFY(r.waitSamples(2));
        const auto &s = r.tw->record().at(1);
        QVERIFY(s.has(0));
        QVERIFY(!s.has(1));
        QCoreApplication::processEvents();
        QCOMPARE(r.tw->Figure[1][4]->text(), QString::number(r.tw->record().size()));
        QCOMPARE(r.tw->Figure[1][0]->text(), QStringLiteral("错误"));
        QCOMPARE(r.tw->view().line(1).pieces(), 0);
        QCOMPARE(r.f.w->liveReadings->PT_T2->text(), QStringLiteral("错误"));
    }

    void closingThePortStopsPolling()
    {
        TrendRig r;
        r.start();
        QVERIFY(r.waitSamples(1));
        r.f.click(QStringLiteral("cmdClosePort"));
        QVERIFY(!r.tw->polling());
        QCOMPARE(r.tw->StartStop->text(), QStringLiteral("开始"));
        QCOMPARE(r.tw->Status->text(), QStringLiteral("串口已关闭,轮询已停止"));
        const qsizetype n = r.requests.size();
        r.f.settle(1300); // more than a period, on the window's clock
        QCOMPARE(r.requests.size(), n);
        // Outside polling the cycle is as it was: a press is answered and decoded at once.
        QVERIFY(r.f.open(QStringLiteral("115200")));
        QVERIFY(!r.f.w->tx->Sharing());
        QVERIFY(r.f.pressAndWait(QStringLiteral("Command41")));
    }
};

QTEST_MAIN(TestE2eTrend)
#include "test_e2e_trend.moc"
