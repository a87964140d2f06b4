// monitor: a line another master drives, heard and never written to.
#include "commands.h"

#include "protocol/codec.h"
#include "protocol/listenframer.h"
#include "protocol/trafficdecode.h"

#include <QJsonObject>
#include <QJsonValue>

namespace kvt::cli {

namespace {

// Bytes heard on the line go through a framer, and each item it yields is tallied, then printed as
// text or as a JSON object. Listening goes on until output fails, a signal is pending or the port
// is lost. The framer is then flushed, the totals are reported and the exit code is chosen. The
// totals count items that the station filter hides.
struct Tally
{
    int frames = 0;
    int noiseBytes = 0;
    int unanswered = 0;
};

void show(Session &s, const listen::Heard &h, const std::optional<int> &only, Tally &t)
{
    using listen::Heard;
    if (h.kind == Heard::Noise)
        t.noiseBytes += int(h.bytes.size());
    else if (h.kind == Heard::NoReply)
        ++t.unanswered;
    else
        ++t.frames;
    // The cast keeps addresses above 127 positive where char is signed: byte 0x81 gives 129, not
    // -127.
    const int station = h.bytes.isEmpty() ? 0 : std::uint8_t(h.bytes[0]);
    // Noise has no address to compare, so it passes the filter: with --station 5, a frame starting
    // 07 is hidden but noise still shows.
    if (h.kind != Heard::Noise && only && *only != station)
        return;
    const QString hex = GetHEXString(h.bytes).trimmed();
    std::optional<QString> decoded;
    if (h.kind == Heard::ReplyFrame && h.request)
        decoded = traffic::DecodeExchange(*h.request, h.bytes, traffic::Words::CommandLine);
    // Indexed by h.kind, so the order here must match the enum's values.
    static const char *const kinds[] = {"request", "reply", "noise", "no reply"};
    const QString kind = QLatin1String(kinds[h.kind]);
    const QDateTime now = s.env().now();
    if (s.json()) {
        QJsonObject o{{QStringLiteral("time"), now.toString(Qt::ISODateWithMs)},
                      {QStringLiteral("kind"), kind},
                      {QStringLiteral("station"), h.kind == Heard::Noise ? QJsonValue() : QJsonValue(station)},
                      {QStringLiteral("hex"), hex},
                      {QStringLiteral("decoded"), decoded ? QJsonValue(*decoded) : QJsonValue()}};
        s.outJson(o);
        return;
    }
    if (h.kind == Heard::Noise) {
        s.out(QStringLiteral("noise: ") + hex);
        return;
    }
    QString line = QStringLiteral("%1 %2 station %3: %4")
                       .arg(now.toString(QStringLiteral("HH:mm:ss.zzz")), kind)
                       .arg(station)
                       .arg(hex);
    if (decoded)
        line += QStringLiteral(" | ") + *decoded;
    s.out(line);
}

} // namespace

int CmdMonitor(Session &s)
{
    // Empty means no filter; 0 can't stand for that, as it is an accepted address.
    std::optional<int> only;
    if (s.args().has(QStringLiteral("station"))) {
        only = WholeNumber(s.args().value(QStringLiteral("station")), 0, 255);
        if (!only)
            return s.fail(ExitUsage, QStringLiteral("--station takes a station address, 0-255"));
    }
    if (const auto f = s.openLine())
        return s.fail(*f);
    listen::Framer framer;
    Tally tally;
    const auto showAll = [&](const QList<listen::Heard> &heard) {
        for (const listen::Heard &h : heard)
            show(s, h, only, tally);
    };
    while (!s.outputFailed()) {
        const QByteArray bytes = s.link().hear(100);
        if (!bytes.isEmpty())
            showAll(framer.feed(bytes));
        // Checked after feeding, so bytes from the last hear() still reach the framer.
        if (PendingSignal() || s.link().lost())
            break;
    }
    // Must come before the totals, since show() also counts what the flush yields.
    showAll(framer.finish());
    s.env().err(QStringLiteral("frames %1, noise bytes %2, unanswered requests %3")
                    .arg(tally.frames)
                    .arg(tally.noiseBytes)
                    .arg(tally.unanswered));
    // Failed output takes precedence over a signal, and a signal over a lost port, when several
    // hold at once.
    if (s.outputFailed())
        return s.failOutput();
    if (const int sig = PendingSignal())
        return ExitSignal + sig;
    if (s.link().lost())
        return s.fail(ExitPort, QStringLiteral("the port went away (adapter unplugged?): %1").arg(s.link().device));
    return ExitOk;
}

} // namespace kvt::cli
