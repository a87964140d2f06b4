// The trend window's record as polls fill it, the trend file, exports and closing.
#include "window/trend/trendwindow.h"

#include "window/common/filewrite.h"

#include <QBuffer>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QImage>
#include <algorithm>

namespace kvt::trend {

bool ReadsCelsius(int code)
{
    // The codes below the millivolt ranges (0x20) are the temperature sensors.
    return code >= 0 && code < 0x20;
}

// m_view keeps a reference to m_record, so m_record must stay declared before it in the class.
// buildUi() comes first in the body because the two calls after it read Span.
TrendWindow::TrendWindow(TrendDeps deps, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_deps(std::move(deps))
    , m_record(m_deps.capacity)
    , m_view(m_record)
{
    buildUi();
    followRecordSpan();
    m_view.setSpan(kSpanMs[Span->currentIndex()]);
    refresh();
}

TrendWindow::~TrendWindow()
{
    // The program ends in order: the trend file is complete.
    stopFile();
}

// Emits no signal; callers that act for the user emit their own. A trend file that cannot be
// opened leaves polling on.
void TrendWindow::setPolling(bool on)
{
    m_polling = on;
    StartStop->setText(on ? tr("停止") : tr("开始"));
    if (on && RecordToFile->isChecked())
        startFile();
    else if (!on)
        stopFile();
}

void TrendWindow::saveSetting(const QString &key, const QString &value)
{
    if (m_deps.saveSetting)
        m_deps.saveSetting(key, value);
}

void TrendWindow::startFile()
{
    const QString path = m_chosenFile.isEmpty() ? proposedName("csv") : m_chosenFile;
    m_file = std::make_unique<TrendFile>(path, HourlyFiles->isChecked());
    m_fileSaid.clear();
    QString why;
    if (!m_file->open(m_deps.now(), &why)) {
        fileFailed(why);
        return;
    }
    m_fileSaid = m_file->currentPath();
    saveSetting(kRecordingFileKey, m_fileSaid);
    m_syncTimer->start();
}

void TrendWindow::syncFile()
{
    QString why;
    if (m_file && !m_file->sync(&why))
        fileFailed(why);
}

void TrendWindow::fileFailed(const QString &why)
{
    // The file stops, polling goes on; said once, as the file is not tried again.
    stopFile();
    // The file is already gone when the message shows, so a sync tick or a sample handled
    // meanwhile finds no m_file and reports nothing more.
    m_deps.messages.show(tr("记录文件写入失败!") + QLatin1Char('\n') + why, QString(), MsgIcon::Information);
}

void TrendWindow::stopFile()
{
    m_syncTimer->stop();
    // With no file open the stored name stays as it is, so a name left by an earlier run is not
    // wiped by a mere stop.
    if (!m_file)
        return;
    // What is left goes on the disk as the file closes.
    m_file.reset();
    m_fileSaid.clear();
    // Emptied only after the file is closed: a run that breaks off earlier leaves the name behind
    // for the next one to find.
    saveSetting(kRecordingFileKey, QString());
}

void TrendWindow::onChooseFile()
{
    const QString path = m_deps.files.getSaveFileName(this, tr("记录到文件"),
                                                      m_chosenFile.isEmpty() ? proposedName("csv") : m_chosenFile);
    if (path.isEmpty())
        return;
    m_chosenFile = path;
    ChooseFile->setToolTip(QDir::toNativeSeparators(path));
    if (m_file) {
        stopFile();
        startFile();
    }
}

// m_unexported stays untouched, as these samples come from a file. keep() judges their gaps by the
// period set now.
void TrendWindow::loadSamples(const std::vector<Sample> &samples)
{
    for (const Sample &s : samples)
        keep(s);
    followRecordSpan();
    m_view.update();
    refresh();
}

void TrendWindow::onStartStop()
{
    if (m_polling) {
        setPolling(false);
        emit stopRequested();
        return;
    }
    Status->clear();
    // m_polling is set and the old status cleared before the signal, so a directly connected
    // listener that cannot start may call stopPolling() at once: it passes the m_polling check and
    // its reason stays readable.
    setPolling(true);
    emit startRequested(Period->value());
}

void TrendWindow::stopPolling(const QString &why)
{
    if (!m_polling)
        return;
    setPolling(false);
    Status->setText(why);
}

// The gap is measured against the last sample held, so it must be marked before add(). At a period
// of 1000 ms, samples 2000 ms apart stay joined and samples 2001 ms apart are split; a clock set
// back gives a negative distance and no gap.
void TrendWindow::keep(Sample s)
{
    // No line across a time in which polling was stopped or no poll was answered.
    if (m_record.size() > 0 && s.ms - m_record.at(m_record.size() - 1).ms > 2 * qint64(Period->value()))
        s.gapBefore = true;
    if (m_record.add(s) && !m_fullSaid) {
        m_fullSaid = true;
        Status->setText(tr("记录已满,最早的数据已丢弃"));
    }
}

void TrendWindow::addSample(const Sample &s)
{
    keep(s);
    // A sample on the disk counts as exported.
    bool saved = false;
    if (m_file) {
        QString why;
        saved = m_file->append(s, &why);
        if (!saved) {
            fileFailed(why);
        } else if (m_file->currentPath() != m_fileSaid) {
            m_fileSaid = m_file->currentPath();
            saveSetting(kRecordingFileKey, m_fileSaid);
        }
    }
    // A saved sample does not clear the flag, since earlier ones may still be in memory only.
    if (!saved)
        m_unexported = true;
    followRecordSpan();
    m_view.update();
    if (!m_refreshPending) {
        m_refreshPending = true;
        QMetaObject::invokeMethod(this, &TrendWindow::refresh, Qt::QueuedConnection);
    }
}

void TrendWindow::countSkipped()
{
    ++m_skipped;
    showCounts();
}

void TrendWindow::countNoReply()
{
    ++m_noReplies;
    showCounts();
}

void TrendWindow::showCounts()
{
    SkippedCount->setText(QString::number(m_skipped));
    NoReplyCount->setText(QString::number(m_noReplies));
}

void TrendWindow::followRecordSpan()
{
    if (m_spanPicked)
        return;
    // The shortest span that holds the whole record, up to "10分钟".
    const qint64 length = m_record.size() > 0 ? m_record.at(m_record.size() - 1).ms - m_record.at(0).ms : 0;
    // A length of 59999 ms still fits the inclusive one-minute span, 60000 does not. The hour and
    // the whole record are left for the user to pick.
    const int index = length < kSpanMs[0] ? 0 : 1;
    if (Span->currentIndex() == index)
        return;
    m_settingSpan = true;
    Span->setCurrentIndex(index);
    m_settingSpan = false;
}

// currentIndex() is -1 when nothing is selected, hence the clamp; the last entry, 0, shows the
// whole record.
void TrendWindow::showLive() { m_view.setSpan(kSpanMs[std::clamp(Span->currentIndex(), 0, 3)]); }

void TrendWindow::applyZoom()
{
    if (m_zoom.live())
        showLive();
    else
        m_view.setWindow(m_zoom.from(), m_zoom.to());
    refresh();
}

void TrendWindow::onClear()
{
    // Without a confirm callback nothing is cleared, whereas closeEvent() then closes without
    // asking.
    if (!m_deps.confirm || !m_deps.confirm(tr("确定清除全部记录?")))
        return;
    m_record.clear();
    followRecordSpan();
    m_view.update();
    m_unexported = false;
    m_fullSaid = false;
    m_skipped = m_noReplies = 0;
    showCounts();
    refresh();
}

QString TrendWindow::proposedName(const char *suffix) const
{
    const QString stamp = QDateTime::fromMSecsSinceEpoch(m_deps.now()).toString(QStringLiteral("yyyyMMdd-HHmmss"));
    return QDir(m_deps.exportFolder).filePath(QStringLiteral("kvt4410-trend-%1.%2").arg(stamp, QLatin1String(suffix)));
}

bool TrendWindow::writeCsv(const QString &path, QString *why) { return WriteWholeFile(path, CsvText(m_record), why); }

bool TrendWindow::writePng(const QString &path, QString *why)
{
    QByteArray png;
    {
        // The picture is encoded in memory first, so a failed encoding leaves the target path
        // untouched.
        QBuffer buf(&png);
        buf.open(QIODevice::WriteOnly);
        if (!pictureImage().save(&buf, "PNG")) {
            if (why)
                *why = QStringLiteral("PNG");
            return false;
        }
    }
    return WriteWholeFile(path, png, why);
}

void TrendWindow::onExportCsv() { exportTo(tr("导出CSV"), "csv", tr("导出失败!"), &TrendWindow::writeCsv); }

void TrendWindow::onSavePng() { exportTo(tr("保存图片"), "png", tr("保存失败!"), &TrendWindow::writePng); }

// A cancelled dialog changes nothing, and a failed write leaves m_unexported as it was, so closing
// can still ask.
void TrendWindow::exportTo(const QString &title, const char *suffix, const QString &failed,
                           bool (TrendWindow::*write)(const QString &, QString *))
{
    const QString path = m_deps.files.getSaveFileName(this, title, proposedName(suffix));
    if (path.isEmpty())
        return;
    QString why;
    if (!(this->*write)(path, &why)) {
        m_deps.messages.show(failed + QLatin1Char('\n') + why, QString(), MsgIcon::Information);
        return;
    }
    m_unexported = false;
}

QString TrendWindow::UnexportedQuestion() { return tr("有未导出的数据,确定关闭?"); }

void TrendWindow::closeWithoutAsking()
{
    // close() runs closeEvent() before it returns, so the flag is down for just this one close.
    m_askOnClose = false;
    close();
    m_askOnClose = true;
}

void TrendWindow::closeEvent(QCloseEvent *event)
{
    // Asked before anything is stopped: a No leaves polling and the trend file running.
    if (m_askOnClose && unexported() && m_deps.confirm && !m_deps.confirm(UnexportedQuestion())) {
        event->ignore();
        return;
    }
    if (m_polling) {
        setPolling(false);
        emit stopRequested();
    }
    emit closing();
    event->accept();
}

} // namespace kvt::trend
