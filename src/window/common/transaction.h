// The window's request/reply cycle: a request goes out framed with its CRC, the session
// reports the end of the reply by silence, the one-shot reply timer adds its interval, and
// the reply is checked and handed to the decoder that PendingCommand names.
#pragma once

#include "protocol/ids.h"
#include "services/messagesink.h"
#include "protocol/texts.h"
#include "serial/ccomm.h"

#include <QByteArray>
#include <QObject>
#include <QPointer>
#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <optional>

namespace kvt {

class cTransaction : public QObject
{
    Q_OBJECT
public:
    using Decoder = std::function<void(const QByteArray &reply)>;

    // Nothing at all received this long after a request's last byte left: "无应答".
    static constexpr int NoReplyMs = 1000;
    // Received bytes that fail the CRC check are logged up to this many, then cut.
    static constexpr int TraceMaxBytes = 256;
    // After "无应答" the next request waits until the line has been quiet this long, so that a
    // late reply can't be taken for its answer...
    static constexpr int SettleQuietMs = 250;
    // ...but no longer than this after "无应答".
    static constexpr int SettleMaxMs = 2000;

    // slaveAddrText gives the station-address box's text at each request; log appends a monitor line.
    // noReplyTimer is armed by each request and fires once unless a byte arrives first;
    // settleTimer watches the line after "无应答".
    cTransaction(cComm &comm, ITimer &timer1, ITimer &noReplyTimer, ITimer &settleTimer, IMessageSink &msg,
                 std::function<QString()> slaveAddrText, std::function<void(const QString &)> log,
                 QObject *parent = nullptr);

    qint32 PendingCommand = 0;
    QByteArray ReplyBuf;
    bool AllowMonitor = true;
    // "显示解码": below each logged reply that answers the request sent, the exchange in words.
    bool ShowDecoded = false;
    // "显示回显": an echoing adapter's copy of the request logged as its own line.
    bool ShowEcho = false;
    // A new opening of the port: whether its adapter echoes is found again by the first read.
    void PortOpened() { m_echoFound.reset(); }
    // Unset until a read has decided it on this opening of the port.
    std::optional<bool> EchoFound() const { return m_echoFound; }

    void registerDecoder(int id, Decoder decoder);
    bool hasDecoder(int id) const { return m_decoders.count(id) != 0; }

    // Station byte from the address box; shows "站地址错误" and gives no value when it can't be formed.
    std::optional<quint8> StationAddress();
    void SendHexCommand(const QString &text);
    void HandleResponse();
    // The port is closing: the latest request's reply is no longer awaited.
    void CancelNoReply();

    // Sharing the line with the trend's polls. While sharing, each request is in flight until
    // its reply has been handled or its no-reply time has passed; a reply is decoded only when
    // its station, function code and byte count fit the request in flight. Outside sharing the
    // cycle works as it always has.
    enum class PollSent { Ok, PortClosed, Busy };
    using PollDone = std::function<void(const std::optional<QByteArray> &reply)>;
    void SetSharing(bool on);
    bool Sharing() const { return m_sharing; }
    // A request in flight, or the wait after "无应答".
    bool LineBusy() const { return !lineFree(); }
    bool Settling() const { return m_settle.has_value(); }
    // Runs send now, or once the request in flight is done and the line has settled.
    void WhenLineFree(std::function<void()> send);
    // A button's handler. While the line is busy the handler runs once to check: its
    // refusals come now, and when it would send, it runs again for real once the line is free,
    // reading its boxes then.
    void Press(const std::function<void()> &handler);
    bool CheckingPress() const { return m_checkingPress; }
    // Called by a handler being checked at the point where it would send.
    void PressPassed() { m_pressPassed = true; }
    // A poll: logged only when log is set; done gets the fitting reply, or nothing when none came
    // in time or what came did not fit. PendingCommand is left alone.
    PollSent SendPoll(const QString &text, bool log, PollDone done);

    // Listening to a line another master drives: nothing is sent. Presses and requests are
    // refused with a box, polls are Busy, and what arrives is the listener's, not a reply.
    // Set on a port just opened (nothing in flight); the port's closing ends it.
    void SetListening(bool on);
    bool Listening() const { return m_listening; }

    // Message boxes of the feature handlers.
    void RefuseSelection(); // "请先选择"
    void RefuseValue();     // "数值无效或超出范围!"
    void RefuseListening(); // "监听模式下不能发送"

    IMessageSink &messages() { return m_msg; }
    cComm &comm() { return m_comm; }
    ITimer &timer1() { return m_timer1; }
    ITimer &noReplyTimer() { return m_noReplyTimer; }
    ITimer &settleTimer() { return m_settleTimer; }

public slots:
    void onComm();
    void onTimer1Tick();
    void onNoReplyTick();
    void onSettleTick();

private:
    struct InFlight
    {
        QByteArray request;
        bool log = true;
        PollDone done; // a poll's; empty for a press
    };
    // The time after "无应答" (SettleMaxMs) in which the given-up request's reply may still come.
    // Times are ms after "无应答".
    struct Settle
    {
        std::uint32_t since = 0;   // tick of "无应答"
        std::uint32_t byteAt = 0;  // the latest bytes seen since (0: none)
        std::uint32_t quietAt = 0; // and the latest of those and a press held back
        quint64 count = 0;         // the session's byte count at the latest look
        QByteArray request;        // the request given up
        bool poll = false;
        bool log = true;
    };
    bool logging(bool requestLogs) const { return AllowMonitor && requestLogs && m_log; }
    bool lineFree() const { return !m_inFlight && !m_settle; }
    void transmit(const QByteArray &frame, bool log);
    void decode();
    // The request in flight is done: its poll learns the outcome, a waiting press goes out.
    void finishFlight(const std::optional<QByteArray> &reply);
    void sendWaiting();
    // Ms since "无应答", after a look at what the session has received; false once the time is over.
    bool settleLook(std::uint32_t &elapsed);
    // The line is wanted before the time is over: the reply may still come.
    bool settling();
    // A press is held back: it goes once the line has been quiet from now on.
    void holdPress();
    void endSettle();
    bool settleLogs() const { return m_settle && (m_settle->log || !m_waiting.empty()); }
    void logTrace(const QString &head, const QByteArray &bytes);
    void logDecoded();
    enum class EchoStep { Reply, Awaiting, Failed };
    // Takes an echoing adapter's copy of the request off the front of ReplyBuf.
    EchoStep takeEcho(bool logs);

    bool m_sharing = false;
    bool m_listening = false;
    bool m_checkingPress = false;
    bool m_pressPassed = false;
    std::optional<InFlight> m_inFlight;
    std::optional<Settle> m_settle;
    QByteArray m_lastSent;
    std::optional<bool> m_echoFound;
    bool m_echoTaken = false; // the latest request's echo is in; what follows is the reply
    std::deque<std::function<void()>> m_waiting;
    cComm &m_comm;
    ITimer &m_timer1;
    ITimer &m_noReplyTimer;
    ITimer &m_settleTimer;
    quint64 m_receivedAtSend = 0;
    IMessageSink &m_msg;
    std::function<QString()> m_slaveAddrText;
    std::function<void(const QString &)> m_log;
    std::map<int, Decoder> m_decoders;
};

} // namespace kvt
