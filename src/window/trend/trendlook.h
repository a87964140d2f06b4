// What the trend window's parts share: how each channel is named and drawn.
#pragma once

#include "window/trend/trendrecord.h"

#include <QColor>
#include <QString>

namespace kvt::trend {

inline const QString kChannelNames[kChannels] = {QStringLiteral("CH1"), QStringLiteral("CH2")};
inline const QColor kChannelColours[kChannels] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28)};

} // namespace kvt::trend
