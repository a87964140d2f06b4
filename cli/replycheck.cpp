#include "replycheck.h"

#include "protocol/codec.h"

namespace kvt::cli {

namespace {

std::uint8_t u8(const QByteArray &b, int i) { return std::uint8_t(b[i]); }

int lengthAt(const QByteArray &request, const QByteArray &received, int at)
{
    if (received.size() - at >= 2 && (u8(received, at + 1) & 0x80) != 0)
        return 5;
    return ExpectedReplyLength(request);
}

// Station, function and the echoed fields against the request.
bool answers(const QByteArray &request, const QByteArray &f)
{
    const std::uint8_t station = u8(request, 0);
    const std::uint8_t fn = u8(request, 1);
    if (station != 0 && u8(f, 0) != station)
        return false;
    if ((u8(f, 1) & 0x7F) != fn)
        return false;
    if (u8(f, 1) & 0x80)
        return true;
    switch (fn) {
    case 0x03: return u8(f, 2) == f.size() - 5;
    case 0x06: return f.mid(1, 5) == request.mid(1, 5);
    case 0x10: return f.mid(1, 5) == request.mid(1, 5);
    default: return true;
    }
}

} // namespace

int ExpectedReplyLength(const QByteArray &request)
{
    if (request.size() < 2)
        return 0;
    switch (u8(request, 1)) {
    case 0x03:
        if (request.size() < 6)
            return 0;
        return 5 + 2 * (u8(request, 4) * 256 + u8(request, 5));
    case 0x06:
    case 0x10: return 8;
    default: return 0;
    }
}

ReplyCheck CheckReply(const QByteArray &request, const QByteArray &received)
{
    ReplyCheck out;
    if (request.size() < 2)
        return out;
    const int n = int(received.size());

    for (int at = 0; at + 2 <= n; ++at) {
        const int len = lengthAt(request, received, at);
        if (len <= 0 || at + len > n)
            continue;
        const QByteArray f = received.mid(at, len);
        if (CheckCRC(f, len) && answers(request, f)) {
            out.status = ReplyCheck::Valid;
            out.frame = f;
            out.skipped = at;
            out.exception = (u8(f, 1) & 0x80) != 0;
            out.exceptionCode = out.exception ? u8(f, 2) : 0;
            return out;
        }
    }

    if (ExpectedReplyLength(request) == 0) {
        // No length to go by: a frame with a good CRC once the line is quiet.
        if (n >= 4 && CheckCRC(received, n)) {
            out.status = ReplyCheck::Unframed;
            out.frame = received;
            out.exception = (u8(received, 1) & 0x80) != 0;
            out.exceptionCode = out.exception && n >= 3 ? u8(received, 2) : 0;
        } else if (n >= 4) {
            out.status = ReplyCheck::BadCrc;
        }
        return out;
    }

    const int len = lengthAt(request, received, 0);
    // A whole frame of another length: its CRC is not the fault.
    if (len > 0 && n >= 4 && n != len && CheckCRC(received, n))
        out.status = ReplyCheck::WrongLength;
    else if (n >= 2 && len > 0 && n >= len)
        out.status = CheckCRC(received.left(len), len) ? ReplyCheck::Mismatch : ReplyCheck::BadCrc;
    return out;
}

const char *ExceptionName(std::uint8_t code)
{
    switch (code) {
    case 0x01: return "illegal function";
    case 0x02: return "illegal data address";
    case 0x03: return "illegal data value";
    case 0x04: return "device failure";
    case 0x05: return "acknowledge";
    case 0x06: return "device busy";
    default: return "unknown exception";
    }
}

} // namespace kvt::cli
