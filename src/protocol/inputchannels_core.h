// Input channel configuration without widgets: the input-type table, the list items, the
// registers per channel, request texts, typed-value conversions and reply decoders. The
// window and the command-line tool both go through these functions.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/settingrows.h"

namespace kvt::input {

struct InputTypeEntry
{
    const char *item; // UTF-8, as the list shows it
    std::uint8_t code;
};

// In list order: position i of IN_Type is kInputTypes[i].
extern const InputTypeEntry kInputTypes[22];
constexpr int kInputTypeCount = 22;
constexpr int kUpdateRateCount = 7;

QStringList InputTypeItems();  // "PT100" .. "4~20mA"
QStringList UpdateRateItems(); // "20HZ" .. "1000HZ"; the position is the rate code

// List position -> input-type code and back; no value for a position or code outside the table.
std::optional<std::uint8_t> ListIndex_to_type(int listIndex);
std::optional<std::uint8_t> type_to_ListIndex(std::uint8_t code);

// The group's table, one row per setting, in the order of this enum.
enum class Setting { InputType, UpdateRate, FullScaleOffset, UpperLimit, LowerLimit };
const std::vector<rows::Row> &Rows();
const rows::Row &RowOf(Setting setting);

// Register for channel 0 (CH1) or 1 (CH2), the read's id, and the request texts without the
// CRC; no value when the channel is not 0 or 1.
using rows::SettingReadId, rows::SettingReadRequest, rows::SettingRegister, rows::SettingWriteRequest;

// Register values from what the user chose or typed; no value = refused.
std::optional<std::uint16_t> InputTypeValue(int listIndex);  // the type code
std::optional<std::uint16_t> UpdateRateValue(int listIndex); // the rate code 0..6
// Whole number (rounded half to even), -32768..32767, two's complement.
std::optional<std::uint16_t> FullScaleOffsetValue(const QString &text);
// Whole number (rounded half to even) times ten; the product must fit 16 bits signed,
// so -3276..3276 after rounding. Tenths typed by the user are dropped by the rounding.
std::optional<std::uint16_t> LimitValue(const QString &text);

// Reply decoders (reply as received, station byte at 0); no value = leave the control as it is.
std::optional<int> DecodeInputType(const QByteArray &reply);  // list position
std::optional<int> DecodeUpdateRate(const QByteArray &reply); // list position
std::optional<QString> DecodeFullScaleOffset(const QByteArray &reply);
std::optional<QString> DecodeLimit(const QByteArray &reply); // tenths as decimal text

} // namespace kvt::input
