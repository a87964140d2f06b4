// kvt4410-cli on many modules at once: port lists worked side by side against simulated modules
// on pseudo-terminals (each port's run in its own thread, on a clock in virtual time that moves
// while all of them wait and no byte is on its way), and `scan`'s lines.
#include "cliapp.h"
#include "clirun.h"
#include "fakes.h"
#include "link.h"
#include "portlist.h"
#include "simmodule.h"
#include "simline.h"
#include "threadclock.h"
#include "serial/qtseriallib.h"

#include "protocol/loggingclock_core.h"
#include "protocol/codec.h"
#include "protocol/module.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>
#include <algorithm>
#include <memory>
#include <utility>

using kvtsim::SimModule;
using kvtsim::SimOptions;

namespace {

using Result = kvt::test::CliResult;

// Simulated modules in this thread, port 1 the first; the tool and the modules, their timers
// too, on one clock.
struct Modules
{
    kvt::test::ThreadClock clock;
    std::vector<std::unique_ptr<SimModule>> sims;
    QMap<int, QString> extraPorts;
    // Per module: when its first and its last request came (ms of `clock`), and how many.
    std::vector<qint64> firstRequest, lastRequest;
    std::vector<int> requests;

    SimModule &add(SimOptions o = {})
    {
        SimModule &s = kvt::test::AddSim(sims, o, clock, [this] { return clock.now(); });
        const size_t i = sims.size() - 1;
        firstRequest.push_back(-1);
        lastRequest.push_back(-1);
        requests.push_back(0);
        QObject::connect(&s, &SimModule::requestReceived, [this, i] {
            if (firstRequest[i] < 0)
                firstRequest[i] = clock.now();
            lastRequest[i] = clock.now();
            ++requests[i];
        });
        return s;
    }
    SimModule &sim(int i) { return *sims[size_t(i)]; }
    QString device(int i) { return sim(i).devicePath(); }
    quint16 reg(int i, quint16 r) { return sim(i).registers().readRegister(r, sim(i).nowMs()).value_or(0xDEAD); }

    Result run(const QStringList &args)
    {
        kvt::cli::Env env;
        for (size_t i = 0; i < sims.size(); ++i)
            env.ports.set(int(i) + 1, sims[i]->devicePath());
        for (auto it = extraPorts.cbegin(); it != extraPorts.cend(); ++it)
            env.ports.set(it.key(), it.value());
        env.ticks = &clock;
        env.pump = [this, line = kvt::test::WatchSims(sims)](int ms) { clock.pump(ms, line); };
        env.threads.ticks = &clock;
        env.threads.pump = [this](int ms) { clock.threadPump(ms); };
        env.threads.run = [this](bool starts) { starts ? clock.runStarts() : clock.runEnds(); };
        env.now = [] { return QDateTime(QDate(2024, 3, 6), QTime(9, 5, 7)); };
        return kvt::test::RunCli(args, env);
    }
};

QStringList words(const QString &s) { return s.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// Station addresses that answer a read of the station address with these reply frames (no CRC);
// every other address stays silent. Time moves only when the tool waits.
class StationLine : public kvt::test::FakeSerialLib
{
public:
    QMap<int, QByteArray> replies;
    QList<QByteArray> *requests = nullptr; // outlives the line, which the run owns
    bool echo = false;                     // the adapter sends each request back
    QByteArray noise;                      // and these bytes after each request, as they are
    QSet<int> slow;                        // stations whose reply comes only after the next request
    int sio_write(int port, const char *buf, int len) override
    {
        const int r = FakeSerialLib::sio_write(port, buf, len);
        requests->append(QByteArray(buf, len));
        QByteArray back = echo ? QByteArray(buf, len) : QByteArray();
        back += noise;
        back += std::exchange(m_held, QByteArray());
        if (len > 0 && replies.contains(quint8(buf[0]))) {
            const QByteArray reply = kvt::WithCRC(replies.value(quint8(buf[0])));
            if (slow.contains(quint8(buf[0])))
                m_held = reply;
            else
                back += reply;
        }
        if (!back.isEmpty())
            queueRead(back);
        return r;
    }

private:
    QByteArray m_held;
};

} // namespace

class TestCliPortList : public QObject
{
    Q_OBJECT

private slots:
    void parsesPortLists_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items"); // each item's --port value; empty: refused
        QTest::newRow("one number") << "3" << QStringList{"3"};
        QTest::newRow("numbers, a range, a path")
            << "1-3, 7,/dev/ttyUSB0" << QStringList{"1", "2", "3", "7", "/dev/ttyUSB0"};
        QTest::newRow("a slash makes a path of a range") << "/dev/tty1-3" << QStringList{"/dev/tty1-3"};
        QTest::newRow("a one-port range") << "4-4" << QStringList{"4"};
        QTest::newRow("a name") << "COM3,2" << QStringList{"COM3", "2"};
        QTest::newRow("empty item") << "1,,2" << QStringList{};
        QTest::newRow("trailing comma") << "1," << QStringList{};
        QTest::newRow("backward range") << "5-2" << QStringList{};
        QTest::newRow("range past 255") << "250-256" << QStringList{};
        QTest::newRow("a port twice") << "1-3,2" << QStringList{};
        QTest::newRow("a path twice") << "/dev/a,/dev/a" << QStringList{};
        QTest::newRow("nothing") << " " << QStringList{};
    }
    void parsesPortLists()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        QString error;
        const auto got = kvt::cli::ParsePortList(text, &error);
        if (items.isEmpty()) {
            QVERIFY2(!got, qPrintable(text));
            QVERIFY(!error.isEmpty());
            return;
        }
        QVERIFY2(got, qPrintable(error));
        QStringList args;
        for (const auto &i : *got)
            args << i.portArg();
        QCOMPARE(args, items);
    }

    void perPortFileNames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("tag");
        QTest::addColumn<QString>("name");
        // clang-format off
        QTest::newRow("extension") << "conf.json" << "3" << "conf-3.json";
        QTest::newRow("last extension") << "/tmp/a/conf.v2.json" << "ttyUSB0" << "/tmp/a/conf.v2-ttyUSB0.json";
        QTest::newRow("none") << "conf" << "12" << "conf-12";
        QTest::newRow("dot in a folder only") << "/tmp/d.d/conf" << "1" << "/tmp/d.d/conf-1";
        QTest::newRow("leading dot") << "/tmp/.conf" << "1" << "/tmp/.conf-1";
        // clang-format on
    }
    void perPortFileNames()
    {
        QFETCH(QString, file);
        QFETCH(QString, tag);
        QFETCH(QString, name);
        QCOMPARE(kvt::cli::PerPortFileName(file, tag), name);
    }

    // apply to four modules at once configures all four, while a port of the list that does not
    // exist fails alone and sets the exit code.
    void applyToFourAtOnce()
    {
        Modules m;
        m.add(); // port 1: the module the file comes from
        for (int i = 0; i < 4; ++i)
            m.add(); // ports 2 to 5
        using namespace kvtsim::regs;
        SimModule &source = m.sim(0);
        QCOMPARE(source.registers().writeRegisters(LoggingInterval, {3600}, source.nowMs()),
                 kvtsim::SimRegisters::Write::Ok);
        QCOMPARE(source.registers().writeRegisters(UpperLimit + 1, {900}, source.nowMs()),
                 kvtsim::SimRegisters::Write::Ok);
        QCOMPARE(source.registers().writeRegisters(OutputSource + 3, {2}, source.nowMs()),
                 kvtsim::SimRegisters::Write::Ok);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("conf.json"));
        const Result d = m.run({QStringLiteral("dump"), file, QStringLiteral("--port"), QStringLiteral("1")});
        QVERIFY2(d.code == 0, qPrintable(d.errText()));
        QVERIFY(QFile::exists(file)); // one port: the name as given

        const Result r = m.run({QStringLiteral("apply"), file, QStringLiteral("--port"), QStringLiteral("2-5,6")});
        QVERIFY2(r.code == 5, qPrintable(r.out.join('\n') + r.errText()));
        QStringList want;
        for (int i = 1; i <= 4; ++i)
            want << QStringLiteral("port %1 (%2): ok").arg(i + 1).arg(m.device(i));
        want << QStringLiteral(
            "port 6: cannot open port 6: no such port (not in the port table; see `kvt4410-cli ports`) (exit 5)")
             << QStringLiteral("4 of 5 ports ok");
        QCOMPARE(r.out, want);
        QVERIFY(r.err.contains(QStringLiteral(
            "kvt4410-cli: port 6: cannot open port 6: no such port (not in the port table; see `kvt4410-cli ports`)")));
        for (int i = 1; i <= 4; ++i) {
            QCOMPARE(m.reg(i, LoggingInterval), quint16(3600));
            QCOMPARE(m.reg(i, UpperLimit + 1), quint16(900));
            QCOMPARE(m.reg(i, OutputSource + 3), quint16(2));
        }
        // Side by side: every module had its first request before any had its last.
        qint64 latestFirst = 0, earliestLast = std::numeric_limits<qint64>::max();
        for (int i = 1; i <= 4; ++i) {
            latestFirst = std::max(latestFirst, m.firstRequest[size_t(i)]);
            earliestLast = std::min(earliestLast, m.lastRequest[size_t(i)]);
        }
        QVERIFY2(latestFirst < earliestLast, qPrintable(QStringLiteral("%1 %2").arg(latestFirst).arg(earliestLast)));

        // The same in JSON: one object per port, in list order.
        const Result j = m.run(
            {QStringLiteral("apply"), file, QStringLiteral("--port"), QStringLiteral("6,2"), QStringLiteral("--json")});
        QCOMPARE(j.code, 5);
        QCOMPARE(j.out.size(), 1);
        const QJsonArray list = QJsonDocument::fromJson(j.out[0].toUtf8()).array();
        QCOMPARE(list.size(), 2);
        QCOMPARE(list[0].toObject().value(QStringLiteral("port")).toInt(), 6);
        QCOMPARE(list[0].toObject().value(QStringLiteral("exit")).toInt(), 5);
        QCOMPARE(list[0].toObject().value(QStringLiteral("ok")).toBool(), false);
        QVERIFY(list[0].toObject().value(QStringLiteral("message")).toString().contains(QLatin1String("no such port")));
        QCOMPARE(list[1].toObject().value(QStringLiteral("device")).toString(), m.device(1));
        QCOMPARE(list[1].toObject().value(QStringLiteral("ok")).toBool(), true);
        QVERIFY(list[1].toObject().value(QStringLiteral("written")).toInt() > 20);
    }

    // apply --report: one CSV line per port of the list, a failing module's too; the header only
    // when the file is new; a report that can't be written stops the run before the modules.
    void applyReportsEachPort()
    {
        Modules m;
        for (int i = 0; i < 3; ++i)
            m.add();
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("golden.json"));
        QCOMPARE(m.run({QStringLiteral("dump"), file, QStringLiteral("--port"), QStringLiteral("1")}).code, 0);
        QFile golden(file);
        QVERIFY(golden.open(QIODevice::ReadOnly));
        const QString sha =
            QString::fromLatin1(QCryptographicHash::hash(golden.readAll(), QCryptographicHash::Sha256).toHex());
        m.sim(1).setNoReply(true);
        const QString report = dir.filePath(QStringLiteral("batch.csv"));
        const QStringList args = {QStringLiteral("apply"),    file,  QStringLiteral("--port"), QStringLiteral("1-3"),
                                  QStringLiteral("--report"), report};
        const Result r = m.run(args);
        QCOMPARE(r.code, 2);
        auto lines = [&] {
            QFile f(report);
            if (!f.open(QIODevice::ReadOnly))
                return QStringList();
            return QString::fromUtf8(f.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        };
        QStringList got = lines();
        QCOMPARE(got.size(), 4);
        QCOMPARE(got[0], QStringLiteral("time,port,address,id,file,sha256,written,verified,result,message"));
        QStringList rows = got.mid(1);
        std::sort(rows.begin(), rows.end(), [](const QString &a, const QString &b) {
            return a.section(QLatin1Char(','), 1, 1) < b.section(QLatin1Char(','), 1, 1);
        });
        const QString time = QDateTime(QDate(2024, 3, 6), QTime(9, 5, 7))
                                 .toOffsetFromUtc(QDateTime(QDate(2024, 3, 6), QTime(9, 5, 7)).offsetFromUtc())
                                 .toString(Qt::ISODate);
        for (int i : {0, 2})
            QCOMPARE(rows[i], QStringLiteral("%1,%2,1,4660,%3,%4,27,27,ok,").arg(time).arg(i + 1).arg(file, sha));
        const QStringList failed = rows[1].split(QLatin1Char(','));
        QCOMPARE(failed.mid(0, 8), (QStringList{time, "2", "1", "", file, sha, "0", "0"}));
        QCOMPARE(failed[8], QStringLiteral("failed"));
        QVERIFY2(failed[9].startsWith(QStringLiteral("id: no reply")), qPrintable(rows[1]));
        // Again: three more lines, no second header.
        m.sim(1).setNoReply(false);
        QCOMPARE(m.run(args).code, 0);
        got = lines();
        QCOMPARE(got.size(), 7);
        QCOMPARE(got.count(got[0]), 1);

        const int before = m.requests[0];
        const Result bad = m.run({QStringLiteral("apply"), file, QStringLiteral("--port"), QStringLiteral("1"),
                                  QStringLiteral("--report"), dir.filePath(QStringLiteral("no/such/batch.csv"))});
        QCOMPARE(bad.code, 7);
        QVERIFY2(bad.errText().contains(QLatin1String("cannot write")), qPrintable(bad.errText()));
        QCOMPARE(m.requests[0], before);
    }

    // A port lost in the middle ends only its own run; the exit code is the first failing port's.
    void lostPortEndsOnlyItsOwnRun()
    {
        Modules m;
        for (int i = 0; i < 3; ++i)
            m.add();
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("conf.json"));
        QCOMPARE(m.run({QStringLiteral("dump"), file, QStringLiteral("--port"), QStringLiteral("1")}).code, 0);
        m.sim(1).registers().writeRegisters(kvt::logging::Interval.reg, {30}, m.sim(1).nowMs());
        // The second module's adapter goes at its tenth request (after the request is in).
        QObject::connect(&m.sim(1), &SimModule::requestReceived, &m.sim(1), [&m] {
            if (m.requests[1] == 10)
                QTimer::singleShot(0, &m.sim(1), [&m] { m.sim(1).closePort(); });
        });
        m.sim(0).registers().writeRegisters(kvt::logging::Interval.reg, {30}, m.sim(0).nowMs());
        m.sim(2).registers().writeRegisters(kvt::logging::Interval.reg, {30}, m.sim(2).nowMs());
        const Result r = m.run({QStringLiteral("apply"), file, QStringLiteral("--port"), QStringLiteral("1-3")});
        QCOMPARE(r.code, 5);
        QCOMPARE(r.out.size(), 4);
        QCOMPARE(r.out[0], QStringLiteral("port 1 (%1): ok").arg(m.device(0)));
        QVERIFY2(r.out[1].startsWith(QStringLiteral("port 2 (%1): ").arg(m.device(1))), qPrintable(r.out[1]));
        QVERIFY2(r.out[1].contains(QLatin1String("the port went away")), qPrintable(r.out[1]));
        QVERIFY2(r.out[1].endsWith(QLatin1String("values written (exit 5)")), qPrintable(r.out[1]));
        QCOMPARE(r.out[2], QStringLiteral("port 3 (%1): ok").arg(m.device(2)));
        QCOMPARE(r.out[3], QStringLiteral("2 of 3 ports ok"));
        // The others got the whole file, the interval among the last of it.
        QCOMPARE(m.reg(0, kvt::logging::Interval.reg), quint16(60));
        QCOMPARE(m.reg(2, kvt::logging::Interval.reg), quint16(60));
        QVERIFY(m.requests[2] > 10 * 2);
    }

    // dump with a list: one file per port, named by its number or by its device's file name.
    void dumpWritesOneFilePerPort()
    {
        QTemporaryDir dir;
        Modules m;
        for (int i = 0; i < 3; ++i) {
            SimOptions o;
            o.settings.hardwareId = quint16(0x100 + i);
            if (i == 2)
                o.linkPath = dir.filePath(QStringLiteral("bench-c"));
            m.add(o);
        }
        const QString file = dir.filePath(QStringLiteral("conf.json"));
        const Result r = m.run({QStringLiteral("dump"), file, QStringLiteral("--port"),
                                QStringLiteral("1,2,") + dir.filePath(QStringLiteral("bench-c"))});
        QVERIFY2(r.code == 0, qPrintable(r.errText()));
        QCOMPARE(r.out.last(), QStringLiteral("3 of 3 ports ok"));
        QCOMPARE(r.out[2], dir.filePath(QStringLiteral("bench-c")) + QStringLiteral(": ok")); // a path: only the path
        QVERIFY(!QFile::exists(file));
        const QStringList names = {QStringLiteral("conf-1.json"), QStringLiteral("conf-2.json"),
                                   QStringLiteral("conf-bench-c.json")};
        for (int i = 0; i < 3; ++i) {
            QFile f(dir.filePath(names[i]));
            QVERIFY2(f.open(QIODevice::ReadOnly), qPrintable(names[i]));
            const QJsonObject o = QJsonDocument::fromJson(f.readAll()).object();
            QCOMPARE(o.value(QStringLiteral("id")).toString(), QString::number(0x100 + i));
        }
    }

    // get on a list: each port's value below its result line.
    void getShowsEachPortsValue()
    {
        Modules m;
        SimOptions o;
        o.settings.baudCode = 6; // 19200 stored
        m.add();
        m.add(o);
        const Result r = m.run(words(QStringLiteral("get baud --port 1-2")));
        QVERIFY2(r.code == 0, qPrintable(r.errText()));
        QCOMPARE(r.out,
                 (QStringList{QStringLiteral("port 1 (%1): ok").arg(m.device(0)), QStringLiteral("  9600"),
                              QStringLiteral("port 2 (%1): ok").arg(m.device(1)), QStringLiteral("  19200"),
                              QStringLiteral("2 of 2 ports ok")}));
        // A list for a command that works on one port only is refused before any port is opened.
        const Result w = m.run(words(QStringLiteral("watch --count 1 --port 1,2")));
        QCOMPARE(w.code, 1);
        QCOMPARE(m.requests[0], 1);
    }

    // detect over 8 modules at 8 rates, side by side: all eight with their rates.
    void detectFindsEightAtTheirRates()
    {
        const int rates[] = {1200, 2400, 4800, 9600, 19200, 38400, 57600, 115200};
        Modules m;
        for (const int rate : rates) {
            SimOptions o;
            o.strictLine = true;
            o.settings.baudCode = *kvtsim::SimRegisters::baudCodeForRate(rate);
            m.add(o);
        }
        m.extraPorts.insert(9, QStringLiteral("/dev/kvt-absent"));
        const Result r = m.run(words(QStringLiteral("detect --ports 8,1-7,9")));
        QVERIFY2(r.code == 0, qPrintable(r.errText()));
        QStringList want{QStringLiteral("port 8 (%1) baud 115200 address 1 id 0x1234").arg(m.device(7))};
        for (int i = 0; i < 7; ++i)
            want
                << QStringLiteral("port %1 (%2) baud %3 address 1 id 0x1234").arg(i + 1).arg(m.device(i)).arg(rates[i]);
        QCOMPARE(r.out, want);
        QVERIFY(r.err.contains(QStringLiteral("Tried: COM-9, baud rate = 300, no reply")));
        // Side by side: the fastest module (tried last of all its rates) was asked before the
        // slowest one's scan was over.
        QVERIFY(m.firstRequest[7] < m.lastRequest[0]);

        // In JSON, a device path item names only its device.
        const Result j = m.run({QStringLiteral("detect"), QStringLiteral("--ports"), QStringLiteral("9,") + m.device(6),
                                QStringLiteral("--json")});
        QVERIFY2(j.code == 0, qPrintable(j.errText()));
        QCOMPARE(
            j.out,
            QStringList{QStringLiteral("[{\"address\":1,\"baud\":57600,\"device\":\"%1\",\"echo\":false,\"id\":4660}]")
                            .arg(m.device(6))});

        const Result none = m.run(words(QStringLiteral("detect --ports 9")));
        QCOMPARE(none.code, 2);
        QVERIFY(none.out.isEmpty());
        QCOMPARE(none.err.last(), QStringLiteral("kvt4410-cli: no module answered on ports 9"));
    }

    // detect takes only a reply to its probe for a module: garbage and the adapter's own echo
    // of the probe are not one, wherever they came from.
    void detectTakesOnlyARepliesToItsProbe_data()
    {
        QTest::addColumn<bool>("echo");
        QTest::addColumn<QString>("noise");
        QTest::addColumn<QString>("reply"); // the module's to station 0, CRC added
        QTest::addColumn<QString>("found");
        // clang-format off
        QTest::newRow("garbage") << false << "12 34 56 78 9A" << "" << "";
        QTest::newRow("an echo of the probe") << true << "" << "" << "";
        QTest::newRow("a reply with a bad CRC") << false << "05 03 0A 00 01 00 02 12 34 00 05 00 06 00 00" << "" << "";
        QTest::newRow("a reply: its address and ID") << false << "" << "05 03 0A 00 01 00 02 BE EF 00 05 00 06" << "port 1 (/dev/scripted) baud 300 address 5 id 0xBEEF";
        QTest::newRow("a reply behind the echo") << true << "" << "05 03 0A 00 01 00 02 12 34 00 05 00 06" << "port 1 (/dev/scripted) baud 300 address 5 id 0x1234 echo";
        QTest::newRow("an exception reply") << false << "" << "05 83 02" << "port 1 (/dev/scripted) baud 300";
        // clang-format on
    }
    void detectTakesOnlyARepliesToItsProbe()
    {
        QFETCH(bool, echo);
        QFETCH(QString, noise);
        QFETCH(QString, reply);
        QFETCH(QString, found);
        QList<QByteArray> requests;
        auto line = std::make_unique<StationLine>();
        line->present = {1};
        line->requests = &requests;
        line->echo = echo;
        line->noise = kvt::test::hex(noise);
        if (!reply.isEmpty())
            line->replies.insert(0, kvt::test::hex(reply));
        std::unique_ptr<kvt::ISerialLib> owned(line.release());
        kvt::test::SteppedTicks ticks;
        kvt::cli::Env env;
        env.serial = [&owned](const kvt::PortTable &) {
            kvt::cli::SerialAccess a;
            a.lib = std::move(owned);
            return a;
        };
        env.ports.set(1, QStringLiteral("/dev/scripted"));
        env.ticks = &ticks;
        env.pump = [&ticks](int ms) { ticks.advance(std::uint32_t(ms)); };
        env.now = [] { return QDateTime::currentDateTime(); };
        const Result r = kvt::test::RunCli(words(QStringLiteral("detect --verbose")), env);
        QCOMPARE(r.code, found.isEmpty() ? 2 : 0);
        QCOMPARE(r.out, found.isEmpty() ? QStringList() : QStringList{found});
        if (found.isEmpty()) { // every rate tried (56000 the line can't take), and what came back named
            QCOMPARE(requests.size(), 10);
            QVERIFY2(r.err.contains(QStringLiteral("COM-1: not a module at 300 bit/s: %1")
                                        .arg(echo ? QStringLiteral("00 03 00 00 00 05 84 18") : noise.toUpper())),
                     qPrintable(r.errText()));
        }
    }

    // scan's lines for a reply and an exception reply, over a scripted line.
    void scanListsRepliesAndExceptions()
    {
        QList<QByteArray> requests;
        auto line = std::make_unique<StationLine>();
        line->present = {1};
        line->requests = &requests;
        line->replies.insert(3, kvt::test::hex(QStringLiteral("03 03 02 00 03")));
        line->replies.insert(7, kvt::test::hex(QStringLiteral("07 83 02")));
        std::unique_ptr<kvt::ISerialLib> owned(line.release());
        kvt::test::SteppedTicks ticks;
        kvt::cli::Env env;
        env.serial = [&owned](const kvt::PortTable &) {
            kvt::cli::SerialAccess a;
            a.lib = std::move(owned);
            return a;
        };
        env.ports.set(1, QStringLiteral("/dev/scripted"));
        env.ticks = &ticks;
        env.pump = [&ticks](int ms) { ticks.advance(std::uint32_t(ms)); };
        env.now = [] { return QDateTime::currentDateTime(); };
        const Result r = kvt::test::RunCli(words(QStringLiteral("scan --addresses 1-9 --port 1")), env);
        QVERIFY2(r.code == 0, qPrintable(r.errText()));
        QCOMPARE(r.out, (QStringList{QStringLiteral("station 3"), QStringLiteral("station 7 (exception 02)")}));
        // Nine requests, one per address, each a read of the station address.
        QCOMPARE(requests.size(), 9);
        QCOMPARE(requests[8], kvt::test::frame(QStringLiteral("09 03 00 1E 00 01")));
    }

    // A slow station's reply that lands in the next address's exchange is named for its own
    // address; the next address is asked again when its exchange was spoilt.
    void scanNamesALateReplyForItsStation_data()
    {
        QTest::addColumn<bool>("nextThere");
        QTest::addColumn<QStringList>("out");
        QTest::addColumn<int>("requests");
        QTest::newRow("the next address silent") << false << QStringList{"station 3 (late)", "station 7"} << 7;
        QTest::newRow("the next station's reply behind it")
            << true << QStringList{"station 3 (late)", "station 4", "station 7"} << 6;
    }
    void scanNamesALateReplyForItsStation()
    {
        QFETCH(bool, nextThere);
        QFETCH(QStringList, out);
        QFETCH(int, requests);
        QList<QByteArray> sent;
        auto line = std::make_unique<StationLine>();
        line->present = {1};
        line->requests = &sent;
        line->replies.insert(3, kvt::test::hex(QStringLiteral("03 03 02 00 03")));
        if (nextThere)
            line->replies.insert(4, kvt::test::hex(QStringLiteral("04 03 02 00 04")));
        line->replies.insert(7, kvt::test::hex(QStringLiteral("07 03 02 00 07")));
        line->slow = {3};
        std::unique_ptr<kvt::ISerialLib> owned(line.release());
        kvt::test::SteppedTicks ticks;
        kvt::cli::Env env;
        env.serial = [&owned](const kvt::PortTable &) {
            kvt::cli::SerialAccess a;
            a.lib = std::move(owned);
            return a;
        };
        env.ports.set(1, QStringLiteral("/dev/scripted"));
        env.ticks = &ticks;
        env.pump = [&ticks](int ms) { ticks.advance(std::uint32_t(ms)); };
        env.now = [] { return QDateTime::currentDateTime(); };
        const Result r = kvt::test::RunCli(words(QStringLiteral("scan --addresses 2-7 --port 1")), env);
        QVERIFY2(r.code == 0, qPrintable(r.errText()));
        QCOMPARE(r.out, out);
        QVERIFY2(r.err.contains(QStringLiteral("kvt4410-cli: station 3: late reply, heard while asking station 4")),
                 qPrintable(r.errText()));
        QCOMPARE(sent.size(), requests);
        QCOMPARE(sent[2], kvt::test::frame(QStringLiteral("04 03 00 1E 00 01")));
        QCOMPARE(
            sent[3],
            kvt::test::frame(nextThere ? QStringLiteral("05 03 00 1E 00 01") : QStringLiteral("04 03 00 1E 00 01")));
    }
};

QTEST_GUILESS_MAIN(TestCliPortList)
#include "test_cli_portlist.moc"
