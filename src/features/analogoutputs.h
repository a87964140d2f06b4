#pragma once

#include "features/featureunit.h"

#include <QObject>

namespace kvt {

// Placeholder until the register group lands.
class AnalogOutputsUnit : public QObject
{
    Q_OBJECT
public:
    explicit AnalogOutputsUnit(const FeatureHost &host) : QObject(host.window) {}
};

} // namespace kvt
