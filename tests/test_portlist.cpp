// The port list built again when the user opens it, and the port panel's context menu.
#include "window/shell/frmmain.h"
#include "window/shell/portpanel.h"
#include "window/detect/detectcontroller.h"
#include "mainfixture.h"

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>

using namespace kvt;
using namespace kvt::test;

namespace {

using Devices = QMap<int, QString>;
using Refusals = QMap<int, int>; // port -> what its sio_open gives

void setPorts(FakeSerialLib &lib, const Devices &devices)
{
    lib.devices = devices;
    lib.present = QSet<int>(devices.keyBegin(), devices.keyEnd());
}

// The user opens the drop-down list and closes it again.
void openList(frmMain &w)
{
    w.ComboPort->showPopup();
    w.ComboPort->hidePopup();
}

// Right-clicks a control of the port panel and returns the menu that pops up.
QMenu *rightClick(QWidget *target)
{
    const QPoint pos(5, 5);
    QContextMenuEvent e(QContextMenuEvent::Mouse, pos, target->mapToGlobal(pos));
    QApplication::sendEvent(target, &e);
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

} // namespace

class TestPortList : public QObject
{
    Q_OBJECT
private slots:
    void openingTheListBuildsItAgain_data();
    void openingTheListBuildsItAgain();
    void menuRefreshesLikeOpening();
    void noPortsStaysAStartUpMessage();
    void portsThatDoNotOpenAreListed_data();
    void portsThatDoNotOpenAreListed();
    void startUpMessage_data();
    void startUpMessage();
    void refusedWhileOpenOrScanning_data();
    void refusedWhileOpenOrScanning();
    void panelMenu_data();
    void panelMenu();
};

void TestPortList::openingTheListBuildsItAgain_data()
{
    QTest::addColumn<Devices>("before");
    QTest::addColumn<QString>("selected");
    QTest::addColumn<Devices>("after");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QString>("current"); // empty: no entry selected

    const Devices two{{1, "/dev/ttyUSB0"}, {2, "/dev/ttyUSB1"}};
    QTest::newRow("new adapter sorts first")
        << two << "COM2" << Devices{{1, "/dev/ttyACM0"}, {2, "/dev/ttyUSB0"}, {3, "/dev/ttyUSB1"}}
        << QStringList{"COM1=/dev/ttyACM0", "COM2=/dev/ttyUSB0", "COM3=/dev/ttyUSB1"} << "COM3";
    QTest::newRow("one before it vanished")
        << two << "COM2" << Devices{{1, "/dev/ttyUSB1"}} << QStringList{"COM1=/dev/ttyUSB1"} << "COM1";
    QTest::newRow("the selected one vanished")
        << two << "COM2" << Devices{{1, "/dev/ttyUSB0"}} << QStringList{"COM1=/dev/ttyUSB0"} << "";
    QTest::newRow("nothing selected") << two << "" << Devices{{1, "/dev/ttyACM0"}, {2, "/dev/ttyUSB0"}}
                                      << QStringList{"COM1=/dev/ttyACM0", "COM2=/dev/ttyUSB0"} << "";
    QTest::newRow("freed port") << Devices{{1, "/dev/ttyS0"}, {4, "/dev/ttyS3"}} << "COM4"
                                << Devices{{1, "/dev/ttyS0"}, {2, "/dev/ttyS1"}, {4, "/dev/ttyS3"}}
                                << QStringList{"COM1=/dev/ttyS0", "COM2=/dev/ttyS1", "COM4=/dev/ttyS3"} << "COM4";
    // Without device names the entry's number is all there is to follow.
    QTest::newRow("no device names") << Devices{{1, ""}, {3, ""}} << "COM3" << Devices{{2, ""}, {3, ""}}
                                     << QStringList{"COM2=", "COM3="} << "COM3";
}

void TestPortList::openingTheListBuildsItAgain()
{
    QFETCH(Devices, before);
    QFETCH(QString, selected);
    QFETCH(Devices, after);
    QFETCH(QStringList, expected);
    QFETCH(QString, current);

    MainFixture f(MainFixture::WindowLater{}, {});
    setPorts(f.lib, before);
    f.create();
    f.w->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    QStringList atLoad;
    for (auto it = before.begin(); it != before.end(); ++it)
        atLoad << QStringLiteral("COM%1=%2").arg(it.key()).arg(it.value());
    QCOMPARE(ComboEntries(f.w->ComboPort), atLoad);
    f.w->ComboPort->setCurrentIndex(f.w->ComboPort->findText(selected));

    setPorts(f.lib, after);
    openList(*f.w);
    QCOMPARE(f.lib.rescans, 1);
    QCOMPARE(ComboEntries(f.w->ComboPort), expected);
    QCOMPARE(f.w->ComboPort->currentText(), current);
    if (!current.isEmpty()) {
        f.w->cmdOpenPort_Click();
        QVERIFY(f.w->oComm->PortOpen());
        QCOMPARE(f.w->oComm->CommPort(), current.mid(3).toInt());
    }
}

void TestPortList::menuRefreshesLikeOpening()
{
    MainFixture f(MainFixture::WindowLater{}, {});
    setPorts(f.lib, {{1, "/dev/ttyUSB0"}});
    f.create();
    setPorts(f.lib, {{1, "/dev/ttyACM0"}, {2, "/dev/ttyUSB0"}});
    f.w->ComboPort->setCurrentIndex(0);
    QVERIFY(f.w->portMenu->refreshAction()->isEnabled());
    f.w->portMenu->refreshAction()->trigger();
    QCOMPARE(ComboEntries(f.w->ComboPort), (QStringList{"COM1=/dev/ttyACM0", "COM2=/dev/ttyUSB0"}));
    QCOMPARE(f.w->ComboPort->currentText(), QStringLiteral("COM2"));
}

void TestPortList::noPortsStaysAStartUpMessage()
{
    MainFixture f({}, false);
    QCOMPARE(f.messages.texts(), QStringList{"未发现串口!"});
    QCOMPARE(f.w->ComboPort->count(), 0);

    openList(*f.w);
    QCOMPARE(f.lib.rescans, 1);
    QCOMPARE(f.w->ComboPort->count(), 0);
    setPorts(f.lib, {{2, "/dev/ttyUSB0"}});
    openList(*f.w);
    QCOMPARE(ComboEntries(f.w->ComboPort), QStringList{"COM2=/dev/ttyUSB0"});
    // Gone again: the list empties, without a message.
    setPorts(f.lib, {});
    openList(*f.w);
    QCOMPARE(f.w->ComboPort->count(), 0);
    QCOMPARE(f.messages.texts(), QStringList{"未发现串口!"});
}

void TestPortList::portsThatDoNotOpenAreListed_data()
{
    QTest::addColumn<int>("refusal"); // what sio_open gives for COM2
    QTest::addColumn<QString>("cause");
    QTest::addColumn<QString>("box");
    QTest::newRow("permission refused") << sio::ERR_ACCESS << " 没有权限"
                                        << "没有权限打开串口!\r\n请将用户加入 dialout 组后重新登录";
    QTest::newRow("held by another program") << sio::ERR_INUSE << " 被其他程序占用"
                                             << "串口被占用!";
    // The port is there; why it fails is not known, and the box says no more.
    QTest::newRow("other failure") << sio::ERR_SYSTEM << ""
                                   << "串口打开失败!";
}

void TestPortList::portsThatDoNotOpenAreListed()
{
    QFETCH(int, refusal);
    QFETCH(QString, cause);
    QFETCH(QString, box);
    MainFixture f(MainFixture::WindowLater{}, {});
    setPorts(f.lib, {{1, "/dev/ttyUSB0"}, {2, "/dev/ttyUSB1"}, {3, "/dev/ttyUSB2"}});
    f.lib.refuse = {{2, refusal}};
    f.create();
    QCOMPARE(ComboEntries(f.w->ComboPort),
             (QStringList{"COM1=/dev/ttyUSB0", "COM2=/dev/ttyUSB1" + cause, "COM3=/dev/ttyUSB2"}));
    QVERIFY(f.messages.messages.isEmpty());

    // "打开" on it says why.
    f.w->ComboPort->setCurrentIndex(1);
    f.click(QStringLiteral("cmdOpenPort"));
    QVERIFY(!f.w->oComm->PortOpen());
    QCOMPARE(f.messages.texts(), QStringList{box});
    QCOMPARE(f.messages.messages[0].title, QStringLiteral("警告"));
    QVERIFY(f.w->cmdOpenPort->isEnabled());

    // Listed again without the cause once it is gone; the selection stays on its device.
    f.lib.refuse.clear();
    openList(*f.w);
    QCOMPARE(ComboEntries(f.w->ComboPort), (QStringList{"COM1=/dev/ttyUSB0", "COM2=/dev/ttyUSB1", "COM3=/dev/ttyUSB2"}));
    QCOMPARE(f.w->ComboPort->currentText(), QStringLiteral("COM2"));
    f.messages.clear();
    f.click(QStringLiteral("cmdOpenPort"));
    QVERIFY(f.w->oComm->PortOpen());
    QCOMPARE(f.w->oComm->CommPort(), 2);
    QVERIFY(f.messages.messages.isEmpty());
    f.click(QStringLiteral("cmdClosePort"));

    // Refused again: the entry keeps its place and its selection, and gets the cause back.
    f.lib.refuse = {{2, refusal}};
    openList(*f.w);
    QCOMPARE(ComboEntries(f.w->ComboPort)[1], "COM2=/dev/ttyUSB1" + cause);
    QCOMPARE(f.w->ComboPort->currentText(), QStringLiteral("COM2"));
    QVERIFY(f.messages.messages.isEmpty());
}

void TestPortList::startUpMessage_data()
{
    QTest::addColumn<Refusals>("refuse"); // of the ports 1 and 2 that exist
    QTest::addColumn<QStringList>("messages");
    const QString denied = QStringLiteral("没有权限打开串口!\r\n请将用户加入 dialout 组后重新登录");
    const int access = sio::ERR_ACCESS, inUse = sio::ERR_INUSE;
    // clang-format off
    QTest::newRow("permission refused for every port") << Refusals{{1, access}, {2, access}} << QStringList{denied};
    QTest::newRow("one refused, one held") << Refusals{{1, access}, {2, inUse}} << QStringList{};
    QTest::newRow("one refused, one free") << Refusals{{2, access}} << QStringList{};
    QTest::newRow("both held") << Refusals{{1, inUse}, {2, inUse}} << QStringList{};
    // clang-format on
}

void TestPortList::startUpMessage()
{
    QFETCH(Refusals, refuse);
    QFETCH(QStringList, messages);
    MainFixture f(MainFixture::WindowLater{}, {});
    setPorts(f.lib, {{1, "/dev/ttyS0"}, {2, "/dev/ttyUSB0"}});
    f.lib.refuse = refuse;
    f.create();
    QCOMPARE(f.messages.texts(), messages);
    for (const RecordedMessage &m : f.messages.messages) {
        QCOMPARE(m.title, QStringLiteral("警告"));
        QCOMPARE(m.icon, MsgIcon::Information);
    }
    QCOMPARE(f.w->ComboPort->count(), 2);
    // Once, at start-up: opening the list again says nothing.
    openList(*f.w);
    QCOMPARE(f.w->ComboPort->count(), 2);
    QCOMPARE(f.messages.texts(), messages);
}

void TestPortList::refusedWhileOpenOrScanning_data()
{
    QTest::addColumn<bool>("scan");
    QTest::newRow("port open") << false;
    QTest::newRow("scan running") << true;
}

void TestPortList::refusedWhileOpenOrScanning()
{
    QFETCH(bool, scan);
    MainFixture f(MainFixture::WindowLater{}, {});
    setPorts(f.lib, {{1, "/dev/ttyUSB0"}, {2, "/dev/ttyUSB1"}});
    f.create();
    f.w->ComboPort->setCurrentIndex(1);
    if (scan) {
        // The scan's timer is left to itself: without an event loop it never ticks.
        f.w->Command1->click();
        QVERIFY(f.w->detect->scanning());
    } else {
        f.open();
        QVERIFY(f.w->oComm->PortOpen());
    }
    const QSet<int> openBefore = f.lib.openPorts;
    setPorts(f.lib, {{1, "/dev/ttyACM0"}, {2, "/dev/ttyUSB0"}, {3, "/dev/ttyUSB1"}});
    f.lib.calls.clear();

    f.w->ComboPort->showPopup();
    f.w->ComboPort->hidePopup();
    f.w->portMenu->refreshAction()->trigger();
    QVERIFY(!f.w->portList->Refresh());

    QCOMPARE(f.lib.rescans, 0);
    QCOMPARE(f.lib.count(QStringLiteral("sio_open")), 0);
    QCOMPARE(f.lib.count(QStringLiteral("sio_close")), 0);
    QCOMPARE(f.lib.openPorts, openBefore);
    QCOMPARE(f.w->oComm->PortOpen(), !scan);
    QCOMPARE(ComboEntries(f.w->ComboPort), (QStringList{"COM1=/dev/ttyUSB0", "COM2=/dev/ttyUSB1"}));
    QCOMPARE(f.w->ComboPort->currentText(), QStringLiteral("COM2"));
    f.w->portMenu->updateItems();
    QVERIFY(!f.w->portMenu->refreshAction()->isEnabled());
    QVERIFY(!f.w->portMenu->autoDetectAction()->isEnabled());
}

void TestPortList::panelMenu_data()
{
    QTest::addColumn<QString>("target"); // where the user right-clicks
    QTest::addColumn<QString>("state");  // "closed", "failed open", "open", "scanning"
    QTest::addColumn<bool>("enabled");

    // clang-format off
    QTest::newRow("on the frame, port closed") << "StopBits" << "closed" << true;
    QTest::newRow("on the list, port closed") << "ComboPort" << "closed" << true;
    QTest::newRow("on a disabled button, port closed") << "cmdClosePort" << "closed" << true;
    QTest::newRow("after a failed open") << "StopBits" << "failed open" << true;
    QTest::newRow("port open") << "StopBits" << "open" << false;
    QTest::newRow("on a disabled list, port open") << "ComboPort" << "open" << false;
    QTest::newRow("scanning") << "Combt" << "scanning" << false;
    // clang-format on
}

void TestPortList::panelMenu()
{
    QFETCH(QString, target);
    QFETCH(QString, state);
    QFETCH(bool, enabled);
    MainFixture f({1}, false);
    frmMain &w = *f.w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (state == QLatin1String("failed open")) {
        w.Combt->setCurrentText(QStringLiteral("56000"));
        f.open();
        QVERIFY(!w.oComm->PortOpen());
        QVERIFY(!w.Command1->isEnabled());
    } else if (state == QLatin1String("open")) {
        f.open();
    } else if (state == QLatin1String("scanning")) {
        w.Command1->click();
    }
    QWidget *where = target == QLatin1String("StopBits") ? w.StopBits : w.StopBits->findChild<QWidget *>(target);
    QVERIFY(where);
    QMenu *menu = rightClick(where);
    QVERIFY(menu);
    QCOMPARE(menu, w.portMenu->menu());
    QStringList texts;
    for (QAction *a : menu->actions())
        texts << a->text();
    QCOMPARE(texts.mid(0, 2), (QStringList{"刷新串口列表", "自动查找"})); // later items follow them
    // The network items come after the others.
    QCOMPARE(texts.mid(texts.size() - 2), (QStringList{"网络端口...", "删除网络端口"}));
    QCOMPARE(menu->actions()[0]->isEnabled(), enabled);
    QCOMPARE(menu->actions()[1]->isEnabled(), enabled);
    QCOMPARE(w.actionNetPort->isEnabled(), enabled);
    // A serial entry (or none) is selected: nothing to remove.
    QVERIFY(!w.actionRemoveNetPort->isEnabled());
    menu->close();
    // The button stays hidden whatever the menu does.
    QVERIFY(w.Command1->isHidden());
    if (enabled) {
        menu->actions()[1]->trigger();
        QVERIFY(w.detect->scanning());
        QVERIFY(!w.Command1->isEnabled());
        QCOMPARE(w.tx->PendingCommand, id::Detecting);
    }
}

QTEST_MAIN(TestPortList)
#include "test_portlist.moc"
