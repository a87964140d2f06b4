// The traffic monitor's context menu: copy, select all, save, clear, and the time on frame lines.
#include "window/shell/frmmain.h"
#include "window/shell/monitormenu.h"
#include "mainfixture.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QDir>
#include <QFile>
#include <QMenu>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

using namespace kvt;
using namespace kvt::test;

namespace {

// The monitor's text right after the window opens, in the CRLF form that fileText() gives. Checks
// that go through the fixture's monitor() spell the same two lines with a bare \n instead.
const QString kOpening = QStringLiteral("本软件不支持43000波特率\r\n自动查找功能只能接一个设备\r\n");

// Right-clicks the monitor as a user does and returns the menu that pops up.
QMenu *rightClick(frmMain &w)
{
    // A scroll area gets its context-menu events through the viewport, so the event is sent there,
    // with the position in viewport coordinates and again in global ones.
    QWidget *vp = w.txtMonitor->viewport();
    const QPoint pos(20, 20);
    QContextMenuEvent e(QContextMenuEvent::Mouse, pos, vp->mapToGlobal(pos));
    QApplication::sendEvent(vp, &e);
    // Works only if the handler returns with the menu still open, since sendEvent() is
    // synchronous. The cast gives null when no popup is up or when the popup is not a menu; the
    // caller has to close the menu.
    return qobject_cast<QMenu *>(QApplication::activePopupWidget());
}

// Matches the whole text exactly, so "保存" would not find "保存...". Returns null when no action has
// that text.
QAction *item(QMenu *menu, const QString &text)
{
    for (QAction *a : menu->actions())
        if (a->text() == text)
            return a;
    return nullptr;
}

// Chooses a menu item by its text from a fresh right-click.
bool choose(frmMain &w, const QString &text)
{
    QMenu *menu = rightClick(w);
    if (!menu)
        return false;
    // The action is looked up while the menu is open but triggered after it has closed, so it has
    // to outlive the closing.
    QAction *a = item(menu, text);
    menu->close();
    // A missing or disabled item makes the choice fail, so a QVERIFY around choose() also checks
    // that a user could have clicked the item.
    if (!a || !a->isEnabled())
        return false;
    a->trigger();
    return true;
}

// Reads the bytes without newline translation, so CRLF stays visible to the comparison. The marker
// text keeps a file that cannot be opened apart from an empty one.
QByteArray readAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<unreadable>");
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. Every test builds its own MainFixture, so ticked items, stored settings
// and monitor text do not carry over from one row to the next. Tests that right-click first show
// the window and wait until it is exposed.
class TestMonitorMenu : public QObject
{
    Q_OBJECT
private slots:
    void items();
    void copySelectAllClear();
    void stampsFrameLines_data();
    void stampsFrameLines();
    void saveWritesTheTextWithCrLf_data();
    void saveWritesTheTextWithCrLf();
    void saveCancelled();
    void defaultFileInDocuments_data();
    void defaultFileInDocuments();
    void saveFailureSaysWhyAndChangesNothing_data();
    void saveFailureSaysWhyAndChangesNothing();
    void decodedLines_data();
    void decodedLines();
    void decodedIsRemembered();
    void echoLines_data();
    void echoLines();
    void echoIsRemembered();
};

void TestMonitorMenu::items()
{
    MainFixture f({1}, false);
    f.w->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    QMenu *menu = rightClick(*f.w);
    QVERIFY(menu);
    QStringList texts;
    for (QAction *a : menu->actions())
        if (!a->isSeparator())
            texts << a->text();
    // Checks wording and order together. Separators are left out above, so moving one does not
    // fail this test.
    QCOMPARE(texts,
             (QStringList{"复制", "全选", "保存...", "清除", "显示时间", "显示解码", "显示回显", "自动保存通讯记录"}));
    for (const char *check : {"显示时间", "显示解码", "显示回显", "自动保存通讯记录"}) {
        QAction *a = item(menu, QString::fromUtf8(check));
        QVERIFY(a->isCheckable());
        QVERIFY(!a->isChecked());
    }
    menu->close();
}

void TestMonitorMenu::copySelectAllClear()
{
    MainFixture f({1}, false);
    frmMain &w = *f.w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // The logged text has no line end of its own after the last byte; the clipboard check below
    // shows that logging adds one.
    w.LogMonitor(QStringLiteral("发送: \r\n01 03 00 28 00 01 04 02"));

    // Nothing selected: nothing to copy.
    QMenu *menu = rightClick(w);
    QVERIFY(menu);
    QVERIFY(!item(menu, QStringLiteral("复制"))->isEnabled());
    menu->close();

    // Emptied first so that text left by an earlier copy cannot satisfy the comparison.
    QGuiApplication::clipboard()->clear();
    QVERIFY(choose(w, QStringLiteral("全选")));
    // The selection has to survive the closing of this menu and the second right-click that opens
    // the one with "复制".
    QVERIFY(w.txtMonitor->textCursor().hasSelection());
    QVERIFY(choose(w, QStringLiteral("复制")));
    // The copied text has bare \n line ends although the lines were logged with \r\n; only the
    // saved file is expected to have CRLF.
    QCOMPARE(QGuiApplication::clipboard()->text(),
             QStringLiteral("本软件不支持43000波特率\n自动查找功能只能接一个设备\n发送: \n01 03 00 28 00 01 04 02\n"));

    // "清除" is "CLR": one blank, after which the next line follows on the same line.
    QVERIFY(choose(w, QStringLiteral("清除")));
    QCOMPARE(f.monitor(), QStringLiteral(" "));
    w.LogMonitor(QStringLiteral("接收: "));
    QCOMPARE(f.monitor(), QStringLiteral(" 接收: \n"));
}

void TestMonitorMenu::stampsFrameLines_data()
{
    // "request", "reply" (a frame with its CRC), "garbled" (bytes as they are), "silence" (a
    // request nothing answers), or "log": the text logged directly
    QTest::addColumn<QString>("how");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("lines"); // monitor lines it gives, time on
    QTest::addColumn<QStringList>("plain"); // the same, time off

    // Has to equal the clock time set in stampsFrameLines(). Hours, minutes and seconds are padded
    // to two digits and milliseconds to three, so 42 ms reads .042.
    const QString t = QStringLiteral("09:05:07.042");
    // clang-format off
    QTest::newRow("发送 from a request")
        << "request" << "01 03 00 28 00 01" << QStringList{"发送: " + t, "01 03 00 28 00 01 04 02"}
        << QStringList{"发送: ", "01 03 00 28 00 01 04 02"};
    // frame() appends the checksum: 01 03 02 00 05 becomes 01 03 02 00 05 78 47, which is why the
    // expected line is two bytes longer than the text column.
    QTest::newRow("接收 from a reply")
        << "reply" << "01 03 02 00 05" << QStringList{"接收: " + t, "01 03 02 00 05 78 47"}
        << QStringList{"接收: ", "01 03 02 00 05 78 47"};
    // hex() adds nothing, so the frame ends in 00 00 where the right checksum is 78 47, and the
    // line is headed as a checksum error.
    QTest::newRow("接收(校验错误) from a garbled reply")
        << "garbled" << "01 03 02 00 05 00 00" << QStringList{"接收(校验错误): " + t, "01 03 02 00 05 00 00"}
        << QStringList{"接收(校验错误): ", "01 03 02 00 05 00 00"};
    // Two stamped lines come from one request. "发送: " already ends in a blank and takes the time
    // directly, while "无应答" has none and needs one put in between.
    QTest::newRow("无应答 after a request") << "silence" << "01 03 00 28 00 01"
                                         << QStringList{"发送: " + t, "01 03 00 28 00 01 04 02", "无应答 " + t}
                                         << QStringList{"发送: ", "01 03 00 28 00 01 04 02", "无应答"};
    QTest::newRow("接收(校验错误)")
        << "log" << "接收(校验错误): \r\n01 03 02 00 05 00 00" << QStringList{"接收(校验错误): " + t, "01 03 02 00 05 00 00"}
        << QStringList{"接收(校验错误): ", "01 03 02 00 05 00 00"};
    QTest::newRow("无应答") << "log" << "无应答" << QStringList{"无应答 " + t} << QStringList{"无应答"};
    QTest::newRow("丢弃") << "log" << "丢弃: \r\n55 55" << QStringList{"丢弃: " + t, "55 55"} << QStringList{"丢弃: ", "55 55"};
    // Ends in a colon and a blank just like the frame headings, yet gets no time: the heading's
    // word decides, not its shape.
    QTest::newRow("detection's answer") << "log" << "收到: \r\n    00 03" << QStringList{"收到: ", "    00 03"}
                                        << QStringList{"收到: ", "    00 03"};
    QTest::newRow("detection's progress") << "log" << "开始检测: COM-1, 波特率 = 300"
                                          << QStringList{"开始检测: COM-1, 波特率 = 300"}
                                          << QStringList{"开始检测: COM-1, 波特率 = 300"};
    // The heading has to stand at the start of the line to be stamped.
    QTest::newRow("a word inside a line") << "log" << "x 发送: " << QStringList{"x 发送: "} << QStringList{"x 发送: "};
    // clang-format on
}

void TestMonitorMenu::stampsFrameLines()
{
    QFETCH(QString, how);
    QFETCH(QString, text);
    QFETCH(QStringList, lines);
    QFETCH(QStringList, plain);

    MainFixture f;
    frmMain &w = *f.w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    // Produces the row's traffic once and returns just the lines it added, by counting the lines
    // beforehand. The same row can therefore be repeated in one window with the time off, on, and
    // off again.
    auto logOnce = [&] {
        const int before = int(MonitorLines(f.monitor()).size());
        if (how == QLatin1String("request"))
            w.tx->SendHexCommand(text);
        else if (how == QLatin1String("reply"))
            f.reply(frame(text));
        else if (how == QLatin1String("garbled"))
            f.reply(hex(text));
        else if (how == QLatin1String("silence")) {
            w.tx->SendHexCommand(text);
            // The tick is called by hand below, which would hide a timer that was never started.
            // The marker text matches no expected list, so that case fails the comparison.
            if (!w.tx->noReplyTimer().isActive())
                return QStringList{"<no-reply timer not armed>"};
            // Stands for the timeout running out, so the test does not have to wait for it.
            w.tx->onNoReplyTick();
        } else
            w.LogMonitor(text);
        return MonitorLines(f.monitor()).mid(before);
    };
    // Only the time of day changes; the fixture's date stays. It has to be set before the first
    // line is logged.
    f.clock.moment.setTime(QTime(9, 5, 7, 42));

    // Off by default.
    QCOMPARE(logOnce(), plain);
    QVERIFY(choose(w, QStringLiteral("显示时间")));
    QVERIFY(w.monitorMenu->showTime());
    QCOMPARE(logOnce(), lines);
    // The time of the moment the line is logged.
    f.clock.moment.setTime(QTime(23, 59, 59, 999));
    // Only the first line is compared here. For rows without a time the replacement changes
    // nothing, so those lines must still come out bare. value(0) yields an empty string if nothing
    // was logged, which fails the comparison instead of reading past the list.
    const QStringList later = logOnce();
    QCOMPARE(later.value(0),
             QString(lines.value(0)).replace(QStringLiteral("09:05:07.042"), QStringLiteral("23:59:59.999")));
    // The item toggles, so choosing it a second time turns the time off for lines logged from then
    // on.
    QVERIFY(choose(w, QStringLiteral("显示时间")));
    QCOMPARE(logOnce(), plain);
}

void TestMonitorMenu::saveWritesTheTextWithCrLf_data()
{
    QTest::addColumn<bool>("clearFirst");
    QTest::addColumn<bool>("showTime");
    QTest::addColumn<QByteArray>("existing"); // what the file held before
    QTest::addColumn<QByteArray>("expected");

    // Both checksums are part of the saved text: 04 02 for the request and 78 47 for the reply.
    const QByteArray exchange =
        QStringLiteral("发送: \r\n01 03 00 28 00 01 04 02\r\n接收: \r\n01 03 02 00 05 78 47\r\n").toUtf8();
    QTest::newRow("as opened, then an exchange") << false << false << QByteArray() << (kOpening.toUtf8() + exchange);
    // Clearing leaves one blank without a line end, so the file begins with " 发送: " and not with
    // an empty line.
    QTest::newRow("after CLR") << true << false << QByteArray() << (" " + exchange);
    QTest::newRow("with the time")
        << true << true << QByteArray()
        << QStringLiteral(
               " 发送: 09:05:07.000\r\n01 03 00 28 00 01 04 02\r\n接收: 09:05:07.000\r\n01 03 02 00 05 78 47\r\n")
               .toUtf8();
    // The old content is far longer than the new text. If the file were not truncated, a tail of x
    // bytes would remain and the comparison would fail.
    QTest::newRow("over a longer file") << true << false << QByteArray(4096, 'x') << (" " + exchange);
}

void TestMonitorMenu::saveWritesTheTextWithCrLf()
{
    QFETCH(bool, clearFirst);
    QFETCH(bool, showTime);
    QFETCH(QByteArray, existing);
    QFETCH(QByteArray, expected);

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("traffic.txt"));
    if (!existing.isEmpty()) {
        // The inner scope closes the file, and so flushes it, before the window writes to the same
        // path.
        QFile old(path);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write(existing);
    }
    MainFixture f;
    frmMain &w = *f.w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (clearFirst)
        QVERIFY(choose(w, QStringLiteral("清除")));
    // Ticked before the exchange, because the time is added as a line is logged.
    if (showTime)
        QVERIFY(choose(w, QStringLiteral("显示时间")));
    w.tx->SendHexCommand(QStringLiteral("01 03 00 28 00 01"));
    f.reply(frame(QStringLiteral("01 03 02 00 05")));

    // The path that the file question will return; it has to be set before "保存..." is chosen.
    f.files.answer = path;
    QVERIFY(choose(w, QStringLiteral("保存...")));
    QCOMPARE(f.files.requests.size(), 1);
    QCOMPARE(f.files.requests[0].title, QStringLiteral("保存通讯记录"));
    // The proposed name is made from the clock, 2024-03-06 09:05:07, in every row, whether or not
    // the lines show the time.
    QCOMPARE(QFileInfo(f.files.requests[0].defaultPath).fileName(), QStringLiteral("kvt4410-20240306-090507.txt"));
    QCOMPARE(readAll(path), expected);
    QVERIFY(f.messages.messages.isEmpty());
    // Saving leaves the monitor as it was.
    QCOMPARE(w.monitorMenu->fileText(), expected);
}

void TestMonitorMenu::saveCancelled()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    MainFixture f({1}, false);
    f.w->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    // An empty path is how the file question reports that the user cancelled.
    f.files.answer.clear();
    QVERIFY(choose(*f.w, QStringLiteral("保存...")));
    // The question must have been asked once; otherwise the checks for no message and unchanged
    // text would also pass if the menu item did nothing.
    QCOMPARE(f.files.requests.size(), 1);
    QVERIFY(f.messages.messages.isEmpty());
    QCOMPARE(f.monitor(), QStringLiteral("本软件不支持43000波特率\n自动查找功能只能接一个设备\n"));
}

void TestMonitorMenu::defaultFileInDocuments_data()
{
    QTest::addColumn<bool>("documents"); // the home folder has a documents folder
    QTest::newRow("documents folder") << true;
    QTest::newRow("none: the home folder") << false;
}

void TestMonitorMenu::defaultFileInDocuments()
{
    QFETCH(bool, documents);
    QTemporaryDir home;
    QVERIFY(home.isValid());
    if (documents)
        QVERIFY(QDir(home.path()).mkdir(QStringLiteral("Documents")));
    // On Unix, Qt takes the home folder from HOME, so pointing it at a temporary folder decides
    // whether a documents folder exists.
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("HOME", home.path().toLocal8Bit());
    // Runs even when a failing check returns early. Destruction goes in reverse order: the fixture
    // first, then HOME is put back, and the temporary folder is removed last.
    auto restore = qScopeGuard([&] { qputenv("HOME", oldHome); });

    MainFixture f({1}, false);
    // 07:08:09.500 on 2025-11-02 gives 20251102-070809: each part is zero-padded and the
    // milliseconds are dropped.
    f.clock.moment = QDateTime(QDate(2025, 11, 2), QTime(7, 8, 9, 500));
    // Called directly, so the window need not be shown and no menu is opened.
    f.w->monitorMenu->save();
    QCOMPARE(f.files.requests.size(), 1);
    const QString folder = documents ? QDir(home.path()).filePath(QStringLiteral("Documents")) : home.path();
    QCOMPARE(f.files.requests[0].defaultPath, QDir(folder).filePath(QStringLiteral("kvt4410-20251102-070809.txt")));
}

void TestMonitorMenu::saveFailureSaysWhyAndChangesNothing_data()
{
    QTest::addColumn<QString>("target"); // relative to a fresh folder
    QTest::addColumn<QString>("reason"); // empty: the system's own words
    QTest::newRow("folder that does not exist") << "missing/traffic.txt"
                                                << "文件夹不存在";
    // The target is itself a folder, so it cannot be opened for writing. The wording then comes
    // from the system and may differ between machines, so the test only requires that it is not
    // blank.
    QTest::newRow("a folder in the way") << "busy"
                                         << "";
}

void TestMonitorMenu::saveFailureSaysWhyAndChangesNothing()
{
    QFETCH(QString, target);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("busy")));
    // Hidden entries are listed too, so a temporary file left behind by the failed save would show
    // up in the comparison at the end.
    const QStringList before = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    MainFixture f({1}, false);
    f.w->show();
    QVERIFY(QTest::qWaitForWindowExposed(f.w.get()));
    const QString monitor = f.monitor();
    f.files.answer = dir.filePath(target);
    QVERIFY(choose(*f.w, QStringLiteral("保存...")));

    QCOMPARE(f.messages.messages.size(), 1);
    // The message is exactly two lines, the headline and the reason; a reason spread over several
    // lines would fail the size check.
    const QStringList text = f.messages.messages[0].text.split(QLatin1Char('\n'));
    QCOMPARE(text.size(), 2);
    QCOMPARE(text[0], QStringLiteral("保存失败!"));
    QVERIFY2(!text[1].trimmed().isEmpty(), "the system's reason");
    if (!reason.isEmpty())
        QCOMPARE(text[1], reason);
    QCOMPARE(f.messages.messages[0].title, QStringLiteral("警告"));
    QCOMPARE(f.monitor(), monitor);
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    QVERIFY(QFileInfo(dir.filePath(QStringLiteral("busy"))).isDir());
    // The listing above covers only the top level, so the inside of the blocking folder is checked
    // separately.
    QVERIFY(QDir(dir.filePath(QStringLiteral("busy"))).isEmpty());
}

void TestMonitorMenu::decodedLines_data()
{
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<QString>("request");
    QTest::addColumn<QString>("reply");
    QTest::addColumn<QString>("expected"); // the monitor after the opening lines
    // A read of register 00 1E with the answer 00 05. The decoded line in the first row names that
    // register and gives the value as 5.
    const QString read = QStringLiteral("发送: \r\n01 03 00 1E 00 01 E4 0C\r\n接收: \r\n01 03 02 00 05 78 47\r\n");
    // clang-format off
    QTest::newRow("ticked") << true << "01 03 00 1E 00 01" << "01 03 02 00 05" << read + "解码: 读 站地址 → 5\r\n";
    QTest::newRow("not ticked") << false << "01 03 00 1E 00 01" << "01 03 02 00 05" << read;
    // 83 is function 03 with the top bit set, which marks a Modbus exception; the next byte, 02,
    // is the code that the decoded line spells out.
    QTest::newRow("exception") << true << "01 03 00 20 00 01" << "01 83 02"
                               << "发送: \r\n01 03 00 20 00 01 85 C0\r\n接收: \r\n01 83 02 C0 F1\r\n解码: 异常 02: 非法数据地址\r\n";
    // Station 02 answers a request sent to station 01. The checksum is right, so the frame is
    // logged as received, but no decoded line follows even with the item ticked.
    QTest::newRow("reply of another station") << true << "01 03 00 1E 00 01" << "02 03 02 00 05"
                                              << "发送: \r\n01 03 00 1E 00 01 E4 0C\r\n接收: \r\n02 03 02 00 05 3C 47\r\n";
    // clang-format on
}

void TestMonitorMenu::decodedLines()
{
    QFETCH(bool, ticked);
    QFETCH(QString, request);
    QFETCH(QString, reply);
    QFETCH(QString, expected);
    MainFixture f;
    frmMain &w = *f.w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (ticked)
        QVERIFY(choose(w, QStringLiteral("显示解码")));
    QCOMPARE(w.monitorMenu->showDecodedAction()->isChecked(), ticked);
    w.tx->SendHexCommand(request);
    f.reply(frame(reply));
    QCOMPARE(QString::fromUtf8(w.monitorMenu->fileText()), kOpening + expected);
}

// "显示解码" is remembered: unticking stores it too, and the next window starts as stored.
void TestMonitorMenu::decodedIsRemembered()
{
    const QString key = QStringLiteral("kvt4410/Config/ShowDecoded");
    {
        MainFixture f;
        // With no key stored the item starts unticked, so this default comes from the absence of
        // the setting and not from a stored 0.
        QVERIFY(!f.settings.values.contains(key));
        QVERIFY(!f.w->monitorMenu->showDecodedAction()->isChecked());
        f.w->monitorMenu->showDecodedAction()->trigger();
        QCOMPARE(f.settings.values.value(key), QStringLiteral("1"));
        f.w->monitorMenu->showDecodedAction()->trigger();
        QCOMPARE(f.settings.values.value(key), QStringLiteral("0"));
    }
    for (const bool stored : {true, false}) {
        // The window is created later so that the setting is already in the store when the window
        // reads it.
        MainFixture f(MainFixture::WindowLater{}, {1});
        f.settings.values.insert(key, stored ? QStringLiteral("1") : QStringLiteral("0"));
        f.create();
        QCOMPARE(f.w->monitorMenu->showDecodedAction()->isChecked(), stored);
    }
}

void TestMonitorMenu::echoLines_data()
{
    QTest::addColumn<bool>("ticked");
    QTest::addColumn<bool>("echo");
    QTest::addColumn<QString>("expected"); // the monitor after the opening lines
    const QString sent = QStringLiteral("发送: \r\n01 03 00 1E 00 01 E4 0C\r\n");
    const QString got = QStringLiteral("接收: \r\n01 03 02 00 05 78 47\r\n");
    const QString found = QStringLiteral("适配器回显: 已自动处理\r\n");
    const QString echoLine = QStringLiteral("回显: \r\n01 03 00 1E 00 01 E4 0C\r\n");
    // clang-format off
    QTest::newRow("echo, ticked") << true << true << sent + found + echoLine + got + sent + echoLine + got;
    QTest::newRow("echo, not ticked") << false << true << sent + found + got + sent + got;
    QTest::newRow("no echo, ticked") << true << false << sent + got + sent + got;
    // clang-format on
}

// An echoing adapter on the window's line: found once, the echo shown only while ticked, the
// station address decoded as on a line without echo.
void TestMonitorMenu::echoLines()
{
    QFETCH(bool, ticked);
    QFETCH(bool, echo);
    QFETCH(QString, expected);
    MainFixture f;
    frmMain &w = *f.w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    if (ticked)
        QVERIFY(choose(w, QStringLiteral("显示回显")));
    QCOMPARE(w.monitorMenu->showEchoAction()->isChecked(), ticked);
    // Two rounds are needed to show that the echo is announced once yet still handled in the next
    // exchange.
    for (int round = 0; round < 2; ++round) {
        w.tx->SendHexCommand(QStringLiteral("01 03 00 1E 00 01"));
        // Echo and reply arrive in one delivery, so the receiver has to split them itself. The
        // echo repeats the request byte for byte, including its checksum E4 0C.
        f.reply((echo ? frame("01 03 00 1E 00 01") : QByteArray()) + frame("01 03 02 00 05"));
    }
    QCOMPARE(QString::fromUtf8(w.monitorMenu->fileText()), kOpening + expected);
}

void TestMonitorMenu::echoIsRemembered()
{
    const QString key = QStringLiteral("kvt4410/Config/ShowEcho");
    {
        MainFixture f;
        QVERIFY(!f.settings.values.contains(key));
        QVERIFY(!f.w->monitorMenu->showEchoAction()->isChecked());
        f.w->monitorMenu->showEchoAction()->trigger();
        QCOMPARE(f.settings.values.value(key), QStringLiteral("1"));
        // The setting has to reach the transmitter as well as the store, since ticking the item
        // changes what is logged from then on.
        QVERIFY(f.w->tx->ShowEcho);
        f.w->monitorMenu->showEchoAction()->trigger();
        QCOMPARE(f.settings.values.value(key), QStringLiteral("0"));
    }
    for (const bool stored : {true, false}) {
        MainFixture f(MainFixture::WindowLater{}, {1});
        f.settings.values.insert(key, stored ? QStringLiteral("1") : QStringLiteral("0"));
        f.create();
        QCOMPARE(f.w->monitorMenu->showEchoAction()->isChecked(), stored);
        // A stored value has to be applied to the transmitter at start-up, not just shown as a
        // tick in the menu.
        QCOMPARE(f.w->tx->ShowEcho, stored);
    }
}

// Supplies main() with a QApplication, which the widgets need, and runs the slots above.
QTEST_MAIN(TestMonitorMenu)
#include "test_monitormenu.moc"
