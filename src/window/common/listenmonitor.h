// Listening to a line this tool does not drive: what the session reads is framed by length and
// CRC (not by the cycle's silence, which a busy line never gives) and each frame becomes a
// monitor line with the time it was heard.
#pragma once

#include "protocol/listenframer.h"
#include "serial/ccomm.h"
#include "services/localclock.h"

#include <QList>
#include <QObject>
#include <QString>
#include <functional>

namespace kvt {

class ListenMonitor : public QObject
{
    Q_OBJECT
public:
    // log appends a monitor line; showDecoded says whether "显示解码" is ticked.
    ListenMonitor(cComm &comm, ILocalClock &clock, std::function<void(const QString &)> log,
                  std::function<bool()> showDecoded, QObject *parent = nullptr);

    // From now on every byte the session reads is heard; nothing is ever written.
    void start();
    // What is left is noise, and a request still waiting has no reply.
    void stop();
    bool active() const { return m_active; }

private:
    void onReceive();
    void show(const QList<listen::Heard> &heard);

    cComm &m_comm;
    ILocalClock &m_clock;
    std::function<void(const QString &)> m_log;
    std::function<bool()> m_showDecoded;
    listen::Framer m_framer;
    bool m_active = false;
};

} // namespace kvt
