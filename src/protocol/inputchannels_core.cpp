#include "protocol/inputchannels_core.h"

#include "protocol/ids.h"
#include "protocol/module.h"

#include <array>
#include <limits>

namespace kvt::input {

using rows::NumberForm;
using rows::Scope;

const InputTypeEntry kInputTypes[22] = {
    {"PT100", 0x00}, {"PT1000", 0x01},  {"PT10", 0x02},   {"PT500", 0x03},  {"PT800", 0x04}, {"CU10", 0x05},
    {"CU50", 0x06},  {"CU100", 0x07},   {"BA1", 0x08},    {"BA2", 0x09},    {"G53", 0x0A},   {"0~15mV", 0x20},
    {"±15mV", 0x21}, {"0~100mV", 0x22}, {"±100mV", 0x23}, {"0~1V", 0x26},   {"±1V", 0x27},   {"0~2V", 0x28},
    {"±2V", 0x29},   {"0~20mA", 0x40},  {"±20mA", 0x41},  {"4~20mA", 0x42},
};

namespace {

const std::uint8_t *inputTypeCodes()
{
    static const auto codes = [] {
        std::array<std::uint8_t, kInputTypeCount> c{};
        for (int i = 0; i < kInputTypeCount; ++i)
            c[size_t(i)] = kInputTypes[i].code;
        return c;
    }();
    return codes.data();
}

} // namespace

const std::vector<rows::Row> &Rows()
{
    static const std::vector<rows::Row> r = {
        rows::ListRow("input-type", "channels", Scope::Channel, reg::InputType, id::InputType,
                      "input type of a channel (\"PT100\" ... \"4~20mA\")",
                      rows::ListForm{&InputTypeItems, inputTypeCodes(), nullptr}),
        rows::ListRow("rate", "channels", Scope::Channel, reg::UpdateRate, id::UpdateRate,
                      "data update rate of a channel (\"20HZ\" ... \"1000HZ\")",
                      rows::ListForm{&UpdateRateItems, nullptr, nullptr}),
        rows::NumberRow("offset", "channels", Scope::Channel, reg::FullScaleOffset, id::FullScaleOffset,
                        rows::Kind::Whole, true, "full-scale offset of a channel, a whole number",
                        NumberForm{1, 1, false, std::numeric_limits<std::int16_t>::min(),
                                   std::numeric_limits<std::int16_t>::max(), NumberForm::Signed16}),
        rows::NumberRow("upper", "channels", Scope::Channel, reg::UpperLimit, id::UpperLimit, rows::Kind::Scaled, true,
                        "upper limit of a channel's physical quantity (whole numbers are written)", rows::kTenthsForm),
        rows::NumberRow("lower", "channels", Scope::Channel, reg::LowerLimit, id::LowerLimit, rows::Kind::Scaled, true,
                        "lower limit of a channel's physical quantity (whole numbers are written)", rows::kTenthsForm),
    };
    return r;
}

const rows::Row &RowOf(Setting setting) { return Rows()[size_t(setting)]; }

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
    if (const auto v = rows::ListValue(RowOf(Setting::InputType), listIndex))
        return std::uint8_t(*v);
    return std::nullopt;
}

std::optional<std::uint8_t> type_to_ListIndex(std::uint8_t code)
{
    for (int i = 0; i < kInputTypeCount; ++i)
        if (kInputTypes[i].code == code)
            return std::uint8_t(i);
    return std::nullopt;
}

std::optional<std::uint16_t> InputTypeValue(int listIndex)
{
    return rows::ListValue(RowOf(Setting::InputType), listIndex);
}
std::optional<std::uint16_t> UpdateRateValue(int listIndex)
{
    return rows::ListValue(RowOf(Setting::UpdateRate), listIndex);
}

std::optional<std::uint16_t> FullScaleOffsetValue(const QString &text)
{
    return rows::NumberValue(RowOf(Setting::FullScaleOffset), text);
}

std::optional<std::uint16_t> LimitValue(const QString &text)
{
    return rows::NumberValue(RowOf(Setting::UpperLimit), text);
}

std::optional<int> DecodeInputType(const QByteArray &reply)
{
    return rows::DecodePosition(RowOf(Setting::InputType), reply);
}
std::optional<int> DecodeUpdateRate(const QByteArray &reply)
{
    return rows::DecodePosition(RowOf(Setting::UpdateRate), reply);
}

std::optional<QString> DecodeFullScaleOffset(const QByteArray &reply)
{
    return rows::DecodeText(RowOf(Setting::FullScaleOffset), reply);
}

std::optional<QString> DecodeLimit(const QByteArray &reply)
{
    return rows::DecodeText(RowOf(Setting::UpperLimit), reply);
}

} // namespace kvt::input
