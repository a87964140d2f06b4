// The simulated KVT-4410 on a pseudo-terminal: event-driven, never blocks, runs in the caller's thread.
#pragma once

#include "simregisters.h"

#include "services/timer.h"

#include <QElapsedTimer>
#include <QList>
#include <QObject>
#include <QString>
#include <functional>
#include <vector>

class QSocketNotifier;

namespace kvtsim {

struct SimOptions
{
    SimSettings settings;
    QString linkPath;        // symlink to the pty, made by open() and removed by closePort()
    bool strictLine = false; // answer only at the module's own baud rate and stop bits
    bool verbose = false;    // RX:/TX: hex lines on stderr
    int replyDelayMs = 0;    // a reply starts this long after its request (0: the turnaround only)
    int noiseBurst = 0;      // answer each request with this many junk bytes instead of its reply
    // An adapter that echoes: each request's first echoBytes bytes (all: kEchoAll) go back at
    // the line's pace as it is sent, before any reply; -1: no echo.
    int echoBytes = -1;
    static constexpr int kEchoAll = 1 << 20;
    // Several modules on the one line, at these station addresses, each with registers of its
    // own (settings.address is then unused); empty: one module.
    QList<quint16> stations;
    // A bus tap: a second pty that gets a copy of both directions of the line, as a listener
    // on the same wires would hear them. Nothing read from it reaches the module.
    bool tap = false;
    // The module's own time in ms (clock, logger, restart); its running time when not given.
    std::function<qint64()> clockMs;
    // The module's timers (frame silence, reply delay, byte pacing); Qt's when not given. A test's
    // clock gives clockMs as well: the bytes of a reply are then paced on that time.
    kvt::ITimerSource *timers = nullptr;
};

class SimModule : public QObject
{
    Q_OBJECT
public:
    static constexpr int kTurnaroundMs = 3;
    static constexpr int kMaxNoiseBurst = 65536;

    explicit SimModule(const SimOptions &options = {}, QObject *parent = nullptr);
    ~SimModule() override;

    bool open(QString *error = nullptr);
    void closePort(); // the port vanishes: clients see hang-up
    bool isOpen() const { return m_master >= 0; }
    QString devicePath() const { return m_devicePath; }
    QString linkPath() const { return m_options.linkPath; }
    QString tapPath() const { return m_tapPath; } // empty without a tap
    // Bytes a listener wrote to the tap (a listener should write none).
    quint64 tapBytesHeard() const { return m_tapBytesHeard; }

    // The module at position i of the line (the first one when there is only one).
    SimRegisters &registers(int i = 0) { return m_modules[size_t(i)]; }
    int moduleCount() const { return int(m_modules.size()); }
    // The line time of n bytes at the rate the other end has set, in ms (rounded up).
    int lineMs(int bytes) const;
    qint64 nowMs() const { return m_options.clockMs ? m_options.clockMs() : m_clock.elapsed(); }
    // True while no byte is on its way to or from the module, or a whole reply waits for the
    // other end to read it: a pause of any length then cuts no frame short.
    bool lineAtRest() const;
    // No byte is on its way: the module has read all the other end wrote, and the other end
    // can see all the module wrote (unread bytes of a reply still going out count as on their
    // way), and the module has seen every open of its port. A pty passes written bytes on a
    // moment later; the look waits for that.
    bool nothingInTransit() const;
    // Bytes the module has written to and read from the line so far, and replies it has sent.
    quint64 bytesSent() const { return m_bytesSent; }
    quint64 bytesReceived() const { return m_bytesReceived; }
    quint64 repliesSent() const { return m_repliesSent; }

    // Faults, switchable at any time.
    void setSensorFault(int channel, bool on) // 0 = CH1, 1 = CH2; on every module of the line
    {
        for (SimRegisters &m : m_modules)
            m.setSensorFault(channel, on);
    }
    void setCorruptCrc(bool on) { m_corruptCrc = on; }
    void setNoReply(bool on) { m_noReply = on; }
    void setSplitReply(int pauseMs) { m_splitPauseMs = pauseMs; } // 0: whole replies
    void setNoiseBytes(int count) { m_noiseBytes = count; }       // junk bytes before each reply
    void setReplyDelay(int ms) { m_options.replyDelayMs = ms; }
    void setNoiseBurst(int count) { m_options.noiseBurst = count; } // 0: replies as usual
    void setStrictLine(bool on) { m_options.strictLine = on; }
    void setVerbose(bool on) { m_options.verbose = on; }

    // The reply of the line's modules to a whole request that came another way than the pty (a
    // network listener: no line settings to compare), the faults no reply and corrupt CRC
    // applied; none when no module answers. The request counts as received.
    std::optional<QByteArray> answer(const QByteArray &frame);
    int replyDelayMs() const { return m_options.replyDelayMs; }
    int splitPauseMs() const { return m_splitPauseMs; }
    bool verbose() const { return m_options.verbose; }

    // What the other end has set on the pty; 0 when unknown.
    int lineBaudRate() const;
    bool lineTwoStopBits() const;

signals:
    void requestReceived(const QByteArray &frame);
    void replySent(const QByteArray &bytes); // as they went out, faults included
    void portClosed();

private:
    struct Chunk
    {
        QByteArray bytes;
        int delayMs = 0;
        bool endOfReply = false;
        QByteArray reply; // whole reply, on the last chunk
    };

    void onReadable();
    void onPortOpened();
    bool openTap(); // the bus tap's pty; false (errno set) when openpty fails
    void onTapReadable();
    void onSilence();
    // gapSpent: the line's silence after the request has already passed (a frame ended by it).
    void process(const QByteArray &frame, bool gapSpent);
    bool lineMatches(const SimRegisters &module) const;
    std::optional<QByteArray> replyOf(const QByteArray &frame, bool lineChecks);
    int paceRate() const;
    qint64 paceUs() const; // since the chunk began
    void startNextChunk();
    void beginChunk();
    void sendDue();
    void log(const char *tag, const QByteArray &bytes) const;
    void toTap(const char *bytes, qsizetype len);
    void shutdown(bool notify);

    SimOptions m_options;
    std::vector<SimRegisters> m_modules;
    SimFramer m_framer;
    QElapsedTimer m_clock;

    int m_master = -1;
    int m_slave = -1;
    QString m_devicePath;
    int m_tapMaster = -1;
    int m_tapSlave = -1;
    QString m_tapPath;
    QSocketNotifier *m_tapNotifier = nullptr;
    quint64 m_tapBytesHeard = 0;
    bool m_linkMade = false;
    QSocketNotifier *m_notifier = nullptr;
    int m_watch = -1; // inotify on the slave's node: who opens it
    QSocketNotifier *m_watchNotifier = nullptr;
    kvt::ITimer *m_silenceTimer = nullptr;

    QList<Chunk> m_txQueue;
    bool m_txBusy = false;
    Chunk m_cur;
    int m_curSent = 0;
    int m_curRate = 9600;
    QElapsedTimer m_curClock;
    qint64 m_curStartMs = 0; // on the injected clock
    kvt::ITimer *m_txDelay = nullptr;
    kvt::ITimer *m_txTick = nullptr;
    quint64 m_bytesSent = 0;
    quint64 m_bytesReceived = 0;
    quint64 m_repliesSent = 0;

    bool m_corruptCrc = false;
    bool m_noReply = false;
    int m_splitPauseMs = 0;
    int m_noiseBytes = 0;
    quint32 m_noiseSeed = 0x4410u;
};

} // namespace kvtsim
