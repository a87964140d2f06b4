/*
 * Computes the chart's scales and time range from plain numbers. NiceTicks() and TimeStep() try
 * steps from small to large and take the first that keeps within the tick limit; TimeTicks() then
 * lays labelled ticks on the step TimeStep() picked. TimeZoom starts each change from the range
 * its caller shows, not from its stored one, so a wheel turn or drag can begin in the live view.
 */
#include "window/trend/trendaxes.h"

#include <QDateTime>
#include <QStringList>
#include <algorithm>
#include <cmath>

namespace kvt::trend {

bool NiceScale::operator==(const NiceScale &o) const
{
    return min == o.min && max == o.max && step == o.step && decimals == o.decimals;
}

NiceScale NiceTicks(double lo, double hi, int maxTicks)
{
    // At least two ticks, because maxTicks - 1 is a divisor below.
    maxTicks = std::max(2, maxTicks);
    if (hi < lo)
        std::swap(lo, hi);
    if (hi - lo < 1e-9) {
        lo -= 0.5;
        hi += 0.5;
    }
    NiceScale s;
    // The step can't be finer than this, so the search starts at its decade. For 3 to 47 with 6
    // ticks raw is 8.8: steps 1, 2 and 5 give 45, 24 and 11 ticks, and step 10 gives 6, from 0 to
    // 50.
    const double raw = (hi - lo) / (maxTicks - 1);
    int exponent = int(std::floor(std::log10(raw)));
    for (;; ++exponent) {
        const double decade = std::pow(10.0, exponent);
        for (const int m : {1, 2, 5}) {
            const double step = m * decade;
            // Whole multiples of the step, with room for rounding in the division.
            const double k0 = std::floor(lo / step + 1e-9);
            const double k1 = std::ceil(hi / step - 1e-9);
            if (k1 - k0 + 1 <= maxTicks) {
                s.step = step;
                s.min = k0 * step;
                s.max = k1 * step;
                s.decimals = std::max(0, -exponent);
                // -0 reads badly
                if (s.min == 0)
                    s.min = 0;
                if (s.max == 0)
                    s.max = 0;
                return s;
            }
        }
    }
}

qint64 TimeStep(qint64 lengthMs, int maxTicks)
{
    constexpr qint64 s = 1000, m = 60 * s, h = 60 * m;
    static const qint64 steps[] = {s,      2 * s,  5 * s,  10 * s, 15 * s, 30 * s, m,     2 * m,  5 * m,
                                   10 * m, 15 * m, 30 * m, h,      2 * h,  3 * h,  6 * h, 12 * h, 24 * h};
    maxTicks = std::max(2, maxTicks);
    for (const qint64 step : steps)
        if (lengthMs / step + 1 <= maxTicks)
            return step;
    // Whole days beyond.
    const qint64 day = 24 * h;
    // Ten days with 7 ticks: 10 / 6 + 1 gives a step of 2 days.
    return (lengthMs / day / (maxTicks - 1) + 1) * day;
}

QVector<TimeTick> TimeTicks(qint64 from, qint64 to, int maxTicks)
{
    QVector<TimeTick> out;
    if (to < from)
        return out;
    const qint64 step = TimeStep(to - from, maxTicks);
    // Whole units of the local clock: shift by the zone's offset, round, shift back.
    const qint64 offset = qint64(QDateTime::fromMSecsSinceEpoch(from).offsetFromUtc()) * 1000;
    const qint64 local = from + offset;
    // Rounds up to a whole step. Integer division cuts towards zero, so times before the epoch
    // need their own form: -2500 with a step of 1000 becomes -2000.
    qint64 first = local >= 0 ? (local + step - 1) / step * step : -(-local / step * step);
    first -= offset;
    const qint64 day = 24 * 3600 * 1000;
    const QString format = step < 60 * 1000 ? QStringLiteral("HH:mm:ss")
        : step < day                        ? QStringLiteral("HH:mm")
                                            : QStringLiteral("MM-dd");
    QStringList seen;
    bool twice = false;
    for (qint64 t = first; t <= to; t += step) {
        out.append({t, QDateTime::fromMSecsSinceEpoch(t).toString(format)});
        twice = twice || seen.contains(out.last().label);
        seen << out.last().label;
    }
    // The same clock time on two days: each label names its day.
    if (twice)
        for (TimeTick &t : out)
            t.label = QDateTime::fromMSecsSinceEpoch(t.ms).toString(QStringLiteral("MM-dd ") + format);
    return out;
}

void TimeZoom::wheel(qint64 shownFrom, qint64 shownTo, qint64 anchor, double steps)
{
    const double factor = std::pow(0.8, steps);
    const qint64 length = std::max<qint64>(1, shownTo - shownFrom);
    const qint64 next = std::clamp<qint64>(qint64(std::llround(double(length) * factor)), kMinLength, kMaxLength);
    // Taken from the clamped length, so that at a limit the range doesn't drift. One notch in on 0
    // to 100000 with the anchor at 25000 gives 5000 to 85000: the anchor is still a quarter of the
    // way along.
    const double scale = double(next) / double(length);
    anchor = std::clamp(anchor, shownFrom, shownTo);
    m_from = anchor - qint64(std::llround(double(anchor - shownFrom) * scale));
    m_to = m_from + next;
    m_live = false;
}

void TimeZoom::pan(qint64 shownFrom, qint64 shownTo, qint64 deltaMs)
{
    m_from = shownFrom + deltaMs;
    m_to = shownTo + deltaMs;
    m_live = false;
}

} // namespace kvt::trend
