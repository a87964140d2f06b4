// The live trend: both channels' temperatures as curves over time, the figures of the visible
// span, and the counts of polls that were skipped or got no usable reply. The polling itself
// belongs to the request cycle; this window holds the record and shows it.
#pragma once

#include "services/messagesink.h"
#include "services/timer.h"
#include "window/common/filedialogs.h"
#include "window/trend/trendaxes.h"
#include "window/trend/trendfile.h"
#include "window/trend/trendrecord.h"
#include "window/trend/trendview.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QWidget>
#include <functional>
#include <memory>

class QCategoryAxis;
class QChart;
class QChartView;
class QGridLayout;
class QHBoxLayout;
class QGraphicsLineItem;
class QGraphicsRectItem;
class QGraphicsSimpleTextItem;
class QLegendMarker;
class QLineSeries;
class QValueAxis;

namespace kvt::trend {

struct TrendDeps
{
    // What the window cannot go without; everything else is set by name.
    TrendDeps(IMessageSink &messages, IFileDialogs &files)
        : messages(messages)
        , files(files)
    {}

    IMessageSink &messages;
    IFileDialogs &files;
    // A Yes/No question; true for Yes.
    std::function<bool(const QString &question)> confirm;
    // Local time now, ms since the epoch.
    std::function<qint64()> now;
    // Folder proposed for exports.
    QString exportFolder;
    qsizetype capacity = TrendRecord::kDefaultCapacity;
    // For the saved picture's title: the port as the port list shows it, the station box.
    std::function<QString()> portName = nullptr;
    std::function<QString()> stationText = nullptr;
    // The input-type code last read in the window for channel 0 or 1, if any.
    std::function<std::optional<int>(int ch)> inputType = nullptr;
    // The window's remembered settings by key; an empty text is none.
    std::function<QString(const QString &key)> setting = nullptr;
    std::function<void(const QString &key, const QString &value)> saveSetting = nullptr;
    // The trend file's once-a-second sync; Qt's timers when none is given.
    ITimerSource *timers = nullptr;
};

// Settings keys of the trend window.
inline const QString kRecordToFileKey = QStringLiteral("RecordToFile");
inline const QString kHourlyFilesKey = QStringLiteral("HourlyFiles");
// The trend file being written; set while recording, emptied when it stops.
inline const QString kRecordingFileKey = QStringLiteral("RecordingFile");

// A resistance thermometer or a thermocouple: the channel reads in degrees Celsius.
bool ReadsCelsius(int inputTypeCode);

class TrendWindow : public QWidget
{
    Q_OBJECT
public:
    explicit TrendWindow(TrendDeps deps, QWidget *parent = nullptr);
    ~TrendWindow() override;

    static constexpr int kSpanMs[] = {60 * 1000, 10 * 60 * 1000, 60 * 60 * 1000, 0};

    // Controls.
    QPushButton *StartStop = nullptr;  // "开始" / "停止"
    QCheckBox *RecordToFile = nullptr; // "记录到文件"
    QPushButton *ChooseFile = nullptr; // "文件..."
    QCheckBox *HourlyFiles = nullptr;  // "每小时新文件"
    QSpinBox *Period = nullptr;        // ms between polls
    QComboBox *Span = nullptr;
    QCheckBox *SameAxis = nullptr;    // "同一坐标"
    QPushButton *ResetZoom = nullptr; // "复位"
    QCheckBox *LogToMonitor = nullptr;
    QPushButton *ClearButton = nullptr;
    QPushButton *ExportCsv = nullptr;
    QPushButton *SavePng = nullptr;
    QChartView *ChartView = nullptr;
    QLabel *Status = nullptr;
    QLabel *SkippedCount = nullptr;
    QLabel *NoReplyCount = nullptr;
    // Figures per channel: latest, min, max, mean, faults.
    QLabel *Figure[kChannels][5] = {};

    const TrendRecord &record() const { return m_record; }
    const TrendView &view() const { return m_view; }
    bool polling() const { return m_polling; }
    bool logging() const { return LogToMonitor->isChecked(); }

    // One decoded poll reply.
    void addSample(const Sample &s);
    void countSkipped();
    void countNoReply();
    qint64 skipped() const { return m_skipped; }
    qint64 noReplies() const { return m_noReplies; }

    // The trend file is put on the disk this often while it is written.
    static constexpr int kSyncMs = 1000;
    // The trend file being written, if any.
    const TrendFile *recordFile() const { return m_file.get(); }
    QString chosenFile() const { return m_chosenFile; }
    // Samples of a trend file left from a run that ended without stopping, added to the record
    // as already saved.
    void loadSamples(const std::vector<Sample> &samples);

    // Polling ends from outside (the port was closed); text says why.
    void stopPolling(const QString &why);

    // Samples recorded since the last export: closing the program would lose them.
    bool unexported() const { return m_unexported && m_record.size() > 0; }
    static QString UnexportedQuestion();
    // Closes as the close box does, but without the question: the main window has asked it.
    void closeWithoutAsking();

    // The chart as the user sees it, for the bench.
    QImage chartImage();
    // The chart as "保存图片..." saves it: kPictureSize with the title line on top.
    static constexpr int kPictureWidth = 1600, kPictureHeight = 900;
    QImage pictureImage();
    QString pictureTitle() const;

    // The chart's axes as shown: the time range and ticks, each channel's value scale.
    qint64 shownFrom() const { return m_shownFrom; }
    qint64 shownTo() const { return m_shownTo; }
    const QVector<TimeTick> &timeTicks() const { return m_ticks; }
    QValueAxis *valueAxis(int ch) const { return m_y[ch]; }
    QCategoryAxis *timeAxis() const { return m_x; }
    const TimeZoom &zoom() const { return m_zoom; }
    // The legend entry of a channel; a click on it hides or shows the channel's curve.
    QLegendMarker *legendMarker(int ch) const;
    bool channelShown(int ch) const { return !m_hidden[ch]; }
    // The cursor: the sample nearest to ms among the shown ones, and the text beside the line.
    std::optional<qsizetype> nearestSample(qint64 ms) const;
    void showCursorAt(qint64 ms);
    void hideCursor();
    bool cursorShown() const;
    QString cursorText() const;
    // Chart-view pixel column <-> time on the shown axis.
    qint64 timeAt(double x) const;
    double xOf(qint64 ms) const;
    // Redraws the curves and the figures from the view. Samples ask for it once the event
    // loop runs again, so a burst of them costs one redraw.
    void refresh();
    bool refreshPending() const { return m_refreshPending; }

    // Record as CSV / chart as PNG to path; false with the reason when the write failed.
    bool writeCsv(const QString &path, QString *why);
    bool writePng(const QString &path, QString *why);

signals:
    // The user pressed "开始" or "停止".
    void startRequested(int periodMs);
    void stopRequested();
    void periodChanged(int periodMs);
    // The window is closing (polling must stop).
    void closing();

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The window's parts, built in this order (trendwindowui.cpp).
    void buildUi();
    QLabel *makeControls(); // the period's label
    void makeChart();
    void makeCursor();
    QGridLayout *makeFigures();
    QHBoxLayout *makeCounts();
    void layOut(QLabel *periodLabel, QGridLayout *figures, QHBoxLayout *counts);
    void connectControls();
    void setPolling(bool on);
    void onStartStop();
    void onClear();
    void onExportCsv();
    void onSavePng();
    // Asks for a file (dialog title, proposed name's suffix), writes it, says `failed` and why.
    void exportTo(const QString &title, const char *suffix, const QString &failed,
                  bool (TrendWindow::*write)(const QString &, QString *));
    QString proposedName(const char *suffix) const;
    void showCounts();
    void startFile();
    void stopFile();
    void syncFile();
    // Into the record, with its gap and the full record said once.
    void keep(Sample s);
    void fileFailed(const QString &why);
    void onChooseFile();
    void saveSetting(const QString &key, const QString &value);
    // The span list follows the record until the user picks a span.
    void followRecordSpan();
    void showLive();
    void applyZoom();
    void toggleChannel(int ch);
    void updateAxes();
    void updateTimeAxis();
    void updateValueAxes();
    void updateLegend();
    void placeCursor();

    TrendDeps m_deps;
    TrendRecord m_record;
    TrendView m_view;
    bool m_polling = false;
    bool m_unexported = false;
    bool m_askOnClose = true;
    bool m_fullSaid = false;
    bool m_refreshPending = false;
    qint64 m_skipped = 0, m_noReplies = 0;
    std::unique_ptr<TrendFile> m_file;
    QString m_chosenFile;
    QString m_fileSaid; // the file name last stored under kRecordingFileKey
    ITimer *m_syncTimer = nullptr;
    bool m_spanPicked = false;
    bool m_settingSpan = false;
    TimeZoom m_zoom;
    qint64 m_shownFrom = 0, m_shownTo = 0;
    QVector<TimeTick> m_ticks;
    bool m_hidden[kChannels] = {};
    bool m_dragging = false;
    double m_dragX = 0;
    qint64 m_dragFrom = 0, m_dragTo = 0;
    std::optional<qint64> m_cursorMs;
    QChart *m_chart = nullptr;
    QCategoryAxis *m_x = nullptr;
    QValueAxis *m_y[kChannels] = {};
    QGraphicsLineItem *m_cursorLine = nullptr;
    QGraphicsRectItem *m_cursorBox = nullptr;
    QGraphicsSimpleTextItem *m_cursorLabel = nullptr;
    // Each channel's line as pieces: a missing value starts a new piece.
    std::vector<QLineSeries *> m_pieces[kChannels];
};

} // namespace kvt::trend
