#include "simmodule.h"

#include "protocol/codec.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSocketNotifier>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <sys/inotify.h>
#include <termios.h>
#include <unistd.h>

namespace kvtsim {

namespace {

struct SpeedEntry
{
    speed_t code;
    int rate;
};

constexpr SpeedEntry kSpeeds[] = {
    {B50, 50},       {B75, 75},         {B110, 110},       {B134, 134},       {B150, 150},
    {B200, 200},     {B300, 300},       {B600, 600},       {B1200, 1200},     {B1800, 1800},
    {B2400, 2400},   {B4800, 4800},     {B9600, 9600},     {B19200, 19200},   {B38400, 38400},
    {B57600, 57600}, {B115200, 115200}, {B230400, 230400}, {B460800, 460800}, {B921600, 921600},
};

int rateOf(speed_t s)
{
    for (const auto &e : kSpeeds)
        if (e.code == s)
            return e.rate;
    return 0;
}

speed_t speedOf(int rate)
{
    for (const auto &e : kSpeeds)
        if (e.rate == rate)
            return e.code;
    return B9600;
}

} // namespace

SimModule::SimModule(const SimOptions &options, QObject *parent)
    : QObject(parent)
    , m_options(options)
{
    m_clock.start();
    if (options.stations.isEmpty()) {
        m_modules.emplace_back(options.settings);
    } else {
        for (int i = 0; i < options.stations.size(); ++i) {
            SimSettings s = options.settings;
            s.address = options.stations[i];
            s.hardwareId = quint16(s.hardwareId + i); // tell them apart by their IDs too
            m_modules.emplace_back(s);
        }
    }
    for (SimRegisters &m : m_modules)
        m.setClock(QDateTime::currentDateTime(), 0);

    kvt::ITimerSource &timers = options.timers ? *options.timers : kvt::QtTimers();
    m_silenceTimer = timers.createTimer(this, Qt::PreciseTimer);
    m_silenceTimer->setSingleShot(true);
    connect(m_silenceTimer, &kvt::ITimer::timeout, this, &SimModule::onSilence);

    m_txDelay = timers.createTimer(this, Qt::PreciseTimer);
    m_txDelay->setSingleShot(true);
    connect(m_txDelay, &kvt::ITimer::timeout, this, &SimModule::beginChunk);
    m_txTick = timers.createTimer(this, Qt::PreciseTimer);
    connect(m_txTick, &kvt::ITimer::timeout, this, &SimModule::sendDue);
}

SimModule::~SimModule() { shutdown(false); }

bool SimModule::open(QString *error)
{
    const auto fail = [&](const QString &what) {
        if (error)
            *error = what + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(errno));
        shutdown(false);
        return false;
    };
    if (isOpen())
        return true;
    char name[256] = {};
    if (::openpty(&m_master, &m_slave, name, nullptr, nullptr) != 0) {
        m_master = m_slave = -1;
        if (m_tapMaster >= 0)
            ::close(m_tapMaster);
        if (m_tapSlave >= 0)
            ::close(m_tapSlave);
        m_tapMaster = m_tapSlave = -1;
        return fail(QStringLiteral("openpty"));
    }
    m_devicePath = QString::fromLocal8Bit(name);
    ::fcntl(m_master, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_slave, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);

    // Raw, so the line discipline neither echoes nor translates; start at the module's own setting.
    termios tio{};
    if (::tcgetattr(m_slave, &tio) != 0)
        return fail(QStringLiteral("tcgetattr"));
    ::cfmakeraw(&tio);
    tio.c_cflag |= CLOCAL | CREAD;
    if (m_modules.front().active().stopCode != 0)
        tio.c_cflag |= CSTOPB;
    const speed_t sp = speedOf(SimRegisters::baudRateForCode(m_modules.front().active().baudCode));
    ::cfsetispeed(&tio, sp);
    ::cfsetospeed(&tio, sp);
    if (::tcsetattr(m_slave, TCSANOW, &tio) != 0)
        return fail(QStringLiteral("tcsetattr"));

    if (!m_options.linkPath.isEmpty()) {
        const QByteArray link = QFile::encodeName(m_options.linkPath);
        if (QFileInfo(m_options.linkPath).isSymLink())
            ::unlink(link.constData()); // left over from an earlier run
        if (::symlink(name, link.constData()) != 0)
            return fail(QStringLiteral("symlink ") + m_options.linkPath);
        m_linkMade = true;
    }

    if (m_options.tap && !openTap())
        return fail(QStringLiteral("openpty (tap)"));

    m_notifier = new QSocketNotifier(m_master, QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SimModule::onReadable);

    // Our own slave descriptor keeps bytes that no one read; a real line loses them. Without
    // this a newly opened port would read replies meant for an earlier opener.
    m_watch = ::inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
    if (m_watch >= 0 && ::inotify_add_watch(m_watch, name, IN_OPEN) >= 0) {
        m_watchNotifier = new QSocketNotifier(m_watch, QSocketNotifier::Read, this);
        connect(m_watchNotifier, &QSocketNotifier::activated, this, &SimModule::onPortOpened);
    }
    return true;
}

bool SimModule::openTap()
{
    char tapName[256] = {};
    if (::openpty(&m_tapMaster, &m_tapSlave, tapName, nullptr, nullptr) != 0) {
        m_tapMaster = m_tapSlave = -1;
        return false;
    }
    m_tapPath = QString::fromLocal8Bit(tapName);
    ::fcntl(m_tapMaster, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_tapSlave, F_SETFD, FD_CLOEXEC);
    ::fcntl(m_tapMaster, F_SETFL, ::fcntl(m_tapMaster, F_GETFL) | O_NONBLOCK);
    termios ttio{};
    if (::tcgetattr(m_tapSlave, &ttio) == 0) {
        ::cfmakeraw(&ttio);
        ttio.c_cflag |= CLOCAL | CREAD;
        ::tcsetattr(m_tapSlave, TCSANOW, &ttio);
    }
    m_tapNotifier = new QSocketNotifier(m_tapMaster, QSocketNotifier::Read, this);
    connect(m_tapNotifier, &QSocketNotifier::activated, this, &SimModule::onTapReadable);
    return true;
}

void SimModule::onTapReadable()
{
    char buf[256];
    ssize_t n;
    while ((n = ::read(m_tapMaster, buf, sizeof buf)) > 0) {
        m_tapBytesHeard += quint64(n);
        log("TAP-RX:", QByteArray(buf, qsizetype(n)));
    }
}

void SimModule::closePort() { shutdown(true); }

void SimModule::shutdown(bool notify)
{
    const bool wasOpen = isOpen();
    m_silenceTimer->stop();
    m_txDelay->stop();
    m_txTick->stop();
    m_txQueue.clear();
    m_txBusy = false;
    delete m_notifier;
    m_notifier = nullptr;
    delete m_tapNotifier;
    m_tapNotifier = nullptr;
    delete m_watchNotifier;
    m_watchNotifier = nullptr;
    if (m_watch >= 0)
        ::close(m_watch);
    m_watch = -1;
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
    m_master = m_slave = -1;
    if (m_linkMade) {
        ::unlink(QFile::encodeName(m_options.linkPath).constData());
        m_linkMade = false;
    }
    if (wasOpen && notify)
        emit portClosed();
}

int SimModule::lineBaudRate() const
{
    termios tio{};
    if (m_master < 0 || ::tcgetattr(m_master, &tio) != 0)
        return 0;
    return rateOf(::cfgetospeed(&tio));
}

bool SimModule::lineTwoStopBits() const
{
    termios tio{};
    if (m_master < 0 || ::tcgetattr(m_master, &tio) != 0)
        return false;
    return (tio.c_cflag & CSTOPB) != 0;
}

bool SimModule::lineMatches(const SimRegisters &module) const
{
    // A pty carries no parity, so only rate and stop bits can be compared.
    const SimSettings a = module.active();
    return lineBaudRate() == SimRegisters::baudRateForCode(a.baudCode) && lineTwoStopBits() == (a.stopCode != 0);
}

int SimModule::paceRate() const
{
    const int r = lineBaudRate();
    if (r > 0)
        return r;
    const int own = SimRegisters::baudRateForCode(m_modules.front().active().baudCode);
    return own > 0 ? own : 9600;
}

qint64 SimModule::paceUs() const
{
    if (m_options.timers)
        return (nowMs() - m_curStartMs) * 1000;
    return m_curClock.nsecsElapsed() / 1000;
}

int SimModule::lineMs(int bytes) const
{
    const int rate = paceRate();
    return int((qint64(bytes) * 10000 + rate - 1) / rate);
}

void SimModule::log(const char *tag, const QByteArray &bytes) const
{
    if (!m_options.verbose)
        return;
    std::fprintf(stderr, "%s: %s\n", tag, qPrintable(kvt::GetHEXString(bytes)));
    std::fflush(stderr);
}

bool SimModule::lineAtRest() const
{
    if (!isOpen())
        return true;
    int toClient = 0;
    int toModule = 0;
    // Bytes wait for the other end, and no more of the reply is still to come: a reply half
    // sent is not at rest, or a pause would cut it short.
    if (!m_txBusy && m_slave >= 0 && ::ioctl(m_slave, FIONREAD, &toClient) == 0 && toClient > 0)
        return true;
    if (::ioctl(m_master, FIONREAD, &toModule) != 0)
        toModule = 0;
    return toModule == 0 && !m_framer.hasPending() && !m_silenceTimer->isActive() && !m_txBusy;
}

bool SimModule::nothingInTransit() const
{
    if (!isOpen())
        return true;
    // poll() on a pty end first waits for bytes the other end has written to reach it. An open
    // not yet seen comes first too: its flush would take a reply sent before it.
    pollfd in[2] = {{m_master, POLLIN, 0}, {m_watch, POLLIN, 0}};
    if (::poll(in, m_watch >= 0 ? 2 : 1, 0) > 0)
        return false;
    pollfd out{m_slave, POLLIN, 0};
    int toClient = 0;
    if (::poll(&out, 1, 0) > 0 && ::ioctl(m_slave, FIONREAD, &toClient) == 0 && toClient > 0)
        return !m_txBusy; // a whole reply waits to be read
    return true;
}

void SimModule::onReadable()
{
    char buf[512];
    QByteArray got;
    for (;;) {
        const ssize_t n = ::read(m_master, buf, sizeof buf);
        if (n > 0) {
            got.append(buf, qsizetype(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        break; // EAGAIN, or EIO which cannot last while we hold the slave open
    }
    if (got.isEmpty())
        return;
    toTap(got.constData(), got.size());
    m_bytesReceived += quint64(got.size());
    const QList<QByteArray> frames = m_framer.feed(got);
    for (const QByteArray &f : frames) {
        process(f, false);
        if (!isOpen())
            return;
    }
    if (m_framer.hasPending()) {
        // 3.5 character times at ten bits each, but never below 2 ms.
        const int rate = paceRate();
        m_silenceTimer->start(std::max(2, int((35000 + rate - 1) / rate)));
    } else {
        m_silenceTimer->stop();
    }
}

void SimModule::toTap(const char *bytes, qsizetype len)
{
    // A listener that does not keep up loses bytes, as it would on a real line.
    while (m_tapMaster >= 0 && len > 0) {
        const ssize_t n = ::write(m_tapMaster, bytes, size_t(len));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        bytes += n;
        len -= qsizetype(n);
    }
}

void SimModule::onPortOpened()
{
    alignas(inotify_event) char buf[1024];
    bool opened = false;
    ssize_t n;
    while ((n = ::read(m_watch, buf, sizeof buf)) > 0)
        opened = true;
    if (opened && m_slave >= 0)
        ::tcflush(m_slave, TCIFLUSH);
}

void SimModule::onSilence()
{
    QByteArray dropped;
    const auto f = m_framer.flush(&dropped);
    if (!dropped.isEmpty())
        log("DROP", dropped);
    if (f)
        process(*f, true);
}

std::optional<QByteArray> SimModule::replyOf(const QByteArray &frame, bool lineChecks)
{
    const qint64 now = nowMs();
    const bool broadcast = !frame.isEmpty() && frame[0] == 0;
    // Each module on the line hears the request; only the one it names answers. A broadcast
    // write is done by every module; of a broadcast read only the first module's answer goes
    // out (on a real line the answers would collide).
    std::optional<QByteArray> reply;
    for (SimRegisters &m : m_modules) {
        // A restart that has ended puts the stored line settings in force before the line is compared.
        m.advanceTo(now);
        if (!broadcast && (frame.isEmpty() || quint8(frame[0]) != m.activeStation()))
            continue;
        if (lineChecks && !lineMatches(m))
            continue;
        auto r = m.handle(frame, now);
        if (r && !reply)
            reply = std::move(r);
        if (!broadcast)
            break;
    }
    return reply;
}

std::optional<QByteArray> SimModule::answer(const QByteArray &frame)
{
    log("RX", frame);
    emit requestReceived(frame);
    std::optional<QByteArray> reply = replyOf(frame, false);
    if (!reply || m_noReply)
        return std::nullopt;
    if (m_corruptCrc)
        (*reply)[reply->size() - 1] = char(quint8(reply->back()) ^ 0xFF);
    log("TX", *reply);
    ++m_repliesSent;
    return reply;
}

void SimModule::process(const QByteArray &frame, bool gapSpent)
{
    log("RX", frame);
    emit requestReceived(frame);
    // The adapter gives the request back while it is on the line, module or not.
    const int echoed = m_options.echoBytes < 0 ? 0 : int(std::min<qsizetype>(m_options.echoBytes, frame.size()));
    if (echoed > 0) {
        log("ECHO", frame.left(echoed));
        m_txQueue.append({frame.left(echoed), 0, false, {}});
        if (!m_txBusy)
            startNextChunk();
    }
    const std::optional<QByteArray> reply = replyOf(frame, m_options.strictLine);
    if (!reply || m_noReply)
        return;
    const auto junk = [this](int count) {
        QByteArray noise;
        for (int i = 0; i < count; ++i) {
            m_noiseSeed = m_noiseSeed * 1103515245u + 12345u;
            noise.append(char((m_noiseSeed >> 16) & 0xFF));
        }
        return noise;
    };
    QByteArray wire;
    if (m_options.noiseBurst > 0) {
        // A garbled line: the request is still carried out, but only junk comes back.
        wire = junk(std::min(m_options.noiseBurst, kMaxNoiseBurst));
    } else {
        QByteArray out = *reply;
        if (m_corruptCrc)
            out[out.size() - 1] = char(quint8(out[out.size() - 1]) ^ 0xFF);
        wire = junk(std::min(m_noiseBytes, 1024)) + out;
    }
    log("TX", wire);

    // The request took its own time on the line (a pty delivers it at once), then the
    // 3.5-character silence that ends it, then the module's turnaround.
    const int rate = paceRate();
    const int gapMs = gapSpent ? 0 : int((35000 + rate - 1) / rate);
    // An echo already spent the request's line time (its bytes as they went out).
    const int turnaround = (echoed > 0 ? lineMs(int(frame.size()) - echoed) : lineMs(int(frame.size()))) + gapMs
        + (m_options.replyDelayMs > 0 ? m_options.replyDelayMs : kTurnaroundMs);
    if (m_splitPauseMs > 0 && wire.size() >= 2) {
        const qsizetype half = wire.size() / 2;
        m_txQueue.append({wire.left(half), turnaround, false, {}});
        m_txQueue.append({wire.mid(half), m_splitPauseMs, true, wire});
    } else {
        m_txQueue.append({wire, turnaround, true, wire});
    }
    if (!m_txBusy)
        startNextChunk();
}

void SimModule::startNextChunk()
{
    if (m_txQueue.isEmpty()) {
        m_txBusy = false;
        return;
    }
    m_txBusy = true;
    m_cur = m_txQueue.takeFirst();
    m_curSent = 0;
    m_txDelay->start(m_cur.delayMs);
}

void SimModule::beginChunk()
{
    m_curRate = paceRate();
    m_curClock.start();
    m_curStartMs = nowMs();
    // One byte time per tick, at least 1 ms; each tick writes whatever is due by then.
    m_txTick->start(std::max(1, 10000 / m_curRate));
    sendDue();
}

void SimModule::sendDue()
{
    if (!isOpen())
        return;
    const qint64 us = paceUs();
    const qint64 dueBytes = std::min<qint64>(m_cur.bytes.size(), 1 + us * m_curRate / 10000000);
    while (m_curSent < dueBytes) {
        const ssize_t n = ::write(m_master, m_cur.bytes.constData() + m_curSent, size_t(dueBytes - m_curSent));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // pty buffer full: try again at the next tick
        toTap(m_cur.bytes.constData() + m_curSent, qsizetype(n));
        m_curSent += int(n);
        m_bytesSent += quint64(n);
    }
    if (m_curSent < m_cur.bytes.size())
        return;
    m_txTick->stop();
    const Chunk done = m_cur;
    m_cur = {};
    if (done.endOfReply) {
        ++m_repliesSent;
        emit replySent(done.reply);
    }
    if (isOpen())
        startNextChunk();
}

} // namespace kvtsim
