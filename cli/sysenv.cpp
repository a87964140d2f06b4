#include "cliapp.h"

#include "serial/qtseriallib.h"

#include <QDateTime>
#include <QFileInfo>
#include <memory>

#ifndef Q_OS_WIN
#include <unistd.h>
#endif

namespace kvt::cli {

QString OpenFailureText(QSerialPort::SerialPortError code, const QString &device, const QString &systemText)
{
    switch (code) {
    case QSerialPort::DeviceNotFoundError:
        return QStringLiteral("no such port");
    case QSerialPort::PermissionError: {
#ifndef Q_OS_WIN
        // Qt reports a port held by another program as a permission error too; the file's
        // access rights tell the two apart.
        const QByteArray path = QFile::encodeName(device);
        if (QFileInfo::exists(device) && ::access(path.constData(), R_OK | W_OK) != 0)
            return QStringLiteral("permission denied (join the dialout group: sudo usermod -aG dialout $USER, then log in again)");
#else
        Q_UNUSED(device);
#endif
        return QStringLiteral("in use by another program");
    }
    case QSerialPort::OpenError:
        return QStringLiteral("in use by another program");
    default:
        return systemText.isEmpty() ? QStringLiteral("the system refused to open it") : systemText;
    }
}

SerialAccess QtSerialAccess(const PortTable &table)
{
    auto lib = std::make_unique<QtSerialLib>(table);
    QtSerialLib *raw = lib.get();
    SerialAccess a;
    a.lib = std::move(lib);
    a.openFailure = [raw](int port) {
        return OpenFailureText(raw->lastOpenErrorCode(), raw->table().device(port), raw->lastOpenError());
    };
    return a;
}

const PortTable &Env::portTable()
{
    if (listPorts) {
        ports = listPorts();
        listPorts = nullptr;
    }
    return ports;
}

Env SystemEnv(std::function<void(const QString &)> out, std::function<void(const QString &)> err)
{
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
