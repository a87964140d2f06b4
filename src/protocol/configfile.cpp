#include "protocol/configfile.h"

#include "protocol/analogoutputs_core.h"
#include "protocol/commsettings_core.h"
#include "protocol/convert.h"
#include "protocol/inputchannels_core.h"
#include "protocol/loggingclock_core.h"
#include "protocol/texts.h"

#include <QCoreApplication>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonParseError>
#include <QLocale>
#include <algorithm>
#include <vector>

namespace kvt::config {

const QString kFormat = QStringLiteral("kvt4410-config");

namespace {

// The rows this file treats on their own.
const rows::Row &outputValueRow() { return output::Value; }
const rows::Row &outputSourceRow() { return output::Source; }
const rows::Row &baudRow() { return comm::BaudCode; }
const rows::Row &stationRow() { return comm::StationAddress; }
const rows::Row &hardwareIdRow() { return comm::HardwareId; }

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

} // namespace

QList<Entry> SettingEntries()
{
    QList<Entry> e;
    e << entriesOf(input::Rows());
    // The value last, after the source: it is the module's only when the source is the set value.
    e << entriesOf(output::Rows(), &outputValueRow());
    e << entriesOf(logging::Rows());
    return e;
}

QList<Entry> CommEntries()
{
    QList<Entry> e = entriesOf(comm::Rows());
    std::reverse(e.begin(), e.end());
    return e;
}

bool IsStationAddress(const Entry &e) { return e.row == &stationRow(); }

QString Label(const Entry &e)
{
    if (e.group == QLatin1String("channels"))
        return QStringLiteral("ch%1 %2").arg(e.index + 1).arg(QLatin1String(e.row->name));
    if (e.group == QLatin1String("outputs"))
        return QStringLiteral("out%1 %2").arg(e.index + 1).arg(QLatin1String(e.row->name));
    return QLatin1String(e.row->name);
}

QString Key(const Entry &e)
{
    if (indexed(e.group))
        return QStringLiteral("%1[%2].%3").arg(e.group).arg(e.index).arg(QLatin1String(e.row->name));
    return QStringLiteral("%1.%2").arg(e.group, QLatin1String(e.row->name));
}

bool IsOutputValue(const Entry &e) { return e.row == &outputValueRow(); }

bool SourceIsSetValue(const QJsonObject &config, int output)
{
    const rows::Row &source = outputSourceRow();
    const QString src = config.value(QLatin1String(source.group))
                            .toArray()
                            .at(output)
                            .toObject()
                            .value(QLatin1String(source.name))
                            .toString();
    return rows::ListPositionOf(source.list.items(), src) == 0;
}

QJsonObject NewConfig()
{
    return QJsonObject{{QStringLiteral("format"), kFormat}, {QStringLiteral("version"), kVersion}};
}

QJsonValue ValueIn(const QJsonObject &config, const Entry &e)
{
    const QString key = QLatin1String(e.row->name);
    if (indexed(e.group))
        return config.value(e.group).toArray().at(e.index).toObject().value(key);
    return config.value(e.group).toObject().value(key);
}

void SetValue(QJsonObject &config, const Entry &e, const QString &v)
{
    const QString key = QLatin1String(e.row->name);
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

bool SameValue(const QString &a, const QString &b)
{
    const auto x = ParseDecimal(a);
    const auto y = ParseDecimal(b);
    if (x && y)
        return *x == *y;
    return rows::EntryOf(a).compare(rows::EntryOf(b), Qt::CaseInsensitive) == 0;
}

QStringList Items(const rows::Row &row)
{
    return row.kind == rows::Kind::List && row.list.items ? row.list.items() : QStringList();
}

QStringList OfferedItems(const rows::Row &row)
{
    const QStringList items = Items(row);
    const bool rates = &row == &baudRow();
    QStringList offered;
    for (int i = 0; i < items.size(); ++i) {
        if (!rows::ListValue(row, i))
            continue;
        if (rates && items[i].toInt() <= 0)
            continue;
        offered << items[i];
    }
    return offered;
}

Accepted Accept(const rows::Row &row, const QString &text, rows::Mode mode)
{
    Accepted a;
    if (row.kind != rows::Kind::List) {
        a.value = rows::NumberValue(row, text, mode);
        if (!a.value)
            a.refusal = Accepted::Invalid;
        return a;
    }
    const QStringList items = Items(row);
    a.position = rows::ListPositionOf(items, text);
    if (a.position < 0) {
        a.refusal = Accepted::NotAnEntry;
        return a;
    }
    const int moved = row.list.rule ? row.list.rule(a.position) : a.position;
    if (moved != a.position) {
        // An entry the window's selection rule moves: the window would write the other one.
        a.movedTo = moved;
        a.refusal = Accepted::Moved;
        return a;
    }
    const auto v = rows::ListValue(row, a.position);
    if (!v || !OfferedItems(row).contains(items[a.position])) {
        a.refusal = Accepted::NotOffered;
        return a;
    }
    a.value = v;
    return a;
}

Reader::Reader()
    : m_plan(CommEntries() + SettingEntries())
    , m_config(NewConfig())
{
    m_plan << Entry{QLatin1String(hardwareIdRow().group), 0, &hardwareIdRow()};
}

std::optional<Entry> Reader::next() const
{
    if (m_at >= m_plan.size())
        return std::nullopt;
    return m_plan[m_at];
}

int Reader::total() const { return int(m_plan.size()) - m_skipped; }

void Reader::take(const QString &shown)
{
    if (m_at >= m_plan.size())
        return;
    const Entry &e = m_plan[m_at];
    if (e.row == &hardwareIdRow())
        m_config.insert(QStringLiteral("id"), shown); // for the record; never written
    else
        SetValue(m_config, e, shown);
    ++m_at;
    ++m_done;
    skip();
}

void Reader::skip()
{
    // An output driven by an input has a live value, not a setting (its source is read first).
    while (m_at < m_plan.size() && IsOutputValue(m_plan[m_at]) && !SourceIsSetValue(m_config, m_plan[m_at].index)) {
        ++m_at;
        ++m_skipped;
    }
}

QByteArray Reader::text() const { return QJsonDocument(m_config).toJson(QJsonDocument::Indented); }

std::pair<int, int> LineColumn(const QByteArray &data, int offset)
{
    const QByteArray head = data.left(offset);
    const int line = int(head.count('\n')) + 1;
    const int lineStart = int(head.lastIndexOf('\n')) + 1;
    return {line, int(QString::fromUtf8(head.mid(lineStart)).size()) + 1};
}

QString FoundText(const QJsonValue &v)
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

std::optional<QString> ValueText(const Entry &e, const QJsonValue &v)
{
    if (v.isString())
        return v.toString();
    if (!v.isDouble())
        return std::nullopt;
    const double x = v.toDouble();
    for (const QString &item : Items(*e.row))
        if (const auto y = ParseDecimal(item); y && *y == x)
            return item;
    return QString::number(x, 'g', QLocale::FloatingPointShortest);
}

namespace {

int editDistance(const QString &a, const QString &b)
{
    std::vector<int> row(size_t(b.size()) + 1);
    for (size_t j = 0; j < row.size(); ++j)
        row[j] = int(j);
    for (int i = 1; i <= a.size(); ++i) {
        int diagonal = row[0];
        row[0] = i;
        for (int j = 1; j <= b.size(); ++j) {
            const int up = row[size_t(j)];
            const int cost = a[i - 1].toLower() == b[j - 1].toLower() ? 0 : 1;
            row[size_t(j)] = std::min({up + 1, row[size_t(j) - 1] + 1, diagonal + cost});
            diagonal = up;
        }
    }
    return row.back();
}

// Keys of the file that no setting takes, each named once, with the known key nearest to each.
void unknownKeys(const QJsonObject &config, QStringList &unknown, QStringList &closest)
{
    static const QStringList top = {QStringLiteral("format"), QStringLiteral("version"),  QStringLiteral("id"),
                                    QStringLiteral("comm"),   QStringLiteral("channels"), QStringLiteral("outputs"),
                                    QStringLiteral("logging")};
    const auto note = [&](const QString &prefix, const QString &k, const QStringList &names) {
        const QStringList near = ClosestNames(k, names);
        const QString head = prefix.isEmpty() ? QString() : prefix + QLatin1Char('.');
        unknown << head + k;
        closest << (near.isEmpty() ? QString() : head + near.first());
    };
    for (const QString &k : config.keys())
        if (!top.contains(k))
            note(QString(), k, top);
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
                note(prefix, k, names);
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
            if (i >= count) {
                unknown << prefix;
                closest << QString();
            } else
                section(arr.at(i).toObject(), known(*group), prefix);
        }
    }
}

Problem problem(Problem::Kind kind, const QString &key, const QJsonValue &found = QJsonValue(QJsonValue::Undefined))
{
    Problem p;
    p.kind = kind;
    p.key = key;
    p.found = found;
    return p;
}

// Checks the values of the entries into writes; the first bad one is the problem.
std::optional<Problem> checkValues(const QJsonObject &config, const QList<Entry> &entries, QList<Write> &writes)
{
    for (const Entry &e : entries) {
        if (IsOutputValue(e) && !SourceIsSetValue(config, e.index))
            continue; // the module computes this value from its input
        const QJsonValue jv = ValueIn(config, e);
        const auto v = ValueText(e, jv);
        if (!v || !Accept(*e.row, *v).value) {
            Problem p = problem(jv.isUndefined() ? Problem::Missing
                                    : v          ? Problem::Refused
                                                 : Problem::WrongType,
                                Key(e), jv);
            p.wantNumber = e.row->kind != rows::Kind::List;
            p.entry = e;
            return p;
        }
        writes << Write{e, *v};
    }
    return std::nullopt;
}

} // namespace

Checked Check(const QByteArray &data, bool withComm, bool withAddress)
{
    Checked c;
    QJsonParseError perr{};
    const QJsonDocument doc = QJsonDocument::fromJson(data, &perr);
    if (perr.error != QJsonParseError::NoError) {
        Problem p;
        p.kind = Problem::NotJson;
        std::tie(p.line, p.column) = LineColumn(data, perr.offset);
        p.detail = perr.errorString();
        c.problem = p;
        return c;
    }
    if (!doc.isObject()) {
        c.problem = problem(Problem::NotObject, QString());
        return c;
    }
    c.config = doc.object();
    const QJsonValue format = c.config.value(QStringLiteral("format"));
    if (format.toString() != kFormat) {
        c.problem = problem(Problem::Format, QStringLiteral("format"), format);
        return c;
    }
    const QJsonValue version = c.config.value(QStringLiteral("version"));
    if (!(version.isDouble() && version.toDouble() == kVersion)
        && !(version.isString() && version.toString().trimmed() == QString::number(kVersion))) {
        c.problem = problem(Problem::Version, QStringLiteral("version"), version);
        return c;
    }
    unknownKeys(c.config, c.unknown, c.closest);
    if ((c.problem = checkValues(c.config, SettingEntries(), c.settings)))
        return c;
    if (withComm) {
        QList<Entry> comm = CommEntries();
        if (!withAddress)
            comm.erase(std::remove_if(comm.begin(), comm.end(), IsStationAddress), comm.end());
        c.problem = checkValues(c.config, comm, c.comm);
    }
    return c;
}

QStringList ClosestNames(const QString &word, const QStringList &names)
{
    // A slip changes a letter or two; a third of the word at most.
    const int most = std::max(1, std::min(3, int(word.size()) / 3));
    int best = most + 1;
    QStringList out;
    for (const QString &n : names) {
        const int d = editDistance(word, n);
        if (d < best) {
            best = d;
            out.clear();
        }
        if (d == best)
            out << n;
    }
    return out;
}

QString ProblemText(const Problem &p)
{
    switch (p.kind) {
    case Problem::NotJson:
        return QCoreApplication::translate("kvt::config", "不是有效的JSON文件(第%1行,第%2列)")
            .arg(p.line)
            .arg(p.column);
    case Problem::NotObject: return QCoreApplication::translate("kvt::config", "不是有效的JSON文件(第1行,第1列)");
    case Problem::Format:
    case Problem::Version:
        if (p.found.isUndefined())
            return QCoreApplication::translate("kvt::config", "缺少此项");
        if (p.kind == Problem::Format && !p.found.isString())
            return QCoreApplication::translate("kvt::config", "类型不对,应为文本");
        if (p.kind == Problem::Version && !p.found.isDouble() && !p.found.isString())
            return QCoreApplication::translate("kvt::config", "类型不对,应为数字");
        return QCoreApplication::translate("kvt::config", "未知的项");
    case Problem::Missing: return QCoreApplication::translate("kvt::config", "缺少此项");
    case Problem::WrongType:
        return p.wantNumber ? QCoreApplication::translate("kvt::config", "类型不对,应为数字")
                            : QCoreApplication::translate("kvt::config", "类型不对,应为文本");
    case Problem::Unknown: return QCoreApplication::translate("kvt::config", "未知的项");
    case Problem::Refused:
        // What the window says to such a value: a list takes only its entries.
        return p.wantNumber ? Tr(kInvalidValueText) : Tr(kSelectFirstText).trimmed();
    }
    return QString();
}

} // namespace kvt::config
