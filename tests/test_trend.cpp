// The trend's record and view: a full record drops exactly its oldest sample, block summaries
// agree with a plain count, the decimated line keeps spikes and breaks at faults within its
// point bound, and the CSV holds every sample as recorded.
#include "window/trend/trendrecord.h"
#include "window/trend/trendview.h"

#include <QRandomGenerator>
#include <QtTest>
#include <cmath>

using kvt::trend::Sample;
using kvt::trend::Summary;
using kvt::trend::TrendRecord;
using kvt::trend::TrendView;

namespace {

const qint64 kT0 = QDateTime(QDate(2026, 12, 31), QTime(6, 0, 0)).toMSecsSinceEpoch();

Sample make(qint64 ms, int ch1, int ch2, int decimals = 1, bool fault1 = false, bool fault2 = false)
{
    Sample s;
    s.ms = ms;
    s.raw = {ch1, ch2};
    s.decimals = std::uint8_t(decimals);
    s.missing = std::uint8_t((fault1 ? 1 : 0) | (fault2 ? 2 : 0));
    return s;
}

// The same figures by a plain walk over the samples.
Summary plain(const TrendRecord &r, int ch, qsizetype first, qsizetype last)
{
    Summary s;
    for (qsizetype i = first; i < last; ++i) {
        const Sample &x = r.at(i);
        if (!x.has(ch)) {
            ++s.faults;
            continue;
        }
        const double v = x.value(ch);
        if (s.values == 0 || v < s.min)
            s.min = v;
        if (s.values == 0 || v > s.max)
            s.max = v;
        s.sum += v;
        ++s.values;
    }
    return s;
}

int points(const kvt::trend::Line &line) { return int(line.points.size()); }

bool contains(const kvt::trend::Line &line, double y)
{
    for (const QPointF &q : line.points)
        if (qFuzzyCompare(q.y(), y))
            return true;
    return false;
}

} // namespace

class TestTrend : public QObject
{
    Q_OBJECT

private slots:
    void fullRecordDropsExactlyTheOldest()
    {
        TrendRecord r(5);
        for (int i = 0; i < 5; ++i)
            QVERIFY(!r.add(make(kT0 + i * 1000, i, -i)));
        QVERIFY(r.add(make(kT0 + 5000, 5, -5)));
        QVERIFY(r.add(make(kT0 + 6000, 6, -6)));
        QCOMPARE(r.size(), 5);
        QCOMPARE(r.dropped(), 2);
        for (int i = 0; i < 5; ++i) {
            QCOMPARE(r.at(i).raw[0], i + 2);
            QCOMPARE(r.at(i).ms, kT0 + (i + 2) * 1000);
        }
        r.clear();
        QCOMPARE(r.size(), 0);
        QVERIFY(!r.add(make(kT0, 1, 1)));
        QCOMPARE(r.at(0).raw[0], 1);
    }

    void clockSetBackKeepsTheOrder()
    {
        TrendRecord r;
        r.add(make(kT0 + 5000, 1, 1));
        r.add(make(kT0 + 1000, 2, 2));
        QCOMPARE(r.at(1).ms, kT0 + 5000);
        QCOMPARE(r.lowerBound(kT0 + 5000), 0);
        QCOMPARE(r.lowerBound(kT0 + 5001), 2);
    }

    void summariesAgreeWithAPlainCount_data()
    {
        QTest::addColumn<int>("capacity");
        QTest::addColumn<int>("added");
        QTest::newRow("part of a block") << 1000 << 50;
        QTest::newRow("several blocks") << 100000 << 9000;
        QTest::newRow("wrapped, capacity below the ring") << 5000 << 12345;
        QTest::newRow("wrapped across super blocks") << 9000 << 30000;
    }
    void summariesAgreeWithAPlainCount()
    {
        QFETCH(int, capacity);
        QFETCH(int, added);
        QRandomGenerator rng(42);
        TrendRecord r(capacity);
        for (int i = 0; i < added; ++i)
            r.add(make(kT0 + i * 10, int(rng.bounded(2000)) - 1000, int(rng.bounded(500)), 1 + int(rng.bounded(2)),
                       rng.bounded(20) == 0, rng.bounded(7) == 0));
        QCOMPARE(r.size(), qsizetype(std::min(capacity, added)));
        for (int k = 0; k < 60; ++k) {
            qsizetype a = qsizetype(rng.bounded(int(r.size()) + 1));
            qsizetype b = qsizetype(rng.bounded(int(r.size()) + 1));
            if (k == 0) {
                a = 0;
                b = r.size();
            }
            if (a > b)
                std::swap(a, b);
            for (int ch = 0; ch < 2; ++ch) {
                const Summary got = r.summarise(ch, a, b);
                const Summary want = plain(r, ch, a, b);
                QCOMPARE(got.values, want.values);
                QCOMPARE(got.faults, want.faults);
                if (want.values > 0) {
                    QCOMPARE(got.min, want.min);
                    QCOMPARE(got.max, want.max);
                    QVERIFY(std::abs(got.sum - want.sum) < 1e-6 * std::max(1.0, std::abs(want.sum)));
                    QCOMPARE(r.bySeq(got.minSeq).value(ch), want.min);
                    QCOMPARE(r.bySeq(got.maxSeq).value(ch), want.max);
                }
            }
        }
    }

    void decimationKeepsASpikeWithinTheBound()
    {
        TrendRecord r;
        const int n = 200000;
        for (int i = 0; i < n; ++i)
            r.add(make(kT0 + qint64(i) * 1000, 250 + (i % 7), 100, 1, false, i == 150000));
        // One sample far above the rest, one far below.
        TrendRecord spiky;
        for (int i = 0; i < n; ++i)
            spiky.add(make(kT0 + qint64(i) * 1000, i == 123457 ? 9999 : (i == 4567 ? -9999 : 250), 100));
        TrendView v(spiky, 2000);
        v.setSpan(0);
        const auto line = v.line(0);
        QVERIFY(points(line) <= 2000);
        QVERIFY(points(line) >= 300); // a flat line still has a point in each slice
        QVERIFY(contains(line, 999.9));
        QVERIFY(contains(line, -999.9));
        QCOMPARE(line.pieces(), 1); // no fault: one unbroken line

        TrendView w(r, 2000);
        w.setSpan(0);
        QCOMPARE(w.line(0).pieces(), 1);
        const auto broken = w.line(1);
        // The one fault of CH2 breaks its line on both sides of its slice's own points.
        QCOMPARE(broken.pieces(), 3);
        QVERIFY(broken.piece(1).size() <= 2);
        QVERIFY(points(broken) <= 2000);
        QCOMPARE(w.figures(1).faults, 1);
        QCOMPARE(w.figures(0).min.value(), 25.0);
        QCOMPARE(w.figures(0).max.value(), 25.6);
    }

    void everySampleDrawnWhileFewerThanTheBound()
    {
        TrendRecord r;
        for (int i = 0; i < 600; ++i)
            r.add(make(kT0 + i * 1000, i, 0, 1, i == 300, false));
        TrendView v(r);
        v.setSpan(10 * 60 * 1000);
        const auto line = v.line(0);
        QCOMPARE(line.pieces(), 2);
        QCOMPARE(points(line), 599);
        QCOMPARE(line.piece(0).size(), 300);
        QCOMPARE(line.piece(1).first(), QPointF(double(kT0 + 301 * 1000), 30.1));
        const auto f = v.figures(0);
        QCOMPARE(f.latest.value(), 59.9);
        QCOMPARE(f.faults, 1);
        QVERIFY(std::abs(f.mean.value() - (599.0 * 600 / 2 - 300) / 599 / 10) < 1e-9);
    }

    // Kept up to date one sample at a time, the view shows what a view built afresh shows.
    void incrementalViewEqualsAFreshOne_data()
    {
        QTest::addColumn<qint64>("span");
        QTest::addColumn<int>("capacity");
        QTest::newRow("one minute") << qint64(60000) << 1000000;
        QTest::newRow("everything") << qint64(0) << 1000000;
        QTest::newRow("everything, full record") << qint64(0) << 3000;
        QTest::newRow("one hour, full record") << qint64(3600000) << 2500;
    }
    void incrementalViewEqualsAFreshOne()
    {
        QFETCH(qint64, span);
        QFETCH(int, capacity);
        QRandomGenerator rng(7);
        TrendRecord r(capacity);
        TrendView live(r, 200);
        live.setSpan(span);
        for (int i = 0; i < 8000; ++i) {
            r.add(make(kT0 + qint64(i) * 700, int(rng.bounded(1000)), int(rng.bounded(1000)), 1, rng.bounded(50) == 0));
            live.update();
            if (i % 997 == 0 || i == 7999) {
                TrendView fresh(r, 200);
                fresh.setSpan(span);
                for (int ch = 0; ch < 2; ++ch) {
                    QVERIFY(live.line(ch) == fresh.line(ch));
                    QCOMPARE(live.figures(ch).faults, fresh.figures(ch).faults);
                    QCOMPARE(live.figures(ch).min, fresh.figures(ch).min);
                    QCOMPARE(live.figures(ch).max, fresh.figures(ch).max);
                    QVERIFY(points(live.line(ch)) <= 200);
                }
                QCOMPARE(live.firstIndex(), fresh.firstIndex());
            }
        }
    }

    void csvHoldsEverySampleAsRecorded()
    {
        TrendRecord r;
        r.add(make(kT0 + 5, 253, -5));
        r.add(make(kT0 + 1005, 250, 0, 1, false, true));
        r.add(make(kT0 + 2010, 2534, -5, 2));
        r.add(make(kT0 + 3010, -20, 7, 2, true, false));
        const QByteArray want = "time,ch1,ch2\n"
                                "2026-12-31T06:00:00.005,25.3,-0.5\n"
                                "2026-12-31T06:00:01.005,25.0,\n"
                                "2026-12-31T06:00:02.010,25.34,-0.05\n"
                                "2026-12-31T06:00:03.010,,0.07\n";
        QCOMPARE(kvt::trend::CsvText(r), want);
    }
};

QTEST_GUILESS_MAIN(TestTrend)
#include "test_trend.moc"
