// What every register-group unit gets from the window: the window itself (controls placed on
// it directly hang from it) and the request/reply cycle. Each unit names the frames it fills,
// as typed references, in a struct of its own.
#pragma once

#include "window/common/transaction.h"

#include <QComboBox>
#include <QGroupBox>
#include <QWidget>

namespace kvt {

struct FeatureHost
{
    QWidget &window;
    cTransaction &tx; // PendingCommand, SendHexCommand, decoder registry, message boxes
};

} // namespace kvt
