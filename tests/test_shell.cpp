// The main window's shell: texts, layout, port panel, saved settings and the traffic monitor.
#include "window/shell/frmmain.h"
#include "window/units/inputchannels.h"
#include "window/shell/qtpreferencestore.h"
#include "window/shell/startup.h"
#include "window/trend/trendlauncher.h"
#include "window/trend/trendwindow.h"
#include "mainfixture.h"
#include "serial/global.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QComboBox>
#include <QScrollBar>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace kvt;
using namespace kvt::test;

namespace {

// Gives port numbers 1 to n, both ends included, so 12 yields COM1 to COM12; zero or a negative n
// gives an empty set.
QSet<int> portsUpTo(int n)
{
    QSet<int> s;
    for (int i = 1; i <= n; ++i)
        s.insert(i);
    return s;
}

// The settings map of the fixture is keyed by application, section and key joined with slashes, so
// "ComPort" becomes "kvt4410/Config/ComPort". A key that was never written reads back as a null
// string, which QCOMPARE takes as equal to an empty one; tests that must tell the two apart look
// at the map itself.
QString key(const char *k) { return QStringLiteral("kvt4410/Config/") + QLatin1String(k); }

// Joins the entries in list order, so one comparison covers their texts, their number and their
// order. An empty list gives an empty string.
QString items(const QComboBox *c)
{
    QStringList out;
    for (int i = 0; i < c->count(); ++i)
        out << c->itemText(i);
    return out.join(QLatin1Char('|'));
}

// findChild looks only at descendants, so the window itself needs its own branch. An unknown name
// returns null, which the callers check before they use the result.
QWidget *child(frmMain &w, const QString &name)
{
    if (name == QLatin1String("frmMain"))
        return &w;
    return w.findChild<QWidget *>(name);
}

} // namespace

// Tests that only read the window take it from m_rows; those that change it in earnest build their
// own MainFixture. The flag after the port set decides whether the port is already open when the
// test starts: it is by default, and false leaves it closed. With WindowLater no window exists
// until create(), so stored settings and the answer to questions can be put in place before the
// load reads them.
class TestShell : public QObject
{
    Q_OBJECT
    // Rows of the functions marked "shared window" share one window, put back before each row
    // to the window as built and compared with it (see SharedMainFixture): a window per row
    // took most of this test's time. Each such row sets what it depends on itself.
    SharedMainFixture m_rows;

private slots:
    // Qt Test runs this after every row, also after one that failed half way and after tests that
    // never touched the shared window.
    void cleanup() { m_rows.rowDone(); }
    void listsShowTheirFontInThePopup();
    void firstStartDefaults();
    // Qt Test pairs a slot ending in _data with the test of the same name and runs it first to
    // fill the table. Renaming one without the other leaves the test without its rows.
    void userTexts_data();
    void userTexts();
    void layout_data();
    void layout();
    void windowProperties();
    void highlightColoursCaptionOnly();
    void openAndCloseButtonStates();
    void unsupportedBaudOpensNothingButSaves_data();
    void unsupportedBaudOpensNothingButSaves();
    void openFailureSaysWhy_data();
    void openFailureSaysWhy();
    void openWhileOpenIsInUse();
    void closeCancelsTheNoReplyTimer();
    void lastOfTwelvePortsOpensPort12();
    void lineSettingsGoToTheOpen_data();
    void lineSettingsGoToTheOpen();
    void changesWhileOpenWaitForReopen();
    void savedThenRestored();
    void restoreFromStored_data();
    void restoreFromStored();
    void lineSettingsAndAddressRemembered();
    void lineSettingsFromStored_data();
    void lineSettingsFromStored();
    void openWithoutSelectionDoesNothing();
    void noPortsWarnsAndLeavesListEmpty();
    void monitorLinesAndClear();
    void monitorKeepsEveryLine();
    void unloadClosesPortAndSavesNothing();
    void closeAsksAboutUnexportedSamples_data();
    void closeAsksAboutUnexportedSamples();
    void qtStoreKeepsValuesPerApplication();
};

// Starts with an empty store and a closed port, so the values seen are those the load falls back
// to. The other tests build on them, above all on baud position 0 (300) and on the two lines
// already in the monitor.
void TestShell::firstStartDefaults()
{
    MainFixture f({1, 2}, false);
    frmMain &w = *f.w;
    QCOMPARE(w.Combt->currentText(), QStringLiteral("300"));
    QCOMPARE(w.StopBit->currentText(), QStringLiteral("1"));
    QCOMPARE(w.Parity->currentText(), QStringLiteral("None"));
    // -1 means no channel is chosen at the start; the list does not preselect CH1.
    QCOMPARE(w.CHx->currentIndex(), -1);
    QCOMPARE(w.CHx->currentText(), QString());
    QCOMPARE(w.Slaveaddr->text(), QStringLiteral("0"));
    QCOMPARE(items(w.ComboPort), QStringLiteral("COM1|COM2"));
    QCOMPARE(w.ComboPort->currentText(), QStringLiteral("COM1"));
    // These two lines stand before anything a test logs, so the monitor tests below count them in
    // their expected text.
    QCOMPARE(f.monitor(), QStringLiteral("本软件不支持43000波特率\n自动查找功能只能接一个设备\n"));
    QVERIFY(w.tx->AllowMonitor);
    QVERIFY(f.messages.messages.isEmpty());
    QVERIFY(!w.oComm->PortOpen());
    // The load only reads the store. Defaults are not written back, so an untouched first start
    // leaves no keys behind.
    QVERIFY(f.settings.values.isEmpty());
    // The poll timer belongs to the session from the load on.
    QCOMPARE(w.oComm->pollTimer(), w.timerPCComm);
    QVERIFY(!w.Timer1->isActive());
    QCOMPARE(w.Timer1->interval(), 300);
}

void TestShell::userTexts_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("what"); // a property name, or "items"
    QTest::addColumn<QString>("expected");

    // clang-format off
    QTest::newRow("caption") << "frmMain" << "windowTitle" << "KVT-4410 调试软件 WWW.QUORVANE.COM V1.0";
    QTest::newRow("Label5") << "Label5" << "text" << "KVT-4410调试软件";
    // clang-format on
    const char *frames[][2] = {
        {"StopBits", "通迅口"},
        {"Frame4", "通道选择"},
        {"Frame15", "地址"},
        {"Frame5", "站地址设置"},
        {"Frame2", "满量程偏移值设置"},
        {"Frame8", "物理量设置"},
        {"Frame22", "数据更新速率"},
        {"Frame12", "输入类型"},
        {"Frame24", "停止位"},
        {"Frame23", "校验"},
        {"Frame11", "ID"},
        {"Frame21", "模拟量输出设置"},
        {"Frame7", "波特率"},
        {"Frame1", "实时AD值(0.1)"},
        {"Frame18", "数据位置查找（年月日时分秒）"},
        {"Frame9", "记录功能"},
        {"Frame20", "实时温度/物理量(0.1)"},
    };
    // The object name also serves as the row name, so a failing row names its frame. The titles
    // are kept as UTF-8 bytes and have to be decoded as such.
    for (const auto &fr : frames)
        // clang-format off
        QTest::newRow(fr[0]) << fr[0] << "title" << QString::fromUtf8(fr[1]);
    QTest::newRow("Frame2 tip") << "Frame2" << "toolTip" << "(-12.8-12.7)";
    QTest::newRow("cmdClosePort") << "cmdClosePort" << "text" << "关闭";
    QTest::newRow("cmdOpenPort") << "cmdOpenPort" << "text" << "打开";
    QTest::newRow("Command1") << "Command1" << "text" << "自动查找";
    QTest::newRow("Command23") << "Command23" << "text" << "CLR";
    // The order matters as much as the texts, because the position is what gets saved: 9600 is 5,
    // 43000 is 8, 115200 is 11. An entry inserted in the middle would change the meaning of rates
    // already stored.
    QTest::newRow("Combt items") << "Combt" << "items"
                                 << "300|600|1200|2400|4800|9600|19200|38400|43000|56000|57600|115200";
    // Position and text differ by one here: position 0 is one stop bit and position 1 is two. A
    // stored "1" therefore means "2".
    QTest::newRow("StopBit items") << "StopBit" << "items" << "1|2";
    // Saved by position as well: 0 None, 1 Odd, 2 Even.
    QTest::newRow("Parity items") << "Parity" << "items" << "None|Odd|Even";
    QTest::newRow("CHx items") << "CHx" << "items" << "CH1|CH2";
    QTest::newRow("Combt tip") << "Combt" << "toolTip" << "不支持43000";
    QTest::newRow("StopBit tip") << "StopBit" << "toolTip" << "不支持1.5位";
    QTest::newRow("Parity tip") << "Parity" << "toolTip" << "不支持43000";
    QTest::newRow("Command1 tip") << "Command1" << "toolTip" << "请先关闭串口";
    QTest::newRow("CHx tip") << "CHx" << "toolTip" << "先选择再操作";
    QTest::newRow("Slaveaddr tip") << "Slaveaddr" << "toolTip" << "需要配置的设备的站地址";
    // clang-format on
}

// Reads the text through Qt's property system, so one function serves captions, titles and tips. A
// misspelt property name gives an empty string, which fails the row because no expected text is
// empty.
void TestShell::userTexts()
{
    QFETCH(QString, object);
    QFETCH(QString, what);
    QFETCH(QString, expected);
    // Asks for the same ports and the same closed port as layout(), so both tables can run on one
    // window. The result is null when the row before left something that could not be put back,
    // and why() then says what.
    MainFixture *shared = m_rows.take({1}, false); // shared window
    QVERIFY2(shared, qPrintable(m_rows.why()));
    MainFixture &f = *shared;
    QWidget *o = child(*f.w, object);
    QVERIFY2(o, qPrintable(object));
    QString actual;
    if (what == QLatin1String("items")) {
        auto *c = qobject_cast<QComboBox *>(o);
        QVERIFY(c);
        QVERIFY2(!c->isEditable(), "lists can't be typed into");
        actual = items(c);
    } else {
        // The temporary byte array lives until the end of the whole expression, so the pointer
        // stays valid during the property() call.
        actual = o->property(what.toLatin1().constData()).toString();
    }
    QCOMPARE(actual, expected);
}

void TestShell::layout_data()
{
    QTest::addColumn<QString>("object");
    QTest::addColumn<QString>("parent");
    QTest::addColumn<QRect>("geometry");
    // Sizes such as 27.75 and 14.25 are not whole points, so they are compared through
    // pointSizeF() and not pointSize().
    QTest::addColumn<double>("points");
    QTest::addColumn<bool>("bold");

    // Uses the object name as the row name too, and takes the weight as normal unless a row says
    // otherwise. Only the heading does.
    auto row = [](const char *o, const char *p, QRect r, double pt, bool bold = false) {
        QTest::newRow(o) << QString::fromLatin1(o) << QString::fromLatin1(p) << r << pt << bold;
    };
    // The four numbers are x, y, width and height, counted from the top left corner of the parent
    // and not of the window.
    row("Label5", "frmMain", {16, 8, 656, 41}, 27.75, true);
    row("StopBits", "frmMain", {16, 56, 254, 73}, 9);
    row("Frame4", "frmMain", {280, 72, 105, 54}, 10.5);
    row("Frame15", "frmMain", {392, 72, 65, 54}, 10.5);
    row("Frame5", "frmMain", {8, 144, 225, 57}, 10.5);
    row("Frame2", "frmMain", {8, 208, 225, 54}, 10.5);
    row("Frame8", "frmMain", {8, 272, 225, 89}, 10.5);
    row("Frame22", "frmMain", {8, 368, 225, 57}, 10.5);
    row("Frame12", "frmMain", {8, 432, 225, 57}, 10.5);
    row("Frame24", "frmMain", {8, 496, 225, 57}, 10.5);
    row("Frame23", "frmMain", {8, 560, 225, 59}, 10.5);
    row("Frame11", "frmMain", {8, 624, 225, 54}, 10.5);
    row("Frame21", "frmMain", {240, 144, 225, 185}, 10.5);
    row("Frame7", "frmMain", {240, 336, 209, 57}, 10.5);
    row("Frame1", "frmMain", {240, 400, 225, 121}, 10.5);
    row("Frame18", "frmMain", {240, 528, 441, 89}, 10.5);
    row("Frame9", "frmMain", {472, 144, 225, 230}, 10.5);
    row("Frame20", "frmMain", {472, 400, 225, 121}, 10.5);
    // Overlaps the monitor in the next row: the button covers y 680 to 701 and the monitor begins
    // at 688. The order in which the two are stacked therefore matters, which windowProperties()
    // checks.
    row("Command23", "frmMain", {584, 680, 55, 22}, 14.25);
    row("txtMonitor", "frmMain", {8, 688, 654, 107}, 9);
    // "StopBits" is the frame around the port controls, while "StopBit" below is the list inside
    // it. ComboPort at (8, 16) in a frame at (16, 56) lands at (24, 72) in the window.
    row("ComboPort", "StopBits", {8, 16, 65, 20}, 9);
    row("Combt", "StopBits", {80, 16, 81, 22}, 10.5);
    row("StopBit", "StopBits", {168, 16, 81, 22}, 10.5);
    row("Parity", "StopBits", {168, 40, 81, 22}, 10.5);
    row("cmdClosePort", "StopBits", {32, 40, 37, 23}, 9);
    row("cmdOpenPort", "StopBits", {96, 39, 39, 23}, 9);
    // Begins at x 256 in a frame 254 wide, so it lies past the right edge of its parent. Other
    // tests check that the button is hidden as well.
    row("Command1", "StopBits", {256, 15, 89, 49}, 14.25);
    row("CHx", "Frame4", {8, 24, 81, 22}, 10.5);
    row("Slaveaddr", "Frame15", {7, 21, 49, 25}, 14.25);
}

// Only widgets inside the window may be rows here: the parent is read without a null check, and a
// top-level window has none.
void TestShell::layout()
{
    QFETCH(QString, object);
    QFETCH(QString, parent);
    QFETCH(QRect, geometry);
    QFETCH(double, points);
    QFETCH(bool, bold);
    MainFixture *shared = m_rows.take({1}, false); // shared window
    QVERIFY2(shared, qPrintable(m_rows.why()));
    MainFixture &f = *shared;
    QWidget *o = child(*f.w, object);
    QVERIFY2(o, qPrintable(object));
    QCOMPARE(o->parentWidget()->objectName(), parent);
    QCOMPARE(o->geometry(), geometry);
    QCOMPARE(o->font().pointSizeF(), points);
    QCOMPARE(o->font().bold(), bold);
    // Compares the family asked for, not the one the system finds for it, so the test also holds
    // on a machine without this font. value(0) gives an empty string if no family is set.
    QCOMPARE(o->font().families().value(0), QStringLiteral("宋体"));
}

// Every list of the window shows its own font in its popup and is sized for it, as a plain
// QComboBox given the same font and entries is, however late the font came.
void TestShell::listsShowTheirFontInThePopup()
{
    // Fonts are changed below, so this test works on a window of its own.
    MainFixture f({1}, false);
    const QList<QComboBox *> lists = f.w->findChildren<QComboBox *>();
    // Without a lower bound the loop could pass by finding no lists at all.
    QVERIFY(lists.size() >= 12);
    for (QComboBox *c : lists) {
        // The reference is an ordinary combo box with the same font and entries, so the expected
        // sizes follow the current style and font and need no fixed numbers.
        QComboBox plain;
        plain.setFont(c->font());
        for (int i = 0; i < c->count(); ++i)
            plain.addItem(c->itemText(i));
        QCOMPARE(c->sizeHint(), plain.sizeHint());
        QCOMPARE(c->minimumSizeHint(), plain.minimumSizeHint());
        QCOMPARE(c->view()->font(), c->font());
        // The popup is a window of its own around the view, and its font is checked apart from
        // that of the view.
        QCOMPARE(c->view()->window()->font(), c->font());
        // A font set once the popup is there reaches it too, and the sizes follow.
        QFont big = c->font();
        big.setPointSizeF(20);
        // The calls to view() above have already created the popup, so this is the late font
        // change: it has to reach a popup that exists.
        c->setFont(big);
        plain.setFont(big);
        QCOMPARE(c->view()->font(), big);
        QCOMPARE(c->sizeHint(), plain.sizeHint());
    }
    // A size asked for before a font change is not kept after it.
    MainFixture g({1}, false);
    // Taken from a second window because the lists of the first have already had their fonts
    // changed and their popups created.
    QComboBox *fresh = g.w->inputChannels->IN_Type;
    // Asking for the size first matters: a combo box may keep the result, and the change to 24
    // points below must make it compute a new one.
    const QSize before = fresh->sizeHint();
    QFont big = fresh->font();
    big.setPointSizeF(24);
    fresh->setFont(big);
    // Shows that the hint moved at all. The comparison with a plain box further down then shows
    // that it moved to the right size.
    QVERIFY(fresh->sizeHint() != before);
    QComboBox plain;
    plain.setFont(big);
    for (int i = 0; i < fresh->count(); ++i)
        plain.addItem(fresh->itemText(i));
    QCOMPARE(fresh->sizeHint(), plain.sizeHint());
}

void TestShell::windowProperties()
{
    MainFixture f({1}, false);
    frmMain &w = *f.w;
    QCOMPARE(w.size(), QSize(705, 806));
    // Equal minimum and maximum sizes are what keeps the user from resizing the window.
    QCOMPARE(w.minimumSize(), w.maximumSize());
    QCOMPARE(w.font().pointSizeF(), 14.25);
    QCOMPARE(w.font().families().value(0), QStringLiteral("宋体"));
    const Qt::WindowFlags flags = w.windowFlags();
    QVERIFY(flags & Qt::WindowCloseButtonHint);
    QVERIFY(!(flags & Qt::WindowMinimizeButtonHint));
    QVERIFY(!(flags & Qt::WindowMaximizeButtonHint));
    QVERIFY(!w.windowIcon().isNull());
    QCOMPARE(w.Label5->palette().color(QPalette::WindowText), QColor(0, 0, 255));
    // Masked with AlignHCenter so that the vertical part of the alignment does not matter.
    QCOMPARE(w.Label5->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    QCOMPARE(w.Slaveaddr->alignment() & Qt::AlignHCenter, Qt::AlignHCenter);
    QCOMPARE(w.txtMonitor->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // isHidden() tells that the button itself was hidden. A check for "not visible" would say
    // less, since it also holds for any child of a window not yet shown.
    QVERIFY(w.Command1->isHidden());
    // "CLR" sits over the monitor's top edge: the click there must reach the button.
    QCOMPARE(w.childAt(600, 692), w.Command23);
}

void TestShell::highlightColoursCaptionOnly()
{
    MainFixture f({1}, false);
    const QStringList highlighted = {"Frame4", "Frame2", "Frame8", "Frame22", "Frame12"};
    for (auto *g : f.w->findChildren<QGroupBox *>()) {
        // Looks only at frames placed directly in the window; group boxes nested deeper are not
        // part of the list above.
        if (g->parentWidget() != f.w.get())
            continue;
        // A frame without this property reads as false, so plain frames need not set it.
        QCOMPARE(g->property("captionHighlighted").toBool(), highlighted.contains(g->objectName()));
    }
    // A label a register group puts into a highlighted frame keeps the ordinary text colour.
    auto *frame = f.w->findChild<QGroupBox *>(QStringLiteral("Frame2"));
    // The frame owns the label and deletes it with the window. Colours pass from parent to child
    // through the palette, so a caption coloured by changing the palette of the frame would show
    // up here.
    auto *label = new QLabel(QStringLiteral("x"), frame);
    QCOMPARE(label->palette().color(QPalette::WindowText), f.w->palette().color(QPalette::WindowText));
    // Needed beside the line above, which alone would also pass if window text and highlight had
    // the same colour.
    QVERIFY(label->palette().color(QPalette::WindowText) != f.w->palette().color(QPalette::Highlight));
}

void TestShell::openAndCloseButtonStates()
{
    MainFixture f({1}, false);
    frmMain &w = *f.w;
    QVERIFY(w.ComboPort->isEnabled());
    QVERIFY(w.cmdOpenPort->isEnabled());
    QVERIFY(!w.cmdClosePort->isEnabled());
    // Enabled although hidden: the two states are separate, and the end of this test checks both.
    QVERIFY(w.Command1->isEnabled());

    f.click(QStringLiteral("cmdOpenPort"));
    QVERIFY(w.oComm->PortOpen());
    QVERIFY(!w.ComboPort->isEnabled());
    QVERIFY(!w.cmdOpenPort->isEnabled());
    QVERIFY(w.cmdClosePort->isEnabled());
    QVERIFY(!w.Command1->isEnabled());
    // The line settings stay usable while the port is open, but a change reaches the port only at
    // the next open; see changesWhileOpenWaitForReopen().
    for (QComboBox *c : {w.Combt, w.StopBit, w.Parity})
        QVERIFY(c->isEnabled());

    f.click(QStringLiteral("cmdClosePort"));
    QVERIFY(!w.oComm->PortOpen());
    QVERIFY(f.lib.openPorts.isEmpty());
    QVERIFY(w.ComboPort->isEnabled());
    QVERIFY(w.cmdOpenPort->isEnabled());
    QVERIFY(!w.cmdClosePort->isEnabled());
    QVERIFY(w.Command1->isEnabled());
    QVERIFY(w.Command1->isHidden());
}

void TestShell::unsupportedBaudOpensNothingButSaves_data()
{
    QTest::addColumn<QString>("rate");
    // The position in the baud list, which is also the text expected in the store.
    QTest::addColumn<int>("position");
    QTest::newRow("43000") << "43000" << 8;
    QTest::newRow("56000") << "56000" << 9;
}

// Both rates can be picked but not opened. The attempt still saves the selection, so it comes back
// at the next start just like a rate that worked.
void TestShell::unsupportedBaudOpensNothingButSaves()
{
    QFETCH(QString, rate);
    QFETCH(int, position);
    MainFixture f({1, 2}, false);
    frmMain &w = *f.w;
    w.ComboPort->setCurrentIndex(1);
    w.Combt->setCurrentIndex(w.Combt->findText(rate));
    // findText() gives -1 for a missing entry; this stops the test there instead of letting it go
    // on without a rate.
    QCOMPARE(w.Combt->currentIndex(), position);
    f.click(QStringLiteral("cmdOpenPort"));
    QVERIFY(!w.oComm->PortOpen());
    QVERIFY(f.lib.openPorts.isEmpty());
    QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("本软件不支持该波特率!")});
    QVERIFY(w.cmdOpenPort->isEnabled());
    QVERIFY(!w.cmdClosePort->isEnabled());
    QVERIFY(w.ComboPort->isEnabled());
    // A failed open leaves Command1 disabled although "打开" is enabled again. An attempt with no
    // port selected does not get that far and leaves it enabled, as
    // openWithoutSelectionDoesNothing() shows.
    QVERIFY(!w.Command1->isEnabled());
    QCOMPARE(f.settings.values.value(key("Baudrate")), QString::number(position));
    // The list position, not the port number: COM2 is the second entry and is saved as "1".
    QCOMPARE(f.settings.values.value(key("ComPort")), QStringLiteral("1"));
}

void TestShell::openFailureSaysWhy_data()
{
    // A word that picks the fault to inject, except for "56000", where the rate itself is the
    // cause.
    QTest::addColumn<QString>("failure");
    QTest::addColumn<QString>("text");
    // clang-format off
    QTest::newRow("rate not in the table") << "56000" << "本软件不支持该波特率!";
    QTest::newRow("port gone") << "gone" << "串口不存在!";
    QTest::newRow("held by another program") << "busy" << "串口被占用!";
    QTest::newRow("access refused") << "access" << "没有权限打开串口!\r\n请将用户加入 dialout 组后重新登录";
    QTest::newRow("system error") << "system" << "串口打开失败!";
    QTest::newRow("setting refused") << "ioctl" << "串口打开失败!";
    QTest::newRow("DTR refused") << "dtr" << "串口打开失败!";
    // clang-format on
}

// Brings about one cause per row, checks the text shown for it and the state left behind, then
// removes the cause and opens the port with the same window. The last part shows that a failure
// leaves nothing that blocks a later attempt.
void TestShell::openFailureSaysWhy()
{
    QFETCH(QString, failure);
    QFETCH(QString, text);
    MainFixture f({1, 2}, false);
    frmMain &w = *f.w;
    w.ComboPort->setCurrentIndex(1);
    // The rows with an injected fault use 9600, which can be opened, so that the unsupported rate
    // does not hide the fault under test.
    w.Combt->setCurrentIndex(
        w.Combt->findText(failure == QLatin1String("56000") ? QStringLiteral("56000") : QStringLiteral("9600")));
    // The port goes away after the list was filled, so COM2 can still be selected and only the
    // open finds out.
    if (failure == QLatin1String("gone"))
        f.lib.present.remove(2);
    else if (failure == QLatin1String("busy"))
        f.lib.failOp[QStringLiteral("sio_open")] = sio::ERR_INUSE;
    else if (failure == QLatin1String("access"))
        f.lib.failOp[QStringLiteral("sio_open")] = sio::ERR_ACCESS;
    else if (failure == QLatin1String("system"))
        f.lib.failOp[QStringLiteral("sio_open")] = sio::ERR_SYSTEM;
    else if (failure == QLatin1String("ioctl"))
        f.lib.failOp[QStringLiteral("sio_ioctl")] = sio::ERR_BADPARM;
    else if (failure == QLatin1String("dtr"))
        f.lib.failOp[QStringLiteral("sio_DTR")] = sio::ERR_SYSTEM;
    f.click(QStringLiteral("cmdOpenPort"));
    QCOMPARE(f.messages.texts(), QStringList{text});
    QCOMPARE(f.messages.messages[0].title, QStringLiteral("警告"));
    QCOMPARE(f.messages.messages[0].icon, MsgIcon::Information);
    // Everything else as after any failed open.
    QVERIFY(!w.oComm->PortOpen());
    // In the "ioctl" and "dtr" rows sio_open itself is not made to fail, so the empty set shows
    // that a port is not left held when a later step is refused.
    QVERIFY(f.lib.openPorts.isEmpty());
    QVERIFY(w.cmdOpenPort->isEnabled());
    QVERIFY(!w.cmdClosePort->isEnabled());
    QVERIFY(w.ComboPort->isEnabled());
    QVERIFY(!w.Command1->isEnabled());
    QCOMPARE(f.settings.values.value(key("Baudrate")), QString::number(w.Combt->currentIndex()));
    QCOMPARE(f.settings.values.value(key("ComPort")), QStringLiteral("1"));

    // Once the cause is gone, "打开" opens and says nothing.
    f.lib.present.insert(2);
    // Covers the rows with an injected fault; the lines around it bring back the port and a usable
    // rate. Doing all three in each row is harmless where nothing was taken away.
    f.lib.failOp.clear();
    w.Combt->setCurrentIndex(w.Combt->findText(QStringLiteral("9600")));
    // Drops the first message so that the final check sees only what the second click says.
    f.messages.clear();
    f.click(QStringLiteral("cmdOpenPort"));
    QVERIFY(w.oComm->PortOpen());
    QVERIFY(f.messages.messages.isEmpty());
}

// The session already holds a port: the same words as for another program's hold.
void TestShell::openWhileOpenIsInUse()
{
    MainFixture f({1});
    frmMain &w = *f.w;
    QVERIFY(w.oComm->PortOpen());
    QVERIFY(f.messages.messages.isEmpty());
    // Calls the handler directly because the button is disabled while a port is open.
    w.cmdOpenPort_Click();
    QCOMPARE(f.messages.texts(), QStringList{QStringLiteral("串口被占用!")});
    // The refused second open must not cost the session the port it already has.
    QVERIFY(w.oComm->PortOpen());
}

// A request starts a wait of 1000 ms for its reply. Closing the port has to end that wait, or the
// timeout would still fire with the port closed.
void TestShell::closeCancelsTheNoReplyTimer()
{
    MainFixture f({1});
    frmMain &w = *f.w;
    QVERIFY(!w.timerNoReply->isActive());
    w.tx->SendHexCommand(QStringLiteral("01 03 00 1E 00 01"));
    QVERIFY(w.timerNoReply->isActive());
    QCOMPARE(w.timerNoReply->interval(), 1000);
    f.click(QStringLiteral("cmdClosePort"));
    QVERIFY(!w.timerNoReply->isActive());
}

// Position and port number differ by one here: entry 11 is COM12. The session must open 12, while
// the store keeps "11".
void TestShell::lastOfTwelvePortsOpensPort12()
{
    MainFixture f(portsUpTo(12), false);
    frmMain &w = *f.w;
    QCOMPARE(w.ComboPort->count(), 12);
    QCOMPARE(w.ComboPort->itemText(11), QStringLiteral("COM12"));
    w.ComboPort->setCurrentIndex(11);
    f.click(QStringLiteral("cmdOpenPort"));
    QVERIFY(w.oComm->PortOpen());
    QCOMPARE(w.oComm->CommPort(), 12);
    QCOMPARE(f.lib.openPorts, QSet<int>{12});
    QCOMPARE(f.settings.values.value(key("ComPort")), QStringLiteral("11"));
}

void TestShell::lineSettingsGoToTheOpen_data()
{
    QTest::addColumn<int>("baudPos");
    QTest::addColumn<int>("stopPos");
    QTest::addColumn<int>("parityPos");
    QTest::addColumn<int>("rate");
    QTest::addColumn<int>("mode");
    // The mode joins data bits, stop bits and parity into one number with bitwise or. The rows
    // vary stop bits and parity; the data bits stay at 8.
    QTest::newRow("300 1 None") << 0 << 0 << 0 << 300 << (sio::BIT_8 | sio::STOP_1 | sio::P_NONE);
    QTest::newRow("9600 2 None") << 5 << 1 << 0 << 9600 << (sio::BIT_8 | sio::STOP_2 | sio::P_NONE);
    QTest::newRow("19200 1 Odd") << 6 << 0 << 1 << 19200 << (sio::BIT_8 | sio::STOP_1 | sio::P_ODD);
    QTest::newRow("115200 2 Even") << 11 << 1 << 2 << 115200 << (sio::BIT_8 | sio::STOP_2 | sio::P_EVEN);
}

void TestShell::lineSettingsGoToTheOpen()
{
    QFETCH(int, baudPos);
    QFETCH(int, stopPos);
    QFETCH(int, parityPos);
    QFETCH(int, rate);
    QFETCH(int, mode);
    MainFixture f({1}, false);
    frmMain &w = *f.w;
    w.Combt->setCurrentIndex(baudPos);
    w.StopBit->setCurrentIndex(stopPos);
    w.Parity->setCurrentIndex(parityPos);
    f.open();
    QVERIFY(w.oComm->PortOpen());
    QCOMPARE(f.lib.lastMode, mode);
    // The library is given a code for the speed and not the rate, so the code is turned back into
    // a rate before comparing.
    QCOMPARE(BaudOfCode(f.lib.lastSpeedCode), rate);
}

void TestShell::changesWhileOpenWaitForReopen()
{
    MainFixture f({1}, false);
    frmMain &w = *f.w;
    f.open();
    // Counted after the open, which makes such calls itself, so that the comparison below sees
    // only those caused by the changed lists.
    const int ioctls = f.lib.count(QStringLiteral("sio_ioctl"));
    const int speed = f.lib.lastSpeedCode;
    // Position 5 is 9600; the next two lines choose two stop bits and even parity. These are the
    // values expected after the reopening.
    w.Combt->setCurrentIndex(5);
    w.StopBit->setCurrentIndex(1);
    w.Parity->setCurrentIndex(2);
    QCOMPARE(f.lib.count(QStringLiteral("sio_ioctl")), ioctls);
    QCOMPARE(f.lib.lastSpeedCode, speed);
    f.click(QStringLiteral("cmdClosePort"));
    f.open();
    QCOMPARE(BaudOfCode(f.lib.lastSpeedCode), 9600);
    QCOMPARE(f.lib.lastMode, sio::BIT_8 | sio::STOP_2 | sio::P_EVEN);
}

void TestShell::savedThenRestored()
{
    // The port numbers have gaps, so a position can't be mistaken for a port: entry 2 is COM4.
    MainFixture f({1, 3, 4}, false);
    f.w->ComboPort->setCurrentIndex(2);
    f.w->Combt->setCurrentIndex(5);
    f.open();
    QCOMPARE(f.settings.values.value(key("ComPort")), QStringLiteral("2"));
    QCOMPARE(f.settings.values.value(key("Baudrate")), QStringLiteral("5"));

    // The next start selects the entry last opened and the baud rate it was opened with.
    f.w.reset();
    // The fixture and its settings outlive the window, so the second window loads what the first
    // one saved.
    f.create();
    QCOMPARE(f.w->ComboPort->currentText(), QStringLiteral("COM4"));
    QCOMPARE(f.w->Combt->currentText(), QStringLiteral("9600"));
    // Nothing is written by a load.
    QCOMPARE(f.settings.values.value(key("ComPort")), QStringLiteral("2"));
}

// The two lists treat a bad value differently: the port list ends with nothing selected (-1), the
// baud list falls back to its first entry. A port is thus never replaced by another one without
// the user choosing it.
void TestShell::restoreFromStored_data()
{
    QTest::addColumn<QString>("comPort");  // empty: not stored
    QTest::addColumn<QString>("baudrate"); // empty: not stored
    QTest::addColumn<int>("portIndex");    // of three entries
    QTest::addColumn<int>("baudIndex");

    // clang-format off
    QTest::newRow("absent") << "" << "" << 0 << 0;
    QTest::newRow("first") << "0" << "0" << 0 << 0;
    QTest::newRow("last") << "2" << "11" << 2 << 11;
    QTest::newRow("middle, 43000") << "1" << "8" << 1 << 8;
    // Three ports are present, so the valid positions are 0 to 2 and 3 is the first one past the
    // end.
    QTest::newRow("port beyond list") << "3" << "4" << -1 << 4;
    QTest::newRow("port negative") << "-1" << "4" << -1 << 4;
    // COM2 is in the list, yet its name does not select it: the stored value is read as a position
    // only.
    QTest::newRow("port not a number") << "COM2" << "4" << -1 << 4;
    QTest::newRow("port fraction") << "1.5" << "4" << -1 << 4;
    QTest::newRow("baud beyond list") << "1" << "12" << 1 << 0;
    QTest::newRow("baud negative") << "1" << "-1" << 1 << 0;
    // A number, but read as a position: 9600 is far past the last one, 11, so the result is 300
    // and not 9600 baud.
    QTest::newRow("baud not a number") << "1" << "9600" << 1 << 0;
    QTest::newRow("baud text") << "1" << "fast" << 1 << 0;
    QTest::newRow("blanks around") << " 2 " << " 3 " << 2 << 3;
    // clang-format on
}

void TestShell::restoreFromStored()
{
    QFETCH(QString, comPort);
    QFETCH(QString, baudrate);
    QFETCH(int, portIndex);
    QFETCH(int, baudIndex);
    // The window must not exist yet, since the values inserted below are read while it loads.
    MainFixture f(MainFixture::WindowLater{}, {2, 5, 7});
    if (!comPort.isEmpty())
        f.settings.values.insert(key("ComPort"), comPort);
    if (!baudrate.isEmpty())
        f.settings.values.insert(key("Baudrate"), baudrate);
    f.create();
    QCOMPARE(f.w->ComboPort->count(), 3);
    QCOMPARE(f.w->ComboPort->currentIndex(), portIndex);
    QCOMPARE(f.w->Combt->currentIndex(), baudIndex);
    // Unusable stored values are passed over without a message.
    QVERIFY(f.messages.messages.isEmpty());
}

// Goes through the store twice: the first window saves its line settings and the address when it
// opens the port, the second loads them and must use them for its own open and its first request.
void TestShell::lineSettingsAndAddressRemembered()
{
    MainFixture f({1, 3, 4}, false);
    f.w->ComboPort->setCurrentIndex(1);
    f.w->Combt->setCurrentIndex(6);
    f.w->StopBit->setCurrentIndex(1);
    f.w->Parity->setCurrentIndex(2);
    f.w->Slaveaddr->setText(QStringLiteral("17"));
    f.open();
    QCOMPARE(f.settings.values.value(key("Parity")), QStringLiteral("2"));
    QCOMPARE(f.settings.values.value(key("StopBit")), QStringLiteral("1"));
    QCOMPARE(f.settings.values.value(key("Slaveaddr")), QStringLiteral("17"));
    // Changes after the open wait for the next one, as the baud rate does.
    f.w->Parity->setCurrentIndex(1);
    f.w->Slaveaddr->setText(QStringLiteral("3"));
    QCOMPARE(f.settings.values.value(key("Parity")), QStringLiteral("2"));

    f.w.reset();
    f.create();
    QCOMPARE(f.w->ComboPort->currentText(), QStringLiteral("COM3"));
    QCOMPARE(f.w->Combt->currentText(), QStringLiteral("19200"));
    QCOMPARE(f.w->StopBit->currentText(), QStringLiteral("2"));
    QCOMPARE(f.w->Parity->currentText(), QStringLiteral("Even"));
    QCOMPARE(f.w->Slaveaddr->text(), QStringLiteral("17"));
    // The first request goes to the station remembered, and the open uses the line remembered.
    f.open();
    QCOMPARE(f.lib.lastMode, sio::BIT_8 | sio::STOP_2 | sio::P_EVEN);
    // Clears what was written so far, so the bytes checked below can come only from this click.
    f.clearWritten();
    f.click(QStringLiteral("Command20"));
    // Has to come first, because the next line reads the byte at index 0.
    QVERIFY(!f.lastWritten().isEmpty());
    // The first byte of the request carries the station address, 17 here. Both sides are cast to
    // one unsigned type because QCOMPARE wants equal types.
    QCOMPARE(quint8(f.lastWritten()[0]), quint8(17));
}

void TestShell::lineSettingsFromStored_data()
{
    QTest::addColumn<QString>("stopBit");   // null: not stored
    QTest::addColumn<QString>("parity");    // null: not stored
    QTest::addColumn<QString>("slaveaddr"); // null: not stored
    QTest::addColumn<QString>("stopText");
    QTest::addColumn<QString>("parityText");
    QTest::addColumn<QString>("addrText");

    // A null string marks a key that is not stored, while "" is a stored empty value. The row with
    // the empty address depends on that difference.
    const QString none;
    // clang-format off
    QTest::newRow("first start") << none << none << none << "1" << "None" << "0";
    QTest::newRow("last entries") << "1" << "2" << "247" << "2" << "Even" << "247";
    QTest::newRow("first entries") << "0" << "0" << "1" << "1" << "None" << "1";
    QTest::newRow("odd, blanks around") << " 0 " << " 1 " << "5" << "1" << "Odd" << "5";
    // Stop bits have positions 0 and 1 and parity 0 to 2, so "2" and "3" are each one past the
    // end. Both lists fall back to their first entry, and the address is still taken.
    QTest::newRow("beyond the lists") << "2" << "3" << "9" << "1" << "None" << "9";
    QTest::newRow("negative") << "-1" << "-1" << "9" << "1" << "None" << "9";
    // "Even" is a text of the parity list but not a position, so the result is None.
    QTest::newRow("not numbers") << "two" << "Even" << "9" << "1" << "None" << "9";
    // The box's text as it was when the port was opened, whatever it was.
    QTest::newRow("address left empty") << "1" << "1" << "" << "2" << "Odd" << "";
    // The blanks stay, unlike in the two lists, where " 1 " is read as 1: the address is restored
    // as text and not as a number.
    QTest::newRow("address as typed") << "1" << "1" << " 12 " << "2" << "Odd" << " 12 ";
    // clang-format on
}

void TestShell::lineSettingsFromStored()
{
    QFETCH(QString, stopBit);
    QFETCH(QString, parity);
    QFETCH(QString, slaveaddr);
    QFETCH(QString, stopText);
    QFETCH(QString, parityText);
    QFETCH(QString, addrText);
    MainFixture f(MainFixture::WindowLater{}, {1});
    // Tests for null and not for empty, so that an empty address is still put into the store.
    if (!stopBit.isNull())
        f.settings.values.insert(key("StopBit"), stopBit);
    if (!parity.isNull())
        f.settings.values.insert(key("Parity"), parity);
    if (!slaveaddr.isNull())
        f.settings.values.insert(key("Slaveaddr"), slaveaddr);
    // A copy taken before the load. Comparing the whole map at the end finds added keys as well as
    // changed ones.
    const auto stored = f.settings.values;
    f.create();
    QCOMPARE(f.w->StopBit->currentText(), stopText);
    QCOMPARE(f.w->Parity->currentText(), parityText);
    QCOMPARE(f.w->Slaveaddr->text(), addrText);
    // The baud rate and the rest of a first start as they were.
    QCOMPARE(f.w->Combt->currentText(), QStringLiteral("300"));
    QCOMPARE(f.w->CHx->currentIndex(), -1);
    QVERIFY(f.messages.messages.isEmpty());
    // A load writes nothing.
    QCOMPARE(f.settings.values, stored);
}

void TestShell::openWithoutSelectionDoesNothing()
{
    MainFixture f(MainFixture::WindowLater{}, {1, 2});
    // With two ports the positions end at 1, so "7" leaves the list without a selection, the state
    // this test needs.
    f.settings.values.insert(key("ComPort"), QStringLiteral("7"));
    f.create();
    QCOMPARE(f.w->ComboPort->currentText(), QString());
    // Takes out the value inserted above, so anything found in the store after the click was
    // written by it.
    f.settings.values.clear();
    // Compared as a difference, so calls made during the load, if there are any, do not count.
    const int opens = f.lib.count(QStringLiteral("sio_open"));
    f.click(QStringLiteral("cmdOpenPort"));
    QCOMPARE(f.lib.count(QStringLiteral("sio_open")), opens);
    QVERIFY(!f.w->oComm->PortOpen());
    QVERIFY(f.settings.values.isEmpty());
    QVERIFY(f.w->Command1->isEnabled());
}

// The warning appears while the window is being built, before the test can act. A click on "打开"
// afterwards makes no attempt, saves nothing and adds no second message.
void TestShell::noPortsWarnsAndLeavesListEmpty()
{
    MainFixture f({}, false);
    QCOMPARE(f.messages.messages.size(), 1);
    QCOMPARE(f.messages.messages[0].text, QStringLiteral("未发现串口!"));
    QCOMPARE(f.messages.messages[0].title, QStringLiteral("警告"));
    QCOMPARE(f.messages.messages[0].icon, MsgIcon::Information);
    QCOMPARE(f.w->ComboPort->count(), 0);
    // The load goes on past the warning.
    QCOMPARE(f.w->Combt->currentText(), QStringLiteral("300"));
    QVERIFY(f.w->cmdOpenPort->isEnabled());
    const int opens = f.lib.count(QStringLiteral("sio_open"));
    f.click(QStringLiteral("cmdOpenPort"));
    QCOMPARE(f.lib.count(QStringLiteral("sio_open")), opens);
    QVERIFY(f.settings.values.isEmpty());
    QCOMPARE(f.messages.messages.size(), 1);
}

void TestShell::monitorLinesAndClear()
{
    MainFixture f({1}, false);
    frmMain &w = *f.w;
    // The carriage return and line feed inside the text show up as one line break, and
    // LogMonitor() ends the text with another.
    w.LogMonitor(QStringLiteral("发送: \r\n01 03 00 28 00 01 04 02"));
    QCOMPARE(f.monitor(),
             QStringLiteral("本软件不支持43000波特率\n自动查找功能只能接一个设备\n"
                            "发送: \n01 03 00 28 00 01 04 02\n"));
    // The cursor has to rest at the end, where the next line is expected to appear.
    QVERIFY(w.txtMonitor->textCursor().atEnd());

    f.click(QStringLiteral("Command23"));
    // Clearing leaves one blank and not an empty text, so the first line logged afterwards starts
    // with that blank, as the comparison below expects.
    QCOMPARE(f.monitor(), QStringLiteral(" "));
    w.LogMonitor(QStringLiteral("接收: "));
    w.LogMonitor(QStringLiteral("01 03 02 00 05"));
    QCOMPARE(f.monitor(), QStringLiteral(" 接收: \n01 03 02 00 05\n"));
    QVERIFY(w.txtMonitor->textCursor().atEnd());
}

void TestShell::monitorKeepsEveryLine()
{
    MainFixture f({1}, false);
    frmMain &w = *f.w;
    // Shown and exposed first so that the scroll bar is laid out and its range means something.
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    const int n = 3000;
    for (int i = 0; i < n; ++i)
        w.LogMonitor(QStringLiteral("line %1").arg(i));
    const QStringList lines = f.monitor().split(QLatin1Char('\n'));
    // Two lines from the load, 3000 logged ones and the empty piece that split() yields after the
    // final line break: 3003 in total.
    QCOMPARE(lines.size(), 2 + n + 1);
    QCOMPARE(lines.value(2), QStringLiteral("line 0"));
    QCOMPARE(lines.value(1 + n), QStringLiteral("line %1").arg(n - 1));
    QCOMPARE(lines.last(), QString());
    // Scrolled down to the last line.
    QScrollBar *bar = w.txtMonitor->verticalScrollBar();
    QCOMPARE(bar->value(), bar->maximum());
}

void TestShell::unloadClosesPortAndSavesNothing()
{
    MainFixture f({1}, false);
    f.open();
    QVERIFY(f.w->oComm->PortOpen());
    // The open has just saved its settings; they are removed so that the check at the end sees
    // only what closing writes.
    f.settings.values.clear();
    f.w->show();
    // Closing does not destroy the window, which the fixture still owns, so its session can be
    // asked afterwards.
    f.w->close();
    QVERIFY(!f.w->oComm->PortOpen());
    QVERIFY(f.lib.openPorts.isEmpty());
    QVERIFY(f.settings.values.isEmpty());
}

void TestShell::closeAsksAboutUnexportedSamples_data()
{
    QTest::addColumn<QString>("closing"); // the window whose close box is pressed: "main" or "trend"
    QTest::addColumn<bool>("samples");    // samples recorded and not exported
    QTest::addColumn<bool>("yes");        // the answer
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("mainStays");
    QTest::addColumn<bool>("trendStays");

    // clang-format off
    QTest::newRow("main, 是: both close") << "main" << true << true << 1 << false << false;
    QTest::newRow("main, 否: nothing closes") << "main" << true << false << 1 << true << true;
    // The answer is set to yes but never used: with nothing to lose no question is asked, hence 0.
    QTest::newRow("main, nothing unexported") << "main" << false << true << 0 << false << false;
    QTest::newRow("trend, 是: the trend window closes") << "trend" << true << true << 1 << true << false;
    // Refusing keeps both windows, although only the trend window was asked to close.
    QTest::newRow("trend, 否: nothing closes") << "trend" << true << false << 1 << true << true;
    // clang-format on
}

// Closes one of two open windows and checks how often the question came up and which windows
// remain. Closing the main window also takes the trend window with it, but the user is asked once,
// not once for each window.
void TestShell::closeAsksAboutUnexportedSamples()
{
    QFETCH(QString, closing);
    QFETCH(bool, samples);
    QFETCH(bool, yes);
    QFETCH(int, questions);
    QFETCH(bool, mainStays);
    QFETCH(bool, trendStays);
    // The window comes later so that the answer is in place before create() runs.
    MainFixture f(MainFixture::WindowLater{}, {1});
    QStringList asked;
    f.confirm = [&](const QString &q) {
        asked << q;
        return yes;
    };
    f.create();
    f.open();
    f.w->show();
    f.w->trend->openAction()->trigger();
    trend::TrendWindow *tw = f.w->trend->window();
    QVERIFY(tw && tw->isVisible());
    if (samples) {
        // One sample that was never exported is enough to bring up the question.
        trend::Sample s;
        s.ms = f.clock.moment.toMSecsSinceEpoch();
        s.raw = {253, 254};
        tw->addSample(s);
    }

    // close() returns false when the window refuses. tw is read again below, so closing the trend
    // window may hide it but must not delete it.
    const bool closed = closing == QLatin1String("main") ? f.w->close() : tw->close();
    // True in the rows where at least one window goes. For "trend, 是" the main window stays and
    // the trend window does not, so the result is true; only the two rows answered 否 keep both and
    // give false.
    QCOMPARE(closed, !(mainStays && trendStays));
    // This constructor repeats the text the given number of times, so 0 gives an empty list and 1
    // a single question.
    QCOMPARE(asked, QStringList(questions, QStringLiteral("有未导出的数据,确定关闭?")));
    QCOMPARE(f.w->isVisible(), mainStays);
    // The port follows the main window: it closes with it and stays open when only the trend
    // window goes or nothing does.
    QCOMPARE(f.w->oComm->PortOpen(), mainStays);
    QCOMPARE(tw->isVisible(), trendStays);
}

// Runs against real settings files instead of the map used elsewhere: first the default for a
// missing key, then two windows in turn, then another application name, and last the file itself.
void TestShell::qtStoreKeepsValuesPerApplication()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Sends the user's settings into the temporary folder. Qt applies the path only to QSettings
    // objects created afterwards, so this has to come before the store is used, or the test could
    // touch the real settings of whoever runs it.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, dir.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());

    QtPreferenceStore store;
    QCOMPARE(store.GetSetting(QStringLiteral("kvtshell"), QStringLiteral("Config"), QStringLiteral("ComPort"),
                              QStringLiteral("0")),
             QStringLiteral("0"));

    // A window over the real store restores what an earlier window saved.
    FakeSerialLib lib;
    lib.present = {1, 2, 3};
    SteppedTicks ticks;
    RecordingMessageSink messages;
    FixedClock clock;
    const MainDeps deps{lib, ticks, messages, store, clock, QStringLiteral("kvtshell")};
    {
        frmMain w(deps);
        w.ComboPort->setCurrentIndex(1);
        // Position 10 is 57600, and position 1 on the line above is COM2. The second window must
        // show both.
        w.Combt->setCurrentIndex(10);
        w.cmdOpenPort_Click();
        w.cmdClosePort_Click();
    }
    {
        frmMain w(deps);
        QCOMPARE(w.ComboPort->currentText(), QStringLiteral("COM2"));
        QCOMPARE(w.Combt->currentText(), QStringLiteral("57600"));
    }
    // The same section and key under another application name must not find the "1" saved above,
    // so the given default comes back.
    QCOMPARE(store.GetSetting(QStringLiteral("other"), QStringLiteral("Config"), QStringLiteral("ComPort"),
                              QStringLiteral("x")),
             QStringLiteral("x"));

    // Organisation folder, application file, section and keys as decimal text.
    QSettings raw(dir.filePath(QStringLiteral("VB and VBA Program Settings/kvtshell.conf")), QSettings::IniFormat);
    // Read with a separate QSettings object, so the place and form on disk are checked apart from
    // the code of the store. Both values are list positions: 1 is COM2 and 10 is 57600.
    QCOMPARE(raw.value(QStringLiteral("Config/ComPort")).toString(), QStringLiteral("1"));
    QCOMPARE(raw.value(QStringLiteral("Config/Baudrate")).toString(), QStringLiteral("10"));
    // No other section may appear in the file.
    QCOMPARE(raw.childGroups(), QStringList{QStringLiteral("Config")});
}

QTEST_MAIN(TestShell)
#include "test_shell.moc"
