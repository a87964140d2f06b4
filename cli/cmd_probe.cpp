// probe HOST[:PORT]: which protocol a box on the network speaks, told by what answers one read
// of the station address, first as RTU over TCP, then as Modbus TCP.
#include "commands.h"

#include "protocol/codec.h"
#include "protocol/commsettings_core.h"
#include "protocol/netaddress.h"
#include "protocol/registerrows.h"
#include "replycheck.h"
#include "serial/nettransport.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kvt::cli {

namespace {

constexpr std::uint16_t kDeviceServerPort = 4001;

struct Try
{
    enum Result { Answered, Silent, NoConnection, Stopped };
    Result result = Silent;
    int station = -1;               // what the module's station-address register holds
    std::uint8_t exceptionCode = 0; // an exception reply (a gateway's 0B, say)
    QString why;
};

// One read of the station address over a connection of its own.
Try tryOne(Session &s, const NetAddress &address, int connectMs, int waitMs)
{
    Try t;
    NetTransport net(address);
    net.setConnectTimeout(connectMs);
    const bool verbose = s.args().has(QStringLiteral("verbose"));
    if (verbose) {
        QObject::connect(&net, &NetTransport::wireSent, &net, [&](const QByteArray &b) {
            s.env().err(address.url() + QLatin1Char(' ') + SentTag() + GetHEXString(b));
        });
        QObject::connect(&net, &NetTransport::wireReceived, &net, [&](const QByteArray &b) {
            s.env().err(address.url() + QLatin1Char(' ') + ReceivedTag() + GetHEXString(b));
        });
    }
    if (!net.openAndWait()) {
        t.result = Try::NoConnection;
        t.why = net.lastError();
        return t;
    }
    const Request request = *rows::ReadOf(comm::StationAddress, s.station(), 0);
    net.write(request.frame());
    ITickCounter &ticks = *s.env().ticks;
    const std::uint32_t start = ticks.GetTickCount();
    QByteArray got;
    for (;;) {
        net.poll();
        got += net.readAll();
        const ReplyCheck c = CheckReply(request, got);
        if (c.status == ReplyCheck::Valid) {
            t.result = Try::Answered;
            if (c.exception)
                t.exceptionCode = c.exceptionCode;
            else
                t.station = quint8(c.frame[4]);
            return t;
        }
        if (PendingSignal()) {
            t.result = Try::Stopped;
            return t;
        }
        const std::uint32_t spent = ticks.GetTickCount() - start;
        if (!net.isOpen()) {
            t.why = net.lastError();
            return t;
        }
        if (spent >= std::uint32_t(waitMs)) {
            if (!got.isEmpty())
                t.why = QStringLiteral("no valid reply: %1").arg(GetHEXString(got));
            return t;
        }
        s.env().pump(int(std::uint32_t(waitMs) - spent));
    }
}

// HOST:PORT names its port; a host alone (an IPv6 one in brackets too) does not.
bool namesPort(const QString &text)
{
    return text.contains(QLatin1Char(':')) && !(text.startsWith(QLatin1Char('[')) && text.endsWith(QLatin1Char(']')));
}

// a's port as RTU over TCP, then as Modbus TCP, until one answers; no second try where nothing
// took the connection. a.kind is then the protocol of the last try. *connected: something did.
Try tryBoth(Session &s, NetAddress &a, int connectMs, int waitMs, bool *connected)
{
    Try found;
    for (const NetKind k : {NetKind::RtuOverTcp, NetKind::ModbusTcp}) {
        a.kind = k;
        found = tryOne(s, a, connectMs, waitMs);
        if (found.result == Try::Stopped)
            return found;
        if (found.result != Try::NoConnection)
            *connected = true;
        if (found.result == Try::Answered || found.result == Try::NoConnection)
            break; // answered, or nothing to talk to on this port at all
    }
    return found;
}

// The line for a port that answered in protocol a.kind; its fields into o.
QString answeredLine(Session &s, const NetAddress &a, const Try &found, QJsonObject &o)
{
    const QString where = a.hostPort();
    const bool mbap = a.kind == NetKind::ModbusTcp;
    const QString who = found.exceptionCode
        ? QStringLiteral("%1 %2: exception %3")
              .arg(mbap ? QStringLiteral("unit") : QStringLiteral("station"))
              .arg(s.station())
              .arg(QStringLiteral("%1").arg(found.exceptionCode, 2, 16, QLatin1Char('0')).toUpper())
        : QStringLiteral("%1 %2").arg(mbap ? QStringLiteral("unit") : QStringLiteral("station")).arg(found.station);
    if (found.exceptionCode)
        s.env().err(kProgram
                    + QStringLiteral(": %1: exception reply %2: %3")
                          .arg(where)
                          .arg(found.exceptionCode, 2, 16, QLatin1Char('0'))
                          .arg(QLatin1String(ExceptionName(found.exceptionCode))));
    o.insert(QStringLiteral("protocol"), mbap ? QStringLiteral("modbus+tcp") : QStringLiteral("rtu+tcp"));
    o.insert(QStringLiteral("url"), a.url());
    if (found.exceptionCode)
        o.insert(QStringLiteral("exception"), int(found.exceptionCode));
    else
        o.insert(QStringLiteral("station"), found.station);
    return QStringLiteral("%1 speaks %2 (%3)")
        .arg(where, mbap ? QStringLiteral("Modbus TCP") : QStringLiteral("RTU over TCP"), who);
}

// The line for a port where nothing answered; why on stderr and into o.
QString silentLine(Session &s, const QString &where, const Try &found, QJsonObject &o)
{
    o.insert(QStringLiteral("protocol"), QJsonValue(QJsonValue::Null));
    if (!found.why.isEmpty()) {
        s.env().err(kProgram + QStringLiteral(": %1: %2").arg(where, found.why));
        o.insert(QStringLiteral("message"), found.why);
    }
    return QStringLiteral("%1 nothing answered").arg(where);
}

} // namespace

int CmdProbe(Session &s)
{
    const QString text = s.words().value(0).trimmed();
    QString error;
    // The host alone takes a port for the parse only.
    const std::optional<NetAddress> given =
        ParseHostPort(namesPort(text) ? text : text + QStringLiteral(":1"), false, &error);
    if (!given || HasNetScheme(text))
        return s.fail(ExitUsage,
                      QStringLiteral("probe takes HOST or HOST:PORT (IPv6 in brackets: [::1]:4001)%1")
                          .arg(error.isEmpty() ? QString() : QStringLiteral(": ") + error));
    QList<std::uint16_t> ports;
    if (namesPort(text))
        ports << given->port;
    else
        ports << kDeviceServerPort << NetAddress::ModbusTcpPort;
    const int connectMs =
        WholeNumber(s.args().value(QStringLiteral("connect-timeout"), QStringLiteral("3000")), 1, 600000)
            .value_or(3000);
    const int waitMs =
        WholeNumber(s.args().value(QStringLiteral("timeout"), QStringLiteral("500")), 1, 600000).value_or(500);

    QJsonArray list;
    bool answered = false, connected = false;
    int exit = ExitOk;
    for (const std::uint16_t port : ports) {
        NetAddress a = *given;
        a.port = port;
        QJsonObject o{{QStringLiteral("host"), a.host}, {QStringLiteral("port"), int(port)}};
        const Try found = tryBoth(s, a, connectMs, waitMs, &connected);
        if (found.result == Try::Stopped)
            return ExitSignal + PendingSignal();
        if (found.result == Try::Answered)
            answered = true;
        const QString line =
            found.result == Try::Answered ? answeredLine(s, a, found, o) : silentLine(s, a.hostPort(), found, o);
        if (s.json())
            list.append(o);
        else
            s.out(line);
    }
    if (s.json())
        s.out(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    if (!answered)
        exit = connected ? ExitNoReply : ExitPort;
    s.setFailureShown(); // each port has its line or object
    return exit;
}

} // namespace kvt::cli
