#pragma once

#include "features/featureunit.h"

#include <QObject>

namespace kvt {

// Placeholder until the register group lands.
class LiveReadingsUnit : public QObject
{
    Q_OBJECT
public:
    explicit LiveReadingsUnit(const FeatureHost &host) : QObject(host.window) {}
};

} // namespace kvt
