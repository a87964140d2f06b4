// What opening a port answers: the session's OpenComm, detection and the command line's link.
#pragma once

#include "serial/siolib.h"

#include <QtGlobal>

namespace kvt {

enum OpenResult : qint32 {
    OpenOk = 0,
    OpenFailed = 1,      // the port is absent or refused its settings
    OpenAlreadyOpen = 2, // nothing changes
    OpenRateRefused = 3, // the rate is not in the baud table
};

// Why an open failed, reported beside the result so that the window and the command line
// can tell the user.
enum class OpenCause {
    None,         // opened
    RateRefused,  // the rate is not in the baud table
    NoSuchPort,   // the port does not exist (any more)
    InUse,        // another program holds it, or the session already has it open
    AccessDenied, // the system refuses access
    Other,        // a setting refused, or any other failure
    // A network port's connection was not made.
    ConnectionRefused,
    HostNotFound,
    ConnectTimeout,
    NetworkUnreachable,
};

// The cause behind a failed sio_open's result.
inline OpenCause OpenCauseOfSioOpen(int result)
{
    switch (result) {
    case 0: return OpenCause::None;
    case sio::ERR_BADPORT: return OpenCause::NoSuchPort;
    case sio::ERR_INUSE: return OpenCause::InUse;
    case sio::ERR_ACCESS: return OpenCause::AccessDenied;
    default: return OpenCause::Other;
    }
}

} // namespace kvt
