// The serial-port library over QSerialPort; a port whose device is a network address
// (rtu+tcp://, modbus+tcp://) goes over a NetTransport instead, with no line settings.
#pragma once

#include "serial/nettransport.h"
#include "serial/openresult.h"
#include "serial/porttable.h"
#include "serial/siolib.h"

#include <QSerialPort>
#include <functional>
#include <map>
#include <memory>

class QObject;

namespace kvt {

// The device a port name stands for, links resolved; empty when there is none (a link whose
// target has gone). Elsewhere than on Unix the name as it is.
QString ResolveDevice(const QString &device);

class QtSerialLib : public ISerialLib
{
public:
    // The table is read from the environment (and again at each rescan).
    QtSerialLib();
    // A fixed table: a rescan keeps it.
    explicit QtSerialLib(PortTable table);
    // The table comes from source, at construction and at each rescan.
    explicit QtSerialLib(std::function<PortTable()> source);
    ~QtSerialLib() override;

    int sio_open(int port) override;
    int sio_close(int port) override;
    int sio_ioctl(int port, int speedCode, int mode) override;
    int sio_flowctrl(int port, int mode) override;
    int sio_DTR(int port, int mode) override;
    int sio_RTS(int port, int mode) override;
    int sio_getbaud(int port) override;
    int sio_GetWriteTimeouts(int port, int &totalTimeout) override;
    int sio_SetWriteTimeouts(int port, int totalTimeout) override;
    int sio_write(int port, const char *buf, int len) override;
    int sio_read(int port, char *buf, int len) override;

    bool rescanPorts() override;
    QString portDevice(int port) const override { return m_table.device(port); }
    bool portInTable(int port) const override { return !m_table.device(port).isEmpty(); }
    QStringList portTableErrors() const override { return m_table.errors(); }
    PortKind portKind(int port) const override;
    void setConnectTimeout(int ms) override { m_connectTimeoutMs = ms; }
    QString connectionError(int port) const override;
    void setDiscardTrace(std::function<void(const QByteArray &bytes)> trace) override
    {
        m_discardTrace = std::move(trace);
    }
    ConnectFailure connectFailure() const override { return m_connectFailure; }
    int networkPort(const QString &url) override;
    QByteArray takeWire(int port, bool sent) override;

    const PortTable &table() const { return m_table; }
    // Why the last sio_open failed, in words (for the command-line tool).
    QString lastOpenError() const { return m_lastOpenError; }
    QSerialPort::SerialPortError lastOpenErrorCode() const { return m_lastOpenErrorCode; }
    OpenCause lastOpenCause() const { return m_lastOpenCause; }

private:
    struct Port
    {
        std::unique_ptr<QSerialPort> serial;
        bool pty = false;
        int baud = 9600;
        int writeTimeout = 0;
    };
    Port *openPort(int port);
    struct NetPort
    {
        std::unique_ptr<NetTransport> net;
        int baud = 9600;
        int writeTimeout = 0;
        bool dropTold = false;
        QByteArray wireSent, wireReceived; // Modbus TCP: as it crossed the network
    };
    NetPort *netPort(int port);
    int openNet(int port, const QString &device);
    // A pseudo-terminal carries no modem lines and no parity: a refusal of exactly those counts as applied.
    static bool applied(Port &p, bool ok);

    std::function<PortTable()> m_source;
    PortTable m_table;
    std::map<int, Port> m_ports;
    std::map<int, NetPort> m_net;
    int m_connectTimeoutMs = NetTransport::DefaultConnectTimeoutMs;
    std::function<void(const QByteArray &)> m_discardTrace;
    ConnectFailure m_connectFailure = ConnectFailure::Other;
    std::map<QString, int> m_added; // network ports beside the table: url -> number
    QString m_lastOpenError;
    QSerialPort::SerialPortError m_lastOpenErrorCode = QSerialPort::NoError;
    OpenCause m_lastOpenCause = OpenCause::None;
};

} // namespace kvt
