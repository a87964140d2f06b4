#pragma once

#include "features/featureunit.h"

#include <QObject>

namespace kvt {

// Placeholder until the register group lands.
class InputChannelsUnit : public QObject
{
    Q_OBJECT
public:
    explicit InputChannelsUnit(const FeatureHost &host) : QObject(host.window) {}
};

} // namespace kvt
