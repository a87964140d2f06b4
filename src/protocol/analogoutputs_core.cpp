#include "protocol/analogoutputs_core.h"

#include "protocol/inputchannels_core.h"
#include "protocol/convert.h"
#include "protocol/module.h"
#include "protocol/requests.h"
#include "protocol/ids.h"

#include <limits>

namespace kvt::output {

QStringList OutputItems()
{
    return {QStringLiteral("Iout1(CH1)"), QStringLiteral("Iout2(CH2)"), QStringLiteral("Vout1(CH3)"),
            QStringLiteral("Vout2(CH4)")};
}

QStringList SourceItems()
{
    return {QStringLiteral("设定值"), QStringLiteral("CH1"), QStringLiteral("CH2")};
}

QString ModeCaption(ValueMode mode)
{
    return mode == ValueMode::Electrical ? QStringLiteral("电压/电流值") : QStringLiteral("AD值");
}

std::optional<std::uint16_t> SettingRegister(Setting setting, int output)
{
    // Registers exist for the four outputs only; an unchosen output must not reach the one below output 1.
    if (output < 0 || output >= kOutputCount)
        return std::nullopt;
    std::uint16_t base = 0;
    switch (setting) {
    case Setting::Value: base = reg::OutputValue; break;
    case Setting::Source: base = reg::OutputSource; break;
    case Setting::UpperLimit: base = reg::OutputUpper; break;
    case Setting::LowerLimit: base = reg::OutputLower; break;
    }
    return std::uint16_t(base + output);
}

int SettingReadId(Setting setting)
{
    switch (setting) {
    case Setting::Value: return id::OutputValue;
    case Setting::Source: return id::OutputSource;
    case Setting::UpperLimit: return id::OutputUpper;
    case Setting::LowerLimit: return id::OutputLower;
    }
    return id::Write;
}

std::optional<QString> SettingReadRequest(std::uint8_t station, Setting setting, int output)
{
    const auto r = SettingRegister(setting, output);
    if (!r)
        return std::nullopt;
    return ReadRequest(station, *r, 1);
}

std::optional<QString> SettingWriteRequest(std::uint8_t station, Setting setting, int output, std::uint16_t value)
{
    const auto r = SettingRegister(setting, output);
    if (!r)
        return std::nullopt;
    return WriteSingleRequest(station, *r, value);
}

std::optional<std::uint16_t> OutputValueFromText(const QString &text, ValueMode mode)
{
    if (mode == ValueMode::Counts) {
        const auto v = ParseRounded(text, 0, std::numeric_limits<std::uint16_t>::max());
        if (!v)
            return std::nullopt;
        return std::uint16_t(*v);
    }
    // Scaled before rounding, so fractions of a unit still reach the converter.
    const auto x = ParseDecimal(text);
    if (!x)
        return std::nullopt;
    const auto c = RoundHalfEven(*x * kCountsPerFullScale / kFullScaleValue, std::numeric_limits<std::int16_t>::min(),
                                 std::numeric_limits<std::uint16_t>::max());
    if (!c)
        return std::nullopt;
    return std::uint16_t(std::uint64_t(*c) & 0xFFFF);
}

std::optional<std::uint16_t> SourceValue(int listIndex)
{
    if (listIndex < 0 || listIndex >= kSourceCount)
        return std::nullopt;
    return std::uint16_t(listIndex);
}

std::optional<std::uint16_t> LimitValue(const QString &text)
{
    return input::LimitValue(text);
}

std::optional<QString> DecodeOutputValue(const QByteArray &reply, ValueMode mode)
{
    const auto counts = UnsignedAt(reply, 3);
    if (!counts)
        return std::nullopt;
    if (mode == ValueMode::Counts)
        return QString::number(*counts);
    return DecimalText(*counts * kFullScaleValue / kCountsPerFullScale);
}

std::optional<int> DecodeSource(const QByteArray &reply)
{
    const auto code = ByteAt(reply, 4); // the high byte at 3 carries nothing
    if (!code || *code >= kSourceCount)
        return std::nullopt;
    return int(*code);
}

std::optional<QString> DecodeLimit(const QByteArray &reply)
{
    return input::DecodeLimit(reply);
}

} // namespace kvt::output
