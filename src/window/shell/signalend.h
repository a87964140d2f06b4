// SIGTERM (logout, shutdown), SIGINT (Ctrl+C) and SIGHUP (the terminal went) end the window
// program as closing its main window does, without questions: the port is closed, so its lock
// file goes, and the event loop is left. One at a time; elsewhere than on Unix it does nothing.
#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace kvt {

class frmMain;

class SignalEnd : public QObject
{
    Q_OBJECT
public:
    // window: the main window once there is one (null before the splash has shown it).
    explicit SignalEnd(std::function<frmMain *()> window, QObject *parent = nullptr);
    // The signals' handling goes back to what it was.
    ~SignalEnd() override;

    bool installed() const { return m_installed; }

signals:
    // After the window was told to close, before the event loop is left.
    void received(int signal);

private:
    void onReadable();

    std::function<frmMain *()> m_window;
    QSocketNotifier *m_notifier = nullptr;
    bool m_installed = false;
};

} // namespace kvt
