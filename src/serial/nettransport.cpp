/*
 * Carries RTU frames over one TcpClient socket and reports the outcome by signals. Received bytes
 * pass through onReadable into m_in, for Modbus TCP by way of the framer and the check of the
 * awaited transaction, and readyRead then tells the owner to fetch them. An attempt that fails
 * ends in fail(), a live connection that drops ends in onDisconnected. A test read uses the same
 * socket and buffer, but while m_testing is set the bytes are judged here and readyRead is held
 * back.
 */
#include "serial/nettransport.h"

#include "protocol/codec.h"
#include "protocol/exchange.h"
#include "protocol/commsettings_core.h"

#include "serial/tcpclient.h"

#include <QTimer>

namespace kvt {

NetTransport::NetTransport(const NetAddress &address, QObject *parent)
    : QObject(parent)
    , m_address(address)
{
    m_connectTimer = new QTimer(this);
    m_connectTimer->setSingleShot(true);
    connect(m_connectTimer, &QTimer::timeout, this, [this] {
        if (!m_socket || m_connected)
            return;
        // Read before abort(), because the state the attempt was stuck in decides which cause is
        // reported.
        const bool lookup = m_socket->state() == TcpClient::State::HostLookup;
        m_socket->abort();
        if (lookup)
            fail(Cause::HostNotFound,
                 QStringLiteral("host not found: %1 (no answer to the lookup within %2 ms)")
                     .arg(m_address.host)
                     .arg(m_connectTimeoutMs));
        else
            fail(Cause::TimedOut, QStringLiteral("timed out after %1 ms").arg(m_connectTimeoutMs));
    });
    m_testTimer = new QTimer(this);
    m_testTimer->setSingleShot(true);
    connect(m_testTimer, &QTimer::timeout, this, [this] { endTest(TestResult::NoAnswer, QStringLiteral("no reply")); });
}

NetTransport::~NetTransport()
{
    // Makes onError and onDisconnected return at once should abort() signal, so nothing is emitted
    // during destruction.
    m_closing = true;
    if (m_socket)
        m_socket->abort();
}

bool NetTransport::isOpen() const { return m_socket && m_connected; }

bool NetTransport::isConnecting() const
{
    return m_socket && !m_connected && m_socket->state() != TcpClient::State::Unconnected;
}

void NetTransport::open()
{
    // Drops any earlier socket and ends a running test, so a transport never has two connections.
    close();
    m_cause = Cause::None;
    m_error.clear();
    m_lost = false;
    m_socket = new TcpClient(this);
    connect(m_socket, &TcpClient::connected, this, &NetTransport::onConnected);
    connect(m_socket, &TcpClient::errorOccurred, this, &NetTransport::onError);
    connect(m_socket, &TcpClient::disconnected, this, &NetTransport::onDisconnected);
    connect(m_socket, &TcpClient::readyRead, this, &NetTransport::onReadable);
    // Started before connecting, so that a failure reported at once finds a running timer to stop.
    m_connectTimer->start(m_connectTimeoutMs);
    m_socket->connectToHost(m_address.host, m_address.port);
}

bool NetTransport::openAndWait()
{
    open();
    if (!m_socket)
        return false;
    // The attempt may already have been settled by a signal during open(); then there is nothing
    // to wait for.
    if (!m_connected && m_cause == Cause::None && !m_socket->waitForConnected(m_connectTimeoutMs)) {
        // A cause set during the wait means onError has already reported the failure; handling it
        // again would emit failed() twice.
        if (m_cause == Cause::None) {
            const bool lookup = m_socket->state() == TcpClient::State::HostLookup;
            const auto error = m_socket->error();
            m_connectTimer->stop();
            m_socket->abort();
            if (error == TcpClient::Error::TimedOut || error == TcpClient::Error::None)
                fail(lookup ? Cause::HostNotFound : Cause::TimedOut,
                     lookup ? QStringLiteral("host not found: %1 (no answer to the lookup within %2 ms)")
                                  .arg(m_address.host)
                                  .arg(m_connectTimeoutMs)
                            : QStringLiteral("timed out after %1 ms").arg(m_connectTimeoutMs));
            else
                onError();
        }
    }
    return m_connected;
}

void NetTransport::close()
{
    m_connectTimer->stop();
    if (m_testing)
        endTest(TestResult::Failed, QStringLiteral("closed"));
    if (m_socket) {
        m_closing = true;
        // Cuts the old socket's signals to this object, so a late one can't be taken for the next
        // connection's.
        m_socket->disconnect(this);
        m_socket->abort();
        // Deleted later, since close() may be running inside a slot called by this very socket.
        m_socket->deleteLater();
        m_socket = nullptr;
        m_closing = false;
    }
    // m_cause, m_error and m_lost are left alone, so the reason can still be asked for after
    // close().
    m_connected = false;
    m_in.clear();
    m_framer.clear();
    m_awaited.reset();
}

void NetTransport::fail(Cause cause, const QString &text)
{
    m_connectTimer->stop();
    // Stored before anything is emitted, so receivers of testDone() and failed() can read the
    // reason.
    m_cause = cause;
    m_error = text;
    if (m_testing)
        endTest(TestResult::Failed, text);
    emit failed();
}

void NetTransport::onConnected()
{
    m_connectTimer->stop();
    // A request waits for no other to fill a segment; a dead peer is found even while idle.
    m_socket->setLowDelayAndKeepAlive();
    m_connected = true;
    m_lost = false;
    m_cause = Cause::None;
    m_error.clear();
    // Leftovers of an earlier connection must not be joined to the new stream, and no request is
    // awaited on it yet.
    m_in.clear();
    m_framer.clear();
    m_awaited.reset();
    emit opened();
    // A test begun while the connection was still being made left its request here to be sent now.
    if (m_testing && !m_testRequest.isEmpty())
        write(m_testRequest);
}

void NetTransport::onError()
{
    if (!m_socket || m_closing)
        return;
    const auto error = m_socket->error();
    Cause cause = Cause::Other;
    QString text;
    switch (error) {
    case TcpClient::Error::Refused:
        cause = Cause::Refused;
        text = QStringLiteral("connection refused");
        break;
    case TcpClient::Error::HostNotFound:
        cause = Cause::HostNotFound;
        text = QStringLiteral("host not found: %1").arg(m_address.host);
        break;
    case TcpClient::Error::TimedOut:
        cause = Cause::TimedOut;
        text = QStringLiteral("timed out after %1 ms").arg(m_connectTimeoutMs);
        break;
    case TcpClient::Error::Unreachable:
        cause = Cause::Unreachable;
        text = QStringLiteral("network unreachable (%1)").arg(m_socket->errorString());
        break;
    case TcpClient::Error::Closed:
        cause = Cause::Closed;
        text = QStringLiteral("connection closed by %1").arg(m_address.hostPort());
        break;
    default: text = m_socket->errorString(); break;
    }
    if (m_connected) {
        // onDisconnected follows: it tells.
        m_cause = cause;
        m_error =
            cause == Cause::Other ? QStringLiteral("connection to %1 lost: %2").arg(m_address.hostPort(), text) : text;
        return;
    }
    // The socket is connected although onConnected has not run yet, so the attempt is not counted
    // as failed.
    if (m_socket->state() == TcpClient::State::Connected)
        return;
    m_socket->abort();
    fail(cause, text);
}

void NetTransport::onDisconnected()
{
    // A socket that closes without ever having connected is a failed attempt, which fail()
    // reports, not a lost connection.
    if (m_closing || !m_connected)
        return;
    onReadable(); // what came before the close is still the peer's
    m_connected = false;
    m_lost = true;
    // Keeps a more exact cause that onError stored just before.
    if (m_cause == Cause::None) {
        m_cause = Cause::Closed;
        m_error = QStringLiteral("connection closed by %1").arg(m_address.hostPort());
    }
    // Ended only after the last bytes were read, so a test reply that came along with the close
    // still counts.
    if (m_testing)
        endTest(TestResult::Failed, m_error);
    emit connectionLost();
}

void NetTransport::onReadable()
{
    if (!m_socket)
        return;
    const QByteArray bytes = m_socket->readAll();
    if (bytes.isEmpty())
        return;
    // Remembered to tell whether anything usable was added: junk and unawaited frames alone raise
    // no readyRead.
    const qsizetype before = m_in.size();
    if (!isModbusTcp()) {
        emit wireReceived(bytes);
        m_in.append(bytes);
    } else {
        QByteArray junk;
        const QList<mbap::Adu> frames = m_framer.feed(bytes, &junk);
        if (!junk.isEmpty()) {
            emit wireReceived(junk);
            emit discarded(junk, QStringLiteral("not a Modbus TCP frame"));
        }
        for (const mbap::Adu &a : frames) {
            emit wireReceived(a.wire);
            // With 7 awaited, a frame 7 is taken and the wait cleared, so a second 7 is discarded
            // as awaited by no request; a frame 6 coming first is discarded and 7 stays awaited.
            if (m_awaited && a.transaction == *m_awaited) {
                m_awaited.reset();
                m_in.append(mbap::ToRtu(a));
            } else if (m_awaited) {
                emit discarded(a.wire,
                               QStringLiteral("transaction %1 where %2 is awaited").arg(a.transaction).arg(*m_awaited));
            } else {
                emit discarded(a.wire, QStringLiteral("transaction %1: no request awaits it").arg(a.transaction));
            }
        }
    }
    if (m_in.size() == before)
        return;
    if (m_testing) {
        const Request r = Request::Read(Request::FromBytes(m_testRequest).station, comm::StationAddress.reg, 1);
        const ReplyMatch m = MatchReply(r, m_in);
        if (m.answer == ReplyMatch::Valid) {
            endTest(TestResult::Answered, QString());
        } else if (m.answer == ReplyMatch::Exception) {
            // In Modbus these two codes come from a gateway that can't reach the device, so the
            // module itself did not answer. Any other exception proves that it did.
            const bool gateway = m.exceptionCode == 0x0A || m.exceptionCode == 0x0B;
            endTest(gateway ? TestResult::NoAnswer : TestResult::Answered,
                    QStringLiteral("exception %1").arg(m.exceptionCode, 2, 16, QLatin1Char('0')).toUpper());
        }
        // Without a full match the bytes stay in m_in, to be judged again with the next ones until
        // the test timer ends the wait.
        return;
    }
    emit readyRead();
}

bool NetTransport::write(const QByteArray &frame)
{
    if (!isOpen())
        return false;
    QByteArray wire = frame;
    if (isModbusTcp()) {
        // Kept in a local until the frame is accepted: a refused frame neither uses up an id nor
        // displaces the awaited one. After 65535 the id wraps to 0.
        const std::uint16_t tid = std::uint16_t(m_tid + 1);
        const auto adu = mbap::FromRtu(tid, frame);
        if (!adu)
            return false;
        m_tid = tid;
        m_awaited = tid; // an earlier reply that comes now is late
        wire = *adu;
    }
    if (!m_socket->write(wire))
        return false;
    emit wireSent(wire);
    return true;
}

QByteArray NetTransport::read(qint64 max)
{
    const QByteArray out = m_in.left(max);
    m_in.remove(0, out.size());
    return out;
}

QByteArray NetTransport::readAll()
{
    QByteArray out;
    // Hands the buffer over without copying and leaves m_in empty.
    out.swap(m_in);
    return out;
}

void NetTransport::poll()
{
    if (!m_socket)
        return;
    // The system is asked only when the client holds nothing; bytes it already holds are taken
    // straight away, even after the connection has gone.
    if (m_connected && m_socket->bytesAvailable() == 0)
        m_socket->pollNow();
    else if (m_socket->bytesAvailable() > 0)
        onReadable();
}

void NetTransport::testRead(std::uint8_t station, int ms)
{
    // The earlier test gets its own testDone() before its request and timer are replaced.
    if (m_testing)
        endTest(TestResult::Failed, QStringLiteral("a new test"));
    // Must come before m_testing is set: open() calls close(), which would end the new test at
    // once.
    if (!isOpen() && !isConnecting())
        open(); // the request goes once connected
    m_testing = true;
    m_testRequest = Request::Read(station, comm::StationAddress.reg, 1).frame();
    m_in.clear();
    // The time runs from here, so it includes any connecting still to be done.
    m_testTimer->start(ms);
    // Still connecting, the request is left to onConnected.
    if (isOpen())
        write(m_testRequest);
}

void NetTransport::endTest(TestResult result, const QString &why)
{
    if (!m_testing)
        return;
    // All test state is cleared before testDone(), so a receiver may start the next test from its
    // slot.
    m_testing = false;
    m_testTimer->stop();
    m_testRequest.clear();
    m_in.clear();
    emit testDone(result, why);
}

} // namespace kvt
