// The trend window's controls, chart, figures and counts, built in the order they take the
// focus, and the rows they sit in.
#include "window/trend/trendlook.h"
#include "window/trend/trendwindow.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QValueAxis>
#include <QVBoxLayout>
#include <initializer_list>
#include <utility>

namespace kvt::trend {

namespace {

// The window's few fixed sizes; the rest is laid out.
constexpr QSize kWindowSize(900, 520);
// Keeps the plot readable when the window is made smaller, since the layout won't go below this
// size.
constexpr QSize kChartMinimum(480, 300);
constexpr int kFigureMinWidth = 64;
constexpr int kCountsGap = 16;
// "周期(ms)": its range, step and first value.
constexpr int kPeriodMin = 1000, kPeriodMax = 60000, kPeriodStep = 1000, kPeriodFirst = 1000;

// Only marked for translation here; makeFigures passes each to tr() at run time. The order fixes
// the rows, and the index also ends the object name of the figure's label.
const char *const kFigureNames[5] = {
    QT_TRANSLATE_NOOP("kvt::trend::TrendWindow", "最新"), QT_TRANSLATE_NOOP("kvt::trend::TrendWindow", "最小"),
    QT_TRANSLATE_NOOP("kvt::trend::TrendWindow", "最大"), QT_TRANSLATE_NOOP("kvt::trend::TrendWindow", "平均"),
    QT_TRANSLATE_NOOP("kvt::trend::TrendWindow", "故障次数")};

// Ownership follows the constructor arguments: callers pass the window as parent, and Qt deletes
// the widget with it.
template<class W, class... Args> W *Named(const char *name, Args &&...args)
{
    auto *w = new W(std::forward<Args>(args)...);
    w->setObjectName(QLatin1String(name));
    return w;
}

void AddAll(QBoxLayout *row, std::initializer_list<QWidget *> widgets)
{
    for (QWidget *w : widgets)
        row->addWidget(w);
}

} // namespace

void TrendWindow::buildUi()
{
    setObjectName(QStringLiteral("frmTrend"));
    setWindowTitle(tr("实时曲线"));
    setAttribute(Qt::WA_DeleteOnClose, false);
    // The order matters. Qt chains the Tab focus in creation order, the cursor items need m_chart,
    // and layOut needs every control to exist.
    QLabel *periodLabel = makeControls();
    makeChart();
    makeCursor();
    QGridLayout *figures = makeFigures();
    QHBoxLayout *counts = makeCounts();
    layOut(periodLabel, figures, counts);
    // Connected only after the starting values are in. Otherwise restoring the tick boxes would
    // save the settings again, and choosing the first span would set m_spanPicked as if the user
    // had picked it.
    connectControls();
    showCounts();
}

QLabel *TrendWindow::makeControls()
{
    // Only the exact text "1" ticks a box. No setting source, an unset key or any other text
    // leaves it clear.
    const auto stored = [this](const QString &key) {
        return m_deps.setting && m_deps.setting(key) == QLatin1String("1");
    };
    StartStop = Named<QPushButton>("StartStop", tr("开始"), this);
    RecordToFile = Named<QCheckBox>("RecordToFile", tr("记录到文件"), this);
    RecordToFile->setChecked(stored(kRecordToFileKey));
    ChooseFile = Named<QPushButton>("ChooseFile", tr("文件..."), this);
    HourlyFiles = Named<QCheckBox>("HourlyFiles", tr("每小时新文件"), this);
    HourlyFiles->setChecked(stored(kHourlyFilesKey));
    auto *periodLabel = new QLabel(tr("周期(ms)"), this);
    Period = Named<QSpinBox>("Period", this);
    // The range goes in before the value because a spin box starts at 0 to 99 and clamps:
    // setValue(1000) on its own would be cut to 99.
    Period->setRange(kPeriodMin, kPeriodMax);
    Period->setSingleStep(kPeriodStep);
    Period->setValue(kPeriodFirst);
    periodLabel->setBuddy(Period);
    Span = Named<QComboBox>("Span", this);
    Span->addItems({tr("1分钟"), tr("10分钟"), tr("1小时"), tr("全部")});
    // Index 1 is "10分钟"; filling the list had selected index 0.
    Span->setCurrentIndex(1);
    SameAxis = Named<QCheckBox>("SameAxis", tr("同一坐标"), this);
    ResetZoom = Named<QPushButton>("ResetZoom", tr("复位"), this);
    LogToMonitor = Named<QCheckBox>("LogToMonitor", tr("记录到监视窗口"), this);
    ClearButton = Named<QPushButton>("ClearButton", tr("清除"), this);
    ExportCsv = Named<QPushButton>("ExportCsv", tr("导出CSV..."), this);
    SavePng = Named<QPushButton>("SavePng", tr("保存图片..."), this);
    return periodLabel;
}

void TrendWindow::makeChart()
{
    m_chart = new QChart;
    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_chart->legend()->setAlignment(Qt::AlignTop);
    // Clock time on a value axis: the labels sit on whole seconds, minutes or hours.
    m_x = new QCategoryAxis;
    m_x->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    m_chart->addAxis(m_x, Qt::AlignBottom);
    for (int c = 0; c < kChannels; ++c) {
        m_y[c] = new QValueAxis;
        // Ticks fall at an anchor plus multiples of an interval, not at a fixed count spread over
        // the range.
        m_y[c]->setTickType(QValueAxis::TicksDynamic);
        m_chart->addAxis(m_y[c], c == 0 ? Qt::AlignLeft : Qt::AlignRight);
        // Each channel keeps a legend entry from the start, whether or not it has a value yet.
        auto *first = new QLineSeries;
        first->setName(kChannelNames[c]);
        first->setColor(kChannelColours[c]);
        m_chart->addSeries(first);
        // attachAxis works only when the series and the axis already belong to the chart, so
        // addAxis and addSeries have to come first.
        first->attachAxis(m_x);
        first->attachAxis(m_y[c]);
        // The starting series, still empty, is the first entry in the channel's list of pieces.
        m_pieces[c].push_back(first);
        for (QLegendMarker *m : m_chart->legend()->markers(first))
            connect(m, &QLegendMarker::clicked, this, [this, c] { toggleChannel(c); });
    }
    // The view takes ownership of the chart, and with it the axes, series and cursor items;
    // m_chart and m_x are plain pointers into it.
    ChartView = Named<QChartView>("ChartView", m_chart, this);
    ChartView->setRenderHint(QPainter::Antialiasing, false);
    ChartView->setMinimumSize(kChartMinimum);
    // Without tracking, move events arrive only while a button is held. Mouse events go to the
    // viewport of a graphics view, so the event filter sits there too and not on ChartView.
    ChartView->viewport()->setMouseTracking(true);
    ChartView->viewport()->installEventFilter(this);
}

void TrendWindow::makeCursor()
{
    // The cursor's parts are children of the chart, so they use its coordinates and go with it.
    // Their z values stack the line (20) under the box (21) under the text (22), and all three
    // start hidden.
    m_cursorLine = new QGraphicsLineItem(m_chart);
    m_cursorLine->setPen(QPen(QColor(0x55, 0x55, 0x55), 1, Qt::DashLine));
    m_cursorLine->setZValue(20);
    m_cursorLine->hide();
    m_cursorBox = new QGraphicsRectItem(m_chart);
    // An alpha of 220 out of 255 lets the curves show faintly through the box.
    m_cursorBox->setBrush(QColor(255, 255, 255, 220));
    m_cursorBox->setPen(QPen(QColor(0xbb, 0xbb, 0xbb)));
    m_cursorBox->setZValue(21);
    m_cursorBox->hide();
    m_cursorLabel = new QGraphicsSimpleTextItem(m_chart);
    m_cursorLabel->setZValue(22);
    m_cursorLabel->hide();
}

// Row 0 holds the channel names and column 0 the figure names, so channel c, figure f lands at row
// f + 1, column c + 1.
QGridLayout *TrendWindow::makeFigures()
{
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
            // The channel counts from 1 in the name but the figure from 0: the first channel's
            // "故障次数" is Figure_1_4, at row 5, column 1.
            Figure[c][f]->setObjectName(QStringLiteral("Figure_%1_%2").arg(c + 1).arg(f));
            Figure[c][f]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Keeps the column from shrinking while a figure is empty or short, which would shift
            // the chart beside it.
            Figure[c][f]->setMinimumWidth(kFigureMinWidth);
            figures->addWidget(Figure[c][f], f + 1, c + 1);
        }
    }
    // Rows 0 to 5 are taken; the empty row 6 soaks up the spare height and keeps the figures
    // together at the top. A sixth figure would need this row moved.
    figures->setRowStretch(6, 1);
    return figures;
}

QHBoxLayout *TrendWindow::makeCounts()
{
    SkippedCount = Named<QLabel>("SkippedCount", this);
    NoReplyCount = Named<QLabel>("NoReplyCount", this);
    Status = Named<QLabel>("Status", this);
    auto *counts = new QHBoxLayout;
    counts->addWidget(new QLabel(tr("跳过轮询"), this));
    counts->addWidget(SkippedCount);
    counts->addSpacing(kCountsGap);
    counts->addWidget(new QLabel(tr("无应答次数"), this));
    counts->addWidget(NoReplyCount);
    counts->addSpacing(kCountsGap);
    // The status text takes all the width left over, which holds the two counts at the left.
    counts->addWidget(Status, 1);
    return counts;
}

// Only places what the make methods created. The inner layouts have no parent until addLayout
// hands them to the outer one, which the window owns; the order here doesn't touch the Tab order.
void TrendWindow::layOut(QLabel *periodLabel, QGridLayout *figures, QHBoxLayout *counts)
{
    auto *top = new QHBoxLayout;
    AddAll(top, {StartStop, periodLabel, Period, Span, SameAxis, ResetZoom, LogToMonitor});
    top->addStretch(1);
    AddAll(top, {ClearButton, ExportCsv, SavePng});
    // The trend file's controls on a row of their own, under "开始": the top row keeps its width.
    auto *fileRow = new QHBoxLayout;
    AddAll(fileRow, {RecordToFile, ChooseFile, HourlyFiles});
    fileRow->addStretch(1);
    auto *middle = new QHBoxLayout;
    middle->addWidget(ChartView, 1);
    middle->addLayout(figures);
    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(fileRow);
    // The chart's row takes all the spare height, and inside it the chart takes the spare width.
    all->addLayout(middle, 1);
    all->addLayout(counts);
    resize(kWindowSize);
}

void TrendWindow::connectControls()
{
    connect(StartStop, &QPushButton::clicked, this, &TrendWindow::onStartStop);
    // Fires while the user types, for each text that is already in range: typing 15000 reports
    // 1500 first and then 15000, as 1, 15 and 150 are below the minimum.
    connect(Period, qOverload<int>(&QSpinBox::valueChanged), this, &TrendWindow::periodChanged);
    connect(Span, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] {
        // While m_settingSpan is set, the change doesn't count as the user's choice and the zoom
        // stays. Picking the entry already shown raises no signal, so it changes nothing.
        if (!m_settingSpan) {
            m_spanPicked = true;
            m_zoom.reset();
        }
        // Tested after the reset above. A span set by code while the zoom isn't live leaves the
        // view alone.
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
        // The choice is saved either way, but a file is started or stopped only during polling.
        if (!m_polling)
            return;
        if (on)
            startFile();
        else
            stopFile();
    });
    connect(HourlyFiles, &QCheckBox::toggled, this, [this](bool on) {
        saveSetting(kHourlyFilesKey, on ? QStringLiteral("1") : QStringLiteral("0"));
        // An open file is closed and a new one started, so the new choice applies at once; with
        // none open it is only saved.
        if (m_file) {
            stopFile();
            startFile();
        }
    });
    connect(ChooseFile, &QPushButton::clicked, this, &TrendWindow::onChooseFile);
    // Timers from m_deps take precedence over Qt's own. The timer gets its interval and slot here
    // but isn't started.
    m_syncTimer = (m_deps.timers ? *m_deps.timers : QtTimers()).createTimer(this);
    m_syncTimer->setInterval(kSyncMs);
    connect(m_syncTimer, &ITimer::timeout, this, &TrendWindow::syncFile);
    connect(ClearButton, &QPushButton::clicked, this, &TrendWindow::onClear);
    connect(ExportCsv, &QPushButton::clicked, this, &TrendWindow::onExportCsv);
    connect(SavePng, &QPushButton::clicked, this, &TrendWindow::onSavePng);
}

} // namespace kvt::trend
