// kvt4410-cli as a library: one run is an argument list in, lines on two streams and an exit
// code out, so tests drive it in-process against a simulated module or a scripted line.
#pragma once

#include "link.h"
#include "serial/openresult.h"
#include "serial/porttable.h"
#include "serial/siolib.h"
#include "services/tickcounter.h"

#include <QDateTime>
#include <QSerialPort>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

namespace kvt::cli {

struct SerialAccess
{
    std::unique_ptr<ISerialLib> lib;
    // Why the last sio_open failed, in words; may be empty.
    std::function<QString(int port)> openFailure;
};

// The time of the threads a port list runs in: a tick counter any thread may read, the pump
// those threads wait in, and word of each run as it starts (before its thread does) and as it
// ends (in its thread). Unset: the system's clock and the event loop.
struct ThreadTime
{
    ITickCounter *ticks = nullptr;
    Link::Pump pump;
    std::function<void(bool starts)> run;
};

struct Env
{
    const PortTable &portTable();

    std::function<void(const QString &line)> out;
    std::function<void(const QString &line)> err;
    // Why a write to `out` failed (the system's words), empty while none has; unset: never fails.
    std::function<QString()> outFailure;
    // The serial library over a port table (the table gains an entry for --port PATH).
    std::function<SerialAccess(const PortTable &table)> serial;
    // The port table; when listPorts is set, it is called once, the first time a port is named
    // by number (listing the system's ports takes several milliseconds that --port PATH never needs).
    PortTable ports;
    std::function<PortTable()> listPorts;
    ITickCounter *ticks = nullptr;
    Link::Pump pump;
    std::function<QDateTime()> now;
    ThreadTime threads;
};

// args: the words after the program name.
int Run(const QStringList &args, Env &env);

// The real line: QtSerialLib, the system clock, the event loop as the pump.
Env SystemEnv(std::function<void(const QString &)> out, std::function<void(const QString &)> err);
SerialAccess QtSerialAccess(const PortTable &table);

// Words for the serial layer's cause of a failed open: no such port, permission (with the
// dialout hint), in use by another program, or the system's own words.
QString OpenFailureText(OpenCause cause, const QString &systemText);

// Help texts: the overview, and one per command (empty for an unknown command).
QString HelpText();
QString CommandHelp(const QString &command);

} // namespace kvt::cli
