// The trend's record: samples of both channels in the order they were decoded, at most a fixed
// number (the oldest go first), with block summaries so that drawing and the figures of a span
// cost the same whether the record holds ten thousand samples or a million.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QPointF>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace kvt::trend {

constexpr int kChannels = 2;

struct Sample
{
    qint64 ms = 0;                             // local moment of decoding, ms since the epoch
    std::array<std::int32_t, kChannels> raw{}; // value in units of 10^-decimals
    std::uint8_t decimals = 1;                 // 1: the 16-bit registers' tenths, 2: the 32-bit hundredths
    std::uint8_t missing = 0;                  // bit c: channel c had no value (a sensor fault)
    bool gapBefore = false;                    // nothing was measured for a while before this one

    bool has(int ch) const { return !(missing & (1u << ch)); }
    double value(int ch) const { return raw[size_t(ch)] / (decimals == 2 ? 100.0 : 10.0); }
};

// What a run of samples holds for one channel.
struct Summary
{
    double min = 0, max = 0, sum = 0;
    qint64 minSeq = -1, maxSeq = -1; // sequence numbers of the samples, -1 when no value
    qint64 minMs = 0, maxMs = 0;     // and their times
    qint64 values = 0, faults = 0;
    qint64 gaps = 0; // samples with a gap before them
};

struct ChannelFigures
{
    std::optional<double> latest, min, max, mean;
    qint64 faults = 0;
};

class TrendRecord
{
public:
    static constexpr qsizetype kDefaultCapacity = 1000000;

    explicit TrendRecord(qsizetype capacity = kDefaultCapacity);

    // Returns true when the record was full and its oldest sample went. A sample stamped
    // earlier than the last one (the clock set back) is kept at the last one's time, so the
    // record stays in time order.
    bool add(Sample s);
    void clear();

    qsizetype size() const { return m_count; }
    qsizetype capacity() const { return m_capacity; }
    // i = 0 is the oldest sample.
    const Sample &at(qsizetype i) const { return m_slots[size_t(physical(i))]; }
    // Every sample gets the next sequence number; the oldest held is number dropped().
    qint64 dropped() const { return m_dropped; }
    // Changes with every clear(), so a view can tell a new record from a grown one.
    quint64 generation() const { return m_generation; }
    qint64 added() const { return m_dropped + m_count; }
    const Sample &bySeq(qint64 seq) const { return at(qsizetype(seq - m_dropped)); }
    // Index of the first sample at or after ms (size() when none).
    qsizetype lowerBound(qint64 ms) const;

    // Channel ch over the samples [first, last) (indexes), in time independent of the count.
    Summary summarise(int ch, qsizetype first, qsizetype last) const;
    static void fold(Summary &into, const Summary &later);

private:
    static constexpr qsizetype kBlock = 64;
    static constexpr qsizetype kSuper = kBlock * kBlock;

    qsizetype physical(qsizetype i) const { return (m_head + i) % m_ring; }
    qsizetype logical(qsizetype p) const { return (p - m_head + m_ring) % m_ring; }
    qint64 seqOf(qsizetype physicalSlot) const { return m_dropped + logical(physicalSlot); }
    Summary one(int ch, qsizetype physicalSlot) const;
    Summary summarisePhysical(int ch, qsizetype from, qsizetype to) const;

    qsizetype m_capacity;
    qsizetype m_ring; // slots of the physical ring, a whole number of super blocks
    // The ring's slots are written in order, so it is reserved whole but grows slot by slot:
    // the samples of an idle trend window cost no time or memory.
    std::vector<Sample> m_slots;
    qsizetype m_head = 0, m_count = 0;
    qint64 m_dropped = 0;
    quint64 m_generation = 0;
    qint64 m_lastMs = 0;
    // Plain vectors: add() touches them for every sample, and a debug build's QList checks
    // for sharing at each index.
    std::array<std::vector<Summary>, kChannels> m_blocks, m_supers;
};

// The record as CSV: "time,ch1,ch2", then one line per sample, local ISO 8601 time with
// milliseconds, each value with its own number of decimals, an empty field for a missing value.
QByteArray CsvText(const TrendRecord &record);
QByteArray CsvHeader();
QByteArray CsvLine(const Sample &s);
// Samples back from such a text: every complete line that is a sample, in order; the header,
// other lines and a last line without its end are passed over.
std::vector<Sample> ParseCsv(const QByteArray &text);

} // namespace kvt::trend
