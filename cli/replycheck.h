// The reply to one request in the bytes received so far, as the link words its outcome: the
// protocol's matcher, classed by what the link does next. Pure: no I/O, no clock.
#pragma once

#include "protocol/exchange.h"

#include <QByteArray>
#include <cstdint>

namespace kvt::cli {

struct ReplyCheck
{
    enum Status {
        Incomplete,  // not enough bytes yet for the reply the request implies
        Valid,       // `frame` is a complete reply with a good CRC that answers the request
        Unframed,    // function without a known reply length: what came so far has a good CRC
        BadCrc,      // a reply-length frame is there but its CRC is wrong
        Mismatch,    // a frame with a good CRC that does not answer the request
        WrongLength, // all that came has a good CRC, but not the length the request implies
    };
    Status status = Incomplete;
    QByteArray frame;       // the reply (Valid, Unframed), CRC included
    int skipped = 0;        // bytes before the reply (line noise)
    bool exception = false; // function code with bit 7 set
    std::uint8_t exceptionCode = 0;
};

// MatchReply for `request` (its bytes, with or without the CRC) in `received`.
ReplyCheck CheckReply(const Request &request, const QByteArray &received);
ReplyCheck CheckReply(const QByteArray &request, const QByteArray &received);

// Words for an exception code: "illegal data address" and so on.
const char *ExceptionName(std::uint8_t code);

} // namespace kvt::cli
