/*
 * Opens a port and applies its line settings in a fixed order, closing it again when a step fails.
 */
#include "serial/openline.h"

namespace kvt {

int OpenWithLineSettings(ISerialLib &lib, int port, int baudCode, int mode, int *sioOpen)
{
    const int opened = lib.sio_open(port);
    if (sioOpen)
        *sioOpen = opened;
    // The first failing call skips the rest.
    const bool ok = opened == 0 && lib.sio_ioctl(port, baudCode, mode) == 0 && lib.sio_flowctrl(port, 0) == 0
        && lib.sio_DTR(port, 1) == 0 && lib.sio_RTS(port, 1) == 0;
    if (ok)
        return OpenOk;
    lib.sio_close(port);
    return OpenFailed;
}

} // namespace kvt
