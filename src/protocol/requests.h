// Request texts (hex, without the CRC) by the three templates the module speaks: Request's text.
#pragma once

#include "protocol/exchange.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>

namespace kvt {

// Station address from the typed text: decimal, rounded half to even, low byte of its two's
// complement. No value when the text is not a number or lies beyond the 32-bit range.
std::optional<std::uint8_t> StationFromText(const QString &text);

// station, 03, first register, count
QString ReadRequest(std::uint8_t station, std::int64_t reg, std::int64_t count);
// station, 06, register, value high, value low
QString WriteSingleRequest(std::uint8_t station, std::int64_t reg, std::uint8_t hi, std::uint8_t lo);
QString WriteSingleRequest(std::uint8_t station, std::int64_t reg, std::uint16_t value);
// station, 10, first register, register count, byte count, data (two bytes per register)
QString WriteMultipleRequest(std::uint8_t station, std::int64_t reg, const QByteArray &data);

// Reply bytes as the decoders address them; no value when the bytes lie beyond the end.
std::optional<std::uint8_t> ByteAt(const QByteArray &reply, int pos);
std::optional<std::uint16_t> UnsignedAt(const QByteArray &reply, int pos);
std::optional<std::int16_t> SignedAt(const QByteArray &reply, int pos);
std::optional<std::int32_t> Signed32At(const QByteArray &reply, int pos);

// A Modbus exception reply: function code with bit 7 set, five bytes.
bool IsExceptionReply(const QByteArray &frame);
// A reply frame (with its CRC) that is, as a whole, the reply MatchReply finds valid for the
// request. An exception reply does not fit.
bool ReplyFitsRequest(const QByteArray &request, const QByteArray &reply);

} // namespace kvt
