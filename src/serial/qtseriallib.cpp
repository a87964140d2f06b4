/*
 * Implements the numbered-port calls on two kinds of connection: a QSerialPort kept in m_ports, or
 * a NetTransport kept in m_net. sio_open() looks the number up in the port table and picks the
 * kind; the calls for settings and data ask netPort() first and openPort() next, and give
 * ERR_NOTOPEN when neither has the port. An entry is stored only once its open succeeded and goes
 * away in sio_close(), which sio_read() also calls when a serial device is gone. Line settings act
 * on serial ports; a network port accepts them with little or no effect.
 */
#include "serial/qtseriallib.h"

#include "serial/global.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <cerrno>
#include <cstring>

#ifndef Q_OS_WIN
#include <poll.h>
#include <unistd.h>
#endif

namespace kvt {

// The path is resolved first, so a link such as /tmp/kvt-sim pointing to /dev/pts/3 counts as a
// pseudo-terminal too.
static bool isPseudoTerminal(const QString &device)
{
    const QString real = QFileInfo(device).canonicalFilePath();
    return real.startsWith(QLatin1String("/dev/pts/"));
}

static OpenCause causeOf(QSerialPort::SerialPortError code, const QString &device)
{
    switch (code) {
    case QSerialPort::DeviceNotFoundError: return OpenCause::NoSuchPort;
    case QSerialPort::PermissionError: {
#ifndef Q_OS_WIN
        // Qt reports a port held by another program as a permission error too; the file's
        // access rights tell the two apart.
        const QByteArray path = QFile::encodeName(device);
        if (QFileInfo::exists(device) && ::access(path.constData(), R_OK | W_OK) != 0)
            return OpenCause::AccessDenied;
#else
        Q_UNUSED(device);
#endif
        return OpenCause::InUse;
    }
    case QSerialPort::OpenError: return OpenCause::InUse;
    default: return OpenCause::Other;
    }
}

static int resultOf(OpenCause cause)
{
    switch (cause) {
    case OpenCause::NoSuchPort: return sio::ERR_BADPORT;
    case OpenCause::InUse: return sio::ERR_INUSE;
    case OpenCause::AccessDenied: return sio::ERR_ACCESS;
    default: return sio::ERR_SYSTEM;
    }
}

QString ResolveDevice(const QString &device)
{
#ifndef Q_OS_WIN
    if (device.isEmpty())
        return device;
    // QSerialPort takes a bare name as one under /dev.
    const QString path = device.contains(QLatin1Char('/')) ? device : QStringLiteral("/dev/") + device;
    // canonicalFilePath() gives an empty string when the file does not exist, which sio_open()
    // turns into "no such port".
    return QFileInfo(path).canonicalFilePath();
#else
    return device;
#endif
}

QtSerialLib::QtSerialLib()
    : QtSerialLib(std::function<PortTable()>(&PortTable::fromEnvironment))
{}

QtSerialLib::QtSerialLib(PortTable table)
    : m_table(std::move(table))
{}

QtSerialLib::QtSerialLib(std::function<PortTable()> source)
    : m_source(std::move(source))
{
    if (m_source)
        m_table = m_source();
}

bool QtSerialLib::rescanPorts()
{
    // An entry stays in m_net after its connection drops, until it is closed or opened anew, so a
    // dropped network port blocks the rescan too.
    if (!m_net.empty())
        return false;
    // Renumbering under an open port would leave its number naming another device.
    for (const auto &entry : m_ports)
        if (entry.second.serial && entry.second.serial->isOpen())
            return false;
    if (m_source)
        m_table = m_source();
    // The new table knows nothing of the ports added by networkPort(); they are put back under
    // their old numbers, which callers may still hold.
    for (const auto &[url, number] : m_added)
        m_table.set(number, url);
    return true;
}

int QtSerialLib::networkPort(const QString &url)
{
    QString error;
    const auto wanted = ParseNetAddress(url, &error);
    if (!wanted)
        return 0;
    // New numbers start above 100 even when the table is short: with ports 1 and 3 listed the
    // first added url gets 101, the next 102. A table that reaches 250 gives 251.
    int highest = 100;
    for (auto it = m_table.entries().cbegin(); it != m_table.entries().cend(); ++it) {
        const auto there = HasNetScheme(it.value()) ? ParseNetAddress(it.value(), &error) : std::nullopt;
        if (there && there->url().compare(wanted->url(), Qt::CaseInsensitive) == 0)
            return it.key();
        highest = std::max(highest, it.key());
    }
    const QString key = wanted->url().toLower();
    if (const auto it = m_added.find(key); it != m_added.end())
        return it->second;
    m_added[key] = highest + 1;
    m_table.set(highest + 1, wanted->url());
    return highest + 1;
}

// The bytes are moved out, so a second call gives nothing until more have crossed.
QByteArray QtSerialLib::takeWire(int port, bool sent)
{
    NetPort *n = netPort(port);
    if (!n)
        return {};
    QByteArray &wire = sent ? n->wireSent : n->wireReceived;
    QByteArray out;
    out.swap(wire);
    return out;
}

QtSerialLib::~QtSerialLib() = default;

// The pointer refers into m_ports and is good only until that entry is erased or replaced, so
// fetch it anew in each call. A stored port that is no longer open counts as absent.
QtSerialLib::Port *QtSerialLib::openPort(int port)
{
    auto it = m_ports.find(port);
    if (it == m_ports.end() || !it->second.serial || !it->second.serial->isOpen())
        return nullptr;
    return &it->second;
}

bool QtSerialLib::applied(Port &p, bool ok)
{
    if (ok)
        return true;
    // The error must be the one from the setting just tried, so callers pass the setter's result
    // straight in. It is cleared so that it does not linger as the port's state.
    if (p.pty && p.serial->error() == QSerialPort::UnsupportedOperationError) {
        p.serial->clearError();
        return true;
    }
    return false;
}

PortKind QtSerialLib::portKind(int port) const
{
    const QString device = m_table.device(port);
    if (!HasNetScheme(device))
        return PortKind::Serial;
    QString error;
    const auto a = ParseNetAddress(device, &error);
    if (!a)
        return PortKind::Serial;
    return a->kind == NetKind::ModbusTcp ? PortKind::ModbusTcp : PortKind::RtuOverTcp;
}

QString QtSerialLib::connectionError(int port) const
{
    // Text is given only while the stored connection is down; an open that never succeeded leaves
    // no entry here and is explained by lastOpenError().
    const auto it = m_net.find(port);
    if (it != m_net.end() && it->second.net && !it->second.net->isOpen())
        return it->second.net->lastError();
    return {};
}

QtSerialLib::NetPort *QtSerialLib::netPort(int port)
{
    auto it = m_net.find(port);
    return it == m_net.end() ? nullptr : &it->second;
}

int QtSerialLib::openNet(int port, const QString &device)
{
    if (NetPort *n = netPort(port); n && n->net->isOpen())
        return 0;
    // What may be left here is a dropped connection. Its unread bytes, rate and write timeout go
    // with it, so the caller has to set the last two again after the open.
    m_net.erase(port);
    QString error;
    const auto address = ParseNetAddress(device, &error);
    if (!address) {
        m_lastOpenError = error;
        m_lastOpenCause = OpenCause::Other;
        return sio::ERR_BADPORT;
    }
    NetPort n;
    n.net = std::make_unique<NetTransport>(*address);
    n.net->setConnectTimeout(m_connectTimeoutMs);
    // The handlers look the port up by number rather than keep a pointer to n, because n moves
    // into m_net below. Until then netPort() finds nothing and they skip the wire records.
    QObject::connect(n.net.get(), &NetTransport::discarded, n.net.get(), [this, port](const QByteArray &bytes) {
        // What was dropped did not reach the session: its wire form goes too.
        if (NetPort *p = netPort(port); p && p->wireReceived.endsWith(bytes))
            p->wireReceived.chop(bytes.size());
        if (m_discardTrace)
            m_discardTrace(bytes);
    });
    if (address->kind == NetKind::ModbusTcp) {
        // The bytes as they crossed the network, for a monitor: the MBAP header and the PDU.
        QObject::connect(n.net.get(), &NetTransport::wireSent, n.net.get(), [this, port](const QByteArray &bytes) {
            if (NetPort *p = netPort(port))
                p->wireSent = bytes;
        });
        // Appended, while wireSent is replaced: several reads may pass before takeWire() is
        // called, but only the latest request is kept.
        QObject::connect(n.net.get(), &NetTransport::wireReceived, n.net.get(), [this, port](const QByteArray &bytes) {
            if (NetPort *p = netPort(port))
                p->wireReceived += bytes;
        });
    }
    // Reset first, so a failure without a class of its own reads as Other and not as the cause of
    // an earlier attempt.
    m_connectFailure = ConnectFailure::Other;
    if (!n.net->openAndWait()) {
        m_lastOpenError = n.net->lastError();
        m_lastOpenCause = OpenCause::Other;
        switch (n.net->lastCause()) {
        case NetTransport::Cause::Refused: m_connectFailure = ConnectFailure::Refused; break;
        case NetTransport::Cause::HostNotFound: m_connectFailure = ConnectFailure::HostNotFound; break;
        case NetTransport::Cause::TimedOut: m_connectFailure = ConnectFailure::TimedOut; break;
        case NetTransport::Cause::Unreachable: m_connectFailure = ConnectFailure::Unreachable; break;
        default: break;
        }
        return sio::ERR_CONNECT;
    }
    m_net[port] = std::move(n);
    return 0;
}

int QtSerialLib::sio_open(int port)
{
    m_lastOpenError.clear();
    m_lastOpenErrorCode = QSerialPort::NoError;
    m_lastOpenCause = OpenCause::None;
    if (openPort(port))
        return 0;
    if (HasNetScheme(m_table.device(port)))
        return openNet(port, m_table.device(port).trimmed());
    // The device itself, not a link to it: both names then share one lock.
    const QString device = ResolveDevice(m_table.device(port));
    if (device.isEmpty()) {
        m_lastOpenError = QStringLiteral("no such port");
        m_lastOpenErrorCode = QSerialPort::DeviceNotFoundError;
        m_lastOpenCause = OpenCause::NoSuchPort;
        return sio::ERR_BADPORT;
    }
    Port p;
    p.serial = std::make_unique<QSerialPort>();
    p.serial->setPortName(device);
    p.pty = isPseudoTerminal(device);
    if (!p.serial->open(QIODevice::ReadWrite)) {
        m_lastOpenError = p.serial->errorString();
        m_lastOpenErrorCode = p.serial->error();
        m_lastOpenCause = causeOf(m_lastOpenErrorCode, device);
        return resultOf(m_lastOpenCause);
    }
    // Bytes the device queued before the open would spoil the first reply.
    p.serial->clear(QSerialPort::AllDirections);
    p.serial->readAll();
    p.baud = p.serial->baudRate();
    m_ports[port] = std::move(p);
    return 0;
}

int QtSerialLib::sio_close(int port)
{
    if (m_net.erase(port) > 0)
        return 0;
    auto it = m_ports.find(port);
    // ERR_BADPORT here also covers a port that is in the table but not open, including one that
    // sio_read() closed before it gave ERR_GONE.
    if (it == m_ports.end())
        return sio::ERR_BADPORT;
    if (it->second.serial)
        it->second.serial->close();
    m_ports.erase(it);
    return 0;
}

int QtSerialLib::sio_ioctl(int port, int speedCode, int mode)
{
    if (NetPort *n = netPort(port)) {
        // The device server owns the line: the rate only paces the waits.
        const int baud = BaudOfCode(speedCode);
        if (baud <= 0 || (mode & 0x03) != sio::BIT_8)
            return sio::ERR_BADPARM;
        n->baud = baud;
        return 0;
    }
    Port *p = openPort(port);
    if (!p)
        return sio::ERR_NOTOPEN;
    // Both parameters are checked before the first setter, so a bad one leaves the line as it was.
    const int baud = BaudOfCode(speedCode);
    if (baud <= 0)
        return sio::ERR_BADPARM;
    if ((mode & 0x03) != sio::BIT_8)
        return sio::ERR_BADPARM;
    QSerialPort &s = *p->serial;
    if (!s.setBaudRate(baud) || !s.setDataBits(QSerialPort::Data8))
        return sio::ERR_SYSTEM;
    if (!s.setStopBits((mode & sio::STOP_2) ? QSerialPort::TwoStop : QSerialPort::OneStop))
        return sio::ERR_SYSTEM;
    QSerialPort::Parity parity = QSerialPort::NoParity;
    // Parity takes two bits, 0x18: even sets both, odd only 0x08, so the pair is compared as a
    // whole. Testing 0x08 alone would take even for odd: mode 0x1B is 8 data bits with even
    // parity, and 0x1B & 0x18 is 0x18.
    if ((mode & 0x18) == sio::P_EVEN)
        parity = QSerialPort::EvenParity;
    else if ((mode & 0x18) == sio::P_ODD)
        parity = QSerialPort::OddParity;
    if (!applied(*p, s.setParity(parity)))
        return sio::ERR_SYSTEM;
    // Stored last, so sio_getbaud() reports the new rate only when every setting was taken.
    p->baud = baud;
    return 0;
}

int QtSerialLib::sio_flowctrl(int port, int mode)
{
    if (netPort(port))
        return 0;
    Port *p = openPort(port);
    if (!p)
        return sio::ERR_NOTOPEN;
    QSerialPort::FlowControl flow = QSerialPort::NoFlowControl;
    // Either of the two low bits selects hardware control, and it wins when both kinds are asked
    // for: 0x0F gives RTS/CTS.
    if (mode & sio::F_HW)
        flow = QSerialPort::HardwareControl;
    else if (mode & sio::F_SW)
        flow = QSerialPort::SoftwareControl;
    return applied(*p, p->serial->setFlowControl(flow)) ? 0 : sio::ERR_SYSTEM;
}

int QtSerialLib::sio_DTR(int port, int mode)
{
    if (netPort(port))
        return 0;
    Port *p = openPort(port);
    if (!p)
        return sio::ERR_NOTOPEN;
    return applied(*p, p->serial->setDataTerminalReady(mode != 0)) ? 0 : sio::ERR_SYSTEM;
}

int QtSerialLib::sio_RTS(int port, int mode)
{
    if (netPort(port))
        return 0;
    Port *p = openPort(port);
    if (!p)
        return sio::ERR_NOTOPEN;
    return applied(*p, p->serial->setRequestToSend(mode != 0)) ? 0 : sio::ERR_SYSTEM;
}

int QtSerialLib::sio_getbaud(int port)
{
    if (NetPort *n = netPort(port))
        return n->baud;
    Port *p = openPort(port);
    return p ? p->baud : sio::ERR_NOTOPEN;
}

int QtSerialLib::sio_GetWriteTimeouts(int port, int &totalTimeout)
{
    if (NetPort *n = netPort(port)) {
        totalTimeout = n->writeTimeout;
        return 0;
    }
    Port *p = openPort(port);
    if (!p)
        return sio::ERR_NOTOPEN;
    totalTimeout = p->writeTimeout;
    return 0;
}

int QtSerialLib::sio_SetWriteTimeouts(int port, int totalTimeout)
{
    if (NetPort *n = netPort(port)) {
        n->writeTimeout = totalTimeout;
        return 0;
    }
    Port *p = openPort(port);
    if (!p)
        return sio::ERR_NOTOPEN;
    p->writeTimeout = totalTimeout;
    return 0;
}

int QtSerialLib::sio_write(int port, const char *buf, int len)
{
    if (NetPort *n = netPort(port)) {
        n->net->poll(); // a close the peer sent is seen before the request goes
        if (!n->net->isOpen()) {
            // Dropped since the last request: made again once, before this one goes.
            if (!n->net->openAndWait())
                return sio::ERR_CONNECT;
            // The new connection may drop as well, so sio_read() has to be free to report
            // ERR_DROPPED once more.
            n->dropTold = false;
        }
        if (len <= 0)
            return 0;
        return n->net->write(QByteArray(buf, len)) ? len : sio::ERR_SYSTEM;
    }
    Port *p = openPort(port);
    if (!p)
        return sio::ERR_NOTOPEN;
    if (len <= 0)
        return 0;
    QSerialPort &s = *p->serial;
    const qint64 queued = s.write(buf, len);
    if (queued < 0)
        return sio::ERR_SYSTEM;
    QDeadlineTimer deadline(p->writeTimeout > 0 ? p->writeTimeout : 0);
    while (s.bytesToWrite() > 0 && !deadline.hasExpired()) {
        // At least 1 ms, since the deadline can run out between the loop's test and this line.
        if (!s.waitForBytesWritten(int(qMax<qint64>(1, deadline.remainingTime()))))
            break;
    }
    // Counts the bytes handed on: with 8 queued and 3 still waiting at the deadline the result is
    // 5.
    return int(queued - s.bytesToWrite());
}

int QtSerialLib::sio_read(int port, char *buf, int len)
{
    if (NetPort *n = netPort(port)) {
        if (len <= 0)
            return 0;
        n->net->poll();
        const QByteArray got = n->net->read(len);
        if (!got.isEmpty()) {
            std::memcpy(buf, got.constData(), size_t(got.size()));
            return int(got.size());
        }
        // Bytes received before the drop are handed out first; the drop is told only when none are
        // left, and once, until sio_write() connects again.
        if (n->net->wasLost() && !n->dropTold) {
            n->dropTold = true;
            return sio::ERR_DROPPED;
        }
        return 0;
    }
    Port *p = openPort(port);
    if (!p)
        return sio::ERR_NOTOPEN;
    if (len <= 0)
        return 0;
    QSerialPort &s = *p->serial;
    // A zero wait only picks up what the driver already holds.
    if (s.bytesAvailable() == 0)
        s.waitForReadyRead(0);
    if (s.bytesAvailable() > 0) {
        // What came before a hang-up is delivered first.
        const qint64 n = s.read(buf, len);
        return n < 0 ? sio::ERR_SYSTEM : int(n);
    }
    bool gone = s.error() == QSerialPort::ResourceError;
#ifndef Q_OS_WIN
    if (!gone) {
        // A device that has gone stays readable forever: QSerialPort's notifier would fire
        // thousands of times a second, and nothing would ever be read.
        pollfd pfd{int(s.handle()), POLLIN, 0};
        if (::poll(&pfd, 1, 0) > 0) {
            if (pfd.revents & (POLLHUP | POLLERR | POLLNVAL)) {
                gone = true;
            } else if (pfd.revents & POLLIN) {
                // Readable with nothing buffered: bytes that came just now, or end of file.
                const ssize_t n = ::read(pfd.fd, buf, size_t(len));
                if (n > 0)
                    return int(n);
                // A read of 0 is end of file; the three codes excluded mean only that nothing is
                // there at this moment, so the port stays open.
                gone = n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR);
            }
        }
    }
#endif
    if (!gone)
        return 0;
    // Closing stops the watch on the descriptor and removes the lock; the device is reported once.
    sio_close(port);
    // p and s dangle once sio_close() has erased the entry, so only the constant is returned. The
    // next read gives ERR_NOTOPEN.
    return sio::ERR_GONE;
}

} // namespace kvt
