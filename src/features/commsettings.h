#pragma once

#include "features/featureunit.h"

#include <QObject>

namespace kvt {

// Placeholder until the register group lands.
class CommSettingsUnit : public QObject
{
    Q_OBJECT
public:
    explicit CommSettingsUnit(const FeatureHost &host) : QObject(host.window) {}
};

} // namespace kvt
