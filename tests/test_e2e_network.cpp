// The window on a module behind the network, on loopback: a serial device server (RTU over TCP)
// and a Modbus TCP gateway, both served by the simulated module, added through "网络端口",
// tested, opened, read as over its pseudo-terminal, remembered, deleted; refused and dropped
// connections; the address scan.
#include "mainfixture.h"
#include "quickwait.h"
#include "simmodule.h"
#include "simnet.h"

#include "protocol/codec.h"
#include "serial/qtseriallib.h"
#include "window/detect/detectcontroller.h"
#include "window/shell/frmmain.h"
#include "window/shell/netportdialog.h"
#include "window/shell/portpanel.h"
#include "window/units/analogoutputs.h"
#include "window/units/commsettings.h"
#include "window/units/inputchannels.h"
#include "window/units/livereadings.h"
#include "window/units/loggingclock.h"
#include "window/units/rowbinding.h"

#include <QSignalSpy>
#include <QtTest>
#include <memory>

using namespace kvt;
using namespace kvt::test;

// QTest::addColumn and QFETCH carry NetKind through QVariant, which needs this declaration. It has
// to stand at global scope and before the first use in the data functions.
Q_DECLARE_METATYPE(kvt::NetKind)

namespace {

// One module on a pseudo-terminal (port 1) and behind both kinds of network box, all in real time.
struct Bench
{
    std::unique_ptr<kvtsim::SimModule> sim;
    // Both servers are built on *sim, so they are declared after it and destroyed before it.
    std::unique_ptr<kvtsim::SimNetServer> rtu, mbap;
    std::unique_ptr<QtSerialLib> lib;
    SystemTickCounter ticks;
    RecordingMessageSink messages;
    MemoryPreferenceStore settings;
    FixedClock clock;
    RecordingFileDialogs files;
    std::unique_ptr<frmMain> w;

    // The order matters: the servers need the module, the port table needs the device path the
    // module has once open, and the window needs the library. A failed open or listen only logs a
    // warning, and construction goes on.
    explicit Bench(int station = 1)
    {
        kvtsim::SimOptions o;
        o.settings.address = quint16(station);
        sim = std::make_unique<kvtsim::SimModule>(o);
        QString error;
        if (!sim->open(&error))
            qWarning("simulated module: %s", qPrintable(error));
        rtu = std::make_unique<kvtsim::SimNetServer>(*sim, NetKind::RtuOverTcp);
        mbap = std::make_unique<kvtsim::SimNetServer>(*sim, NetKind::ModbusTcp);
        // Port 0 lets the system choose a free port, so runs don't collide. Tests must ask port()
        // for the number.
        if (!rtu->listen(QStringLiteral("127.0.0.1"), 0, &error)
            || !mbap->listen(QStringLiteral("127.0.0.1"), 0, &error))
            qWarning("listen: %s", qPrintable(error));
        // The pseudo-terminal is the only entry in the table, so it is index 0 of the port list
        // and the first network entry added becomes index 1.
        PortTable table;
        table.set(1, sim->devicePath());
        lib = std::make_unique<QtSerialLib>(table);
        createWindow();
    }
    // The window works on the library and the other members by reference, so it goes first, then
    // the library, while the servers and the module still exist.
    ~Bench()
    {
        w.reset();
        lib.reset();
    }
    // Called again by a test, this plays a program restart: the window is new, while the library
    // and the preference store live on. References to the previous window are dead afterwards.
    void createWindow()
    {
        // Without this reset the new window would be constructed while the old one still existed,
        // both on the same library and store.
        w.reset();
        w = std::make_unique<frmMain>(MainDeps{
            *lib, ticks, messages, settings, clock, QStringLiteral("kvt4410"), &files, &LargeScreenArea, {}, nullptr});
    }
    kvtsim::SimNetServer &server(NetKind kind) { return kind == NetKind::ModbusTcp ? *mbap : *rtu; }
    // Drops blank lines but returns the others untrimmed, so leading spaces and the trailing space
    // of a heading such as "接收: " still count in comparisons.
    QStringList monitorLines() const
    {
        QStringList out;
        for (const QString &l : MonitorLines(w->txtMonitor->toPlainText()))
            if (!l.trimmed().isEmpty())
                out << l;
        return out;
    }
    // Counts the lines that equal the heading exactly; the bytes of a reply stand on the line
    // after it. Clearing the monitor resets the count.
    int replies() const { return int(monitorLines().count(QStringLiteral("接收: "))); }
    // Adds a network entry through the dialog, as the user does; the dialog is left open when refused.
    NetPortDialog *addThroughDialog(NetKind kind, quint16 port, const QString &host = QStringLiteral("127.0.0.1"))
    {
        // The action's enabled state is brought up to date by updateItems(), so it is asked for
        // only after that call.
        w->portMenu->updateItems();
        if (!w->actionNetPort->isEnabled())
            return nullptr;
        // trigger() returns with the dialog still open, which is why it can be found as a child
        // here. The fields are only filled in; the caller presses the test, OK or cancel button.
        w->actionNetPort->trigger();
        auto *d = w->findChild<NetPortDialog *>();
        if (!d)
            return nullptr;
        d->address->setText(host);
        d->protocol->setCurrentIndex(kind == NetKind::ModbusTcp ? 1 : 0);
        d->port->setValue(port);
        return d;
    }
    int entryOf(const QString &name) const { return w->ComboPort->findText(name); }
};

QString entryName(NetKind kind, quint16 port)
{
    return (kind == NetKind::ModbusTcp ? QStringLiteral("MBTCP 127.0.0.1:%1") : QStringLiteral("TCP 127.0.0.1:%1"))
        .arg(port);
}

// What one round of reads showed and which frames the module got for them.
struct Reads
{
    QStringList shown;
    QList<QByteArray> frames;
    bool allAnswered = true;
};

} // namespace

// Each test makes its own Bench, so nothing carries over between tests or data rows. readAll()
// stays outside the slots section, or QtTest would take it for a test.
class TestE2ENetwork : public QObject
{
    Q_OBJECT

    // Every read of the register groups but the running clock, at the last channel and output,
    // and the live readings, whose values move: those are compared by their frames.
    static Reads readAll(Bench &b)
    {
        Reads r;
        // The spy has to exist before the first press, as it records only signals emitted after
        // its construction.
        QSignalSpy requests(b.sim.get(), &kvtsim::SimModule::requestReceived);
        frmMain &w = *b.w;
        w.CHx->setCurrentIndex(1);
        w.analogOutputs->DACch->setCurrentIndex(3);
        // The rows come from the binders themselves, so a row added to one of these groups is
        // covered without a change here.
        std::vector<RowBinding> rows;
        for (const RowBinder *binder : {&w.commSettings->binder(), &w.inputChannels->binder(),
                                        &w.analogOutputs->binder(), &w.loggingClock->binder()})
            rows.insert(rows.end(), binder->bindings().begin(), binder->bindings().end());
        // Clicks and waits for one more reply, so requests go out one at a time and the frames
        // keep a fixed order. A timeout clears allAnswered and the remaining reads still run.
        const auto press = [&](QPushButton *button) {
            const int before = b.replies();
            button->click();
            if (!WaitFor([&] { return b.replies() == before + 1; }, 4000)) {
                r.allAnswered = false;
                qWarning("%s: no reply; monitor ends %s", qPrintable(button->objectName()),
                         qPrintable(b.monitorLines().mid(b.monitorLines().size() - 4).join(QLatin1Char('|'))));
            }
        };
        for (const RowBinding &row : rows) {
            // A row without a read button has nothing to press. The clock would show different
            // values in two runs made one after the other.
            if (!row.read || QByteArray(row.row->name) == "clock")
                continue;
            press(row.read);
            r.shown << QStringLiteral("%1=%2").arg(QLatin1String(row.row->name),
                                                   row.list ? row.list->currentText() : row.box->text());
        }
        // Reduces a moving value to whether the box holds a number: "23.5" gives true, an empty
        // box false. In the texts below these become 1 and 0.
        const auto filled = [](QLineEdit *box) {
            bool number = false;
            box->text().toDouble(&number);
            return number;
        };
        // One press, and so one reply, fills both temperature boxes.
        press(w.liveReadings->Command45);
        r.shown << QStringLiteral("temperatures %1 %2")
                       .arg(filled(w.liveReadings->PT_T1))
                       .arg(filled(w.liveReadings->PT_T2));
        press(w.liveReadings->Command8);
        r.shown << QStringLiteral("AD %1 %2").arg(filled(w.liveReadings->ADCH1)).arg(filled(w.liveReadings->ADCH2));
        for (const QList<QVariant> &req : requests)
            r.frames << req.at(0).toByteArray();
        return r;
    }

private slots:
    void addTestOpenReadRememberDelete_data()
    {
        QTest::addColumn<NetKind>("kind");
        QTest::newRow("RTU over TCP") << NetKind::RtuOverTcp;
        QTest::newRow("Modbus TCP") << NetKind::ModbusTcp;
    }
    // The steps build on each other: the entry added first stays at index 1 until it is deleted
    // near the end, and the reads over the network are kept for comparison with those over the
    // pseudo-terminal.
    void addTestOpenReadRememberDelete()
    {
        QFETCH(NetKind, kind);
        Bench b;
        frmMain &w = *b.w;
        const quint16 port = b.server(kind).port();
        const QString name = entryName(kind, port);
        const QString url = b.server(kind).url();
        QCOMPARE(w.ComboPort->count(), 1); // COM1 alone
        w.Slaveaddr->setText(QStringLiteral("1"));

        NetPortDialog *d = b.addThroughDialog(kind, port);
        QVERIFY(d);
        QVERIFY(d->isVisible());
        QCOMPARE(d->windowTitle(), QStringLiteral("网络端口"));
        d->testButton->click();
        // The result arrives through the event loop, so the test waits for the text to become
        // non-empty before comparing it.
        QVERIFY(WaitFor([&] { return !d->result->text().isEmpty(); }, 6000));
        QCOMPARE(d->result->text(), QStringLiteral("连接成功,模块已应答"));
        d->okButton->click();
        // The old dialog must be gone before the next one is opened, because addThroughDialog()
        // looks it up by type and could find the wrong one.
        QVERIFY(WaitFor([&] { return !w.findChild<NetPortDialog *>(); }, 2000));
        QCOMPARE(w.ComboPort->count(), 2);
        QCOMPARE(w.ComboPort->itemText(1), name);
        QCOMPARE(w.ComboPort->currentIndex(), 1);
        QCOMPARE(w.ComboPort->itemData(1, Qt::ToolTipRole).toString(), url);
        QCOMPARE(b.settings.values.value(QStringLiteral("kvt4410/Network/1")), url);

        // The same address again is refused, and the dialog stays for another try.
        d = b.addThroughDialog(kind, port);
        QVERIFY(d);
        d->okButton->click();
        QCOMPARE(b.messages.texts().value(0), QStringLiteral("该网络端口已存在"));
        QVERIFY(d->isVisible());
        d->cancelButton->click();
        QVERIFY(WaitFor([&] { return !w.findChild<NetPortDialog *>(); }, 2000));
        QCOMPARE(w.ComboPort->count(), 2);
        b.messages.clear();

        // Open: the line settings don't matter, 43000 included.
        w.ComboPort->setCurrentIndex(1);
        w.Combt->setCurrentText(QStringLiteral("43000"));
        w.cmdOpenPort_Click();
        QVERIFY2(w.oComm->PortOpen(), qPrintable(b.messages.texts().join(QLatin1Char('|'))));
        QVERIFY(!w.ComboPort->isEnabled());
        // Emptied so that the first sent and received headings found below belong to the first
        // read of readAll().
        w.txtMonitor->clear();
        const Reads overNet = readAll(b);
        QVERIFY(overNet.allAnswered);
        // The monitor has what crossed the network: Modbus TCP's MBAP header and PDU, no CRC.
        const QStringList lines = b.monitorLines();
        const int sent = int(lines.indexOf(QStringLiteral("发送: ")));
        QVERIFY(sent >= 0);
        const QString firstSent = lines.value(sent + 1);
        const int got = int(lines.indexOf(QStringLiteral("接收: ")));
        QVERIFY(got >= 0);
        const QString firstGot = lines.value(got + 1);
        // The module reports a request in RTU form, with station and CRC, whichever way it came.
        const QByteArray request = overNet.frames.value(0);
        if (kind == NetKind::ModbusTcp) {
            // The header holds transaction 1, protocol 0 and length 6. An RTU read request has 8
            // bytes; without its 2 CRC bytes, 6 remain: station, function, start and count.
            QCOMPARE(firstSent, QStringLiteral("00 01 00 00 00 06 ") + GetHEXString(request.left(request.size() - 2)));
            QVERIFY2(firstGot.startsWith(QStringLiteral("00 01 00 00 00 ")), qPrintable(firstGot));
            QCOMPARE(firstGot.split(QLatin1Char(' ')).size(),
                     6 + 3 + 2); // header, station function count, one register
        } else {
            QCOMPARE(firstSent, GetHEXString(request));
            // A one-register RTU reply has 7 bytes: station, function, byte count, 2 of data and 2
            // of CRC.
            QVERIFY(CheckCRC(QByteArray::fromHex(firstGot.toLatin1()), 7));
        }
        // The port list is disabled while a port is open, so the port is closed before the other
        // entry is chosen.
        w.cmdClosePort_Click();
        QVERIFY(!w.oComm->PortOpen());

        // The same reads over the module's pseudo-terminal: the same frames and values.
        w.ComboPort->setCurrentIndex(0);
        w.Combt->setCurrentText(QStringLiteral("9600"));
        w.cmdOpenPort_Click();
        QVERIFY(w.oComm->PortOpen());
        const Reads overPty = readAll(b);
        QVERIFY(overPty.allAnswered);
        QCOMPARE(overNet.shown, overPty.shown);
        // Equality alone would also hold if both runs had left the boxes empty, so the filled
        // state is checked by itself.
        QVERIFY(overNet.shown.contains(QStringLiteral("temperatures 1 1")));
        QVERIFY(overNet.shown.contains(QStringLiteral("AD 1 1")));
        QCOMPARE(overNet.frames, overPty.frames);
        w.cmdClosePort_Click();

        // A restart remembers the entry; "删除网络端口" takes it away, also from the store.
        b.createWindow();
        // createWindow() destroyed the window that w refers to; from here on only the new
        // reference may be used.
        frmMain &again = *b.w;
        QCOMPARE(again.ComboPort->count(), 2);
        QCOMPARE(again.ComboPort->itemText(1), name);
        again.ComboPort->setCurrentIndex(0);
        again.portMenu->updateItems();
        // Index 0 is the serial port, which can't be deleted as a network entry. The action
        // follows the selection only after updateItems().
        QVERIFY(!again.actionRemoveNetPort->isEnabled());
        again.ComboPort->setCurrentIndex(1);
        again.portMenu->updateItems();
        QVERIFY(again.actionRemoveNetPort->isEnabled());
        again.actionRemoveNetPort->trigger();
        QCOMPARE(again.ComboPort->count(), 1);
        QVERIFY(!b.settings.values.contains(QStringLiteral("kvt4410/Network/1")));
        // A second restart shows that the deleted entry doesn't come back from the store.
        b.createWindow();
        QCOMPARE(b.w->ComboPort->count(), 1);
    }

    void refusedConnection_data()
    {
        QTest::addColumn<NetKind>("kind");
        QTest::newRow("RTU over TCP") << NetKind::RtuOverTcp;
        QTest::newRow("Modbus TCP") << NetKind::ModbusTcp;
    }
    void refusedConnection()
    {
        QFETCH(NetKind, kind);
        Bench b;
        // A third server beside the two in Bench, declared after it so that it is destroyed before
        // the module it uses.
        kvtsim::SimNetServer refusing(*b.sim, kind);
        refusing.faults().refuse = true;
        QVERIFY(refusing.listen(QStringLiteral("127.0.0.1"), 0));
        NetPortDialog *d = b.addThroughDialog(kind, refusing.port());
        QVERIFY(d);
        d->testButton->click();
        QVERIFY(WaitFor([&] { return !d->result->text().isEmpty(); }, 6000));
        QCOMPARE(d->result->text(), QStringLiteral("网络连接失败!\r\n连接被拒绝"));
        // A failed connection test doesn't keep the entry from being added.
        d->okButton->click();
        QVERIFY(WaitFor([&] { return !b.w->findChild<NetPortDialog *>(); }, 2000));
        b.w->cmdOpenPort_Click();
        QVERIFY(!b.w->oComm->PortOpen());
        QVERIFY(b.w->cmdOpenPort->isEnabled());
        // One message in total: the dialog's test put its failure in its own result text, and only
        // the attempt to open reached the message sink.
        QCOMPARE(b.messages.messages.size(), 1);
        QCOMPARE(b.messages.messages[0].title, QStringLiteral("警告"));
        QCOMPARE(b.messages.messages[0].text, QStringLiteral("网络连接失败!\r\n连接被拒绝"));
    }

    void lostConnection_data()
    {
        QTest::addColumn<NetKind>("kind");
        QTest::newRow("RTU over TCP") << NetKind::RtuOverTcp;
        QTest::newRow("Modbus TCP") << NetKind::ModbusTcp;
    }
    void lostConnection()
    {
        QFETCH(NetKind, kind);
        Bench b;
        frmMain &w = *b.w;
        NetPortDialog *d = b.addThroughDialog(kind, b.server(kind).port());
        QVERIFY(d);
        d->okButton->click();
        w.Slaveaddr->setText(QStringLiteral("1"));
        w.cmdOpenPort_Click();
        QVERIFY(w.oComm->PortOpen());
        // The client can count as connected before the server has accepted, and a drop made then
        // would find no connection to cut.
        QVERIFY(WaitFor([&] { return b.server(kind).connectionCount() == 1; }, 3000));
        b.server(kind).dropConnections();
        // No request is sent after the drop; the window notices the loss by itself.
        QVERIFY(WaitFor([&] { return !b.messages.messages.isEmpty(); }, 5000));
        QCOMPARE(b.messages.texts(), QStringList{QStringLiteral("网络连接已断开!")});
        QCOMPARE(b.messages.messages[0].title, QStringLiteral("警告"));
        QVERIFY(!w.oComm->PortOpen());
        QVERIFY(w.cmdOpenPort->isEnabled());
        QVERIFY(!w.cmdClosePort->isEnabled());
        QVERIFY(w.ComboPort->isEnabled());
        // Opened again, it reads.
        w.cmdOpenPort_Click();
        QVERIFY(w.oComm->PortOpen());
        const int before = b.replies();
        w.commSettings->Command20->click();
        QVERIFY(WaitFor([&] { return b.replies() == before + 1; }, 4000));
        QCOMPARE(w.commSettings->fhGPRSaddr->text(), QStringLiteral("1"));
    }

    void addressScanFindsStation17_data()
    {
        QTest::addColumn<NetKind>("kind");
        QTest::newRow("RTU over TCP") << NetKind::RtuOverTcp;
        QTest::newRow("Modbus TCP") << NetKind::ModbusTcp;
    }
    void addressScanFindsStation17()
    {
        QFETCH(NetKind, kind);
        // The scan counts up from 1, so station 17 leaves 16 addresses unanswered before the hit.
        Bench b(17);
        frmMain &w = *b.w;
        const quint16 port = b.server(kind).port();
        NetPortDialog *d = b.addThroughDialog(kind, port);
        QVERIFY(d);
        d->okButton->click();
        QVERIFY(WaitFor([&] { return !w.findChild<NetPortDialog *>(); }, 2000));
        // Starts from a value other than 17, so the 17 checked later must come from the scan.
        w.Slaveaddr->setText(QStringLiteral("0"));
        // The line positions checked below count from the scan's first line, so earlier output has
        // to go.
        w.txtMonitor->clear();
        w.portMenu->updateItems();
        QVERIFY(w.portMenu->autoDetectAction()->isEnabled());
        w.portMenu->autoDetectAction()->trigger();
        QVERIFY(w.detect->scanning());
        QVERIFY(!w.PortIdle());
        // The limit is generous because the scan has to give up on 16 silent addresses in turn.
        QVERIFY(WaitFor([&] { return !w.detect->scanning(); }, 60000));
        QVERIFY(b.messages.messages.isEmpty());
        QCOMPARE(w.Slaveaddr->text(), QStringLiteral("17"));
        QVERIFY(!w.oComm->PortOpen());
        QVERIFY(w.Command1->isEnabled());
        const QStringList lines = b.monitorLines();
        QStringList expected;
        for (int a = 1; a <= 17; ++a)
            expected << QStringLiteral("开始检测: %1, 地址 = %2").arg(entryName(kind, port)).arg(a);
        QCOMPARE(lines.mid(0, 17), expected);
        QCOMPARE(lines.value(17), QStringLiteral("收到: "));
        const QString answer = lines.value(18);
        QVERIFY2(answer.startsWith(QStringLiteral("    ")), qPrintable(answer));
        // Past the 4 spaces of indent, 12 characters are the transaction and protocol numbers, 4
        // bytes at 3 characters each. The 15 compared are 5 bytes: length 5, unit 0x11 (17),
        // function 3 and 2 data bytes to come. Over RTU the answer starts with the station
        // directly.
        if (kind == NetKind::ModbusTcp)
            QCOMPARE(answer.mid(4 + 12, 15), QStringLiteral("00 05 11 03 02 ")); // length, unit 17, PDU
        else
            QCOMPARE(answer.mid(4, 9), QStringLiteral("11 03 02 "));
        QCOMPARE(lines.value(19), QStringLiteral("检测完成!"));
        QCOMPARE(lines.size(), 20);
        // The port panel is as it was: the entry selected, the rate untouched.
        QCOMPARE(w.ComboPort->currentText(), entryName(kind, port));
    }
};

// Supplies main() with the application object that widgets need. The moc include after it is
// required because the Q_OBJECT class is defined in a source file.
QTEST_MAIN(TestE2ENetwork)
#include "test_e2e_network.moc"
