#include "window/shell/frmmain.h"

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
#include "window/common/qtmessagesink.h"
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
#include <QScreen>
#include <QScrollBar>
#include <QStyle>
#include <QTextCursor>
#include <algorithm>

namespace kvt {

frmMain::frmMain(const MainDeps &deps, QWidget *parent)
    : QWidget(parent)
    , m_deps(deps)
{
    buildUi();
    Form_Load();
    fitToScreen();
}

frmMain::~frmMain() { Form_Unload(); }

void frmMain::Form_Load()
{
    makeSession();
    makeUnits();
    makeTrend();
    makeWindowMenu();
    makePortPanel();
    fillPortPanel();
}

void frmMain::makeSession()
{
    oComm = new cComm(m_deps.lib, m_deps.ticks, this);
    oComm->InitObject(timerPCComm);
    tx = new cTransaction(
        *oComm, *Timer1, *timerNoReply, *timerSettle, m_deps.messages, [this] { return Slaveaddr->text(); },
        [this](const QString &line) { LogMonitor(line); }, this);
    connect(oComm, &cComm::OnPortLost, this, &frmMain::oComm_OnPortLost);
    restoreShowDecoded();
}

void frmMain::makeUnits()
{
    const FeatureHost host{*this, *tx};
    commSettings = new CommSettingsUnit(host, {*Frame5, *Frame7, *Frame23, *Frame24, *Frame11});
    liveReadings = new LiveReadingsUnit(host, {*Frame1, *Frame20});
    inputChannels = new InputChannelsUnit(host, {*Frame12, *Frame22, *Frame2, *Frame8, *CHx});
    analogOutputs = new AnalogOutputsUnit(host, {*Frame21});
    loggingClock = new LoggingClockUnit(host, {*Frame9, *Frame18}, m_deps.clock);
    detect = new DetectController(
        this, {*Command1, *ComboPort, *Combt, *commSettings->bt, *commSettings->fhGPRSaddr}, *tx,
        [this](const QString &line) { LogMonitor(line); }, m_deps.messages);
}

void frmMain::makeWindowMenu()
{
    ConfigTransfer::Deps transfer(*this, *tx, m_deps.messages, *m_deps.files, m_deps.clock);
    transfer.stationText = [this] { return Slaveaddr->text(); };
    transfer.folder = trend::DocumentsFolder();
    transfer.othersShare = [this] { return trend->window() && trend->window()->polling(); };
    configTransfer = new ConfigTransfer(std::move(transfer), this);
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
}

void frmMain::makePortPanel()
{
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
}

void frmMain::fillPortPanel()
{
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
            m_deps.messages.show(openFailureMessage(OpenCause::AccessDenied), tr("警告"), MsgIcon::Information);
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
