// A TCP client on QtCore alone, for the network ports: POSIX sockets with a non-blocking connect,
// QSocketNotifier for readiness, so the command line and the window load no QtNetwork (and none
// of the dozen libraries it brings). A numeric address (IPv4 or IPv6) is taken at once; a name is
// looked up with getaddrinfo on a thread of its own and the result posted back to the client's
// thread, dropped when the client was closed or destroyed meanwhile. The addresses found are
// tried in turn; the last one's error is the one told.
// Signals come from the client's thread, also from inside connectToHost(), waitForConnected(),
// write() and pollNow() when the system answers at once; abort() emits none.
//    TcpClient c;
//    c.connectToHost(QStringLiteral("192.168.1.20"), 502);   // connected() or errorOccurred()
//    c.waitForConnected(3000);   // or block: false on time-out (TimedOut, state kept) or failure
//    c.write(bytes);             // sent as far as the socket takes it now, the rest when it can
//    readyRead -> c.readAll()    // pollNow() takes what the system holds without an event loop
//    errorOccurred, disconnected // the peer closed or reset it, or the network failed
#pragma once

#include <QByteArray>
#include <QObject>
#include <QString>
#include <memory>
#include <vector>

class QSocketNotifier;

namespace kvt {

class TcpClient : public QObject
{
    Q_OBJECT
public:
    enum class State { Unconnected, HostLookup, Connecting, Connected };
    enum class Error {
        None,
        Refused,      // the peer refused the connection
        HostNotFound, // the name has no address
        TimedOut,     // waitForConnected() ran out
        Unreachable,  // network or host unreachable, a connection timed out by the system
        Closed,       // the peer closed or reset the connection
        Other,        // errorString() has the system's words
    };

    explicit TcpClient(QObject *parent = nullptr);
    ~TcpClient() override;

    void connectToHost(const QString &host, quint16 port);
    bool waitForConnected(int ms);
    void abort();
    // Nagle off (TCP_NODELAY) and keep-alive on, for the connection now open.
    void setLowDelayAndKeepAlive();

    State state() const { return m_state; }
    Error error() const { return m_error; }
    QString errorString() const { return m_errorString; }

    qint64 bytesAvailable() const { return m_in.size(); }
    QByteArray readAll();
    void pollNow();
    // False when not connected.
    bool write(const QByteArray &bytes);

    // Name lookups still running on their threads, also for clients gone meanwhile.
    static int pendingLookups();

signals:
    void connected();
    void errorOccurred();
    void disconnected();
    void readyRead();

private:
    struct Lookup;
    void onLookupDone(const std::shared_ptr<Lookup> &lookup);
    void cancelLookup();
    void startConnecting(std::vector<QByteArray> addresses);
    void connectNext();
    void onConnectDone();
    void onReadable();
    void flushOut();
    void setError(Error error, const QString &text);
    void failConnecting(Error error, const QString &text);
    void lose(Error error, const QString &text);
    void closeSocket();

    State m_state = State::Unconnected;
    Error m_error = Error::None;
    QString m_errorString;
    quint16 m_port = 0;
    int m_fd = -1;
    QSocketNotifier *m_readNotifier = nullptr;
    QSocketNotifier *m_writeNotifier = nullptr;
    std::vector<QByteArray> m_addresses; // what is left to try, each a sockaddr
    std::shared_ptr<Lookup> m_lookup;
    QByteArray m_in;
    QByteArray m_out;
};

} // namespace kvt
