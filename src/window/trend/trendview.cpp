/*
 * Sorts the record's visible samples into time slices of equal width, each with a summary per
 * channel, and derives the line and the figures from those slices; only the latest value is read
 * from the record itself. update() settles the range, then either rebuilds all slices or appends
 * the unseen samples and trims the front. Slices refer to samples by sequence number, so update()
 * must follow a change of the record before the view is read.
 */
#include "window/trend/trendview.h"

#include <algorithm>

namespace kvt::trend {

// A slice yields up to two points per channel, hence the half. The floor of 2 lets widthFor() end,
// as its test adds 2 to the quotient.
TrendView::TrendView(const TrendRecord &record, int maxPoints)
    : m_record(record)
    , m_slices(std::max(2, maxPoints / 2))
{}

void TrendView::setSpan(qint64 ms)
{
    m_span = std::max<qint64>(0, ms);
    m_fixed = false;
    m_width = 0; // a new grid
    update();
}

void TrendView::setWindow(qint64 from, qint64 to)
{
    m_fixed = true;
    m_from = from;
    m_to = std::max(from, to);
    // No width from widthFor() is 0, so the next update() over samples rebuilds even if the width
    // comes out the same.
    m_width = 0;
    update();
}

qint64 TrendView::widthFor(qint64 length) const
{
    // 1, 2, 5 times a power of ten ms: the smallest that fits the span in the slices, with one
    // slice to spare for the grid's alignment.
    for (qint64 decade = 1;; decade *= 10) {
        for (const qint64 step : {1, 2, 5}) {
            // With 1000 slices and a length of 59999 ms, w = 50 gives 1199 + 2, too many; w = 100
            // gives 599 + 2 = 601 and is taken.
            const qint64 w = step * decade;
            if (length / w + 2 <= m_slices)
                return w;
        }
    }
}

qsizetype TrendView::firstIndex() const
{
    if (m_cells.empty())
        return m_record.size();
    return qsizetype(m_cells.front().firstSeq - m_record.dropped());
}

// Rounds down on both sides of zero: with width 100, -1 and -100 give cell -1, and -101 gives -2.
// Plain division would merge -1 and 1 into cell 0.
static qint64 CellOf(qint64 ms, qint64 width) { return ms >= 0 ? ms / width : -((-ms + width - 1) / width); }

void TrendView::addSample(qint64 seq)
{
    const Sample &s = m_record.bySeq(seq);
    const qint64 cell = CellOf(s.ms, m_width);
    if (m_cells.empty() || m_cells.back().cell != cell) {
        Slice n;
        n.cell = cell;
        n.firstSeq = seq;
        n.endSeq = seq;
        m_cells.push_back(n);
    }
    Slice &last = m_cells.back();
    const qsizetype i = qsizetype(seq - m_record.dropped());
    for (int c = 0; c < kChannels; ++c)
        TrendRecord::fold(last.ch[size_t(c)], m_record.summarise(c, i, i + 1));
    last.endSeq = seq + 1;
}

void TrendView::rebuild()
{
    m_cells.clear();
    const qsizetype n = m_fixed ? m_record.lowerBound(m_to + 1) : m_record.size();
    qsizetype begin = m_fixed || m_span > 0 ? m_record.lowerBound(m_from) : 0;
    while (begin < n) {
        const qint64 cell = CellOf(m_record.at(begin).ms, m_width);
        // The next slice starts at the first sample past this cell, so empty cells get no slice;
        // begin + 1 keeps the loop moving.
        const qsizetype stop = std::min(n, std::max(begin + 1, m_record.lowerBound((cell + 1) * m_width)));
        Slice s;
        s.cell = cell;
        s.firstSeq = m_record.dropped() + begin;
        s.endSeq = m_record.dropped() + stop;
        for (int c = 0; c < kChannels; ++c)
            s.ch[size_t(c)] = m_record.summarise(c, begin, stop);
        m_cells.push_back(s);
        begin = stop;
    }
    m_seen = m_record.added();
}

void TrendView::update()
{
    const qsizetype n = m_record.size();
    if (n == 0) {
        m_cells.clear();
        if (!m_fixed)
            m_from = m_to = 0;
        m_seen = m_record.added();
        m_generation = m_record.generation();
        return;
    }
    if (!m_fixed) {
        m_to = m_record.at(n - 1).ms;
        // Both ends are visible, hence the + 1: a span of 60000 covers 60000 distinct milliseconds
        // at a length of 59999.
        m_from = m_span > 0 ? m_to - m_span + 1 : m_record.at(0).ms;
    }
    const qint64 w = widthFor(m_to - m_from);
    // Slices cannot be carried on when the grid changed, the record was cleared, or samples left
    // it before they were seen here.
    if (w != m_width || m_generation != m_record.generation() || m_seen > m_record.added()
        || m_seen < m_record.dropped()) {
        m_width = w;
        m_generation = m_record.generation();
        rebuild();
        return;
    }
    // Samples come in time order: once one lies beyond a fixed range, so do all after it.
    for (qint64 seq = std::max(m_seen, m_record.dropped()); seq < m_record.added(); ++seq)
        if (!m_fixed || m_record.bySeq(seq).ms <= m_to)
            addSample(seq);
    m_seen = m_record.added();

    // The front: slices that left the span or the record go; the first one left is summed
    // again over what of it remains.
    const qint64 firstSeq = m_record.dropped() + (m_fixed || m_span > 0 ? m_record.lowerBound(m_from) : 0);
    while (!m_cells.empty() && m_cells.front().endSeq <= firstSeq)
        m_cells.pop_front();
    // A minimum or maximum cannot be taken back out of a summary, so a partly expired slice needs
    // a fresh one.
    if (!m_cells.empty() && m_cells.front().firstSeq < firstSeq) {
        Slice &f = m_cells.front();
        f.firstSeq = firstSeq;
        const qsizetype a = qsizetype(f.firstSeq - m_record.dropped());
        const qsizetype b = qsizetype(f.endSeq - m_record.dropped());
        for (int c = 0; c < kChannels; ++c)
            f.ch[size_t(c)] = m_record.summarise(c, a, b);
    }
}

Line TrendView::line(int ch) const
{
    Line l;
    l.points.reserve(qsizetype(m_cells.size()) * 2);
    bool broken = true;
    auto point = [&](qint64 ms, double v) {
        if (broken)
            l.starts.append(int(l.points.size()));
        broken = false;
        l.points.append(QPointF(double(ms), v));
    };
    for (const Slice &s : m_cells) {
        const Summary &sum = s.ch[size_t(ch)];
        if (sum.faults > 0 || sum.gaps > 0)
            broken = true;
        if (sum.values > 0) {
            // Low and high point in the order they came.
            if (sum.minSeq <= sum.maxSeq) {
                point(sum.minMs, sum.min);
                if (sum.maxSeq != sum.minSeq)
                    point(sum.maxMs, sum.max);
            } else {
                // For samples 20, 25, 18 in one slice the maximum came first, so the line goes 25,
                // then 18.
                point(sum.maxMs, sum.max);
                point(sum.minMs, sum.min);
            }
        }
        if (sum.faults > 0)
            broken = true;
    }
    return l;
}

ChannelFigures TrendView::figures(int ch) const
{
    ChannelFigures f;
    Summary all;
    for (const Slice &s : m_cells)
        TrendRecord::fold(all, s.ch[size_t(ch)]);
    f.faults = all.faults;
    if (all.values > 0) {
        f.min = all.min;
        f.max = all.max;
        f.mean = all.sum / double(all.values);
    }
    if (!m_cells.empty()) {
        // A fault in the last sample leaves latest empty instead of showing an older value.
        const Sample &last = m_record.bySeq(m_cells.back().endSeq - 1);
        if (last.has(ch))
            f.latest = last.value(ch);
    }
    return f;
}

} // namespace kvt::trend
