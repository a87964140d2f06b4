/*
 * Turns termination signals into a normal end of the event loop by way of a pipe. The handler
 * writes one byte, the notifier on the read end wakes onReadable(), and that ends the window,
 * emits received() and quits. The pipe and the former handlers are shared by the whole file, as a
 * plain signal handler receives no object.
 */
#include "window/shell/signalend.h"

#include "window/shell/frmmain.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#ifdef Q_OS_UNIX
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <unistd.h>
#endif

namespace kvt {

#ifdef Q_OS_UNIX
namespace {

constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
constexpr int kSignalCount = int(sizeof kSignals / sizeof kSignals[0]);
// The handler only writes the signal's number down; the event loop does the rest.
int g_pipe[2] = {-1, -1};
struct sigaction g_before[kSignalCount];

void onSignal(int sig)
{
    // write() may change errno, which the interrupted code may be about to read.
    const int saved = errno;
    const unsigned char c = static_cast<unsigned char>(sig);
    [[maybe_unused]] const ssize_t n = ::write(g_pipe[1], &c, 1);
    errno = saved;
}

} // namespace
#endif

SignalEnd::SignalEnd(std::function<frmMain *()> window, QObject *parent)
    : QObject(parent)
    , m_window(std::move(window))
{
#ifdef Q_OS_UNIX
    if (g_pipe[0] >= 0 || ::pipe(g_pipe) != 0)
        return;
    // Without O_NONBLOCK a full pipe would block the handler, and the reading loop would wait
    // instead of ending once the pipe is empty.
    for (int fd : g_pipe) {
        ::fcntl(fd, F_SETFD, FD_CLOEXEC);
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    m_notifier = new QSocketNotifier(g_pipe[0], QSocketNotifier::Read, this);
    connect(m_notifier, &QSocketNotifier::activated, this, &SignalEnd::onReadable);
    struct sigaction sa = {};
    sa.sa_handler = &onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &sa, &g_before[i]);
    m_installed = true;
#endif
}

SignalEnd::~SignalEnd()
{
#ifdef Q_OS_UNIX
    if (!m_installed)
        return;
    // Handlers go back before the pipe closes, or a signal in between would write to a closed
    // descriptor.
    for (int i = 0; i < kSignalCount; ++i)
        ::sigaction(kSignals[i], &g_before[i], nullptr);
    delete m_notifier;
    for (int &fd : g_pipe) {
        ::close(fd);
        fd = -1;
    }
#endif
}

void SignalEnd::onReadable()
{
#ifdef Q_OS_UNIX
    int sig = 0;
    unsigned char c = 0;
    // Signals that arrived together are drained in one go; the last one is reported.
    while (::read(g_pipe[0], &c, 1) == 1)
        sig = c;
    if (sig == 0)
        return;
    if (frmMain *w = m_window ? m_window() : nullptr)
        w->EndWithoutQuestions();
    emit received(sig);
    // Also before the main window is there (the splash is up), and out of any dialog's loop.
    QCoreApplication::quit();
#endif
}

} // namespace kvt
