// The command line run in this process, as the tests of its commands use it.
#pragma once

#include "cliapp.h"

#include <QStringList>
#include <functional>

namespace kvt::test {

// What one run printed and how it ended.
struct CliResult
{
    int code = -1;
    QStringList out;
    QStringList err;
    QString errText() const { return err.join(QLatin1Char('\n')); }
};

// One run with env's line (ports, ticks, pump, now; the system's serial ports unless env names
// a serial library), its output collected.
inline CliResult RunCli(const QStringList &args, kvt::cli::Env env, const std::function<void()> &afterOut = {})
{
    CliResult r;
    env.out = [&r, afterOut](const QString &l) {
        r.out << l;
        if (afterOut)
            afterOut();
    };
    env.err = [&r](const QString &l) { r.err << l; };
    if (!env.serial)
        env.serial = &kvt::cli::QtSerialAccess;
    r.code = kvt::cli::Run(args, env);
    return r;
}

} // namespace kvt::test
