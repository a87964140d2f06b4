#include "protocol/listenframer.h"

#include "protocol/codec.h"

namespace kvt::listen {

void Framer::noise(QList<Heard> &out)
{
    if (m_skipped.isEmpty())
        return;
    out << Heard{Heard::Noise, m_skipped, std::nullopt};
    m_skipped.clear();
}

QList<Heard> Framer::feed(const QByteArray &bytes)
{
    QList<Heard> out;
    m_buf += bytes;
    for (;;) {
        const int n = int(m_buf.size());
        if (n < 2)
            break;
        bool wait = false;
        // The reply the request waiting for one implies: its length, or five for an exception.
        if (m_pending) {
            const int len = (std::uint8_t(m_buf[1]) & 0x80) ? 5 : ExpectedReplyLength(*m_pending);
            if (len > 0 && n < len) {
                wait = true;
            } else if (len > 0) {
                const ReplyMatch m = MatchReply(*m_pending, m_buf.left(len));
                if ((m.answer == ReplyMatch::Valid || m.answer == ReplyMatch::Exception) && m.skipped == 0) {
                    noise(out);
                    out << Heard{Heard::ReplyFrame, m.frame, m_pending};
                    m_pending.reset();
                    m_buf.remove(0, len);
                    continue;
                }
            }
        }
        // A request, complete with a good CRC: the one waiting had no reply.
        const int rlen = RequestFrameLength(m_buf);
        if (rlen > 0 && n >= rlen && CheckCRC(m_buf, rlen)) {
            noise(out);
            if (m_pending)
                out << Heard{Heard::NoReply, m_pendingFrame, m_pending};
            m_pendingFrame = m_buf.left(rlen);
            m_pending = Request::FromBytes(m_pendingFrame);
            out << Heard{Heard::RequestFrame, m_pendingFrame, std::nullopt};
            m_buf.remove(0, rlen);
            continue;
        }
        if (rlen < 0 || (rlen > 0 && n < rlen))
            wait = true;
        if (wait)
            break;
        // Neither a reply nor a request starts here: one byte of noise, then look again.
        m_skipped += m_buf.left(1);
        m_buf.remove(0, 1);
    }
    return out;
}

QList<Heard> Framer::finish()
{
    QList<Heard> out;
    m_skipped += m_buf;
    m_buf.clear();
    noise(out);
    if (m_pending)
        out << Heard{Heard::NoReply, m_pendingFrame, m_pending};
    m_pending.reset();
    return out;
}

} // namespace kvt::listen
