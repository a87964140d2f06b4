#include "window/trend/trendwindow.h"

#include "window/common/filewrite.h"

#include <QChart>
#include <QChartView>
#include <QCloseEvent>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLegendMarker>
#include <QLineSeries>
#include <QBuffer>
#include <QValueAxis>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace kvt::trend {

namespace {

const QString kFigureNames[5] = {QStringLiteral("最新"), QStringLiteral("最小"), QStringLiteral("最大"),
                                 QStringLiteral("平均"), QStringLiteral("故障次数")};
const QString kChannelNames[kChannels] = {QStringLiteral("CH1"), QStringLiteral("CH2")};
const QColor kChannelColours[kChannels] = {QColor(0x1f, 0x77, 0xb4), QColor(0xd6, 0x27, 0x28)};

QString NumberText(const std::optional<double> &v, int decimals)
{
    return v ? QString::number(*v, 'f', decimals) : QString();
}

} // namespace

TrendWindow::TrendWindow(TrendDeps deps, QWidget *parent)
    : QWidget(parent, Qt::Window)
    , m_deps(std::move(deps))
    , m_record(m_deps.capacity)
    , m_view(m_record)
{
    buildUi();
    m_view.setSpan(kSpanMs[Span->currentIndex()]);
    refresh();
}

TrendWindow::~TrendWindow() = default;

void TrendWindow::buildUi()
{
    setObjectName(QStringLiteral("frmTrend"));
    setWindowTitle(QStringLiteral("实时曲线"));
    setAttribute(Qt::WA_DeleteOnClose, false);

    StartStop = new QPushButton(QStringLiteral("开始"), this);
    StartStop->setObjectName(QStringLiteral("StartStop"));
    auto *periodLabel = new QLabel(QStringLiteral("周期(ms)"), this);
    Period = new QSpinBox(this);
    Period->setObjectName(QStringLiteral("Period"));
    Period->setRange(1000, 60000);
    Period->setSingleStep(1000);
    Period->setValue(1000);
    periodLabel->setBuddy(Period);
    Span = new QComboBox(this);
    Span->setObjectName(QStringLiteral("Span"));
    Span->addItems(
        {QStringLiteral("1分钟"), QStringLiteral("10分钟"), QStringLiteral("1小时"), QStringLiteral("全部")});
    Span->setCurrentIndex(1);
    LogToMonitor = new QCheckBox(QStringLiteral("记录到监视窗口"), this);
    LogToMonitor->setObjectName(QStringLiteral("LogToMonitor"));
    ClearButton = new QPushButton(QStringLiteral("清除"), this);
    ClearButton->setObjectName(QStringLiteral("ClearButton"));
    ExportCsv = new QPushButton(QStringLiteral("导出CSV..."), this);
    ExportCsv->setObjectName(QStringLiteral("ExportCsv"));
    SavePng = new QPushButton(QStringLiteral("保存图片..."), this);
    SavePng->setObjectName(QStringLiteral("SavePng"));

    auto *top = new QHBoxLayout;
    top->addWidget(StartStop);
    top->addWidget(periodLabel);
    top->addWidget(Period);
    top->addWidget(Span);
    top->addWidget(LogToMonitor);
    top->addStretch(1);
    top->addWidget(ClearButton);
    top->addWidget(ExportCsv);
    top->addWidget(SavePng);

    m_chart = new QChart;
    m_chart->setAnimationOptions(QChart::NoAnimation);
    m_chart->legend()->setAlignment(Qt::AlignTop);
    m_x = new QDateTimeAxis;
    m_x->setFormat(QStringLiteral("HH:mm:ss"));
    m_x->setTickCount(6);
    m_y = new QValueAxis;
    m_y->setLabelFormat(QStringLiteral("%.1f"));
    m_chart->addAxis(m_x, Qt::AlignBottom);
    m_chart->addAxis(m_y, Qt::AlignLeft);
    ChartView = new QChartView(m_chart, this);
    ChartView->setObjectName(QStringLiteral("ChartView"));
    ChartView->setRenderHint(QPainter::Antialiasing, false);
    ChartView->setMinimumSize(480, 300);

    auto *figures = new QGridLayout;
    for (int c = 0; c < kChannels; ++c) {
        auto *head = new QLabel(kChannelNames[c], this);
        head->setAlignment(Qt::AlignRight);
        figures->addWidget(head, 0, c + 1);
    }
    for (int f = 0; f < 5; ++f) {
        figures->addWidget(new QLabel(kFigureNames[f], this), f + 1, 0);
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
    bottom->addWidget(new QLabel(QStringLiteral("跳过轮询"), this));
    bottom->addWidget(SkippedCount);
    bottom->addSpacing(16);
    bottom->addWidget(new QLabel(QStringLiteral("无应答次数"), this));
    bottom->addWidget(NoReplyCount);
    bottom->addSpacing(16);
    bottom->addWidget(Status, 1);

    auto *all = new QVBoxLayout(this);
    all->addLayout(top);
    all->addLayout(middle, 1);
    all->addLayout(bottom);
    resize(900, 520);

    connect(StartStop, &QPushButton::clicked, this, &TrendWindow::onStartStop);
    connect(Period, qOverload<int>(&QSpinBox::valueChanged), this, &TrendWindow::periodChanged);
    connect(Span, qOverload<int>(&QComboBox::currentIndexChanged), this, [this](int i) {
        m_view.setSpan(kSpanMs[std::clamp(i, 0, 3)]);
        refresh();
    });
    connect(ClearButton, &QPushButton::clicked, this, &TrendWindow::onClear);
    connect(ExportCsv, &QPushButton::clicked, this, &TrendWindow::onExportCsv);
    connect(SavePng, &QPushButton::clicked, this, &TrendWindow::onSavePng);
    showCounts();
}

void TrendWindow::setPolling(bool on)
{
    m_polling = on;
    StartStop->setText(on ? QStringLiteral("停止") : QStringLiteral("开始"));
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

void TrendWindow::addSample(const Sample &s)
{
    if (m_record.add(s) && !m_fullSaid) {
        m_fullSaid = true;
        Status->setText(QStringLiteral("记录已满,最早的数据已丢弃"));
    }
    m_unexported = true;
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

void TrendWindow::refresh()
{
    m_refreshPending = false;
    double lo = 0, hi = 0;
    bool any = false;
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
            s->attachAxis(m_y);
            // One legend entry per channel, however many pieces its line has.
            const auto markers = m_chart->legend()->markers(s);
            for (QLegendMarker *m : markers)
                m->setVisible(series.empty());
            series.push_back(s);
        }
        for (size_t i = 0; i < series.size(); ++i)
            series[i]->replace(i < size_t(line.pieces()) ? line.piece(int(i)) : QList<QPointF>());
        const ChannelFigures f = m_view.figures(c);
        if (f.min) {
            lo = any ? std::min(lo, *f.min) : *f.min;
            hi = any ? std::max(hi, *f.max) : *f.max;
            any = true;
        }
        const bool faultLast = m_record.size() > 0 && !m_record.at(m_record.size() - 1).has(c);
        Figure[c][0]->setText(faultLast ? QStringLiteral("错误") : NumberText(f.latest, decimals));
        Figure[c][1]->setText(NumberText(f.min, decimals));
        Figure[c][2]->setText(NumberText(f.max, decimals));
        Figure[c][3]->setText(NumberText(f.mean, decimals));
        Figure[c][4]->setText(QString::number(f.faults));
    }
    // The y axis fits what is visible, with a margin; the x axis shows the whole span.
    if (!any) {
        lo = 0;
        hi = 100;
    }
    const double margin = std::max(0.5, (hi - lo) * 0.1);
    m_y->setRange(lo - margin, hi + margin);
    const qint64 to = m_record.size() > 0 ? m_view.to() : m_deps.now();
    const qint64 span = m_view.span() > 0 ? m_view.span() : std::max<qint64>(60 * 1000, to - m_view.from());
    m_x->setRange(QDateTime::fromMSecsSinceEpoch(to - span),
                  QDateTime::fromMSecsSinceEpoch(std::max(to, to - span + 1000)));
}

QImage TrendWindow::chartImage()
{
    if (m_refreshPending)
        refresh();
    return ChartView->grab().toImage();
}

void TrendWindow::onClear()
{
    if (!m_deps.confirm || !m_deps.confirm(QStringLiteral("确定清除全部记录?")))
        return;
    m_record.clear();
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
        if (!chartImage().save(&buf, "PNG")) {
            if (why)
                *why = QStringLiteral("PNG");
            return false;
        }
    }
    return WriteWholeFile(path, png, why);
}

void TrendWindow::onExportCsv()
{
    exportTo(QStringLiteral("导出CSV"), "csv", QStringLiteral("导出失败!"), &TrendWindow::writeCsv);
}

void TrendWindow::onSavePng()
{
    exportTo(QStringLiteral("保存图片"), "png", QStringLiteral("保存失败!"), &TrendWindow::writePng);
}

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

void TrendWindow::closeEvent(QCloseEvent *event)
{
    if (m_unexported && m_record.size() > 0 && m_deps.confirm
        && !m_deps.confirm(QStringLiteral("有未导出的数据,确定关闭?"))) {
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
