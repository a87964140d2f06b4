/*
 * Sends a request over the serial library and sorts what comes back into a reply, an exception, a
 * bad reply, silence or a lost port. transact calls once for each attempt, and once goes through
 * send, await (with look judging the bytes so far), traceHeard and verdict. next and finish wrap
 * this for a run of requests, exchange for a single one. Bytes behind a good reply wait in m_tail
 * and a time-out sets m_settlePending; the call that follows decides from them what is stray and
 * what is merely old. m_lost, once set, survives close and open.
 */
#include "link.h"

#include "protocol/codec.h"
#include "protocol/monitortags.h"
#include "protocol/commsettings_core.h"
#include "protocol/trafficdecode.h"
#include "serial/global.h"
#include "serial/openline.h"
#include "serial/openresult.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <csignal>

namespace kvt::cli {

namespace {

Outcome Failed(int exit, const QString &message)
{
    Outcome out;
    out.exit = exit;
    out.message = message;
    return out;
}
// Process-wide: a noted signal ends the waits of all links until ClearSignal. 0 means none, and a
// second signal overwrites the first. The type is one a signal handler may write.
volatile std::sig_atomic_t g_signal = 0;

} // namespace

QString SentTag() { return monitor::Text(monitor::kSent); }

QString ReceivedTag() { return monitor::Text(monitor::kReceived); }

void NoteSignal(int sig) noexcept { g_signal = sig; }

int PendingSignal() noexcept { return g_signal; }

void ClearSignal() noexcept { g_signal = 0; }

Link::Link(ISerialLib &lib, ITickCounter &ticks, Pump pump)
    : m_lib(lib)
    , m_ticks(ticks)
    , m_pump(std::move(pump))
{}

// close can wait up to SettleMaxMs and call the pump and the trace, so what those capture, and the
// library and tick counter held by reference, must outlive the link.
Link::~Link() { close(); }

int Link::open(int port, const LineSettings &line)
{
    close();
    // A rate without a code is refused before the new port is touched, but the port open until now
    // is closed by then.
    const int code = GetBaudCode(line.baud);
    if (code < 0)
        return OpenRateRefused;
    // A stop bit count other than 2 means 1, and a parity other than 1 or 2 means none; nothing is
    // refused here.
    int mode = sio::BIT_8 | (line.stopBits == 2 ? sio::STOP_2 : sio::STOP_1);
    mode |= line.parity == 1 ? sio::P_ODD : line.parity == 2 ? sio::P_EVEN : sio::P_NONE;
    // The members below are set only after success, so a failed open leaves the link closed. The
    // write timeout that follows is 2666 ms at 9600 baud; at 115200 the 222 ms are raised to 1000.
    if (OpenWithLineSettings(m_lib, port, code, mode) != OpenOk)
        return OpenFailed;
    // A request is at most 256 bytes: give the write ten times its line time, at least a second.
    m_lib.sio_SetWriteTimeouts(port, std::max(1000, 256 * 10 * 10000 / line.baud));
    m_port = port;
    m_baud = line.baud;
    m_kind = m_lib.portKind(port);
    m_open = true;
    // Looked at only now: a trace set after the opening gets no lines about bytes the transport
    // discards. The callback holds this, so close has to take it off again.
    if (trace && m_kind == PortKind::ModbusTcp)
        m_lib.setDiscardTrace([this](const QByteArray &bytes) { traceFrame(monitor::kDiscarded, bytes); });
    return OpenOk;
}

void Link::close()
{
    if (m_open) {
        settleAfterTimeout(); // a late reply must not reach the next program on this port
        // Settling reads, and a read that finds the device gone clears m_open; the library has
        // then closed the port itself.
        if (m_open)
            m_lib.sio_close(m_port);
    }
    // Has to come before m_kind is reset below, and stands outside the test above so that the
    // callback is also removed after the device was lost.
    if (m_kind == PortKind::ModbusTcp)
        m_lib.setDiscardTrace(nullptr);
    m_open = false;
    m_kind = PortKind::Serial;
    m_dropped = false;
    m_settlePending = false;
    m_tail.clear();
    m_fresh = true;
    m_replied = false;
    m_turnaround = 0;
    m_echoFound.reset();
}

// 40 bits take 40000 / baud milliseconds, rounded up: 5 at 9600, raised to 20, but 34 at 1200. The
// floor decides from 2000 baud upwards.
int Link::gapMs() const
{
    // Four characters of ten bits, but never shorter than a scheduler's hiccup.
    return std::max(20, (40000 + m_baud - 1) / m_baud);
}

int Link::quietMs() const
{
    if (guardMs <= 0 || m_kind == PortKind::ModbusTcp)
        return 0;
    // With a guard of 20 at 9600 baud this is max(20, 5, 0) = 20 before the first reply and
    // max(20, 5, 60) = 60 once a turnaround of 30 ms was seen. The value can grow from one request
    // to the next.
    return std::max({guardMs, (38500 + m_baud - 1) / m_baud, 2 * m_turnaround});
}

int Link::read(char *buf, int len)
{
    const int n = m_lib.sio_read(m_port, buf, len);
    if (n == sio::ERR_GONE) {
        // The library has closed it; nothing on this link can succeed any more.
        m_lost = true;
        m_open = false;
        m_settlePending = false;
    }
    // Given on as 0, "nothing yet", so a drop between requests ends no loop. await checks
    // m_dropped to stop at once instead of sitting out the time-out.
    if (n == sio::ERR_DROPPED) {
        // The next write makes the connection again; only a reply awaited now is lost.
        m_dropped = true;
        return 0;
    }
    return n;
}

Outcome Link::lostOutcome() const
{
    Outcome out;
    out.exit = ExitPort;
    out.message = QStringLiteral("the port went away (adapter unplugged?): %1")
                      .arg(device.isEmpty() ? QStringLiteral("port %1").arg(m_port) : device);
    return out;
}

// A lost port wins over a signal, whose outcome carries no message. The signal is only read, not
// cleared, so later calls end at it too.
std::optional<Outcome> Link::stopped() const
{
    if (m_lost)
        return lostOutcome();
    if (const int sig = PendingSignal()) {
        Outcome out;
        out.exit = ExitSignal + sig;
        return out;
    }
    return std::nullopt;
}

// What is held back from the last read plus what the port has queued now, without waiting.
QByteArray Link::takeQueued()
{
    QByteArray queued = m_tail;
    m_tail.clear();
    char buf[256];
    // At most 64 reads of 256 bytes, 16384 in all, so a line that never stops sending can't hold
    // the caller here.
    for (int i = 0; i < 64; ++i) {
        const int n = read(buf, int(sizeof buf));
        if (n <= 0)
            break;
        queued.append(buf, n);
    }
    return queued;
}

std::optional<Outcome> Link::discardStale()
{
    // These bytes fail nothing, but they are kept for Outcome::heard. Only a lost device is
    // reported; a signal is left to the check send makes next.
    const QByteArray dropped = takeQueued();
    m_heard += dropped;
    if (!dropped.isEmpty())
        traceFrame(monitor::kDiscarded, dropped);
    if (m_lost)
        return lostOutcome();
    return std::nullopt;
}

std::optional<Outcome> Link::settleAfterTimeout()
{
    if (!m_settlePending || !m_open)
        return std::nullopt;
    // Cleared before the wait, so one time-out is settled once, even when a signal cuts the wait
    // short.
    m_settlePending = false;
    QByteArray dropped;
    const std::uint32_t start = m_ticks.GetTickCount();
    std::uint32_t last = start;
    char buf[512];
    std::optional<Outcome> end;
    for (;;) {
        if ((end = stopped()))
            break;
        const int n = read(buf, int(sizeof buf));
        const std::uint32_t now = m_ticks.GetTickCount();
        if (n > 0) {
            dropped.append(buf, n);
            last = now;
        }
        // Asked again after the read, which may itself have found the device gone.
        if ((end = stopped()))
            break;
        // Unsigned differences stay right when the tick counter wraps: from 0xFFFFFFF0 to 0x10 is
        // 32 ms.
        const std::uint32_t quiet = now - last, spent = now - start;
        if (quiet >= std::uint32_t(settleQuietMs) || spent >= std::uint32_t(SettleMaxMs))
            break;
        // Sleeps to the nearer limit. With 100 of 250 ms quiet and 1900 of 2000 spent it is
        // min(150, 100) = 100; both are above zero after the test before.
        m_pump(int(std::min(std::uint32_t(settleQuietMs) - quiet, std::uint32_t(SettleMaxMs) - spent)));
    }
    m_heard += dropped;
    if (!dropped.isEmpty())
        traceFrame(monitor::kDiscarded, dropped);
    return end;
}

void Link::traceFrame(const char *tag, const QByteArray &bytes)
{
    if (!trace)
        return;
    trace(monitor::Text(tag));
    trace(GetHEXString(bytes));
}

Outcome Link::transact(const Request &request)
{
    const QByteArray frame = request.frame();
    Outcome out;
    // Cleared once for all attempts, so heard covers the retries as well.
    m_heard.clear();
    // retries = 2 sends at most three times; a negative value still sends once. An exception reply
    // is an answer and ends the loop like a good one.
    for (int attempt = 0; attempt <= std::max(0, retries); ++attempt) {
        out = once(request, frame);
        if (out.exit != ExitNoReply && out.exit != ExitBadReply)
            break; // a lost port or a signal is never retried
    }
    out.heard = m_heard;
    return out;
}

namespace {

// Whether the bytes begin with a whole frame whose CRC is good (an exception reply is 5 bytes,
// the longest reply 256).
bool StartsWithFrame(const QByteArray &bytes)
{
    // The length of a stray frame isn't known, so each one from 5 up is tried. A doubled 7-byte
    // reply followed by one noise byte is found at length 7; fewer than 5 bytes are never a frame.
    const int n = int(std::min<qsizetype>(bytes.size(), 256));
    for (int len = 5; len <= n; ++len)
        if (CheckCRC(bytes.left(len), len))
            return true;
    return false;
}

} // namespace

Outcome Link::strayOutcome(const QByteArray &bytes, bool beforeReply)
{
    traceFrame(monitor::kReceived, bytes);
    Outcome bad;
    bad.exit = ExitBadReply;
    bad.message = QStringLiteral("unexpected bytes %1 the reply: %2")
                      .arg(QLatin1String(beforeReply ? "before" : "after"))
                      .arg(GetHEXString(bytes));
    return bad;
}

std::optional<Outcome> Link::strayBefore()
{
    // Nothing is stray before a run's first request or after a time-out, where send clears old
    // bytes without failing; a closed port is reported by send too.
    if (m_fresh || m_settlePending || !m_open)
        return std::nullopt;
    // Taken off the line even though they fail the request, which is then not sent, so the next
    // call doesn't meet them again.
    const QByteArray extra = takeQueued();
    if (auto end = stopped())
        return end;
    if (extra.isEmpty())
        return std::nullopt;
    // A frame (a doubled or late reply) came after a reply; anything else is noise ahead of the next.
    return strayOutcome(extra, !StartsWithFrame(extra));
}

Outcome Link::next(const Request &request)
{
    if (auto stray = strayBefore())
        return *stray;
    m_fresh = false;
    // A write's reply is (part of) its request, so an echo alone would pass for it: a read
    // decides the echo first, and a line where nothing answers fails before the write.
    if (echoUndecided() && (request.function == 0x06 || request.function == 0x10)) {
        // An exception reply will do as well as a value, since either shows whether a copy of the
        // request comes first. Any other result is returned and the write never goes out.
        const Outcome read = transact(*rows::ReadOf(comm::StationAddress, request.station, 0));
        if (read.exit != ExitOk && read.exit != ExitException)
            return read;
        // Bytes behind the station address reply would otherwise be dropped by the write's own
        // send without failing anything.
        if (auto stray = strayBefore())
            return *stray;
    }
    return transact(request);
}

std::optional<Outcome> Link::finish()
{
    if (!m_open)
        return stopped();
    QByteArray extra = m_tail;
    m_tail.clear();
    char buf[512];
    for (;;) {
        if (auto end = stopped())
            return end;
        const int n = read(buf, int(sizeof buf));
        if (auto end = stopped())
            return end;
        if (n > 0)
            extra.append(buf, n);
        // Counted from the reply's last byte, not from this call, so time the caller has used
        // since is not waited again: with 20 ms to keep and 15 gone, the pump gets 5.
        const std::uint32_t spent = m_ticks.GetTickCount() - m_replyAt;
        if (!extra.isEmpty() || !m_replied || spent >= std::uint32_t(quietMs()))
            break;
        m_pump(int(std::uint32_t(quietMs()) - spent));
    }
    m_replied = false;
    if (extra.isEmpty())
        return std::nullopt;
    // A frame (a doubled or late reply) came after a reply; anything else is noise ahead of the next.
    return strayOutcome(extra, !StartsWithFrame(extra));
}

Outcome Link::exchange(const Request &request)
{
    Outcome out = transact(request);
    // Makes a following next treat bytes that came meanwhile as old, not stray, and the line below
    // leaves a following finish nothing to wait for.
    m_fresh = true;
    m_replied = false;
    if (out.exit != ExitOk && out.exit != ExitException)
        return out;
    QByteArray extra = m_tail;
    const qsizetype heardAlready = m_tail.size(); // read with the reply: in out.heard
    m_tail.clear();
    const std::uint32_t start = m_ticks.GetTickCount();
    std::uint32_t last = start;
    char buf[512];
    for (;;) {
        if (auto end = stopped())
            return *end;
        const int n = read(buf, int(sizeof buf));
        const std::uint32_t now = m_ticks.GetTickCount();
        if (auto end = stopped())
            return *end;
        if (n > 0) {
            extra.append(buf, n);
            last = now;
        }
        // A line that never goes quiet has failed the exchange all the same.
        const std::uint32_t quiet = now - last, spent = now - start;
        // New bytes restart the quiet time. Without the second limit a chattering line would keep
        // the loop going for ever; with quietMs() at 0 one read is all.
        if (quiet >= std::uint32_t(quietMs()) || (!extra.isEmpty() && spent >= std::uint32_t(SettleMaxMs)))
            break;
        m_pump(int(std::uint32_t(quietMs()) - quiet));
    }
    if (extra.isEmpty())
        return out;
    Outcome stray = strayOutcome(extra);
    // The tail is already in out.heard. With 3 tail bytes and 4 later ones, extra holds 7 and only
    // the last 4 are added.
    stray.heard = out.heard + extra.mid(heardAlready);
    return stray;
}

// What one request's wait for its reply has heard so far.
struct Link::Heard
{
    QByteArray received;
    // start is when the request had gone out; firstByte is the first byte behind the echo, not the
    // first of all.
    std::uint32_t start = 0, lastByte = 0, firstByte = 0;
    ReplyCheck check;
    bool timedOut = false;
    bool deciding = false; // the bytes still have to show whether the adapter echoes
    // How many bytes at the front of received belong to the echo: 0 without one, else the whole
    // request's length, even while fewer have come.
    int echoLen = 0;
    bool collision = false, replyStarted = false;
};

std::optional<Outcome> Link::send(const QByteArray &frame)
{
    if (m_lost)
        return lostOutcome();
    if (!m_open) {
        return Failed(ExitPort, QStringLiteral("port not open"));
    }
    // Settling comes first because it waits; discardStale then takes what queued up last, right
    // before the write.
    if (auto end = settleAfterTimeout())
        return *end;
    if (auto end = discardStale())
        return *end;
    if (auto end = stopped())
        return *end;
    // A drop noticed while old bytes were cleared must not count against the request about to go.
    m_dropped = false;
    if (m_lib.sio_write(m_port, frame.constData(), int(frame.size())) == sio::ERR_CONNECT) {
        return Failed(ExitPort,
                      QStringLiteral("cannot connect again to %1: %2").arg(device, m_lib.connectionError(m_port)));
    }
    traceFrame(monitor::kSent, frame);
    return std::nullopt;
}

void Link::look(const Request &request, const QByteArray &frame, Heard &h)
{
    if (h.deciding) {
        // A reply may share its first bytes with the request: 01 03 00 10 against 01 03 02 agrees
        // for two bytes and differs at the third, which rules the echo out. Only a match over the
        // full request proves one.
        const qsizetype n = std::min(h.received.size(), frame.size());
        if (h.received.left(n) != frame.left(n)) {
            m_echoFound = false;
            h.deciding = false;
        } else if (n == frame.size()) {
            m_echoFound = true;
            h.deciding = false;
            h.echoLen = int(frame.size());
            if (trace)
                trace(monitor::Text(monitor::kEchoHandled));
        } else {
            h.check = ReplyCheck{};
            return; // all so far is the request itself: wait for more
        }
    }
    if (h.echoLen > 0) {
        const qsizetype n = std::min(h.received.size(), qsizetype(h.echoLen));
        // Compared as the bytes arrive, so a damaged echo ends the wait before it is whole.
        if (h.received.left(n) != frame.left(n)) {
            h.collision = true;
            return;
        }
    }
    h.check = CheckReply(request, h.received.mid(h.echoLen));
}

// No value means the wait is over and h is to be judged; an Outcome means the port, its connection
// or a signal ended it. In that case once skips traceHeard, so the bytes are traced here.
std::optional<Outcome> Link::await(const Request &request, const QByteArray &frame, Heard &h)
{
    char buf[512];
    for (;;) {
        const int n = read(buf, int(sizeof buf));
        const std::uint32_t now = m_ticks.GetTickCount();
        if (n < 0 || PendingSignal()) {
            if (!h.received.isEmpty())
                traceFrame(monitor::kReceived, h.received);
            if (auto end = stopped())
                return *end;
            return Failed(ExitPort, QStringLiteral("the port failed while waiting for the reply (device gone?)"));
        }
        if (m_dropped) {
            if (!h.received.isEmpty())
                traceFrame(monitor::kReceived, h.received);
            // Reported as no reply so that transact may try again; the next write then makes the
            // connection anew.
            return Failed(ExitNoReply, QStringLiteral("%1 before the reply came").arg(m_lib.connectionError(m_port)));
        }
        if (n > 0) {
            h.received.append(buf, n);
            h.lastByte = now;
            look(request, frame, h);
            if (!h.replyStarted && h.received.size() > h.echoLen) {
                h.replyStarted = true;
                h.firstByte = now;
            }
            if (h.collision || h.check.status == ReplyCheck::Valid)
                return std::nullopt;
        }
        const std::uint32_t quiet = now - h.lastByte;
        const bool settled = !h.received.isEmpty() && quiet >= std::uint32_t(gapMs());
        // A bad CRC or wrong length is given up only after a gap, since a later piece may still
        // complete the frame. An incomplete reply waits for the time-out.
        if (settled && h.check.status != ReplyCheck::Incomplete)
            return std::nullopt; // nothing more is coming that could fix it
        const std::uint32_t elapsed = now - h.start;
        // Counted from the sending and not extended by arriving bytes: a long reply has to be
        // complete within timeoutMs.
        if (elapsed >= std::uint32_t(timeoutMs)) {
            h.timedOut = true;
            return std::nullopt;
        }
        int wait = int(std::uint32_t(timeoutMs) - elapsed);
        // Wakes at the end of the gap: with 440 ms left, a gap of 20 and 5 quiet, it waits 15.
        // Past the gap an incomplete reply would give zero or less, for which WaitForEvents
        // returns at once and the loop would spin; hence at least 1.
        if (!h.received.isEmpty())
            wait = std::min(wait, std::max(1, gapMs() - int(quiet)));
        m_pump(wait);
    }
}

void Link::traceHeard(const Request &request, const Heard &h)
{
    if (h.echoLen > 0 && !h.collision) {
        traceFrame(monitor::kEcho, h.received.left(h.echoLen));
        if (h.received.size() > h.echoLen)
            traceFrame(monitor::kReceived, h.received.mid(h.echoLen));
    } else if (!h.received.isEmpty()) {
        traceFrame(monitor::kReceived, h.received);
    }
    if (decode && trace && !h.collision && !h.check.frame.isEmpty()) {
        if (const auto line = traffic::DecodeExchange(request, h.check.frame, traffic::Words::CommandLine))
            trace(*line);
    }
}

Outcome Link::verdict(const Request &request, const QByteArray &frame, const Heard &h)
{
    Outcome out;
    const QByteArray got = h.received.mid(h.echoLen); // what the module sent
    switch (h.check.status) {
    case ReplyCheck::Valid:
    case ReplyCheck::Unframed:
        out.reply = h.check.frame;
        // Behind the echo, the skipped bytes and the frame: of 17 bytes with an echo of 8, none
        // skipped and a frame of 7, the last 2 stay for the next call to judge.
        m_tail = h.received.mid(h.echoLen + h.check.skipped + h.check.frame.size());
        m_replied = true;
        m_replyAt = h.lastByte;
        {
            // The request's own line time (ten bits a character) is not the module's.
            const int sending = int((std::int64_t(frame.size()) * 10000 + m_baud - 1) / m_baud);
            // Eight bytes at 9600 baud take 9 ms, so a first byte 39 ms after the start gives 30.
            // Only a longer turnaround replaces the stored one.
            m_turnaround = std::max(m_turnaround, int(h.firstByte - h.start) - sending);
        }
        if (h.check.exception) {
            out.exit = ExitException;
            out.exceptionCode = h.check.exceptionCode;
            out.message = QStringLiteral("exception reply %1: %2")
                              .arg(h.check.exceptionCode, 2, 16, QLatin1Char('0'))
                              .arg(QLatin1String(ExceptionName(h.check.exceptionCode)));
        }
        return out;
    case ReplyCheck::BadCrc:
        return Failed(ExitBadReply, QStringLiteral("reply failed its CRC check: %1").arg(GetHEXString(got)));
    case ReplyCheck::Mismatch:
        return Failed(ExitBadReply, QStringLiteral("reply does not match the request: %1").arg(GetHEXString(got)));
    case ReplyCheck::WrongLength:
        return Failed(ExitBadReply,
                      QStringLiteral("reply of %1 bytes where %2 were expected: %3")
                          .arg(got.size())
                          .arg(ExpectedReplyLength(request))
                          .arg(GetHEXString(got)));
    case ReplyCheck::Incomplete: break;
    }
    // Also the case when the echo came back and nothing followed it: an echo is no reply.
    if (got.isEmpty())
        return Failed(ExitNoReply, QStringLiteral("no reply within %1 ms").arg(timeoutMs));
    return Failed(ExitBadReply,
                  QStringLiteral("incomplete reply within %1 ms: %2").arg(timeoutMs).arg(GetHEXString(got)));
}

Outcome Link::once(const Request &request, const QByteArray &frame)
{
    if (auto end = send(frame))
        return *end;
    Heard h;
    // Taken after send, so the time spent settling the line doesn't shorten the wait for the
    // reply.
    h.start = h.lastByte = h.firstByte = m_ticks.GetTickCount();
    // A read's reply can't equal its request: its bytes decide whether the adapter echoes.
    h.deciding = echoUndecided() && request.function == 0x03;
    h.echoLen = echoing() ? int(frame.size()) : 0;
    if (auto end = await(request, frame, h))
        return *end;

    m_heard += h.received;
    // An echo cut short is no more the request than a changed one.
    if (h.echoLen > 0 && !h.received.isEmpty() && h.received.size() < h.echoLen)
        h.collision = true;
    traceHeard(request, h);
    // A late Modbus TCP reply carries an old transaction id: the transport drops it.
    m_settlePending = h.timedOut && m_kind != PortKind::ModbusTcp;
    if (h.collision)
        return Failed(ExitBadReply, QStringLiteral("echo differs from the request (bus collision?)"));
    return verdict(request, frame, h);
}

void WaitForEvents(int ms)
{
    if (ms <= 0)
        return;
    QTimer wake;
    wake.setSingleShot(true);
    wake.setTimerType(Qt::PreciseTimer);
    // The timer is the event that ends the wait below on an otherwise idle loop. Any other event
    // ends it earlier, so callers have to check the clock and call again.
    wake.start(ms);
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
}

} // namespace kvt::cli
