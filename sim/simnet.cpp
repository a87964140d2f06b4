/*
 * Lets TCP clients talk to the simulated line. Bytes from a client are cut into requests by the
 * framer of the server's kind, each request goes to SimModule::answer() as an RTU frame, and the
 * reply is sent after a delay in the client's own framing. It runs on the event loop of the
 * server's thread. A client can vanish while its reply waits, so delayed sends hold the socket by
 * QPointer and find the connection again instead of keeping a reference.
 */
#include "simnet.h"

#include "protocol/codec.h"
#include "protocol/mbap.h"

#include <QHostAddress>
#include <QHostInfo>
#include <QPointer>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <sys/socket.h>

namespace kvtsim {

// State of one client. It has no destructor that frees the socket: remove() and the server's
// destructor do that, and both timers go with the socket as its children. One of the two framers
// is in use, by the server's kind.
struct SimNetServer::Connection
{
    QTcpSocket *socket = nullptr;
    SimFramer rtu;
    kvt::mbap::Framer mbap;
    QTimer *idle = nullptr;
    QTimer *silence = nullptr;
    QString peer;
};

SimNetServer::SimNetServer(SimModule &module, kvt::NetKind kind, QObject *parent)
    : QObject(parent)
    , m_module(module)
    , m_kind(kind)
{
    m_address.kind = kind;
}

SimNetServer::~SimNetServer()
{
    for (auto &c : m_connections) {
        // abort() can emit disconnected, and its handler would erase the entry this loop stands
        // on, so the signals are cut first.
        c->socket->disconnect(this);
        c->socket->abort();
        delete c->socket;
    }
    m_connections.clear();
}

void SimNetServer::log(const QString &line) const
{
    if (!m_module.verbose())
        return;
    std::fprintf(stderr, "%s\n", qPrintable(line));
    std::fflush(stderr);
}

bool SimNetServer::listen(const QString &host, quint16 port, QString *error)
{
    QHostAddress address;
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0) {
        address = QHostAddress(QHostAddress::LocalHost);
    } else if (!address.setAddress(host)) {
        const QHostInfo info = QHostInfo::fromName(host);
        if (info.addresses().isEmpty()) {
            if (error)
                *error = QStringLiteral("host not found: %1").arg(host);
            return false;
        }
        address = info.addresses().first();
    }
    // Connections made through an earlier listener survive this, as their sockets were given this
    // object as parent.
    delete m_server;
    m_server = new QTcpServer(this);
    if (!m_server->listen(address, port)) {
        if (error)
            *error = QStringLiteral("cannot listen on %1 port %2: %3").arg(host).arg(port).arg(m_server->errorString());
        return false;
    }
    m_address.host = address.toString();
    // With port 0 the system picks one, and serverPort() knows it only while listening, so it is
    // read before the refuse fault closes the listener.
    m_address.port = m_server->serverPort();
    connect(m_server, &QTcpServer::newConnection, this, &SimNetServer::onNewConnection);
    if (m_faults.refuse)
        m_server->close(); // the port stays known, but nothing answers on it: connections are refused
    return true;
}

int SimNetServer::connectionCount() const { return int(m_connections.size()); }

void SimNetServer::dropConnections()
{
    // remove() erases the entry, so the front is taken anew each time.
    while (!m_connections.empty())
        remove(m_connections.front().get());
}

void SimNetServer::onNewConnection()
{
    while (m_server && m_server->hasPendingConnections()) {
        QTcpSocket *s = m_server->nextPendingConnection();
        // A client that closed and connects again at once: its old connection has ended,
        // though its close may not have been read yet.
        for (auto it = m_connections.begin(); it != m_connections.end();) {
            Connection *c = it->get();
            // Step on before remove() erases the entry, or the iterator would be invalid.
            ++it;
            char byte;
            // MSG_PEEK leaves the byte for Qt to read later. 0 means the client has closed, a
            // positive count is unread data, and -1 with EAGAIN is a live but quiet client.
            const auto n = ::recv(int(c->socket->socketDescriptor()), &byte, 1, MSG_PEEK | MSG_DONTWAIT);
            const bool gone =
                n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR); // closed or reset
            if (gone || c->socket->state() != QAbstractSocket::ConnectedState)
                remove(c);
        }
        if (connectionCount() >= m_maxConnections) {
            // As a device server with all its connections taken: this one is closed at once.
            ++m_turnedAway;
            log(QStringLiteral("NET: %1 turned away (%2 connections)")
                    .arg(s->peerAddress().toString())
                    .arg(m_maxConnections));
            s->abort();
            s->deleteLater();
            continue;
        }
        ++m_accepted;
        auto conn = std::make_unique<Connection>();
        Connection *c = conn.get();
        c->socket = s;
        c->peer = QStringLiteral("%1:%2").arg(s->peerAddress().toString()).arg(s->peerPort());
        s->setParent(this);
        // Each write its own packet: a split reply really goes in two.
        s->setSocketOption(QAbstractSocket::LowDelayOption, 1);
        c->idle = new QTimer(s);
        c->idle->setSingleShot(true);
        connect(c->idle, &QTimer::timeout, this, [this, c] {
            ++m_idleCloses;
            log(QStringLiteral("NET: %1 closed after %2 ms idle").arg(c->peer).arg(m_faults.idleCloseMs));
            // Closes in the orderly way; the disconnected signal then leads to remove().
            c->socket->disconnectFromHost();
        });
        c->silence = new QTimer(s);
        c->silence->setSingleShot(true);
        connect(c->silence, &QTimer::timeout, this, [this, c] {
            // What did not make a request by its length and CRC is junk once the client is quiet.
            QByteArray dropped;
            if (const auto f = c->rtu.flush(&dropped))
                serve(*c, *f, 0);
            if (!dropped.isEmpty())
                log(QStringLiteral("DROP: %1").arg(kvt::GetHEXString(dropped)));
        });
        connect(s, &QTcpSocket::readyRead, this, [this, c] { onReadable(*c); });
        connect(s, &QTcpSocket::disconnected, this, [this, c] { remove(c); });
        if (m_faults.idleCloseMs > 0)
            c->idle->start(m_faults.idleCloseMs);
        log(QStringLiteral("NET: %1 connected").arg(c->peer));
        m_connections.push_back(std::move(conn));
    }
}

void SimNetServer::remove(Connection *c)
{
    for (auto it = m_connections.begin(); it != m_connections.end(); ++it) {
        if (it->get() != c)
            continue;
        log(QStringLiteral("NET: %1 closed").arg(c->peer));
        QTcpSocket *s = c->socket;
        // Without this, abort() would come back here through disconnected and the entry would be
        // erased twice.
        s->disconnect(this);
        s->abort();
        // Deferred, because this can run inside a signal of the very same socket.
        s->deleteLater();
        m_connections.erase(it);
        emit connectionClosed();
        return;
    }
}

void SimNetServer::onReadable(Connection &c)
{
    const QByteArray bytes = c.socket->readAll();
    if (bytes.isEmpty())
        return;
    if (m_faults.idleCloseMs > 0)
        c.idle->start(m_faults.idleCloseMs);
    if (m_kind == kvt::NetKind::RtuOverTcp) {
        const QList<QByteArray> frames = c.rtu.feed(bytes);
        Connection *self = &c;
        for (const QByteArray &f : frames)
            serve(*self, f, 0);
        // An incomplete request gets 100 ms from its latest bytes before the silence handler
        // judges it. If the rest arrives in time, the timer still fires but finds an empty buffer
        // and does nothing.
        if (c.rtu.hasPending())
            c.silence->start(100);
        return;
    }
    QByteArray junk;
    const QList<kvt::mbap::Adu> adus = c.mbap.feed(bytes, &junk);
    if (!junk.isEmpty())
        log(QStringLiteral("DROP: %1").arg(kvt::GetHEXString(junk)));
    // The module takes RTU frames, so the transaction number travels beside the request and is put
    // back when the reply is wrapped.
    for (const kvt::mbap::Adu &a : adus)
        serve(c, kvt::mbap::ToRtu(a), a.transaction);
}

void SimNetServer::serve(Connection &c, const QByteArray &request, std::uint16_t transaction)
{
    const std::optional<QByteArray> reply = m_module.answer(request);
    QByteArray wire;
    if (m_kind == kvt::NetKind::RtuOverTcp) {
        if (!reply)
            return;
        wire = *reply;
    } else if (reply) {
        // The RTU reply is station, PDU and two CRC bytes; mid() keeps the PDU. A reply with one
        // register has 7 bytes, of which the 4 from index 1 remain.
        wire = kvt::mbap::Wrap(transaction, std::uint8_t(reply->at(0)), reply->mid(1, reply->size() - 3));
    } else if (m_faults.gatewayException != 0 && request.size() >= 2) {
        // An exception PDU is the function with its top bit set, then the code: function 0x03
        // gives 0x83.
        const QByteArray pdu = QByteArray(1, char(quint8(request[1]) | 0x80)) + char(m_faults.gatewayException);
        wire = kvt::mbap::Wrap(transaction, std::uint8_t(request[0]), pdu);
    } else {
        return;
    }
    if (m_faults.doubleReply)
        wire += wire; // both in one packet
    const int delay = m_module.replyDelayMs() > 0 ? m_module.replyDelayMs() : SimModule::kTurnaroundMs;
    QPointer<QTcpSocket> socket = c.socket;
    QTimer::singleShot(delay, this, [this, socket, wire] {
        if (!socket || socket->state() != QAbstractSocket::ConnectedState)
            return;
        for (auto &conn : m_connections)
            if (conn->socket == socket)
                sendReply(*conn, wire);
    });
}

void SimNetServer::sendReply(Connection &c, const QByteArray &wire)
{
    log(QStringLiteral("NET-TX: %1").arg(kvt::GetHEXString(wire)));
    if (m_faults.splitPauseMs <= 0 || wire.size() < 2) {
        c.socket->write(wire);
        c.socket->flush();
        return;
    }
    // 7 bytes go as 3 and 4. With doubleReply on, the cut falls exactly between the two copies.
    const qsizetype half = wire.size() / 2;
    c.socket->write(wire.left(half));
    c.socket->flush();
    QPointer<QTcpSocket> socket = c.socket;
    const QByteArray rest = wire.mid(half);
    QTimer::singleShot(m_faults.splitPauseMs, this, [socket, rest] {
        if (socket && socket->state() == QAbstractSocket::ConnectedState) {
            socket->write(rest);
            socket->flush();
        }
    });
}

} // namespace kvtsim
