#include "protocol/analogoutputs_core.h"

#include "protocol/ids.h"
#include "protocol/module.h"

#include <limits>

namespace kvt::output {

using rows::NumberForm;
using rows::Scope;

const std::vector<rows::Row> &Rows()
{
    // Counts: the whole number, 0..65535. Electrical: x * 4000 / 20, rounded after the scaling;
    // -32768..65535, negatives as two's complement.
    static const std::vector<rows::Row> r = {
        rows::NumberRow("output", "outputs", Scope::Output, reg::OutputValue, id::OutputValue, rows::Kind::Whole, true,
                        "output value in converter counts, or with --electrical in mA / V",
                        NumberForm{1, 1, false, 0, std::numeric_limits<std::uint16_t>::max(), NumberForm::Unsigned16},
                        NumberForm{kCountsPerFullScale, kFullScaleValue, true, std::numeric_limits<std::int16_t>::min(),
                                   std::numeric_limits<std::uint16_t>::max(), NumberForm::Unsigned16}),
        rows::ListRow("source", "outputs", Scope::Output, reg::OutputSource, id::OutputSource,
                      "input source of an output: 设定值, CH1, CH2", rows::ListForm{&SourceItems, nullptr, nullptr}),
        rows::NumberRow("out-upper", "outputs", Scope::Output, reg::OutputUpper, id::OutputUpper, rows::Kind::Scaled,
                        true, "upper limit of an output (whole numbers are written)", rows::kTenthsForm),
        rows::NumberRow("out-lower", "outputs", Scope::Output, reg::OutputLower, id::OutputLower, rows::Kind::Scaled,
                        true, "lower limit of an output (whole numbers are written)", rows::kTenthsForm),
    };
    return r;
}

const rows::Row &RowOf(Setting setting) { return Rows()[size_t(setting)]; }

QStringList OutputItems()
{
    return {QStringLiteral("Iout1(CH1)"), QStringLiteral("Iout2(CH2)"), QStringLiteral("Vout1(CH3)"),
            QStringLiteral("Vout2(CH4)")};
}

QStringList SourceItems() { return {QStringLiteral("设定值"), QStringLiteral("CH1"), QStringLiteral("CH2")}; }

QString ModeCaption(ValueMode mode)
{
    return mode == ValueMode::Electrical ? QStringLiteral("电压/电流值") : QStringLiteral("AD值");
}

std::optional<std::uint16_t> OutputValueFromText(const QString &text, ValueMode mode)
{
    return rows::NumberValue(RowOf(Setting::Value), text, mode);
}

std::optional<std::uint16_t> SourceValue(int listIndex) { return rows::ListValue(RowOf(Setting::Source), listIndex); }

std::optional<std::uint16_t> LimitValue(const QString &text)
{
    return rows::NumberValue(RowOf(Setting::UpperLimit), text);
}

std::optional<QString> DecodeOutputValue(const QByteArray &reply, ValueMode mode)
{
    return rows::DecodeText(RowOf(Setting::Value), reply, mode);
}

std::optional<int> DecodeSource(const QByteArray &reply) { return rows::DecodePosition(RowOf(Setting::Source), reply); }

std::optional<QString> DecodeLimit(const QByteArray &reply)
{
    return rows::DecodeText(RowOf(Setting::UpperLimit), reply);
}

} // namespace kvt::output
