// The PC's local date and time, injected so tests can fix the moment.
#pragma once

#include <QDateTime>

namespace kvt {

class ILocalClock
{
public:
    virtual ~ILocalClock() = default;
    virtual QDateTime now() = 0;
};

class SystemLocalClock : public ILocalClock
{
public:
    QDateTime now() override { return QDateTime::currentDateTime(); }
};

} // namespace kvt
