// What opening a port answers: the session's OpenComm, detection and the command line's link.
#pragma once

#include <QtGlobal>

namespace kvt {

enum OpenResult : qint32 {
    OpenOk = 0,
    OpenFailed = 1,      // the port is absent or refused its settings
    OpenAlreadyOpen = 2, // nothing changes
    OpenRateRefused = 3, // the rate is not in the baud table
};

} // namespace kvt
