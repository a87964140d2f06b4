/*
 * Carries one command from its options to its exchanges on the line. parseLine checks the options
 * and stores them in members, openLine uses those members to set up the serial library and the
 * Link, and exchange, readSetting and writeSetting then talk through that Link. So parseLine comes
 * before openLine, and openLine before an exchange or reopenLine; finishLine also accepts a run
 * that opened no line. The steps hand a Failure back instead of printing it, and fail() prints it
 * and keeps its message for failureJson.
 */
#include "session.h"

#include "protocol/codec.h"
#include "protocol/convert.h"
#include "protocol/livereadings_core.h"
#include "protocol/requests.h"
#include "protocol/texts.h"
#include "protocol/netaddress.h"
#include "serial/global.h"
#include "serial/qtseriallib.h"

#include <QCoreApplication>
#include <QJsonDocument>
#include <QRegularExpression>

namespace kvt::cli {

const QString kProgram = QStringLiteral("kvt4410-cli");

QString HexId(int id)
{
    // Pads to four digits and raises only the digits to upper case: 26 gives 0x001A. A longer
    // number is not cut.
    return QStringLiteral("0x") + QString::number(id, 16).toUpper().rightJustified(4, QLatin1Char('0'));
}

std::optional<int> WholeNumber(const QString &text, int min, int max)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    // toInt gives 0 for text that is no number or overflows, so ok has to be tested as well as the
    // range: with a minimum of 0, as for --retries, "abc" would otherwise pass as 0.
    if (!ok || v < min || v > max)
        return std::nullopt;
    return v;
}

int Session::fail(int exit, const QString &message)
{
    if (!message.isEmpty()) { // a signal ends a command without a word
        // The program's name goes to stderr only; the kept message is without it, so failureJson
        // joins the bare words.
        m_env.err(kProgram + QStringLiteral(": ") + message);
        m_failures << message;
    }
    return exit;
}

// The compact form has no line breaks, so one object is one line of output.
void Session::outJson(const QJsonObject &o) { out(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))); }

// outFailure may be unset, which counts as an output that has not failed.
bool Session::outputFailed() const { return m_env.outFailure && !m_env.outFailure().isEmpty(); }

// Call it only once outputFailed() is true, since the message calls outFailure. A second call
// gives the same exit code without another message.
int Session::failOutput()
{
    if (m_outputFailReported)
        return ExitOutput;
    m_outputFailReported = true;
    return fail(ExitOutput, QStringLiteral("cannot write standard output: %1").arg(m_env.outFailure()));
}

QJsonObject Session::failureJson(int exit, const QJsonObject &extra) const
{
    QString message = m_failures.join(QStringLiteral("; "));
    // No message was recorded, as after a signal. The signal's number is then taken from the exit
    // code: ExitSignal + 2 reads "stopped by signal 2".
    if (message.isEmpty())
        message = exit >= ExitSignal ? QStringLiteral("stopped by signal %1").arg(exit - ExitSignal)
                                     : QStringLiteral("failed");
    // The keys of `extra` go in first, so an "ok", "exit" or "message" among them is replaced by
    // the run's own.
    QJsonObject o = extra;
    o.insert(QStringLiteral("ok"), false);
    o.insert(QStringLiteral("exit"), exit);
    o.insert(QStringLiteral("message"), message);
    return o;
}

// The reference leads into m_serial and is good until m_serial is assigned again, here or in
// openLine.
ISerialLib &Session::serial(const PortTable &table)
{
    m_serial = m_env.serial(table);
    return *m_serial.lib;
}

// An option left out keeps its member's default, such as a 500 ms timeout and no retries. The
// first bad option ends the parse, with the ones before it already stored.
Status Session::parseLine()
{
    if (m_args.has(QStringLiteral("baud"))) {
        const auto b = WholeNumber(m_args.value(QStringLiteral("baud")), 1, 10000000);
        // A number inside the range can still be refused: GetBaudCode is negative for a rate it
        // has no code for.
        if (!b || GetBaudCode(*b) < 0)
            return Failure{ExitUsage,
                           QStringLiteral("--baud %1: not a rate the serial line can be set to")
                               .arg(m_args.value(QStringLiteral("baud")))};
        m_line.baud = *b;
    }
    if (m_args.has(QStringLiteral("parity"))) {
        const QString p = m_args.value(QStringLiteral("parity")).toLower();
        const QStringList names = {QStringLiteral("none"), QStringLiteral("odd"), QStringLiteral("even")};
        if (!names.contains(p))
            return Failure{ExitUsage, QStringLiteral("--parity takes none, odd or even")};
        // The place in the list is the stored value, none 0, odd 1, even 2, so the order of
        // `names` matters.
        m_line.parity = int(names.indexOf(p));
    }
    if (m_args.has(QStringLiteral("stop"))) {
        const auto s = WholeNumber(m_args.value(QStringLiteral("stop")), 1, 2);
        if (!s)
            return Failure{ExitUsage, QStringLiteral("--stop takes 1 or 2")};
        m_line.stopBits = *s;
    }
    if (m_args.has(QStringLiteral("address"))) {
        const QString t = m_args.value(QStringLiteral("address"));
        const auto n = ParseDecimal(t);
        const auto st = StationFromText(t);
        // Both parsers have to take the text: the range is tested on the decimal number, the value
        // kept is the station's. 0 is allowed here and gets its own treatment in exchange().
        if (!n || !st || *n < 0 || *n > 255)
            return Failure{ExitUsage, QStringLiteral("--address takes a station address 0 to 255")};
        m_station = *st;
    }
    if (m_args.has(QStringLiteral("timeout"))) {
        const auto t = WholeNumber(m_args.value(QStringLiteral("timeout")), 1, 600000);
        if (!t)
            return Failure{ExitUsage, QStringLiteral("--timeout takes milliseconds, 1 or more")};
        m_timeout = *t;
    }
    if (m_args.has(QStringLiteral("retries"))) {
        const auto r = WholeNumber(m_args.value(QStringLiteral("retries")), 0, 100);
        if (!r)
            return Failure{ExitUsage, QStringLiteral("--retries takes 0 to 100")};
        m_retries = *r;
    }
    if (m_args.has(QStringLiteral("echo"))) {
        const QString e = m_args.value(QStringLiteral("echo")).toLower();
        if (e == QLatin1String("auto"))
            m_echo = Link::Echo::Auto;
        else if (e == QLatin1String("on"))
            m_echo = Link::Echo::On;
        else if (e == QLatin1String("off"))
            m_echo = Link::Echo::Off;
        else
            return Failure{ExitUsage, QStringLiteral("--echo takes auto, on or off")};
    }
    if (m_args.has(QStringLiteral("connect-timeout"))) {
        const auto t = WholeNumber(m_args.value(QStringLiteral("connect-timeout")), 1, 600000);
        if (!t)
            return Failure{ExitUsage, QStringLiteral("--connect-timeout takes milliseconds, 1 or more")};
        m_connectTimeout = *t;
    }
    if (m_args.has(QStringLiteral("guard"))) {
        const auto g = WholeNumber(m_args.value(QStringLiteral("guard")), 0, 600000);
        if (!g)
            return Failure{ExitUsage, QStringLiteral("--guard takes milliseconds, 0 or more")};
        m_guard = *g;
    }
    return std::nullopt;
}

Status Session::portTableStatus()
{
    // fail() puts the program's name before the first error only; the separator below puts it
    // before each of the others.
    const QStringList &errors = m_env.portTable().errors();
    if (errors.isEmpty())
        return std::nullopt;
    // One line each, every one marked as the tool's.
    return Failure{ExitUsage, errors.join(QLatin1Char('\n') + kProgram + QStringLiteral(": "))};
}

Status Session::openLine()
{
    if (!m_args.has(QStringLiteral("port")))
        return Failure{ExitUsage,
                       QStringLiteral("no port given: --port N (see `%1 ports`) or --port PATH").arg(kProgram)};
    const QString p = m_args.value(QStringLiteral("port")).trimmed();
    PortTable table;
    int port = 0;
    // COM in either letter case, then digits to the end: com12 captures 12, COM1A does not match.
    static const QRegularExpression comName(QStringLiteral("^(?i:COM)(\\d+)$"));
    const auto comMatch = comName.match(p);
    // Errors in the port table stop the run only for a number or a COM name. A path or a network
    // address goes ahead without a look at them.
    if (WholeNumber(p, 1, PortTable::MaxListedPort) || comMatch.hasMatch())
        if (auto f = portTableStatus())
            return f;
    if (const auto n = WholeNumber(p, 1, PortTable::MaxListedPort)) {
        table = m_env.portTable();
        port = *n;
    } else if (comMatch.hasMatch() && m_env.portTable().device(comMatch.captured(1).toInt()) == p.toUpper()) {
        // Taken only when the table has this very name under its own number. Otherwise the COM
        // name goes on to the branches below and is treated as a device.
        table = m_env.portTable();
        port = comMatch.captured(1).toInt(); // Windows names: COMn is port n
    } else if (HasNetScheme(p)) {
        // The address is parsed here only to turn down a bad one with its reason; the table gets
        // the text as typed.
        QString error;
        if (!ParseNetAddress(p, &error))
            return Failure{ExitUsage, QStringLiteral("--port %1").arg(error)};
        port = 1;
        table.set(port, p);
    } else if (!p.isEmpty()) {
        // A device path needs no table: it is the only port of this run.
        port = 1;
        table.set(port, p);
    } else {
        return Failure{ExitUsage, QStringLiteral("--port needs a port number or a device path")};
    }
    // A number within the limits may still have no entry in the table. That is a port failure, not
    // a usage error.
    if (table.device(port).isEmpty())
        return Failure{ExitPort,
                       QStringLiteral("cannot open port %1: no such port (not in the port table; see `%2 ports`)")
                           .arg(port)
                           .arg(kProgram)};
    // Messages name the device itself, the one the serial layer opens (a link that leads nowhere keeps its name).
    const bool network = HasNetScheme(table.device(port));
    // A network address is kept as it is and never goes through ResolveDevice.
    const QString device =
        network || ResolveDevice(table.device(port)).isEmpty() ? table.device(port) : ResolveDevice(table.device(port));

    m_serial = m_env.serial(table);
    // Has to be set before the open() below, the call it is meant for.
    m_serial.lib->setConnectTimeout(m_connectTimeout);
    // The Link is built on the library held in m_serial. m_link is declared after m_serial in the
    // class, so it is destroyed first.
    m_link = std::make_unique<Link>(*m_serial.lib, *m_env.ticks, m_env.pump);
    m_link->timeoutMs = m_timeout;
    m_link->retries = m_retries;
    m_link->guardMs = m_guard;
    m_link->echo = m_echo;
    m_link->device = device;
    // --decode counts only together with --verbose; alone it changes nothing here.
    if (m_args.has(QStringLiteral("verbose"))) {
        m_link->trace = m_env.err;
        m_link->decode = m_args.has(QStringLiteral("decode"));
    }
    // Kept for reopenLine. It is a place in this run's table, so for a path or network address it
    // is 1, whatever the user's own table has under 1.
    m_port = port;
    if (m_link->open(port, m_line) != OpenOk) {
        // openFailure may be unset or have no words, and the general text below then stands in.
        // With QtSerialAccess it tells of the library's last open, so it is asked before anything
        // else is opened.
        QString why = m_serial.openFailure ? m_serial.openFailure(port) : QString();
        if (why.isEmpty())
            why = QStringLiteral("the line settings were refused");
        return Failure{ExitPort, QStringLiteral("cannot open %1: %2").arg(device, why)};
    }
    // Line options given for a network port are no error. The note that they have no effect
    // appears only when tracing is on.
    if (m_link->trace && m_link->kind() != PortKind::Serial)
        m_link->trace(QStringLiteral("%1: baud, parity and stop bits not applied: the %2 owns the line")
                          .arg(device,
                               m_link->kind() == PortKind::ModbusTcp ? QStringLiteral("gateway")
                                                                     : QStringLiteral("device server")));
    return std::nullopt;
}

Status Session::reopenLine(const LineSettings &line)
{
    // The same Link is used, so the timeout, retries, echo mode and trace set by openLine stay in
    // force. m_line is not touched: line() still gives the settings from the options.
    if (m_link->open(m_port, line) == OpenOk)
        return std::nullopt;
    QString why = m_serial.openFailure ? m_serial.openFailure(m_port) : QString();
    if (why.isEmpty())
        why = QStringLiteral("the line settings were refused");
    return Failure{ExitPort, QStringLiteral("cannot open %1: %2").arg(m_link->device, why)};
}

Status Session::exchange(const Request &request, QByteArray *reply)
{
    if (request.station == 0) {
        // Every module on the line takes a request to address 0.
        if (request.function == 0x06 || request.function == 0x10) {
            // A write: sent once; a module may still answer, and that answer is read and let go.
            const int retries = m_link->retries;
            m_link->retries = 0;
            const Outcome o = m_link->exchange(request);
            m_link->retries = retries;
            // Only a port failure or a signal counts here. A missing or bad reply is what a
            // broadcast may well bring, and the step still ends well.
            if (o.exit == ExitPort || o.exit >= ExitSignal)
                return Failure{o.exit, o.message};
            if (!m_broadcastNoted)
                m_env.err(kProgram + QStringLiteral(": broadcast: sent to every module, no reply expected"));
            m_broadcastNoted = true;
            // *reply is left as it was on this path, so a caller can't count on bytes from a
            // broadcast write.
            return std::nullopt;
        }
        // Any other function sent to address 0 goes on to the normal exchange below, with a reply
        // expected. The warning is given once per run, before the first such request goes out.
        if (!m_readAllNoted)
            m_env.err(kProgram + QStringLiteral(": address 0: every module on the line answers; connect only one"));
        m_readAllNoted = true;
    }
    // The reply is handed over before the exit code is looked at, so with a Failure the caller's
    // buffer holds whatever the outcome carried.
    const Outcome o = m_link->next(request);
    if (reply)
        *reply = o.reply;
    if (o.exit != ExitOk)
        return Failure{o.exit, o.message};
    return std::nullopt;
}

Status Session::finishLine()
{
    // A command can end before openLine made a Link; there is then nothing to wait for.
    if (!m_link)
        return std::nullopt;
    if (const auto o = m_link->finish(); o && o->exit != ExitOk)
        return Failure{o->exit, o->message};
    return std::nullopt;
}

// Turns the user's numbers, which start at 1, into the index from 0 that requests are built with:
// --out 3 gives index 2. An option that doesn't fit the setting's scope is refused, not ignored,
// so a mistaken command sends nothing.
Status Session::contextFor(const SettingDef &s, SettingContext *c)
{
    c->index = 0;
    c->electrical = m_args.has(QStringLiteral("electrical"));
    const QString name = QLatin1String(s.name);
    // Has to be settled here: modeOf in the settings code looks only at the flag and would ask for
    // electrical values of a setting that has none.
    if (c->electrical && !s.hasElectrical())
        return Failure{ExitUsage, QStringLiteral("--electrical applies to the output value only")};
    const bool hasCh = m_args.has(QStringLiteral("ch")), hasOut = m_args.has(QStringLiteral("out"));
    switch (s.scope) {
    case Scope::Module:
        if (hasCh || hasOut)
            return Failure{ExitUsage, QStringLiteral("%1 belongs to the module: no --ch or --out").arg(name)};
        break;
    case Scope::Channel: {
        const auto ch = WholeNumber(m_args.value(QStringLiteral("ch")), 1, 2);
        if (hasOut || !ch)
            return Failure{ExitUsage, QStringLiteral("%1 needs --ch 1|2").arg(name)};
        c->index = *ch - 1;
        break;
    }
    case Scope::Output: {
        const auto o = WholeNumber(m_args.value(QStringLiteral("out")), 1, rows::kOutputCount);
        if (hasCh || !o)
            return Failure{ExitUsage, QStringLiteral("%1 needs --out 1..4").arg(name)};
        c->index = *o - 1;
        break;
    }
    }
    return std::nullopt;
}

QString Session::shown(const QString &value) const
{
    if (!m_args.has(QStringLiteral("ascii")))
        return value;
    if (value == live::kErrorText || value == Tr(live::kErrorText)) // a reading in error, in either language
        return QStringLiteral("error");
    return rows::AsciiAlias(value);
}

QJsonValue TypedValue(const SettingDef &s, const QString &shown)
{
    // Only the two number kinds are parsed, so a list entry that looks like a number stays a
    // string. A number setting whose text does not parse, such as an error word, is given as text
    // too.
    if (s.kind == rows::Kind::Whole || s.kind == rows::Kind::Scaled)
        if (const auto x = ParseDecimal(shown))
            return *x;
    return shown;
}

Status Session::readSetting(const SettingDef &s, const SettingContext &c, QString *value, QByteArray *replyOut)
{
    const auto request = SettingRead(s, m_station, c);
    if (!request)
        return Failure{ExitUsage, QStringLiteral("%1 can't be read").arg(QLatin1String(s.name))};
    QByteArray reply;
    if (auto f = exchange(*request, &reply))
        return f;
    // The exchange went well by now, so no value means the content of the reply does not fit the
    // setting. The message carries the reply's bytes in hex.
    const auto v = SettingDecode(s, reply, c);
    if (!v)
        return Failure{
            ExitBadReply,
            QStringLiteral("the module's %1 is outside its list: %2").arg(QLatin1String(s.name), GetHEXString(reply))};
    *value = *v;
    // Both results are written only on success; after a Failure the caller's variables hold what
    // they held before.
    if (replyOut)
        *replyOut = reply;
    return std::nullopt;
}

Status Session::writeSetting(const SettingDef &s, const SettingContext &c, const QString &value)
{
    // The value is checked before anything is sent: a refused one leaves no request, only the
    // reason for the message.
    const WriteRequest w = SettingWrite(s, m_station, c, value);
    if (!w.request)
        return Failure{ExitRefused, QStringLiteral("%1 %2 refused: %3").arg(QLatin1String(s.name), value, w.reason)};
    return exchange(*w.request, nullptr);
}

} // namespace kvt::cli
