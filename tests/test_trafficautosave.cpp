// "自动保存通讯记录": the folder asked for once, every monitor line in the day's file with the PC
// time, on the disk within a second, a new file at midnight, a failed write said once.
#include "mainfixture.h"
#include "window/shell/monitormenu.h"
#include "window/shell/trafficautosave.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace kvt;
using namespace kvt::test;

namespace {

// An unreadable or missing file comes back as "(none)", so a failed comparison tells it apart from
// a file that exists but is empty.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

// Sets the wall clock that dates the file name and stamps the lines; the sync timer is stepped
// apart from it, with f.ticks.advance(). A test that never calls At() runs at 2024-03-06
// 09:05:07.000.
void At(MainFixture &f, int day, const QTime &t) { f.clock.moment = QDateTime(QDate(2024, 3, day), t); }

} // namespace

// Clock, timer, settings, file dialog and messages are the fixture's and are set or read directly;
// the saved files are real ones in a temporary folder.
class TestTrafficAutosave : public QObject
{
    Q_OBJECT

private slots:
    void anItemAfterTheOthers()
    {
        MainFixture f;
        const auto actions = f.w->monitorMenu->menu()->actions();
        QCOMPARE(actions.last(), f.w->trafficAutosave->action());
        QCOMPARE(actions.last()->text(), QStringLiteral("自动保存通讯记录"));
        QVERIFY(actions.last()->isCheckable());
        QVERIFY(!actions.last()->isChecked());
        // Pins the echo item as the direct neighbour. A separator is an action too, so one put
        // between the two would fail here.
        QCOMPARE(actions.indexOf(f.w->monitorMenu->showEchoAction()), actions.size() - 2);
    }

    // One session told in order: the request count, the file texts and the sync count all build on
    // the steps before, so a step can't be moved or dropped alone.
    void everyLineInTheDaysFileWithinASecond()
    {
        QTemporaryDir dir;
        MainFixture f;
        QAction *a = f.w->trafficAutosave->action();
        // Cancelled: nothing is saved, nothing remembered.
        a->trigger();
        // Triggering a checkable action checks it first, so a cancelled dialog has to take the
        // check mark back.
        QVERIFY(!a->isChecked());
        QCOMPARE(f.files.requests.size(), 1);
        QCOMPARE(f.files.requests.first().title, QStringLiteral("自动保存通讯记录"));
        QVERIFY(f.files.requests.first().defaultPath.endsWith(QStringLiteral("/kvt4410-traffic-20240306.txt")));

        f.files.answer = dir.filePath(QStringLiteral("kvt4410-traffic-20240306.txt"));
        a->trigger();
        QVERIFY(a->isChecked());
        // The dialog answers with a file, but only its folder is kept, as the file name changes
        // with the day.
        QCOMPARE(f.settings.values.value(QStringLiteral("kvt4410/Monitor/AutoSaveFolder")), dir.path());
        QCOMPARE(f.settings.values.value(QStringLiteral("kvt4410/Monitor/AutoSave")), QStringLiteral("1"));

        At(f, 6, QTime(23, 59, 58, 250));
        f.w->LogMonitor(QStringLiteral("发送: "));
        f.w->LogMonitor(QStringLiteral("01 03 00 28 00 02 44 03"));
        f.w->LogMonitor(QStringLiteral("接收: \r\n01 03 04 00 FD 02 6C 2A 2B"));
        const QString day1 = dir.filePath(QStringLiteral("kvt4410-traffic-20240306.txt"));
        // Three calls make four lines: the line break inside the third call starts a new line,
        // which gets a stamp of its own.
        const QByteArray day1Text("23:59:58.250 发送: \r\n23:59:58.250 01 03 00 28 00 02 44 03\r\n"
                                  "23:59:58.250 接收: \r\n23:59:58.250 01 03 04 00 FD 02 6C 2A 2B\r\n");
        // Written as shown (a killed program loses none), on the disk at the next tick.
        QCOMPARE(ReadAll(day1), day1Text);
        QCOMPARE(f.w->trafficAutosave->file().syncs(), 0);
        // Both sides of the interval: still no sync one millisecond before kSyncMs, exactly one
        // when it is reached.
        f.ticks.advance(TrafficAutosave::kSyncMs - 1);
        QCOMPARE(f.w->trafficAutosave->file().syncs(), 0);
        f.ticks.advance(1);
        QCOMPARE(f.w->trafficAutosave->file().syncs(), 1);
        f.ticks.advance(TrafficAutosave::kSyncMs);
        QCOMPARE(f.w->trafficAutosave->file().syncs(), 1); // nothing new, no sync
        QCOMPARE(ReadAll(day1), day1Text);
        // The time on every line, "显示时间" or not; after midnight the next day's file.
        f.w->monitorMenu->showTimeAction()->setChecked(true);
        At(f, 7, QTime(0, 0, 0, 125));
        f.w->LogMonitor(QStringLiteral("无应答"));
        f.ticks.advance(TrafficAutosave::kSyncMs);
        // The time stands twice: in front from the saved file's own stamp, at the end from "显示时间",
        // which is now on.
        QCOMPARE(ReadAll(dir.filePath(QStringLiteral("kvt4410-traffic-20240307.txt"))),
                 QByteArray("00:00:00.125 无应答 00:00:00.125\r\n"));
        QCOMPARE(ReadAll(day1), day1Text);
        QCOMPARE(f.w->trafficAutosave->file().path(), dir.filePath(QStringLiteral("kvt4410-traffic-20240307.txt")));
        QVERIFY(f.messages.messages.isEmpty());
        // Off: nothing more.
        a->trigger();
        f.w->LogMonitor(QStringLiteral("发送: "));
        f.ticks.advance(TrafficAutosave::kSyncMs);
        // The one line break is that of "无应答"; the line logged while off added none.
        QCOMPARE(ReadAll(dir.filePath(QStringLiteral("kvt4410-traffic-20240307.txt"))).count('\n'), 1);
        // On again: the folder is not asked for twice.
        a->trigger();
        // The two requests are the cancelled one and the answered one; switching on again adds no
        // third.
        QCOMPARE(f.files.requests.size(), 2);
    }

    void rememberedAcrossStarts()
    {
        QTemporaryDir dir;
        // The window is built only by f.create(), so the settings can be in place before it reads
        // them.
        MainFixture f(MainFixture::WindowLater{}, {1});
        f.settings.values.insert(QStringLiteral("kvt4410/Monitor/AutoSave"), QStringLiteral("1"));
        f.settings.values.insert(QStringLiteral("kvt4410/Monitor/AutoSaveFolder"), dir.path());
        f.create();
        QVERIFY(f.w->trafficAutosave->action()->isChecked());
        f.w->LogMonitor(QStringLiteral("发送: "));
        f.ticks.advance(TrafficAutosave::kSyncMs);
        QCOMPARE(ReadAll(dir.filePath(QStringLiteral("kvt4410-traffic-20240306.txt"))),
                 QByteArray("09:05:07.000 发送: \r\n"));
        QVERIFY(f.files.requests.isEmpty());
    }

    void aFailedWriteIsSaidOnce()
    {
        QTemporaryDir dir;
        // A plain file stands where the folder should be, so no day's file can be created beneath
        // it.
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        MainFixture f(MainFixture::WindowLater{}, {1});
        f.settings.values.insert(QStringLiteral("kvt4410/Monitor/AutoSave"), QStringLiteral("1"));
        f.settings.values.insert(QStringLiteral("kvt4410/Monitor/AutoSaveFolder"),
                                 dir.filePath(QStringLiteral("file")));
        f.create();
        // Three lines and three ticks, so a failure told per line or per tick would give more than
        // one message.
        for (int i = 0; i < 3; ++i) {
            f.w->LogMonitor(QStringLiteral("发送: "));
            f.ticks.advance(TrafficAutosave::kSyncMs);
        }
        QCOMPARE(f.messages.messages.size(), 1);
        QVERIFY(f.messages.messages.first().text.startsWith(QStringLiteral("记录文件写入失败!\n")));
        QVERIFY(!f.w->trafficAutosave->action()->isChecked());
        QCOMPARE(f.w->txtMonitor->toPlainText().count(QStringLiteral("发送: ")), 3); // the monitor goes on
    }
};

QTEST_MAIN(TestTrafficAutosave)
#include "test_trafficautosave.moc"
