/*
 * Appends the monitor's texts to a day file while the check action is on. The action's checked
 * state is the only on/off switch: toggled() reacts to its changes by saving the setting, running
 * or stopping the timer and closing the file. line() opens the day's file when a text arrives, and
 * the timer calls sync(). A failure in either goes through failed(), which unchecks the action.
 */
#include "window/shell/trafficautosave.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSignalBlocker>

namespace kvt {

namespace {
const QString kOnKey = QStringLiteral("AutoSave");
const QString kFolderKey = QStringLiteral("AutoSaveFolder");

QString DayFileName(const QDate &day)
{
    return QStringLiteral("kvt4410-traffic-%1.txt").arg(day.toString(QStringLiteral("yyyyMMdd")));
}
} // namespace

TrafficAutosave::TrafficAutosave(Deps deps, QObject *parent)
    : QObject(parent)
    , m_deps(std::move(deps))
{
    m_action = new QAction(tr("自动保存通讯记录"), this);
    m_action->setObjectName(QStringLiteral("actionAutoSaveTraffic"));
    m_action->setCheckable(true);
    m_folder = m_deps.setting ? m_deps.setting(kFolderKey) : QString();
    // An unset setting function leaves the folder empty, and the && then keeps it from being
    // called here.
    m_action->setChecked(!m_folder.isEmpty() && m_deps.setting(kOnKey) == QLatin1String("1"));
    m_deps.timer.setInterval(kSyncMs);
    if (m_action->isChecked())
        m_deps.timer.start();
    // Connected after the saved state is restored, so start-up neither asks for a folder nor saves
    // the setting again.
    connect(m_action, &QAction::toggled, this, &TrafficAutosave::toggled);
    connect(&m_deps.timer, &ITimer::timeout, this, &TrafficAutosave::sync);
}

// The file closes (and syncs) with m_out; the timer may be gone already.
TrafficAutosave::~TrafficAutosave() = default;

QString TrafficAutosave::fileFor(const QDate &day) const { return QDir(m_folder).filePath(DayFileName(day)); }

void TrafficAutosave::toggled(bool on)
{
    if (on && m_folder.isEmpty()) {
        // The folder is asked for once, by the first day's file in it.
        const QString proposed = QDir(m_deps.defaultFolder).filePath(DayFileName(m_deps.clock.now().date()));
        const QString chosen = m_deps.files.getSaveFileName(&m_deps.window, tr("自动保存通讯记录"), proposed);
        if (chosen.isEmpty()) {
            // Taking the tick back must not run toggled(false), which would save an "off" for a
            // choice that was only cancelled.
            const QSignalBlocker quiet(m_action);
            m_action->setChecked(false);
            return;
        }
        m_folder = QFileInfo(chosen).absolutePath();
        if (m_deps.saveSetting)
            m_deps.saveSetting(kFolderKey, m_folder);
    }
    if (m_deps.saveSetting)
        m_deps.saveSetting(kOnKey, on ? QStringLiteral("1") : QStringLiteral("0"));
    if (on) {
        m_deps.timer.start();
    } else {
        m_deps.timer.stop();
        m_out.close();
    }
}

void TrafficAutosave::line(const QString &text)
{
    if (!on())
        return;
    const QDateTime now = m_deps.clock.now();
    QString why;
    // A line of a new day goes to the new day's file; the old day's is put on the disk first.
    const QString path = fileFor(now.date());
    if (m_out.path() != path && (!m_out.sync(&why) || !m_out.open(path, QByteArray(), &why))) {
        failed(why);
        return;
    }
    const QString stamp = now.time().toString(QStringLiteral("hh:mm:ss.zzz "));
    // The pair comes first in the pattern so that it counts as one break. "a\r\nb" gives two
    // lines, each with the same stamp.
    static const QRegularExpression lineEnd(QStringLiteral("\r\n|\n|\r"));
    QByteArray bytes;
    for (const QString &l : text.split(lineEnd))
        bytes += (stamp + l + QStringLiteral("\r\n")).toUtf8();
    if (!m_out.append(bytes, &why))
        failed(why);
}

void TrafficAutosave::sync()
{
    QString why;
    if (!m_out.sync(&why))
        failed(why);
}

void TrafficAutosave::failed(const QString &why)
{
    // Saving stops, said once; the monitor goes on.
    m_action->setChecked(false);
    // Unchecking has already run toggled(false), so the timer is stopped and the file closed
    // before the message appears.
    m_deps.messages.show(tr("记录文件写入失败!") + QLatin1Char('\n') + why, QString(), MsgIcon::Information);
}

} // namespace kvt
