// The port list against real pseudo-terminals: ports that appear, vanish or renumber after
// start-up, seen when the user opens the list.
#include "window/shell/frmmain.h"
#include "window/shell/portpanel.h"
#include "mainfixture.h"
#include "serial/porttable.h"
#include "serial/qtseriallib.h"
#include "simmodule.h"

#include <QDir>
#include <QSerialPort>
#include <QSignalSpy>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using namespace kvt;
using namespace kvt::test;

namespace {

void openList(frmMain &w)
{
    w.ComboPort->showPopup();
    w.ComboPort->hidePopup();
}

std::unique_ptr<kvtsim::SimModule> simAt(const QString &link)
{
    kvtsim::SimOptions o;
    o.linkPath = link;
    auto sim = std::make_unique<kvtsim::SimModule>(o);
    QString error;
    if (!sim->open(&error))
        qWarning("simulated module: %s", qPrintable(error));
    return sim;
}

// The window over the real serial layer.
struct Window
{
    SystemTickCounter ticks;
    RecordingMessageSink messages;
    MemoryPreferenceStore settings;
    FixedClock clock;
    RecordingFileDialogs files;
    std::unique_ptr<frmMain> w;
    explicit Window(ISerialLib &lib)
    {
        w = std::make_unique<frmMain>(
            MainDeps{lib, ticks, messages, settings, clock, QStringLiteral("kvt4410"), &files, &LargeScreenArea});
    }
    // Opens the selected port at 9600 and sends one request; true when that module got it.
    bool reaches(kvtsim::SimModule &sim)
    {
        QSignalSpy requests(&sim, &kvtsim::SimModule::requestReceived);
        w->Combt->setCurrentText(QStringLiteral("9600"));
        w->Slaveaddr->setText(QStringLiteral("1"));
        w->cmdOpenPort_Click();
        if (!w->oComm->PortOpen())
            return false;
        w->tx->SendHexCommand(QStringLiteral("01 03 00 1E 00 01"));
        const bool got = requests.wait(2000) || !requests.isEmpty();
        w->cmdClosePort_Click();
        return got;
    }
};

} // namespace

class TestE2ePortList : public QObject
{
    Q_OBJECT
private slots:
    void namedPathAppearsOnceItExists();
    void portTableErrorsShowInTheMonitor();
    void selectionFollowsItsDevice();
    void portHeldByAnotherOpenerStaysListed();
};

void TestE2ePortList::namedPathAppearsOnceItExists()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("kvt-sim"));
    const QByteArray saved = qgetenv("KVT4410_PORTS");
    const bool had = qEnvironmentVariableIsSet("KVT4410_PORTS");
    qputenv("KVT4410_PORTS", ("2=" + path).toLocal8Bit());
    auto restore = qScopeGuard([&] {
        if (had)
            qputenv("KVT4410_PORTS", saved);
        else
            qunsetenv("KVT4410_PORTS");
    });

    QtSerialLib lib; // the table from the environment, as the program makes it
    Window win(lib);
    frmMain &w = *win.w;
    QCOMPARE(win.messages.texts(), QStringList{"未发现串口!"});
    QCOMPARE(w.ComboPort->count(), 0);

    auto sim = simAt(path);
    QVERIFY(QFileInfo::exists(path));
    // Only when the list is opened.
    QCOMPARE(w.ComboPort->count(), 0);
    openList(w);
    QCOMPARE(ComboEntries(w.ComboPort), QStringList{"COM2=" + path});
    w.ComboPort->setCurrentIndex(0);
    QVERIFY(win.reaches(*sim));

    // The module goes away: its entry goes at the next opening.
    sim->closePort();
    QVERIFY(!QFileInfo::exists(path));
    openList(w);
    QCOMPARE(w.ComboPort->count(), 0);
    QCOMPARE(win.messages.texts(), QStringList{"未发现串口!"});
}

// A typo in KVT4410_PORTS is named at start-up; the entries that are fine still list.
void TestE2ePortList::portTableErrorsShowInTheMonitor()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("kvt-sim"));
    auto sim = simAt(path);
    const QByteArray saved = qgetenv("KVT4410_PORTS");
    const bool had = qEnvironmentVariableIsSet("KVT4410_PORTS");
    qputenv("KVT4410_PORTS", ("2=" + path + ",x=/dev/ttyUSB0,2=/dev/ttyUSB1").toLocal8Bit());
    auto restore = qScopeGuard([&] {
        if (had)
            qputenv("KVT4410_PORTS", saved);
        else
            qunsetenv("KVT4410_PORTS");
    });
    QtSerialLib lib;
    Window win(lib);
    frmMain &w = *win.w;
    const QStringList lines =
        w.txtMonitor->toPlainText().split(QRegularExpression(QStringLiteral("[\r\n]+")), Qt::SkipEmptyParts);
    // After the window's own two start-up lines.
    QCOMPARE(
        lines.mid(2).join(QLatin1Char('|')),
        (QStringList{"端口表错误: KVT4410_PORTS: entry 2 \"x=/dev/ttyUSB0\": the port number must be 1 to 9999",
                     "端口表错误: KVT4410_PORTS: entry 3 \"2=/dev/ttyUSB1\": port 2 is listed twice (entry 1 has it)"})
            .join(QLatin1Char('|')));
    QCOMPARE(ComboEntries(w.ComboPort), QStringList{"COM2=" + path});
    QVERIFY(win.messages.texts().isEmpty());
}

void TestE2ePortList::selectionFollowsItsDevice()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Numbered as the system's ports are: every device there, in natural order of its name.
    auto source = [folder = dir.path()] {
        QStringList paths;
        for (const QString &name : QDir(folder).entryList(QDir::System | QDir::Files | QDir::NoDotAndDotDot))
            paths << QDir(folder).filePath(name);
        return PortTable::numbered(paths);
    };
    const QString usb0 = dir.filePath(QStringLiteral("ttyUSB0"));
    const QString usb1 = dir.filePath(QStringLiteral("ttyUSB1"));
    const QString usb10 = dir.filePath(QStringLiteral("ttyUSB10"));
    auto simB = simAt(usb1);
    auto simC = simAt(usb10);

    QtSerialLib lib(source);
    Window win(lib);
    frmMain &w = *win.w;
    QCOMPARE(ComboEntries(w.ComboPort), (QStringList{"COM1=" + usb1, "COM2=" + usb10}));
    w.ComboPort->setCurrentIndex(1);

    // A new adapter sorts first and renumbers the others.
    auto simA = simAt(usb0);
    openList(w);
    QCOMPARE(ComboEntries(w.ComboPort), (QStringList{"COM1=" + usb0, "COM2=" + usb1, "COM3=" + usb10}));
    QCOMPARE(w.ComboPort->currentText(), QStringLiteral("COM3"));
    QVERIFY(win.reaches(*simC));

    // While the port is open the list is left alone, and the port stays open.
    w.cmdOpenPort_Click();
    QVERIFY(w.oComm->PortOpen());
    simB->closePort();
    w.portList->Refresh();
    QCOMPARE(ComboEntries(w.ComboPort), (QStringList{"COM1=" + usb0, "COM2=" + usb1, "COM3=" + usb10}));
    QVERIFY(w.oComm->PortOpen());
    w.cmdClosePort_Click();

    // One before it vanished.
    openList(w);
    QCOMPARE(ComboEntries(w.ComboPort), (QStringList{"COM1=" + usb0, "COM2=" + usb10}));
    QCOMPARE(w.ComboPort->currentText(), QStringLiteral("COM2"));
    QVERIFY(win.reaches(*simC));
}

void TestE2ePortList::portHeldByAnotherOpenerStaysListed()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString link = dir.filePath(QStringLiteral("kvt-sim"));
    auto sim = simAt(link);
    QVERIFY(QFileInfo::exists(link));
    // Another opener of the device, with its lock file, before the window starts.
    QSerialPort holder;
    holder.setPortName(QFileInfo(link).canonicalFilePath());
    QVERIFY2(holder.open(QIODevice::ReadWrite), qPrintable(holder.errorString()));

    PortTable table;
    table.set(1, link);
    QtSerialLib lib(table);
    Window win(lib);
    frmMain &w = *win.w;
    QCOMPARE(ComboEntries(w.ComboPort), QStringList{"COM1=" + link + " 被其他程序占用"});
    QVERIFY(win.messages.messages.isEmpty());
    QCOMPARE(w.ComboPort->currentText(), QStringLiteral("COM1"));
    QVERIFY(!win.reaches(*sim));
    QCOMPARE(win.messages.texts(), QStringList{"串口被占用!"});

    // Freed, it is listed plainly and opens.
    holder.close();
    openList(w);
    QCOMPARE(ComboEntries(w.ComboPort), QStringList{"COM1=" + link});
    QCOMPARE(w.ComboPort->currentText(), QStringLiteral("COM1"));
    win.messages.clear();
    QVERIFY(win.reaches(*sim));
    QVERIFY(win.messages.messages.isEmpty());
}

QTEST_MAIN(TestE2ePortList)
#include "test_e2e_portlist.moc"
