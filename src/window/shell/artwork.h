// The window icon and the splash's background picture, drawn in code so that no binary
// files have to travel with the sources.
#pragma once

#include <QIcon>
#include <QPixmap>

namespace kvt {

QIcon AppIcon();
QPixmap SplashPicture(int width, int height);

} // namespace kvt
