#include "window/trend/trendlauncher.h"

#include "protocol/livereadings_core.h"
#include "protocol/requests.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

namespace kvt::trend {

QString DocumentsFolder()
{
    const QString docs = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    return !docs.isEmpty() && QDir(docs).exists() ? docs : QDir::homePath();
}

TrendLauncher::TrendLauncher(Deps deps, QObject *parent)
    : QObject(parent)
    , m_deps(std::move(deps))
{
    // Polls keep their period to the millisecond, as the reply timer does.
    m_timer = m_deps.timers.createTimer(this, Qt::PreciseTimer);
    m_open = new QAction(tr("实时曲线..."), &m_deps.window);
    m_open->setObjectName(QStringLiteral("actionTrend"));
    m_open->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_T));
    m_open->setShortcutContext(Qt::WindowShortcut);
    connect(m_open, &QAction::triggered, this, &TrendLauncher::open);
    m_deps.window.addAction(m_open);
}

TrendLauncher::~TrendLauncher()
{
    // The cycle may be gone already (the window takes its parts down in order): leave it be.
    if (m_poller)
        m_poller->stop();
    delete m_window.data();
}

void TrendLauncher::open()
{
    if (!m_window) {
        TrendDeps d(m_deps.messages, m_deps.files);
        d.confirm = m_deps.confirm;
        d.now = m_deps.now;
        d.exportFolder = m_deps.exportFolder;
        d.portName = m_deps.portName;
        d.stationText = m_deps.stationText;
        d.inputType = m_deps.inputType;
        d.setting = m_deps.setting;
        d.saveSetting = m_deps.saveSetting;
        d.timers = &m_deps.timers;
        auto *w = new TrendWindow(std::move(d), &m_deps.window);
        m_window = w;
        TrendPoller::Hooks hooks;
        hooks.send = [this](bool wide, bool log, TrendPoller::Done done) {
            // A poll reads the station box as a press would, but an unusable one is no reason
            // for a message box every period: that poll is skipped.
            const auto station = StationFromText(m_deps.stationText ? m_deps.stationText() : QString());
            if (!m_deps.tx.comm().PortOpen())
                return TrendPoller::Sent::PortClosed;
            if (!station)
                return TrendPoller::Sent::NotFormed;
            const QString text = live::TemperatureRequest(*station, live::Which::Both, wide).text();
            switch (m_deps.tx.SendPoll(text, log, std::move(done))) {
            case cTransaction::PollSent::Ok: return TrendPoller::Sent::Ok;
            case cTransaction::PollSent::PortClosed: return TrendPoller::Sent::PortClosed;
            case cTransaction::PollSent::Busy: break;
            }
            return TrendPoller::Sent::NotFormed;
        };
        hooks.wide = [this] { return m_wide; };
        hooks.show = [this](const QByteArray &reply, bool wide) { emit pollReplied(reply, wide); };
        hooks.now = m_deps.now;
        m_poller = std::make_unique<TrendPoller>(*w, *m_timer, std::move(hooks));
        connect(w, &TrendWindow::startRequested, this, &TrendLauncher::start);
        connect(w, &TrendWindow::stopRequested, this, &TrendLauncher::stop);
        connect(w, &TrendWindow::periodChanged, this, [this](int ms) { m_poller->setPeriod(ms); });
        if (m_deps.placed)
            m_deps.placed(*w);
    }
    m_window->show();
    m_window->raise();
    m_window->activateWindow();
}

void TrendLauncher::offerRecovery()
{
    const QString path = m_deps.setting ? m_deps.setting(kRecordingFileKey) : QString();
    if (path.isEmpty())
        return;
    // Asked once: whatever the answer, the file is no longer being written.
    if (m_deps.saveSetting)
        m_deps.saveSetting(kRecordingFileKey, QString());
    QFile file(path);
    if (!file.exists())
        return;
    const QString question = tr("发现未完成的曲线记录:%1\n是否载入?").arg(QDir::toNativeSeparators(path));
    if (!m_deps.ask || !m_deps.ask(tr("恢复记录"), question))
        return;
    open();
    if (file.open(QIODevice::ReadOnly))
        m_window->loadSamples(ParseCsv(file.readAll()));
}

void TrendLauncher::start(int periodMs)
{
    if (m_deps.tx.Listening()) {
        m_window->stopPolling(QString());
        m_deps.tx.RefuseListening();
        return;
    }
    if (!m_deps.tx.comm().PortOpen()) {
        m_window->stopPolling(tr("串口已关闭,轮询已停止"));
        return;
    }
    m_deps.tx.SetSharing(true);
    m_poller->start(periodMs);
}

void TrendLauncher::stop()
{
    if (m_poller)
        m_poller->stop();
    // A poll still in flight is answered as a poll; the line is shared no longer after it.
    m_deps.tx.SetSharing(false);
}

void TrendLauncher::portClosed()
{
    if (m_poller)
        m_poller->portClosed();
    m_deps.tx.SetSharing(false);
}

} // namespace kvt::trend
