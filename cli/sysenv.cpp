/*
 * Builds the Env that ties the commands to the real system: serial ports, port table, clock and
 * event loop, with the caller's two output functions. The parts are put in as functions, so the
 * port table is read at its first use and a serial library is made only when asked for.
 */
#include "cliapp.h"

#include "serial/qtseriallib.h"

#include <QDateTime>
#include <memory>

namespace kvt::cli {

QString OpenFailureText(OpenCause cause, const QString &systemText)
{
    switch (cause) {
    case OpenCause::NoSuchPort: return QStringLiteral("no such port");
    case OpenCause::AccessDenied:
        return QStringLiteral(
            "permission denied (join the dialout group: sudo usermod -aG dialout $USER, then log in again)");
    case OpenCause::InUse: return QStringLiteral("in use by another program");
    default: return systemText.isEmpty() ? QStringLiteral("the system refused to open it") : systemText;
    }
}

SerialAccess QtSerialAccess(const PortTable &table)
{
    auto lib = std::make_unique<QtSerialLib>(table);
    QtSerialLib *raw = lib.get();
    SerialAccess a;
    a.lib = std::move(lib);
    // The bare pointer is good only while a.lib lives. The port number is ignored: the answer is
    // about the last open.
    a.openFailure = [raw](int) { return OpenFailureText(raw->lastOpenCause(), raw->lastOpenError()); };
    return a;
}

const PortTable &Env::portTable()
{
    if (listPorts) {
        ports = listPorts();
        // Clearing the function makes this the only read; later calls give the stored table.
        listPorts = nullptr;
    }
    return ports;
}

Env SystemEnv(std::function<void(const QString &)> out, std::function<void(const QString &)> err)
{
    // Static, because each Env holds only its address.
    static SystemTickCounter ticks;
    Env e;
    e.out = std::move(out);
    e.err = std::move(err);
    e.serial = &QtSerialAccess;
    e.listPorts = &PortTable::fromEnvironment;
    e.ticks = &ticks;
    e.pump = &WaitForEvents;
    e.now = [] { return QDateTime::currentDateTime(); };
    return e;
}

} // namespace kvt::cli
