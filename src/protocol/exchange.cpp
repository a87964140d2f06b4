/*
 * Builds the requests sent to a module and decides whether received bytes answer one. The makers
 * and FromBytes fill a Request, bytes() lays it out and frame() adds the CRC. MatchReply cuts a
 * candidate at each start position, its length taken from ExpectedReplyLength or the exception
 * flag, and accepts it on a good CRC and agreement in differs(). When no position passes, its
 * second half sorts out why, judging from the first byte on.
 */
#include "protocol/exchange.h"

#include "protocol/codec.h"

namespace kvt {

namespace {

std::uint8_t u8(const QByteArray &b, int i) { return std::uint8_t(b[i]); }
std::uint16_t u16(const QByteArray &b, int i) { return std::uint16_t(u8(b, i) * 256 + u8(b, i + 1)); }

void putWord(QByteArray &b, std::uint16_t w)
{
    b.append(char(w >> 8));
    b.append(char(w & 0xFF));
}

// The first field of frame f (CRC good) that does not answer the request.
ReplyMatch::Field differs(const Request &request, const QByteArray &f)
{
    if (request.station != 0 && u8(f, 0) != request.station)
        return ReplyMatch::Station;
    // The top bit marks an exception reply, so it is masked off first: 0x83 still answers function
    // 0x03.
    if ((u8(f, 1) & 0x7F) != request.function)
        return ReplyMatch::Function;
    if (u8(f, 1) & 0x80)
        return f.size() == 5 ? ReplyMatch::NoField : ReplyMatch::Length;
    switch (request.function) {
    case 0x03:
        if (u8(f, 2) != 2 * request.count)
            return ReplyMatch::ByteCount;
        return f.size() == ExpectedReplyLength(request) ? ReplyMatch::NoField : ReplyMatch::Length;
    case 0x06:
    case 0x10:
        // Five bytes from index 1: the function, the register, and the value (06) or count (10).
        // The station is left out, since a request to station 0 takes a reply from any.
        if (f.size() < 6 || f.mid(1, 5) != request.bytes().mid(1, 5))
            return ReplyMatch::Echo;
        return f.size() == 8 ? ReplyMatch::NoField : ReplyMatch::Length;
    default: return ReplyMatch::NoField;
    }
}

ReplyMatch accepted(const QByteArray &f, int at, int expected)
{
    ReplyMatch m;
    m.expected = expected;
    m.frame = f;
    m.skipped = at;
    if (u8(f, 1) & 0x80) {
        m.answer = ReplyMatch::Exception;
        m.exceptionCode = f.size() >= 3 ? u8(f, 2) : 0;
    } else {
        m.answer = ReplyMatch::Valid;
    }
    return m;
}

} // namespace

Request Request::Read(std::uint8_t station, std::uint16_t reg, std::uint16_t count)
{
    Request r;
    r.station = station;
    r.function = 0x03;
    r.reg = reg;
    r.count = count;
    return r;
}

Request Request::WriteSingle(std::uint8_t station, std::uint16_t reg, std::uint16_t value)
{
    Request r;
    r.station = station;
    r.function = 0x06;
    r.reg = reg;
    r.count = 1;
    putWord(r.data, value);
    return r;
}

Request Request::WriteMultiple(std::uint8_t station, std::uint16_t reg, const QByteArray &data)
{
    Request r;
    r.station = station;
    r.function = 0x10;
    r.reg = reg;
    r.count = std::uint16_t(data.size() / 2);
    r.data = data;
    return r;
}

Request Request::FromBytes(const QByteArray &bytes)
{
    Request r;
    r.m_raw = bytes;
    r.m_asGiven = true;
    // Stays false until the function's own bytes are found; a 03 request cut short then has no
    // expected reply length.
    r.m_fields = false;
    const int n = int(bytes.size());
    if (n >= 1)
        r.station = u8(bytes, 0);
    if (n >= 2)
        r.function = u8(bytes, 1);
    if (n < 6)
        return r;
    r.reg = u16(bytes, 2);
    switch (r.function) {
    case 0x03:
        r.count = u16(bytes, 4);
        r.m_fields = true;
        break;
    case 0x06:
        r.count = 1;
        r.data = bytes.mid(4, 2);
        r.m_fields = true;
        break;
    case 0x10:
        r.count = u16(bytes, 4);
        if (n >= 7) {
            r.data = bytes.mid(7, u8(bytes, 6));
            r.m_fields = true;
        }
        break;
    default: break;
    }
    return r;
}

QByteArray Request::bytes() const
{
    if (m_asGiven)
        return m_raw;
    QByteArray b;
    b.append(char(station));
    b.append(char(function));
    putWord(b, reg);
    switch (function) {
    case 0x03: putWord(b, count); break;
    case 0x10:
        putWord(b, count);
        b.append(char(data.size() & 0xFF));
        b.append(data);
        break;
    default: b.append(data); break;
    }
    return b;
}

QByteArray Request::frame() const { return WithCRC(bytes()); }

QString Request::text() const { return GetHEXString(bytes()); }

int ExpectedReplyLength(const Request &request)
{
    switch (request.function) {
    // Station, function, byte count and two CRC bytes make 5, so a read of 2 registers expects 9.
    case 0x03: return request.hasFields() ? 5 + 2 * request.count : 0;
    case 0x06:
    case 0x10: return 8;
    default: return 0;
    }
}

int RequestFrameLength(const QByteArray &bytes, int at)
{
    if (bytes.size() - at < 2)
        return -1;
    switch (u8(bytes, at + 1)) {
    case 0x03:
    case 0x06: return 8;
    // The byte count sits at index 6, so seven bytes must be there first. Those 7 and the CRC's 2
    // make 9; with 4 data bytes the frame is 13 long.
    case 0x10: return bytes.size() - at < 7 ? -1 : 9 + u8(bytes, at + 6);
    default: return 0;
    }
}

ReplyMatch MatchReply(const Request &request, const QByteArray &received)
{
    const int expected = ExpectedReplyLength(request);
    const int n = int(received.size());
    // An exception reply is five bytes whatever the request.
    const auto lengthAt = [&](int at) { return n - at >= 2 && (u8(received, at + 1) & 0x80) != 0 ? 5 : expected; };

    for (int at = 0; at + 2 <= n; ++at) {
        const int len = lengthAt(at);
        if (len <= 0 || at + len > n)
            continue;
        const QByteArray f = received.mid(at, len);
        // A good CRC alone is not enough: a frame that differs is passed over and the search goes
        // on at the next byte.
        if (CheckCRC(f, len) && differs(request, f) == ReplyMatch::NoField)
            return accepted(f, at, expected);
    }

    ReplyMatch m;
    m.expected = expected;
    // Fewer than four bytes can't hold station, function and CRC, so the answer then stays
    // Incomplete with missing 0.
    if (expected == 0) {
        // No length to go by: all that came is the frame.
        if (n >= 4 && CheckCRC(received, n)) {
            m.field = differs(request, received);
            if (m.field == ReplyMatch::NoField)
                return accepted(received, 0, expected);
            m.answer = ReplyMatch::Mismatch;
        } else if (n >= 4) {
            m.answer = ReplyMatch::BadCrc;
        }
        return m;
    }

    const int len = lengthAt(0);
    // Tested before the length: a 7-byte reply with a good CRC, where 9 were expected, is a
    // Mismatch and not two bytes short.
    if (n >= 4 && n != len && CheckCRC(received, n)) {
        // A whole frame of another length: its CRC is not the fault.
        m.answer = ReplyMatch::Mismatch;
        m.field = ReplyMatch::Length;
    } else if (n >= 2 && n >= len) {
        if (CheckCRC(received.left(len), len)) {
            m.answer = ReplyMatch::Mismatch;
            // Never NoField here: the loop above would have accepted this same cut at position 0.
            m.field = differs(request, received.left(len));
        } else {
            m.answer = ReplyMatch::BadCrc;
        }
    } else {
        // After 01 83 02 the exception flag makes len 5, so 2 bytes are missing; a single byte is
        // counted against the expected length.
        m.missing = (n >= 2 ? len : expected) - n;
    }
    return m;
}

} // namespace kvt
