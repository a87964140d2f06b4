/*
 * Runs one serial or network port over the library it is given. OpenComm turns the chosen settings
 * into library codes, opens the port and starts the lent timer. Each poll then adds what has
 * arrived to the receive buffer and raises OnReceive, and once the line has been silent long
 * enough it raises OnComm. GetData takes the collected bytes and empties the buffer, so a receiver
 * must call it between frames or they run together. Next to the plain bytes the session keeps
 * their wire form where the library supplies one.
 */
#include "serial/ccomm.h"

#include "serial/global.h"
#include "serial/openline.h"

#include <cmath>
#include <cstring>

namespace kvt {

cComm::cComm(ISerialLib &lib, ITickCounter &ticks, QObject *parent)
    : QObject(parent)
    , m_lib(lib)
    , m_ticks(ticks)
{
    InitTables();
    // Both buffers keep their full size, because poll writes straight into their memory; m_DataLen
    // tells how much of m_RecvBuf is in use.
    m_ReadBuf = QByteArray(ReadBufSize, '\0');
    m_RecvBuf = QByteArray(RecvBufSize, '\0');
}

cComm::~cComm()
{
    // The timer belongs to someone else and may outlive the session. The QPointer turns null if it
    // goes first.
    if (m_oTimer)
        m_oTimer->stop();
    CloseComm();
}

void cComm::InitObject(ITimer *oFrmTimer)
{
    // Without this, lending the same timer twice would run poll twice per tick.
    if (m_oTimer)
        disconnect(m_oTimer, nullptr, this, nullptr);
    m_oTimer = oFrmTimer;
    if (!m_oTimer)
        return;
    m_oTimer->stop();
    m_oTimer->setInterval(PollMs);
    connect(m_oTimer, &ITimer::timeout, this, &cComm::poll);
}

qint32 cComm::GetComPortList(QVector<qint32> &outComPortList, QVector<OpenCause> *outCauses)
{
    // The list always has 100 entries; only the first ones, as many as the returned count, are
    // ports, and the rest stay 0.
    outComPortList = QVector<qint32>(100, 0);
    if (outCauses)
        *outCauses = QVector<OpenCause>(100, OpenCause::None);
    qint32 count = 0;
    for (qint32 port = 1; port <= 100; ++port) {
        // Probing a network port would connect to it: those are listed apart.
        if (IsNetworkPort(port))
            continue;
        // A port held by another program, or one the user may not open, is still there: listed,
        // so that "打开" can say why it does not open.
        const OpenCause cause = OpenCauseOfSioOpen(m_lib.sio_open(port));
        if (cause != OpenCause::NoSuchPort) {
            if (outCauses)
                (*outCauses)[count] = cause;
            outComPortList[count++] = port;
        }
        m_lib.sio_close(port);
    }
    return count;
}

bool cComm::RescanPorts()
{
    if (m_PortOpen)
        return false;
    return m_lib.rescanPorts();
}

qint32 cComm::OpenComm(qint32 ComPort, qint32 Baudrate, qint32 StopBit, qint32 Parity)
{
    if (m_PortOpen) {
        m_LastOpenCause = OpenCause::InUse;
        return OpenAlreadyOpen;
    }
    m_CommPort = ComPort;
    m_BaudCode = qint16(GetBaudCode(Baudrate));
    // Choices by position: 0 is one stop bit, 1 is two. Any other value keeps the code already
    // set, and the same goes for Parity below.
    if (StopBit == 0)
        m_StopBitsCode = 0;
    else if (StopBit == 1)
        m_StopBitsCode = sio::STOP_2;
    if (Parity == 0)
        m_ParityCode = sio::P_NONE;
    else if (Parity == 1)
        m_ParityCode = sio::P_ODD;
    else if (Parity == 2)
        m_ParityCode = sio::P_EVEN;
    // The device server owns the line: whatever rate is chosen, none is applied.
    if (m_BaudCode == -1 && IsNetworkPort(ComPort))
        m_BaudCode = qint16(GetBaudCode(9600));
    if (m_BaudCode == -1) {
        m_LastOpenCause = OpenCause::RateRefused;
        return OpenRateRefused;
    }
    // No poll may run while the port is being opened. After a failed open the timer stays stopped.
    if (m_oTimer)
        m_oTimer->stop();
    int opened = 0;
    if (OpenWithLineSettings(m_lib, m_CommPort, m_BaudCode, ModeWord(), &opened) != OpenOk) {
        // opened holds the result of the opening itself; 0 here means that a later step failed, so
        // there is no opening error to translate.
        m_LastOpenCause = opened == 0 ? OpenCause::Other : OpenCauseOfSioOpen(opened);
        if (opened == sio::ERR_CONNECT) {
            switch (m_lib.connectFailure()) {
            case ISerialLib::ConnectFailure::Refused: m_LastOpenCause = OpenCause::ConnectionRefused; break;
            case ISerialLib::ConnectFailure::HostNotFound: m_LastOpenCause = OpenCause::HostNotFound; break;
            case ISerialLib::ConnectFailure::TimedOut: m_LastOpenCause = OpenCause::ConnectTimeout; break;
            case ISerialLib::ConnectFailure::Unreachable: m_LastOpenCause = OpenCause::NetworkUnreachable; break;
            // Keeps the cause already derived from the error code.
            case ISerialLib::ConnectFailure::Other: break;
            }
        }
        return OpenFailed;
    }
    SetWriteTimeout();
    m_PortOpen = true;
    if (m_oTimer)
        m_oTimer->start();
    m_LastOpenCause = OpenCause::None;
    return OpenOk;
}

void cComm::SetWriteTimeout()
{
    // The session's own policy: at least 100 ms; SendData widens it while it writes.
    const int baud = m_lib.sio_getbaud(m_CommPort);
    // At 9600 baud 1000 / 9600 rounds to 0, is raised to 1 and tripled to 3; the floor then makes
    // it 100 ms. Usual rates all end at that floor.
    double t = baud > 0 ? std::nearbyint(1000.0 / baud) : 1.0;
    t = 3 * std::max(t, 1.0);
    m_lib.sio_SetWriteTimeouts(m_CommPort, int(std::max(t, 100.0)));
}

void cComm::SendData(const QByteArray &arrData)
{
    int saved = 0;
    m_lib.sio_GetWriteTimeouts(m_CommPort, saved);
    const int baud = m_lib.sio_getbaud(m_CommPort);
    double p = baud > 0 ? 1000.0 / baud : 1.0;
    if (p < 1)
        p = 1;
    // Time for 512 bytes at no less than 1 ms each: 512 ms at 9600 baud, 1707 ms at 300.
    m_lib.sio_SetWriteTimeouts(m_CommPort, int(std::nearbyint(512 * p)));
    m_lib.sio_write(m_CommPort, arrData.constData(), int(arrData.size()));
    m_SentWire = m_lib.takeWire(m_CommPort, true);
    // Kept only beside a wire form, as the key by which WireOf recognises this sending.
    m_SentData = m_SentWire.isEmpty() ? QByteArray() : arrData;
    m_lib.sio_SetWriteTimeouts(m_CommPort, saved);
    emit OnSend(arrData);
}

void cComm::poll()
{
    const int n = m_lib.sio_read(m_CommPort, m_ReadBuf.data(), ReadBufSize);
    // A network connection that dropped is a device gone: the window closes the port, and the
    // user opens it again (the library would make it again at the next request, unasked).
    if ((n == sio::ERR_GONE || n == sio::ERR_DROPPED) && m_PortOpen)
        emit OnPortLost();
    if (n > 0) {
        m_ReceivedCount += quint64(n);
        // A full buffer drops what does not fit; the frame still ends by silence.
        const int room = RecvBufSize - m_DataLen;
        // With 20000 bytes held and 600 read, room is 480: 480 are kept and 120 dropped.
        const int take = std::min(std::min(n, ReadBufSize), room);
        if (take > 0) {
            std::memcpy(m_RecvBuf.data() + m_DataLen, m_ReadBuf.constData(), size_t(take));
            m_DataLen += take;
        }
        const QByteArray wire = m_lib.takeWire(m_CommPort, false);
        if (!wire.isEmpty()) {
            // The first piece with a wire form of its own: what was collected before it had none,
            // so those plain bytes open the wire copy.
            if (!m_RecvWireOwn)
                m_RecvWire = m_RecvBuf.left(m_DataLen - take);
            m_RecvWireOwn = true;
            m_RecvWire += wire;
        } else if (m_RecvWireOwn) {
            // Once a wire copy has begun, plain pieces join it too, so that it stays complete.
            m_RecvWire += m_ReadBuf.left(take);
        }
        m_RecvIdle = false;
        m_LastRecvTick = m_ticks.GetTickCount();
        emit OnReceive();
    }
    if (!m_RecvIdle) {
        const std::uint32_t now = m_ticks.GetTickCount();
        // Unsigned subtraction survives the counter's wrap: from 0xFFFFFFF0 to 0x70 is 128 ms.
        // With polls exactly 50 ms apart, the third silent one ends the frame, as 100 is not yet
        // more than the gap.
        if (std::uint32_t(now - m_LastRecvTick) > std::uint32_t(m_IdleGap)) {
            // Set before the signal, so that a slot that polls again does not raise the same end
            // twice.
            m_RecvIdle = true;
            emit OnComm();
        }
    }
}

QByteArray cComm::GetData()
{
    // With nothing collected the result is still one byte long, the first of the buffer; DataLen
    // tells the two cases apart.
    if (m_DataLen == 0)
        return m_RecvBuf.left(1);
    QByteArray out = m_RecvBuf.left(m_DataLen);
    m_DataLen = 0;
    m_GotData = m_RecvWireOwn ? out : QByteArray();
    m_GotWire = m_RecvWireOwn ? m_RecvWire : QByteArray();
    m_RecvWire.clear();
    m_RecvWireOwn = false;
    return out;
}

QByteArray cComm::WireOf(const QByteArray &data, bool sent) const
{
    const QByteArray &own = sent ? m_SentWire : m_GotWire;
    const QByteArray &given = sent ? m_SentData : m_GotData;
    // Matched by content, not by call: other data, or data without a wire form, comes back
    // unchanged.
    return !own.isEmpty() && data == given ? own : data;
}

bool cComm::IsNetworkPort(qint32 port) const { return m_lib.portKind(port) != PortKind::Serial; }

void cComm::CloseComm()
{
    // The timer keeps running and collected bytes stay for GetData. With m_PortOpen false, poll no
    // longer raises OnPortLost.
    m_lib.sio_close(m_CommPort);
    m_PortOpen = false;
}

} // namespace kvt
