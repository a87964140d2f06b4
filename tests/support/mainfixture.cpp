#include "mainfixture.h"

#include <QAbstractButton>
#include <QTest>

namespace kvt::test {

MainFixture::MainFixture(QSet<int> ports, bool openPort, std::unique_ptr<FakeSerialLib> line)
    : ownLib(line ? std::move(line) : std::make_unique<FakeSerialLib>())
    , lib(*ownLib)
{
    lib.present = ports;
    create();
    if (openPort && !ports.isEmpty()) {
        w->Slaveaddr->setText(QStringLiteral("1"));
        open();
        clearWritten();
    }
}

MainFixture::~MainFixture() = default;

void MainFixture::create()
{
    const QRect area = screenArea;
    w = std::make_unique<frmMain>(MainDeps{lib, ticks, messages, settings, clock, QStringLiteral("kvt4410"), &files,
                                           [area] { return area; }, {}, &ticks});
}

void MainFixture::open()
{
    w->cmdOpenPort_Click();
    // The poll timer is driven by hand from here on.
    w->timerPCComm->stop();
}

void MainFixture::reply(const QByteArray &bytes)
{
    lib.queueRead(bytes);
    finishCycle();
}

void MainFixture::finishCycle()
{
    for (int i = 0; i < 10; ++i) {
        w->oComm->poll();
        if (w->oComm->RecvIdle())
            break;
        ticks.advance(50);
    }
    if (w->Timer1->isActive())
        w->tx->onTimer1Tick();
}

QString MainFixture::monitor() const
{
    return w->txtMonitor->toPlainText();
}

void MainFixture::click(const QString &objectName)
{
    auto *b = w->findChild<QAbstractButton *>(objectName);
    QVERIFY2(b, qPrintable(QStringLiteral("no button ") + objectName));
    b->click();
}

} // namespace kvt::test
