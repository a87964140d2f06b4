/*
 * Stands in for the serial library in memory: each sio_ function logs its call in calls before
 * anything can fail, and a test sets the outcomes through present, refuse, reads, dropped and the
 * like. Opening and closing keep openPorts, which later writes and reads are checked against. The
 * free functions at the end build the monitor texts and byte frames that tests compare with.
 */
#include "fakes.h"

#include "protocol/codec.h"
#include "serial/global.h"

#include <cstring>

namespace kvt::test {

int FakeSerialLib::count(const QString &op) const
{
    int n = 0;
    for (const auto &c : calls)
        n += c.op == op;
    return n;
}

int FakeSerialLib::sio_open(int port)
{
    calls.append({QStringLiteral("sio_open"), port, 0, 0});
    // The checks run in this order, so a port absent from present gives ERR_BADPORT even when
    // refuse has an entry for it. Only an open that passes all of them enters openPorts.
    if (!present.contains(port))
        return sio::ERR_BADPORT;
    if (openPorts.contains(port))
        return sio::ERR_INUSE;
    if (refuse.contains(port))
        return refuse.value(port);
    if (int r = result(QStringLiteral("sio_open")))
        return r;
    openPorts.insert(port);
    return 0;
}

int FakeSerialLib::sio_close(int port)
{
    calls.append({QStringLiteral("sio_close"), port, 0, 0});
    openPorts.remove(port);
    return 0;
}

int FakeSerialLib::sio_ioctl(int port, int speedCode, int mode)
{
    calls.append({QStringLiteral("sio_ioctl"), port, speedCode, mode});
    // A set error leaves the last speed code, the mode and the port's rate as they were.
    if (int r = result(QStringLiteral("sio_ioctl")))
        return r;
    lastSpeedCode = speedCode;
    lastMode = mode;
    baud[port] = BaudOfCode(speedCode);
    return 0;
}

int FakeSerialLib::sio_flowctrl(int port, int mode)
{
    calls.append({QStringLiteral("sio_flowctrl"), port, mode, 0});
    return result(QStringLiteral("sio_flowctrl"));
}

int FakeSerialLib::sio_DTR(int port, int mode)
{
    calls.append({QStringLiteral("sio_DTR"), port, mode, 0});
    return result(QStringLiteral("sio_DTR"));
}

int FakeSerialLib::sio_RTS(int port, int mode)
{
    calls.append({QStringLiteral("sio_RTS"), port, mode, 0});
    return result(QStringLiteral("sio_RTS"));
}

int FakeSerialLib::sio_getbaud(int port)
{
    calls.append({QStringLiteral("sio_getbaud"), port, 0, 0});
    // A port whose rate was never set reports 9600.
    return baud.value(port, 9600);
}

int FakeSerialLib::sio_GetWriteTimeouts(int port, int &totalTimeout)
{
    calls.append({QStringLiteral("sio_GetWriteTimeouts"), port, 0, 0});
    totalTimeout = writeTimeout.value(port, 0);
    return 0;
}

int FakeSerialLib::sio_SetWriteTimeouts(int port, int totalTimeout)
{
    calls.append({QStringLiteral("sio_SetWriteTimeouts"), port, totalTimeout, 0});
    writeTimeout[port] = totalTimeout;
    return 0;
}

int FakeSerialLib::sio_write(int port, const char *buf, int len)
{
    calls.append({QStringLiteral("sio_write"), port, len, 0});
    // The bytes are kept even when the port is not open and the call returns ERR_NOTOPEN. The
    // timeout in force is stored alongside, so a test can see what applied to each write.
    written.append(QByteArray(buf, len));
    writeTimeoutsDuringWrite.append(writeTimeout.value(port, 0));
    return openPorts.contains(port) ? len : sio::ERR_NOTOPEN;
}

bool FakeSerialLib::rescanPorts()
{
    // As the real layer: no renumbering under an open port.
    if (!openPorts.isEmpty())
        return false;
    ++rescans;
    return true;
}

int FakeSerialLib::sio_read(int port, char *buf, int len)
{
    calls.append({QStringLiteral("sio_read"), port, len, 0});
    // Comes before the open check and is not cleared here, so it repeats on every read until the
    // test resets it.
    if (readError)
        return readError;
    if (!openPorts.contains(port))
        return sio::ERR_NOTOPEN;
    // Queued data is delivered before a drop or hang-up is reported, and each is reported once.
    // After a drop the port stays open; a hang-up also closes it, so the next read gives
    // ERR_NOTOPEN.
    if (reads.empty() && dropped.contains(port)) {
        dropped.remove(port);
        return sio::ERR_DROPPED;
    }
    if (reads.empty() && hungUp.contains(port)) {
        hungUp.remove(port);
        openPorts.remove(port);
        return sio::ERR_GONE;
    }
    if (reads.empty())
        return 0;
    QByteArray &front = reads.front();
    // A read takes from one queue entry only. An entry of 10 bytes read with len 4 comes as 4, 4
    // and 2; the next entry waits for its own read. The queue is shared by all ports.
    const int n = std::min<int>(len, int(front.size()));
    std::memcpy(buf, front.constData(), size_t(n));
    front.remove(0, n);
    if (front.isEmpty())
        reads.pop_front();
    m_wireRead += QByteArray(buf, n);
    return n;
}

int FakeSerialLib::networkPort(const QString &url)
{
    // An unknown URL gives 0 and leaves no trace. A known one is noted in devices, where portKind
    // finds its scheme.
    const int port = network.value(url, 0);
    if (port)
        devices.insert(port, url);
    return port;
}

PortKind FakeSerialLib::portKind(int port) const
{
    // A port without a device entry yields an empty text and so counts as Serial.
    const QString d = devices.value(port);
    if (d.startsWith(QLatin1String("modbus+tcp://"), Qt::CaseInsensitive))
        return PortKind::ModbusTcp;
    return d.startsWith(QLatin1String("rtu+tcp://"), Qt::CaseInsensitive) ? PortKind::RtuOverTcp : PortKind::Serial;
}

QByteArray FakeSerialLib::takeWire(int port, bool sent)
{
    (void)port;
    // Sent bytes are the last write alone and stay available; received ones are all those read
    // since the previous call and are cleared, even if wire is not set.
    const QByteArray bytes = sent ? (written.isEmpty() ? QByteArray() : written.last()) : m_wireRead;
    if (!sent)
        m_wireRead.clear();
    return wire && !bytes.isEmpty() ? wire(bytes, sent) : QByteArray();
}

QStringList MonitorLines(QString text)
{
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // Drops empty lines but keeps those made of spaces.
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

QString DetectStartLine(int port, int rate)
{
    return QStringLiteral("开始检测: COM-%1, 波特率 = %2").arg(port).arg(rate);
}

QString DetectEndLine(int port, int rate, bool ok)
{
    return QStringLiteral("完成检测: COM-%1, 波特率 = %2, %3").arg(port).arg(rate).arg(ok ? "通讯正常" : "通讯超时");
}

// Text that cannot be parsed gives an empty array, not an error.
QByteArray hex(const QString &text) { return GetByteArrForHexString(text, QStringLiteral(" ")).value_or(QByteArray()); }

QByteArray frame(const QString &text) { return WithCRC(hex(text)); }

} // namespace kvt::test
