// The command line run in this process, as the tests of its commands use it.
#pragma once

#include "cliapp.h"
#include "protocol/language.h"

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

// The texts the command line shares with the window in English, as kvt4410-cli's main loads them.
inline void UseCliLanguage()
{
    if (kvt::i18n::CurrentLanguage() != kvt::i18n::Language::English)
        kvt::i18n::InstallTranslation(kvt::i18n::Language::English);
}

// One run with env's line (ports, ticks, pump, now; the system's serial ports unless env names
// a serial library), its output collected; in the command line's language.
inline CliResult RunCli(const QStringList &args, kvt::cli::Env env, const std::function<void()> &afterOut = {})
{
    UseCliLanguage();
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
