// The detector: tries the ports 1 to 16 that the port table names, each at the rates of
// BaudList from the lowest, with a fixed probe, until something answers. It owns no timer: it
// borrows the window's reply timer and listens to the window's session, both handed over by
// InitComm.
#pragma once

#include "serial/ccomm.h"

#include <QByteArray>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QVector>

namespace kvt {

class cAutoComm : public QObject
{
    Q_OBJECT
public:
    enum State : qint32 { Idle = 0, NextProbe = 1, Waiting = 2, Answered = 3 };

    static constexpr qint32 FirstPort = 1;
    static constexpr qint32 LastPort = 16;
    static constexpr int StartIntervalMs = 300; // first try after the press, and answer taking
    static constexpr int NextTryIntervalMs = 10;
    static constexpr int AnswerBytes = 15;    // reply to the probe: 5 registers
    static constexpr int TurnaroundMs = 50;   // module's time between request and reply
    static constexpr int GapWithPollMs = 200; // last byte -> reading poll (50) -> OnComm (150)
    static constexpr int MarginMs = 100;      // timer jitter, driver latency

    explicit cAutoComm(QObject *parent = nullptr);

    void InitComm(cComm &oFrmComm, ITimer &oFrmTimer, const QByteArray &arrSendBuff);
    void StartAutoDetect();
    // Stops listening to the session and the timer; for a detector that is about to go.
    void Detach();

    qint32 ComPort() const { return m_ComPort; }
    // Rate of the try under way; 0 before the first try.
    qint32 Baudrate() const;

    // Wait in ms after a probe of probeLen bytes sent at rate bit/s, so that the answer is
    // reported by the session before the try runs out:
    //   ceil(10 * (probeLen + AnswerBytes) * 1000 / rate) + TurnaroundMs + GapWithPollMs + MarginMs
    // Ten bits per byte on the line; the gap term is the session's silence detection at its polls.
    // Eight-byte probe: 300 bit/s 1117 ms, 9600 bit/s 374 ms, 115200 bit/s 352 ms.
    static int ProbeWaitMs(int probeLen, int rate);

    qint32 DetectState() const { return m_DetectState; }
    qint32 BaudIndex() const { return m_BaudIndex; }
    const QVector<qint32> &BaudList() const { return m_BaudList; }
    const QByteArray &ProbeBuf() const { return m_ProbeBuf; }
    const QByteArray &AnswerBuf() const { return m_AnswerBuf; }

signals:
    // Direct connections only: the receiver may set isContinue to go on with the next rate.
    void RecvData(QByteArray &outData, bool &isContinue);
    void StartDetect(qint32 CurCommPort, qint32 CurBaudrate);
    void EndDetect(qint32 CurCommPort, qint32 CurBaudrate, bool isOK);
    void AllOK();

private slots:
    void oComm_OnComm();
    void oComm_OnSend(const QByteArray &SendBytes);
    void oComm_OnPortLost();
    void oTimer_Timer();

private:
    void rearm(int intervalMs);
    void tickNextProbe();
    void tickWaiting();
    void tickAnswered();

    QPointer<cComm> m_oComm;
    QPointer<ITimer> m_oTimer;
    QVector<qint32> m_BaudList;
    QByteArray m_ProbeBuf;
    qint32 m_DetectState = Idle;
    qint32 m_ComPort = 0;
    qint32 m_BaudIndex = -1;
    QByteArray m_AnswerBuf;
    bool m_ContinueFlag = false;
    QVector<QMetaObject::Connection> m_links;
};

} // namespace kvt
