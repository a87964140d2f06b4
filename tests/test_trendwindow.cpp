// The trend window on its own: its controls, the figures it shows, the questions it asks before
// throwing samples away, and its exports, including a write that fails.
#include "fakes.h"
#include "mainfixture.h"
#include "window/trend/trendwindow.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QFile>
#include <QLegendMarker>
#include <QLineSeries>
#include <QValueAxis>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

using kvt::trend::Sample;
using kvt::trend::TrendDeps;
using kvt::trend::TrendWindow;

namespace {

// Built from local time, so the clock times and file names expected below hold in any time zone.
const qint64 kT0 = QDateTime(QDate(2026, 12, 31), QTime(6, 24, 48)).toMSecsSinceEpoch();

// A trend window without a poller: tests feed samples straight in, and questions, file dialogs and
// messages are recorded and not shown. The window's callbacks read this object's members at the
// time of the call, so a test can change answer, now or types midway. w is declared last so that
// it is destroyed before what those callbacks refer to.
struct Rig
{
    kvt::test::RecordingMessageSink messages;
    QStringList questions;
    bool answer = true;
    kvt::test::RecordingFileDialogs files;
    // Another name for the path the fake file dialog gives back.
    QString &chosen = files.answer;
    qint64 now = kT0;
    // Empty means that the channel's input type has not been read.
    std::optional<int> types[2];
    std::unique_ptr<TrendWindow> w;

    explicit Rig(qsizetype capacity = 1000000)
    {
        TrendDeps d(messages, files);
        // Logs the question before answering, so a refused question is seen too.
        d.confirm = [this](const QString &q) {
            questions << q;
            return answer;
        };
        d.now = [this] { return now; };
        d.exportFolder = QStringLiteral("/home/user/Documents");
        d.capacity = capacity;
        d.portName = [] { return QStringLiteral("COM1"); };
        d.stationText = [] { return QStringLiteral("1"); };
        d.inputType = [this](int ch) { return types[ch]; };
        w = std::make_unique<TrendWindow>(std::move(d));
    }
    // One "title|default path" string per dialog opened so far, oldest first.
    QStringList dialogs() const
    {
        QStringList out;
        for (const auto &r : files.requests)
            out << r.title + QLatin1Char('|') + r.defaultPath;
        return out;
    }
    // Adds one sample at the present time, lets the window refresh, then moves the clock on by a
    // second. After it, the newest sample is therefore at now - 1000. Values are whole numbers in
    // units of the last decimal: 253 with one decimal is 25.3, 2534 with two is 25.34.
    void add(int ch1, int ch2, bool fault2 = false, int decimals = 1, bool fault1 = false)
    {
        Sample s;
        s.ms = now;
        s.raw = {ch1, ch2};
        s.decimals = std::uint8_t(decimals);
        // One bit per channel: bit 0 for CH1, bit 1 for CH2.
        s.missing = std::uint8_t((fault2 ? 2 : 0) | (fault1 ? 1 : 0));
        // addSample only marks a refresh as pending; the checks on both sides of processEvents pin
        // this down, so a burst of samples need not redraw for each one.
        w->addSample(s);
        // The figures and curves follow once the event loop runs.
        QVERIFY(w->refreshPending());
        QCoreApplication::processEvents();
        QVERIFY(!w->refreshPending());
        now += 1000;
    }
};

// A minute of both channels, 40 degrees apart, with a quiet time in the middle.
void FillApart(Rig &r, int seconds = 60, int pauseFrom = -1, int pauseSeconds = 0)
{
    for (int i = 0; i < seconds; ++i) {
        if (i == pauseFrom)
            r.now += pauseSeconds * 1000;
        r.w->addSample([&] {
            Sample s;
            s.ms = r.now;
            // CH1 cycles through 24.6 to 25.4 and CH2 through 64.8 to 65.4; the axis test relies
            // on these limits.
            s.raw = {246 + i % 9, 648 + i % 7};
            return s;
        }());
        r.now += 1000;
    }
    QCoreApplication::processEvents();
}

// A channel's curve may be cut into several series, so they are told apart by the value axis they
// are attached to. Gives the first one in the chart's order, or null if the channel has none.
QLineSeries *FirstSeries(TrendWindow &w, int ch)
{
    const auto all = w.ChartView->chart()->series();
    int seen = 0;
    for (QAbstractSeries *s : all)
        if (s->attachedAxes().contains(w.valueAxis(ch)) && seen++ == 0)
            return qobject_cast<QLineSeries *>(s);
    return nullptr;
}

// Pieces of a channel's curve that hold points, as the chart has them.
int DrawnPieces(TrendWindow &w, int ch)
{
    // Series without points are not counted: a channel in fault from the start has no curve, yet
    // its legend entry still belongs to a series.
    int n = 0;
    for (QAbstractSeries *s : w.ChartView->chart()->series())
        if (s->attachedAxes().contains(w.valueAxis(ch)) && qobject_cast<QLineSeries *>(s)->count() > 0)
            ++n;
    return n;
}

// fx and fy are shares of the plot area from its left and top edges, so 0.25 is a quarter of the
// way across. The result is in whole pixels, and tests that need exact distances must work from
// the rounded point.
QPoint PlotPoint(TrendWindow &w, double fx, double fy = 0.5)
{
    const QRectF p = w.ChartView->chart()->plotArea();
    return QPointF(p.left() + fx * p.width(), p.top() + fy * p.height()).toPoint();
}

// Qt counts 120 units for one notch of a wheel. A positive number of notches zooms in, a negative
// one zooms out. sendEvent delivers directly, so the view has changed when this returns.
void Wheel(QWidget *viewport, QPoint at, int notches)
{
    QWheelEvent e(QPointF(at), viewport->mapToGlobal(QPointF(at)), QPoint(), QPoint(0, notches * 120), Qt::NoButton,
                  Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(viewport, &e);
}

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
        // In milliseconds: from one second to one minute.
        QCOMPARE(w.Period->minimum(), 1000);
        QCOMPARE(w.Period->maximum(), 60000);
        QCOMPARE(w.Period->value(), 1000);
        QStringList spans;
        for (int i = 0; i < w.Span->count(); ++i)
            spans << w.Span->itemText(i);
        QCOMPARE(spans, (QStringList{"1分钟", "10分钟", "1小时", "全部"}));
        QCOMPARE(w.Span->currentText(), QStringLiteral("1分钟")); // an empty record fits the shortest
        QCOMPARE(w.SameAxis->text(), QStringLiteral("同一坐标"));
        QVERIFY(!w.SameAxis->isChecked());
        QCOMPARE(w.ResetZoom->text(), QStringLiteral("复位"));
        QVERIFY(!w.LogToMonitor->isChecked());
        QCOMPARE(w.ClearButton->text(), QStringLiteral("清除"));
        QCOMPARE(w.ExportCsv->text(), QStringLiteral("导出CSV..."));
        QCOMPARE(w.SavePng->text(), QStringLiteral("保存图片..."));
    }

    void startAndStopAskTheCycle()
    {
        Rig r;
        TrendWindow &w = *r.w;
        // The window does no polling itself. It emits requests and keeps its own polling state,
        // which is why these signals are watched.
        QSignalSpy start(&w, &TrendWindow::startRequested);
        QSignalSpy stop(&w, &TrendWindow::stopRequested);
        // Not the default, so the signal is shown to carry the value set in the box.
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
        // The first index is the channel; the second is latest, minimum, maximum, mean and number
        // of faults. CH1 has 25.3, 25.0 and -0.5, so its mean is 49.8 / 3 = 16.6.
        QCOMPARE(w.Figure[0][0]->text(), QStringLiteral("-0.5"));
        QCOMPARE(w.Figure[0][1]->text(), QStringLiteral("-0.5"));
        QCOMPARE(w.Figure[0][2]->text(), QStringLiteral("25.3"));
        QCOMPARE(w.Figure[0][3]->text(), QStringLiteral("16.6"));
        QCOMPARE(w.Figure[0][4]->text(), QStringLiteral("0"));
        QCOMPARE(w.Figure[1][0]->text(), QStringLiteral("12.0"));
        // The faulted sample is left out of the mean: (10.0 + 12.0) / 2 = 11.0. Taken as a zero it
        // would have given 7.3.
        QCOMPARE(w.Figure[1][3]->text(), QStringLiteral("11.0"));
        QCOMPARE(w.Figure[1][4]->text(), QStringLiteral("1"));
        r.add(1, 0, true);
        // With a fault as the newest sample the latest figure says so and does not repeat the last
        // good reading.
        QCOMPARE(w.Figure[1][0]->text(), QStringLiteral("错误"));
        QCOMPARE(w.Figure[1][4]->text(), QStringLiteral("2"));
        // The counters show at once, without a run of the event loop, unlike the figures from
        // samples.
        w.countSkipped();
        w.countNoReply();
        w.countNoReply();
        QCOMPARE(w.SkippedCount->text(), QStringLiteral("1"));
        QCOMPARE(w.NoReplyCount->text(), QStringLiteral("2"));
        // A span of one minute leaves out what is older.
        r.now += 120 * 1000;
        r.add(300, 300);
        // Picked by hand, because the record is now 124 s long and the automatic span would have
        // moved on to ten minutes. The older samples and both CH2 faults then fall outside the
        // minute.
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
        // The mean is rounded to the decimals of the readings: 747 / 3 = 249 gives 24.9, and in
        // the next row 7477 / 3 = 2492.33 gives 24.92.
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

    void defaultSpanFollowsTheRecordUntilPicked()
    {
        Rig r;
        TrendWindow &w = *r.w;
        // Checks the name in the box together with the milliseconds the view really covers, so the
        // two can't drift apart unnoticed.
        const auto shown = [&] { return w.Span->currentText() + QLatin1Char(' ') + QString::number(w.view().span()); };
        QCOMPARE(shown(), QStringLiteral("1分钟 60000"));
        for (int i = 0; i < 60; ++i)
            r.add(250, 250); // 59 s from the first to the last
        QCOMPARE(shown(), QStringLiteral("1分钟 60000"));
        // The 61st sample makes the record exactly 60 s long, which no longer counts as fitting
        // one minute.
        r.add(250, 250);
        QCOMPARE(shown(), QStringLiteral("10分钟 600000"));
        r.now += 3600 * 1000;
        r.add(250, 250);
        QCOMPARE(shown(), QStringLiteral("10分钟 600000")); // no further than ten minutes
        // Emptied, it starts short again.
        w.ClearButton->click();
        QCOMPARE(shown(), QStringLiteral("1分钟 60000"));
        // Once the user picks a span it stays.
        w.Span->setCurrentIndex(2);
        // 69 s of samples would move an automatic span from one minute to ten; a picked one must
        // not react, whether it is longer than the record or, as with index 0 below, shorter.
        for (int i = 0; i < 70; ++i)
            r.add(250, 250);
        QCOMPARE(shown(), QStringLiteral("1小时 3600000"));
        w.Span->setCurrentIndex(0);
        r.add(250, 250);
        QCOMPARE(shown(), QStringLiteral("1分钟 60000"));
    }

    void eachChannelOnItsOwnNiceAxis()
    {
        Rig r;
        FillApart(r);
        TrendWindow &w = *r.w;
        QValueAxis *y1 = w.valueAxis(0), *y2 = w.valueAxis(1);
        QVERIFY(y1->isVisible() && y2->isVisible());
        // CH1 24.6 .. 25.4, CH2 64.8 .. 65.4: each fills its own axis.
        QVERIFY2(y1->min() >= 24 && y1->min() <= 24.6 && y1->max() >= 25.4 && y1->max() <= 26,
                 qPrintable(QStringLiteral("%1 %2").arg(y1->min()).arg(y1->max())));
        QVERIFY2(y2->min() >= 64 && y2->min() <= 64.8 && y2->max() >= 65.4 && y2->max() <= 66,
                 qPrintable(QStringLiteral("%1 %2").arg(y2->min()).arg(y2->max())));
        for (QValueAxis *y : {y1, y2}) {
            QCOMPARE(y->tickType(), QValueAxis::TicksDynamic);
            // Ticks are counted from the lower end of the axis, so the first one sits on its edge.
            QCOMPARE(y->tickAnchor(), y->min());
            // Splits the interval into a power of ten and a factor: 0.2 gives e = 0.1 and m = 2.
            // Only the factors 1, 2 and 5 make round labels, and the range may hold no more than
            // six intervals. The small allowance is for floating-point division.
            const double e = std::pow(10.0, std::floor(std::log10(y->tickInterval())));
            const double m = y->tickInterval() / e;
            QVERIFY2(qFuzzyCompare(m, 1.0) || qFuzzyCompare(m, 2.0) || qFuzzyCompare(m, 5.0),
                     qPrintable(QString::number(y->tickInterval())));
            QVERIFY((y->max() - y->min()) / y->tickInterval() <= 6.0 + 1e-9);
        }
        // The time axis and the channel's own value axis. The helpers above depend on this to tell
        // the channels apart.
        QCOMPARE(FirstSeries(w, 0)->attachedAxes().size(), 2);

        // "同一坐标": one scale that holds both, the other axis out of sight.
        w.SameAxis->setChecked(true);
        QCOMPARE(y1->min(), y2->min());
        QCOMPARE(y1->max(), y2->max());
        QVERIFY(y1->min() <= 24.6 && y1->max() >= 65.4);
        QVERIFY(y1->isVisible());
        QVERIFY(!y2->isVisible());
        QCOMPARE(y1->titleText(), QStringLiteral("CH1 / CH2"));
        w.SameAxis->setChecked(false);
        QVERIFY(y2->isVisible());
        // Unticking gives CH1 its narrow range back; the shared one had to reach 65.4.
        QVERIFY(y1->max() <= 26);
    }

    void axisTitlesByTheInputTypeRead_data()
    {
        QTest::addColumn<int>("type1");
        QTest::addColumn<int>("type2");
        QTest::addColumn<QString>("title1");
        QTest::addColumn<QString>("title2");
        // -1: not read in the window.
        // clang-format off
        QTest::newRow("PT100, CU50")     << 0x00 << 0x06 << "CH1 (℃)" << "CH2 (℃)";
        // The unit is decided for each channel by itself, so one title may carry ℃ while the other
        // stays bare. A type that has not been read also gives a bare title.
        QTest::newRow("G53, 4~20mA")     << 0x0A << 0x42 << "CH1 (℃)" << "CH2";
        QTest::newRow("±100mV, not read") << 0x23 << -1  << "CH1"      << "CH2";
        // clang-format on
    }
    void axisTitlesByTheInputTypeRead()
    {
        QFETCH(int, type1);
        QFETCH(int, type2);
        QFETCH(QString, title1);
        QFETCH(QString, title2);
        Rig r;
        if (type1 >= 0)
            r.types[0] = type1;
        if (type2 >= 0)
            r.types[1] = type2;
        // The types were set after the window was built, so the titles are looked at once a sample
        // has brought a refresh.
        r.add(250, 650);
        QCOMPARE(r.w->valueAxis(0)->titleText(), title1);
        QCOMPARE(r.w->valueAxis(1)->titleText(), title2);
    }

    void timeAxisTicksAtWholeUnits_data()
    {
        QTest::addColumn<int>("span");
        // The step that the ticks must be whole multiples of, in milliseconds; the ticks may lie
        // further apart than that.
        QTest::addColumn<qint64>("unit");
        QTest::newRow("1分钟") << 0 << qint64(1000);
        QTest::newRow("10分钟") << 1 << qint64(60 * 1000);
        QTest::newRow("1小时") << 2 << qint64(60 * 1000);
        QTest::newRow("全部") << 3 << qint64(3600 * 1000);
    }
    void timeAxisTicksAtWholeUnits()
    {
        QFETCH(int, span);
        QFETCH(qint64, unit);
        Rig r;
        r.w->resize(900, 520);
        r.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(r.w.get()));
        r.add(250, 250);
        // The odd 1234 ms keep the end of the record off a whole second, so ticks simply placed at
        // the ends of the range would fail.
        r.now += 5 * 3600 * 1000 + 1234; // "全部" then holds five hours
        r.add(250, 250);
        r.w->Span->setCurrentIndex(span);
        TrendWindow &w = *r.w;
        QCategoryAxis *x = w.timeAxis();
        // Labels stand at the tick itself and not in the middle between two, so a label names the
        // exact moment of its line.
        QCOMPARE(x->labelsPosition(), QCategoryAxis::AxisLabelsPositionOnValue);
        QCOMPARE(x->min(), double(w.shownFrom()));
        QCOMPARE(x->max(), double(w.shownTo()));
        const QStringList labels = x->categoriesLabels();
        QVERIFY2(labels.size() >= 3 && labels.size() <= 12, qPrintable(labels.join(QLatin1Char(','))));
        // QCategoryAxis takes each label text only once. Equal counts show that no tick was lost
        // because its text was already in use.
        QCOMPARE(labels.size(), w.timeTicks().size());
        for (int i = 0; i < labels.size(); ++i) {
            const qint64 ms = qint64(x->endValue(labels[i]));
            const QTime t = QDateTime::fromMSecsSinceEpoch(ms).time();
            QVERIFY(ms >= w.shownFrom() && ms <= w.shownTo());
            // Measured from local midnight, so whole hours come out right even where the offset
            // from UTC is not a whole number of hours.
            QCOMPARE(t.msecsSinceStartOfDay() % unit, 0);
            QCOMPARE(labels[i], t.toString(unit < 60 * 1000 ? QStringLiteral("HH:mm:ss") : QStringLiteral("HH:mm")));
        }
    }

    void faultKeepsAGreyedLegendEntry()
    {
        Rig r;
        TrendWindow &w = *r.w;
        w.show(); // the legend lays out its entries on a shown chart
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        // The same marker is used to the end of the test, so it has to survive the refreshes in
        // between.
        QLegendMarker *m2 = w.legendMarker(1);
        QVERIFY(m2);
        QCOMPARE(m2->label(), QStringLiteral("CH2"));
        const QColor colour = m2->brush().color();
        // Faulted from the first sample on: no curve at all, but the entry stays.
        r.add(250, 0, true);
        r.add(251, 0, true);
        QCOMPARE(DrawnPieces(w, 1), 0);
        QVERIFY(m2->isVisible());
        QCOMPARE(m2->label(), QStringLiteral("CH2 (错误)"));
        // Greyed means that the marker takes the colour of its own label text.
        QCOMPARE(m2->brush().color(), m2->labelBrush().color());
        QVERIFY(m2->brush().color() != colour);
        QCOMPARE(w.legendMarker(0)->label(), QStringLiteral("CH1"));
        r.add(252, 640);
        QCOMPARE(m2->label(), QStringLiteral("CH2"));
        QCOMPARE(m2->brush().color(), colour);
        // One entry per channel however many pieces the curves have.
        r.add(253, 0, true);
        r.add(254, 641);
        QCoreApplication::processEvents(); // the legend lays out its new entry
        QCOMPARE(m2->label(), QStringLiteral("CH2"));
        int shown = 0;
        for (QLegendMarker *m : w.ChartView->chart()->legend()->markers())
            shown += m->isVisible();
        QCOMPARE(shown, 2);
    }

    void legendClickHidesAndShowsAChannel()
    {
        Rig r;
        FillApart(r, 10);
        TrendWindow &w = *r.w;
        QLegendMarker *m1 = w.legendMarker(0);
        // The signal is emitted directly, so the test needs no shown window and no position of the
        // entry on screen.
        emit m1->clicked();
        QVERIFY(!w.channelShown(0));
        QVERIFY(!FirstSeries(w, 0)->isVisible());
        QVERIFY(FirstSeries(w, 1)->isVisible());
        QVERIFY(m1->isVisible()); // still there to be clicked again
        // A new sample rebuilds what is drawn; the refresh must not bring the hidden channel back.
        r.add(250, 650);
        QVERIFY(!FirstSeries(w, 0)->isVisible());
        emit m1->clicked();
        QVERIFY(w.channelShown(0));
        QVERIFY(FirstSeries(w, 0)->isVisible());
    }

    void gapWhereNothingWasMeasured_data()
    {
        QTest::addColumn<int>("period");
        QTest::addColumn<int>("pause");
        QTest::addColumn<int>("pieces");
        // clang-format off
        QTest::newRow("continuous")                 << 1000  << 0  << 1;
        QTest::newRow("two periods: still a line")  << 1000  << 1  << 1;
        QTest::newRow("stopped 25 s")               << 1000  << 25 << 2;
        QTest::newRow("25 s at a 20 s period")      << 20000 << 25 << 1;
        // clang-format on
    }
    void gapWhereNothingWasMeasured()
    {
        QFETCH(int, period);
        QFETCH(int, pause);
        QFETCH(int, pieces);
        Rig r;
        r.w->Period->setValue(period);
        FillApart(r, 40, 20, pause);
        QCOMPARE(DrawnPieces(*r.w, 0), pieces);
        QCOMPARE(DrawnPieces(*r.w, 1), pieces);
        // The view's own count must agree with the series that the chart really holds.
        QCOMPARE(r.w->view().line(0).pieces(), pieces);
    }

    void wheelDragAndDoubleClick()
    {
        Rig r;
        r.w->resize(900, 520);
        r.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(r.w.get()));
        FillApart(r, 60);
        TrendWindow &w = *r.w;
        QWidget *vp = w.ChartView->viewport();
        const qint64 liveTo = w.shownTo();
        // Sixty samples last 59 s, so the automatic span is still one minute.
        QCOMPARE(liveTo - w.shownFrom(), 60000);

        // In around the pointer: the moment under it stays under it.
        const QPoint at = PlotPoint(w, 0.25);
        const qint64 under = w.timeAt(at.x());
        // One notch in keeps 0.8 of the range: 60000 becomes 48000. The pointer is a quarter of
        // the way in, so the moment under it goes from 15000 to 12000 ms after the left edge.
        Wheel(vp, at, 1);
        QVERIFY(!w.zoom().live());
        QCOMPARE(w.shownTo() - w.shownFrom(), 48000);
        QVERIFY(std::abs(w.timeAt(at.x()) - under) <= 100);
        QCOMPARE(w.view().from(), w.shownFrom());

        // New samples leave the view where it is.
        const qint64 from = w.shownFrom(), to = w.shownTo();
        FillApart(r, 5);
        QCOMPARE(w.shownFrom(), from);
        QCOMPARE(w.shownTo(), to);

        // A drag to the right shows earlier times, by the dragged share of the range.
        const QRectF plot = w.ChartView->chart()->plotArea();
        const QPoint a = PlotPoint(w, 0.5), b = PlotPoint(w, 0.75);
        QTest::mousePress(vp, Qt::LeftButton, Qt::NoModifier, a);
        // The left button is given as held, which makes the move a drag. The cursor test sends the
        // same kind of event with no button held.
        QMouseEvent move(QEvent::MouseMove, QPointF(b), vp->mapToGlobal(QPointF(b)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &move);
        QTest::mouseRelease(vp, Qt::LeftButton, Qt::NoModifier, b);
        // About a quarter of the plot, so some 12000 ms, worked out from the rounded pixel
        // positions so that only 2 ms of tolerance is needed.
        const double shifted = double(b.x() - a.x()) / plot.width() * 48000;
        QVERIFY2(std::abs(double(from - w.shownFrom()) - shifted) <= 2,
                 qPrintable(QString::number(from - w.shownFrom())));
        QCOMPARE(w.shownTo() - w.shownFrom(), 48000);

        // A double-click goes back to the live span; so does "复位".
        QTest::mouseDClick(vp, Qt::LeftButton, Qt::NoModifier, a);
        QVERIFY(w.zoom().live());
        // Live again, the right edge is at the newest sample, one second behind the rig's clock.
        QCOMPARE(w.shownTo(), r.now - 1000);
        QCOMPARE(w.Span->currentText(), QStringLiteral("10分钟")); // the record has grown past a minute
        QCOMPARE(w.shownTo() - w.shownFrom(), 600000);
        Wheel(vp, at, -1);
        QVERIFY(!w.zoom().live());
        // One notch out divides by the same 0.8: 600000 becomes 750000.
        QCOMPARE(w.shownTo() - w.shownFrom(), 750000);
        w.ResetZoom->click();
        QVERIFY(w.zoom().live());
        FillApart(r, 1);
        QCOMPARE(w.shownTo(), r.now - 1000);
    }

    void cursorShowsTheNearestSample()
    {
        Rig r;
        r.w->resize(900, 520);
        r.w->show();
        QVERIFY(QTest::qWaitForWindowExposed(r.w.get()));
        r.add(253, 648);             // 06:24:48
        r.add(254, 0, true);         // 06:24:49, CH2 fault
        r.add(2555, 6499, false, 2); // 06:24:50, hundredths
        TrendWindow &w = *r.w;
        // The samples are at 0, 1000 and 2000 ms, so the choice changes at the midpoint, 1500. A
        // time before the first sample gives the first.
        QCOMPARE(w.nearestSample(kT0 + 1400), 1);
        QCOMPARE(w.nearestSample(kT0 + 1600), 2);
        QCOMPARE(w.nearestSample(kT0 - 20000), 0);
        QVERIFY(!w.cursorShown());
        // The mouse over the plot: a line at the nearest sample and its values.
        QWidget *vp = w.ChartView->viewport();
        // 1300 is 200 ms short of the midpoint, which leaves room for rounding to a whole pixel.
        const QPoint p(int(std::lround(w.xOf(kT0 + 1300))), PlotPoint(w, 0, 0.5).y());
        QMouseEvent move(QEvent::MouseMove, QPointF(p), vp->mapToGlobal(QPointF(p)), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QCoreApplication::sendEvent(vp, &move);
        QVERIFY(w.cursorShown());
        QCOMPARE(w.cursorText(), QStringLiteral("06:24:49  CH1 25.4  CH2 错误"));
        w.showCursorAt(kT0 + 5000);
        // A time past the end takes the last sample, and each sample is shown with its own
        // decimals: 2555 with two is 25.55.
        QCOMPARE(w.cursorText(), QStringLiteral("06:24:50  CH1 25.55  CH2 64.99"));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(vp, &leave);
        QVERIFY(!w.cursorShown());
    }

    void savedPictureHasTheTitleLine()
    {
        Rig r;
        TrendWindow &w = *r.w;
        // With nothing recorded the title ends after the address and carries no times.
        QCOMPARE(w.pictureTitle(), QStringLiteral("KVT-4410 实时曲线  端口 COM1  地址 1"));
        r.now = QDateTime(QDate(2026, 12, 31), QTime(10, 0, 0)).toMSecsSinceEpoch();
        r.add(250, 650);
        r.now = QDateTime(QDate(2026, 12, 31), QTime(10, 30, 0)).toMSecsSinceEpoch();
        r.add(251, 651);
        // When both ends fall on the same day the date is given once.
        QCOMPARE(w.pictureTitle(),
                 QStringLiteral("KVT-4410 实时曲线  端口 COM1  地址 1  2026-12-31 10:00:00 – 10:30:00"));
        const QSize before = w.ChartView->size();
        const QImage picture = w.pictureImage();
        // The picture has a fixed size, whatever the size of the window.
        QCOMPARE(picture.size(), QSize(1600, 900));
        // The title line is drawn at the top, and the chart on screen is as it was.
        bool ink = false;
        // Looks for a dark pixel in the middle of the top 60 rows, where the title is expected;
        // the text itself is not compared.
        for (int y = 0; y < 60 && !ink; ++y)
            for (int x = 600; x < 1000 && !ink; ++x)
                ink = qGray(picture.pixel(x, y)) < 128;
        QVERIFY(ink);
        QCOMPARE(w.ChartView->size(), before);
        // The title belongs to the picture alone and must not stay behind on the chart.
        QVERIFY(w.ChartView->chart()->title().isEmpty());
        // Into the next day: both dates.
        r.now = QDateTime(QDate(2027, 1, 1), QTime(0, 0, 5)).toMSecsSinceEpoch();
        r.add(252, 652);
        QCOMPARE(w.pictureTitle(),
                 QStringLiteral("KVT-4410 实时曲线  端口 COM1  地址 1  "
                                "2026-12-31 10:00:00 – 2027-01-01 00:00:05"));
    }

    void fullRecordSaysSoOnce()
    {
        Rig r(3);
        for (int i = 0; i < 3; ++i)
            r.add(i, i);
        QCOMPARE(r.w->Status->text(), QString());
        r.add(3, 3);
        QCOMPARE(r.w->Status->text(), QStringLiteral("记录已满,最早的数据已丢弃"));
        // Cleared by hand so that a second notice would be seen. The next sample also pushes one
        // out, but the text stays empty.
        r.w->Status->clear();
        r.add(4, 4);
        QCOMPARE(r.w->Status->text(), QString());
        QCOMPARE(r.w->record().size(), 3);
        // Five samples, 0 to 4, went into a record of three, so 2 is the oldest one left.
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
        // A refusal leaves the record untouched. Agreeing empties it and sets the skipped count
        // back to 0 as well.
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
        // close() returns false when the window turns the close event down.
        QVERIFY(!r.w->close());
        QCOMPARE(r.questions, QStringList{QStringLiteral("有未导出的数据,确定关闭?")});
        QVERIFY(r.w->isVisible());

        QTemporaryDir dir;
        r.chosen = dir.filePath(QStringLiteral("t.csv"));
        r.w->ExportCsv->click();
        // The name carries the time of the export, 06:24:49, and not that of the sample a second
        // earlier.
        QCOMPARE(r.dialogs(),
                 QStringList{QStringLiteral("导出CSV|/home/user/Documents/kvt4410-trend-20261231-062449.csv")});
        // Emptied so that the check below sees the second close alone. The export has covered all
        // samples, so nothing is left to ask about.
        r.questions.clear();
        // Set up after the refused close, so the count stands for the accepted one.
        QSignalSpy closing(r.w.get(), &TrendWindow::closing);
        QVERIFY(r.w->close());
        QVERIFY(r.questions.isEmpty());
        QCOMPARE(closing.size(), 1);
    }

    void closingWhilePollingStopsIt()
    {
        Rig r;
        r.w->show();
        // Polling runs but no sample has come in. Closing must end the polling without a question,
        // since there is nothing to lose.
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
        // Tenths and hundredths in one record, with a fault, so the export has to deal with both
        // kinds of row.
        r.add(2534, 7, true, 2);
        QTemporaryDir dir;
        r.chosen = dir.filePath(QStringLiteral("trend.csv"));
        r.w->ExportCsv->click();
        QFile csv(r.chosen);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        // Compared byte for byte with CsvText, so the file may hold nothing beyond that text, line
        // ends included.
        QCOMPARE(csv.readAll(), kvt::trend::CsvText(r.w->record()));
        // A write that succeeds brings up no message.
        QVERIFY(r.messages.messages.isEmpty());

        r.chosen = dir.filePath(QStringLiteral("trend.png"));
        r.w->resize(800, 500);
        r.w->SavePng->click();
        QImage png(r.chosen);
        QVERIFY(!png.isNull());
        QCOMPARE(png.size(), QSize(1600, 900));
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
        // Opening for writing creates the file, which then stands where the path below needs a
        // folder.
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        r.chosen = dir.filePath(QStringLiteral("file/out.") + (csv ? "csv" : "png"));
        (csv ? r.w->ExportCsv : r.w->SavePng)->click();
        QCOMPARE(r.messages.messages.size(), 1);
        const QStringList lines = r.messages.messages.first().text.split(QLatin1Char('\n'));
        // The first line says what failed, the second why. The reason is only checked for not
        // being empty, as its wording is not fixed here.
        QCOMPARE(lines.size(), 2);
        QCOMPARE(lines[0], text);
        QVERIFY(!lines[1].isEmpty());
        QVERIFY(!QFile::exists(r.chosen));
        // Still unexported: closing asks.
        r.answer = false;
        r.w->show();
        // A failed write must not mark the samples as exported, or they could be lost without a
        // question.
        QVERIFY(!r.w->close());
    }
};

QTEST_MAIN(TestTrendWindow)
#include "test_trendwindow.moc"
