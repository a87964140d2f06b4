// Fitting the main window's fixed client area to the screen: where the screen's available
// area is too small for the window with its frame, the content goes into a scroll area and the
// window takes the room there is.
#pragma once

#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

class QScrollArea;
class QWidget;

namespace kvt {

// Room the window system's frame takes around a client area (title bar and borders): the
// window is placed before it is shown, when the real frame is not known yet.
inline constexpr QMargins kFrameAllowance{8, 31, 8, 8};

struct WindowFit
{
    bool scrolled = false; // the content sits in a scroll area
    QSize client;          // the window's client size
    QPoint position;       // where the window (its frame's top-left) goes
};

// content: the fixed client size; bar: a scroll bar's thickness.
WindowFit FitWindow(const QSize &content, const QRect &available, const QMargins &frame, int bar);

// Applies the fit to a window whose content is placed directly on it: sizes and places it and,
// when the content does not fit, moves the content into a scroll area (object name
// "mainScroll"), which is returned; nullptr when the window stays as it is.
QScrollArea *FitToScreen(QWidget &window, const QRect &available, const QMargins &frame = kFrameAllowance);

} // namespace kvt
