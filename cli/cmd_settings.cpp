#include "commands.h"
#include "configfile.h"
#include "output.h"

#include "protocol/analogoutputs_core.h"
#include "protocol/commsettings_core.h"
#include "protocol/inputchannels_core.h"
#include "protocol/loggingclock_core.h"
#include "protocol/codec.h"
#include "protocol/configfile.h"
#include "protocol/convert.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace kvt::cli {

namespace {

using config::Entry;

Status readAll(Session &s, QJsonObject *out)
{
    config::Reader reader;
    while (const auto e = reader.next()) {
        QString v;
        if (auto f = s.readSetting(*e->row, SettingContext{e->index, false}, &v)) {
            if (e->row == &comm::HardwareId)
                return f;
            // a signal ends it without a word
            return Failure{f->exit,
                           config::Label(*e) + QStringLiteral(": ")
                               + (f->message.isEmpty() ? QStringLiteral("stopped by a signal") : f->message)};
        }
        reader.take(v);
    }
    *out = reader.config();
    return std::nullopt;
}

} // namespace

int CmdGet(Session &s)
{
    const SettingDef *def = FindSetting(s.words()[0]);
    if (!def)
        return s.fail(ExitUsage, UnknownSettingText(s.words()[0], QStringLiteral("get")));
    SettingContext c;
    if (const auto f = s.contextFor(*def, &c))
        return s.fail(*f);
    if (const auto f = s.openLine())
        return s.fail(*f);
    QString value;
    QByteArray reply;
    if (const auto f = s.readSetting(*def, c, &value, &reply))
        return s.fail(*f);
    if (const auto f = s.finishLine())
        return s.fail(*f);
    if (s.json()) {
        QJsonObject o{{QStringLiteral("setting"), QLatin1String(def->name)},
                      {QStringLiteral("value"), TypedValue(*def, s.shown(value))}};
        if (def == &logging::Clock) {
            o.insert(QStringLiteral("text"), value);
            const auto iso = logging::DecodeClockIso(reply);
            o.insert(QStringLiteral("time"), iso ? QJsonValue(*iso) : QJsonValue(QJsonValue::Null));
        }
        if (def->scope == Scope::Channel)
            o.insert(QStringLiteral("ch"), c.index + 1);
        if (def->scope == Scope::Output)
            o.insert(QStringLiteral("out"), c.index + 1);
        if (c.electrical)
            o.insert(QStringLiteral("unit"), ElectricalUnit(c.index));
        s.outJson(o);
    } else {
        s.out(s.shown(value));
    }
    return ExitOk;
}

int CmdSet(Session &s)
{
    const SettingDef *def = FindSetting(s.words()[0]);
    if (!def)
        return s.fail(ExitUsage, UnknownSettingText(s.words()[0], QStringLiteral("set")));
    if (!def->writable)
        return s.fail(ExitUsage, QStringLiteral("%1 is read only").arg(QLatin1String(def->name)));
    SettingContext c;
    if (const auto f = s.contextFor(*def, &c))
        return s.fail(*f);
    const QString value = s.words()[1];
    // Refuse before the port is touched: a refused value never reaches the line.
    const WriteRequest w = SettingWrite(*def, s.station(), c, value);
    if (!w.request)
        return s.fail(ExitRefused, QStringLiteral("%1 %2 refused: %3").arg(QLatin1String(def->name), value, w.reason));
    if (const auto f = s.openLine())
        return s.fail(*f);
    if (const auto f = s.exchange(*w.request))
        return s.fail(*f);
    if (const auto f = s.finishLine())
        return s.fail(*f);
    if (s.json()) // the value sent, after rounding: what the module now holds
        s.outJson({{QStringLiteral("setting"), QLatin1String(def->name)},
                   {QStringLiteral("written"),
                    TypedValue(*def, s.shown(WrittenValue(*def, *w.request, c).value_or(value)))}});
    return ExitOk;
}

int CmdDump(Session &s)
{
    const QString path = s.words()[0];
    const bool toStdout = path == QLatin1String("-");
    // The file is made before the module is read: a folder that can't take it costs no reads.
    OutputFile file(path);
    QString why;
    if (!toStdout && !file.open(&why))
        return s.fail(ExitOutput, QStringLiteral("cannot write %1: %2").arg(path, why));
    if (const auto f = s.openLine())
        return s.fail(*f);
    QJsonObject config;
    if (const auto f = readAll(s, &config))
        return s.fail(*f);
    if (const auto f = s.finishLine())
        return s.fail(*f);
    const QByteArray text = QJsonDocument(config).toJson(QJsonDocument::Indented);
    if (toStdout) {
        for (const QString &line : QString::fromUtf8(text).trimmed().split(QLatin1Char('\n')))
            s.out(line);
        return s.outputFailed() ? s.failOutput() : ExitOk;
    }
    if (!file.commit(text, &why))
        return s.fail(ExitOutput, QStringLiteral("cannot write %1: %2").arg(path, why));
    if (s.json())
        s.outJson({{QStringLiteral("dump"), path}});
    return ExitOk;
}

namespace {

// What an apply did, for its report line.
struct Applied
{
    bool readId = false; // read the hardware ID first (for the report)
    QString id;
    QByteArray file; // the file's bytes
    int written = 0;
    int verified = 0;
};

// A file that is not to be written, refused with its exit code: not JSON, a key twice, a key
// unknown (a warning only with --allow-unknown), or a value that is not what the key takes.
std::optional<int> refusal(Session &s, const QString &path, const QByteArray &data, const config::Checked &checked)
{
    const auto &p = checked.problem;
    if (p && p->kind == config::Problem::NotJson)
        return s.fail(ExitUsage,
                      QStringLiteral("%1: not valid JSON at line %2, column %3: %4")
                          .arg(path)
                          .arg(p->line)
                          .arg(p->column)
                          .arg(p->detail));
    // A parser takes the last of two; the user meant one of them, and only they know which.
    if (const auto dup = FindDuplicateKey(data))
        return s.fail(ExitUsage,
                      QStringLiteral("%1: %2 is given twice, at lines %3 and %4")
                          .arg(path, dup->key)
                          .arg(dup->firstLine)
                          .arg(dup->line));
    // A key mistyped is a value the user meant and would never get: refused unless allowed, and
    // before the values (a mistyped key leaves its setting missing). Listed once the version passes.
    const bool allowUnknown = s.args().has(QStringLiteral("allow-unknown"));
    for (int i = 0; i < checked.unknown.size(); ++i) {
        const QString &k = checked.unknown[i], &near = checked.closest[i];
        if (allowUnknown)
            s.env().err(kProgram + QStringLiteral(": warning: %1: unknown key %2 ignored").arg(path, k));
        else
            s.fail(ExitUsage,
                   QStringLiteral("%1: %2: unknown key%3")
                       .arg(path, k, near.isEmpty() ? QString() : QStringLiteral("; did you mean %1?").arg(near)));
    }
    if (!checked.unknown.isEmpty() && !allowUnknown)
        return ExitUsage;
    if (!p)
        return std::nullopt;
    switch (p->kind) {
    case config::Problem::NotObject:
        return s.fail(ExitUsage, QStringLiteral("%1: expected an object as written by dump, found a list").arg(path));
    case config::Problem::Format:
        return s.fail(ExitUsage,
                      QStringLiteral("%1: format: expected \"%2\", found %3")
                          .arg(path, config::kFormat, config::FoundText(p->found)));
    case config::Problem::Version:
        return s.fail(ExitUsage,
                      QStringLiteral("%1: version: expected %2, found %3")
                          .arg(path)
                          .arg(config::kVersion)
                          .arg(config::FoundText(p->found)));
    default:
        // A value of the wrong kind is a malformed file; one of the right kind that the
        // module can't take is refused like a set of it.
        return s.fail(p->kind == config::Problem::Refused ? ExitRefused : ExitUsage,
                      QStringLiteral("%1: %2: expected %3, found %4")
                          .arg(path, p->key, ExpectedText(*p->entry->row, SettingContext{p->entry->index, false}),
                               config::FoundText(p->found)));
    }
}

using Writes = QList<QPair<Entry, QString>>;

// Each value in turn; a failure ends it with the count written.
std::optional<int> writeAll(Session &s, const Writes &writes, Applied &a)
{
    for (int i = 0; i < writes.size(); ++i) {
        const auto &[e, v] = writes[i];
        if (auto f = s.writeSetting(*e.row, SettingContext{e.index, false}, v)) {
            if (!f->message.isEmpty())
                s.fail(f->exit, config::Label(e) + QStringLiteral(": ") + f->message);
            // Cut short: the module holds part of the file.
            return s.fail(f->exit, QStringLiteral("%1 of %2 values written").arg(i).arg(writes.size()));
        }
        a.written = i + 1;
    }
    return std::nullopt;
}

// Every value written, read back: those the module holds otherwise into differ (and diffs, for --json).
std::optional<int> readBack(Session &s, const Writes &writes, Applied &a, QStringList &differ, QJsonArray &diffs)
{
    for (const auto &[e, v] : writes) {
        QString now;
        if (auto f = s.readSetting(*e.row, SettingContext{e.index, false}, &now)) {
            if (!f->message.isEmpty())
                s.fail(f->exit, config::Label(e) + QStringLiteral(" read back: ") + f->message);
            if (f->exit != ExitPort && f->exit < ExitSignal)
                return f->exit;
            return s.fail(f->exit, QStringLiteral("%1 of %1 values written").arg(writes.size()));
        }
        if (config::SameValue(now, v))
            ++a.verified;
        else {
            differ << QStringLiteral("%1: file %2, module %3").arg(config::Label(e), s.shown(v), s.shown(now));
            diffs.append(QJsonObject{{QStringLiteral("setting"), config::Label(e)},
                                     {QStringLiteral("file"), TypedValue(*e.row, s.shown(v))},
                                     {QStringLiteral("module"), TypedValue(*e.row, s.shown(now))}});
        }
    }
    if (const auto f = s.finishLine()) {
        s.fail(*f);
        return s.fail(f->exit, QStringLiteral("%1 of %1 values written").arg(writes.size()));
    }
    return std::nullopt;
}

// After line settings were written: the station address kept, unless it was written too, and
// when the module takes them.
void tellLineSettings(Session &s, const config::Checked &checked, bool withAddress)
{
    if (!withAddress) {
        const Entry address{QLatin1String(comm::StationAddress.group), 0, &comm::StationAddress};
        const QJsonValue fileAddress = config::ValueIn(checked.config, address);
        s.env().err(kProgram
                    + QStringLiteral(": station address kept at %1 (the file has %2; --with-address writes it)")
                          .arg(s.station())
                          .arg(config::ValueText(address, fileAddress).value_or(config::FoundText(fileAddress))));
    }
    s.env().err(kProgram + QStringLiteral(": line settings written; the module takes them at its next restart"));
}

int applyFile(Session &s, Applied &a)
{
    const QString path = s.words()[0];
    QString why;
    const auto read = ReadConfigFile(path, &why);
    if (!read) {
        if (const int sig = PendingSignal())
            return ExitSignal + sig;
        return s.fail(ExitUsage, QStringLiteral("cannot read %1: %2").arg(path, why));
    }
    const QByteArray data = *read;
    a.file = data;
    // The station address only when asked for: a module given another's address shares it.
    const bool withComm = s.args().has(QStringLiteral("with-comm"));
    const bool withAddress = s.args().has(QStringLiteral("with-address"));
    if (withAddress && !withComm)
        return s.fail(ExitUsage, QStringLiteral("--with-address goes with --with-comm"));
    // Every value is checked before the first write, so a bad file changes nothing; the line
    // settings too, each against its list, when they are to be written.
    const config::Checked checked = config::Check(data, withComm, withAddress);
    if (const auto refused = refusal(s, path, data, checked))
        return *refused;
    Writes writes;
    for (const config::Write &w : checked.settings + checked.comm)
        writes << qMakePair(w.entry, w.value);

    if (const auto f = s.openLine())
        return s.fail(*f);
    if (a.readId) {
        if (auto f = s.readSetting(comm::HardwareId, {}, &a.id))
            return s.fail(f->exit, QStringLiteral("id: ") + f->message);
    }
    if (const auto failed = writeAll(s, writes, a))
        return *failed;
    QStringList differ;
    QJsonArray diffs;
    if (const auto failed = readBack(s, writes, a, differ, diffs))
        return *failed;
    if (s.json())
        s.outJson({{QStringLiteral("written"), int(writes.size())}, {QStringLiteral("differ"), diffs}});
    else
        for (const QString &d : differ)
            s.out(QStringLiteral("differs: ") + d);
    if (withComm)
        tellLineSettings(s, checked, withAddress);
    if (!differ.isEmpty())
        return s.fail(ExitRefused,
                      QStringLiteral("%1 value(s) read back differ from %2").arg(differ.size()).arg(s.words()[0]));
    return ExitOk;
}

QString csvField(const QString &text)
{
    if (!text.contains(QLatin1Char(',')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    return QLatin1Char('"') + QString(text).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

// The ports of a list append side by side: one line at a time, the header once.
QMutex g_reportLock;

const char kReportHeader[] = "time,port,address,id,file,sha256,written,verified,result,message\n";

// Appends text to the report, the header first when the file is new; the system's reason when
// that fails.
std::optional<QString> appendReport(const QString &path, const QByteArray &line)
{
    QMutexLocker lock(&g_reportLock);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        return f.errorString();
    QByteArray text = line;
    if (f.size() == 0)
        text.prepend(kReportHeader);
    if (f.write(text) != text.size() || !f.flush()) {
        const QString why = f.errorString();
        return why.isEmpty() ? QStringLiteral("write failed") : why;
    }
    f.close();
    if (f.error() != QFileDevice::NoError)
        return f.errorString();
    return std::nullopt;
}

} // namespace

int CmdApply(Session &s)
{
    Applied a;
    if (!s.args().has(QStringLiteral("report")))
        return applyFile(s, a);
    const QString report = s.args().value(QStringLiteral("report"));
    // A report that can't be written is known before the module is touched.
    {
        QMutexLocker lock(&g_reportLock);
        QFile f(report);
        if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
            return s.fail(ExitOutput, QStringLiteral("cannot write %1: %2").arg(report, f.errorString()));
    }
    a.readId = true;
    const int r = applyFile(s, a);
    QDateTime now = s.env().now ? s.env().now() : QDateTime::currentDateTime();
    now.setOffsetFromUtc(now.offsetFromUtc());
    const QStringList fields = {
        now.toString(Qt::ISODate),
        s.args().value(QStringLiteral("port")),
        QString::number(s.station()),
        a.id,
        s.words()[0],
        QString::fromLatin1(QCryptographicHash::hash(a.file, QCryptographicHash::Sha256).toHex()),
        QString::number(a.written),
        QString::number(a.verified),
        r == ExitOk ? QStringLiteral("ok") : QStringLiteral("failed"),
        s.failures().join(QStringLiteral("; ")),
    };
    QStringList line;
    for (const QString &f : fields)
        line << csvField(f);
    if (const auto why = appendReport(report, line.join(QLatin1Char(',')).toUtf8() + '\n')) {
        const int w = s.fail(ExitOutput, QStringLiteral("cannot write %1: %2").arg(report, *why));
        return r == ExitOk ? w : r;
    }
    return r;
}

} // namespace kvt::cli
