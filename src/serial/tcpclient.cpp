/*
 * Runs one TCP connection on non-blocking sockets, driven by socket notifiers in the client's
 * thread. connectToHost() resolves the host, names on a detached thread, then connectNext() tries
 * the addresses one by one until onConnectDone() finds a connection made. After that onReadable()
 * fills m_in and flushOut() empties m_out, and lose() ends the connection. waitForConnected() and
 * pollNow() drive the same steps without the event loop. Signals can run code that closes or
 * deletes the client, so after an emit members are touched only once that has been ruled out.
 */
#include "serial/tcpclient.h"

#include <QDeadlineTimer>
#include <QPointer>
#include <QSocketNotifier>
#include <QUrl>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include <cerrno>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace kvt {

namespace {

// Counts the threads still in a lookup, also those whose client has given up or is gone.
std::atomic<int> g_pendingLookups{0};

QString ClosedText() { return QStringLiteral("The remote host closed the connection"); }

// The addresses of host for a TCP connection to port, each a sockaddr; none when it has none.
std::vector<QByteArray> Resolve(const QByteArray &host, quint16 port, int flags)
{
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    hints.ai_flags = flags | AI_NUMERICSERV;
    const QByteArray service = QByteArray::number(port);
    addrinfo *list = nullptr;
    std::vector<QByteArray> out;
    if (host.isEmpty() || ::getaddrinfo(host.constData(), service.constData(), &hints, &list) != 0)
        return out;
    for (const addrinfo *a = list; a; a = a->ai_next) {
        if ((a->ai_family == AF_INET || a->ai_family == AF_INET6) && a->ai_addrlen <= sizeof(sockaddr_storage))
            out.emplace_back(reinterpret_cast<const char *>(a->ai_addr), int(a->ai_addrlen));
    }
    ::freeaddrinfo(list);
    return out;
}

// A failed connect as QTcpSocket told it: the same classes and, where it had its own, its words.
std::pair<TcpClient::Error, QString> ConnectError(int e)
{
    using E = TcpClient::Error;
    switch (e) {
    case ECONNREFUSED:
    case EINVAL: return {E::Refused, QStringLiteral("Connection refused")};
    // The system's own timeout is classed as Unreachable; TimedOut is kept for the caller's limit
    // in waitForConnected().
    case ETIMEDOUT: return {E::Unreachable, QStringLiteral("Connection timed out")};
    case EHOSTUNREACH: return {E::Unreachable, QStringLiteral("Host unreachable")};
    case ENETUNREACH: return {E::Unreachable, QStringLiteral("Network unreachable")};
    case EADDRINUSE: return {E::Unreachable, QStringLiteral("The bound address is already in use")};
    default: return {E::Other, qt_error_string(e)};
    }
}

// A failed read or write on a connection that was open.
std::pair<TcpClient::Error, QString> TransferError(int e)
{
    if (e == ECONNRESET || e == EPIPE)
        return {TcpClient::Error::Closed, ClosedText()};
    return {TcpClient::Error::Unreachable, qt_error_string(e)};
}

} // namespace

// One name lookup, shared by the client and the thread that runs it. target is the client
// while it still waits for the result; the client clears it (under the mutex) when it stops.
struct TcpClient::Lookup
{
    // Guards the other fields. The thread and the client each hold a shared_ptr, so this struct
    // outlives whichever lets go first.
    std::mutex mutex;
    std::condition_variable done;
    bool finished = false;
    std::vector<QByteArray> addresses;
    TcpClient *target = nullptr;
};

TcpClient::TcpClient(QObject *parent)
    : QObject(parent)
{}

TcpClient::~TcpClient()
{
    // Must come before the object goes: afterwards the thread finds target null and posts nothing.
    cancelLookup();
    closeSocket();
}

int TcpClient::pendingLookups() { return g_pendingLookups.load(); }

void TcpClient::connectToHost(const QString &host, quint16 port)
{
    abort();
    m_error = Error::None;
    m_errorString.clear();
    m_port = port;
    // A literal IP address is recognised without asking a name server, so this call does not wait
    // for one and needs no thread.
    std::vector<QByteArray> addresses = Resolve(host.toUtf8(), port, AI_NUMERICHOST);
    if (!addresses.empty()) {
        startConnecting(std::move(addresses));
        return;
    }
    QByteArray name = QUrl::toAce(host);
    if (name.isEmpty())
        name = host.toUtf8();
    auto lookup = std::make_shared<Lookup>();
    lookup->target = this;
    m_lookup = lookup;
    m_state = State::HostLookup;
    // Raised before the thread starts, so the count cannot miss it or fall below zero; undone
    // below if no thread could be made.
    ++g_pendingLookups;
    try {
        std::thread([lookup, name, port] {
            std::vector<QByteArray> found = Resolve(name, port, 0);
            // Held to the end of the lambda: cancelLookup() has to wait for it, so the client
            // cannot be destroyed between reading target and posting to it.
            std::lock_guard<std::mutex> lock(lookup->mutex);
            lookup->addresses = std::move(found);
            lookup->finished = true;
            lookup->done.notify_all();
            // Posted to the client's thread; dropped by Qt if the client is destroyed first.
            if (TcpClient *target = lookup->target)
                QMetaObject::invokeMethod(
                    target, [target, lookup] { target->onLookupDone(lookup); }, Qt::QueuedConnection);
            --g_pendingLookups;
        }).detach();
    } catch (const std::system_error &e) {
        --g_pendingLookups;
        m_lookup.reset();
        failConnecting(Error::Other, QString::fromLocal8Bit(e.what()));
    }
}

void TcpClient::onLookupDone(const std::shared_ptr<Lookup> &lookup)
{
    if (lookup != m_lookup || m_state != State::HostLookup)
        return; // closed, or taken by waitForConnected
    std::vector<QByteArray> addresses;
    {
        std::lock_guard<std::mutex> lock(lookup->mutex);
        addresses = std::move(lookup->addresses);
    }
    // Called only after the block above, because cancelLookup() locks the same mutex and would
    // deadlock.
    cancelLookup();
    startConnecting(std::move(addresses));
}

void TcpClient::cancelLookup()
{
    if (!m_lookup)
        return;
    {
        std::lock_guard<std::mutex> lock(m_lookup->mutex);
        m_lookup->target = nullptr;
    }
    m_lookup.reset();
}

void TcpClient::startConnecting(std::vector<QByteArray> addresses)
{
    if (addresses.empty()) {
        failConnecting(Error::HostNotFound, QStringLiteral("Host not found"));
        return;
    }
    m_addresses = std::move(addresses);
    m_state = State::Connecting;
    connectNext();
}

// Tries the addresses left until a connect is under way or done; fails with the last one's error.
void TcpClient::connectNext()
{
    std::pair<Error, QString> last{Error::Refused, QStringLiteral("Connection refused")};
    while (!m_addresses.empty()) {
        sockaddr_storage address{};
        const QByteArray a = m_addresses.front();
        // Taken off before the attempt, so m_addresses holds just the ones still untried;
        // onConnectDone() relies on this to decide whether to go on.
        m_addresses.erase(m_addresses.begin());
        std::memcpy(&address, a.constData(), size_t(a.size()));
        const auto *sa = reinterpret_cast<const sockaddr *>(&address);
        m_fd = ::socket(sa->sa_family, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_TCP);
        if (m_fd < 0) {
            last = ConnectError(errno);
            continue;
        }
        m_writeNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Write, this);
        m_writeNotifier->setEnabled(false);
        connect(m_writeNotifier, &QSocketNotifier::activated, this, [this] {
            if (m_state == State::Connecting)
                onConnectDone();
            else
                flushOut();
        });
        if (::connect(m_fd, sa, socklen_t(a.size())) == 0) {
            onConnectDone();
            return;
        }
        if (errno == EINPROGRESS || errno == EINTR) { // an interrupted connect goes on by itself
            m_writeNotifier->setEnabled(true);
            return;
        }
        last = ConnectError(errno);
        closeSocket();
    }
    failConnecting(last.first, last.second);
}

// The connect under way has ended (or the system said so at once).
void TcpClient::onConnectDone()
{
    int e = 0;
    socklen_t len = sizeof e;
    // Becoming writable says only that the attempt is over; SO_ERROR holds its result.
    if (::getsockopt(m_fd, SOL_SOCKET, SO_ERROR, &e, &len) < 0)
        e = errno;
    if (e == EINPROGRESS || e == EALREADY)
        return;
    if (e != 0) {
        const auto [error, text] = ConnectError(e);
        closeSocket();
        // If a host has an IPv6 and an IPv4 address and the first refuses, the second is tried;
        // errorOccurred comes only when none is left.
        if (m_addresses.empty())
            failConnecting(error, text);
        else
            connectNext();
        return;
    }
    m_addresses.clear();
    // An idle connected socket is nearly always writable, so leaving this on would fire it without
    // end.
    m_writeNotifier->setEnabled(false);
    m_readNotifier = new QSocketNotifier(m_fd, QSocketNotifier::Read, this);
    connect(m_readNotifier, &QSocketNotifier::activated, this, &TcpClient::onReadable);
    // Set before the signal, so a receiver can write at once. Nothing follows the emit, as a
    // receiver may delete the client.
    m_state = State::Connected;
    emit connected();
}

bool TcpClient::waitForConnected(int ms)
{
    // One deadline spans the lookup and all addresses: with ms = 3000 and a lookup of 1000 ms,
    // about 2000 ms remain for all the connects together. A negative ms waits without limit.
    const QDeadlineTimer deadline(ms < 0 ? qint64(-1) : qint64(ms));
    const auto remaining = [&] { return deadline.isForever() ? -1 : int(deadline.remainingTime()); };
    // connected or errorOccurred may be emitted in here, and a receiver may delete the client;
    // self then turns null.
    const QPointer<TcpClient> self(this);
    if (m_state == State::HostLookup) {
        const std::shared_ptr<Lookup> lookup = m_lookup;
        std::vector<QByteArray> addresses;
        {
            std::unique_lock<std::mutex> lock(lookup->mutex);
            const auto finished = [&] { return lookup->finished; };
            if (deadline.isForever())
                lookup->done.wait(lock, finished);
            else if (!lookup->done.wait_for(lock, std::chrono::milliseconds(remaining()), finished)) {
                // Running out of time records the error but emits no signal and does not stop the
                // attempt; it goes on in the event loop, or in another call.
                setError(Error::TimedOut, QStringLiteral("Socket operation timed out"));
                return false; // still looking up
            }
            addresses = std::move(lookup->addresses);
        }
        // With m_lookup reset, an onLookupDone() call already posted finds no match and does
        // nothing.
        cancelLookup();
        startConnecting(std::move(addresses));
    }
    while (self && m_state == State::Connecting) {
        pollfd p{m_fd, POLLOUT, 0};
        const int r = ::poll(&p, 1, remaining());
        if (r < 0 && errno == EINTR)
            continue;
        if (r == 0) {
            setError(Error::TimedOut, QStringLiteral("Socket operation timed out"));
            return false; // still connecting
        }
        if (r < 0)
            failConnecting(Error::Other, qt_error_string(errno));
        else
            onConnectDone();
    }
    return self && m_state == State::Connected;
}

// Silent: no signal is emitted, and bytes received but not yet read are dropped. The last error
// stays readable.
void TcpClient::abort()
{
    cancelLookup();
    closeSocket();
    m_addresses.clear();
    m_in.clear();
    m_out.clear();
    m_state = State::Unconnected;
}

void TcpClient::setLowDelayAndKeepAlive()
{
    // The options belong to the current socket, so they have to be set again after each new
    // connect.
    if (m_fd < 0)
        return;
    const int on = 1;
    (void)::setsockopt(m_fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    (void)::setsockopt(m_fd, SOL_SOCKET, SO_KEEPALIVE, &on, sizeof on);
}

QByteArray TcpClient::readAll()
{
    QByteArray out;
    out.swap(m_in);
    return out;
}

void TcpClient::pollNow()
{
    if (m_state == State::Connected)
        onReadable();
}

// Takes in all the system holds (to a bound, so a flood cannot hold the thread), then tells:
// readyRead for the bytes, then the close or the failure that followed them.
void TcpClient::onReadable()
{
    if (m_state != State::Connected)
        return;
    // The bound is 1048576 bytes, counted from what m_in held before, so unread bytes do not use
    // it up. It can be passed by at most 4095 bytes, and what is left in the system makes the
    // notifier fire again.
    constexpr qsizetype MaxPerPass = 1 << 20;
    const qsizetype before = m_in.size();
    std::pair<Error, QString> end{Error::None, QString()};
    char buf[4096];
    while (m_in.size() - before < MaxPerPass) {
        const ssize_t n = ::recv(m_fd, buf, sizeof buf, 0);
        if (n > 0) {
            m_in.append(buf, qsizetype(n));
        } else if (n == 0) {
            end = {Error::Closed, ClosedText()};
            break;
        } else if (errno != EINTR) {
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                end = TransferError(errno);
            break;
        }
    }
    const int fd = m_fd;
    if (m_in.size() > before) {
        const QPointer<TcpClient> self(this);
        emit readyRead();
        if (!self || m_fd != fd || m_state != State::Connected)
            return; // closed by a receiver
    }
    if (end.first != Error::None)
        lose(end.first, end.second);
}

// True means accepted into the queue, not delivered; a failure while sending shows through
// errorOccurred.
bool TcpClient::write(const QByteArray &bytes)
{
    if (m_state != State::Connected)
        return false;
    m_out.append(bytes);
    flushOut();
    return true;
}

void TcpClient::flushOut()
{
    while (m_state == State::Connected && !m_out.isEmpty()) {
        // MSG_NOSIGNAL keeps a write to a closed connection from raising SIGPIPE, which by default
        // ends the process; send() gives EPIPE instead.
        const ssize_t n = ::send(m_fd, m_out.constData(), size_t(m_out.size()), MSG_NOSIGNAL);
        if (n >= 0) {
            // send() may take just a part: of 300 bytes with 120 taken, 180 stay for the next
            // round.
            m_out.remove(0, qsizetype(n));
        } else if (errno == EAGAIN || errno == EWOULDBLOCK) {
            break;
        } else if (errno != EINTR) {
            const auto [error, text] = TransferError(errno);
            m_out.clear();
            lose(error, text);
            return;
        }
    }
    if (m_state == State::Connected && m_writeNotifier)
        m_writeNotifier->setEnabled(!m_out.isEmpty());
}

void TcpClient::setError(Error error, const QString &text)
{
    m_error = error;
    m_errorString = text;
}

void TcpClient::failConnecting(Error error, const QString &text)
{
    // All state is settled before the signal, so a receiver can call connectToHost() again at
    // once.
    closeSocket();
    m_addresses.clear();
    m_state = State::Unconnected;
    setError(error, text);
    emit errorOccurred();
}

// An open connection ended: errorOccurred while it still counts as connected, then
// disconnected. What came before stays readable.
void TcpClient::lose(Error error, const QString &text)
{
    setError(error, text);
    const QPointer<TcpClient> self(this);
    const int fd = m_fd;
    emit errorOccurred();
    if (!self || m_fd != fd || m_state != State::Connected)
        return; // aborted by a receiver
    closeSocket();
    m_out.clear();
    m_state = State::Unconnected;
    emit disconnected();
}

void TcpClient::closeSocket()
{
    // Possibly from inside a notifier's own signal: disabled now, deleted later.
    for (QSocketNotifier **n : {&m_readNotifier, &m_writeNotifier}) {
        if (*n) {
            (*n)->setEnabled(false);
            (*n)->deleteLater();
            *n = nullptr;
        }
    }
    // Closed after the notifiers are off, so none goes on watching a descriptor number the system
    // may hand out again.
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = -1;
}

} // namespace kvt
