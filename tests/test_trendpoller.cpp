// Trend polling in virtual time: the period, a poll skipped while the last is in flight, the
// mode a poll was sent with, no-reply counts, and the values a reply turns into.
#include "fakes.h"
#include "mainfixture.h"
#include "virtualclock.h"
#include "protocol/codec.h"
#include "window/trend/trendpoller.h"
#include "window/trend/trendwindow.h"

#include <QtTest>

using namespace kvt;
using namespace kvt::test;
using kvt::trend::Sample;
using kvt::trend::TrendPoller;
using kvt::trend::TrendWindow;

namespace {

// Drives a real TrendPoller and TrendWindow from a hand-moved clock, with a send hook standing in
// for the port. A test calls start(), advances the clock, and reads back when polls went out, in
// which mode, and what the window recorded. Members initialise in declaration order: deps() runs
// while window is being built, so it may use only what is declared above window.
struct PollRig
{
    VirtualClock clock;
    RecordingMessageSink messages;
    RecordingFileDialogs files;
    TrendWindow window{deps()};
    kvt::trend::TrendDeps deps()
    {
        kvt::trend::TrendDeps d(messages, files);
        d.confirm = [](const QString &) { return true; };
        d.now = [this] { return clock.now(); };
        return d;
    }
    // Owned by the rig and deleted in the destructor, while clock, declared earlier, still exists.
    ITimer *timer = clock.createTimer(nullptr, Qt::PreciseTimer);
    bool wide = false;
    TrendPoller::Sent answer = TrendPoller::Sent::Ok;
    bool answerAtOnce = true;
    // 0x00FD is 253, which reads 25.3 in tenths; 0xF800 is -2048, the value that stands for a
    // fault.
    QByteArray reply = frame(QStringLiteral("01 03 04 00 FD F8 00")); // 25.3, CH2 fault
    QList<qint64> sentAt;
    QList<bool> sentWide;
    QList<bool> shownWide;
    // Holds the callback of the latest poll when answerAtOnce is false; another send would
    // overwrite it. The test calls it to deliver the reply, or nullopt for none.
    TrendPoller::Done pending;
    std::unique_ptr<TrendPoller> poller;

    PollRig()
    {
        TrendPoller::Hooks h;
        // A refused send records nothing and never calls done. With answerAtOnce the reply arrives
        // before send has returned Ok, so the poller has to be ready for it by then.
        h.send = [this](bool w, bool, TrendPoller::Done done) {
            if (answer != TrendPoller::Sent::Ok)
                return answer;
            sentAt << clock.now();
            sentWide << w;
            if (answerAtOnce)
                done(reply);
            else
                pending = std::move(done);
            return TrendPoller::Sent::Ok;
        };
        h.wide = [this] { return wide; };
        h.show = [this](const QByteArray &, bool w) { shownWide << w; };
        h.now = [this] { return clock.now(); };
        poller = std::make_unique<TrendPoller>(window, *timer, std::move(h));
    }
    ~PollRig()
    {
        // The poller was given a reference to the timer, so it has to go first.
        poller.reset();
        delete timer;
    }
};

} // namespace

class TestTrendPoller : public QObject
{
    Q_OBJECT

private slots:
    void pollsGoOutAtThePeriod()
    {
        PollRig r;
        r.poller->start(2000);
        QCOMPARE(r.sentAt, QList<qint64>{0}); // the first at once
        r.clock.advance(1999);
        QCOMPARE(r.sentAt.size(), 1);
        r.clock.advance(1);
        QCOMPARE(r.sentAt, (QList<qint64>{0, 2000}));
        // Changed at 2000, just as a poll has gone out, so the next is due at 2000 + 5000 = 7000.
        r.poller->setPeriod(5000);
        r.clock.advance(4999);
        QCOMPARE(r.sentAt.size(), 2);
        r.clock.advance(1);
        QCOMPARE(r.sentAt.last(), qint64(7000));
        // Each of the polls at 0, 2000 and 7000 was answered at once and left one sample.
        QCOMPARE(r.window.record().size(), 3);
        r.poller->stop();
        r.clock.advance(20000);
        QCOMPARE(r.sentAt.size(), 3);
    }

    void aPollDueWhileOneIsInFlightIsSkipped()
    {
        PollRig r;
        r.answerAtOnce = false;
        r.poller->start(1000);
        // The poll sent at 0 is still open, so the ticks at 1000 and 2000 are counted as skipped
        // and not queued. The late reply frees the poller, but the next poll waits for the tick at
        // 3000.
        r.clock.advance(1000);
        r.clock.advance(1000);
        QCOMPARE(r.sentAt.size(), 1);
        QCOMPARE(r.window.skipped(), 2);
        QCOMPARE(r.window.record().size(), 0);
        r.pending(r.reply);
        QCOMPARE(r.window.record().size(), 1);
        r.clock.advance(1000);
        QCOMPARE(r.sentAt.size(), 2);
        QCOMPARE(r.window.skipped(), 2);
        r.pending(std::nullopt); // no reply in time, or one that did not fit
        QCOMPARE(r.window.noReplies(), 1);
        QCOMPARE(r.window.record().size(), 1);
        QCoreApplication::processEvents();
        QCOMPARE(r.window.SkippedCount->text(), QStringLiteral("2"));
        QCOMPARE(r.window.NoReplyCount->text(), QStringLiteral("1"));
    }

    void aPollKeepsTheModeItWasSentWith()
    {
        PollRig r;
        r.answerAtOnce = false;
        r.poller->start(1000);
        r.wide = true; // ticked after the poll went out
        r.pending(r.reply);
        // The mode is fixed when the poll goes out: the reply is decoded and shown as 16-bit
        // although wide is true by then. Only the poll at 1000 picks up the new setting.
        QCOMPARE(r.sentWide, QList<bool>{false});
        QCOMPARE(r.shownWide, QList<bool>{false});
        const Sample &s = r.window.record().at(0);
        QCOMPARE(s.decimals, std::uint8_t(1));
        QCOMPARE(s.value(0), 25.3);
        QVERIFY(!s.has(1)); // -2048: the sensor fault
        r.clock.advance(1000);
        QCOMPARE(r.sentWide, (QList<bool>{false, true}));
    }

    void aClosedPortStopsPolling()
    {
        PollRig r;
        // The click only changes the window's own state. The poller is started by the explicit
        // call below, and the empty sentAt at the end confirms that the click sent nothing.
        r.window.StartStop->click(); // the window shows that polling runs
        r.answer = TrendPoller::Sent::PortClosed;
        r.poller->start(1000);
        QVERIFY(!r.poller->running());
        QVERIFY(!r.window.polling());
        QCOMPARE(r.window.Status->text(), QStringLiteral("串口已关闭,轮询已停止"));
        r.clock.advance(5000);
        QVERIFY(r.sentAt.isEmpty());
    }

    void sampleFromReply_data()
    {
        QTest::addColumn<QString>("reply");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<bool>("valid");
        QTest::addColumn<QString>("values"); // ch1|ch2, "-" for a fault
        // 0xFFFB is -5, hence -0.5: registers are signed.
        QTest::newRow("16-bit") << "01 03 04 00 FD FF FB" << false << true << "25.3|-0.5";
        // The fault is one exact value, not a limit: -2048 is a fault, while 0xF7FF, -2049, is the
        // ordinary reading -204.9.
        QTest::newRow("16-bit faults") << "01 03 04 F8 00 F7 FF" << false << true << "-|-204.9";
        // Two registers form one value in hundredths: 0x09E6 is 2534, so 25.34.
        QTest::newRow("32-bit") << "01 03 08 00 00 09 E6 FF FF FF FB" << true << true << "25.34|-0.05";
        // In hundredths the fault value is 0xFFFFB000, -20480, ten times the 16-bit one.
        QTest::newRow("32-bit fault") << "01 03 08 FF FF B0 00 00 00 00 00" << true << true << "-|0";
        // Two data bytes where two channels need four give no sample at all, not half of one.
        QTest::newRow("too short") << "01 03 02 00 FD" << false << false << "";
    }
    void sampleFromReply()
    {
        QFETCH(QString, reply);
        QFETCH(bool, wide);
        QFETCH(bool, valid);
        QFETCH(QString, values);
        const auto s = kvt::trend::SampleFromReply(frame(reply), wide, 42);
        QCOMPARE(bool(s), valid);
        if (!s)
            return;
        QCOMPARE(s->ms, qint64(42));
        QStringList got;
        for (int c = 0; c < 2; ++c)
            got << (s->has(c) ? QString::number(s->value(c)) : QStringLiteral("-"));
        QCOMPARE(got.join(QLatin1Char('|')), values);
    }
};

QTEST_MAIN(TestTrendPoller)
#include "test_trendpoller.moc"
