// Framing a line this tool only listens to: what another master asks and the modules answer,
// split by the frames' own lengths and CRCs (not by silence, which USB adapters blur), paired
// request to reply, with the bytes between frames as noise.
#pragma once

#include "protocol/exchange.h"

#include <QByteArray>
#include <QList>
#include <optional>

namespace kvt::listen {

struct Heard
{
    enum Kind { RequestFrame, ReplyFrame, Noise, NoReply };
    Kind kind;
    QByteArray bytes;               // the frame with its CRC; the bytes skipped (Noise); the request (NoReply)
    std::optional<Request> request; // ReplyFrame: the request it answers
};

class Framer
{
public:
    // Bytes as they arrive, split anywhere; each frame comes out once it is complete. A request
    // still unanswered when the next one comes gets NoReply before it.
    QList<Heard> feed(const QByteArray &bytes);
    // The line has ended: what is left is noise, and a request waiting has no reply.
    QList<Heard> finish();

private:
    void noise(QList<Heard> &out);
    QByteArray m_buf;
    QByteArray m_skipped;
    std::optional<Request> m_pending;
    QByteArray m_pendingFrame;
};

} // namespace kvt::listen
