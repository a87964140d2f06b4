// The trend window on its own: its controls, the figures it shows, the questions it asks before
// throwing samples away, and its exports, including a write that fails.
#include "fakes.h"
#include "mainfixture.h"
#include "window/trend/trendwindow.h"

#include <QChartView>
#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using kvt::trend::Sample;
using kvt::trend::TrendDeps;
using kvt::trend::TrendWindow;

namespace {

const qint64 kT0 = QDateTime(QDate(2026, 12, 31), QTime(6, 24, 48)).toMSecsSinceEpoch();

struct Rig
{
    kvt::test::RecordingMessageSink messages;
    QStringList questions;
    bool answer = true;
    kvt::test::RecordingFileDialogs files;
    QString &chosen = files.answer;
    qint64 now = kT0;
    std::unique_ptr<TrendWindow> w;

    explicit Rig(qsizetype capacity = 1000000)
    {
        TrendDeps d{messages,
                    [this](const QString &q) {
                        questions << q;
                        return answer;
                    },
                    files,
                    [this] { return now; },
                    QStringLiteral("/home/user/Documents"),
                    capacity};
        w = std::make_unique<TrendWindow>(std::move(d));
    }
    QStringList dialogs() const
    {
        QStringList out;
        for (const auto &r : files.requests)
            out << r.title + QLatin1Char('|') + r.defaultPath;
        return out;
    }
    void add(int ch1, int ch2, bool fault2 = false, int decimals = 1)
    {
        Sample s;
        s.ms = now;
        s.raw = {ch1, ch2};
        s.decimals = std::uint8_t(decimals);
        s.missing = fault2 ? 2 : 0;
        w->addSample(s);
        // The figures and curves follow once the event loop runs.
        QVERIFY(w->refreshPending());
        QCoreApplication::processEvents();
        QVERIFY(!w->refreshPending());
        now += 1000;
    }
};

} // namespace

class TestTrendWindow : public QObject
{
    Q_OBJECT

private slots:
    void controls()
    {
        Rig r;
        TrendWindow &w = *r.w;
        QCOMPARE(w.windowTitle(), QStringLiteral("实时曲线"));
        QVERIFY(w.isWindow());
        QCOMPARE(w.StartStop->text(), QStringLiteral("开始"));
        QCOMPARE(w.Period->minimum(), 1000);
        QCOMPARE(w.Period->maximum(), 60000);
        QCOMPARE(w.Period->value(), 1000);
        QStringList spans;
        for (int i = 0; i < w.Span->count(); ++i)
            spans << w.Span->itemText(i);
        QCOMPARE(spans, (QStringList{"1分钟", "10分钟", "1小时", "全部"}));
        QCOMPARE(w.Span->currentText(), QStringLiteral("10分钟"));
        QVERIFY(!w.LogToMonitor->isChecked());
        QCOMPARE(w.ClearButton->text(), QStringLiteral("清除"));
        QCOMPARE(w.ExportCsv->text(), QStringLiteral("导出CSV..."));
        QCOMPARE(w.SavePng->text(), QStringLiteral("保存图片..."));
    }

    void startAndStopAskTheCycle()
    {
        Rig r;
        TrendWindow &w = *r.w;
        QSignalSpy start(&w, &TrendWindow::startRequested);
        QSignalSpy stop(&w, &TrendWindow::stopRequested);
        w.Period->setValue(2500);
        w.StartStop->click();
        QCOMPARE(start.size(), 1);
        QCOMPARE(start.first().at(0).toInt(), 2500);
        QCOMPARE(w.StartStop->text(), QStringLiteral("停止"));
        QVERIFY(w.polling());
        w.StartStop->click();
        QCOMPARE(stop.size(), 1);
        QCOMPARE(w.StartStop->text(), QStringLiteral("开始"));
        // Stopped from outside: the window says why.
        w.StartStop->click();
        w.stopPolling(QStringLiteral("串口已关闭,轮询已停止"));
        QVERIFY(!w.polling());
        QCOMPARE(w.StartStop->text(), QStringLiteral("开始"));
        QCOMPARE(w.Status->text(), QStringLiteral("串口已关闭,轮询已停止"));
    }

    void figuresOfTheVisibleSpan()
    {
        Rig r;
        TrendWindow &w = *r.w;
        r.add(253, 100);
        r.add(250, 0, true);
        r.add(-5, 120);
        QCOMPARE(w.Figure[0][0]->text(), QStringLiteral("-0.5"));
        QCOMPARE(w.Figure[0][1]->text(), QStringLiteral("-0.5"));
        QCOMPARE(w.Figure[0][2]->text(), QStringLiteral("25.3"));
        QCOMPARE(w.Figure[0][3]->text(), QStringLiteral("16.6"));
        QCOMPARE(w.Figure[0][4]->text(), QStringLiteral("0"));
        QCOMPARE(w.Figure[1][0]->text(), QStringLiteral("12.0"));
        QCOMPARE(w.Figure[1][3]->text(), QStringLiteral("11.0"));
        QCOMPARE(w.Figure[1][4]->text(), QStringLiteral("1"));
        r.add(1, 0, true);
        QCOMPARE(w.Figure[1][0]->text(), QStringLiteral("错误"));
        QCOMPARE(w.Figure[1][4]->text(), QStringLiteral("2"));
        w.countSkipped();
        w.countNoReply();
        w.countNoReply();
        QCOMPARE(w.SkippedCount->text(), QStringLiteral("1"));
        QCOMPARE(w.NoReplyCount->text(), QStringLiteral("2"));
        // A span of one minute leaves out what is older.
        r.now += 120 * 1000;
        r.add(300, 300);
        w.Span->setCurrentIndex(0);
        QCOMPARE(w.Figure[0][1]->text(), QStringLiteral("30.0"));
        QCOMPARE(w.Figure[1][4]->text(), QStringLiteral("0"));
    }

    // Every figure with the decimals of the readings: tenths from the 16-bit registers,
    // hundredths from the 32-bit ones.
    void figuresHaveTheReadingsDecimals_data()
    {
        QTest::addColumn<int>("decimals");
        QTest::addColumn<QList<int>>("ch1");
        QTest::addColumn<QStringList>("figures"); // latest, min, max, mean of CH1
        QTest::newRow("16-bit tenths") << 1 << QList<int>{253, 250, 244} << QStringList{"24.4", "24.4", "25.3", "24.9"};
        QTest::newRow("32-bit hundredths")
            << 2 << QList<int>{2534, 2500, 2443} << QStringList{"24.43", "24.43", "25.34", "24.92"};
    }
    void figuresHaveTheReadingsDecimals()
    {
        QFETCH(int, decimals);
        QFETCH(QList<int>, ch1);
        QFETCH(QStringList, figures);
        Rig r;
        for (int v : ch1)
            r.add(v, v / 2, false, decimals);
        QStringList shown;
        for (int f = 0; f < 4; ++f)
            shown << r.w->Figure[0][f]->text();
        QCOMPARE(shown, figures);
    }

    void fullRecordSaysSoOnce()
    {
        Rig r(3);
        for (int i = 0; i < 3; ++i)
            r.add(i, i);
        QCOMPARE(r.w->Status->text(), QString());
        r.add(3, 3);
        QCOMPARE(r.w->Status->text(), QStringLiteral("记录已满,最早的数据已丢弃"));
        r.w->Status->clear();
        r.add(4, 4);
        QCOMPARE(r.w->Status->text(), QString());
        QCOMPARE(r.w->record().size(), 3);
        QCOMPARE(r.w->record().at(0).raw[0], 2);
    }

    void clearAsksFirst()
    {
        Rig r;
        r.add(1, 1);
        r.w->countSkipped();
        r.answer = false;
        r.w->ClearButton->click();
        QCOMPARE(r.questions, QStringList{QStringLiteral("确定清除全部记录?")});
        QCOMPARE(r.w->record().size(), 1);
        r.answer = true;
        r.w->ClearButton->click();
        QCOMPARE(r.w->record().size(), 0);
        QCOMPARE(r.w->SkippedCount->text(), QStringLiteral("0"));
    }

    void closingWithUnexportedSamplesAsks()
    {
        Rig r;
        r.w->show();
        r.add(1, 1);
        r.answer = false;
        QVERIFY(!r.w->close());
        QCOMPARE(r.questions, QStringList{QStringLiteral("有未导出的数据,确定关闭?")});
        QVERIFY(r.w->isVisible());

        QTemporaryDir dir;
        r.chosen = dir.filePath(QStringLiteral("t.csv"));
        r.w->ExportCsv->click();
        QCOMPARE(r.dialogs(),
                 QStringList{QStringLiteral("导出CSV|/home/user/Documents/kvt4410-trend-20261231-062449.csv")});
        r.questions.clear();
        QSignalSpy closing(r.w.get(), &TrendWindow::closing);
        QVERIFY(r.w->close());
        QVERIFY(r.questions.isEmpty());
        QCOMPARE(closing.size(), 1);
    }

    void closingWhilePollingStopsIt()
    {
        Rig r;
        r.w->show();
        r.w->StartStop->click();
        QSignalSpy stop(r.w.get(), &TrendWindow::stopRequested);
        QVERIFY(r.w->close()); // nothing recorded: no question
        QCOMPARE(stop.size(), 1);
        QVERIFY(r.questions.isEmpty());
    }

    void exportsWriteTheRecordAndTheChart()
    {
        Rig r;
        r.add(253, -5);
        r.add(2534, 7, true, 2);
        QTemporaryDir dir;
        r.chosen = dir.filePath(QStringLiteral("trend.csv"));
        r.w->ExportCsv->click();
        QFile csv(r.chosen);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QCOMPARE(csv.readAll(), kvt::trend::CsvText(r.w->record()));
        QVERIFY(r.messages.messages.isEmpty());

        r.chosen = dir.filePath(QStringLiteral("trend.png"));
        r.w->resize(800, 500);
        r.w->SavePng->click();
        QImage png(r.chosen);
        QVERIFY(!png.isNull());
        QCOMPARE(png.size(), r.w->ChartView->size());
        QVERIFY(r.dialogs().last().startsWith(QStringLiteral("保存图片|/home/user/Documents/kvt4410-trend-")));
        QVERIFY(r.dialogs().last().endsWith(QStringLiteral(".png")));
    }

    void failedWritesSayWhy_data()
    {
        QTest::addColumn<bool>("csv");
        QTest::addColumn<QString>("text");
        QTest::newRow("csv") << true << "导出失败!";
        QTest::newRow("png") << false << "保存失败!";
    }
    void failedWritesSayWhy()
    {
        QFETCH(bool, csv);
        QFETCH(QString, text);
        Rig r;
        r.add(1, 1);
        // A path under a regular file can't be written by anyone, root included.
        QTemporaryDir dir;
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        r.chosen = dir.filePath(QStringLiteral("file/out.") + (csv ? "csv" : "png"));
        (csv ? r.w->ExportCsv : r.w->SavePng)->click();
        QCOMPARE(r.messages.messages.size(), 1);
        const QStringList lines = r.messages.messages.first().text.split(QLatin1Char('\n'));
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], text);
        QVERIFY(!lines[1].isEmpty());
        QVERIFY(!QFile::exists(r.chosen));
        // Still unexported: closing asks.
        r.answer = false;
        r.w->show();
        QVERIFY(!r.w->close());
    }
};

QTEST_MAIN(TestTrendWindow)
#include "test_trendwindow.moc"
