/*
 * Builds request texts through Request's templates and reads numbers back out of reply bytes by
 * position. The builders narrow wide register numbers to 16 bits. The readers check both ends of
 * the span before they touch a byte and otherwise give no value.
 */
#include "protocol/requests.h"

#include "protocol/convert.h"

#include <limits>

namespace kvt {

std::optional<std::uint8_t> StationFromText(const QString &text)
{
    const auto v =
        ParseRounded(text, std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max());
    if (!v)
        return std::nullopt;
    // Only the low byte stays: 257 becomes 1 and -1 becomes 255.
    return std::uint8_t(std::uint32_t(std::int32_t(*v)) & 0xFF);
}

QString ReadRequest(std::uint8_t station, std::int64_t reg, std::int64_t count)
{
    // Register and count keep their low 16 bits, so 0x10001 goes out as 0x0001.
    return Request::Read(station, std::uint16_t(reg), std::uint16_t(count)).text();
}

QString WriteSingleRequest(std::uint8_t station, std::int64_t reg, std::uint8_t hi, std::uint8_t lo)
{
    return WriteSingleRequest(station, reg, std::uint16_t(hi << 8 | lo));
}

QString WriteSingleRequest(std::uint8_t station, std::int64_t reg, std::uint16_t value)
{
    return Request::WriteSingle(station, std::uint16_t(reg), value).text();
}

QString WriteMultipleRequest(std::uint8_t station, std::int64_t reg, const QByteArray &data)
{
    return Request::WriteMultiple(station, std::uint16_t(reg), data).text();
}

std::optional<std::uint8_t> ByteAt(const QByteArray &reply, int pos)
{
    if (pos < 0 || pos >= reply.size())
        return std::nullopt;
    return std::uint8_t(reply[pos]);
}

std::optional<std::uint16_t> UnsignedAt(const QByteArray &reply, int pos)
{
    if (pos < 0 || pos + 1 >= reply.size())
        return std::nullopt;
    // High byte first: 01 F4 gives 500. The casts keep bytes above 0x7F from counting as negative
    // where char is signed.
    return std::uint16_t(std::uint8_t(reply[pos]) * 256 + std::uint8_t(reply[pos + 1]));
}

std::optional<std::int16_t> SignedAt(const QByteArray &reply, int pos)
{
    if (pos < 0 || pos + 1 >= reply.size())
        return std::nullopt;
    return SignedWord(std::uint8_t(reply[pos]), std::uint8_t(reply[pos + 1]));
}

std::optional<std::int32_t> Signed32At(const QByteArray &reply, int pos)
{
    // All four bytes must be there: in a reply of 7 bytes the last position that passes is 3.
    if (pos < 0 || pos + 3 >= reply.size())
        return std::nullopt;
    return SignedLong(std::uint8_t(reply[pos]), std::uint8_t(reply[pos + 1]), std::uint8_t(reply[pos + 2]),
                      std::uint8_t(reply[pos + 3]));
}

// The size is tested first, so byte 1 exists when it is read.
bool IsExceptionReply(const QByteArray &frame) { return frame.size() == 5 && (std::uint8_t(frame[1]) & 0x80) != 0; }

bool ReplyFitsRequest(const QByteArray &request, const QByteArray &reply)
{
    const ReplyMatch m = MatchReply(Request::FromBytes(request), reply);
    // Noise before the frame shows in skipped, bytes after it in the size.
    return m.answer == ReplyMatch::Valid && m.skipped == 0 && m.frame.size() == reply.size();
}

} // namespace kvt
