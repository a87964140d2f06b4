#include "settings.h"

#include "protocol/analogoutputs_core.h"
#include "protocol/commsettings_core.h"
#include "protocol/inputchannels_core.h"
#include "protocol/loggingclock_core.h"
#include "protocol/texts.h"

namespace kvt::cli {

namespace {

enum class Id {
    Address, Baud, Parity, Stop, HardwareId,
    InputType, Rate, Offset, Upper, Lower,
    Output, Source, OutUpper, OutLower,
    Interval, Position, Clock,
};

struct Row
{
    SettingDef def;
    Id id;
};

const QList<Row> &rows()
{
    static const QList<Row> r = {
        {{"address", Scope::Module, true, "the module's station address (1~254)"}, Id::Address},
        {{"baud", Scope::Module, true, "the module's baud rate, as listed (\"9600\"; 43000 and 56000 are not offered)"}, Id::Baud},
        {{"parity", Scope::Module, true, "the module's parity: NONE, ODD, EVEN"}, Id::Parity},
        {{"stop", Scope::Module, true, "the module's stop bits: 1.0, 1.5, 2.0"}, Id::Stop},
        {{"id", Scope::Module, false, "hardware ID (read only)"}, Id::HardwareId},
        {{"input-type", Scope::Channel, true, "input type of a channel (\"PT100\" ... \"4~20mA\")"}, Id::InputType},
        {{"rate", Scope::Channel, true, "data update rate of a channel (\"20HZ\" ... \"1000HZ\")"}, Id::Rate},
        {{"offset", Scope::Channel, true, "full-scale offset of a channel, a whole number"}, Id::Offset},
        {{"upper", Scope::Channel, true, "upper limit of a channel's physical quantity (whole numbers are written)"}, Id::Upper},
        {{"lower", Scope::Channel, true, "lower limit of a channel's physical quantity (whole numbers are written)"}, Id::Lower},
        {{"output", Scope::Output, true, "output value in converter counts, or with --electrical in mA / V"}, Id::Output},
        {{"source", Scope::Output, true, "input source of an output: 设定值, CH1, CH2"}, Id::Source},
        {{"out-upper", Scope::Output, true, "upper limit of an output (whole numbers are written)"}, Id::OutUpper},
        {{"out-lower", Scope::Output, true, "lower limit of an output (whole numbers are written)"}, Id::OutLower},
        {{"interval", Scope::Module, true, "logging interval in seconds"}, Id::Interval},
        {{"position", Scope::Module, false, "current record position of the logger (read only)"}, Id::Position},
        {{"clock", Scope::Module, false, "the module's clock (read only; set it with sync-clock)"}, Id::Clock},
    };
    return r;
}

Id idOf(const SettingDef &s)
{
    for (const Row &r : rows())
        if (qstrcmp(r.def.name, s.name) == 0)
            return r.id;
    return Id::Address;
}

std::optional<input::Setting> inputSetting(Id id)
{
    switch (id) {
    case Id::InputType: return input::Setting::InputType;
    case Id::Rate: return input::Setting::UpdateRate;
    case Id::Offset: return input::Setting::FullScaleOffset;
    case Id::Upper: return input::Setting::UpperLimit;
    case Id::Lower: return input::Setting::LowerLimit;
    default: return std::nullopt;
    }
}

std::optional<output::Setting> outputSetting(Id id)
{
    switch (id) {
    case Id::Output: return output::Setting::Value;
    case Id::Source: return output::Setting::Source;
    case Id::OutUpper: return output::Setting::UpperLimit;
    case Id::OutLower: return output::Setting::LowerLimit;
    default: return std::nullopt;
    }
}

output::ValueMode modeOf(const SettingContext &c)
{
    return c.electrical ? output::ValueMode::Electrical : output::ValueMode::Counts;
}

std::optional<QString> itemAt(const QStringList &items, std::optional<int> pos)
{
    if (!pos || *pos < 0 || *pos >= items.size())
        return std::nullopt;
    return items[*pos];
}

} // namespace

const QList<SettingDef> &Settings()
{
    static const QList<SettingDef> defs = [] {
        QList<SettingDef> d;
        for (const Row &r : rows())
            d << r.def;
        return d;
    }();
    return defs;
}

const SettingDef *FindSetting(const QString &name)
{
    for (const SettingDef &s : Settings())
        if (name == QLatin1String(s.name))
            return &s;
    return nullptr;
}

QStringList SettingItems(const SettingDef &s)
{
    switch (idOf(s)) {
    case Id::Baud: return comm::BaudItems();
    case Id::Parity: return comm::ParityItems();
    case Id::Stop: return comm::StopBitItems();
    case Id::InputType: return input::InputTypeItems();
    case Id::Rate: return input::UpdateRateItems();
    case Id::Source: return output::SourceItems();
    default: return {};
    }
}

int ListPositionOf(const QStringList &items, const QString &text)
{
    const QString t = text.trimmed();
    for (int i = 0; i < items.size(); ++i)
        if (items[i].compare(t, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString ElectricalUnit(int output)
{
    return output < 2 ? QStringLiteral("mA") : QStringLiteral("V");
}

std::optional<QString> SettingReadText(const SettingDef &s, std::uint8_t station, const SettingContext &c)
{
    const Id id = idOf(s);
    if (const auto in = inputSetting(id))
        return input::SettingReadRequest(station, *in, c.index);
    if (const auto out = outputSetting(id))
        return output::SettingReadRequest(station, *out, c.index);
    switch (id) {
    case Id::Address: return comm::ReadStationAddressRequest(station);
    case Id::Baud: return comm::ReadBaudCodeRequest(station);
    case Id::Parity: return comm::ReadParityRequest(station);
    case Id::Stop: return comm::ReadStopBitsRequest(station);
    case Id::HardwareId: return comm::ReadHardwareIdRequest(station);
    case Id::Interval: return logging::IntervalReadRequest(station);
    case Id::Position: return logging::RecordPositionReadRequest(station);
    case Id::Clock: return logging::ClockReadRequest(station);
    default: return std::nullopt;
    }
}

WriteText SettingWriteText(const SettingDef &s, std::uint8_t station, const SettingContext &c, const QString &value)
{
    WriteText w;
    const Id id = idOf(s);
    const QStringList items = SettingItems(s);
    const int pos = items.isEmpty() ? -1 : ListPositionOf(items, value);
    if (!items.isEmpty() && pos < 0) {
        w.reason = QStringLiteral("%1 is not one of: %2").arg(value, items.join(QStringLiteral(", ")));
        return w;
    }
    // What the window answers to a number it can't take.
    const QString invalid = kInvalidValueText;

    std::optional<std::uint16_t> v;
    switch (id) {
    case Id::Address:
        if (const auto a = comm::StationAddressValue(value))
            w.request = comm::WriteStationAddressRequest(station, *a);
        break;
    case Id::Baud:
        w.request = comm::WriteBaudCodeRequest(station, pos);
        if (!w.request)
            w.reason = QStringLiteral("%1 is not offered for the module (the window writes 9600 instead)").arg(items[pos]);
        return w;
    case Id::Parity: w.request = comm::WriteParityRequest(station, pos); break;
    case Id::Stop: w.request = comm::WriteStopBitsRequest(station, pos); break;
    case Id::InputType: v = input::InputTypeValue(pos); break;
    case Id::Rate: v = input::UpdateRateValue(pos); break;
    case Id::Offset: v = input::FullScaleOffsetValue(value); break;
    case Id::Upper:
    case Id::Lower: v = input::LimitValue(value); break;
    case Id::Output: v = output::OutputValueFromText(value, modeOf(c)); break;
    case Id::Source: v = output::SourceValue(pos); break;
    case Id::OutUpper:
    case Id::OutLower: v = output::LimitValue(value); break;
    case Id::Interval:
        if (const auto n = logging::IntervalFromText(value))
            w.request = logging::IntervalWriteRequest(station, *n);
        break;
    default:
        w.reason = QStringLiteral("%1 can't be written").arg(QLatin1String(s.name));
        return w;
    }
    if (v) {
        if (const auto in = inputSetting(id))
            w.request = input::SettingWriteRequest(station, *in, c.index, *v);
        else if (const auto out = outputSetting(id))
            w.request = output::SettingWriteRequest(station, *out, c.index, *v);
    }
    if (!w.request)
        w.reason = invalid;
    return w;
}

std::optional<QString> SettingDecode(const SettingDef &s, const QByteArray &reply, const SettingContext &c)
{
    const QStringList items = SettingItems(s);
    switch (idOf(s)) {
    case Id::Address: return comm::DecodeStationAddress(reply);
    case Id::Baud: return itemAt(items, comm::DecodeBaudCode(reply));
    case Id::Parity: return itemAt(items, comm::DecodeParity(reply));
    case Id::Stop: return itemAt(items, comm::DecodeStopBits(reply));
    case Id::HardwareId: return comm::DecodeHardwareId(reply);
    case Id::InputType: return itemAt(items, input::DecodeInputType(reply));
    case Id::Rate: return itemAt(items, input::DecodeUpdateRate(reply));
    case Id::Offset: return input::DecodeFullScaleOffset(reply);
    case Id::Upper:
    case Id::Lower: return input::DecodeLimit(reply);
    case Id::Output: return output::DecodeOutputValue(reply, modeOf(c));
    case Id::Source: return itemAt(items, output::DecodeSource(reply));
    case Id::OutUpper:
    case Id::OutLower: return output::DecodeLimit(reply);
    case Id::Interval: return logging::DecodeInterval(reply);
    case Id::Position: return logging::DecodeRecordPosition(reply);
    case Id::Clock: return logging::DecodeClock(reply);
    }
    return std::nullopt;
}

} // namespace kvt::cli
