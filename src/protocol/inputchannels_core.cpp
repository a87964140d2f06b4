#include "protocol/inputchannels_core.h"

#include "protocol/convert.h"
#include "protocol/module.h"
#include "protocol/requests.h"
#include "protocol/ids.h"

#include <limits>

namespace kvt::input {

const InputTypeEntry kInputTypes[22] = {
    {"PT100", 0x00},  {"PT1000", 0x01}, {"PT10", 0x02},    {"PT500", 0x03},   {"PT800", 0x04},  {"CU10", 0x05},
    {"CU50", 0x06},   {"CU100", 0x07},  {"BA1", 0x08},     {"BA2", 0x09},     {"G53", 0x0A},    {"0~15mV", 0x20},
    {"±15mV", 0x21},  {"0~100mV", 0x22}, {"±100mV", 0x23}, {"0~1V", 0x26},    {"±1V", 0x27},    {"0~2V", 0x28},
    {"±2V", 0x29},    {"0~20mA", 0x40}, {"±20mA", 0x41},   {"4~20mA", 0x42},
};

QStringList InputTypeItems()
{
    QStringList items;
    for (const auto &e : kInputTypes)
        items << QString::fromUtf8(e.item);
    return items;
}

QStringList UpdateRateItems()
{
    return {QStringLiteral("20HZ"),  QStringLiteral("45HZ"),  QStringLiteral("90HZ"),  QStringLiteral("175HZ"),
            QStringLiteral("330HZ"), QStringLiteral("600HZ"), QStringLiteral("1000HZ")};
}

std::optional<std::uint8_t> ListIndex_to_type(int listIndex)
{
    if (listIndex < 0 || listIndex >= kInputTypeCount)
        return std::nullopt;
    return kInputTypes[listIndex].code;
}

std::optional<std::uint8_t> type_to_ListIndex(std::uint8_t code)
{
    for (int i = 0; i < kInputTypeCount; ++i)
        if (kInputTypes[i].code == code)
            return std::uint8_t(i);
    return std::nullopt;
}

std::optional<std::uint16_t> SettingRegister(Setting setting, int channel)
{
    // The module has registers for two channels only; an unchosen channel must not reach the one below CH1.
    if (channel < 0 || channel > 1)
        return std::nullopt;
    std::uint16_t base = 0;
    switch (setting) {
    case Setting::InputType: base = reg::InputType; break;
    case Setting::UpdateRate: base = reg::UpdateRate; break;
    case Setting::FullScaleOffset: base = reg::FullScaleOffset; break;
    case Setting::UpperLimit: base = reg::UpperLimit; break;
    case Setting::LowerLimit: base = reg::LowerLimit; break;
    }
    return std::uint16_t(base + channel);
}

int SettingReadId(Setting setting)
{
    switch (setting) {
    case Setting::InputType: return id::InputType;
    case Setting::UpdateRate: return id::UpdateRate;
    case Setting::FullScaleOffset: return id::FullScaleOffset;
    case Setting::UpperLimit: return id::UpperLimit;
    case Setting::LowerLimit: return id::LowerLimit;
    }
    return id::Write;
}

std::optional<QString> SettingReadRequest(std::uint8_t station, Setting setting, int channel)
{
    const auto r = SettingRegister(setting, channel);
    if (!r)
        return std::nullopt;
    return ReadRequest(station, *r, 1);
}

std::optional<QString> SettingWriteRequest(std::uint8_t station, Setting setting, int channel, std::uint16_t value)
{
    const auto r = SettingRegister(setting, channel);
    if (!r)
        return std::nullopt;
    return WriteSingleRequest(station, *r, value);
}

std::optional<std::uint16_t> InputTypeValue(int listIndex)
{
    const auto code = ListIndex_to_type(listIndex);
    if (!code)
        return std::nullopt;
    return *code;
}

std::optional<std::uint16_t> UpdateRateValue(int listIndex)
{
    if (listIndex < 0 || listIndex >= kUpdateRateCount)
        return std::nullopt;
    return std::uint16_t(listIndex);
}

std::optional<std::uint16_t> FullScaleOffsetValue(const QString &text)
{
    const auto v = ParseRounded(text, std::numeric_limits<std::int16_t>::min(), std::numeric_limits<std::int16_t>::max());
    if (!v)
        return std::nullopt;
    return std::uint16_t(std::int16_t(*v));
}

std::optional<std::uint16_t> LimitValue(const QString &text)
{
    // Rounded before scaling, so the product is a multiple of ten that must still fit.
    const auto v = ParseRounded(text, std::numeric_limits<std::int16_t>::min() / 10,
                                std::numeric_limits<std::int16_t>::max() / 10);
    if (!v)
        return std::nullopt;
    return std::uint16_t(std::int16_t(*v * 10));
}

std::optional<int> DecodeInputType(const QByteArray &reply)
{
    const auto code = ByteAt(reply, 4); // the high byte at 3 carries nothing
    if (!code)
        return std::nullopt;
    const auto pos = type_to_ListIndex(*code);
    if (!pos)
        return std::nullopt;
    return int(*pos);
}

std::optional<int> DecodeUpdateRate(const QByteArray &reply)
{
    const auto code = ByteAt(reply, 4);
    if (!code || *code >= kUpdateRateCount)
        return std::nullopt;
    return int(*code);
}

std::optional<QString> DecodeFullScaleOffset(const QByteArray &reply)
{
    const auto v = SignedAt(reply, 3);
    if (!v)
        return std::nullopt;
    return QString::number(*v);
}

std::optional<QString> DecodeLimit(const QByteArray &reply)
{
    const auto v = SignedAt(reply, 3);
    if (!v)
        return std::nullopt;
    return DecimalText(*v / 10.0);
}

} // namespace kvt::input
