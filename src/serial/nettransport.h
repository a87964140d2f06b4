// A module behind the network, as the serial layer's ports see it: bytes in and out as a serial
// line gives them, over TCP (TcpClient). Two kinds, by the address's scheme:
//  - RTU over TCP (rtu+tcp://, a serial device server): the frames' bytes pass as they are.
//  - Modbus TCP (modbus+tcp://, a gateway): write() takes the RTU frame (station, PDU, CRC),
//    checks and drops the CRC and sends it with an MBAP header under a new transaction id; of
//    what comes back only the frame with the id of the last request is handed on, as station,
//    PDU and a CRC computed here. A doubled or late reply is dropped (discarded()).
// Use, in the thread the transport lives in:
//    NetTransport t(*ParseNetAddress(QStringLiteral("modbus+tcp://192.168.1.20"), &error));
//    t.setConnectTimeout(3000);
//    t.open();            // async: opened() or failed(); openAndWait() blocks instead
//    t.write(frame);      // wireSent() gives the bytes that went out
//    readyRead -> t.readAll()  // wireReceived() gives the bytes as they came
//    connectionLost()     // the peer closed or reset it: reopen with open() or openAndWait()
//    t.testRead(station, ms)  // one read of the station address: testDone()
// lastCause()/lastError() say why an open failed or the connection was lost. No line settings:
// the device server owns the line. Nagle off (TCP_NODELAY) and keep-alive on.
#pragma once

#include "protocol/mbap.h"
#include "protocol/netaddress.h"

#include <QByteArray>
#include <QObject>
#include <QString>
#include <optional>

class QTimer;

namespace kvt {

class TcpClient;

class NetTransport : public QObject
{
    Q_OBJECT
public:
    enum class Cause {
        None,
        Refused,      // "connection refused"
        HostNotFound, // "host not found: NAME"
        TimedOut,     // "timed out after N ms"
        Unreachable,  // "network unreachable"
        Closed,       // the peer closed the connection
        Other,        // the system's words
    };
    enum class TestResult { Answered, NoAnswer, Failed };

    explicit NetTransport(const NetAddress &address, QObject *parent = nullptr);
    ~NetTransport() override;

    const NetAddress &address() const { return m_address; }
    bool isModbusTcp() const { return m_address.kind == NetKind::ModbusTcp; }
    static constexpr int DefaultConnectTimeoutMs = 3000;
    void setConnectTimeout(int ms) { m_connectTimeoutMs = ms; }
    int connectTimeout() const { return m_connectTimeoutMs; }

    void open();
    bool openAndWait();
    void close();
    bool isOpen() const;
    bool isConnecting() const;
    // The connection went down (peer closed, reset) since it was opened.
    bool wasLost() const { return m_lost; }

    // False when not open or (Modbus TCP) the frame is no RTU frame with a good CRC.
    bool write(const QByteArray &frame);
    qint64 bytesAvailable() const { return m_in.size(); }
    QByteArray read(qint64 max);
    QByteArray readAll();
    // Takes in what the system holds now, without an event loop pass.
    void poll();
    // Modbus TCP: the transaction id of the last request.
    std::uint16_t lastTransaction() const { return m_tid; }

    Cause lastCause() const { return m_cause; }
    QString lastError() const { return m_error; }

    // One read of the station address register (0x001E) at the given station, answered or not
    // within ms; testDone() follows. Bytes that come meanwhile are the test's.
    void testRead(std::uint8_t station, int ms);

signals:
    void opened();
    void failed(); // lastCause(), lastError()
    void readyRead();
    void connectionLost();
    void wireSent(const QByteArray &bytes);
    void wireReceived(const QByteArray &bytes);
    void discarded(const QByteArray &bytes, const QString &why);
    void testDone(kvt::NetTransport::TestResult result, const QString &why);

private:
    void onConnected();
    void onError();
    void onDisconnected();
    void onReadable();
    void fail(Cause cause, const QString &text);
    void endTest(TestResult result, const QString &why);

    NetAddress m_address;
    TcpClient *m_socket = nullptr;
    QTimer *m_connectTimer = nullptr;
    int m_connectTimeoutMs = DefaultConnectTimeoutMs;
    bool m_connected = false;
    bool m_lost = false;
    bool m_closing = false;
    Cause m_cause = Cause::None;
    QString m_error;
    QByteArray m_in;
    mbap::Framer m_framer;
    std::uint16_t m_tid = 0;
    std::optional<std::uint16_t> m_awaited;
    // testRead
    QTimer *m_testTimer = nullptr;
    QByteArray m_testRequest;
    bool m_testing = false;
};

} // namespace kvt
