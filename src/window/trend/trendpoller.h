// Polling for the trend: at the window's period, one read of both live temperatures through the
// request cycle, as a press of "读取全部" of the live-temperature frame would send it. A poll
// that falls due while the last one is still in flight is skipped and counted.
#pragma once

#include "services/timer.h"
#include "window/trend/trendrecord.h"

#include <QByteArray>
#include <QObject>
#include <functional>
#include <optional>

namespace kvt::trend {

class TrendWindow;

// Both channels' values of a reply (with its CRC) to the read of both live temperatures;
// nothing when the reply is too short for them. The module's error value becomes a missing value.
std::optional<Sample> SampleFromReply(const QByteArray &reply, bool wide, qint64 ms);

class TrendPoller : public QObject
{
    Q_OBJECT
public:
    enum class Sent { Ok, PortClosed, NotFormed };
    // How a poll ended: with a reply that fits its request, or with none (no reply in time, or
    // a reply dropped because it did not fit).
    using Done = std::function<void(const std::optional<QByteArray> &reply)>;

    struct Hooks
    {
        // Sends one poll; wide: the 32-bit registers. done is called once, unless the poll did
        // not go out.
        std::function<Sent(bool wide, bool log, Done done)> send;
        // "0.01度" as it stands now.
        std::function<bool()> wide;
        // Shows a fitting reply in the frame's fields, by the mode the poll was sent with.
        std::function<void(const QByteArray &reply, bool wide)> show;
        std::function<qint64()> now;
    };

    TrendPoller(TrendWindow &window, ITimer &timer, Hooks hooks, QObject *parent = nullptr);

    void start(int periodMs);
    void stop();
    void setPeriod(int periodMs);
    bool running() const { return m_running; }
    bool inFlight() const { return m_inFlight; }

    // The port closed: polling stops and the window says so.
    void portClosed();

private:
    void tick();
    void finished(quint64 poll, bool wide, const std::optional<QByteArray> &reply);

    TrendWindow &m_window;
    ITimer &m_timer;
    Hooks m_hooks;
    bool m_running = false;
    bool m_inFlight = false;
    quint64 m_poll = 0;
};

} // namespace kvt::trend
