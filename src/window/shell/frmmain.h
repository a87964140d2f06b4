// The program's working window: port panel, station address, channel selector, the frames of
// the register groups, and the traffic monitor.
#pragma once

#include "services/messagesink.h"
#include "window/shell/preferencestore.h"
#include "services/localclock.h"
#include "window/common/filedialogs.h"
#include "window/common/transaction.h"
#include "serial/ccomm.h"
#include "serial/siolib.h"
#include "services/tickcounter.h"
#include "services/timer.h"

#include <QAction>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRect>
#include <QWidget>
#include <functional>
#include <memory>

namespace kvt {

class CommSettingsUnit;
class LiveReadingsUnit;
class InputChannelsUnit;
class AnalogOutputsUnit;
class LoggingClockUnit;
class DetectController;
namespace trend {
class TrendLauncher;
class TrendWindow;
} // namespace trend
class MonitorMenu;
class ConfigTransfer;
class PortList;
class TrafficAutosave;
class PortPanelMenu;
class ListenMonitor;
class NetworkPorts;
class NetPortTester;
class NetPortDialog;

struct MainDeps
{
    ISerialLib &lib;
    ITickCounter &ticks;
    IMessageSink &messages;
    IPreferenceStore &settings;
    ILocalClock &clock;
    QString appName;                           // settings application name: the executable's base name
    IFileDialogs *files = nullptr;             // none: the window system's dialogs
    std::function<QRect()> availableArea = {}; // the screen's available area; none: the window's screen's
    std::function<bool(const QString &question)> confirm = {}; // a Yes/No question; none: a message box
    ITimerSource *timers = nullptr;                            // the window's timers; Qt's when none is given
    // A Yes/No question with its own title; none: a message box.
    std::function<bool(const QString &title, const QString &question)> ask = {};
};

class frmMain : public QWidget
{
    Q_OBJECT
public:
    explicit frmMain(const MainDeps &deps, QWidget *parent = nullptr);
    ~frmMain() override;

    // Appends text as one line (the box shows it ended by CR LF) and scrolls to it. The box
    // keeps each CR LF as a line break, so txtMonitor->toPlainText() gives every line,
    // including those inside text, ended by "\n".
    void LogMonitor(const QString &text);
    // Port list and "打开" enabled exactly while the port is closed, "关闭" while it is open.
    void SetButtonState();
    // Where the window's timers come from: the one given in MainDeps, or Qt's.
    ITimerSource &timerSource() const { return m_deps.timers ? *m_deps.timers : QtTimers(); }

    // Controls of the shell.
    QLabel *Label5 = nullptr;
    QGroupBox *StopBits = nullptr;
    QComboBox *ComboPort = nullptr;
    QComboBox *Combt = nullptr;
    QComboBox *StopBit = nullptr;
    QComboBox *Parity = nullptr;
    QPushButton *cmdClosePort = nullptr;
    QPushButton *cmdOpenPort = nullptr;
    QPushButton *Command1 = nullptr;
    QGroupBox *Frame4 = nullptr;
    QComboBox *CHx = nullptr;
    QGroupBox *Frame15 = nullptr;
    QLineEdit *Slaveaddr = nullptr;
    // Frames of the register groups, filled by the units.
    QGroupBox *Frame5 = nullptr, *Frame2 = nullptr, *Frame8 = nullptr, *Frame22 = nullptr, *Frame12 = nullptr;
    QGroupBox *Frame24 = nullptr, *Frame23 = nullptr, *Frame11 = nullptr, *Frame21 = nullptr, *Frame7 = nullptr;
    QGroupBox *Frame1 = nullptr, *Frame18 = nullptr, *Frame9 = nullptr, *Frame20 = nullptr;
    QPushButton *Command23 = nullptr;
    QPlainTextEdit *txtMonitor = nullptr;
    ITimer *timerPCComm = nullptr;
    ITimer *Timer1 = nullptr;
    ITimer *timerNoReply = nullptr; // the request cycle's one-shot "无应答" timer
    ITimer *timerSettle = nullptr;  // and its watch of the line after "无应答"

    cComm *oComm = nullptr;
    cTransaction *tx = nullptr;

    CommSettingsUnit *commSettings = nullptr;
    LiveReadingsUnit *liveReadings = nullptr;
    InputChannelsUnit *inputChannels = nullptr;
    AnalogOutputsUnit *analogOutputs = nullptr;
    LoggingClockUnit *loggingClock = nullptr;
    DetectController *detect = nullptr;
    MonitorMenu *monitorMenu = nullptr;
    TrafficAutosave *trafficAutosave = nullptr;
    trend::TrendLauncher *trend = nullptr;
    ConfigTransfer *configTransfer = nullptr; // "保存配置...", "载入配置..."
    PortList *portList = nullptr;
    PortPanelMenu *portMenu = nullptr;
    ListenMonitor *listener = nullptr;      // "监听模式...": the chosen port heard, never written to
    QAction *actionAbout = nullptr;         // "关于..." in the window's context menu
    QAction *actionNetPort = nullptr;       // "网络端口..." in the port panel's menu
    QAction *actionRemoveNetPort = nullptr; // "删除网络端口"
    NetPortTester *netTester = nullptr;     // the dialog's "测试"
    QMenu *languageMenu = nullptr;          // "语言 / Language", after "关于..."

    // The About box's text: name, version, licence, Qt version, settings file.
    QString AboutText() const;

    // The port is closed and no scan runs: the port list may be probed and a scan started.
    bool PortIdle() const;
    // Closes the window (and the trend window) as the close box does, without asking anything:
    // for the end of the program by a signal.
    void EndWithoutQuestions();

public slots:
    void cmdOpenPort_Click();
    void cmdClosePort_Click();
    // "监听模式...": the chosen port opened as "打开" opens it, to listen only; "停止监听" closes it.
    void StartListening();
    void StopListening();
    void Command23_Click();
    void oComm_OnPortLost();
    // "关于...": the About box "关于".
    void ShowAbout();
    // "网络端口...": the dialog "网络端口", shown without waiting for it; the one shown.
    NetPortDialog *ShowNetPortDialog();
    // "删除网络端口": the selected network entry the user added goes from the list and the store.
    void RemoveNetPort();

protected:
    void closeEvent(QCloseEvent *event) override;

private:
    // The fixed layout (mainlayout.cpp): frames and controls placed by the rows of a table.
    void buildUi();
    void placeControls();
    void fillControls();
    void makeMonitorMenu();
    void makeTimers();
    // The window's parts, made in this order.
    void Form_Load();
    void makeSession();
    void makeUnits();
    void makeTrend(); // the trend window's launcher, wired by name
    // "保存配置...", "载入配置...", "关于...", the language menu.
    void makeWindowMenu();
    // The port list, its menu and detection's network target; then the ports found and the
    // line settings last used.
    void makePortPanel();
    void fillPortPanel();
    void Form_Unload();
    void applyWindowFont();
    void restorePortSelection();
    void restoreBaudSelection();
    void restoreShowDecoded();
    void fitToScreen();
    void placeTrend(trend::TrendWindow &window);
    void saveTrendPlace();
    void restoreLineSettings();
    // The list entry at the stored position; the first entry when none is stored or it is no position.
    void restoreListPosition(QComboBox &list, const char *key);
    void saveSetting(const char *key, const QString &value);
    // A Yes/No question: the one given in MainDeps, or a message box.
    bool ask(const QString &question);
    bool askTitled(const QString &title, const QString &question);
    QRect availableArea() const;
    // What the user is told when "打开" opened nothing.
    static QString openFailureMessage(OpenCause cause);
    // A whole decimal number, or nothing.
    static bool wholeNumber(const QString &text, int &value);

    // The line-setting lists say they are not used while a network entry is selected.
    void updateLineTooltips();
    // The open (or last opened) port is a network port.
    bool onNetworkPort() const;

    MainDeps m_deps;
    std::unique_ptr<IFileDialogs> m_ownFiles;
    std::unique_ptr<NetworkPorts> m_netPorts;
    bool m_unloaded = false;
    bool m_endingQuietly = false;
};

// Settings section and keys of the last opened port and its line settings, and of the station address.
inline constexpr const char *kSettingsSection = "Config";
inline constexpr const char *kComPortKey = "ComPort";
inline constexpr const char *kBaudrateKey = "Baudrate";
inline constexpr const char *kShowDecodedKey = "ShowDecoded";
inline constexpr const char *kShowEchoKey = "ShowEcho";
// The trend window's size and place: "left,top,width,height" of its client area on the screen.
inline constexpr const char *kTrendSection = "Trend";
inline constexpr const char *kTrendGeometryKey = "Geometry";
inline constexpr const char *kParityKey = "Parity";
inline constexpr const char *kStopBitKey = "StopBit";
inline constexpr const char *kSlaveaddrKey = "Slaveaddr";

} // namespace kvt
