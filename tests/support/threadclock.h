// A clock for tool runs in threads of their own (a port list side by side) against simulated
// modules in the thread that made it: it follows real time, and skips ahead only while every
// run waits in its pump and every module's line is at rest, to the earliest of their deadlines
// (and on to those due within a scheduler's hiccup of it, so that runs doing the same work stay
// in step and their waits fall together). No run gets ahead of another, and bytes on a line
// keep their real spacing.
#pragma once

#include "serial/tickcounter.h"

#include <QElapsedTimer>
#include <QList>
#include <QMutex>
#include <atomic>
#include <cstdint>
#include <functional>

class QAbstractEventDispatcher;

namespace kvt::test {

class ThreadClock : public ITickCounter
{
public:
    ThreadClock(); // in the modules' thread
    ThreadClock(const ThreadClock &) = delete;
    ThreadClock &operator=(const ThreadClock &) = delete;

    // Any thread.
    qint64 now() const { return m_real.elapsed() + m_ahead.load(); }
    std::uint32_t GetTickCount() override { return std::uint32_t(now()); }
    void runStarts();
    void runEnds();

    // In a run's thread: as the event loop's pump, an event or the time (or a skip) ends it.
    void threadPump(int ms);

    // In the modules' thread: lets their events run for at most ms. While runs are on, it
    // skips ahead when they all wait and lineAtRest() holds, looked at twice a moment apart
    // with no run starting or ending a wait between (bytes just written to a pty show at its
    // other end only then). With no runs, the tool waits in this thread: ms pass at once
    // while the line is at rest.
    void pump(int ms, const std::function<bool()> &lineAtRest);

private:
    struct Waiter
    {
        qint64 deadline;
        QAbstractEventDispatcher *dispatcher;
    };
    bool allWaitLocked() const { return m_runs > 0 && m_waiters.size() == m_runs; }
    void skipTo(qint64 target);

    QElapsedTimer m_real;
    std::atomic<qint64> m_ahead{0}; // virtual time less real time; grows with each skip

    QMutex m_lock;
    int m_runs = 0;
    QList<Waiter> m_waiters;
    quint64 m_changes = 0; // counts runs starting, ending, and going into or out of a wait
    std::atomic<QAbstractEventDispatcher *> m_modules{nullptr};
};

} // namespace kvt::test
