// The link's listening outside an exchange: waiting while idle, hearing what a line says by
// itself, and the detection probe, which takes whatever comes back.
#include "link.h"

#include "replycheck.h"

#include <algorithm>

namespace kvt::cli {

bool Link::idle(int ms)
{
    if (stopped())
        return false;
    // In slices: a device that goes quietly (no wake-up) is still noticed soon.
    m_pump(std::min(ms, 100));
    if (m_open) {
        char buf[256];
        const int n = read(buf, int(sizeof buf));
        if (n > 0)
            m_tail.append(buf, n);
    }
    return !stopped();
}

QByteArray Link::hear(int ms)
{
    QByteArray heard;
    if (stopped())
        return heard;
    char buf[512];
    int n = m_open ? read(buf, int(sizeof buf)) : 0;
    if (n == 0) {
        m_pump(std::min(ms, 100));
        n = m_open ? read(buf, int(sizeof buf)) : 0;
    }
    while (n > 0) {
        heard.append(buf, n);
        n = read(buf, int(sizeof buf));
    }
    return heard;
}

QByteArray Link::probe(const QByteArray &frame, int waitMs, bool *echoed)
{
    QByteArray received;
    if (echoed)
        *echoed = false;
    if (!m_open)
        return received;
    m_lib.sio_write(m_port, frame.constData(), int(frame.size()));
    const std::uint32_t start = m_ticks.GetTickCount();
    const bool strip = echo != Echo::Off && m_kind != PortKind::ModbusTcp;
    // What the module sent: all of it, or what follows the echo once the echo is whole.
    const auto answer = [&] { return strip && received.startsWith(frame) ? received.mid(frame.size()) : received; };
    char buf[512];
    for (;;) {
        const int n = read(buf, int(sizeof buf));
        if (n > 0) {
            received.append(buf, n);
            const QByteArray got = answer();
            if (!got.isEmpty() && CheckReply(frame, got).status == ReplyCheck::Valid)
                break; // a whole answer: the rest of the wait would add nothing
        }
        const std::uint32_t elapsed = m_ticks.GetTickCount() - start;
        if (n < 0 || PendingSignal() || elapsed >= std::uint32_t(waitMs))
            break;
        m_pump(int(std::uint32_t(waitMs) - elapsed));
    }
    if (echoed)
        *echoed = strip && received.startsWith(frame);
    return answer();
}

} // namespace kvt::cli
