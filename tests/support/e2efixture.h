// The real main window over the real serial layer, talking to the simulated module on a
// pseudo-terminal in this process. Replies take about half a second to be decoded.
#pragma once

#include "window/shell/frmmain.h"
#include "mainfixture.h"
#include "serial/qtseriallib.h"
#include "simmodule.h"

#include <memory>

namespace kvt::test {

struct E2EFixture
{
    std::unique_ptr<kvtsim::SimModule> sim;
    std::unique_ptr<QtSerialLib> lib;
    SystemTickCounter ticks;
    RecordingMessageSink messages;
    MemorySettings settings;
    FixedClock clock;
    RecordingFileDialogs files;
    std::unique_ptr<frmMain> w;
    int port = 1;

    // Starts the simulator, lists it as `port`, creates the window.
    explicit E2EFixture(const kvtsim::SimOptions &options = {}, int port = 1);
    ~E2EFixture();

    // Chooses the rate and presses "打开"; Slaveaddr gets the station. True when the port is open.
    bool open(const QString &baud = QStringLiteral("9600"), const QString &station = QStringLiteral("1"));
    // Monitor lines (CR LF split), without empty ones.
    QStringList monitorLines() const;
    void click(const QString &objectName);
    // Replies handled so far (every reply that passes its checks is logged under "接收: ").
    int replies() const;
    // Presses a button and waits until one more reply has been handled; false on time-out or no such button.
    bool pressAndWait(const QString &button, int timeoutMs = 4000);
    // Text of a line edit found by object name.
    QString text(const QString &objectName) const;
    void setText(const QString &objectName, const QString &value);
    // Waits until the session has been quiet and the reply timer has fired (a full cycle).
    void settle(int ms = 900);
};

} // namespace kvt::test
