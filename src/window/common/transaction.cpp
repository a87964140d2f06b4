#include "window/common/transaction.h"

#include "protocol/codec.h"
#include "protocol/requests.h"

namespace kvt {

cTransaction::cTransaction(cComm &comm, ITimer &timer1, ITimer &noReplyTimer, IMessageSink &msg,
                           std::function<QString()> slaveAddrText, std::function<void(const QString &)> log,
                           QObject *parent)
    : QObject(parent)
    , m_comm(comm)
    , m_timer1(timer1)
    , m_noReplyTimer(noReplyTimer)
    , m_msg(msg)
    , m_slaveAddrText(std::move(slaveAddrText))
    , m_log(std::move(log))
{
    m_timer1.setSingleShot(false);
    connect(&m_comm, &cComm::OnComm, this, &cTransaction::onComm);
    connect(&m_timer1, &ITimer::timeout, this, &cTransaction::onTimer1Tick);
    m_noReplyTimer.stop();
    m_noReplyTimer.setSingleShot(true);
    m_noReplyTimer.setInterval(NoReplyMs);
    connect(&m_noReplyTimer, &ITimer::timeout, this, &cTransaction::onNoReplyTick);
}

void cTransaction::registerDecoder(int id, Decoder decoder) { m_decoders[id] = std::move(decoder); }

std::optional<quint8> cTransaction::StationAddress()
{
    const auto st = StationFromText(m_slaveAddrText ? m_slaveAddrText() : QString());
    if (!st)
        m_msg.show(kStationErrorText, QString(), MsgIcon::Information);
    return st;
}

void cTransaction::SendHexCommand(const QString &text)
{
    const auto frame = FrameFromHexText(text);
    if (!frame)
        return; // handlers only build well-formed text
    if (!m_comm.PortOpen()) {
        m_msg.show(kPortNotOpenText, QString(), MsgIcon::Information);
        return;
    }
    if (m_sharing)
        m_inFlight = InFlight{*frame, true, {}};
    transmit(*frame, true);
}

void cTransaction::transmit(const QByteArray &frame, bool log)
{
    m_comm.SendData(frame);
    // SendData returns once the last byte has left; only this request is timed from now on.
    m_noReplyTimer.stop();
    if (PendingCommand != id::Detecting) {
        m_receivedAtSend = m_comm.ReceivedCount();
        m_noReplyTimer.start(NoReplyMs);
    }
    if (logging(log))
        m_log(QStringLiteral("发送: \r\n") + GetHEXString(frame));
}

void cTransaction::CancelNoReply()
{
    m_noReplyTimer.stop();
    // Nothing more comes on a closed port: no request is in flight and none waits.
    m_inFlight.reset();
    m_waiting.clear();
}

void cTransaction::SetSharing(bool on) { m_sharing = on; }

void cTransaction::WhenLineFree(std::function<void()> send)
{
    if (m_inFlight)
        m_waiting.push_back(std::move(send));
    else
        send();
}

void cTransaction::Press(const std::function<void()> &handler)
{
    if (!m_inFlight) {
        handler();
        return;
    }
    m_checkingPress = true;
    m_pressPassed = false;
    handler();
    m_checkingPress = false;
    if (m_pressPassed)
        m_waiting.push_back(handler);
}

cTransaction::PollSent cTransaction::SendPoll(const QString &text, bool log, PollDone done)
{
    const auto frame = FrameFromHexText(text);
    if (!m_comm.PortOpen())
        return PollSent::PortClosed;
    if (m_inFlight || !frame)
        return PollSent::Busy;
    m_inFlight = InFlight{*frame, log, std::move(done)};
    transmit(*frame, log);
    return PollSent::Ok;
}

void cTransaction::finishFlight(const std::optional<QByteArray> &reply)
{
    if (!m_inFlight)
        return;
    const PollDone done = std::move(m_inFlight->done);
    m_inFlight.reset();
    if (done)
        done(reply);
    // Presses wait in the order they were made; each goes out once the line is free again.
    while (!m_inFlight && !m_waiting.empty()) {
        auto send = std::move(m_waiting.front());
        m_waiting.pop_front();
        send();
    }
}

void cTransaction::onNoReplyTick()
{
    m_noReplyTimer.stop();
    if (PendingCommand == id::Detecting || !m_comm.PortOpen())
        return;
    if (m_comm.ReceivedCount() != m_receivedAtSend)
        return; // something came back, whatever it is
    if (logging(!m_inFlight || m_inFlight->log))
        m_log(QStringLiteral("无应答"));
    finishFlight(std::nullopt);
}

void cTransaction::onComm()
{
    if (PendingCommand == id::Detecting)
        return;
    m_timer1.stop();
    m_timer1.start();
}

void cTransaction::onTimer1Tick()
{
    // While detection has the line the detector re-arms this timer itself, so leave it running.
    if (PendingCommand == id::Detecting)
        return;
    m_timer1.stop();
    HandleResponse();
}

void cTransaction::HandleResponse()
{
    if (PendingCommand == id::Detecting)
        return;
    // With nothing collected GetData still gives one stale byte: that is no frame at all.
    const bool received = m_comm.DataLen() > 0;
    ReplyBuf = m_comm.GetData();
    if (!received)
        return;
    const bool logs = !m_inFlight || m_inFlight->log;
    if (ReplyBuf.size() < 2 || !CheckCRC(ReplyBuf, int(ReplyBuf.size()))) {
        if (logging(logs)) {
            QString text = GetHEXString(ReplyBuf.left(TraceMaxBytes));
            if (ReplyBuf.size() > TraceMaxBytes)
                text += QStringLiteral(" …(共 %1 字节)").arg(ReplyBuf.size());
            m_log(QStringLiteral("接收(校验错误): \r\n") + text);
        }
        finishFlight(std::nullopt);
        return;
    }
    if (m_inFlight) {
        // Sharing the line: only a reply that fits the request in flight is decoded; a poll's
        // reply goes to the poll, not to PendingCommand's decoder.
        const bool fits = ReplyFitsRequest(m_inFlight->request, ReplyBuf);
        if (fits && !m_inFlight->done)
            decode();
        if (logging(logs))
            m_log(QStringLiteral("接收: \r\n") + GetHEXString(ReplyBuf));
        finishFlight(fits ? std::optional<QByteArray>(ReplyBuf) : std::nullopt);
        return;
    }
    decode();
    if (AllowMonitor && m_log)
        m_log(QStringLiteral("接收: \r\n") + GetHEXString(ReplyBuf));
}

void cTransaction::decode()
{
    // An exception reply carries no register data; decoding it would show its CRC as a value.
    if (!IsExceptionReply(ReplyBuf)) {
        const auto it = m_decoders.find(PendingCommand);
        if (it != m_decoders.end() && it->second)
            it->second(ReplyBuf);
    }
}

void cTransaction::RefuseSelection() { m_msg.show(kSelectFirstText, QString(), MsgIcon::None); }

void cTransaction::RefuseValue() { m_msg.show(kInvalidValueText, QString(), MsgIcon::Information); }

} // namespace kvt
