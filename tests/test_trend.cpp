// The trend's record and view: a full record drops exactly its oldest sample, block summaries
// agree with a plain count, the decimated line keeps spikes and breaks at faults within its
// point bound, and the CSV holds every sample as recorded.
#include "window/trend/trendaxes.h"
#include "window/trend/trendrecord.h"
#include "window/trend/trendview.h"

#include <QRandomGenerator>
#include <QtTest>
#include <cmath>

using kvt::trend::NiceScale;
using kvt::trend::Sample;
using kvt::trend::Summary;
using kvt::trend::TimeZoom;
using kvt::trend::TrendRecord;
using kvt::trend::TrendView;

namespace {

// Built from local time, as the expected tick labels and CSV times are. It lies on a whole second
// and a whole hour, so an offset such as 700 ms is also the distance past the last round moment.
const qint64 kT0 = QDateTime(QDate(2026, 12, 31), QTime(6, 0, 0)).toMSecsSinceEpoch();

// Readings are whole numbers scaled by the decimals: 253 with one decimal is 25.3, 2534 with two
// is 25.34.
Sample make(qint64 ms, int ch1, int ch2, int decimals = 1, bool fault1 = false, bool fault2 = false)
{
    Sample s;
    s.ms = ms;
    s.raw = {ch1, ch2};
    s.decimals = std::uint8_t(decimals);
    // One bit for each channel: 1 marks the first in error, 2 the second, 3 both. The raw reading
    // stays in the sample, so has() must be asked before value() is used.
    s.missing = std::uint8_t((fault1 ? 1 : 0) | (fault2 ? 2 : 0));
    return s;
}

// The same figures by a plain walk over the samples.
Summary plain(const TrendRecord &r, int ch, qsizetype first, qsizetype last)
{
    Summary s;
    for (qsizetype i = first; i < last; ++i) {
        const Sample &x = r.at(i);
        // A fault is counted apart and adds nothing to the minimum, maximum, sum or value count,
        // so the mean is taken over good readings alone.
        if (!x.has(ch)) {
            ++s.faults;
            continue;
        }
        const double v = x.value(ch);
        // The first good value sets both limits. Without the check on the count, a range of values
        // all above zero would keep the starting minimum.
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

// The comparison is relative, which suits the values looked for here, 999.9 and -999.9. It would
// not suit a search for zero.
bool contains(const kvt::trend::Line &line, double y)
{
    for (const QPointF &q : line.points)
        if (qFuzzyCompare(q.y(), y))
            return true;
    return false;
}

} // namespace

// Qt Test runs each private slot as a test, and a slot ending in _data supplies the rows for the
// slot of the same name. The tests build their own records, so none depends on another having run.
class TestTrend : public QObject
{
    Q_OBJECT

private slots:
    void fullRecordDropsExactlyTheOldest()
    {
        // add() returns true when it had to drop a sample. With room for five, the sixth and
        // seventh adds each drop one, so index 0 then holds the sample numbered 2.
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
        // Clearing has to reset the fill state as well as the size: the next add must report no
        // drop and land at index 0.
        r.clear();
        QCOMPARE(r.size(), 0);
        QVERIFY(!r.add(make(kT0, 1, 1)));
        QCOMPARE(r.at(0).raw[0], 1);
    }

    void clockSetBackKeepsTheOrder()
    {
        // The second sample is stamped four seconds before the first. The record stores it with
        // the earlier sample's time, so times never decrease and a search by time stays valid.
        TrendRecord r;
        r.add(make(kT0 + 5000, 1, 1));
        r.add(make(kT0 + 1000, 2, 2));
        QCOMPARE(r.at(1).ms, kT0 + 5000);
        // Both samples now carry the same time. The search gives the first of the equals, and for
        // a time past the last sample it gives the size, 2.
        QCOMPARE(r.lowerBound(kT0 + 5000), 0);
        QCOMPARE(r.lowerBound(kT0 + 5001), 2);
    }

    void summariesAgreeWithAPlainCount_data()
    {
        // The first two rows never fill the record. The last two drop 7345 and 21000 samples, so a
        // summary must also be right when the oldest sample kept is not the first one added.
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
        // The fixed seed repeats the same samples and ranges on every run of a build, so a failing
        // range can be reproduced.
        QRandomGenerator rng(42);
        TrendRecord r(capacity);
        // Decimals vary between one and two, so raw readings can't be compared directly: 100 with
        // one decimal is 10.0, yet 500 with two is only 5.0. About one reading in 20 is a fault on
        // the first channel and one in 7 on the second.
        for (int i = 0; i < added; ++i)
            r.add(make(kT0 + i * 10, int(rng.bounded(2000)) - 1000, int(rng.bounded(500)), 1 + int(rng.bounded(2)),
                       rng.bounded(20) == 0, rng.bounded(7) == 0));
        QCOMPARE(r.size(), qsizetype(std::min(capacity, added)));
        for (int k = 0; k < 60; ++k) {
            // bounded() leaves out its upper limit, so the added 1 lets an end fall just past the
            // last sample. Equal ends give an empty range, for which both counts must be zero.
            qsizetype a = qsizetype(rng.bounded(int(r.size()) + 1));
            qsizetype b = qsizetype(rng.bounded(int(r.size()) + 1));
            // The first round always covers the whole record, which random ends would hardly ever
            // hit.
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
                // A range that is empty or all faults has no minimum or maximum to compare.
                if (want.values > 0) {
                    QCOMPARE(got.min, want.min);
                    QCOMPARE(got.max, want.max);
                    // Adding the same values in another grouping rounds differently, so the sums
                    // may differ by a millionth of their size. The floor of 1.0 keeps the
                    // tolerance usable when the sum is near zero.
                    QVERIFY(std::abs(got.sum - want.sum) < 1e-6 * std::max(1.0, std::abs(want.sum)));
                    // The summary names its extremes by sequence number, not by index, hence
                    // bySeq(). The value found is compared and not the position, because the same
                    // extreme can occur more than once in a range.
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
        // 200000 samples into 2000 points leaves about 100 samples to a point, so a view that
        // merely picked every hundredth sample would miss both spikes. A span of 0 means the whole
        // record.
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
        // The middle piece is what the fault's own slice still draws from its good samples.
        // Joining it to a neighbour would draw a line across the fault.
        QVERIFY(broken.piece(1).size() <= 2);
        QVERIFY(points(broken) <= 2000);
        // Figures come from the samples, not from the thinned line: the single fault is counted
        // once, and CH1 runs from 250 to 250 + 6, which is 25.0 to 25.6.
        QCOMPARE(w.figures(1).faults, 1);
        QCOMPARE(w.figures(0).min.value(), 25.0);
        QCOMPARE(w.figures(0).max.value(), 25.6);
    }

    void everySampleDrawnWhileFewerThanTheBound()
    {
        // Sample 300 is a fault on CH1, so 599 of 600 are drawn: 300 before it and 299 after. The
        // second piece starts at sample 301, whose value is 30.1.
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
        // The readings 0 to 599 add up to 179700. Less the faulty 300 that is 179400, which over
        // 599 values and one decimal gives about 29.95.
        QVERIFY(std::abs(f.mean.value() - (599.0 * 600 / 2 - 300) / 599 / 10) < 1e-9);
    }

    // Kept up to date one sample at a time, the view shows what a view built afresh shows.
    void incrementalViewEqualsAFreshOne_data()
    {
        // A sample comes every 700 ms, so a minute holds about 86 and needs no thinning at 200
        // points. In the last row 2500 samples cover 1750 s, so the record's size and not the hour
        // sets where the view begins.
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
        // The view is built on an empty record and keeps reading from it, so the record must
        // outlive the view.
        TrendView live(r, 200);
        live.setSpan(span);
        for (int i = 0; i < 8000; ++i) {
            r.add(make(kT0 + qint64(i) * 700, int(rng.bounded(1000)), int(rng.bounded(1000)), 1, rng.bounded(50) == 0));
            live.update();
            // Ten comparisons are made: at 0, 997 and so on up to 7976, and at the last sample.
            // The first sees a record with a single sample.
            if (i % 997 == 0 || i == 7999) {
                TrendView fresh(r, 200);
                fresh.setSpan(span);
                for (int ch = 0; ch < 2; ++ch) {
                    // The lines must match point for point. Where one slice ends and the next
                    // begins may therefore depend only on the record and the span, never on how
                    // often update() ran.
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

    void niceTicks_data()
    {
        // The first two columns are the data's range and the others the expected scale. Steps are
        // 1, 2 or 5 times a power of ten, and the smallest that keeps to seven ticks is taken.
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<double>("step");
        QTest::addColumn<int>("decimals");
        // clang-format off
        QTest::newRow("two channels on one")  << 24.6 << 62.4 << 20.0 << 70.0 << 10.0 << 0;
        // A step of 0.1 would need nine ticks, so 0.2 is used with five. Both ends already lie on
        // a step and are not moved outwards.
        QTest::newRow("a degree")             << 24.6 << 25.4 << 24.6 << 25.4 << 0.2 << 1;
        // A range with no height would give no step at all, so it is widened around the value:
        // 24.4 to 25.6 is seven ticks of 0.2.
        QTest::newRow("flat")                 << 25.0 << 25.0 << 24.4 << 25.6 << 0.2 << 1;
        // Exactly seven ticks, the most allowed. The step of 0.005 needs three decimals, one more
        // than the data has, or neighbouring labels would read alike.
        QTest::newRow("hundredths")           << 25.01 << 25.04 << 25.01 << 25.04 << 0.005 << 3;
        QTest::newRow("below zero")           << -37.2 << -3.1 << -40.0 << 0.0 << 10.0 << 0;
        QTest::newRow("across zero")          << -1.3 << 2.2 << -2.0 << 3.0 << 1.0 << 0;
        QTest::newRow("wide")                 << -200.0 << 850.0 << -200.0 << 1000.0 << 200.0 << 0;
        QTest::newRow("on the steps")         << 20.0 << 30.0 << 20.0 << 30.0 << 2.0 << 0;
        QTest::newRow("fives")                << 0.0 << 23.0 << 0.0 << 25.0 << 5.0 << 0;
        QTest::newRow("no value yet")         << 0.0 << 100.0 << 0.0 << 100.0 << 20.0 << 0;
        // clang-format on
    }
    void niceTicks()
    {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(double, step);
        QFETCH(int, decimals);
        const NiceScale s = kvt::trend::NiceTicks(lo, hi, 7);
        // Steps such as 0.2 have no exact binary form, so the ends are compared with a small
        // tolerance.
        QVERIFY2(std::abs(s.min - min) < 1e-9, qPrintable(QString::number(s.min)));
        QVERIFY2(std::abs(s.max - max) < 1e-9, qPrintable(QString::number(s.max)));
        QVERIFY2(std::abs(s.step - step) < 1e-9, qPrintable(QString::number(s.step)));
        QCOMPARE(s.decimals, decimals);
        // Whatever the range: every value inside, at most 7 ticks, each on a whole step.
        QVERIFY(s.min <= lo + 1e-9 && s.max >= hi - 1e-9);
        QVERIFY(s.ticks() <= 7);
        QVERIFY(std::abs(s.min / s.step - std::round(s.min / s.step)) < 1e-6);
    }

    void timeTicksOnWholeUnits_data()
    {
        QTest::addColumn<qint64>("length");
        QTest::addColumn<qint64>("step");
        QTest::addColumn<QString>("first");
        // From 06:00:00.700 local time, the span lists' lengths on a chart of seven ticks.
        // clang-format off
        QTest::newRow("1分钟")  << qint64(60 * 1000)        << qint64(10 * 1000)       << "06:00:10";
        QTest::newRow("10分钟") << qint64(600 * 1000)       << qint64(2 * 60 * 1000)   << "06:02";
        QTest::newRow("1小时")  << qint64(3600 * 1000)      << qint64(10 * 60 * 1000)  << "06:10";
        QTest::newRow("全部, a day") << qint64(24 * 3600 * 1000) << qint64(6 * 3600 * 1000) << "12:00";
        QTest::newRow("zoomed to 8 s") << qint64(8 * 1000)  << qint64(2 * 1000)        << "06:00:02";
        // clang-format on
    }
    void timeTicksOnWholeUnits()
    {
        QFETCH(qint64, length);
        QFETCH(qint64, step);
        QFETCH(QString, first);
        // Starting 700 ms past the second means that no tick can sit on the left edge: the first
        // one has to be rounded up to the next whole step.
        const qint64 from = kT0 + 700;
        const auto ticks = kvt::trend::TimeTicks(from, from + length, 7);
        // For a minute, ticks every 5 s would make twelve, so the step is 10 s. For a day, 3 h
        // would make eight between these ends, so it is 6 h.
        QCOMPARE(kvt::trend::TimeStep(length, 7), step);
        QVERIFY(!ticks.isEmpty() && ticks.size() <= 7);
        QCOMPARE(ticks.first().label, first);
        for (int i = 0; i < ticks.size(); ++i) {
            const QDateTime t = QDateTime::fromMSecsSinceEpoch(ticks[i].ms);
            QVERIFY(ticks[i].ms >= from && ticks[i].ms <= from + length);
            // Whole seconds, and whole minutes or hours for the longer steps, of the local clock.
            QCOMPARE(t.time().msec(), 0);
            if (step >= 60 * 1000)
                QCOMPARE(t.time().second(), 0);
            if (step >= 3600 * 1000)
                QCOMPARE(t.time().minute(), 0);
            // Ticks are counted from local midnight and not from the range's start, which is why a
            // day begun at 06:00 has its first tick at 12:00.
            QCOMPARE(qint64(t.time().msecsSinceStartOfDay()) % step, 0);
            if (i > 0)
                QCOMPARE(ticks[i].ms - ticks[i - 1].ms, step);
        }
    }

    void timeLabelsNameTheDayWhenAClockTimeRepeats()
    {
        // Three days take a tick every twelve hours, so 12:00 and 00:00 each come up three times.
        // Only the date in front tells them apart.
        const auto ticks = kvt::trend::TimeTicks(kT0, kT0 + 3LL * 24 * 3600 * 1000, 7);
        QStringList labels;
        for (const auto &t : ticks)
            labels << t.label;
        QCOMPARE(labels.first(), QStringLiteral("12-31 12:00"));
        QCOMPARE(QSet<QString>(labels.begin(), labels.end()).size(), labels.size());
    }

    void wheelZoomsAroundThePointerAndDragPans()
    {
        TimeZoom z;
        QVERIFY(z.live());
        // Two notches in around 3/4 of a minute: that moment stays where it was on the axis.
        const qint64 from = kT0, to = kT0 + 60000, anchor = kT0 + 45000;
        z.wheel(from, to, anchor, 2);
        QVERIFY(!z.live());
        // Each notch inwards leaves 0.8 of the length, and 60000 × 0.8 × 0.8 is 38400. The anchor
        // lies at 45000, so the new range starts 0.75 × 38400 before it, at 16200.
        QCOMPARE(z.to() - z.from(), qint64(38400));
        QCOMPARE(double(anchor - z.from()) / double(z.to() - z.from()), 0.75);
        // Out again: the same range back.
        z.wheel(z.from(), z.to(), anchor, -2);
        QCOMPARE(z.from(), from);
        QCOMPARE(z.to(), to);
        // No closer than five seconds.
        z.wheel(from, to, anchor, 40);
        // Forty notches would shrink the minute to about 8 ms, so the length stops at its lower
        // limit.
        QCOMPARE(z.to() - z.from(), TimeZoom::kMinLength);
        // The shift applies to the range passed in, not to the one held: the result is a full
        // minute again although the zoom before it left five seconds.
        z.pan(from, to, -15000);
        QCOMPARE(z.from(), from - 15000);
        QCOMPARE(z.to(), to - 15000);
        QVERIFY(!z.live());
        z.reset();
        QVERIFY(z.live());
    }

    void gapsAndFixedRangesInTheView()
    {
        TrendRecord r;
        TrendView v(r);
        v.setSpan(0);
        for (int i = 0; i < 10; ++i)
            r.add(make(kT0 + i * 1000, 250, 620));
        v.update();
        QCOMPARE(v.line(0).pieces(), 1);
        Sample after = make(kT0 + 40000, 251, 621);
        // The flag belongs to the sample after the break. That sample has good values and is
        // drawn, as the first point of the new piece.
        after.gapBefore = true;
        r.add(after);
        r.add(make(kT0 + 41000, 252, 622));
        v.update();
        for (int c = 0; c < 2; ++c) {
            const auto line = v.line(c);
            QCOMPARE(line.pieces(), 2);
            QCOMPARE(line.piece(1).first().x(), double(kT0 + 40000));
        }

        // A fixed range keeps its samples as new ones come.
        v.setWindow(kT0 + 2000, kT0 + 5000);
        QCOMPARE(v.from(), kT0 + 2000);
        // Both ends of the window count: the samples at 2, 3, 4 and 5 s give four points.
        QCOMPARE(v.line(0).points.size(), 4);
        r.add(make(kT0 + 42000, 999, 999));
        v.update();
        QCOMPARE(v.from(), kT0 + 2000);
        QCOMPARE(v.to(), kT0 + 5000);
        QCOMPARE(v.line(0).points.size(), 4);
        QCOMPARE(*v.figures(0).max, 25.0);
        // Choosing a span gives up the fixed range. The view ends at the newest sample again, so
        // the 99.9 left out before now sets the maximum.
        v.setSpan(60 * 1000);
        QVERIFY(!v.fixed());
        QCOMPARE(v.to(), kT0 + 42000);
        QCOMPARE(*v.figures(0).max, 99.9);
    }

    void csvHoldsEverySampleAsRecorded()
    {
        TrendRecord r;
        r.add(make(kT0 + 5, 253, -5));
        r.add(make(kT0 + 1005, 250, 0, 1, false, true));
        r.add(make(kT0 + 2010, 2534, -5, 2));
        r.add(make(kT0 + 3010, -20, 7, 2, true, false));
        // Each line uses its own sample's decimals, so -5 is written as -0.5 or -0.05 and keeps
        // its sign. A fault leaves its field empty but keeps the comma, so the columns never
        // shift.
        const QByteArray want = "time,ch1,ch2\n"
                                "2026-12-31T06:00:00.005,25.3,-0.5\n"
                                "2026-12-31T06:00:01.005,25.0,\n"
                                "2026-12-31T06:00:02.010,25.34,-0.05\n"
                                "2026-12-31T06:00:03.010,,0.07\n";
        QCOMPARE(kvt::trend::CsvText(r), want);
    }
};

// No widget is created here, so a core application is enough and the test runs without a display.
QTEST_GUILESS_MAIN(TestTrend)
#include "test_trend.moc"
