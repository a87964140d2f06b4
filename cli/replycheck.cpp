/*
 * Turns the protocol matcher's answer into the status the link acts on. The byte form builds a
 * Request and hands it to the other form, so both end in the same switch. Nothing is kept between
 * calls, and the same bytes can be checked again as more arrive.
 */
#include "replycheck.h"

namespace kvt::cli {

ReplyCheck CheckReply(const Request &request, const QByteArray &received)
{
    ReplyCheck out;
    const ReplyMatch m = MatchReply(request, received);
    switch (m.answer) {
    case ReplyMatch::Valid:
    case ReplyMatch::Exception:
        // Without a reply length, a good frame is only the reply once nothing more comes.
        out.status = m.expected == 0 ? ReplyCheck::Unframed : ReplyCheck::Valid;
        // Only an accepted frame fills these fields; the other outcomes leave them at their
        // defaults.
        out.frame = m.frame;
        out.skipped = m.skipped;
        out.exception = m.answer == ReplyMatch::Exception;
        out.exceptionCode = m.exceptionCode;
        break;
    case ReplyMatch::BadCrc: out.status = ReplyCheck::BadCrc; break;
    case ReplyMatch::Mismatch:
        out.status = m.field == ReplyMatch::Length ? ReplyCheck::WrongLength : ReplyCheck::Mismatch;
        break;
    case ReplyMatch::Incomplete: out.status = ReplyCheck::Incomplete; break;
    }
    return out;
}

ReplyCheck CheckReply(const QByteArray &request, const QByteArray &received)
{
    return CheckReply(Request::FromBytes(request), received);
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
    case 0x0A: return "gateway path unavailable";
    case 0x0B: return "gateway target device failed to respond";
    // A code outside the list still gets words, so the result is never null.
    default: return "unknown exception";
    }
}

} // namespace kvt::cli
