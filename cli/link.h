// The command-line tool's own request/reply engine over the serial library: one request, then
// read until the reply is complete by the length the request implies, or the timeout passes.
// Widget-free and single-threaded; waiting goes through a pump so tests can script time.
#pragma once

#include "replycheck.h"
#include "serial/openresult.h"
#include "serial/siolib.h"
#include "services/tickcounter.h"

#include <QByteArray>
#include <QString>
#include <functional>
#include <optional>

namespace kvt::cli {

enum Exit {
    ExitOk = 0,
    ExitUsage = 1,
    ExitNoReply = 2,
    ExitException = 3,
    ExitBadReply = 4,
    ExitPort = 5,
    ExitRefused = 6,
    ExitOutput = 7,   // an output (standard output, a file) could not be written
    ExitSignal = 128, // plus the signal's number: 130 for SIGINT, 143 for SIGTERM
};

// SIGINT and SIGTERM as the program's handler notes them (async-signal-safe). Every wait of a
// link ends at a noted signal, with ExitSignal + its number and no message.
void NoteSignal(int sig) noexcept;
int PendingSignal() noexcept;
void ClearSignal() noexcept;

// The traffic monitor's "发送: " and "接收: " tags, in the language loaded.
QString SentTag();
QString ReceivedTag();

struct LineSettings
{
    int baud = 9600;
    int parity = 0;   // 0 none, 1 odd, 2 even
    int stopBits = 1; // 1 or 2
};

struct Outcome
{
    int exit = ExitOk;
    QByteArray reply; // the reply frame, CRC included (ExitOk and ExitException)
    QString message;  // one line for stderr when exit is not ExitOk
    std::uint8_t exceptionCode = 0;
    // Every byte the line gave during the exchange (transact and exchange): what was cleared
    // before the request went out, then all that came after it, strays included.
    QByteArray heard;
};

class Link
{
public:
    // Waits for at most the given milliseconds, returning early when something may have arrived.
    using Pump = std::function<void(int ms)>;
    using Trace = std::function<void(const QString &line)>;

    Link(ISerialLib &lib, ITickCounter &ticks, Pump pump);
    ~Link();

    // One of OpenResult: OpenOk when the port is open with the settings.
    int open(int port, const LineSettings &line);
    void close();
    bool isOpen() const { return m_open; }

    int timeoutMs = 500;
    int retries = 0;
    // An adapter that gives back what is sent: found by the first read of a port's opening
    // (auto), or taken as told. While echoing, the request's length is taken off the front
    // of what arrives and must be the request.
    enum class Echo { Auto, On, Off };
    Echo echo = Echo::Auto;
    // Auto: no read has decided it yet on this opening of the port.
    // Modbus TCP carries no echo: its frames are the gateway's.
    bool echoUndecided() const { return kind() != PortKind::ModbusTcp && echo == Echo::Auto && !m_echoFound; }
    bool echoing() const
    {
        return kind() != PortKind::ModbusTcp
            && (echo == Echo::On || (echo == Echo::Auto && m_echoFound && *m_echoFound));
    }
    // What the open port is: a serial line, RTU over TCP or Modbus TCP.
    PortKind kind() const { return m_kind; }
    Trace trace;         // SentTag() / ReceivedTag() lines when set
    bool decode = false; // with trace: each reply that answers its request in words below it

    // Sends the request's frame and waits for its reply. Done as soon as the reply is complete;
    // after a time-out the line is left to settle before the next send or the close.
    Outcome transact(const Request &request);
    // transact, then the line must stay quiet for quietMs(): bytes behind a good reply (a doubled
    // or a stray one) fail the exchange, so they can't be taken as the next request's reply.
    // The line counts as fresh afterwards: bytes that come later are discarded.
    Outcome exchange(const Request &request);
    // One exchange of a run, with no wait after it: bytes already on the line when it is sent
    // (a copy of the last reply, a reply displaced by one) fail it. Only before the run's first
    // request, and after a time-out, are old bytes discarded. A write (06, 10) while the echo is
    // still undecided is preceded by a read of the station address, which decides it.
    Outcome next(const Request &request);
    // The run's end, or a watch's poll: the line must stay quiet for quietMs() after the last
    // good reply; bytes that come fail it. No wait when no reply has come since.
    std::optional<Outcome> finish();
    // Waits as the pump does between requests, watching the line; false once the device has
    // gone or a signal came. Bytes that arrive are discarded before the next request.
    bool idle(int ms);
    // Listening only: waits up to ms (as idle does) and gives what arrived; nothing is written.
    QByteArray hear(int ms);
    // Writes a frame as it is and collects whatever arrives within waitMs; for the detection probe.
    // Unless told there is no echo, an adapter's copy of the frame is taken off the front
    // (echoed says whether one came): only what follows it answers.
    QByteArray probe(const QByteArray &frame, int waitMs, bool *echoed = nullptr);

    // Quiet time after which a frame that can't become valid any more is given up.
    int gapMs() const;
    // Quiet after a good reply: the larger of guardMs, 3.5 characters of 11 bits and twice the
    // longest turnaround seen (so a module's own reply, displaced by a copy, is still seen);
    // 0 when guardMs is 0, and over Modbus TCP, where a reply is taken only with its own
    // transaction id.
    int quietMs() const;
    int guardMs = 20;
    // Longest time from a request's last byte to its reply's first byte, since the port opened.
    int longestTurnaroundMs() const { return m_turnaround; }
    static constexpr int SettleQuietMs = 250; // after a time-out, the line is quiet this long...
    static constexpr int SettleMaxMs = 2000;  // ...or this much more time has passed
    int settleQuietMs = SettleQuietMs;

    // Name of the device in messages ("the port went away ...").
    QString device;
    bool lost() const { return m_lost; }

private:
    Outcome once(const Request &request, const QByteArray &frame);
    struct Heard;
    std::optional<Outcome> send(const QByteArray &frame);
    void look(const Request &request, const QByteArray &frame, Heard &h);
    std::optional<Outcome> await(const Request &request, const QByteArray &frame, Heard &h);
    void traceHeard(const Request &request, const Heard &h);
    Outcome verdict(const Request &request, const QByteArray &frame, const Heard &h);
    std::optional<Outcome> strayBefore();
    Outcome strayOutcome(const QByteArray &bytes, bool beforeReply = false);
    // sio_read; a device that has gone closes the link for good.
    int read(char *buf, int len);
    // The outcome that ends a wait: the device gone or a signal noted.
    std::optional<Outcome> stopped() const;
    Outcome lostOutcome() const;
    std::optional<Outcome> discardStale();
    QByteArray takeQueued();
    std::optional<Outcome> settleAfterTimeout();
    void traceFrame(const char *tag, const QByteArray &bytes);

    ISerialLib &m_lib;
    ITickCounter &m_ticks;
    Pump m_pump;
    int m_port = 0;
    int m_baud = 9600;
    PortKind m_kind = PortKind::Serial;
    bool m_dropped = false; // a network port's connection dropped since the request went
    bool m_open = false;
    bool m_lost = false;
    bool m_settlePending = false; // a time-out: late bytes may still come
    QByteArray m_tail;            // bytes read behind the last good reply
    QByteArray m_heard;           // the current exchange's bytes, for Outcome::heard
    bool m_fresh = true;          // nothing sent since the port opened (or since exchange())
    bool m_replied = false;       // a good reply since the last finish()
    std::uint32_t m_replyAt = 0;  // when its last byte came
    int m_turnaround = 0;
    std::optional<bool> m_echoFound;
};

// The pump for a real event loop: sleeps in the event dispatcher until an event or the time.
void WaitForEvents(int ms);

} // namespace kvt::cli
