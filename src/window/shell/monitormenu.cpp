#include "window/shell/monitormenu.h"

#include "window/common/filewrite.h"
#include "protocol/language.h"
#include "protocol/monitortags.h"

#include <QCoreApplication>
#include <QDir>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextDocument>

namespace kvt {

namespace {

// Lines of the request cycle, by the text they start with.
bool isFrameLine(const QString &text)
{
    // The cycle's own words, translated as it logs them.
    static const char *const kinds[] = {monitor::kSent,    monitor::kReceived,  monitor::kReceivedBadCrc,
                                        monitor::kNoReply, monitor::kDiscarded, monitor::kEcho};
    for (const char *k : kinds)
        if (text.startsWith(monitor::Text(k)))
            return true;
    return false;
}

} // namespace

MonitorMenu::MonitorMenu(QPlainTextEdit &monitor, ILocalClock &clock, IMessageSink &messages, IFileDialogs &files,
                         std::function<void()> clear, QObject *parent)
    : QObject(parent)
    , m_monitor(monitor)
    , m_clock(clock)
    , m_messages(messages)
    , m_files(files)
{
    m_menu = new QMenu(&m_monitor);
    m_menu->setObjectName(QStringLiteral("monitorMenu"));
    m_copy = m_menu->addAction(tr("复制"), &m_monitor, &QPlainTextEdit::copy);
    m_selectAll = m_menu->addAction(tr("全选"), &m_monitor, &QPlainTextEdit::selectAll);
    m_save = m_menu->addAction(tr("保存..."), this, &MonitorMenu::save);
    m_clear = m_menu->addAction(tr("清除"), this, [clear = std::move(clear)] {
        if (clear)
            clear();
    });
    m_menu->addSeparator();
    m_showTime = m_menu->addAction(tr("显示时间"));
    m_showTime->setCheckable(true);
    m_showTime->setChecked(false);
    m_showDecoded = m_menu->addAction(tr("显示解码"));
    m_showDecoded->setObjectName(QStringLiteral("showDecoded"));
    m_showDecoded->setCheckable(true);
    m_showDecoded->setChecked(false);
    m_showEcho = m_menu->addAction(tr("显示回显"));
    m_showEcho->setObjectName(QStringLiteral("showEcho"));
    m_showEcho->setCheckable(true);
    m_showEcho->setChecked(false);

    m_monitor.setContextMenuPolicy(Qt::CustomContextMenu);
    connect(&m_monitor, &QWidget::customContextMenuRequested, this, &MonitorMenu::popup);
}

void MonitorMenu::popup(const QPoint &viewportPos)
{
    m_copy->setEnabled(m_monitor.textCursor().hasSelection());
    m_menu->popup(m_monitor.viewport()->mapToGlobal(viewportPos));
}

QString MonitorMenu::stamped(const QString &text)
{
    if (!showTime() || !isFrameLine(text))
        return text;
    const QString time = m_clock.now().time().toString(QStringLiteral("hh:mm:ss.zzz"));
    qsizetype end = text.indexOf(QLatin1Char('\r'));
    const qsizetype lf = text.indexOf(QLatin1Char('\n'));
    if (end < 0 || (lf >= 0 && lf < end))
        end = lf;
    if (end < 0)
        end = text.size();
    const bool blank = end > 0 && text.at(end - 1) == QLatin1Char(' ');
    return text.left(end) + (blank ? QString() : QStringLiteral(" ")) + time + text.mid(end);
}

QByteArray MonitorMenu::fileText() const
{
    // The box keeps each logged CR LF as a block boundary; its blocks joined by CR LF give the
    // text as logged, the empty block after the last CR LF included.
    QStringList lines;
    // A log in English says so, for whoever reads it next to the Chinese ones.
    if (i18n::CurrentLanguage() == i18n::Language::English)
        lines << QStringLiteral("KVT-4410 traffic log (English)");
    for (QTextBlock b = m_monitor.document()->begin(); b.isValid(); b = b.next())
        lines << b.text();
    return lines.join(QStringLiteral("\r\n")).toUtf8();
}

bool MonitorMenu::saveTo(const QString &path, QString &error) const { return WriteWholeFile(path, fileText(), &error); }

QString MonitorMenu::defaultPath()
{
    QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    // Without a documents folder the dialog would start wherever the program was started.
    if (!QDir(folder).exists())
        folder = QDir::homePath();
    const QString name =
        QStringLiteral("kvt4410-%1.txt").arg(m_clock.now().toString(QStringLiteral("yyyyMMdd-hhmmss")));
    return QDir(folder).filePath(name);
}

void MonitorMenu::save()
{
    const QString path = m_files.getSaveFileName(m_monitor.window(), tr("保存通讯记录"), defaultPath());
    if (path.isEmpty())
        return;
    QString error;
    if (!saveTo(path, error))
        m_messages.show(tr("保存失败!\n") + error, tr("警告"), MsgIcon::Information);
}

} // namespace kvt
