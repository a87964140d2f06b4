/*
 * Builds a font from a size and weight, naming three families in order of preference as fallbacks.
 */
#include "window/common/uifonts.h"

#include <QStringList>

namespace kvt {

QFont SongFont(double pointSize, bool bold)
{
    QFont f;
    f.setFamilies({QStringLiteral("宋体"), QStringLiteral("SimSun"), QStringLiteral("WenQuanYi Zen Hei")});
    f.setPointSizeF(pointSize);
    f.setBold(bold);
    return f;
}

} // namespace kvt
