#include "cliapp.h"
#include "settings.h"

#include <QMap>

namespace kvt::cli {

namespace {

const char *const kLineHelp =
    "Line options (every command that talks to a module):\n"
    "  --port N|PATH      port number from the port table (see `ports`; COMn on Windows) or a device path\n"
    "  --baud RATE        bit/s (default 9600)\n"
    "  --parity P         none, odd or even (default none)\n"
    "  --stop 1|2         stop bits (default 1)\n"
    "  --address N        station address of the module, 0-255 (default 1)\n"
    "  --timeout MS       wait for a reply at most MS milliseconds (default 500)\n"
    "  --retries N        send again up to N times after no reply or a bad reply (default 0)\n"
    "  --verbose          every request and reply in hex on stderr (\"发送: \" / \"接收: \")\n"
    "  --json             machine-readable output\n";

const char *const kExitHelp =
    "Exit codes: 0 success, 1 usage, 2 no reply within the timeout, 3 exception reply,\n"
    "4 reply with a bad CRC or not matching the request, 5 port cannot be opened, 6 value refused.\n";

QString settingList(bool writableOnly)
{
    QString s;
    for (const SettingDef *d : Settings()) {
        if (writableOnly && !d->writable)
            continue;
        const char *scope = d->scope == Scope::Channel ? " --ch 1|2" : d->scope == Scope::Output ? " --out 1..4" : "";
        s += QStringLiteral("  %1%2\n      %3\n").arg(QLatin1String(d->name), QLatin1String(scope), QLatin1String(d->summary));
        const QStringList items = SettingItems(*d);
        if (!items.isEmpty())
            s += QStringLiteral("      values: %1\n").arg(items.join(QStringLiteral(", ")));
    }
    return s;
}

const QMap<QString, QString> &commandTexts()
{
    static const QMap<QString, QString> m = {
        {QStringLiteral("ports"),
         QStringLiteral("Usage: kvt4410-cli ports\n"
                        "Lists the port table: number and device. KVT4410_PORTS=\"1=/dev/ttyUSB0,3=/tmp/kvt-sim\"\n"
                        "replaces the system's ports.\n")},
        {QStringLiteral("read"),
         QStringLiteral("Usage: kvt4410-cli read temp|ad [ch1|ch2|all] [--wide] --port P\n"
                        "Live readings: temperature or physical quantity (tenths; hundredths with --wide),\n"
                        "or the converter's AD value. Default all. --wide reads the 32-bit registers.\n"
                        "A channel in error shows 错误. One line per channel: CH1 25.3\n")},
        {QStringLiteral("get"),
         QStringLiteral("Usage: kvt4410-cli get NAME [--ch 1|2 | --out 1..4] [--electrical] --port P\n"
                        "Reads one setting and prints it as the window shows it.\n"
                        "--electrical: the output value in mA (outputs 1, 2) or V (outputs 3, 4).\n"
                        "Settings:\n")},
        {QStringLiteral("set"),
         QStringLiteral("Usage: kvt4410-cli set NAME VALUE [--ch 1|2 | --out 1..4] [--electrical] --port P\n"
                        "Writes one setting. List settings take their texts as the window lists them\n"
                        "(\"4~20mA\", \"1000HZ\", \"EVEN\", \"9600\"; case does not matter). Numbers are\n"
                        "rounded to whole numbers (halves to even) as the window does; limits keep no\n"
                        "tenths. A value the window would refuse exits 6 and is not sent.\n"
                        "Negative numbers: set offset -5 --ch 1, or put -- before them.\n"
                        "Settings:\n")},
        {QStringLiteral("restart"), QStringLiteral("Usage: kvt4410-cli restart --port P\nRestarts the module.\n")},
        {QStringLiteral("sync-clock"),
         QStringLiteral("Usage: kvt4410-cli sync-clock --port P\nSets the module's clock to this computer's local time and prints it.\n")},
        {QStringLiteral("logging"), QStringLiteral("Usage: kvt4410-cli logging on|off --port P\nSwitches the data logger on or off.\n")},
        {QStringLiteral("lookup"),
         QStringLiteral("Usage: kvt4410-cli lookup YY MM DD hh mm ss --port P\n"
                        "Writes the lookup time (each field as the window's boxes read it: its digits\n"
                        "become the BCD byte, so 2024 counts as 24), then reads and prints the record\n"
                        "position the module found for it.\n")},
        {QStringLiteral("dump"),
         QStringLiteral("Usage: kvt4410-cli dump FILE --port P\n"
                        "Reads every setting (line settings, both channels, all four outputs, logging\n"
                        "interval, and the hardware ID for the record) into a JSON file.\n")},
        {QStringLiteral("apply"),
         QStringLiteral("Usage: kvt4410-cli apply FILE [--with-comm] --port P\n"
                        "Writes a file made by dump to the module, then reads every written value back\n"
                        "and lists those that differ (exit 6 when any does). The whole file is checked\n"
                        "before the first write. An output's value is written only when its source is\n"
                        "设定值. --with-comm also writes the line settings (stop bits, parity, baud rate,\n"
                        "station address), last; the module takes them at its next restart.\n")},
        {QStringLiteral("watch"),
         QStringLiteral("Usage: kvt4410-cli watch [--interval MS] [--count N] [--ad] [--wide] --port P\n"
                        "Reads both channels' temperatures (with --ad also the AD values) every MS\n"
                        "milliseconds (default 1000; 0 back to back), N times (default 0: until stopped).\n"
                        "Prints a CSV header, then one line per reading: ISO time,ch1,ch2[,ad1,ad2].\n"
                        "With --json one JSON object per line.\n")},
        {QStringLiteral("detect"),
         QStringLiteral("Usage: kvt4410-cli detect [--ports A-B]\n"
                        "Finds a module: tries the ports A to B (default 1-16) of the port table, each at\n"
                        "300 ... 115200 bit/s, with the probe 00 03 00 00 00 05 84 18, as the window's\n"
                        "detector does. Progress on stderr; the port and rate found on stdout.\n"
                        "A port that can't be opened is left at its first rate; a rate the serial line\n"
                        "can't take (56000) ends only that try. Exit 2 when nothing answers.\n")},
        {QStringLiteral("raw"),
         QStringLiteral("Usage: kvt4410-cli raw HEX... --port P\n"
                        "Sends a command's hex text (without CRC; the CRC is added) and prints the\n"
                        "reply frame in hex, CRC included. Example: raw 01 03 00 1E 00 01\n")},
    };
    return m;
}

} // namespace

QString HelpText()
{
    return QStringLiteral(
               "Usage: kvt4410-cli COMMAND [ARGS] [OPTIONS]\n"
               "Bench tool for the KVT-4410 temperature transmitter (Modbus RTU).\n\n"
               "Commands:\n"
               "  ports                          the port table\n"
               "  read temp|ad [ch1|ch2|all]     live readings (--wide: 32-bit registers)\n"
               "  get NAME                       read a setting (see get --help)\n"
               "  set NAME VALUE                 write a setting (see set --help)\n"
               "  restart                        restart the module\n"
               "  sync-clock                     set the module's clock to this computer's\n"
               "  logging on|off                 switch the data logger\n"
               "  lookup YY MM DD hh mm ss       record position for a moment\n"
               "  dump FILE                      every setting into a JSON file\n"
               "  apply FILE [--with-comm]       write such a file and verify it\n"
               "  watch [--interval MS] [--count N] [--ad]   CSV of live readings\n"
               "  detect [--ports A-B]           find the port and rate of a module\n"
               "  raw HEX...                     send a command, print the reply\n\n")
        + QLatin1String(kLineHelp) + QLatin1Char('\n') + QLatin1String(kExitHelp)
        + QStringLiteral("\nkvt4410-cli --version prints the program's name and version.")
        + QStringLiteral("\nkvt4410-cli COMMAND --help describes a command.");
}

QString CommandHelp(const QString &command)
{
    if (!commandTexts().contains(command))
        return QString();
    QString text = commandTexts().value(command);
    if (command == QLatin1String("get"))
        text += settingList(false);
    else if (command == QLatin1String("set"))
        text += settingList(true);
    if (command != QLatin1String("ports") && command != QLatin1String("detect"))
        text += QLatin1Char('\n') + QLatin1String(kLineHelp);
    if (command == QLatin1String("detect"))
        text += QStringLiteral("\nOptions: --verbose, --json.\n");
    text += QLatin1Char('\n') + QLatin1String(kExitHelp);
    return text.trimmed();
}

} // namespace kvt::cli
