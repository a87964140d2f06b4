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
    return std::uint8_t(std::uint32_t(std::int32_t(*v)) & 0xFF);
}

QString ReadRequest(std::uint8_t station, std::int64_t reg, std::int64_t count)
{
    return HexByte(station) + QStringLiteral(" 03 ") + HexWord(reg) + QLatin1Char(' ') + HexWord(count);
}

QString WriteSingleRequest(std::uint8_t station, std::int64_t reg, std::uint8_t hi, std::uint8_t lo)
{
    return HexByte(station) + QStringLiteral(" 06 ") + HexWord(reg) + QLatin1Char(' ') + HexByte(hi) + QLatin1Char(' ')
        + HexByte(lo);
}

QString WriteSingleRequest(std::uint8_t station, std::int64_t reg, std::uint16_t value)
{
    return WriteSingleRequest(station, reg, std::uint8_t(value >> 8), std::uint8_t(value & 0xFF));
}

QString WriteMultipleRequest(std::uint8_t station, std::int64_t reg, const QByteArray &data)
{
    QString text = HexByte(station) + QStringLiteral(" 10 ") + HexWord(reg) + QLatin1Char(' ')
        + HexWord(data.size() / 2) + QLatin1Char(' ') + HexByte(data.size());
    for (char c : data)
        text += QLatin1Char(' ') + HexByte(std::uint8_t(c));
    return text;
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
    if (pos < 0 || pos + 3 >= reply.size())
        return std::nullopt;
    return SignedLong(std::uint8_t(reply[pos]), std::uint8_t(reply[pos + 1]), std::uint8_t(reply[pos + 2]),
                      std::uint8_t(reply[pos + 3]));
}

bool IsExceptionReply(const QByteArray &frame) { return frame.size() == 5 && (std::uint8_t(frame[1]) & 0x80) != 0; }

bool ReplyFitsRequest(const QByteArray &request, const QByteArray &reply)
{
    if (request.size() < 6 || reply.size() < 5)
        return false;
    const auto u8 = [](const QByteArray &b, int i) { return std::uint8_t(b[i]); };
    if (u8(request, 0) != 0 && u8(reply, 0) != u8(request, 0))
        return false;
    if (u8(reply, 1) != u8(request, 1))
        return false;
    switch (u8(request, 1)) {
    case 0x03: {
        const int bytes = 2 * (u8(request, 4) * 256 + u8(request, 5));
        return u8(reply, 2) == bytes && reply.size() == 5 + bytes;
    }
    case 0x06:
    case 0x10: return reply.size() == 8 && reply.mid(1, 5) == request.mid(1, 5);
    default: return true;
    }
}

} // namespace kvt
