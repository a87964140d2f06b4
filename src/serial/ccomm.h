// The serial port session: the program's only access to the serial line. Frames are
// recognised by silence: a frame ends at the first poll that reads nothing once more than
// IdleGap ms have passed since the last poll that read bytes.
#pragma once

#include "serial/openresult.h"
#include "serial/siolib.h"
#include "services/tickcounter.h"
#include "services/timer.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QVector>
#include <cstdint>

namespace kvt {

class cComm : public QObject
{
    Q_OBJECT
public:
    static constexpr int ReadBufSize = 1024;
    static constexpr int RecvBufSize = 20480;
    static constexpr int PollMs = 50; // the lent timer's interval

    cComm(ISerialLib &lib, ITickCounter &ticks, QObject *parent = nullptr);
    ~cComm() override;

    void InitObject(ITimer *oFrmTimer);
    // The ports that exist, whether or not they can be opened now; outCauses (when given) gets
    // why each can't (OpenCause::None when it can), position by position.
    qint32 GetComPortList(QVector<qint32> &outComPortList, QVector<OpenCause> *outCauses = nullptr);
    // Reads the port table again before a new GetComPortList; refused (false) while the port is open.
    bool RescanPorts();
    // The device behind a port number; empty when the serial layer does not say.
    QString PortDevice(qint32 port) const { return m_lib.portDevice(port); }
    // The port table names this number.
    bool PortInTable(qint32 port) const { return m_lib.portInTable(port); }
    // One of OpenResult; LastOpenCause says why it failed. A network port takes no line settings:
    // any rate passes.
    qint32 OpenComm(qint32 ComPort, qint32 Baudrate, qint32 StopBit, qint32 Parity);
    OpenCause LastOpenCause() const { return m_LastOpenCause; }
    void CloseComm();
    void SendData(const QByteArray &arrData);
    QByteArray GetData();

    // The bytes as they crossed the wire: for the latest SendData (sent) or the latest GetData
    // (received) when data is what that call sent or gave, otherwise data itself. They differ only
    // on a network port whose protocol frames the bytes its own way (Modbus TCP).
    QByteArray WireOf(const QByteArray &data, bool sent) const;
    // The port's device is a network address.
    bool IsNetworkPort(qint32 port) const;
    // The number under which a network address (NetAddress::Url()) is opened; 0 when the serial
    // layer reaches no network.
    qint32 NetworkPort(const QString &url) { return m_lib.networkPort(url); }

    qint32 DataLen() const { return m_DataLen; }
    bool PortOpen() const { return m_PortOpen; }

    // Read-only views for diagnostics and tests.
    qint32 CommPort() const { return m_CommPort; }
    qint16 BaudCode() const { return m_BaudCode; }
    qint16 ModeWord() const { return qint16(m_ParityCode | m_DataBitsCode | m_StopBitsCode); }
    bool RecvIdle() const { return m_RecvIdle; }
    // Bytes read by all polls so far, also those a full buffer dropped.
    quint64 ReceivedCount() const { return m_ReceivedCount; }
    // Tick of the latest poll that read bytes, and the tick counter now.
    std::uint32_t LastRecvTick() const { return m_LastRecvTick; }
    std::uint32_t Now() const { return m_ticks.GetTickCount(); }
    ITimer *pollTimer() const { return m_oTimer; }

public slots:
    // One poll; the lent timer runs it every PollMs.
    void poll();

signals:
    void OnComm();
    void OnSend(const QByteArray &SendBytes);
    // The open port's device has gone (adapter unplugged, network connection dropped); raised
    // once, from inside the poll.
    // The port stays open in the session until its owner closes it.
    void OnPortLost();
    // A poll read bytes: raised at once, before the silence that ends the frame.
    void OnReceive();

private:
    void SetWriteTimeout();

    ISerialLib &m_lib;
    ITickCounter &m_ticks;
    QPointer<ITimer> m_oTimer;
    QByteArray m_ReadBuf;
    QByteArray m_RecvBuf;
    qint32 m_DataLen = 0;
    bool m_PortOpen = false;
    qint32 m_CommPort = 1;
    qint16 m_BaudCode = 12;
    qint16 m_ParityCode = 0;
    const qint16 m_DataBitsCode = 3;
    qint16 m_StopBitsCode = 0;
    const qint32 m_IdleGap = 100;
    std::uint32_t m_LastRecvTick = 0;
    bool m_RecvIdle = true;
    OpenCause m_LastOpenCause = OpenCause::None;
    quint64 m_ReceivedCount = 0;
    // Wire forms, kept only while the library gives its own (see WireOf).
    QByteArray m_SentData, m_SentWire;
    QByteArray m_RecvWire, m_GotData, m_GotWire;
    bool m_RecvWireOwn = false;
};

} // namespace kvt
