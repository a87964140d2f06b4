#include "window/shell/screenfit.h"

#include <QApplication>
#include <QScrollArea>
#include <QStyle>
#include <QWidget>
#include <algorithm>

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
    for (QObject *o : children) {
        auto *w = qobject_cast<QWidget *>(o);
        if (!w || w->isWindow())
            continue;
        const QRect g = w->geometry();
        const bool hidden = w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide);
        w->setParent(page);
        w->setGeometry(g);
        w->setHidden(hidden);
    }
    auto *scroll = new QScrollArea(&window);
    scroll->setObjectName(QStringLiteral("mainScroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(false);
    scroll->setWidget(page);
    window.setFixedSize(fit.client);
    scroll->setGeometry(0, 0, fit.client.width(), fit.client.height());
    window.move(fit.position);
    return scroll;
}

} // namespace kvt
