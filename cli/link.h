// The command-line tool's own request/reply engine over the serial library: one request, then
// read until the reply is complete by the length the request implies, or the timeout passes.
// Widget-free and single-threaded; waiting goes through a pump so tests can script time.
#pragma once

#include "replycheck.h"
#include "serial/openresult.h"
#include "serial/siolib.h"
#include "serial/tickcounter.h"

#include <QByteArray>
#include <QString>
#include <functional>

namespace kvt::cli {

enum Exit {
    ExitOk = 0,
    ExitUsage = 1,
    ExitNoReply = 2,
    ExitException = 3,
    ExitBadReply = 4,
    ExitPort = 5,
    ExitRefused = 6,
};

struct LineSettings
{
    int baud = 9600;
    int parity = 0;   // 0 none, 1 odd, 2 even
    int stopBits = 1; // 1 or 2
};

struct Outcome
{
    int exit = ExitOk;
    QByteArray reply;   // the reply frame, CRC included (ExitOk and ExitException)
    QString message;    // one line for stderr when exit is not ExitOk
    std::uint8_t exceptionCode = 0;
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
    Trace trace; // "发送: " / "接收: " lines when set

    // Frames the request bytes (without CRC) and exchanges them.
    Outcome transact(const QByteArray &request);
    // Writes a frame as it is and collects whatever arrives within waitMs; for the detection probe.
    QByteArray probe(const QByteArray &frame, int waitMs);

    // Quiet time after which a frame that can't become valid any more is given up.
    int gapMs() const;

private:
    Outcome once(const QByteArray &frame);
    void send(const QByteArray &frame);
    void drainInput();
    void traceFrame(const char *tag, const QByteArray &bytes);

    ISerialLib &m_lib;
    ITickCounter &m_ticks;
    Pump m_pump;
    int m_port = 0;
    int m_baud = 9600;
    bool m_open = false;
};

// The pump for a real event loop: sleeps in the event dispatcher until an event or the time.
void WaitForEvents(int ms);

} // namespace kvt::cli
