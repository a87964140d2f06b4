// Input channel configuration without widgets: the input-type table, the list items and the
// group's rows (registers per channel, conversions, decoders), shared by the window, the
// command-line tool and the simulated module.
#pragma once

#include <QStringList>
#include <array>
#include <cstdint>
#include <limits>
#include <vector>

#include "protocol/registerrows.h"

namespace kvt::input {

struct InputTypeEntry
{
    const char *item; // UTF-8, as the list shows it
    std::uint8_t code;
};

constexpr int kInputTypeCount = 22;
constexpr int kUpdateRateCount = 7;

// In list order: position i of IN_Type is kInputTypes[i].
inline constexpr InputTypeEntry kInputTypes[kInputTypeCount] = {
    {"PT100", 0x00}, {"PT1000", 0x01},  {"PT10", 0x02},   {"PT500", 0x03},  {"PT800", 0x04}, {"CU10", 0x05},
    {"CU50", 0x06},  {"CU100", 0x07},   {"BA1", 0x08},    {"BA2", 0x09},    {"G53", 0x0A},   {"0~15mV", 0x20},
    {"±15mV", 0x21}, {"0~100mV", 0x22}, {"±100mV", 0x23}, {"0~1V", 0x26},   {"±1V", 0x27},   {"0~2V", 0x28},
    {"±2V", 0x29},   {"0~20mA", 0x40},  {"±20mA", 0x41},  {"4~20mA", 0x42},
};
inline constexpr auto kInputTypeCodes = [] {
    std::array<std::uint8_t, kInputTypeCount> c{};
    for (int i = 0; i < kInputTypeCount; ++i)
        c[size_t(i)] = kInputTypes[i].code;
    return c;
}();

const QStringList &InputTypeItems();  // "PT100" .. "4~20mA"
const QStringList &UpdateRateItems(); // "20HZ" .. "1000HZ"; the position is the rate code

// The group's rows, each register + channel (0 CH1, 1 CH2). The input type's list position
// and its code go both ways by kInputTypes; a code outside the table has no position.
inline constexpr rows::Row InputType =
    rows::ListRow("input-type", QT_TRANSLATE_NOOP("rows", "输入类型"), "channels", rows::Scope::Channel, 0x00DC, 7,
                  "input type of a channel (\"PT100\" ... \"4~20mA\")",
                  rows::ListForm{&InputTypeItems, kInputTypeCodes.data(), nullptr});
inline constexpr rows::Row UpdateRate = rows::ListRow(
    "rate", QT_TRANSLATE_NOOP("rows", "数据更新速率"), "channels", rows::Scope::Channel, 0x0258, 27,
    "data update rate of a channel (\"20HZ\" ... \"1000HZ\")", rows::ListForm{&UpdateRateItems, nullptr, nullptr});
// A whole number (rounded half to even), -32768..32767, two's complement.
inline constexpr rows::Row FullScaleOffset =
    rows::NumberRow("offset", QT_TRANSLATE_NOOP("rows", "满量程偏移值"), "channels", rows::Scope::Channel, 0x02F8, 6,
                    rows::Kind::Whole, true, "full-scale offset of a channel, a whole number",
                    rows::NumberForm{1, 1, false, std::numeric_limits<std::int16_t>::min(),
                                     std::numeric_limits<std::int16_t>::max(), rows::NumberForm::Signed16});
// Tenths: tenths typed by the user are dropped by the rounding.
inline constexpr rows::Row UpperLimit = rows::NumberRow(
    "upper", QT_TRANSLATE_NOOP("rows", "上限"), "channels", rows::Scope::Channel, 0x003C, 4, rows::Kind::Scaled, true,
    "upper limit of a channel's physical quantity (whole numbers are written)", rows::kTenthsForm);
inline constexpr rows::Row LowerLimit = rows::NumberRow(
    "lower", QT_TRANSLATE_NOOP("rows", "下限"), "channels", rows::Scope::Channel, 0x0050, 5, rows::Kind::Scaled, true,
    "lower limit of a channel's physical quantity (whole numbers are written)", rows::kTenthsForm);

// The group's table, in the command line's order.
const std::vector<const rows::Row *> &Rows();

} // namespace kvt::input
