// The chart's scales without widgets: value ticks at 1, 2 or 5 times a power of ten, time ticks
// at whole seconds, minutes or hours of the local clock, and what the wheel, a drag and a
// double-click do to the shown time range.
#pragma once

#include <QString>
#include <QVector>
#include <QtGlobal>
#include <cmath>

namespace kvt::trend {

struct NiceScale
{
    double min = 0, max = 0, step = 1;
    int decimals = 0; // enough for every tick's label

    int ticks() const { return int(std::llround((max - min) / step)) + 1; }
    bool operator==(const NiceScale &o) const;
};

// The shortest scale of at most maxTicks ticks that holds [lo, hi]; an empty range gets one
// unit around it.
NiceScale NiceTicks(double lo, double hi, int maxTicks = 7);

struct TimeTick
{
    qint64 ms = 0;
    QString label;
};

// The tick step (ms) for a time range: the smallest whole unit that leaves at most maxTicks ticks.
qint64 TimeStep(qint64 lengthMs, int maxTicks = 7);
// Ticks on the local clock's whole steps in [from, to]; labels "HH:mm:ss" for steps below a
// minute, "HH:mm" below a day, "MM-dd" beyond, with the day in front where a clock time repeats.
QVector<TimeTick> TimeTicks(qint64 from, qint64 to, int maxTicks = 7);

// The shown time range: live (the latest span, moving with each sample) until the wheel or a drag
// fixes it; a reset goes back to live.
class TimeZoom
{
public:
    static constexpr qint64 kMinLength = 5000;
    static constexpr qint64 kMaxLength = 300LL * 24 * 3600 * 1000;

    bool live() const { return m_live; }
    qint64 from() const { return m_from; }
    qint64 to() const { return m_to; }

    // steps: wheel notches, positive zooms in; anchor stays where it is on the axis.
    void wheel(qint64 shownFrom, qint64 shownTo, qint64 anchor, double steps);
    // Moves the shown range by deltaMs (positive: later).
    void pan(qint64 shownFrom, qint64 shownTo, qint64 deltaMs);
    void reset() { m_live = true; }

private:
    bool m_live = true;
    qint64 m_from = 0, m_to = 0;
};

} // namespace kvt::trend
