#include "services/timer.h"

namespace kvt {

QtTimer::QtTimer(QObject *parent, Qt::TimerType type)
    : ITimer(parent)
{
    m_timer.setTimerType(type);
    connect(&m_timer, &QTimer::timeout, this, &ITimer::timeout);
}

ITimerSource &QtTimers()
{
    static QtTimerSource source;
    return source;
}

} // namespace kvt
