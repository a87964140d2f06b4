#include "window/trend/trendrecord.h"

#include <algorithm>

namespace kvt::trend {

TrendRecord::TrendRecord(qsizetype capacity)
    : m_capacity(std::max<qsizetype>(1, capacity))
    , m_ring((m_capacity + kSuper - 1) / kSuper * kSuper)
{
    m_slots.reserve(size_t(m_ring));
    for (int c = 0; c < kChannels; ++c) {
        m_blocks[size_t(c)].resize(size_t(m_ring / kBlock));
        m_supers[size_t(c)].resize(size_t(m_ring / kSuper));
    }
}

void TrendRecord::clear()
{
    const quint64 next = m_generation + 1;
    *this = TrendRecord(m_capacity);
    m_generation = next;
}

bool TrendRecord::add(Sample s)
{
    bool dropped = false;
    if (m_count == m_capacity) {
        // The dropped sample's block now straddles the record's start, so no span uses that
        // block's summary whole until every slot of it has been written anew.
        m_head = (m_head + 1) % m_ring;
        --m_count;
        ++m_dropped;
        dropped = true;
    }
    if (m_count > 0 && s.ms < m_lastMs)
        s.ms = m_lastMs;
    m_lastMs = s.ms;
    const qsizetype p = physical(m_count);
    // Slots are taken in ring order: 0, 1, ... m_ring - 1, then 0 again.
    Q_ASSERT(size_t(p) <= m_slots.size());
    if (size_t(p) == m_slots.size())
        m_slots.push_back(s);
    else
        m_slots[size_t(p)] = s;
    ++m_count;
    // A block is written from its first slot on, so its summary starts afresh there and the
    // samples it held before are never counted.
    for (int c = 0; c < kChannels; ++c) {
        const Summary o = one(c, p);
        Summary &block = m_blocks[size_t(c)][size_t(p / kBlock)];
        Summary &super = m_supers[size_t(c)][size_t(p / kSuper)];
        if (p % kBlock == 0)
            block = Summary();
        if (p % kSuper == 0)
            super = Summary();
        fold(block, o);
        fold(super, o);
    }
    return dropped;
}

void TrendRecord::fold(Summary &into, const Summary &later)
{
    if (later.values > 0) {
        if (into.values == 0 || later.min < into.min) {
            into.min = later.min;
            into.minSeq = later.minSeq;
            into.minMs = later.minMs;
        }
        if (into.values == 0 || later.max > into.max) {
            into.max = later.max;
            into.maxSeq = later.maxSeq;
            into.maxMs = later.maxMs;
        }
        into.sum += later.sum;
        into.values += later.values;
    }
    into.faults += later.faults;
    into.gaps += later.gaps;
}

Summary TrendRecord::one(int ch, qsizetype slot) const
{
    Summary o;
    const Sample &s = m_slots[size_t(slot)];
    o.gaps = s.gapBefore ? 1 : 0;
    if (!s.has(ch)) {
        o.faults = 1;
        return o;
    }
    o.min = o.max = o.sum = s.value(ch);
    o.minSeq = o.maxSeq = seqOf(slot);
    o.minMs = o.maxMs = s.ms;
    o.values = 1;
    return o;
}

Summary TrendRecord::summarisePhysical(int ch, qsizetype from, qsizetype to) const
{
    // [from, to) lies inside the record and does not wrap, so every whole block in it is
    // made of the record's samples in time order.
    Summary out;
    qsizetype p = from;
    while (p < to) {
        if (p % kSuper == 0 && p + kSuper <= to) {
            fold(out, m_supers[size_t(ch)][size_t(p / kSuper)]);
            p += kSuper;
        } else if (p % kBlock == 0 && p + kBlock <= to) {
            fold(out, m_blocks[size_t(ch)][size_t(p / kBlock)]);
            p += kBlock;
        } else {
            fold(out, one(ch, p));
            ++p;
        }
    }
    return out;
}

Summary TrendRecord::summarise(int ch, qsizetype first, qsizetype last) const
{
    first = std::clamp<qsizetype>(first, 0, m_count);
    last = std::clamp<qsizetype>(last, first, m_count);
    if (first == last)
        return {};
    const qsizetype from = physical(first);
    const qsizetype n = last - first;
    if (from + n <= m_ring)
        return summarisePhysical(ch, from, from + n);
    Summary out = summarisePhysical(ch, from, m_ring);
    fold(out, summarisePhysical(ch, 0, from + n - m_ring));
    return out;
}

qsizetype TrendRecord::lowerBound(qint64 ms) const
{
    qsizetype lo = 0, hi = m_count;
    while (lo < hi) {
        const qsizetype mid = lo + (hi - lo) / 2;
        if (at(mid).ms < ms)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

static QByteArray FixedText(std::int32_t raw, int decimals)
{
    const std::int64_t scale = decimals == 2 ? 100 : 10;
    const std::int64_t v = raw;
    const std::int64_t whole = (v < 0 ? -v : v) / scale;
    const std::int64_t frac = (v < 0 ? -v : v) % scale;
    QByteArray t = v < 0 ? QByteArray("-") : QByteArray();
    t += QByteArray::number(qlonglong(whole));
    t += '.';
    t += QByteArray::number(qlonglong(frac)).rightJustified(decimals, '0');
    return t;
}

QByteArray CsvText(const TrendRecord &record)
{
    QByteArray out("time,ch1,ch2\n");
    out.reserve(out.size() + record.size() * 40);
    for (qsizetype i = 0; i < record.size(); ++i) {
        const Sample &s = record.at(i);
        out += QDateTime::fromMSecsSinceEpoch(s.ms).toString(Qt::ISODateWithMs).toLatin1();
        for (int c = 0; c < kChannels; ++c) {
            out += ',';
            if (s.has(c))
                out += FixedText(s.raw[size_t(c)], s.decimals);
        }
        out += '\n';
    }
    return out;
}

} // namespace kvt::trend
