// Live readings of both channels: temperature (or physical quantity) and converter (AD) value,
// each in a 16-bit and a 32-bit form. Request texts and reply decoding, without widgets, shared
// by the window and the command-line tool.
#pragma once

#include "protocol/exchange.h"

#include <QByteArray>
#include <QString>
#include <cstdint>
#include <optional>
#include <vector>

namespace kvt::live {

enum class Which { Ch1, Ch2, Both };

// Errors the module reports in place of a value.
constexpr std::int16_t kTemp16Error = -2048;  // tenths
constexpr std::int32_t kTemp32Error = -20480; // hundredths
constexpr std::int16_t kAd16Limit = 30000;    // above: error
constexpr std::int32_t kAd32Limit = 300000;   // above: error
extern const QString kErrorText;              // "错误"

// wide: the 32-bit registers (temperature in hundredths); otherwise the 16-bit ones (tenths).
Request TemperatureRequest(std::uint8_t station, Which which, bool wide);
Request AdRequest(std::uint8_t station, Which which, bool wide);

// Shown texts of one value.
QString TenthsText(std::int16_t v);
QString HundredthsText(std::int32_t v);
QString AdText16(std::int16_t v);
QString AdText32(std::int32_t v);

// Decoders: the reply frame as received (station, function, count, data from position 3).
// slot 0 is the first value of the reply (the channel read, or CH1 of a read of both), slot 1
// the second (CH2 of a read of both). No value when the slot's bytes are missing.
std::optional<QString> DecodeTemperature(const QByteArray &reply, int slot, bool wide);
std::optional<QString> DecodeAd(const QByteArray &reply, int slot, bool wide);

// A reading as a number, for output that scripts read: the register value, its decimals (1 for
// the 16-bit temperature's tenths, 2 for the 32-bit one's hundredths, 0 for AD counts), and
// whether the module reported an error in its place.
struct Value
{
    std::int32_t raw = 0;
    int decimals = 0;
    bool fault = false;

    double number() const;
    // Always `decimals` digits after the point ("25.0", "-0.50", "1234"); empty for a fault.
    QString fixedText() const;
};

// The readings as a table: each read button of the window and each `read` of the command line
// is one row, the quantity and the channels it reads under the id its reply is decoded by.
enum class Quantity { Temperature, Ad };
struct Reading
{
    int id;
    Quantity quantity;
    Which which;
    int slotCount() const { return which == Which::Both ? 2 : 1; }
    // The channel (0 CH1, 1 CH2) of a slot of the reply.
    int channel(int slot) const { return which == Which::Ch2 ? 1 : slot; }
};
const std::vector<Reading> &Readings();
const Reading *FindReading(Quantity quantity, Which which);
Request ReadingRequest(const Reading &reading, std::uint8_t station, bool wide);
std::optional<QString> DecodeReading(const Reading &reading, const QByteArray &reply, int slot, bool wide);
std::optional<Value> DecodeValue(Quantity quantity, const QByteArray &reply, int slot, bool wide);

} // namespace kvt::live
