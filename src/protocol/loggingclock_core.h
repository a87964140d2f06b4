// Data logger and device clock without widgets: the requests, the typed-value conversion and
// the reply decoders, shared by the window and the command-line tool.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/settingrows.h"

namespace kvt::logging {

// The group's settings as a table, in the order of this enum; the switch, the clock
// synchronisation and the lookup are requests of their own below.
enum class Setting { Interval, RecordPosition, Clock };
const std::vector<rows::Row> &Rows();
const rows::Row &RowOf(Setting setting);

// Year (last two digits), month, day, hour, minute, second: the lookup boxes in their order.
using LookupTexts = std::array<QString, 6>;

// The clock is read as all seven registers the synchronisation writes, so the second comes
// from its own register (the seventh) and not from the weekday's.
constexpr int kClockRegisterCount = 7;
constexpr int kClockSecondPos = 16;

// Reads (function 03).
QString IntervalReadRequest(std::uint8_t station);
QString RecordPositionReadRequest(std::uint8_t station);
Request LookupPositionReadRequest(std::uint8_t station);
QString ClockReadRequest(std::uint8_t station);

// Logging on or off (function 06).
Request LoggingSwitchRequest(std::uint8_t station, bool on);

// The typed interval in seconds: decimal, rounded half to even, 0 to 65535; no value = refused.
std::optional<std::uint16_t> IntervalFromText(const QString &text);
QString IntervalWriteRequest(std::uint8_t station, std::uint16_t seconds);

// The seven clock registers for a moment: year, month, day, hour, minute, weekday (Monday 1 to
// Sunday 7), second, each a BCD byte in the low byte (14 bytes, high byte first).
QByteArray ClockData(const QDateTime &moment);
Request ClockSyncRequest(std::uint8_t station, const QDateTime &moment);

// The lookup boxes filled from a moment: decimal, no leading zeros.
LookupTexts LookupTextsFor(const QDateTime &moment);
// Each box read as hex (blanks ignored, up to the first non-hex character, 0 when unreadable),
// its low byte; never refused.
QByteArray LookupData(const LookupTexts &texts);
Request LookupWriteRequest(std::uint8_t station, const LookupTexts &texts);

// Decoders: the reply frame as received in, the text to show out; no value = the control keeps
// what it shows (bytes missing).
std::optional<QString> DecodeInterval(const QByteArray &reply);
std::optional<QString> DecodeRecordPosition(const QByteArray &reply);
std::optional<QString> DecodeLookupPosition(const QByteArray &reply);
// "24年3月6日9时5分7秒" from the BCD low bytes of the clock registers.
std::optional<QString> DecodeClock(const QByteArray &reply);
// The same moment for scripts, "2024-03-06T09:05:07" (ISO 8601, local time, the two-digit year
// in 2000..2099); no value when bytes are missing or the fields make no date and time.
std::optional<QString> DecodeClockIso(const QByteArray &reply);

} // namespace kvt::logging
