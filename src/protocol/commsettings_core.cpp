#include "protocol/commsettings_core.h"

#include "protocol/module.h"
#include "protocol/requests.h"

namespace kvt::comm {

namespace {

constexpr int kBaudUnsupportedA = 8; // 43000
constexpr int kBaudUnsupportedB = 9; // 56000
constexpr int kBaud9600 = 5;

} // namespace

const std::vector<const rows::Row *> &Rows()
{
    static const std::vector<const rows::Row *> r = {&StationAddress, &BaudCode, &Parity, &StopBits, &HardwareId};
    return r;
}

const QStringList &BaudItems()
{
    static const QStringList items{QStringLiteral(QT_TRANSLATE_NOOP("kvt::texts", "不支持")),
                                   QStringLiteral("不支持"),
                                   QStringLiteral("1200"),
                                   QStringLiteral("2400"),
                                   QStringLiteral("4800"),
                                   QStringLiteral("9600"),
                                   QStringLiteral("19200"),
                                   QStringLiteral("38400"),
                                   QStringLiteral("43000"),
                                   QStringLiteral("56000"),
                                   QStringLiteral("57600"),
                                   QStringLiteral("115200")};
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

Request RestartRequest(std::uint8_t station)
{
    return Request::WriteSingle(station, reg::Restart, kRestartConfirmValue);
}

} // namespace kvt::comm
