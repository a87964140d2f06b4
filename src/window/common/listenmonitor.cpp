#include "window/common/listenmonitor.h"

#include "protocol/codec.h"
#include "protocol/monitortags.h"
#include "protocol/trafficdecode.h"

#include <QCoreApplication>

namespace kvt {

ListenMonitor::ListenMonitor(cComm &comm, ILocalClock &clock, std::function<void(const QString &)> log,
                             std::function<bool()> showDecoded, QObject *parent)
    : QObject(parent)
    , m_comm(comm)
    , m_clock(clock)
    , m_log(std::move(log))
    , m_showDecoded(std::move(showDecoded))
{
    connect(&m_comm, &cComm::OnReceive, this, &ListenMonitor::onReceive);
}

void ListenMonitor::start()
{
    m_framer = listen::Framer{};
    if (m_comm.DataLen() > 0)
        m_comm.GetData(); // bytes from before: no part of what is heard
    m_active = true;
}

void ListenMonitor::stop()
{
    if (!m_active)
        return;
    onReceive();
    m_active = false;
    show(m_framer.finish());
}

void ListenMonitor::onReceive()
{
    if (!m_active || m_comm.DataLen() <= 0)
        return;
    show(m_framer.feed(m_comm.GetData()));
}

void ListenMonitor::show(const QList<listen::Heard> &heard)
{
    if (!m_log)
        return;
    const QString time = m_clock.now().time().toString(QStringLiteral("hh:mm:ss.zzz"));
    for (const listen::Heard &h : heard) {
        switch (h.kind) {
        case listen::Heard::RequestFrame:
            m_log(tr("监听: ") + time + QLatin1Char(' ') + tr("请求") + QLatin1Char(' ') + GetHEXString(h.bytes));
            break;
        case listen::Heard::ReplyFrame:
            m_log(tr("监听: ") + time + QLatin1Char(' ') + tr("应答") + QLatin1Char(' ') + GetHEXString(h.bytes));
            if (h.request && m_showDecoded && m_showDecoded()) {
                if (const auto line = traffic::DecodeExchange(*h.request, h.bytes, traffic::Words::Window))
                    m_log(QCoreApplication::translate("kvt::cTransaction", "解码: ") + *line);
            }
            break;
        // The cycle's own lines for bytes that answer nothing and a request left unanswered.
        case listen::Heard::Noise:
            m_log(monitor::Text(monitor::kDiscarded) + QStringLiteral("\r\n") + GetHEXString(h.bytes));
            break;
        case listen::Heard::NoReply: m_log(tr("无应答")); break;
        }
    }
}

} // namespace kvt
