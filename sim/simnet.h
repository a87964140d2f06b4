// The simulated module behind the network: a listener that serves the line's modules as a
// serial device server does (RTU frames over TCP) or as a Modbus TCP gateway does (MBAP frames,
// no CRC), with the faults such boxes show.
#pragma once

#include "simmodule.h"

#include "protocol/netaddress.h"

#include <QObject>
#include <QString>
#include <list>
#include <memory>

class QTcpServer;

namespace kvtsim {

struct NetFaults
{
    int splitPauseMs = 0;     // each reply in two packets, this long apart
    bool doubleReply = false; // each reply twice, in one packet
    int idleCloseMs = 0;      // a connection without a request for this long is closed
    bool refuse = false;      // the port is picked, then nothing listens on it
    // Modbus TCP: a request that no module answers gets this exception (0x0A, 0x0B) in place
    // of silence, as a gateway says its line is down or the module silent.
    int gatewayException = 0;
};

class SimNetServer : public QObject
{
    Q_OBJECT
public:
    SimNetServer(SimModule &module, kvt::NetKind kind, QObject *parent = nullptr);
    ~SimNetServer() override;

    // HOST (an address, or localhost) and PORT, 0 for a free one.
    bool listen(const QString &host, quint16 port, QString *error = nullptr);
    // As a port is written for the tool: rtu+tcp://127.0.0.1:40123.
    QString url() const { return m_address.url(); }
    quint16 port() const { return m_address.port; }

    // At most this many connections at once; one more is closed as soon as it is made.
    void setMaxConnections(int n) { m_maxConnections = n; }
    NetFaults &faults() { return m_faults; }

    int connectionCount() const;
    quint64 connectionsAccepted() const { return m_accepted; }
    quint64 connectionsTurnedAway() const { return m_turnedAway; }
    quint64 idleCloses() const { return m_idleCloses; }
    // Closes every connection, as a device server that restarts.
    void dropConnections();

signals:
    void connectionClosed();

private:
    struct Connection;
    void onNewConnection();
    void onReadable(Connection &c);
    void serve(Connection &c, const QByteArray &request, std::uint16_t transaction);
    void sendReply(Connection &c, const QByteArray &wire);
    void remove(Connection *c);
    void log(const QString &line) const;

    SimModule &m_module;
    kvt::NetKind m_kind;
    kvt::NetAddress m_address;
    QTcpServer *m_server = nullptr;
    std::list<std::unique_ptr<Connection>> m_connections;
    int m_maxConnections = 1;
    NetFaults m_faults;
    quint64 m_accepted = 0;
    quint64 m_turnedAway = 0;
    quint64 m_idleCloses = 0;
};

} // namespace kvtsim
