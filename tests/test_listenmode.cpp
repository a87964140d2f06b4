// The window's listen mode: the chosen port opened to hear a line another master drives.
// Nothing is written, every press that would send is refused, and each frame heard is a
// monitor line with its time (and its words, as "显示解码" gives them).
#include "fakes.h"
#include "mainfixture.h"

#include "protocol/codec.h"
#include "window/common/listenmonitor.h"
#include "window/config/configtransfer.h"
#include "window/shell/monitormenu.h"
#include "window/shell/portpanel.h"
#include "window/trend/trendlauncher.h"
#include "window/trend/trendwindow.h"

#include <QAction>
#include <QPushButton>
#include <QtTest>

using namespace kvt;
using namespace kvt::test;

namespace {

const QString kRefused = QStringLiteral("监听模式下不能发送");

// Buttons of the window that send nothing: the port's own, the monitor's "CLR" and the one
// that fills the lookup boxes from the PC's clock.
const QStringList kNotSending = {QStringLiteral("cmdOpenPort"), QStringLiteral("cmdClosePort"),
                                 QStringLiteral("Command23"), QStringLiteral("Command61")};

QStringList lines(const MainFixture &f)
{
    QStringList out;
    for (const QString &l : f.monitor().split(QLatin1Char('\n')))
        if (!l.trimmed().isEmpty())
            out << l.trimmed();
    return out;
}

// A window on port 1, listening (its poll timer driven by hand).
std::unique_ptr<MainFixture> listening()
{
    auto f = std::make_unique<MainFixture>(QSet<int>{1}, false);
    f->w->Slaveaddr->setText(QStringLiteral("1"));
    f->w->Command23_Click(); // the start's own lines ("CLR")
    f->w->portMenu->listenAction()->trigger();
    f->w->timerPCComm->stop();
    return f;
}

// Bytes as a busy line brings them: a poll every 20 ms, never the silence that ends a frame
// for the request cycle.
void hear(MainFixture &f, const QByteArray &bytes, int chunk)
{
    for (int at = 0; at < bytes.size(); at += chunk) {
        f.lib.queueRead(bytes.mid(at, chunk));
        f.w->oComm->poll();
        f.ticks.advance(20);
    }
}

} // namespace

class TestListenMode : public QObject
{
    Q_OBJECT
private slots:
    void opensWithoutSending()
    {
        auto f = listening();
        QVERIFY(f->w->oComm->PortOpen());
        QVERIFY(f->w->tx->Listening());
        QVERIFY(f->messages.messages.isEmpty());
        f->w->portMenu->updateItems();
        QVERIFY(!f->w->portMenu->listenAction()->isVisible());
        QVERIFY(f->w->portMenu->stopListenAction()->isVisible());
        QVERIFY(f->w->portMenu->stopListenAction()->isEnabled());
        QVERIFY(!f->w->cmdOpenPort->isEnabled());
        // The rest of a session: polls, timers, a second of time.
        for (int i = 0; i < 40; ++i) {
            f->w->oComm->poll();
            f->ticks.advance(50);
        }
        QVERIFY(f->lib.written.isEmpty());
        QCOMPARE(lines(*f), QStringList());
    }

    void menuOrder()
    {
        MainFixture f({1}, false);
        const QList<QAction *> items = f.w->portMenu->menu()->actions();
        QVERIFY(items.size() >= 4); // later items follow these
        QCOMPARE(items.at(0)->text(), QStringLiteral("刷新串口列表"));
        QCOMPARE(items.at(1)->text(), QStringLiteral("自动查找"));
        QCOMPARE(items.at(2)->text(), QStringLiteral("监听模式..."));
        QCOMPARE(items.at(3)->text(), QStringLiteral("停止监听"));
        f.w->portMenu->updateItems();
        QVERIFY(items.at(2)->isVisible() && items.at(2)->isEnabled());
        QVERIFY(!items.at(3)->isVisible());
        // Not while the port is open for the cycle.
        f.open();
        f.w->portMenu->updateItems();
        QVERIFY(!items.at(2)->isEnabled());
        items.at(2)->trigger();
        QVERIFY(!f.w->tx->Listening());
    }

    void refusesEveryPress_data()
    {
        QTest::addColumn<QString>("name");
        MainFixture f({1}, false);
        int rows = 0;
        for (const QPushButton *b : f.w->findChildren<QPushButton *>()) {
            if (b->objectName().isEmpty() || kNotSending.contains(b->objectName()))
                continue;
            QTest::newRow(qPrintable(b->objectName())) << b->objectName();
            ++rows;
        }
        QVERIFY(rows >= 40); // every register group's buttons
        QTest::newRow("保存配置...") << QStringLiteral("actionSaveConfig");
        QTest::newRow("载入配置...") << QStringLiteral("actionLoadConfig");
        QTest::newRow("trend 开始") << QStringLiteral("trend");
    }
    void refusesEveryPress()
    {
        QFETCH(QString, name);
        auto f = listening();
        const QString before = f->monitor();
        f->files.openAnswer = QStringLiteral("/nonexistent/config.json");
        if (name == QLatin1String("trend")) {
            f->w->trend->open();
            f->w->trend->window()->StartStop->click();
            QVERIFY(!f->w->trend->window()->polling());
        } else if (auto *a = f->w->findChild<QAction *>(name)) {
            a->trigger();
        } else {
            auto *b = f->w->findChild<QPushButton *>(name);
            QVERIFY(b);
            b->setEnabled(true); // some wait for a first read; the refusal comes all the same
            b->click();
        }
        QCOMPARE(f->messages.texts(), QStringList{kRefused});
        QVERIFY(f->files.openRequests.isEmpty());
        for (int i = 0; i < 40; ++i) {
            f->w->oComm->poll();
            f->ticks.advance(50);
        }
        QVERIFY(f->lib.written.isEmpty());
        QCOMPARE(f->monitor(), before);
    }

    // A stream as another master and a module make it: one line per frame, at any split.
    void linesForAStream_data()
    {
        QTest::addColumn<int>("chunk");
        QTest::addColumn<bool>("decoded");
        QTest::newRow("all at once, decoded") << 1000 << true;
        QTest::newRow("USB bursts of 5") << 5 << false;
        QTest::newRow("byte by byte, decoded") << 1 << true;
    }
    void linesForAStream()
    {
        QFETCH(int, chunk);
        QFETCH(bool, decoded);
        auto f = listening();
        f->w->monitorMenu->showDecodedAction()->setChecked(decoded);
        const QByteArray read = WithCRC(hex("01 03 00 1E 00 01")), answer = WithCRC(hex("01 03 02 00 05"));
        const QByteArray write = WithCRC(hex("05 06 00 1F 00 05")), noise = hex("FF 00");
        hear(*f, read + answer + noise + write + read + answer, chunk);
        f->w->portMenu->stopListenAction()->trigger();
        const QString at = QStringLiteral("09:05:07.000 ");
        QStringList want{QStringLiteral("监听: ") + at + QStringLiteral("请求 ") + GetHEXString(read),
                         QStringLiteral("监听: ") + at + QStringLiteral("应答 ") + GetHEXString(answer)};
        if (decoded)
            want << QStringLiteral("解码: 读 站地址 → 5");
        want << QStringLiteral("丢弃:") << QStringLiteral("FF 00")
             << QStringLiteral("监听: ") + at + QStringLiteral("请求 ") + GetHEXString(write)
             << QStringLiteral("无应答") << QStringLiteral("监听: ") + at + QStringLiteral("请求 ") + GetHEXString(read)
             << QStringLiteral("监听: ") + at + QStringLiteral("应答 ") + GetHEXString(answer);
        if (decoded)
            want << QStringLiteral("解码: 读 站地址 → 5");
        QCOMPARE(lines(*f), want);
        QVERIFY(f->lib.written.isEmpty());
        QVERIFY(!f->w->oComm->PortOpen());
    }

    // "停止监听" and "关闭" both end it: the port is closed, and presses are the cycle's again.
    void endsWithThePort_data()
    {
        QTest::addColumn<bool>("byMenu");
        QTest::newRow("停止监听") << true;
        QTest::newRow("关闭") << false;
    }
    void endsWithThePort()
    {
        QFETCH(bool, byMenu);
        auto f = listening();
        // A request still waiting for its reply when it ends has none.
        hear(*f, WithCRC(hex("01 03 00 1E 00 01")), 100);
        if (byMenu)
            f->w->portMenu->stopListenAction()->trigger();
        else
            f->w->cmdClosePort->click();
        QVERIFY(!f->w->oComm->PortOpen());
        QVERIFY(!f->w->tx->Listening());
        QCOMPARE(lines(*f).last(), QStringLiteral("无应答"));
        f->w->portMenu->updateItems();
        QVERIFY(f->w->portMenu->listenAction()->isVisible());
        QVERIFY(!f->w->portMenu->stopListenAction()->isVisible());
        f->w->findChild<QPushButton *>(QStringLiteral("Command19"))->click();
        QCOMPARE(f->messages.texts(), QStringList{QStringLiteral("串口未打开!")});
        f->open();
        f->w->findChild<QPushButton *>(QStringLiteral("Command19"))->click();
        QCOMPARE(f->lib.written.size(), 1);
    }
};

QTEST_MAIN(TestListenMode)
#include "test_listenmode.moc"
