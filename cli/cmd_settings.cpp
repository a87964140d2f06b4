#include "commands.h"
#include "output.h"

#include "protocol/analogoutputs_core.h"
#include "protocol/commsettings_core.h"
#include "protocol/inputchannels_core.h"
#include "protocol/loggingclock_core.h"
#include "protocol/codec.h"
#include "protocol/convert.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>

namespace kvt::cli {

namespace {

constexpr int kDumpVersion = 1;

// A shown number against a stored one: equal as numbers when both are numbers, otherwise as
// texts without regard to case (list entries).
bool sameValue(const QString &a, const QString &b)
{
    const auto x = ParseDecimal(a);
    const auto y = ParseDecimal(b);
    if (x && y)
        return *x == *y;
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

// The settings of a configuration file, in the order apply writes them.
struct Entry
{
    QString group; // the row's group: the file's section
    int index = 0; // channel or output, from 0
    const SettingDef *def;
};

bool indexed(const QString &group) { return group == QLatin1String("channels") || group == QLatin1String("outputs"); }

// The writable rows of a group, each channel or output in turn; `last` (if any) after the others.
QList<Entry> entriesOf(const std::vector<const rows::Row *> &group, const rows::Row *last = nullptr)
{
    QList<Entry> out;
    std::vector<const rows::Row *> order;
    for (const rows::Row *r : group)
        if (r->writable && r != last)
            order.push_back(r);
    if (last)
        order.push_back(last);
    for (int i = 0; !order.empty() && i < order.front()->indexCount(); ++i)
        for (const rows::Row *r : order)
            out << Entry{QLatin1String(r->group), i, r};
    return out;
}

QList<Entry> configEntries()
{
    QList<Entry> e;
    e << entriesOf(input::Rows());
    // The value last, after the source: it is the module's only when the source is the set value.
    e << entriesOf(output::Rows(), &output::Value);
    e << entriesOf(logging::Rows());
    return e;
}

// Line settings last of all, the station address the very last: after them the module may
// answer differently.
QList<Entry> commEntries()
{
    QList<Entry> e = entriesOf(comm::Rows());
    std::reverse(e.begin(), e.end());
    return e;
}

QString entryLabel(const Entry &e)
{
    if (e.group == QLatin1String("channels"))
        return QStringLiteral("ch%1 %2").arg(e.index + 1).arg(QLatin1String(e.def->name));
    if (e.group == QLatin1String("outputs"))
        return QStringLiteral("out%1 %2").arg(e.index + 1).arg(QLatin1String(e.def->name));
    return QLatin1String(e.def->name);
}

QJsonValue entryValue(const QJsonObject &config, const Entry &e)
{
    const QString key = QLatin1String(e.def->name);
    if (indexed(e.group))
        return config.value(e.group).toArray().at(e.index).toObject().value(key);
    return config.value(e.group).toObject().value(key);
}

void setEntryValue(QJsonObject &config, const Entry &e, const QString &v)
{
    const QString key = QLatin1String(e.def->name);
    if (indexed(e.group)) {
        QJsonArray arr = config.value(e.group).toArray();
        while (arr.size() <= e.index)
            arr.append(QJsonObject());
        QJsonObject o = arr.at(e.index).toObject();
        o.insert(key, v);
        arr.replace(e.index, o);
        config.insert(e.group, arr);
        return;
    }
    QJsonObject o = config.value(e.group).toObject();
    o.insert(key, v);
    config.insert(e.group, o);
}

bool isOutputValue(const Entry &e) { return e.def == &output::Value; }

bool sourceIsSetValue(const QJsonObject &config, int output)
{
    const rows::Row &source = output::Source;
    const QString src = config.value(QLatin1String(source.group))
                            .toArray()
                            .at(output)
                            .toObject()
                            .value(QLatin1String(source.name))
                            .toString();
    return ListPositionOf(source.list.items(), src) == 0;
}

// The key of an entry in the file, as a script would name it: "logging.interval", "channels[0].upper".
QString entryKey(const Entry &e)
{
    if (indexed(e.group))
        return QStringLiteral("%1[%2].%3").arg(e.group).arg(e.index).arg(QLatin1String(e.def->name));
    return QStringLiteral("%1.%2").arg(e.group, QLatin1String(e.def->name));
}

// A value of the file as a refusal names it.
QString foundText(const QJsonValue &v)
{
    switch (v.type()) {
    case QJsonValue::Undefined: return QStringLiteral("nothing");
    case QJsonValue::Null: return QStringLiteral("null");
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QJsonValue::Double: return QString::number(v.toDouble(), 'g', QLocale::FloatingPointShortest);
    case QJsonValue::String: return QLatin1Char('"') + v.toString() + QLatin1Char('"');
    case QJsonValue::Array: return QStringLiteral("a list");
    case QJsonValue::Object: return QStringLiteral("an object");
    }
    return QString();
}

// The text of a value as dump writes it; a number is taken where dump writes a string (a list
// entry by its number: 9600, 1.5). No value for anything else.
std::optional<QString> valueText(const Entry &e, const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (!v.isDouble())
        return std::nullopt;
    const double x = v.toDouble();
    for (const QString &item : SettingItems(*e.def))
        if (const auto y = ParseDecimal(item); y && *y == x)
            return item;
    return QString::number(x, 'g', QLocale::FloatingPointShortest);
}

// Line and column, from 1, of a byte offset into the file (columns count characters).
std::pair<int, int> lineColumn(const QByteArray &data, int offset)
{
    const QByteArray head = data.left(offset);
    const int line = int(head.count('\n')) + 1;
    const int lineStart = int(head.lastIndexOf('\n')) + 1;
    return {line, int(QString::fromUtf8(head.mid(lineStart)).size()) + 1};
}

// Keys of the file that apply does not know, each named once.
QStringList unknownKeys(const QJsonObject &config)
{
    static const QStringList top = {QStringLiteral("format"), QStringLiteral("version"),  QStringLiteral("id"),
                                    QStringLiteral("comm"),   QStringLiteral("channels"), QStringLiteral("outputs"),
                                    QStringLiteral("logging")};
    QStringList unknown;
    for (const QString &k : config.keys())
        if (!top.contains(k))
            unknown << k;
    const auto known = [](const std::vector<const rows::Row *> &group) {
        QStringList names;
        for (const rows::Row *r : group)
            if (r->writable)
                names << QLatin1String(r->name);
        return names;
    };
    const auto section = [&](const QJsonObject &o, const QStringList &names, const QString &prefix) {
        for (const QString &k : o.keys())
            if (!names.contains(k))
                unknown << prefix + QLatin1Char('.') + k;
    };
    section(config.value(QStringLiteral("comm")).toObject(), known(comm::Rows()), QStringLiteral("comm"));
    section(config.value(QStringLiteral("logging")).toObject(), known(logging::Rows()), QStringLiteral("logging"));
    const std::pair<const char *, const std::vector<const rows::Row *> *> lists[] = {{"channels", &input::Rows()},
                                                                                     {"outputs", &output::Rows()}};
    for (const auto &[name, group] : lists) {
        const QJsonArray arr = config.value(QLatin1String(name)).toArray();
        const int count = group->front()->indexCount();
        for (int i = 0; i < arr.size(); ++i) {
            const QString prefix = QStringLiteral("%1[%2]").arg(QLatin1String(name)).arg(i);
            if (i >= count)
                unknown << prefix;
            else
                section(arr.at(i).toObject(), known(*group), prefix);
        }
    }
    return unknown;
}

Status readAll(Session &s, QJsonObject *out)
{
    QJsonObject config{{QStringLiteral("format"), QStringLiteral("kvt4410-config")},
                       {QStringLiteral("version"), kDumpVersion}};
    for (const Entry &e : commEntries() + configEntries()) {
        // An output driven by an input has a live value, not a setting (its source is read first).
        if (isOutputValue(e) && !sourceIsSetValue(config, e.index))
            continue;
        QString v;
        if (auto f = s.readSetting(*e.def, SettingContext{e.index, false}, &v))
            return Failure{f->exit, entryLabel(e) + QStringLiteral(": ") + f->message};
        setEntryValue(config, e, v);
    }
    QString id;
    if (auto f = s.readSetting(comm::HardwareId, {}, &id))
        return f;
    config.insert(QStringLiteral("id"), id); // for the record; never written
    *out = config;
    return std::nullopt;
}

} // namespace

int CmdGet(Session &s)
{
    const SettingDef *def = FindSetting(s.words()[0]);
    if (!def)
        return s.fail(ExitUsage, QStringLiteral("unknown setting %1 (see get --help)").arg(s.words()[0]));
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
                      {QStringLiteral("value"), TypedValue(*def, value)}};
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
        s.out(value);
    }
    return ExitOk;
}

int CmdSet(Session &s)
{
    const SettingDef *def = FindSetting(s.words()[0]);
    if (!def)
        return s.fail(ExitUsage, QStringLiteral("unknown setting %1 (see set --help)").arg(s.words()[0]));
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
    if (s.json())
        s.outJson({{QStringLiteral("setting"), QLatin1String(def->name)},
                   {QStringLiteral("written"), TypedValue(*def, value)}});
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

int CmdApply(Session &s)
{
    QFile file(s.words()[0]);
    if (!file.open(QIODevice::ReadOnly))
        return s.fail(ExitUsage, QStringLiteral("cannot read %1: %2").arg(s.words()[0], file.errorString()));
    const QString path = s.words()[0];
    const QByteArray data = file.readAll();
    QJsonParseError perr{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &perr);
    if (perr.error != QJsonParseError::NoError) {
        const auto [line, column] = lineColumn(data, perr.offset);
        return s.fail(ExitUsage,
                      QStringLiteral("%1: not valid JSON at line %2, column %3: %4")
                          .arg(path)
                          .arg(line)
                          .arg(column)
                          .arg(perr.errorString()));
    }
    if (!doc.isObject())
        return s.fail(ExitUsage, QStringLiteral("%1: expected an object as written by dump, found a list").arg(path));
    const QJsonObject config = doc.object();
    const QJsonValue format = config.value(QStringLiteral("format"));
    if (format.toString() != QLatin1String("kvt4410-config"))
        return s.fail(ExitUsage,
                      QStringLiteral("%1: format: expected \"kvt4410-config\", found %2").arg(path, foundText(format)));
    const QJsonValue version = config.value(QStringLiteral("version"));
    if (!(version.isDouble() && version.toDouble() == kDumpVersion)
        && !(version.isString() && version.toString().trimmed() == QString::number(kDumpVersion)))
        return s.fail(
            ExitUsage,
            QStringLiteral("%1: version: expected %2, found %3").arg(path).arg(kDumpVersion).arg(foundText(version)));
    for (const QString &k : unknownKeys(config))
        s.env().err(kProgram + QStringLiteral(": warning: %1: unknown key %2 ignored").arg(path, k));

    QList<Entry> plan;
    for (const Entry &e : configEntries()) {
        if (isOutputValue(e) && !sourceIsSetValue(config, e.index))
            continue; // the module computes this value from its input
        plan << e;
    }
    // The line settings are checked with the rest, each against its list, before anything is written.
    if (s.args().has(QStringLiteral("with-comm")))
        plan << commEntries();

    // Every value is checked before the first write, so a bad file changes nothing.
    QList<QPair<Entry, QString>> writes;
    for (const Entry &e : plan) {
        const SettingContext c{e.index, false};
        const QJsonValue jv = entryValue(config, e);
        const auto v = valueText(e, jv);
        const bool refused = v && !SettingWrite(*e.def, s.station(), c, *v).request;
        // A value of the wrong kind is a malformed file; one of the right kind that the module
        // can't take is refused like a set of it.
        if (!v || refused)
            return s.fail(refused ? ExitRefused : ExitUsage,
                          QStringLiteral("%1: %2: expected %3, found %4")
                              .arg(path, entryKey(e), ExpectedText(*e.def, c), foundText(jv)));
        writes << qMakePair(e, *v);
    }

    if (const auto f = s.openLine())
        return s.fail(*f);
    for (int i = 0; i < writes.size(); ++i) {
        const auto &[e, v] = writes[i];
        if (auto f = s.writeSetting(*e.def, SettingContext{e.index, false}, v)) {
            if (!f->message.isEmpty())
                s.fail(f->exit, entryLabel(e) + QStringLiteral(": ") + f->message);
            // Cut short: the module holds part of the file.
            return s.fail(f->exit, QStringLiteral("%1 of %2 values written").arg(i).arg(writes.size()));
        }
    }

    QStringList differ;
    QJsonArray diffs;
    for (const auto &[e, v] : writes) {
        QString now;
        if (auto f = s.readSetting(*e.def, SettingContext{e.index, false}, &now)) {
            if (!f->message.isEmpty())
                s.fail(f->exit, entryLabel(e) + QStringLiteral(" read back: ") + f->message);
            if (f->exit != ExitPort && f->exit < ExitSignal)
                return f->exit;
            return s.fail(f->exit, QStringLiteral("%1 of %1 values written").arg(writes.size()));
        }
        if (!sameValue(now, v)) {
            differ << QStringLiteral("%1: file %2, module %3").arg(entryLabel(e), v, now);
            diffs.append(QJsonObject{{QStringLiteral("setting"), entryLabel(e)},
                                     {QStringLiteral("file"), TypedValue(*e.def, v)},
                                     {QStringLiteral("module"), TypedValue(*e.def, now)}});
        }
    }
    if (const auto f = s.finishLine()) {
        s.fail(*f);
        return s.fail(f->exit, QStringLiteral("%1 of %1 values written").arg(writes.size()));
    }
    if (s.json())
        s.outJson({{QStringLiteral("written"), int(writes.size())}, {QStringLiteral("differ"), diffs}});
    else
        for (const QString &d : differ)
            s.out(QStringLiteral("differs: ") + d);
    if (s.args().has(QStringLiteral("with-comm")))
        s.env().err(kProgram + QStringLiteral(": line settings written; the module takes them at its next restart"));
    if (!differ.isEmpty())
        return s.fail(ExitRefused,
                      QStringLiteral("%1 value(s) read back differ from %2").arg(differ.size()).arg(s.words()[0]));
    return ExitOk;
}

} // namespace kvt::cli
