// kvt4410-cli in-process against the simulated module behind the network, on loopback: every
// command over RTU over TCP and over Modbus TCP as over a pseudo-terminal, and what a network
// does to a line (split and merged packets, doubled and late replies, idle closes, refusals).
#include "cliapp.h"
#include "clirun.h"
#include "link.h"
#include "quickwait.h"
#include "simmodule.h"
#include "simnet.h"

#include "protocol/codec.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>
#include <memory>

using kvt::NetKind;
using kvtsim::SimModule;
using kvtsim::SimNetServer;
using kvtsim::SimOptions;
using Result = kvt::test::CliResult;

namespace {

const QDateTime kNow(QDate(2024, 3, 6), QTime(9, 5, 7));

enum Way { Pty, Rtu, Mbap };

// One simulated module reached one way: on its pty, or through a listener on 127.0.0.1.
struct Line
{
    std::unique_ptr<SimModule> sim;
    std::unique_ptr<SimNetServer> server;
    QString port;
    std::unique_ptr<QSignalSpy> requests;
};

// Real time: the tool's waits and the modules' replies run on the system clock, the tool's
// pump lets the modules' events run (they are in this thread).
struct NetBench
{
    kvt::SystemTickCounter ticks;
    std::vector<std::unique_ptr<Line>> lines;

    Line &add(Way way, SimOptions o = {})
    {
        auto l = std::make_unique<Line>();
        l->sim = std::make_unique<SimModule>(o);
        QString error;
        if (way == Pty) {
            if (!l->sim->open(&error))
                qFatal("sim: %s", qPrintable(error));
            l->port = l->sim->devicePath();
        } else {
            l->server = std::make_unique<SimNetServer>(*l->sim, way == Rtu ? NetKind::RtuOverTcp : NetKind::ModbusTcp);
            if (!l->server->listen(QStringLiteral("127.0.0.1"), 0, &error))
                qFatal("listen: %s", qPrintable(error));
            l->port = l->server->url();
        }
        l->requests = std::make_unique<QSignalSpy>(l->sim.get(), &SimModule::requestReceived);
        lines.push_back(std::move(l));
        return *lines.back();
    }

    Result run(QStringList args, const QString &port)
    {
        kvt::cli::Env env;
        env.ticks = &ticks;
        env.pump = &kvt::cli::WaitForEvents;
        env.now = [] { return kNow; };
        return kvt::test::RunCli(args << QStringLiteral("--port") << port, env);
    }
};

QStringList words(const QString &s) { return s.split(QLatin1Char(' '), Qt::SkipEmptyParts); }

// The module's registers a command can change, as (register, value) text.
QStringList registers(SimModule &sim)
{
    QStringList out;
    for (int r = 0; r < 0x400; ++r)
        if (const auto v = sim.registers().readRegister(quint16(r), sim.nowMs()))
            out << QStringLiteral("%1=%2").arg(r, 4, 16, QLatin1Char('0')).arg(*v);
    return out;
}

QList<QByteArray> requestsOf(const Line &l)
{
    QList<QByteArray> out;
    for (const QList<QVariant> &signal : *l.requests)
        out << signal.at(0).toByteArray();
    return out;
}

// A port nothing listens on.
quint16 closedPort()
{
    QTcpServer s;
    if (!s.listen(QHostAddress::LocalHost, 0))
        qFatal("listen");
    return s.serverPort();
}

} // namespace

class TestCliNet : public QObject
{
    Q_OBJECT

private slots:
    // Each command over both kinds of network port prints what it prints over a pty and leaves
    // the module's registers as it leaves them there.
    void commandsAsOverAPty_data()
    {
        QTest::addColumn<QString>("args");
        // clang-format off
        QTest::newRow("read temp") << "read temp";
        QTest::newRow("read ad") << "read ad all";
        QTest::newRow("read wide") << "read temp ch2 --wide --json";
        QTest::newRow("get address") << "get address";
        QTest::newRow("get baud") << "get baud";
        QTest::newRow("get input type") << "get input-type --ch 2";
        QTest::newRow("get output") << "get output --out 3 --electrical";
        QTest::newRow("get id json") << "get id --json";
        QTest::newRow("set parity") << "set parity EVEN";
        QTest::newRow("set upper") << "set upper 250 --ch 1";
        QTest::newRow("set output") << "set output 12 --electrical --out 1";
        QTest::newRow("set source") << "set source CH2 --out 3";
        QTest::newRow("set interval") << "set interval 77";
        QTest::newRow("refused value") << "set interval -1";
        QTest::newRow("sync clock") << "sync-clock";
        QTest::newRow("logging") << "logging on";
        QTest::newRow("lookup") << "lookup 24 03 06 09 05 07";
        QTest::newRow("dump") << "dump -";
        QTest::newRow("apply") << "apply FILE --with-comm";
        QTest::newRow("watch") << "watch --interval 0 --count 3 --ad";
        QTest::newRow("scan") << "scan --addresses 1-3";
        QTest::newRow("raw") << "raw 01 03 00 1E 00 02";
        QTest::newRow("raw exception") << "raw 01 03 7F 00 00 01";
        QTest::newRow("other station") << "get address --address 9 --timeout 100";
        // clang-format on
    }
    void commandsAsOverAPty()
    {
        QFETCH(QString, args);
        QTemporaryDir dir;
        const QString file = dir.filePath(QStringLiteral("conf.json"));
        if (args.contains(QLatin1String("FILE"))) {
            // A configuration unlike the module's own, for apply.
            NetBench b;
            b.add(Pty);
            const Result d = b.run(words(QStringLiteral("dump -")), b.lines[0]->port);
            QCOMPARE(d.code, 0);
            QString text = d.out.join(QLatin1Char('\n'));
            text.replace(QStringLiteral("\"interval\": \"60\""), QStringLiteral("\"interval\": \"90\""));
            text.replace(QStringLiteral("\"parity\": \"NONE\""), QStringLiteral("\"parity\": \"ODD\""));
            QFile f(file);
            QVERIFY(f.open(QIODevice::WriteOnly));
            f.write(text.toUtf8());
        }
        args.replace(QStringLiteral("FILE"), file);
        SimOptions o;
        o.clockMs = [] { return qint64(5000); }; // the same readings on every line
        NetBench b;
        for (Way w : {Pty, Rtu, Mbap})
            b.add(w, o);
        QList<Result> results;
        QList<QStringList> changed;
        for (auto &l : b.lines) {
            const QStringList before = registers(*l->sim);
            results << b.run(words(args), l->port);
            const QStringList after = registers(*l->sim);
            QStringList diff;
            for (const QString &r : after)
                if (!before.contains(r))
                    diff << r;
            changed << diff;
        }
        const Result &pty = results[0];
        QVERIFY2(pty.code == 0 || args.contains(QLatin1String("-1")) || args.contains(QLatin1String("7F"))
                     || args.contains(QLatin1String("--address 9")),
                 qPrintable(pty.errText()));
        for (int i = 1; i < 3; ++i) {
            const char *way = i == 1 ? "rtu+tcp" : "modbus+tcp";
            QVERIFY2(results[i].code == pty.code, qPrintable(QStringLiteral("%1: %2").arg(way, results[i].errText())));
            QCOMPARE(results[i].out, pty.out);
            QCOMPARE(changed[i], changed[0]);
            // The same requests; over Modbus TCP without the read that decides an echo before a
            // run's first write, since a gateway's frames carry none.
            QList<QByteArray> expected = requestsOf(*b.lines[0]);
            if (i == 2 && expected.size() >= 2 && expected[0] == kvt::WithCRC(QByteArray::fromHex("01 03 00 1E 00 01"))
                && (expected[1][1] == 0x06 || expected[1][1] == 0x10))
                expected.removeFirst();
            QCOMPARE(requestsOf(*b.lines[size_t(i)]), expected);
            // The messages too, but for the port's name.
            QCOMPARE(results[i].errText().replace(b.lines[size_t(i)]->port, QStringLiteral("PORT")),
                     pty.errText().replace(b.lines[0]->port, QStringLiteral("PORT")));
        }
        if (args.startsWith(QLatin1String("set")) && pty.code == 0)
            QVERIFY(!changed[0].isEmpty());
    }

    // A device server may cut a reply anywhere and put two in one packet; replies are framed
    // by their length and CRC, or by the MBAP length, never by a pause.
    void splitAndMergedPackets_data()
    {
        QTest::addColumn<int>("way");
        QTest::addColumn<bool>("doubled");
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("message");
        // clang-format off
        QTest::newRow("rtu split") << int(Rtu) << false << 0 << "";
        QTest::newRow("mbap split") << int(Mbap) << false << 0 << "";
        // A doubled RTU reply is bytes after the reply: never taken as the next one.
        QTest::newRow("rtu doubled") << int(Rtu) << true << 4 << "unexpected bytes after the reply: 01 03 02 00 01 79 84";
        // Over Modbus TCP the copy carries a transaction id no request awaits.
        QTest::newRow("mbap doubled") << int(Mbap) << true << 0 << "";
        // clang-format on
    }
    void splitAndMergedPackets()
    {
        QFETCH(int, way);
        QFETCH(bool, doubled);
        QFETCH(int, code);
        QFETCH(QString, message);
        NetBench b;
        Line &l = b.add(Way(way));
        if (doubled)
            l.server->faults().doubleReply = true;
        else
            l.server->faults().splitPauseMs = 60; // longer than the serial gap the tool would wait
        const Result r = b.run(words(QStringLiteral("read temp --verbose")), l.port);
        QVERIFY2(r.code == code, qPrintable(r.errText()));
        if (code == 0) {
            QCOMPARE(r.out.size(), 2);
            QVERIFY(r.out[0].startsWith(QLatin1String("CH1 ")));
        }
        if (!message.isEmpty() || way == Rtu) {
            const Result a = b.run(words(QStringLiteral("get address")), l.port);
            QCOMPARE(a.code, code);
            QVERIFY2(a.errText().contains(message), qPrintable(a.errText()));
        }
        if (way == Mbap && doubled) // the copy is dropped, and said with --verbose
            QVERIFY2(r.errText().contains(QStringLiteral("Discarded: \n00 01 00 00 00 07 01 03 04")),
                     qPrintable(r.errText()));
    }

    // A Modbus TCP reply that comes after its request gave up carries the old transaction id:
    // the retry's own reply is taken, and the late one dropped whenever it comes.
    void lateModbusTcpReply()
    {
        NetBench b;
        Line &l = b.add(Mbap);
        int seen = 0;
        QObject::connect(l.sim.get(), &SimModule::requestReceived, l.sim.get(),
                         [&] { l.sim->setReplyDelay(++seen == 1 ? 250 : 0); });
        const Result r =
            b.run(words(QStringLiteral("watch --interval 400 --count 2 --timeout 100 --retries 1 --verbose")), l.port);
        QVERIFY2(r.code == 0, qPrintable(r.errText()));
        QCOMPARE(r.out.size(), 3); // header and two readings
        QCOMPARE(seen, 3);
        QVERIFY2(r.errText().contains(QStringLiteral("Discarded: \n00 01 00 00 00 07 01 03 04")),
                 qPrintable(r.errText()));
        // Without a retry the first poll fails as no reply, and only that poll.
        seen = 0;
        const Result once = b.run(words(QStringLiteral("get address --timeout 100")), l.port);
        QCOMPARE(once.code, 2);
        QVERIFY2(once.errText().contains(QLatin1String("no reply within 100 ms")), qPrintable(once.errText()));
    }

    // A device server that closes an idle connection: the next request connects again first.
    void reconnectAfterAnIdleClose_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("rtu") << int(Rtu);
        QTest::newRow("mbap") << int(Mbap);
    }
    void reconnectAfterAnIdleClose()
    {
        QFETCH(int, way);
        NetBench b;
        Line &l = b.add(Way(way));
        l.server->faults().idleCloseMs = 150;
        const Result r = b.run(words(QStringLiteral("watch --interval 500 --count 3")), l.port);
        QVERIFY2(r.code == 0, qPrintable(r.errText()));
        QCOMPARE(r.out.size(), 4);
        QVERIFY(l.server->idleCloses() >= 2); // a third may come after the last poll, on a slow machine
        QCOMPARE(l.server->connectionsAccepted(), quint64(3));
        QCOMPARE(l.server->connectionsTurnedAway(), quint64(0));
    }

    // A connection that drops while a reply is awaited fails that exchange; --retries sends it
    // again over a new connection.
    void replyLostWithTheConnection()
    {
        NetBench b;
        Line &l = b.add(Rtu);
        int seen = 0;
        QObject::connect(l.sim.get(), &SimModule::requestReceived, l.server.get(), [&] {
            if (++seen == 1) {
                l.sim->setNoReply(true);
                QTimer::singleShot(20, l.server.get(), [&] { l.server->dropConnections(); });
            } else {
                l.sim->setNoReply(false);
            }
        });
        const Result lost = b.run(words(QStringLiteral("get address")), l.port);
        QCOMPARE(lost.code, 2);
        QVERIFY2(lost.errText().contains(
                     QStringLiteral("connection closed by 127.0.0.1:%1 before the reply came").arg(l.server->port())),
                 qPrintable(lost.errText()));
        seen = 0;
        const Result again = b.run(words(QStringLiteral("get address --retries 1")), l.port);
        QVERIFY2(again.code == 0, qPrintable(again.errText()));
        QCOMPARE(again.out, QStringList{QStringLiteral("1")});
        QCOMPARE(seen, 2);
    }

    // restart closes the port and opens it again at once: a device server that takes one
    // connection must not turn the new one away for the old one it has not seen close yet.
    void restartOverOneConnection()
    {
        NetBench b;
        Line &l = b.add(Rtu);
        const Result r = b.run(words(QStringLiteral("restart --wait 5000")), l.port);
        QVERIFY2(r.code == 0, qPrintable(r.errText()));
        QVERIFY2(r.out.value(0).startsWith(QLatin1String("module answered again after")), qPrintable(r.out.value(0)));
        QCOMPARE(l.server->connectionsTurnedAway(), quint64(0));
    }

    // A device server that takes one connection turns a second away while the first is held.
    void maxConnections()
    {
        NetBench b;
        Line &l = b.add(Rtu);
        QTcpSocket holder;
        holder.connectToHost(QHostAddress::LocalHost, l.server->port());
        QVERIFY(holder.waitForConnected(3000));
        KVT_TRY_VERIFY(l.server->connectionCount() == 1, 3000);
        const Result away = b.run(words(QStringLiteral("get address")), l.port);
        QCOMPARE(away.code, 2);
        QVERIFY2(away.errText().contains(QLatin1String("before the reply came")), qPrintable(away.errText()));
        QCOMPARE(l.server->connectionsTurnedAway(), quint64(1));
        l.server->setMaxConnections(2);
        QCOMPARE(b.run(words(QStringLiteral("get address")), l.port).out, QStringList{QStringLiteral("1")});
        // The holder gone, its place is free again at one connection.
        l.server->setMaxConnections(1);
        holder.abort();
        QCOMPARE(b.run(words(QStringLiteral("get address")), l.port).out, QStringList{QStringLiteral("1")});
    }

    void connectionsThatCantBeMade_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("message");
        const quint16 closed = closedPort();
        // clang-format off
        QTest::newRow("rtu refused") << QStringLiteral("rtu+tcp://127.0.0.1:%1").arg(closed) << "connection refused";
        QTest::newRow("mbap refused") << QStringLiteral("modbus+tcp://127.0.0.1:%1").arg(closed) << "connection refused";
        QTest::newRow("rtu name") << "rtu+tcp://kvt4410-nowhere.invalid:4001" << "host not found: kvt4410-nowhere.invalid";
        QTest::newRow("mbap name") << "modbus+tcp://kvt4410-nowhere.invalid" << "host not found: kvt4410-nowhere.invalid";
        // clang-format on
    }
    void connectionsThatCantBeMade()
    {
        QFETCH(QString, port);
        QFETCH(QString, message);
        NetBench b;
        const Result r = b.run(words(QStringLiteral("get address")), port);
        QCOMPARE(r.code, 5);
        QVERIFY2(r.errText().startsWith(QStringLiteral("kvt4410-cli: cannot open %1: %2").arg(port, message)),
                 qPrintable(r.errText()));
        const Result j = b.run(words(QStringLiteral("get address --json")), port);
        const QJsonObject o = QJsonDocument::fromJson(j.out.value(0).toUtf8()).object();
        QCOMPARE(o.value(QStringLiteral("exit")).toInt(), 5);
        QVERIFY(o.value(QStringLiteral("message")).toString().contains(message));
    }

    // The simulated module's refusal is a real one: its port is known, nothing listens on it.
    void simulatedRefusal()
    {
        SimModule sim;
        SimNetServer server(sim, NetKind::ModbusTcp);
        server.faults().refuse = true;
        QVERIFY(server.listen(QStringLiteral("127.0.0.1"), 0));
        QVERIFY(server.port() != 0);
        NetBench b;
        const Result r = b.run(words(QStringLiteral("get address")), server.url());
        QCOMPARE(r.code, 5);
        QVERIFY2(r.errText().endsWith(QLatin1String(": connection refused")), qPrintable(r.errText()));
    }

    void gatewayExceptions_data()
    {
        QTest::addColumn<int>("code");
        QTest::addColumn<QString>("name");
        QTest::newRow("0A") << 0x0A << "exception reply 0a: gateway path unavailable";
        QTest::newRow("0B") << 0x0B << "exception reply 0b: gateway target device failed to respond";
    }
    void gatewayExceptions()
    {
        QFETCH(int, code);
        QFETCH(QString, name);
        NetBench b;
        Line &l = b.add(Mbap);
        l.server->faults().gatewayException = code;
        const Result r = b.run(words(QStringLiteral("get baud --address 17")), l.port);
        QCOMPARE(r.code, 3);
        QVERIFY2(r.errText().contains(name), qPrintable(r.errText()));
        // The module the gateway does reach answers as ever.
        QCOMPARE(b.run(words(QStringLiteral("get baud")), l.port).out, QStringList{QStringLiteral("9600")});
    }

    // Ports of a list side by side, network and serial alike.
    void portListAcrossNetworkPorts()
    {
        NetBench b;
        b.add(Rtu);
        b.add(Mbap);
        b.add(Pty);
        const QString list =
            b.lines[0]->port + QLatin1Char(',') + b.lines[1]->port + QLatin1Char(',') + b.lines[2]->port;
        const Result r = b.run(words(QStringLiteral("set interval 33")), list);
        QVERIFY2(r.code == 0, qPrintable(r.errText()));
        QCOMPARE(r.out.last(), QStringLiteral("3 of 3 ports ok"));
        QCOMPARE(r.out.first(), b.lines[0]->port + QStringLiteral(": ok"));
        for (auto &l : b.lines)
            QCOMPARE(l->sim->registers().readRegister(0x0018, l->sim->nowMs()), std::optional<quint16>(33));
        // dump names each network port's file by its host and port.
        QTemporaryDir dir;
        const Result d = b.run({QStringLiteral("dump"), dir.filePath(QStringLiteral("c.json"))},
                               b.lines[0]->port + QLatin1Char(',') + b.lines[1]->port);
        QCOMPARE(d.code, 0);
        for (int i = 0; i < 2; ++i)
            QVERIFY(QFile::exists(
                dir.filePath(QStringLiteral("c-127.0.0.1-%1.json").arg(b.lines[size_t(i)]->server->port()))));
    }

    void verboseSaysTheLineIsNotSet()
    {
        NetBench b;
        Line &l = b.add(Rtu);
        const Result r = b.run(words(QStringLiteral("get address --baud 19200 --parity even --verbose")), l.port);
        QCOMPARE(r.code, 0);
        QCOMPARE(
            r.err.count(l.port
                        + QStringLiteral(": baud, parity and stop bits not applied: the device server owns the line")),
            1);
        const Result quiet = b.run(words(QStringLiteral("get address --baud 19200")), l.port);
        QCOMPARE(quiet.err, QStringList());
    }

    // probe tells a device server from a gateway by what answers, and names a port where
    // nothing does.
    void probeTellsTheKindsApart()
    {
        NetBench b;
        Line &rtu = b.add(Rtu);
        SimOptions at9;
        at9.settings.address = 9;
        Line &mbap = b.add(Mbap, at9);
        QTcpServer mute; // takes connections, never answers
        QVERIFY(mute.listen(QHostAddress::LocalHost, 0));
        const quint16 closed = closedPort();
        const auto probe = [&](const QString &where, const QString &extra = {}) {
            kvt::cli::Env env;
            env.ticks = &b.ticks;
            env.pump = &kvt::cli::WaitForEvents;
            QStringList args{QStringLiteral("probe"), where, QStringLiteral("--timeout"), QStringLiteral("150")};
            if (!extra.isEmpty())
                args << words(extra);
            return kvt::test::RunCli(args, env);
        };
        const QString r = QStringLiteral("127.0.0.1:%1").arg(rtu.server->port());
        const QString m = QStringLiteral("127.0.0.1:%1").arg(mbap.server->port());
        const QString n = QStringLiteral("127.0.0.1:%1").arg(mute.serverPort());
        const QString c = QStringLiteral("127.0.0.1:%1").arg(closed);

        Result p = probe(r);
        QCOMPARE(p.code, 0);
        QCOMPARE(p.out, QStringList{r + QStringLiteral(" speaks RTU over TCP (station 1)")});
        QCOMPARE(rtu.requests->size(), 1); // the first try answered: no Modbus TCP one

        p = probe(m, QStringLiteral("--address 9"));
        QCOMPARE(p.code, 0);
        QCOMPARE(p.out, QStringList{m + QStringLiteral(" speaks Modbus TCP (unit 9)")});
        QCOMPARE(mbap.requests->size(), 1); // the RTU frame was no Modbus TCP frame: dropped

        p = probe(n);
        QCOMPARE(p.code, 2);
        QCOMPARE(p.out, QStringList{n + QStringLiteral(" nothing answered")});

        p = probe(c);
        QCOMPARE(p.code, 5);
        QCOMPARE(p.out, QStringList{c + QStringLiteral(" nothing answered")});
        QVERIFY2(p.errText().contains(c + QStringLiteral(": connection refused")), qPrintable(p.errText()));

        // A gateway that answers for a module it can't reach still speaks Modbus TCP.
        mbap.server->faults().gatewayException = 0x0B;
        p = probe(m, QStringLiteral("--address 3 --json"));
        QCOMPARE(p.code, 0);
        const QJsonObject o = QJsonDocument::fromJson(p.out.value(0).toUtf8()).array().at(0).toObject();
        QCOMPARE(o.value(QStringLiteral("protocol")).toString(), QStringLiteral("modbus+tcp"));
        QCOMPARE(o.value(QStringLiteral("url")).toString(), mbap.port);
        QCOMPARE(o.value(QStringLiteral("exception")).toInt(), 0x0B);

        const Result bad = probe(QStringLiteral("rtu+tcp://127.0.0.1:1"));
        QCOMPARE(bad.code, 1);
    }

    // detect on a network port scans station addresses, not rates; a gateway's 0B is nothing there.
    void detectOnANetworkPort_data()
    {
        QTest::addColumn<int>("way");
        QTest::newRow("rtu") << int(Rtu);
        QTest::newRow("mbap") << int(Mbap);
    }
    void detectOnANetworkPort()
    {
        QFETCH(int, way);
        SimOptions o;
        o.settings.address = 17;
        NetBench b;
        Line &l = b.add(Way(way), o);
        if (way == Mbap)
            l.server->faults().gatewayException = 0x0B;
        const Result r = b.run(words(QStringLiteral("detect --timeout 20")), l.port);
        QVERIFY2(r.code == 0, qPrintable(r.errText()));
        QCOMPARE(r.out, QStringList{QStringLiteral("station 17")});
        QCOMPARE(l.requests->size(), 247); // 1 to 247
        QCOMPARE(quint8(requestsOf(l).last().at(0)), quint8(247));
        const Result j = b.run(words(QStringLiteral("detect --addresses 10-20 --json --timeout 20")), l.port);
        QCOMPARE(j.out, QStringList{QStringLiteral("[17]")});
        const Result none = b.run(words(QStringLiteral("detect --addresses 1-3 --timeout 20")), l.port);
        QCOMPARE(none.code, 2);
    }

    void badAddressesAreUsageErrors_data()
    {
        QTest::addColumn<QString>("port");
        QTest::addColumn<QString>("message");
        QTest::newRow("no port") << "rtu+tcp://127.0.0.1"
                                 << "rtu+tcp://127.0.0.1: no port (HOST:PORT)";
        QTest::newRow("in a list") << "1,modbus+tcp://:502"
                                   << "modbus+tcp://:502: no host";
        QTest::newRow("bad port") << "modbus+tcp://h:99999"
                                  << "the port must be 1 to 65535";
    }
    void badAddressesAreUsageErrors()
    {
        QFETCH(QString, port);
        QFETCH(QString, message);
        NetBench b;
        const Result r = b.run(words(QStringLiteral("get address")), port);
        QCOMPARE(r.code, 1);
        QVERIFY2(r.errText().contains(message), qPrintable(r.errText()));
        const Result t = b.run(words(QStringLiteral("get address --connect-timeout 0")), QStringLiteral("1"));
        QCOMPARE(t.code, 1);
        QVERIFY(t.errText().contains(QLatin1String("--connect-timeout takes milliseconds")));
    }
};

QTEST_GUILESS_MAIN(TestCliNet)
#include "test_cli_net.moc"
