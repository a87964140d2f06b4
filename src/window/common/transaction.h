// The window's request/reply cycle: a request goes out framed with its CRC, the session
// reports the end of the reply by silence, the one-shot reply timer adds its interval, and
// the reply is checked and handed to the decoder that PendingCommand names.
#pragma once

#include "protocol/ids.h"
#include "protocol/messagesink.h"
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

    // slaveAddrText gives the station-address box's text at each request; log appends a monitor line.
    // noReplyTimer is armed by each request and fires once unless a byte arrives first.
    cTransaction(cComm &comm, ITimer &timer1, ITimer &noReplyTimer, IMessageSink &msg,
                 std::function<QString()> slaveAddrText, std::function<void(const QString &)> log,
                 QObject *parent = nullptr);

    qint32 PendingCommand = 0;
    QByteArray ReplyBuf;
    bool AllowMonitor = true;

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
    bool LineBusy() const { return m_inFlight.has_value(); }
    // Runs send now, or once the request in flight is done.
    void WhenLineFree(std::function<void()> send);
    // A button's handler. While a request is in flight the handler runs once to check: its
    // refusals come now, and when it would send, it runs again for real once the line is free,
    // reading its boxes then.
    void Press(const std::function<void()> &handler);
    bool CheckingPress() const { return m_checkingPress; }
    // Called by a handler being checked at the point where it would send.
    void PressPassed() { m_pressPassed = true; }
    // A poll: logged only when log is set; done gets the fitting reply, or nothing when none came
    // in time or what came did not fit. PendingCommand is left alone.
    PollSent SendPoll(const QString &text, bool log, PollDone done);

    // Message boxes of the feature handlers.
    void RefuseSelection(); // "请先选择"
    void RefuseValue();     // "数值无效或超出范围!"

    IMessageSink &messages() { return m_msg; }
    cComm &comm() { return m_comm; }
    ITimer &timer1() { return m_timer1; }
    ITimer &noReplyTimer() { return m_noReplyTimer; }

public slots:
    void onComm();
    void onTimer1Tick();
    void onNoReplyTick();

private:
    struct InFlight
    {
        QByteArray request;
        bool log = true;
        PollDone done; // a poll's; empty for a press
    };
    bool logging(bool requestLogs) const { return AllowMonitor && requestLogs && m_log; }
    void transmit(const QByteArray &frame, bool log);
    void decode();
    // The request in flight is done: its poll learns the outcome, a waiting press goes out.
    void finishFlight(const std::optional<QByteArray> &reply);

    bool m_sharing = false;
    bool m_checkingPress = false;
    bool m_pressPassed = false;
    std::optional<InFlight> m_inFlight;
    std::deque<std::function<void()>> m_waiting;
    cComm &m_comm;
    ITimer &m_timer1;
    ITimer &m_noReplyTimer;
    quint64 m_receivedAtSend = 0;
    IMessageSink &m_msg;
    std::function<QString()> m_slaveAddrText;
    std::function<void(const QString &)> m_log;
    std::map<int, Decoder> m_decoders;
};

} // namespace kvt
