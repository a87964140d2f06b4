#include "protocol/commsettings_core.h"

#include "protocol/convert.h"
#include "protocol/module.h"
#include "protocol/requests.h"

namespace kvt::comm {

namespace {

constexpr int kBaudUnsupportedA = 8; // 43000
constexpr int kBaudUnsupportedB = 9; // 56000
constexpr int kBaud9600 = 5;

// Code byte in the low byte of the register; the high byte is always 0.
std::optional<QString> codeWrite(std::uint8_t station, std::uint16_t reg, int position, int count)
{
    if (position < 0 || position >= count)
        return std::nullopt;
    return WriteSingleRequest(station, reg, std::uint8_t(0), std::uint8_t(position));
}

// The high byte of a code register means nothing; only the low byte names the entry.
std::optional<int> codeRead(const QByteArray &reply, int count)
{
    const auto code = ByteAt(reply, 4);
    if (!code || *code >= count)
        return std::nullopt;
    return int(*code);
}

} // namespace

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

QString ReadStationAddressRequest(std::uint8_t station) { return ReadRequest(station, reg::StationAddress, 1); }
QString ReadBaudCodeRequest(std::uint8_t station) { return ReadRequest(station, reg::BaudCode, 1); }
QString ReadHardwareIdRequest(std::uint8_t station) { return ReadRequest(station, reg::HardwareId, 1); }
QString ReadStopBitsRequest(std::uint8_t station) { return ReadRequest(station, reg::StopBitCode, 1); }
QString ReadParityRequest(std::uint8_t station) { return ReadRequest(station, reg::ParityCode, 1); }

std::optional<std::uint16_t> StationAddressValue(const QString &text)
{
    // Wider values would be cut to their low 16 bits and write an address nobody typed.
    const auto v = ParseRounded(text, 0, 0xFFFF);
    if (!v)
        return std::nullopt;
    return std::uint16_t(*v);
}

QString WriteStationAddressRequest(std::uint8_t station, std::uint16_t address)
{
    return WriteSingleRequest(station, reg::StationAddress, address);
}

std::optional<QString> WriteBaudCodeRequest(std::uint8_t station, int position)
{
    if (BaudSelection(position) != position)
        return std::nullopt;
    return codeWrite(station, reg::BaudCode, position, int(BaudItems().size()));
}

std::optional<QString> WriteStopBitsRequest(std::uint8_t station, int position)
{
    return codeWrite(station, reg::StopBitCode, position, int(StopBitItems().size()));
}

std::optional<QString> WriteParityRequest(std::uint8_t station, int position)
{
    return codeWrite(station, reg::ParityCode, position, int(ParityItems().size()));
}

QString RestartRequest(std::uint8_t station)
{
    return WriteSingleRequest(station, reg::Restart, kRestartConfirmValue);
}

std::optional<QString> DecodeStationAddress(const QByteArray &reply)
{
    const auto low = ByteAt(reply, 4);
    if (!low)
        return std::nullopt;
    return QString::number(*low);
}

std::optional<int> DecodeBaudCode(const QByteArray &reply)
{
    const auto code = codeRead(reply, int(BaudItems().size()));
    if (!code)
        return std::nullopt;
    return BaudSelection(*code);
}

std::optional<int> DecodeStopBits(const QByteArray &reply) { return codeRead(reply, int(StopBitItems().size())); }
std::optional<int> DecodeParity(const QByteArray &reply) { return codeRead(reply, int(ParityItems().size())); }

std::optional<QString> DecodeHardwareId(const QByteArray &reply)
{
    const auto id = UnsignedAt(reply, 3);
    if (!id)
        return std::nullopt;
    return QString::number(*id);
}

} // namespace kvt::comm
