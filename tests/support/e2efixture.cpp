/*
 * Runs the main window against a simulated module, with both on the fixture's virtual clock unless
 * a test asks for real time. The module is opened first, since its device path goes into the port
 * table from which the serial library, and then the window, are made. Tests press buttons by
 * object name and judge progress by the reply lines in the window's monitor.
 */
#include "e2efixture.h"
#include "quickwait.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>

namespace kvt::test {

E2EFixture::E2EFixture(const kvtsim::SimOptions &options, int port_, bool window)
    : port(port_)
{
    sim = makeSim(options);
    // The callbacks look at sim on each call, so a test may replace or drop the module while the
    // clock goes on following.
    time.followRealTime(LineWatch{[this] { return lineAtRest(); }, [this] { return nothingInTransit(); },
                                  [this] { return sim ? sim->bytesSent() : 0; },
                                  [this] { return sim ? sim->bytesReceived() + sim->repliesSent() : 0; }});
    if (window)
        createWindow();
}

E2EFixture::~E2EFixture()
{
    // The window refers to the library, so it goes first. Left to the members' reverse order,
    // realTicks and alsoAtRest, declared after w, would be destroyed while the window and the
    // module still exist.
    w.reset();
    lib.reset();
    sim.reset();
}

std::unique_ptr<kvtsim::SimModule> E2EFixture::makeSim(kvtsim::SimOptions options)
{
    options.clockMs = [this] { return time.now(); };
    options.timers = &time;
    auto module = std::make_unique<kvtsim::SimModule>(options);
    QString error;
    // A failed open is only logged; the module is returned all the same.
    if (!module->open(&error))
        qWarning("simulated module: %s", qPrintable(error));
    return module;
}

void E2EFixture::createWindow(const QString &device, const QString &appName, TimeSource source)
{
    // The old window must be gone before lib is replaced, because it was given a reference to that
    // library.
    w.reset();
    PortTable table;
    table.set(port, device.isEmpty() ? sim->devicePath() : device);
    lib = std::make_unique<QtSerialLib>(table);
    if (source == TimeSource::Real) {
        time.stopFollowing();
        w = std::make_unique<frmMain>(
            MainDeps{*lib, realTicks, messages, settings, clock, appName, &files, &LargeScreenArea, confirm, nullptr});
        return;
    }
    w = std::make_unique<frmMain>(
        MainDeps{*lib, time, messages, settings, clock, appName, &files, &LargeScreenArea, confirm, &time});
}

bool E2EFixture::open(const QString &baud, const QString &station)
{
    w->Slaveaddr->setText(station);
    const int bi = w->Combt->findText(baud);
    // findText gives -1 for an unknown rate, and setting that would clear the choice; the current
    // one is kept instead.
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
    // On failure QVERIFY2 records it and returns from this function only; the calling test runs
    // on.
    QVERIFY2(b, qPrintable(QStringLiteral("no button ") + objectName));
    b->click();
}

// QStringList::count compares whole strings, so only a line that is exactly this heading counts,
// trailing space included. monitorLines therefore returns its lines untrimmed.
int E2EFixture::replies() const { return monitorLines().count(QStringLiteral("接收: ")); }

bool E2EFixture::pressAndWait(const QString &button, int timeoutMs)
{
    // Counted before the click, so a reply handled during the click is not missed. With 3 replies
    // before, the wait ends at 4.
    const int before = replies();
    auto *b = w->findChild<QAbstractButton *>(button);
    if (!b)
        return false;
    b->click();
    return waitFor([&] { return replies() == before + 1; }, timeoutMs);
}

bool E2EFixture::waitFor(const std::function<bool()> &pred, int timeoutMs) { return WaitFor(pred, timeoutMs); }

QString E2EFixture::text(const QString &objectName) const
{
    auto *e = w->findChild<QLineEdit *>(objectName);
    // A missing field gives a text with its name, so a failed comparison shows which one.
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
    // With the default, the target is 900 ms ahead on the fixture's clock and the wait may last
    // 5900 ms.
    const qint64 until = time.now() + ms;
    // Time never runs slower than real time, so this ends within ms of real time.
    [[maybe_unused]] const bool passed = WaitFor([&] { return time.now() >= until; }, ms + 5000);
}

bool E2EFixture::lineAtRest() const { return (!sim || sim->lineAtRest()) && (!alsoAtRest || alsoAtRest()); }

bool E2EFixture::nothingInTransit() const { return (!sim || sim->nothingInTransit()) && (!alsoAtRest || alsoAtRest()); }

void E2EFixture::cliPump(int ms)
{
    time.pumpTool(ms,
                  LineWatch{[this] { return lineAtRest(); },
                            [this] { return nothingInTransit(); },
                            [this] { return sim ? sim->bytesSent() : 0; },
                            {}});
}

} // namespace kvt::test
