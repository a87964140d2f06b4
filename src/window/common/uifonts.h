// The program's fonts: "宋体" (SimSun on Windows); elsewhere the system falls back to an installed CJK font.
#pragma once

#include <QFont>

namespace kvt {

QFont SongFont(double pointSize, bool bold = false);

} // namespace kvt
