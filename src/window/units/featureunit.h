// What every register-group unit gets from the window: the window (its frames are found by
// object name), the request/reply cycle, and the window's channel selector.
#pragma once

#include "window/common/transaction.h"

#include <QComboBox>
#include <QGroupBox>
#include <QWidget>

namespace kvt {

struct FeatureHost
{
    QWidget *window;   // parent of the frames; controls placed on the window itself go here
    cTransaction *tx;  // PendingCommand, SendHexCommand, decoder registry, message boxes
    QComboBox *CHx;    // channel selector: 0 CH1, 1 CH2, -1 none chosen

    QGroupBox *frame(const char *name) const { return window->findChild<QGroupBox *>(QLatin1String(name)); }
};

} // namespace kvt
