// Network ports below the command line and the window: addresses as ports are written, Modbus
// TCP framing by the MBAP length, and the transport against a scripted server on loopback.
#include "protocol/codec.h"
#include "protocol/mbap.h"
#include "protocol/netaddress.h"
#include "quickwait.h"
#include "serial/nettransport.h"
#include "serial/qtseriallib.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QtTest>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace kvt;

Q_DECLARE_METATYPE(kvt::NetTransport::TestResult)

namespace {

QByteArray f(const char *hex) { return WithCRC(QByteArray::fromHex(hex)); }
QByteArray h(const char *hex) { return QByteArray::fromHex(hex); }

// A server on 127.0.0.1 whose one client the test writes to and reads from by hand.
struct Peer
{
    QTcpServer server;
    QTcpSocket *client = nullptr;
    QByteArray got;

    Peer()
    {
        if (!server.listen(QHostAddress::LocalHost, 0))
            qFatal("listen: %s", qPrintable(server.errorString()));
    }
    QString url(const char *scheme) const
    {
        return QStringLiteral("%1://127.0.0.1:%2").arg(QLatin1String(scheme)).arg(server.serverPort());
    }
    bool accept()
    {
        if (!test::WaitFor([this] { return server.hasPendingConnections() || client; }, 5000))
            return false;
        if (!client) {
            client = server.nextPendingConnection();
            client->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        }
        return true;
    }
    // What the client sent, once n bytes have come.
    QByteArray take(int n)
    {
        (void)test::WaitFor(
            [&] {
                got += client->readAll();
                return got.size() >= n;
            },
            5000);
        const QByteArray out = got.left(n);
        got.remove(0, out.size());
        return out;
    }
    void send(const QByteArray &bytes)
    {
        client->write(bytes);
        client->flush();
    }
};

NetAddress addressOf(const QString &url)
{
    QString error;
    const auto a = ParseNetAddress(url, &error);
    if (!a)
        qFatal("%s", qPrintable(error));
    return *a;
}

// What the transport hands on within ms.
QByteArray drain(NetTransport &t, int n, int ms = 3000)
{
    QByteArray got;
    (void)test::WaitFor(
        [&] {
            t.poll();
            got += t.readAll();
            return got.size() >= n;
        },
        ms);
    return got;
}

} // namespace

class TestNetTransport : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase() { qRegisterMetaType<kvt::NetTransport::TestResult>(); }

    void addresses_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("url"); // as the address is written back, or a part of the refusal
        // clang-format off
        QTest::newRow("rtu name") << "rtu+tcp://box-7.plant:4001" << true << "rtu+tcp://box-7.plant:4001";
        QTest::newRow("rtu ipv4") << "rtu+tcp://192.168.1.20:4001" << true << "rtu+tcp://192.168.1.20:4001";
        QTest::newRow("scheme case") << "RTU+TCP://10.0.0.1:1" << true << "rtu+tcp://10.0.0.1:1";
        QTest::newRow("mbap default port") << "modbus+tcp://192.168.1.20" << true << "modbus+tcp://192.168.1.20:502";
        QTest::newRow("mbap port") << "modbus+tcp://gw:1502" << true << "modbus+tcp://gw:1502";
        QTest::newRow("ipv6") << "modbus+tcp://[::1]:5020" << true << "modbus+tcp://[::1]:5020";
        QTest::newRow("ipv6 default") << "modbus+tcp://[fe80::1%eth0]" << true << "modbus+tcp://[fe80::1%eth0]:502";
        QTest::newRow("rtu needs a port") << "rtu+tcp://box" << false << "no port";
        QTest::newRow("port 0") << "rtu+tcp://box:0" << false << "the port must be 1 to 65535";
        QTest::newRow("port too big") << "rtu+tcp://box:65536" << false << "the port must be 1 to 65535";
        QTest::newRow("port not a number") << "rtu+tcp://box:40x1" << false << "the port must be";
        QTest::newRow("trailing slash") << "rtu+tcp://box:4001/" << false << "the port must be";
        QTest::newRow("no host") << "modbus+tcp://:502" << false << "no host";
        QTest::newRow("empty") << "modbus+tcp://" << false << "no host";
        QTest::newRow("bare ipv6") << "modbus+tcp://::1:502" << false << "in brackets";
        QTest::newRow("unclosed bracket") << "modbus+tcp://[::1:502" << false << "closing ]";
        QTest::newRow("bad host") << "rtu+tcp://a b:1" << false << "not a host name";
        QTest::newRow("other scheme") << "tcp://box:1" << false << "not rtu+tcp://";
        // clang-format on
    }
    void addresses()
    {
        QFETCH(QString, text);
        QFETCH(bool, ok);
        QFETCH(QString, url);
        QString error;
        const auto a = ParseNetAddress(text, &error);
        QCOMPARE(bool(a), ok);
        if (ok) {
            QCOMPARE(a->url(), url);
            QVERIFY(HasNetScheme(text));
            // Written back, the address reads the same.
            QCOMPARE(ParseNetAddress(a->url(), &error), a);
        } else {
            QVERIFY2(error.contains(url), qPrintable(error));
            QVERIFY2(error.startsWith(text.trimmed()), qPrintable(error)); // the refusal names what was given
        }
    }

    void listenAddresses()
    {
        QString error;
        const auto any = ParseHostPort(QStringLiteral("127.0.0.1:0"), true, &error);
        QVERIFY(any);
        QCOMPARE(any->port, 0);
        QVERIFY(!ParseHostPort(QStringLiteral("127.0.0.1:0"), false, &error));
        QVERIFY(!ParseHostPort(QStringLiteral("127.0.0.1"), true, &error));
        QVERIFY2(error.contains(QLatin1String("no port")), qPrintable(error));
        QCOMPARE(ParseHostPort(QStringLiteral("[::1]:4001"), true, &error)->host, QStringLiteral("::1"));
    }

    // KVT4410_PORTS takes network addresses as entries; one that does not read is named.
    void portTableEntries()
    {
        const PortTable t = PortTable::fromList(
            QStringLiteral("1=/dev/ttyUSB0,2=rtu+tcp://192.168.1.20:4001,3=modbus+tcp://[::1],4=rtu+tcp://box"));
        QCOMPARE(t.device(2), QStringLiteral("rtu+tcp://192.168.1.20:4001"));
        QCOMPARE(t.device(3), QStringLiteral("modbus+tcp://[::1]"));
        QCOMPARE(t.device(4), QString());
        QCOMPARE(t.errors(),
                 QStringList{
                     QStringLiteral("KVT4410_PORTS: entry 4 \"4=rtu+tcp://box\": rtu+tcp://box: no port (HOST:PORT)")});
        QtSerialLib lib(t);
        QCOMPARE(lib.portKind(1), PortKind::Serial);
        QCOMPARE(lib.portKind(2), PortKind::RtuOverTcp);
        QCOMPARE(lib.portKind(3), PortKind::ModbusTcp);
    }

    void mbapFraming_data()
    {
        QTest::addColumn<QByteArray>("stream");
        QTest::addColumn<int>("piece"); // bytes per feed; 0: all at once
        QTest::addColumn<QStringList>("frames");
        QTest::addColumn<QByteArray>("junk");
        const QByteArray a = h("0001 0000 0005 01 03 02 0005"), b = h("0002 0000 0003 01 83 02");
        const QByteArray c = h("FFFF 0000 0007 11 10 00F0 0007 0E");
        // clang-format off
        QTest::newRow("one") << a << 0 << QStringList{"1 01 03 02 00 05"} << QByteArray();
        QTest::newRow("byte by byte") << a << 1 << QStringList{"1 01 03 02 00 05"} << QByteArray();
        QTest::newRow("split in the header") << a + b << 4 << QStringList{"1 01 03 02 00 05", "2 01 83 02"} << QByteArray();
        QTest::newRow("two in one packet") << a + b << 0 << QStringList{"1 01 03 02 00 05", "2 01 83 02"} << QByteArray();
        QTest::newRow("high transaction id") << c << 5 << QStringList{"65535 11 10 00 F0 00 07 0E"} << QByteArray();
        QTest::newRow("protocol not 0") << h("0001 0001 0005 01 03 02 0005") << 0 << QStringList{} << h("0001 0001 0005 01 03 02 0005");
        QTest::newRow("length 1") << h("0001 0000 0001 01") + a << 0 << QStringList{} << h("0001 0000 0001 01") + a;
        QTest::newRow("length 255") << h("0001 0000 00FF 01") << 0 << QStringList{} << h("0001 0000 00FF 01");
        QTest::newRow("an RTU frame") << f("01 03 02 00 05") << 0 << QStringList{} << f("01 03 02 00 05");
        QTest::newRow("framing again after junk") << h("0001 0007 0005 01 03") << 0 << QStringList{} << h("0001 0007 0005 01 03");
        // clang-format on
    }
    void mbapFraming()
    {
        QFETCH(QByteArray, stream);
        QFETCH(int, piece);
        QFETCH(QStringList, frames);
        QFETCH(QByteArray, junk);
        mbap::Framer framer;
        QStringList got;
        QByteArray dropped;
        const int step = piece > 0 ? piece : int(stream.size());
        for (int at = 0; at < stream.size(); at += step)
            for (const mbap::Adu &adu : framer.feed(stream.mid(at, step), &dropped))
                got << QString::number(adu.transaction) + QLatin1Char(' ')
                        + GetHEXString(QByteArray(1, char(adu.unit)) + adu.pdu);
        QCOMPARE(got, frames);
        QCOMPARE(dropped, junk);
        // Nothing is held back: the next good frame is framed at once, junk or not before it.
        QVERIFY(!framer.hasPending());
        const auto after = framer.feed(h("0009 0000 0003 05 06 00"));
        QCOMPARE(after.size(), 1);
        QCOMPARE(after.first().transaction, 9);
    }

    void rtuToMbapAndBack()
    {
        const QByteArray request = f("11 03 00 1E 00 01");
        const auto adu = mbap::FromRtu(0x1234, request);
        QVERIFY(adu);
        QCOMPARE(*adu, h("1234 0000 0006 11 03 001E 0001"));
        mbap::Framer framer;
        const auto frames = framer.feed(*adu);
        QCOMPARE(frames.size(), 1);
        QCOMPARE(mbap::ToRtu(frames.first()), request);           // the CRC computed is the frame's own
        QVERIFY(!mbap::FromRtu(1, h("11 03 00 1E 00 01 00 00"))); // a wrong CRC is no frame
        QVERIFY(!mbap::FromRtu(1, h("11 03")));
    }

    // The transaction id decides which reply a Modbus TCP request takes: a doubled copy and a
    // late reply to an earlier request are dropped, however the packets split or merge them.
    void modbusTcpTakesOnlyItsOwnTransaction()
    {
        Peer peer;
        NetTransport t(addressOf(peer.url("modbus+tcp")));
        QSignalSpy dropped(&t, &NetTransport::discarded);
        QSignalSpy sent(&t, &NetTransport::wireSent);
        QVERIFY(t.openAndWait());
        QVERIFY(peer.accept());

        QVERIFY(t.write(f("01 03 00 1E 00 01")));
        QCOMPARE(peer.take(12), h("0001 0000 0006 01 03 001E 0001"));
        QCOMPARE(sent.last().at(0).toByteArray(), h("0001 0000 0006 01 03 001E 0001")); // what crossed the network
        const QByteArray reply1 = h("0001 0000 0005 01 03 02 0005");
        // Split inside the header, then the rest together with a copy of it.
        peer.send(reply1.left(3));
        QCOMPARE(drain(t, 1, 100), QByteArray());
        peer.send(reply1.mid(3) + reply1);
        QCOMPARE(drain(t, 7), f("01 03 02 00 05"));
        QTRY_COMPARE(dropped.size(), 1); // the copy: no request awaits it
        QCOMPARE(dropped.last().at(0).toByteArray(), reply1);

        // Request 2 gets no answer in time; request 3 goes, then request 2's late reply and
        // request 3's own come in one packet: only the own one is handed on.
        QVERIFY(t.write(f("01 03 00 28 00 01")));
        QVERIFY(t.write(f("01 03 00 29 00 01")));
        QCOMPARE(peer.take(24).mid(0, 2), h("0002"));
        peer.send(h("0002 0000 0005 01 03 02 00FA") + h("0003 0000 0005 01 03 02 0271"));
        QCOMPARE(drain(t, 7), f("01 03 02 02 71"));
        QTRY_COMPARE(dropped.size(), 2);
        QVERIFY(dropped.last().at(1).toString().contains(QLatin1String("transaction 2 where 3 is awaited")));
        QCOMPARE(t.lastTransaction(), 3);

        // A header that is no Modbus TCP frame is dropped whole.
        QVERIFY(t.write(f("01 03 00 1E 00 01")));
        peer.send(f("01 03 02 00 05"));
        QTRY_COMPARE(dropped.size(), 3);
        QCOMPARE(dropped.last().at(1).toString(), QStringLiteral("not a Modbus TCP frame"));
        QCOMPARE(t.readAll(), QByteArray());
        // A frame with a wrong CRC never goes out under a Modbus TCP header.
        QVERIFY(!t.write(h("01 03 00 1E 00 01 00 00")));
    }

    void rtuOverTcpPassesTheBytes()
    {
        Peer peer;
        NetTransport t(addressOf(peer.url("rtu+tcp")));
        QVERIFY(t.openAndWait());
        QVERIFY(peer.accept());
        const QByteArray request = f("01 03 00 1E 00 01");
        QVERIFY(t.write(request));
        QCOMPARE(peer.take(8), request);
        // Bytes as they come, noise and all: the framing is the caller's, as on a serial line.
        peer.send(h("00") + f("01 03 02 00 05").left(4));
        peer.send(f("01 03 02 00 05").mid(4));
        QCOMPARE(drain(t, 8), h("00") + f("01 03 02 00 05"));
    }

    void causesOfAFailedOpen()
    {
        // A port nothing listens on: picked, then closed.
        quint16 closed = 0;
        {
            QTcpServer s;
            QVERIFY(s.listen(QHostAddress::LocalHost, 0));
            closed = s.serverPort();
        }
        NetTransport refused(addressOf(QStringLiteral("rtu+tcp://127.0.0.1:%1").arg(closed)));
        QVERIFY(!refused.openAndWait());
        QCOMPARE(refused.lastCause(), NetTransport::Cause::Refused);
        QCOMPARE(refused.lastError(), QStringLiteral("connection refused"));

        NetTransport unknown(addressOf(QStringLiteral("modbus+tcp://kvt-nowhere.invalid")));
        QVERIFY(!unknown.openAndWait());
        QCOMPARE(unknown.lastCause(), NetTransport::Cause::HostNotFound);
        QVERIFY2(unknown.lastError().startsWith(QLatin1String("host not found: kvt-nowhere.invalid")),
                 qPrintable(unknown.lastError()));

        // The same, without blocking: failed() says it.
        NetTransport async(addressOf(QStringLiteral("rtu+tcp://[::1]:%1").arg(closed)));
        QSignalSpy failed(&async, &NetTransport::failed);
        QSignalSpy opened(&async, &NetTransport::opened);
        async.open();
        QVERIFY(async.isConnecting() || failed.size() == 1);
        KVT_TRY_VERIFY(failed.size() == 1, 5000);
        QCOMPARE(opened.size(), 0);
        QVERIFY(async.lastCause() == NetTransport::Cause::Refused
                || async.lastCause() == NetTransport::Cause::Unreachable); // a machine without IPv6
    }

    // A listener whose queue is full drops the handshake: the connect time-out ends the wait.
    void connectTimeOut()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        QCOMPARE(::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a), 0);
        QCOMPARE(::listen(fd, 0), 0);
        socklen_t len = sizeof a;
        QCOMPARE(::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len), 0);
        const quint16 port = ntohs(a.sin_port);
        // Fill the queue: nobody accepts.
        std::vector<std::unique_ptr<QTcpSocket>> fillers;
        for (int i = 0; i < 4; ++i) {
            fillers.push_back(std::make_unique<QTcpSocket>());
            fillers.back()->connectToHost(QHostAddress::LocalHost, port);
            (void)fillers.back()->waitForConnected(200);
        }
        NetTransport t(addressOf(QStringLiteral("rtu+tcp://127.0.0.1:%1").arg(port)));
        t.setConnectTimeout(300);
        const bool opened = t.openAndWait();
        ::close(fd);
        if (opened)
            QSKIP("this system completed a handshake beyond the listen queue");
        QCOMPARE(t.lastCause(), NetTransport::Cause::TimedOut);
        QCOMPARE(t.lastError(), QStringLiteral("timed out after 300 ms"));
    }

    void aLostConnectionIsSaidOnce()
    {
        Peer peer;
        NetTransport t(addressOf(peer.url("rtu+tcp")));
        QSignalSpy lost(&t, &NetTransport::connectionLost);
        QVERIFY(t.openAndWait());
        QVERIFY(peer.accept());
        peer.send(h("AA BB"));
        peer.client->disconnectFromHost();
        KVT_TRY_VERIFY(lost.size() == 1, 5000);
        QVERIFY(t.wasLost());
        QVERIFY(!t.isOpen());
        QVERIFY(t.lastError().startsWith(QLatin1String("connection closed by 127.0.0.1:")));
        QCOMPARE(t.readAll(), h("AA BB")); // what came before the close is kept
        QVERIFY(!t.write(f("01 03 00 1E 00 01")));
        // Made again: open as before.
        delete peer.client;
        peer.client = nullptr;
        QVERIFY(t.openAndWait());
        QVERIFY(!t.wasLost());
        QVERIFY(peer.accept());
        QVERIFY(t.write(f("01 03 00 1E 00 01")));
        QCOMPARE(peer.take(8), f("01 03 00 1E 00 01"));
        QCOMPARE(lost.size(), 1);
    }

    // The serial layer's view: ERR_DROPPED once, then the next write connects again.
    void serialLayerReconnectsOnce()
    {
        Peer peer;
        PortTable table;
        table.set(3, peer.url("rtu+tcp"));
        QtSerialLib lib(table);
        QCOMPARE(lib.portKind(3), PortKind::RtuOverTcp);
        QCOMPARE(lib.sio_open(3), 0);
        QVERIFY(peer.accept());
        // Line settings are taken and not applied: the device server owns the line.
        QCOMPARE(lib.sio_ioctl(3, 12, sio::BIT_8 | sio::P_EVEN), 0);
        QCOMPARE(lib.sio_DTR(3, 1), 0);
        peer.client->disconnectFromHost();
        char buf[16];
        const auto dropSaid = [&] {
            return test::WaitFor([&] { return lib.sio_read(3, buf, int(sizeof buf)) == sio::ERR_DROPPED; });
        };
        QVERIFY(dropSaid());
        QCOMPARE(lib.sio_read(3, buf, int(sizeof buf)), 0); // said once
        delete peer.client;
        peer.client = nullptr;
        const QByteArray request = f("01 03 00 1E 00 01");
        QCOMPARE(lib.sio_write(3, request.constData(), int(request.size())), int(request.size()));
        QVERIFY(peer.accept());
        QCOMPARE(peer.take(8), request);
        // Nothing listens any more: the next reconnect fails with its cause.
        peer.client->disconnectFromHost();
        peer.server.close();
        QVERIFY(dropSaid());
        QCOMPARE(lib.sio_write(3, request.constData(), int(request.size())), sio::ERR_CONNECT);
        QCOMPARE(lib.connectionError(3), QStringLiteral("connection refused"));
        QCOMPARE(lib.sio_close(3), 0);
    }

    void testReadSaysWhatAnswered_data()
    {
        QTest::addColumn<QString>("scheme");
        QTest::addColumn<QByteArray>("reply"); // empty: none
        QTest::addColumn<int>("result");
        using R = NetTransport::TestResult;
        // clang-format off
        QTest::newRow("rtu answered") << "rtu+tcp" << f("07 03 02 00 07") << int(R::Answered);
        QTest::newRow("rtu silent") << "rtu+tcp" << QByteArray() << int(R::NoAnswer);
        QTest::newRow("rtu exception") << "rtu+tcp" << f("07 83 02") << int(R::Answered);
        QTest::newRow("mbap answered") << "modbus+tcp" << h("0001 0000 0005 07 03 02 0007") << int(R::Answered);
        QTest::newRow("mbap gateway 0B") << "modbus+tcp" << h("0001 0000 0003 07 83 0B") << int(R::NoAnswer);
        QTest::newRow("mbap silent") << "modbus+tcp" << QByteArray() << int(R::NoAnswer);
        // clang-format on
    }
    void testReadSaysWhatAnswered()
    {
        QFETCH(QString, scheme);
        QFETCH(QByteArray, reply);
        QFETCH(int, result);
        Peer peer;
        NetTransport t(addressOf(peer.url(qPrintable(scheme))));
        QSignalSpy done(&t, &NetTransport::testDone);
        QSignalSpy readable(&t, &NetTransport::readyRead);
        t.testRead(7, 300); // connects first
        QVERIFY(peer.accept());
        const QByteArray request = peer.take(scheme == QLatin1String("rtu+tcp") ? 8 : 12);
        QVERIFY2(request.endsWith(scheme == QLatin1String("rtu+tcp") ? f("07 03 00 1E 00 01") : h("07 03 001E 0001")),
                 qPrintable(GetHEXString(request)));
        if (!reply.isEmpty())
            peer.send(reply);
        KVT_TRY_VERIFY(done.size() == 1, 5000);
        QCOMPARE(done.first().at(0).value<NetTransport::TestResult>(), NetTransport::TestResult(result));
        QCOMPARE(readable.size(), 0); // the test's reply is the test's
        QCOMPARE(t.readAll(), QByteArray());
    }
};

QTEST_GUILESS_MAIN(TestNetTransport)
#include "test_nettransport.moc"
