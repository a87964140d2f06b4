// kvt4410-cli run in-process, command by command, against the simulated module on a pty.
#include "cliapp.h"
#include "clirun.h"
#include "commands.h"
#include "fakes.h"
#include "link.h"
#include "quickwait.h"
#include "simline.h"
#include "virtualclock.h"
#include "simmodule.h"
#include "serial/qtseriallib.h"

#include "protocol/analogoutputs_core.h"
#include "protocol/commsettings_core.h"
#include "protocol/configfile.h"
#include "protocol/inputchannels_core.h"
#include "protocol/loggingclock_core.h"
#include "protocol/codec.h"
#include "protocol/module.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <clocale>
#include <memory>
#include <sys/stat.h>

using kvtsim::SimModule;
using kvtsim::SimOptions;

namespace {

using Result = kvt::test::CliResult;

// The tool's local time in runs that set no clock of their own. Being fixed, it gives every row of
// such a watch the same time stamp, which the tests compare literally.
const QDateTime kNow(QDate(2024, 3, 6), QTime(9, 5, 7));

// Simulated modules listed in a port table: port 1 the first, port 2 the second, and so on.
// The tool's ticks and the modules' own time and timers run on one clock that follows real time
// and skips ahead while no byte is on its way, so the tool's waits, the modules' line times and
// replies that do not come cost no real time, while bytes reach the other end before time moves on.
struct Bench
{
    // Declared first so that it is destroyed last: the modules below are created with a reference
    // to it and run their timers on it.
    kvt::test::VirtualClock clock;
    // Held by pointer so that the references returned by add and sim stay valid when the vector
    // grows.
    std::vector<std::unique_ptr<SimModule>> sims;
    // Entry i records the requests of module i; add keeps the two lists in step. Declared after
    // the modules, so the spies go before the objects they watch.
    std::vector<std::unique_ptr<QSignalSpy>> requests;
    // Added to the table after the modules, so an entry with a module's number replaces that
    // module's port; detectFindsPortAndRate uses this to make port 1 absent.
    QMap<int, QString> extraPorts;
    // Set: the table is handed over only when the tool asks for it, and each request counts.
    int *listings = nullptr;

    Bench()
    {
        clock.followRealTime([] { return false; });
    }
    // Lets whatever the tool wrote reach the modules and be dealt with, before they are asked
    // what came.
    void settle()
    {
        (void)kvt::test::WaitFor([this] { return kvt::test::AllAtRest(sims) && kvt::test::NothingInTransit(sims); },
                                 2000);
    }
    // The tool's pump: lets the modules' events run, then waits ms, at once while no byte is on
    // its way (the modules' timers run on the clock too).
    void pump(int ms) { clock.pumpTool(ms, kvt::test::WatchSims(sims)); }

    // The order of the calls gives the port numbers: the first module is port 1. The returned
    // reference allows a fault to be set in the same statement.
    SimModule &add(SimOptions o = {})
    {
        // The time callback holds this, so a Bench must stay where it was built; copied or moved,
        // its modules would read the clock of the old object.
        SimModule &s = kvt::test::AddSim(sims, o, clock, [this] { return clock.now(); });
        requests.push_back(std::make_unique<QSignalSpy>(&s, &SimModule::requestReceived));
        return s;
    }
    // Indexes count from 0 while ports count from 1: sim(1) is the module on port 2.
    SimModule &sim(int i = 0) { return *sims[size_t(i)]; }
    // Counts requests that reached the module, answered or not. To prove that none came, call
    // settle first, since bytes may still be on their way.
    int requestCount(int i = 0) const { return int(requests[size_t(i)]->size()); }
    // Needs at least one recorded request: QSignalSpy::last must not be called on an empty list.
    QByteArray lastRequest(int i = 0) const { return requests[size_t(i)]->last().at(0).toByteArray(); }

    // Each run gets a new environment, so nothing of the tool carries over from one command to the
    // next. What lasts between runs is the modules' state, as with a program started again.
    Result run(const QStringList &args)
    {
        kvt::cli::Env env;
        for (size_t i = 0; i < sims.size(); ++i)
            env.ports.set(int(i) + 1, sims[i]->devicePath());
        for (auto it = extraPorts.cbegin(); it != extraPorts.cend(); ++it)
            env.ports.set(it.key(), it.value());
        // The table is moved behind a callback and the ready-made one emptied, so a command that
        // needs a port by number has to call it, and each call is counted. The callback keeps its
        // own copy, made before the emptying.
        if (listings) {
            env.listPorts = [table = env.ports, n = listings] {
                ++*n;
                return table;
            };
            env.ports = kvt::PortTable();
        }
        env.ticks = &clock;
        env.pump = [this](int ms) { pump(ms); };
        env.now = now ? now : [] { return kNow; };
        env.outFailure = outFailure;
        // Comes last among the port settings, so a given list replaces the whole table, modules
        // and extra ports included. An error in it is kept by the table and reported by the tool.
        if (!portList.isNull())
            env.ports = kvt::PortTable::fromList(portList);
        if (onOut)
            return kvt::test::RunCli(args, env, onOut);
        return kvt::test::RunCli(args, env);
    }
    // Set: the port table as KVT4410_PORTS would give it, in place of the modules'.
    QString portList;
    // A standard output that fails: why, once it has (set by a test).
    std::function<QString()> outFailure;
    // A hook called while the command is still running; it lets a test change something between
    // two output lines.
    std::function<void()> onOut;    // after each line written
    std::function<QDateTime()> now; // the tool's local time; none: kNow
    // The same on port 1 with the default line.
    Result on1(QStringList args) { return run(args << QStringLiteral("--port") << QStringLiteral("1")); }

    // Reads the simulated memory directly, so it is no request on the line and isn't counted. An
    // unreadable register gives 0xDEAD, which makes a comparison fail with a striking value.
    quint16 reg(quint16 r, int i = 0) { return sim(i).registers().readRegister(r, sim(i).nowMs()).value_or(0xDEAD); }
    // Presets a register without using the line, so request counts start at zero afterwards. A
    // failing comparison in here leaves this helper only; the calling test goes on but is marked
    // as failed.
    void setReg(quint16 r, quint16 v, int i = 0)
    {
        QCOMPARE(sim(i).registers().writeRegisters(r, {v}, sim(i).nowMs()), kvtsim::SimRegisters::Write::Ok);
    }
};

// Splits at spaces and drops empty parts, so a trailing option text may be empty. Arguments that
// contain a space, or may do so as paths can, need a list instead.
QStringList words(const QString &s) { return s.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// A CJK ideograph, radical, symbol or full-width form.
bool HasCjk(const QString &text)
{
    // Works on UTF-16 units. The ± of the input types (U+00B1) and the … of the accepted ranges
    // (U+2026) lie below the first range and pass as not Chinese.
    return std::any_of(text.cbegin(), text.cend(), [](QChar c) {
        const ushort u = c.unicode();
        return (u >= 0x2E80 && u <= 0x9FFF) || (u >= 0xF900 && u <= 0xFAFF) || (u >= 0xFF00 && u <= 0xFFEF);
    });
}

// The lines of a help with Chinese in them, but for those listing a setting's entries.
QStringList ChineseOutsideValues(const QString &help)
{
    // Lines are trimmed before the prefix test because help indents its value lists. Only lines
    // that begin with one of the two prefixes may hold Chinese; the line is kept whole for the
    // failure message.
    QStringList lines;
    for (const QString &line : help.split(QLatin1Char('\n'))) {
        const QString t = line.trimmed();
        if (HasCjk(line) && !t.startsWith(QLatin1String("values: ")) && !t.startsWith(QLatin1String("ASCII names: ")))
            lines << line;
    }
    return lines;
}

} // namespace

// Runs whole commands and compares exit code, standard output, standard error and what reached the
// modules. A typical test builds a Bench, adds modules, presets registers, calls run or on1 and
// then looks at the result. Exit codes recur throughout: 0 success, 1 usage or unusable file, 2 no
// reply, 3 exception reply, 4 bad reply, 5 port not opened, 6 refused value or difference, 7
// output not written.
class TestCli : public QObject
{
    Q_OBJECT

private slots:
    void getShowsTheWindowsText_data()
    {
        // The row gives a register's raw content and the text a read must print for it. Registers
        // of a second channel or later output are the first one's plus an offset: channel 2 is +
        // 1, output 3 is + 2.
        QTest::addColumn<QString>("args");
        QTest::addColumn<int>("reg");
        QTest::addColumn<int>("value");
        QTest::addColumn<QString>("shown");
        using namespace kvtsim::regs;
        QTest::newRow("baud") << "get baud" << int(BaudCode) << 11 << "115200";
        // The int casts matter: Qt Test requires a value of exactly the column's type, and a bare
        // register constant is not an int, while a constant + 1 already is.
        QTest::newRow("parity") << "get parity" << int(ParityCode) << 2 << "EVEN";
        QTest::newRow("stop") << "get stop" << int(StopBitCode) << 2 << "2.0";
        QTest::newRow("address") << "get address" << int(StationAddress) << 1 << "1";
        QTest::newRow("input type ch2") << "get input-type --ch 2" << InputType + 1 << 0x42 << "4~20mA";
        QTest::newRow("input type ch1") << "get input-type --ch 1" << int(InputType) << 0x20 << "0~15mV";
        QTest::newRow("rate") << "get rate --ch 1" << int(UpdateRate) << 6 << "1000HZ";
        // 0xFFFB is -5 as a signed word; an offset is shown as it is, while for the lower limit
        // below the same word is in tenths and shows as -0.5.
        QTest::newRow("offset") << "get offset --ch 2" << FullScaleOffset + 1 << 0xFFFB << "-5";
        QTest::newRow("upper tenths") << "get upper --ch 1" << int(UpperLimit) << 1005 << "100.5";
        QTest::newRow("lower negative") << "get lower --ch 2" << LowerLimit + 1 << 0xFFFB << "-0.5";
        QTest::newRow("output counts") << "get output --out 3" << OutputValue + 2 << 4001 << "4001";
        // With --electrical 200 counts make one unit: 4001 / 200 = 20.005. Without it the row
        // above shows the counts.
        QTest::newRow("output electrical") << "get output --out 3 --electrical" << OutputValue + 2 << 4001 << "20.005";
        QTest::newRow("source") << "get source --out 4" << OutputSource + 3 << 2 << "CH2";
        QTest::newRow("output limit") << "get out-upper --out 2" << OutputUpper + 1 << 125 << "12.5";
        // The lowest signed word: -32768 tenths.
        QTest::newRow("output lower") << "get out-lower --out 1" << int(OutputLower) << 0x8000 << "-3276.8";
        QTest::newRow("interval") << "get interval" << int(LoggingInterval) << 3600 << "3600";
    }
    void getShowsTheWindowsText()
    {
        QFETCH(QString, args);
        QFETCH(int, reg);
        QFETCH(int, value);
        QFETCH(QString, shown);
        Bench b;
        b.add();
        // Written into the module's memory before the command, so the text can't come from a
        // default.
        b.setReg(quint16(reg), quint16(value));
        const Result r = b.on1(words(args));
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringList{shown});
        // The same in JSON, with the channel or output it belongs to.
        const Result j = b.on1(words(args) << QStringLiteral("--json"));
        const QJsonObject o = QJsonDocument::fromJson(j.out.value(0).toUtf8()).object();
        // Numbers as JSON numbers, list entries as their texts ("115200", "2.0" stay texts).
        bool number = false;
        // Whether the text looks like a number does not settle its JSON type: "115200" and "2.0"
        // parse as numbers but are entries of lists, so the setting's name decides.
        const double x = shown.toDouble(&number);
        const bool list = args.contains(QLatin1String("baud")) || args.contains(QLatin1String("parity"))
            || args.contains(QLatin1String("stop")) || args.contains(QLatin1String("input-type"))
            || args.contains(QLatin1String("rate")) || args.contains(QLatin1String("source"));
        if (number && !list) {
            QVERIFY2(o.value(QStringLiteral("value")).isDouble(), qPrintable(j.out.value(0)));
            QCOMPARE(o.value(QStringLiteral("value")).toDouble(), x);
        } else {
            QVERIFY2(o.value(QStringLiteral("value")).isString(), qPrintable(j.out.value(0)));
            QCOMPARE(o.value(QStringLiteral("value")).toString(), shown);
        }
        // The channel is taken from the last word, so rows with --ch have to keep its number at
        // the end.
        if (args.contains(QStringLiteral("--ch")))
            QCOMPARE(o.value(QStringLiteral("ch")).toInt(), args.section(' ', -1).toInt());
    }

    void getReadOnlyValues()
    {
        SimOptions o;
        o.settings.hardwareId = 0xBEEF;
        Bench b;
        b.add(o);
        // 0xBEEF is 48879; the ID is printed in decimal.
        QCOMPARE(b.on1({QStringLiteral("get"), QStringLiteral("id")}).out, QStringList{QStringLiteral("48879")});
        // The position is compared with the module's own register, since its value is not fixed by
        // the test.
        QCOMPARE(b.on1({QStringLiteral("get"), QStringLiteral("position")}).out,
                 QStringList{QString::number(b.reg(kvt::logging::RecordPosition.reg))});
        // The clock as the module keeps it, second from its own register.
        QCOMPARE(b.on1({QStringLiteral("sync-clock")}).out, QStringList{QStringLiteral("2024-03-06 09:05:07")});
        const Result c = b.on1({QStringLiteral("get"), QStringLiteral("clock")});
        QCOMPARE(c.code, 0);
        // The clock was set to second 7 just before, and it may have moved on by one second until
        // it is read.
        QVERIFY2(QRegularExpression(QStringLiteral("^24年3月6日9时5分[78]秒$")).match(c.out.value(0)).hasMatch(),
                 qPrintable(c.out.value(0)));
        // In JSON: the display text beside the moment in ISO 8601.
        const Result j = b.on1({QStringLiteral("get"), QStringLiteral("clock"), QStringLiteral("--json")});
        const QJsonObject clock = QJsonDocument::fromJson(j.out.value(0).toUtf8()).object();
        QVERIFY2(QRegularExpression(QStringLiteral("^24年3月6日9时5分([78])秒$"))
                     .match(clock.value(QStringLiteral("text")).toString())
                     .hasMatch(),
                 qPrintable(j.out.value(0)));
        QVERIFY2(QRegularExpression(QStringLiteral("^2024-03-06T09:05:0[78]$"))
                     .match(clock.value(QStringLiteral("time")).toString())
                     .hasMatch(),
                 qPrintable(j.out.value(0)));
        // Both texts of one reading have to show the same second: the last digit of the ISO time
        // against the digit in front of the closing 秒.
        QCOMPARE(clock.value(QStringLiteral("time")).toString().right(1),
                 clock.value(QStringLiteral("text")).toString().right(2).left(1));
        const QJsonObject id =
            QJsonDocument::fromJson(b.on1(words(QStringLiteral("get id --json"))).out.value(0).toUtf8()).object();
        QCOMPARE(id.value(QStringLiteral("value")), QJsonValue(48879));
        // The moment comes back in ISO form as well. Its seconds are exact here because it is the
        // time that was written, not one read later.
        const QJsonObject sync =
            QJsonDocument::fromJson(b.on1(words(QStringLiteral("sync-clock --json"))).out.value(0).toUtf8()).object();
        QCOMPARE(sync.value(QStringLiteral("time")).toString(), QStringLiteral("2024-03-06T09:05:07"));
    }

    void setWritesTheRegister_data()
    {
        // The reverse of getShowsTheWindowsText: the text goes in and the register is compared.
        // Both tables share pairs such as 4~20mA and 0x42, so each direction checks the other.
        QTest::addColumn<QString>("args");
        QTest::addColumn<int>("reg");
        QTest::addColumn<int>("value");
        using namespace kvtsim::regs;
        QTest::newRow("input type by its text") << "set input-type 4~20mA --ch 2" << InputType + 1 << 0x42;
        // List entries are matched without regard to case, so pt1000 finds its entry.
        QTest::newRow("input type, any case") << "set input-type pt1000 --ch 1" << int(InputType) << 0x01;
        QTest::newRow("rate") << "set rate 1000HZ --ch 1" << int(UpdateRate) << 6;
        QTest::newRow("negative offset") << "set offset -5 --ch 1" << int(FullScaleOffset) << 0xFFFB;
        // 25.5 rounds to the even 26, then 26 x 10 = 260. Scaling first would have written 255.
        QTest::newRow("limit rounds before the tenths") << "set upper 25.5 --ch 1" << int(UpperLimit) << 260;
        // 12.5 rounds to the even 12 and gives 120.
        QTest::newRow("limit, half to even") << "set lower 12.5 --ch 2" << LowerLimit + 1 << 120;
        QTest::newRow("output counts") << "set output 4000 --out 1" << int(OutputValue) << 4000;
        // 20.005 x 200 = 4001; the register holds counts whichever way the value was given.
        QTest::newRow("output electrical") << "set output 20.005 --out 2 --electrical" << OutputValue + 1 << 4001;
        QTest::newRow("source") << "set source CH2 --out 2" << OutputSource + 1 << 2;
        // -50 x 10 = -500, which is 0xFE0C as a word.
        QTest::newRow("output limit") << "set out-lower -50 --out 4" << OutputLower + 3 << 0xFE0C;
        QTest::newRow("interval") << "set interval 3600" << int(LoggingInterval) << 3600;
        QTest::newRow("parity") << "set parity EVEN" << int(ParityCode) << 2;
        QTest::newRow("stop") << "set stop 2.0" << int(StopBitCode) << 2;
        QTest::newRow("baud") << "set baud 115200" << int(BaudCode) << 11;
        QTest::newRow("address") << "set address 7" << int(StationAddress) << 7;
    }
    void setWritesTheRegister()
    {
        QFETCH(QString, args);
        QFETCH(int, reg);
        QFETCH(int, value);
        Bench b;
        b.add();
        // The wire is the point: no read to find an echo first.
        const Result r = b.on1(words(args + QStringLiteral(" --echo off")));
        QVERIFY2(r.code == 0, qPrintable(r.errText()));
        // Read from the module's memory and not through the tool, so a fault shared by set and get
        // can't hide.
        QCOMPARE(int(b.reg(quint16(reg))), value);
        QCOMPARE(b.requestCount(), 1); // a write is not read back
    }

    void refusedValuesNeverReachTheLine_data()
    {
        // The reason is a part of the message; the exit code is 6 throughout.
        QTest::addColumn<QString>("args");
        QTest::addColumn<QString>("reason");
        // clang-format off
        QTest::newRow("limit times ten beyond 16 bits") << "set upper 3277 --ch 1" << "Invalid or out-of-range value!";
        QTest::newRow("not a number") << "set offset abc --ch 1" << "Invalid or out-of-range value!";
        QTest::newRow("offset beyond 16 bits") << "set offset 40000 --ch 2" << "Invalid or out-of-range value!";
        QTest::newRow("interval below 0") << "set interval -1" << "Invalid or out-of-range value!";
        QTest::newRow("output electrical beyond") << "set output 400 --out 1 --electrical" << "Invalid or out-of-range value!";
        // 43000 is an entry that get may show, but set doesn't offer it, so the wording differs
        // from that for an unknown entry.
        QTest::newRow("baud the window does not offer") << "set baud 43000" << "not offered";
        QTest::newRow("not in the list") << "set input-type PT99 --ch 1" << "not one of";
        QTest::newRow("parity not in the list") << "set parity MARK" << "NONE, ODD, EVEN";
        // The message ends with the accepted range. 3276 is the last whole number whose tenfold
        // fits a signed word.
        QTest::newRow("what a limit takes") << "set upper 99999 --ch 1"
                                            << "upper 99999 refused: Invalid or out-of-range value! (accepted: -3276 … 3276 after rounding to a whole number)";
        QTest::newRow("baud: no rate") << "set baud 不支持" << "accepted: 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200";
        QTest::newRow("baud: the rates it takes") << "set baud 56000" << "accepted: 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200";
        // clang-format on
    }
    void refusedValuesNeverReachTheLine()
    {
        QFETCH(QString, args);
        QFETCH(QString, reason);
        Bench b;
        b.add();
        // No --echo is given, so an accepted set would first read to find an echo. The count of 0
        // below shows that the refusal comes even before that read.
        const Result r = b.on1(words(args));
        QCOMPARE(r.code, 6);
        QCOMPARE(r.err.size(), 1);
        QVERIFY2(r.errText().contains(reason), qPrintable(r.errText()));
        // Without this wait a request still on its way would be missed and the count would be 0
        // for the wrong reason.
        b.settle();
        QCOMPARE(b.requestCount(), 0);
    }

    void usageErrors_data()
    {
        // Each row holds a whole command line with its port, as one of them is about the port
        // missing; that is why the test calls run and not on1.
        QTest::addColumn<QString>("args");
        QTest::addColumn<QString>("message");
        // clang-format off
        QTest::newRow("unknown command") << "frobnicate --port 1" << "unknown command";
        QTest::newRow("channel setting without --ch") << "get upper --port 1" << "--ch 1|2";
        QTest::newRow("--ch 3") << "get upper --ch 3 --port 1" << "--ch 1|2";
        QTest::newRow("output setting with --ch") << "get source --ch 1 --port 1" << "--out 1..4";
        // The option is known and get takes it, but it has a meaning for the output value alone,
        // so the combination is refused.
        QTest::newRow("--electrical off the output value") << "get source --out 1 --electrical --port 1" << "--electrical";
        QTest::newRow("read-only setting") << "set id 5 --port 1" << "read only";
        QTest::newRow("unknown setting") << "get colour --port 1" << "unknown setting";
        // Options are checked per command: --count belongs to watch, and read refuses it instead
        // of ignoring it.
        QTest::newRow("option of another command") << "read temp --count 3 --port 1" << "takes no --count";
        QTest::newRow("bad parity") << "read temp --parity mark --port 1" << "--parity";
        QTest::newRow("rate the line can't take") << "read temp --baud 56000 --port 1" << "--baud";
        QTest::newRow("no port") << "read temp" << "no port";
        // Three of the six date and time fields are given.
        QTest::newRow("lookup needs six fields") << "lookup 24 3 6 --port 1" << "wrong number";
        QTest::newRow("bad hex") << "raw 01 XX --port 1" << "hex text";
        QTest::newRow("unknown option") << "read temp --colour --port 1" << "unknown option";
        // clang-format on
    }
    void usageErrors()
    {
        QFETCH(QString, args);
        QFETCH(QString, message);
        Bench b;
        b.add();
        const Result r = b.run(words(args));
        // Code 1 keeps a mistake on the command line apart from a refused value, which gives 6.
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err.size(), 1);
        QVERIFY2(r.errText().contains(message), qPrintable(r.errText()));
        b.settle();
        QCOMPARE(b.requestCount(), 0);
    }

    void readLiveValues()
    {
        Bench b;
        // Channel indexes of the simulation count from 0, so 1 breaks CH2. The fault must not
        // spoil the command: the exit code stays 0 and CH1 keeps its value.
        b.add().setSensorFault(1, true);
        for (const bool wide : {false, true}) {
            QStringList args = words(QStringLiteral("read temp"));
            if (wide)
                args << QStringLiteral("--wide");
            const Result r = b.on1(args);
            QCOMPARE(r.code, 0);
            QCOMPARE(r.out.size(), 2);
            // The decimals are optional here, because read prints a number without trailing zeros,
            // unlike the fixed decimals of watch.
            const QRegularExpression ch1(QStringLiteral("^CH1 (-?\\d+(\\.\\d+)?)$"));
            const auto m = ch1.match(r.out[0]);
            QVERIFY2(m.hasMatch(), qPrintable(r.out[0]));
            const double t = m.captured(1).toDouble();
            // The simulated temperature isn't a fixed number, so a plausible range is checked.
            QVERIFY2(t > 15 && t < 35, qPrintable(r.out[0]));
            QCOMPARE(r.out[1], QStringLiteral("CH2 Error"));
        }
        // One channel, AD value, 16 and 32 bits: the requests the window sends.
        QCOMPARE(b.on1(words(QStringLiteral("read ad ch1"))).code, 0);
        QCOMPARE(b.lastRequest(), kvt::test::frame(QStringLiteral("01 03 01 90 00 01")));
        const Result wide = b.on1(words(QStringLiteral("read ad ch2 --wide --json")));
        // A wide value takes two registers of 16 bits, so the count in the request is 2; the
        // 16-bit read above asks for 1.
        QCOMPARE(b.lastRequest(), kvt::test::frame(QStringLiteral("01 03 03 36 00 02")));
        const QJsonObject o = QJsonDocument::fromJson(wide.out.value(0).toUtf8()).object();
        // A channel in error is present with the value null, while a channel not asked for has no
        // key at all. QJsonValue tells the two apart: a missing key is undefined, not null.
        QVERIFY(o.value(QStringLiteral("ch2")).isNull());
        QCOMPARE(o.value(QStringLiteral("faults")).toArray(), QJsonArray{QStringLiteral("ch2")});
        QVERIFY(!o.contains(QStringLiteral("ch1")));
        // Numbers as JSON numbers, the same as the text shows; no fault, an empty list.
        const Result t = b.on1(words(QStringLiteral("read temp ch1 --json")));
        const QJsonObject ot = QJsonDocument::fromJson(t.out.value(0).toUtf8()).object();
        QVERIFY2(ot.value(QStringLiteral("ch1")).isDouble(), qPrintable(t.out.value(0)));
        const double t1 = ot.value(QStringLiteral("ch1")).toDouble();
        QVERIFY2(t1 > 15 && t1 < 35, qPrintable(t.out.value(0)));
        QCOMPARE(ot.value(QStringLiteral("faults")).toArray(), QJsonArray());
    }

    // A channel set up so that its reading is exact: its converter clamped at full scale by the
    // largest offset, so the value is lower + 1.2 x (upper - lower), in tenths.
    void watchCsvHasFixedDecimals_data()
    {
        // With limits 10 and 210 the reading is 10 + 1.2 x 200 = 250 tenths, so 25.0; with 11 and
        // 211 it is 251, so 25.1. The pair shows that a whole number keeps its decimal.
        QTest::addColumn<int>("lower");
        QTest::addColumn<int>("upper");
        QTest::addColumn<bool>("wide");
        QTest::addColumn<QString>("fields");
        QTest::addColumn<double>("ch1");
        QTest::addColumn<double>("ad1");
        QTest::newRow("25") << 10 << 210 << false << "25.0,,30000," << 25.0 << 30000.0;
        QTest::newRow("25.1") << 11 << 211 << false << "25.1,,30000," << 25.1 << 30000.0;
        // Wide readings carry two decimals, and the AD value has ten times the resolution: 300000
        // for 30000.
        QTest::newRow("25, wide") << 10 << 210 << true << "25.00,,300000," << 25.0 << 300000.0;
        QTest::newRow("25.1, wide") << 11 << 211 << true << "25.10,,300000," << 25.1 << 300000.0;
    }
    void watchCsvHasFixedDecimals()
    {
        QFETCH(int, lower);
        QFETCH(int, upper);
        QFETCH(bool, wide);
        QFETCH(QString, fields);
        QFETCH(double, ch1);
        QFETCH(double, ad1);
        Bench b;
        // CH2 is put in error so that the empty fields are checked in the same row: "25.0,,30000,"
        // has ch2 and ad2 empty.
        b.add().setSensorFault(1, true);
        using namespace kvtsim::regs;
        b.setReg(InputType, 0x42); // 4~20mA: the limits scale the value
        // The largest offset a signed word holds; it drives the converter to its stop and takes
        // the simulated sensor's variation out of the result.
        b.setReg(FullScaleOffset, 32767);
        b.setReg(LowerLimit, quint16(lower));
        b.setReg(UpperLimit, quint16(upper));
        // One reading at once: --interval 0 leaves no beat to wait for, --count 1 ends the watch
        // after it.
        QStringList args = words(QStringLiteral("watch --interval 0 --count 1 --ad"));
        if (wide)
            args << QStringLiteral("--wide");
        const Result r = b.on1(args);
        QVERIFY2(r.code == 0, qPrintable(r.errText()));
        QCOMPARE(
            r.out,
            (QStringList{QStringLiteral("time,ch1,ch2,ad1,ad2"), QStringLiteral("2024-03-06T09:05:07.000,") + fields}));

        // JSON output has no header line, so one poll gives one line. The option is appended to
        // args itself, which is not used afterwards.
        const Result j = b.on1(args << QStringLiteral("--json"));
        QCOMPARE(j.out.size(), 1);
        const QJsonObject o = QJsonDocument::fromJson(j.out[0].toUtf8()).object();
        QVERIFY2(o.value(QStringLiteral("ch1")).isDouble(), qPrintable(j.out[0]));
        // In JSON the decimals are not fixed: the value is a number, and 25.0 and 25 are the same
        // one.
        QCOMPARE(o.value(QStringLiteral("ch1")).toDouble(), ch1);
        QCOMPARE(o.value(QStringLiteral("ad1")).toDouble(), ad1);
        QVERIFY(o.value(QStringLiteral("ch2")).isNull());
        QVERIFY(o.value(QStringLiteral("ad2")).isNull());
        QCOMPARE(o.value(QStringLiteral("faults")).toArray(), QJsonArray{QStringLiteral("ch2")});
        QCOMPARE(o.value(QStringLiteral("time")).toString(), QStringLiteral("2024-03-06T09:05:07.000"));
    }

    void lineFailures_data()
    {
        // Every way a command can fail has its own exit code, so that a script can tell a silent
        // line (2) from a garbled one (4), a refusal by the module (3) or a port that won't open
        // (5).
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QString>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // clang-format off
        QTest::newRow("no reply") << "no-reply" << "get address --timeout 150" << 2 << "no reply within 150 ms";
        QTest::newRow("bad crc") << "crc" << "get address" << 4 << "CRC";
        // The module is there and works, but a request to another station gets no answer, which
        // looks just like a missing module.
        QTest::newRow("another station") << "" << "get address --address 9 --timeout 150" << 2 << "no reply";
        QTest::newRow("unmapped register") << "" << "raw 01 03 00 20 00 01" << 3 << "02: illegal data address";
        QTest::newRow("unknown function") << "" << "raw 01 04 00 00 00 01" << 3 << "01: illegal function";
        QTest::newRow("missing port") << "" << "get address --port 9" << 5 << "no such port";
        QTest::newRow("missing device") << "" << "get address --port /dev/kvt-none" << 5 << "no such port";
        QTest::newRow("usage") << "" << "get colour" << 1 << "unknown setting colour";
        QTest::newRow("refused value") << "" << "set upper 4000 --ch 1" << 6 << "upper 4000 refused: ";
        // The folder doesn't exist, so this fails on the output side with 7 although the module
        // would answer.
        QTest::newRow("output folder missing") << "" << "dump /nonexistent-kvt4410/x.json" << 7 << "cannot write /nonexistent-kvt4410/x.json: ";
        // clang-format on
    }
    void lineFailures()
    {
        QFETCH(QString, fault);
        QFETCH(QString, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        Bench b;
        SimModule &s = b.add();
        // Both faults are set from the row's word, so an empty word leaves a module that answers
        // properly.
        s.setNoReply(fault == QLatin1String("no-reply"));
        s.setCorruptCrc(fault == QLatin1String("crc"));
        QStringList a = words(args);
        // A row that names its own port is about that port; the others get port 1.
        if (!a.contains(QStringLiteral("--port")))
            a << QStringLiteral("--port") << QStringLiteral("1");
        const Result r = b.run(a);
        QCOMPARE(r.code, code);
        QCOMPARE(r.err.size(), 1);
        QVERIFY2(r.errText().contains(message), qPrintable(r.errText()));
        // In an exception reply the function code has its top bit set: 03 becomes 83 and 04
        // becomes 84. The code follows, then two checksum bytes.
        if (code == 3) // the exception reply itself is shown
            QVERIFY2(QRegularExpression(QStringLiteral("^01 8[34] 0[12] [0-9A-F]{2} [0-9A-F]{2}$"))
                         .match(r.out.value(0))
                         .hasMatch(),
                     qPrintable(r.out.value(0)));

        // With --json the failure is one object on stdout, as a port list gives each port's.
        const Result j = b.run(a << QStringLiteral("--json"));
        QCOMPARE(j.code, code);
        QCOMPARE(j.out.size(), 1);
        const QJsonObject o = QJsonDocument::fromJson(j.out[0].toUtf8()).object();
        QCOMPARE(o.value(QStringLiteral("ok")), QJsonValue(false));
        // The exit code is repeated inside the object, so it isn't lost when several results are
        // collected.
        QCOMPARE(o.value(QStringLiteral("exit")), QJsonValue(code));
        // The object's message is the line on standard error without the program's name, so the
        // two can't drift apart.
        QCOMPARE(QStringLiteral("kvt4410-cli: ") + o.value(QStringLiteral("message")).toString(), j.errText());
        if (code == 3) { // the exception reply and its code
            QCOMPARE(o.value(QStringLiteral("reply")).toString(), r.out.value(0));
            // Characters 6 and 7 are the third byte: in "01 83 02 .." that is "02", read as hex.
            QCOMPARE(o.value(QStringLiteral("exception")).toInt(), r.out.value(0).mid(6, 2).toInt(nullptr, 16));
        }
    }

    // A file that can't be written is known before the module is read; dump - is stdout.
    void dumpRefusesAnUnwritableFolderFirst_data()
    {
        // The paths are relative to a temporary folder that holds a folder "sub" and an empty file
        // "plain".
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("why");
        QTest::newRow("missing folder") << "no/such/x.json"
                                        << "no folder ";
        QTest::newRow("a file as the folder") << "plain/x.json"
                                              << " is not a folder";
        QTest::newRow("a folder as the file") << "sub"
                                              << "it is a folder";
    }
    void dumpRefusesAnUnwritableFolderFirst()
    {
        QFETCH(QString, file);
        QFETCH(QString, why);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("sub")));
        QFile plain(dir.filePath(QStringLiteral("plain")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        Bench b;
        b.add();
        const Result r = b.on1({QStringLiteral("dump"), dir.filePath(file)});
        QCOMPARE(r.code, 7);
        QCOMPARE(r.err.size(), 1);
        // The full path has to be named and then the cause, which differs by row.
        QVERIFY2(r.err[0].startsWith(QStringLiteral("kvt4410-cli: cannot write %1: ").arg(dir.filePath(file)))
                     && r.err[0].contains(why),
                 qPrintable(r.errText()));
        b.settle();
        QCOMPARE(b.requestCount(), 0);
        // Nothing may be left behind by the attempt, such as an empty or temporary file. The list
        // comes sorted by name.
        QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
                 (QStringList{QStringLiteral("plain"), QStringLiteral("sub")}));
    }

    void dumpToStdout()
    {
        QTemporaryDir dir;
        Bench b;
        b.add();
        const QString file = dir.filePath(QStringLiteral("a.json"));
        QCOMPARE(b.on1({QStringLiteral("dump"), file}).code, 0);
        // The current folder is changed so that a file wrongly named "-" would land where it is
        // looked for below. It belongs to the whole process, so it is put back before the first
        // comparison that could leave the function.
        const QString cwd = QDir::currentPath();
        QDir::setCurrent(dir.path());
        const Result r = b.on1({QStringLiteral("dump"), QStringLiteral("-")});
        const Result j = b.on1({QStringLiteral("dump"), QStringLiteral("-"), QStringLiteral("--json")});
        QDir::setCurrent(cwd);
        QCOMPARE(r.code, 0);
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("-"))));
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The captured output is a list of lines without their ends, so the line breaks are put
        // back before it is compared with the file.
        QCOMPARE(r.out.join(QLatin1Char('\n')) + QLatin1Char('\n'), QString::fromUtf8(f.readAll()));
        QCOMPARE(j.out, r.out); // the configuration is JSON already: nothing else on stdout
        // A list of ports has no one stdout to share.
        const Result l =
            b.run({QStringLiteral("dump"), QStringLiteral("-"), QStringLiteral("--port"), QStringLiteral("1,2")});
        // Refused as a usage error; the missing port 2 plays no part, since that would not give 1.
        QCOMPARE(l.code, 1);
    }

    // An output that fails ends the command: a watch stops polling, whatever its count.
    void watchStopsWhenItsOutputFails()
    {
        Bench b;
        b.add();
        int lines = 0;
        // Standard output starts to fail once three lines are out: the header and two rows. The
        // watch must then stop, so two polls reach the module instead of fifty.
        b.outFailure = [&lines] { return lines >= 3 ? QStringLiteral("No space left on device") : QString(); };
        // The hook counts the lines as they are written; outFailure reads the same counter, so
        // both refer to a variable that outlives the run.
        b.onOut = [&lines] { ++lines; };
        const Result r = b.on1(words(QStringLiteral("watch --interval 10 --count 50")));
        QCOMPARE(r.code, 7);
        QCOMPARE(r.err,
                 QStringList{QStringLiteral("kvt4410-cli: cannot write standard output: No space left on device")});
        QCOMPARE(r.out.size(), 3); // the header and two rows
        b.settle();
        QCOMPARE(b.requestCount(), 2);
    }

    // --out: the lines go to the file and stdout stays quiet; with --rotate each reading goes to
    // the file of its own clock hour or day, each CSV file with its header.
    void watchOutFollowsTheClock_data()
    {
        // %1 stands for the temporary folder. In the files column an entry with a colon is a time,
        // any other starts a new file.
        QTest::addColumn<QString>("args");
        QTest::addColumn<QStringList>("files"); // name, then its lines after the header, per file
        // clang-format off
        QTest::newRow("hourly") << "--out %1/w.csv --rotate hourly"
            << QStringList{"w-20240306-09.csv", "09:59:59.300", "09:59:59.700", "w-20240306-10.csv", "10:00:00.100", "10:00:00.500"};
        QTest::newRow("daily, JSON, no extension") << "--out %1/w --rotate daily --json"
            << QStringList{"w-20240306.jsonl", "09:59:59.300", "09:59:59.700", "10:00:00.100", "10:00:00.500"};
        QTest::newRow("one file") << "--out %1/w.csv"
            << QStringList{"w.csv", "09:59:59.300", "09:59:59.700", "10:00:00.100", "10:00:00.500"};
        // clang-format on
    }
    void watchOutFollowsTheClock()
    {
        QFETCH(QString, args);
        QFETCH(QStringList, files);
        QTemporaryDir dir;
        Bench b;
        b.add();
        // Chosen just before the hour: with 400 ms between readings the times are 09:59:59.300,
        // .700, 10:00:00.100 and .500, so two fall on each side.
        const QDateTime start(QDate(2024, 3, 6), QTime(9, 59, 59, 300));
        const qint64 t0 = b.clock.now();
        // Here the tool's local time has to move. It is tied to the bench's clock, on which the
        // beat runs too, so the stamps come out exact to the millisecond.
        b.now = [&b, start, t0] { return start.addMSecs(b.clock.now() - t0); };
        const Result r = b.on1(words(QStringLiteral("watch --interval 400 --count 4 ") + args.arg(dir.path())));
        QCOMPARE(r.code, 0);
        // With --out nothing goes to standard output, not even the header.
        QVERIFY(r.out.isEmpty());
        QVERIFY(r.err.isEmpty());
        const bool json = args.contains(QStringLiteral("--json"));
        QMap<QString, QStringList> want; // file: the times of its readings
        QString name;
        for (const QString &e : files) {
            // Times are added to the file named last. The other branch both sets the name and
            // creates its entry, so a file without readings would still be expected.
            if (e.contains(QLatin1Char(':')))
                want[name] << e;
            else
                want[name = e];
        }
        // The keys of a QMap come sorted, and so does the folder's list of files, so the two can
        // be compared directly at the end.
        const QStringList names = want.keys();
        for (const QString &file : names) {
            QFile f(dir.filePath(file));
            QVERIFY(f.open(QIODevice::ReadOnly));
            QStringList lines = QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'));
            // Splitting a text that ends with a line break leaves an empty last part; anything
            // else there would be a line cut short.
            QCOMPARE(lines.takeLast(), QString()); // whole lines only
            if (!json)
                QCOMPARE(lines.takeFirst(), QStringLiteral("time,ch1,ch2"));
            QCOMPARE(lines.size(), want[file].size());
            for (int i = 0; i < lines.size(); ++i) {
                const QString time = QStringLiteral("2024-03-06T") + want[file][i];
                if (json)
                    QCOMPARE(
                        QJsonDocument::fromJson(lines[i].toUtf8()).object().value(QStringLiteral("time")).toString(),
                        time);
                else
                    QVERIFY2(lines[i].startsWith(time + QLatin1Char(',')), qPrintable(lines[i]));
            }
        }
        // No further file may exist, such as one under the plain name when the watch is rotated.
        QCOMPARE(QDir(dir.path()).entryList(QDir::Files), names);
    }

    // A log that can't be written is known before the module is asked anything (exit 7);
    // --rotate without --out, or with another word, is a usage error.
    void watchOutRefusals_data()
    {
        // Both the arguments and the message contain %1, filled with the same temporary folder.
        QTest::addColumn<QString>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // clang-format off
        QTest::newRow("under a file")      << "--out %1/file/w.csv" << 7 << "kvt4410-cli: cannot write %1/file/w.csv: ";
        QTest::newRow("a folder")          << "--out %1"            << 7 << "kvt4410-cli: cannot write %1: ";
        QTest::newRow("rotate, no out")    << "--rotate daily"      << 1 << "kvt4410-cli: --rotate needs --out FILE";
        QTest::newRow("rotate weekly")     << "--out %1/w.csv --rotate weekly" << 1 << "kvt4410-cli: --rotate takes hourly or daily";
        // clang-format on
    }
    void watchOutRefusals()
    {
        QFETCH(QString, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        QTemporaryDir dir;
        // A plain file stands where the path needs a folder, which fails for any user, unlike a
        // folder made read-only, which would not stop root.
        QFile blocker(dir.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        Bench b;
        b.add();
        const Result r = b.on1(words(QStringLiteral("watch --count 2 ") + args.arg(dir.path())));
        QCOMPARE(r.code, code);
        QCOMPARE(r.err.size(), 1);
        QVERIFY2(r.err.first().startsWith(message.arg(dir.path())), qPrintable(r.err.first()));
        // Not even the header may come out on standard output when the log was refused.
        QVERIFY(r.out.isEmpty());
        b.settle();
        QCOMPARE(b.requestCount(), 0);
    }

    // The serial layer's cause of a failed open, in the tool's own words.
    void heldPortIsInUse()
    {
        Bench b;
        b.add();
        // A second serial object in this process takes the device first, so the tool meets a port
        // already held.
        kvt::QtSerialLib holder(kvt::PortTable::fromList(QStringLiteral("1=") + b.sim().devicePath()));
        QCOMPARE(holder.sio_open(1), 0);
        const Result r = b.on1(words(QStringLiteral("get address")));
        QCOMPARE(r.code, 5);
        QCOMPARE(
            r.err,
            QStringList{
                QStringLiteral("kvt4410-cli: cannot open %1: in use by another program").arg(b.sim().devicePath())});
        // Once it is released the same command succeeds, so the holder was the cause of the
        // failure.
        holder.sio_close(1);
        QCOMPARE(b.on1(words(QStringLiteral("get address"))).code, 0);
    }

    void openFailureWords_data()
    {
        // Where the cause is known the system's own words are ignored; "x" is given to show that.
        // They are used for Other, if there are any.
        QTest::addColumn<int>("cause");
        QTest::addColumn<QString>("system");
        QTest::addColumn<QString>("words");
        // clang-format off
        QTest::newRow("no such port") << int(kvt::OpenCause::NoSuchPort) << "x" << "no such port";
        QTest::newRow("in use") << int(kvt::OpenCause::InUse) << "x" << "in use by another program";
        QTest::newRow("access") << int(kvt::OpenCause::AccessDenied) << "x"
                                << "permission denied (join the dialout group: sudo usermod -aG dialout $USER, then log in again)";
        QTest::newRow("other, the system's words") << int(kvt::OpenCause::Other) << "Input/output error" << "Input/output error";
        QTest::newRow("other, no words") << int(kvt::OpenCause::Other) << "" << "the system refused to open it";
        // None means that opening itself reported no cause, yet the port could not be used; the
        // general sentence serves.
        QTest::newRow("settings refused") << int(kvt::OpenCause::None) << "" << "the system refused to open it";
        // clang-format on
    }
    void openFailureWords()
    {
        QFETCH(int, cause);
        QFETCH(QString, system);
        QFETCH(QString, words);
        QCOMPARE(kvt::cli::OpenFailureText(kvt::OpenCause(cause), system), words);
    }

    void retriesSendAgain()
    {
        Bench b;
        b.add().setNoReply(true);
        // Two retries mean three requests in all: the first and two more. The code stays that of a
        // missing reply.
        const Result r = b.on1(words(QStringLiteral("get address --timeout 100 --retries 2")));
        QCOMPARE(r.code, 2);
        b.settle();
        QCOMPARE(b.requestCount(), 3);
    }

    void verboseShowsTheTraffic()
    {
        Bench b;
        b.add();
        // The traffic goes to standard error, so standard output stays fit for a script: just the
        // value.
        const Result r = b.on1(words(QStringLiteral("get address --verbose")));
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringList{QStringLiteral("1")});
        QCOMPARE(r.err,
                 (QStringList{QStringLiteral("Sent: "), QStringLiteral("01 03 00 1E 00 01 E4 0C"),
                              QStringLiteral("Received: "),
                              kvt::GetHEXString(kvt::WithCRC(kvt::test::hex(QStringLiteral("01 03 02 00 01"))))}));
    }

    // --decode puts each reply in words: below its frame with --verbose, after its hex for raw.
    void decodeSaysWhatCame_data()
    {
        QTest::addColumn<QString>("args");
        QTest::addColumn<QStringList>("out");
        QTest::addColumn<QStringList>("err");
        // The expected reply is built from its five bytes with the checksum added, then written as
        // the tool writes hex.
        const QString reply = kvt::GetHEXString(kvt::WithCRC(kvt::test::hex(QStringLiteral("01 03 02 00 01"))));
        const QStringList traffic{QStringLiteral("Sent: "), QStringLiteral("01 03 00 1E 00 01 E4 0C"),
                                  QStringLiteral("Received: "), reply};
        // clang-format off
        QTest::newRow("verbose") << "get address --verbose --decode" << QStringList{"1"} << (traffic + QStringList{"read address -> 1"});
        QTest::newRow("verbose without decode") << "get address --verbose" << QStringList{"1"} << traffic;
        // On its own --decode changes nothing for get: there is no frame shown that it could
        // explain.
        QTest::newRow("decode without verbose") << "get address --decode" << QStringList{"1"} << QStringList();
        QTest::newRow("raw") << "raw 01 03 00 1e 00 01 --decode" << QStringList{reply, "read address -> 1"} << QStringList();
        // For raw an exception still prints its bytes and, with --decode, its meaning. The failure
        // line on standard error comes as well.
        QTest::newRow("raw exception") << "raw 01 03 00 20 00 01 --decode" << QStringList{"01 83 02 C0 F1", "exception 02: illegal data address"}
                                       << QStringList{"kvt4410-cli: exception reply 02: illegal data address"};
        // clang-format on
    }
    void decodeSaysWhatCame()
    {
        QFETCH(QString, args);
        QFETCH(QStringList, out);
        QFETCH(QStringList, err);
        Bench b;
        b.add();
        const Result r = b.on1(words(args));
        QCOMPARE(r.out, out);
        QCOMPARE(r.err, err);
    }

    void rawPrintsTheReply()
    {
        Bench b;
        b.add();
        // Six bytes are typed in mixed case and without a checksum; the tool adds it, or the
        // module would not answer. The reply is printed with its own.
        const Result r = b.on1(words(QStringLiteral("raw 01 03 00 1e 00 01")));
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, QStringList{QStringLiteral("01 03 02 00 01 79 84")});
    }

    // The module takes its stored settings at its restart and is deaf meanwhile; restart comes
    // back only once it answers at those settings, so the next command finds it.
    void restartWaitsUntilTheModuleAnswersAgain()
    {
        Bench b;
        SimOptions o;
        // A strict module answers only at the line settings it has in force, so asking it at the
        // old ones after the restart would get no reply.
        o.strictLine = true;
        b.add(o);
        // The three writes change stored settings alone, so each of them still works at the old
        // rate and address. --echo off keeps each at one request, which the index below counts on.
        for (const char *cmd : {"set baud 19200 --echo off", "set stop 2.0 --echo off", "set address 7 --echo off"}) {
            const Result w = b.on1(words(QLatin1String(cmd)));
            QVERIFY2(w.code == 0, qPrintable(w.errText()));
        }
        const qint64 t0 = b.clock.now();
        const Result r = b.on1({QStringLiteral("restart")});
        const qint64 took = b.clock.now() - t0;
        QVERIFY2(r.code == 0, qPrintable(r.errText()));
        // Three writes, four reads of the stored settings and one of the hardware ID, then the restart.
        QCOMPARE(b.requests[0]->at(8).at(0).toByteArray(), kvt::test::frame(QStringLiteral("01 06 00 25 5A A5")));
        // Its answer at the new settings is the last request: station 7, with its hardware ID.
        QCOMPARE(b.lastRequest(), kvt::test::frame(QStringLiteral("07 03 00 21 00 01")));
        // Code 6 is 19200: the stored settings are now the ones in force.
        QCOMPARE(b.sim().registers().active().baudCode, quint16(6));
        QVERIFY(!b.sim().registers().isRestarting(b.sim().nowMs()));
        const QRegularExpression line(QStringLiteral("^module answered again after (\\d+\\.\\d\\d) s$"));
        const auto m = line.match(r.out.value(0));
        QVERIFY2(m.hasMatch() && r.out.size() == 1, qPrintable(r.out.join('\n')));
        // The simulated module is deaf for a second after a restart, so a shorter time would mean
        // that the tool took an answer from before it.
        QVERIFY2(m.captured(1).toDouble() >= 1.0, qPrintable(r.out[0]));
        // The printed time is checked against the bench's clock as well, so it can't be made up by
        // the tool.
        QVERIFY2(took >= 1000, qPrintable(QString::number(took)));
        // The next command at once, with a short time-out.
        const Result next = b.on1(words(QStringLiteral("get address --baud 19200 --stop 2 --address 7 --timeout 150")));
        // A time-out of 150 ms would fail if restart had come back while the module was still
        // deaf.
        QVERIFY2(next.code == 0, qPrintable(next.errText()));
        QCOMPARE(next.out, QStringList{QStringLiteral("7")});
    }

    // Two modules on one line: a dump of station 1 cloned onto station 5 with its line settings
    // leaves 5 at its own address, and a restart takes only station 5's own answer.
    void applyWithCommKeepsTheStationAddress()
    {
        QTemporaryDir dir;
        Bench b;
        SimOptions o;
        // One simulated device answers as two stations, each with its own stored settings and
        // hardware ID.
        o.stations = {1, 5};
        b.add(o);
        const QString file = dir.filePath(QStringLiteral("one.json"));
        QCOMPARE(b.on1({QStringLiteral("dump"), file}).code, 0);
        const QStringList at5 = {QStringLiteral("--address"), QStringLiteral("5")};
        // The file comes from station 1, so its address differs from the station it is written to;
        // writing it would put two modules on one address.
        const Result a = b.on1(QStringList{QStringLiteral("apply"), file, QStringLiteral("--with-comm")} + at5);
        QVERIFY2(a.code == 0, qPrintable(a.errText()));
        QVERIFY2(a.err.contains(QStringLiteral(
                     "kvt4410-cli: station address kept at 5 (the file has 1; --with-address writes it)")),
                 qPrintable(a.errText()));
        const Result r = b.on1(QStringList{QStringLiteral("restart")} + at5);
        QVERIFY2(r.code == 0, qPrintable(r.errText()));
        // The answer has to come from station 5 after its second of silence. Station 1 answers all
        // the time and would have given a shorter time.
        QVERIFY2(r.out.value(0).startsWith(QStringLiteral("module answered again after 1.")),
                 qPrintable(r.out.value(0)));
        // The scan shows from outside that both addresses are still in use and no other has
        // appeared.
        const Result scan = b.on1(words(QStringLiteral("scan --addresses 1-9")));
        QCOMPARE(scan.out, (QStringList{QStringLiteral("station 1"), QStringLiteral("station 5")}));
        // Asked for, the address is written; never on a list of ports.
        QCOMPARE(b.run(QStringList{QStringLiteral("apply"), file, QStringLiteral("--with-comm"),
                                   QStringLiteral("--with-address"), QStringLiteral("--port"), QStringLiteral("1,2")})
                     .code,
                 1);
        // --with-address needs --with-comm; alone it is a usage error.
        QCOMPARE(b.on1({QStringLiteral("apply"), file, QStringLiteral("--with-address")}).code, 1);
        const Result w = b.on1(
            QStringList{QStringLiteral("apply"), file, QStringLiteral("--with-comm"), QStringLiteral("--with-address")}
            + at5);
        QVERIFY2(w.code == 0, qPrintable(w.errText()));
        // Now both are station 1: a restart of it hears the other module first, and says so.
        const Result twice = b.on1(QStringList{QStringLiteral("restart")} + at5);
        // Station 5 has address 1 stored and is asked to restart under its old address. The tool
        // then asks address 1 and the other module replies with ID 0x1234, not 0x1235; without the
        // ID this would pass as success.
        QCOMPARE(twice.code, 4);
        QCOMPARE(twice.err,
                 QStringList{QStringLiteral(
                     "kvt4410-cli: another module answered at address 1 (hardware ID 0x1234, expected 0x1235)")});
    }

    // A watch outlives its failed polls: each is a row without values, named on stderr once for
    // each run of failures, counted at the end; the first failure's class is the exit code.
    void watchKeepsPollingThroughMissedReplies_data()
    {
        QTest::addColumn<QString>("pattern"); // one character a poll: . answered, x not
        QTest::addColumn<QString>("options");
        QTest::addColumn<int>("code");
        QTest::addColumn<QStringList>("err");
        // A template: arg puts in the number of the poll, counted from 1.
        const QString miss = QStringLiteral("kvt4410-cli: poll %1: no reply within 150 ms");
        // clang-format off
        QTest::newRow("every third dropped") << "..x..x" << "" << 2
            << QStringList{miss.arg(3), miss.arg(6), "kvt4410-cli: 2 of 6 polls failed"};
        // A run of failures is named at its first poll, number 2, while the closing count still
        // has all three.
        QTest::newRow("a run of three, named once") << ".xxx.." << "" << 2
            << QStringList{miss.arg(2), "kvt4410-cli: 3 of 6 polls failed"};
        QTest::newRow("all answered") << "......" << "" << 0 << QStringList{};
        // Here the first failure ends the watch, so the message has no poll number and no count
        // follows.
        QTest::newRow("--stop-on-error: as before") << "..x..." << "--stop-on-error" << 2
            << QStringList{"kvt4410-cli: no reply within 150 ms"};
        // clang-format on
    }
    void watchKeepsPollingThroughMissedReplies()
    {
        QFETCH(QString, pattern);
        QFETCH(QString, options);
        QFETCH(int, code);
        QFETCH(QStringList, err);
        Bench b;
        SimModule &sim = b.add();
        int seen = 0;
        // The module is made mute or not as each request arrives, before it replies to it. This
        // ties the pattern to polls by order and not by time, which holds as long as a poll is one
        // request.
        QObject::connect(&sim, &SimModule::requestReceived, [&] {
            sim.setNoReply(seen < pattern.size() && pattern[seen] == QLatin1Char('x'));
            ++seen;
        });
        const Result r = b.on1(words(QStringLiteral("watch --interval 100 --count 6 --timeout 150 ") + options));
        QCOMPARE(r.code, code);
        QCOMPARE(r.err, err);
        const bool stops = options.contains(QLatin1String("stop"));
        // With --stop-on-error the rows end before the first failed poll: for "..x..." that is 2.
        // Otherwise each poll has a row. The header adds one line.
        const int rows = stops ? int(pattern.indexOf(QLatin1Char('x'))) : int(pattern.size());
        QCOMPARE(r.out.size(), rows + 1);
        const QRegularExpression good(QStringLiteral("^2024-03-06T09:05:07\\.000,-?\\d+\\.\\d,-?\\d+\\.\\d$"));
        for (int i = 0; i < rows; ++i) {
            // A failed poll keeps its time and leaves the values empty, so the row has as many
            // fields as the others.
            if (pattern[i] == QLatin1Char('x'))
                QCOMPARE(r.out[i + 1], QStringLiteral("2024-03-06T09:05:07.000,,"));
            else
                QVERIFY2(good.match(r.out[i + 1]).hasMatch(), qPrintable(r.out[i + 1]));
        }
        // In JSON the failed row names why.
        if (code == 2 && !stops) {
            // The pattern has to start again for the second run, as the counter went on from the
            // first.
            seen = 0;
            const Result j = b.on1(words(QStringLiteral("watch --interval 100 --count 6 --timeout 150 --json")));
            QCOMPARE(j.code, 2);
            // Without a header the line's index is the poll's index, counted from 0.
            const QJsonObject o =
                QJsonDocument::fromJson(j.out.value(int(pattern.indexOf(QLatin1Char('x')))).toUtf8()).object();
            QCOMPARE(o.value(QStringLiteral("ch1")), QJsonValue(QJsonValue::Null));
            QCOMPARE(o.value(QStringLiteral("error")).toString(), QStringLiteral("no reply within 150 ms"));
        }
    }

    void valuesAsTheRegisterHoldsThem()
    {
        Bench b;
        b.add();
        // The output's register holds unsigned counts: a negative current would wrap to 324.68 mA.
        const Result neg = b.on1(words(QStringLiteral("set output -3 --electrical --out 1")));
        QCOMPARE(neg.code, 6);
        // The tool's range for an electrical output ends at 0 below and at 65535 / 200 = 327.675
        // above.
        QVERIFY2(neg.errText().contains(QStringLiteral("0 … 327.675")), qPrintable(neg.errText()));
        QCOMPARE(b.on1(words(QStringLiteral("set output 327.675 --electrical --out 1"))).code, 0);
        // The top of the range must arrive as a full word: 327.675 x 200 = 65535.
        QCOMPARE(b.reg(kvt::output::Value.reg), quint16(65535));
        QCOMPARE(b.on1(words(QStringLiteral("set output 0 --electrical --out 1"))).code, 0);
        QCOMPARE(b.reg(kvt::output::Value.reg), quint16(0));
        // "written": what was sent after rounding, as a read would show it.
        const auto written = [&](const QString &args) {
            // Runs a set in JSON and takes out the one field under comparison.
            const Result r = b.on1(words(args + QStringLiteral(" --json")));
            return QJsonDocument::fromJson(r.out.value(0).toUtf8()).object().value(QStringLiteral("written"));
        };
        // 12.7 is rounded to 13 and stored as 130 tenths; the answer gives 13, not the number
        // typed.
        QCOMPARE(written(QStringLiteral("set upper 12.7 --ch 1")), QJsonValue(13));
        QCOMPARE(b.reg(kvt::input::UpperLimit.reg), quint16(130));
        // A list entry is given back in its own spelling, whatever case was typed.
        QCOMPARE(written(QStringLiteral("set parity even")), QJsonValue(QStringLiteral("EVEN")));
        // 12.0001 x 200 = 2400.02, sent as 2400, which reads as 12.
        QCOMPARE(written(QStringLiteral("set output 12.0001 --electrical --out 3")), QJsonValue(12));
    }

    // A typo in the port table ends the run before any port is opened; a device path needs no table.
    void portTableErrorsAreUsageErrors()
    {
        Bench b;
        b.add();
        // The list names port 1 twice; its first entry is a working module, so the tool could go
        // on if it took the first match.
        b.portList = QStringLiteral("1=%1,1=/dev/kvt-other").arg(b.sim().devicePath());
        const QString error = QStringLiteral(
            "kvt4410-cli: KVT4410_PORTS: entry 2 \"1=/dev/kvt-other\": port 1 is listed twice (entry 1 has it)");
        // Commands with one port, with a list, with none and with a search all have to stop at the
        // same message.
        for (const QString &args : {QStringLiteral("get address --port 1"), QStringLiteral("ports"),
                                    QStringLiteral("get address --port 1,2"), QStringLiteral("detect")}) {
            const Result r = b.run(words(args));
            QCOMPARE(r.code, 1);
            QCOMPARE(r.err, QStringList{error});
        }
        b.settle();
        QCOMPARE(b.requestCount(), 0);
        // The faulty list is still set, but a port given by its path never looks at it.
        QCOMPARE(
            b.run({QStringLiteral("get"), QStringLiteral("address"), QStringLiteral("--port"), b.sim().devicePath()})
                .code,
            0);
    }

    void argumentsAreTakenOnlyAsMeant_data()
    {
        // An empty err column means that nothing may be written to standard error. The code can be
        // 0 with a message, as the broadcast rows show.
        QTest::addColumn<QString>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("err");
        // clang-format off
        QTest::newRow("-- before a negative value") << "set offset --ch 1 --port 1 -- -5" << 0 << "";
        // -5 is taken as a value, not as an unknown option, even without the -- in front.
        QTest::newRow("a negative value as it is") << "set offset -5 --ch 1 --port 1" << 0 << "";
        QTest::newRow("an option twice") << "get address --port 1 --port 2" << 1 << "kvt4410-cli: --port given twice (see --help)";
        QTest::newRow("a word too many") << "ports extra" << 1 << "kvt4410-cli: ports takes no arguments: not understood: extra (see ports --help)";
        QTest::newRow("words too many") << "get address baud --port 1" << 1 << "kvt4410-cli: get takes at most 1 argument(s): not understood: baud (see get --help)";
        QTest::newRow("a list for one port") << "watch --port 1-2" << 1 << "kvt4410-cli: watch works on one port at a time";
        QTest::newRow("a list for one port, with commas") << "raw 01 03 00 1E 00 01 --port 1,2" << 1 << "kvt4410-cli: raw works on one port at a time";
        QTest::newRow("dump to stdout on a list") << "dump - --port 1,2" << 1 << "kvt4410-cli: dump - writes one module to standard output: name a file for a list of ports";
        QTest::newRow("broadcast on a list") << "get address --address 0 --port 1,2" << 1 << "kvt4410-cli: --address 0 (every module on a line) is refused on a list of ports: give one port";
        // A read at address 0 works with one module on the line, so it is a warning and not a
        // refusal.
        QTest::newRow("broadcast read") << "get interval --address 0 --port 1" << 0 << "kvt4410-cli: address 0: every module on the line answers; connect only one";
        QTest::newRow("broadcast write") << "set interval 77 --address 0 --port 1" << 0 << "kvt4410-cli: broadcast: sent to every module, no reply expected";
        // A near setting is suggested for uper; for fan in the next row none is close enough and
        // the hint is left out.
        QTest::newRow("unknown setting, the near one named") << "get uper --port 1" << 1 << "kvt4410-cli: unknown setting uper; did you mean upper? (see get --help)";
        QTest::newRow("unknown setting, nothing near") << "set fan 5 --port 1" << 1 << "kvt4410-cli: unknown setting fan (see set --help)";
        // clang-format on
    }
    void argumentsAreTakenOnlyAsMeant()
    {
        QFETCH(QString, args);
        QFETCH(int, code);
        QFETCH(QString, err);
        Bench b;
        // Two modules, so that a list of ports 1,2 is valid in itself and a refusal is due to the
        // command.
        b.add();
        b.add();
        const Result r = b.run(words(args));
        QCOMPARE(r.code, code);
        QCOMPARE(r.err, err.isEmpty() ? QStringList() : QStringList{err});
        b.settle();
        if (code != 0)
            QCOMPARE(b.requestCount(0) + b.requestCount(1), 0);
        // Both spellings of the negative value have to write the same word, -5 as 0xFFFB.
        if (args.contains(QLatin1String("set offset")))
            QCOMPARE(b.reg(kvt::input::FullScaleOffset.reg), quint16(0xFFFB));
        if (args.startsWith(QLatin1String("set interval"))) { // sent once, its reply let go
            QCOMPARE(b.requestCount(), 1);
            QCOMPARE(b.reg(kvt::logging::Interval.reg), quint16(77));
        }
    }

    // Which commands work a list of ports side by side, and which refuse one before opening any.
    void portListsOnlyForCommandsThatWorkThem_data()
    {
        // Lists the commands by name, so a new one needs a row here. DIR stands for a temporary
        // folder, put in by the test.
        QTest::addColumn<QString>("args");
        QTest::addColumn<bool>("takesList");
        // clang-format off
        QTest::newRow("ports") << "ports" << false;
        QTest::newRow("read") << "read temp" << true;
        QTest::newRow("get") << "get address" << true;
        QTest::newRow("set") << "set interval 5" << true;
        QTest::newRow("restart") << "restart" << true;
        QTest::newRow("sync-clock") << "sync-clock" << true;
        QTest::newRow("logging") << "logging on" << false;
        QTest::newRow("lookup") << "lookup 24 1 2 3 4 5" << false;
        QTest::newRow("dump") << "dump DIR/conf.json" << true;
        QTest::newRow("apply") << "apply DIR/conf.json" << true;
        QTest::newRow("watch") << "watch --count 1" << false;
        QTest::newRow("detect") << "detect" << false;
        QTest::newRow("probe") << "probe 127.0.0.1" << false;
        QTest::newRow("scan") << "scan" << false;
        QTest::newRow("raw") << "raw 01 03 00 1E 00 01" << false;
        QTest::newRow("monitor") << "monitor" << false;
        // clang-format on
    }
    void portListsOnlyForCommandsThatWorkThem()
    {
        QFETCH(QString, args);
        QFETCH(bool, takesList);
        QTemporaryDir dir;
        Bench b; // ports that are not there: a list's runs end at once, each on its own
        // Neither device exists, so no run can succeed; what is tested is whether the list is
        // accepted, not what the command does.
        b.extraPorts = {{1, dir.filePath(QStringLiteral("none-1"))}, {2, dir.filePath(QStringLiteral("none-2"))}};
        // Taken before the replacement below, which changes args in place.
        const QString command = args.section(QLatin1Char(' '), 0, 0);
        const Result r = b.run(words(args.replace(QStringLiteral("DIR"), dir.path()) + QStringLiteral(" --port 1,2")));
        if (takesList) {
            QVERIFY2(!r.out.isEmpty(), qPrintable(r.errText()));
            // The closing count appears once the list was accepted and every port had its own run.
            QCOMPARE(r.out.last(), QStringLiteral("0 of 2 ports ok"));
        } else {
            QCOMPARE(r.code, 1);
            QCOMPARE(r.err, QStringList{QStringLiteral("kvt4410-cli: %1 works on one port at a time").arg(command)});
        }
    }

    void restartThatIsNeverAnswered()
    {
        Bench b;
        b.add();
        // Deaf for a second: a shorter wait ends with exit 2.
        const Result r = b.on1(words(QStringLiteral("restart --wait 400")));
        QCOMPARE(r.code, 2);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(r.err, QStringList{QStringLiteral("kvt4410-cli: no reply within 400 ms after the restart")});
        // A wait that is no number is a usage error.
        QCOMPARE(b.on1(words(QStringLiteral("restart --wait x"))).code, 1);
    }

    void loggingAndLookup()
    {
        Bench b;
        b.add();
        // The frames written are the point: no read to find an echo first.
        QCOMPARE(b.on1(words(QStringLiteral("logging on --echo off"))).code, 0);
        // Switching on and off are single writes to one register, 1 for on and 0 for off.
        QCOMPARE(b.lastRequest(), kvt::test::frame(QStringLiteral("01 06 00 17 00 01")));
        QCOMPARE(b.on1(words(QStringLiteral("logging off --echo off"))).code, 0);
        QCOMPARE(b.lastRequest(), kvt::test::frame(QStringLiteral("01 06 00 17 00 00")));
        // Any other word is refused before a request goes out; the count of 4 further down depends
        // on that.
        QCOMPARE(b.on1(words(QStringLiteral("logging maybe"))).code, 1);

        const Result r = b.on1(words(QStringLiteral("lookup 2024 3 6 9 5 7 --echo off")));
        QCOMPARE(r.code, 0);
        // Two logging writes, then the lookup's own write and read. The word "maybe" adds none.
        QCOMPARE(b.requestCount(), 4);
        // Index 2 is the lookup's multiple write: three registers, six bytes. Each byte holds two
        // decimal digits, so the year 2024 goes out as 24 and the hour 9 as 09.
        QCOMPARE(b.requests[0]->at(2).at(0).toByteArray(),
                 kvt::test::frame(QStringLiteral("01 10 00 14 00 03 06 24 03 06 09 05 07")));
        // The result is read back from the first of the registers just written, one word.
        QCOMPARE(b.lastRequest(), kvt::test::frame(QStringLiteral("01 03 00 14 00 01")));
        QCOMPARE(r.out, QStringList{QString::number(b.reg(kvt::reg::LookupTime))});
    }

    void watchPrintsCsvOnABeat()
    {
        Bench b;
        // Index 0 is CH1, so this time the first field of each pair is empty.
        b.add().setSensorFault(0, true);
        // On the bench's clock, which the tool's beat runs on.
        const qint64 t0 = b.clock.now();
        const Result r = b.on1(words(QStringLiteral("watch --interval 60 --count 3 --ad")));
        const qint64 took = b.clock.now() - t0;
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.size(), 4);
        QCOMPARE(r.out[0], QStringLiteral("time,ch1,ch2,ad1,ad2"));
        // A fault is an empty field; a temperature has its one decimal, an AD value none.
        const QRegularExpression line(QStringLiteral("^2024-03-06T09:05:07\\.000,,-?\\d+\\.\\d,,-?\\d+$"));
        for (int i = 1; i < 4; ++i)
            QVERIFY2(line.match(r.out[i]).hasMatch(), qPrintable(r.out[i]));
        // Three polls have two intervals of 60 ms between them, 120 ms at least.
        QVERIFY2(took >= 120, qPrintable(QString::number(took)));
        // With --ad each poll sends two reads, one for the temperatures and one for the AD values:
        // 3 x 2.
        QCOMPARE(b.requestCount(), 6);
    }

    // The quiet time after each poll lies inside a longer interval: it costs the watch nothing.
    // At --interval 0 it is waited after each poll; --guard 0 drops it.
    void watchGuardHidesInItsInterval_data()
    {
        QTest::addColumn<QString>("args");
        // Limits in milliseconds for all five polls together.
        QTest::addColumn<int>("least");
        QTest::addColumn<int>("most");
        // 5 polls at 9600 bit/s: about 23 ms of line time each (request, reply, turnaround).
        QTest::newRow("interval 100") << "--interval 100" << 400 << 400 + 30 + 25;
        // Without an interval each poll costs its line time and the quiet time. 5 x 20 = 100 ms is
        // the floor, 5 x (30 + 25) = 275 ms the ceiling.
        QTest::newRow("interval 0") << "--interval 0" << 5 * 20 << 5 * (30 + 25);
        // Without the quiet time the ceiling drops to 5 x 30 = 150 ms.
        QTest::newRow("interval 0, guard 0") << "--interval 0 --guard 0" << 0 << 5 * 30;
    }
    void watchGuardHidesInItsInterval()
    {
        QFETCH(QString, args);
        QFETCH(int, least);
        QFETCH(int, most);
        Bench b;
        b.add();
        // Both times come from the bench's clock, so a busy machine should not stretch the result
        // as wall time would.
        const qint64 t0 = b.clock.now();
        const Result r = b.on1(words(QStringLiteral("watch --count 5 ") + args));
        const qint64 took = b.clock.now() - t0;
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out.size(), 6);
        QVERIFY2(took >= least && took <= most, qPrintable(QString::number(took)));
    }

    // An adapter that gives back every request: reads and writes (03, 06, 10) read the same
    // values and write the same registers as on a clean line, with the echo known or found by
    // the first read; an echo that is not the request is a collision.
    void echoingAdapter_data()
    {
        // The expected message doubles as a switch: "noise" is no text of the tool but tells the
        // test to stop after the read.
        QTest::addColumn<int>("echo");     // bytes the adapter gives back; -1 none
        QTest::addColumn<QString>("mode"); // --echo
        QTest::addColumn<int>("exit");
        QTest::addColumn<QString>("message");
        // clang-format off
        QTest::newRow("no echo, auto") << -1 << "auto" << 0 << "";
        QTest::newRow("no echo, off") << -1 << "off" << 0 << "";
        QTest::newRow("echo, on") << int(SimOptions::kEchoAll) << "on" << 0 << "";
        QTest::newRow("echo, auto") << int(SimOptions::kEchoAll) << "auto" << 0 << "";
        // An echo cut to three bytes does not match the request. With --echo on that is an error,
        // exit 4, and nothing further is run.
        QTest::newRow("three bytes of the echo, on") << 3 << "on" << 4 << "kvt4410-cli: echo differs from the request (bus collision?)";
        // Not taken as an echo: bytes ahead of a read's reply are skipped as noise, as always.
        QTest::newRow("three bytes of the echo, auto") << 3 << "auto" << 0 << "noise";
        QTest::newRow("echo, taken as none") << int(SimOptions::kEchoAll) << "off" << 0 << "noise";
        // clang-format on
    }
    void echoingAdapter()
    {
        QFETCH(int, echo);
        QFETCH(QString, mode);
        QFETCH(int, exit);
        QFETCH(QString, message);
        Bench b;
        SimOptions o;
        o.echoBytes = echo;
        b.add(o);
        // A known value that is not a default, so the read can't pass by reading the echo or an
        // untouched register.
        b.setReg(kvt::logging::Interval.reg, 3600);
        // A read first, then a single and a multiple write in the same run of each kind of command.
        const QStringList echoArg{QStringLiteral("--echo"), mode};
        const Result get = b.on1(words(QStringLiteral("get interval")) + echoArg);
        // The code applies to this first read; rows that expect a failure end here.
        QCOMPARE(get.code, exit);
        if (exit != 0) {
            QVERIFY2(get.errText().startsWith(message), qPrintable(get.errText()));
            return;
        }
        QCOMPARE(get.out, QStringList{QStringLiteral("3600")});
        if (message == QLatin1String("noise"))
            return;
        // A lookup is a multiple write and a read in one run, so the echo has to be taken off
        // twice.
        const Result lookup = b.on1(words(QStringLiteral("lookup 2024 3 6 9 5 7")) + echoArg);
        QCOMPARE(lookup.code, 0);
        QCOMPARE(lookup.out, QStringList{QString::number(b.reg(kvt::reg::LookupTime))});
        // A run that starts with a single write reads first when the echo is not told: the
        // echo is then taken off and the reply behind it is the write's.
        const int before = b.requestCount();
        const Result set = b.on1(words(QStringLiteral("set interval 60")) + echoArg);
        QVERIFY2(set.code == 0, qPrintable(set.errText()));
        // With auto, set costs one extra read to learn about the echo; with the mode given, the
        // write goes out alone.
        QCOMPARE(b.requestCount() - before, mode == QLatin1String("auto") ? 2 : 1);
        QCOMPARE(b.reg(kvt::logging::Interval.reg), quint16(60));
        QCOMPARE(b.on1(words(QStringLiteral("get interval")) + echoArg).out, QStringList{QStringLiteral("60")});
    }

    // An echoing adapter with no module behind it: a read and a write both get no reply.
    void echoWithNoModule()
    {
        Bench b;
        SimOptions o;
        o.echoBytes = SimOptions::kEchoAll;
        // The module records requests and echoes them, but never replies, which looks like an
        // adapter with nothing behind it.
        b.add(o).setNoReply(true);
        // An echo must not be mistaken for an answer. The reply to a single write equals its
        // request, so for the set below the echo alone would look like success.
        QCOMPARE(b.on1(words(QStringLiteral("get interval --echo on --timeout 100"))).code, 2);
        QCOMPARE(b.on1(words(QStringLiteral("set interval 60 --echo on --timeout 100"))).code, 2);
        // Not told: the read before the write gets the echo alone, and the write is never sent
        // (this module would carry it out without a word).
        b.setReg(kvt::logging::Interval.reg, 3600);
        const int before = b.requestCount();
        const Result set = b.on1(words(QStringLiteral("set interval 60 --timeout 100")));
        QCOMPARE(set.code, 2);
        QCOMPARE(set.err, QStringList{QStringLiteral("kvt4410-cli: no reply within 100 ms")});
        // The one request is the read that looks for an echo; the write is held back after its
        // failure.
        QCOMPARE(b.requestCount() - before, 1);
        QCOMPARE(b.lastRequest(), kvt::test::frame(QStringLiteral("01 03 00 1E 00 01")));
        // The register is unchanged, which confirms from the module's side that no write arrived.
        QCOMPARE(b.reg(kvt::logging::Interval.reg), quint16(3600));
    }

    void dumpThenApplyClonesAModule()
    {
        QTemporaryDir dir;
        Bench b;
        b.add();
        // The second module differs in address, rate and parity, so the copied line settings can
        // be seen in its stored values.
        SimOptions other;
        other.settings.address = 7;
        other.settings.baudCode = 6;
        other.settings.parityCode = 1;
        b.add(other);
        // Module 1 configured through the tool itself.
        for (const QString &cmd :
             {QStringLiteral("set input-type 4~20mA --ch 2"), QStringLiteral("set rate 600HZ --ch 1"),
              QStringLiteral("set offset -12 --ch 2"), QStringLiteral("set upper 250 --ch 1"),
              QStringLiteral("set lower -40 --ch 2"), QStringLiteral("set source CH1 --out 2"),
              QStringLiteral("set output 800 --out 3"), QStringLiteral("set out-upper 150 --out 4"),
              QStringLiteral("set interval 15"), QStringLiteral("set stop 2.0"), QStringLiteral("set parity EVEN")}) {
            const Result r = b.on1(words(cmd));
            QVERIFY2(r.code == 0, qPrintable(cmd + QLatin1String(": ") + r.errText()));
        }
        const QString fileA = dir.filePath(QStringLiteral("a.json")), fileB = dir.filePath(QStringLiteral("b.json"));
        QCOMPARE(b.on1({QStringLiteral("dump"), fileA}).code, 0);

        // The tool has to speak to the second module at its present address and rate: 7 and 19200,
        // code 6.
        const QStringList line2 = words(QStringLiteral("--port 2 --address 7 --baud 19200"));
        const Result applied = b.run(
            QStringList{QStringLiteral("apply"), fileA, QStringLiteral("--with-comm"), QStringLiteral("--with-address")}
            + line2);
        QVERIFY2(applied.code == 0, qPrintable(applied.errText() + applied.out.join('\n')));
        // Still at the old address and rate: the settings just written are stored but not in force
        // until a restart.
        QCOMPARE(b.run(QStringList{QStringLiteral("dump"), fileB} + line2).code, 0);

        // The hardware ID is removed because it belongs to the module and is bound to differ
        // between the two files.
        const auto load = [](const QString &path) {
            QFile f(path);
            f.open(QIODevice::ReadOnly);
            QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
            o.remove(QStringLiteral("id"));
            return o;
        };
        const QJsonObject a = load(fileA), c = load(fileB);
        // Two files that failed to load would both be empty objects and compare equal; this rules
        // that out.
        QVERIFY(!a.isEmpty());
        QCOMPARE(a.value(QStringLiteral("channels"))
                     .toArray()
                     .at(1)
                     .toObject()
                     .value(QStringLiteral("input-type"))
                     .toString(),
                 QStringLiteral("4~20mA"));
        // Output 2 follows CH1: its value is live, not part of the configuration.
        QVERIFY(!a.value(QStringLiteral("outputs")).toArray().at(1).toObject().contains(QStringLiteral("output")));
        // Output 3 keeps its own set value, so unlike output 2 it has one in the file, written as
        // text.
        QCOMPARE(
            a.value(QStringLiteral("outputs")).toArray().at(2).toObject().value(QStringLiteral("output")).toString(),
            QStringLiteral("800"));
        // Apart from the ID the two files must be equal: what dump writes, apply restores in full.
        QCOMPARE(c, a);
        // Stored on the second module, to take effect at its restart.
        QCOMPARE(b.sim(1).registers().stored().address, quint16(1));
        QCOMPARE(b.sim(1).registers().stored().parityCode, quint16(2));
    }

    void applyChecksTheFileFirstAndReportsDifferences()
    {
        QTemporaryDir dir;
        Bench b;
        b.add();
        const QString file = dir.filePath(QStringLiteral("c.json"));
        QCOMPARE(b.on1({QStringLiteral("dump"), file}).code, 0);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QJsonObject config = QJsonDocument::fromJson(f.readAll()).object();
        f.close();
        // Qt's JSON types are values, so each level is copied out, changed and put back; changing
        // ch1 alone would not touch the document. Every call starts from the unchanged config.
        const auto withUpper = [&](const QString &v) {
            QJsonObject c = config;
            QJsonArray chs = c.value(QStringLiteral("channels")).toArray();
            QJsonObject ch1 = chs.at(0).toObject();
            ch1.insert(QStringLiteral("upper"), v);
            chs.replace(0, ch1);
            c.insert(QStringLiteral("channels"), chs);
            QFile w(file);
            w.open(QIODevice::WriteOnly | QIODevice::Truncate);
            w.write(QJsonDocument(c).toJson());
        };
        // A value the window refuses: nothing at all is written.
        withUpper(QStringLiteral("5000"));
        const int before = b.requestCount();
        Result r = b.on1({QStringLiteral("apply"), file});
        QCOMPARE(r.code, 6);
        QCOMPARE(
            r.err,
            QStringList{QStringLiteral(
                            "kvt4410-cli: %1: channels[0].upper: expected a whole number -3276..3276, found \"5000\"")
                            .arg(file)});
        // The refusal comes from the file alone: the module isn't even read.
        QCOMPARE(b.requestCount(), before);
        // Tenths can't be written (the window rounds first): the read-back shows the difference.
        withUpper(QStringLiteral("100.5"));
        r = b.on1({QStringLiteral("apply"), file});
        QCOMPARE(r.code, 6);
        // 100.5 rounds to the even 100 on writing, so the read-back differs from the file. The
        // command ends with 6, although the module did take the value.
        QCOMPARE(r.out, QStringList{QStringLiteral("differs: ch1 upper: file 100.5, module 100")});
        // Line settings stay as they are without --with-comm.
        QCOMPARE(b.lastRequest(), kvt::test::frame(QStringLiteral("01 03 00 18 00 01")));
    }

    // What apply says of a file it can't take, and what it takes besides dump's own texts.
    void applyNamesWhatIsWrong()
    {
        QTemporaryDir dir;
        Bench b;
        b.add();
        const QString file = dir.filePath(QStringLiteral("c.json"));
        QCOMPARE(b.on1({QStringLiteral("dump"), file}).code, 0);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        // The original bytes are kept, since the cases below overwrite the same file again and
        // again.
        const QByteArray dumped = f.readAll();
        f.close();
        const QJsonObject config = QJsonDocument::fromJson(dumped).object();
        const auto write = [&](const QByteArray &bytes) {
            QFile w(file);
            QVERIFY(w.open(QIODevice::WriteOnly | QIODevice::Truncate));
            w.write(bytes);
        };
        // Changes one key in a fresh copy of the dumped configuration. A negative index means that
        // the section is an object; otherwise it is an array and the index picks the element.
        const auto edited = [&](const QString &section, int index, const QString &key, const QJsonValue &v) {
            QJsonObject c = config;
            if (index < 0) {
                QJsonObject o = c.value(section).toObject();
                o.insert(key, v);
                c.insert(section, o);
            } else {
                QJsonArray arr = c.value(section).toArray();
                QJsonObject o = arr.at(index).toObject();
                o.insert(key, v);
                arr.replace(index, o);
                c.insert(section, arr);
            }
            return QJsonDocument(c).toJson();
        };
        // The optional arguments follow the file name, so one helper serves all the cases.
        const auto apply = [&](const QStringList &extra = {}) {
            return b.on1(QStringList{QStringLiteral("apply"), file} + extra);
        };

        // Cut short in its fourth line: the line, the column and the parser's reason.
        const QList<QByteArray> lines = dumped.split('\n');
        write(lines.mid(0, 3).join('\n') + '\n' + lines[3].left(8));
        int before = b.requestCount();
        Result r = apply();
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err.size(), 1);
        QVERIFY2(QRegularExpression(QStringLiteral("^kvt4410-cli: .*c\\.json: not valid JSON at line 4, column 9: .+$"))
                     .match(r.err[0])
                     .hasMatch(),
                 qPrintable(r.errText()));
        QCOMPARE(b.requestCount(), before);

        // The issue's own example, and a value of no use at all.
        write(edited(QStringLiteral("logging"), -1, QStringLiteral("interval"), QStringLiteral("abc")));
        r = apply();
        // A text or number that could have been a value but isn't acceptable gives 6. A JSON type
        // that can't be one, such as true or null below, gives 1.
        QCOMPARE(r.code, 6);
        QCOMPARE(r.err,
                 QStringList{QStringLiteral(
                                 "kvt4410-cli: %1: logging.interval: expected a whole number 0..65535, found \"abc\"")
                                 .arg(file)});
        write(edited(QStringLiteral("channels"), 1, QStringLiteral("upper"), 99999));
        r = apply();
        QCOMPARE(r.code, 6);
        // A number in the file is quoted back without quotes, a text with them, so the message
        // shows which it was.
        QCOMPARE(r.err,
                 QStringList{QStringLiteral(
                                 "kvt4410-cli: %1: channels[1].upper: expected a whole number -3276..3276, found 99999")
                                 .arg(file)});
        write(edited(QStringLiteral("channels"), 1, QStringLiteral("upper"), true));
        r = apply();
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err,
                 QStringList{QStringLiteral(
                                 "kvt4410-cli: %1: channels[1].upper: expected a whole number -3276..3276, found true")
                                 .arg(file)});
        write(edited(QStringLiteral("outputs"), 3, QStringLiteral("source"), QJsonValue()));
        r = apply();
        QCOMPARE(r.code, 1);
        QVERIFY2(
            r.errText().startsWith(QStringLiteral("kvt4410-cli: %1: outputs[3].source: expected one of: ").arg(file)),
            qPrintable(r.errText()));
        // The list of entries in the middle is not compared; the start and the end of the message
        // are enough to tell the key and what was found.
        QVERIFY2(r.errText().endsWith(QStringLiteral(", found null")), qPrintable(r.errText()));
        // None of the faulty files so far may have caused a request.
        QCOMPARE(b.requestCount(), before);

        // Numbers where dump writes texts: a limit, and a list entry by its number.
        QJsonObject c =
            QJsonDocument::fromJson(edited(QStringLiteral("logging"), -1, QStringLiteral("interval"), 42)).object();
        QJsonObject comm = c.value(QStringLiteral("comm")).toObject();
        // The stop setting is a list whose texts are like "2.0"; the number 2 is to be taken for
        // that entry.
        comm.insert(QStringLiteral("stop"), 2);
        comm.insert(QStringLiteral("colour"), QStringLiteral("red"));
        c.insert(QStringLiteral("comm"), comm);
        c.insert(QStringLiteral("extra"), 1);
        write(QJsonDocument(c).toJson());
        // A key apply does not know is a value meant and never written: refused, the near key named.
        before = b.requestCount();
        r = apply({QStringLiteral("--with-comm")});
        QCOMPARE(r.code, 1);
        // All unknown keys are reported in one run, those at the top level first, so a file needs
        // correcting once.
        QCOMPARE(r.err,
                 (QStringList{QStringLiteral("kvt4410-cli: %1: extra: unknown key").arg(file),
                              QStringLiteral("kvt4410-cli: %1: comm.colour: unknown key").arg(file)}));
        QCOMPARE(b.requestCount(), before);
        r = apply({QStringLiteral("--with-comm"), QStringLiteral("--allow-unknown")});
        QVERIFY2(r.code == 0, qPrintable(r.errText()));
        // The plain number 42 for the interval was written, though dump would have written it as
        // text.
        QCOMPARE(b.reg(kvt::logging::Interval.reg), quint16(42));
        QCOMPARE(b.sim().registers().stored().stopCode, quint16(2));
        // With --allow-unknown, unknown keys are named on stderr and otherwise ignored.
        QVERIFY2(r.err.contains(QStringLiteral("kvt4410-cli: warning: %1: unknown key extra ignored").arg(file)),
                 qPrintable(r.errText()));
        QVERIFY2(r.err.contains(QStringLiteral("kvt4410-cli: warning: %1: unknown key comm.colour ignored").arg(file)),
                 qPrintable(r.errText()));

        // format and version are checked; the version, a number in dump's file, is taken as a text too.
        c = config;
        c.insert(QStringLiteral("version"), 2);
        write(QJsonDocument(c).toJson());
        before = b.requestCount();
        r = apply();
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, QStringList{QStringLiteral("kvt4410-cli: %1: version: expected 1, found 2").arg(file)});
        // A missing version is refused as well, and reported as "nothing".
        c.remove(QStringLiteral("version"));
        write(QJsonDocument(c).toJson());
        r = apply();
        QCOMPARE(r.err, QStringList{QStringLiteral("kvt4410-cli: %1: version: expected 1, found nothing").arg(file)});
        // The version is still missing at this point, yet the message is about the format alone:
        // it is checked first.
        c.insert(QStringLiteral("format"), QStringLiteral("other"));
        write(QJsonDocument(c).toJson());
        r = apply();
        QCOMPARE(r.code, 1);
        QCOMPARE(
            r.err,
            QStringList{
                QStringLiteral("kvt4410-cli: %1: format: expected \"kvt4410-config\", found \"other\"").arg(file)});
        QCOMPARE(b.requestCount(), before);
        c = config;
        c.insert(QStringLiteral("version"), QStringLiteral("1"));
        write(QJsonDocument(c).toJson());
        r = apply();
        QVERIFY2(r.code == 0, qPrintable(r.errText()));
        // A version given as text passes without any warning.
        QCOMPARE(r.err, QStringList());
    }

    // A key mistyped names the key meant; a key given twice names both lines.
    void applyRefusesMistypedAndDoubledKeys()
    {
        QTemporaryDir dir;
        Bench b;
        b.add();
        const QString file = dir.filePath(QStringLiteral("c.json"));
        QCOMPARE(b.on1({QStringLiteral("dump"), file}).code, 0);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QByteArray dumped = f.readAll();
        f.close();
        // Writes the text and applies it. A helper with a return value can't use QVERIFY, which
        // returns without one, so a file that can't be written ends the test program.
        const auto applyText = [&](const QByteArray &text) {
            QFile w(file);
            if (!w.open(QIODevice::WriteOnly | QIODevice::Truncate))
                qFatal("cannot write %s", qPrintable(file));
            w.write(text);
            w.close();
            return b.on1({QStringLiteral("apply"), file});
        };
        const int before = b.requestCount();
        QByteArray typo = dumped;
        // The quotes are part of the search, so "out-upper" is left alone. Both channels' keys are
        // changed, and the test looks at the first message, for channels[0].
        typo.replace("\"upper\"", "\"uper\"");
        Result r = applyText(typo);
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err.value(0),
                 QStringLiteral("kvt4410-cli: %1: channels[0].uper: unknown key; did you mean channels[0].upper?")
                     .arg(file));
        // The interval's line given again two lines on.
        QList<QByteArray> lines = dumped.split('\n');
        // Finds the 0-based index of the interval's line. With no such line it would equal the
        // number of lines, which the check below catches.
        const int at =
            int(std::find_if(lines.begin(), lines.end(), [](const QByteArray &l) { return l.contains("\"interval\""); })
                - lines.begin());
        QVERIFY(at < lines.size());
        // The new line goes in ahead of the dumped one. Counted from 1, the new line is number at
        // + 1 and the dumped one at + 2, as the message has to say.
        lines.insert(at, "        \"interval\": 5,");
        r = applyText(lines.join('\n'));
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err,
                 QStringList{QStringLiteral("kvt4410-cli: %1: logging.interval is given twice, at lines %2 and %3")
                                 .arg(file)
                                 .arg(at + 1)
                                 .arg(at + 2)});
        b.settle();
        QCOMPARE(b.requestCount(), before);
    }

    // Files that never end are refused at once: a FIFO without a writer, a device, a folder, a
    // file past any configuration's size.
    void applyRefusesWhatIsNoFile_data()
    {
        // The kind serves both as the name of the file and as the word that tells the test what to
        // create; "missing" creates nothing.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("why");
        QTest::newRow("fifo") << "fifo"
                              << "a FIFO (named pipe), not a configuration written by dump";
        QTest::newRow("/dev/zero") << "/dev/zero"
                                   << "a character device, not a configuration written by dump";
        QTest::newRow("folder") << "folder"
                                << "a folder, not a configuration written by dump";
        QTest::newRow("17 MiB") << "large"
                                << "larger than 16 MiB, not a configuration written by dump";
        QTest::newRow("missing") << "missing"
                                 << "No such file or directory";
    }
    void applyRefusesWhatIsNoFile()
    {
        QFETCH(QString, kind);
        QFETCH(QString, why);
        QTemporaryDir dir;
        QString path = dir.filePath(kind);
        // Opening a FIFO that has no writer would block for good, so the type must be found out
        // before the file is opened for reading.
        if (kind == QLatin1String("fifo"))
            QCOMPARE(::mkfifo(QFile::encodeName(path).constData(), 0600), 0);
        else if (kind == QLatin1String("folder"))
            QVERIFY(QDir(dir.path()).mkdir(kind));
        else if (kind == QLatin1String("large")) {
            QFile big(path);
            QVERIFY(big.open(QIODevice::WriteOnly));
            // One MiB past the limit of 16; only the size counts.
            QVERIFY(big.resize(17 * 1024 * 1024)); // sparse: no disk spent
        } else if (kind.startsWith(QLatin1Char('/')))
            path = kind;
        Bench b;
        b.add();
        const Result r = b.on1({QStringLiteral("apply"), path});
        QCOMPARE(r.code, 1);
        QCOMPARE(r.err, QStringList{QStringLiteral("kvt4410-cli: cannot read %1: %2").arg(path, why)});
        // As for any unusable file, the module isn't asked anything.
        b.settle();
        QCOMPARE(b.requestCount(), 0);
    }

    // A module whose baud code names no rate: dump writes what it holds, and apply with its line
    // settings refuses the file before writing anything.
    void applyRefusesABaudThatIsNoRate()
    {
        QTemporaryDir dir;
        SimOptions o;
        // Code 0 stands for no rate; its entry in the list is 不支持.
        o.settings.baudCode = 0;
        Bench b;
        b.add(o); // the line is not strict: it answers at the tool's 9600
        const QString file = dir.filePath(QStringLiteral("c.json"));
        QCOMPARE(b.on1({QStringLiteral("dump"), file}).code, 0);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        const QJsonObject config = QJsonDocument::fromJson(f.readAll()).object();
        // dump does not fail over it: the file shows what the module holds.
        QCOMPARE(config.value(QStringLiteral("comm")).toObject().value(QStringLiteral("baud")).toString(),
                 QStringLiteral("不支持"));
        const int before = b.requestCount();
        const Result r = b.on1({QStringLiteral("apply"), file, QStringLiteral("--with-comm")});
        // The code is 6, as for a value that set would refuse, and the message lists the rates set
        // offers, without 43000 and 56000.
        QCOMPARE(r.code, 6);
        QCOMPARE(
            r.err,
            QStringList{
                QStringLiteral(
                    "kvt4410-cli: %1: comm.baud: expected one of: 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200, found \"不支持\"")
                    .arg(file)});
        QCOMPARE(b.requestCount(), before);
        // Without its line settings the rest of the file is applied.
        QCOMPARE(b.on1({QStringLiteral("apply"), file}).code, 0);
    }

    void portsListsTheTable()
    {
        Bench b;
        b.add();
        // The device need not exist: ports prints the table without opening anything. The gap in
        // the numbers stays, so port 4 is listed as 4.
        b.extraPorts.insert(4, QStringLiteral("/dev/ttyUSB9"));
        const Result r = b.run({QStringLiteral("ports")});
        QCOMPARE(r.code, 0);
        QCOMPARE(r.out, (QStringList{QStringLiteral("1 ") + b.sim().devicePath(), QStringLiteral("4 /dev/ttyUSB9")}));
    }

    void portTableIsListedOnlyForAPortByNumber_data()
    {
        // Listing the ports of a real system can be slow or have effects, so the counter must stay
        // at 0 where the command doesn't need the table.
        QTest::addColumn<QString>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<int>("listings");
        QTest::newRow("--port PATH") << "get address --port PATH" << 0 << 0;
        QTest::newRow("--help") << "--help" << 0 << 0;
        QTest::newRow("command help") << "get --help" << 0 << 0;
        QTest::newRow("--port N") << "get address --port 1" << 0 << 1;
        // Asked once, though the command prints all of it.
        QTest::newRow("ports") << "ports" << 0 << 1;
    }
    void portTableIsListedOnlyForAPortByNumber()
    {
        QFETCH(QString, args);
        QFETCH(int, code);
        QFETCH(int, listings);
        Bench b;
        b.add();
        int listed = 0;
        b.listings = &listed;
        // PATH stands for the module's device, known only after the bench has been built.
        const Result r = b.run(words(args.replace(QStringLiteral("PATH"), b.sim().devicePath())));
        QVERIFY2(r.code == code, qPrintable(r.errText()));
        QCOMPARE(listed, listings);
        if (args.startsWith(QLatin1String("get address")))
            QCOMPARE(r.out, QStringList{QStringLiteral("1")});
    }

    void detectFindsPortAndRate()
    {
        // Without --ports, one port after another up to the first answer: port 1 absent, port 2
        // answers only at 57600 (the refused 56000 ends only its own try), port 3 is never tried.
        Bench b;
        SimOptions o;
        o.strictLine = true;
        // 57600 comes late in the order of rates, so many tries without a reply come before the
        // hit.
        o.settings.baudCode = 10; // 57600
        b.add();                  // port 1 is in the table but gets removed below
        b.add(o);
        // Replaces the first module's entry: that module exists, but no port leads to it, which
        // the count of 0 at the end confirms.
        b.extraPorts.insert(1, QStringLiteral("/dev/kvt-absent"));
        b.extraPorts.insert(3, QStringLiteral("/dev/kvt-absent-3"));
        const Result r = b.run(words(QStringLiteral("detect")));
        QVERIFY2(r.code == 0, qPrintable(r.errText()));
        QCOMPARE(r.out,
                 QStringList{QStringLiteral("port 2 (%1) baud 57600 address 1 id 0x1234").arg(b.sim(1).devicePath())});
        // An absent port gets one try and is then left for the next, instead of being tried at
        // every rate.
        QCOMPARE(r.err.value(0), QStringLiteral("Trying: COM-1, baud rate = 300"));
        QCOMPARE(r.err.value(1), QStringLiteral("Tried: COM-1, baud rate = 300, no reply"));
        QCOMPARE(r.err.value(2), QStringLiteral("Trying: COM-2, baud rate = 300"));
        QVERIFY(r.err.contains(QStringLiteral("Tried: COM-2, baud rate = 56000, no reply")));
        QVERIFY(r.err.contains(QStringLiteral("Tried: COM-2, baud rate = 57600, answered")));
        QVERIFY(!r.err.contains(QStringLiteral("Trying: COM-3, baud rate = 300")));
        // The search asks address 0, which any station answers, and reads five registers in one
        // request, so the answer gives address and settings together.
        QCOMPARE(b.lastRequest(1), kvt::test::hex(QStringLiteral("00 03 00 00 00 05 84 18")));
        QCOMPARE(b.requestCount(0), 0);
    }

    // On an echoing adapter detection and scan take the echo off: the module is found at its
    // own rate (an echo alone answers nothing), and the port is said to echo.
    void detectAndScanOnAnEchoingLine()
    {
        Bench b;
        SimOptions o;
        o.strictLine = true;
        o.settings.baudCode = 5; // 9600
        // With the whole request coming back at every rate, a search that took any bytes for an
        // answer would stop at 300.
        o.echoBytes = SimOptions::kEchoAll;
        o.stations = {1, 5};
        b.add(o);
        const QString device = b.sim(0).devicePath();
        const Result d = b.run(words(QStringLiteral("detect")));
        QVERIFY2(d.code == 0, qPrintable(d.errText()));
        QCOMPARE(d.out, QStringList{QStringLiteral("port 1 (%1) baud 9600 address 1 id 0x1234 echo").arg(device)});
        QVERIFY(d.err.contains(QStringLiteral("Tried: COM-1, baud rate = 4800, no reply")));
        // The lines of the traffic shown for the hit: the first "Received: " is followed by its
        // frame.
        const int at = int(d.err.indexOf(QStringLiteral("Received: ")));
        QVERIFY(at > 0);
        // 0A is the byte count, ten bytes for five registers. The echo would begin with address
        // 00.
        QCOMPARE(d.err.value(at + 1).trimmed().left(8), QStringLiteral("01 03 0A")); // the answer, not the echo
        const Result j = b.run(words(QStringLiteral("detect --ports 1 --json")));
        // The ID 0x1234 is 4660 in JSON's decimal, and echo is a field of its own.
        QCOMPARE(
            j.out,
            QStringList{
                QStringLiteral("[{\"address\":1,\"baud\":9600,\"device\":\"%1\",\"echo\":true,\"id\":4660,\"port\":1}]")
                    .arg(device)});
        const Result off = b.run(words(QStringLiteral("detect --ports 1 --json --echo off --timeout 100")));
        // Told there is none, the echo is still no answer: at 300 nothing but the echo came back;
        // at 9600 the module's reply behind it is found as a reply behind line noise would be.
        QCOMPARE(off.out,
                 QStringList{QStringLiteral("[{\"address\":1,\"baud\":9600,\"device\":\"%1\",\"echo\":"
                                            "false,\"id\":4660,\"port\":1}]")
                                 .arg(device)});
        QVERIFY2(off.err.contains(QStringLiteral("Tried: COM-1, baud rate = 300, no reply")),
                 qPrintable(off.errText()));
        // The echo is reported as a line ahead of the stations. Address 1 to 6 are asked, so both
        // 1 and 5 lie inside.
        const Result sc = b.on1(words(QStringLiteral("scan --addresses 1-6")));
        QVERIFY2(sc.code == 0, qPrintable(sc.errText()));
        QCOMPARE(sc.out,
                 (QStringList{QStringLiteral("echo"), QStringLiteral("station 1"), QStringLiteral("station 5")}));
    }

    void detectReportsNothingFound()
    {
        Bench b;
        // Port 2 is in the table but absent and port 1 isn't listed at all; both count as not
        // answering, so the code is 2 and not 5.
        b.extraPorts.insert(2, QStringLiteral("/dev/kvt-absent"));
        const Result r = b.run(words(QStringLiteral("detect --ports 1-2")));
        QCOMPARE(r.code, 2);
        QVERIFY(r.out.isEmpty());
        QCOMPARE(r.err.last(), QStringLiteral("kvt4410-cli: no module answered on ports 1-2"));
    }

    // Stations 1, 5 and 9 on one line: scan lists exactly those, also at 300 bit/s, where a
    // reply takes about 0.6 s and a fixed 100 ms wait would find nothing.
    void scanListsTheStationsOfALine_data()
    {
        QTest::addColumn<QString>("args");
        QTest::newRow("every address at 9600") << "scan";
        // Two ranges that join up also check that a list of ranges is taken as one sequence.
        QTest::newRow("300 bit/s") << "scan --addresses 1-3,4-12 --baud 300";
    }
    void scanListsTheStationsOfALine()
    {
        QFETCH(QString, args);
        Bench b;
        SimOptions o;
        o.stations = {1, 5, 9};
        b.add(o);
        const Result r = b.on1(words(args));
        QVERIFY2(r.code == 0, qPrintable(r.errText()));
        QCOMPARE(r.out,
                 (QStringList{QStringLiteral("station 1"), QStringLiteral("station 5"), QStringLiteral("station 9")}));
        QVERIFY(r.err.isEmpty());
        // One read of the station address per address, in order.
        const int addresses = args.contains(QLatin1String("300")) ? 12 : 254;
        // 1-3 and 4-12 make 12 addresses; without --addresses the scan covers 1 to 254. Each gets
        // one request, with no retries.
        QCOMPARE(b.requestCount(), addresses);
        // The last address asked is the highest one, put in as two hex digits: 12 becomes 0c, 254
        // becomes fe.
        QCOMPARE(b.lastRequest(),
                 kvt::test::frame(QStringLiteral("%1 03 00 1E 00 01").arg(addresses, 2, 16, QLatin1Char('0'))));
    }

    void scanInJsonAndWithItsWaitSet()
    {
        Bench b;
        SimOptions o;
        o.stations = {1, 5, 9};
        b.add(o);
        const Result j = b.on1(words(QStringLiteral("scan --addresses 2-9 --json")));
        QCOMPARE(j.code, 0);
        // Station 1 lies outside 2-9 and is left out although it would answer.
        QCOMPARE(j.out, QStringList{QStringLiteral("[5,9]")});
        // --timeout overrides the wait: 100 ms is too short at 300 bit/s.
        const Result t = b.on1(words(QStringLiteral("scan --addresses 5 --baud 300 --timeout 100")));
        QCOMPARE(t.code, 2);
        QVERIFY(t.out.isEmpty());
        QCOMPARE(t.err.last(), QStringLiteral("kvt4410-cli: no station answered at addresses 5"));
        // Address 0 reaches every module at once, so it can't be scanned and is a usage error.
        QCOMPARE(b.on1(words(QStringLiteral("scan --addresses 0-3"))).code, 1);
    }

    // The program's own bytes: Chinese texts in UTF-8, never Latin-1 read as UTF-8 and encoded
    // again (which turns 发送 into "åé").
    void helpPrintsChineseAsUtf8_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QByteArray>("expected");
        // Taken from the English help, so it also shows that the options part was printed.
        const QByteArray send("  --verbose          every request and reply in hex on stderr "
                              "(\"Sent: \" / \"Received: \")\n");
        QTest::newRow("overview") << "" << send;
        QTest::newRow("get: the source's values")
            << "get"
            << QByteArray("      input source of an output: setpoint, CH1, CH2\n"
                          "      values: \xE8\xAE\xBE\xE5\xAE\x9A\xE5\x80\xBC, CH1, CH2\n");
        QTest::newRow("set: the source's ASCII name")
            << "set" << QByteArray("      ASCII names: setpoint = \xE8\xAE\xBE\xE5\xAE\x9A\xE5\x80\xBC\n");
        // For the other commands the common closing part is looked for; the check of the
        // characters is what counts there.
        for (const char *c : {"ports", "read", "set", "restart", "sync-clock", "logging", "lookup", "dump", "watch",
                              "detect", "scan", "raw"})
            QTest::newRow(c) << c << QByteArray("Exit codes: 0 success");
    }
    void helpPrintsChineseAsUtf8()
    {
        QFETCH(QString, command);
        QFETCH(QByteArray, expected);
        // The built program is started as a process here, because the encoding of its output
        // doesn't come into play when a command runs inside the test.
        const QString bin = qEnvironmentVariable("KVT4410_BIN_DIR");
        QVERIFY2(!bin.isEmpty(), "KVT4410_BIN_DIR is not set");
        QProcess p;
        p.start(bin + QStringLiteral("/kvt4410-cli"),
                command.isEmpty() ? QStringList{QStringLiteral("--help")}
                                  : QStringList{command, QStringLiteral("--help")});
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 0);
        const QByteArray out = p.readAllStandardOutput();
        QVERIFY2(out.contains(expected), out.constData());
        // The help's only character between U+0080 and U+00FF is ± (input types); any other one is
        // a byte of a Chinese text taken as Latin-1.
        const QString text = QString::fromUtf8(out);
        // Bytes that are not valid UTF-8 would be replaced on decoding and come out different, so
        // equality proves the encoding.
        QCOMPARE(text.toUtf8(), out);
        for (const QChar c : text)
            QVERIFY2(c.unicode() < 0x80 || c.unicode() > 0xFF || c == QChar(0xB1), qPrintable(text));
    }

    // Every entry that is not ASCII has an ASCII name: taken by set as the entry itself, and
    // printed in its place with --ascii.
    void listEntriesHaveAsciiNames_data()
    {
        QTest::addColumn<QString>("setting");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("alias");
        // The rows are made from the table of names itself, so a name added there is tested
        // without a change here.
        for (const kvt::rows::Alias &a : kvt::rows::AsciiAliases()) {
            const QString entry = QString::fromUtf8(a.entry);
            const kvt::rows::Row *row = nullptr;
            // Looks for the list that contains the entry; with several matches the last one found
            // is used.
            for (const kvt::rows::Row *r : kvt::rows::AllRows())
                if (r->kind == kvt::rows::Kind::List && r->list.items().contains(entry))
                    row = r;
            QVERIFY2(row, a.entry);
            QTest::newRow(a.ascii) << QString::fromLatin1(row->name) << entry << QString::fromLatin1(a.ascii);
        }
    }
    void listEntriesHaveAsciiNames()
    {
        QFETCH(QString, setting);
        QFETCH(QString, entry);
        QFETCH(QString, alias);
        const kvt::rows::Row &row = *kvt::rows::FindRow(setting);
        // Channel settings need a channel and output settings an output, or the command would end
        // as a usage error. Settings of the module take neither.
        const QStringList where = row.scope == kvt::rows::Scope::Channel ? words(QStringLiteral("--ch 1"))
            : row.scope == kvt::rows::Scope::Output                      ? words(QStringLiteral("--out 1"))
                                                                         : QStringList();
        Bench b;
        SimOptions o;
        // Rows are compared by address: each setting is one object, which FindRow returns a
        // pointer to. The rate without a meaning can't be set by the tool, so the module has to
        // start with it.
        if (&row == &kvt::comm::BaudCode)
            o.settings.baudCode = 0; // the module holds a code that names no rate
        b.add(o);
        const auto set = [&](const QString &value) {
            return b.on1(QStringList{QStringLiteral("set"), setting, value} + where);
        };
        // An entry that may be shown but not set is refused under both names. After putting the
        // entry in place of the name the two messages must be equal.
        if (!kvt::config::OfferedItems(row).contains(entry)) {
            // Not written by the tool: refused alike under either name.
            const Result byEntry = set(entry), byAlias = set(alias.toUpper());
            QCOMPARE(byEntry.code, 6);
            QCOMPARE(byAlias.code, 6);
            QCOMPARE(byAlias.errText().replace(alias.toUpper(), entry), byEntry.errText());
            QVERIFY2(byAlias.errText().contains(alias + QStringLiteral(" is not offered")),
                     qPrintable(byAlias.errText()));
        } else {
            const Result r = set(alias.toUpper()); // any case, as the entries
            QVERIFY2(r.code == 0, qPrintable(r.errText()));
        }
        const Result plain = b.on1(QStringList{QStringLiteral("get"), setting} + where);
        // Without --ascii the entry itself is printed, even if it was set by its other name.
        QCOMPARE(plain.out, QStringList{entry});
        const Result ascii = b.on1(QStringList{QStringLiteral("get"), setting, QStringLiteral("--ascii")} + where);
        QCOMPARE(ascii.out, QStringList{alias});
        // --ascii also holds for the value inside the JSON object.
        const Result json = b.on1(
            QStringList{QStringLiteral("get"), setting, QStringLiteral("--ascii"), QStringLiteral("--json")} + where);
        QCOMPARE(QJsonDocument::fromJson(json.out.value(0).toUtf8()).object().value(QStringLiteral("value")).toString(),
                 alias);
        if (kvt::config::OfferedItems(row).contains(entry)) {
            // Setting it by the entry must lead to the same state as by the name.
            const Result again = set(entry);
            QVERIFY2(again.code == 0, qPrintable(again.errText()));
            QCOMPARE(b.on1(QStringList{QStringLiteral("get"), setting} + where).out, QStringList{entry});
        }
    }

    // A failing command says why in English: no Chinese in its message, list entries named by
    // their ASCII names, the shared texts and the traffic lines in their English.
    void failuresAreToldWithoutChinese_data()
    {
        // Ports are numbered in the order of the words. Many rows put a sound module on port 1 and
        // the faulty one on port 2.
        QTest::addColumn<QString>("modules"); // port 1, 2, ...: ok, mute, crc, echo-mute
        QTest::addColumn<QString>("args");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // clang-format off
        QTest::newRow("an empty port table") << "" << "ports" << 5 << "kvt4410-cli: no serial port found";
        QTest::newRow("an entry not in the list") << "ok" << "set source CH3 --out 1 --port 1" << 6 << "one of: setpoint, CH1, CH2";
        QTest::newRow("an entry not offered") << "ok" << "set baud unsupported --port 1" << 6 << "unsupported is not offered";
        QTest::newRow("an input type") << "ok" << "set input-type PT1 --ch 1 --port 1" << 6 << "+-15mV";
        QTest::newRow("a mistyped setting") << "ok" << "get uper --ch 1 --port 1" << 1 << "did you mean upper?";
        QTest::newRow("no such port") << "ok" << "get upper --ch 1 --port 9" << 5 << "";
        QTest::newRow("an unknown command") << "ok" << "frobnicate" << 1 << "";
        // The message column may be empty; contains is then true for any text, and the row checks
        // the code and the language.
        QTest::newRow("a missing file") << "ok" << "apply /nonexistent/kvt.json --port 1" << 1 << "";
        QTest::newRow("a number out of range") << "ok" << "set upper 99999 --ch 1 --port 1" << 6 << "upper 99999 refused: Invalid or out-of-range value! (accepted: -3276";
        QTest::newRow("not a number, in JSON") << "ok" << "set offset abc --ch 1 --port 1 --json" << 6 << "Invalid or out-of-range value!";
        QTest::newRow("no reply, traffic shown") << "ok,mute" << "get baud --verbose --timeout 50 --port 2" << 2 << "Sent: \n01 03 00 1F 00 01 B5 CC\n";
        QTest::newRow("a bad reply, traffic shown") << "ok,crc" << "get baud --verbose --port 2" << 4 << "\nReceived: \n01 03 02 00 05";
        QTest::newRow("an echo and no reply") << "ok,echo-mute" << "get baud --verbose --timeout 100 --port 2" << 2 << "Adapter echo: handled automatically\nEcho: \n";
        QTest::newRow("detection finds nothing") << "ok,mute" << "detect --ports 2 --timeout 20" << 2 << "Tried: COM-2, baud rate = 300, no reply";
        // Here port 1 answers and port 2 does not; the code is that of the missing reply.
        QTest::newRow("a list of ports") << "ok,mute" << "get baud --port 1-2 --timeout 50" << 2 << "port 2 (";
        // clang-format on
    }
    void failuresAreToldWithoutChinese()
    {
        QFETCH(QString, modules);
        QFETCH(QString, args);
        QFETCH(int, code);
        QFETCH(QString, message);
        Bench b;
        for (const QString &m : modules.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
            SimOptions o;
            if (m == QLatin1String("echo-mute"))
                o.echoBytes = SimOptions::kEchoAll;
            SimModule &sim = b.add(o);
            // Matches both "mute" and "echo-mute", which differ in the echo set above.
            sim.setNoReply(m.endsWith(QLatin1String("mute")));
            sim.setCorruptCrc(m == QLatin1String("crc"));
        }
        const Result r = b.run(words(args));
        QCOMPARE(r.code, code);
        const QString err = r.errText();
        QVERIFY(!err.isEmpty() || !r.out.isEmpty());
        QVERIFY2(err.contains(message), qPrintable(err));
        // Both streams are searched, since --json and port lists write failures to standard
        // output.
        const QString all = err + r.out.join(QLatin1Char('\n'));
        QVERIFY2(!HasCjk(all), qPrintable(all));
        // The command's help (the overview for one that does not exist) in English too.
        const QString command = words(args).value(0);
        const Result help = b.run({command, QStringLiteral("--help")});
        // An unknown command has no help of its own, so asking for it fails, and the overview is
        // checked in its place.
        QCOMPARE(help.code, kvt::cli::CommandHelp(command).isEmpty() ? 1 : 0);
        const QString text = (help.code == 0 ? help.out : b.run({QStringLiteral("--help")}).out).join('\n');
        QVERIFY(!text.isEmpty());
        QVERIFY2(ChineseOutsideValues(text).isEmpty(), qPrintable(ChineseOutsideValues(text).join('\n')));
    }

    // Every help is in English; only the list entries it names may be Chinese.
    void helpIsInEnglish_data()
    {
        QTest::addColumn<QString>("command");
        QTest::newRow("overview") << "";
        // Taken from the table of commands, so a new command's help is covered at once.
        for (const kvt::cli::CommandDef &c : kvt::cli::Commands())
            QTest::newRow(c.name) << QString::fromLatin1(c.name);
    }
    void helpIsInEnglish()
    {
        QFETCH(QString, command);
        Bench b;
        const Result r = b.run(command.isEmpty() ? QStringList{QStringLiteral("--help")}
                                                 : QStringList{command, QStringLiteral("--help")});
        QCOMPARE(r.code, 0);
        const QString text = r.out.join(QLatin1Char('\n'));
        // A guard against an empty or wrong text, which would pass the search for Chinese.
        QVERIFY(text.contains(QStringLiteral("Usage: kvt4410-cli")));
        QVERIFY2(ChineseOutsideValues(text).isEmpty(), qPrintable(ChineseOutsideValues(text).join('\n')));
    }

    // The program loads the shared translation itself: a shared text comes out in its English.
    void theProgramSpeaksEnglish()
    {
        const QString bin = qEnvironmentVariable("KVT4410_BIN_DIR");
        QVERIFY2(!bin.isEmpty(), "KVT4410_BIN_DIR is not set");
        QProcess p;
        // The port doesn't exist, yet the code is 6 and not 5: the value is checked before the
        // port is opened.
        p.start(bin + QStringLiteral("/kvt4410-cli"),
                words(QStringLiteral("set upper abc --ch 1 --port /dev/kvt-absent")));
        QVERIFY(p.waitForFinished(60000));
        QCOMPARE(p.exitCode(), 6);
        const QString err = QString::fromUtf8(p.readAllStandardError());
        QVERIFY2(err.contains(QStringLiteral("upper abc refused: Invalid or out-of-range value! (accepted: ")),
                 qPrintable(err));
        QVERIFY2(!HasCjk(err), qPrintable(err));
    }

    // A channel in error in read's lines, by its ASCII name with --ascii.
    void readingsInErrorWithAscii()
    {
        Bench b;
        b.add().setSensorFault(1, true);
        const Result r = b.on1(words(QStringLiteral("read temp --ascii")));
        QVERIFY2(r.code == 0, qPrintable(r.errText()));
        // The word is in lower case here, while without --ascii the line reads "CH2 Error".
        QCOMPARE(r.out.value(1), QStringLiteral("CH2 error"));
    }

    // A file may name entries by their ASCII names; it is read back as written.
    void applyTakesAsciiNames()
    {
        QTemporaryDir dir;
        Bench b;
        b.add();
        const QString file = dir.filePath(QStringLiteral("a.json"));
        // Output 1 follows CH2 when it is dumped, so the file has no value for it; the test has to
        // add one along with the new source.
        QCOMPARE(b.on1(words(QStringLiteral("set source CH2 --out 1"))).code, 0);
        QCOMPARE(b.on1({QStringLiteral("dump"), file}).code, 0);
        QFile f(file);
        QVERIFY(f.open(QIODevice::ReadOnly));
        QJsonObject config = QJsonDocument::fromJson(f.readAll()).object();
        f.close();
        QJsonArray channels = config.value(QStringLiteral("channels")).toArray();
        QJsonObject ch = channels.at(0).toObject();
        // The ASCII form of ±100mV, as a person would type it into the file.
        ch.insert(QStringLiteral("input-type"), QStringLiteral("+-100mV"));
        channels.replace(0, ch);
        config.insert(QStringLiteral("channels"), channels);
        QJsonArray outputs = config.value(QStringLiteral("outputs")).toArray();
        QJsonObject out = outputs.at(0).toObject();
        out.insert(QStringLiteral("source"), QStringLiteral("setpoint"));
        out.insert(QStringLiteral("output"), QStringLiteral("1200"));
        outputs.replace(0, out);
        config.insert(QStringLiteral("outputs"), outputs);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(QJsonDocument(config).toJson());
        f.close();
        const Result a = b.on1({QStringLiteral("apply"), file});
        QVERIFY2(a.code == 0, qPrintable(a.errText() + a.out.join('\n')));
        // The read-back compares the module with the file, so an ASCII name has to count as equal
        // to the entry it stands for.
        QVERIFY2(a.out.isEmpty(), qPrintable(a.out.join('\n'))); // nothing differs on the read-back
        // What the module holds is the entry itself, shown in its usual spelling.
        QCOMPARE(b.on1(words(QStringLiteral("get input-type --ch 1"))).out, QStringList{QStringLiteral("±100mV")});
        QCOMPARE(b.on1(words(QStringLiteral("get source --out 1"))).out, QStringList{QStringLiteral("设定值")});
        QCOMPARE(b.on1(words(QStringLiteral("get output --out 1"))).out, QStringList{QStringLiteral("1200")});
    }

    // On a GB18030 terminal an argument comes in that encoding: taken as the text it is, and
    // named back in UTF-8.
    void argumentsInTheLocalesEncoding_data()
    {
        // The escapes are passed on as text and turned into bytes by printf in the shell, so this
        // source holds no GB18030 bytes.
        QTest::addColumn<QByteArray>("value"); // printf's octal escapes
        QTest::addColumn<int>("code");
        QTest::addColumn<QByteArray>("err");
        // 设定值 in GB18030: C9 E8 B6 A8 D6 B5
        QTest::newRow("an entry: taken, the port is what fails")
            << QByteArray("\\311\\350\\266\\250\\326\\265") << 5 << QByteArray("cannot open /dev/kvt-absent");
        // With an x behind it the text is no entry and is refused with 6. The message has to name
        // it in UTF-8, byte by byte as written here.
        QTest::newRow("not an entry: named in UTF-8") << QByteArray("\\311\\350\\266\\250\\326\\265x") << 6
                                                      << QByteArray("source \xE8\xAE\xBE\xE5\xAE\x9A\xE5\x80\xBC"
                                                                    "x refused");
    }
    void argumentsInTheLocalesEncoding()
    {
        QFETCH(QByteArray, value);
        QFETCH(int, code);
        QFETCH(QByteArray, err);
        {
            // Copied at once, because the string setlocale returns may be overwritten by the next
            // call.
            const QByteArray before = std::setlocale(LC_CTYPE, nullptr);
            // Tries the locale and puts the old one back straight away, so the test's own process
            // isn't left in it. The program gets it through its environment.
            const bool there = std::setlocale(LC_CTYPE, "zh_CN.GB18030") != nullptr;
            std::setlocale(LC_CTYPE, before.constData());
            if (!there)
                QSKIP("the zh_CN.GB18030 locale is not installed (./test generates it)");
        }
        const QString bin = qEnvironmentVariable("KVT4410_BIN_DIR");
        QVERIFY2(!bin.isEmpty(), "KVT4410_BIN_DIR is not set");
        QProcess p;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // LC_ALL overrides the other locale variables, whatever the machine has set.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("zh_CN.GB18030"));
        p.setProcessEnvironment(env);
        // The shell puts the bytes in argv as they are: QProcess would encode them as UTF-8.
        p.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"),
                 QStringLiteral("exec \"$0\" set source \"$(printf '%1')\" --out 1 --port /dev/kvt-absent")
                     .arg(QString::fromLatin1(value)),
                 bin + QStringLiteral("/kvt4410-cli")});
        QVERIFY(p.waitForFinished(60000));
        const QByteArray stderrText = p.readAllStandardError();
        // Code 5 means that the entry was understood and the run got as far as the port; a misread
        // entry would have ended with 6.
        QCOMPARE(p.exitCode(), code);
        QVERIFY2(stderrText.contains(err), stderrText.constData());
    }

    void helpDescribesEveryOption_data()
    {
        QTest::addColumn<QString>("command");
        QTest::addColumn<QString>("options");
        // The options shared by the commands that talk to a module over the line.
        const QString line =
            QStringLiteral("--port --baud --parity --stop --address --timeout --retries --verbose --json");
        // clang-format off
        QTest::newRow("overview") << "" << line + " ports read get set restart sync-clock logging lookup dump apply watch detect scan raw";
        QTest::newRow("read") << "read" << line + " --wide";
        QTest::newRow("get") << "get" << line + " --ch --out --electrical address baud parity stop id input-type rate offset upper lower output source out-upper out-lower interval position clock";
        // Besides the options a few values are looked for, one from each of several lists, so the
        // lists are known to be printed.
        QTest::newRow("set") << "set" << line + " --ch --out --electrical 4~20mA 1000HZ EVEN 9600";
        QTest::newRow("apply") << "apply" << line + " --with-comm";
        QTest::newRow("restart") << "restart" << line + " --wait";
        QTest::newRow("watch") << "watch" << line + " --interval --count --ad --out --rotate hourly daily";
        QTest::newRow("detect") << "detect" << "--ports";
        QTest::newRow("scan") << "scan" << line + " --addresses";
        // clang-format on
        for (const char *c : {"ports", "sync-clock", "logging", "lookup", "dump", "raw"})
            QTest::newRow(c) << c << "Usage";
    }
    void helpDescribesEveryOption()
    {
        QFETCH(QString, command);
        QFETCH(QString, options);
        Bench b;
        const Result r = b.run(command.isEmpty() ? QStringList{QStringLiteral("--help")}
                                                 : QStringList{command, QStringLiteral("--help")});
        QCOMPARE(r.code, 0);
        const QString text = r.out.join(QLatin1Char('\n'));
        // A plain search for the word: it shows that the option is mentioned, not that its
        // description is right.
        for (const QString &o : words(options))
            QVERIFY2(text.contains(o), qPrintable(command + QLatin1String(" help lacks ") + o));
        if (!command.isEmpty()) // a command's own help names the command's usage, not the overview
            QVERIFY(text.startsWith(QStringLiteral("Usage: kvt4410-cli ") + command));
    }

    // set offers only what it would write: no "不支持", no 43000 or 56000; get lists what may be shown.
    void helpListsTheValuesEachCommandTakes()
    {
        Bench b;
        // Returns the line two below the heading "  baud": its description lies between. An empty
        // text means that the heading is gone.
        const auto baudValues = [&](const QString &command) {
            const QStringList lines =
                b.run({command, QStringLiteral("--help")}).out.join(QLatin1Char('\n')).split(QLatin1Char('\n'));
            const int at = int(lines.indexOf(QStringLiteral("  baud")));
            return at < 0 ? QString() : lines.value(at + 2).trimmed();
        };
        QCOMPARE(baudValues(QStringLiteral("set")),
                 QStringLiteral("values: 1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200"));
        // The position in this list is the code in the register: 9600 stands at 5, 19200 at 6 and
        // 115200 at 11. The first two codes name no rate, hence the entry given twice.
        QCOMPARE(baudValues(QStringLiteral("get")),
                 QStringLiteral(
                     "values: 不支持, 不支持, 1200, 2400, 4800, 9600, 19200, 38400, 43000, 56000, 57600, 115200"));
    }
};

// No widgets are used, so a main function with a QCoreApplication will do, and the test runs
// without a display.
QTEST_GUILESS_MAIN(TestCli)
#include "test_cli.moc"
