// Analog outputs without widgets: the list items and the group's rows (registers per output,
// conversions for both value modes, decoders), shared by the window, the command-line tool and
// the simulated module.
#pragma once

#include <QString>
#include <QStringList>
#include <limits>
#include <vector>

#include "protocol/registerrows.h"

namespace kvt::output {

constexpr int kOutputCount = rows::kOutputCount;
constexpr int kSourceCount = 3;
// Electrical value 20 (mA or V) is 4000 converter counts, on every output.
constexpr double kCountsPerFullScale = 4000.0;
constexpr double kFullScaleValue = 20.0;

QStringList OutputItems();        // "Iout1(CH1)", "Iout2(CH2)", "Vout1(CH3)", "Vout2(CH4)"
const QStringList &SourceItems(); // "设定值", "CH1", "CH2"; the position is the source code

// How the output value is typed and shown.
using ValueMode = rows::Mode;
QString ModeCaption(ValueMode mode); // "AD值" / "电压/电流值"

// The group's rows, each register + output (0..3).
// Counts: the whole number (rounded half to even), 0..65535. Electrical: x * 4000 / 20, then
// rounded half to even; -32768..65535, negatives as two's complement.
inline constexpr rows::Row Value = rows::NumberRow(
    "output", QT_TRANSLATE_NOOP("rows", "输出值"), "outputs", rows::Scope::Output, 0x01A4, 14, rows::Kind::Whole, true,
    "output value in converter counts, or with --electrical in mA / V",
    rows::NumberForm{1, 1, false, 0, std::numeric_limits<std::uint16_t>::max(), rows::NumberForm::Unsigned16},
    rows::NumberForm{kCountsPerFullScale, kFullScaleValue, true, std::numeric_limits<std::int16_t>::min(),
                     std::numeric_limits<std::uint16_t>::max(), rows::NumberForm::Unsigned16});
inline constexpr rows::Row Source =
    rows::ListRow("source", QT_TRANSLATE_NOOP("rows", "输入源"), "outputs", rows::Scope::Output, 0x0208, 28,
                  "input source of an output: setpoint, CH1, CH2", rows::ListForm{&SourceItems, nullptr, nullptr});
// Tenths, as for the channel limits.
inline constexpr rows::Row UpperLimit = rows::NumberRow(
    "out-upper", QT_TRANSLATE_NOOP("rows", "DAC上限"), "outputs", rows::Scope::Output, 0x021C, 30, rows::Kind::Scaled,
    true, "upper limit of an output (whole numbers are written)", rows::kTenthsForm);
inline constexpr rows::Row LowerLimit = rows::NumberRow(
    "out-lower", QT_TRANSLATE_NOOP("rows", "DAC下限"), "outputs", rows::Scope::Output, 0x0230, 31, rows::Kind::Scaled,
    true, "lower limit of an output (whole numbers are written)", rows::kTenthsForm);

// The group's table, in the command line's order.
const std::vector<const rows::Row *> &Rows();

} // namespace kvt::output
