#include "window/common/transaction.h"

#include "protocol/texts.h"
#include "protocol/codec.h"
#include "protocol/monitortags.h"
#include "protocol/requests.h"
#include "protocol/trafficdecode.h"

#include <algorithm>

namespace kvt {

cTransaction::cTransaction(cComm &comm, ITimer &timer1, ITimer &noReplyTimer, ITimer &settleTimer, IMessageSink &msg,
                           std::function<QString()> slaveAddrText, std::function<void(const QString &)> log,
                           QObject *parent)
    : QObject(parent)
    , m_comm(comm)
    , m_timer1(timer1)
    , m_noReplyTimer(noReplyTimer)
    , m_settleTimer(settleTimer)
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
    m_settleTimer.stop();
    m_settleTimer.setSingleShot(true);
    connect(&m_settleTimer, &ITimer::timeout, this, &cTransaction::onSettleTick);
}

void cTransaction::registerDecoder(int id, Decoder decoder) { m_decoders[id] = std::move(decoder); }

std::optional<quint8> cTransaction::StationAddress()
{
    const auto st = StationFromText(m_slaveAddrText ? m_slaveAddrText() : QString());
    if (!st)
        m_msg.show(Tr(kStationErrorText), QString(), MsgIcon::Information);
    return st;
}

void cTransaction::SendHexCommand(const QString &text)
{
    const auto frame = FrameFromHexText(text);
    if (!frame)
        return; // handlers only build well-formed text
    if (m_listening) {
        RefuseListening();
        return;
    }
    if (!m_comm.PortOpen()) {
        m_msg.show(Tr(kPortNotOpenText), QString(), MsgIcon::Information);
        return;
    }
    if (m_sharing)
        m_inFlight = InFlight{*frame, true, {}};
    transmit(*frame, true);
}

void cTransaction::transmit(const QByteArray &frame, bool log)
{
    // Whatever comes from now on is this request's business.
    m_settle.reset();
    m_settleTimer.stop();
    m_lastSent = frame;
    m_echoTaken = false;
    m_comm.SendData(frame);
    // SendData returns once the last byte has left; only this request is timed from now on.
    m_noReplyTimer.stop();
    if (PendingCommand != id::Detecting) {
        m_receivedAtSend = m_comm.ReceivedCount();
        m_noReplyTimer.start(NoReplyMs);
    }
    if (logging(log))
        m_log(monitor::Text(monitor::kSent) + QStringLiteral("\r\n") + GetHEXString(m_comm.WireOf(frame, true)));
}

void cTransaction::CancelNoReply()
{
    m_noReplyTimer.stop();
    // Nothing more comes on a closed port: no request is in flight and none waits.
    m_inFlight.reset();
    m_waiting.clear();
    m_settle.reset();
    m_settleTimer.stop();
    m_echoFound.reset();
}

void cTransaction::SetSharing(bool on) { m_sharing = on; }

void cTransaction::WhenLineFree(std::function<void()> send)
{
    if (!m_inFlight && !settling()) {
        send();
        return;
    }
    m_waiting.push_back(std::move(send));
    if (!m_inFlight)
        holdPress();
}

void cTransaction::Press(const std::function<void()> &handler)
{
    if (m_listening) {
        RefuseListening(); // before the handler's own checks: none of them would lead anywhere
        return;
    }
    if (!m_inFlight && !settling()) {
        handler();
        return;
    }
    m_checkingPress = true;
    m_pressPassed = false;
    handler();
    m_checkingPress = false;
    if (m_pressPassed) {
        m_waiting.push_back(handler);
        if (!m_inFlight)
            holdPress();
    }
}

cTransaction::PollSent cTransaction::SendPoll(const QString &text, bool log, PollDone done)
{
    const auto frame = FrameFromHexText(text);
    if (!m_comm.PortOpen())
        return PollSent::PortClosed;
    if (m_inFlight || !frame || m_listening)
        return PollSent::Busy;
    if (settling()) {
        // After "无应答" a poll goes only on a line quiet for a while, with nothing collected:
        // otherwise it is skipped like one due during a flight.
        std::uint32_t elapsed = 0;
        settleLook(elapsed);
        const bool pending = m_comm.DataLen() > 0 || m_timer1.isActive() || !m_comm.RecvIdle();
        if (pending || !m_waiting.empty() || elapsed - m_settle->byteAt < std::uint32_t(SettleQuietMs))
            return PollSent::Busy;
    }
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
    sendWaiting();
}

void cTransaction::sendWaiting()
{
    // Presses wait in the order they were made; each goes out once the line is free again.
    while (lineFree() && !m_waiting.empty()) {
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
    const bool logs = !m_inFlight || m_inFlight->log;
    if (logging(logs))
        m_log(monitor::Text(monitor::kNoReply));
    // The reply may still come: for a while the next request waits for a quiet line, so that
    // it can't be taken for that request's answer.
    Settle settle;
    settle.since = m_comm.Now();
    settle.count = m_comm.ReceivedCount();
    settle.request = m_inFlight ? m_inFlight->request : m_lastSent;
    settle.poll = m_inFlight && m_inFlight->done;
    settle.log = logs;
    m_settle = settle;
    finishFlight(std::nullopt);
    // Presses made during the flight wait on.
    if (m_settle && !m_waiting.empty())
        m_settleTimer.start(SettleQuietMs);
}

bool cTransaction::settleLook(std::uint32_t &elapsed)
{
    if (!m_settle)
        return false;
    elapsed = m_comm.Now() - m_settle->since;
    if (m_comm.ReceivedCount() != m_settle->count) {
        m_settle->count = m_comm.ReceivedCount();
        m_settle->byteAt = m_comm.LastRecvTick() - m_settle->since;
        m_settle->quietAt = std::max(m_settle->quietAt, m_settle->byteAt);
    }
    return elapsed < std::uint32_t(SettleMaxMs);
}

bool cTransaction::settling()
{
    std::uint32_t elapsed = 0;
    if (!m_settle || settleLook(elapsed))
        return m_settle.has_value();
    endSettle();
    return false;
}

void cTransaction::holdPress()
{
    // A late reply collected before the press is still that request's: handled now, as it
    // would have been, before the press waits.
    if (m_comm.DataLen() > 0 && m_comm.RecvIdle() && m_waiting.size() == 1) {
        m_timer1.stop();
        auto press = std::move(m_waiting.front());
        m_waiting.clear();
        HandleResponse();
        m_waiting.push_back(std::move(press));
        if (!m_settle) {
            sendWaiting();
            return;
        }
    }
    std::uint32_t elapsed = 0;
    settleLook(elapsed);
    m_settle->quietAt = std::max(m_settle->quietAt, elapsed);
    m_settleTimer.start(int(std::min<std::uint32_t>(SettleQuietMs, SettleMaxMs - elapsed)));
}

void cTransaction::onSettleTick()
{
    m_settleTimer.stop();
    if (!m_settle)
        return;
    // Bytes still in the driver count too: a look now, not at the next poll.
    m_comm.poll();
    if (!m_settle || !m_comm.PortOpen())
        return; // the port went meanwhile
    std::uint32_t elapsed = 0;
    const bool within = settleLook(elapsed);
    if (m_waiting.empty()) {
        if (!within)
            endSettle();
        return; // the rest is looked at when the line is wanted
    }
    const std::uint32_t quiet = elapsed - m_settle->quietAt;
    if (!within || quiet >= std::uint32_t(SettleQuietMs)) {
        endSettle();
        return;
    }
    m_settleTimer.start(int(std::max<std::uint32_t>(
        1, std::min(std::uint32_t(SettleQuietMs) - quiet, std::uint32_t(SettleMaxMs) - elapsed))));
}

void cTransaction::endSettle()
{
    const bool logs = settleLogs();
    const bool held = !m_waiting.empty();
    m_settle.reset();
    m_settleTimer.stop();
    // What came while a press was held answers nothing that will be sent.
    if (held && m_comm.DataLen() > 0) {
        m_timer1.stop();
        const QByteArray dropped = m_comm.GetData();
        if (logging(logs))
            logTrace(monitor::Text(monitor::kDiscarded) + QStringLiteral("\r\n"), dropped);
    }
    sendWaiting();
}

void cTransaction::logTrace(const QString &head, const QByteArray &bytes)
{
    QString text = GetHEXString(bytes.left(TraceMaxBytes));
    if (bytes.size() > TraceMaxBytes)
        text += tr(" …(共 %1 字节)").arg(bytes.size());
    m_log(head + text);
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
    if (PendingCommand == id::Detecting || m_listening)
        return;
    settling(); // the time after "无应答" may be over
    // With nothing collected GetData still gives one stale byte: that is no frame at all.
    const bool received = m_comm.DataLen() > 0;
    ReplyBuf = m_comm.GetData();
    if (!received)
        return;
    if (m_settle && (m_settle->poll || !m_waiting.empty())) {
        // After "无应答": a given-up poll's reply is no poll's, and bytes that come while the
        // next request waits answer nothing.
        if (logging(settleLogs()))
            logTrace(monitor::Text(monitor::kDiscarded) + QStringLiteral("\r\n"), ReplyBuf);
        return;
    }
    const bool logs = !m_inFlight || m_inFlight->log;
    switch (takeEcho(logs)) {
    case EchoStep::Reply: break;
    case EchoStep::Awaiting: return;
    case EchoStep::Failed: finishFlight(std::nullopt); return;
    }
    if (ReplyBuf.size() < 2 || !CheckCRC(ReplyBuf, int(ReplyBuf.size()))) {
        if (logging(logs))
            logTrace(monitor::Text(monitor::kReceivedBadCrc) + QStringLiteral("\r\n"), ReplyBuf);
        finishFlight(std::nullopt);
        return;
    }
    if (m_inFlight) {
        // Sharing the line: only a reply that fits the request in flight is decoded; a poll's
        // reply goes to the poll, not to PendingCommand's decoder.
        const bool fits = ReplyFitsRequest(m_inFlight->request, ReplyBuf);
        if (fits && !m_inFlight->done)
            decode();
        if (logging(logs)) {
            m_log(monitor::Text(monitor::kReceived) + QStringLiteral("\r\n")
                  + GetHEXString(m_comm.WireOf(ReplyBuf, false)));
            logDecoded();
        }
        finishFlight(fits ? std::optional<QByteArray>(ReplyBuf) : std::nullopt);
        return;
    }
    // A late reply while sharing is decoded only when it fits the request given up.
    if (!m_settle || !m_sharing || ReplyFitsRequest(m_settle->request, ReplyBuf))
        decode();
    if (AllowMonitor && m_log) {
        m_log(monitor::Text(monitor::kReceived) + QStringLiteral("\r\n")
              + GetHEXString(m_comm.WireOf(ReplyBuf, false)));
        logDecoded();
    }
}

cTransaction::EchoStep cTransaction::takeEcho(bool logs)
{
    const QByteArray &sent = m_lastSent;
    const qsizetype n = sent.size();
    if (m_echoTaken || n < 2)
        return EchoStep::Reply;
    if (!m_echoFound) {
        const quint8 function = quint8(sent[1]);
        const bool copy = ReplyBuf.startsWith(sent);
        if (function == 0x03) {
            // A read's reply can't equal its request: the first one decides.
            m_echoFound = copy;
        } else if (copy && ReplyBuf.size() > n && (function == 0x06 || function == 0x10)) {
            // A write's reply may be its request: only the request with a reply after it tells.
            const QByteArray rest = ReplyBuf.mid(n);
            if (rest.size() >= 4 && CheckCRC(rest, int(rest.size())))
                m_echoFound = true;
        }
        if (!m_echoFound.value_or(false))
            return EchoStep::Reply;
        if (AllowMonitor && m_log)
            m_log(monitor::Text(monitor::kEchoHandled));
    }
    if (!*m_echoFound)
        return EchoStep::Reply;
    if (!ReplyBuf.startsWith(sent)) {
        // Another sender, or noise, on the bus while the request went out.
        if (logging(logs))
            m_log(tr("回显与发送不符(总线冲突?)"));
        return EchoStep::Failed;
    }
    m_echoTaken = true;
    if (ShowEcho && logging(logs))
        m_log(monitor::Text(monitor::kEcho) + QStringLiteral("\r\n") + GetHEXString(sent));
    ReplyBuf = ReplyBuf.mid(n);
    if (!ReplyBuf.isEmpty())
        return EchoStep::Reply;
    // The echo alone: the reply is awaited as if the request had just left.
    m_receivedAtSend = m_comm.ReceivedCount();
    m_noReplyTimer.start(NoReplyMs);
    return EchoStep::Awaiting;
}

void cTransaction::logDecoded()
{
    if (!ShowDecoded)
        return;
    if (const auto line = traffic::DecodeExchange(Request::FromBytes(m_lastSent), ReplyBuf, traffic::Words::Window))
        m_log(tr("解码: ") + *line);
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

void cTransaction::RefuseSelection() { m_msg.show(Tr(kSelectFirstText), QString(), MsgIcon::None); }

void cTransaction::RefuseValue() { m_msg.show(Tr(kInvalidValueText), QString(), MsgIcon::Information); }

void cTransaction::RefuseListening() { m_msg.show(tr("监听模式下不能发送"), QString(), MsgIcon::Information); }

void cTransaction::SetListening(bool on) { m_listening = on; }

} // namespace kvt
