/*
 * Scans ports and rates with a state machine driven by a borrowed timer: m_DetectState picks the
 * step for the next tick, and a step that wants another tick rearms the timer. A sent probe leads
 * to Waiting, the session's OnComm to Answered, and a failed try back to NextProbe. InitComm must
 * run before StartAutoDetect, because without a session and a timer no tick comes. Signals and
 * processEvents can run outside code in the middle of a step, so both pointers are QPointers and
 * are checked again afterwards.
 */
#include "serial/detect/cautocomm.h"

#include "protocol/codec.h"
#include "serial/detect/detecttexts.h"

#include <QCoreApplication>

namespace kvt {

cAutoComm::cAutoComm(QObject *parent)
    : QObject(parent)
    , m_BaudList(initArr_Long(detect::kBaudListText).value_or(QVector<qint32>()))
{}

void cAutoComm::InitComm(cComm &oFrmComm, ITimer &oFrmTimer, const QByteArray &arrSendBuff)
{
    oFrmComm.CloseComm();
    oFrmTimer.stop();
    oFrmTimer.setInterval(StartIntervalMs);

    // Drops the links of an earlier InitComm; otherwise a second call would run each slot twice
    // per signal.
    Detach();
    m_oComm = &oFrmComm;
    m_oTimer = &oFrmTimer;
    m_links.append(connect(&oFrmComm, &cComm::OnComm, this, &cAutoComm::oComm_OnComm));
    m_links.append(connect(&oFrmComm, &cComm::OnSend, this, &cAutoComm::oComm_OnSend));
    m_links.append(connect(&oFrmComm, &cComm::OnPortLost, this, &cAutoComm::oComm_OnPortLost));
    m_links.append(connect(&oFrmTimer, &ITimer::timeout, this, &cAutoComm::oTimer_Timer));

    m_ProbeBuf = arrSendBuff;
    // Gives the probe its own bytes instead of storage shared with the caller's array.
    m_ProbeBuf.detach();
    m_DetectState = Idle;
    m_ComPort = 0;
    m_BaudIndex = -1;
}

void cAutoComm::Detach()
{
    for (const auto &c : m_links)
        disconnect(c);
    m_links.clear();
}

void cAutoComm::StartAutoDetect()
{
    m_DetectState = NextProbe;
    m_ComPort = 0;
    m_BaudIndex = -1;
    if (m_oTimer)
        m_oTimer->start();
}

qint32 cAutoComm::Baudrate() const
{
    if (m_BaudIndex < 0 || m_BaudIndex >= m_BaudList.size())
        return 0;
    return m_BaudList[m_BaudIndex];
}

int cAutoComm::ProbeWaitMs(int probeLen, int rate)
{
    const qint64 r = qMax(rate, 1);
    const qint64 bits = 10LL * (qMax(probeLen, 0) + AnswerBytes);
    // Adding r - 1 rounds up: 8 probe bytes and 15 answer bytes are 230 bits, at 9600 bit/s 23.96
    // ms, taken as 24.
    const qint64 lineMs = (bits * 1000 + r - 1) / r;
    return int(lineMs) + TurnaroundMs + GapWithPollMs + MarginMs;
}

void cAutoComm::oComm_OnComm()
{
    // Also in NextProbe: a late answer is still the module's, take it at the next tick.
    rearm(StartIntervalMs);
    m_DetectState = Answered;
}

void cAutoComm::oComm_OnSend(const QByteArray &SendBytes) { (void)SendBytes; }

void cAutoComm::oComm_OnPortLost()
{
    // Nothing more can come on this try: it failed, and the scan goes on.
    if (m_DetectState == Waiting && m_oComm && m_oTimer)
        tickWaiting();
}

void cAutoComm::rearm(int intervalMs)
{
    if (!m_oTimer)
        return;
    m_oTimer->stop();
    m_oTimer->setInterval(intervalMs);
    m_oTimer->start();
}

void cAutoComm::oTimer_Timer()
{
    // Makes every tick single-shot: a step that returns without rearm() ends the scan, as after
    // AllOK.
    if (m_oTimer)
        m_oTimer->stop();
    if (!m_oComm || !m_oTimer)
        return;
    switch (m_DetectState) {
    case NextProbe: tickNextProbe(); break;
    case Waiting: tickWaiting(); break;
    case Answered: tickAnswered(); break;
    default: break;
    }
}

void cAutoComm::tickNextProbe()
{
    const qint32 lastIndex = qint32(m_BaudList.size()) - 1;
    // Port 0 marks a fresh scan. The index also stands at the last rate after a port failed to
    // open, which skips its remaining rates.
    if (m_ComPort == 0 || m_BaudIndex >= lastIndex) {
        m_BaudIndex = -1;
        // Numbers the port table does not name are no ports: nothing to try there.
        do
            ++m_ComPort;
        while (m_ComPort <= LastPort && !m_oComm->PortInTable(m_ComPort));
        if (m_ComPort > LastPort) {
            emit AllOK();
            return;
        }
    }
    ++m_BaudIndex;
    const qint32 port = m_ComPort;
    const qint32 rate = Baudrate();
    emit StartDetect(port, rate);

    m_oComm->CloseComm();
    QCoreApplication::processEvents();
    if (!m_oComm || !m_oTimer)
        return;
    const qint32 opened = m_oComm->OpenComm(port, rate, 0, 0);

    // Asks the session whether the port is open; the result code only serves below to tell a
    // refused rate from a failed port.
    if (m_oComm->PortOpen()) {
        m_oComm->SendData(m_ProbeBuf);
        QCoreApplication::processEvents();
        if (!m_oComm || !m_oTimer)
            return;
        m_DetectState = Waiting;
        rearm(ProbeWaitMs(int(m_ProbeBuf.size()), rate));
        return;
    }

    emit EndDetect(port, rate, false);
    // A rate the session can't set says nothing about the port: go on with its next rate.
    if (opened != OpenRateRefused)
        m_BaudIndex = lastIndex;
    rearm(NextTryIntervalMs);
    m_DetectState = NextProbe;
}

void cAutoComm::tickWaiting()
{
    m_oComm->CloseComm();
    // Also replaces the wait still running when a lost port brought control here before the
    // time-out.
    rearm(NextTryIntervalMs);
    m_DetectState = NextProbe;
    emit EndDetect(m_ComPort, Baudrate(), false);
}

void cAutoComm::tickAnswered()
{
    m_AnswerBuf = m_oComm->GetData();
    // An echoing adapter gives the probe back first: only what follows it answers.
    if (!m_ProbeBuf.isEmpty() && m_AnswerBuf.startsWith(m_ProbeBuf)) {
        m_AnswerBuf.remove(0, m_ProbeBuf.size());
        // Only the echo has come so far, so the port stays open and the full wait starts again.
        if (m_AnswerBuf.isEmpty()) {
            m_DetectState = Waiting;
            rearm(ProbeWaitMs(int(m_ProbeBuf.size()), Baudrate()));
            return;
        }
    }
    // Cleared for each answer: unless a receiver of RecvData sets it, the scan ends here.
    m_ContinueFlag = false;
    m_oComm->CloseComm();
    // Copied first, so EndDetect names this try even if a RecvData receiver restarts the scan.
    const qint32 port = m_ComPort;
    const qint32 rate = Baudrate();
    emit RecvData(m_AnswerBuf, m_ContinueFlag);
    emit EndDetect(port, rate, true);
    if (!m_ContinueFlag) {
        emit AllOK();
        return;
    }
    rearm(NextTryIntervalMs);
    m_DetectState = NextProbe;
}

} // namespace kvt
