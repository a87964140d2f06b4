#include "protocol/netaddress.h"

#include <QRegularExpression>

namespace kvt {

namespace {

const QLatin1String kRtuScheme("rtu+tcp://");
const QLatin1String kMbapScheme("modbus+tcp://");

bool validHostName(const QString &host)
{
    // Letters, digits, hyphens, underscores and dots: a name or an IPv4 address; the lookup says the rest.
    static const QRegularExpression name(QStringLiteral("^[A-Za-z0-9_]([A-Za-z0-9_.-]*[A-Za-z0-9_])?$"));
    return host.size() <= 253 && name.match(host).hasMatch() && !host.contains(QLatin1String(".."));
}

bool validIpv6(const QString &host)
{
    // Hex groups, colons and an IPv4 tail; a zone after % (fe80::1%eth0).
    static const QRegularExpression v6(QStringLiteral("^[0-9A-Fa-f:.]*:[0-9A-Fa-f:.]*(%[A-Za-z0-9_.-]+)?$"));
    return host.size() <= 64 && v6.match(host).hasMatch();
}

// HOST[:PORT] after the scheme; defaultPort 0 when the port must be given.
std::optional<NetAddress> hostAndPort(const QString &rest, const QString &whole, int defaultPort, bool allowZero,
                                      QString *error)
{
    const auto refuse = [&](const QString &why) -> std::optional<NetAddress> {
        *error = QStringLiteral("%1: %2").arg(whole, why);
        return std::nullopt;
    };
    NetAddress a;
    QString portText;
    bool hasPort = false;
    if (rest.startsWith(QLatin1Char('['))) {
        const qsizetype close = rest.indexOf(QLatin1Char(']'));
        if (close < 0)
            return refuse(QStringLiteral("an IPv6 address needs its closing ]"));
        a.host = rest.mid(1, close - 1);
        if (!validIpv6(a.host))
            return refuse(QStringLiteral("not an IPv6 address: %1").arg(a.host));
        const QString after = rest.mid(close + 1);
        if (!after.isEmpty()) {
            if (!after.startsWith(QLatin1Char(':')))
                return refuse(QStringLiteral("a port follows the host after a colon"));
            hasPort = true;
            portText = after.mid(1);
        }
    } else {
        const qsizetype colon = rest.indexOf(QLatin1Char(':'));
        if (colon >= 0 && rest.indexOf(QLatin1Char(':'), colon + 1) >= 0)
            return refuse(QStringLiteral("an IPv6 address goes in brackets: [::1]:4001"));
        a.host = colon < 0 ? rest : rest.left(colon);
        if (colon >= 0) {
            hasPort = true;
            portText = rest.mid(colon + 1);
        }
        if (a.host.isEmpty())
            return refuse(QStringLiteral("no host"));
        if (!validHostName(a.host))
            return refuse(QStringLiteral("not a host name or address: %1").arg(a.host));
    }
    if (a.host.isEmpty())
        return refuse(QStringLiteral("no host"));
    if (!hasPort) {
        if (defaultPort <= 0)
            return refuse(QStringLiteral("no port (HOST:PORT)"));
        a.port = std::uint16_t(defaultPort);
        return a;
    }
    static const QRegularExpression digits(QStringLiteral("^[0-9]{1,5}$"));
    const int port = digits.match(portText).hasMatch() ? portText.toInt() : -1;
    if (port < (allowZero ? 0 : 1) || port > 65535)
        return refuse(QStringLiteral("the port must be %1 to 65535").arg(allowZero ? 0 : 1));
    a.port = std::uint16_t(port);
    return a;
}

} // namespace

QString NetAddress::hostPort() const
{
    const QString h = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    return h + QLatin1Char(':') + QString::number(port);
}

QString NetAddress::url() const
{
    return (kind == NetKind::ModbusTcp ? QString(kMbapScheme) : QString(kRtuScheme)) + hostPort();
}

bool HasNetScheme(const QString &text)
{
    const QString t = text.trimmed();
    return t.startsWith(kRtuScheme, Qt::CaseInsensitive) || t.startsWith(kMbapScheme, Qt::CaseInsensitive);
}

std::optional<NetAddress> ParseNetAddress(const QString &text, QString *error)
{
    const QString t = text.trimmed();
    std::optional<NetAddress> a;
    if (t.startsWith(kRtuScheme, Qt::CaseInsensitive)) {
        a = hostAndPort(t.mid(kRtuScheme.size()), t, 0, false, error);
        if (a)
            a->kind = NetKind::RtuOverTcp;
    } else if (t.startsWith(kMbapScheme, Qt::CaseInsensitive)) {
        a = hostAndPort(t.mid(kMbapScheme.size()), t, NetAddress::ModbusTcpPort, false, error);
        if (a)
            a->kind = NetKind::ModbusTcp;
    } else {
        *error = QStringLiteral("%1: not rtu+tcp://HOST:PORT or modbus+tcp://HOST[:PORT]").arg(t);
    }
    return a;
}

std::optional<NetAddress> ParseHostPort(const QString &text, bool allowZero, QString *error)
{
    return hostAndPort(text.trimmed(), text.trimmed(), 0, allowZero, error);
}

} // namespace kvt
