// kvt4410-sim: a simulated KVT-4410 on a pseudo-terminal.
#include "simmodule.h"
#include "simnet.h"
#include "kvt_version.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QSocketNotifier>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <sys/socket.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

// Socket pair that carries a signal into the event loop: onSignal writes to end 1 and a notifier
// watches end 0. Both are -1 until quitOnSignals fills them, which happens before it installs the
// handlers, so onSignal finds a real descriptor.
int g_signalFd[2] = {-1, -1};

// Runs in signal context, where only async-signal-safe calls such as write() are allowed. Calling
// quit() or stdio from here could deadlock on a lock the interrupted code holds, so the handler
// sends one byte and leaves the quitting to the event loop.
void onSignal(int)
{
    const char c = 1;
    [[maybe_unused]] const ssize_t n = ::write(g_signalFd[1], &c, 1);
}

// Does not return, so callers may use a checked value straight after the check without an else
// branch, as simOptions does with *code. Status 2 marks a rejected argument; a pty or listener
// that fails to start ends with status 1.
[[noreturn]] void usageError(const QString &msg)
{
    std::fprintf(stderr, "kvt4410-sim: %s\n", qPrintable(msg));
    std::exit(2);
}

// Returns a number within lo to hi, both included, or ends the program. Callers rely on that when
// they narrow the result to quint16 without another check.
int parseInt(const QString &text, const char *what, int lo, int hi)
{
    bool ok = false;
    // Base 0 follows the C rules for prefixes, so 0x10 reads as 16 and a leading zero means octal:
    // 010 is 8. Empty text clears ok.
    const int v = text.toInt(&ok, 0); // 0x prefix allowed
    if (!ok || v < lo || v > hi)
        usageError(QStringLiteral("bad %1: %2").arg(QLatin1String(what), text));
    return v;
}

// The command line's options, in the order --help lists them.
struct Options
{
    // The same option objects are registered by addTo and later passed to isSet() and value(), so
    // a name is spelled in one place.
    const QCommandLineOption link{QStringLiteral("link"),
                                  QStringLiteral("Make a symlink PATH to the pty (removed on exit)."),
                                  QStringLiteral("PATH")};
    // The default makes value() return "1" when the option is absent, while isSet() stays false.
    // simOptions needs that difference to refuse --address together with --stations.
    const QCommandLineOption address{QStringLiteral("address"), QStringLiteral("Station address 1-254 (default 1)."),
                                     QStringLiteral("N"), QStringLiteral("1")};
    // SimModule adds the index in 16 bits, so the sum wraps: with --hwid 0xFFFF the second module
    // gets ID 0.
    const QCommandLineOption stations{
        QStringLiteral("stations"),
        QStringLiteral(
            "Several modules on the one line, at these station addresses (comma-separated, 1-254), each with its own registers; module i has hardware ID --hwid + i. A broadcast read is answered by the first only. Instead of --address."),
        QStringLiteral("LIST")};
    const QCommandLineOption baud{
        QStringLiteral("baud"),
        QStringLiteral("Baud rate: 1200 2400 4800 9600 19200 38400 43000 56000 57600 115200 (default 9600)."),
        QStringLiteral("RATE"), QStringLiteral("9600")};
    const QCommandLineOption stop{QStringLiteral("stop"), QStringLiteral("Stop bits 1 or 2 (default 1)."),
                                  QStringLiteral("1|2"), QStringLiteral("1")};
    const QCommandLineOption parity{QStringLiteral("parity"),
                                    QStringLiteral("Parity none, odd or even (default none); stored only, see above."),
                                    QStringLiteral("none|odd|even"), QStringLiteral("none")};
    const QCommandLineOption hwid{QStringLiteral("hwid"),
                                  QStringLiteral("Hardware ID, 0-65535, 0x prefix for hex (default 0x1234)."),
                                  QStringLiteral("N"), QStringLiteral("0x1234")};
    const QCommandLineOption strict{
        QStringLiteral("strict-line"),
        QStringLiteral("Answer only when the other end's baud rate and stop bits match the module's.")};
    const QCommandLineOption verbose{QStringLiteral("verbose"),
                                     QStringLiteral("Log requests and replies in hex on stderr (RX: / TX:).")};
    const QCommandLineOption fault{
        QStringLiteral("sensor-fault"),
        QStringLiteral("Sensor fault on channel 1 or 2 (repeatable): error values in its readings."),
        QStringLiteral("CH")};
    const QCommandLineOption badCrc{QStringLiteral("corrupt-crc"),
                                    QStringLiteral("Send every reply with a wrong CRC.")};
    const QCommandLineOption noReply{QStringLiteral("no-reply"), QStringLiteral("Never reply.")};
    const QCommandLineOption split{
        QStringLiteral("split-reply"),
        QStringLiteral(
            "Send each reply in two parts with a pause of MS milliseconds between (over the network: two packets)."),
        QStringLiteral("MS")};
    const QCommandLineOption noise{QStringLiteral("noise"), QStringLiteral("Send COUNT junk bytes before each reply."),
                                   QStringLiteral("COUNT")};
    const QCommandLineOption delay{QStringLiteral("reply-delay"),
                                   QStringLiteral("Start each reply MS milliseconds after its request."),
                                   QStringLiteral("MS")};
    const QCommandLineOption burst{
        QStringLiteral("noise-burst"),
        QStringLiteral("Answer each request with COUNT junk bytes (up to 65536) instead of its reply."),
        QStringLiteral("COUNT")};
    const QCommandLineOption echo{
        QStringLiteral("echo"),
        QStringLiteral("Give back every request's bytes before the reply, at the line's pace, "
                       "as an RS-485 adapter without echo suppression does.")};
    const QCommandLineOption echoPartial{
        QStringLiteral("echo-partial"),
        QStringLiteral("Give back only the first N bytes of each request (an adapter that drops bytes)."),
        QStringLiteral("N")};
    const QCommandLineOption tap{
        QStringLiteral("tap"),
        QStringLiteral(
            "A bus tap: a second pty that gets a copy of both directions of the line (requests and "
            "replies as they pass), for a listener such as kvt4410-cli monitor. Its device path is "
            "printed on a second line of stdout. Bytes written to it reach no module; --verbose logs them as TAP-RX:.")};
    const QCommandLineOption listen{
        QStringLiteral("listen"),
        QStringLiteral("Serve the module(s) as a serial device server does: RTU frames, CRC included, over TCP "
                       "on HOST:PORT (port 0: a free one, printed)."),
        QStringLiteral("HOST:PORT")};
    const QCommandLineOption listenMbap{
        QStringLiteral("listen-mbap"),
        QStringLiteral("Serve the module(s) as a Modbus TCP gateway does: MBAP frames, no CRC, the unit id as the "
                       "station address, on HOST:PORT (port 0: a free one, printed)."),
        QStringLiteral("HOST:PORT")};
    const QCommandLineOption maxConnections{
        QStringLiteral("max-connections"),
        QStringLiteral("Connections a listener takes at once (default 1, as many device servers); one more is "
                       "closed as soon as it is made."),
        QStringLiteral("N"), QStringLiteral("1")};
    const QCommandLineOption doubleReply{QStringLiteral("double-reply"),
                                         QStringLiteral("Network: send each reply twice, in one packet.")};
    const QCommandLineOption idleClose{
        QStringLiteral("idle-close"),
        QStringLiteral("Network: close a connection that sent no request for S seconds (fractions allowed)."),
        QStringLiteral("S")};
    const QCommandLineOption refuse{
        QStringLiteral("refuse-connections"),
        QStringLiteral("Network: pick the listeners' ports and print them, then listen on nothing: every "
                       "connection is refused.")};
    const QCommandLineOption gatewayException{
        QStringLiteral("gateway-exception"),
        QStringLiteral("Modbus TCP: answer a request that no module answers with this exception, 0A (gateway path "
                       "unavailable) or 0B (gateway target device failed to respond), in place of silence."),
        QStringLiteral("0A|0B")};

    // A new option must be added to this list as well as declared above. Without that the parser
    // rejects it on the command line as unknown, and isSet() reports it as absent with a warning.
    void addTo(QCommandLineParser &p) const
    {
        p.addOptions({link,    address,         stations, baud,    stop,       parity,         hwid,        strict,
                      verbose, fault,           badCrc,   noReply, split,      noise,          delay,       burst,
                      echo,    echoPartial,     tap,      listen,  listenMbap, maxConnections, doubleReply, idleClose,
                      refuse,  gatewayException});
    }
};

// Who the module is and how its line is set.
kvtsim::SimOptions simOptions(const QCommandLineParser &p, const Options &x)
{
    kvtsim::SimOptions o;
    o.linkPath = p.value(x.link);
    // Parsed even when --stations is given; SimModule then overwrites this address with the listed
    // one for each module it creates.
    o.settings.address = quint16(parseInt(p.value(x.address), "address", 1, 254));
    if (p.isSet(x.stations)) {
        if (p.isSet(x.address))
            usageError(QStringLiteral("--stations replaces --address: give one of them"));
        // Empty items are kept by split(), so "1,,2" or a trailing comma reaches parseInt as empty
        // text and is refused. Trimming lets "1, 2" through.
        for (const QString &item : p.value(x.stations).split(QLatin1Char(','))) {
            const auto st = quint16(parseInt(item.trimmed(), "station address", 1, 254));
            // SimModule::replyOf stops at the first module that has the requested address, so a
            // second one with the same station would not be reached by requests addressed to it.
            if (o.stations.contains(st))
                usageError(QStringLiteral("station %1 given twice").arg(st));
            o.stations << st;
        }
    }
    // The wide range just weeds out text that is no plausible number. Whether the module supports
    // the rate is decided by baudCodeForRate, which gives no code for an unknown one.
    const auto code = kvtsim::SimRegisters::baudCodeForRate(parseInt(p.value(x.baud), "baud rate", 1, 10000000));
    if (!code)
        usageError(QStringLiteral("unsupported baud rate: %1").arg(p.value(x.baud)));
    o.settings.baudCode = *code;
    // The stored code is not the count: one stop bit is code 0 and two are code 2. SimModule
    // treats a nonzero code as two stop bits.
    o.settings.stopCode = quint16(parseInt(p.value(x.stop), "stop bits", 1, 2) == 2 ? 2 : 0);
    const QString par = p.value(x.parity).toLower();
    if (par == QLatin1String("none"))
        o.settings.parityCode = 0;
    else if (par == QLatin1String("odd"))
        o.settings.parityCode = 1;
    else if (par == QLatin1String("even"))
        o.settings.parityCode = 2;
    else
        usageError(QStringLiteral("bad parity: %1").arg(p.value(x.parity)));
    o.settings.hardwareId = quint16(parseInt(p.value(x.hwid), "hardware ID", 0, 0xFFFF));
    o.strictLine = p.isSet(x.strict);
    o.verbose = p.isSet(x.verbose);
    // Zero is accepted but does not mean an instant reply: SimModule::process uses this value when
    // it is positive and its own kTurnaroundMs otherwise. The request's line time is added in both
    // cases.
    if (p.isSet(x.delay))
        o.replyDelayMs = parseInt(p.value(x.delay), "reply delay", 0, 60000);
    if (p.isSet(x.echo))
        o.echoBytes = kvtsim::SimOptions::kEchoAll;
    // Read after --echo, so the partial count wins when both are given. SimModule::process caps it
    // at the frame's length: 10 for an 8-byte request echoes 8 bytes, and 0 echoes nothing.
    if (p.isSet(x.echoPartial))
        o.echoBytes = parseInt(p.value(x.echoPartial), "echoed bytes", 0, 256);
    // A positive burst overrides --noise and --corrupt-crc on the pty, because SimModule::process
    // then builds the outgoing bytes from junk alone. Zero leaves normal replies.
    if (p.isSet(x.burst))
        o.noiseBurst = parseInt(p.value(x.burst), "noise burst", 0, kvtsim::SimModule::kMaxNoiseBurst);
    o.tap = p.isSet(x.tap);
    return o;
}

// Sets the faults that SimModule takes through setters, not through SimOptions. It has to run
// before startListeners, because netFaults reads the split pause back from the module.
void setLineFaults(kvtsim::SimModule &sim, const QCommandLineParser &p, const Options &x)
{
    // values() returns every occurrence of the repeatable option. Channels 1 and 2 on the command
    // line become indexes 0 and 1.
    for (const QString &ch : p.values(x.fault))
        sim.setSensorFault(parseInt(ch, "channel", 1, 2) - 1, true);
    sim.setCorruptCrc(p.isSet(x.badCrc));
    sim.setNoReply(p.isSet(x.noReply));
    // The pause starts at 1 because SimModule::process splits a reply only for a positive pause.
    // On the pty a 9-byte reply goes out as 4 bytes, the pause, then 5.
    if (p.isSet(x.split))
        sim.setSplitReply(parseInt(p.value(x.split), "pause", 1, 60000));
    if (p.isSet(x.noise))
        sim.setNoiseBytes(parseInt(p.value(x.noise), "noise count", 0, 1024));
}

// Signals end the event loop so that the symlink is removed on the way out.
bool quitOnSignals(QCoreApplication &app)
{
    // The socket buffers the byte, so a signal that arrives before app.exec() is not lost: the
    // notifier fires as soon as the loop runs.
    if (::socketpair(AF_UNIX, SOCK_STREAM, 0, g_signalFd) != 0) {
        std::perror("socketpair");
        return false;
    }
    // The byte is never read back, so the socket stays readable; one activation is enough to quit.
    // The application owns the notifier.
    auto *sn = new QSocketNotifier(g_signalFd[0], QSocketNotifier::Read, &app);
    QObject::connect(sn, &QSocketNotifier::activated, &app, &QCoreApplication::quit);
    // The struct keyword is needed because sigaction also names the function, and the empty braces
    // zero the fields not set below.
    struct sigaction sa
    {
    };
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // System calls that can be restarted resume after the handler instead of failing with EINTR.
    sa.sa_flags = SA_RESTART;
    // By default these three signals kill the process at once, before the SimModule destructor can
    // remove the symlink. SIGKILL cannot be caught, so it leaves the link behind; SimModule::open
    // replaces such a leftover.
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    sigaction(SIGHUP, &sa, nullptr);
    return true;
}

kvtsim::NetFaults netFaults(const kvtsim::SimModule &sim, const QCommandLineParser &p, const Options &x)
{
    kvtsim::NetFaults faults;
    // Taken from the module, where setLineFaults has already put the checked value, so the pty and
    // the network share one pause.
    if (p.isSet(x.split))
        faults.splitPauseMs = sim.splitPauseMs();
    faults.doubleReply = p.isSet(x.doubleReply);
    faults.refuse = p.isSet(x.refuse);
    if (p.isSet(x.idleClose)) {
        bool ok = false;
        const double s = p.value(x.idleClose).toDouble(&ok);
        if (!ok || s <= 0 || s > 86400)
            usageError(QStringLiteral("bad idle time: %1").arg(p.value(x.idleClose)));
        // Rounds to the nearest millisecond: 0.25 s gives 250. A tiny value such as 0.0002 s would
        // round to 0 and is raised to 1. The one-day limit gives 86400000, which fits an int.
        faults.idleCloseMs = std::max(1, int(s * 1000 + 0.5));
    }
    if (p.isSet(x.gatewayException)) {
        // Upper case comes first so that one removal handles either spelling of the prefix: "0x0a"
        // becomes "0X0A", then "0A". A bare "A" is refused.
        const QString code = p.value(x.gatewayException).toUpper().remove(QStringLiteral("0X"));
        if (code != QLatin1String("0A") && code != QLatin1String("0B"))
            usageError(QStringLiteral("--gateway-exception takes 0A or 0B"));
        // Read as hexadecimal, so 0A becomes 10 and 0B becomes 11.
        faults.gatewayException = code.toInt(nullptr, 16);
    }
    return faults;
}

using Servers = std::vector<std::unique_ptr<kvtsim::SimNetServer>>;

// --listen and --listen-mbap, in that order; a listener that cannot start ends the program.
Servers startListeners(kvtsim::SimModule &sim, const QCommandLineParser &p, const Options &x)
{
    const kvtsim::NetFaults faults = netFaults(sim, p, x);
    const int connections = parseInt(p.value(x.maxConnections), "connection count", 1, 1000);
    Servers servers;
    // Does nothing for an option that was not given, so the result holds zero, one or two servers.
    const auto serveOn = [&](const QCommandLineOption &option, kvt::NetKind kind) {
        if (!p.isSet(option))
            return;
        QString why;
        const auto where = kvt::ParseHostPort(p.value(option), true, &why);
        if (!where)
            usageError(QStringLiteral("--%1 %2").arg(option.names().first(), why));
        auto server = std::make_unique<kvtsim::SimNetServer>(sim, kind);
        // The limit and the faults are set before listen(), since --refuse-connections changes
        // what listening does.
        server->setMaxConnections(connections);
        server->faults() = faults;
        if (!server->listen(where->host, where->port, &why)) {
            std::fprintf(stderr, "kvt4410-sim: %s\n", qPrintable(why));
            std::exit(1);
        }
        servers.push_back(std::move(server));
    };
    // The order of these two calls is the order in which main prints the addresses, which a reader
    // of stdout depends on.
    serveOn(x.listen, kvt::NetKind::RtuOverTcp);
    serveOn(x.listenMbap, kvt::NetKind::ModbusTcp);
    return servers;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kvt4410-sim"));
    QCoreApplication::setApplicationVersion(QStringLiteral(KVT_VERSION));

    QCommandLineParser p;
    p.setApplicationDescription(
        QStringLiteral("Simulated KVT-4410 temperature transmitter: a Modbus RTU slave on a pseudo-terminal.\n"
                       "Prints the pty's device path on stdout (one line) and serves until killed.\n"
                       "With --tap a second line gives the bus tap's device path; each listener\n"
                       "(--listen, --listen-mbap) then prints its address as the tool takes it as a port\n"
                       "(rtu+tcp://127.0.0.1:40123, modbus+tcp://127.0.0.1:40124), one line each.\n"
                       "A pty carries no parity, so --strict-line compares baud rate and stop bits only;\n"
                       "the parity setting is stored and reported but never checked on the line."));
    p.addHelpOption();
    p.addVersionOption();
    const Options x;
    x.addTo(p);
    // Handles --help, --version and unknown options by ending the program here, before a pty or a
    // symlink is made.
    p.process(app);
    if (!p.positionalArguments().isEmpty())
        usageError(QStringLiteral("unexpected argument %1").arg(p.positionalArguments().first()));

    const kvtsim::SimOptions o = simOptions(p, x);
    kvtsim::SimModule sim(o);
    setLineFaults(sim, p, x);
    // Done before sim.open() makes the symlink, so there is no moment when a signal could end the
    // program and leave the link in place.
    if (!quitOnSignals(app))
        return 1;

    QString error;
    if (!sim.open(&error)) {
        std::fprintf(stderr, "kvt4410-sim: %s\n", qPrintable(error));
        return 1;
    }
    // Runs before anything is printed, so a listener that fails leaves stdout empty and a script
    // never sees a device path for a program that is about to exit.
    const Servers servers = startListeners(sim, p, x);
    // SimModule::closePort emits this signal; the destructor shuts down without it, so leaving
    // main does not trigger another quit.
    QObject::connect(&sim, &kvtsim::SimModule::portClosed, &app, &QCoreApplication::quit);
    std::printf("%s\n", qPrintable(sim.devicePath()));
    if (o.tap)
        std::printf("%s\n", qPrintable(sim.tapPath()));
    for (const auto &server : servers)
        std::printf("%s\n", qPrintable(server->url()));
    // Stdout is fully buffered when it goes to a pipe or file. Without the flush, a script waiting
    // for the path would wait as long as the simulator runs.
    std::fflush(stdout);
    // When the loop ends, the locals are destroyed in reverse order: the servers first, then the
    // module they were built on, whose destructor closes the pty and removes the symlink.
    return app.exec();
}
