// Number conversions shared by every register group, the window and the command-line tool.
#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace kvt {

// Shown numbers: a minus for negatives only, no grouping, a point as separator, a 0 before
// the point, no trailing zeros, no point for whole values. Shortest text that reads back as v.
QString DecimalText(double v);

// A typed number as decimal (blanks around it allowed; a point as separator; an exponent
// allowed). No value for text that is not a finite number.
std::optional<double> ParseDecimal(const QString &text);

// Rounds to the nearest whole number, halves to the even neighbour; no value outside [min, max].
std::optional<std::int64_t> RoundHalfEven(double v, std::int64_t min, std::int64_t max);

// ParseDecimal, then RoundHalfEven.
std::optional<std::int64_t> ParseRounded(const QString &text, std::int64_t min, std::int64_t max);

// The last two digits of the number's hex form: its low 8 bits, two upper-case digits.
QString HexByte(std::int64_t v);
// 16-bit two's complement, high byte first: "HH LL".
QString HexWord(std::int64_t v);

// Signed 16-bit value of two bytes, high byte first.
void byte_to_Integer(float &Nums, std::uint8_t a, std::uint8_t B);
std::int16_t SignedWord(std::uint8_t hi, std::uint8_t lo);
std::int32_t SignedLong(std::uint8_t b0, std::uint8_t b1, std::uint8_t b2, std::uint8_t b3);

// 0..99 as the byte whose hex digits are the decimal digits (24 -> 0x24).
std::uint8_t BcdByte(int value);
// The decimal digits at the start of the byte's hex form (no leading zero): 0x24 -> 24, 0x1A -> 1, 0xA5 -> 0.
int BcdReading(std::uint8_t b);

// Hex digits at the start of the text after removing blanks, low 8 bits; 0 when there are none.
std::uint8_t HexPrefixByte(const QString &text);

} // namespace kvt
