/*
 * Keeps the newest samples in a ring of slots and answers minimum, maximum, sum and fault queries
 * over any span without reading each sample. add stores a sample and folds it into the summaries
 * of its block and its larger super block; summarise then joins whole blocks with single samples
 * at the edges. Times never decrease within the record, which lowerBound relies on. The CSV
 * functions write samples as text and read them back, leaving out lines that do not parse.
 */
#include "window/trend/trendrecord.h"

#include <algorithm>
#include <limits>

namespace kvt::trend {

// The ring is the capacity rounded up to whole super blocks, so that none is cut by the ring's
// end: were kSuper 100, a capacity of 250 would give 300 slots. m_ring is worked out from
// m_capacity, which must therefore be declared before it.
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
    // Read before the assignment below, which replaces every member, the generation included; the
    // count thus goes on rising across clears.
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
    // A clock set back must not break the time order: after a sample at 1000, one at 990 is stored
    // as 1000.
    if (m_count > 0 && s.ms < m_lastMs)
        s.ms = m_lastMs;
    m_lastMs = s.ms;
    // The slot after the newest sample. With 300 slots and a capacity of 250, the 251st sample
    // goes to slot 250 while the record's start moves on to slot 1.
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

// The strict comparisons keep the earliest of equal extremes, provided the later part is passed
// second. An empty summary's min and max mean nothing, hence the checks on values; faults and gaps
// are added even when no value came with them.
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
    // Set before the early return, so a gap counts even where the channel has no value.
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
        // The largest piece that fits is taken first. With blocks of 10 and super blocks of 100,
        // [95, 215) takes five samples, the super block at 100, the block at 200 and five more
        // samples: 12 folds instead of 120.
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
    // A span reaching outside the record is cut to it, and one whose end lies before its start
    // becomes empty.
    first = std::clamp<qsizetype>(first, 0, m_count);
    last = std::clamp<qsizetype>(last, first, m_count);
    if (first == last)
        return {};
    const qsizetype from = physical(first);
    const qsizetype n = last - first;
    if (from + n <= m_ring)
        return summarisePhysical(ch, from, from + n);
    // The span wraps: with 300 slots, 50 samples from slot 280 are [280, 300) and then [0, 30).
    // The older part goes first, as fold expects.
    Summary out = summarisePhysical(ch, from, m_ring);
    fold(out, summarisePhysical(ch, 0, from + n - m_ring));
    return out;
}

// The index of the first sample at or after ms, or the record's size when there is none: for times
// 10, 20, 20, 30, asking for 20 gives 1 and asking for 31 gives 4.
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
    // Widened so that negating the lowest 32-bit value cannot overflow.
    const std::int64_t v = raw;
    const std::int64_t whole = (v < 0 ? -v : v) / scale;
    const std::int64_t frac = (v < 0 ? -v : v) % scale;
    // The sign is written apart from the whole part, which would lose it below one: -5 in tenths
    // is "-0.5". Padding the fraction likewise makes 2305 in hundredths "23.05", not "23.5".
    QByteArray t = v < 0 ? QByteArray("-") : QByteArray();
    t += QByteArray::number(qlonglong(whole));
    t += '.';
    t += QByteArray::number(qlonglong(frac)).rightJustified(decimals, '0');
    return t;
}

QByteArray CsvHeader() { return QByteArrayLiteral("time,ch1,ch2\n"); }

QByteArray CsvLine(const Sample &s)
{
    QByteArray out = QDateTime::fromMSecsSinceEpoch(s.ms).toString(Qt::ISODateWithMs).toLatin1();
    for (int c = 0; c < kChannels; ++c) {
        out += ',';
        // A missing value leaves its field empty, which ParseCsv turns back into a missing value
        // rather than a zero.
        if (s.has(c))
            out += FixedText(s.raw[size_t(c)], s.decimals);
    }
    out += '\n';
    return out;
}

QByteArray CsvText(const TrendRecord &record)
{
    QByteArray out = CsvHeader();
    out.reserve(out.size() + record.size() * 40);
    for (qsizetype i = 0; i < record.size(); ++i)
        out += CsvLine(record.at(i));
    return out;
}

// A value as CsvLine writes it: an optional minus, digits, a point and one or two decimals.
static bool ParseFixed(const QByteArray &t, std::int32_t &raw, int &decimals)
{
    const qsizetype dot = t.indexOf('.');
    const qsizetype start = t.startsWith('-') ? 1 : 0;
    // Refuses text with no point or no digit before it. At most nine whole digits and two decimals
    // also keep the sum below well inside 64 bits, so the range check after it can be relied on.
    if (dot <= start || dot > start + 9)
        return false;
    const qsizetype frac = t.size() - dot - 1;
    if (frac < 1 || frac > 2)
        return false;
    std::int64_t v = 0;
    for (qsizetype i = start; i < t.size(); ++i) {
        if (i == dot)
            continue;
        if (t[i] < '0' || t[i] > '9')
            return false;
        // The point is passed over, so "-23.05" gathers 2305 and becomes -2305 with two decimals.
        v = v * 10 + (t[i] - '0');
    }
    if (start)
        v = -v;
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        return false;
    raw = std::int32_t(v);
    decimals = int(frac);
    return true;
}

std::vector<Sample> ParseCsv(const QByteArray &text)
{
    std::vector<Sample> out;
    qsizetype pos = 0;
    while (pos < text.size()) {
        const qsizetype end = text.indexOf('\n', pos);
        // A line without its end is one the writer did not finish.
        if (end < 0)
            break;
        const QByteArray line = text.mid(pos, end - pos);
        pos = end + 1;
        const QList<QByteArray> f = line.split(',');
        if (f.size() != 1 + kChannels)
            continue;
        const QDateTime t = QDateTime::fromString(QString::fromLatin1(f[0]), Qt::ISODateWithMs);
        if (!t.isValid())
            continue; // the header, or a line that is not a sample
        Sample s;
        s.ms = t.toMSecsSinceEpoch();
        int decimals = 0;
        bool ok = true;
        for (int c = 0; c < kChannels && ok; ++c) {
            if (f[c + 1].isEmpty()) {
                s.missing = std::uint8_t(s.missing | (1u << c));
                continue;
            }
            int d = 0;
            // A sample has one number of decimals for all its channels, so a line with 23.4 and
            // 23.45 is refused; zero means that no value has set it yet.
            ok = ParseFixed(f[c + 1], s.raw[size_t(c)], d) && (decimals == 0 || d == decimals);
            decimals = d;
        }
        if (!ok)
            continue;
        // A line whose fields are all empty leaves decimals at 0 and is kept, with one decimal.
        s.decimals = std::uint8_t(decimals == 2 ? 2 : 1);
        out.push_back(s);
    }
    return out;
}

} // namespace kvt::trend
