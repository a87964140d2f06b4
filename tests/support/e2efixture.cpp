#include "e2efixture.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace kvt::test {

E2EFixture::E2EFixture(const kvtsim::SimOptions &options, int port_)
    : port(port_)
{
    sim = std::make_unique<kvtsim::SimModule>(options);
    QString error;
    if (!sim->open(&error))
        qWarning("simulated module: %s", qPrintable(error));
    PortTable table;
    table.set(port, sim->devicePath());
    lib = std::make_unique<QtSerialLib>(table);
    w = std::make_unique<frmMain>(MainDeps{*lib, ticks, messages, settings, clock, QStringLiteral("kvt4410-e2e"), &files,
                                           &LargeScreenArea});
}

E2EFixture::~E2EFixture()
{
    w.reset();
    lib.reset();
    sim.reset();
}

bool E2EFixture::open(const QString &baud, const QString &station)
{
    w->Slaveaddr->setText(station);
    const int bi = w->Combt->findText(baud);
    if (bi >= 0)
        w->Combt->setCurrentIndex(bi);
    const int pi = w->ComboPort->findText(QStringLiteral("COM%1").arg(port));
    if (pi >= 0)
        w->ComboPort->setCurrentIndex(pi);
    w->cmdOpenPort_Click();
    return w->oComm->PortOpen();
}

QStringList E2EFixture::monitorLines() const
{
    QStringList out;
    for (const QString &l : MonitorLines(w->txtMonitor->toPlainText()))
        if (!l.trimmed().isEmpty())
            out << l;
    return out;
}

void E2EFixture::click(const QString &objectName)
{
    auto *b = w->findChild<QAbstractButton *>(objectName);
    QVERIFY2(b, qPrintable(QStringLiteral("no button ") + objectName));
    b->click();
}

int E2EFixture::replies() const
{
    return monitorLines().count(QStringLiteral("接收: "));
}

bool E2EFixture::pressAndWait(const QString &button, int timeoutMs)
{
    const int before = replies();
    auto *b = w->findChild<QAbstractButton *>(button);
    if (!b)
        return false;
    b->click();
    return QTest::qWaitFor([&] { return replies() == before + 1; }, timeoutMs);
}

QString E2EFixture::text(const QString &objectName) const
{
    auto *e = w->findChild<QLineEdit *>(objectName);
    return e ? e->text() : QStringLiteral("<no %1>").arg(objectName);
}

void E2EFixture::setText(const QString &objectName, const QString &value)
{
    auto *e = w->findChild<QLineEdit *>(objectName);
    QVERIFY2(e, qPrintable(QStringLiteral("no line edit ") + objectName));
    e->setText(value);
}

void E2EFixture::settle(int ms)
{
    QTest::qWait(ms);
}

} // namespace kvt::test
