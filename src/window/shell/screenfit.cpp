/*
 * Works out window geometry as plain rectangles and applies it to widgets in a single place.
 * FitWindow() decides between centring and scrolling, and FitToScreen() carries out that answer,
 * moving the window's child widgets onto a page inside a scroll area when needed. PlanSideBySide()
 * and PlaceWindow() only calculate. Client sizes are compared with the screen after adding the
 * frame's margins, except in PlaceWindow(), whose size already includes the frame.
 */
#include "window/shell/screenfit.h"

#include <QApplication>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>
#include <algorithm>
#include <cstdlib>
#include <tuple>

namespace kvt {

WindowFit FitWindow(const QSize &content, const QRect &available, const QMargins &frame, int bar)
{
    WindowFit fit;
    const int frameW = frame.left() + frame.right();
    const int frameH = frame.top() + frame.bottom();
    if (content.width() + frameW <= available.width() && content.height() + frameH <= available.height()) {
        // As it always was: the client area centred on the screen.
        QRect r(QPoint(0, 0), content);
        r.moveCenter(available.center());
        fit.client = content;
        fit.position = r.topLeft();
        return fit;
    }
    const QSize room(available.width() - frameW, available.height() - frameH);
    // Content 1000x700 in a room of 1100x600 with a bar of 16 needs only the vertical bar: the
    // client becomes 1016x600. In a room 1010 wide the 1016 no longer fit, so both bars are needed
    // and the client is the whole room, 1010x600.
    bool needV = content.height() > room.height();
    bool needH = content.width() > room.width();
    // A scroll bar takes room from the other direction.
    if (needV && !needH)
        needH = content.width() + bar > room.width();
    if (needH && !needV)
        needV = content.height() + bar > room.height();
    const int w = needH ? room.width() : content.width() + (needV ? bar : 0);
    const int h = needV ? room.height() : content.height() + (needH ? bar : 0);
    // Something must be left to scroll through, however small the screen.
    fit.client = QSize(std::max(w, 4 * bar), std::max(h, 4 * bar));
    fit.scrolled = true;
    // The lower limit of 0 keeps the top-left corner inside the available area when the minimum
    // client size is larger than the screen.
    fit.position = QPoint(available.left() + std::max(0, (available.width() - fit.client.width() - frameW) / 2),
                          available.top() + std::max(0, (available.height() - fit.client.height() - frameH) / 2));
    return fit;
}

QScrollArea *FitToScreen(QWidget &window, const QRect &available, const QMargins &frame)
{
    const QSize content = window.size();
    const int bar = window.style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &window);
    const WindowFit fit = FitWindow(content, available, frame, bar);
    if (!fit.scrolled) {
        window.move(fit.position);
        return nullptr;
    }
    auto *page = new QWidget;
    page->setObjectName(QStringLiteral("mainPage"));
    page->setFixedSize(content);
    // In stacking order, so that what lies over another control ("CLR" on the monitor) still does.
    const QObjectList children = window.children();
    // Walks a copy of the child list, because setParent() takes each widget out of the window's
    // own list while the loop runs.
    for (QObject *o : children) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow())
            continue;
        const QRect g = w->geometry();
        // A child that was never shown also reports isHidden(); only the explicit flag tells that
        // it was hidden on purpose. This is read before setParent(), which itself hides the
        // widget.
        const bool hidden = w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
        w->setParent(page);
        w->setGeometry(g);
        w->setHidden(hidden);
    }
    auto *scroll = new QScrollArea(&window);
    scroll->setObjectName(QStringLiteral("mainScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The page keeps its full fixed size and is scrolled, never squeezed to the view.
    scroll->setWidgetResizable(false);
    scroll->setWidget(page);
    window.setFixedSize(fit.client);
    scroll->setGeometry(0, 0, fit.client.width(), fit.client.height());
    window.move(fit.position);
    return scroll;
}

std::optional<SideBySide> PlanSideBySide(const BuiltLayout &built, const QRect &available, const QMargins &frame,
                                         int bar)
{
    const int frameW = frame.left() + frame.right();
    const int frameH = frame.top() + frame.bottom();
    const bool fits =
        built.client.width() + frameW <= available.width() && built.client.height() + frameH <= available.height();
    if (fits || available.width() < kSideBySideWidth)
        return std::nullopt;
    // The frames' own margin from the window's edge, kept all round.
    const int gap = built.frames.left();
    // QRect::bottom() is the last row inside, hence the 1: held ending at row 499 with a gap of 8
    // gives a height of 508.
    const int height = built.held.bottom() + 1 + gap;
    const bool low = height + frameH > available.height();
    // With the bar's width held back, FitWindow() finds this client plus the bar exactly as wide
    // as the room, and so adds no horizontal bar.
    const int width = available.width() - frameW - (low ? bar : 0);
    const int left = built.held.right() + 1 + gap;
    // A monitor squeezed much narrower than its own width would show less than the scroll area.
    if (width - gap - left < built.monitor.width() / 2)
        return std::nullopt;
    SideBySide s;
    s.client = QSize(width, height);
    s.monitor = QRect(left, built.frames.top(), width - gap - left, built.frames.height());
    // The button keeps its offset from the monitor's top-right corner, since the monitor's width
    // changes and its left edge is no guide.
    const QPoint fromMonitor = built.clear.topRight() - built.monitor.topRight();
    s.clear = QRect(QPoint(0, 0), built.clear.size());
    s.clear.moveTopRight(s.monitor.topRight() + fromMonitor);
    return s;
}

QPoint PlaceWindow(const QSize &outer, const QRect &available, const QList<QRect> &keepClear, const QRect &owner,
                   const QPoint &fallback)
{
    // Bounding the size to the screen also keeps the lower limit of the final clamps from passing
    // the upper one.
    const QSize size = outer.boundedTo(available.size());
    // Places worth trying: against the screen's edges, beside each rectangle to keep clear and
    // beside or aligned with the owner.
    QList<int> xs{available.left(), available.right() + 1 - size.width(), owner.left()};
    QList<int> ys{available.top(), available.bottom() + 1 - size.height(), owner.top()};
    QList<QRect> edges = keepClear;
    edges << owner;
    for (const QRect &r : std::as_const(edges)) {
        xs << r.right() + 1 << r.left() - size.width();
        ys << r.bottom() + 1 << r.top() - size.height();
    }
    // Covering least of the owner, then nearest to it, level with its top, on its right.
    const auto gap = [&owner](const QRect &c) {
        // Zero where the two spans touch or overlap. An owner ending at column 499 and a candidate
        // starting at 510 are 10 apart.
        const int dx = std::max({0, c.left() - owner.right() - 1, owner.left() - c.right() - 1});
        const int dy = std::max({0, c.top() - owner.bottom() - 1, owner.top() - c.bottom() - 1});
        return dx + dy;
    };
    std::optional<QRect> best;
    std::tuple<qint64, int, int, int> bestKey;
    for (int y : std::as_const(ys)) {
        for (int x : std::as_const(xs)) {
            const QRect c(QPoint(x, y), size);
            if (!available.contains(c))
                continue;
            if (std::any_of(keepClear.begin(), keepClear.end(), [&c](const QRect &r) { return r.intersects(c); }))
                continue;
            const QRect over = c & owner;
            // Tuples compare from the left, so a later entry only breaks ties in the earlier ones.
            // The x is negated to make the rightmost place the smallest key.
            const auto key =
                std::make_tuple(qint64(over.width()) * over.height(), gap(c), std::abs(y - owner.top()), -x);
            if (!best || key < bestKey) {
                best = c;
                bestKey = key;
            }
        }
    }
    if (best)
        return best->topLeft();
    return QPoint(std::clamp(fallback.x(), available.left(), available.right() + 1 - size.width()),
                  std::clamp(fallback.y(), available.top(), available.bottom() + 1 - size.height()));
}

} // namespace kvt
