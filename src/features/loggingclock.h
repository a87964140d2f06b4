#pragma once

#include "features/featureunit.h"
#include "features/localclock.h"

#include <QObject>

namespace kvt {

// Placeholder until the register group lands.
class LoggingClockUnit : public QObject
{
    Q_OBJECT
public:
    LoggingClockUnit(const FeatureHost &host, ILocalClock &clock) : QObject(host.window) { (void)clock; }
};

} // namespace kvt
