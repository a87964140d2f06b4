// The real main window over the real serial layer, talking to the simulated module on a
// pseudo-terminal in this process. The window's ticks and timers and the module's own time and
// timers run on one virtual clock that follows real time and skips ahead while no byte is on its
// way, so an exchange takes well under its line time in real time and the module's logger and
// clock move with the window.
#pragma once

#include "window/shell/frmmain.h"
#include "mainfixture.h"
#include "serial/qtseriallib.h"
#include "simmodule.h"
#include "virtualclock.h"

#include <functional>
#include <memory>

namespace kvt::test {

struct E2EFixture
{
    VirtualClock time;
    std::unique_ptr<kvtsim::SimModule> sim;
    std::unique_ptr<QtSerialLib> lib;
    RecordingMessageSink messages;
    MemoryPreferenceStore settings;
    FixedClock clock;
    RecordingFileDialogs files;
    std::unique_ptr<frmMain> w;
    int port = 1;
    // More of the line that must be at rest before time skips ahead (a relay of the test's own).
    std::function<bool()> alsoAtRest;
    // The window's Yes/No questions, when createWindow makes it; none: message boxes.
    std::function<bool(const QString &)> confirm;

    // Starts the simulator, lists it as `port`, creates the window (unless createWindow is false:
    // then the test calls createWindow with a device of its own, e.g. a relay in front of the module).
    explicit E2EFixture(const kvtsim::SimOptions &options = {}, int port = 1, bool createWindow = true);
    ~E2EFixture();

    // Fixture: the window's ticks and timers on the fixture's clock. Real: Qt's timers and the
    // system's ticks, for what only real time can show (how idle the process is); the fixture's
    // clock then stands still, and with it the fixture's own module: the test brings its own.
    enum class TimeSource { Fixture, Real };
    SystemTickCounter realTicks;

    // A simulated module on the fixture's clock (its time and its timers), opened; the test may
    // put it in place of `sim`.
    std::unique_ptr<kvtsim::SimModule> makeSim(kvtsim::SimOptions options);
    // Lists `device` (the module's link, or its pty when empty) as `port` and creates the window.
    void createWindow(const QString &device = QString(), const QString &appName = QStringLiteral("kvt4410-e2e"),
                      TimeSource source = TimeSource::Fixture);

    // Chooses the rate and presses "打开"; Slaveaddr gets the station. True when the port is open.
    bool open(const QString &baud = QStringLiteral("9600"), const QString &station = QStringLiteral("1"));
    // Monitor lines (CR LF split), without empty ones.
    QStringList monitorLines() const;
    void click(const QString &objectName);
    // Replies handled so far (every reply that passes its checks is logged under "接收: ").
    int replies() const;
    // Presses a button and waits until one more reply has been handled; false on time-out or no such button.
    bool pressAndWait(const QString &button, int timeoutMs = 4000);
    // Waits (real ms at most) until pred holds.
    bool waitFor(const std::function<bool()> &pred, int timeoutMs = 4000);
    // Text of a line edit found by object name.
    QString text(const QString &objectName) const;
    void setText(const QString &objectName, const QString &value);
    // Lets ms of the fixture's time pass: the session has been quiet and the reply timer has
    // fired (a full cycle, with the default), or the module has logged for that long.
    void settle(int ms = 900);
    // The pump of a command line run in this process on `time`: lets the module's events run,
    // then lets ms pass, at once while the line is at rest.
    void cliPump(int ms);
    // The module's line and the test's own part of it (alsoAtRest) carry nothing.
    bool lineAtRest() const;
    // No byte is on its way on the module's line, and the test's own part is at rest.
    bool nothingInTransit() const;
};

} // namespace kvt::test
