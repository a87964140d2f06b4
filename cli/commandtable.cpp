/*
 * Turns a parsed command line into one command's run and an exit code, from two static tables: the
 * options and the commands. Run parses the words, makes the Session and calls dispatch, which
 * answers help or checks options, words and ports, in that order, before a handler starts. One
 * port goes to runCommand; several go to runPortList, which calls runCommand for each port in a
 * Session of its own and merges the results. The Session carries the state between these steps:
 * its output, its failures, and whether a failure has been shown, which decides if Run adds a JSON
 * object at the end.
 */
#include "commands.h"

#include "portlist.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace kvt::cli {

// The third column decides who may use an option. With true, dispatch lets it through for every
// command; with false, a command must name it in takesOptions or dispatch refuses it. So "ch"
// works for get and set, which list it, and "raw 01 --ch 1" ends with "raw takes no --ch (see raw
// --help)". A new option that is not a line option therefore needs an entry here and one in the
// command's own list.
const std::vector<OptionDef> &Options()
{
    // Built on the first call and shared from then on, so the reference handed out stays good for
    // the rest of the run. The columns are name (without its dashes), valued, line.
    static const std::vector<OptionDef> o = {
        {"port", true, true},
        {"baud", true, true},
        {"parity", true, true},
        {"stop", true, true},
        {"address", true, true},
        {"timeout", true, true},
        {"retries", true, true},
        {"verbose", false, true},
        {"guard", true, true},
        {"echo", true, true},
        {"json", false, true},
        {"ascii", false, true},
        {"ch", true, false},
        {"out", true, false},
        {"interval", true, false},
        {"count", true, false},
        {"ports", true, false},
        {"wide", false, false},
        {"electrical", false, false},
        {"ad", false, false},
        {"with-comm", false, false},
        {"report", true, false},
        {"help", false, false},
        {"wait", true, false},
        {"addresses", true, false},
        {"decode", false, true},
        {"station", true, false},
        {"with-address", false, false},
        {"allow-unknown", false, false},
        {"stop-on-error", false, false},
        {"rotate", true, false},
        {"connect-timeout", true, true},
    };
    return o;
}

namespace {

// clang-format off
// Readings and settings, one at a time.
std::vector<CommandDef> readingsAndSettings()
{
    // The word counts are what keep the handlers in range: CmdGet reads words()[0] and CmdSet
    // words()[0] and words()[1] with no check of their own, so lowering a minimum here needs a
    // check there. A command without takesWords keeps 0 and 0: "ports 3" is refused with "ports
    // takes no arguments: not understood: 3 (see ports --help)". The set command lists only
    // writable settings, because CmdSet refuses the others as read only.
    return {
        CommandDef("ports", &CmdPorts)
            .listedAs("ports", "the port table")
            .describedBy("Usage: kvt4410-cli ports\n"
                         "Lists the port table: number and device. KVT4410_PORTS=\"1=/dev/ttyUSB0,3=/tmp/kvt-sim\"\n"
                         "replaces the system's ports.\n"),
        CommandDef("read", &CmdRead)
            .listedAs("read temp|ad [ch1|ch2|all]", "live readings (--wide: 32-bit registers)")
            .takesWords(1, 2)
            .takesOptions({QStringLiteral("wide")})
            .describedBy("Usage: kvt4410-cli read temp|ad [ch1|ch2|all] [--wide] --port P\n"
                         "Live readings: temperature or physical quantity (tenths; hundredths with --wide),\n"
                         "or the converter's AD value. Default all. --wide reads the 32-bit registers.\n"
                         "A channel in error shows Error (error with --ascii). One line per channel: CH1 25.3\n"
                         "With --json: numbers, null for a channel in error and \"faults\": [\"ch2\"].\n")
            .withLineHelp()
            .takesPortList(),
        CommandDef("get", &CmdGet)
            .listedAs("get NAME", "read a setting (see get --help)")
            .takesWords(1, 1)
            .takesOptions({QStringLiteral("ch"), QStringLiteral("out"), QStringLiteral("electrical")})
            .describedBy("Usage: kvt4410-cli get NAME [--ch 1|2 | --out 1..4] [--electrical] --port P\n"
                         "Reads one setting and prints it as the window shows it. With --json a number\n"
                         "setting's value is a number, a list's its text; the clock adds \"time\" (ISO 8601).\n"
                         "--electrical: the output value in mA (outputs 1, 2) or V (outputs 3, 4).\n"
                         "Settings:\n")
            .listsSettings(CommandDef::AllSettings)
            .withLineHelp()
            .takesPortList(),
        CommandDef("set", &CmdSet)
            .listedAs("set NAME VALUE", "write a setting (see set --help)")
            .takesWords(2, 2)
            .takesOptions({QStringLiteral("ch"), QStringLiteral("out"), QStringLiteral("electrical")})
            .describedBy("Usage: kvt4410-cli set NAME VALUE [--ch 1|2 | --out 1..4] [--electrical] --port P\n"
                         "Writes one setting. List settings take their texts as the window lists them\n"
                         "(\"4~20mA\", \"1000HZ\", \"EVEN\", \"9600\"; case does not matter). Numbers are\n"
                         "rounded to whole numbers (halves to even) as the window does; limits keep no\n"
                         "tenths. A value the window would refuse exits 6 and is not sent.\n"
                         "Negative numbers: set offset -5 --ch 1, or put -- before them.\n"
                         "Settings:\n")
            .listsSettings(CommandDef::WritableSettings)
            .withLineHelp()
            .takesPortList(),
    };
}

// What the module is told to do.
std::vector<CommandDef> moduleActions()
{
    // Only an entry with takesPortList may be given more than one port. For logging and lookup,
    // which lack it, dispatch refuses --port 1,2 with "works on one port at a time", while a range
    // of one such as 3-3 still counts as a single port.
    return {
        CommandDef("restart", &CmdRestart)
            .listedAs("restart [--wait MS]", "restart the module and wait for it")
            .takesOptions({QStringLiteral("wait")})
            .describedBy("Usage: kvt4410-cli restart [--wait MS] --port P\n"
                         "Reads the module's stored station address, line settings and hardware ID,\n"
                         "restarts it, then waits until it answers a read of its hardware ID at those\n"
                         "settings, up to MS milliseconds (default 3000). Prints \"module answered again\n"
                         "after N.NN s\"; exit 2 if it never does, exit 4 if another module answers there.\n")
            .withLineHelp()
            .takesPortList(),
        CommandDef("sync-clock", &CmdSyncClock)
            .listedAs("sync-clock", "set the module's clock to this computer's")
            .describedBy("Usage: kvt4410-cli sync-clock --port P\nSets the module's clock to this computer's local time and prints it.\n")
            .withLineHelp()
            .takesPortList(),
        CommandDef("logging", &CmdLogging)
            .listedAs("logging on|off", "switch the data logger")
            .takesWords(1, 1)
            .describedBy("Usage: kvt4410-cli logging on|off --port P\nSwitches the data logger on or off.\n")
            .withLineHelp(),
        CommandDef("lookup", &CmdLookup)
            .listedAs("lookup YY MM DD hh mm ss", "record position for a moment")
            .takesWords(6, 6)
            .describedBy("Usage: kvt4410-cli lookup YY MM DD hh mm ss --port P\n"
                         "Writes the lookup time (each field as the window's boxes read it: its digits\n"
                         "become the BCD byte, so 2024 counts as 24), then reads and prints the record\n"
                         "position the module found for it.\n")
            .withLineHelp(),
    };
}

// Every setting to and from a file, and readings into one.
std::vector<CommandDef> fileCommands()
{
    // In dump, filePerPort(0) says that word 0 is an output file to be renamed for each port, and
    // it turns the port list on by itself. In apply, word 0 is an input that every port reads
    // under the same name, so it has takesPortList alone; giving it filePerPort would make each
    // port look for a file of its own. The file named by --report is shared as well, and
    // cmd_settings.cpp appends to it under a lock.
    return {
        CommandDef("dump", &CmdDump)
            .listedAs("dump FILE|-", "every setting into a JSON file")
            .takesWords(1, 1)
            .describedBy("Usage: kvt4410-cli dump FILE|- --port P\n"
                         "Reads every setting (line settings, both channels, all four outputs, logging\n"
                         "interval, and the hardware ID for the record) into a JSON file; - writes it to\n"
                         "stdout. The file is written whole or not at all: a failed dump leaves an older\n"
                         "FILE as it was. A folder that is missing or can't be written is refused (exit 7)\n"
                         "before the module is read. With a list of ports, one file per port: conf.json\n"
                         "becomes conf-3.json for port 3 and conf-ttyUSB9.json for /dev/ttyUSB9.\n")
            .withLineHelp()
            .filePerPort(0),
        CommandDef("apply", &CmdApply)
            .listedAs("apply FILE [--with-comm [--with-address]] [--allow-unknown] [--report CSV]", "write such a file and verify it")
            .takesWords(1, 1)
            .takesOptions({QStringLiteral("with-comm"), QStringLiteral("with-address"), QStringLiteral("allow-unknown"), QStringLiteral("report")})
            .describedBy("Usage: kvt4410-cli apply FILE [--with-comm [--with-address]] [--allow-unknown] [--report CSV] --port P\n"
                         "Writes a file made by dump to the module, then reads every written value back\n"
                         "and lists those that differ (exit 6 when any does). The whole file is checked\n"
                         "before the first write. An output's value is written only when its source is\n"
                         "setpoint. --with-comm also writes the line settings (stop bits, parity, baud rate),\n"
                         "last; the module takes them at its next restart. The station address is kept\n"
                         "(a line on stderr says so) unless --with-address is given too; --with-address\n"
                         "with a list of ports is refused, as the modules would share one address.\n"
                         "A value may be a number where dump writes a text, and a text where it writes a\n"
                         "number. A refusal names the key, what was expected and what was found; a key\n"
                         "apply does not know is refused with the nearest known one (--allow-unknown: a\n"
                         "warning on stderr, otherwise ignored); a key given twice is refused with both lines.\n"
                         "A file that is not valid JSON is refused with its line and column.\n"
                         "--report CSV appends one line per module (per port of a list): time, port,\n"
                         "address, hardware ID, the file and its SHA-256, values written, values verified,\n"
                         "ok or failed, and the message; the header when CSV is new.\n")
            .withLineHelp()
            .takesPortList(),
        CommandDef("watch", &CmdWatch)
            .listedAs("watch [--interval MS] [--count N] [--ad] [--out FILE]", "CSV of live readings")
            .takesOptions({QStringLiteral("interval"), QStringLiteral("count"), QStringLiteral("ad"), QStringLiteral("wide"), QStringLiteral("stop-on-error"), QStringLiteral("out"), QStringLiteral("rotate")})
            .describedBy("Usage: kvt4410-cli watch [--interval MS] [--count N] [--ad] [--wide] [--stop-on-error]\n"
                         "                         [--out FILE [--rotate hourly|daily]] --port P\n"
                         "Reads both channels' temperatures (with --ad also the AD values) every MS\n"
                         "milliseconds (default 1000; 0 back to back), N times (default 0: until stopped).\n"
                         "Prints a CSV header, then one line per reading: ISO time,ch1,ch2[,ad1,ad2],\n"
                         "temperatures with one decimal (two with --wide), AD values with none, an empty\n"
                         "field for a channel in error. With --json one JSON object per line: numbers,\n"
                         "null for a channel in error and \"faults\": [\"ch2\"] naming it.\n"
                         "A failed poll is a row with its time and empty fields (JSON: nulls and \"error\");\n"
                         "its reason goes to stderr once per run of failures (\"poll 17: no reply within\n"
                         "500 ms\"), and at the end \"N of M polls failed\"; the exit code is then the first\n"
                         "failure's. --stop-on-error ends at the first failure; a lost port always ends it.\n"
                         "--out FILE writes the lines to FILE instead of stdout, which stays quiet: each line\n"
                         "as it comes (a killed run loses none), put on the disk (fsync) at least once a\n"
                         "second. An existing FILE is appended to (a last line cut short is taken off first;\n"
                         "the CSV header only in a new or empty file). --rotate hourly|daily starts a file\n"
                         "each clock hour or day, named by FILE's stem, -YYYYMMDD-hh or -YYYYMMDD, and its\n"
                         "extension (.csv, or .jsonl with --json, when FILE has none): --out log.csv\n"
                         "--rotate daily writes log-20261231.csv. A file that can't be written exits 7.\n")
            .withLineHelp(),
    };
}

// Finding modules: on the ports, on a network, on one line.
std::vector<CommandDef> findingModules()
{
    // With takesAnyWords both counts become kAnyCount and dispatch skips its word checks, so
    // detect has to judge its words itself. Both detect and probe name their options through
    // followedBy in place of withLineHelp, since only some of the line options are of use to them.
    // That changes the help text alone: dispatch still accepts every line option for them.
    return {
        CommandDef("detect", &CmdDetect)
            .listedAs("detect [--ports LIST]", "find the ports and rates of modules")
            .takesAnyWords()
            .takesOptions({QStringLiteral("ports"), QStringLiteral("addresses")})
            .describedBy("Usage: kvt4410-cli detect [--ports LIST]\n"
                         "       kvt4410-cli detect --port rtu+tcp://HOST:PORT|modbus+tcp://HOST[:PORT] [--addresses LIST]\n"
                         "Finds modules: tries ports of the port table, each at 300 ... 115200 bit/s, with\n"
                         "the probe 00 03 00 00 00 05 84 18, as the window's detector does. Without --ports\n"
                         "it tries ports 1 to 16 one after another and stops at the first answer. With\n"
                         "--ports LIST (numbers, ranges A-B and device paths, comma-separated: 1-8,/dev/ttyUSB9)\n"
                         "the ports are tried side by side, each at its rates in turn, and every port that\n"
                         "answered is listed: \"port 3 (/dev/ttyUSB2) baud 9600 address 1 id 0x1234\" (with\n"
                         "--json one list). Only a reply to the probe is a module (CRC good, its function or\n"
                         "an exception to it): noise and an echo of the probe are not (--verbose shows them).\n"
                         "Progress on stderr; the ports and rates found on stdout.\n"
                         "A port that can't be opened is left at its first rate; a rate the serial line\n"
                         "can't take (56000) ends only that try. Exit 2 when nothing answers.\n"
                         "On a network port there are no rates to try: the station addresses 1 to 247 (or\n"
                         "--addresses LIST) are read as scan does and each that answered is listed as scan\n"
                         "lists it (\"station 17\"); a gateway's exceptions 0A and 0B mean nothing there.\n")
            .followedBy("\nOptions: --verbose, --json, --timeout, --connect-timeout.\n"),
        CommandDef("probe", &CmdProbe)
            .listedAs("probe HOST[:PORT]", "which protocol a box on the network speaks")
            .takesWords(1, 1)
            .describedBy("Usage: kvt4410-cli probe HOST[:PORT] [--address N] [--json]\n"
                         "Tells a serial device server from a Modbus TCP gateway: connects and sends one read\n"
                         "of the station address (station --address, default 1) as RTU over TCP and, if that\n"
                         "gets no valid reply, as Modbus TCP, each over a connection of its own. One line per\n"
                         "port: \"HOST:PORT speaks RTU over TCP (station N)\", \"HOST:PORT speaks Modbus TCP\n"
                         "(unit N)\" or \"HOST:PORT nothing answered\" (why on stderr). Without a port it tries\n"
                         "4001 and 502. With --json one list: host, port, protocol (rtu+tcp, modbus+tcp or\n"
                         "null), url, station, exception, message. Each try waits --timeout MS (500) for the\n"
                         "reply and --connect-timeout MS (3000) for the connection. Exit 2 when nothing\n"
                         "answered, 5 when no connection could be made.\n")
            .followedBy("\nOptions: --address, --timeout, --connect-timeout, --verbose, --json.\n"),
        CommandDef("scan", &CmdScan)
            .listedAs("scan [--addresses LIST]", "list the stations answering on one line")
            .takesOptions({QStringLiteral("addresses")})
            .describedBy("Usage: kvt4410-cli scan [--addresses LIST] --port P\n"
                         "Reads the station-address register at each address of LIST (default 1-254;\n"
                         "numbers and ranges, comma-separated: 1,5,9-12) at the given line settings and\n"
                         "lists every station that answers: \"station 5\", or \"station 5 (exception 02)\"\n"
                         "for an exception reply; with --json a list of the numbers. Each address is waited\n"
                         "for the exchange's line time and 50 ms for the module, at least 100 ms (0.8 s at\n"
                         "300 bit/s); --timeout MS sets that wait. A slower station's reply heard while the\n"
                         "next address is asked is its own: \"station 4 (late)\", named on stderr, and that\n"
                         "next address is asked again. Exit 2 when no station answers.\n")
            .withLineHelp(),
    };
}

// Frames as they are: sent by hand, or heard on a line another master drives.
std::vector<CommandDef> frameCommands()
{
    // The hex text may come as separate words, so raw has a wide upper limit: "raw 01 03 00 1E 00
    // 01" is six words. At least one is required. The monitor entry sets no counts, so a stray
    // word after it is refused before the port is opened.
    return {
        CommandDef("raw", &CmdRaw)
            .listedAs("raw HEX...", "send a command, print the reply")
            .takesWords(1, 1000)
            .describedBy("Usage: kvt4410-cli raw HEX... --port P\n"
                         "Sends a command's hex text (without CRC; the CRC is added) and prints the\n"
                         "reply frame in hex, CRC included. Example: raw 01 03 00 1E 00 01\n"
                         "An exception reply is printed too and exits 3; with --json one object:\n"
                         "{\"reply\":\"01 83 02 C0 F1\",\"exception\":2,\"ok\":false,\"exit\":3,\"message\":...}.\n")
            .withLineHelp(),
        CommandDef("monitor", &CmdMonitor)
            .listedAs("monitor [--station N]", "listen to a line another master drives")
            .takesOptions({QStringLiteral("station")})
            .describedBy("Usage: kvt4410-cli monitor [--station N] [--json] --port P [--baud R ...]\n"
                         "Listens to a line that another master polls and never writes to it. What it hears\n"
                         "is split into frames by their lengths and CRCs (functions 03, 06, 10 and exception\n"
                         "replies), not by pauses, so an adapter's bursts do not break them. One line per\n"
                         "frame: local time with milliseconds, request or reply, station, hex and, for a\n"
                         "reply, the exchange in words:\n"
                         "  12:00:01.250 reply station 1: 01 03 02 00 05 78 47 | read address -> 5\n"
                         "Bytes skipped to find the next frame are one line \"noise: \" + hex; a request\n"
                         "that got no reply before the next one is followed by\n"
                         "  12:00:01.750 no reply station 1: 01 03 00 00 00 01 84 0A\n"
                         "--station N shows only station N's frames (noise is always shown). With --json one\n"
                         "object per line: time (ISO 8601), kind (request, reply, noise, no reply), station\n"
                         "(null for noise), hex, decoded (null where there is none).\n"
                         "Runs until stopped: Ctrl-C (SIGINT) or SIGTERM prints on stderr\n"
                         "  frames N, noise bytes N, unanswered requests N\n"
                         "and exits 128 plus the signal's number, as watch does. --address, --timeout,\n"
                         "--retries, --guard and --echo have no effect here.\n")
            .withLineHelp(),
    };
}
// clang-format on

} // namespace

// The order of the groups, and of the entries inside each, is the order of the table. Callers hold
// pointers into this vector (FindCommand returns one), so it must not be changed after it is
// built.
const std::vector<CommandDef> &Commands()
{
    // The lambda runs once, on the first call; later calls return the same vector.
    static const std::vector<CommandDef> c = [] {
        std::vector<CommandDef> all;
        // The elements of a braced list are const, so the entries are copied into the table, not
        // moved. That is a small cost paid once.
        for (const auto &group :
             {readingsAndSettings(), moduleActions(), fileCommands(), findingModules(), frameCommands()})
            all.insert(all.end(), group.begin(), group.end());
        return all;
    }();
    return c;
}

// The match is exact and case matters: "Dump" finds nothing. The pointer stays valid for the whole
// run, as the table is static, and null means that the name is unknown. "help" is not an entry,
// which is why dispatch handles it before it looks here.
const CommandDef *FindCommand(const QString &name)
{
    // The first match wins, so a second entry with the same name would never be reached.
    for (const CommandDef &c : Commands())
        if (name == QLatin1String(c.name))
            return &c;
    return nullptr;
}

namespace {

// Takes the bare name as it stands in the parsed values, "port" and not "--port". False covers two
// cases alike, an option that belongs to certain commands and a name that is not in the table;
// dispatch then asks the command's own list.
bool isLineOption(const QString &name)
{
    for (const OptionDef &o : Options())
        if (o.line && name == QLatin1String(o.name))
            return true;
    return false;
}

// Serves three forms: no command at all, "help [NAME]", and "NAME --help". The last two lead to
// the same text: "help dump" takes its topic from the first word, "dump --help" from the command
// itself.
int runHelp(Session &s)
{
    const QString &cmd = s.args().command;
    // value(0) gives an empty string when "help" stands alone, and an empty topic selects the
    // general help below; indexing with [0] would be out of range there.
    const QString topic = cmd == QLatin1String("help") ? s.words().value(0) : cmd;
    const QString text = topic.isEmpty() ? HelpText() : CommandHelp(topic);
    // An empty text is taken to mean that no command has this name, so a command's help must never
    // be empty.
    if (text.isEmpty())
        return s.fail(ExitUsage, QStringLiteral("unknown command %1 (see --help)").arg(topic));
    // Sent line by line, as Session::out takes one line at a time. A text that ends with a newline
    // gives an empty last piece, and so a blank line at the end.
    for (const QString &line : text.split(QLatin1Char('\n')))
        s.out(line);
    // A bare call prints the help but still exits with ExitUsage, so a script that forgot the
    // command sees a failure. "--help" and "help" were asked for and exit with ExitOk.
    return cmd.isEmpty() && !s.args().help ? ExitUsage : ExitOk;
}

// The command, then its run's quiet time when the command left it to the end.
int runCommand(const CommandDef &c, Session &s)
{
    const int r = c.handler(s);
    // A failed command keeps its own exit code; finishLine is not asked for a second opinion that
    // could replace it.
    if (r != ExitOk)
        return r;
    // CmdGet, CmdSet, CmdDump and CmdApply's read back call finishLine before they print their
    // result, so that a failure found there comes first. A handler that does not do so is covered
    // here, but its output is already out by then: a failure at this point changes the exit code
    // and adds a message, and takes nothing back.
    if (const auto f = s.finishLine())
        return s.fail(*f);
    return r;
}

// One command on each port of a list, side by side: a result line per port in list order
// (its own output indented below it), then the count. The exit code is the first failing port's.
int runPortList(Session &s, const CommandDef &c, const QList<PortItem> &items)
{
    // Taken once, so the progress labels, the result lines and the JSON devices all use the same
    // view of the ports.
    const PortTable table = s.env().portTable();
    const int file = c.portFileWord;
    // The first lambda gives the prefix for run i, the second does the run. Both capture this
    // function's locals by reference and may be used only while it is active. The results are read
    // below by the same index, runs[i] for items[i], whichever port ended first.
    const auto runs = RunSideBySide(
        s.env(), int(items.size()), [&](int i) { return items[i].label(table) + QStringLiteral(": "); },
        [&](int i, Env &e, QStringList *messages) {
            // A copy for each run, because the port and perhaps the file name are replaced in it.
            // The shared arguments are only read, so runs side by side do not disturb each other.
            Args a = s.args();
            // Replaces the whole list by this one port; without it each run would see the list
            // again.
            a.values.insert(QStringLiteral("port"), items[i].portArg());
            if (file != CommandDef::kNoFile)
                a.positional[file] = PerPortFileName(a.positional[file], items[i].fileTag());
            // Built on the run's own Env, so its lines are collected in PortRun::out and do not
            // mix with those of the other ports.
            Session one(e, a);
            // The line options were parsed for the outer session only; this new one must parse
            // them itself before the command can use them. On failure the command does not start,
            // and the port gets that failure as its result.
            const auto f = one.parseLine();
            const int r = f ? one.fail(*f) : runCommand(c, one);
            *messages = one.failures();
            return r;
        });
    // The exit code is the first failure in list order, not in time. With results 0, 2 and 5 the
    // code is 2 and the last line reads "1 of 3 ports ok".
    int exit = ExitOk, ok = 0;
    QJsonArray list;
    for (int i = 0; i < items.size(); ++i) {
        const PortRun &r = runs[i];
        if (r.exit == ExitOk)
            ++ok;
        else if (exit == ExitOk)
            exit = r.exit;
        // A run can fail without a word, as one cut short by a signal does, so a message is made
        // up from its exit code. Codes from ExitSignal up carry the signal's number: ExitSignal +
        // 2 gives "stopped by signal 2".
        QString message = r.messages.join(QStringLiteral("; "));
        if (message.isEmpty() && r.exit != ExitOk)
            message = r.exit >= ExitSignal ? QStringLiteral("stopped by signal %1").arg(r.exit - ExitSignal)
                                           : QStringLiteral("failed");
        if (s.json()) {
            QJsonObject o;
            // Only an item given as a number has a "port" field; one given by its device path has
            // "device" alone.
            if (items[i].isNumber())
                o.insert(QStringLiteral("port"), items[i].port);
            const QString device = items[i].isNumber() ? table.device(items[i].port) : items[i].name;
            // A number that the table has no device for gives null, so the field is present in
            // every object.
            o.insert(QStringLiteral("device"), device.isEmpty() ? QJsonValue(QJsonValue::Null) : QJsonValue(device));
            o.insert(QStringLiteral("ok"), r.exit == ExitOk);
            o.insert(QStringLiteral("exit"), r.exit);
            if (r.exit != ExitOk)
                o.insert(QStringLiteral("message"), message);
            // The command's own JSON is lifted into the port's object, so the "written" of a set
            // stands next to "ok" and "exit". A line that does not parse as an object, a list for
            // example, yields an empty one and adds nothing. A field with a name already used
            // replaces the earlier value, so a command whose output carried "ok" or "exit" would
            // overwrite those set above.
            for (const QString &line : r.out) {
                const QJsonObject result = QJsonDocument::fromJson(line.toUtf8()).object();
                for (auto it = result.begin(); it != result.end(); ++it)
                    o.insert(it.key(), it.value());
            }
            list.append(o);
            continue;
        }
        const QString label = items[i].label(table);
        s.out(r.exit == ExitOk ? label + QStringLiteral(": ok")
                               : QStringLiteral("%1: %2 (exit %3)").arg(label, message).arg(r.exit));
        // The command's output is shown for a failed port too: what an apply found to differ stays
        // visible under its failure line.
        for (const QString &line : r.out)
            s.out(QStringLiteral("  ") + line);
    }
    // The JSON form is one compact line written after all the ports; the text form ends with the
    // count, which has no counterpart in the JSON.
    if (s.json())
        s.out(QString::fromUtf8(QJsonDocument(list).toJson(QJsonDocument::Compact)));
    else
        s.out(QStringLiteral("%1 of %2 ports ok").arg(ok).arg(items.size()));
    // A signal outranks the ports' own results, even when every port that ran was ok, so the
    // caller can tell a run that was stopped from one that ended.
    if (const int sig = PendingSignal())
        return ExitSignal + sig;
    return exit;
}

// Nothing is opened while the checks run: the handlers open the line themselves, so every refusal
// here leaves the modules untouched. The order matters. Help comes first, so that "dump --help" is
// not refused for its missing file, and the command must be known before its options and counts
// can be looked up.
int dispatch(Session &s)
{
    // A copy, so the setPort call further down does not change the values that are being compared
    // here.
    const Args a = s.args();
    if (a.help || a.command.isEmpty() || a.command == QLatin1String("help")) {
        s.setFailureShown(); // the help is the answer
        return runHelp(s);
    }
    const CommandDef *c = FindCommand(a.command);
    if (!c)
        return s.fail(ExitUsage, QStringLiteral("unknown command %1 (see --help)").arg(a.command));
    // An option the command would ignore is refused, not dropped, so that no one believes it had
    // an effect.
    for (auto it = a.values.cbegin(); it != a.values.cend(); ++it) {
        if (!isLineOption(it.key()) && !c->options.contains(it.key()))
            return s.fail(ExitUsage, QStringLiteral("%1 takes no --%2 (see %1 --help)").arg(a.command, it.key()));
    }
    // Comes before the port checks, as these ask the session for its station address.
    if (const auto f = s.parseLine())
        return s.fail(*f);
    // Check the words before touching the line.
    if (c->minWords != CommandDef::kAnyCount && a.positional.size() > c->maxWords)
        return s.fail(ExitUsage,
                      QStringLiteral("%1 takes %2: not understood: %3 (see %1 --help)")
                          .arg(a.command,
                               c->maxWords == 0 ? QStringLiteral("no arguments")
                                                : QStringLiteral("at most %1 argument(s)").arg(c->maxWords),
                               a.positional.mid(c->maxWords).join(QLatin1Char(' '))));
    // Words beyond the maximum were refused above with the surplus named: "logging on off" gives
    // "logging takes at most 1 argument(s): not understood: off". What is left here is too few,
    // such as a get without a name.
    if (c->minWords != CommandDef::kAnyCount && a.positional.size() < c->minWords)
        return s.fail(ExitUsage, QStringLiteral("wrong number of arguments for %1 (see %1 --help)").arg(a.command));
    // A run without --port skips this block and goes straight to the handler, as "ports" and
    // "probe" do in normal use.
    if (a.has(QStringLiteral("port"))) {
        QString error;
        const auto items = ParsePortList(a.value(QStringLiteral("port")), &error);
        if (!items)
            return s.fail(ExitUsage, error);
        // Judged by the number of ports after parsing, not by how they were written, so a range of
        // one port is open to every command.
        if (items->size() > 1 && !c->portList)
            return s.fail(ExitUsage, QStringLiteral("%1 works on one port at a time").arg(a.command));
        // Station 0 speaks to every module on a line; for a single port it is let through here.
        if (items->size() > 1 && s.station() == 0)
            return s.fail(ExitUsage,
                          QStringLiteral("--address 0 (every module on a line) is refused on a list of "
                                         "ports: give one port"));
        // These are the refusals that concern lists alone. All of them are made before the first
        // run starts, so a list is either refused whole or tried on each port.
        if (items->size() > 1) {
            if (c->portFileWord != CommandDef::kNoFile && a.positional.value(c->portFileWord) == QLatin1String("-"))
                return s.fail(ExitUsage,
                              QStringLiteral("%1 - writes one module to standard output: name a file "
                                             "for a list of ports")
                                  .arg(a.command));
            // Numbers get their devices from the port table, so a table in error ends the run
            // here, once, and not again for each port. A list of device paths alone does not need
            // the table and is not held up by it.
            if (std::any_of(items->cbegin(), items->cend(), [](const PortItem &i) { return i.isNumber(); }))
                if (const auto f = s.portTableStatus())
                    return s.fail(*f);
            if (a.has(QStringLiteral("with-address")))
                return s.fail(ExitUsage,
                              QStringLiteral("--with-address with a list of ports would give every module "
                                             "one station address: apply it to one port at a time"));
            s.setFailureShown(); // the list has an object per port
            return runPortList(s, *c, *items);
        }
        // One port written as a range (3-3): the same run on that port alone.
        if (items->first().portArg() != a.value(QStringLiteral("port")))
            s.setPort(items->first().portArg());
    }
    return runCommand(*c, s);
}

} // namespace

// The entry point: args are the words of the command line, and everything printed goes through
// env. The return value is the process's exit code.
int Run(const QStringList &args, Env &env)
{
    QString error;
    const auto parsed = ParseArgs(args, &error);
    // There is no Session yet, so the message and the JSON failure object are written to env by
    // hand.
    if (!parsed) {
        env.err(kProgram + QStringLiteral(": ") + error + QStringLiteral(" (see --help)"));
        // The parse gave no arguments to ask, so --json is looked for in the raw words, and only
        // before a "--", since what follows that is not an option. For "set -- --json" the index
        // is 1, only "set" is searched, and no object is printed. Without a "--" the index is -1
        // and the whole list is searched.
        const qsizetype end = args.indexOf(QStringLiteral("--"));
        if (args.mid(0, end < 0 ? args.size() : end).contains(QStringLiteral("--json")))
            env.out(QString::fromUtf8(
                QJsonDocument(QJsonObject{{QStringLiteral("ok"), false},
                                          {QStringLiteral("exit"), int(ExitUsage)},
                                          {QStringLiteral("message"), error + QStringLiteral(" (see --help)")}})
                    .toJson(QJsonDocument::Compact)));
        return ExitUsage;
    }
    Session session(env, *parsed);
    const int code = dispatch(session);
    // Output that could not be written turns even a successful run into a failure, as the caller
    // did not get the result. When a signal is pending, the command's own code is kept. Either way
    // no JSON failure object is tried, since it would go to the same output.
    if (session.outputFailed())
        return PendingSignal() ? code : session.failOutput();
    // A single port's failure, for scripts, as a port list gives each port's.
    if (code != ExitOk && session.json() && !session.failureShown())
        session.outJson(session.failureJson(code));
    return code;
}

} // namespace kvt::cli
