#include "window/shell/frmmain.h"

#include "protocol/texts.h"
#include "window/shell/artwork.h"
#include "window/shell/language.h"
#include "window/shell/monitormenu.h"
#include "window/config/configtransfer.h"
#include "window/shell/trafficautosave.h"
#include "window/trend/trendlauncher.h"
#include "window/trend/trendwindow.h"
#include "window/common/listenmonitor.h"
#include "window/shell/netportdialog.h"
#include "window/shell/netports.h"
#include "window/shell/portpanel.h"
#include "window/shell/screenfit.h"
#include "window/shell/startup.h"
#include "window/common/listbox.h"
#include "window/common/qtmessagesink.h"
#include "window/common/uifonts.h"
#include "window/detect/detectcontroller.h"
#include "window/units/analogoutputs.h"
#include "window/units/commsettings.h"
#include "window/units/inputchannels.h"
#include "window/units/livereadings.h"
#include "window/units/controls.h"
#include "window/units/loggingclock.h"
#include "protocol/livereadings_core.h"

#include <QApplication>
#include <QCloseEvent>
#include <QPalette>
#include <QScreen>
#include <QScrollBar>
#include <QStyleOptionGroupBox>
#include <QStyle>
#include <QStylePainter>
#include <QTextCursor>
#include <algorithm>

namespace kvt {

namespace {

// A frame whose caption alone is drawn in the system highlight colour; a palette on the frame
// would colour every label inside it too.
class HighlightCaptionFrame : public QGroupBox
{
public:
    using QGroupBox::QGroupBox;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QStylePainter paint(this);
        QStyleOptionGroupBox option;
        initStyleOption(&option);
        const QColor c = palette().color(QPalette::Highlight);
        option.textColor = c;
        option.palette.setColor(QPalette::WindowText, c);
        paint.drawComplexControl(QStyle::CC_GroupBox, option);
    }
};

// What the user is told when "打开" opened nothing.
QString OpenFailureMessage(OpenCause cause)
{
    switch (cause) {
    case OpenCause::RateRefused: return QCoreApplication::translate("kvt::frmMain", "本软件不支持该波特率!");
    case OpenCause::NoSuchPort: return QCoreApplication::translate("kvt::frmMain", "串口不存在!");
    case OpenCause::InUse: return QCoreApplication::translate("kvt::frmMain", "串口被占用!");
    case OpenCause::AccessDenied:
#ifdef Q_OS_LINUX
        return QCoreApplication::translate("kvt::frmMain", "没有权限打开串口!\r\n请将用户加入 dialout 组后重新登录");
#else
        return QCoreApplication::translate("kvt::frmMain", "没有权限打开串口!");
#endif
    default: return QCoreApplication::translate("kvt::frmMain", "串口打开失败!");
    }
}

// A whole decimal number, or nothing.
bool wholeNumber(const QString &text, int &value)
{
    bool ok = false;
    value = text.trimmed().toInt(&ok);
    return ok;
}

} // namespace

frmMain::frmMain(const MainDeps &deps, QWidget *parent)
    : QWidget(parent)
    , m_deps(deps)
{
    buildUi();
    Form_Load();
    fitToScreen();
}

frmMain::~frmMain() { Form_Unload(); }

QGroupBox *frmMain::makeFrame(const char *name, const QString &caption, int x, int y, int w, int h, bool highlight)
{
    QGroupBox *f = highlight ? new HighlightCaptionFrame(caption, this) : new QGroupBox(caption, this);
    f->setObjectName(QLatin1String(name));
    f->setGeometry(x, y, w, h);
    f->setFont(SongFont(10.5));
    f->setProperty("captionHighlighted", highlight);
    return f;
}

void frmMain::buildUi()
{
    setObjectName(QStringLiteral("frmMain"));
    // Fixed border with the close box only.
    setWindowFlags(Qt::Window | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                   | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setWindowTitle(MainCaption());
    setWindowIcon(AppIcon());
    setFont(SongFont(14.25));
    setFixedSize(705, 806);
    // Controls inside frames take the window font unless they name their own; Qt would
    // otherwise hand them the frame's.
    const QFont windowFont = SongFont(14.25);

    Label5 = new QLabel(tr("KVT-4410调试软件"), this);
    Label5->setObjectName(QStringLiteral("Label5"));
    Label5->setGeometry(16, 8, 656, 41);
    Label5->setAlignment(Qt::AlignCenter);
    Label5->setFont(SongFont(27.75, true));
    {
        QPalette pal = Label5->palette();
        pal.setColor(QPalette::WindowText, QColor(0, 0, 255));
        Label5->setPalette(pal);
    }

    StopBits = makeFrame("StopBits", tr("通迅口"), 16, 56, 254, 73);
    StopBits->setFont(SongFont(9));
    ComboPort = new PortCombo(StopBits);
    ComboPort->setObjectName(QStringLiteral("ComboPort"));
    ComboPort->setGeometry(8, 16, 65, 20);
    ComboPort->setFont(SongFont(9));
    Combt = new ListBox(StopBits);
    Combt->setObjectName(QStringLiteral("Combt"));
    Combt->setGeometry(80, 16, 81, 22);
    Combt->addItems(
        {"300", "600", "1200", "2400", "4800", "9600", "19200", "38400", "43000", "56000", "57600", "115200"});
    Combt->setFont(SongFont(10.5));
    Combt->setToolTip(tr("不支持43000"));
    StopBit = new ListBox(StopBits);
    StopBit->setObjectName(QStringLiteral("StopBit"));
    StopBit->setGeometry(168, 16, 81, 22);
    StopBit->addItems({"1", "2"});
    StopBit->setFont(SongFont(10.5));
    StopBit->setToolTip(tr("不支持1.5位"));
    Parity = new ListBox(StopBits);
    Parity->setObjectName(QStringLiteral("Parity"));
    Parity->setGeometry(168, 40, 81, 22);
    Parity->addItems({"None", "Odd", "Even"});
    Parity->setFont(SongFont(10.5));
    Parity->setToolTip(tr("不支持43000"));
    cmdClosePort = new QPushButton(tr("关闭"), StopBits);
    cmdClosePort->setObjectName(QStringLiteral("cmdClosePort"));
    cmdClosePort->setGeometry(32, 40, 37, 23);
    cmdClosePort->setFont(SongFont(9));
    cmdOpenPort = new QPushButton(tr("打开"), StopBits);
    cmdOpenPort->setObjectName(QStringLiteral("cmdOpenPort"));
    cmdOpenPort->setGeometry(96, 39, 39, 23);
    cmdOpenPort->setFont(SongFont(9));
    // Detection's start button: enabled and disabled with the port, never shown.
    Command1 = new QPushButton(tr("自动查找"), StopBits);
    Command1->setObjectName(QStringLiteral("Command1"));
    Command1->setGeometry(256, 15, 89, 49);
    Command1->setFont(windowFont);
    Command1->setToolTip(tr("请先关闭串口"));
    Command1->setVisible(false);

    Frame4 = makeFrame("Frame4", tr("通道选择"), 280, 72, 105, 54, true);
    CHx = new ListBox(Frame4);
    CHx->setObjectName(QStringLiteral("CHx"));
    CHx->setGeometry(8, 24, 81, 22);
    CHx->setFont(SongFont(10.5));
    CHx->setToolTip(tr("先选择再操作"));
    CHx->addItems({"CH1", "CH2"});
    CHx->setCurrentIndex(-1);

    Frame15 = makeFrame("Frame15", tr("地址"), 392, 72, 65, 54);
    Slaveaddr = new QLineEdit(QStringLiteral("0"), Frame15);
    Slaveaddr->setObjectName(QStringLiteral("Slaveaddr"));
    Slaveaddr->setGeometry(7, 21, 49, 25);
    Slaveaddr->setAlignment(Qt::AlignCenter);
    Slaveaddr->setFont(windowFont);
    Slaveaddr->setToolTip(tr("需要配置的设备的站地址"));

    Frame5 = makeFrame("Frame5", tr("站地址设置"), 8, 144, 225, 57);
    Frame2 = makeFrame("Frame2", tr("满量程偏移值设置"), 8, 208, 225, 54, true);
    Frame2->setToolTip(QStringLiteral("(-12.8-12.7)"));
    Frame8 = makeFrame("Frame8", tr("物理量设置"), 8, 272, 225, 89, true);
    Frame22 = makeFrame("Frame22", tr("数据更新速率"), 8, 368, 225, 57, true);
    Frame12 = makeFrame("Frame12", tr("输入类型"), 8, 432, 225, 57, true);
    Frame24 = makeFrame("Frame24", tr("停止位"), 8, 496, 225, 57);
    Frame23 = makeFrame("Frame23", tr("校验"), 8, 560, 225, 59);
    Frame11 = makeFrame("Frame11", QStringLiteral("ID"), 8, 624, 225, 54);
    Frame21 = makeFrame("Frame21", tr("模拟量输出设置"), 240, 144, 225, 185);
    Frame7 = makeFrame("Frame7", tr("波特率"), 240, 336, 209, 57);
    Frame1 = makeFrame("Frame1", tr("实时AD值(0.1)"), 240, 400, 225, 121);
    Frame18 = makeFrame("Frame18", tr("数据位置查找（年月日时分秒）"), 240, 528, 441, 89);
    Frame9 = makeFrame("Frame9", tr("记录功能"), 472, 144, 225, 230);
    Frame20 = makeFrame("Frame20", tr("实时温度/物理量(0.1)"), 472, 400, 225, 121);

    Command23 = new QPushButton(QStringLiteral("CLR"), this);
    Command23->setObjectName(QStringLiteral("Command23"));
    Command23->setGeometry(584, 680, 55, 22);

    txtMonitor = new QPlainTextEdit(this);
    txtMonitor->setObjectName(QStringLiteral("txtMonitor"));
    txtMonitor->setGeometry(8, 688, 654, 107);
    txtMonitor->setFont(SongFont(9));
    txtMonitor->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The monitor grows for the whole session; an undo history would keep a second copy.
    txtMonitor->setUndoRedoEnabled(false);
    txtMonitor->setPlainText(tr("本软件不支持43000波特率\r\n自动查找功能只能接一个设备\r\n"));
    // "CLR" overlaps the monitor's top edge and must stay clickable.
    Command23->raise();
    if (!m_deps.files) {
        m_ownFiles = std::make_unique<QtFileDialogs>();
        m_deps.files = m_ownFiles.get();
    }
    monitorMenu = new MonitorMenu(
        *txtMonitor, m_deps.clock, m_deps.messages, *m_deps.files, [this] { Command23_Click(); }, this);
    trafficAutosave = new TrafficAutosave(
        TrafficAutosave::Deps{
            *this, m_deps.clock, *timerSource().createTimer(this), m_deps.messages, *m_deps.files,
            [&store = m_deps.settings, app = m_deps.appName](const QString &key) {
                return store.GetSetting(app, QStringLiteral("Monitor"), key, QString());
            },
            [&store = m_deps.settings, app = m_deps.appName](const QString &key, const QString &value) {
                store.SaveSetting(app, QStringLiteral("Monitor"), key, value);
            },
            trend::DocumentsFolder()},
        this);
    monitorMenu->menu()->addAction(trafficAutosave->action());

    ITimerSource &timers = timerSource();
    timerPCComm = timers.createTimer(this);
    timerPCComm->setObjectName(QStringLiteral("timerPCComm"));
    // A coarse timer may fire up to 5 % late; replies should be handled on time.
    Timer1 = timers.createTimer(this, Qt::PreciseTimer);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(300);
    timerNoReply = timers.createTimer(this, Qt::PreciseTimer);
    timerNoReply->setObjectName(QStringLiteral("timerNoReply"));
    timerSettle = timers.createTimer(this, Qt::PreciseTimer);
    timerSettle->setObjectName(QStringLiteral("timerSettle"));

    connect(cmdOpenPort, &QPushButton::clicked, this, &frmMain::cmdOpenPort_Click);
    connect(cmdClosePort, &QPushButton::clicked, this, &frmMain::cmdClosePort_Click);
    connect(Command23, &QPushButton::clicked, this, &frmMain::Command23_Click);
}

void frmMain::Form_Load()
{
    oComm = new cComm(m_deps.lib, m_deps.ticks, this);
    oComm->InitObject(timerPCComm);
    tx = new cTransaction(
        *oComm, *Timer1, *timerNoReply, *timerSettle, m_deps.messages, [this] { return Slaveaddr->text(); },
        [this](const QString &line) { LogMonitor(line); }, this);
    connect(oComm, &cComm::OnPortLost, this, &frmMain::oComm_OnPortLost);
    restoreShowDecoded();

    const FeatureHost host{*this, *tx};
    commSettings = new CommSettingsUnit(host, {*Frame5, *Frame7, *Frame23, *Frame24, *Frame11});
    liveReadings = new LiveReadingsUnit(host, {*Frame1, *Frame20});
    inputChannels = new InputChannelsUnit(host, {*Frame12, *Frame22, *Frame2, *Frame8, *CHx});
    analogOutputs = new AnalogOutputsUnit(host, {*Frame21});
    loggingClock = new LoggingClockUnit(host, {*Frame9, *Frame18}, m_deps.clock);
    detect = new DetectController(
        this, {*Command1, *ComboPort, *Combt, *commSettings->bt, *commSettings->fhGPRSaddr}, *tx,
        [this](const QString &line) { LogMonitor(line); }, m_deps.messages);
    makeTrend();
    configTransfer =
        new ConfigTransfer(ConfigTransfer::Deps{*this, *tx, m_deps.messages, *m_deps.files, m_deps.clock,
                                                [this] { return Slaveaddr->text(); }, trend::DocumentsFolder(),
                                                [this] { return trend->window() && trend->window()->polling(); }},
                           this);
    actionAbout = new QAction(tr("关于..."), this);
    actionAbout->setObjectName(QStringLiteral("actionAbout"));
    connect(actionAbout, &QAction::triggered, this, &frmMain::ShowAbout);
    addAction(actionAbout);
    // Once the window is up: a trend file the last run did not finish.
    QMetaObject::invokeMethod(trend, &trend::TrendLauncher::offerRecovery, Qt::QueuedConnection);
    languageMenu = MakeLanguageMenu(this, m_deps.settings, m_deps.appName);
    addAction(languageMenu->menuAction());
    // Right-click on the window's background or a frame without a menu of its own.
    setContextMenuPolicy(Qt::ActionsContextMenu);
    m_netPorts = std::make_unique<NetworkPorts>(m_deps.settings, m_deps.appName);
    portList = new PortList(
        *ComboPort, *oComm, [this] { return PortIdle(); }, this, m_netPorts.get());
    netTester = new NetPortTester(m_deps.lib, m_deps.ticks, timerSource(), this);
    detect->setNetwork(
        [this]() -> std::optional<DetectController::NetTarget> {
            const auto net = portList->NetworkAddress(ComboPort->currentIndex());
            if (!net)
                return std::nullopt;
            return DetectController::NetTarget{NetworkPorts::EntryName(*net), oComm->NetworkPort(net->url())};
        },
        *Slaveaddr, timerSource());
    static_cast<PortCombo *>(ComboPort)->beforePopup = [this] { portList->Refresh(); };
    applyWindowFont();
    // After the window font is handed out: the menu keeps the system's menu font.
    portMenu = new PortPanelMenu(
        *StopBits, *portList, [this] { return PortIdle(); }, [this] { detect->Command1_Click(); }, this);
    listener = new ListenMonitor(
        *oComm, m_deps.clock, [this](const QString &line) { LogMonitor(line); }, [this] { return tx->ShowDecoded; },
        this);
    portMenu->addListen([this] { StartListening(); }, [this] { StopListening(); }, [this] { return tx->Listening(); });
    actionNetPort = portMenu->addItem(
        tr("网络端口..."), [this] { ShowNetPortDialog(); }, [this] { return PortIdle(); });
    actionNetPort->setObjectName(QStringLiteral("actionNetPort"));
    actionRemoveNetPort = portMenu->addItem(
        tr("删除网络端口"), [this] { RemoveNetPort(); },
        [this] { return PortIdle() && portList->IsStoredNetworkEntry(ComboPort->currentIndex()); });
    actionRemoveNetPort->setObjectName(QStringLiteral("actionRemoveNetPort"));
    connect(ComboPort, qOverload<int>(&QComboBox::currentIndexChanged), this, &frmMain::updateLineTooltips);

    StopBit->setCurrentIndex(0);
    Parity->setCurrentIndex(0);
    SetButtonState();
    const qint32 n = portList->Fill();
    // A typo in the port table must not go unseen: the entries that are fine still list.
    for (const QString &error : m_deps.lib.portTableErrors())
        LogMonitor(tr("端口表错误: ") + error);
    if (n <= 0 && ComboPort->count() == 0) {
        m_deps.messages.show(tr("未发现串口!"), tr("警告"), MsgIcon::Information);
    } else if (n <= 0) {
        // Network ports only.
        restorePortSelection();
    } else {
        // Ports there, none of them the user's to open: that is what to tell.
        if (portList->AllAccessDenied())
            m_deps.messages.show(OpenFailureMessage(OpenCause::AccessDenied), tr("警告"), MsgIcon::Information);
        restorePortSelection();
    }
    restoreBaudSelection();
    restoreLineSettings();
}

void frmMain::makeTrend()
{
    trend::TrendLauncher::Deps d(*this, *tx, m_deps.messages, *m_deps.files, timerSource());
    d.confirm = [this](const QString &q) { return ask(q); };
    d.now = [this] { return m_deps.clock.now().toMSecsSinceEpoch(); };
    d.stationText = [this] { return Slaveaddr->text(); };
    d.exportFolder = trend::DocumentsFolder();
    d.placed = [this](trend::TrendWindow &w) { placeTrend(w); };
    d.portName = [this] { return ComboPort->currentText(); };
    d.inputType = [this](int ch) { return inputChannels->inputTypeRead(ch); };
    // The store and the name by value: the trend window may outlive this window's members.
    d.setting = [&store = m_deps.settings, app = m_deps.appName](const QString &key) {
        return store.GetSetting(app, QStringLiteral("Trend"), key, QString());
    };
    d.saveSetting = [&store = m_deps.settings, app = m_deps.appName](const QString &key, const QString &value) {
        store.SaveSetting(app, QStringLiteral("Trend"), key, value);
    };
    d.ask = [this](const QString &title, const QString &question) { return askTitled(title, question); };
    trend = new trend::TrendLauncher(std::move(d), this);
    // Polls go out in the live-temperature frame's mode, and their replies show in its fields.
    trend->setTemperatureWide(liveReadings->temperatureWide());
    connect(liveReadings, &LiveReadingsUnit::temperatureModeChanged, trend, &trend::TrendLauncher::setTemperatureWide);
    connect(trend, &trend::TrendLauncher::pollReplied, liveReadings, &LiveReadingsUnit::showTemperatures);
}

void frmMain::applyWindowFont()
{
    // A control that names no font of its own uses the window's; Qt would hand it its frame's.
    const QFont windowFont = font();
    for (QGroupBox *frame : findChildren<QGroupBox *>()) {
        for (QWidget *w : frame->findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            if (!w->testAttribute(Qt::WA_SetFont))
                w->setFont(windowFont);
        }
    }
}

void frmMain::restorePortSelection()
{
    // The stored value is the position of the entry last opened; select that same entry.
    // Anything that isn't a position in the list selects nothing.
    int v = 0;
    const QString stored = m_deps.settings.GetSetting(m_deps.appName, QLatin1String(kSettingsSection),
                                                      QLatin1String(kComPortKey), QStringLiteral("0"));
    if (!wholeNumber(stored, v) || v < 0 || v >= ComboPort->count())
        v = -1;
    ComboPort->setCurrentIndex(v);
}

void frmMain::restoreShowDecoded()
{
    QAction *item = monitorMenu->showDecodedAction();
    const QString stored = m_deps.settings.GetSetting(m_deps.appName, QLatin1String(kSettingsSection),
                                                      QLatin1String(kShowDecodedKey), QStringLiteral("0"));
    item->setChecked(stored == QLatin1String("1"));
    tx->ShowDecoded = item->isChecked();
    connect(item, &QAction::toggled, this, [this](bool on) {
        tx->ShowDecoded = on;
        m_deps.settings.SaveSetting(m_deps.appName, QLatin1String(kSettingsSection), QLatin1String(kShowDecodedKey),
                                    on ? QStringLiteral("1") : QStringLiteral("0"));
    });
    QAction *echo = monitorMenu->showEchoAction();
    echo->setChecked(m_deps.settings.GetSetting(m_deps.appName, QLatin1String(kSettingsSection),
                                                QLatin1String(kShowEchoKey), QStringLiteral("0"))
                     == QLatin1String("1"));
    tx->ShowEcho = echo->isChecked();
    connect(echo, &QAction::toggled, this, [this](bool on) {
        tx->ShowEcho = on;
        m_deps.settings.SaveSetting(m_deps.appName, QLatin1String(kSettingsSection), QLatin1String(kShowEchoKey),
                                    on ? QStringLiteral("1") : QStringLiteral("0"));
    });
}

void frmMain::restoreBaudSelection() { restoreListPosition(*Combt, kBaudrateKey); }

void frmMain::restoreLineSettings()
{
    restoreListPosition(*Parity, kParityKey);
    restoreListPosition(*StopBit, kStopBitKey);
    // The box as it was typed; the requests judge the text as they would a typed one.
    Slaveaddr->setText(m_deps.settings.GetSetting(m_deps.appName, QLatin1String(kSettingsSection),
                                                  QLatin1String(kSlaveaddrKey), Slaveaddr->text()));
}

void frmMain::restoreListPosition(QComboBox &list, const char *key)
{
    int v = 0;
    const QString stored = m_deps.settings.GetSetting(m_deps.appName, QLatin1String(kSettingsSection),
                                                      QLatin1String(key), QStringLiteral("0"));
    if (!wholeNumber(stored, v) || v < 0 || v >= list.count())
        v = 0;
    list.setCurrentIndex(v);
}

void frmMain::saveSetting(const char *key, const QString &value)
{
    m_deps.settings.SaveSetting(m_deps.appName, QLatin1String(kSettingsSection), QLatin1String(key), value);
}

bool frmMain::ask(const QString &question)
{
    if (m_deps.confirm)
        return m_deps.confirm(question);
    return AskYesNo(QApplication::activeWindow() ? QApplication::activeWindow() : this, MainCaption(), question);
}

bool frmMain::askTitled(const QString &title, const QString &question)
{
    if (m_deps.ask)
        return m_deps.ask(title, question);
    return AskYesNo(QApplication::activeWindow() ? QApplication::activeWindow() : this, title, question);
}

void frmMain::fitToScreen()
{
    const QRect area = availableArea();
    BuiltLayout built{size(), {}, {}, txtMonitor->geometry(), Command23->geometry()};
    for (QWidget *w : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
        if (w == txtMonitor || w == Command23 || w->isWindow()
            || (w->isHidden() && w->testAttribute(Qt::WA_WState_ExplicitShowHide)))
            continue;
        built.held |= w->geometry();
        if (qobject_cast<QGroupBox *>(w))
            built.frames |= w->geometry();
    }
    const int bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    const auto side = PlanSideBySide(built, area, kFrameAllowance, bar);
    if (side) {
        setFixedSize(side->client);
        txtMonitor->setGeometry(side->monitor);
        Command23->setGeometry(side->clear);
    }
    // Scrolls what still does not fit.
    FitToScreen(*this, area);
    if (side) {
        // As wide as the screen: the frame, not only the client area, must be on it.
        const QMargins f = kFrameAllowance;
        move(area.left() + std::max(0, (area.width() - width() - f.left() - f.right()) / 2),
             area.top() + std::max(0, (area.height() - height() - f.top() - f.bottom()) / 2));
    }
}

void frmMain::placeTrend(trend::TrendWindow &window)
{
    connect(&window, &trend::TrendWindow::closing, this, &frmMain::saveTrendPlace);
    const QRect area = availableArea();
    const QMargins frame = kFrameAllowance;
    const QSize room = area.size().shrunkBy(frame);
    const QStringList saved =
        m_deps.settings
            .GetSetting(m_deps.appName, QLatin1String(kTrendSection), QLatin1String(kTrendGeometryKey), QString())
            .split(QLatin1Char(','));
    if (saved.size() == 4) {
        int v[4] = {};
        bool ok = true;
        for (int i = 0; i < 4 && ok; ++i)
            ok = wholeNumber(saved[i], v[i]);
        const QRect rect(v[0], v[1], v[2], v[3]);
        const QSize least = window.minimumSizeHint();
        if (ok && rect.width() >= least.width() && rect.height() >= least.height()) {
            // Where it was, when that is still on the screen; else with its size, placed afresh.
            if (area.contains(rect.marginsAdded(frame))) {
                window.setGeometry(rect);
                return;
            }
            window.resize(rect.size());
        }
    }
    window.resize(window.size().boundedTo(room));

    // Clear of the port panel and the live readings, as far as they are on the screen.
    const QRect client(mapToGlobal(QPoint(0, 0)), size());
    QList<QRect> keepClear;
    for (const QWidget *w :
         {static_cast<QWidget *>(StopBits), static_cast<QWidget *>(Frame1), static_cast<QWidget *>(Frame20)}) {
        const QRect r = QRect(w->mapToGlobal(QPoint(0, 0)), w->size()) & client;
        if (!r.isEmpty())
            keepClear << r;
    }
    // Else over the register groups' frames, from their top-left corner.
    QRect features;
    for (const QGroupBox *f : {Frame5, Frame2, Frame8, Frame22, Frame12, Frame24, Frame23, Frame11, Frame21, Frame7,
                               Frame1, Frame18, Frame9, Frame20})
        features |= QRect(f->mapToGlobal(QPoint(0, 0)), f->size());
    const QRect owner = client.marginsAdded(frame);
    window.move(PlaceWindow(window.size().grownBy(frame), area, keepClear, owner, features.topLeft()));
}

void frmMain::saveTrendPlace()
{
    const QWidget *w = trend ? trend->window() : nullptr;
    if (!w)
        return;
    const QRect g = w->geometry();
    m_deps.settings.SaveSetting(
        m_deps.appName, QLatin1String(kTrendSection), QLatin1String(kTrendGeometryKey),
        QStringLiteral("%1,%2,%3,%4").arg(g.left()).arg(g.top()).arg(g.width()).arg(g.height()));
}

QString frmMain::AboutText() const
{
    QStringList lines{tr("KVT-4410 调试软件"), VersionLine(), tr("许可证: %1").arg(QStringLiteral("GPL-3.0-or-later")),
                      QStringLiteral("Qt %1").arg(QLatin1String(qVersion()))};
    const QString settings = m_deps.settings.Location(m_deps.appName);
    if (!settings.isEmpty())
        lines << tr("设置文件: %1").arg(settings);
    return lines.join(QLatin1Char('\n'));
}

void frmMain::ShowAbout() { m_deps.messages.show(AboutText(), tr("关于"), MsgIcon::Information); }

QRect frmMain::availableArea() const
{
    if (m_deps.availableArea)
        return m_deps.availableArea();
    if (QScreen *s = screen())
        return s->availableGeometry();
    return QRect(QPoint(0, 0), size());
}

bool frmMain::PortIdle() const { return oComm && !oComm->PortOpen() && !(detect && detect->scanning()); }

void frmMain::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    if (trend && trend->window() && trend->window()->isVisible())
        saveTrendPlace();
    if (tx)
        tx->CancelNoReply();
    if (oComm)
        oComm->CloseComm();
}

void frmMain::closeEvent(QCloseEvent *event)
{
    trend::TrendWindow *samples = trend ? trend->window() : nullptr;
    // Closing the program loses the trend's record. The question comes once: the trend window
    // then closes without asking again. An end by a signal asks nothing.
    if (!m_endingQuietly && samples && samples->unexported()) {
        const bool yes = ask(trend::TrendWindow::UnexportedQuestion());
        // A signal that came while the question was up ends the program all the same.
        if (!yes && !m_endingQuietly) {
            event->ignore();
            return;
        }
    }
    if (samples && samples->isVisible())
        samples->closeWithoutAsking();
    Form_Unload();
    event->accept();
}

void frmMain::EndWithoutQuestions()
{
    // A close already under way (its question on the screen) finishes once the question returns.
    m_endingQuietly = true;
    close();
}

void frmMain::SetButtonState()
{
    const bool open = oComm && oComm->PortOpen();
    ComboPort->setEnabled(!open);
    cmdOpenPort->setEnabled(!open);
    cmdClosePort->setEnabled(open);
}

void frmMain::cmdOpenPort_Click()
{
    if (ComboPort->currentText().isEmpty())
        return;
    // A network entry connects; the line settings are passed and not applied.
    const auto net = portList->NetworkAddress(ComboPort->currentIndex());
    const int port = net ? oComm->NetworkPort(net->url()) : ComboPort->currentText().mid(3).toInt();
    tx->PortOpened();
    const qint32 opened = net && port <= 0
        ? qint32(OpenFailed)
        : oComm->OpenComm(port, Combt->currentText().toInt(), StopBit->currentIndex(), Parity->currentIndex());
    SetButtonState();
    // Saved whether or not the port opened.
    saveSetting(kComPortKey, QString::number(ComboPort->currentIndex()));
    saveSetting(kBaudrateKey, QString::number(Combt->currentIndex()));
    saveSetting(kParityKey, QString::number(Parity->currentIndex()));
    saveSetting(kStopBitKey, QString::number(StopBit->currentIndex()));
    saveSetting(kSlaveaddrKey, Slaveaddr->text());
    Command1->setEnabled(false);
    if (opened != OpenOk) {
        const OpenCause cause = net && port <= 0 ? OpenCause::Other : oComm->LastOpenCause();
        m_deps.messages.show(net ? NetTexts::OpenFailed(cause) : OpenFailureMessage(cause), tr("警告"),
                             MsgIcon::Information);
    }
}

bool frmMain::onNetworkPort() const { return oComm && oComm->IsNetworkPort(oComm->CommPort()); }

void frmMain::updateLineTooltips()
{
    const bool net = portList && portList->NetworkAddress(ComboPort->currentIndex()).has_value();
    const QString unused = NetTexts::LineSettingsUnused();
    Combt->setToolTip(net ? unused : tr("不支持43000"));
    StopBit->setToolTip(net ? unused : tr("不支持1.5位"));
    Parity->setToolTip(net ? unused : tr("不支持43000"));
}

NetPortDialog *frmMain::ShowNetPortDialog()
{
    auto *dialog = new NetPortDialog(
        this,
        [this](const NetAddress &a) {
            for (int i = 0; i < ComboPort->count(); ++i) {
                const auto there = portList->NetworkAddress(i);
                if (there && SameNetPort(*there, a))
                    return true;
            }
            return false;
        },
        m_deps.messages,
        [this](const NetAddress &a, std::function<void(const QString &)> done) {
            // The station typed in "地址"; one that can't be formed asks station 1.
            int v = 1;
            if (!wholeNumber(Slaveaddr->text(), v))
                v = 1;
            netTester->Run(a, quint8(v & 0xFF), std::move(done));
        });
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    connect(dialog, &NetPortDialog::added, this, [this](const NetAddress &a) { portList->AddNetwork(a); });
    dialog->open();
    return dialog;
}

void frmMain::RemoveNetPort()
{
    if (PortIdle())
        portList->RemoveNetwork(ComboPort->currentIndex());
}

void frmMain::StartListening()
{
    if (!PortIdle())
        return;
    cmdOpenPort_Click();
    if (!oComm->PortOpen())
        return;
    tx->SetListening(true);
    listener->start();
}

void frmMain::StopListening()
{
    if (tx->Listening())
        cmdClosePort_Click();
}

void frmMain::cmdClosePort_Click()
{
    if (listener && listener->active())
        listener->stop();
    tx->SetListening(false);
    if (trend)
        trend->portClosed();
    if (configTransfer)
        configTransfer->portClosed();
    tx->CancelNoReply();
    oComm->CloseComm();
    SetButtonState();
    Command1->setEnabled(true);
}

void frmMain::oComm_OnPortLost()
{
    // During a scan the detector owns the port: the try fails and the scan goes on.
    if (detect && detect->scanning())
        return;
    // As "关闭" would, so that the port can be opened again once the adapter is back.
    const bool net = onNetworkPort();
    cmdClosePort_Click();
    m_deps.messages.show(net ? NetTexts::Lost() : Tr(kPortLostText), tr("警告"), MsgIcon::Information);
}

void frmMain::LogMonitor(const QString &text)
{
    // Append instead of rebuilding the whole text: a long session would otherwise slow down line by line.
    QTextCursor c(txtMonitor->document());
    c.movePosition(QTextCursor::End);
    const QString shown = monitorMenu ? monitorMenu->stamped(text) : text;
    c.insertText(shown + QStringLiteral("\r\n"));
    if (trafficAutosave)
        trafficAutosave->line(shown);
    txtMonitor->moveCursor(QTextCursor::End);
    // ensureCursorVisible() stops a line short of the bottom when the caret sits in the empty
    // line after the last CR LF.
    QScrollBar *bar = txtMonitor->verticalScrollBar();
    bar->setValue(bar->maximum());
}

void frmMain::Command23_Click() { txtMonitor->setPlainText(QStringLiteral(" ")); }

} // namespace kvt
