// Network ports in the window over the scripted library: the entries after the serial ones and
// the store behind them, the dialog's rules, what opening one says, a dropped connection, the
// list's size and the monitor's bytes.
#include "mainfixture.h"

#include "window/shell/netportdialog.h"
#include "window/shell/portpanel.h"
#include "window/units/commsettings.h"

#include <QAbstractItemView>
#include <QtTest>

using namespace kvt;
using namespace kvt::test;

// Lets the enum be used as a column type in openFailures_data(). The macro has to stand at global
// scope, outside any namespace.
Q_DECLARE_METATYPE(kvt::ISerialLib::ConnectFailure)

namespace {

// Stored addresses are numbered from 1 without gaps.
QString key(int n) { return QStringLiteral("kvt4410/Network/%1").arg(n); }

// Two serial ports, a network port of the table (number 5) and what the store holds.
std::unique_ptr<MainFixture> windowWith(const QStringList &stored)
{
    // The ports, the address table and the settings have to be filled in before create(), because
    // the window reads them while it is being built.
    auto f = std::make_unique<MainFixture>(MainFixture::WindowLater{}, QSet<int>{1, 2});
    f->lib.devices = {{1, QStringLiteral("/dev/ttyS0")},
                      {2, QStringLiteral("/dev/ttyS1")},
                      {5, QStringLiteral("modbus+tcp://10.0.0.9")}};
    f->lib.network = {{QStringLiteral("modbus+tcp://10.0.0.9:502"), 5}};
    for (int i = 0; i < stored.size(); ++i)
        f->settings.values.insert(key(i + 1), stored[i]);
    f->create();
    return f;
}

// Selects the entry and brings the menu items up to date without opening the menu. The selection
// stays changed afterwards, which removingRewritesTheStore() uses to choose what it removes.
bool removable(MainFixture &f, int index)
{
    f.w->ComboPort->setCurrentIndex(index);
    f.w->portMenu->updateItems();
    return f.w->actionRemoveNetPort->isEnabled();
}

} // namespace

// Every test starts from windowWith(), so list positions are fixed: 0 and 1 are the serial ports,
// 2 is the table's network port, and stored addresses follow from 3. Port 5 is not among the ports
// present at first; tests that open it add it to the library's set themselves.
class TestNetPorts : public QObject
{
    Q_OBJECT
private slots:
    void entriesFollowTheSerialPorts()
    {
        // Four stored values give only two entries: the second cannot be parsed, and the fourth
        // repeats the first apart from the case of its scheme.
        auto f = windowWith({"rtu+tcp://192.168.1.20:4001", "not an address", "modbus+tcp://[::1]:1502",
                             "RTU+TCP://192.168.1.20:4001"});
        QCOMPARE(ComboEntries(f->w->ComboPort),
                 (QStringList{"COM1=/dev/ttyS0", "COM2=/dev/ttyS1", "MBTCP 10.0.0.9:502=modbus+tcp://10.0.0.9:502",
                              "TCP 192.168.1.20:4001=rtu+tcp://192.168.1.20:4001",
                              "MBTCP [::1]:1502=modbus+tcp://[::1]:1502"}));
        // Listing never connects to a network port.
        for (const FakeSerialLib::Call &c : f->lib.calls)
            QVERIFY2(!(c.op == QLatin1String("sio_open") && c.port == 5), "the table's network port was opened");
        // The value that cannot be parsed is passed over without a message.
        QVERIFY(f->messages.texts().isEmpty());
        // A refresh keeps them, and the selection with them.
        f->w->ComboPort->setCurrentIndex(3);
        QVERIFY(f->w->portList->Refresh());
        QCOMPARE(f->w->ComboPort->count(), 5);
        // Checked by text and not by position, so a refresh that reordered the list could not pass
        // unnoticed.
        QCOMPARE(f->w->ComboPort->currentText(), QStringLiteral("TCP 192.168.1.20:4001"));
    }

    void removingRewritesTheStore()
    {
        auto f = windowWith({"rtu+tcp://192.168.1.20:4001", "modbus+tcp://[::1]:1502", "rtu+tcp://box.lan:4001"});
        QVERIFY(!removable(*f, 0));  // a serial port
        QVERIFY(!removable(*f, 2));  // the port table's: it comes back at the next start
        QVERIFY(!removable(*f, -1)); // nothing selected
        // Position 4 is the second stored address, [::1]:1502. This call also leaves it selected
        // for the removal that follows.
        QVERIFY(removable(*f, 4));
        f->w->actionRemoveNetPort->trigger();
        QCOMPARE(f->w->ComboPort->count(), 5);
        QCOMPARE(f->w->ComboPort->currentIndex(), -1);
        QCOMPARE(f->settings.values.value(key(1)), QStringLiteral("rtu+tcp://192.168.1.20:4001"));
        // The third address moves up into key 2 and key 3 disappears, so the numbering stays
        // without a gap.
        QCOMPARE(f->settings.values.value(key(2)), QStringLiteral("rtu+tcp://box.lan:4001"));
        QVERIFY(!f->settings.values.contains(key(3)));
        // Not while the port is open.
        f->w->ComboPort->setCurrentIndex(0);
        f->open();
        // Position 3 could be removed a moment ago; what blocks it now is the open port, although
        // that is a different, serial one.
        f->w->ComboPort->setCurrentIndex(3);
        f->w->portMenu->updateItems();
        QVERIFY(!f->w->actionRemoveNetPort->isEnabled());
        QVERIFY(!f->w->actionNetPort->isEnabled());
        // Called directly, past the disabled menu item, to show that the method itself refuses
        // while a port is open.
        f->w->RemoveNetPort();
        QCOMPARE(f->w->ComboPort->count(), 5);
    }

    void dialogPortFollowsTheProtocol()
    {
        auto f = windowWith({});
        // The call returns while the dialog is open, so the test can work its fields.
        NetPortDialog *d = f->w->ShowNetPortDialog();
        QCOMPARE(d->windowTitle(), QStringLiteral("网络端口"));
        QCOMPARE(d->port->value(), 4001);
        QCOMPARE(d->protocol->itemText(0), QStringLiteral("RTU over TCP"));
        QCOMPARE(d->protocol->itemText(1), QStringLiteral("Modbus TCP"));
        QCOMPARE(d->testButton->text(), QStringLiteral("测试"));
        QCOMPARE(d->okButton->text(), QStringLiteral("确定"));
        QCOMPARE(d->cancelButton->text(), QStringLiteral("取消"));
        d->protocol->setCurrentIndex(1);
        QCOMPARE(d->port->value(), 502);
        d->protocol->setCurrentIndex(0);
        QCOMPARE(d->port->value(), 4001);
        // A port the user chose stays.
        d->port->setValue(1502);
        d->protocol->setCurrentIndex(1);
        QCOMPARE(d->port->value(), 1502);
        d->reject();
    }

    void dialogTakesOnlyAHost_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("host"); // empty: refused
        QTest::newRow("ipv4") << "192.168.1.20"
                              << "192.168.1.20";
        QTest::newRow("name") << "gw-3.plant.example"
                              << "gw-3.plant.example";
        QTest::newRow("ipv6") << "::1"
                              << "::1";
        // The brackets are only notation and are taken off: [fe80::2] becomes fe80::2.
        QTest::newRow("ipv6 in brackets") << "[fe80::2]"
                                          << "fe80::2";
        QTest::newRow("blanks around") << "  10.0.0.1 "
                                       << "10.0.0.1";
        QTest::newRow("empty") << ""
                               << "";
        // The port has its own field, so a host with one attached is refused. A colon alone is not
        // the reason, since ::1 is accepted.
        QTest::newRow("with a port") << "10.0.0.1:502"
                                     << "";
        QTest::newRow("name with a port") << "box:502"
                                          << "";
        QTest::newRow("a blank inside") << "my box"
                                        << "";
        QTest::newRow("an address with scheme") << "rtu+tcp://10.0.0.1:4001"
                                                << "";
        QTest::newRow("a bracket short") << "[::1"
                                         << "";
    }
    void dialogTakesOnlyAHost()
    {
        QFETCH(QString, typed);
        QFETCH(QString, host);
        auto f = windowWith({});
        NetPortDialog *d = f->w->ShowNetPortDialog();
        d->address->setText(typed);
        // One verdict drives three things: both buttons are enabled exactly when Address() has a
        // value.
        QCOMPARE(d->okButton->isEnabled(), !host.isEmpty());
        QCOMPARE(d->testButton->isEnabled(), !host.isEmpty());
        QCOMPARE(d->Address().has_value(), !host.isEmpty());
        if (!host.isEmpty()) {
            QCOMPARE(d->Address()->host, host);
            d->okButton->click();
            // Three entries plus the new one make four, and the new entry at position 3 becomes
            // the selected one.
            QCOMPARE(f->w->ComboPort->count(), 4);
            QCOMPARE(f->w->ComboPort->currentIndex(), 3);
            // The host goes through the store and back through the parser. If parsing failed, the
            // empty default address would fail the comparison instead of an empty optional being
            // read.
            QCOMPARE(ParseNet(f->settings.values.value(key(1))).value_or(NetAddress{}).host, host);
        }
    }

    void sameAddressRefused()
    {
        auto f = windowWith({"rtu+tcp://box.lan:4001"});
        NetPortDialog *d = f->w->ShowNetPortDialog();
        // Differs from the stored host only in case, and the dialog's defaults supply the same
        // protocol and port 4001, so it counts as the same address.
        d->address->setText(QStringLiteral("BOX.lan"));
        d->okButton->click();
        QCOMPARE(f->messages.texts(), QStringList{QStringLiteral("该网络端口已存在")});
        // The dialog stays open after the refusal so that the entry can be corrected.
        QVERIFY(d->isVisible());
        // Another protocol, or another port, is another entry; so is the table's own address once
        // its port differs.
        d->protocol->setCurrentIndex(1);
        d->okButton->click();
        // Still the one earlier message, so the second attempt was accepted. Changing the protocol
        // had also moved the port to 502.
        QCOMPARE(f->messages.texts().size(), 1);
        // The host as typed.
        QCOMPARE(f->w->ComboPort->itemText(4), QStringLiteral("MBTCP BOX.lan:502"));
        QCOMPARE(f->settings.values.value(key(2)), QStringLiteral("modbus+tcp://BOX.lan:502"));
        // The port table's entry counts as existing too.
        d = f->w->ShowNetPortDialog();
        d->address->setText(QStringLiteral("10.0.0.9"));
        d->protocol->setCurrentIndex(1);
        d->okButton->click();
        QCOMPARE(f->messages.texts().size(), 2);
        d->reject();
    }

    void openFailures_data()
    {
        QTest::addColumn<ISerialLib::ConnectFailure>("failure");
        QTest::addColumn<QString>("text");
        using F = ISerialLib::ConnectFailure;
        QTest::newRow("refused") << F::Refused << "网络连接失败!\r\n连接被拒绝";
        QTest::newRow("no such host") << F::HostNotFound << "网络连接失败!\r\n找不到主机";
        QTest::newRow("timed out") << F::TimedOut << "网络连接失败!\r\n连接超时";
        QTest::newRow("unreachable") << F::Unreachable << "网络连接失败!\r\n网络不可达";
        // Without a known reason the message is the headline alone, with no empty second line.
        QTest::newRow("anything else") << F::Other << "网络连接失败!";
    }
    void openFailures()
    {
        QFETCH(ISerialLib::ConnectFailure, failure);
        QFETCH(QString, text);
        auto f = windowWith({});
        f->lib.failure = failure;
        // The return code only says that connecting failed; the reason in the message comes from
        // the failure value set just before.
        f->lib.failOp.insert(QStringLiteral("sio_open"), sio::ERR_CONNECT);
        f->lib.present.insert(5);
        f->w->ComboPort->setCurrentIndex(2);
        f->w->cmdOpenPort_Click();
        QVERIFY(!f->w->oComm->PortOpen());
        QCOMPARE(f->messages.texts(), QStringList{text});
        QCOMPARE(f->messages.messages.first().title, QStringLiteral("警告"));
        // The button has to stay usable so that the user can try again.
        QVERIFY(f->w->cmdOpenPort->isEnabled());
    }

    void lineSettingsPassAndSayTheyAreUnused()
    {
        auto f = windowWith({});
        f->lib.present.insert(5);
        f->w->ComboPort->setCurrentIndex(2);
        for (QComboBox *list : {f->w->Combt, f->w->StopBit, f->w->Parity})
            QCOMPARE(list->toolTip(), QStringLiteral("网络端口不使用此设置"));
        // 43000 opens nothing on a serial port; a network port takes no rate at all.
        f->w->Combt->setCurrentText(QStringLiteral("43000"));
        f->open();
        QVERIFY(f->w->oComm->PortOpen());
        QCOMPARE(f->w->oComm->CommPort(), 5);
        QVERIFY(f->messages.texts().isEmpty());
        f->w->cmdClosePort_Click();
        f->w->ComboPort->setCurrentIndex(0);
        // Going back to a serial port has to bring back each list's own hint in place of the
        // network one.
        QCOMPARE(f->w->Combt->toolTip(), QStringLiteral("不支持43000"));
        QCOMPARE(f->w->StopBit->toolTip(), QStringLiteral("不支持1.5位"));
        QCOMPARE(f->w->Parity->toolTip(), QStringLiteral("不支持43000"));
        // The rate is still 43000 from above, so the same setting that the network port ignored
        // now keeps the serial port from opening.
        f->open();
        QVERIFY(!f->w->oComm->PortOpen());
    }

    void droppedConnectionClosesThePanel()
    {
        auto f = windowWith({});
        f->lib.present.insert(5);
        f->w->ComboPort->setCurrentIndex(2);
        f->open();
        QVERIFY(f->w->oComm->PortOpen());
        f->lib.dropped.insert(5);
        // Several polls with the clock moved on between them give the loss time to be noticed;
        // they also show that it is reported once and not again on every poll.
        for (int i = 0; i < 5; ++i) {
            f->w->oComm->poll();
            f->ticks.advance(50);
        }
        QCOMPARE(f->messages.texts(), QStringList{QStringLiteral("网络连接已断开!")});
        QVERIFY(!f->w->oComm->PortOpen());
        QVERIFY(f->w->cmdOpenPort->isEnabled());
        QVERIFY(f->w->Command1->isEnabled());
        // A serial port's device gone still says so in its own words.
        f->messages.clear();
        f->w->ComboPort->setCurrentIndex(0);
        f->open();
        f->lib.hangUp(1);
        for (int i = 0; i < 5; ++i) {
            f->w->oComm->poll();
            f->ticks.advance(50);
        }
        QCOMPARE(f->messages.texts(), QStringList{QStringLiteral("串口已断开!")});
    }

    void listKeepsItsSize()
    {
        auto f = windowWith({"modbus+tcp://gateway-line-7.production.plant.example:1502"});
        frmMain &w = *f->w;
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        const QRect before = w.ComboPort->geometry();
        w.ComboPort->setCurrentIndex(3);
        // shownText() belongs to PortCombo, so the cast relies on the window having created its
        // list as one.
        auto *combo = static_cast<PortCombo *>(w.ComboPort);
        QCOMPARE(w.ComboPort->geometry(), before);
        QCOMPARE(before.size(), QSize(65, 20));
        const QString shown = combo->shownText();
        // U+2026 is the ellipsis: the long name is cut at its end to fit the 65-pixel list, while
        // currentText() keeps it whole.
        QVERIFY2(shown.endsWith(QChar(0x2026)), qPrintable(shown));
        QVERIFY(shown.size() < w.ComboPort->currentText().size());
        // A serial port's name is shown whole.
        w.ComboPort->setCurrentIndex(0);
        QCOMPARE(combo->shownText(), QStringLiteral("COM1"));
        w.ComboPort->showPopup();
        // The opened list has room for the longest name, measured in its own font, even though the
        // closed one shortens it.
        const int longest = w.ComboPort->view()->fontMetrics().horizontalAdvance(w.ComboPort->itemText(3));
        QVERIFY(w.ComboPort->view()->width() > longest);
        w.ComboPort->hidePopup();
        QCOMPARE(w.ComboPort->geometry(), before);
    }

    void monitorShowsTheWire()
    {
        auto f = windowWith({});
        f->lib.present.insert(5);
        // A protocol that frames its own way: its header in front, no CRC.
        f->lib.wire = [](const QByteArray &bytes, bool) { return hex("AA BB") + bytes.left(bytes.size() - 2); };
        f->w->ComboPort->setCurrentIndex(2);
        f->w->Slaveaddr->setText(QStringLiteral("1"));
        f->open();
        f->w->commSettings->Command20->click();
        f->reply(frame("01 03 02 00 01"));
        // The reply is still decoded as usual, 00 01 giving 1, although the monitor shows it in
        // the other framing.
        QCOMPARE(f->w->commSettings->fhGPRSaddr->text(), QStringLiteral("1"));
        const QStringList lines = MonitorLines(f->monitor());
        // Only the last four lines are compared, so the opening text and whatever was logged
        // before the exchange do not matter.
        QCOMPARE(lines.mid(lines.size() - 4),
                 (QStringList{"发送: ", "AA BB 01 03 00 1E 00 01", "接收: ", "AA BB 01 03 02 00 01"}));
    }
};

QTEST_MAIN(TestNetPorts)
#include "test_netports.moc"
