#include "commands.h"

#include "portlist.h"
#include "protocol/commsettings_core.h"
#include "protocol/requests.h"
#include "protocol/texts.h"

#include "protocol/codec.h"
#include "protocol/netaddress.h"
#include "serial/detect/cautocomm.h"
#include "serial/detect/detecttexts.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <algorithm>
#include <functional>
#include <optional>

namespace kvt::cli {

int CmdPorts(Session &s)
{
    if (const auto f = s.portTableStatus())
        return s.fail(*f);
    const auto &entries = s.env().portTable().entries();
    if (entries.isEmpty())
        return s.fail(ExitPort, QStringLiteral("no serial port found"));
    QJsonArray list;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (s.json())
            list.append(QJsonObject{{QStringLiteral("port"), it.key()}, {QStringLiteral("device"), it.value()}});
        else
            s.out(QStringLiteral("%1 %2").arg(it.key()).arg(it.value()));
    }
    if (s.json())
        s.out(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    return ExitOk;
}

namespace {

// What an answer needs at a rate: the request's and the longest reply's bytes (ten bits each)
// and their 3.5-character gaps on the line, plus the module's turnaround.
constexpr int kTurnaroundMs = 50;
constexpr int kScanWaitFloorMs = 100; // a slow station's turnaround still fits
int answerWaitMs(int requestBytes, int replyBytes, int rate)
{
    const std::int64_t r = std::max(rate, 1);
    const std::int64_t bits = 10LL * (requestBytes + replyBytes) + 2 * 35;
    return int((bits * 1000 + r - 1) / r) + kTurnaroundMs;
}

struct Found
{
    int rate = 0;
    QByteArray answer;
    bool echo = false; // the port's adapter gave the probe back
    int address = -1;  // from the probe's reply; -1 for an exception reply, which carries none
    int id = -1;
};

// The probe's registers 0 to 4 hold the model, the firmware, the hardware ID, the station
// address and the baud code.
int probeRegister(const QByteArray &reply, int reg)
{
    const int at = 3 + 2 * reg;
    if (reply.size() < at + 2 || (std::uint8_t(reply[1]) & 0x80))
        return -1;
    return std::uint8_t(reply[at]) * 256 + std::uint8_t(reply[at + 1]);
}

// "port 3 (/dev/ttyUSB2) baud 9600 address 1 id 0x1234"
QString foundText(const QString &label, const Found &f)
{
    QString text = QStringLiteral("%1 baud %2").arg(label).arg(f.rate);
    if (f.address >= 0)
        text += QStringLiteral(" address %1 id %2").arg(f.address).arg(HexId(f.id));
    return text;
}

void addFound(QJsonObject &o, const Found &f)
{
    o.insert(QStringLiteral("baud"), f.rate);
    if (f.address >= 0) {
        o.insert(QStringLiteral("address"), f.address);
        o.insert(QStringLiteral("id"), f.id);
    }
}

// One port's rates in turn, lowest first, up to the first answer. `progress` gets the tries;
// grouped: a try's end and its answer in one call, lines joined by newlines (ports side by side).
std::optional<Found> scanPort(Link &link, int port, const QString &name,
                              const std::function<void(const QString &)> &progress, bool grouped, bool verbose,
                              std::optional<int> timeoutMs, int *signalExit)
{
    // The progress lines name the port as it was given: a device by its path.
    const auto named = [&](QString line) {
        return name.isEmpty() ? line : line.replace(QStringLiteral("COM-%1").arg(port), name);
    };
    cAutoComm detector; // the window's detector: its rates and its wait
    const QByteArray probe = detect::ProbeFrame();
    for (const qint32 rate : detector.BaudList()) {
        if (const int sig = PendingSignal()) {
            *signalExit = ExitSignal + sig;
            return std::nullopt;
        }
        progress(named(detect::StartLine(port, rate)));
        const int opened = link.open(port, LineSettings{rate, 0, 1});
        if (opened == OpenRateRefused) {
            // The serial line can't be set to this rate: that says nothing about the port.
            progress(named(detect::EndLine(port, rate, false)));
            continue;
        }
        if (opened != OpenOk) {
            progress(named(detect::EndLine(port, rate, false)));
            break; // a port that can't be opened has nothing at its other rates either
        }
        const int wait = timeoutMs ? *timeoutMs : answerWaitMs(int(probe.size()), cAutoComm::AnswerBytes, rate);
        bool echo = false;
        const QByteArray received = link.probe(probe, wait, &echo);
        link.close();
        // Only a reply to the probe is a module: its CRC good, from the probe's function or an
        // exception to it. Noise, or an adapter's echo of the probe, is not.
        const ReplyCheck check = CheckReply(probe, received);
        if (check.status != ReplyCheck::Valid) {
            // What came back, the echo included: an adapter's echo alone is what it looks like.
            const QByteArray back = echo ? probe + received : received;
            if (verbose && !back.isEmpty())
                progress(named(QStringLiteral("COM-%1").arg(port))
                         + QStringLiteral(": not a module at %1 bit/s: %2").arg(rate).arg(GetHEXString(back)));
            progress(named(detect::EndLine(port, rate, false)));
            continue;
        }
        const QByteArray answer = check.frame;
        const QStringList lines = {named(detect::EndLine(port, rate, true)), Tr(detect::kReceivedHead),
                                   detect::kReceivedIndent + GetHEXString(answer)};
        if (grouped) {
            progress(lines.join(QLatin1Char('\n')));
        } else {
            for (const QString &l : lines)
                progress(l);
        }
        return Found{rate, answer, echo, probeRegister(answer, 3), probeRegister(answer, 2)};
    }
    return std::nullopt;
}

QString echoWord(bool echo) { return echo ? QStringLiteral(" echo") : QString(); }

// --timeout, when given, replaces the wait the line needs.
std::optional<int> timeoutOption(Session &s)
{
    if (!s.args().has(QStringLiteral("timeout")))
        return std::nullopt;
    return WholeNumber(s.args().value(QStringLiteral("timeout")), 1, 600000); // checked with the line options
}

// detect --ports LIST: every port scanned side by side, every answer reported.
int detectList(Session &s, const QString &text, const QList<PortItem> &items)
{
    const PortTable table = s.env().portTable();
    std::vector<std::optional<Found>> found(size_t(items.size()));
    const bool verbose = s.args().has(QStringLiteral("verbose"));
    const std::optional<int> timeout = timeoutOption(s);
    RunSideBySide(
        s.env(), int(items.size()),
        // A number's lines name their port already; a device's lines get its name.
        [&](int i) { return items[i].isNumber() ? QString() : items[i].name + QStringLiteral(": "); },
        [&](int i, Env &e, QStringList *) {
            PortTable own = e.ports;
            int port = items[i].port;
            if (!items[i].isNumber()) {
                own = PortTable();
                port = 1;
                own.set(port, items[i].name);
            }
            SerialAccess serial = e.serial(own);
            Link link(*serial.lib, *e.ticks, e.pump);
            link.echo = s.echoMode();
            if (verbose)
                link.trace = e.err;
            int signalExit = ExitOk;
            found[size_t(i)] = scanPort(link, port, items[i].isNumber() ? QString() : items[i].name, e.err, true,
                                        verbose, timeout, &signalExit);
            return signalExit;
        });
    QJsonArray list;
    for (int i = 0; i < items.size(); ++i) {
        const auto &f = found[size_t(i)];
        if (!f)
            continue;
        QJsonObject o;
        if (items[i].isNumber())
            o.insert(QStringLiteral("port"), items[i].port);
        o.insert(QStringLiteral("device"), items[i].isNumber() ? table.device(items[i].port) : items[i].name);
        addFound(o, *f);
        o.insert(QStringLiteral("echo"), f->echo);
        list.append(o);
        if (!s.json())
            s.out(foundText(items[i].label(table), *f) + echoWord(f->echo));
    }
    if (s.json())
        s.out(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    if (const int sig = PendingSignal())
        return ExitSignal + sig;
    if (list.isEmpty())
        return s.fail(ExitNoReply, QStringLiteral("no module answered on ports %1").arg(text));
    return ExitOk;
}

} // namespace

int scanStations(Session &s, const QString &defaultAddresses);

int CmdDetect(Session &s)
{
    if (!s.words().isEmpty())
        return s.fail(ExitUsage, QStringLiteral("detect takes no arguments"));
    // A network port has no rates to try: its station addresses are scanned.
    const QString port = s.args().value(QStringLiteral("port"));
    if (HasNetScheme(port)) {
        if (s.args().has(QStringLiteral("ports")))
            return s.fail(ExitUsage, QStringLiteral("detect takes --port for a network port or --ports, not both"));
        return scanStations(s, QStringLiteral("1-247"));
    }
    if (s.args().has(QStringLiteral("addresses")))
        return s.fail(ExitUsage,
                      QStringLiteral("detect takes --addresses on a network port only (--port rtu+tcp://... "
                                     "or modbus+tcp://...)"));
    if (s.args().has(QStringLiteral("ports"))) {
        const QString text = s.args().value(QStringLiteral("ports"));
        QString error;
        const auto items = ParsePortList(text, &error);
        if (!items)
            return s.fail(ExitUsage, error.replace(QStringLiteral("--port "), QStringLiteral("--ports ")));
        for (const PortItem &i : *items)
            if (HasNetScheme(i.name))
                return s.fail(ExitUsage,
                              QStringLiteral("detect --ports takes serial ports; a network port's stations: "
                                             "detect --port %1")
                                  .arg(i.name));
        if (std::any_of(items->cbegin(), items->cend(), [](const PortItem &i) { return i.isNumber(); }))
            if (const auto f = s.portTableStatus())
                return s.fail(*f);
        return detectList(s, text, *items);
    }

    // Without a list: ports 1 to 16 one after another, up to the first answer, as the window does.
    if (const auto f = s.portTableStatus())
        return s.fail(*f);
    const int first = cAutoComm::FirstPort, last = cAutoComm::LastPort;
    Link link(s.serial(s.env().portTable()), *s.env().ticks, s.env().pump);
    link.echo = s.echoMode();
    if (s.args().has(QStringLiteral("verbose")))
        link.trace = s.env().err;
    for (int port = first; port <= last; ++port) {
        int signalExit = ExitOk;
        const auto f = scanPort(link, port, QString(), s.env().err, false, s.args().has(QStringLiteral("verbose")),
                                timeoutOption(s), &signalExit);
        if (signalExit != ExitOk)
            return signalExit;
        if (!f)
            continue;
        const QString device = s.env().portTable().device(port);
        if (s.json()) {
            QJsonObject o{{QStringLiteral("port"), port}, {QStringLiteral("device"), device}};
            addFound(o, *f);
            o.insert(QStringLiteral("echo"), f->echo);
            s.outJson(o);
        } else {
            s.out(foundText(QStringLiteral("port %1 (%2)").arg(port).arg(device), *f) + echoWord(f->echo));
        }
        return ExitOk;
    }
    return s.fail(ExitNoReply, QStringLiteral("no module answered on ports %1-%2").arg(first).arg(last));
}

namespace {

// 1-254 or 1,5,9-12: station addresses 1 to 255 (0 is everyone's).
std::optional<QList<int>> addressList(const QString &text)
{
    static const QRegularExpression item(QStringLiteral("^\\s*(\\d+)\\s*(?:-\\s*(\\d+)\\s*)?$"));
    QList<int> out;
    for (const QString &part : text.split(QLatin1Char(','))) {
        const auto m = item.match(part);
        if (!m.hasMatch())
            return std::nullopt;
        const int a = m.captured(1).toInt(), b = m.captured(2).isEmpty() ? a : m.captured(2).toInt();
        if (a < 1 || b < a || b > 255)
            return std::nullopt;
        for (int n = a; n <= b; ++n)
            if (!out.contains(n))
                out << n;
    }
    return out;
}

} // namespace

namespace {

// Station n's reply to its read among the bytes heard, if one is there (Valid).
ReplyCheck answerIn(const QByteArray &heard, int n)
{
    if (heard.isEmpty())
        return ReplyCheck{};
    return CheckReply(*rows::ReadOf(comm::StationAddress, std::uint8_t(n), 0), heard);
}

// A slow station's reply that came while station n was asked is its own: each silent station
// whose reply is among the bytes heard is found, late. True when any was.
bool takeLateReplies(Session &s, const QByteArray &heard, int n, QList<int> &silent, QList<int> &found)
{
    bool any = false;
    for (auto it = silent.begin(); it != silent.end();) {
        if (answerIn(heard, *it).status != ReplyCheck::Valid) {
            ++it;
            continue;
        }
        s.env().err(kProgram
                    + QStringLiteral(": station %1: late reply, heard while asking station %2").arg(*it).arg(n));
        if (!s.json())
            s.out(QStringLiteral("station %1 (late)").arg(*it));
        found.append(*it);
        any = true;
        it = silent.erase(it);
    }
    return any;
}

} // namespace

int CmdScan(Session &s)
{
    if (!s.words().isEmpty())
        return s.fail(ExitUsage, QStringLiteral("scan takes no arguments"));
    return scanStations(s, QStringLiteral("1-254"));
}

// The stations that answer a read of their address, at each address of --addresses or the given list.
int scanStations(Session &s, const QString &defaultAddresses)
{
    const QString text = s.args().value(QStringLiteral("addresses"), defaultAddresses);
    const auto addresses = addressList(text);
    if (!addresses)
        return s.fail(ExitUsage, QStringLiteral("--addresses takes station addresses 1 to 255: 1-254, or 1,5,9-12"));
    if (const auto f = s.openLine())
        return s.fail(*f);
    Link &link = s.link();
    if (!s.args().has(QStringLiteral("timeout")))
        link.timeoutMs = std::max(kScanWaitFloorMs, answerWaitMs(8, 7, s.line().baud)); // 8 bytes out, 7 back
    // A station that has not answered in three line times is not there: no long settling.
    link.settleQuietMs = link.quietMs();
    const rows::Row &row = comm::StationAddress;
    QList<int> found;
    QList<int> silent; // tried, nothing from them yet: a slow one's reply may still come
    bool echoTold = false;
    for (const int n : *addresses) {
        Outcome o = link.exchange(*rows::ReadOf(row, std::uint8_t(n), 0));
        if (!echoTold && link.echo == Link::Echo::Auto && link.echoing() && !s.json()) {
            echoTold = true; // found by the first read: said once, before the stations
            s.out(QStringLiteral("echo"));
        }
        const bool lateHeard = takeLateReplies(s, o.heard, n, silent, found);
        if (lateHeard && o.exit == ExitBadReply) {
            const ReplyCheck own = answerIn(o.heard, n);
            if (own.status == ReplyCheck::Valid) { // the stray was the other's: this one answered
                o.exit = own.exception ? ExitException : ExitOk;
                o.exceptionCode = own.exceptionCode;
            } else { // its own exchange was spoilt: once more
                o = link.exchange(*rows::ReadOf(row, std::uint8_t(n), 0));
            }
        }
        switch (o.exit) {
        case ExitOk:
            if (!s.json())
                s.out(QStringLiteral("station %1").arg(n));
            break;
        case ExitException:
            // A gateway's own answer for an address nothing answers at: no station there.
            if (link.kind() == PortKind::ModbusTcp && (o.exceptionCode == 0x0A || o.exceptionCode == 0x0B))
                continue;
            if (!s.json())
                s.out(QStringLiteral("station %1 (exception %2)")
                          .arg(n)
                          .arg(QStringLiteral("%1").arg(o.exceptionCode, 2, 16, QLatin1Char('0')).toUpper()));
            break;
        case ExitNoReply: silent.append(n); continue;
        case ExitBadReply: // something answered, but not a station's reply: say so, go on
            s.env().err(kProgram + QStringLiteral(": station %1: %2").arg(n).arg(o.message));
            continue;
        default: // the port lost, or a signal
            return s.fail(o.exit, o.message);
        }
        found.append(n);
    }
    if (s.json()) {
        QJsonArray list;
        for (const int n : *addresses)
            if (found.contains(n))
                list.append(n);
        s.out(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    }
    if (found.isEmpty())
        return s.fail(ExitNoReply, QStringLiteral("no station answered at addresses %1").arg(text));
    return ExitOk;
}

} // namespace kvt::cli
