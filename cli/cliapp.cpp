/*
 * Carries one command from its words to an exit code: Run parses, App::run checks the command, its
 * options and its word count, and a cmd method does the work. Commands that talk to the module
 * check their own arguments first, then call openLine, which builds m_link, and then send hex
 * request texts over it; nothing can be exchanged before openLine has returned ExitOk. The get,
 * set, dump and apply commands share the SettingDef table for building requests and decoding
 * replies. Errors travel up as Failure values or exit codes, and App::fail prints the message on
 * the way out.
 */
#include "cliapp.h"

#include "args.h"
#include "settings.h"

#include "serial/cautocomm.h"
#include "protocol/analogoutputs_core.h"
#include "protocol/livereadings_core.h"
#include "protocol/loggingclock_core.h"
#include "protocol/commsettings_core.h"
#include "protocol/codec.h"
#include "protocol/convert.h"
#include "protocol/requests.h"
#include "serial/global.h"
#include "serial/qtseriallib.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSaveFile>

namespace kvt::cli {

namespace {

const QString kProgram = QStringLiteral("kvt4410-cli");
constexpr int kDumpVersion = 1;

// Options each command takes besides the line options.
const QMap<QString, QStringList> &commandOptions()
{
    // The keys double as the list of known commands. A command added here also needs an entry in
    // both wordCounts and commands in App::run, unless it is handled before them as ports and
    // detect are: without a word count it would take no arguments, and without a method the call
    // would go through a null pointer.
    static const QMap<QString, QStringList> m = {
        {QStringLiteral("ports"), {}},
        {QStringLiteral("read"), {QStringLiteral("wide")}},
        {QStringLiteral("get"), {QStringLiteral("ch"), QStringLiteral("out"), QStringLiteral("electrical")}},
        {QStringLiteral("set"), {QStringLiteral("ch"), QStringLiteral("out"), QStringLiteral("electrical")}},
        {QStringLiteral("restart"), {}},
        {QStringLiteral("sync-clock"), {}},
        {QStringLiteral("logging"), {}},
        {QStringLiteral("lookup"), {}},
        {QStringLiteral("dump"), {}},
        {QStringLiteral("apply"), {QStringLiteral("with-comm")}},
        {QStringLiteral("watch"), {QStringLiteral("interval"), QStringLiteral("count"), QStringLiteral("ad"), QStringLiteral("wide")}},
        {QStringLiteral("detect"), {QStringLiteral("ports")}},
        {QStringLiteral("raw"), {}},
    };
    return m;
}

// Accepted with each command, even where they have no effect. parseLine checks the values of baud,
// parity, stop, address, timeout and retries; port is left to openLine.
const QStringList kLineOptions = {QStringLiteral("port"), QStringLiteral("baud"), QStringLiteral("parity"),
                                  QStringLiteral("stop"), QStringLiteral("address"), QStringLiteral("timeout"),
                                  QStringLiteral("retries"), QStringLiteral("verbose"), QStringLiteral("json")};

// An error not printed yet, so that a caller can put the setting's name in front of it. The
// message may be empty, and then the exit code alone tells what happened.
struct Failure
{
    int exit;
    QString message;
};

// Both bounds are allowed. The whole text has to be a number that fits an int: "12x", "1.5" and an
// empty text give no value, which lets callers treat a missing option like a bad one.
std::optional<int> wholeNumber(const QString &text, int min, int max)
{
    bool ok = false;
    const int v = text.trimmed().toInt(&ok);
    if (!ok || v < min || v > max)
        return std::nullopt;
    return v;
}

// A shown number against a stored one: equal as numbers when both are numbers, otherwise as
// texts without regard to case (list entries).
bool sameValue(const QString &a, const QString &b)
{
    // Keeps apply from reporting a mere difference in spelling, such as 25 in the file against
    // 25.0 read back.
    const auto x = ParseDecimal(a);
    const auto y = ParseDecimal(b);
    if (x && y)
        return *x == *y;
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

class App
{
public:
    // Both are kept by reference and must outlive the App; Run holds them until run() has
    // returned.
    App(Env &env, const Args &args) : m_env(env), m_args(args) {}

    int run();

private:
    // Output
    void out(const QString &line) { m_env.out(line); }
    // Hands back the exit code it was given, so that callers can write "return fail(...)".
    // cmdApply also calls it for the message alone and goes on to a second one.
    int fail(int exit, const QString &message)
    {
        if (!message.isEmpty()) // a signal ends a command without a word
            m_env.err(kProgram + QStringLiteral(": ") + message);
        return exit;
    }
    bool json() const { return m_args.has(QStringLiteral("json")); }
    void outJson(const QJsonObject &o) { out(QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact))); }

    // Line
    int parseLine();
    int openLine();
    std::optional<Failure> exchange(const QString &requestText, QByteArray *reply);
    int exchangeOrFail(const QString &requestText, QByteArray *reply);

    // Settings
    std::optional<SettingContext> contextFor(const SettingDef &s, int *exit);
    std::optional<Failure> readSetting(const SettingDef &s, const SettingContext &c, QString *value);
    std::optional<Failure> writeSetting(const SettingDef &s, const SettingContext &c, const QString &value);

    // Commands
    int cmdPorts();
    int cmdRead();
    int cmdGet();
    int cmdSet();
    int cmdRestart();
    int cmdSyncClock();
    int cmdLogging();
    int cmdLookup();
    int cmdDump();
    int cmdApply();
    int cmdWatch();
    int cmdDetect();
    int cmdRaw();

    std::optional<QJsonObject> readAll(Failure *failure);

    Env &m_env;
    const Args &m_args;
    LineSettings m_line;
    // This and the next two values hold when the option is not given; parseLine replaces them.
    std::uint8_t m_station = 1;
    int m_timeout = 500;
    int m_retries = 0;
    SerialAccess m_serial;
    // Declared after m_serial and so destroyed before it, while the serial library it was built on
    // still exists. Keep this order.
    std::unique_ptr<Link> m_link;
};

// Runs ahead of each command, ports and detect included, so a bad line option is refused even
// where it would not be used. An option that is absent leaves its member at the default.
int App::parseLine()
{
    if (m_args.has(QStringLiteral("baud"))) {
        // The range only keeps out nonsense; GetBaudCode has the last word, and a rate it answers
        // with a negative code is refused.
        const auto b = wholeNumber(m_args.value(QStringLiteral("baud")), 1, 10000000);
        if (!b || GetBaudCode(*b) < 0)
            return fail(ExitUsage, QStringLiteral("--baud %1: not a rate the serial line can be set to").arg(m_args.value(QStringLiteral("baud"))));
        m_line.baud = *b;
    }
    if (m_args.has(QStringLiteral("parity"))) {
        const QString p = m_args.value(QStringLiteral("parity")).toLower();
        const QStringList names = {QStringLiteral("none"), QStringLiteral("odd"), QStringLiteral("even")};
        if (!names.contains(p))
            return fail(ExitUsage, QStringLiteral("--parity takes none, odd or even"));
        // The position in the list is the stored parity code: none 0, odd 1, even 2. Reordering
        // the names would change what is set on the line.
        m_line.parity = int(names.indexOf(p));
    }
    if (m_args.has(QStringLiteral("stop"))) {
        const auto s = wholeNumber(m_args.value(QStringLiteral("stop")), 1, 2);
        if (!s)
            return fail(ExitUsage, QStringLiteral("--stop takes 1 or 2"));
        m_line.stopBits = *s;
    }
    if (m_args.has(QStringLiteral("address"))) {
        const QString t = m_args.value(QStringLiteral("address"));
        const auto n = ParseDecimal(t);
        const auto st = StationFromText(t);
        // The number is bounded here beside the conversion, so 256 is refused whatever
        // StationFromText makes of it.
        if (!n || !st || *n < 0 || *n > 255)
            return fail(ExitUsage, QStringLiteral("--address takes a station address 0 to 255"));
        m_station = *st;
    }
    if (m_args.has(QStringLiteral("timeout"))) {
        const auto t = wholeNumber(m_args.value(QStringLiteral("timeout")), 1, 600000);
        if (!t)
            return fail(ExitUsage, QStringLiteral("--timeout takes milliseconds, 1 or more"));
        m_timeout = *t;
    }
    if (m_args.has(QStringLiteral("retries"))) {
        const auto r = wholeNumber(m_args.value(QStringLiteral("retries")), 0, 100);
        if (!r)
            return fail(ExitUsage, QStringLiteral("--retries takes 0 to 100"));
        m_retries = *r;
    }
    return ExitOk;
}

// Reads --port in three ways, in this order: a number from 1 to 255 is a port of the table, COMn
// may be one, and other text is a device path. So 3 means port 3, while 300 is out of range and is
// tried as a path. On ExitOk m_link is open and ready for exchange.
int App::openLine()
{
    if (!m_args.has(QStringLiteral("port")))
        return fail(ExitUsage, QStringLiteral("no port given: --port N (see `%1 ports`) or --port PATH").arg(kProgram));
    const QString p = m_args.value(QStringLiteral("port")).trimmed();
    PortTable table;
    int port = 0;
    // COMn counts as port n only if the table's device for n has that very name, compared in
    // capitals, so com3 finds COM3. Where the table holds other names, COM3 falls through and is
    // opened as a path.
    static const QRegularExpression comName(QStringLiteral("^(?i:COM)(\\d+)$"));
    const auto comMatch = comName.match(p);
    if (const auto n = wholeNumber(p, 1, 255)) {
        table = m_env.portTable();
        port = *n;
    } else if (comMatch.hasMatch() && m_env.portTable().device(comMatch.captured(1).toInt()) == p.toUpper()) {
        table = m_env.portTable();
        port = comMatch.captured(1).toInt(); // Windows names: COMn is port n
    } else if (!p.isEmpty()) {
        // A device path needs no table: it is the only port of this run.
        port = 1;
        table.set(port, p);
    } else {
        return fail(ExitUsage, QStringLiteral("--port needs a port number or a device path"));
    }
    // Catches a number the table does not list. The option was well formed, so this ends with
    // ExitPort and not with ExitUsage.
    if (table.device(port).isEmpty())
        return fail(ExitPort, QStringLiteral("cannot open port %1: no such port (not in the port table; see `%2 ports`)").arg(port).arg(kProgram));
    // Messages name the device itself, the one the serial layer opens (a link that leads nowhere keeps its name).
    const QString device = ResolveDevice(table.device(port)).isEmpty() ? table.device(port) : ResolveDevice(table.device(port));

    // The serial access is made from the table chosen above, in which a path given by the user is
    // port 1. It has to be assigned before the Link, which is built on its lib.
    m_serial = m_env.serial(table);
    m_link = std::make_unique<Link>(*m_serial.lib, *m_env.ticks, m_env.pump);
    m_link->timeoutMs = m_timeout;
    m_link->retries = m_retries;
    m_link->device = device;
    if (m_args.has(QStringLiteral("verbose")))
        m_link->trace = m_env.err;
    if (m_link->open(port, m_line) != OpenOk) {
        // openFailure may be unset or have nothing to say; the reason then falls back to the line
        // settings.
        QString why = m_serial.openFailure ? m_serial.openFailure(port) : QString();
        if (why.isEmpty())
            why = QStringLiteral("the line settings were refused");
        return fail(ExitPort, QStringLiteral("cannot open %1: %2").arg(device, why));
    }
    return ExitOk;
}

// Takes a request as hex text without its CRC and sends it over m_link. Text that is not hex, or
// is shorter than two bytes, fails with ExitUsage before anything is sent. When a reply pointer is
// given it is filled even if the outcome is an error.
std::optional<Failure> App::exchange(const QString &requestText, QByteArray *reply)
{
    const auto bytes = GetByteArrForHexString(requestText);
    if (!bytes || bytes->size() < 2)
        return Failure{ExitUsage, QStringLiteral("not a command's hex text: %1").arg(requestText)};
    const Outcome o = m_link->exchange(*bytes);
    if (reply)
        *reply = o.reply;
    if (o.exit != ExitOk)
        return Failure{o.exit, o.message};
    return std::nullopt;
}

// For commands that stop at the first error and have nothing to add to it: the message is printed
// here, so the caller must only return the code.
int App::exchangeOrFail(const QString &requestText, QByteArray *reply)
{
    if (const auto f = exchange(requestText, reply))
        return fail(f->exit, f->message);
    return ExitOk;
}

// Checks --ch, --out and --electrical against the setting's scope and turns the number given into
// an index from 0: --out 3 gives index 2. When there is no result the message has been printed and
// *exit is set, so the caller returns that code as it is. On success *exit is left alone.
std::optional<SettingContext> App::contextFor(const SettingDef &s, int *exit)
{
    SettingContext c;
    c.electrical = m_args.has(QStringLiteral("electrical"));
    const QString name = QLatin1String(s.name);
    if (s.scope != Scope::Output && c.electrical) {
        *exit = fail(ExitUsage, QStringLiteral("--electrical applies to the output value only"));
        return std::nullopt;
    }
    // The test above covers settings of the module and of the channels; this one covers the other
    // settings of an output, such as out-upper.
    if (s.scope == Scope::Output && c.electrical && name != QLatin1String("output")) {
        *exit = fail(ExitUsage, QStringLiteral("--electrical applies to the output value only"));
        return std::nullopt;
    }
    const bool hasCh = m_args.has(QStringLiteral("ch")), hasOut = m_args.has(QStringLiteral("out"));
    switch (s.scope) {
    case Scope::Module:
        if (hasCh || hasOut) {
            *exit = fail(ExitUsage, QStringLiteral("%1 belongs to the module: no --ch or --out").arg(name));
            return std::nullopt;
        }
        break;
    case Scope::Channel: {
        // Without --ch the text is empty and so not a number: a missing channel and a bad one end
        // in the same message.
        const auto ch = wholeNumber(m_args.value(QStringLiteral("ch")), 1, 2);
        if (hasOut || !ch) {
            *exit = fail(ExitUsage, QStringLiteral("%1 needs --ch 1|2").arg(name));
            return std::nullopt;
        }
        c.index = *ch - 1;
        break;
    }
    case Scope::Output: {
        const auto o = wholeNumber(m_args.value(QStringLiteral("out")), 1, output::kOutputCount);
        if (hasCh || !o) {
            *exit = fail(ExitUsage, QStringLiteral("%1 needs --out 1..4").arg(name));
            return std::nullopt;
        }
        c.index = *o - 1;
        break;
    }
    }
    return c;
}

// Fails in three ways: a setting that has no read request gives ExitUsage with nothing sent, a
// failed exchange passes its own exit on, and a reply that can't be decoded gives ExitBadReply
// with its bytes in the message. *value is written only on success.
std::optional<Failure> App::readSetting(const SettingDef &s, const SettingContext &c, QString *value)
{
    const auto text = SettingReadText(s, m_station, c);
    if (!text)
        return Failure{ExitUsage, QStringLiteral("%1 can't be read").arg(QLatin1String(s.name))};
    QByteArray reply;
    if (auto f = exchange(*text, &reply))
        return f;
    const auto v = SettingDecode(s, reply, c);
    if (!v)
        return Failure{ExitBadReply, QStringLiteral("the module's %1 is outside its list: %2").arg(QLatin1String(s.name), GetHEXString(reply))};
    *value = *v;
    return std::nullopt;
}

// Builds the request again from the value, so a refusal here also sends nothing. The reply's bytes
// are dropped, as success is all a write has to report.
std::optional<Failure> App::writeSetting(const SettingDef &s, const SettingContext &c, const QString &value)
{
    const WriteText w = SettingWriteText(s, m_station, c, value);
    if (!w.request)
        return Failure{ExitRefused, QStringLiteral("%1 %2 refused: %3").arg(QLatin1String(s.name), value, w.reason)};
    return exchange(*w.request, nullptr);
}

// The order of the checks is part of the behaviour: help comes first and so works without a port
// or with options that don't belong, then the command, its options, the line values and the word
// count. "read temp --count 3" stops at the options, before any port is opened.
int App::run()
{
    const QString &cmd = m_args.command;
    if (m_args.help || cmd.isEmpty() || cmd == QLatin1String("help")) {
        // "help set" has its topic in the first positional word, "set --help" in the command
        // itself; a bare --help has none and gets the general text.
        const QString topic = cmd == QLatin1String("help") ? m_args.positional.value(0) : cmd;
        const QString text = topic.isEmpty() ? HelpText() : CommandHelp(topic);
        if (text.isEmpty())
            return fail(ExitUsage, QStringLiteral("unknown command %1 (see --help)").arg(topic));
        for (const QString &line : text.split(QLatin1Char('\n')))
            out(line);
        // Help shown only because no command was given is a usage error; help that was asked for
        // is a success.
        return cmd.isEmpty() && !m_args.help ? ExitUsage : ExitOk;
    }
    if (!commandOptions().contains(cmd))
        return fail(ExitUsage, QStringLiteral("unknown command %1 (see --help)").arg(cmd));
    for (auto it = m_args.values.cbegin(); it != m_args.values.cend(); ++it) {
        if (!kLineOptions.contains(it.key()) && !commandOptions()[cmd].contains(it.key()))
            return fail(ExitUsage, QStringLiteral("%1 takes no --%2 (see %1 --help)").arg(cmd, it.key()));
    }
    if (const int r = parseLine(); r != ExitOk)
        return r;

    // These two leave before the tables below, and so are missing from them. ports opens nothing,
    // and detect opens its ports itself, without --port.
    if (cmd == QLatin1String("ports"))
        return cmdPorts();
    if (cmd == QLatin1String("detect"))
        return cmdDetect();

    // Check the words before touching the line.
    static const QMap<QString, QPair<int, int>> wordCounts = {
        {QStringLiteral("read"), {1, 2}},    {QStringLiteral("get"), {1, 1}},     {QStringLiteral("set"), {2, 2}},
        {QStringLiteral("restart"), {0, 0}}, {QStringLiteral("sync-clock"), {0, 0}}, {QStringLiteral("logging"), {1, 1}},
        {QStringLiteral("lookup"), {6, 6}},  {QStringLiteral("dump"), {1, 1}},    {QStringLiteral("apply"), {1, 1}},
        {QStringLiteral("watch"), {0, 0}},   {QStringLiteral("raw"), {1, 1000}},
    };
    const auto wc = wordCounts.value(cmd);
    // Only the words after the command count: read takes its quantity and perhaps a channel. raw
    // takes up to 1000, since its bytes may come as separate words.
    if (m_args.positional.size() < wc.first || m_args.positional.size() > wc.second)
        return fail(ExitUsage, QStringLiteral("wrong number of arguments for %1 (see %1 --help)").arg(cmd));

    using Cmd = int (App::*)();
    static const QMap<QString, Cmd> commands = {
        {QStringLiteral("read"), &App::cmdRead},       {QStringLiteral("get"), &App::cmdGet},
        {QStringLiteral("set"), &App::cmdSet},         {QStringLiteral("restart"), &App::cmdRestart},
        {QStringLiteral("sync-clock"), &App::cmdSyncClock}, {QStringLiteral("logging"), &App::cmdLogging},
        {QStringLiteral("lookup"), &App::cmdLookup},   {QStringLiteral("dump"), &App::cmdDump},
        {QStringLiteral("apply"), &App::cmdApply},     {QStringLiteral("watch"), &App::cmdWatch},
        {QStringLiteral("raw"), &App::cmdRaw},
    };
    return (this->*commands.value(cmd))();
}

int App::cmdPorts()
{
    const auto &entries = m_env.portTable().entries();
    if (entries.isEmpty())
        return fail(ExitPort, QStringLiteral("未发现串口!"));
    // JSON output is one array on one line and so has to wait for the last port; the plain lines
    // go out as they are met.
    QJsonArray list;
    for (auto it = entries.cbegin(); it != entries.cend(); ++it) {
        if (json())
            list.append(QJsonObject{{QStringLiteral("port"), it.key()}, {QStringLiteral("device"), it.value()}});
        else
            out(QStringLiteral("%1 %2").arg(it.key()).arg(it.value()));
    }
    if (json())
        out(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    return ExitOk;
}

int App::cmdRead()
{
    const QString what = m_args.positional[0];
    const QString which = m_args.positional.value(1, QStringLiteral("all")).toLower();
    const bool temp = what == QLatin1String("temp");
    if (!temp && what != QLatin1String("ad"))
        return fail(ExitUsage, QStringLiteral("read takes temp or ad"));
    live::Which w;
    if (which == QLatin1String("ch1"))
        w = live::Which::Ch1;
    else if (which == QLatin1String("ch2"))
        w = live::Which::Ch2;
    else if (which == QLatin1String("all"))
        w = live::Which::Both;
    else
        return fail(ExitUsage, QStringLiteral("read %1 takes ch1, ch2 or all").arg(what));
    const bool wide = m_args.has(QStringLiteral("wide"));
    if (const int r = openLine(); r != ExitOk)
        return r;
    QByteArray reply;
    const QString req = temp ? live::TemperatureRequest(m_station, w, wide) : live::AdRequest(m_station, w, wide);
    if (const int r = exchangeOrFail(req, &reply); r != ExitOk)
        return r;
    // The names stand in the order of the values in the reply. The decoders take a place in the
    // reply and not a channel: when only ch2 was asked for, its value is at slot 0.
    QStringList names;
    if (w != live::Which::Ch2)
        names << QStringLiteral("ch1");
    if (w != live::Which::Ch1)
        names << QStringLiteral("ch2");
    QJsonObject o{{QStringLiteral("quantity"), what}, {QStringLiteral("wide"), wide}};
    for (int slot = 0; slot < names.size(); ++slot) {
        // The wide flag must be the one the request was built with, as it is here; the reply's
        // layout follows the request.
        const auto v = temp ? live::DecodeTemperature(reply, slot, wide) : live::DecodeAd(reply, slot, wide);
        if (!v)
            return fail(ExitBadReply, QStringLiteral("reply too short: %1").arg(GetHEXString(reply)));
        o.insert(names[slot], *v);
        if (!json())
            out(names[slot].toUpper() + QLatin1Char(' ') + *v);
    }
    if (json())
        outJson(o);
    return ExitOk;
}

// The name and the scope options are checked before the port is opened, so a mistyped setting
// fails the same way with no module connected.
int App::cmdGet()
{
    const SettingDef *s = FindSetting(m_args.positional[0]);
    if (!s)
        return fail(ExitUsage, QStringLiteral("unknown setting %1 (see get --help)").arg(m_args.positional[0]));
    int exit = ExitOk;
    const auto c = contextFor(*s, &exit);
    if (!c)
        return exit;
    if (const int r = openLine(); r != ExitOk)
        return r;
    QString value;
    if (const auto f = readSetting(*s, *c, &value))
        return fail(f->exit, f->message);
    if (json()) {
        QJsonObject o{{QStringLiteral("setting"), QLatin1String(s->name)}, {QStringLiteral("value"), value}};
        // The index counts from 0 inside the program; here it goes back to the number the user
        // typed.
        if (s->scope == Scope::Channel)
            o.insert(QStringLiteral("ch"), c->index + 1);
        if (s->scope == Scope::Output)
            o.insert(QStringLiteral("out"), c->index + 1);
        if (c->electrical)
            o.insert(QStringLiteral("unit"), ElectricalUnit(c->index));
        outJson(o);
    } else {
        out(value);
    }
    return ExitOk;
}

// Sends a single write and does not read the value back, unlike apply. Success prints nothing in
// plain mode; with --json, "written" holds the user's own text and not a value from the module.
int App::cmdSet()
{
    const SettingDef *s = FindSetting(m_args.positional[0]);
    if (!s)
        return fail(ExitUsage, QStringLiteral("unknown setting %1 (see set --help)").arg(m_args.positional[0]));
    if (!s->writable)
        return fail(ExitUsage, QStringLiteral("%1 is read only").arg(QLatin1String(s->name)));
    int exit = ExitOk;
    const auto c = contextFor(*s, &exit);
    if (!c)
        return exit;
    const QString value = m_args.positional[1];
    // Refuse before the port is touched: a refused value never reaches the line.
    const WriteText w = SettingWriteText(*s, m_station, *c, value);
    if (!w.request)
        return fail(ExitRefused, QStringLiteral("%1 %2 refused: %3").arg(QLatin1String(s->name), value, w.reason));
    if (const int r = openLine(); r != ExitOk)
        return r;
    if (const int r = exchangeOrFail(*w.request, nullptr); r != ExitOk)
        return r;
    if (json())
        outJson({{QStringLiteral("setting"), QLatin1String(s->name)}, {QStringLiteral("written"), value}});
    return ExitOk;
}

// Line settings written by apply --with-comm take effect with this. Later runs then have to name
// the new rate and address in their own options.
int App::cmdRestart()
{
    if (const int r = openLine(); r != ExitOk)
        return r;
    if (const int r = exchangeOrFail(comm::RestartRequest(m_station), nullptr); r != ExitOk)
        return r;
    if (json())
        outJson({{QStringLiteral("restart"), true}});
    return ExitOk;
}

int App::cmdSyncClock()
{
    if (const int r = openLine(); r != ExitOk)
        return r;
    // Read once, after the port is open, so that the time spent opening it does not make the clock
    // late. The text printed below is the same moment that was sent.
    const QDateTime moment = m_env.now();
    if (const int r = exchangeOrFail(logging::ClockSyncRequest(m_station, moment), nullptr); r != ExitOk)
        return r;
    const QString shown = moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (json())
        outJson({{QStringLiteral("clock"), shown}});
    else
        out(shown);
    return ExitOk;
}

int App::cmdLogging()
{
    // ON and Off are accepted too, and --json reports the word in small letters.
    const QString w = m_args.positional[0].toLower();
    if (w != QLatin1String("on") && w != QLatin1String("off"))
        return fail(ExitUsage, QStringLiteral("logging takes on or off"));
    if (const int r = openLine(); r != ExitOk)
        return r;
    if (const int r = exchangeOrFail(logging::LoggingSwitchRequest(m_station, w == QLatin1String("on")), nullptr); r != ExitOk)
        return r;
    if (json())
        outJson({{QStringLiteral("logging"), w}});
    return ExitOk;
}

// Two exchanges in a fixed order: the six words are written to the module, then the position is
// read from it. If the second one fails, the first has already been carried out. The word count
// checked in run guarantees that all six words exist.
int App::cmdLookup()
{
    logging::LookupTexts texts;
    for (int i = 0; i < 6; ++i)
        texts[size_t(i)] = m_args.positional[i];
    if (const int r = openLine(); r != ExitOk)
        return r;
    if (const int r = exchangeOrFail(logging::LookupWriteRequest(m_station, texts), nullptr); r != ExitOk)
        return r;
    QByteArray reply;
    if (const int r = exchangeOrFail(logging::LookupPositionReadRequest(m_station), &reply); r != ExitOk)
        return r;
    const auto pos = logging::DecodeLookupPosition(reply);
    if (!pos)
        return fail(ExitBadReply, QStringLiteral("reply too short: %1").arg(GetHEXString(reply)));
    if (json())
        outJson({{QStringLiteral("position"), *pos}});
    else
        out(*pos);
    return ExitOk;
}

// ---- dump and apply ----

// The settings of a configuration file, in the order apply writes them.
struct Entry
{
    // commEntries uses the group "comm" as well. The empty group is stored under "logging" in the
    // file.
    QString group;      // "channels", "outputs" or "" for the module's own
    int index = 0;      // channel or output, from 0
    // Used without a null check, so each name listed in configEntries and commEntries must be one
    // that FindSetting knows.
    const SettingDef *def;
};

// The index is the outer loop: all settings of channel 1 come before those of channel 2, each
// group in the order of the names.
QList<Entry> entriesOf(const QStringList &names, const QString &group, int count)
{
    QList<Entry> out;
    for (int i = 0; i < count; ++i)
        for (const QString &n : names)
            out << Entry{group, i, FindSetting(n)};
    return out;
}

// Both readAll and cmdApply walk this list, so its order is the order of reading and of writing.
// With two channels and four outputs it has 2 x 5 + 4 x 4 + 1 = 27 entries.
QList<Entry> configEntries()
{
    QList<Entry> e;
    e << entriesOf({QStringLiteral("input-type"), QStringLiteral("rate"), QStringLiteral("offset"), QStringLiteral("upper"), QStringLiteral("lower")},
                   QStringLiteral("channels"), 2);
    // The source first: the output value is the module's only when the source is the set value.
    e << entriesOf({QStringLiteral("source"), QStringLiteral("out-upper"), QStringLiteral("out-lower"), QStringLiteral("output")},
                   QStringLiteral("outputs"), output::kOutputCount);
    e << Entry{QString(), 0, FindSetting(QStringLiteral("interval"))};
    return e;
}

// Line settings last of all: after them the module may answer differently.
QList<Entry> commEntries()
{
    return entriesOf({QStringLiteral("stop"), QStringLiteral("parity"), QStringLiteral("baud"), QStringLiteral("address")},
                     QStringLiteral("comm"), 1);
}

// Index 1 in the channels gives "ch2 offset"; line and module settings go by their bare name.
QString entryLabel(const Entry &e)
{
    if (e.group == QLatin1String("channels"))
        return QStringLiteral("ch%1 %2").arg(e.index + 1).arg(QLatin1String(e.def->name));
    if (e.group == QLatin1String("outputs"))
        return QStringLiteral("out%1 %2").arg(e.index + 1).arg(QLatin1String(e.def->name));
    return QLatin1String(e.def->name);
}

// A missing group, array element or key gives an undefined value and no error, since Qt's JSON
// lookups chain through empty objects. cmdApply relies on this and tests only the final value.
QJsonValue entryValue(const QJsonObject &config, const Entry &e)
{
    if (e.group == QLatin1String("channels") || e.group == QLatin1String("outputs"))
        return config.value(e.group).toArray().at(e.index).toObject().value(QLatin1String(e.def->name));
    if (e.group == QLatin1String("comm"))
        return config.value(QStringLiteral("comm")).toObject().value(QLatin1String(e.def->name));
    return config.value(QStringLiteral("logging")).toObject().value(QLatin1String(e.def->name));
}

// Qt's JSON objects and arrays are values, so a change to the inner copy has to be put back at
// each level: object into array, array into config. Dropping one of these steps would lose the
// setting.
void setEntryValue(QJsonObject &config, const Entry &e, const QString &v)
{
    const QString key = QLatin1String(e.def->name);
    if (e.group == QLatin1String("channels") || e.group == QLatin1String("outputs")) {
        QJsonArray arr = config.value(e.group).toArray();
        // Pads with empty objects, so an entry can be stored whatever the array holds so far.
        while (arr.size() <= e.index)
            arr.append(QJsonObject());
        QJsonObject o = arr.at(e.index).toObject();
        o.insert(key, v);
        arr.replace(e.index, o);
        config.insert(e.group, arr);
        return;
    }
    const QString group = e.group == QLatin1String("comm") ? QStringLiteral("comm") : QStringLiteral("logging");
    QJsonObject o = config.value(group).toObject();
    o.insert(key, v);
    config.insert(group, o);
}

// The set value is the first item of the source list. A missing source needs no care here:
// cmdApply has the source itself in its plan and rejects the file over it.
bool sourceIsSetValue(const QJsonObject &config, int output)
{
    const QString src = config.value(QStringLiteral("outputs")).toArray().at(output).toObject().value(QStringLiteral("source")).toString();
    return ListPositionOf(output::SourceItems(), src) == 0;
}

// Reads the line settings, the configuration and the id into one object in the file's form. The
// first failure ends it with the setting's label in *failure, so there is no partial result for
// dump to write.
std::optional<QJsonObject> App::readAll(Failure *failure)
{
    QJsonObject config{{QStringLiteral("format"), QStringLiteral("kvt4410-config")}, {QStringLiteral("version"), kDumpVersion}};
    for (const Entry &e : commEntries() + configEntries()) {
        // An output driven by an input has a live value, not a setting (its source is read first).
        if (e.def->name == QLatin1String("output") && !sourceIsSetValue(config, e.index))
            continue;
        QString v;
        // Read with electrical off, as cmdApply writes, so that the file means the same in both
        // directions.
        if (auto f = readSetting(*e.def, SettingContext{e.index, false}, &v)) {
            *failure = Failure{f->exit, entryLabel(e) + QStringLiteral(": ") + f->message};
            return std::nullopt;
        }
        setEntryValue(config, e, v);
    }
    QString id;
    if (auto f = readSetting(*FindSetting(QStringLiteral("id")), {}, &id)) {
        *failure = *f;
        return std::nullopt;
    }
    config.insert(QStringLiteral("id"), id); // for the record; never written
    return config;
}

// The file is opened only after the last value has been read, so trouble on the line never touches
// it. With --json the output names the file; the configuration itself goes only into the file.
int App::cmdDump()
{
    if (const int r = openLine(); r != ExitOk)
        return r;
    Failure f{};
    const auto config = readAll(&f);
    if (!config)
        return fail(f.exit, f.message);
    QSaveFile file(m_args.positional[0]);
    if (!file.open(QIODevice::WriteOnly)) // QSaveFile: a failed dump leaves the old file as it was
        return fail(ExitUsage, QStringLiteral("cannot write %1: %2").arg(m_args.positional[0], file.errorString()));
    file.write(QJsonDocument(*config).toJson(QJsonDocument::Indented));
    // The result of write needs no check of its own: QSaveFile remembers a write error, and commit
    // then fails and leaves the target alone.
    if (!file.commit())
        return fail(ExitUsage, QStringLiteral("cannot write %1: %2").arg(m_args.positional[0], file.errorString()));
    if (json())
        outJson({{QStringLiteral("dump"), m_args.positional[0]}});
    return ExitOk;
}

// Works in four passes: choose the entries, check every value, write them all, read them all back.
// The first two need no port, so a bad file is refused without a module connected.
int App::cmdApply()
{
    QFile file(m_args.positional[0]);
    if (!file.open(QIODevice::ReadOnly))
        return fail(ExitUsage, QStringLiteral("cannot read %1: %2").arg(m_args.positional[0], file.errorString()));
    QJsonParseError perr{};
    const QJsonDocument doc = QJsonDocument::fromJson(file.readAll(), &perr);
    const QJsonObject config = doc.object();
    // A parse error gives a null document. Valid JSON that is not an object gives an empty one,
    // which fails on the format name.
    if (doc.isNull() || config.value(QStringLiteral("format")).toString() != QLatin1String("kvt4410-config"))
        return fail(ExitUsage, QStringLiteral("%1 is not a configuration written by dump").arg(m_args.positional[0]));

    QList<Entry> plan;
    for (const Entry &e : configEntries()) {
        if (e.def->name == QLatin1String("output") && !sourceIsSetValue(config, e.index))
            continue; // the module computes this value from its input
        plan << e;
    }
    // Without this option the file's line settings are not even looked at, so errors in them don't
    // stop the rest.
    if (m_args.has(QStringLiteral("with-comm")))
        plan << commEntries();

    // Every value is checked before the first write, so a bad file changes nothing.
    QList<QPair<Entry, QString>> writes;
    for (const Entry &e : plan) {
        const QJsonValue jv = entryValue(config, e);
        // Only strings pass, as dump writes them: a bare number such as 25 is reported as missing,
        // just like an absent key.
        if (!jv.isString())
            return fail(ExitUsage, QStringLiteral("%1: %2 is missing").arg(m_args.positional[0], entryLabel(e)));
        const QString v = jv.toString();
        const WriteText w = SettingWriteText(*e.def, m_station, SettingContext{e.index, false}, v);
        if (!w.request)
            return fail(ExitRefused, QStringLiteral("%1 %2 refused: %3").arg(entryLabel(e), v, w.reason));
        writes << qMakePair(e, v);
    }

    if (const int r = openLine(); r != ExitOk)
        return r;
    // When a write fails, i is the number of writes done before it: a failure at the fourth of 27
    // values reports "3 of 27 values written".
    for (int i = 0; i < writes.size(); ++i) {
        const auto &[e, v] = writes[i];
        if (auto f = writeSetting(*e.def, SettingContext{e.index, false}, v)) {
            // The reason goes out first and the count after it. A signal has no message of its
            // own, so then the count stands alone.
            if (!f->message.isEmpty())
                fail(f->exit, entryLabel(e) + QStringLiteral(": ") + f->message);
            // Cut short: the module holds part of the file.
            return fail(f->exit, QStringLiteral("%1 of %2 values written").arg(i).arg(writes.size()));
        }
    }

    // Reading starts after the last write, so each value is compared in the state the whole file
    // has left the module in.
    QStringList differ;
    QJsonArray diffs;
    for (const auto &[e, v] : writes) {
        QString now;
        if (auto f = readSetting(*e.def, SettingContext{e.index, false}, &now)) {
            if (!f->message.isEmpty())
                fail(f->exit, entryLabel(e) + QStringLiteral(" read back: ") + f->message);
            // For a missing or bad reply the message above is enough. After a lost port or a
            // signal the user is also told that the writing itself was complete.
            if (f->exit != ExitPort && f->exit < ExitSignal)
                return f->exit;
            // arg replaces both places of %1 with the one count, which gives "27 of 27".
            return fail(f->exit, QStringLiteral("%1 of %1 values written").arg(writes.size()));
        }
        if (!sameValue(now, v)) {
            differ << QStringLiteral("%1: file %2, module %3").arg(entryLabel(e), v, now);
            diffs.append(QJsonObject{{QStringLiteral("setting"), entryLabel(e)}, {QStringLiteral("file"), v}, {QStringLiteral("module"), now}});
        }
    }
    if (json())
        outJson({{QStringLiteral("written"), int(writes.size())}, {QStringLiteral("differ"), diffs}});
    else
        for (const QString &d : differ)
            out(QStringLiteral("differs: ") + d);
    if (m_args.has(QStringLiteral("with-comm")))
        m_env.err(kProgram + QStringLiteral(": line settings written; the module takes them at its next restart"));
    // The differences themselves have been printed already. This adds their count on the error
    // side and a failing exit code, although every write was carried out.
    if (!differ.isEmpty())
        return fail(ExitRefused, QStringLiteral("%1 value(s) read back differ from %2").arg(differ.size()).arg(m_args.positional[0]));
    return ExitOk;
}

// ---- watch, detect, raw ----

int App::cmdWatch()
{
    // An interval of 0 reads back to back. The upper limit, one day in milliseconds, stays well
    // inside the signed 32-bit range that the waiting loop below needs.
    const auto interval = wholeNumber(m_args.value(QStringLiteral("interval"), QStringLiteral("1000")), 0, 86400000);
    if (!interval)
        return fail(ExitUsage, QStringLiteral("--interval takes milliseconds, 0 or more"));
    const auto count = wholeNumber(m_args.value(QStringLiteral("count"), QStringLiteral("0")), 0, 2000000000);
    if (!count)
        return fail(ExitUsage, QStringLiteral("--count takes a number, 0 for no end"));
    const bool ad = m_args.has(QStringLiteral("ad"));
    const bool wide = m_args.has(QStringLiteral("wide"));
    if (const int r = openLine(); r != ExitOk)
        return r;
    // The column names go out once, after the port is open, so a failed open leaves the output
    // empty. JSON lines carry their own names.
    if (!json())
        out(ad ? QStringLiteral("time,ch1,ch2,ad1,ad2") : QStringLiteral("time,ch1,ch2"));
    const QString tempReq = live::TemperatureRequest(m_station, live::Which::Both, wide);
    const QString adReq = live::AdRequest(m_station, live::Which::Both, wide);
    std::uint32_t next = m_env.ticks->GetTickCount();
    for (int n = 0; *count == 0 || n < *count; ++n) {
        if (n > 0) {
            // Readings start on a fixed beat; one that ran late starts the next at once.
            next += std::uint32_t(*interval);
            for (;;) {
                // The signed difference stays right when the 32-bit tick counter wraps: next = 5
                // with the counter 5 short of wrapping gives 10 ms left.
                const std::int32_t left = std::int32_t(next - m_env.ticks->GetTickCount());
                if (left <= 0 || !m_link->idle(left))
                    break; // a lost port or a signal: the next exchange says so
            }
        }
        // Looked at after the wait, so a signal that arrives during the pause ends the watch
        // before another request is sent.
        if (const int sig = PendingSignal())
            return ExitSignal + sig;
        // Taken before the request, so it marks the start of the reading; the ad values in the
        // same line share it.
        const QString time = m_env.now().toString(Qt::ISODateWithMs);
        QStringList values;
        QByteArray reply;
        if (const int r = exchangeOrFail(tempReq, &reply); r != ExitOk)
            return r;
        // A value that can't be decoded leaves its field empty, which keeps the columns in place
        // and the watch running. A failed exchange does end it.
        for (int slot = 0; slot < 2; ++slot)
            values << live::DecodeTemperature(reply, slot, wide).value_or(QString());
        if (ad) {
            if (const int r = exchangeOrFail(adReq, &reply); r != ExitOk)
                return r;
            for (int slot = 0; slot < 2; ++slot)
                values << live::DecodeAd(reply, slot, wide).value_or(QString());
        }
        if (json()) {
            QJsonObject o{{QStringLiteral("time"), time}, {QStringLiteral("ch1"), values[0]}, {QStringLiteral("ch2"), values[1]}};
            if (ad) {
                o.insert(QStringLiteral("ad1"), values[2]);
                o.insert(QStringLiteral("ad2"), values[3]);
            }
            outJson(o);
        } else {
            out(time + QLatin1Char(',') + values.join(QLatin1Char(',')));
        }
    }
    return ExitOk;
}

// Tries each port at each of the detector's rates and stops at the first answer. It uses a Link of
// its own and not openLine, because port and rate change from try to try. Progress goes to err and
// only the port found goes to out, so scripts can read the result alone.
int App::cmdDetect()
{
    int first = cAutoComm::FirstPort, last = cAutoComm::LastPort;
    if (m_args.has(QStringLiteral("ports"))) {
        static const QRegularExpression range(QStringLiteral("^\\s*(\\d+)\\s*(?:-\\s*(\\d+)\\s*)?$"));
        const auto m = range.match(m_args.value(QStringLiteral("ports")));
        if (!m.hasMatch())
            return fail(ExitUsage, QStringLiteral("--ports takes A-B, for example 1-16"));
        first = m.captured(1).toInt();
        // A single number stands for a range of one port. Digits too long for an int convert to 0,
        // which the bounds below refuse: 1-99999999999 gives last = 0, less than first.
        last = m.captured(2).isEmpty() ? first : m.captured(2).toInt();
        if (first < 1 || last < first || last > 255)
            return fail(ExitUsage, QStringLiteral("--ports takes A-B with 1 <= A <= B <= 255"));
    }
    if (!m_args.positional.isEmpty())
        return fail(ExitUsage, QStringLiteral("detect takes no arguments"));

    cAutoComm detector; // the window's detector: its rates and its wait
    const QVector<qint32> rates = detector.BaudList();
    const auto probe = FrameFromHexText(QStringLiteral("00 03 00 00 00 05"));
    m_serial = m_env.serial(m_env.portTable());
    Link link(*m_serial.lib, *m_env.ticks, m_env.pump);
    if (m_args.has(QStringLiteral("verbose")))
        link.trace = m_env.err;
    const QString startLine = QStringLiteral("开始检测: COM-%1, 波特率 = %2");
    const QString endLine = QStringLiteral("完成检测: COM-%1, 波特率 = %2, %3");

    for (int port = first; port <= last; ++port) {
        for (const qint32 rate : rates) {
            // Asked before each try, so a long scan can be ended between two rates.
            if (const int sig = PendingSignal())
                return ExitSignal + sig;
            m_env.err(startLine.arg(port).arg(rate));
            // Each try uses parity code 0 and one stop bit, whatever --parity and --stop say.
            const int opened = link.open(port, LineSettings{rate, 0, 1});
            if (opened == OpenRateRefused) {
                // The serial line can't be set to this rate: that says nothing about the port.
                m_env.err(endLine.arg(port).arg(rate).arg(QStringLiteral("通讯超时")));
                continue;
            }
            if (opened != OpenOk) {
                m_env.err(endLine.arg(port).arg(rate).arg(QStringLiteral("通讯超时")));
                break; // a port that can't be opened has nothing at its other rates either
            }
            const QByteArray answer = link.probe(*probe, cAutoComm::ProbeWaitMs(int(probe->size()), rate));
            // Closed with or without an answer: the next try opens the same link anew, and a find
            // must not leave the port open.
            link.close();
            m_env.err(endLine.arg(port).arg(rate).arg(answer.isEmpty() ? QStringLiteral("通讯超时") : QStringLiteral("通讯正常")));
            if (answer.isEmpty())
                continue;
            m_env.err(QStringLiteral("收到: "));
            m_env.err(QStringLiteral("    ") + GetHEXString(answer));
            const QString device = m_env.portTable().device(port);
            if (json())
                outJson({{QStringLiteral("port"), port}, {QStringLiteral("device"), device}, {QStringLiteral("baud"), rate}});
            else
                out(QStringLiteral("port %1 (%2) baud %3").arg(port).arg(device).arg(rate));
            return ExitOk;
        }
    }
    // Reached when no try was answered, and also when none of the ports could be opened; both give
    // ExitNoReply.
    return fail(ExitNoReply, QStringLiteral("no module answered on ports %1-%2").arg(first).arg(last));
}

// Joining the words makes a quoted text and separate bytes the same. It calls the link directly
// and not App::exchange, because the reply's bytes are to be shown even when the outcome is an
// error.
int App::cmdRaw()
{
    const QString text = m_args.positional.join(QLatin1Char(' '));
    const auto bytes = GetByteArrForHexString(text.trimmed());
    if (!bytes || bytes->size() < 2)
        return fail(ExitUsage, QStringLiteral("raw takes a command's hex text without its CRC, for example 01 03 00 1E 00 01"));
    if (const int r = openLine(); r != ExitOk)
        return r;
    const Outcome o = m_link->exchange(*bytes);
    if (!o.reply.isEmpty()) {
        if (json())
            outJson({{QStringLiteral("reply"), GetHEXString(o.reply)}});
        else
            out(GetHEXString(o.reply));
    }
    // Comes after the output, so a reply judged bad appears in full before its message and exit
    // code.
    if (o.exit != ExitOk)
        return fail(o.exit, o.message);
    return ExitOk;
}

} // namespace

// The words must not include the program's name, as the first word that is not an option becomes
// the command. Parse errors are printed here because no App exists yet; later ones go through
// App::fail.
int Run(const QStringList &args, Env &env)
{
    QString error;
    const auto parsed = ParseArgs(args, &error);
    if (!parsed) {
        env.err(kProgram + QStringLiteral(": ") + error + QStringLiteral(" (see --help)"));
        return ExitUsage;
    }
    App app(env, *parsed);
    return app.run();
}

} // namespace kvt::cli
