// Analog outputs without widgets: the list items, the registers per output, request texts,
// typed-value conversions for both value modes, and reply decoders. The window and the
// command-line tool both go through these functions.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <optional>
#include <vector>

#include "protocol/settingrows.h"

namespace kvt::output {

constexpr int kOutputCount = rows::kOutputCount;
constexpr int kSourceCount = 3;
// Electrical value 20 (mA or V) is 4000 converter counts, on every output.
constexpr double kCountsPerFullScale = 4000.0;
constexpr double kFullScaleValue = 20.0;

QStringList OutputItems(); // "Iout1(CH1)", "Iout2(CH2)", "Vout1(CH3)", "Vout2(CH4)"
QStringList SourceItems(); // "设定值", "CH1", "CH2"; the position is the source code

// How the output value is typed and shown.
using ValueMode = rows::Mode;
QString ModeCaption(ValueMode mode); // "AD值" / "电压/电流值"

// The group's table, one row per setting, in the order of this enum.
enum class Setting { Value, Source, UpperLimit, LowerLimit };
const std::vector<rows::Row> &Rows();
const rows::Row &RowOf(Setting setting);

// Register for output 0..3, the read's id, and the request texts without the CRC; no value
// when the output is not 0..3.
using rows::SettingReadId, rows::SettingReadRequest, rows::SettingRegister, rows::SettingWriteRequest;

// Register values from what the user chose or typed; no value = refused.
// Counts: the whole number (rounded half to even), 0..65535.
// Electrical: x * 4000 / 20, then rounded half to even; -32768..65535, negatives as two's complement.
std::optional<std::uint16_t> OutputValueFromText(const QString &text, ValueMode mode);
std::optional<std::uint16_t> SourceValue(int listIndex);
// Tenths, as for the channel limits: whole number times ten, -3276..3276 after rounding.
std::optional<std::uint16_t> LimitValue(const QString &text);

// Reply decoders (reply as received, station byte at 0); no value = leave the control as it is.
std::optional<QString> DecodeOutputValue(const QByteArray &reply, ValueMode mode);
std::optional<int> DecodeSource(const QByteArray &reply); // list position
std::optional<QString> DecodeLimit(const QByteArray &reply);

} // namespace kvt::output
