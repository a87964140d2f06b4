// A clock in virtual time for tool runs in threads of their own (a port list side by side)
// against simulated modules in the thread that made it, the modules' timers on it too. Time
// moves only in the modules' thread, and only while every run waits in its pump and no byte is
// on its way: one step at a time to the next due tick of a module or the first run's deadline,
// and after a step in which a module wrote, only once every run has looked again. So the runs
// stay side by side (none gets ahead of another), bytes on a line keep their spacing, and a
// busy machine or a run's own work costs no time. Should that not come about for a while (a
// run held up elsewhere), time follows real time.
#pragma once

#include "virtualclock.h"

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <atomic>
#include <cstdint>

class QAbstractEventDispatcher;

namespace kvt::test {

class ThreadClock : public ITickCounter, public ITimerSource
{
public:
    ThreadClock(); // in the modules' thread
    ThreadClock(const ThreadClock &) = delete;
    ThreadClock &operator=(const ThreadClock &) = delete;

    // Any thread.
    qint64 now() const { return m_clock.now(); }
    std::uint32_t GetTickCount() override { return m_clock.GetTickCount(); }
    void runStarts();
    void runEnds();

    // In the modules' thread: their timers.
    ITimer *createTimer(QObject *parent, Qt::TimerType type = Qt::CoarseTimer) override
    {
        return m_clock.createTimer(parent, type);
    }

    // In a run's thread: as the event loop's pump, an event or the time ends it.
    void threadPump(int ms);

    // In the modules' thread: lets their events run, and moves time while it may. With no runs,
    // the tool waits in this thread: its pump on a line whose modules run on this clock.
    void pump(int ms, const LineWatch &line);

private:
    struct Waiter
    {
        qint64 deadline;
        QAbstractEventDispatcher *dispatcher;
        quint64 look; // m_look when it started waiting
    };
    bool allWaitLocked() const { return m_runs > 0 && m_waiters.size() == m_runs; }
    // One step of time while all runs wait; false when none may be taken now.
    bool stepLocked(const LineWatch &line);
    // The step's end: the runs due by now, or all after a write, look again.
    void wakeLocked(bool all);
    // No step for a while: time follows real time (since the stall began).
    void followRealTimeLocked(const LineWatch &line);

    VirtualClock m_clock; // time moves only in the modules' thread; any thread reads it
    QElapsedTimer m_real;
    qint64 m_lastMove = 0;   // real time of the last step (these two under the lock)
    qint64 m_followedTo = 0; // real time up to which time has followed it

    QMutex m_lock;
    int m_runs = 0;
    QList<Waiter> m_waiters;
    quint64 m_look = 0; // grows at each step in which a module wrote
    std::atomic<QAbstractEventDispatcher *> m_modules{nullptr};
};

} // namespace kvt::test
