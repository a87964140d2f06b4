// The trend window's chart: the curves, legend and axes drawn from the view, the cursor, the
// wheel and the drags, and the chart as a picture.
#include "window/trend/trendlook.h"
#include "window/trend/trendwindow.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QCoreApplication>
#include <QDateTime>
#include <QGraphicsLineItem>
#include <QGraphicsRectItem>
#include <QGraphicsSimpleTextItem>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QMouseEvent>
#include <QPainter>
#include <QValueAxis>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace kvt::trend {

namespace {

// Replaces the channel's colour in the legend while its newest sample holds an error.
const QColor kFaultGrey(0x9e, 0x9e, 0x9e);
// A press that moves less than this is a click, not a drag.
constexpr int kDragPixels = 3;

// No value gives an empty text, so a figure stays blank and doesn't read as zero.
QString NumberText(const std::optional<double> &v, int decimals)
{
    return v ? QString::number(*v, 'f', decimals) : QString();
}

// Uses the decimals stored with the sample, so an older sample keeps the precision it was read
// with.
QString SampleValueText(const Sample &s, int ch)
{
    return s.has(ch) ? QString::number(s.value(ch), 'f', s.decimals)
                     : QCoreApplication::translate("kvt::trend::TrendWindow", "错误");
}

} // namespace

void TrendWindow::toggleChannel(int ch)
{
    m_hidden[ch] = !m_hidden[ch];
    refresh();
}

// Finds the entry through the channel's first series, the one whose marker updateLegend() keeps
// visible. The channel must already have a series, since front() of an empty list is undefined.
QLegendMarker *TrendWindow::legendMarker(int ch) const
{
    const auto markers = m_chart->legend()->markers(m_pieces[ch].front());
    return markers.isEmpty() ? nullptr : markers.first();
}

// Brings the curves, figures, legend, axes and cursor in line with the record and the view. The
// pending flag is cleared first, which tells chartImage() and pictureImage() that no further
// refresh is due.
void TrendWindow::refresh()
{
    m_refreshPending = false;
    int decimals = 1;
    if (m_record.size() > 0)
        decimals = m_record.at(m_record.size() - 1).decimals;
    for (int c = 0; c < kChannels; ++c) {
        const Line line = m_view.line(c);
        auto &series = m_pieces[c];
        // A line series joins all its points, so each unbroken piece of a line needs a series of
        // its own. Series are added but not removed: when a line goes from three pieces to one,
        // the other two stay and are emptied below.
        while (series.size() < size_t(line.pieces())) {
            auto *s = new QLineSeries;
            s->setName(kChannelNames[c]);
            s->setColor(kChannelColours[c]);
            s->setUseOpenGL(false);
            m_chart->addSeries(s);
            // A series can be attached to an axis only after it has been added to the chart.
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
        // The error word takes the place of the latest figure while the newest sample has no value
        // for this channel.
        const bool faultLast = m_record.size() > 0 && !m_record.at(m_record.size() - 1).has(c);
        Figure[c][0]->setText(faultLast ? tr("错误") : NumberText(f.latest, decimals));
        Figure[c][1]->setText(NumberText(f.min, decimals));
        Figure[c][2]->setText(NumberText(f.max, decimals));
        Figure[c][3]->setText(NumberText(f.mean, decimals));
        Figure[c][4]->setText(QString::number(f.faults));
    }
    updateLegend();
    // Must run before placeCursor(), which uses the shown range set here to find the sample and
    // its x position.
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
        // Fading tells a hidden channel's entry from a shown one.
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
    updateTimeAxis();
    updateValueAxes();
}

// Settles m_shownFrom and m_shownTo, on which timeAt(), xOf() and nearestSample() depend, then
// puts the ticks on the axis.
void TrendWindow::updateTimeAxis()
{
    // The live span up to the latest sample, or the range the wheel or a drag fixed.
    qint64 from = 0, to = 0;
    if (m_zoom.live()) {
        to = m_record.size() > 0 ? m_view.to() : m_deps.now();
        // A view without a span shows everything, but at least a minute: with 20 seconds recorded
        // the axis starts 60 seconds before the latest sample.
        const qint64 span = m_view.span() > 0 ? m_view.span() : std::max<qint64>(60 * 1000, to - m_view.from());
        from = to - span;
        // Keeps the range at least a second long, so that the axis never has zero length.
        to = std::max(to, from + 1000);
    } else {
        from = m_zoom.from();
        to = m_zoom.to();
    }
    m_shownFrom = from;
    m_shownTo = to;
    // Before the first layout the plot area has no width, and 600 stands in for it. At 75 pixels a
    // tick that allows 8 ticks.
    const double plotWidth = m_chart->plotArea().width() > 0 ? m_chart->plotArea().width() : 600;
    const int maxTicks = std::clamp(int(plotWidth / 75), 3, 12);
    const QVector<TimeTick> ticks = TimeTicks(from, to, maxTicks);
    // The range moves with each sample but the ticks often don't; comparing them saves rebuilding
    // the categories every time.
    const bool same = ticks.size() == m_ticks.size()
        && std::equal(ticks.begin(), ticks.end(), m_ticks.begin(),
                      [](const TimeTick &a, const TimeTick &b) { return a.ms == b.ms && a.label == b.label; });
    if (!same) {
        // A category axis knows its categories by label and refuses one it already has, so the old
        // labels go before the new ones are added.
        for (const QString &label : m_x->categoriesLabels())
            m_x->remove(label);
        for (const TimeTick &t : ticks)
            m_x->append(t.label, double(t.ms));
        m_ticks = ticks;
    }
    m_x->setStartValue(double(from));
    m_x->setRange(double(from), double(to));
}

void TrendWindow::updateValueAxes()
{
    // Each channel on its own scale over what is shown, or both on one.
    std::optional<double> lo[kChannels], hi[kChannels];
    for (int c = 0; c < kChannels; ++c) {
        const ChannelFigures f = m_view.figures(c);
        lo[c] = f.min;
        hi[c] = f.max;
    }
    // Both arguments must be set or both empty, as only the first is tested. Values from 20 to 30
    // get a margin of 0.5 at each end, and NiceTicks() turns 19.5 to 30.5 into 15 to 35 in steps
    // of 5. Without values the scale is 0 to 100.
    const auto scaleOf = [](std::optional<double> a, std::optional<double> b) {
        if (!a)
            return NiceTicks(0, 100, 6);
        const double margin = (*b - *a) * 0.05;
        return NiceTicks(*a - margin, *b + margin, 6);
    };
    // The unit appears only when the channel's input type is known and reads Celsius; otherwise
    // the title is the bare channel name.
    const auto title = [this](int c) {
        const std::optional<int> type = m_deps.inputType ? m_deps.inputType(c) : std::nullopt;
        return type && ReadsCelsius(*type) ? tr("%1 (℃)").arg(kChannelNames[c]) : kChannelNames[c];
    };
    const bool one = SameAxis->isChecked();
    NiceScale scales[kChannels];
    if (one) {
        std::optional<double> a, b;
        for (int c = 0; c < kChannels; ++c) {
            // A hidden channel doesn't stretch the common scale. With both hidden or without
            // values, a and b stay empty and scaleOf() falls back to its default.
            if (m_hidden[c] || !lo[c])
                continue;
            a = a ? std::min(*a, *lo[c]) : *lo[c];
            b = b ? std::max(*b, *hi[c]) : *hi[c];
        }
        // Each series stays attached to its own axis, so the right axis needs the common scale
        // too, although it isn't shown then.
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
        // Builds a printf format: two decimals give "%.2f".
        y->setLabelFormat(QStringLiteral("%.%1f").arg(s.decimals));
        const QColor colour = one ? palette().color(QPalette::WindowText) : kChannelColours[c];
        y->setLabelsColor(colour);
        y->setTitleBrush(colour);
        y->setTitleText(one ? title(0) + QStringLiteral(" / ") + title(1) : title(c));
        // On a common scale the left axis shows even while CH1 is hidden, because it serves both
        // channels. The loop's order matters: the right axis's grid lines depend on the left one's
        // visibility, settled in the first pass.
        y->setVisible(c == 0 ? !(m_hidden[0] && !one) : !one && !m_hidden[1]);
        // One set of grid lines: the left axis's, or the right one's while CH1 is hidden.
        y->setGridLineVisible(c == 0 ? y->isVisible() : !m_y[0]->isVisible());
    }
}

// The inverse of xOf(). With the plot starting at 50, 600 wide and showing 60 seconds, x = 350 is
// 30 seconds after the start. An x outside the plot gives a time outside the shown range.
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
    // An empty range would divide by zero below.
    if (m_shownTo <= m_shownFrom)
        return plot.left();
    return plot.left() + double(ms - m_shownFrom) / double(m_shownTo - m_shownFrom) * plot.width();
}

// Looks only at the samples on either side of the time, which is enough because the record is in
// time order. For samples at 1000 and 2000, the time 1400 picks the first, 400 away against 600. A
// tie goes to the earlier one, and an empty record gives nothing.
std::optional<qsizetype> TrendWindow::nearestSample(qint64 ms) const
{
    const qsizetype i = m_record.lowerBound(ms);
    std::optional<qsizetype> best;
    qint64 bestDistance = 0;
    for (const qsizetype j : {i - 1, i}) {
        if (j < 0 || j >= m_record.size())
            continue;
        const qint64 t = m_record.at(j).ms;
        // A sample outside the shown range would put the cursor line outside the plot.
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

// Keeps the time and not the pixel, so a later refresh() finds the right sample again after the
// axis has moved.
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

// Snaps the line to the sample nearest the kept time. When none is in range the three items are
// hidden but m_cursorMs stays set, so the cursor can come back with a later refresh.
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
    // Set before the label is measured, since the box and the side it goes on depend on the new
    // text's width.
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

// Handles the mouse on the chart's viewport. A wheel turn or double-click in the plot ends here;
// presses, moves and releases are also passed on, so the chart still gets them.
bool TrendWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched != ChartView->viewport())
        return QWidget::eventFilter(watched, event);
    const QRectF plot = m_chart->plotArea();
    switch (event->type()) {
    case QEvent::Wheel: {
        auto *e = static_cast<QWheelEvent *>(event);
        // A wheel notch is 120 units; finer devices send less, and 60 counts as half a step.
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
            // Every move pans from the range at the press, not from the last one, so rounding
            // errors don't add up during a drag.
            m_dragFrom = m_shownFrom;
            m_dragTo = m_shownTo;
        }
        break;
    }
    case QEvent::MouseMove: {
        auto *e = static_cast<QMouseEvent *>(event);
        const double x = e->position().x();
        // The pixel limit guards only the live view, which a click must not freeze. Once the first
        // pan has fixed the range, small moves count too, also back towards the starting point.
        if (m_dragging && (e->buttons() & Qt::LeftButton) && (!m_zoom.live() || std::abs(x - m_dragX) >= kDragPixels)
            && plot.width() > 0) {
            const double ms = (x - m_dragX) / plot.width() * double(m_dragTo - m_dragFrom);
            // Negated so that the curve follows the mouse: 100 pixels to the right in a plot 600
            // wide showing 60 seconds moves the range 10 seconds earlier.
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

// Runs a refresh that is still due, so the picture isn't behind the record.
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
    // One arg() call fills in both texts, so a percent sign in the port name isn't taken for a
    // place marker.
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

// Changes the live chart, draws it and puts it back. Everything from the title to the last
// refresh() belongs together: leaving in between would keep the window's chart at the picture's
// size, with its title and without its cursor.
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
    // A 10 point window font gives 14 points. A font set in pixels reports -1 here and gets the
    // lower limit of 12.
    titleFont.setPointSizeF(std::max(12.0, font().pointSizeF() * 1.4));
    m_chart->setTitleFont(titleFont);
    ChartView->resize(kPictureWidth, kPictureHeight);
    // Layout requests are posted, not carried out at once. Without delivering them now, the
    // refresh would count ticks for the old plot width.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::LayoutRequest);
    refresh(); // ticks for the picture's width
    QImage image(kPictureWidth, kPictureHeight, QImage::Format_ARGB32_Premultiplied);
    // A new image holds undefined pixels, and DrawChildren alone doesn't paint the widget's own
    // background.
    image.fill(Qt::white);
    {
        QPainter p(&image);
        p.setRenderHint(QPainter::Antialiasing);
        // Named in full because the graphics view has a render() of its own, with other
        // parameters, which hides the widget's.
        ChartView->QWidget::render(&p, QPoint(), QRegion(0, 0, kPictureWidth, kPictureHeight), QWidget::DrawChildren);
    }
    m_chart->setTitle(QString());
    ChartView->resize(size);
    QCoreApplication::sendPostedEvents(m_chart, QEvent::LayoutRequest);
    m_cursorMs = cursor;
    // Goes back to ticks for the window's width and shows the restored cursor again.
    refresh();
    return image;
}

} // namespace kvt::trend
