/*
 * Sends a poll at each timer tick and turns the reply into a sample for the trend window. tick
 * hands the send hook a callback that ends in finished, which adds the sample or counts a poll
 * without one. m_inFlight holds back a new poll until the last is answered, and m_poll numbers the
 * polls so that an outdated answer is ignored.
 */
#include "window/trend/trendpoller.h"

#include "protocol/livereadings_core.h"
#include "protocol/requests.h"
#include "window/trend/trendwindow.h"

namespace kvt::trend {

std::optional<Sample> SampleFromReply(const QByteArray &reply, bool wide, qint64 ms)
{
    Sample s;
    s.ms = ms;
    s.decimals = wide ? 2 : 1;
    // Values start at byte 3 and two CRC bytes follow them: with two channels a reply needs 3 + 2
    // * 2 + 2 = 9 bytes, or 13 when wide.
    const int width = wide ? 4 : 2;
    // Both values must lie before the CRC: a short reply's CRC is no temperature.
    if (reply.size() < 3 + kChannels * width + 2)
        return std::nullopt;
    for (int c = 0; c < kChannels; ++c) {
        const int pos = 3 + c * width;
        std::optional<std::int32_t> v;
        bool error = false;
        if (wide) {
            v = Signed32At(reply, pos);
            error = v && *v == live::kTemp32Error;
        } else if (const auto v16 = SignedAt(reply, pos)) {
            v = *v16;
            error = *v16 == live::kTemp16Error;
        }
        if (!v)
            return std::nullopt;
        if (error)
            s.missing |= std::uint8_t(1u << c);
        else
            s.raw[size_t(c)] = *v;
    }
    return s;
}

TrendPoller::TrendPoller(TrendWindow &window, ITimer &timer, Hooks hooks, QObject *parent)
    : QObject(parent)
    , m_window(window)
    , m_timer(timer)
    , m_hooks(std::move(hooks))
{
    m_timer.setSingleShot(false);
    connect(&m_timer, &ITimer::timeout, this, &TrendPoller::tick);
}

void TrendPoller::start(int periodMs)
{
    m_running = true;
    m_timer.setInterval(periodMs);
    m_timer.start();
    tick();
}

// m_inFlight is left alone: finished does not look at m_running, so a reply that comes after the
// stop still gives its sample.
void TrendPoller::stop()
{
    m_running = false;
    m_timer.stop();
}

void TrendPoller::setPeriod(int periodMs) { m_timer.setInterval(periodMs); }

void TrendPoller::portClosed()
{
    if (!m_running)
        return;
    // Clears m_running before the window is told, so a second call finds nothing to stop and the
    // message is given once.
    stop();
    m_window.stopPolling(tr("串口已关闭,轮询已停止"));
}

void TrendPoller::tick()
{
    if (!m_running)
        return;
    if (m_inFlight) {
        m_window.countSkipped();
        return;
    }
    const bool wide = m_hooks.wide && m_hooks.wide();
    const quint64 poll = ++m_poll;
    // Set before the send, so that a callback run inside the hook can clear it; set afterwards, it
    // would stay true and every later tick would be skipped.
    m_inFlight = true;
    const Sent sent =
        m_hooks.send(wide, m_window.logging(),
                     [this, poll, wide](const std::optional<QByteArray> &reply) { finished(poll, wide, reply); });
    if (sent == Sent::Ok)
        return;
    m_inFlight = false;
    if (sent == Sent::PortClosed)
        portClosed();
    else
        m_window.countSkipped();
}

void TrendPoller::finished(quint64 poll, bool wide, const std::optional<QByteArray> &reply)
{
    if (poll != m_poll)
        return; // only the latest poll is in flight
    m_inFlight = false;
    if (!reply) {
        m_window.countNoReply();
        return;
    }
    if (m_hooks.show)
        m_hooks.show(*reply, wide);
    // The sample carries the time the reply was handled, not the time the poll was sent.
    if (const auto s = SampleFromReply(*reply, wide, m_hooks.now ? m_hooks.now() : 0))
        m_window.addSample(*s);
    else
        m_window.countNoReply();
}

} // namespace kvt::trend
