// Test doubles: a scripted serial library, a stepped tick counter and a message recorder.
#pragma once

#include "services/messagesink.h"
#include "serial/siolib.h"
#include "services/tickcounter.h"

#include <QByteArray>
#include <QDebug>
#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

namespace kvt::test {

class SteppedTicks : public ITickCounter
{
public:
    std::uint32_t now = 0;
    std::uint32_t GetTickCount() override { return now; }
    void advance(std::uint32_t ms) { now += ms; }
};

struct RecordedMessage
{
    QString text;
    QString title;
    MsgIcon icon;
};

class RecordingMessageSink : public IMessageSink
{
public:
    QList<RecordedMessage> messages;
    void show(const QString &text, const QString &title, MsgIcon icon) override
    {
        messages.append({text, title, icon});
    }
    QStringList texts() const
    {
        QStringList out;
        for (const auto &m : messages)
            out << m.text;
        return out;
    }
    void clear() { messages.clear(); }
};

// Records every call; ports in `present` open, others fail. Reads come from a script per port.
class FakeSerialLib : public ISerialLib
{
public:
    struct Call
    {
        QString op;
        int port;
        int a;
        int b;
        bool operator==(const Call &o) const { return op == o.op && port == o.port && a == o.a && b == o.b; }
    };

    QSet<int> present;              // ports that open; others give ERR_BADPORT, ports already open ERR_INUSE
    QMap<int, int> refuse;          // present port -> what its sio_open gives (ERR_ACCESS, ERR_INUSE, ...)
    std::optional<QSet<int>> table; // the numbers the port table names; none: every number
    QSet<int> openPorts;
    QMap<QString, int> failOp; // op name -> result to return instead of 0 (e.g. "sio_DTR" -> -8)
    QList<Call> calls;
    QList<QByteArray> written; // one element per sio_write
    QList<int> writeTimeoutsDuringWrite;
    std::deque<QByteArray> reads; // each sio_read takes the front element (empty = nothing arrived)
    int readError = 0;            // when non-zero, sio_read returns it
    QSet<int> hungUp;             // ports whose device goes once their reads are used up
    QSet<int> dropped;            // network ports whose connection drops once their reads are used up
    QMap<int, int> baud;          // port -> rate reported by sio_getbaud
    QMap<int, int> writeTimeout;
    int lastSpeedCode = -1;
    int lastMode = -1;
    QMap<int, QString> devices; // port -> device path the layer names
    int rescans = 0;            // table rescans done (refused ones not counted)

    int count(const QString &op) const;
    void queueRead(const QByteArray &bytes) { reads.push_back(bytes); }
    // The device goes away: after the bytes queued so far, one read says so and the port is closed.
    void hangUp(int port) { hungUp.insert(port); }

    int sio_open(int port) override;
    int sio_close(int port) override;
    int sio_ioctl(int port, int speedCode, int mode) override;
    int sio_flowctrl(int port, int mode) override;
    int sio_DTR(int port, int mode) override;
    int sio_RTS(int port, int mode) override;
    int sio_getbaud(int port) override;
    int sio_GetWriteTimeouts(int port, int &totalTimeout) override;
    int sio_SetWriteTimeouts(int port, int totalTimeout) override;
    int sio_write(int port, const char *buf, int len) override;
    int sio_read(int port, char *buf, int len) override;
    bool rescanPorts() override;
    QString portDevice(int port) const override { return devices.value(port); }
    bool portInTable(int port) const override { return !table || table->contains(port); }

    // Network ports: url -> the number networkPort answers (its device is the url).
    QMap<QString, int> network;
    // What takeWire makes of the latest write (sent) or of the reads since the last take; none:
    // the bytes are the wire's.
    std::function<QByteArray(const QByteArray &bytes, bool sent)> wire;
    int networkPort(const QString &url) override;
    PortKind portKind(int port) const override;
    ConnectFailure failure = ConnectFailure::Other; // what connectFailure() says
    ConnectFailure connectFailure() const override { return failure; }
    QByteArray takeWire(int port, bool sent) override;

private:
    int result(const QString &op) const { return failOp.value(op, 0); }
    QByteArray m_wireRead;
};

inline QDebug operator<<(QDebug d, const FakeSerialLib::Call &c)
{
    QDebugStateSaver saver(d);
    d.nospace() << c.op << '(' << c.port << ',' << c.a << ',' << c.b << ')';
    return d;
}

// The monitor's text as lines (CR, LF or CR LF ends a line), without empty ones.
QStringList MonitorLines(QString text);
// Detection's progress lines as the monitor shows them.
QString DetectStartLine(int port, int rate);
QString DetectEndLine(int port, int rate, bool ok);

// Bytes from hex text, for readable test tables ("01 03 02 00 05").
QByteArray hex(const QString &text);
// The same with the CRC appended.
QByteArray frame(const QString &text);

} // namespace kvt::test
