// Port lists: `--port 1-4,7,/dev/ttyUSB0` worked side by side, each port in a thread and on a
// line session of its own, with one result line per port.
#pragma once

#include "cliapp.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

namespace kvt::cli {

struct PortItem
{
    int port = 0; // a number of the port table; 0 for an item that names a device
    QString name; // that device (an item with a "/" is always one) or a name such as COM3

    bool isNumber() const { return port > 0; }
    QString portArg() const { return isNumber() ? QString::number(port) : name; }
    // "port 3 (/dev/ttyUSB0)" for a number, the device itself for a named one.
    QString label(const PortTable &table) const;
    // What a per-port file name carries: the number, or the device's file name.
    QString fileTag() const;
};

// Items separated by commas: a number, a range A-B, or a device. No value and a message in
// *error for an empty item, a bad range or a port named twice.
std::optional<QList<PortItem>> ParsePortList(const QString &text, QString *error);

// FILE with "-TAG" before its extension: conf.json, 3 -> conf-3.json.
QString PerPortFileName(const QString &file, const QString &tag);

struct PortRun
{
    int exit = 0;
    QStringList messages; // the run's failures, in order
    QStringList out;      // what it printed on stdout
};

// Runs `run` once per item, side by side, each in a thread of its own, and returns when all
// have ended. Each run gets an Env of its own: its stdout lines are kept for the caller, its
// stderr lines go out at once, marked by errPrefix(index) (after the program's name where a
// line has it; lines given in one call, joined by newlines, go out together); time and the
// threads' waits are env.threads' (the system's, each thread in its own event loop, when
// unset), while this thread keeps pumping env's events (a simulated module in the same
// process needs them).
QList<PortRun> RunSideBySide(Env &env, int count, const std::function<QString(int index)> &errPrefix,
                             const std::function<int(int index, Env &portEnv, QStringList *messages)> &run);

} // namespace kvt::cli
