// A hostile line for tests: a pseudo-terminal of its own toward the test, forwarding to the
// simulated module's pty, that doubles, delays, splits and garbles chosen replies and can vanish.
// It knows nothing of the project's code (Qt and POSIX only), so it can't share a fault with it;
// its timers and time may come from a test's clock.
#pragma once

#include <QByteArray>
#include <QElapsedTimer>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <functional>

class QSocketNotifier;

namespace kvt::test {

// A timer of the relay's: Qt's, or one on a test's clock.
class RelayTimer : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    virtual void start(int ms) = 0; // single shot, or restarted
    virtual void stop() = 0;
    virtual bool isActive() const = 0;

signals:
    void timeout();
};

// Where the relay's timers and time come from; Qt's timers and its running time when empty.
struct RelayTime
{
    std::function<RelayTimer *(QObject *parent)> makeTimer;
    std::function<qint64()> nowMs;
};

class FaultRelay : public QObject
{
    Q_OBJECT
public:
    // moduleDevice: the simulated module's pty (or a link to it).
    explicit FaultRelay(const QString &moduleDevice, QObject *parent = nullptr, const RelayTime &time = {});
    ~FaultRelay() override;

    bool ok() const { return m_master >= 0 && m_module >= 0; }
    // The test's end of the line.
    QString device() const { return m_device; }

    // Faults of the n-th reply counted from 1 (the module's replies, told apart by 3 ms of silence).
    void doubleReply(int n, int gapMs);                        // sent again gapMs after the first copy
    void delayReply(int n, int ms);                            // held back ms before it goes out
    void splitReply(int n, int at, int pauseMs);               // the first `at` bytes, a pause, the rest
    void garbleReply(int n, int position, quint8 mask = 0xFF); // one byte XOR mask
    // The line goes away at once, or when the n-th request arrives (it never reaches the module).
    void vanish();
    void vanishAtRequest(int n);

    bool vanished() const { return m_master < 0; }
    // True while no byte is on its way through the relay: none unread from either side, no reply
    // being collected, nothing held back or queued for the test, and nothing written in the last
    // 2 ms (a pty shows written bytes at its other end only a moment later).
    bool atRest() const;
    // No byte on its way through the relay, and all it wrote visible at the other end (unread
    // bytes for the test with more still to come count as on their way). On a test's clock.
    bool nothingInTransit() const;
    // Bytes written toward the test so far.
    quint64 bytesSent() const { return quint64(m_sent.size()); }
    int requests() const { return m_requests; }
    int replies() const { return m_replies; }
    // Bytes as they went to the test, faults included.
    QByteArray sentToTest() const { return m_sent; }

signals:
    void requestSeen(const QByteArray &bytes);

private:
    struct Faults
    {
        int doubleGapMs = -1;
        int delayMs = 0;
        int splitAt = 0;
        int splitPauseMs = 0;
        int garblePos = -1;
        quint8 garbleMask = 0;
    };
    struct Out
    {
        qint64 due;
        QByteArray bytes;
    };
    void fromTest();
    void fromModule();
    void replyComplete();
    void queue(qint64 due, const QByteArray &bytes);
    void flush();
    void schedule(); // the pump for the first bytes due
    void closeModule();

    int m_master = -1;
    int m_slave = -1;
    int m_module = -1;
    QString m_device;
    QSocketNotifier *m_testNotifier = nullptr;
    QSocketNotifier *m_moduleNotifier = nullptr;
    qint64 now() const { return m_nowMs ? m_nowMs() : m_clock.elapsed(); }

    RelayTimer *m_silence = nullptr; // ends a reply
    RelayTimer *m_pump = nullptr;    // sends what is due
    QElapsedTimer m_clock;
    std::function<qint64()> m_nowMs;
    QByteArray m_reply;
    QList<Out> m_out;
    QMap<int, Faults> m_faults;
    int m_requests = 0;
    int m_replies = 0;
    int m_vanishAt = 0;
    QByteArray m_sent;
    qint64 m_lastWrite = -1000;
};

} // namespace kvt::test
