// The trend written to a file as it polls: every sample on the disk as it comes, a new file at
// each clock hour, the settings key that marks a file being written, a write that fails said
// once while polling goes on, and a file read back with its cut-off last line left out.
#include "fakes.h"
#include "mainfixture.h"
#include "virtualclock.h"
#include "window/trend/trendfile.h"
#include "window/trend/trendlauncher.h"
#include "window/trend/trendwindow.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using kvt::trend::Sample;
using kvt::trend::TrendDeps;
using kvt::trend::TrendWindow;

namespace {

// Two seconds before a clock hour, in local time: samples one second apart fall at 10:59:58,
// 10:59:59 and 11:00:00, so the third is the first of the new hour.
const qint64 kT0 = QDateTime(QDate(2026, 12, 31), QTime(10, 59, 58)).toMSecsSinceEpoch();

// A file that can't be opened gives a text that no test expects, so a missing file is never taken
// for an empty one.
QByteArray ReadAll(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(none)");
}

// A trend window whose messages, questions, file dialogs, settings, clock and timers are all held
// by the test. The callbacks given to the window capture this rig, so it must stay where it was
// built.
struct FileRig
{
    kvt::test::RecordingMessageSink messages;
    QStringList questions;
    kvt::test::RecordingFileDialogs files;
    QMap<QString, QString> settings;
    QStringList keyChanges; // "key=value" as saved
    qint64 now = kT0;
    kvt::test::VirtualClock ticks; // the once-a-second sync
    QTemporaryDir dir;
    // Declared last and so destroyed first: the window goes while the settings, timers and folder
    // that it may use on closing still exist.
    std::unique_ptr<TrendWindow> w;

    explicit FileRig(bool record = true, bool hourly = false)
    {
        // The window reads its settings as it is built, so they are filled in first. An empty text
        // stands for off, the same as a key never saved.
        settings[QStringLiteral("RecordToFile")] = record ? QStringLiteral("1") : QString();
        settings[QStringLiteral("HourlyFiles")] = hourly ? QStringLiteral("1") : QString();
        TrendDeps d(messages, files);
        // Every question is noted and answered no, so a close that has to ask leaves the window
        // open.
        d.confirm = [this](const QString &q) {
            questions << q;
            return false;
        };
        // Read afresh at each call, so moving the rig's time moves the window's time with it.
        d.now = [this] { return now; };
        d.exportFolder = dir.path();
        d.setting = [this](const QString &key) { return settings.value(key); };
        d.saveSetting = [this](const QString &key, const QString &value) {
            settings[key] = value;
            keyChanges << key + QLatin1Char('=') + value;
        };
        d.timers = &ticks;
        w = std::make_unique<TrendWindow>(std::move(d));
    }
    QString path(const QString &name) const { return QDir(dir.path()).filePath(name); }
    // A sample now, then a second goes by (the sync timer's tick among it).
    Sample add(int ch1, int ch2, bool fault2 = false)
    {
        // Stamped with the time before the second passes: calls in a row give samples exactly 1000
        // ms apart, the first at the rig's current time.
        Sample s;
        s.ms = now;
        s.raw = {ch1, ch2};
        s.missing = fault2 ? 2 : 0;
        w->addSample(s);
        pass(1000);
        return s;
    }
    void pass(qint64 ms)
    {
        // The time moves before the timers run, so a callback that asks for the time sees the end
        // of the step.
        now += ms;
        ticks.advance(ms);
    }
    // With no file open the count is -1, which keeps that case apart from a file not yet synced.
    int syncs() const { return w->recordFile() ? w->recordFile()->file().syncs() : -1; }
};

} // namespace

// The tests make their own folder and window, so each starts without files, settings or a mark
// left by another.
class TestTrendFile : public QObject
{
    Q_OBJECT

private slots:
    void recoveryQuestionAtStartUp_data()
    {
        QTest::addColumn<bool>("yes");
        QTest::newRow("是") << true;
        QTest::newRow("否") << false;
    }
    void recoveryQuestionAtStartUp()
    {
        QFETCH(bool, yes);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("kvt4410-trend-20261231-100000.csv"));
        // Two whole lines and a third that breaks off inside its time, as a program stopped in the
        // middle of a write would leave it. The second line has no CH2 value, which must come back
        // as a fault.
        const QByteArray text = "time,ch1,ch2\n2026-12-31T10:00:00.000,25.3,62.0\n"
                                "2026-12-31T10:00:01.000,25.4,\n2026-12-31T10:00:0";
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text);
        }
        // The main window isn't built until create(), which leaves time to put the mark in the
        // settings and the answer in place.
        kvt::test::MainFixture f(kvt::test::MainFixture::WindowLater{}, {1});
        const QString key = QStringLiteral("kvt4410/Trend/RecordingFile");
        f.settings.values.insert(key, path);
        f.askAnswer = yes;
        f.create();
        QVERIFY(f.asked.isEmpty()); // asked once the window is up, not while it is built
        // The question waits in the event queue. Without this call it would never be asked, and
        // the checks below would see an empty list.
        QCoreApplication::processEvents();
        QCOMPARE(f.asked,
                 QStringList{QStringLiteral("恢复记录|发现未完成的曲线记录:") + QDir::toNativeSeparators(path)
                             + QStringLiteral("\n是否载入?")});
        // Asked once: the mark is gone whatever the answer, the file stays as it was.
        QCOMPARE(f.settings.values.value(key), QString());
        QCOMPARE(ReadAll(path), text);
        kvt::trend::TrendWindow *tw = f.w->trend->window();
        if (!yes) {
            // Answering no must not even create the trend window, let alone show an empty one.
            QVERIFY(!tw);
            return;
        }
        QVERIFY(tw && tw->isVisible());
        // The cut-off third line is not loaded, so the record ends with the sample at 10:00:01.
        QCOMPARE(tw->record().size(), 2);
        QCOMPARE(tw->record().at(1).value(0), 25.4);
        QVERIFY(!tw->record().at(1).has(1));
        // Loaded from a file: nothing to export, closing asks nothing.
        QVERIFY(tw->close());
        QVERIFY(f.messages.messages.isEmpty());
    }

    void noQuestionWithoutAFileLeft()
    {
        kvt::test::MainFixture f(kvt::test::MainFixture::WindowLater{}, {1});
        // A mark whose file no longer exists has nothing to load, so it must lead neither to a
        // question nor to a trend window.
        f.settings.values.insert(QStringLiteral("kvt4410/Trend/RecordingFile"), QStringLiteral("/nonexistent/t.csv"));
        f.create();
        QCoreApplication::processEvents();
        QVERIFY(f.asked.isEmpty());
        QVERIFY(!f.w->trend->window());
    }

    void controlsAndTheirSettings()
    {
        FileRig off(false);
        QCOMPARE(off.w->RecordToFile->text(), QStringLiteral("记录到文件"));
        QCOMPARE(off.w->ChooseFile->text(), QStringLiteral("文件..."));
        QCOMPARE(off.w->HourlyFiles->text(), QStringLiteral("每小时新文件"));
        QVERIFY(!off.w->RecordToFile->isChecked());
        QVERIFY(!off.w->HourlyFiles->isChecked());
        // Ticking a box saves its setting at once, without polling or closing the window.
        off.w->RecordToFile->setChecked(true);
        off.w->HourlyFiles->setChecked(true);
        QCOMPARE(off.settings.value(QStringLiteral("RecordToFile")), QStringLiteral("1"));
        QCOMPARE(off.settings.value(QStringLiteral("HourlyFiles")), QStringLiteral("1"));
        // A second rig with both settings on shows the other direction: saved values tick the
        // boxes of a new window.
        FileRig on(true, true);
        QVERIFY(on.w->RecordToFile->isChecked());
        QVERIFY(on.w->HourlyFiles->isChecked());
    }

    void everySampleWrittenAsItComesAndSyncedOnTheSecond()
    {
        FileRig r;
        r.files.answer = r.path(QStringLiteral("bench.csv"));
        r.w->ChooseFile->click();
        QCOMPARE(r.files.requests.size(), 1);
        // The suggested name carries the rig's time, 10:59:58, and lies in the export folder.
        QCOMPARE(r.files.requests.first().defaultPath, r.path(QStringLiteral("kvt4410-trend-20261231-105958.csv")));
        r.w->StartStop->click();
        // Marked as being written from the start, before the first sample.
        QCOMPARE(r.settings.value(QStringLiteral("RecordingFile")), r.path(QStringLiteral("bench.csv")));
        QByteArray expected("time,ch1,ch2\n");
        QCOMPARE(ReadAll(r.path(QStringLiteral("bench.csv"))), expected);
        // The header has reached the file but is not yet forced to the disk: opening makes no sync
        // of its own.
        QCOMPARE(r.syncs(), 0);
        for (int i = 0; i < 3; ++i) {
            // The sample is built by hand because add() would let the second pass, and the file
            // has to be looked at before that.
            Sample s;
            s.ms = r.now;
            s.raw = {250 + i, 620};
            s.missing = i == 1 ? 2 : 0;
            r.w->addSample(s);
            expected += kvt::trend::CsvLine(s);
            // Read by another handle straight after the sample: it is the system's already,
            // so a killed program loses none of it; on the disk at the clock's next second.
            QCOMPARE(ReadAll(r.path(QStringLiteral("bench.csv"))), expected);
            QCOMPARE(r.syncs(), i);
            // One millisecond short of the second nothing is synced yet. The next one completes
            // it, so sample i brings the count from i to i + 1.
            r.pass(999);
            QCOMPARE(r.syncs(), i);
            r.pass(1);
            QCOMPARE(r.syncs(), i + 1);
            QVERIFY(!r.w->recordFile()->file().dirty());
        }
        // A second with nothing new costs no sync.
        r.pass(1000);
        QCOMPARE(r.syncs(), 3);
        // Part 0 is the header, so part 2 is the second sample, at 10:59:59. Its CH2 fault leaves
        // the line ending in a comma.
        QCOMPARE(expected.split('\n').at(2), QByteArrayLiteral("2026-12-31T10:59:59.000,25.1,"));
        // The columns and decimals of the export.
        QCOMPARE(ReadAll(r.path(QStringLiteral("bench.csv"))), kvt::trend::CsvText(r.w->record()));
        // Samples on the disk count as exported: closing asks nothing.
        r.w->show();
        // The rig answers no to questions, so the window closes only because none was needed.
        // Closing also ends the file and clears its mark.
        QVERIFY(r.w->close());
        QVERIFY(r.questions.isEmpty());
        QCOMPARE(r.settings.value(QStringLiteral("RecordingFile")), QString());
        QVERIFY(r.messages.messages.isEmpty());
    }

    void stoppingEndsTheFileAndItsMark()
    {
        FileRig r;
        r.w->StartStop->click();
        const QString first = r.settings.value(QStringLiteral("RecordingFile"));
        // No file was chosen, so recording takes the default name, made from the time at which
        // polling started.
        QCOMPARE(first, r.path(QStringLiteral("kvt4410-trend-20261231-105958.csv")));
        r.add(1, 1);
        r.w->StartStop->click();
        QVERIFY(!r.w->recordFile());
        QCOMPARE(r.settings.value(QStringLiteral("RecordingFile")), QString());
        r.add(2, 2); // not polling: not written
        // Two line ends: the header and the first sample. The sample added after the stop is
        // missing from the file.
        QCOMPARE(ReadAll(first).count('\n'), 2);
        // Ticked off while polling: the file stops, polling goes on.
        r.w->StartStop->click();
        QVERIFY(r.w->recordFile());
        r.w->RecordToFile->setChecked(false);
        QVERIFY(!r.w->recordFile());
        QVERIFY(r.w->polling());
        QCOMPARE(r.settings.value(QStringLiteral("RecordingFile")), QString());
        // The port closed: the same.
        r.w->RecordToFile->setChecked(true);
        // Ticking the box while polling opens a file at once, without waiting for the next start.
        QVERIFY(r.w->recordFile());
        r.w->stopPolling(QStringLiteral("串口已关闭,轮询已停止"));
        QVERIFY(!r.w->recordFile());
        QCOMPARE(r.settings.value(QStringLiteral("RecordingFile")), QString());
    }

    void aNewFileAtEachClockHour()
    {
        FileRig r(true, true);
        r.files.answer = r.path(QStringLiteral("oven.csv"));
        r.w->ChooseFile->click();
        r.w->StartStop->click();
        const QString ten = r.path(QStringLiteral("oven-20261231-10.csv"));
        const QString eleven = r.path(QStringLiteral("oven-20261231-11.csv"));
        // With hourly files the chosen name is only a base: oven.csv itself isn't marked, the name
        // with date and hour is.
        QCOMPARE(r.settings.value(QStringLiteral("RecordingFile")), ten);
        const Sample a = r.add(1, 1); // 10:59:58
        const Sample b = r.add(2, 2); // 10:59:59
        // The clock already reads 11:00:00 here, since add() let a second pass. The file changes
        // with the first sample of the new hour and not with the clock, so an hour without samples
        // leaves no empty file.
        QVERIFY(!QFile::exists(eleven));
        const Sample c = r.add(3, 3); // 11:00:00
        QCOMPARE(ReadAll(ten), "time,ch1,ch2\n" + kvt::trend::CsvLine(a) + kvt::trend::CsvLine(b));
        QCOMPARE(ReadAll(eleven), "time,ch1,ch2\n" + kvt::trend::CsvLine(c));
        // The mark moves with the file, so after a crash the hour being written is offered and not
        // the finished one.
        QCOMPARE(r.settings.value(QStringLiteral("RecordingFile")), eleven);
        // A name without an extension gets .csv. Otherwise the date and hour go in front of the
        // last extension only, so dots in a folder or earlier in the name are kept.
        QCOMPARE(kvt::trend::HourlyPath(QStringLiteral("/d/log"), c.ms), QStringLiteral("/d/log-20261231-11.csv"));
        QCOMPARE(kvt::trend::HourlyPath(QStringLiteral("/d.x/log.v2.csv"), c.ms),
                 QStringLiteral("/d.x/log.v2-20261231-11.csv"));
    }

    void aFailedWriteIsSaidOnceAndPollingGoesOn_data()
    {
        QTest::addColumn<bool>("atTheHour");
        QTest::newRow("the chosen file") << false;
        QTest::newRow("the next hour's file") << true;
    }
    void aFailedWriteIsSaidOnceAndPollingGoesOn()
    {
        // Names no one can write, root included: a path under a regular file, or a folder.
        QFETCH(bool, atTheHour);
        FileRig r(true, atTheHour);
        // A regular file called file means that nothing can be created at file/trend.csv, whatever
        // rights the test runs with.
        QFile blocker(r.path(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        if (atTheHour)
            QVERIFY(QDir(r.dir.path()).mkdir(QStringLiteral("oven-20261231-11.csv")));
        r.files.answer = r.path(atTheHour ? QStringLiteral("oven.csv") : QStringLiteral("file/trend.csv"));
        r.w->ChooseFile->click();
        r.w->StartStop->click();
        r.add(1, 1); // 10:59:58
        r.add(2, 2);
        // The chosen file fails before or at the first samples, so its message is already there.
        // In the hourly case the file for ten o'clock takes both samples and nothing has failed
        // yet.
        QCOMPARE(r.messages.messages.size(), atTheHour ? 0 : 1);
        r.add(3, 3); // 11:00:00
        r.add(4, 4);
        // After the failure the file is given up and not tried again with each sample, or the user
        // would get a message every second.
        QCOMPARE(r.messages.messages.size(), 1);
        const QStringList lines = r.messages.messages.first().text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], QStringLiteral("记录文件写入失败!"));
        QVERIFY(!lines[1].isEmpty());
        QVERIFY(r.w->polling());
        QVERIFY(!r.w->recordFile());
        // All four samples stay in memory, so those that never reached a file can still be
        // exported.
        QCOMPARE(r.w->record().size(), 4);
        QCOMPARE(r.settings.value(QStringLiteral("RecordingFile")), QString());
        if (atTheHour) // the hour before is whole
            QCOMPARE(kvt::trend::ParseCsv(ReadAll(r.path(QStringLiteral("oven-20261231-10.csv")))).size(), size_t(2));
        // Samples on no disk: closing asks.
        r.w->show();
        // The rig's answer to the question is no, so the window has to refuse to close.
        QVERIFY(!r.w->close());
        QCOMPARE(r.questions, QStringList{QStringLiteral("有未导出的数据,确定关闭?")});
    }

    void aCutOffLastLineIsLeftOut_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<int>("samples");
        const QByteArray head = "time,ch1,ch2\n2026-12-31T10:00:00.000,25.3,62.0\n";
        // clang-format off
        QTest::newRow("whole")                << head << 1;
        QTest::newRow("cut in the time")      << head + "2026-12-31T10:0" << 1;
        QTest::newRow("cut in a value")       << head + "2026-12-31T10:00:01.000,25.4,6" << 1;
        // The last value looks complete, but without a line end it can't be told from the start of
        // a longer one such as 62.15. Only the line end makes a line count.
        QTest::newRow("cut before its end")   << head + "2026-12-31T10:00:01.000,25.4,62.1" << 1;
        QTest::newRow("a fault, hundredths")  << head + "2026-12-31T10:00:01.000,,62.15\n" << 2;
        QTest::newRow("header only")          << QByteArray("time,ch1,ch2\n") << 0;
        // Both bad lines have their line ends. They are skipped one by one, and the good line
        // before them is still read.
        QTest::newRow("not a sample")         << head + "garbage,1,2\n2026-12-31T10:00:02.000,x,1.0\n" << 1;
        // clang-format on
    }
    void aCutOffLastLineIsLeftOut()
    {
        QFETCH(QByteArray, text);
        QFETCH(int, samples);
        const auto got = kvt::trend::ParseCsv(text);
        QCOMPARE(int(got.size()), samples);
        if (samples == 0)
            return;
        QCOMPARE(got.front().ms, QDateTime(QDate(2026, 12, 31), QTime(10, 0, 0)).toMSecsSinceEpoch());
        QCOMPARE(got.front().value(0), 25.3);
        // Only the row with a fault gives two samples. An empty field becomes a fault, and 62.15
        // sets two decimals and the raw reading 6215, so writing it out again gives the same text.
        if (samples == 2) {
            QVERIFY(!got[1].has(0));
            QCOMPARE(got[1].decimals, std::uint8_t(2));
            QCOMPARE(got[1].raw[1], 6215);
        }
    }

    void appendingAfterACutOffLineDropsIt_data()
    {
        // The second column is what must stand in front of the new sample. Whole lines are kept
        // byte for byte, and a header that is cut off or absent is written in full.
        QTest::addColumn<QByteArray>("before");
        QTest::addColumn<QByteArray>("kept");
        const QByteArray whole = "time,ch1,ch2\n2026-12-31T10:00:00.000,25.3,62.0\n";
        // clang-format off
        QTest::newRow("cut in a line")   << whole + "2026-12-31T10:00:01.000,25.4," << whole;
        QTest::newRow("whole lines")     << whole                                   << whole;
        QTest::newRow("cut in the header") << QByteArray("time,ch")                 << QByteArray("time,ch1,ch2\n");
        QTest::newRow("empty")           << QByteArray()                            << QByteArray("time,ch1,ch2\n");
        // clang-format on
    }
    void appendingAfterACutOffLineDropsIt()
    {
        // The cut-off line would read as a sample with CH2 in error: it goes, and the file
        // stays CSV of whole lines, with one header.
        QFETCH(QByteArray, before);
        QFETCH(QByteArray, kept);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("t.csv"));
        {
            QFile f(path);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(before);
        }
        // With false the file keeps the given name, so the result can be read back from the same
        // path.
        kvt::trend::TrendFile file(path, false);
        Sample s;
        s.ms = QDateTime(QDate(2026, 12, 31), QTime(10, 0, 2)).toMSecsSinceEpoch();
        s.raw = {251, 621};
        QString why;
        // The old text has to be put right before the new line is written, or the sample would be
        // joined to the cut-off one and both would be lost.
        QVERIFY(file.open(s.ms, &why));
        QVERIFY(file.append(s, &why));
        QCOMPARE(ReadAll(path), kept + "2026-12-31T10:00:02.000,25.1,62.1\n");
    }
};

// These tests build real windows and click their buttons, so they need a full GUI application and
// not just the core one.
QTEST_MAIN(TestTrendFile)
#include "test_trendfile.moc"
