/*
 * Passes bytes between a pseudo-terminal it opens for the test and the module's device, spoiling
 * chosen replies on the way. Requests go straight through from fromTest(). Replies gather in
 * m_reply until a silence ends them, then replyComplete() applies the faults set for that reply
 * and puts the pieces into m_out, ordered by due time. flush() writes what is due and schedule()
 * sets the pump for the next piece. Everything runs from socket notifiers and timers, so the event
 * loop must turn for bytes to move.
 */
#include "faultrelay.h"

#include <QFile>
#include <QSocketNotifier>
#include <QTimer>

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

namespace kvt::test {

namespace {

// Without raw mode the terminal layer would echo bytes, translate CR and LF and hold input back
// until a line ends, which ruins binary frames.
void makeRaw(int fd)
{
    termios t{};
    if (::tcgetattr(fd, &t) == 0) {
        ::cfmakeraw(&t);
        ::tcsetattr(fd, TCSANOW, &t);
    }
}

void nonBlocking(int fd) { ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK); }

// Everything the descriptor holds; `ended` when its other side has gone.
// Length of a Modbus RTU reply as its first bytes give it, or -1 when they do not say.
int replyLength(const QByteArray &r)
{
    if (r.size() < 2)
        return -1;
    const quint8 function = quint8(r[1]);
    // An exception reply is address, function, code and two CRC bytes.
    if (function & 0x80)
        return 5;
    // Address, function, byte count, the data and two CRC bytes: a count of 4 gives 5 + 4 = 9.
    // Before the third byte arrives the length is unknown.
    if (function == 0x03 || function == 0x04)
        return r.size() >= 3 ? 5 + quint8(r[2]) : -1;
    if (function == 0x06 || function == 0x10)
        return 8;
    return -1;
}

QByteArray readAll(int fd, bool *ended)
{
    QByteArray out;
    char buf[4096];
    *ended = false;
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n > 0) {
            out.append(buf, int(n));
            continue;
        }
        // An empty non-blocking descriptor is no end, only a reason to stop reading. Bytes and
        // `ended` can come back together, so callers handle the bytes first.
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR))
            *ended = true;
        break;
    }
    return out;
}

} // namespace

namespace {

class QtRelayTimer : public RelayTimer
{
public:
    explicit QtRelayTimer(QObject *parent)
        : RelayTimer(parent)
    {
        m_timer.setSingleShot(true);
        m_timer.setTimerType(Qt::PreciseTimer);
        connect(&m_timer, &QTimer::timeout, this, &RelayTimer::timeout);
    }
    void start(int ms) override { m_timer.start(ms); }
    void stop() override { m_timer.stop(); }
    bool isActive() const override { return m_timer.isActive(); }

private:
    QTimer m_timer;
};

} // namespace

// The timers are made before anything can fail, because vanish() and closeModule() use them
// unchecked, and the destructor calls both even after an early return here.
FaultRelay::FaultRelay(const QString &moduleDevice, QObject *parent, const RelayTime &time)
    : QObject(parent)
    , m_nowMs(time.nowMs)
{
    m_clock.start();
    const auto make = [&] { return time.makeTimer ? time.makeTimer(this) : new QtRelayTimer(this); };
    m_silence = make();
    m_pump = make();
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        return;
    }
    m_device = QString::fromLocal8Bit(name);
    // The relay holds the test's end open too, so the line lives before and between clients.
    makeRaw(m_slave);
    nonBlocking(m_master);
    m_module = ::open(QFile::encodeName(moduleDevice).constData(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (m_module < 0)
        return;
    makeRaw(m_module);

    m_testNotifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_testNotifier, &QSocketNotifier::activated, this, &FaultRelay::fromTest);
    m_moduleNotifier = new QSocketNotifier(m_module, QSocketNotifier::Read, this);
    connect(m_moduleNotifier, &QSocketNotifier::activated, this, &FaultRelay::fromModule);

    connect(m_silence, &RelayTimer::timeout, this, &FaultRelay::replyComplete);
    connect(m_pump, &RelayTimer::timeout, this, &FaultRelay::flush);
}

FaultRelay::~FaultRelay()
{
    vanish();
    closeModule();
}

bool FaultRelay::atRest() const
{
    if (m_master < 0)
        return true;
    for (int fd : {m_master, m_module}) {
        int unread = 0;
        if (fd >= 0 && ::ioctl(fd, FIONREAD, &unread) == 0 && unread > 0)
            return false;
    }
    // m_lastWrite starts at -1000, so a relay that has written nothing need not wait out the 2 ms.
    return m_reply.isEmpty() && !m_silence->isActive() && m_out.isEmpty() && now() - m_lastWrite >= 2;
}

bool FaultRelay::nothingInTransit() const
{
    if (m_master < 0)
        return true;
    // poll() on a pty end first waits for bytes the other end has written to reach it.
    for (int fd : {m_master, m_module}) {
        pollfd p{fd, POLLIN, 0};
        if (fd >= 0 && ::poll(&p, 1, 0) > 0 && (p.revents & POLLIN))
            return false;
    }
    // Bytes the test has not read yet count as delivered once m_out is empty. This looks at no
    // timer and no elapsed time, unlike atRest().
    pollfd toTest{m_slave, POLLIN, 0};
    int unread = 0;
    if (::poll(&toTest, 1, 0) > 0 && ::ioctl(m_slave, FIONREAD, &unread) == 0 && unread > 0)
        return m_out.isEmpty();
    return true;
}

// n counts from the replies already completed: after two replies, n = 1 sets the faults of the
// third. Different faults for the same reply share one entry and so combine.
void FaultRelay::doubleReply(int n, int gapMs) { m_faults[m_replies + n].doubleGapMs = gapMs; }
void FaultRelay::delayReply(int n, int ms) { m_faults[m_replies + n].delayMs = ms; }

void FaultRelay::splitReply(int n, int at, int pauseMs)
{
    Faults &f = m_faults[m_replies + n];
    f.splitAt = at;
    f.splitPauseMs = pauseMs;
}

void FaultRelay::garbleReply(int n, int position, quint8 mask)
{
    Faults &f = m_faults[m_replies + n];
    f.garblePos = position;
    f.garbleMask = mask;
}

void FaultRelay::vanishAtRequest(int n) { m_vanishAt = m_requests + n; }

// May be called repeatedly. The notifier goes before its descriptor is closed, and clearing m_out
// drops replies still held back. The module's side stays open.
void FaultRelay::vanish()
{
    delete m_testNotifier;
    m_testNotifier = nullptr;
    m_pump->stop();
    m_out.clear();
    // Both ends: whoever has the test's side open sees a hang-up.
    for (int *fd : {&m_master, &m_slave}) {
        if (*fd >= 0)
            ::close(*fd);
        *fd = -1;
    }
}

void FaultRelay::closeModule()
{
    delete m_moduleNotifier;
    m_moduleNotifier = nullptr;
    m_silence->stop();
    if (m_module >= 0)
        ::close(m_module);
    m_module = -1;
}

void FaultRelay::fromTest()
{
    bool ended = false;
    const QByteArray b = readAll(m_master, &ended);
    if (!b.isEmpty()) {
        // All bytes read in one wake-up count as one request.
        ++m_requests;
        emit requestSeen(b);
        if (m_vanishAt != 0 && m_requests >= m_vanishAt) {
            vanish();
            return;
        }
        if (m_module >= 0) {
            [[maybe_unused]] const ssize_t n = ::write(m_module, b.constData(), size_t(b.size()));
            m_lastWrite = now();
        }
    }
    // The master reads EIO while no one holds the test's side; the relay's own hold prevents that.
    if (ended && m_testNotifier && b.isEmpty())
        m_testNotifier->setEnabled(false);
}

void FaultRelay::fromModule()
{
    bool ended = false;
    const QByteArray b = readAll(m_module, &ended);
    if (!b.isEmpty()) {
        m_reply += b;
        // Short of the length its first bytes give, a reply waits longer for the rest: a loaded
        // machine may pause the module's bytes for a few ms, and a reply cut in two would slip
        // past its fault.
        const int length = replyLength(m_reply);
        // With 01 03 04 the reply should have 9 bytes: at 5 bytes the wait is 100 ms, at 9 it is 3
        // ms. An unknown length also gets 3 ms. Each new batch restarts the wait.
        m_silence->start(length > 0 && m_reply.size() < length ? 100 : 3);
    }
    if (ended) {
        // The module has gone: so has the line.
        if (!m_reply.isEmpty())
            replyComplete();
        closeModule();
        vanish();
    }
}

void FaultRelay::replyComplete()
{
    if (m_reply.isEmpty())
        return;
    QByteArray reply = m_reply;
    m_reply.clear();
    ++m_replies;
    // take() removes the entry, so a fault strikes once; a reply without an entry gets the
    // defaults, which change nothing.
    const Faults f = m_faults.take(m_replies);
    if (f.garblePos >= 0 && f.garblePos < reply.size())
        reply[f.garblePos] = char(quint8(reply[f.garblePos]) ^ f.garbleMask);
    // With now() at 100, a delay of 20, a split at 3 with a pause of 10 and a double gap of 5, the
    // first 3 bytes are due at 120, the rest at 130 and the second copy at 135. That copy goes out
    // whole, with the same garbled byte.
    const qint64 start = now() + f.delayMs;
    if (f.splitAt > 0 && f.splitAt < reply.size()) {
        queue(start, reply.left(f.splitAt));
        queue(start + f.splitPauseMs, reply.mid(f.splitAt));
    } else {
        queue(start, reply);
    }
    if (f.doubleGapMs >= 0)
        queue(start + f.splitPauseMs + f.doubleGapMs, reply);
    flush();
}

void FaultRelay::queue(qint64 due, const QByteArray &bytes)
{
    // Searching from the back puts bytes with an equal due time after those already queued, so
    // pieces of one reply keep their order.
    int i = int(m_out.size());
    while (i > 0 && m_out[i - 1].due > due)
        --i;
    m_out.insert(i, Out{due, bytes});
    schedule();
}

void FaultRelay::flush()
{
    const qint64 t = now();
    while (!m_out.isEmpty() && m_out.first().due <= t && m_master >= 0) {
        const QByteArray b = m_out.takeFirst().bytes;
        const ssize_t n = ::write(m_master, b.constData(), size_t(b.size()));
        if (n > 0)
            m_sent += b.left(int(n));
        m_lastWrite = now();
    }
    schedule();
}

void FaultRelay::schedule()
{
    // An overdue piece gives a negative wait, which is raised to 0 so that the pump fires at the
    // next chance.
    if (m_out.isEmpty() || m_master < 0)
        m_pump->stop();
    else
        m_pump->start(int(std::max<qint64>(0, m_out.first().due - now())));
}

} // namespace kvt::test
