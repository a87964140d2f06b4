#include "commands.h"
#include "output.h"

#include "protocol/codec.h"
#include "protocol/convert.h"
#include "serial/global.h"
#include "protocol/commsettings_core.h"
#include "protocol/livereadings_core.h"
#include "protocol/loggingclock_core.h"
#include "protocol/requests.h"
#include "protocol/trafficdecode.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kvt::cli {

namespace {

// A reading for scripts: a number, or null where the module reports an error.
QJsonValue jsonValue(const live::Value &v) { return v.fault ? QJsonValue(QJsonValue::Null) : QJsonValue(v.number()); }

} // namespace

int CmdRead(Session &s)
{
    const QString what = s.words()[0];
    const QString which = s.words().value(1, QStringLiteral("all")).toLower();
    const bool temp = what == QLatin1String("temp");
    if (!temp && what != QLatin1String("ad"))
        return s.fail(ExitUsage, QStringLiteral("read takes temp or ad"));
    live::Which w;
    if (which == QLatin1String("ch1"))
        w = live::Which::Ch1;
    else if (which == QLatin1String("ch2"))
        w = live::Which::Ch2;
    else if (which == QLatin1String("all"))
        w = live::Which::Both;
    else
        return s.fail(ExitUsage, QStringLiteral("read %1 takes ch1, ch2 or all").arg(what));
    // The window's read button of the same quantity and channels.
    const live::Reading &reading = *live::FindReading(temp ? live::Quantity::Temperature : live::Quantity::Ad, w);
    const bool wide = s.args().has(QStringLiteral("wide"));
    if (const auto f = s.openLine())
        return s.fail(*f);
    QByteArray reply;
    if (const auto f = s.exchange(live::ReadingRequest(reading, s.station(), wide), &reply))
        return s.fail(*f);
    if (const auto f = s.finishLine())
        return s.fail(*f);
    QJsonObject o{{QStringLiteral("quantity"), what}, {QStringLiteral("wide"), wide}};
    QJsonArray faults;
    for (int slot = 0; slot < reading.slotCount(); ++slot) {
        const QString name = QStringLiteral("ch%1").arg(reading.channel(slot) + 1);
        const auto v = live::DecodeReading(reading, reply, slot, wide);
        const auto n = live::DecodeValue(reading.quantity, reply, slot, wide);
        if (!v || !n)
            return s.fail(ExitBadReply, QStringLiteral("reply too short: %1").arg(GetHEXString(reply)));
        o.insert(name, jsonValue(*n));
        if (n->fault)
            faults.append(name);
        if (!s.json())
            s.out(name.toUpper() + QLatin1Char(' ') + s.shown(*v));
    }
    o.insert(QStringLiteral("faults"), faults);
    if (s.json())
        s.outJson(o);
    return ExitOk;
}

int CmdRestart(Session &s)
{
    const auto wait = WholeNumber(s.args().value(QStringLiteral("wait"), QStringLiteral("3000")), 0, 600000);
    if (!wait)
        return s.fail(ExitUsage, QStringLiteral("--wait takes milliseconds, 0 or more"));
    if (const auto f = s.openLine())
        return s.fail(*f);
    // The settings the module takes at its restart: the stored ones, read before it goes.
    // And its hardware ID: only the same module answering counts as its return.
    QString address, baud, parity, stop, id;
    const std::pair<const rows::Row *, QString *> reads[] = {{&comm::StationAddress, &address},
                                                             {&comm::BaudCode, &baud},
                                                             {&comm::Parity, &parity},
                                                             {&comm::StopBits, &stop},
                                                             {&comm::HardwareId, &id}};
    for (const auto &[row, value] : reads)
        if (const auto f = s.readSetting(*row, {}, value))
            return s.fail(*f);
    LineSettings after;
    after.baud = baud.toInt();
    if (GetBaudCode(after.baud) < 0)
        return s.fail(
            ExitRefused,
            QStringLiteral("the module's stored baud rate is %1: it would answer at no rate; not restarted").arg(baud));
    after.parity = int(comm::ParityItems().indexOf(parity));
    after.stopBits = stop == comm::StopBitItems().first() ? 1 : 2;
    const auto station = StationFromText(address);
    if (!station || after.parity < 0)
        return s.fail(ExitBadReply, QStringLiteral("the module's line settings can't be read"));

    if (const auto f = s.exchange(comm::RestartRequest(s.station())))
        return s.fail(*f);
    if (const auto f = s.finishLine())
        return s.fail(*f);
    ITickCounter &ticks = *s.env().ticks;
    const std::uint32_t restarted = ticks.GetTickCount();
    if (const auto f = s.reopenLine(after))
        return s.fail(*f);
    const rows::Row &idRow = comm::HardwareId;
    const Request probe = *rows::ReadOf(idRow, *station, 0);
    const int timeout = s.link().timeoutMs;
    s.link().retries = 0;
    for (;;) {
        const std::uint32_t spent = ticks.GetTickCount() - restarted;
        if (spent >= std::uint32_t(*wait))
            break;
        s.link().timeoutMs = std::max(1, std::min(timeout, int(std::uint32_t(*wait) - spent)));
        QByteArray reply;
        auto f = s.exchange(probe, &reply);
        if (!f)
            f = s.finishLine();
        if (!f) {
            const QString now = SettingDecode(idRow, reply, {}).value_or(QString());
            if (now != id)
                return s.fail(ExitBadReply,
                              QStringLiteral("another module answered at address %1 (hardware ID %2, expected %3)")
                                  .arg(*station)
                                  .arg(HexId(int(now.toUInt())), HexId(int(id.toUInt()))));
            const double seconds = double(ticks.GetTickCount() - restarted) / 1000.0;
            if (s.json())
                s.outJson({{QStringLiteral("restart"), true}, {QStringLiteral("answered"), seconds}});
            else
                s.out(QStringLiteral("module answered again after %1 s").arg(seconds, 0, 'f', 2));
            return ExitOk;
        }
        if (f->exit == ExitPort || f->exit >= ExitSignal)
            return s.fail(*f);
        // A garbled answer while it starts: try again shortly (a lost port or a signal: the
        // next exchange says so).
        if (f->exit != ExitNoReply)
            s.link().idle(50);
    }
    return s.fail(ExitNoReply, QStringLiteral("no reply within %1 ms after the restart").arg(*wait));
}

int CmdSyncClock(Session &s)
{
    if (const auto f = s.openLine())
        return s.fail(*f);
    const QDateTime moment = s.env().now();
    if (const auto f = s.exchange(logging::ClockSyncRequest(s.station(), moment)))
        return s.fail(*f);
    if (const auto f = s.finishLine())
        return s.fail(*f);
    const QString shown = moment.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (s.json())
        s.outJson({{QStringLiteral("clock"), shown}, {QStringLiteral("time"), moment.toString(Qt::ISODate)}});
    else
        s.out(shown);
    return ExitOk;
}

int CmdLogging(Session &s)
{
    const QString w = s.words()[0].toLower();
    if (w != QLatin1String("on") && w != QLatin1String("off"))
        return s.fail(ExitUsage, QStringLiteral("logging takes on or off"));
    if (const auto f = s.openLine())
        return s.fail(*f);
    if (const auto f = s.exchange(logging::LoggingSwitchRequest(s.station(), w == QLatin1String("on"))))
        return s.fail(*f);
    if (const auto f = s.finishLine())
        return s.fail(*f);
    if (s.json())
        s.outJson({{QStringLiteral("logging"), w}});
    return ExitOk;
}

int CmdLookup(Session &s)
{
    logging::LookupTexts texts;
    for (int i = 0; i < 6; ++i)
        texts[size_t(i)] = s.words()[i];
    if (const auto f = s.openLine())
        return s.fail(*f);
    if (const auto f = s.exchange(logging::LookupWriteRequest(s.station(), texts)))
        return s.fail(*f);
    QByteArray reply;
    if (const auto f = s.exchange(logging::LookupPositionReadRequest(s.station()), &reply))
        return s.fail(*f);
    if (const auto f = s.finishLine())
        return s.fail(*f);
    const auto pos = logging::DecodeLookupPosition(reply);
    if (!pos)
        return s.fail(ExitBadReply, QStringLiteral("reply too short: %1").arg(GetHEXString(reply)));
    if (s.json())
        s.outJson({{QStringLiteral("position"), pos->toInt()}});
    else
        s.out(*pos);
    return ExitOk;
}

namespace {

// watch --out FILE [--rotate hourly|daily]: the log, opened for the first line's time so a file
// that can't be written is known before the module is touched. Null without --out; *exit set
// when the options are wrong or the file can't be written.
std::unique_ptr<LogOutput> OpenWatchLog(Session &s, bool ad, int *exit)
{
    *exit = ExitOk;
    const bool rotates = s.args().has(QStringLiteral("rotate"));
    if (!s.args().has(QStringLiteral("out"))) {
        if (rotates)
            *exit = s.fail(ExitUsage, QStringLiteral("--rotate needs --out FILE"));
        return nullptr;
    }
    const QString path = s.args().value(QStringLiteral("out"));
    if (path.isEmpty()) {
        *exit = s.fail(ExitUsage, QStringLiteral("--out takes a file name"));
        return nullptr;
    }
    auto rotate = LogOutput::Rotate::None;
    if (rotates) {
        const auto r = LogOutput::ParseRotate(s.args().value(QStringLiteral("rotate")));
        if (!r) {
            *exit = s.fail(ExitUsage, QStringLiteral("--rotate takes hourly or daily"));
            return nullptr;
        }
        rotate = *r;
    }
    const QByteArray header = s.json() ? QByteArray() : QByteArray(ad ? "time,ch1,ch2,ad1,ad2\n" : "time,ch1,ch2\n");
    auto log = std::make_unique<LogOutput>(
        path, rotate, header, s.json() ? QStringLiteral(".jsonl") : QStringLiteral(".csv"), *s.env().ticks);
    if (!log->open(s.env().now()))
        *exit = s.fail(ExitOutput, log->failure());
    return log;
}

} // namespace

namespace {

// Until the tick count reaches next; false when a due sync of the log failed. The log goes on
// the disk within a second, however long the interval.
bool WaitForBeat(Session &s, LogOutput *log, std::uint32_t next)
{
    for (;;) {
        const std::int32_t left = std::int32_t(next - s.env().ticks->GetTickCount());
        if (left <= 0)
            return true;
        const int sync = log ? log->msToSync() : -1;
        if (sync == 0) {
            if (!log->syncIfDue())
                return false;
            continue;
        }
        if (!s.link().idle(sync > 0 ? std::min<std::int32_t>(left, sync) : left))
            return true; // a lost port or a signal: the next exchange says so
    }
}

// One reading: the temperatures, then with ad the AD values; each poll's quiet time after it.
Status PollReadings(Session &s, bool ad, bool wide, QList<live::Value> *values)
{
    QByteArray reply;
    const auto take = [&](live::Quantity q) {
        for (int slot = 0; slot < 2; ++slot) {
            const auto v = live::DecodeValue(q, reply, slot, wide);
            if (!v)
                return false;
            *values << *v;
        }
        return true;
    };
    const auto poll = [&](const Request &request, live::Quantity q) -> Status {
        if (auto f = s.exchange(request, &reply))
            return f;
        if (!take(q))
            return Failure{ExitBadReply, QStringLiteral("reply too short: %1").arg(GetHEXString(reply))};
        return std::nullopt;
    };
    auto failure = poll(live::TemperatureRequest(s.station(), live::Which::Both, wide), live::Quantity::Temperature);
    if (!failure && ad)
        failure = poll(live::AdRequest(s.station(), live::Which::Both, wide), live::Quantity::Ad);
    // Inside the interval: a doubled reply never reaches the log.
    if (!failure)
        failure = s.finishLine();
    return failure;
}

// One row of the log: CSV, or with --json an object; a failed poll is a row without values.
QString WatchRow(bool json, bool ad, const QString &time, const QList<live::Value> &values, const Status &failure)
{
    if (!json) {
        QStringList fields{time};
        for (const live::Value &v : values)
            fields << v.fixedText();
        while (fields.size() < (ad ? 5 : 3))
            fields << QString();
        return fields.join(QLatin1Char(','));
    }
    static const QStringList keys = {QStringLiteral("ch1"), QStringLiteral("ch2"), QStringLiteral("ad1"),
                                     QStringLiteral("ad2")};
    QJsonObject o{{QStringLiteral("time"), time}};
    QStringList faults;
    for (int i = 0; i < values.size(); ++i) {
        o.insert(keys[i], jsonValue(values[i]));
        // A channel is named once, whether its temperature or its AD value failed.
        const QString channel = QStringLiteral("ch%1").arg(i % 2 + 1);
        if (values[i].fault && !faults.contains(channel))
            faults << channel;
    }
    if (failure) {
        for (int i = 0; i < (ad ? 4 : 2); ++i)
            o.insert(keys[i], QJsonValue(QJsonValue::Null));
        o.insert(QStringLiteral("error"), failure->message);
    }
    faults.sort();
    o.insert(QStringLiteral("faults"), QJsonArray::fromStringList(faults));
    return QString::fromUtf8(QJsonDocument(o).toJson(QJsonDocument::Compact));
}

} // namespace

int CmdWatch(Session &s)
{
    const auto interval = WholeNumber(s.args().value(QStringLiteral("interval"), QStringLiteral("1000")), 0, 86400000);
    if (!interval)
        return s.fail(ExitUsage, QStringLiteral("--interval takes milliseconds, 0 or more"));
    const auto count = WholeNumber(s.args().value(QStringLiteral("count"), QStringLiteral("0")), 0, 2000000000);
    if (!count)
        return s.fail(ExitUsage, QStringLiteral("--count takes a number, 0 for no end"));
    const bool ad = s.args().has(QStringLiteral("ad"));
    const bool wide = s.args().has(QStringLiteral("wide"));
    int logExit = ExitOk;
    const std::unique_ptr<LogOutput> log = OpenWatchLog(s, ad, &logExit);
    if (logExit != ExitOk)
        return logExit;
    // A line to the log file, or to stdout; false once that output has failed.
    const auto put = [&](const QString &line, const QDateTime &at) {
        if (log)
            return log->line(line, at);
        s.out(line);
        return !s.outputFailed();
    };
    const auto failPut = [&] { return log ? s.fail(ExitOutput, log->failure()) : s.failOutput(); };
    if (const auto f = s.openLine())
        return s.fail(*f);
    if (!log && !s.json() && !put(ad ? QStringLiteral("time,ch1,ch2,ad1,ad2") : QStringLiteral("time,ch1,ch2"), {}))
        return failPut();
    // A failed poll is a row without values: one noise hit must not end a log of hours.
    const bool stopOnError = s.args().has(QStringLiteral("stop-on-error"));
    int polls = 0, failed = 0, firstFailure = ExitOk;
    bool failing = false;
    const auto summary = [&](int exit) {
        return failed == 0 ? exit : s.fail(exit, QStringLiteral("%1 of %2 polls failed").arg(failed).arg(polls));
    };
    std::uint32_t next = s.env().ticks->GetTickCount();
    for (int n = 0; *count == 0 || n < *count; ++n) {
        // Readings start on a fixed beat; one that ran late starts the next at once.
        if (n > 0 && !WaitForBeat(s, log.get(), next += std::uint32_t(*interval)))
            return failPut();
        if (const int sig = PendingSignal())
            return summary(ExitSignal + sig);
        const QDateTime at = s.env().now();
        QList<live::Value> values;
        ++polls;
        const Status failure = PollReadings(s, ad, wide, &values);
        if (failure) {
            // A lost port or a signal ends it; so does any failure when asked to.
            if (stopOnError || failure->exit == ExitPort || failure->exit >= ExitSignal) {
                if (!failure->message.isEmpty())
                    s.fail(failure->exit, failure->message);
                --polls;
                return summary(failure->exit);
            }
            ++failed;
            if (firstFailure == ExitOk)
                firstFailure = failure->exit;
            if (!failing) // once for each run of failures
                s.env().err(kProgram + QStringLiteral(": poll %1: %2").arg(polls).arg(failure->message));
            failing = true;
            values.clear();
        } else {
            failing = false;
        }
        // A log that can't be written is no log: stop polling.
        if (!put(WatchRow(s.json(), ad, at.toString(Qt::ISODateWithMs), values, failure), at))
            return failPut();
    }
    if (log && !log->close())
        return failPut();
    return summary(firstFailure);
}

int CmdRaw(Session &s)
{
    const QString text = s.words().join(QLatin1Char(' '));
    const auto bytes = GetByteArrForHexString(text.trimmed());
    if (!bytes || bytes->size() < 2)
        return s.fail(ExitUsage,
                      QStringLiteral("raw takes a command's hex text without its CRC, for example 01 03 00 1E 00 01"));
    if (const auto f = s.openLine())
        return s.fail(*f);
    const Request request = Request::FromBytes(*bytes);
    Outcome o = s.link().next(request);
    if (o.exit == ExitOk || o.exit == ExitException)
        if (const auto stray = s.link().finish())
            o = *stray;
    if (o.exit != ExitOk)
        s.fail(o.exit, o.message);
    // The reply in words, when it is the request's own (or its exception reply).
    std::optional<QString> decoded;
    if (s.args().has(QStringLiteral("decode")) && !o.reply.isEmpty())
        decoded = traffic::DecodeExchange(request, o.reply, traffic::Words::CommandLine);
    if (s.json()) {
        // One object: the reply as it came and, when the exchange failed, why.
        QJsonObject j;
        if (!o.reply.isEmpty())
            j.insert(QStringLiteral("reply"), GetHEXString(o.reply));
        if (decoded)
            j.insert(QStringLiteral("decoded"), *decoded);
        if (o.exit == ExitException)
            j.insert(QStringLiteral("exception"), int(o.exceptionCode));
        if (o.exit != ExitOk) {
            j = s.failureJson(o.exit, j);
            s.setFailureShown();
        }
        if (!j.isEmpty())
            s.outJson(j);
    } else if (!o.reply.isEmpty()) {
        s.out(GetHEXString(o.reply));
        if (decoded)
            s.out(*decoded);
    }
    return o.exit;
}

} // namespace kvt::cli
