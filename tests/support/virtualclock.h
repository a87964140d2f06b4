// One clock in virtual time for the tick counter and the window's timers: time moves only when
// the test runs it, and the timers due on the way fire in order (due time, then start order).
// For the end-to-end tests it can also follow real time and skip ahead while the line is quiet.
#pragma once

#include "services/tickcounter.h"
#include "services/timer.h"

#include <QElapsedTimer>
#include <QList>
#include <QTimer>
#include <atomic>
#include <cstdint>
#include <functional>

namespace kvt::test {

class VirtualClock;

class VirtualTimer : public ITimer
{
    Q_OBJECT
public:
    explicit VirtualTimer(VirtualClock &clock, QObject *parent = nullptr);
    ~VirtualTimer() override;

    using ITimer::start;
    void start() override;
    void stop() override { m_active = false; }
    // As with QTimer, a running timer starts over with the new interval.
    void setInterval(int ms) override
    {
        m_interval = ms;
        if (m_active)
            start();
    }
    int interval() const override { return m_interval; }
    bool isActive() const override { return m_active; }
    void setSingleShot(bool on) override { m_singleShot = on; }
    bool isSingleShot() const override { return m_singleShot; }
    Qt::TimerType timerType() const { return m_type; }
    void setTimerType(Qt::TimerType type) { m_type = type; }
    // Virtual time of the next tick (valid while active).
    qint64 due() const { return m_due; }

private:
    friend class VirtualClock;
    VirtualClock *m_clock;
    int m_interval = 0;
    bool m_active = false;
    bool m_singleShot = false;
    Qt::TimerType m_type = Qt::CoarseTimer;
    qint64 m_due = 0;
    quint64 m_order = 0;
};

// What a pump in virtual time needs to know of a line of simulated modules.
struct LineWatch
{
    // Nothing going on: a pause of any length cuts nothing short.
    std::function<bool()> atRest;
    // No byte on its way (all written has reached the other end): time may run on to the next
    // tick, since only the line's timers, all on this clock, can make anything happen. Empty: never.
    std::function<bool()> nothingInTransit;
    // Bytes the line's modules have written so far: a run ends at the tick that wrote some, so
    // that the reader takes them in before time moves on.
    std::function<quint64()> bytesSent;
    // What a test may wait for on the line, counted (bytes the modules read, replies they sent):
    // while it grows, a test following real time looks before time moves on.
    std::function<quint64()> moved;
};

class VirtualClock : public ITickCounter, public ITimerSource
{
public:
    // startMs: the first reading, so that tests can start near the counter's wrap.
    explicit VirtualClock(qint64 startMs = 0);
    ~VirtualClock() override;

    std::uint32_t GetTickCount() override { return std::uint32_t(m_now); }
    ITimer *createTimer(QObject *parent, Qt::TimerType type = Qt::CoarseTimer) override;

    qint64 now() const { return m_now; }
    // Runs ms of virtual time; every timer due by then fires, with posted events handled
    // between ticks as the event loop would.
    void advance(qint64 ms);
    // Runs virtual time tick by tick until pred() holds; false when maxMs pass first.
    bool runUntil(const std::function<bool()> &pred, qint64 maxMs);
    // Virtual time of the next tick of an active timer, or -1.
    qint64 nextDue() const;

    // Back to time that moves only when the test runs it (after followRealTime).
    void stopFollowing();
    // From now on virtual time keeps at least up with real time (a real 1 ms timer drives it),
    // and while quiet() holds it skips ahead to the next due tick: waits without traffic cost
    // no real time, while bytes on a real line keep their real spacing.
    void followRealTime(std::function<bool()> quiet);
    // The same, and while no byte is on the line's way time also runs on in the middle of an
    // exchange, but only up to the next time the line moves (line.moved): a test waiting for a
    // request to arrive still acts before its reply is due.
    void followRealTime(const LineWatch &line);
    // While following real time: catches up with it, or moves ahead by ms at once (and stays ahead).
    void catchUp();
    void skip(qint64 ms);
    // The pump of a command line run in this process on this clock: lets events run, then lets
    // ms pass, at once while lineAtRest() holds (looked at twice, a moment apart: bytes just
    // written to a pty show at its other end only then), else for at most 2 ms of real time.
    void pumpTool(int ms, const std::function<bool()> &lineAtRest);
    // The same for a line whose modules run on this clock: time moves only here, tick by tick at
    // once while no byte is on its way, up to the first tick at which a module writes (bytes on
    // their way take no time, unless they fail to arrive within 20 ms of real time).
    void pumpTool(int ms, const LineWatch &line);

private:
    friend class VirtualTimer;
    VirtualTimer *firstDue(qint64 by) const;
    void fire(VirtualTimer *t);
    void runTo(qint64 target);
    // While following real time: jumps ahead to target (running the ticks due on the way).
    void skipTo(qint64 target);
    // Real time from now on starts at the present virtual time.
    void rebase();
    // The pump's skips on a watched line.
    void pumpLine();
    quint64 lineMoved() const;
    void pump();

    std::atomic<qint64> m_now; // read by any thread (a tool's runs in threads of their own)
    quint64 m_order = 0;
    QList<VirtualTimer *> m_timers;
    bool m_running = false;

    QTimer m_pump;
    QElapsedTimer m_real;
    qint64 m_realBase = 0; // virtual time at real time 0, grows with each skip
    std::function<bool()> m_quiet;
    LineWatch m_line;
    quint64 m_moved = 0; // line.moved at the last look
    bool m_inTool = false;
    qint64 m_transitSince = -1; // real time at which bytes were first seen on their way
    qint64 m_transitFrom = 0;   // and the virtual time then
};

// Waits in the calling thread's event loop until an event comes or ms pass.
void WaitForEvents(int ms);

} // namespace kvt::test
