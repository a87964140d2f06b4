// Measurements of the window for the performance figures and the soak. Each mode prints
// "name value" lines that bench/perf.sh and bench/soak.sh read.
//   kvt-bench monitor [LINES]          cost of a monitor append at line 1,000 and at LINES
//   kvt-bench idle DEVICE [SECONDS]    CPU of the window with the port open on DEVICE, idle
//   kvt-bench cycle COUNT              COUNT reads through the window against the simulated
//                                      module in this process: timings, memory, decoded count
//   kvt-bench trend                    the trend window with the span "全部": cost of one sample
//                                      (record, view, curves, figures) and of painting the chart,
//                                      with 10,000 and with 1,000,000 samples recorded
// With KVT_BENCH_EVENTS set, idle also lists on stderr the timer and paint events it saw.
#include "mainfixture.h"
#include "simmodule.h"

#include "window/shell/frmmain.h"
#include "window/units/livereadings.h"
#include "window/trend/trendwindow.h"

#include <QChartView>
#include "serial/qtseriallib.h"

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QTest>
#include <QTextBlock>

#include <QDateTime>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sys/resource.h>
#include <vector>

using namespace kvt;

namespace {

QElapsedTimer g_clock;

double nowMs() { return double(g_clock.nsecsElapsed()) / 1e6; }

long rssKb()
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray &line : f.readAll().split('\n'))
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLong();
    return -1;
}

double cpuMs()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return (u.ru_utime.tv_sec + u.ru_stime.tv_sec) * 1e3 + (u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e3;
}

double median(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    const size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size())))];
}

// A plain event loop: QTest::qWait would wake every 10 ms and count its own polling as the window's.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// The serial library as the window uses it, with the time of the last read that brought bytes.
class TimedSerialLib : public ISerialLib
{
public:
    explicit TimedSerialLib(ISerialLib &inner)
        : m(inner)
    {}
    double lastBytesAt = 0;
    int sio_open(int p) override { return m.sio_open(p); }
    int sio_close(int p) override { return m.sio_close(p); }
    int sio_ioctl(int p, int s, int mode) override { return m.sio_ioctl(p, s, mode); }
    int sio_flowctrl(int p, int mode) override { return m.sio_flowctrl(p, mode); }
    int sio_DTR(int p, int mode) override { return m.sio_DTR(p, mode); }
    int sio_RTS(int p, int mode) override { return m.sio_RTS(p, mode); }
    int sio_getbaud(int p) override { return m.sio_getbaud(p); }
    int sio_GetWriteTimeouts(int p, int &t) override { return m.sio_GetWriteTimeouts(p, t); }
    int sio_SetWriteTimeouts(int p, int t) override { return m.sio_SetWriteTimeouts(p, t); }
    int sio_write(int p, const char *b, int n) override { return m.sio_write(p, b, n); }
    int sio_read(int p, char *b, int n) override
    {
        const int r = m.sio_read(p, b, n);
        if (r > 0)
            lastBytesAt = nowMs();
        return r;
    }

private:
    ISerialLib &m;
};

struct RealWindow
{
    std::unique_ptr<QtSerialLib> qt;
    std::unique_ptr<TimedSerialLib> lib;
    SystemTickCounter ticks;
    test::RecordingMessageSink messages;
    test::MemoryPreferenceStore settings;
    test::FixedClock clock;
    std::unique_ptr<frmMain> w;

    explicit RealWindow(const QString &device)
    {
        PortTable table;
        table.set(1, device);
        qt = std::make_unique<QtSerialLib>(table);
        lib = std::make_unique<TimedSerialLib>(*qt);
        w = std::make_unique<frmMain>(MainDeps{*lib, ticks, messages, settings, clock, QStringLiteral("kvt-bench")});
        w->show();
    }
    bool open(const QString &baud)
    {
        w->Slaveaddr->setText(QStringLiteral("1"));
        w->Combt->setCurrentIndex(w->Combt->findText(baud));
        w->ComboPort->setCurrentIndex(0);
        w->cmdOpenPort_Click();
        return w->oComm->PortOpen();
    }
};

int monitorMode(int lines)
{
    test::MainFixture f;
    f.w->show();
    settle(200);
    const QString text = QStringLiteral("接收: \r\n01 03 02 01 2C B8 09"); // one call, two lines
    const auto lineCount = [&] { return f.w->txtMonitor->document()->blockCount(); };
    const auto sample = [&](int count) {
        std::vector<double> t;
        for (int i = 0; i < count; ++i) {
            const double a = nowMs();
            f.w->LogMonitor(text);
            QCoreApplication::processEvents(); // layout, scroll and paint, as after a reply
            t.push_back(nowMs() - a);
        }
        return t;
    };
    // Up to line 1,000, then 200 timed appends.
    while (lineCount() < 1000)
        f.w->LogMonitor(text);
    QCoreApplication::processEvents();
    const double at1k = median(sample(200));
    const int firstLine = lineCount();
    const double fillStart = nowMs();
    int calls = 0;
    while (lineCount() < lines) {
        f.w->LogMonitor(text);
        if (++calls % 100 == 0)
            QCoreApplication::processEvents();
    }
    const double fillMs = nowMs() - fillStart;
    QCoreApplication::processEvents();
    const int lastLine = lineCount();
    const double atN = median(sample(200));
    std::printf("monitor_lines_first %d\nmonitor_lines_last %d\n", firstLine, lastLine);
    std::printf("monitor_append_ms_at_1000 %.4f\nmonitor_append_ms_at_%d %.4f\n", at1k, lines, atN);
    std::printf("monitor_ratio %.3f\n", atN / at1k);
    std::printf("monitor_fill_ms %.0f\nmonitor_rss_kb %ld\n", fillMs, rssKb());
    return 0;
}

int idleMode(const QString &device, int seconds)
{
    RealWindow r(device);
    settle(500);
    std::printf("startup_rss_kb %ld\n", rssKb());
    // "closed": the same window without opening the port, to tell the poll's share from the rest.
    if (device != QLatin1String("closed") && !r.open(QStringLiteral("9600"))) {
        std::fprintf(stderr, "kvt-bench: cannot open %s\n", qPrintable(device));
        return 1;
    }
    settle(1000);
    std::printf("open_rss_kb %ld\n", rssKb());
    struct Counter : QObject
    {
        QMap<QString, int> n;
        bool eventFilter(QObject *o, QEvent *e) override
        {
            if (e->type() == QEvent::Timer || e->type() == QEvent::Paint || e->type() == QEvent::UpdateRequest)
                ++n[QString::number(int(e->type())) + QLatin1Char(' ') + QLatin1String(o->metaObject()->className())
                    + QLatin1Char(' ') + o->objectName()];
            return false;
        }
    } counter;
    if (qEnvironmentVariableIsSet("KVT_BENCH_EVENTS"))
        qApp->installEventFilter(&counter);
    const double c0 = cpuMs(), t0 = nowMs();
    settle(seconds * 1000);
    for (auto it = counter.n.begin(); it != counter.n.end(); ++it)
        std::fprintf(stderr, "%6d %s\n", it.value(), qPrintable(it.key()));
    const double c1 = cpuMs(), t1 = nowMs();
    std::printf("idle_cpu_ms %.1f\nidle_wall_ms %.0f\nidle_cpu_percent %.3f\n", c1 - c0, t1 - t0,
                100.0 * (c1 - c0) / (t1 - t0));
    return 0;
}

int cycleMode(int count)
{
    kvtsim::SimModule sim;
    QString error;
    if (!sim.open(&error)) {
        std::fprintf(stderr, "kvt-bench: simulated module: %s\n", qPrintable(error));
        return 1;
    }
    RealWindow r(sim.devicePath());
    settle(500);
    std::printf("startup_rss_kb %ld\n", rssKb());
    if (!r.open(QStringLiteral("9600")))
        return 1;
    settle(300);

    double lastByte = 0, onComm = 0, decoded = 0;
    QObject::connect(&sim, &kvtsim::SimModule::replySent, [&] { lastByte = nowMs(); });
    QObject::connect(r.w->oComm, &cComm::OnComm, [&] { onComm = nowMs(); });
    QLineEdit *target = r.w->liveReadings->PT_T1;
    QEventLoop wait;
    QObject::connect(target, &QLineEdit::textChanged, [&](const QString &t) {
        if (t != QLatin1String(" ")) {
            decoded = nowMs();
            wait.quit();
        }
    });
    QTimer giveUp;
    giveUp.setSingleShot(true);
    QObject::connect(&giveUp, &QTimer::timeout, &wait, &QEventLoop::quit);

    std::vector<double> total, readWait, gap, overhead;
    int ok = 0;
    long rssAfterFirst = 0;
    const double start = nowMs();
    for (int i = 0; i < count; ++i) {
        decoded = 0;
        lastByte = 0;
        r.w->liveReadings->Command41->click();
        giveUp.start(3000);
        if (decoded == 0)
            wait.exec();
        giveUp.stop();
        bool number = false;
        target->text().toDouble(&number);
        if (decoded > 0 && lastByte > 0 && number) {
            ++ok;
            const double lastRead = r.lib->lastBytesAt;
            total.push_back(decoded - lastByte);
            readWait.push_back(lastRead - lastByte);
            gap.push_back(onComm - lastRead);
            overhead.push_back(decoded - onComm - r.w->Timer1->interval());
        }
        if (i == 0)
            rssAfterFirst = rssKb();
        if (r.w->txtMonitor->document()->blockCount() > 200000)
            r.w->Command23_Click();
    }
    const double elapsed = nowMs() - start;
    std::printf("transactions %d\ndecoded %d\nelapsed_s %.1f\n", count, ok, elapsed / 1000);
    std::printf("rss_kb_after_first %ld\nrss_kb_after_all %ld\n", rssAfterFirst, rssKb());
    std::printf("reply_to_value_ms_median %.2f\n", median(total));
    std::printf("read_wait_ms_median %.2f\nread_wait_ms_max %.2f\n", median(readWait), percentile(readWait, 1.0));
    std::printf("silence_gap_ms_median %.2f\nsilence_gap_ms_min %.2f\nsilence_gap_ms_max %.2f\n", median(gap),
                percentile(gap, 0.0), percentile(gap, 1.0));
    std::printf("overhead_ms_median %.2f\noverhead_ms_p95 %.2f\noverhead_ms_max %.2f\n", median(overhead),
                percentile(overhead, 0.95), percentile(overhead, 1.0));
    std::printf("nominal_overhead_ms_median %.2f\n", median(total) - 100 - r.w->Timer1->interval());
    return ok == count ? 0 : 3;
}

int trendMode()
{
    test::RecordingMessageSink messages;
    qint64 now = QDateTime(QDate(2026, 12, 31), QTime(6, 0, 0)).toMSecsSinceEpoch();
    test::RecordingFileDialogs files;
    trend::TrendWindow w(
        trend::TrendDeps{messages, [](const QString &) { return true; }, files, [&now] { return now; }, QString()});
    w.resize(1000, 600);
    w.show();
    w.Span->setCurrentIndex(3); // "全部"
    settle(200);
    // The empty record's memory, to set against the full one's.
    std::printf("trend_rss_kb_empty %ld\n", rssKb());
    int step = 0;
    // A slow wave with noise, a fault now and then: every slice has a low and a high point.
    const auto sample = [&] {
        trend::Sample s;
        s.ms = now;
        s.raw = {int(250 + 100 * std::sin(step / 5000.0) + (step * 7919) % 13),
                 int(180 + 60 * std::cos(step / 3000.0) + (step * 104729) % 11)};
        s.missing = step % 9973 == 0 ? 2 : 0;
        now += 1000;
        ++step;
        return s;
    };
    // (a) one sample: record, view and both channels' decimated lines.
    const auto addTimes = [&](int count) {
        std::vector<double> t;
        for (int i = 0; i < count; ++i) {
            const trend::Sample s = sample();
            const double a = nowMs();
            w.addSample(s);
            int pieces = 0;
            for (int c = 0; c < trend::kChannels; ++c)
                pieces += w.view().line(c).pieces();
            t.push_back(nowMs() - a);
            if (pieces == 0)
                return std::vector<double>{-1};
        }
        QCoreApplication::processEvents(); // the window's redraw, timed in (b)
        return t;
    };
    // (b) the chart: curves handed to the chart, figures, and a paint of the chart view.
    const auto paintTimes = [&](int count) {
        std::vector<double> t;
        for (int i = 0; i < count; ++i) {
            w.addSample(sample());
            const double a = nowMs();
            w.refresh();
            const QPixmap p = w.ChartView->grab();
            t.push_back(nowMs() - a);
            if (p.isNull())
                return std::vector<double>{-1};
        }
        return t;
    };
    int points = 0;
    const auto countPoints = [&] {
        points = 0;
        for (int c = 0; c < trend::kChannels; ++c)
            points += int(w.view().line(c).points.size());
    };
    for (const int n : {10000, 1000000}) {
        // Fill without the window's own refresh per sample, then time the window's path.
        while (w.record().size() < n - 200) {
            const trend::Sample s = sample();
            const_cast<trend::TrendRecord &>(w.record()).add(s);
        }
        w.Span->setCurrentIndex(0);
        w.Span->setCurrentIndex(3); // the view built anew over the filled record
        const double add = median(addTimes(200));
        QCoreApplication::processEvents();
        const double paint = median(paintTimes(30));
        countPoints();
        std::printf("trend_samples %lld\n", static_cast<long long>(w.record().size()));
        std::printf("trend_points_%d %d\n", n, points);
        std::printf("trend_add_ms_%d %.4f\ntrend_paint_ms_%d %.3f\n", n, add, n, paint);
    }
    std::printf("trend_rss_kb %ld\n", rssKb());
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    qputenv("QT_QPA_PLATFORM",
            qgetenv("QT_QPA_PLATFORM").isEmpty() ? QByteArray("offscreen") : qgetenv("QT_QPA_PLATFORM"));
    QApplication app(argc, argv);
    g_clock.start();
    const QStringList a = app.arguments();
    const QString mode = a.value(1);
    if (mode == QLatin1String("monitor"))
        return monitorMode(a.value(2, QStringLiteral("100000")).toInt());
    if (mode == QLatin1String("idle") && a.size() >= 3)
        return idleMode(a[2], a.value(3, QStringLiteral("10")).toInt());
    if (mode == QLatin1String("cycle"))
        return cycleMode(a.value(2, QStringLiteral("1000")).toInt());
    if (mode == QLatin1String("trend"))
        return trendMode();
    std::fprintf(stderr, "usage: kvt-bench monitor [LINES] | idle DEVICE [SECONDS] | cycle COUNT | trend\n");
    return 2;
}
