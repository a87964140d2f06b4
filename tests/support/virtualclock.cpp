#include "virtualclock.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <algorithm>

namespace kvt::test {

VirtualTimer::VirtualTimer(VirtualClock &clock, QObject *parent)
    : ITimer(parent)
    , m_clock(&clock)
{
    clock.m_timers.append(this);
}

VirtualTimer::~VirtualTimer()
{
    if (m_clock)
        m_clock->m_timers.removeOne(this);
}

void VirtualTimer::start()
{
    m_active = true;
    if (m_clock) {
        m_due = m_clock->m_now + std::max(0, m_interval);
        m_order = ++m_clock->m_order;
    }
}

VirtualClock::VirtualClock(qint64 startMs)
    : m_now(startMs)
{
    m_pump.setInterval(1);
    m_pump.setTimerType(Qt::PreciseTimer);
    QObject::connect(&m_pump, &QTimer::timeout, [this] { pump(); });
}

VirtualClock::~VirtualClock()
{
    for (VirtualTimer *t : m_timers)
        t->m_clock = nullptr;
}

ITimer *VirtualClock::createTimer(QObject *parent, Qt::TimerType type)
{
    auto *t = new VirtualTimer(*this, parent);
    t->setTimerType(type);
    return t;
}

VirtualTimer *VirtualClock::firstDue(qint64 by) const
{
    VirtualTimer *best = nullptr;
    for (VirtualTimer *t : m_timers) {
        if (!t->m_active || t->m_due > by)
            continue;
        if (!best || t->m_due < best->m_due || (t->m_due == best->m_due && t->m_order < best->m_order))
            best = t;
    }
    return best;
}

qint64 VirtualClock::nextDue() const
{
    const VirtualTimer *t = firstDue(std::numeric_limits<qint64>::max());
    return t ? t->m_due : -1;
}

void VirtualClock::fire(VirtualTimer *t)
{
    m_now = std::max(m_now.load(), t->m_due);
    if (t->m_singleShot) {
        t->m_active = false;
    } else {
        // A zero interval would fire forever at one moment; it ticks once per millisecond here.
        t->m_due = m_now + std::max(1, t->m_interval);
        t->m_order = ++m_order;
    }
    emit t->timeout();
    QCoreApplication::processEvents();
}

void VirtualClock::runTo(qint64 target)
{
    // Ticks run one at a time: a handler that lets events run must not start another tick.
    if (m_running)
        return;
    m_running = true;
    while (VirtualTimer *t = firstDue(target))
        fire(t);
    m_now = std::max(m_now.load(), target);
    m_running = false;
}

void VirtualClock::advance(qint64 ms) { runTo(m_now + std::max<qint64>(0, ms)); }

bool VirtualClock::runUntil(const std::function<bool()> &pred, qint64 maxMs)
{
    const qint64 end = m_now + maxMs;
    while (!pred()) {
        const qint64 next = nextDue();
        if (next < 0 || next > end) {
            runTo(end);
            return pred();
        }
        runTo(next);
    }
    return true;
}

void VirtualClock::stopFollowing()
{
    m_pump.stop();
    m_quiet = nullptr;
    m_line = {};
}

void VirtualClock::followRealTime(std::function<bool()> quiet)
{
    m_quiet = std::move(quiet);
    m_line = {};
    m_real.start();
    m_realBase = m_now;
    m_pump.start();
}

void VirtualClock::followRealTime(const LineWatch &line)
{
    followRealTime(std::function<bool()>());
    m_line = line;
    m_moved = lineMoved();
}

void VirtualClock::catchUp() { runTo(m_realBase + m_real.elapsed()); }

void VirtualClock::skip(qint64 ms)
{
    catchUp();
    m_realBase += std::max<qint64>(0, ms);
    runTo(m_now + std::max<qint64>(0, ms));
}

void VirtualClock::rebase() { m_realBase = m_now - m_real.elapsed(); }

void VirtualClock::skipTo(qint64 target)
{
    catchUp();
    if (target > m_now)
        m_realBase += target - m_now;
    runTo(target);
}

void VirtualClock::pump()
{
    if (m_running || m_inTool)
        return;
    runTo(m_realBase + m_real.elapsed());
    if (m_line.nothingInTransit) {
        pumpLine();
        return;
    }
    // A few skips per real millisecond, each after the events of the tick before have run.
    for (int i = 0; i < 8 && m_quiet && m_quiet(); ++i) {
        const qint64 next = nextDue();
        if (next < 0)
            break;
        if (next > m_now)
            m_realBase += next - m_now;
        runTo(next);
    }
}

quint64 VirtualClock::lineMoved() const { return m_line.moved ? m_line.moved() : 0; }

void VirtualClock::pumpLine()
{
    // A few skips at rest, as many as the bytes of a long reply take while it goes out.
    for (int atRest = 0, busy = 0; atRest < 8 && busy < 64 && m_line.nothingInTransit();) {
        const qint64 next = nextDue();
        if (next < 0)
            break;
        // Mid-exchange, once the line has moved the test looks first.
        const bool rest = m_line.atRest();
        if (lineMoved() != m_moved && !rest) {
            m_moved = lineMoved();
            break;
        }
        ++(rest ? atRest : busy);
        skipTo(next);
        if (lineMoved() != m_moved) {
            m_moved = lineMoved();
            break;
        }
    }
}

void WaitForEvents(int ms)
{
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(ms);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

void VirtualClock::pumpTool(int ms, const std::function<bool()> &lineAtRest)
{
    if (ms <= 0)
        return;
    QCoreApplication::processEvents();
    if (lineAtRest()) {
        WaitForEvents(1);
        QCoreApplication::processEvents();
        if (lineAtRest()) {
            skip(ms);
            return;
        }
    }
    WaitForEvents(std::min(ms, 2));
    catchUp();
}

void VirtualClock::pumpTool(int ms, const LineWatch &line)
{
    if (ms <= 0)
        return;
    if (!line.nothingInTransit || m_running || m_inTool) {
        pumpTool(ms, line.atRest);
        return;
    }
    // The tool's own work and a busy machine are no time on the line: everything on it runs on
    // this clock, so time moves only here, and bytes on their way take none of it.
    const qint64 end = m_now + ms;
    rebase();
    m_inTool = true;
    // Counted before any event runs: the reader may already hold bytes it has not looked at.
    const quint64 sent = line.bytesSent ? line.bytesSent() : 0;
    const auto wrote = [&] { return line.bytesSent && line.bytesSent() != sent; };
    QCoreApplication::processEvents();
    while (!wrote() && m_now < end) {
        if (!line.nothingInTransit()) {
            // Bytes on their way arrive in a moment; should they not, time follows real time.
            if (m_transitSince < 0) {
                m_transitSince = m_real.elapsed();
                m_transitFrom = m_now;
            }
            WaitForEvents(1);
            const qint64 waited = m_real.elapsed() - m_transitSince;
            if (waited > 20)
                runTo(std::min(end, m_transitFrom + waited));
            break;
        }
        m_transitSince = -1;
        const qint64 next = nextDue();
        if (line.atRest() || next < 0 || next >= end) {
            runTo(end);
            break;
        }
        runTo(next);
    }
    rebase();
    m_inTool = false;
}

} // namespace kvt::test
