// kvt4410-cli: the command-line front end; everything but the streams lives in kvtcli_lib.
#include "cliapp.h"
#include "localeargs.h"
#include "output.h"
#include "kvt_version.h"
#include "protocol/language.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <cstdio>
#include <cstring>
#include <memory>

#ifdef Q_OS_UNIX
#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace {

int g_wake[2] = {-1, -1};

// Notes the signal and wakes the event loop; the command then ends by its own path, so its
// ports are closed and their lock files go.
void onSignal(int sig)
{
    kvt::cli::NoteSignal(sig);
    const char c = 0;
    [[maybe_unused]] const ssize_t n = ::write(g_wake[1], &c, 1);
}

void catchSignals()
{
    if (::pipe(g_wake) != 0)
        return;
    for (int fd : g_wake)
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    struct sigaction sa = {};
    sa.sa_handler = &onSignal;
    sigemptyset(&sa.sa_mask);
    // A closed terminal and a reader that went away end the command as a Ctrl+C does.
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE})
        ::sigaction(sig, &sa, nullptr);
}

} // namespace
#endif

int main(int argc, char **argv)
{
    kvt::cli::CheckedStream out(stdout);
    const auto outputFailed = [&out] {
        const QByteArray why = out.failure().toLocal8Bit();
        std::fprintf(stderr, "kvt4410-cli: cannot write standard output: %s\n", why.constData());
        return int(kvt::cli::ExitOutput);
    };
    if (argc > 1 && std::strcmp(argv[1], "--version") == 0) {
        out.line(QStringLiteral("kvt4410-cli " KVT_VERSION));
        return out.close() ? 0 : outputFailed();
    }
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("kvt4410-cli"));
    // The command line speaks English: the texts it shares with the window in their English.
    kvt::i18n::InstallTranslation(kvt::i18n::Language::English);
#ifdef Q_OS_UNIX
    catchSignals();
    std::unique_ptr<QSocketNotifier> wake;
    if (g_wake[0] >= 0) {
        wake = std::make_unique<QSocketNotifier>(g_wake[0], QSocketNotifier::Read);
        QObject::connect(wake.get(), &QSocketNotifier::activated, [] {
            char buf[16];
            while (::read(g_wake[0], buf, sizeof buf) > 0) {
            }
        });
    }
#endif
    // Standard error is the last word: a failure to write it has nowhere to be told.
    kvt::cli::CheckedStream err(stderr);
    kvt::cli::Env env = kvt::cli::SystemEnv([&out](const QString &text) { out.line(text); },
                                            [&err](const QString &text) { err.line(text); });
    env.outFailure = [&out] { return out.failure(); };
    // Qt reads arguments as UTF-8; a terminal in another encoding gets them as it typed them.
    const int code = kvt::cli::Run(kvt::cli::LocaleArguments(argc, argv), env);
    const bool written = out.failure().isEmpty();
    if (const int sig = kvt::cli::PendingSignal())
        return kvt::cli::ExitSignal + sig;
    // The last bytes may fail only at the close (a file system that reports late).
    if (!out.close() && written)
        return outputFailed();
    return code;
}
