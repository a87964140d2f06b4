#include "protocol/commsettings_core.h"

#include "protocol/ids.h"
#include "protocol/module.h"
#include "protocol/requests.h"

namespace kvt::comm {

namespace {

constexpr int kBaudUnsupportedA = 8; // 43000
constexpr int kBaudUnsupportedB = 9; // 56000
constexpr int kBaud9600 = 5;

using rows::NumberForm;
using rows::Scope;

QStringList baudItems() { return BaudItems(); }
QStringList parityItems() { return ParityItems(); }
QStringList stopBitItems() { return StopBitItems(); }

QString module(Setting s, std::uint8_t station) { return rows::ReadText(RowOf(s), station, 0).value_or(QString()); }

std::optional<QString> listWrite(Setting s, std::uint8_t station, int position)
{
    const auto v = rows::ListValue(RowOf(s), position);
    if (!v)
        return std::nullopt;
    return rows::WriteText(RowOf(s), station, 0, *v);
}

} // namespace

const std::vector<rows::Row> &Rows()
{
    static const std::vector<rows::Row> r = {
        // Written as a 16-bit number, read back by its low byte.
        rows::NumberRow("address", "comm", Scope::Module, reg::StationAddress, id::StationAddress, rows::Kind::Whole,
                        true, "the module's station address (1~254)",
                        NumberForm{1, 1, false, 0, 0xFFFF, NumberForm::LowByte}),
        rows::ListRow("baud", "comm", Scope::Module, reg::BaudCode, id::BaudCode,
                      "the module's baud rate, as listed (\"9600\"; 43000 and 56000 are not offered)",
                      rows::ListForm{&baudItems, nullptr, &BaudSelection}),
        rows::ListRow("parity", "comm", Scope::Module, reg::ParityCode, id::ParityCode,
                      "the module's parity: NONE, ODD, EVEN", rows::ListForm{&parityItems, nullptr, nullptr}),
        rows::ListRow("stop", "comm", Scope::Module, reg::StopBitCode, id::StopBitCode,
                      "the module's stop bits: 1.0, 1.5, 2.0", rows::ListForm{&stopBitItems, nullptr, nullptr}),
        rows::NumberRow("id", "comm", Scope::Module, reg::HardwareId, id::HardwareId, rows::Kind::Whole, false,
                        "hardware ID (read only)", NumberForm{1, 1, false, 0, 0xFFFF, NumberForm::Unsigned16}),
    };
    return r;
}

const rows::Row &RowOf(Setting setting) { return Rows()[size_t(setting)]; }

const QStringList &BaudItems()
{
    static const QStringList items{QStringLiteral("不支持"), QStringLiteral("不支持"), QStringLiteral("1200"),
                                   QStringLiteral("2400"),   QStringLiteral("4800"),   QStringLiteral("9600"),
                                   QStringLiteral("19200"),  QStringLiteral("38400"),  QStringLiteral("43000"),
                                   QStringLiteral("56000"),  QStringLiteral("57600"),  QStringLiteral("115200")};
    return items;
}

const QStringList &ParityItems()
{
    static const QStringList items{QStringLiteral("NONE"), QStringLiteral("ODD"), QStringLiteral("EVEN")};
    return items;
}

const QStringList &StopBitItems()
{
    static const QStringList items{QStringLiteral("1.0"), QStringLiteral("1.5"), QStringLiteral("2.0")};
    return items;
}

int BaudSelection(int position)
{
    return (position == kBaudUnsupportedA || position == kBaudUnsupportedB) ? kBaud9600 : position;
}

QString ReadStationAddressRequest(std::uint8_t station) { return module(Setting::StationAddress, station); }
QString ReadBaudCodeRequest(std::uint8_t station) { return module(Setting::BaudCode, station); }
QString ReadHardwareIdRequest(std::uint8_t station) { return module(Setting::HardwareId, station); }
QString ReadStopBitsRequest(std::uint8_t station) { return module(Setting::StopBits, station); }
QString ReadParityRequest(std::uint8_t station) { return module(Setting::Parity, station); }

std::optional<std::uint16_t> StationAddressValue(const QString &text)
{
    // Wider values would be cut to their low 16 bits and write an address nobody typed.
    return rows::NumberValue(RowOf(Setting::StationAddress), text);
}

QString WriteStationAddressRequest(std::uint8_t station, std::uint16_t address)
{
    return WriteSingleRequest(station, reg::StationAddress, address);
}

std::optional<QString> WriteBaudCodeRequest(std::uint8_t station, int position)
{
    return listWrite(Setting::BaudCode, station, position);
}

std::optional<QString> WriteStopBitsRequest(std::uint8_t station, int position)
{
    return listWrite(Setting::StopBits, station, position);
}

std::optional<QString> WriteParityRequest(std::uint8_t station, int position)
{
    return listWrite(Setting::Parity, station, position);
}

Request RestartRequest(std::uint8_t station)
{
    return Request::WriteSingle(station, reg::Restart, kRestartConfirmValue);
}

std::optional<QString> DecodeStationAddress(const QByteArray &reply)
{
    return rows::DecodeText(RowOf(Setting::StationAddress), reply);
}

std::optional<int> DecodeBaudCode(const QByteArray &reply)
{
    return rows::DecodePosition(RowOf(Setting::BaudCode), reply);
}
std::optional<int> DecodeStopBits(const QByteArray &reply)
{
    return rows::DecodePosition(RowOf(Setting::StopBits), reply);
}
std::optional<int> DecodeParity(const QByteArray &reply) { return rows::DecodePosition(RowOf(Setting::Parity), reply); }

std::optional<QString> DecodeHardwareId(const QByteArray &reply)
{
    return rows::DecodeText(RowOf(Setting::HardwareId), reply);
}

} // namespace kvt::comm
