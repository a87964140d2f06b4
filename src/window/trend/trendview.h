// What the chart shows of the record: the samples of the visible span, in slices of equal time
// on a fixed grid, each slice keeping its lowest and highest value per channel. A new sample
// changes only the last slice, and the first when the span moves on, so keeping the view up to
// date costs the same for ten thousand samples as for a million.
#pragma once

#include "window/trend/trendrecord.h"

#include <deque>

namespace kvt::trend {

// A channel's line: its points in order, and where each unbroken piece starts.
struct Line
{
    QVector<QPointF> points;
    QVector<int> starts;

    int pieces() const { return int(starts.size()); }
    QVector<QPointF> piece(int i) const
    {
        const int end = i + 1 < starts.size() ? starts[i + 1] : int(points.size());
        return points.mid(starts[i], end - starts[i]);
    }
    bool operator==(const Line &o) const { return points == o.points && starts == o.starts; }
};

class TrendView
{
public:
    static constexpr int kDefaultPoints = 2000;

    explicit TrendView(const TrendRecord &record, int maxPoints = kDefaultPoints);

    // ms: the span that stays visible, up to the latest sample; 0 shows the whole record.
    void setSpan(qint64 ms);
    qint64 span() const { return m_span; }
    // A fixed time range [from, to] that new samples do not move; setSpan() ends it.
    void setWindow(qint64 from, qint64 to);
    bool fixed() const { return m_fixed; }
    // After samples were added or dropped, or the record cleared.
    void update();

    // The visible time range (ms since the epoch); empty when the record is.
    qint64 from() const { return m_from; }
    qint64 to() const { return m_to; }
    // Index of the first visible sample.
    qsizetype firstIndex() const;

    // The channel's line, at most maxPoints points (x: ms since the epoch). A slice that holds
    // a missing value breaks the line on both sides of its points, one that holds a sample
    // after a gap before its points.
    Line line(int ch) const;
    // Latest, lowest, highest, mean and faults over the visible span.
    ChannelFigures figures(int ch) const;
    qint64 sliceWidth() const { return m_width; }

private:
    struct Slice
    {
        qint64 cell = 0;
        qint64 firstSeq = 0, endSeq = 0;
        std::array<Summary, kChannels> ch;
    };
    qint64 widthFor(qint64 length) const;
    void rebuild();
    void addSample(qint64 seq);

    const TrendRecord &m_record;
    int m_slices;
    qint64 m_span = 0;
    bool m_fixed = false;
    qint64 m_width = 0;
    qint64 m_from = 0, m_to = 0;
    qint64 m_seen = 0;
    quint64 m_generation = 0;
    std::deque<Slice> m_cells;
};

} // namespace kvt::trend
