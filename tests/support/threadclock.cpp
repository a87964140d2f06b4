#include "threadclock.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <limits>

namespace kvt::test {

namespace {

// A wait may end this much late, as under a busy scheduler.
constexpr qint64 kHiccupMs = 20;

void waitForEvents(int ms)
{
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    wake.start(ms);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

// A real millisecond at least, the events of this thread running meanwhile: an event may end
// a single wait early.
void moment()
{
    QElapsedTimer t;
    t.start();
    do {
        waitForEvents(1);
        QCoreApplication::processEvents();
    } while (t.nsecsElapsed() < 1000000);
}

} // namespace

ThreadClock::ThreadClock() { m_real.start(); }

void ThreadClock::runStarts()
{
    QMutexLocker lock(&m_lock);
    ++m_runs;
    ++m_changes;
}

void ThreadClock::runEnds()
{
    QMutexLocker lock(&m_lock);
    --m_runs;
    ++m_changes;
}

void ThreadClock::threadPump(int ms)
{
    if (ms <= 0)
        return;
    QAbstractEventDispatcher *own = QAbstractEventDispatcher::instance();
    QTimer wake; // real time: virtual time keeps up with it, and a skip wakes this thread at once
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    bool all;
    {
        QMutexLocker lock(&m_lock);
        m_waiters.append(Waiter{now() + ms, own});
        ++m_changes;
        all = allWaitLocked();
    }
    if (QAbstractEventDispatcher *modules = m_modules.load(); all && modules)
        modules->wakeUp(); // the last run to wait: the modules' thread may skip now
    wake.start(ms);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QMutexLocker lock(&m_lock);
    for (qsizetype i = 0; i < m_waiters.size(); ++i) {
        if (m_waiters[i].dispatcher == own) {
            m_waiters.removeAt(i);
            break;
        }
    }
    ++m_changes;
}

void ThreadClock::skipTo(qint64 target)
{
    const qint64 n = now();
    if (target > n)
        m_ahead += target - n;
}

void ThreadClock::pump(int ms, const std::function<bool()> &lineAtRest)
{
    if (ms <= 0)
        return;
    m_modules = QAbstractEventDispatcher::instance();
    QCoreApplication::processEvents();
    bool runs, all;
    quint64 seen;
    {
        QMutexLocker lock(&m_lock);
        runs = m_runs > 0;
        all = allWaitLocked();
        seen = m_changes;
    }
    if (!runs) {
        if (lineAtRest()) {
            moment();
            if (lineAtRest()) {
                skipTo(now() + ms);
                return;
            }
        }
        waitForEvents(std::min(ms, 2));
        return;
    }
    if (all && lineAtRest()) {
        moment();
        // Under the lock no run starts or ends a wait until the skip is done.
        QMutexLocker lock(&m_lock);
        if (m_changes == seen && allWaitLocked() && lineAtRest()) {
            qint64 first = std::numeric_limits<qint64>::max();
            for (const Waiter &w : m_waiters)
                first = std::min(first, w.deadline);
            qint64 target = first;
            for (const Waiter &w : m_waiters) {
                if (w.deadline <= first + kHiccupMs)
                    target = std::max(target, w.deadline);
            }
            skipTo(target);
            const qint64 n = now();
            for (const Waiter &w : m_waiters) {
                if (w.deadline <= n && w.dispatcher)
                    w.dispatcher->wakeUp();
            }
            return;
        }
    }
    waitForEvents(std::min(ms, 2));
}

} // namespace kvt::test
