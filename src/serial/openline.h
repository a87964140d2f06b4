// The steps of opening a port with its line settings, shared by the window's session and the
// command line. Each caller sets its own write time-out once the port is open.
#pragma once

#include "serial/openresult.h"
#include "serial/siolib.h"

namespace kvt {

// sio_open, then the baud code and mode word, no flow control, DTR and RTS on. OpenOk, or
// OpenFailed with the port closed again; *sioOpen (when given) gets what sio_open returned.
int OpenWithLineSettings(ISerialLib &lib, int port, int baudCode, int mode, int *sioOpen = nullptr);

} // namespace kvt
