// Data logger and device clock without widgets: the group's rows, the requests of their own
// (switch, clock synchronisation, lookup) and their decoders, shared by the window, the
// command-line tool and the simulated module.
#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/registerrows.h"

namespace kvt::logging {

// Year (last two digits), month, day, hour, minute, second: the lookup boxes in their order.
using LookupTexts = std::array<QString, 6>;

// The clock is read as all seven registers the synchronisation writes, so the second comes
// from its own register (the seventh) and not from the weekday's.
constexpr int kClockRegisterCount = 7;
constexpr int kClockSecondPos = 16;

// The clock row's text: "24年3月6日9时5分7秒" from the BCD low bytes of the clock registers,
// its units in the language loaded (the window's field).
std::optional<QString> DecodeClock(const QByteArray &reply);
// The same with the Chinese units whatever the language: a value scripts read.
std::optional<QString> DecodeClockValue(const QByteArray &reply);
// The logging interval (seconds) and the record position are unsigned: 0..65535 taken as typed.
inline constexpr rows::NumberForm kUnsignedForm{1, 1, false, 0, 65535, rows::NumberForm::Unsigned16};
inline constexpr rows::Row Interval =
    rows::NumberRow("interval", QT_TRANSLATE_NOOP("rows", "记录间隔"), "logging", rows::Scope::Module, 0x0018, 9,
                    rows::Kind::Whole, true, "logging interval in seconds", kUnsignedForm);
inline constexpr rows::Row RecordPosition =
    rows::NumberRow("position", QT_TRANSLATE_NOOP("rows", "当前记录位置"), "logging", rows::Scope::Module, 0x0019, 17,
                    rows::Kind::Whole, false, "current record position of the logger (read only)", kUnsignedForm);
inline constexpr rows::Row Clock =
    rows::TextRow("clock", QT_TRANSLATE_NOOP("rows", "设备时间"), "logging", 0x00F0, kClockRegisterCount, 12,
                  "the module's clock (read only; set it with sync-clock)", &DecodeClock);

// The group's table, in the command line's order; the switch, the clock synchronisation and
// the lookup are requests of their own below.
const std::vector<const rows::Row *> &Rows();

// The position found for the lookup time (function 03).
Request LookupPositionReadRequest(std::uint8_t station);

// Logging on or off (function 06).
Request LoggingSwitchRequest(std::uint8_t station, bool on);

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
std::optional<QString> DecodeLookupPosition(const QByteArray &reply);
// The same moment for scripts, "2024-03-06T09:05:07" (ISO 8601, local time, the two-digit year
// in 2000..2099); no value when bytes are missing or the fields make no date and time.
std::optional<QString> DecodeClockIso(const QByteArray &reply);

} // namespace kvt::logging
