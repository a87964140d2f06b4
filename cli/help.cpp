/*
 * Builds the tool's help texts from two fixed blocks and from the command and setting tables, read
 * at each call, so an entry added to a table shows up without an edit here. HelpText lists the
 * whole command table; CommandHelp looks up one command and appends the settings, line options and
 * extra text its entry asks for, then the exit codes. Nothing is printed or kept between calls:
 * the caller gets a QString without a final newline.
 */
#include "cliapp.h"
#include "commands.h"
#include "modulesettings.h"

#include <algorithm>

namespace kvt::cli {

namespace {

// The defaults quoted here are plain text. 9600 bit/s, 500 ms, 0 retries and the 20 ms guard are
// also initial values in LineSettings and Link, so a change there has to be repeated here by hand.
const char *const kLineHelp =
    "Line options (every command that talks to a module):\n"
    "  --port N|PATH      port number from the port table (see `ports`; COMn on Windows) or a device path;\n"
    "                     read, get, set, dump, apply, restart and sync-clock take a list (1-4,7,/dev/ttyUSB9)\n"
    "                     and work its ports side by side: \"port N (PATH): ok\" per port, then \"M of N ports ok\"\n"
    "                     or a module behind the network: rtu+tcp://HOST:PORT (a serial device server, RTU\n"
    "                     frames over TCP) or modbus+tcp://HOST[:PORT] (a Modbus TCP gateway, port 502);\n"
    "                     --baud, --parity and --stop are then the device server's business\n"
    "  --baud RATE        bit/s (default 9600)\n"
    "  --parity P         none, odd or even (default none)\n"
    "  --stop 1|2         stop bits (default 1)\n"
    "  --address N        station address of the module, 0-255 (default 1)\n"
    "  --timeout MS       wait for a reply at most MS milliseconds (default 500)\n"
    "  --connect-timeout MS  a network port's connection is made within MS milliseconds (default 3000)\n"
    "  --retries N        send again up to N times after no reply or a bad reply (default 0)\n"
    "  --guard MS         after the last reply the line must stay quiet at least MS milliseconds (default 20;\n"
    "                     longer at slow rates or for a slow module); 0: no wait, a doubled reply may then\n"
    "                     be taken as the next one\n"
    "  --echo auto|on|off an RS-485 adapter that gives back what is sent: found by the first read (auto,\n"
    "                     the default; a write first reads the station address), or as told\n"
    "  --verbose          every request and reply in hex on stderr (\"Sent: \" / \"Received: \")\n"
    "  --decode           each reply in words below it with --verbose (\"read address -> 5\"); raw prints it\n"
    "                     after the reply\n"
    "  --json             machine-readable output\n"
    "  --ascii            list entries and readings by their ASCII names (setpoint, unsupported, +-15mV,\n"
    "                     error) in place of the others; those names are taken on input without it\n";

// The numbers are literals that repeat the Exit enum of link.h; the two have to change together.
const char *const kExitHelp =
    "Exit codes: 0 success, 1 usage, 2 no reply within the timeout, 3 exception reply,\n"
    "4 reply with a bad CRC or not matching the request, 5 port cannot be opened (a network port: the\n"
    "connection can't be made), 6 value refused,\n"
    "7 an output (standard output, a file) could not be written.\n"
    "With --json a failure is also one object on stdout: {\"ok\":false,\"exit\":K,\"message\":\"...\"}.\n";

QString settingList(bool writableOnly)
{
    QString s;
    for (const SettingDef *d : Settings()) {
        if (writableOnly && !d->writable)
            continue;
        const char *scope = d->scope == Scope::Channel ? " --ch 1|2" : d->scope == Scope::Output ? " --out 1..4" : "";
        // The three-argument arg() fills all places in one pass, so a "%1" inside a summary would
        // stay as it is; chained calls would replace it.
        s += QStringLiteral("  %1%2\n      %3\n")
                 .arg(QLatin1String(d->name), QLatin1String(scope), QString::fromUtf8(d->summary));
        // set lists what it writes; get all the window may show.
        const QStringList items = writableOnly ? OfferedItems(*d) : SettingItems(*d);
        if (!items.isEmpty())
            s += QStringLiteral("      values: %1\n").arg(items.join(QStringLiteral(", ")));
        QStringList aliases; // taken as the entries themselves; --ascii prints them
        // An item whose alias equals the item itself has no separate ASCII name and is left out.
        for (const QString &item : items)
            if (const QString a = rows::AsciiAlias(item); a != item)
                aliases << QStringLiteral("%1 = %2").arg(a, item);
        // Whole "alias = item" pairs are compared, so one alias standing for two different items
        // keeps both pairs.
        aliases.removeDuplicates();
        if (!aliases.isEmpty())
            s += QStringLiteral("      ASCII names: %1\n").arg(aliases.join(QStringLiteral(", ")));
    }
    return s;
}

} // namespace

QString HelpText()
{
    QString commands;
    for (const CommandDef &c : Commands()) {
        // Converted first, because the width below counts QString characters, not UTF-8 bytes. A
        // synopsis of up to 28 characters is padded to 31; one of 30 gets max(31, 33) = 33 and
        // pushes only its own summary to the right.
        const QString synopsis = QString::fromUtf8(c.synopsis);
        // The summaries line up; a long synopsis keeps three blanks before its own.
        commands += QStringLiteral("  ") + synopsis.leftJustified(std::max(31, int(synopsis.size()) + 3))
            + QString::fromUtf8(c.summary) + QLatin1Char('\n');
    }
    return QStringLiteral("Usage: kvt4410-cli COMMAND [ARGS] [OPTIONS]\n"
                          "Bench tool for the KVT-4410 temperature transmitter (Modbus RTU).\n\n"
                          "Commands:\n")
        + commands + QLatin1Char('\n') + QString::fromUtf8(kLineHelp) + QLatin1Char('\n') + QString::fromUtf8(kExitHelp)
        + QStringLiteral("\nOutput is UTF-8 whatever the locale; arguments are read in the locale's encoding.")
        + QStringLiteral("\nkvt4410-cli --version prints the program's name and version.")
        + QStringLiteral("\nkvt4410-cli COMMAND --help describes a command.");
}

// An unknown command gives a null QString. A known one never gives an empty text, since the exit
// codes are always appended, so a caller can tell the two apart.
QString CommandHelp(const QString &command)
{
    const CommandDef *c = FindCommand(command);
    if (!c)
        return QString();
    QString text = QString::fromUtf8(c->help);
    if (c->settings != CommandDef::NoSettings)
        text += settingList(c->settings == CommandDef::WritableSettings);
    if (c->lineHelp)
        text += QLatin1Char('\n') + QString::fromUtf8(kLineHelp);
    if (c->extraHelp)
        text += QString::fromUtf8(c->extraHelp);
    text += QLatin1Char('\n') + QString::fromUtf8(kExitHelp);
    // Takes off the newline kExitHelp ends with, and also blanks before the first word of the
    // command's own text, so an indent there is lost.
    return text.trimmed();
}

} // namespace kvt::cli
