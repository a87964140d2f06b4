/*
 * Paints the window icon and the splash background with QPainter, and keeps each result so that
 * repeated requests cost no drawing. The icon stays in a static pointer until the application
 * object goes; splash pictures sit in Qt's pixmap cache, one per size. Drawing a splash asks for
 * the icon too, so it may be what first creates it. Both need a running GUI application, since
 * they work on QPixmap.
 */
#include "window/shell/artwork.h"

#include "window/common/uifonts.h"

#include <QCoreApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QRadialGradient>
#include <QtMath>

namespace kvt {

namespace {

// A thermometer in a rounded square, scaled to a square of side s.
void drawIcon(QPainter &p, int s)
{
    p.setRenderHint(QPainter::Antialiasing);
    // Shapes are laid out on a 32-unit grid: at s = 48, u is 1.5 and the corner radius of 6 units
    // becomes 9 pixels.
    const qreal u = s / 32.0;
    QLinearGradient bg(0, 0, 0, s);
    bg.setColorAt(0, QColor(24, 86, 168));
    bg.setColorAt(1, QColor(10, 40, 96));
    p.setPen(Qt::NoPen);
    p.setBrush(bg);
    p.drawRoundedRect(QRectF(0.5 * u, 0.5 * u, 31 * u, 31 * u), 6 * u, 6 * u);

    p.setBrush(Qt::white);
    p.drawRoundedRect(QRectF(13 * u, 4 * u, 6 * u, 18 * u), 3 * u, 3 * u);
    p.drawEllipse(QPointF(16 * u, 24 * u), 5 * u, 5 * u);
    // Red goes over the white and is smaller, which leaves the white as a rim: 5 - 3.6 = 1.4 units
    // around the bulb. The column ends at 23, inside the bulb's top at 20.4, so no gap shows.
    p.setBrush(QColor(220, 40, 40));
    p.drawRect(QRectF(14.6 * u, 11 * u, 2.8 * u, 12 * u));
    p.drawEllipse(QPointF(16 * u, 24 * u), 3.6 * u, 3.6 * u);

    p.setPen(QPen(Qt::white, 1.2 * u));
    for (int i = 0; i < 4; ++i)
        p.drawLine(QPointF(21 * u, (7 + 3.5 * i) * u), QPointF(24 * u, (7 + 3.5 * i) * u));
}

} // namespace

QIcon AppIcon()
{
    // Drawn once: each window and the splash ask for it. Its pixmaps go with the application.
    static QIcon *icon = nullptr;
    if (!icon) {
        icon = new QIcon;
        for (int s : {16, 24, 32, 48, 64}) {
            QPixmap pm(s, s);
            // A new QPixmap has undefined contents; unfilled, the corners outside the rounded
            // square could show garbage.
            pm.fill(Qt::transparent);
            QPainter p(&pm);
            drawIcon(p, s);
            p.end();
            icon->addPixmap(pm);
        }
        // Runs as the application object is destroyed. The null lets a later application in the
        // same process draw the icon anew.
        qAddPostRoutine([] {
            delete icon;
            icon = nullptr;
        });
    }
    return *icon;
}

namespace {

QPixmap drawSplash(int width, int height)
{
    QPixmap pm(width, height);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);

    QLinearGradient bg(0, 0, width, height);
    bg.setColorAt(0, QColor(8, 36, 84));
    bg.setColorAt(0.6, QColor(16, 78, 140));
    bg.setColorAt(1, QColor(20, 120, 150));
    p.fillRect(pm.rect(), bg);

    QRadialGradient glow(width * 0.72, height * 0.30, width * 0.5);
    glow.setColorAt(0, QColor(255, 255, 255, 60));
    glow.setColorAt(1, QColor(255, 255, 255, 0));
    p.fillRect(pm.rect(), glow);

    // A faint grid and two temperature traces, one per channel.
    p.setPen(QPen(QColor(255, 255, 255, 28), 1));
    for (int x = 0; x < width; x += 40)
        p.drawLine(x, 0, x, height);
    for (int y = 0; y < height; y += 40)
        p.drawLine(0, y, width, y);
    const QColor traces[] = {QColor(255, 170, 60, 200), QColor(120, 230, 255, 200)};
    for (int ch = 0; ch < 2; ++ch) {
        QPainterPath path;
        for (int x = 0; x <= width; x += 4) {
            const qreal t = x / qreal(width);
            // y grows downwards, so subtracting makes the trace climb: channel 0 starts at 0.62 of
            // the height and levels off near 0.45, with a 6-pixel ripple.
            const qreal y =
                height * (0.62 + 0.07 * ch) - height * 0.18 * (1 - qExp(-3.2 * t)) + 6 * qSin(t * 23 + ch * 1.7);
            if (x == 0)
                path.moveTo(x, y);
            else
                path.lineTo(x, y);
        }
        p.setPen(QPen(traces[ch], 3));
        p.setBrush(Qt::NoBrush);
        p.drawPath(path);
    }

    // The module's name.
    p.setPen(Qt::white);
    QFont big = SongFont(54, true);
    p.setFont(big);
    p.drawText(QRect(60, 120, width - 120, 110), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("KVT-4410"));
    p.setFont(SongFont(26));
    p.drawText(QRect(64, 230, width - 120, 60), Qt::AlignLeft | Qt::AlignVCenter,
               QCoreApplication::translate("kvt::frmSplash", "两通道温度变送模块"));
    p.setPen(QColor(200, 225, 255));
    p.setFont(SongFont(14));
    p.drawText(QRect(66, 292, width - 120, 40), Qt::AlignLeft | Qt::AlignVCenter,
               QCoreApplication::translate("kvt::frmSplash", "Modbus RTU · 调试软件"));

    QPixmap icon = AppIcon().pixmap(96, 96);
    p.drawPixmap(width - 96 - 60, 130, icon);
    p.end();
    return pm;
}

} // namespace

QPixmap SplashPicture(int width, int height)
{
    // The picture never changes: drawn once, not for every splash (a test makes many).
    const QString key = QStringLiteral("kvt-splash-%1x%2").arg(width).arg(height);
    QPixmap pm;
    // The cache may drop or refuse a picture; pm is returned either way, at worst after another
    // drawing.
    if (!QPixmapCache::find(key, &pm)) {
        pm = drawSplash(width, height);
        QPixmapCache::insert(key, pm);
    }
    return pm;
}

} // namespace kvt
