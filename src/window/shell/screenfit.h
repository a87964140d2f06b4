// Fitting the main window's fixed client area to the screen: where the screen's available
// area is too small for the window with its frame, the content goes into a scroll area and the
// window takes the room there is. On a wide but low screen the monitor first moves beside the
// frames. Also where a second window opens beside the main one.
#pragma once

#include <QList>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>
#include <optional>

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

// A screen at least this wide takes the monitor beside the frames when it is too low for the window.
inline constexpr int kSideBySideWidth = 1200;

// The main window as built, in its client coordinates.
struct BuiltLayout
{
    QSize client;         // its client size
    QRect frames;         // the frames, port panel included
    QRect held;           // everything but the monitor and its button
    QRect monitor, clear; // the monitor and its "CLR"
};

struct SideBySide
{
    QSize client;  // the window's new client size
    QRect monitor; // right of the frames, as high as they are, to the window's right margin
    QRect clear;   // "CLR", placed on the monitor as it is in the window as built
};

// Nothing when the window fits as built or the screen is narrow. Where even the frames are too
// high for the screen, the width leaves room for the scroll bar.
std::optional<SideBySide> PlanSideBySide(const BuiltLayout &built, const QRect &available, const QMargins &frame,
                                         int bar);

// Where a window of the given outer size (frame included) opens: inside the available area and
// clear of every keepClear rectangle, covering as little of owner as it can, then as near to it,
// as level with its top and as far right as it can be; where no place is clear, with its
// top-left at fallback, kept on the screen. Returns the outer top-left.
QPoint PlaceWindow(const QSize &outer, const QRect &available, const QList<QRect> &keepClear, const QRect &owner,
                   const QPoint &fallback);

} // namespace kvt
