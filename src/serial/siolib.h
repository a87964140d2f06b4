// The serial-port library the session calls: eleven operations, ports named by number
// (1 = the first serial port). Results follow the library's convention: 0 is success.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <functional>

namespace kvt {

// What a port number stands for: a serial line, or a module behind the network.
enum class PortKind { Serial, RtuOverTcp, ModbusTcp };

class ISerialLib
{
public:
    virtual ~ISerialLib() = default;

    // 0 when open; a failure names its cause: ERR_BADPORT (no such port), ERR_INUSE, ERR_ACCESS,
    // anything else.
    virtual int sio_open(int port) = 0;
    virtual int sio_close(int port) = 0;
    virtual int sio_ioctl(int port, int speedCode, int mode) = 0;
    virtual int sio_flowctrl(int port, int mode) = 0;
    virtual int sio_DTR(int port, int mode) = 0;
    virtual int sio_RTS(int port, int mode) = 0;
    virtual int sio_getbaud(int port) = 0;
    virtual int sio_GetWriteTimeouts(int port, int &totalTimeout) = 0;
    virtual int sio_SetWriteTimeouts(int port, int totalTimeout) = 0;
    // Returns when written or the write timeout has passed: bytes written, or negative.
    virtual int sio_write(int port, const char *buf, int len) = 0;
    // Never waits: bytes copied (at most len), 0 when nothing arrived, negative on error.
    // ERR_GONE, once, when the port's device has gone; the port is closed after it.
    virtual int sio_read(int port, char *buf, int len) = 0;

    // Beside the library: the table of ports behind the numbers.
    // Reads the table again (adapters plugged in or freed since); false, with nothing changed,
    // while a port is open.
    virtual bool rescanPorts() { return false; }
    // The device behind a port number, as the user knows it; empty when unknown.
    virtual QString portDevice(int port) const
    {
        (void)port;
        return {};
    }
    // The table names this number (its device may still be absent). Without a table (COMn on
    // Windows) any number may be a port.
    virtual bool portInTable(int port) const
    {
        (void)port;
        return true;
    }
    // Entries of the port table that could not be read, one line each; empty when all were.
    virtual QStringList portTableErrors() const { return {}; }

    // Network ports. A connection that drops is made again once by the next sio_write
    // (ERR_CONNECT when that fails); sio_read says ERR_DROPPED once when it dropped.
    virtual PortKind portKind(int port) const
    {
        (void)port;
        return PortKind::Serial;
    }
    virtual void setConnectTimeout(int ms) { (void)ms; }
    // Why the connection of a network port failed or dropped, in words; empty when it did not.
    virtual QString connectionError(int port) const
    {
        (void)port;
        return {};
    }
    // Called with each frame a network port received and dropped (a Modbus TCP reply that no
    // request awaits), as it came.
    virtual void setDiscardTrace(std::function<void(const QByteArray &bytes)> trace) { (void)trace; }
    // Why the latest sio_open of a network port gave ERR_CONNECT.
    enum class ConnectFailure { Other, Refused, HostNotFound, TimedOut, Unreachable };
    virtual ConnectFailure connectFailure() const { return ConnectFailure::Other; }
    // A network port beside the table (one the user added): the number under which sio_open
    // connects to url (rtu+tcp://..., modbus+tcp://...), the table's own when the table names it,
    // a new one above the table's otherwise, the same again for the same url; portDevice and
    // portKind then answer for it. 0 when the library reaches no network.
    virtual int networkPort(const QString &url)
    {
        (void)url;
        return 0;
    }
    // What really crossed the network: the bytes of the latest sio_write (sent), or of what the
    // sio_reads since the last call handed over (received). For Modbus TCP the MBAP header and the
    // PDU, where sio_write takes and sio_read gives station, PDU and CRC as on a serial line.
    // Empty for a port whose bytes are the line's own.
    virtual QByteArray takeWire(int port, bool sent)
    {
        (void)port;
        (void)sent;
        return {};
    }
};

// Mode word bits.
namespace sio {
constexpr int BIT_8 = 0x03;
constexpr int STOP_1 = 0x00;
constexpr int STOP_2 = 0x04;
constexpr int P_NONE = 0x00;
constexpr int P_ODD = 0x08;
constexpr int P_EVEN = 0x18;
constexpr int F_HW = 0x03; // RTS/CTS
constexpr int F_SW = 0x0C; // XON/XOFF
// Error results.
constexpr int ERR_BADPORT = -1;
constexpr int ERR_NOTOPEN = -2;
constexpr int ERR_BADPARM = -7;
constexpr int ERR_SYSTEM = -8;
constexpr int ERR_INUSE = -9;    // sio_open: another program holds the port
constexpr int ERR_ACCESS = -10;  // sio_open: the system refuses access
constexpr int ERR_GONE = -20;    // hang-up, resource error or end of file: the device is not there any more
constexpr int ERR_DROPPED = -21; // sio_read: the network connection dropped; the next sio_write makes it again
constexpr int ERR_CONNECT = -22; // sio_open, sio_write: the network connection could not be made
} // namespace sio

} // namespace kvt
