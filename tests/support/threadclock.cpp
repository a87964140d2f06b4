#include "threadclock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <limits>

namespace kvt::test {

namespace {

// No step for this long in real time (a run held up outside its pump): time follows real time.
constexpr qint64 kStallMs = 200;

} // namespace

ThreadClock::ThreadClock()
{
    // Starts the clock's real-time reference, which the in-thread tool's pump needs for bytes
    // that fail to arrive; time itself moves only in the pumps.
    m_clock.followRealTime(std::function<bool()>());
    m_clock.stopFollowing();
    m_real.start();
}

void ThreadClock::runStarts()
{
    QMutexLocker lock(&m_lock);
    if (m_runs == 0)
        m_lastMove = m_real.elapsed();
    ++m_runs;
}

void ThreadClock::runEnds()
{
    QMutexLocker lock(&m_lock);
    --m_runs;
}

void ThreadClock::threadPump(int ms)
{
    if (ms <= 0)
        return;
    QAbstractEventDispatcher *own = QAbstractEventDispatcher::instance();
    // Real time ends the wait at the latest; a step wakes this thread long before, as a byte
    // for it does.
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    bool all;
    {
        QMutexLocker lock(&m_lock);
        m_waiters.append(Waiter{now() + ms, own, m_look});
        all = allWaitLocked();
    }
    if (QAbstractEventDispatcher *modules = m_modules.load(); all && modules)
        modules->wakeUp(); // the last run to wait: the modules' thread may move time now
    wake.start(ms);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QMutexLocker lock(&m_lock);
    for (qsizetype i = 0; i < m_waiters.size(); ++i) {
        if (m_waiters[i].dispatcher == own) {
            m_waiters.removeAt(i);
            break;
        }
    }
}

void ThreadClock::wakeLocked(bool all)
{
    if (all)
        ++m_look; // every run looks at its line before time moves on
    const qint64 n = now();
    for (const Waiter &w : m_waiters) {
        if ((all || w.deadline <= n) && w.dispatcher)
            w.dispatcher->wakeUp();
    }
}

bool ThreadClock::stepLocked(const LineWatch &line)
{
    if (!allWaitLocked())
        return false;
    qint64 first = std::numeric_limits<qint64>::max();
    for (const Waiter &w : m_waiters) {
        if (w.look != m_look)
            return false; // woken by a module's write, not yet back
        first = std::min(first, w.deadline);
    }
    const qint64 n = now();
    if (first <= n)
        return false; // woken at its deadline, not yet gone on
    if (!line.nothingInTransit())
        return false;
    const qint64 next = m_clock.nextDue();
    const qint64 target = next >= 0 ? std::min(first, std::max(next, n)) : first;
    const quint64 sent = line.bytesSent ? line.bytesSent() : 0;
    m_clock.advance(target - n); // the ticks due then fire, in this thread
    m_lastMove = m_real.elapsed();
    wakeLocked(line.bytesSent && line.bytesSent() != sent);
    return true;
}

void ThreadClock::followRealTimeLocked(const LineWatch &line)
{
    const qint64 real = m_real.elapsed();
    const qint64 from = std::max(m_followedTo, m_lastMove + kStallMs);
    if (real <= from)
        return;
    m_followedTo = real;
    const qint64 end = now() + (real - from);
    const quint64 sent = line.bytesSent ? line.bytesSent() : 0;
    while (now() < end) { // tick by tick, each at its own time
        const qint64 next = m_clock.nextDue();
        m_clock.advance((next >= 0 && next < end ? std::max(next, now()) : end) - now());
    }
    wakeLocked(line.bytesSent && line.bytesSent() != sent);
}

void ThreadClock::pump(int ms, const LineWatch &line)
{
    if (ms <= 0)
        return;
    m_modules = QAbstractEventDispatcher::instance();
    bool runs;
    {
        QMutexLocker lock(&m_lock);
        runs = m_runs > 0;
    }
    if (!runs) {
        m_clock.pumpTool(ms, line);
        return;
    }
    QCoreApplication::processEvents();
    {
        // Under the lock no run starts or ends a wait until the step is done.
        QMutexLocker lock(&m_lock);
        bool moved = false;
        for (int i = 0; i < 16 && stepLocked(line); ++i)
            moved = true;
        if (moved)
            return;
        followRealTimeLocked(line);
    }
    WaitForEvents(std::min(ms, 2)); // the last run to wait ends it, as does a module's event
}

} // namespace kvt::test
