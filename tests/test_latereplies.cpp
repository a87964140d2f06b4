// Replies that come after "无应答": the real window and its trend over a scripted module that
// answers one request late, everything in virtual time. A late reply fills only its own field,
// and only while nothing else has been sent; the next request waits for a quiet line.
#include "fakes.h"
#include "mainfixture.h"
#include "protocol/codec.h"
#include "window/common/transaction.h"
#include "window/trend/trendlauncher.h"
#include "window/units/commsettings.h"
#include "window/units/livereadings.h"

#include <QtTest>
#include <map>

using namespace kvt;
using namespace kvt::test;
using kvt::trend::TrendWindow;

namespace {

const QString kCh1 = QStringLiteral("01 03 00 28 00 01");
const QString kId = QStringLiteral("01 03 00 21 00 01");
const QString kAdBoth = QStringLiteral("01 03 01 90 00 02");
const QString kPoll = QStringLiteral("01 03 00 28 00 02");

// A module on the scripted line: each request it knows is answered after its own delay, all at
// once; while an answer is still due it is busy and ignores what comes, as a slow module does.
// noise: from that time on, one stray byte every noiseEveryMs.
class LateModule : public FakeSerialLib
{
public:
    const VirtualClock *clock = nullptr;
    std::map<QByteArray, QByteArray> answers; // request with CRC -> reply with CRC
    std::map<QByteArray, int> delayMs;        // request with CRC -> delay (default 20 ms)
    QList<qint64> writeTimes;
    qint64 noiseFrom = -1;
    int noiseEveryMs = 100;

    void answer(const QString &request, const QString &reply, int delay = 20)
    {
        answers[frame(request)] = frame(reply);
        delayMs[frame(request)] = delay;
    }
    int sio_write(int port, const char *buf, int len) override
    {
        const int r = FakeSerialLib::sio_write(port, buf, len);
        writeTimes << clock->now();
        const QByteArray request(buf, len);
        const auto it = answers.find(request);
        if (!m_due && it != answers.end()) {
            m_due = clock->now() + delayMs[request];
            m_reply = it->second;
        }
        return r;
    }
    int sio_read(int port, char *buf, int len) override
    {
        const int scripted = FakeSerialLib::sio_read(port, buf, len);
        if (scripted != 0)
            return scripted;
        QByteArray out;
        if (m_due && *m_due <= clock->now()) {
            out = m_reply;
            m_due.reset();
        }
        if (noiseFrom >= 0 && clock->now() >= m_nextNoise && clock->now() >= noiseFrom) {
            out += char(0x55);
            m_nextNoise = clock->now() + noiseEveryMs;
        }
        const int n = std::min<int>(len, int(out.size()));
        std::memcpy(buf, out.constData(), size_t(n));
        return n;
    }

private:
    std::optional<qint64> m_due;
    QByteArray m_reply;
    qint64 m_nextNoise = 0;
};

struct Bench
{
    LateModule *line;
    MainFixture f;
    int before = 0; // monitor lines from opening the port

    Bench()
        : line(new LateModule)
        , f({1}, true, std::unique_ptr<FakeSerialLib>(line))
    {
        line->clock = &f.ticks;
        line->answer(kCh1, QStringLiteral("01 03 02 00 FD"));
        line->answer(kId, QStringLiteral("01 03 02 12 34"));
        line->answer(kAdBoth, QStringLiteral("01 03 04 30 39 F6 D7"));
        line->answer(kPoll, QStringLiteral("01 03 04 00 FD 00 FA"));
        f.clearWritten();
        before = int(MonitorLines(f.monitor()).size());
        // The session polls on the virtual clock like the real window.
        f.w->timerPCComm->start();
    }
    void run(qint64 ms) { f.ticks.advance(ms); }
    QStringList lines() const { return MonitorLines(f.monitor()).mid(before); }
    // When request went out (the first time), or -1.
    qint64 sentAt(const QString &request) const
    {
        const int i = int(line->written.indexOf(frame(request)));
        return i < 0 ? -1 : line->writeTimes.at(i);
    }
    QString ch1() const { return f.w->liveReadings->PT_T1->text(); }
    QString id() const { return f.w->commSettings->random_ID->text(); }
};

QString sent(const QString &text) { return GetHEXString(frame(text)); }

} // namespace

class TestLateReplies : public QObject
{
    Q_OBJECT

private slots:
    // "CH1读取" answered 1.3 s late, then the hardware ID's "读取" after "无应答": the late
    // temperature is dropped, not shown as the ID, and the ID's own reply fills its box.
    void lateReplyIsNotTheNextPresss()
    {
        Bench b;
        b.line->delayMs[frame(kCh1)] = 1300;
        const qint64 t0 = b.f.ticks.now();
        b.f.click(QStringLiteral("Command41"));
        b.run(1100);
        QVERIFY(b.lines().contains(QStringLiteral("无应答")));
        b.f.click(QStringLiteral("Command29"));
        QCOMPARE(b.line->written.size(), 1); // the press waits for a quiet line
        QVERIFY(b.f.messages.messages.isEmpty());
        b.run(2000);
        QCOMPARE(b.line->written, (QList<QByteArray>{frame(kCh1), frame(kId)}));
        // Sent once the late reply had come and the line had been quiet since.
        QCOMPARE(b.sentAt(kId), t0 + 1300 + cTransaction::SettleQuietMs);
        QCOMPARE(b.id(), QStringLiteral("4660"));
        QCOMPARE(b.ch1(), QStringLiteral(" "));
        QCOMPARE(b.lines(),
                 (QStringList{"发送: ", sent(kCh1), "无应答", "丢弃: ", sent("01 03 02 00 FD"), "发送: ", sent(kId),
                              "接收: ", sent("01 03 02 12 34")}));
    }

    // A late reply with no press in between still fills its own box, and the next press then
    // goes out at once.
    void lateReplyAloneFillsItsOwnBox()
    {
        Bench b;
        b.line->delayMs[frame(kCh1)] = 1300;
        b.f.click(QStringLiteral("Command41"));
        b.run(3000);
        QCOMPARE(b.ch1(), QStringLiteral("25.3"));
        QCOMPARE(b.lines(), (QStringList{"发送: ", sent(kCh1), "无应答", "接收: ", sent("01 03 02 00 FD")}));
        const qint64 pressed = b.f.ticks.now();
        b.f.click(QStringLiteral("Command29"));
        QCOMPARE(b.sentAt(kId), pressed);
        b.run(1000);
        QCOMPARE(b.id(), QStringLiteral("4660"));
        QCOMPARE(b.ch1(), QStringLiteral("25.3"));
    }

    // Without a late reply a press after "无应答" waits just the quiet time.
    void pressAfterSilenceWaitsTheQuietTime()
    {
        Bench b;
        b.line->answers.erase(frame(kCh1));
        const qint64 t0 = b.f.ticks.now();
        b.f.click(QStringLiteral("Command41"));
        b.run(1100);
        b.f.click(QStringLiteral("Command29"));
        QCOMPARE(b.line->written.size(), 1);
        // A refusal still comes at once: "设置" of the parity with nothing chosen.
        b.f.click(QStringLiteral("Command60"));
        QCOMPARE(b.f.messages.texts(), QStringList{QStringLiteral("请先选择\r\n")});
        b.run(1000);
        QCOMPARE(b.sentAt(kId), t0 + 1100 + cTransaction::SettleQuietMs);
        QCOMPARE(b.id(), QStringLiteral("4660"));
        QCOMPARE(b.line->written.size(), 2); // the refused press never went out
    }

    // A line that never goes quiet: the waiting press goes out 2 s after "无应答", and the
    // stray bytes are shown as dropped, never decoded.
    void waitEndsAtTwoSecondsOnANoisyLine()
    {
        Bench b;
        b.line->answers.erase(frame(kCh1));
        const qint64 t0 = b.f.ticks.now();
        b.line->noiseFrom = t0 + 1120;
        b.f.click(QStringLiteral("Command41"));
        b.run(1100);
        b.f.click(QStringLiteral("Command29"));
        b.run(1500);
        QCOMPARE(b.line->written.size(), 1);
        b.run(600);
        QCOMPARE(b.line->written.size(), 2);
        QCOMPARE(b.sentAt(kId), t0 + cTransaction::NoReplyMs + cTransaction::SettleMaxMs);
        const QStringList lines = b.lines();
        QCOMPARE(lines.mid(0, 3), (QStringList{"发送: ", sent(kCh1), "无应答"}));
        const int sentId = int(lines.indexOf(sent(kId)));
        QVERIFY(sentId > 3);
        QVERIFY(lines.mid(3, sentId - 4).contains(QStringLiteral("丢弃: ")));
        for (int i = 3; i < sentId - 1; ++i)
            QVERIFY2(lines[i] == QStringLiteral("丢弃: ") || lines[i].startsWith(QStringLiteral("55")),
                     qPrintable(lines[i]));
        QCOMPARE(b.ch1(), QStringLiteral(" "));
    }

    // While the trend polls, "读取全部" of the AD values answered 1.2 s late: the poll due just
    // after "无应答" is skipped, the AD boxes get their own late reply, and the trend records
    // only temperatures.
    void trendPollsNeverTakeALateReply()
    {
        Bench b;
        b.line->delayMs[frame(kAdBoth)] = 1200;
        b.f.w->trend->openAction()->trigger();
        TrendWindow *tw = b.f.w->trend->window();
        QVERIFY(tw);
        QCOMPARE(tw->Period->value(), 1000);
        const qint64 t0 = b.f.ticks.now();
        tw->StartStop->click();
        QCOMPARE(b.sentAt(kPoll), t0);
        b.run(985);
        QCOMPARE(tw->record().size(), 1);
        b.f.click(QStringLiteral("Command8"));
        QCOMPARE(b.sentAt(kAdBoth), t0 + 985);
        // "无应答" at 1985; the poll due at 2000 would have taken the late reply.
        b.run(2000 + 2000);
        QCOMPARE(b.f.w->liveReadings->ADCH1->text(), QStringLiteral("12345"));
        QCOMPARE(b.f.w->liveReadings->ADCH2->text(), QStringLiteral("-2345"));
        QCOMPARE(b.line->written.count(frame(kPoll)), 3); // at 0, 3000 and 4000
        QCOMPARE(tw->skipped(), 2);                       // 1000 (the press in flight) and 2000
        QCOMPARE(tw->noReplies(), 0);
        QCOMPARE(tw->record().size(), 3);
        for (qsizetype i = 0; i < tw->record().size(); ++i) {
            QCOMPARE(tw->record().at(i).value(0), 25.3);
            QCOMPARE(tw->record().at(i).value(1), 25.0);
        }
        QCoreApplication::processEvents();
        QCOMPARE(tw->Figure[0][2]->text(), QStringLiteral("25.3"));
        QCOMPARE(tw->Figure[1][1]->text(), QStringLiteral("25.0"));
        tw->StartStop->click();
    }

    // A poll given up and answered late: its reply is no one's, not even the last press's.
    void lateReplyOfAPollIsDropped()
    {
        Bench b;
        b.line->delayMs[frame(kPoll)] = 1200;
        b.f.click(QStringLiteral("Command29"));
        b.run(600);
        QCOMPARE(b.id(), QStringLiteral("4660"));
        const QString ch1 = b.ch1();
        b.f.w->trend->openAction()->trigger();
        TrendWindow *tw = b.f.w->trend->window();
        tw->LogToMonitor->setChecked(true);
        tw->StartStop->click();
        b.run(1900); // the reply comes at 1200, the next poll would go at 2000
        tw->StartStop->click();
        b.run(1000);
        QCOMPARE(tw->noReplies(), 1);
        QCOMPARE(tw->skipped(), 1);
        QCOMPARE(tw->record().size(), 0);
        QCOMPARE(b.id(), QStringLiteral("4660"));
        QCOMPARE(b.ch1(), ch1);
        const QStringList lines = b.lines();
        QCOMPARE(lines.mid(lines.size() - 5),
                 (QStringList{"发送: ", sent(kPoll), "无应答", "丢弃: ", sent("01 03 04 00 FD 00 FA")}));
    }
};

QTEST_MAIN(TestLateReplies)
#include "test_latereplies.moc"
