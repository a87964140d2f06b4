// The network ports' own TCP client against servers on loopback (127.0.0.1, ::1): a refused
// port, bytes both ways through the event loop and through the blocking calls, a peer's close
// or reset, and name lookups that end after their client has gone.
#include "quickwait.h"
#include "serial/tcpclient.h"

#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QtTest>
#include <memory>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using kvt::TcpClient;

namespace {

QHostAddress loopback(const QString &host)
{
    return host == QLatin1String("::1") ? QHostAddress(QHostAddress::LocalHostIPv6)
                                        : QHostAddress(QHostAddress::LocalHost);
}

// A server whose one connection echoes what it gets, or stays as the test drives it.
struct Server
{
    QTcpServer server;
    QTcpSocket *peer = nullptr;
    bool echo = false;

    bool listen(const QString &host) { return server.listen(loopback(host), 0); }
    quint16 port() const { return server.serverPort(); }
    bool accept()
    {
        if (!kvt::test::WaitFor([this] { return peer || server.hasPendingConnections(); }))
            return false;
        if (!peer) {
            peer = server.nextPendingConnection();
            QObject::connect(peer, &QTcpSocket::readyRead, peer, [this] {
                if (echo)
                    peer->write(peer->readAll());
            });
        }
        return true;
    }
};

// A port nothing listens on: picked, then closed.
quint16 closedPort(const QString &host)
{
    QTcpServer s;
    return s.listen(loopback(host), 0) ? s.serverPort() : 0;
}

bool connectClient(TcpClient &c, const QString &host, quint16 port, bool blocking)
{
    c.connectToHost(host, port);
    if (blocking)
        return c.waitForConnected(5000);
    return kvt::test::WaitFor([&] { return c.state() == TcpClient::State::Connected; });
}

QByteArray pattern(int n)
{
    QByteArray b(n, Qt::Uninitialized);
    for (int i = 0; i < n; ++i)
        b[i] = char((i * 7 + i / 256) & 0xFF);
    return b;
}

} // namespace

class TestTcpClient : public QObject
{
    Q_OBJECT
private slots:
    void hosts_data()
    {
        QTest::addColumn<QString>("host");
        QTest::addColumn<bool>("blocking");
        // clang-format off
        QTest::newRow("127.0.0.1, event loop") << "127.0.0.1" << false;
        QTest::newRow("127.0.0.1, blocking") << "127.0.0.1" << true;
        QTest::newRow("::1, event loop") << "::1" << false;
        QTest::newRow("::1, blocking") << "::1" << true;
        QTest::newRow("localhost, event loop") << "localhost" << false;
        QTest::newRow("localhost, blocking") << "localhost" << true;
        // clang-format on
    }

    // Refused, said once, whether the client waits in the event loop or blocks; a name's every
    // address is tried first.
    void aRefusedPort_data() { hosts_data(); }
    void aRefusedPort()
    {
        QFETCH(QString, host);
        QFETCH(bool, blocking);
        const quint16 port = closedPort(host == QLatin1String("localhost") ? QStringLiteral("127.0.0.1") : host);
        if (port == 0)
            QSKIP("no listener on this loopback address");
        TcpClient c;
        QSignalSpy errors(&c, &TcpClient::errorOccurred);
        QSignalSpy connected(&c, &TcpClient::connected);
        c.connectToHost(host, port);
        if (blocking)
            QVERIFY(!c.waitForConnected(5000));
        else
            KVT_TRY_VERIFY(c.state() == TcpClient::State::Unconnected, 5000);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(connected.size(), 0);
        QCOMPARE(c.state(), TcpClient::State::Unconnected);
        QCOMPARE(c.error(), TcpClient::Error::Refused);
        QVERIFY(!c.write("x"));
    }

    // Every byte value, and more than a socket buffer takes at once, both ways.
    void bytesBothWays_data() { hosts_data(); }
    void bytesBothWays()
    {
        QFETCH(QString, host);
        QFETCH(bool, blocking);
        Server s;
        if (!s.listen(host == QLatin1String("localhost") ? QStringLiteral("127.0.0.1") : host))
            QSKIP("no listener on this loopback address");
        TcpClient c;
        QSignalSpy connected(&c, &TcpClient::connected);
        QVERIFY(connectClient(c, host, s.port(), blocking));
        QCOMPARE(connected.size(), 1);
        c.setLowDelayAndKeepAlive();
        QVERIFY(s.accept());

        // The server speaks first: a few bytes, seen by a poll without the event loop.
        s.peer->write("\x01\x03\x02");
        QVERIFY(s.peer->waitForBytesWritten(5000));
        QByteArray got;
        KVT_TRY_VERIFY((c.pollNow(), got += c.readAll(), got.size() >= 3), 5000);
        QCOMPARE(got, QByteArray("\x01\x03\x02"));

        s.echo = true;
        const QByteArray sent = pattern(4 << 20);
        QVERIFY(c.write(sent.left(1000)));
        QVERIFY(c.write(sent.mid(1000)));
        got.clear();
        QObject::connect(&c, &TcpClient::readyRead, &c, [&] { got += c.readAll(); });
        KVT_TRY_VERIFY(got.size() >= sent.size(), 30000);
        QCOMPARE(got.size(), sent.size());
        QVERIFY(got == sent);
        QCOMPARE(c.state(), TcpClient::State::Connected);
        QCOMPARE(c.error(), TcpClient::Error::None);
    }

    // The peer's close (FIN) or reset (RST): the bytes before it are still read, then Closed is
    // told once and the client is unconnected; through the event loop and through pollNow().
    void aPeerCloseIsSeen_data()
    {
        QTest::addColumn<bool>("reset");
        QTest::addColumn<bool>("polled");
        // clang-format off
        QTest::newRow("close, event loop") << false << false;
        QTest::newRow("close, polled") << false << true;
        QTest::newRow("reset, event loop") << true << false;
        QTest::newRow("reset, polled") << true << true;
        // clang-format on
    }
    void aPeerCloseIsSeen()
    {
        QFETCH(bool, reset);
        QFETCH(bool, polled);
        Server s;
        QVERIFY(s.listen(QStringLiteral("127.0.0.1")));
        TcpClient c;
        QVERIFY(connectClient(c, QStringLiteral("127.0.0.1"), s.port(), true));
        QVERIFY(s.accept());
        QSignalSpy errors(&c, &TcpClient::errorOccurred);
        QSignalSpy gone(&c, &TcpClient::disconnected);
        QByteArray got;
        QObject::connect(&c, &TcpClient::readyRead, &c, [&] { got += c.readAll(); });
        if (reset) {
            const linger l{1, 0}; // a close with no linger sends RST
            QCOMPARE(::setsockopt(int(s.peer->socketDescriptor()), SOL_SOCKET, SO_LINGER, &l, sizeof l), 0);
        } else {
            s.peer->write("AB");
            QVERIFY(s.peer->waitForBytesWritten(5000));
        }
        s.peer->abort();
        if (polled) {
            for (int i = 0; i < 5000 && gone.isEmpty(); ++i) {
                c.pollNow();
                QThread::msleep(1);
            }
        }
        KVT_TRY_VERIFY(gone.size() == 1, 5000);
        QCOMPARE(errors.size(), 1);
        QCOMPARE(c.error(), TcpClient::Error::Closed);
        QCOMPARE(c.state(), TcpClient::State::Unconnected);
        if (!reset)
            QCOMPARE(got, QByteArray("AB"));
        QVERIFY(!c.write("x"));
        c.pollNow(); // nothing more to say
        QCOMPARE(errors.size(), 1);
        QCOMPARE(gone.size(), 1);
    }

    // A lookup runs on a thread of its own: its result, ending after the client was destroyed
    // or moved on to another connection, touches nothing (ASan would see it).
    void aLookupOutlivesItsClient_data()
    {
        QTest::addColumn<int>("when");
        // clang-format off
        QTest::newRow("destroyed while looking up") << 0;
        QTest::newRow("destroyed with the result on its way") << 1;
        QTest::newRow("connected elsewhere, the result on its way") << 2;
        // clang-format on
    }
    void aLookupOutlivesItsClient()
    {
        QFETCH(int, when);
        Server s;
        QVERIFY(s.listen(QStringLiteral("127.0.0.1")));
        const quint16 refused = closedPort(QStringLiteral("127.0.0.1"));
        auto c = std::make_unique<TcpClient>();
        QSignalSpy errors(c.get(), &TcpClient::errorOccurred);
        c->connectToHost(QStringLiteral("localhost"), refused);
        if (c->state() != TcpClient::State::HostLookup)
            QFAIL("a name is looked up off the caller's thread");
        if (when >= 1) {
            // The result posted, not yet delivered: the event loop does not run here.
            for (int i = 0; i < 10000 && TcpClient::pendingLookups() > 0; ++i)
                QThread::msleep(1);
            QCOMPARE(TcpClient::pendingLookups(), 0);
        }
        if (when == 2)
            QVERIFY(connectClient(*c, QStringLiteral("127.0.0.1"), s.port(), true));
        else
            c.reset();
        KVT_TRY_VERIFY(TcpClient::pendingLookups() == 0, 10000);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        if (when == 2) {
            // The refused name's result came and went: the new connection is untouched.
            QCOMPARE(c->state(), TcpClient::State::Connected);
            QCOMPARE(errors.size(), 0);
            QVERIFY(s.accept());
        }
    }

    // A listener whose queue is full drops the handshake: the wait ends, the client still trying.
    void aConnectThatNeverCompletes()
    {
        const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        QVERIFY(fd >= 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        const bool listening = ::bind(fd, reinterpret_cast<sockaddr *>(&a), sizeof a) == 0 && ::listen(fd, 0) == 0
            && ::getsockname(fd, reinterpret_cast<sockaddr *>(&a), &len) == 0;
        const auto closeFd = qScopeGuard([fd] { ::close(fd); });
        QVERIFY(listening);
        const quint16 port = ntohs(a.sin_port);
        std::vector<std::unique_ptr<TcpClient>> fillers; // nobody accepts them
        for (int i = 0; i < 4; ++i) {
            fillers.push_back(std::make_unique<TcpClient>());
            fillers.back()->connectToHost(QStringLiteral("127.0.0.1"), port);
            (void)fillers.back()->waitForConnected(200);
        }
        TcpClient c;
        QSignalSpy errors(&c, &TcpClient::errorOccurred);
        c.connectToHost(QStringLiteral("127.0.0.1"), port);
        if (c.waitForConnected(300))
            QSKIP("this system completed a handshake beyond the listen queue");
        QCOMPARE(c.error(), TcpClient::Error::TimedOut);
        QCOMPARE(c.state(), TcpClient::State::Connecting);
        QCOMPARE(errors.size(), 0); // a time-out is the caller's to tell
    }
};

QTEST_GUILESS_MAIN(TestTcpClient)
#include "test_tcpclient.moc"
