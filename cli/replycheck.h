// Recognising the reply to one request in the bytes received so far. Pure: no I/O, no clock,
// so scripts, tests and the fuzzer all see the same decisions.
#pragma once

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

// Length of the reply a request implies, CRC included: 03 -> 5 + 2 x count, 06 and 10 -> 8;
// 0 when the request's function has no fixed reply length. `request` may carry its CRC.
int ExpectedReplyLength(const QByteArray &request);

// Looks for the reply to `request` in `received`. A reply may be preceded by noise: the first
// start position that holds a complete, CRC-valid, matching frame wins.
ReplyCheck CheckReply(const QByteArray &request, const QByteArray &received);

// Words for an exception code: "illegal data address" and so on.
const char *ExceptionName(std::uint8_t code);

} // namespace kvt::cli
