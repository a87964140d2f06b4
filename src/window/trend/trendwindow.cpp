#include "window/trend/trendwindow.h"

#include "window/common/filewrite.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QCloseEvent>
#include <QDateTime>
#include <QDir>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QBuffer>
#include <QValueAxis>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace kvt::trend {

namespace {

const char *const kFigureNames[5] = {
    QT_TRANSLATE_NOOP("kvt::trend::TrendWindow", "最新"), QT_TRANSLATE_NOOP("kvt::trend::TrendWindow", "最小"),
    QT_TRANSLATE_NOOP("kvt::trend::TrendWindow", "最大"), QT_TRANSLATE_NOOP("kvt::trend::TrendWindow", "平均"),
    QT_TRANSLATE_NOOP("kvt::trend::TrendWindow", "故障次数")};
const QString kChannelNames[kChannels] = {QStringLiteral("CH1"), QStringLiteral("CH2")};
const QColor kChannelColours[kChannels] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28)};
const QColor kFaultGrey(0x9e, 0x9e, 0x9e);
// A press that moves less than this is a click, not a drag.
constexpr int kDragPixels = 3;

QString NumberText(const std::optional<double> &v, int decimals)
{
    return v ? QString::number(*v, 'f', decimals) : QString();
}

QString SampleValueText(const Sample &s, int ch)
{
    return s.has(ch) ? QString::number(s.value(ch), 'f', s.decimals)
                     : QCoreApplication::translate("kvt::trend::TrendWindow", "错误");
}

} // namespace

bool ReadsCelsius(int code)
{
    // The codes below the millivolt ranges (0x20) are the temperature sensors.
    return code >= 0 && code < 0x20;
}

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

void TrendWindow::buildUi()
{
    setObjectName(QStringLiteral("frmTrend"));
    setWindowTitle(tr("实时曲线"));
    setAttribute(Qt::WA_DeleteOnClose, false);

    StartStop = new QPushButton(tr("开始"), this);
    StartStop->setObjectName(QStringLiteral("StartStop"));
    RecordToFile = new QCheckBox(tr("记录到文件"), this);
    RecordToFile->setObjectName(QStringLiteral("RecordToFile"));
    RecordToFile->setChecked(m_deps.setting && m_deps.setting(kRecordToFileKey) == QLatin1String("1"));
    ChooseFile = new QPushButton(tr("文件..."), this);
    ChooseFile->setObjectName(QStringLiteral("ChooseFile"));
    HourlyFiles = new QCheckBox(tr("每小时新文件"), this);
    HourlyFiles->setObjectName(QStringLiteral("HourlyFiles"));
    HourlyFiles->setChecked(m_deps.setting && m_deps.setting(kHourlyFilesKey) == QLatin1String("1"));
    auto *periodLabel = new QLabel(tr("周期(ms)"), this);
    Period = new QSpinBox(this);
    Period->setObjectName(QStringLiteral("Period"));
    Period->setRange(1000, 60000);
    Period->setSingleStep(1000);
    Period->setValue(1000);
    periodLabel->setBuddy(Period);
    Span = new QComboBox(this);
    Span->setObjectName(QStringLiteral("Span"));
    Span->addItems({tr("1分钟"), tr("10分钟"), tr("1小时"), tr("全部")});
    Span->setCurrentIndex(1);
    SameAxis = new QCheckBox(tr("同一坐标"), this);
    SameAxis->setObjectName(QStringLiteral("SameAxis"));
    ResetZoom = new QPushButton(tr("复位"), this);
    ResetZoom->setObjectName(QStringLiteral("ResetZoom"));
    LogToMonitor = new QCheckBox(tr("记录到监视窗口"), this);
    LogToMonitor->setObjectName(QStringLiteral("LogToMonitor"));
    ClearButton = new QPushButton(tr("清除"), this);
    ClearButton->setObjectName(QStringLiteral("ClearButton"));
    ExportCsv = new QPushButton(tr("导出CSV..."), this);
    ExportCsv->setObjectName(QStringLiteral("ExportCsv"));
    SavePng = new QPushButton(tr("保存图片..."), this);
    SavePng->setObjectName(QStringLiteral("SavePng"));

    auto *top = new QHBoxLayout;
    top->addWidget(StartStop);
    top->addWidget(periodLabel);
    top->addWidget(Period);
    top->addWidget(Span);
    top->addWidget(SameAxis);
    top->addWidget(ResetZoom);
    top->addWidget(LogToMonitor);
    top->addStretch(1);
    top->addWidget(ClearButton);
    top->addWidget(ExportCsv);
    top->addWidget(SavePng);

    m_chart = new QChart;
    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_chart->legend()->setAlignment(Qt::AlignTop);
    // Clock time on a value axis: the labels sit on whole seconds, minutes or hours.
    m_x = new QCategoryAxis;
    m_x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_chart->addAxis(m_x, Qt::AlignBottom);
    for (int c = 0; c < kChannels; ++c) {
        m_y[c] = new QValueAxis;
        m_y[c]->setTickType(QValueAxis::TicksDynamic);
        m_chart->addAxis(m_y[c], c == 0 ? Qt::AlignLeft : Qt::AlignRight);
        // Each channel keeps a legend entry from the start, whether or not it has a value yet.
        auto *first = new QLineSeries;
        first->setName(kChannelNames[c]);
        first->setColor(kChannelColours[c]);
        m_chart->addSeries(first);
        first->attachAxis(m_x);
        first->attachAxis(m_y[c]);
        m_pieces[c].push_back(first);
        for (QLegendMarker *m : m_chart->legend()->markers(first))
            connect(m, &QLegendMarker::clicked, this, [this, c] { toggleChannel(c); });
    }
    ChartView = new QChartView(m_chart, this);
    ChartView->setObjectName(QStringLiteral("ChartView"));
    ChartView->setRenderHint(QPainter::Antialiasing, false);
    ChartView->setMinimumSize(480, 300);
    ChartView->viewport()->setMouseTracking(true);
    ChartView->viewport()->installEventFilter(this);
    m_cursorLine = new QGraphicsLineItem(m_chart);
    m_cursorLine->setPen(QPen(QColor(0x55, 0x55, 0x55), 1, Qt::DashLine));
    m_cursorLine->setZValue(20);
    m_cursorLine->hide();
    m_cursorBox = new QGraphicsRectItem(m_chart);
    m_cursorBox->setBrush(QColor(255, 255, 255, 220));
    m_cursorBox->setPen(QPen(QColor(0xbb, 0xbb, 0xbb)));
    m_cursorBox->setZValue(21);
    m_cursorBox->hide();
    m_cursorLabel = new QGraphicsSimpleTextItem(m_chart);
    m_cursorLabel->setZValue(22);
    m_cursorLabel->hide();

    auto *figures = new QGridLayout;
    for (int c = 0; c < kChannels; ++c) {
        auto *head = new QLabel(kChannelNames[c], this);
        head->setAlignment(Qt::AlignRight);
        figures->addWidget(head, 0, c + 1);
    }
    for (int f = 0; f < 5; ++f) {
        figures->addWidget(new QLabel(tr(kFigureNames[f]), this), f + 1, 0);
        for (int c = 0; c < kChannels; ++c) {
            Figure[c][f] = new QLabel(this);
            Figure[c][f]->setObjectName(QStringLiteral("Figure_%1_%2").arg(c + 1).arg(f));
            Figure[c][f]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            Figure[c][f]->setMinimumWidth(64);
            figures->addWidget(Figure[c][f], f + 1, c + 1);
        }
    }
    figures->setRowStretch(6, 1);

    auto *middle = new QHBoxLayout;
    middle->addWidget(ChartView, 1);
    middle->addLayout(figures);

    SkippedCount = new QLabel(this);
    SkippedCount->setObjectName(QStringLiteral("SkippedCount"));
    NoReplyCount = new QLabel(this);
    NoReplyCount->setObjectName(QStringLiteral("NoReplyCount"));
    Status = new QLabel(this);
    Status->setObjectName(QStringLiteral("Status"));
    auto *bottom = new QHBoxLayout;
    bottom->addWidget(new QLabel(tr("跳过轮询"), this));
    bottom->addWidget(SkippedCount);
    bottom->addSpacing(16);
    bottom->addWidget(new QLabel(tr("无应答次数"), this));
    bottom->addWidget(NoReplyCount);
    bottom->addSpacing(16);
    bottom->addWidget(Status, 1);

    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    // The trend file's controls on a row of their own, under "开始": the top row keeps its width.
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(RecordToFile);
    fileRow->addWidget(ChooseFile);
    fileRow->addWidget(HourlyFiles);
    fileRow->addStretch(1);
    all->addLayout(fileRow);
    all->addLayout(middle, 1);
    all->addLayout(bottom);
    resize(900, 520);

    connect(StartStop, &QPushButton::clicked, this, &TrendWindow::onStartStop);
    connect(Period, qOverload<int>(&QSpinBox::valueChanged), this, &TrendWindow::periodChanged);
    connect(Span, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        if (!m_settingSpan) {
            m_spanPicked = true;
            m_zoom.reset();
        }
        if (m_zoom.live()) {
            showLive();
            refresh();
        }
    });
    connect(SameAxis, &QCheckBox::toggled, this, [this] { refresh(); });
    connect(ResetZoom, &QPushButton::clicked, this, [this] {
        m_zoom.reset();
        applyZoom();
    });
    connect(RecordToFile, &QCheckBox::toggled, this, [this](bool on) {
        saveSetting(kRecordToFileKey, on ? QStringLiteral("1") : QStringLiteral("0"));
        if (!m_polling)
            return;
        if (on)
            startFile();
        else
            stopFile();
    });
    connect(HourlyFiles, &QCheckBox::toggled, this, [this](bool on) {
        saveSetting(kHourlyFilesKey, on ? QStringLiteral("1") : QStringLiteral("0"));
        if (m_file) {
            stopFile();
            startFile();
        }
    });
    connect(ChooseFile, &QPushButton::clicked, this, &TrendWindow::onChooseFile);
    m_syncTimer = (m_deps.timers ? *m_deps.timers : QtTimers()).createTimer(this);
    m_syncTimer->setInterval(kSyncMs);
    connect(m_syncTimer, &ITimer::timeout, this, &TrendWindow::syncFile);
    connect(ClearButton, &QPushButton::clicked, this, &TrendWindow::onClear);
    connect(ExportCsv, &QPushButton::clicked, this, &TrendWindow::onExportCsv);
    connect(SavePng, &QPushButton::clicked, this, &TrendWindow::onSavePng);
    showCounts();
}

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
    m_deps.messages.show(tr("记录文件写入失败!") + QLatin1Char('\n') + why, QString(), MsgIcon::Information);
}

void TrendWindow::stopFile()
{
    m_syncTimer->stop();
    if (!m_file)
        return;
    // What is left goes on the disk as the file closes.
    m_file.reset();
    m_fileSaid.clear();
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
    const int index = length < kSpanMs[0] ? 0 : 1;
    if (Span->currentIndex() == index)
        return;
    m_settingSpan = true;
    Span->setCurrentIndex(index);
    m_settingSpan = false;
}

void TrendWindow::showLive() { m_view.setSpan(kSpanMs[std::clamp(Span->currentIndex(), 0, 3)]); }

void TrendWindow::applyZoom()
{
    if (m_zoom.live())
        showLive();
    else
        m_view.setWindow(m_zoom.from(), m_zoom.to());
    refresh();
}

void TrendWindow::toggleChannel(int ch)
{
    m_hidden[ch] = !m_hidden[ch];
    refresh();
}

QLegendMarker *TrendWindow::legendMarker(int ch) const
{
    const auto markers = m_chart->legend()->markers(m_pieces[ch].front());
    return markers.isEmpty() ? nullptr : markers.first();
}

void TrendWindow::refresh()
{
    m_refreshPending = false;
    int decimals = 1;
    if (m_record.size() > 0)
        decimals = m_record.at(m_record.size() - 1).decimals;
    for (int c = 0; c < kChannels; ++c) {
        const Line line = m_view.line(c);
        auto &series = m_pieces[c];
        while (series.size() < size_t(line.pieces())) {
            auto *s = new QLineSeries;
            s->setName(kChannelNames[c]);
            s->setColor(kChannelColours[c]);
            s->setUseOpenGL(false);
            m_chart->addSeries(s);
            s->attachAxis(m_x);
            s->attachAxis(m_y[c]);
            // One legend entry per channel, however many pieces its line has.
            for (QLegendMarker *m : m_chart->legend()->markers(s))
                m->setVisible(false);
            series.push_back(s);
        }
        for (size_t i = 0; i < series.size(); ++i) {
            series[i]->replace(i < size_t(line.pieces()) ? line.piece(int(i)) : QList<QPointF>());
            series[i]->setVisible(!m_hidden[c]);
        }
        const ChannelFigures f = m_view.figures(c);
        const bool faultLast = m_record.size() > 0 && !m_record.at(m_record.size() - 1).has(c);
        Figure[c][0]->setText(faultLast ? tr("错误") : NumberText(f.latest, decimals));
        Figure[c][1]->setText(NumberText(f.min, decimals));
        Figure[c][2]->setText(NumberText(f.max, decimals));
        Figure[c][3]->setText(NumberText(f.mean, decimals));
        Figure[c][4]->setText(QString::number(f.faults));
    }
    updateLegend();
    updateAxes();
    placeCursor();
}

void TrendWindow::updateLegend()
{
    for (int c = 0; c < kChannels; ++c) {
        QLegendMarker *m = legendMarker(c);
        if (!m)
            continue;
        // A hidden series hides its marker too; the entry stays so it can be clicked again.
        m->setVisible(true);
        const bool fault = m_record.size() > 0 && !m_record.at(m_record.size() - 1).has(c);
        m->setLabel(fault ? tr("%1 (错误)").arg(kChannelNames[c]) : kChannelNames[c]);
        QColor label = fault ? kFaultGrey : palette().color(QPalette::WindowText);
        QColor mark = fault ? kFaultGrey : kChannelColours[c];
        if (m_hidden[c]) {
            label.setAlpha(90);
            mark.setAlpha(60);
        }
        m->setLabelBrush(label);
        m->setBrush(mark);
        m->setPen(QPen(mark));
    }
}

void TrendWindow::updateAxes()
{
    // Time: the live span up to the latest sample, or the range the wheel or a drag fixed.
    qint64 from = 0, to = 0;
    if (m_zoom.live()) {
        to = m_record.size() > 0 ? m_view.to() : m_deps.now();
        const qint64 span = m_view.span() > 0 ? m_view.span() : std::max<qint64>(60 * 1000, to - m_view.from());
        from = to - span;
        to = std::max(to, from + 1000);
    } else {
        from = m_zoom.from();
        to = m_zoom.to();
    }
    m_shownFrom = from;
    m_shownTo = to;
    const double plotWidth = m_chart->plotArea().width() > 0 ? m_chart->plotArea().width() : 600;
    const int maxTicks = std::clamp(int(plotWidth / 75), 3, 12);
    const QVector<TimeTick> ticks = TimeTicks(from, to, maxTicks);
    const bool same = ticks.size() == m_ticks.size()
        && std::equal(ticks.begin(), ticks.end(), m_ticks.begin(),
                      [](const TimeTick &a, const TimeTick &b) { return a.ms == b.ms && a.label == b.label; });
    if (!same) {
        for (const QString &label : m_x->categoriesLabels())
            m_x->remove(label);
        for (const TimeTick &t : ticks)
            m_x->append(t.label, double(t.ms));
        m_ticks = ticks;
    }
    m_x->setStartValue(double(from));
    m_x->setRange(double(from), double(to));

    // Values: each channel on its own scale over what is shown, or both on one.
    std::optional<double> lo[kChannels], hi[kChannels];
    for (int c = 0; c < kChannels; ++c) {
        const ChannelFigures f = m_view.figures(c);
        lo[c] = f.min;
        hi[c] = f.max;
    }
    const auto scaleOf = [](std::optional<double> a, std::optional<double> b) {
        if (!a)
            return NiceTicks(0, 100, 6);
        const double margin = (*b - *a) * 0.05;
        return NiceTicks(*a - margin, *b + margin, 6);
    };
    const auto title = [this](int c) {
        const std::optional<int> type = m_deps.inputType ? m_deps.inputType(c) : std::nullopt;
        return type && ReadsCelsius(*type) ? tr("%1 (℃)").arg(kChannelNames[c]) : kChannelNames[c];
    };
    const bool one = SameAxis->isChecked();
    NiceScale scales[kChannels];
    if (one) {
        std::optional<double> a, b;
        for (int c = 0; c < kChannels; ++c) {
            if (m_hidden[c] || !lo[c])
                continue;
            a = a ? std::min(*a, *lo[c]) : *lo[c];
            b = b ? std::max(*b, *hi[c]) : *hi[c];
        }
        scales[0] = scales[1] = scaleOf(a, b);
    } else {
        for (int c = 0; c < kChannels; ++c)
            scales[c] = scaleOf(lo[c], hi[c]);
    }
    for (int c = 0; c < kChannels; ++c) {
        QValueAxis *y = m_y[c];
        const NiceScale &s = scales[c];
        y->setRange(s.min, s.max);
        y->setTickAnchor(s.min);
        y->setTickInterval(s.step);
        y->setLabelFormat(QStringLiteral("%.%1f").arg(s.decimals));
        const QColor colour = one ? palette().color(QPalette::WindowText) : kChannelColours[c];
        y->setLabelsColor(colour);
        y->setTitleBrush(colour);
        y->setTitleText(one ? title(0) + QStringLiteral(" / ") + title(1) : title(c));
        y->setVisible(c == 0 ? !(m_hidden[0] && !one) : !one && !m_hidden[1]);
        // One set of grid lines: the left axis's, or the right one's while CH1 is hidden.
        y->setGridLineVisible(c == 0 ? y->isVisible() : !m_y[0]->isVisible());
    }
}

qint64 TrendWindow::timeAt(double x) const
{
    const QRectF plot = m_chart->plotArea();
    if (plot.width() <= 0)
        return m_shownFrom;
    return m_shownFrom + qint64(std::llround((x - plot.left()) / plot.width() * double(m_shownTo - m_shownFrom)));
}

double TrendWindow::xOf(qint64 ms) const
{
    const QRectF plot = m_chart->plotArea();
    if (m_shownTo <= m_shownFrom)
        return plot.left();
    return plot.left() + double(ms - m_shownFrom) / double(m_shownTo - m_shownFrom) * plot.width();
}

std::optional<qsizetype> TrendWindow::nearestSample(qint64 ms) const
{
    const qsizetype i = m_record.lowerBound(ms);
    std::optional<qsizetype> best;
    qint64 bestDistance = 0;
    for (const qsizetype j : {i - 1, i}) {
        if (j < 0 || j >= m_record.size())
            continue;
        const qint64 t = m_record.at(j).ms;
        if (t < m_shownFrom || t > m_shownTo)
            continue;
        const qint64 d = t > ms ? t - ms : ms - t;
        if (!best || d < bestDistance) {
            best = j;
            bestDistance = d;
        }
    }
    return best;
}

void TrendWindow::showCursorAt(qint64 ms)
{
    m_cursorMs = ms;
    placeCursor();
}

void TrendWindow::hideCursor()
{
    m_cursorMs.reset();
    placeCursor();
}

bool TrendWindow::cursorShown() const { return m_cursorLine->isVisible(); }

QString TrendWindow::cursorText() const { return m_cursorLabel->isVisible() ? m_cursorLabel->text() : QString(); }

void TrendWindow::placeCursor()
{
    const std::optional<qsizetype> i = m_cursorMs ? nearestSample(*m_cursorMs) : std::nullopt;
    if (!i) {
        m_cursorLine->hide();
        m_cursorBox->hide();
        m_cursorLabel->hide();
        return;
    }
    const Sample &s = m_record.at(*i);
    QString text = QDateTime::fromMSecsSinceEpoch(s.ms).toString(QStringLiteral("HH:mm:ss"));
    for (int c = 0; c < kChannels; ++c)
        text += QStringLiteral("  ") + kChannelNames[c] + QLatin1Char(' ') + SampleValueText(s, c);
    const QRectF plot = m_chart->plotArea();
    const double x = xOf(s.ms);
    m_cursorLine->setLine(x, plot.top(), x, plot.bottom());
    m_cursorLabel->setText(text);
    const QRectF box = m_cursorLabel->boundingRect();
    // Beside the line, on the side where it fits.
    const double left = x + 6 + box.width() <= plot.right() ? x + 6 : x - 6 - box.width();
    m_cursorLabel->setPos(left, plot.top() + 4);
    m_cursorBox->setRect(QRectF(left - 3, plot.top() + 2, box.width() + 6, box.height() + 4));
    m_cursorLine->show();
    m_cursorBox->show();
    m_cursorLabel->show();
}

bool TrendWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != ChartView->viewport())
        return QWidget::eventFilter(watched, event);
    const QRectF plot = m_chart->plotArea();
    switch (event->type()) {
    case QEvent::Wheel: {
        auto *e = static_cast<QWheelEvent *>(event);
        const double steps = e->angleDelta().y() / 120.0;
        if (steps == 0 || !plot.contains(e->position()))
            break;
        m_zoom.wheel(m_shownFrom, m_shownTo, timeAt(e->position().x()), steps);
        applyZoom();
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto *e = static_cast<QMouseEvent *>(event);
        // Not taken: a press on the legend belongs to the chart.
        if (e->button() == Qt::LeftButton && plot.contains(e->position())) {
            m_dragging = true;
            m_dragX = e->position().x();
            m_dragFrom = m_shownFrom;
            m_dragTo = m_shownTo;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        const double x = e->position().x();
        if (m_dragging && (e->buttons() & Qt::LeftButton) && (!m_zoom.live() || std::abs(x - m_dragX) >= kDragPixels)
            && plot.width() > 0) {
            const double ms = (x - m_dragX) / plot.width() * double(m_dragTo - m_dragFrom);
            m_zoom.pan(m_dragFrom, m_dragTo, -qint64(std::llround(ms)));
            applyZoom();
        }
        if (plot.contains(e->position()))
            showCursorAt(timeAt(x));
        else
            hideCursor();
        break;
    }
    case QEvent::MouseButtonRelease: m_dragging = false; break;
    case QEvent::MouseButtonDblClick: {
        auto *e = static_cast<QMouseEvent *>(event);
        if (plot.contains(e->position())) {
            m_dragging = false;
            m_zoom.reset();
            applyZoom();
            return true;
        }
        break;
    }
    case QEvent::Leave: hideCursor(); break;
    default: break;
    }
    return QWidget::eventFilter(watched, event);
}

QImage TrendWindow::chartImage()
{
    if (m_refreshPending)
        refresh();
    return ChartView->grab().toImage();
}

QString TrendWindow::pictureTitle() const
{
    const QString port = m_deps.portName ? m_deps.portName() : QString();
    const QString station = m_deps.stationText ? m_deps.stationText().trimmed() : QString();
    QString title = tr("KVT-4410 实时曲线  端口 %1  地址 %2").arg(port, station);
    if (m_record.size() > 0) {
        const QDateTime first = QDateTime::fromMSecsSinceEpoch(m_record.at(0).ms);
        const QDateTime last = QDateTime::fromMSecsSinceEpoch(m_record.at(m_record.size() - 1).ms);
        // The date once, unless the record runs into another day.
        const QString full = QStringLiteral("yyyy-MM-dd HH:mm:ss");
        title += QStringLiteral("  ") + first.toString(full) + QStringLiteral(" – ")
            + last.toString(first.date() == last.date() ? QStringLiteral("HH:mm:ss") : full);
    }
    return title;
}

QImage TrendWindow::pictureImage()
{
    if (m_refreshPending)
        refresh();
    // The chart view itself, for a moment at the picture's size and with the title line.
    const QSize size = ChartView->size();
    const std::optional<qint64> cursor = m_cursorMs;
    m_cursorMs.reset();
    // The chart's title is rich text: keep the title's spaces as they are.
    m_chart->setTitle(pictureTitle().toHtmlEscaped().replace(QLatin1Char(' '), QStringLiteral("&nbsp;")));
    QFont titleFont = m_chart->titleFont();
    titleFont.setPointSizeF(std::max(12.0, font().pointSizeF() * 1.4));
    m_chart->setTitleFont(titleFont);
    ChartView->resize(kPictureWidth, kPictureHeight);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    refresh(); // ticks for the picture's width
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        ChartView->QWidget::render(&p, QPoint(), QRegion(0, 0, kPictureWidth, kPictureHeight), QWidget::DrawChildren);
    }
    m_chart->setTitle(QString());
    ChartView->resize(size);
    QCoreApplication::sendPostedEvents(m_chart, QEvent::LayoutRequest);
    m_cursorMs = cursor;
    refresh();
    return image;
}

void TrendWindow::onClear()
{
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
    m_askOnClose = false;
    close();
    m_askOnClose = true;
}

void TrendWindow::closeEvent(QCloseEvent *event)
{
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
